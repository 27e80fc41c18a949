// Pause of a forced full collection over an object heap full of live objects.
#include <benchmark/benchmark.h>

#include <chrono>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/MemoryManager.h"
#include "runtime/ObjectManager.h"

namespace {

// A live object with two reference fields.
class BenchNode : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::cObject;
    BenchNode() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(BenchNode, next, other)
    Object* next = nullptr;
    Object* other = nullptr;
    int64_t value = 0;
};

constexpr int kChains = 1024;

// Fills the object heap to the last block: kChains lists hanging from one
// ObjectArray held in a root word, each node also pointing at a neighbour.
ObjectArray* g_chains = nullptr;  // a registered root word

int32_t fillObjectHeap(RuntimeCore* app) {
    ObjectArray* roots = newObjectArray(kChains);
    app->m_roots.remove(&g_chains);
    app->m_roots.add(&g_chains, "bench: the chains");
    g_chains = roots;
    MemoryManager* heap = app->m_objectHeap;
    int32_t block = heap->blockSizeFor(int32_t(sizeof(BenchNode)));
    int32_t room = (heap->heapSize() - heap->heapUsed()) / block;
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

void BM_FullCollectionPause(benchmark::State& state) {
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    auto* app = RuntimeProcess::getInstance()->newRuntime();
    impl->setRuntime(app);
    impl->registerStartupThread();
    app->initRuntime();
    int32_t live = fillObjectHeap(app);
    ObjectManager* om = app->m_objectManager;

    double totalMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        om->gc(GcFlags::kForced);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                       .count();
    }
    if (om->count() != live) state.SkipWithError("the collection freed live objects");

    double perCollection = totalMs / double(state.iterations());
    state.counters["live_objects"] = live;
    state.counters["pause_ms"] = perCollection;
    state.counters["ns_per_live_object"] = perCollection * 1e6 / live;
    state.counters["heap_used_pct"] =
        100.0 * app->m_objectHeap->heapUsed() / app->m_objectHeap->heapSize();

    app->closeRuntime();
    impl->setRuntime(nullptr);
    delete app;
}
BENCHMARK(BM_FullCollectionPause)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
