// An arena allocator over one block of system memory: the object heap and
// the relocatable array heap.
//
// Blocks tile the arena with no gaps. Each block starts with a signed 32-bit
// size word counting the whole block (positive free, negative used). On this
// 64-bit host every data address is 8-byte aligned, so the header is 8 bytes
// in a fixed arena (size word and padding) and 16 in a relocatable one (size
// word, padding, owner field address). A free block keeps its previous and
// next free block after the size word's 8 bytes, so the smallest block is 24.
// The free list runs in address order; an index beside the arena (native
// memory) finds a block's place in it and the best fit in logarithmic time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/FreeBlockIndex.h"
#include "runtime/RuntimeLock.h"

class MemoryManager {
public:
    static constexpr int32_t kAlign = 8;
    static constexpr int32_t kFixedHeader = 8;
    static constexpr int32_t kRelocatableHeader = 16;
    static constexpr int32_t kMinBlock = 24;
    static constexpr int32_t kSplitSlack = 32;  // a remainder above header + 32 is split off

    // Hook run when a request finds no block: a forced collection that may
    // compact this heap (with the world stopped) for a request of need bytes.
    // Runs without the heap's lock, once per failed search; the search is
    // then repeated once.
    using ExhaustedHook = void (*)(MemoryManager* heap, int32_t need, void* context);

    MemoryManager(int32_t size, bool relocatable);
    ~MemoryManager();

    void* Malloc(int32_t size);
    bool Free(void* data);
    // Frees used blocks given by their data addresses in ascending order, as
    // Free would one by one; a run of adjacent blocks is freed as one.
    void FreeSorted(void* const* data, size_t count);
    void SetOwner(void* data, void** ownerField);
    int32_t GetSize(const void* data) const;
    bool Contains(const void* address) const {
        return static_cast<const char*>(address) >= m_base &&
               static_cast<const char*>(address) < m_base + m_heapSize;
    }

    // Compaction for a request of need bytes: moving, then sliding. Runs only
    // with every other thread stopped; blocks for which isPinned answers true
    // never move. Answers a free block of at least need bytes, or null (at
    // once when used + need reaches the arena size, or for a fixed arena).
    // Owner fields that hold a moved block's data address are repointed.
    using PinTest = bool (*)(const char* blockStart, int32_t blockSize, void* context);
    char* Defragment(int32_t need, PinTest isPinned, void* context);
    char* DefragmentByMoving(int32_t need, PinTest isPinned, void* context);
    char* DefragmentBySliding(int32_t need, PinTest isPinned, void* context);

    void RebuildFreeList();
    // Walks the arena and the free list; answers whether every invariant holds
    // (blocks tile the arena, free list sorted and complete, no two adjacent
    // free blocks, counts exact, the index agrees). Writes what failed to why
    // when given.
    bool Check(const char** why = nullptr) const;

    // One used or free block, for the collector's snapshots and for tests.
    struct Block {
        char* start;
        int32_t size;       // whole block, header included
        bool used;
        void* data;         // start + header size
        void** owner;       // relocatable arena only; null for none
    };
    template <class F>
    void ForEachBlock(F&& f) const {
        for (char* p = m_base; p < m_base + m_heapSize;) {
            int32_t s = sizeWord(p);
            int32_t len = s < 0 ? -s : s;
            f(Block{p, len, s < 0, p + m_headerSize,
                    (m_relocatable && s < 0) ? ownerWord(p) : nullptr});
            p += len;
        }
    }

    void setExhaustedHook(ExhaustedHook hook, void* context) {
        m_exhaustedHook = hook;
        m_exhaustedContext = context;
    }

    RuntimeLock& lock() { return m_lock; }
    int32_t headerSize() const { return m_headerSize; }
    int32_t heapSize() const { return m_heapSize; }
    int32_t heapUsed() const { return m_heapUsed; }
    int32_t heapPeak() const { return m_heapPeak; }
    int32_t blockCount() const { return m_blockCount; }
    int32_t freeCount() const { return m_freeCount; }
    bool relocatable() const { return m_relocatable; }
    char* base() const { return m_base; }
    // Grows with every change of a block (taken, freed, moved, its owner set).
    uint64_t changes() const { return m_changes; }

    // Size of the block a request of size bytes takes.
    int32_t blockSizeFor(int32_t size) const;

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

private:
    static int32_t& sizeWord(char* block) { return *reinterpret_cast<int32_t*>(block); }
    static char*& prevFree(char* block) { return *reinterpret_cast<char**>(block + 8); }
    static char*& nextFree(char* block) { return *reinterpret_cast<char**>(block + 16); }
    static void**& ownerWord(char* block) { return *reinterpret_cast<void***>(block + 8); }

    char* findBestFit(int32_t need, const char* skip1 = nullptr, const char* skip2 = nullptr) const;
    void* takeBlock(char* freeBlock, int32_t need);
    // Puts block into the free list between prev and the block after it.
    void linkFree(char* block, char* prev);
    void unlinkFree(char* block);
    char* freeAndMerge(char* block);
    // The block of a used block's data address, or null when the address is
    // not one (outside the arena, unaligned, a free block).
    char* usedBlockOf(const void* data) const;
    void moveRun(char* runStart, int32_t gap, char* destination);

    // The last free block below an address: hint when it is that block, else
    // the index's answer.
    char* freeBefore(const char* address, char* hint) const {
        if (hint != nullptr && hint < address && m_index.isFreeStart(hint) &&
            (nextFree(hint) == nullptr || nextFree(hint) > address))
            return hint;
        return m_index.freeBefore(address);
    }

    char* m_base = nullptr;
    char* m_freeHead = nullptr;
    char* m_freeTail = nullptr;
    int32_t m_heapSize = 0;
    int32_t m_blockCount = 0;
    int32_t m_freeCount = 0;
    int32_t m_heapUsed = 0;
    int32_t m_heapPeak = 0;
    bool m_relocatable = false;
    int32_t m_headerSize = 0;
    mutable RuntimeLock m_lock;
    ExhaustedHook m_exhaustedHook = nullptr;
    void* m_exhaustedContext = nullptr;
    FreeBlockIndex m_index;
    char* m_lastFreed = nullptr;  // where the last free ended up: often the next one's neighbour
    uint64_t m_changes = 0;
};

// Native buffers: zero-filled, from the array heap, else the system allocator.
void* allocNativeBuffer(size_t size);
void freeNativeBuffer(void* address);
// Records the owner of a native buffer: the field for a block of the array
// heap; for system-allocated data the owning object, so that interior
// pointers into it keep the owner alive.
class Object;
void registerNativeBufferOwner(Object* owner, void* data, void** ownerField);
