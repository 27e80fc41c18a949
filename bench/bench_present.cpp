// One frame of the present path beside a memcpy of the frame: the GDI back
// end's flip (the hand-over the program makes of a frame drawn whole: the
// buffer drawn into goes to the window in place, and the other becomes the
// one drawn into) and the view composed from it (turned and widened to 32
// bits, as the window and the screenshots show it). Windowed: the same shown
// in the SDL window, when a display exists.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/FrameBench.h"
#include "platform/shell/Display.h"
#include "wince/wince_window.h"

namespace {

constexpr int kWidth = 480, kHeight = 640;

void paint(uint16_t* pixels) {
    for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = uint16_t(i * 2654435761u >> 16);
}

// Flip and compose: the hand-over, the turn and the widening.
void BM_Present(benchmark::State& state) {
    std::filesystem::path root;
    HWND window = openBenchWindow(true, kWidth, kHeight, root);
    DisplayGDI display(kWidth, kHeight, kWidth, kHeight);
    if (window == nullptr || display.open(window) != 1) {
        closeBenchWindow(root);
        state.SkipWithError("cannot open the display");
        return;
    }
    paint(static_cast<uint16_t*>(display.getPixels()));
    paint(static_cast<uint16_t*>(display.getFrontPixels()));
    std::vector<uint32_t> view;
    int width = 0, height = 0;
    for (auto _ : state) {
        display.flip();
        WinceHostViewPixels(view, width, height);
        benchmark::DoNotOptimize(view.data());
        static_cast<uint16_t*>(display.getPixels())[0]++;
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
    state.SetLabel("vs BM_MemcpyFrame goal 0.33");  // at most three times the memcpy
    display.close();
    closeBenchWindow(root);
}
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

// The reference: one frame copied between two buffers.
void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint16_t> from(size_t(kWidth) * kHeight);
    paint(from.data());
    copyFrames(state, from);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// What any present of a 32-bit view must move, without the turn or the
// widening: the frame's bytes copied twice into a buffer of the view's size.
// Counted per frame, so that its ratio to BM_MemcpyFrame is the share of the
// present's goal that the view's size alone takes.
void BM_MemcpyView(benchmark::State& state) {
    std::vector<uint16_t> from(size_t(kWidth) * kHeight);
    paint(from.data());
    std::vector<uint32_t> view(from.size());
    for (auto _ : state) {
        std::memcpy(view.data(), from.data(), from.size() * 2);
        std::memcpy(view.data() + from.size() / 2, from.data(), from.size() * 2);
        benchmark::ClobberMemory();
        from[0]++;
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
    state.SetLabel("vs BM_MemcpyFrame");
}
BENCHMARK(BM_MemcpyView)->Unit(benchmark::kMicrosecond);

void BM_PresentWindowed(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == 0) && (wayland == nullptr || *wayland == 0)) {
        state.SkipWithError("no display");
        return;
    }
    std::filesystem::path root;
    HWND window = openBenchWindow(false, kWidth, kHeight, root);
    DisplayGDI gdi(kWidth, kHeight, kWidth, kHeight);
    if (window == nullptr || gdi.open(window) != 1 || !WinceHostPump()) {
        gdi.close();
        closeBenchWindow(root);
        state.SkipWithError("the window cannot be shown");
        return;
    }
    auto* pixels = static_cast<uint16_t*>(gdi.getPixels());
    paint(pixels);
    for (auto _ : state) {
        gdi.present();
        WinceHostPump();
        pixels[0]++;
    }
    gdi.close();
    closeBenchWindow(root);
}
BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);

}  // namespace
