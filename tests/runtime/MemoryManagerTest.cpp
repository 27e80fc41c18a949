/*
 * Tests an arena allocator that serves best-fit blocks, merges freed neighbours and, in its
 * relocatable form, compacts by moving used blocks and rewriting the owner fields registered for
 * them. The tests predict a result from a snapshot of the block list, a shadow list or fixed block
 * sizes, then compare it with addresses, counters and the heap's own check. Survivors of a
 * compaction are found through their owner fields, so the records holding those fields are
 * allocated one by one and must keep their addresses. The native buffer tests install a temporary
 * runtime with two small heaps and put the previous one back afterwards.
 */
#include "runtime/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/RuntimeProcess.h"

namespace {

using Block = MemoryManager::Block;

// 65,536 bytes is small enough for the random model to run the heap full, which that test asserts
// at its end.
constexpr int32_t kArena = 64 * 1024;

// Copies the block descriptions, so the result keeps describing the heap as it was at the call.
// The tests rely on address order: front() is the block at the base and back() is the tail.
std::vector<Block> blocksOf(const MemoryManager& heap) {
    std::vector<Block> out;
    heap.ForEachBlock([&](const Block& b) { out.push_back(b); });
    return out;
}

// Start, size and state of every block: equal layouts compare equal.
std::vector<std::tuple<char*, int32_t, bool>> layoutOf(const MemoryManager& heap) {
    std::vector<std::tuple<char*, int32_t, bool>> out;
    for (const Block& b : blocksOf(heap)) out.emplace_back(b.start, b.size, b.used);
    return out;
}

// The result points into the vector passed in, so that vector must outlive it. A temporary is good
// only within the same expression.
const Block* blockAt(const std::vector<Block>& blocks, const void* start) {
    for (const Block& b : blocks)
        if (b.start == start) return &b;
    return nullptr;
}

// Reports a failure without ending the test, so the checks that follow in the caller still run.
void expectValid(const MemoryManager& heap) {
    const char* why = "";
    EXPECT_TRUE(heap.Check(&why)) << why;
}

// Seed 1 gives 132, 139, 146 and so on; seed 2 starts at 263, which is 7 in a byte. Both factors
// are odd, so seeds less than 256 apart differ at every index, while one block's pattern repeats
// after 256 bytes.
uint8_t patternByte(uint32_t seed, size_t i) { return uint8_t(seed * 131u + i * 7u + 1u); }

void fillPattern(void* data, size_t size, uint32_t seed) {
    auto* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = patternByte(seed, i);
}

// The size and seed must be those given to fillPattern. A size of zero counts as intact.
bool patternIntact(const void* data, size_t size, uint32_t seed) {
    auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != patternByte(seed, i)) return false;
    return true;
}

// A used block of exactly blockSize bytes, split off a larger free block.
void* allocBlock(MemoryManager& heap, int32_t blockSize) {
    // The header is taken off because Malloc adds it again. The result has exactly blockSize bytes
    // only if what remains is a multiple of eight and blockSize is not below kMinBlock.
    void* data = heap.Malloc(blockSize - heap.headerSize());
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(heap.GetSize(data), blockSize - heap.headerSize());
    return data;
}

// Takes the whole free tail of the arena as one used block.
void* fillTail(MemoryManager& heap) {
    std::vector<Block> blocks = blocksOf(heap);
    // The last block must be free. With a used tail there would be nothing to take here.
    EXPECT_FALSE(blocks.back().used);
    // Asking for the tail's size less the header makes it an exact fit, so no remainder is split
    // off and the best-fit search has no reason to prefer a larger hole.
    void* data = heap.Malloc(blocks.back().size - heap.headerSize());
    EXPECT_EQ(data, blocks.back().data);
    return data;
}

// Google Test allows one stdout capture at a time, so f must not call captureStdout itself.
// Results leave f through variables it captures by reference.
std::string captureStdout(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Runs each of its tests on both kinds of heap; the parameter goes unchanged to the heap's second
// constructor argument.
class MemoryManagerHeapTest : public testing::TestWithParam<bool> {
protected:
    bool relocatable() const { return GetParam(); }
};

// The generator names the two instances; test names must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Heaps, MemoryManagerHeapTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("Relocatable") : std::string("Fixed");
                         });

// ---- allocator model ----------------------------------------------------------

struct Live {
    void* data;  // also the block's owner field in the relocatable heap
    // The size requested, which can be less than what GetSize reports after rounding or after a
    // whole block was taken.
    int32_t size;
    uint32_t seed;
};

