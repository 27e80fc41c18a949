// One frame of the present path: a 480 x 640 RGB565 frame copied and handed
// over to the view, and the view turned and uploaded (headless: composed
// for screenshots; windowed: shown in the SDL window, when a display exists).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "wince/wince_window.h"

namespace {

LRESULT quietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { return 0; }

// A window in a fresh device root; false when it cannot be made.
bool openWindow(bool headless, std::filesystem::path& root) {
    char tmpl[] = "/tmp/tv-bench-present-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return false;
    root = tmpl;
    if (!WinceSetDeviceRoot(root.c_str())) return false;
    WinceHostOptions options;
    options.headless = headless;
    WinceHostConfigure(options);
    WNDCLASSW wc{};
    wc.lpfnWndProc = quietProc;
    wc.lpszClassName = u"BenchClass";
    RegisterClassW(&wc);
    return CreateWindowW(u"BenchClass", u"Bench", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                         nullptr) != nullptr;
}

void closeWindow(const std::filesystem::path& root) {
    WinceHostShutdown();
    std::filesystem::remove_all(root);
}

std::vector<uint16_t> frame() {
    std::vector<uint16_t> f(480 * 640);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint16_t(i * 2654435761u >> 16);
    return f;
}

void BM_PresentHeadless(benchmark::State& state) {
    std::filesystem::path root;
    if (!openWindow(true, root)) {
        state.SkipWithError("cannot create the window");
        return;
    }
    std::vector<uint16_t> pixels = frame();
    std::vector<uint32_t> view;
    int width = 0, height = 0;
    for (auto _ : state) {
        WincePresentFrame(pixels.data(), 480, 640, 960);
        WinceHostViewPixels(view, width, height);
        benchmark::DoNotOptimize(view.data());
        pixels[0]++;
    }
    closeWindow(root);
}
BENCHMARK(BM_PresentHeadless)->Unit(benchmark::kMicrosecond);

void BM_PresentWindowed(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == 0) && (wayland == nullptr || *wayland == 0)) {
        state.SkipWithError("no display");
        return;
    }
    std::filesystem::path root;
    if (!openWindow(false, root) || !WinceHostPump()) {
        closeWindow(root);
        state.SkipWithError("the window cannot be shown");
        return;
    }
    std::vector<uint16_t> pixels = frame();
    for (auto _ : state) {
        WincePresentFrame(pixels.data(), 480, 640, 960);
        WinceHostPump();
        pixels[0]++;
    }
    closeWindow(root);
}
BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);

}  // namespace
