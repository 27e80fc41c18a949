// Small-object allocation rate: the runtime's heaps against the system
// allocator, with the same sizes and the same pattern (allocate n blocks of
// 16 to 64 bytes, free every other one, allocate into the holes, free all).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runtime/MemoryManager.h"

namespace {

std::vector<int32_t> requestSizes(size_t n) {
    std::vector<int32_t> sizes(n);
    uint32_t x = 12345;
    for (auto& s : sizes) {
        x = x * 1103515245u + 12345u;
        s = 16 + int32_t((x >> 16) % 49);
    }
    return sizes;
}

template <class Alloc, class Release>
void runPattern(benchmark::State& state, Alloc alloc, Release release) {
    const size_t n = size_t(state.range(0));
    const std::vector<int32_t> sizes = requestSizes(n);
    std::vector<void*> blocks(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) blocks[i] = alloc(sizes[i]);
        for (size_t i = 0; i < n; i += 2) release(blocks[i]);
        for (size_t i = 0; i < n; i += 2) blocks[i] = alloc(sizes[n - 1 - i]);
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i = 0; i < n; ++i) release(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n + n / 2));
}

void BM_HeapSmallObjects(benchmark::State& state) {
    MemoryManager heap(8 << 20, state.range(1) != 0);
    runPattern(
        state,
        [&](int32_t size) {
            void* p = heap.Malloc(size);
            benchmark::DoNotOptimize(p);
            return p;
        },
        [&](void* p) { heap.Free(p); });
    if (heap.heapUsed() != 0) state.SkipWithError("heap not empty after the run");
}

void BM_SystemSmallObjects(benchmark::State& state) {
    runPattern(
        state,
        [](int32_t size) {
            void* p = std::malloc(size_t(size));
            benchmark::DoNotOptimize(p);
            return p;
        },
        [](void* p) { std::free(p); });
}

}  // namespace

// Arguments: block count, relocatable heap.
BENCHMARK(BM_HeapSmallObjects)->ArgsProduct({{256, 4096}, {0, 1}});
BENCHMARK(BM_SystemSmallObjects)->Args({256, 0})->Args({4096, 0});
