// The free blocks of one arena, indexed by address and by size in native
// memory beside the arena, so that a block's free neighbours in address
// order and the best fit are found in logarithmic time.
//
// The arena is cut into chunks of 64 granules (512 bytes). Each chunk has a
// record: one bit per granule where a free block starts, and the size class
// of each of those blocks by slot of 3 granules, searched 16 slots at once.
// Each of the 64 smallest block sizes is a class of its own, with one bit
// per chunk that holds a block of that size; larger blocks sit in a tree
// ordered by size, then address. Either way the first candidate is the
// smallest size and, among equal sizes, the lowest address: the block a walk
// of the address-ordered free list would have chosen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory_resource>
#include <set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A bitmap with a summary level above it (one bit per non-zero word), and
// so on up to a single word.
class BitTree {
public:
    static constexpr size_t kNone = SIZE_MAX;

    void reset(size_t bits);
    void set(size_t i) {
        for (int l = 0; l < m_depth; ++l, i >>= 6) {
            uint64_t& w = m_level[l][i >> 6];
            uint64_t old = w;
            w = old | bitOf(i);
            if (old != 0) return;
        }
    }
    void clear(size_t i) {
        for (int l = 0; l < m_depth; ++l, i >>= 6) {
            uint64_t& w = m_level[l][i >> 6];
            w &= ~bitOf(i);
            if (w != 0) return;
        }
    }
    bool test(size_t i) const { return i < m_bits && (m_level[0][i >> 6] & bitOf(i)) != 0; }
    // The first set bit, else kNone.
    size_t first() const {
        size_t i = 0;
        for (int l = m_depth - 1; l >= 0; --l) {
            uint64_t w = m_level[l][i];
            if (w == 0) return kNone;
            i = i << 6 | size_t(__builtin_ctzll(w));
        }
        return i;
    }
    // The first set bit at or after i, else kNone.
    size_t next(size_t i) const {
        if (i < m_bits) {
            uint64_t bits = m_level[0][i >> 6] & (~uint64_t(0) << (i & 63));
            if (bits != 0) return (i & ~size_t(63)) | size_t(__builtin_ctzll(bits));
        }
        return nextAbove(i);
    }
    // The last set bit at or before i (which lies inside the map), else kNone.
    size_t prev(size_t i) const {
        uint64_t bits = m_level[0][i >> 6] & (~uint64_t(0) >> (63 - (i & 63)));
        if (bits != 0) return (i & ~size_t(63)) | size_t(63 - __builtin_clzll(bits));
        return prevAbove(i);
    }
    size_t bits() const { return m_bits; }
    // Every summary bit says whether its word below is non-zero.
    bool summariesHold() const;

private:
    static constexpr int kMaxLevels = 6;
    static uint64_t bitOf(size_t i) { return uint64_t(1) << (i & 63); }
    size_t nextAbove(size_t i) const;
    size_t prevAbove(size_t i) const;

    std::vector<uint64_t> m_storage;
    uint64_t* m_level[kMaxLevels] = {};
    size_t m_words[kMaxLevels] = {};
    int m_depth = 0;
    size_t m_bits = 0;
};

class FreeBlockIndex {
public:
    static constexpr int32_t kGranule = 8;
    static constexpr int32_t kSmallest = 24;
    static constexpr int kClassCount = 64;
    static constexpr int32_t kLargestSmall = kSmallest + (kClassCount - 1) * kGranule;

