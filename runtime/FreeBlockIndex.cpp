/*
 * Keeps the free blocks of one arena findable by address and by size. The arena is cut into
 * granules, 64 to a chunk; each chunk records which granules start a free block and what size tag
 * they have, while BitTree, a bitmap with summary levels above it, skips chunks that have nothing
 * to offer. Small sizes are grouped into classes, each with its own tree, count and first chunk,
 * and larger blocks sit in an ordered set. These views must change together, and check compares
 * them with a list of the free blocks.
 */
#include "runtime/FreeBlockIndex.h"

#include <algorithm>
#include <iterator>

// ---- BitTree ------------------------------------------------------------------

void BitTree::reset(size_t bits) {
    m_bits = bits;
    m_depth = 0;
    size_t total = 0;
    size_t n = bits;
    // Each level has one bit per word of the level below. For 10000 bits the levels take 157, 3
    // and 1 words, 161 in all. Zero bits still get one word, so a lowest level exists in any case.
    do {
        n = std::max<size_t>(1, (n + 63) / 64);
        m_words[m_depth++] = n;
        total += n;
    } while (n > 1 && m_depth < kMaxLevels);
    // Sized in one go before the level pointers are taken, since a later reallocation would leave
    // them dangling.
    m_storage.assign(total, 0);
    uint64_t* p = m_storage.data();
    for (int l = 0; l < m_depth; ++l) {
        m_level[l] = p;
        p += m_words[l];
    }
}

// Word i >> 6 holds no set bit at or after i: the summaries lead to the next word that does.
size_t BitTree::nextAbove(size_t i) const {
    if (i >= m_bits) return kNone;
    int l = 0;
    // Climbs until a summary shows a later word in use, then descends by lowest set bits. With i =
    // 70 and 200 as the next set bit, level 1 is searched from bit 2 and finds bit 3, and word 3
    // yields 3 * 64 + 8 = 200.
    for (;;) {
        if (++l == m_depth) return kNone;
        i = (i >> 6) + 1;  // the next word, as a bit of the level above
        size_t w = i >> 6;
        if (w >= m_words[l]) return kNone;
        uint64_t bits = m_level[l][w] & (~uint64_t(0) << (i & 63));
        if (bits != 0) {
            i = w << 6 | size_t(__builtin_ctzll(bits));
            break;
        }
    }
    while (l > 0) {
        --l;
        // A summary bit is set exactly when its word is nonzero. That rule keeps 0 away from ctz,
        // whose result for 0 is undefined.
        i = i << 6 | size_t(__builtin_ctzll(m_level[l][i]));
    }
    return i;
}

// Word i >> 6 holds no set bit at or before i: the summaries lead to the previous word that does.
size_t BitTree::prevAbove(size_t i) const {
    int l = 0;
    for (;;) {
        if (++l == m_depth || (i >> 6) == 0) return kNone;
        i = (i >> 6) - 1;  // the previous word, as a bit of the level above
        // Keeps bits 0 to i & 63. Going back from 200 to a set bit at 70, i has become 2, the mask
        // leaves bit 1, and word 1 yields 64 + 6 = 70.
        uint64_t bits = m_level[l][i >> 6] & (~uint64_t(0) >> (63 - (i & 63)));
        if (bits != 0) {
            i = (i & ~size_t(63)) | size_t(63 - __builtin_clzll(bits));
            break;
        }
    }
    while (l > 0) {
        --l;
        i = i << 6 | size_t(63 - __builtin_clzll(m_level[l][i]));
    }
    return i;
}

bool BitTree::summariesHold() const {
    for (int l = 1; l < m_depth; ++l) {
        for (size_t w = 0; w < m_words[l - 1]; ++w) {
            bool summary = (m_level[l][w >> 6] >> (w & 63) & 1) != 0;
            if (summary != (m_level[l - 1][w] != 0)) return false;
        }
    }
    return true;
}

// ---- FreeBlockIndex --------------------------------------------------------------

