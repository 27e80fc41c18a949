/*
 * Hands out blocks from a single malloc'ed arena, takes them back, and can compact it. Blocks tile
 * the arena, each starting with a size word that is positive for a free block and negative for a
 * used one. Free blocks sit both in an address-ordered linked list and in m_index, so a change to
 * one needs the matching change to the other. Allocation searches the index and splits in
 * takeBlock; release validates through usedBlockOf and joins neighbours in freeAndMerge;
 * compaction combines both in moveRun. The private helpers take no lock, so their callers hold
 * m_lock. The native buffer functions choose between these heaps and the C library.
 */
#include "runtime/MemoryManager.h"

#include <malloc.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "log/DebugPrintf.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/ObjectManager.h"

namespace {

// Bounds each compaction strategy separately: a pass makes at most one move in DefragmentByMoving
// but may make many in DefragmentBySliding.
constexpr int kCompactionPasses = 20;

// Expects a non-negative value: 13 rounded to 8 gives 20 / 8 * 8 = 16. The 64-bit arithmetic keeps
// sizes near INT32_MAX from overflowing.
int64_t roundUp(int64_t value, int64_t to) { return (value + to - 1) / to * to; }

// The index keeps one tag per three granules. With a smaller alignment or minimum block here, two
// block starts could fall into one slot and overwrite each other's tag.
static_assert(FreeBlockIndex::kGranule == MemoryManager::kAlign &&
              FreeBlockIndex::kSmallest == MemoryManager::kMinBlock);

}  // namespace

MemoryManager::MemoryManager(int32_t size, bool relocatable)
    : m_relocatable(relocatable), m_headerSize(relocatable ? kRelocatableHeader : kFixedHeader) {
    // Rounded down so that aligned blocks can tile the arena exactly: 1003 becomes 1000.
    int32_t arena = size - size % kAlign;
    if (size < kMinBlock || (m_base = static_cast<char*>(std::malloc(size_t(arena)))) == nullptr) {
        // An empty heap: every request fails, no address is inside it.
        DebugPrintf("MemoryManager::MemoryManager failed size=%d", size);
        return;
    }
    m_heapSize = arena;
    sizeWord(m_base) = arena;
    prevFree(m_base) = nullptr;
    nextFree(m_base) = nullptr;
    // The heap starts as one free block covering the whole arena, entered in both the list and the
    // index.
    m_freeHead = m_freeTail = m_base;
    m_blockCount = 1;
    m_freeCount = 1;
    m_index.reset(m_base, arena);
    m_index.insert(m_base, arena);
}

MemoryManager::~MemoryManager() { std::free(m_base); }

// Converts a requested size to a whole block size, header included. A result too large for 32 bits
// is capped at INT32_MAX, which no block can reach because the arena size is a multiple of 8, so
// the search simply fails.
int32_t MemoryManager::blockSizeFor(int32_t size) const {
    int64_t need = roundUp(size < 0 ? 0 : size, kAlign) + m_headerSize;
    if (need < kMinBlock) need = kMinBlock;
    return need > INT32_MAX ? INT32_MAX : int32_t(need);
}

// ---- free list ------------------------------------------------------------

char* MemoryManager::findBestFit(int32_t need, const char* skip1, const char* skip2) const {
    return m_index.bestFit(need, skip1, skip2);
}

void MemoryManager::unlinkFree(char* block) {
    char* prev = prevFree(block);
    char* next = nextFree(block);
    if (prev != nullptr) nextFree(prev) = next; else m_freeHead = next;
    if (next != nullptr) prevFree(next) = prev; else m_freeTail = prev;
}

// Inserts a block directly after prev, or at the head when prev is null. The caller must pass the
// last free block below this one, since nothing here checks the address order.
void MemoryManager::linkFree(char* block, char* prev) {
    char* next = prev != nullptr ? nextFree(prev) : m_freeHead;
    prevFree(block) = prev;
    nextFree(block) = next;
    if (prev != nullptr) nextFree(prev) = block; else m_freeHead = block;
    if (next != nullptr) prevFree(next) = block; else m_freeTail = block;
}

