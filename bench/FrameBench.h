// What the frame benchmarks share: a window in a fresh device root, and the
// reference measured in the same run, one frame of 16-bit pixels copied
// between two buffers per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "wince/wince_window.h"

inline LRESULT benchQuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A width x height window in a fresh device root; null when it cannot be made.
inline HWND openBenchWindow(bool headless, int width, int height, std::filesystem::path& root) {
    char tmpl[] = "/tmp/tv-bench-window-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return nullptr;
    root = tmpl;
    if (!WinceSetDeviceRoot(root.c_str())) return nullptr;
    WinceHostOptions options;
    options.headless = headless;
    WinceHostConfigure(options);
    WNDCLASSW wc{};
    wc.lpfnWndProc = benchQuietProc;
    wc.lpszClassName = u"BenchClass";
    RegisterClassW(&wc);
    return CreateWindowW(u"BenchClass", u"Bench", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

inline void closeBenchWindow(const std::filesystem::path& root) {
    WinceHostShutdown();
    if (!root.empty()) std::filesystem::remove_all(root);
}

inline void copyFrames(benchmark::State& state, std::vector<uint16_t>& from) {
    std::vector<uint16_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::ClobberMemory();
        from[0]++;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()) * 2);
}
