// The label box drawn with a small interface bank of solid-coloured tiles:
// boxes off the screen, boxes of several widths, the clips that keep the
// edge tiles inside the box, and tile frames that measure nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "game/shell/cGame.h"
#include "tests/platform/PixelsFixture.h"
#include "tools/databuild/SpriteBankWriter.h"

namespace {

using G = cGame;

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr uint16_t kBackground = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;

// The pieces: frame, colour (RGB 5-6-5 exact), module size and its offset
// from the frame's origin. Edge tiles are centred along their edge and lie
// outside the box across it.
struct Piece {
    int32_t frame;
    uint32_t argb;
    int w, h, x, y;
};
constexpr int kTw = 10, kTh = 4, kSw = 4, kSh = 10;
const Piece kPieces[] = {
    {225, 0xFFFF0000, 6, 5, -3, 4},         // tail, below the bottom edge
    {226, 0xFF00FF00, kTw, kTh, -kTw / 2, -kTh},  // top edge, above the line
    {227, 0xFF0000FF, kTw, kTh, -kTw / 2, 0},     // bottom edge
    {228, 0xFFFFFF00, kSw, kSh, 0, -kSh / 2},     // right edge
    {229, 0xFF00FFFF, kSw, kSh, -kSw, -kSh / 2},  // left edge
    {230, 0xFF8000FF, 4, 4, -4, -4},        // corners
    {231, 0xFF808080, 4, 4, 0, -4},
    {232, 0xFF800000, 4, 4, -4, 0},
    {233, 0xFF008000, 4, 4, 0, 0},
};

uint16_t rgb565(uint32_t argb) {
    return uint16_t((argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F));
}

// An interface bank of the pieces; withPieces false ends the bank before
// frame 225, so that the pieces measure 0 x 0 and draw nothing.
ASprite* interfaceBank(bool withPieces) {
    databuild::SpriteBank bank;
    bank.palettes.push_back({0x00FF00FF});
    bank.frames.resize(234);
    for (const Piece& p : kPieces) {
        const auto index = uint8_t(bank.palettes[0].size());
        bank.palettes[0].push_back(p.argb);
        bank.modules.push_back({p.w, p.h, 0, 0, std::vector<uint8_t>(size_t(p.w * p.h), index)});
        bank.frames[size_t(p.frame)].modules.push_back({int(bank.modules.size()) - 1, p.x, p.y, 0});
    }
    if (!withPieces) bank.frames.resize(225);
    const std::vector<uint8_t> bytes = databuild::writeSpriteBank(bank, databuild::robustEncoding(bank));
    ByteArray* data = newByteArray(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) data->data()[i] = int8_t(bytes[i]);
    ASprite* s = newObject<ASprite>();
    s->load(data, 0, 0xFFFFFF, true);
    return s;
}

struct Box {
    int32_t left, top, right, bottom;
};

class MenuFrameTest : public PixelsFixture {
protected:
    void SetUp() override {
        startRuntime(8 << 20, 32 << 20);
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        G::initSpriteTable();
        G::s_screenWidth = kW;
        G::s_screenHeight = kH;
        image = mutableImage(kW, kH);
        fill(image, kBackground);
        G::s_graphics = graphicsOn(image);
    }
    void TearDown() override {
        G::s_graphics = nullptr;
        PixelsFixture::TearDown();
    }
    void setInterface(ASprite* bank) { G::s_sprites->data()[G::SPRITE_UI] = bank; }

    // Pixels of the piece's colour outside the rectangle [x0, x1) x [y0, y1).
    int32_t outside(const Piece& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int32_t n = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                n += pixel(image, x, y) == rgb565(p.argb) && (x < x0 || x >= x1 || y < y0 || y >= y1);
        return n;
    }
    void expectWholeScreenClip() {
        Graphics* g = G::s_graphics;
        EXPECT_EQ(g->getClipX(), 0);
        EXPECT_EQ(g->getClipY(), 0);
        EXPECT_EQ(g->getClipWidth(), kW);
        EXPECT_EQ(g->getClipHeight(), kH);
    }