    FreeBlockIndex() { reset(nullptr, 0); }
    // An empty index for an arena (null base: nothing is ever found).
    void reset(char* base, int32_t arenaSize);
    // Every indexed block's size is the size it was indexed with; insert and
    // erase read no size word.
    void insert(char* block, int32_t size) {
        addStart(block, tagOf(size));
        addSize(block, size);
    }
    void erase(char* block, int32_t size) {
        removeStart(block);
        removeSize(block, size);
    }
    // One block leaves and another, starting elsewhere, comes in.
    void move(char* from, int32_t fromSize, char* to, int32_t toSize);
    // A block grown or shrunk where it starts.
    void resize(char* block, int32_t oldSize, int32_t newSize) {
        const uint8_t oldTag = tagOf(oldSize);
        const uint8_t newTag = tagOf(newSize);
        size_t g = granuleOf(block);
        m_chunks[g >> 6].tags[slotOf(g)] = newTag;
        if (oldTag == newTag && oldTag != kLargeTag) return;
        if (oldTag == kLargeTag && newTag == kLargeTag && moveLarge(block, oldSize, block, newSize)) return;
        removeSize(block, oldSize);
        addSize(block, newSize);
    }

    bool isFreeStart(const char* block) const {
        size_t g = granuleOf(block);
        return (m_chunks[g >> 6].starts >> (g & 63) & 1) != 0;
    }
    // The last free block that starts below address, or null.
    char* freeBefore(const char* address) const {
        size_t g = granuleOf(address);
        if (g == 0) return nullptr;
        --g;
        uint64_t bits = m_chunks[g >> 6].starts & (~uint64_t(0) >> (63 - (g & 63)));
        if (bits == 0) return freeBeforeChunk(g >> 6);
        return m_base + ((g & ~size_t(63)) | size_t(63 - __builtin_clzll(bits))) * kGranule;
    }
    // The smallest free block of at least need bytes, the lowest of equal
    // sizes, passing over skip1 and skip2; null for none.
    char* bestFit(int32_t need, const char* skip1, const char* skip2) const {
        if (skip1 == nullptr && skip2 == nullptr) {
            if (need <= kLargestSmall) {
                int first = need <= kSmallest ? 0 : (need - kSmallest + kGranule - 1) / kGranule;
                uint64_t mask = m_classMask & (~uint64_t(0) << first);
                if (mask != 0) {
                    // The smallest class present; its first chunk holds its first block.
                    uint8_t c = uint8_t(__builtin_ctzll(mask));
                    size_t chunk = m_classFirst[c];
                    const Chunk& k = m_chunks[chunk];
                    if (uint32_t slots = slotsOf(k, c)) return startIn(chunk, k, unsigned(__builtin_ctz(slots)));
                    return searchFit(need, skip1, skip2);
                }
            }
            // No small block fits: the node touched last, when it is the smallest large one.
            if (m_lastLarge != m_large.end() && m_lastLarge == m_large.begin() &&
                (m_lastLarge->key >> 32) >= uint64_t(uint32_t(need)))
                return m_base + uint32_t(m_lastLarge->key);
        }
        return searchFit(need, skip1, skip2);
    }

    // Holds exactly the given free blocks (in address order, with their
    // size words)?
    bool check(const std::vector<char*>& freeBlocks, const char** why) const;

private:
    static constexpr uint8_t kLargeTag = kClassCount;
    static constexpr uint8_t kNoTag = 0xFF;
    static constexpr unsigned kSlots = 22;

    // Blocks take at least 3 granules, so two starts never share a slot of
    // 3 granules.
    struct Chunk {
        uint64_t starts;  // one bit per granule where a free block starts
        uint8_t tags[24];  // by slot: the block's size class, kLargeTag, or kNoTag for no start
    };
    static unsigned slotOf(size_t granule) { return unsigned(granule & 63) / 3; }
    static Chunk emptyChunk() {
        Chunk k{};
        std::fill(std::begin(k.tags), std::end(k.tags), kNoTag);
        return k;
    }
    // One bit per slot whose block has the tag.
    static uint32_t slotsOf(const Chunk& k, uint8_t tag) {
#if defined(__SSE2__)
        const __m128i t = _mm_set1_epi8(char(tag));
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.tags));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.tags + 8));
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, t))) |
               uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, t))) << 8;
#else
        uint32_t slots = 0;
        for (unsigned i = 0; i < kSlots; ++i) slots |= uint32_t(k.tags[i] == tag) << i;
        return slots;
