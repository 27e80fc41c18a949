// Pixel throughput: drawRegion by transform and source type, fillRect opaque
// and blended, each beside a memcpy of the same bytes (named in its label, see
// scripts/bench-summary.py). Items are pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/shell/Application.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int kScreenW = 480, kScreenH = 640;
// Drawn at (100, 100), the sprite covers 100 to 227 both ways, inside the screen, so nothing is
// clipped and the memcpy moves as many pixels.
constexpr int kSprite = 128;

// One runtime for the whole program, on the benchmark thread.
struct Runtime {
    Runtime() {
        ApplicationImpl* impl = ApplicationImpl::getInstance();
        app = new Application();
        impl->setApplication(app);
        impl->registerStartupThread();
        app->initRuntime(8 << 20, 16 << 20);
    }
    Application* app;
};

struct Scene {
    Scene() {
        // A static local, so the runtime starts once and before the first image is made.
        static Runtime runtime;
        screen = Image::createImage(kScreenW, kScreenH);
        g = newObject<Graphics>(screen);
        for (int type : {0, 1, 2}) {
            sprites[type] = newObject<Image>(kSprite, kSprite, type, 0);
            auto* p = reinterpret_cast<uint16_t*>(static_cast<ShortArray*>(sprites[type]->m_pixels)->data());
            // The wrapping multiply spreads i over 32 bits and the shift keeps the high half: i =
            // 1 gives 0x9E37, 2 gives 0x3C6E. In the keyed type every seventh pixel is 0xF81F
            // instead; as 128 is not a multiple of 7, it falls in other columns from one row to
            // the next.
            for (int i = 0; i < kSprite * kSprite; ++i)
                p[i] = (type == 1 && i % 7 == 0) ? 0xF81F : uint16_t(i * 2654435761u >> 16);
        }
    }
    Image* screen;
    Graphics* g;
    Image* sprites[3];
};

// Built on first use, before the caller's timed loop, and shared by the benchmarks here.
Scene& scene() {
    static Scene s;
    return s;
}

// Args: transform, source type.
void BM_DrawRegion(benchmark::State& state) {
    Scene& s = scene();
    const int transform = int(state.range(0));
    Image* sprite = s.sprites[state.range(1)];
    for (auto _ : state) {
        s.g->drawRegion(sprite, 0, 0, kSprite, kSprite, transform, 100, 100, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprite * kSprite);
    state.SetBytesProcessed(state.iterations() * kSprite * kSprite * 2);
    // Goals: turned and mirrored copies 0.3, keyed 0.3, blended 0.15 of memcpy.
    const int type = int(state.range(1));
    // Transforms 0 and 1 keep rows as rows, so an opaque source can be copied row by row; their
    // label names no goal of its own.
    if (type == 0 && transform < 2)
        state.SetLabel("vs BM_MemcpyRegion");
    else
        state.SetLabel(type == 2 ? "vs BM_MemcpyRegion goal 0.15" : "vs BM_MemcpyRegion goal 0.3");
}
// Twelve runs: all eight transforms for type 0, but only 0 and 5 for types 1 and 2.
BENCHMARK(BM_DrawRegion)
    ->ArgNames({"transform", "type"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0}})
    ->ArgsProduct({{0, 5}, {1, 2}});

// The same bytes as one sprite region, row by row into the screen.
void BM_MemcpyRegion(benchmark::State& state) {
    Scene& s = scene();
    auto* src = reinterpret_cast<uint16_t*>(static_cast<ShortArray*>(s.sprites[0]->m_pixels)->data());
    auto* dst = reinterpret_cast<uint16_t*>(static_cast<ShortArray*>(s.screen->m_pixels)->data());
    for (auto _ : state) {
        // Row y starts at pixel (100 + y) * 480 + 100 of the screen, 48580 for y = 1, while the
        // source rows lie end to end.
        for (int y = 0; y < kSprite; ++y)
            std::memcpy(dst + (100 + y) * kScreenW + 100, src + y * kSprite, kSprite * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprite * kSprite);
    state.SetBytesProcessed(state.iterations() * kSprite * kSprite * 2);
}
BENCHMARK(BM_MemcpyRegion);

// Args: alpha (255 opaque).
void BM_FillRect(benchmark::State& state) {
    Scene& s = scene();
    // The colour goes straight into the field, alpha in the top byte: 128 gives 0x80336699.
    s.g->m_colour = uint32_t(state.range(0)) << 24 | 0x336699u;
    for (auto _ : state) {
        s.g->fillRect(0, 0, kScreenW, kScreenH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
    state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
    state.SetLabel(state.range(0) == 255 ? "vs BM_MemcpyScreen" : "vs BM_MemcpyScreen goal 0.15");
}
BENCHMARK(BM_FillRect)->ArgName("alpha")->Arg(255)->Arg(128);

// The game's frame hand-over: a 640 x 480 landscape back buffer turned onto
// the portrait screen in 8 x 8 regions of 80 x 60, as cGame::blitBackBuffer
// draws it every frame.
void BM_TurnScreen(benchmark::State& state) {
    Scene& s = scene();
    Image* back = newObject<Image>(kScreenH, kScreenW, 0, 0);
    auto* p = reinterpret_cast<uint16_t*>(static_cast<ShortArray*>(back->m_pixels)->data());
    for (int i = 0; i < kScreenW * kScreenH; ++i) p[i] = uint16_t(i * 2654435761u >> 16);
    constexpr int kTiles = 8, w = kScreenH / kTiles, h = kScreenW / kTiles;
    for (auto _ : state) {
        // Transform 5 turns a tile by 90 degrees, so 80 x 60 lands as 60 x 80. Source column i
        // becomes row i, and source row j counts from the right: tile (0, 0) goes to (420, 0) and
        // (7, 7) to (0, 560). The 64 tiles cover the screen exactly once.
        for (int i = 0; i < kTiles; ++i)
            for (int j = 0; j < kTiles; ++j) s.g->drawRegion(back, w * i, h * j, w, h, 5, h * (kTiles - 1 - j), w * i, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
    state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
    state.SetLabel("vs BM_MemcpyScreen goal 0.3");
}
BENCHMARK(BM_TurnScreen);

// One block of 614,400 bytes, the reference for BM_FillRect and BM_TurnScreen.
void BM_MemcpyScreen(benchmark::State& state) {
    Scene& s = scene();
    // Filling the source touches its memory before the timing; the value itself does not matter.
    std::vector<uint16_t> source(size_t(kScreenW) * kScreenH, 0x3333);
    auto* dst = reinterpret_cast<uint16_t*>(static_cast<ShortArray*>(s.screen->m_pixels)->data());
    for (auto _ : state) {
        std::memcpy(dst, source.data(), source.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
    state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
}
BENCHMARK(BM_MemcpyScreen);

}  // namespace