// Random requests and frees against a shadow model: every step checks the
// heap's invariants, that every live block's bytes are intact (overlapping
// blocks would overwrite each other), that the block chosen is the best fit
// and that the counts move exactly as a split, a whole take or a merge says.
// The relocatable heap also compacts now and then; the owner fields are then
// the only record of where each block went.
TEST_P(MemoryManagerHeapTest, RandomModel) {
    // Fixed seeds make a failure repeatable. The values are reduced with % instead of a library
    // distribution, whose results may differ between standard libraries.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        MemoryManager heap(kArena, relocatable());
        const int32_t header = heap.headerSize();
        std::mt19937 rng(seed);
        // The heap keeps the address of each entry's data field, so entries are allocated singly.
        // Stored by value, they would move when the vector grows or erases, and a compaction would
        // write to stale addresses.
        std::vector<std::unique_ptr<Live>> live;
        // A new seed for each block gives neighbours different patterns, so bytes written by one
        // into another show up.
        uint32_t nextSeed = 1;
        int32_t peak = 0;
        int failures = 0, compactions = 0;

        for (int step = 0; step < 4000; ++step) {
            // The snapshot and counters from before the action are the basis for predicting its
            // outcome.
            std::vector<Block> before = blocksOf(heap);
            int32_t blockCount = heap.blockCount(), freeCount = heap.freeCount();
            int32_t used = heap.heapUsed();
            // Out of 100, 55 values allocate and 42 free; the last 3 compact the relocatable heap
            // and free in the fixed one. With nothing live the step allocates whatever the value.
            int action = int(rng() % 100);

            if (action < 55 || live.empty()) {
                // One request in eight may reach 5,999 bytes and the others stay below 200, which
                // mixes small holes with requests that are hard to place. Zero occurs too.
                int32_t size = rng() % 8 == 0 ? int32_t(rng() % 6000) : int32_t(rng() % 200);
                int32_t need = heap.blockSizeFor(size);
                // The data size is rounded up to eight before the header is added: 13 becomes 20 /
                // 8 * 8 = 16. Results below kMinBlock are raised to it.
                ASSERT_EQ(need, std::max<int32_t>(MemoryManager::kMinBlock,
                                                  (size + 7) / 8 * 8 + header));
                const Block* fit = nullptr;
                // The strict comparison keeps the first of equal sizes in address order, which is
                // the tie rule expected of the heap.
                for (const Block& b : before)
                    if (!b.used && b.size >= need && (fit == nullptr || b.size < fit->size)) fit = &b;
                void* data = heap.Malloc(size);
                // No hook is set on this heap, so a search without a fit has to end in null.
                if (fit == nullptr) {
                    ASSERT_EQ(data, nullptr);
                    ++failures;
                } else {
                    ASSERT_EQ(data, fit->data);
                    ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % MemoryManager::kAlign, 0u);
                    // A remainder of header plus slack or less is not split off; the request then
                    // gets the whole free block.
                    bool whole = fit->size - need <= header + MemoryManager::kSplitSlack;
                    EXPECT_EQ(heap.blockCount(), blockCount + (whole ? 0 : 1));
                    EXPECT_EQ(heap.freeCount(), freeCount - (whole ? 1 : 0));
                    // A block taken whole counts with its full size, including the part the
                    // request did not need.
                    EXPECT_EQ(heap.heapUsed(), used + (whole ? fit->size : need));
                    EXPECT_GE(heap.GetSize(data), size);
                    auto entry = std::make_unique<Live>(Live{data, size, nextSeed++});
                    fillPattern(data, size_t(size), entry->seed);
                    // From here on a compaction may change entry->data, and the later steps read
                    // the block's address only from there.
                    if (relocatable()) heap.SetOwner(data, &entry->data);
                    live.push_back(std::move(entry));
                }
            } else if (action < 97 || !relocatable()) {
                size_t i = rng() % live.size();
                // The snapshot is keyed by block start, which lies one header before the data.
                char* start = static_cast<char*>(live[i]->data) - header;
                auto it = std::find_if(before.begin(), before.end(),
                                       [&](const Block& b) { return b.start == start; });
                ASSERT_NE(it, before.end());
                // Counts the free neighbours, 0 to 2. Each one merges with the freed block and
                // takes one block off the list.
                int merges = (it != before.begin() && !std::prev(it)->used) +
                             (std::next(it) != before.end() && !std::next(it)->used);
                ASSERT_TRUE(heap.Free(live[i]->data));
                EXPECT_EQ(heap.blockCount(), blockCount - merges);
                // The freed block adds one and each merge removes one. With both neighbours free
                // the count therefore falls by one: 1 - 2.
                EXPECT_EQ(heap.freeCount(), freeCount + 1 - merges);
                // The iterator still holds the old size because it points into the snapshot and
                // not into the heap.
                EXPECT_EQ(heap.heapUsed(), used - it->size);
                // Erasing destroys the owner field, so it has to come after Free; the other order
                // would leave a used block whose registered owner is gone.
                live.erase(live.begin() + long(i));
            } else {
                int32_t need = heap.blockSizeFor(int32_t(rng() % 8000));
                // Null is an accepted answer, but only if no free block was already large enough,
                // which the else branch checks.
                char* block = heap.Defragment(need, nullptr, nullptr);
                if (block != nullptr) {
                    ++compactions;
                    std::vector<Block> after = blocksOf(heap);
                    const Block* b = blockAt(after, block);
                    ASSERT_NE(b, nullptr);
                    EXPECT_FALSE(b->used);
                    EXPECT_GE(b->size, need);
                } else {
                    int32_t largest = 0;
                    for (const Block& b : blocksOf(heap))
                        if (!b.used) largest = std::max(largest, b.size);
                    EXPECT_LT(largest, need);
                }
            }

            // The peak is tracked after the step's single action, so no higher value in between
            // can be missed.
            peak = std::max(peak, heap.heapUsed());
            EXPECT_EQ(heap.heapPeak(), peak);
            const char* why = "";
            ASSERT_TRUE(heap.Check(&why)) << "step " << step << ": " << why;
            // Equal counts together with the lookup of each live entry catch blocks left used
            // without an entry and owner fields that no longer lead to a used block.
            std::set<char*> usedStarts;
            for (const Block& b : blocksOf(heap))
                if (b.used) usedStarts.insert(b.start);
            ASSERT_EQ(usedStarts.size(), live.size());
            for (const auto& l : live) {
                ASSERT_EQ(usedStarts.count(static_cast<char*>(l->data) - header), 1u);
                ASSERT_TRUE(patternIntact(l->data, size_t(l->size), l->seed)) << "step " << step;
            }
        }
        EXPECT_GT(failures, 0);  // the arena was driven to exhaustion
        if (relocatable()) {
            EXPECT_GT(compactions, 0);
        }
        // With the last used block freed, merging must have joined the arena into a single free
        // block again.
        for (const auto& l : live) ASSERT_TRUE(heap.Free(l->data));
        EXPECT_EQ(heap.blockCount(), 1);
        EXPECT_EQ(heap.freeCount(), 1);
        EXPECT_EQ(heap.heapUsed(), 0);
        expectValid(heap);
    }
}

// The allocator as a plain list of blocks in address order with a linear
// best-fit walk: the smallest block of at least need bytes, the first of
// equal sizes; the same split and merge rules.
class LinearModel {
public:
    // The model starts from the heap's current layout and afterwards changes only through its own
    // malloc and free, until the next reload.
    explicit LinearModel(const MemoryManager& heap) : m_header(heap.headerSize()) { reload(heap); }

