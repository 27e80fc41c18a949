// Sprite painting: one screen of cached sprites per frame (a 640 x 480
// background of tiles and 200 sprites with mixed transforms), beside a
// memcpy of the frame in the same run (see scripts/bench-summary.py). Bytes
// are the frame's 16-bit pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/ASprite.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/shell/Application.h"

namespace {

namespace sf = spriteformat;
using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kTileW = 80, kTileH = 60, kTiles = 16;  // 8 x 8 tiles cover the screen
constexpr int kSprite = 32, kSpriteModules = 4, kSprites = 200;
constexpr int64_t kFrameBytes = int64_t(kScreenW) * kScreenH * 2;

// Appends little-endian values; each call returns the object, so a chain writes in reading order.
// Negative numbers come out in two's complement: u16(-16) writes F0 FF.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(int v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(int v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
};

// Modules: the tiles, then the sprites (index 0 transparent); frame 0 the
// background, frames 1 to 4 one sprite each.
std::vector<uint8_t> sceneBank() {
    // The format is positional: the order and width of these writes must match what load() reads,
    // and each count the records after it.
    Bytes b;
    b.u16(0).u32(sf::kFlagImageData | sf::kFlagOffsets16);
    b.u16(kTiles + kSpriteModules);
    for (int m = 0; m < kTiles; ++m) b.u8(sf::kTypeImage).u8(kTileW).u8(kTileH);
    for (int m = 0; m < kSpriteModules; ++m) b.u8(sf::kTypeImage).u8(kSprite).u8(kSprite);
    const int cols = kScreenW / kTileW, rows = kScreenH / kTileH;
    b.u16(cols * rows + kSpriteModules);
    // Cell i sits at column i % 8, row i / 8: cell 9 shows module 9 at (80, 60). The 64 cells use
    // each tile module four times.
    for (int i = 0; i < cols * rows; ++i) b.u8(i % kTiles).u16(i % cols * kTileW).u16(i / cols * kTileH).u8(0);
    // The offsets (-16, -32) put a sprite's origin at the middle of its bottom edge.
    for (int m = 0; m < kSpriteModules; ++m) b.u8(kTiles + m).u16(-kSprite / 2).u16(-kSprite).u8(0);
    // A frame is a count and the index of its first placement: frame 0 takes 64 from 0, and frame
    // 1 + m takes the one at 64 + m.
    b.u16(1 + kSpriteModules).u8(cols * rows).u16(0);
    for (int m = 0; m < kSpriteModules; ++m) b.u8(1).u16(cols * rows + m);
    for (int i = 0; i < 4 * (1 + kSpriteModules); ++i) b.u16(0);
    b.u16(0).u16(0);
    b.u16(sf::kPalette8888).u8(1).u8(0);
    b.u32(0x00FF00FF);
    // The shift leaves 24 bits, clear of the alpha byte, so these entries stay opaque: entry 1 is
    // 0xFF9E3779.
    for (uint32_t i = 1; i < 256; ++i) b.u32(0xFF000000u | (i * 2654435761u >> 8));
    b.u16(sf::kPixels8Bit);
    for (int m = 0; m < kTiles; ++m) {
        b.u16(kTileW * kTileH);
        // The index runs from 1 to 255 and misses the transparent 0, so the tiles are solid.
        for (int i = 0; i < kTileW * kTileH; ++i) b.u8(1 + (i * 7 + m * 13) % 255);
    }
    for (int m = 0; m < kSpriteModules; ++m) {
        b.u16(kSprite * kSprite);
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                // Measured from the centre, a disc of radius 16 is filled (32 * 32 / 4 = 256); the
                // corner (0, 0) gives 512 and so index 0.
                const int dx = x - kSprite / 2, dy = y - kSprite / 2;
                b.u8(dx * dx + dy * dy < kSprite * kSprite / 4 ? 1 + (x + y + m * 40) % 255 : 0);
            }
    }
    return b.b;
}

struct Scene {
    Scene() {
        ApplicationImpl* impl = ApplicationImpl::getInstance();
        Application* app = new Application();
        impl->setApplication(app);
        impl->registerStartupThread();
        app->initRuntime(8 << 20, 32 << 20);
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        ASprite::initModuleCache(0, 300);
        const std::vector<uint8_t> bytes = sceneBank();
        ByteArray* data = newByteArray(int32_t(bytes.size()));
        std::memcpy(data->data(), bytes.data(), bytes.size());
        bank = newObject<ASprite>();
        bank->load(data, 0, 0xFFFFFF, true);
        bank->allocImageCache(0);
        screen = Image::createImage(kScreenW, kScreenH);
        g = newObject<Graphics>(screen);
        // The fixed start value gives the same layout on every run. The shifts drop the weak low
        // bits and keep the int non-negative, so x and y fall on the screen, though a sprite may
        // reach over its edge.
        uint32_t r = 12345;
        for (int i = 0; i < kSprites; ++i) {
            r = r * 1103515245u + 12345u;
            x[i] = int(r >> 8) % kScreenW;
            y[i] = int(r >> 4) % kScreenH;
            flags[i] = int(r >> 20) & 7;
        }
        // The timed frames repeat the same frames and flags, so they find these images ready.
        paint();  // builds every image once
        std::vector<uint8_t>(size_t(kFrameBytes)).swap(copy);
    }
    void paint() {
        // The background covers the whole screen, so it goes first and wipes out the last frame's
        // sprites.
        bank->paintFrame(g, 0, 0, 0, 0, 0, 0);
        for (int i = 0; i < kSprites; ++i) bank->paintFrame(g, 1 + i % kSpriteModules, x[i], y[i], flags[i], 0, 0);
    }
    ASprite* bank;
    Image* screen;
    Graphics* g;
    int x[kSprites], y[kSprites], flags[kSprites];
    std::vector<uint8_t> copy;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_PaintSpriteScreen(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.paint();
        benchmark::ClobberMemory();
    }
    // The frame's bytes count once; pixels that the 200 sprites paint over again are not added.
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
    state.SetLabel("vs BM_MemcpyFrame goal 0.1");
}
BENCHMARK(BM_PaintSpriteScreen);

// The frame's bytes copied once.
void BM_MemcpyFrame(benchmark::State& state) {
    Scene& s = scene();
    const auto* src = reinterpret_cast<const uint8_t*>(static_cast<ShortArray*>(s.screen->m_pixels)->data());
    for (auto _ : state) {
        std::memcpy(s.copy.data(), src, size_t(kFrameBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace
