// Pause of a forced full collection, beside a plain collector measured in
// the same benchmark:
//  - an object heap full (or half full) of live objects, beside a plain
//    mark-and-sweep of the same graph in the same memory (an explicit stack,
//    the two fields known in advance, a pass over the object table);
//  - an object heap full of garbage (objects with destructors), beside a
//    plain loop that runs the destructors of as many untracked objects and
//    frees their blocks;
//  - live arrays in many array-heap blocks, some remade before each
//    collection as a game's frames do (the pause only).
//
// Counters: pause_ms and plain_ms per collection, x_plain = plain_ms /
// pause_ms, the collector's speed as a share of the plain one's (goal for
// the live heaps: at least 0.67, at most 1.5 times the plain time; for the
// garbage: a pause under 2 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <new>
#include <vector>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/MemoryManager.h"
#include "runtime/ObjectManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A live object with two reference fields.
class BenchNode : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(0);
    BenchNode() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(BenchNode, next, other)
    Object* next = nullptr;
    Object* other = nullptr;
    int64_t value = 0;
};

int g_destroyed = 0;

// Garbage: no reference fields, a destructor, 80 bytes.
class BenchGarbage : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(1);
    BenchGarbage() : Object(kClassId) {}
    ~BenchGarbage() override { ++g_destroyed; }
    TV_NO_REFERENCE_FIELDS(BenchGarbage)
    int64_t payload[8] = {};
};

constexpr int kChains = 1024;
constexpr int kGarbage = 65000;

// A runtime of its own for one benchmark.
class Runtime {
public:
    Runtime() : m_impl(RuntimeProcess::getInstance()), m_app(m_impl->newRuntime()) {
        m_impl->setRuntime(m_app);
        m_impl->registerStartupThread();
        m_app->initRuntime();
    }
    ~Runtime() {
        m_app->closeRuntime();
        m_impl->setRuntime(nullptr);
        delete m_app;
    }
    RuntimeCore* app() const { return m_app; }
    ObjectManager* om() const { return m_app->m_objectManager; }
    MemoryManager* heap() const { return m_app->m_objectHeap; }

private:
    RuntimeProcess* m_impl;
    RuntimeCore* m_app;
};

// Fills fillPercent of the object heap's free room: kChains lists hanging
// from one ObjectArray held in a root word, each node also pointing at the
// node made before it. Answers the object count.
__attribute__((noinline)) int32_t fillWithLiveNodes(RuntimeCore* app, int fillPercent) {
    ObjectArray* roots = newObjectArray(kChains);
    app->m_midlet = roots;
    MemoryManager* heap = app->m_objectHeap;
    int32_t block = heap->blockSizeFor(int32_t(sizeof(BenchNode)));
    int32_t room = (heap->heapSize() - heap->heapUsed()) / block * fillPercent / 100;
    Object* previous = nullptr;
    for (int32_t i = 0; i < room; ++i) {
        auto* n = newObject<BenchNode>();
        if (n == nullptr) break;
        Object*& head = roots->data()[i % kChains];
        n->next = head;
        n->other = previous;
        head = n;
        previous = n;
    }
    return app->m_objectManager->count();
}

// The plain collector: marks with bit 0x40 of the collector byte, from the
// same root, through the fields it knows, then passes over the object table
// clearing the marks (everything is live).
double plainMarkAndSweep(RuntimeCore* app) {
    constexpr uint8_t kPlainMark = 0x40;
    ObjectManager* om = app->m_objectManager;
    std::vector<Object*> stack;
    stack.reserve(size_t(om->count()));
    auto start = Clock::now();
    auto* roots = static_cast<ObjectArray*>(app->m_midlet);
    roots->m_gcMark |= kPlainMark;
    for (int i = 0; i < kChains; ++i) {
        Object* o = roots->data()[i];
        if (o != nullptr && !(o->m_gcMark & kPlainMark)) {
            o->m_gcMark |= kPlainMark;
            stack.push_back(o);
        }
    }
    while (!stack.empty()) {
        auto* n = static_cast<BenchNode*>(stack.back());
        stack.pop_back();
        for (Object* child : {n->next, n->other}) {
            if (child != nullptr && !(child->m_gcMark & kPlainMark)) {
                child->m_gcMark |= kPlainMark;
                stack.push_back(child);
            }
        }
    }
    int32_t unmarked = 0;
    for (int32_t i = 0, n = om->count(); i < n; ++i) {
        Object* o = om->objectAt(i);
        if (o->m_gcMark & kPlainMark) o->m_gcMark &= uint8_t(~kPlainMark);
        else ++unmarked;
    }
    double ms = msSince(start);
    benchmark::DoNotOptimize(unmarked);
    return ms;
}