    // The model does not imitate compaction, so it has to be called after one, or the stored
    // offsets no longer match the heap.
    void reload(const MemoryManager& heap) {
        m_base = heap.base();
        m_blocks.clear();
        heap.ForEachBlock([&](const Block& b) { m_blocks.push_back({b.start - m_base, b.size, b.used}); });
    }
    // The data offset of the block taken, or -1.
    int64_t malloc(int32_t need) {
        // An index equal to the number of blocks stands for no fit found yet.
        size_t best = m_blocks.size();
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            const Entry& e = m_blocks[i];
            if (e.used || e.size < need) continue;
            if (best == m_blocks.size() || e.size < m_blocks[best].size) best = i;
            // Nothing smaller than an exact fit can serve, and later equals lose the tie, so the
            // walk can stop. The block was already recorded on the line before.
            if (e.size == need) break;
        }
        if (best == m_blocks.size()) return -1;
        Entry& e = m_blocks[best];
        if (e.size - need > m_header + MemoryManager::kSplitSlack) {
            // The remainder is computed from the old size, so it must be built before e.size is
            // cut down to need.
            Entry rest{e.offset + need, e.size - need, false};
            e.size = need;
            m_blocks.insert(m_blocks.begin() + long(best) + 1, rest);
        }
        // Indexed afresh because the insertion may have moved the vector's storage and left e
        // dangling.
        m_blocks[best].used = true;
        return m_blocks[best].offset + m_header;
    }
    // Takes the data offset that malloc returned. The assertion leaves only this function, so
    // after a failure the caller still carries on.
    void free(int64_t dataOffset) {
        auto it = std::find_if(m_blocks.begin(), m_blocks.end(),
                               [&](const Entry& e) { return e.offset + m_header == dataOffset; });
        ASSERT_NE(it, m_blocks.end());
        it->used = false;
        // The following block is absorbed first, which keeps the iterator valid for the step
        // below. Sizes 64, 96 and 128 with the middle one freed become 64 and 224, then 288.
        if (std::next(it) != m_blocks.end() && !std::next(it)->used) {
            it->size += std::next(it)->size;
            m_blocks.erase(std::next(it));
        }
        if (it != m_blocks.begin() && !std::prev(it)->used) {
            std::prev(it)->size += it->size;
            m_blocks.erase(it);
        }
    }
    // Offsets are turned back into addresses so that the result compares directly with layoutOf.
    std::vector<std::tuple<char*, int32_t, bool>> layout() const {
        std::vector<std::tuple<char*, int32_t, bool>> out;
        for (const Entry& e : m_blocks) out.emplace_back(m_base + e.offset, e.size, e.used);
        return out;
    }

private:
    struct Entry {
        // Offset of the block's start from the arena base; the data begins one header later.
        int64_t offset;
        int32_t size;
        bool used;
    };
    // Set by reload, and needed only to turn offsets into addresses and back.
    char* m_base = nullptr;
    int32_t m_header;
    std::vector<Entry> m_blocks;
};

// Long random sequences in a larger arena (filled, then riddled with holes,
// then churned), with over a thousand free blocks, many of equal sizes on both
// sides of the largest size class: every request gets the address the linear
// walk chooses, and the layouts stay equal (after a compaction the model
// restarts from the heap's layout).
TEST_P(MemoryManagerHeapTest, ChoosesTheBlockTheLinearWalkChooses) {
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        MemoryManager heap(4 << 20, relocatable());
        LinearModel model(heap);
        std::mt19937 rng(seed);
        std::vector<std::unique_ptr<Live>> live;
        // Proves at the end that the run really built up a long free list; otherwise the
        // comparison would cover only easy cases.
        int32_t mostFree = 0;
        constexpr int kSteps = 30000;
        for (int step = 0; step < kSteps; ++step) {
            // The first 10,000 steps allocate in 90 of 100 cases to fill the arena, the next
            // 10,000 in 25 to open holes, and the rest in 50.
            const int allocPercent = step < kSteps / 3 ? 90 : step < kSteps * 2 / 3 ? 25 : 50;
            int action = int(rng() % 100);
            if (action < allocPercent || live.empty()) {
                int32_t size;
                switch (rng() % 4) {
                case 0: size = int32_t(8 * (rng() % 6)); break;          // a few sizes: many ties
                case 1: size = int32_t(rng() % 600); break;              // around the largest class
                case 2: size = int32_t(480 + 8 * (rng() % 20)); break;   // both sides of it
                default: {
                    // About one request in 200 of this kind draws from a range of 200,000, which
                    // tests very large needs.
                    uint32_t range = rng() % 200 == 0 ? 200000 : 1000;
                    size = int32_t(rng() % range);
                    break;
                }
                }
                // The model gets the block size with header and rounding, while the heap gets the
                // raw request and works out the same need itself.
                int64_t expected = model.malloc(heap.blockSizeFor(size));
                void* data = heap.Malloc(size);
                if (expected < 0) {
                    ASSERT_EQ(data, nullptr) << "step " << step;
                    // A failed request leaves the model unchanged, so the rest of the step is
                    // skipped, including the layout comparison when it falls on this step.
                    continue;
                }
                ASSERT_EQ(static_cast<char*>(data), heap.base() + expected) << "step " << step;
                // The contents are not checked in this test, so the seed is zero and no pattern is
                // written.
                live.push_back(std::make_unique<Live>(Live{data, size, 0}));
                if (relocatable()) heap.SetOwner(data, &live.back()->data);
            } else if (rng() % 100 != 0 || !relocatable()) {
                size_t i = rng() % live.size();
                // Uses the entry's address, so it must run before the erase below. The model works
                // with offsets because it holds no pointers into the arena.
                model.free(static_cast<char*>(live[i]->data) - heap.base());
                ASSERT_TRUE(heap.Free(live[i]->data));
                live.erase(live.begin() + long(i));
            } else {
                // The result does not matter here. Whether or not blocks moved, the model takes
                // over the layout as it now stands.
                heap.Defragment(heap.blockSizeFor(int32_t(rng() % 60000)), nullptr, nullptr);
                model.reload(heap);
            }
            mostFree = std::max(mostFree, heap.freeCount());
            // Comparing whole layouts costs a walk over all blocks, so it is done every 500 steps;
            // between them the address check on each request guards the match.
            if (step % 500 == 0) {
                ASSERT_EQ(layoutOf(heap), model.layout()) << "step " << step;
                const char* why = "";
                ASSERT_TRUE(heap.Check(&why)) << "step " << step << ": " << why;
            }
        }
        EXPECT_GT(mostFree, 1000);
        for (const auto& l : live) ASSERT_TRUE(heap.Free(l->data));
        EXPECT_EQ(heap.freeCount(), 1);
        expectValid(heap);
    }
}

// Offsets, sizes and states of the blocks: layouts of two heaps compare.
std::vector<std::tuple<ptrdiff_t, int32_t, bool>> offsetLayoutOf(const MemoryManager& heap) {
    std::vector<std::tuple<ptrdiff_t, int32_t, bool>> out;
    // Two heaps have different arenas, so only positions relative to their own base can be equal.
    for (const Block& b : blocksOf(heap)) out.emplace_back(b.start - heap.base(), b.size, b.used);
    return out;
}