// Turns a free block of at least need bytes into a used one and returns the address after its
// header. The block must still be in the list and the index.
void* MemoryManager::takeBlock(char* block, int32_t need) {
    int32_t size = sizeWord(block);
    int32_t used;
    // A remainder no bigger than a header plus the slack is not split off. The caller gets the
    // whole block, so the used size can exceed need, and moveRun has to allow for that.
    if (size - need <= m_headerSize + kSplitSlack) {
        m_index.erase(block, size);
        unlinkFree(block);
        --m_freeCount;
        used = size;
    } else {
        // The remainder takes the block's place in the free list.
        char* prev = prevFree(block);
        char* next = nextFree(block);
        char* rest = block + need;
        sizeWord(rest) = size - need;
        prevFree(rest) = prev;
        nextFree(rest) = next;
        if (prev != nullptr) nextFree(prev) = rest; else m_freeHead = rest;
        if (next != nullptr) prevFree(next) = rest; else m_freeTail = rest;
        m_index.move(block, size, rest, size - need);
        ++m_blockCount;
        used = need;
    }
    sizeWord(block) = -used;
    ++m_changes;
    if (m_relocatable) ownerWord(block) = nullptr;
    m_heapUsed += used;
    if (m_heapUsed > m_heapPeak) m_heapPeak = m_heapUsed;
    return block + m_headerSize;
}

// The block joins the free list by address and merges with the free block
// that ends where it starts and the one that starts where it ends.
char* MemoryManager::freeAndMerge(char* block) {
    int32_t size = -sizeWord(block);
    // Made positive even when the block is about to vanish into prev: usedBlockOf then refuses a
    // second free of this address while the word stays as it is.
    sizeWord(block) = size;
    m_heapUsed -= size;
    ++m_changes;
    char* prev = freeBefore(block, m_lastFreed);
    char* next = prev != nullptr ? nextFree(prev) : m_freeHead;
    bool withPrev = prev != nullptr && prev + sizeWord(prev) == block;
    bool withNext = next != nullptr && block + size == next;
    // The freed block adds one free block and each merge removes one. Between two free neighbours,
    // the free count changes by 1 - 2 = -1 and the block count by -2.
    int merges = int(withPrev) + int(withNext);
    m_blockCount -= merges;
    m_freeCount += 1 - merges;
    if (withNext) {
        int32_t nextSize = sizeWord(next);
        // With free blocks on both sides, next is dropped here and its size added, and the
        // withPrev branch below then grows prev once over both.
        if (withPrev) {
            m_index.erase(next, nextSize);
            unlinkFree(next);
            size += nextSize;
        } else {
            // The block takes the next one's place in the list.
            linkFree(block, prev);
            // Unlinked only after linkFree has put the block in front of it, so the block inherits
            // next's successor, or becomes the tail.
            unlinkFree(next);
            sizeWord(block) = size + nextSize;
            m_index.move(next, nextSize, block, size + nextSize);
            return m_lastFreed = block;
        }
    }
    if (withPrev) {
        // prev keeps its address and therefore its links; only its size word and its index entry
        // change.
        int32_t prevSize = sizeWord(prev);
        sizeWord(prev) = prevSize + size;
        m_index.resize(prev, prevSize, prevSize + size);
        return m_lastFreed = prev;
    }
    linkFree(block, prev);
    m_index.insert(block, size);
    return m_lastFreed = block;
}

// Maps a data address to its block, or null unless the word before it reads as a plausible used
// size: negative, aligned, at least the minimum and ending inside the arena. Release, owner and
// size queries all go through this check.
char* MemoryManager::usedBlockOf(const void* data) const {
    if (m_base == nullptr || !Contains(data)) return nullptr;
    const char* d = static_cast<const char*>(data);
    auto offset = uintptr_t(d - m_base);
    if ((offset & (kAlign - 1)) != 0 || offset < uintptr_t(m_headerSize)) return nullptr;
    char* block = const_cast<char*>(d) - m_headerSize;
    int32_t s = sizeWord(block);
    // Negated as unsigned because negating INT32_MIN as a signed value would overflow; it becomes
    // 2147483648, which the range test rejects.
    uint32_t length = 0u - uint32_t(s);
    if (s >= 0 || length < uint32_t(kMinBlock) || (length & (kAlign - 1)) != 0 ||
        length > uintptr_t(m_base + m_heapSize - block))
        return nullptr;
    return block;
}