void FreeBlockIndex::reset(char* base, int32_t arenaSize) {
    m_base = base;
    // A null base gives an index over no chunks. Otherwise a tail shorter than a granule is left
    // out, and the last chunk may be only partly used.
    size_t granules = base == nullptr ? 0 : size_t(arenaSize) / kGranule;
    size_t chunks = (granules + 63) / 64;
    m_chunks.assign(chunks, emptyChunk());
    m_startChunks.reset(chunks);
    for (BitTree& t : m_classChunks) t.reset(chunks);
    std::fill(std::begin(m_classFirst), std::end(m_classFirst), BitTree::kNone);
    std::fill(std::begin(m_classCount), std::end(m_classCount), 0);
    m_classMask = 0;
    m_large.clear();
    m_lastLarge = m_large.end();
}

void FreeBlockIndex::move(char* from, int32_t fromSize, char* to, int32_t toSize) {
    const uint8_t fromTag = tagOf(fromSize);
    const uint8_t toTag = tagOf(toSize);
    // The new start first: a chunk they share never looks empty.
    addStart(to, toTag);
    removeStart(from);
    // Between two large sizes only the set's key changes. Within one small class and one chunk,
    // the class's count and chunk bit stay as they are. In the other cases, or when the old large
    // key is not found, the size is taken out and entered afresh.
    if (fromTag == kLargeTag && toTag == kLargeTag) {
        if (moveLarge(from, fromSize, to, toSize)) return;
    } else if (fromTag == toTag && (granuleOf(from) >> 6) == (granuleOf(to) >> 6)) {
        return;  // same class, same chunk
    }
    removeSize(from, fromSize);
    addSize(to, toSize);
}

char* FreeBlockIndex::freeBeforeChunk(size_t chunk) const {
    // Testing for chunk 0 first keeps chunk - 1 from wrapping. If chunk 3 is the nearest earlier
    // one with a start and its highest is bit 10, the block lies at granule 3 * 64 + 10 = 202.
    if (chunk == 0 || (chunk = m_startChunks.prev(chunk - 1)) == BitTree::kNone) return nullptr;
    uint64_t bits = m_chunks[chunk].starts;
    return m_base + ((chunk << 6) | size_t(63 - __builtin_clzll(bits))) * kGranule;
}

void FreeBlockIndex::addLarge(char* block, int32_t size) {
    // Remembering the position lets a following removal or move of the same block skip the search.
    m_lastLarge = m_large.insert(LargeKey{keyOf(block, size)}).first;
}

void FreeBlockIndex::removeLarge(char* block, int32_t size) {
    uint64_t key = keyOf(block, size);
    // end() stands for "nothing remembered" and must be ruled out before the iterator is
    // dereferenced.
    auto it = m_lastLarge != m_large.end() && m_lastLarge->key == key ? m_lastLarge
                                                                        : m_large.find(LargeKey{key});
    if (it == m_large.end()) return;
    // Erasing invalidates the iterator, so the remembered copy is dropped first.
    if (it == m_lastLarge) m_lastLarge = m_large.end();
    m_large.erase(it);
}

bool FreeBlockIndex::moveLarge(char* from, int32_t fromSize, char* to, int32_t toSize) {
    uint64_t old = keyOf(from, fromSize);
    auto it = m_lastLarge != m_large.end() && m_lastLarge->key == old ? m_lastLarge
                                                                        : m_large.find(LargeKey{old});
    if (it == m_large.end()) return false;
    uint64_t key = keyOf(to, toSize);
    // A smaller key can only pass the one before, a larger one the one after.
    bool inOrder = key < old ? it == m_large.begin() || std::prev(it)->key < key
                             : std::next(it) == m_large.end() || key < std::next(it)->key;
    if (inOrder) {
        it->key = key;
    } else {
        // Extracting keeps the node itself, so putting it back allocates nothing.
        auto node = m_large.extract(it);
        node.value().key = key;
        it = m_large.insert(std::move(node)).position;
    }
    m_lastLarge = it;
    return true;
}

char* FreeBlockIndex::firstOfClass(int c, const char* skip1, const char* skip2) const {
    const BitTree& chunks = m_classChunks[c];
    for (size_t chunk = m_classFirst[c]; chunk != BitTree::kNone; chunk = chunks.next(chunk + 1)) {
        const Chunk& k = m_chunks[chunk];
        // slots &= slots - 1 clears the lowest set bit, so each slot of the class is tried once,
        // in rising order.
        for (uint32_t slots = slotsOf(k, uint8_t(c)); slots != 0; slots &= slots - 1) {
            char* b = startIn(chunk, k, unsigned(__builtin_ctz(slots)));
            if (b != skip1 && b != skip2) return b;
        }
    }
    return nullptr;
}