// A sorted batch (runs of neighbours, lone blocks, blocks beside free ones)
// leaves the heap exactly as freeing each block in any order does; an
// address that is not a used block is logged and passed over.
TEST_P(MemoryManagerHeapTest, FreeingASortedBatchEqualsFreeingOneByOne) {
    for (uint32_t seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        MemoryManager batch(kArena, relocatable());
        MemoryManager single(kArena, relocatable());
        std::mt19937 rng(seed);
        std::vector<size_t> taken;  // offsets of the used blocks' data
        // At most 300 times 120, or 36,000 bytes of data, are requested, which leaves ample room
        // in the arena for headers. Both heaps must place each request at the same offset, or
        // later comparisons mean nothing.
        for (int i = 0; i < 300; ++i) {
            int32_t size = int32_t(rng() % 120);
            void* a = batch.Malloc(size);
            void* b = single.Malloc(size);
            ASSERT_EQ(static_cast<char*>(a) - batch.base(), static_cast<char*>(b) - single.base());
            taken.push_back(size_t(static_cast<char*>(a) - batch.base()));
        }
        // Some free blocks beforehand, so that runs meet free neighbours.
        for (size_t i = 0; i < taken.size(); i += 7) {
            ASSERT_TRUE(batch.Free(batch.base() + taken[i]));
            ASSERT_TRUE(single.Free(single.base() + taken[i]));
        }
        std::vector<size_t> chosen;
        // Multiples of seven were freed above and must not be freed again. About two thirds of the
        // others are chosen, which leaves runs, single blocks and gaps.
        for (size_t i = 0; i < taken.size(); ++i)
            if (i % 7 != 0 && rng() % 3 != 0) chosen.push_back(taken[i]);

        std::vector<void*> sorted;
        for (size_t offset : chosen) sorted.push_back(batch.base() + offset);
        // After sorting, this address stands directly behind the valid one it was made from, so
        // the batch has to pass over it in the middle of its work.
        sorted.push_back(static_cast<char*>(sorted[sorted.size() / 2]) + 3);  // inside a block
        std::sort(sorted.begin(), sorted.end());
        std::string log = captureStdout([&] { batch.FreeSorted(sorted.data(), sorted.size()); });
        EXPECT_NE(log.find("MemoryManager::Free bad block"), std::string::npos);

        // The single frees run in random order, so the result must not depend on the order in
        // which neighbours merge.
        std::shuffle(chosen.begin(), chosen.end(), rng);
        for (size_t offset : chosen) ASSERT_TRUE(single.Free(single.base() + offset));

        EXPECT_EQ(offsetLayoutOf(batch), offsetLayoutOf(single));
        EXPECT_EQ(batch.blockCount(), single.blockCount());
        EXPECT_EQ(batch.freeCount(), single.freeCount());
        EXPECT_EQ(batch.heapUsed(), single.heapUsed());
        EXPECT_EQ(batch.heapPeak(), single.heapPeak());
        expectValid(batch);
        // The index agrees too: the next requests land alike.
        for (int i = 0; i < 50; ++i) {
            int32_t size = int32_t(rng() % 300);
            void* a = batch.Malloc(size);
            void* b = single.Malloc(size);
            ASSERT_EQ(static_cast<char*>(a) - batch.base(), static_cast<char*>(b) - single.base());
        }
    }
}

// Several threads allocating and freeing in one heap never share a block and
// leave the heap consistent.
TEST_P(MemoryManagerHeapTest, ConcurrentRequestsAndFrees) {
    MemoryManager heap(kArena, relocatable());
    // The threads record damage in an atomic flag that the main thread checks once, after they
    // have all been joined.
    std::atomic<bool> clean{true};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&heap, &clean, t] {
            std::mt19937 rng(t + 100);
            // No owners are registered, since nothing compacts this heap and the addresses stay as
            // returned.
            std::vector<std::pair<void*, int32_t>> mine;
            for (int step = 0; step < 3000; ++step) {
                if (mine.empty() || rng() % 2 == 0) {
                    int32_t size = int32_t(rng() % 300);
                    // With four threads competing the arena may be full; a null result is simply
                    // skipped.
                    if (void* data = heap.Malloc(size)) {
                        // Each thread writes its own pattern, so a block given to two threads
                        // shows foreign bytes in one of them.
                        fillPattern(data, size_t(size), t);
                        mine.emplace_back(data, size);
                    }
                } else {
                    size_t i = rng() % mine.size();
                    if (!patternIntact(mine[i].first, size_t(mine[i].second), t)) clean = false;
                    heap.Free(mine[i].first);
                    mine.erase(mine.begin() + long(i));
                }
            }
            // Each thread frees what it still holds, because the checks after the join expect an
            // empty heap.
            for (auto& [data, size] : mine) {
                if (!patternIntact(data, size_t(size), t)) clean = false;
                heap.Free(data);
            }
        });
    }
    // Joining comes first because the threads use the heap and the flag by reference, and the
    // final counts are meaningful only when they have stopped.
    for (auto& t : threads) t.join();
    EXPECT_TRUE(clean);
    EXPECT_EQ(heap.heapUsed(), 0);
    EXPECT_EQ(heap.blockCount(), 1);
    expectValid(heap);
}

// ---- edge cases -------------------------------------------------------------------

TEST_P(MemoryManagerHeapTest, OneByteRequestTakesTheSmallestBlock) {
    MemoryManager heap(kArena, relocatable());
    const int32_t expected =
        std::max(MemoryManager::kMinBlock, MemoryManager::kAlign + heap.headerSize());
    // One byte rounds up to a full alignment step; with the header added, the result is still
    // raised to kMinBlock if it is smaller.
    EXPECT_EQ(heap.blockSizeFor(1), expected);
    void* data = heap.Malloc(1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, heap.base() + heap.headerSize());
    EXPECT_EQ(blocksOf(heap).front().size, expected);
    EXPECT_EQ(heap.GetSize(data), expected - heap.headerSize());
    EXPECT_EQ(heap.heapUsed(), expected);
    // The small block taken and the free remainder of the arena.
    EXPECT_EQ(heap.blockCount(), 2);
    expectValid(heap);
}

// A free block of S bytes and a need that leaves header + slack (taken
// whole) or one alignment step more (split).
TEST_P(MemoryManagerHeapTest, SplitRuleAtTheBoundary) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split);
        MemoryManager heap(kArena, relocatable());
        const int32_t header = heap.headerSize();
        const int32_t hole = 200;
        void* first = allocBlock(heap, hole);
        allocBlock(heap, 64);  // keeps the hole apart from the free tail
        ASSERT_TRUE(heap.Free(first));
        // The remainder is chosen first and the need derived from it. At exactly header plus slack
        // the hole must be taken whole; one alignment step more must split it.
        int32_t rest = header + MemoryManager::kSplitSlack + (split ? MemoryManager::kAlign : 0);
        int32_t need = hole - rest;
        int32_t blocks = heap.blockCount(), frees = heap.freeCount(), used = heap.heapUsed();

        void* data = heap.Malloc(need - header);
        ASSERT_EQ(data, first);  // the best fit is the hole, not the tail
        std::vector<Block> after = blocksOf(heap);
        if (split) {
            EXPECT_EQ(after[0].size, need);
            EXPECT_FALSE(after[1].used);
            EXPECT_EQ(after[1].size, rest);
            EXPECT_EQ(heap.blockCount(), blocks + 1);
            // The hole leaves the free list and its remainder joins it, so the count stays the
            // same while the number of blocks grows by one.
            EXPECT_EQ(heap.freeCount(), frees);
            EXPECT_EQ(heap.heapUsed(), used + need);
        } else {
            EXPECT_EQ(after[0].size, hole);
            // When the hole is taken whole, the block right behind it is the 64-byte guard and not
            // a remainder.
            EXPECT_TRUE(after[1].used);
            EXPECT_EQ(heap.blockCount(), blocks);
            EXPECT_EQ(heap.freeCount(), frees - 1);
            EXPECT_EQ(heap.heapUsed(), used + hole);
        }
        expectValid(heap);
    }
}