// ---- allocation -------------------------------------------------------------

void* MemoryManager::Malloc(int32_t size) {
    if (size < 0) {
        DebugPrintf("MemoryManager::Malloc bad size=%d", size);
        return nullptr;
    }
    int32_t need = blockSizeFor(size);
    m_lock.enter();
    char* block = findBestFit(need);
    if (block == nullptr && m_exhaustedHook != nullptr) {
        // The collection stops the other threads and frees into this heap.
        m_lock.leave();
        m_exhaustedHook(this, need, m_exhaustedContext);
        m_lock.enter();
        // The search starts over because other threads may have changed the heap while the lock
        // was released. The hook gets one chance per request.
        block = findBestFit(need);
    }
    if (block == nullptr) {
        DebugPrintf("totalFragmentSizeNeeded=%d m_heapUsed=%d m_heapSize=%d", need, m_heapUsed,
                    m_heapSize);
        m_lock.leave();
        return nullptr;
    }
    void* data = takeBlock(block, need);
    m_lock.leave();
    return data;
}

// False means the address is null or outside this arena, so a caller can try another allocator. A
// bad address inside the arena still returns true, which keeps it from being passed on to
// std::free.
bool MemoryManager::Free(void* data) {
    if (data == nullptr || !Contains(data)) return false;
    RuntimeLockGuard guard(m_lock);
    char* block = usedBlockOf(data);
    if (block == nullptr) {
        // Inside the arena but not a used block (a second free, an interior
        // address): leave the heap as it is.
        DebugPrintf("MemoryManager::Free bad block 0x%llx", (unsigned long long)(uintptr_t)data);
        return true;
    }
    freeAndMerge(block);
    return true;
}

// Frees many blocks under one lock, joining touching ones first so that a run costs one merge.
// Ascending addresses are what make runs visible; an entry out of order is still freed, just
// separately.
void MemoryManager::FreeSorted(void* const* data, size_t count) {
    // The size words lie far apart: the one a few blocks ahead is fetched now.
    constexpr size_t kAhead = 8;
    auto fetchAhead = [&](size_t i) {
        if (i + kAhead < count)
            __builtin_prefetch(static_cast<const char*>(data[i + kAhead]) - m_headerSize, 1);
    };
    RuntimeLockGuard guard(m_lock);
    for (size_t i = 0; i < count; ++i) {
        fetchAhead(i);
        char* start = usedBlockOf(data[i]);
        if (start == nullptr) {
            DebugPrintf("MemoryManager::Free bad block 0x%llx", (unsigned long long)(uintptr_t)data[i]);
            continue;
        }
        int32_t length = -sizeWord(start);
        int32_t blocks = 1;
        // Extends the run while the next entry starts exactly where it ends. Used blocks of 48, 32
        // and 40 bytes in a row become one of 120, and m_blockCount drops by 2 before the merge.
        while (i + 1 < count && usedBlockOf(data[i + 1]) == start + length) {
            length += -sizeWord(start + length);
            ++blocks;
            ++i;
            // Repeated here because entries absorbed into the run never reach the call at the top
            // of the outer loop.
            fetchAhead(i);
        }
        // The run becomes one used block, freed into its neighbours.
        sizeWord(start) = -length;
        m_blockCount -= blocks - 1;
        freeAndMerge(start);
    }
}

// Records the address of the field that points to the data, so that moveRun can update it. The
// field must stay readable while the block is in use, because a move reads through it; null means
// there is nothing to update.
void MemoryManager::SetOwner(void* data, void** ownerField) {
    if (!m_relocatable) return;
    RuntimeLockGuard guard(m_lock);
    char* block = usedBlockOf(data);
    if (block == nullptr) {
        DebugPrintf("MemoryManager::SetOwner bad block 0x%llx", (unsigned long long)(uintptr_t)data);
        return;
    }
    ownerWord(block) = ownerField;
    ++m_changes;
}