    Image* image = nullptr;
};

TEST_F(MenuFrameTest, BoxOffTheScreenDrawsNothingAndKeepsTheClip) {
    setInterface(interfaceBank(true));
    struct Case {
        const char* name;
        int32_t cx, cy, w, h;
    };
    const Case cases[] = {
        {"left of the screen", -31, 100, 60, 20},
        {"right of the screen", kW + 31, 100, 60, 20},
        {"above the screen", 300, -11, 60, 20},
        {"below the screen", 300, kH + 11, 60, 20},
    };
    for (const Case& c : cases) {
        G::s_graphics->setClip(5, 6, 70, 80);
        G::drawLabelBox(nullptr, c.cx, c.cy, c.w, c.h);
        EXPECT_EQ(countNot(image, kBackground), 0) << c.name;
        Graphics* g = G::s_graphics;
        EXPECT_EQ((std::vector<int32_t>{g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()}),
                  (std::vector<int32_t>{5, 6, 70, 80}))
            << c.name;
    }
    // Touching the edge is on the screen.
    G::drawLabelBox(nullptr, -30, 100, 60, 20);
    EXPECT_GT(countNot(image, kBackground), 0);
    expectWholeScreenClip();
}

// Boxes of several sizes: the edges are covered end to end, no edge tile
// leaves its band (a box smaller than one tile has tiles reaching past both
// of its ends, which the clips cut), corners and tail sit where they belong.
TEST_F(MenuFrameTest, EdgeTilesCoverTheEdgesAndStayInsideTheBox) {
    setInterface(interfaceBank(true));
    struct Case {
        const char* name;
        int32_t cx, cy, w, h;
    };
    const Case cases[] = {
        {"several tiles", 200, 150, 64, 40},
        {"a whole number of tiles", 200, 150, 40, 20},
        {"narrower than two tiles", 200, 150, 14, 12},
        {"smaller than one tile", 200, 150, 2, 2},
        {"partly off the left edge", 10, 150, 64, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(image, kBackground);
        G::s_graphics->setClip(0, 0, 1, 1);
        G::drawLabelBox(nullptr, c.cx, c.cy, c.w, c.h);
        const Box b{c.cx - c.w / 2, c.cy - c.h / 2, c.cx + c.w / 2, c.cy + c.h / 2};
        expectWholeScreenClip();

        // Top and bottom rows inside [left, right); left and right columns
        // inside [top, bottom).
        EXPECT_EQ(outside(kPieces[1], b.left, b.top - kTh, b.right, b.top), 0);
        EXPECT_EQ(outside(kPieces[2], b.left, b.bottom, b.right, b.bottom + kTh), 0);
        EXPECT_EQ(outside(kPieces[3], b.right, b.top, b.right + kSw, b.bottom), 0);
        EXPECT_EQ(outside(kPieces[4], b.left - kSw, b.top, b.left, b.bottom), 0);
        // Every on-screen pixel of the edges is covered.
        for (int32_t x = std::max(0, b.left); x < b.right; ++x) {
            EXPECT_EQ(pixel(image, x, b.top - 1), rgb565(kPieces[1].argb)) << "top, x " << x;
            EXPECT_EQ(pixel(image, x, b.bottom), rgb565(kPieces[2].argb)) << "bottom, x " << x;
        }
        for (int32_t y = b.top; y < b.bottom; ++y) {
            if (b.left - 1 >= 0) {
                EXPECT_EQ(pixel(image, b.left - 1, y), rgb565(kPieces[4].argb)) << "left, y " << y;
            }
            EXPECT_EQ(pixel(image, b.right, y), rgb565(kPieces[3].argb)) << "right, y " << y;
        }
        // The white fill, the corners and the tail.
        EXPECT_EQ(pixel(image, c.cx, c.cy), kWhite);
        if (b.left - 1 >= 0) {
            EXPECT_EQ(pixel(image, b.left - 1, b.top - 1), rgb565(kPieces[5].argb));
            EXPECT_EQ(pixel(image, b.left - 1, b.bottom), rgb565(kPieces[7].argb));
        }
        EXPECT_EQ(pixel(image, b.right, b.top - 1), rgb565(kPieces[6].argb));
        EXPECT_EQ(pixel(image, b.right, b.bottom), rgb565(kPieces[8].argb));
        EXPECT_EQ(pixel(image, c.cx, b.bottom + 6), rgb565(kPieces[0].argb));
    }
}

// Tile frames that measure 0 x 0 (a bank that ends before them) or no
// interface bank at all: the call returns with the box filled white and
// nothing else drawn.
TEST_F(MenuFrameTest, TilesThatMeasureNothingStillEnd) {
    for (const bool withBank : {true, false}) {
        SCOPED_TRACE(withBank ? "bank without the pieces" : "no interface bank");
        fill(image, kBackground);
        setInterface(withBank ? interfaceBank(false) : nullptr);
        G::drawLabelBox(nullptr, 300, 200, 200, 100);
        expectWholeScreenClip();
        int32_t white = 0;
        for (int32_t y = 150; y < 250; ++y)
            for (int32_t x = 200; x < 400; ++x) white += pixel(image, x, y) == kWhite;
        EXPECT_EQ(white, 200 * 100);
        EXPECT_EQ(countNot(image, kBackground), 200 * 100);
    }
}

}  // namespace