TEST_P(MemoryManagerHeapTest, BestFitPrefersExactThenSmallestThenFirst) {
    MemoryManager heap(kArena, relocatable());
    const int32_t header = heap.headerSize();
    // Holes of 160, 96, 96 and 128 bytes between guards, then the tail.
    std::vector<void*> holes;
    // The used guards keep the holes from merging with one another or with the tail once they are
    // freed.
    for (int32_t size : {160, 96, 96, 128}) {
        holes.push_back(allocBlock(heap, size));
        allocBlock(heap, 32);
    }
    // Freed only after all are allocated; a hole freed earlier would be reused by the next request
    // in the loop.
    for (void* h : holes) heap.Free(h);
    // Both the 160 and the 128 hole fit, and the exact one wins. The two requests for 80 then take
    // the 96 holes in address order, and 100 is left with the 160 hole ahead of the much larger
    // tail.
    EXPECT_EQ(heap.Malloc(128 - header), holes[3]);  // exact
    EXPECT_EQ(heap.Malloc(80 - header), holes[1]);   // smallest, first of equals
    EXPECT_EQ(heap.Malloc(80 - header), holes[2]);
    EXPECT_EQ(heap.Malloc(100 - header), holes[0]);
    expectValid(heap);
}

TEST_P(MemoryManagerHeapTest, FreeBetweenTwoFreeBlocksMerges) {
    MemoryManager heap(kArena, relocatable());
    void* a = allocBlock(heap, 64);
    void* b = allocBlock(heap, 96);
    void* c = allocBlock(heap, 128);
    // Keeps c apart from the free tail, which would otherwise join the merge and change the
    // expected counts.
    allocBlock(heap, 32);
    ASSERT_TRUE(heap.Free(a));
    ASSERT_TRUE(heap.Free(c));
    int32_t blocks = heap.blockCount(), frees = heap.freeCount(), used = heap.heapUsed();

    ASSERT_TRUE(heap.Free(b));
    // Against the moment after the insertion, before merging: both minus two.
    EXPECT_EQ(heap.blockCount(), blocks - 2);
    // Before the call a, c and the tail are free, so 3 + 1 - 2 leaves two: the merged block and
    // the tail.
    EXPECT_EQ(heap.freeCount(), (frees + 1) - 2);
    EXPECT_EQ(heap.heapUsed(), used - 96);
    std::vector<Block> after = blocksOf(heap);
    EXPECT_FALSE(after[0].used);
    EXPECT_EQ(after[0].size, 64 + 96 + 128);
    expectValid(heap);
}

// A reused free block's list links must not survive as an owner.
TEST_P(MemoryManagerHeapTest, OwnerIsRecordedOnlyInTheRelocatableHeap) {
    MemoryManager heap(kArena, relocatable());
    void* a = allocBlock(heap, 64);
    allocBlock(heap, 32);
    void* c = allocBlock(heap, 96);
    allocBlock(heap, 32);
    heap.Free(a);
    heap.Free(c);  // linked after a
    void* data = heap.Malloc(96 - heap.headerSize());
    ASSERT_EQ(data, c);
    // The temporary vector lives until the end of this expression, which is just long enough to
    // read the owner from it.
    EXPECT_EQ(blockAt(blocksOf(heap), static_cast<char*>(c) - heap.headerSize())->owner, nullptr);

    void* field = data;
    heap.SetOwner(data, &field);
    // The fixed heap ignores the registration, so its block must still report no owner.
    void** expected = relocatable() ? &field : nullptr;
    EXPECT_EQ(blockAt(blocksOf(heap), static_cast<char*>(c) - heap.headerSize())->owner, expected);
    expectValid(heap);
}

TEST_P(MemoryManagerHeapTest, AddressesThatAreNotUsedBlocks) {
    MemoryManager heap(kArena, relocatable());
    void* a = allocBlock(heap, 64);
    void* b = allocBlock(heap, 64);
    // The block lies between the base and the used b, so it stays a free block of its own and its
    // address can serve for the double free.
    ASSERT_TRUE(heap.Free(a));
    auto layout = layoutOf(heap);
    int32_t used = heap.heapUsed();

    int local = 0;
    void* system = std::malloc(32);
    // Outside the arena: answered false, nothing done.
    for (void* outside : {static_cast<void*>(&local), system, static_cast<void*>(nullptr),
                          static_cast<void*>(heap.base() + heap.heapSize())}) {
        // False tells the caller that the address belongs to someone else, which lets it try
        // another allocator.
        EXPECT_FALSE(heap.Free(outside));
        EXPECT_EQ(heap.GetSize(outside), 0);
        EXPECT_FALSE(heap.Contains(outside));
    }
    std::free(system);
    // Inside the arena but not a used block's data (freed twice, unaligned):
    // the heap keeps it as its own and changes nothing.
    std::string log = captureStdout([&] {
        // True although nothing is freed: the answer says that the address lies in this arena, not
        // that it was a used block.
        EXPECT_TRUE(heap.Free(a));
        EXPECT_TRUE(heap.Free(static_cast<char*>(b) + 3));
    });
    EXPECT_NE(log.find("MemoryManager::Free"), std::string::npos);
    EXPECT_EQ(heap.GetSize(a), 0);
    EXPECT_EQ(layoutOf(heap), layout);
    EXPECT_EQ(heap.heapUsed(), used);
    expectValid(heap);
}