// Gives the usable bytes, which may exceed the request through rounding or an unsplit remainder,
// and 0 for anything but a used block.
int32_t MemoryManager::GetSize(const void* data) const {
    RuntimeLockGuard guard(m_lock);
    char* block = usedBlockOf(data);
    return block == nullptr ? 0 : -sizeWord(block) - m_headerSize;
}

// ---- compaction -------------------------------------------------------------

void MemoryManager::moveRun(char* runStart, int32_t gap, char* destination) {
    // Copies gap bytes of adjacent used blocks into a free block elsewhere, then frees the old
    // place. Saved first, because takeBlock counts the copy as extra use and may raise the peak.
    int32_t peak = m_heapPeak;
    takeBlock(destination, gap);
    // Read before the copy, which overwrites this size word with that of the first moved block.
    int32_t taken = -sizeWord(destination);
    std::memcpy(destination, runStart, size_t(gap));
    int32_t blocks = 0;
    char* last = destination;
    for (char* p = destination; p < destination + gap; p += -sizeWord(p)) {
        last = p;
        ++blocks;
        void** owner = ownerWord(p);
        // A block keeps its offset within the run: with the run at 1024 and the destination at
        // 4096, the block now at 4160 came from 1088.
        char* oldData = runStart + (p - destination) + m_headerSize;
        // An owner field that no longer holds the block's address is left alone.
        if (owner != nullptr && *owner == oldData) *owner = p + m_headerSize;
    }
    // The last block takes whatever the destination could not split off.
    sizeWord(last) -= taken - gap;
    // takeBlock left one block at the destination where there are now several. The old run
    // collapses from as many to one below, so the two adjustments cancel out.
    m_blockCount += blocks - 1;
    // The old run becomes one used block and is freed into its neighbours.
    sizeWord(runStart) = -gap;
    m_blockCount -= blocks - 1;
    freeAndMerge(runStart);
    // The copy held both places only for a moment: not a real peak.
    m_heapPeak = peak > m_heapUsed ? peak : m_heapUsed;
}

// Returns a free block of at least need bytes, or null. The block is not taken: it stays in the
// free list and the index. The cheaper steps come first: an existing fit, then moving whole runs,
// then sliding.
char* MemoryManager::Defragment(int32_t need, PinTest isPinned, void* context) {
    RuntimeLockGuard guard(m_lock);
    if (!m_relocatable || m_base == nullptr) return nullptr;
    // Compaction only gathers free bytes and creates none, so it is not tried unless the free
    // total exceeds need. The sum is 64-bit to avoid overflow.
    if (int64_t(m_heapUsed) + need >= m_heapSize) return nullptr;
    if (char* fit = findBestFit(need)) return fit;
    char* result = DefragmentByMoving(need, isPinned, context);
    if (result == nullptr) result = DefragmentBySliding(need, isPinned, context);
    return result;
}