void BM_FullCollection(benchmark::State& state) {
    Runtime runtime;
    const int32_t live = fillWithLiveNodes(runtime.app(), int(state.range(0)));
    ObjectManager* om = runtime.om();

    double pauseMs = 0, plainMs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        om->gc(GcFlags::kForced);
        double ms = msSince(start);
        pauseMs += ms;
        plainMs += plainMarkAndSweep(runtime.app());
        state.SetIterationTime(ms / 1000);
    }
    if (om->count() != live) state.SkipWithError("the collection freed live objects");

    const double n = double(state.iterations());
    state.counters["live_objects"] = live;
    state.counters["heap_used_pct"] = 100.0 * runtime.heap()->heapUsed() / runtime.heap()->heapSize();
    state.counters["pause_ms"] = pauseMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["x_plain"] = plainMs / pauseMs;
    state.SetLabel("goal 0.67");
}
BENCHMARK(BM_FullCollection)
    ->ArgName("fill")
    ->Arg(100)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

__attribute__((noinline)) void makeGarbage(int count) {
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(newObject<BenchGarbage>());
}

// As many objects as garbage, made in blocks of the object heap outside the
// object table, destroyed and freed one by one.
double plainDestroyAndFree(MemoryManager* heap, int count) {
    std::vector<Object*> objects;
    objects.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        void* block = heap->Malloc(int32_t(sizeof(BenchGarbage)));
        if (block == nullptr) break;
        objects.push_back(::new (block) BenchGarbage());
    }
    auto start = Clock::now();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        (*it)->~Object();
        heap->Free(*it);
    }
    return msSince(start);
}

void BM_CollectGarbage(benchmark::State& state) {
    Runtime runtime;
    ObjectManager* om = runtime.om();
    om->gc(GcFlags::kForced);
    const int32_t baseline = om->count();

    double pauseMs = 0, plainMs = 0;
    int64_t destroyed = 0;
    for (auto _ : state) {
        makeGarbage(kGarbage);
        g_destroyed = 0;
        auto start = Clock::now();
        om->gc(GcFlags::kForced);
        double ms = msSince(start);
        destroyed += g_destroyed;
        pauseMs += ms;
        plainMs += plainDestroyAndFree(runtime.heap(), kGarbage);
        state.SetIterationTime(ms / 1000);
    }
    if (om->count() > baseline + 16) state.SkipWithError("the garbage was not collected");

    const double n = double(state.iterations());
    state.counters["garbage_objects"] = double(destroyed) / n;
    state.counters["pause_ms"] = pauseMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["x_plain"] = plainMs / pauseMs;
    state.SetLabel("max pause_ms 2");
}
BENCHMARK(BM_CollectGarbage)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kLiveArrays = 20000;
constexpr int kRemadeArrays = 200;

// kLiveArrays small int arrays held from one ObjectArray in a root word.
__attribute__((noinline)) ObjectArray* makeLiveArrays(RuntimeCore* app) {
    ObjectArray* arrays = newObjectArray(kLiveArrays);
    app->m_midlet = arrays;
    for (int i = 0; i < kLiveArrays && arrays != nullptr; ++i) arrays->data()[i] = newIntArray(4 + i % 13);
    return arrays;
}

__attribute__((noinline)) void remakeArrays(ObjectArray* arrays, int round) {
    for (int i = 0; i < kRemadeArrays; ++i) {
        const int k = (round * 7919 + i * 101) % kLiveArrays;
        arrays->data()[k] = newIntArray(4 + (round + i) % 13);
    }
}

void BM_CollectWithArrays(benchmark::State& state) {
    Runtime runtime;
    ObjectManager* om = runtime.om();
    ObjectArray* arrays = makeLiveArrays(runtime.app());
    om->gc(GcFlags::kForced);
    const int32_t live = om->count();

    double pauseMs = 0;
    int round = 0;
    for (auto _ : state) {
        remakeArrays(arrays, round++);
        auto start = Clock::now();
        om->gc(GcFlags::kForced);
        double ms = msSince(start);
        pauseMs += ms;
        state.SetIterationTime(ms / 1000);
    }
    if (om->count() != live) state.SkipWithError("the collection did not keep exactly the live arrays");
    state.counters["live_arrays"] = kLiveArrays;
    state.counters["pause_ms"] = pauseMs / double(state.iterations());
}
BENCHMARK(BM_CollectWithArrays)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