TEST_P(MemoryManagerHeapTest, ExhaustedHeapLogsAndAnswersNull) {
    MemoryManager heap(4096, relocatable());
    // One request for the arena size less the header takes everything, so the next search has no
    // free block at all.
    void* all = heap.Malloc(heap.heapSize() - heap.headerSize());
    ASSERT_NE(all, nullptr);
    void* data = nullptr;
    std::string log = captureStdout([&] { data = heap.Malloc(1); });
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(log.find("totalFragmentSizeNeeded=" + std::to_string(heap.blockSizeFor(1)) +
                       " m_heapUsed=4096 m_heapSize=4096"),
              std::string::npos)
        << log;
    expectValid(heap);
}

TEST(MemoryManagerTest, TooSmallArenaIsAnEmptyHeap) {
    std::string log;
    log = captureStdout([&] {
        // An arena below the smallest block size cannot hold one block, so the heap reports size
        // zero and rejects requests and addresses alike.
        MemoryManager heap(MemoryManager::kMinBlock - 8, true);
        EXPECT_EQ(heap.heapSize(), 0);
        EXPECT_EQ(heap.Malloc(1), nullptr);
        int local = 0;
        EXPECT_FALSE(heap.Free(&local));
        EXPECT_TRUE(heap.Check());
    });
    EXPECT_NE(log.find("MemoryManager::MemoryManager"), std::string::npos);
}

TEST(MemoryManagerTest, NegativeRequestAnswersNull) {
    MemoryManager heap(kArena, false);
    // The capture only keeps the output out of the test log; its text is not examined.
    captureStdout([&] { EXPECT_EQ(heap.Malloc(-8), nullptr); });
    EXPECT_EQ(heap.heapUsed(), 0);
}

// ---- exhausted hook -------------------------------------------------------------

struct HookProbe {
    int calls = 0;
    // The block size including header and rounding, as the search needed it, not the size passed
    // to Malloc.
    int32_t lastNeed = 0;
    // Freed by the hook at its next call and then cleared, so later calls find nothing to free.
    void* toFree = nullptr;
    bool lockFreeDuringHook = false;
};

void probeHook(MemoryManager* heap, int32_t need, void* context) {
    auto* probe = static_cast<HookProbe*>(context);
    ++probe->calls;
    probe->lastNeed = need;
    bool free = false;
    // A second thread does the asking because a reentrant lock would admit the thread that already
    // holds it, and the answer would then prove nothing.
    std::thread other([&] {
        free = heap->lock().tryEnter();
        if (free) heap->lock().leave();
    });
    // The join must come before free is read; it also ends the use of the captured variables.
    other.join();
    probe->lockFreeDuringHook = free;
    if (probe->toFree != nullptr) {
        heap->Free(probe->toFree);
        probe->toFree = nullptr;
    }
}

TEST_P(MemoryManagerHeapTest, ExhaustedHookRunsOncePerFailedSearch) {
    MemoryManager heap(4096, relocatable());
    HookProbe probe;
    heap.setExhaustedHook(probeHook, &probe);
    void* a = allocBlock(heap, 1024);
    // Together with the 1,024-byte block this leaves no free byte, so each later request depends
    // on the hook.
    fillTail(heap);
    EXPECT_EQ(probe.calls, 0);  // requests that fit never call it

    // The hook frees a block: the second search finds it.
    probe.toFree = a;
    // The first search fails, the hook frees a, and the repeated search has to return that same
    // block.
    void* data = heap.Malloc(1000);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.lastNeed, heap.blockSizeFor(1000));
    EXPECT_TRUE(probe.lockFreeDuringHook);
    EXPECT_EQ(data, a);

    // Nothing to free: one call, then null and the log line.
    std::string log = captureStdout([&] { EXPECT_EQ(heap.Malloc(16), nullptr); });
    EXPECT_EQ(probe.calls, 2);
    EXPECT_NE(log.find("totalFragmentSizeNeeded="), std::string::npos);
    expectValid(heap);
}

// ---- compaction ---------------------------------------------------------------------

struct Survivor {
    void* data;  // the owner field
    int32_t size;
    uint32_t seed;
    char* pinnedAt;  // block start when pinned, else null
};

struct Fragmented {
    // Held by pointer, so the heap keeps its address when the struct is returned from
    // makeFragmented.
    std::unique_ptr<MemoryManager> heap;
    // Allocated singly because the heap stores the addresses of their data fields, which must
    // survive both vector growth and the return by value.
    std::vector<std::unique_ptr<Survivor>> survivors;
    // Holds block starts, one header before the data, since that is the address isPinnedIn looks
    // up.
    std::set<const char*> pins;
    int32_t freeBytes = 0;
    // Tests ask for more than this to make sure that no existing hole can satisfy the request.
    int32_t largestHole = 0;
};

// The pin test handed to Defragment. The context must be a set of block starts; the block's size
// plays no part.
bool isPinnedIn(const char* start, int32_t, void* context) {
    return static_cast<std::set<const char*>*>(context)->count(start) != 0;
}

// count used blocks of assorted sizes, owners registered, with every other
// one freed and the tail filled: the free space lies in holes only. pinEvery
// pins every n-th survivor (0: none).
Fragmented makeFragmented(int count, int pinEvery) {
    Fragmented f;
    f.heap = std::make_unique<MemoryManager>(kArena, true);
    MemoryManager& heap = *f.heap;
    std::vector<void*> holes;
    for (int i = 0; i < count; ++i) {
        // 37 and 40 share no factor, so the sizes run through 40 different values from 24 to 336
        // before repeating. They begin 24, 320, 296.
        int32_t size = 24 + 8 * ((i * 37) % 40);
        void* data = heap.Malloc(size);
        fillPattern(data, size_t(size), uint32_t(i));
        // Odd blocks become holes and even ones stay, so each hole lies between used blocks and
        // cannot merge with another.
        if (i % 2 == 1) {
            holes.push_back(data);
            continue;
        }
        auto s = std::make_unique<Survivor>(Survivor{data, size, uint32_t(i), nullptr});
        // Only survivors register an owner; the tail filler below has none.
        heap.SetOwner(data, &s->data);
        // The number of survivors so far is this one's index: with pinEvery 3, survivors 0, 3, 6
        // and so on are pinned. The zero test comes first to avoid dividing by zero.
        if (pinEvery != 0 && (f.survivors.size() % size_t(pinEvery)) == 0) {
            s->pinnedAt = static_cast<char*>(data) - heap.headerSize();
            f.pins.insert(s->pinnedAt);
        }
        f.survivors.push_back(std::move(s));
    }
    // The tail is filled before the holes are freed; otherwise the last hole would merge with it
    // and leave one large free block.
    fillTail(heap);
    for (void* h : holes) heap.Free(h);
    for (const Block& b : blocksOf(heap))
        if (!b.used) {
            f.freeBytes += b.size;
            f.largestHole = std::max(f.largestHole, b.size);
        }
    return f;
}

