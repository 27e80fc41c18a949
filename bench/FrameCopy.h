// The reference of the frame benchmarks: one frame of 16-bit pixels copied
// between two buffers per iteration, measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void copyFrames(benchmark::State& state, std::vector<uint16_t>& from) {
    std::vector<uint16_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::ClobberMemory();
        from[0]++;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()) * 2);
}