char* MemoryManager::DefragmentByMoving(int32_t need, PinTest isPinned, void* context) {
    // Defragment already holds the lock when it calls this, so m_lock has to allow the same thread
    // to enter again.
    RuntimeLockGuard guard(m_lock);
    if (!m_relocatable || m_base == nullptr) return nullptr;
    for (int pass = 0; pass < kCompactionPasses; ++pass) {
        char* bestF = nullptr;
        char* bestD = nullptr;
        int64_t bestScore = 0;
        for (char* f = m_freeHead; f != nullptr && nextFree(f) != nullptr; f = nextFree(f)) {
            char* n = nextFree(f);
            char* runStart = f + sizeWord(f);
            int32_t gap = int32_t(n - runStart);
            // Favours large free neighbours around little data to copy. Free blocks of 64 and 96
            // around a run of 40 score 120 and would merge into 200 bytes.
            int64_t score = int64_t(sizeWord(f)) + sizeWord(n) - gap;
            if (gap <= 0 || (bestF != nullptr && score <= bestScore)) continue;
            bool pinned = false;
            if (isPinned != nullptr) {
                for (char* p = runStart; p < n && !pinned; p += -sizeWord(p))
                    pinned = isPinned(p, -sizeWord(p), context);
            }
            if (pinned) continue;
            // The destination may be neither neighbour, as both are meant to merge with the
            // vacated run.
            char* d = findBestFit(gap, f, n);
            if (d == nullptr) continue;
            bestF = f;
            bestD = d;
            bestScore = score;
        }
        if (bestF == nullptr) return nullptr;
        char* runStart = bestF + sizeWord(bestF);
        moveRun(runStart, int32_t(nextFree(bestF) - runStart), bestD);
        // The old run merged with F and N into F.
        if (sizeWord(bestF) >= need) return bestF;
    }
    return nullptr;
}

// When the block after the growing free block is pinned, or no free block
// can take it, the pass ends. A pass that moved nothing leaves the heap as it
// was, so every later pass would do the same: compaction then gives up.
char* MemoryManager::DefragmentBySliding(int32_t need, PinTest isPinned, void* context) {
    RuntimeLockGuard guard(m_lock);
    if (!m_relocatable || m_base == nullptr || m_freeHead == nullptr) return nullptr;
    char* end = m_base + m_heapSize;
    for (int pass = 0; pass < kCompactionPasses; ++pass) {
        char* large = m_freeHead;
        // Picks the largest free block with more than need bytes between its start and the arena
        // end; one nearer the end could not grow enough, as its start stays fixed. In a 4096-byte
        // arena with need 1000, a block at 3200 has only 896 left. The head is the starting
        // candidate without this test.
        for (char* p = m_freeHead; nextFree(p) != nullptr && end - nextFree(p) > need;) {
            p = nextFree(p);
            if (sizeWord(p) > sizeWord(large)) large = p;
        }
        bool moved = false;
        for (char* u = large + sizeWord(large); u < end; u = large + sizeWord(large)) {
            // The block after a free one is used, since freeAndMerge leaves no two free blocks
            // adjacent, so the negated size is positive.
            int32_t size = -sizeWord(u);
            if (isPinned != nullptr && isPinned(u, size, context)) break;
            // The growing block is passed over, otherwise the data could be copied into the very
            // space being cleared.
            char* d = findBestFit(size, large, u);
            if (d == nullptr) break;
            moveRun(u, size, d);
            moved = true;
            // The old place merged into the large block, which stays where it is.
            if (sizeWord(large) >= need) return large;
        }
        if (!moved) return nullptr;
    }
    return nullptr;
}

// ---- maintenance --------------------------------------------------------------

void MemoryManager::RebuildFreeList() {
    // Rebuilds the links and the index from the size words alone. Adjacent free blocks are not
    // merged, and the block count and used bytes are left as they were.
    RuntimeLockGuard guard(m_lock);
    m_freeHead = m_freeTail = nullptr;
    m_freeCount = 0;
    m_index.reset(m_base, m_heapSize);
    for (char* p = m_base; p != nullptr && p < m_base + m_heapSize;) {
        int32_t s = sizeWord(p);
        if (s == 0) break;  // a broken arena: stop rather than loop
        if (s > 0) {
            prevFree(p) = m_freeTail;
            nextFree(p) = nullptr;
            if (m_freeTail != nullptr) nextFree(m_freeTail) = p; else m_freeHead = p;
            m_freeTail = p;
            ++m_freeCount;
            m_index.insert(p, s);
        }
        p += s < 0 ? -s : s;
    }
}