// Follows each owner field to its block and checks both directions of the link, the room, the
// contents and, for pinned blocks, the unchanged address. A failed assertion leaves only this
// helper.
void expectSurvivorsIntact(const Fragmented& f) {
    const MemoryManager& heap = *f.heap;
    std::vector<Block> blocks = blocksOf(heap);
    for (const auto& s : f.survivors) {
        char* start = static_cast<char*>(s->data) - heap.headerSize();
        const Block* b = blockAt(blocks, start);
        ASSERT_NE(b, nullptr) << "owner field does not point at a block's data";
        EXPECT_TRUE(b->used);
        EXPECT_EQ(b->owner, &s->data);
        EXPECT_GE(b->size - heap.headerSize(), s->size);
        EXPECT_TRUE(patternIntact(s->data, size_t(s->size), s->seed));
        if (s->pinnedAt != nullptr) {
            EXPECT_EQ(start, s->pinnedAt) << "a pinned block moved";
        }
    }
}

struct CompactionCase {
    const char* name;
    int pinEvery;
    int32_t needPercentOfFree;  // need as a share of the free bytes
};

class MemoryManagerCompactionTest : public testing::TestWithParam<CompactionCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, MemoryManagerCompactionTest,
                         testing::Values(CompactionCase{"Unpinned", 0, 60},
                                         CompactionCase{"UnpinnedNearlyAll", 0, 85},
                                         CompactionCase{"EveryThirdPinned", 3, 8},
                                         CompactionCase{"EveryFifthPinned", 5, 12}),
                         [](const testing::TestParamInfo<CompactionCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_P(MemoryManagerCompactionTest, MakesRoomAndRepointsOwners) {
    Fragmented f = makeFragmented(120, GetParam().pinEvery);
    MemoryManager& heap = *f.heap;
    // Multiplies before dividing and rounds down to eight bytes: 8 percent of 11,040 is 883, which
    // becomes 880.
    int32_t need = f.freeBytes * GetParam().needPercentOfFree / 100 / 8 * 8;
    // Without this, Defragment could answer with an existing hole and the test would pass without
    // any block moving.
    ASSERT_GT(need, f.largestHole);

    char* block = heap.Defragment(need, isPinnedIn, &f.pins);
    ASSERT_NE(block, nullptr);
    std::vector<Block> after = blocksOf(heap);
    const Block* b = blockAt(after, block);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->used);
    EXPECT_GE(b->size, need);
    expectValid(heap);
    expectSurvivorsIntact(f);
}

TEST(MemoryManagerCompaction, MallocCompactsThroughTheHook) {
    Fragmented f = makeFragmented(120, 4);
    MemoryManager& heap = *f.heap;
    struct Context {
        Fragmented* f;
        int calls = 0;
    } context{&f};
    // A lambda without captures converts to a plain function pointer, so its state has to travel
    // through the context argument.
    heap.setExhaustedHook(
        [](MemoryManager* h, int32_t need, void* c) {
            auto* ctx = static_cast<Context*>(c);
            ++ctx->calls;
            // The result is dropped because Malloc searches again after the hook and finds the new
            // free block itself.
            h->Defragment(need, isPinnedIn, &ctx->f->pins);
        },
        &context);
    // Twice the largest hole makes the first search fail for certain, so the hook must run exactly
    // once.
    int32_t size = f.largestHole * 2;
    void* data = heap.Malloc(size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(context.calls, 1);
    EXPECT_GE(heap.GetSize(data), size);
    expectValid(heap);
    expectSurvivorsIntact(f);
}

TEST(MemoryManagerCompaction, PinsThatBlockEveryMoveLeaveTheHeapAlone) {
    // A pinEvery of 1 pins every survivor.
    Fragmented f = makeFragmented(80, 1);
    MemoryManager& heap = *f.heap;
    // The filler is not a survivor and so is not in the set yet; with it added, no used block may
    // move.
    f.pins.insert(blocksOf(heap).back().start);  // the tail filler too
    auto layout = layoutOf(heap);
    int32_t need = f.largestHole * 2;

    EXPECT_EQ(heap.Defragment(need, isPinnedIn, &f.pins), nullptr);
    EXPECT_EQ(layoutOf(heap), layout);
    expectValid(heap);
    expectSurvivorsIntact(f);
}

TEST(MemoryManagerCompaction, UsedPlusNeedReachingTheArenaFailsWithoutMoving) {
    Fragmented f = makeFragmented(80, 0);
    MemoryManager& heap = *f.heap;
    auto layout = layoutOf(heap);
    int calls = 0;
    // A value other than null, so that finding null later proves the hook ran and stored its
    // result.
    char* result = reinterpret_cast<char*>(1);
    struct Context {
        int* calls;
        char** result;
    } context{&calls, &result};
    heap.setExhaustedHook(
        [](MemoryManager* h, int32_t need, void* c) {
            auto* ctx = static_cast<Context*>(c);
            ++*ctx->calls;
            *ctx->result = h->Defragment(need, nullptr, nullptr);
        },
        &context);
    // The request needs every free byte: used + need equals the arena size.
    int32_t need = f.freeBytes;
    // Pins down the boundary: the sum is exactly the arena size, not beyond it.
    ASSERT_EQ(heap.heapUsed() + need, heap.heapSize());
    void* data = reinterpret_cast<void*>(1);
    // The header is subtracted so that the block size needed comes out as exactly need.
    std::string log = captureStdout([&] { data = heap.Malloc(need - heap.headerSize()); });
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(layoutOf(heap), layout);
    EXPECT_NE(log.find("totalFragmentSizeNeeded=" + std::to_string(need) +
                       " m_heapUsed=" + std::to_string(heap.heapUsed()) +
                       " m_heapSize=" + std::to_string(heap.heapSize())),
              std::string::npos)
        << log;
    expectValid(heap);
    expectSurvivorsIntact(f);
}

// Holes too small for any run of used blocks defeat moving; sliding moves
// the blocks one at a time and grows the first hole, unless the block after
// that hole is pinned.
TEST(MemoryManagerCompaction, SlidingWhenNoRunFitsElsewhere) {
    for (bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        MemoryManager heap(kArena, true);
        std::vector<std::unique_ptr<Survivor>> survivors;
        std::vector<void*> holes;
        for (int i = 0; i < 30; ++i) {
            // Each round lays down 64 bytes to be freed and two used blocks of 48. The pair is 96
            // bytes long and cannot fit as a run into a 64-byte hole.
            holes.push_back(allocBlock(heap, 64));
            for (int j = 0; j < 2; ++j) {
                void* data = allocBlock(heap, 48);
                uint32_t seed = uint32_t(i * 2 + j);
                int32_t size = 48 - heap.headerSize();
                fillPattern(data, size_t(size), seed);
                survivors.push_back(std::make_unique<Survivor>(Survivor{data, size, seed, nullptr}));
                heap.SetOwner(data, &survivors.back()->data);
            }
        }
        fillTail(heap);
        for (void* h : holes) heap.Free(h);
        std::set<const char*> pins;
        // The address 64 bytes past the first hole's start is the first survivor, the block that
        // would have to slide first.
        if (pinned) pins.insert(static_cast<char*>(holes[0]) - heap.headerSize() + 64);
        // Six holes of 64 bytes give only 384, so at least seven must be joined to reach 400.
        const int32_t need = 400;
        auto layout = layoutOf(heap);

        // Moving alone has to fail and leave the layout untouched, which shows that the success
        // below comes from sliding.
        EXPECT_EQ(heap.DefragmentByMoving(need, isPinnedIn, &pins), nullptr);
        EXPECT_EQ(layoutOf(heap), layout);
        char* block = heap.Defragment(need, isPinnedIn, &pins);
        if (pinned) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(layoutOf(heap), layout);
        } else {
            ASSERT_NE(block, nullptr);
            // Used blocks slide towards the base, so the joined space starts where the first hole
            // started. The freed pointer serves only as an address here.
            EXPECT_EQ(block, static_cast<char*>(holes[0]) - heap.headerSize());
            std::vector<Block> after = blocksOf(heap);
            const Block* b = blockAt(after, block);
            ASSERT_NE(b, nullptr);
            EXPECT_FALSE(b->used);
            EXPECT_GE(b->size, need);
        }
        expectValid(heap);
        // Reads through the owner fields, so the contents match only if each block that moved also
        // had its field rewritten.
        for (const auto& s : survivors)
            EXPECT_TRUE(patternIntact(s->data, size_t(s->size), s->seed));
    }
}

