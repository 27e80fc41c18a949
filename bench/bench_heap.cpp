// Small-object allocation rate: the runtime's heaps beside the system
// allocator, measured in the same benchmark with the same sizes and the same
// pattern (allocate 4096 blocks of 16 to 64 bytes, free every other one,
// allocate into the holes, free all), at several fills of the heap: before
// the run a share of the arena (and as many bytes of the system allocator)
// is taken by long-lived blocks of the same sizes, every fourth of them freed
// again, so that the free blocks lie scattered through the filled part.
//
// A second pattern frees in random order: live blocks from 1k to 64k on an
// empty heap are allocated, freed in a shuffled order, allocated again and
// freed in another shuffled order.
//
// Counters: heap_ns and malloc_ns per request (one allocation and one free),
// x_malloc = malloc_ns / heap_ns, the heap's rate as a share of malloc/free's
// (goal: at least 0.3 in every row).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/MemoryManager.h"

namespace {

constexpr int32_t kArena = 8 << 20;
constexpr size_t kLive = 4096;

std::vector<int32_t> requestSizes(size_t n, uint32_t seed) {
    std::vector<int32_t> sizes(n);
    uint32_t x = seed;
    for (auto& s : sizes) {
        x = x * 1103515245u + 12345u;
        s = 16 + int32_t((x >> 16) % 49);
    }
    return sizes;
}

// The pattern once; answers its duration.
template <class Alloc, class Release>
double runPattern(const std::vector<int32_t>& sizes, std::vector<void*>& blocks, Alloc alloc,
                  Release release) {
    const size_t n = sizes.size();
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < n; ++i) blocks[i] = alloc(sizes[i]);
    for (size_t i = 0; i < n; i += 2) release(blocks[i]);
    for (size_t i = 0; i < n; i += 2) blocks[i] = alloc(sizes[n - 1 - i]);
    benchmark::DoNotOptimize(blocks.data());
    for (size_t i = 0; i < n; ++i) release(blocks[i]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Long-lived blocks up to fillPercent of the arena, every fourth freed.
template <class Alloc, class Release>
std::vector<void*> fill(int fillPercent, Alloc alloc, Release release) {
    std::vector<void*> kept;
    std::vector<int32_t> sizes = requestSizes(kArena / 16, 777);
    int64_t bytes = 0;
    const int64_t target = int64_t(kArena) * fillPercent / 100;
    for (size_t i = 0; i < sizes.size() && bytes < target; ++i) {
        void* p = alloc(sizes[i]);
        if (p == nullptr) break;
        kept.push_back(p);
        bytes += sizes[i] + 8;
    }
    std::vector<void*> live;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i % 4 == 1) release(kept[i]);
        else live.push_back(kept[i]);
    }
    return live;
}

void BM_SmallObjects(benchmark::State& state) {
    const int fillPercent = int(state.range(0));
    MemoryManager heap(kArena, state.range(1) != 0);
    auto heapAlloc = [&](int32_t size) {
        void* p = heap.Malloc(size);
        benchmark::DoNotOptimize(p);
        return p;
    };
    auto heapRelease = [&](void* p) { heap.Free(p); };
    auto systemAlloc = [](int32_t size) {
        void* p = std::malloc(size_t(size));
        benchmark::DoNotOptimize(p);
        return p;
    };
    auto systemRelease = [](void* p) { std::free(p); };

    std::vector<void*> heapFill = fill(fillPercent, heapAlloc, heapRelease);
    std::vector<void*> systemFill = fill(fillPercent, systemAlloc, systemRelease);
    const int32_t filled = heap.heapUsed();
    const std::vector<int32_t> sizes = requestSizes(kLive, 12345);
    std::vector<void*> blocks(kLive);

    double heapSeconds = 0, systemSeconds = 0;
    for (auto _ : state) {
        double h = runPattern(sizes, blocks, heapAlloc, heapRelease);
        systemSeconds += runPattern(sizes, blocks, systemAlloc, systemRelease);
        heapSeconds += h;
        state.SetIterationTime(h);
    }
    if (heap.heapUsed() != filled) state.SkipWithError("the pattern left blocks behind");

    const double requests = double(state.iterations()) * double(kLive + kLive / 2);
    state.SetItemsProcessed(int64_t(requests));
    state.counters["heap_ns"] = heapSeconds * 1e9 / requests;
    state.counters["malloc_ns"] = systemSeconds * 1e9 / requests;
    state.counters["x_malloc"] = systemSeconds / heapSeconds;
    state.counters["free_blocks"] = heap.freeCount();
    state.SetLabel("goal 0.3");

    for (void* p : heapFill) heap.Free(p);
    for (void* p : systemFill) std::free(p);
}

// Allocates sizes.size() blocks, frees them in the first order, allocates
// again and frees in the second order; answers the duration.
template <class Alloc, class Release>
double runShuffled(const std::vector<int32_t>& sizes, const std::vector<uint32_t> (&orders)[2],
                   std::vector<void*>& blocks, Alloc alloc, Release release) {
    const size_t n = sizes.size();
    auto start = std::chrono::steady_clock::now();
    for (const std::vector<uint32_t>& order : orders) {
        for (size_t i = 0; i < n; ++i) blocks[i] = alloc(sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (uint32_t i : order) release(blocks[i]);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SmallObjectsRandomFrees(benchmark::State& state) {
    const size_t live = size_t(state.range(0));
    MemoryManager heap(kArena, state.range(1) != 0);
    auto heapAlloc = [&](int32_t size) {
        void* p = heap.Malloc(size);
        benchmark::DoNotOptimize(p);
        return p;
    };
    auto heapRelease = [&](void* p) { heap.Free(p); };
    auto systemAlloc = [](int32_t size) {
        void* p = std::malloc(size_t(size));
        benchmark::DoNotOptimize(p);
        return p;
    };
    auto systemRelease = [](void* p) { std::free(p); };

    const std::vector<int32_t> sizes = requestSizes(live, 4242);
    std::vector<uint32_t> orders[2];
    std::mt19937 rng(7);
    for (std::vector<uint32_t>& order : orders) {
        order.resize(live);
        for (size_t i = 0; i < live; ++i) order[i] = uint32_t(i);
        std::shuffle(order.begin(), order.end(), rng);
    }
    std::vector<void*> blocks(live);

    double heapSeconds = 0, systemSeconds = 0;
    for (auto _ : state) {
        double h = runShuffled(sizes, orders, blocks, heapAlloc, heapRelease);
        systemSeconds += runShuffled(sizes, orders, blocks, systemAlloc, systemRelease);
        heapSeconds += h;
        state.SetIterationTime(h);
    }
    if (heap.heapUsed() != 0) state.SkipWithError("the pattern left blocks behind");

    const double requests = double(state.iterations()) * double(2 * live);
    state.SetItemsProcessed(int64_t(requests));
    state.counters["heap_ns"] = heapSeconds * 1e9 / requests;
    state.counters["malloc_ns"] = systemSeconds * 1e9 / requests;
    state.counters["x_malloc"] = systemSeconds / heapSeconds;
    state.SetLabel("goal 0.3");
}

}  // namespace

// Arguments: heap fill in percent, relocatable heap.
BENCHMARK(BM_SmallObjects)
    ->ArgNames({"fill", "relocatable"})
    ->ArgsProduct({{0, 25, 50, 75, 90}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Arguments: live blocks, relocatable heap.
BENCHMARK(BM_SmallObjectsRandomFrees)
    ->ArgNames({"live", "relocatable"})
    ->ArgsProduct({{1 << 10, 4 << 10, 16 << 10, 64 << 10}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