#endif
    }
    // The block that starts in a slot holding a tag.
    char* startIn(size_t chunk, const Chunk& k, unsigned slot) const {
        const unsigned g = 3 * slot + unsigned(__builtin_ctzll(k.starts >> (3 * slot)));
        return m_base + ((chunk << 6) | g) * kGranule;
    }

    static bool isSmall(int32_t size) {
        return uint32_t(size) - uint32_t(kSmallest) <= uint32_t(kLargestSmall - kSmallest) &&
               (size & (kGranule - 1)) == 0;
    }
    static uint8_t tagOf(int32_t size) {
        return isSmall(size) ? uint8_t((size - kSmallest) / kGranule) : kLargeTag;
    }
    size_t granuleOf(const char* block) const { return size_t(block - m_base) / kGranule; }
    uint64_t keyOf(const char* block, int32_t size) const {
        return uint64_t(uint32_t(size)) << 32 | uint32_t(block - m_base);
    }
    bool chunkHasTag(size_t chunk, uint8_t tag) const { return slotsOf(m_chunks[chunk], tag) != 0; }

    void addStart(char* block, uint8_t tag) {
        size_t g = granuleOf(block);
        Chunk& k = m_chunks[g >> 6];
        if (k.starts == 0) m_startChunks.set(g >> 6);
        k.starts |= uint64_t(1) << (g & 63);
        k.tags[slotOf(g)] = tag;
    }
    void removeStart(char* block) {
        size_t g = granuleOf(block);
        Chunk& k = m_chunks[g >> 6];
        k.starts &= ~(uint64_t(1) << (g & 63));
        k.tags[slotOf(g)] = kNoTag;
        if (k.starts == 0) m_startChunks.clear(g >> 6);
    }
    // The size index alone.
    void addSize(char* block, int32_t size) {
        if (!isSmall(size)) {
            addLarge(block, size);
            return;
        }
        int c = tagOf(size);
        size_t chunk = granuleOf(block) >> 6;
        m_classChunks[c].set(chunk);
        if (chunk < m_classFirst[c]) m_classFirst[c] = chunk;
        ++m_classCount[c];
        m_classMask |= uint64_t(1) << c;
    }
    // The block's start is already gone (or retagged).
    void removeSize(char* block, int32_t size) {
        if (!isSmall(size)) {
            removeLarge(block, size);
            return;
        }
        uint8_t c = tagOf(size);
        size_t chunk = granuleOf(block) >> 6;
        if (!chunkHasTag(chunk, c)) {
            m_classChunks[c].clear(chunk);
            if (chunk == m_classFirst[c]) m_classFirst[c] = m_classChunks[c].next(chunk + 1);
        }
        if (--m_classCount[c] == 0) m_classMask &= ~(uint64_t(1) << c);
    }
    char* firstOfClass(int c, const char* skip1, const char* skip2) const;
    char* searchFit(int32_t need, const char* skip1, const char* skip2) const;
    // The last free block that starts in a chunk below this one, or null.
    char* freeBeforeChunk(size_t chunk) const;
    void addLarge(char* block, int32_t size);
    void removeLarge(char* block, int32_t size);
    // A large block that stays large: false when it is not in the tree.
    bool moveLarge(char* from, int32_t fromSize, char* to, int32_t toSize);

    // A key in the tree changes in place when its order stays.
    struct LargeKey {
        mutable uint64_t key;
        bool operator<(const LargeKey& o) const { return key < o.key; }
    };
    using LargeSet = std::pmr::set<LargeKey>;

    char* m_base = nullptr;
    std::vector<Chunk> m_chunks;
    BitTree m_startChunks;                // chunks with a free block start
    BitTree m_classChunks[kClassCount];  // chunks with a free block start of the class
    size_t m_classFirst[kClassCount];     // the first of them, or BitTree::kNone
    int32_t m_classCount[kClassCount] = {};
    uint64_t m_classMask = 0;  // classes with at least one block
    std::pmr::unsynchronized_pool_resource m_pool;
    LargeSet m_large{&m_pool};
    LargeSet::iterator m_lastLarge = m_large.end();  // the node touched last
};