TEST(MemoryManagerCompaction, FixedHeapNeverCompacts) {
    MemoryManager heap(kArena, false);
    void* a = allocBlock(heap, 64);
    allocBlock(heap, 64);
    fillTail(heap);
    heap.Free(a);
    auto layout = layoutOf(heap);
    EXPECT_EQ(heap.Defragment(128, nullptr, nullptr), nullptr);
    EXPECT_EQ(layoutOf(heap), layout);
}

TEST(MemoryManagerMaintenance, RebuildFreeListRelinksFromTheArena) {
    MemoryManager heap(kArena, true);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(allocBlock(heap, 32 + 8 * i));
    // Frees blocks 0, 3, 6 and 9. The last one merges with the tail, which leaves four free blocks
    // to link.
    for (int i = 0; i < 10; i += 3) heap.Free(blocks[size_t(i)]);
    auto layout = layoutOf(heap);
    // Cut the free list after its first block (the next link follows the
    // size word's 8 bytes and the previous link).
    char* first = static_cast<char*>(blocks[0]) - heap.headerSize();
    *reinterpret_cast<char**>(first + 8 + sizeof(char*)) = nullptr;
    // Starts as null so that the test can tell whether Check supplied a reason.
    const char* why = nullptr;
    EXPECT_FALSE(heap.Check(&why));
    EXPECT_NE(why, nullptr);
    heap.RebuildFreeList();
    expectValid(heap);
    // Only the links were damaged and rebuilt; starts, sizes and states of the blocks must be the
    // same as before.
    EXPECT_EQ(layoutOf(heap), layout);
}

// ---- native buffers ------------------------------------------------------------------

class MemoryManagerNativeBufferTest : public testing::Test {
protected:
    void SetUp() override {
        // Remembered so that TearDown can restore it; the runtime is shared by the whole process
        // and other tests may depend on it.
        saved = currentRuntime();
        app.m_arrayHeap = new MemoryManager(4096, true);
        app.m_objectHeap = new MemoryManager(4096, false);
        // Installed last, when both heaps exist, so the current runtime is never seen half set up.
        RuntimeProcess::getInstance()->setRuntime(&app);
    }
    void TearDown() override {
        // The old runtime goes back before the heaps are deleted; otherwise the current runtime
        // would point to freed heaps.
        RuntimeProcess::getInstance()->setRuntime(saved);
        delete app.m_arrayHeap;
        delete app.m_objectHeap;
    }
    RuntimeCore* saved = nullptr;
    RuntimeCore app;
};

TEST_F(MemoryManagerNativeBufferTest, ZeroFilledFromTheArrayHeapElseTheSystem) {
    MemoryManager& heap = *app.m_arrayHeap;
    // Dirty the memory the buffer will reuse.
    void* dirty = heap.Malloc(200);
    std::memset(dirty, 0xAB, 200);
    heap.Free(dirty);

    auto* buffer = static_cast<uint8_t*>(allocNativeBuffer(200));
    ASSERT_TRUE(heap.Contains(buffer));
    EXPECT_TRUE(std::all_of(buffer, buffer + 200, [](uint8_t b) { return b == 0; }));
    void* field = buffer;
    registerNativeBufferOwner(nullptr, buffer, &field);
    EXPECT_EQ(blocksOf(heap).front().owner, &field);

    // No room in the array heap: the system allocator.
    void* big = nullptr;
    // 8,192 bytes exceed the whole 4,096-byte arena, so the array heap must refuse. The capture
    // keeps its log line out of the output.
    captureStdout([&] { big = allocNativeBuffer(8192); });
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(heap.Contains(big));
    EXPECT_EQ(static_cast<uint8_t*>(big)[8191], 0);

    // The same call must accept a buffer from the heap, one from the system allocator and null,
    // sending each back to where it came from.
    freeNativeBuffer(buffer);
    freeNativeBuffer(big);
    freeNativeBuffer(nullptr);
    EXPECT_EQ(heap.heapUsed(), 0);
    expectValid(heap);

    // A block of the object heap goes back there.
    void* object = app.m_objectHeap->Malloc(40);
    freeNativeBuffer(object);
    EXPECT_EQ(app.m_objectHeap->heapUsed(), 0);
}

TEST_F(MemoryManagerNativeBufferTest, WithoutHeapsTheSystemAllocator) {
    // Leaves no current runtime and so no heaps to ask. TearDown still restores the saved one.
    RuntimeProcess::getInstance()->setRuntime(nullptr);
    auto* buffer = static_cast<uint8_t*>(allocNativeBuffer(64));
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(std::all_of(buffer, buffer + 64, [](uint8_t b) { return b == 0; }));
    freeNativeBuffer(buffer);
}

}  // namespace