// Walks the size words first and only then compares the list, the counters and the index with what
// it found. The reason is written only on failure, and why may be null.
bool MemoryManager::Check(const char** why) const {
    RuntimeLockGuard guard(m_lock);
    auto fail = [why](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (m_base == nullptr) {
        if (m_heapSize != 0 || m_freeHead != nullptr || m_blockCount != 0) return fail("empty heap has state");
        return true;
    }
    char* end = m_base + m_heapSize;
    std::vector<char*> freeBlocks;
    int32_t blocks = 0;
    int64_t used = 0;
    bool previousFree = false;
    char* p = m_base;
    while (p < end) {
        int32_t s = sizeWord(p);
        int32_t len = s < 0 ? -s : s;
        // Also catches a zero size word, which would otherwise keep the walk from advancing.
        if (len < kMinBlock) return fail("block smaller than the minimum");
        if (len % kAlign != 0) return fail("block size not aligned");
        if (len > end - p) return fail("block runs past the arena end");
        if (s > 0) {
            if (previousFree) return fail("two adjacent free blocks");
            freeBlocks.push_back(p);
        } else {
            used += len;
        }
        previousFree = s > 0;
        ++blocks;
        p += len;
    }
    if (p != end) return fail("blocks do not tile the arena");

    char* prev = nullptr;
    size_t i = 0;
    for (char* f = m_freeHead; f != nullptr; prev = f, f = nextFree(f), ++i) {
        // Ends the walk even when the links form a cycle.
        if (i >= freeBlocks.size()) return fail("free list longer than the free blocks");
        if (f != freeBlocks[i]) return fail("free list differs from the free blocks in address order");
        if (prevFree(f) != prev) return fail("previous link does not mirror the next link");
    }
    if (i != freeBlocks.size()) return fail("free list misses free blocks");
    if (m_freeTail != prev) return fail("free list tail wrong");
    if (blocks != m_blockCount) return fail("block count wrong");
    if (int32_t(freeBlocks.size()) != m_freeCount) return fail("free count wrong");
    if (used != m_heapUsed) return fail("used bytes wrong");
    if (m_heapPeak < m_heapUsed) return fail("peak below used bytes");
    return m_index.check(freeBlocks, why);
}

// ---- native buffers -------------------------------------------------------------

void* allocNativeBuffer(size_t size) {
    RuntimeCore* app = currentRuntime();
    MemoryManager* heap = app != nullptr ? app->m_arrayHeap : nullptr;
    // Larger sizes would not survive the cast to int32_t, so they go straight to calloc.
    if (heap != nullptr && size <= size_t(INT32_MAX)) {
        if (void* data = heap->Malloc(int32_t(size))) {
            // Malloc returns the block with whatever it held before, while calloc clears its
            // memory, so both paths give zeroed bytes.
            std::memset(data, 0, size);
            return data;
        }
    }
    // Asks for one byte at size zero, as calloc may return null for zero and that would look like
    // a failure.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void freeNativeBuffer(void* address) {
    if (address == nullptr) return;
    RuntimeCore* app = currentRuntime();
    if (app != nullptr) {
        if (app->m_arrayHeap != nullptr && app->m_arrayHeap->Free(address)) return;
        if (app->m_objectHeap != nullptr && app->m_objectHeap->Free(address)) return;
        // Done before std::free, after which the C library may hand the same address to another
        // buffer.
        if (app->m_objectManager != nullptr) app->m_objectManager->forgetExternalData(address);
    }
    std::free(address);
}

// Chooses the bookkeeping by where the data lives: an array heap block gets its owner field for
// relocation, object heap data needs nothing, and other data is noted with the object manager.
void registerNativeBufferOwner(Object* owner, void* data, void** ownerField) {
    if (data == nullptr) return;
    RuntimeCore* app = currentRuntime();
    if (app == nullptr) return;
    if (app->m_arrayHeap != nullptr && app->m_arrayHeap->Contains(data)) {
        app->m_arrayHeap->SetOwner(data, ownerField);
        return;
    }
    if (app->m_objectHeap != nullptr && app->m_objectHeap->Contains(data)) return;
    // malloc_usable_size accepts only pointers from the malloc family, so data outside both heaps
    // must have come from there, as the calloc fallback does.
    if (app->m_objectManager != nullptr && owner != nullptr)
        app->m_objectManager->noteExternalData(owner, data, malloc_usable_size(data));
}