char* FreeBlockIndex::searchFit(int32_t need, const char* skip1, const char* skip2) const {
    if (need <= kLargestSmall) {
        // Rounds up, so that no class below the need is tried: kSmallest + 1 already starts at
        // class 1.
        int first = need <= kSmallest ? 0 : (need - kSmallest + kGranule - 1) / kGranule;
        // The mask has a bit for each class that holds a block, and the lowest is taken first. A
        // class whose blocks are all skipped passes the search to the next, and finally to the
        // large blocks.
        for (uint64_t mask = m_classMask & (~uint64_t(0) << first); mask != 0; mask &= mask - 1) {
            if (char* b = firstOfClass(__builtin_ctzll(mask), skip1, skip2)) return b;
        }
    }
    // A key holds the size in its upper 32 bits and the offset from m_base in the lower, so
    // searching with offset 0 lands on the smallest block of at least need, the lowest address
    // among equals. A negative need counts as 0; cast directly it would become a huge size.
    for (auto it = m_large.lower_bound(LargeKey{uint64_t(uint32_t(std::max(need, 0))) << 32});
         it != m_large.end(); ++it) {
        char* b = m_base + uint32_t(it->key);
        if (b != skip1 && b != skip2) return b;
    }
    return nullptr;
}

bool FreeBlockIndex::check(const std::vector<char*>& freeBlocks, const char** why) const {
    auto fail = [why](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // A free block holds its own size in its first four bytes.
    auto sizeAt = [](const char* b) { return *reinterpret_cast<const int32_t*>(b); };
    // The chunk records, rebuilt from the free blocks.
    std::vector<Chunk> expected(m_chunks.size(), emptyChunk());
    int32_t counts[kClassCount] = {};
    std::vector<uint64_t> large;
    for (char* b : freeBlocks) {
        size_t g = granuleOf(b);
        Chunk& k = expected[g >> 6];
        uint8_t tag = tagOf(sizeAt(b));
        k.tags[slotOf(g)] = tag;
        k.starts |= uint64_t(1) << (g & 63);
        if (tag == kLargeTag) large.push_back(keyOf(b, sizeAt(b)));
        else ++counts[tag];
    }
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const Chunk& k = m_chunks[i];
        if (k.starts != expected[i].starts) return fail("address index differs from the free blocks");
        // Slots where no free block starts are compared too, which catches a tag left behind by a
        // removal.
        for (unsigned slot = 0; slot < std::size(k.tags); ++slot)
            if (k.tags[slot] != expected[i].tags[slot])
                return fail(expected[i].tags[slot] == kNoTag ? "size class left where no free block starts"
                                                             : "size class of a free block wrong");
        if (m_startChunks.test(i) != (k.starts != 0)) return fail("address index summary wrong");
        for (int c = 0; c < kClassCount; ++c)
            if (m_classChunks[c].test(i) != chunkHasTag(i, uint8_t(c)))
                return fail("size class chunks differ from the free blocks");
    }
    if (!m_startChunks.summariesHold()) return fail("address index summary wrong");
    for (int c = 0; c < kClassCount; ++c) {
        if (counts[c] != m_classCount[c]) return fail("size class count wrong");
        if ((counts[c] != 0) != ((m_classMask >> c & 1) != 0)) return fail("size class mask wrong");
        if (!m_classChunks[c].summariesHold()) return fail("size class summary wrong");
        if (m_classFirst[c] != m_classChunks[c].first()) return fail("size class's first chunk wrong");
    }
    // The set iterates in key order, so the rebuilt keys are sorted alike. The sizes are compared
    // first because this form of std::equal reads as many elements from the set as the vector has.
    std::sort(large.begin(), large.end());
    if (large.size() != m_large.size() ||
        !std::equal(large.begin(), large.end(), m_large.begin(),
                    [](uint64_t k, const LargeKey& l) { return k == l.key; }))
        return fail("size tree differs from the large free blocks");
    return true;
}
