// A request larger than any free block of the fragmented array heap succeeds
// through a collection and compaction; moved data keeps its contents and its
// owner field follows it, and data a stack word points into does not move.
#include <algorithm>
#include <vector>

#include "runtime/MemoryManager.h"
#include "runtime/StaticClass.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"

using namespace collector_test;

namespace {

struct CompactionStatics {
    Object* s_holder;
};
CompactionStatics g_compaction;
TV_STATIC_RUN(ClassId::test(8), g_compaction, &CompactionStatics::s_holder);

constexpr int32_t kArrayHeap = 256 * 1024;
constexpr int32_t kInts = 1000;      // one array's elements
constexpr int32_t kBigInts = 6000;   // more than any hole left by one array
constexpr int32_t kMaxArrays = 128;

int32_t valueAt(int array, int element) { return array * 100000 + element; }

struct Layout {
    std::vector<int> survivors;          // indices in the holder
    std::vector<uintptr_t> oldData;      // hidden data addresses, per survivor
};

// Fills the array heap with arrays of known contents held by a static root,
// then drops every other one: after a collection the free space is many
// holes, none large enough for the big request.
__attribute__((noinline)) void fragmentArrayHeap(Layout* layout) {
    MemoryManager* heap = currentRuntime()->m_arrayHeap;
    ObjectArray* holder = newObjectArray(kMaxArrays);
    g_compaction.s_holder = holder;
    int32_t block = heap->blockSizeFor(kInts * 4);
    int n = (heap->heapSize() - heap->heapUsed()) / block;
    ASSERT_LE(n, kMaxArrays);
    for (int i = 0; i < n; ++i) {
        IntArray* a = newIntArray(kInts);
        ASSERT_TRUE(heap->Contains(a->m_data));
        for (int j = 0; j < kInts; ++j) a->data()[j] = valueAt(i, j);
        holder->data()[i] = a;
    }
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 1) {
            holder->data()[i] = nullptr;
        } else {
            layout->survivors.push_back(i);
            layout->oldData.push_back(hide(static_cast<IntArray*>(holder->data()[i])->m_data));
        }
    }
}

__attribute__((noinline)) int32_t* survivorData(int index, int32_t offset) {
    auto* holder = static_cast<ObjectArray*>(g_compaction.s_holder);
    return static_cast<IntArray*>(holder->data()[index])->data() + offset;
}

// A forced collection while a stack word points into that survivor's data.
__attribute__((noinline)) void collectPointingInto(int index) {
    int32_t* volatile pointer = survivorData(index, 10);
    currentRuntime()->m_objectManager->gc(GcFlags::kForced);
    (void)pointer;
}

__attribute__((noinline)) uintptr_t allocateBig() {
    return hide(newIntArray(kBigInts));
}

struct Outcome {
    bool bigInHeap = false;
    bool contentsIntact = true;
    bool ownersMatch = true;
    std::vector<int> moved;  // survivor indices whose data moved
};

__attribute__((noinline)) Outcome inspect(const Layout& layout, uintptr_t bigHidden) {
    Outcome out;
    Object** holderData = static_cast<ObjectArray*>(g_compaction.s_holder)->data();
    MemoryManager* heap = currentRuntime()->m_arrayHeap;
    IntArray* big = reveal<IntArray>(bigHidden);
    out.bigInHeap = big != nullptr && big->m_data != nullptr && heap->Contains(big->m_data);
    for (size_t k = 0; k < layout.survivors.size(); ++k) {
        int i = layout.survivors[k];
        auto* a = static_cast<IntArray*>(holderData[i]);
        for (int j = 0; j < kInts; ++j)
            if (a->data()[j] != valueAt(i, j)) out.contentsIntact = false;
        if (hide(a->m_data) != layout.oldData[k]) out.moved.push_back(i);
    }
    heap->ForEachBlock([&out](const MemoryManager::Block& b) {
        if (b.used && b.owner != nullptr && *b.owner != b.data) out.ownersMatch = false;
    });
    return out;
}

class CompactionIntegrationTest : public RuntimeFixture {
protected:
    void SetUp() override { startRuntime(1 << 20, kArrayHeap); }

    // The whole scenario; pin < 0 pins nothing, else a word on this frame
    // points into that survivor's data during the big request (or, with
    // pinBefore, only during a collection before it).
    Outcome run(int pin, Layout* layout, bool pinBefore = false) {
        fragmentArrayHeap(layout);
        if (HasFatalFailure()) return {};
        if (pinBefore) {
            app->m_objectManager->gc(GcFlags::kForced);  // the dropped arrays go first
            collectPointingInto(pin);
            pin = -1;
        }
        scrubStack();
        int32_t* volatile pinned = pin >= 0 ? survivorData(pin, 10) : nullptr;
        uintptr_t big = allocateBig();
        Outcome out = inspect(*layout, big);
        if (pin >= 0) {
            EXPECT_EQ(survivorData(pin, 10), pinned) << "pinned data moved";
        }
        const char* why = nullptr;
        EXPECT_TRUE(app->m_arrayHeap->Check(&why)) << why;
        return out;
    }
};

TEST_F(CompactionIntegrationTest, BigRequestSucceedsByCompactingAndPinnedDataStays) {
    Layout free;
    Outcome unpinned = run(-1, &free);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(unpinned.bigInHeap);
    EXPECT_TRUE(unpinned.contentsIntact);
    EXPECT_TRUE(unpinned.ownersMatch);
    ASSERT_FALSE(unpinned.moved.empty()) << "nothing had to move";

    // The same heap again, with the first array that moved pinned.
    int pin = unpinned.moved.front();
    stopRuntime();
    startRuntime(1 << 20, kArrayHeap);
    Layout pinnedLayout;
    Outcome pinned = run(pin, &pinnedLayout);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(pinned.bigInHeap);
    EXPECT_TRUE(pinned.contentsIntact);
    EXPECT_TRUE(pinned.ownersMatch);
    EXPECT_TRUE(std::find(pinned.moved.begin(), pinned.moved.end(), pin) == pinned.moved.end());
    EXPECT_FALSE(pinned.moved.empty());

    // A pin lasts one collection: pinned in the one before, with the heap
    // unchanged since, the data moves as if it never was.
    stopRuntime();
    startRuntime(1 << 20, kArrayHeap);
    Layout earlierLayout;
    Outcome earlier = run(pin, &earlierLayout, true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(earlier.bigInHeap);
    EXPECT_TRUE(earlier.contentsIntact);
    EXPECT_EQ(earlier.moved, unpinned.moved);
}

}  // namespace
