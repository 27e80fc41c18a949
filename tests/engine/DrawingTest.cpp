// cGame's drawing routines and the ARGB transforms.
#include "tests/engine/SpriteSupport.h"

namespace {

using E = cGameEngine;

// Tests that draw into an image made for the purpose and read its pixels back. The routines take
// their target from static state, which screen() sets; some tests call the sprite's static
// transforms instead and need no picture.
class DrawingTest : public SpriteFixture {
protected:
    // Makes the image the current drawing target and its width the screen width, which
    // fillGradient fills whatever width it is passed. A test has to call this before using the
    // routines that draw through s_graphics.
    Image* screen(int32_t w, int32_t h) {
        Image* image = mutableImage(w, h);
        E::s_graphics = graphicsOn(image);
        E::s_screenWidth = w;
        return image;
    }
    // Keeps the upper 5, 6 and 5 bits of red, green and blue and drops the alpha: 0xFFF8FCF8
    // becomes 0xFFFF.
    static uint16_t to565(uint32_t c) { return uint16_t((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x1F)); }
};

TEST_F(DrawingTest, LerpColor) {
    struct Case {
        uint32_t c0, c1;
        int32_t t, tMax;
        bool alpha;
        uint32_t expected;
    };
    // Each channel is c0 plus the difference times t over tMax, rounded toward zero, with t held
    // within 0 to tMax. From 0x10 to 0 at 1/3: -16 / 3 is -5, so 16 - 5 = 0x0B. Without the alpha
    // flag the result is opaque whatever alpha the ends have.
    const Case cases[] = {
        {0xFF000000, 0xFFFFFFFF, 5, 10, false, 0xFF7F7F7F}, {0xFF000000, 0xFFFFFFFF, 20, 10, false, 0xFFFFFFFF},
        {0xFF000000, 0xFFFFFFFF, -3, 10, false, 0xFF000000}, {0x00FF0000, 0x80000000, 1, 2, true, 0x40800000},
        {0x00FF0000, 0x80000000, 1, 2, false, 0xFF800000},  {0xFF102030, 0xFF000000, 1, 3, false, 0xFF0B1620},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(E::lerpColor(int32_t(c.c0), int32_t(c.c1), c.t, c.tMax, c.alpha)), c.expected) << c.t;
}

TEST_F(DrawingTest, GradientBandsReachTheEndColourAndStayInsideTheHeight) {
    const uint32_t c0 = 0xFF000000, c1 = 0xFFF8FCF8;
    // The first three heights divide by 10; 105 does not. Its bands are 10 rows high and the last
    // one also takes the 5 rows left over.
    for (int32_t h : {150, 180, 240, 105}) {
        SCOPED_TRACE(h);
        Image* image = screen(8, 300);
        // A colour the gradient does not start with: its first band is black, so on a black image
        // a row drawn too high would not show.
        fill(image, 0x0001);
        E::fillGradient(99, 20, 1, h, int32_t(c0), int32_t(c1));
        const int32_t band = h / 10;
        for (int32_t i = 0; i < 10; ++i) {
            // Ten bands have nine steps between them, so band 0 is exactly c0 and band 9 exactly
            // c1.
            const uint32_t expected = uint32_t(E::lerpColor(int32_t(c0), int32_t(c1), i, 9, false));
            EXPECT_EQ(pixel(image, 0, 20 + i * band), to565(expected)) << i;
            EXPECT_EQ(pixel(image, 7, 20 + i * band), to565(expected)) << i;  // the full width
        }
        // The last row of the rectangle has the end colour, and the rows just below and above it
        // keep the background.
        EXPECT_EQ(pixel(image, 0, 20 + h - 1), to565(c1));
        EXPECT_EQ(pixel(image, 0, 20 + h), 0x0001);
        EXPECT_EQ(pixel(image, 0, 19), 0x0001);
    }
}

TEST_F(DrawingTest, TranslucentFillsKeepTheClip) {
    Image* image = screen(100, 100);
    Graphics* g = E::s_graphics;
    // Covers pixels 10 to 59 both ways; the checks below look at both sides of these edges.
    g->setClip(10, 10, 50, 50);
    E::makeTranslucentTile(int32_t(0x80FFFFFF));
    // Kept to compare after the second call, which asks for the same colour and must not build
    // another image.
    Image* tile = E::s_tileImage;
    E::makeTranslucentTile(int32_t(0x80FFFFFF));
    EXPECT_EQ(E::s_tileImage, tile);  // the cached colour keeps its image
    // Cut to the clip, this leaves columns 10 to 59 and rows 10 to 29, so (59, 29) is the last
    // pixel drawn and (30, 30) is inside the clip but below the rectangle.
    E::fillTranslucentRect(g, 0, 0, 100, 30);  // a wider rectangle: only its part in the clip
    EXPECT_EQ(pixel(image, 5, 5), 0);
    EXPECT_NE(pixel(image, 10, 10), 0);
    EXPECT_NE(pixel(image, 59, 29), 0);
    EXPECT_EQ(pixel(image, 60, 20), 0);
    EXPECT_EQ(pixel(image, 30, 30), 0);
    EXPECT_EQ((std::array<int32_t, 4>{g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()}),
              (std::array<int32_t, 4>{10, 10, 50, 50}));
    // An empty intersection draws nothing and keeps the clip.
    fill(image, 0);
    // The first rectangle lies wholly outside the clip and the second has no width.
    E::fillTranslucentRect(g, 70, 70, 20, 20);
    E::fillTranslucentRect(g, 20, 20, 0, 10);
    EXPECT_EQ(countNot(image, 0), 0);
    EXPECT_EQ(g->getClipWidth(), 50);
    // The overlay: the same clip rules, drawn from the rectangle's origin.
    E::setOverlayColor(int32_t(0xFF00FF00));
    E::drawOverlay(50, 50, 30, 30);
    // The rectangle runs from 50 to 79 and the clip ends at 59, which leaves 10 x 10 pixels.
    EXPECT_EQ(countNot(image, 0), 10 * 10);
    E::drawOverlay(80, 80, 5, 5);
    EXPECT_EQ(countNot(image, 0), 10 * 10);
    EXPECT_EQ(g->getClipX(), 10);
    EXPECT_EQ(g->getClipHeight(), 50);
}

// The overlay of one colour against the per-pixel blend it stands for:
// drawRGB of every 16 x 16 tile from the rectangle's origin inside the clip
// cut to the rectangle, on the same picture. Rectangles and clips reach over
// every edge of the image, the origin moves, the alpha runs from 0 to 255,
// and a target of ARGB4444 pixels takes the tile's colour as those pixels.
TEST_F(DrawingTest, AnOverlayOfOneColourDrawsThePixelsOfItsTiles) {
    struct Rect {
        int32_t x, y, w, h;
    };
    const Rect rects[] = {{0, 0, 100, 70},  {-9, -20, 60, 41}, {37, 5, 90, 100}, {3, 4, 17, 15},
                          {60, 50, 1, 1},   {10, 10, 0, 30},   {-50, -50, 30, 30}, {99, 69, 16, 16}};
    const Rect clips[] = {{0, 0, 100, 70}, {5, 7, 40, 31}, {-10, 30, 300, 5}, {50, 0, 1, 70}};
    const uint32_t colours[] = {0x30000000, 0xC07F7F7F, 0xBB000000, 0x01FFFFFF, 0xFE12F0A5, 0xFF3366CC, 0x00ABCDEF};
    const int32_t origins[][2] = {{0, 0}, {-13, 6}};
    // Fills an image with a fixed pseudo-random pattern, so the blend meets many different pixels
    // below it. The seed is the same at each call, so both images start equal; the unsigned
    // product wraps, which is well defined.
    auto picture = [](Image* image) {
        uint32_t x = 12345;
        for (int32_t py = 0; py < image->m_height; ++py)
            for (int32_t px = 0; px < image->m_width; ++px) setPixel(image, px, py, uint16_t((x = x * 1103515245u + 12345u) >> 16));
    };
    // Compares the whole image, so a pixel drawn outside the rectangle or the clip fails the test
    // too.
    auto same = [](Image* a, Image* b) {
        for (int32_t py = 0; py < a->m_height; ++py)
            for (int32_t px = 0; px < a->m_width; ++px)
                if (pixel(a, px, py) != pixel(b, px, py)) return false;
        return true;
    };
    for (int target = 0; target < 2; ++target) {
        // A 4444 target: an image made from partly transparent pixels (reported, drawn all the same).
        IntArray* argb = newIntArray(100 * 70);
        std::fill(argb->data(), argb->data() + 100 * 70, int32_t(0x80FFFFFF));
        Image* image = target == 0 ? mutableImage(100, 70) : Image::createRGBImage(argb, 100, 70, true);
        Image* expected = target == 0 ? mutableImage(100, 70) : Image::createRGBImage(argb, 100, 70, true);
        // Each pass depends on the pixel type: if both images came out as 565, the 4444 drawing
        // would go untested unnoticed.
        ASSERT_EQ(image->m_pixelType, target == 0 ? ImagePixelType::RGB565 : ImagePixelType::ARGB4444);
        Graphics* g = graphicsOn(image);
        Graphics* reference = graphicsOn(expected);
        // drawOverlay draws to the current graphics, so it touches image alone; expected is drawn
        // through reference.
        E::s_graphics = g;
        for (const Rect& r : rects)
            for (const Rect& clip : clips)
                for (uint32_t colour : colours)
                    for (const auto& origin : origins) {
                        SCOPED_TRACE(testing::Message() << "target " << target << " rect " << r.x << "," << r.y << " "
                                                        << r.w << "x" << r.h << " clip " << clip.x << "," << clip.y
                                                        << " colour " << std::hex << colour << " origin " << std::dec
                                                        << origin[0]);
                        picture(image);
                        picture(expected);
                        for (Graphics* each : {g, reference}) {
                            // translate adds to the present origin, so the old one is taken off to
                            // reach the wanted one. The clip is set after it because its
                            // coordinates count from the origin.
                            each->translate(origin[0] - each->getTranslateX(), origin[1] - each->getTranslateY());
                            each->setClip(clip.x, clip.y, clip.w, clip.h);
                        }
                        E::setOverlayColor(int32_t(colour));
                        E::drawOverlay(r.x, r.y, r.w, r.h);

                        // The clip is read back before it is narrowed: it is needed to cut the
                        // rectangle, to restore the reference and as the clip drawOverlay must
                        // leave behind.
                        const int32_t cx = reference->getClipX(), cy = reference->getClipY();
                        const int32_t cw = reference->getClipWidth(), ch = reference->getClipHeight();
                        const int32_t left = std::max(r.x, cx), top = std::max(r.y, cy);
                        // A rectangle beside the clip would give a negative size, which is raised
                        // to 0. For x -50, width 30 and a clip from 5 to 45: min(-20, 45) - 5 =
                        // -25.
                        reference->setClip(left, top, std::max(std::min(r.x + r.w, cx + cw) - left, 0),
                                           std::max(std::min(r.y + r.h, cy + ch) - top, 0));
                        // The tiles start at the rectangle's corner, not the clip's. A width of 17
                        // takes two columns of tiles, and the narrowed clip cuts the 15 pixels by
                        // which the second one overhangs.
                        for (int32_t tx = r.x; tx < r.x + r.w; tx += 16)
                            for (int32_t ty = r.y; ty < r.y + r.h; ty += 16)
                                reference->drawRGB(E::s_overlayTile, 0, 16, tx, ty, 16, 16, true);
                        reference->setClip(cx, cy, cw, ch);

                        // Stops the test at the first difference, as the remaining combinations
                        // would mostly repeat it.
                        ASSERT_TRUE(same(image, expected));
                        EXPECT_EQ((std::array<int32_t, 4>{g->getClipX(), g->getClipY(), g->getClipWidth(),
                                                          g->getClipHeight()}),
                                  (std::array<int32_t, 4>{cx, cy, cw, ch}));
                    }
    }
}

TEST_F(DrawingTest, ImageRegionsScalingAndTransformedBlocks) {
    Image* image = screen(64, 64);
    // A 40 x 10 source of opaque white, so the number of changed pixels tells how much of a region
    // was drawn.
    IntArray* src = newIntArray(40 * 10);
    for (int32_t i = 0; i < 400; ++i) src->data()[i] = int32_t(0xFFFFFFFF);
    Image* img = Image::createRGBImage(src, 40, 10, false);
    E::drawImageRegion(img, -10, 0, 30, 5, 0, 0, 0, 20);  // 20 columns from column 0
    EXPECT_EQ(countNot(image, 0), 20 * 5);
    fill(image, 0);
    E::drawImageRegion(img, 35, 0, 30, 5, 0, 0, 0, 20);  // cut to the image's right edge
    EXPECT_EQ(countNot(image, 0), 5 * 5);
    fill(image, 0);
    E::drawImageRegion(img, 40, 0, 30, 5, 0, 0, 0, 20);  // nothing left
    EXPECT_EQ(countNot(image, 0), 0);
    // Scaling.
    IntArray* px = newIntArray(4);
    for (int32_t i = 0; i < 4; ++i) px->data()[i] = i;
    // Each target pixel takes the source pixel at its position times the old size over the new,
    // rounded down: rows 0, 1 and 2 come from 0, 2 / 3 = 0 and 4 / 3 = 1.
    IntArray* big = E::scalePixels(px, 2, 2, 4, 3);
    EXPECT_EQ(std::vector<int32_t>(big->data(), big->data() + 12),
              (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3}));
    // An unchanged size gives back the same image, not a copy; the next line shows a width of 0
    // raised to 1.
    EXPECT_EQ(E::scaleImage(img, 40, 10, 40, 10), img);
    EXPECT_EQ(E::scaleImage(img, 40, 10, 0, 4)->getWidth(), 1);
    // A quarter turn draws h x w.
    fill(image, 0);
    IntArray* block = newIntArray(6 * 2);
    for (int32_t i = 0; i < 12; ++i) block->data()[i] = int32_t(0xFFFFFFFF);
    E::drawTransformedRGB(E::s_graphics, block, 0, 6, 0, 0, 6, 2, false, 0, 4);
    EXPECT_EQ(countNot(image, 0), 12);
    // The 6 x 2 block now stands 2 wide and 6 high: its far corner is (1, 5), and (2, 0), which
    // the unturned block would cover, stays empty.
    EXPECT_EQ(pixel(image, 1, 5), 0xFFFF);
    EXPECT_EQ(pixel(image, 2, 0), 0);
}

TEST_F(DrawingTest, TransformRGBTable) {
    IntArray* src = newIntArray(6);
    for (int32_t i = 0; i < 6; ++i) src->data()[i] = i + 1;  // 1 2 3 / 4 5 6
    struct Case {
        int32_t t, w, h;
        std::vector<int32_t> expected;
    };
    // w and h are the size of the result: the transforms that turn the block are given 2 x 3 for
    // the 3 x 2 source. Transform 4 reads 4 1 / 5 2 / 6 3, a quarter turn clockwise.
    const Case cases[] = {
        {1, 3, 2, {3, 2, 1, 6, 5, 4}}, {2, 3, 2, {4, 5, 6, 1, 2, 3}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
        {4, 2, 3, {4, 1, 5, 2, 6, 3}}, {6, 2, 3, {1, 4, 2, 5, 3, 6}}, {7, 2, 3, {3, 6, 2, 5, 1, 4}},
        {5, 2, 3, {6, 3, 5, 2, 4, 1}},
    };
    for (const Case& c : cases) {
        IntArray* out = ASprite::transformRGB(src, c.w, c.h, c.t);
        // The buffer is shared, so a result holds until the next call overwrites it; the values
        // are compared at once.
        ASSERT_EQ(out, ASprite::s_rgbBuffer) << c.t;  // another array lands in s_rgbBuffer
        EXPECT_EQ(std::vector<int32_t>(out->data(), out->data() + 6), c.expected) << c.t;
    }
    EXPECT_EQ(ASprite::transformRGB(src, 3, 2, 8), src);
    // A source that is itself s_rgbBuffer gets its result in the other buffer, so a block is not
    // overwritten while it is being read and two transforms can be chained.
    EXPECT_EQ(ASprite::transformRGB(ASprite::s_rgbBuffer, 3, 2, 1), ASprite::s_transformBuffer);
    // Refused: over 40000 pixels, a source shorter than the block.
    EXPECT_EQ(ASprite::transformRGB(ASprite::s_transformBuffer, 201, 200, 1), nullptr);
    // 3 x 3 needs 9 pixels and the source has 6.
    EXPECT_EQ(ASprite::transformRGB(src, 3, 3, 1), nullptr);
}

TEST_F(DrawingTest, RenderFrameRGBMakesTheBackgroundTransparent) {
    // A 4 x 2 frame rectangle at (-1, 0) holding one 2 x 2 white module at (0, 0).
    Bytes b;
    // In this bank index 0 is the opaque white, and the rectangle's x is written as the signed
    // byte 0xFF, which is -1.
    b.u16(0).u32(sf::kFlagImageData).u16(1).u8(sf::kTypeImage).u8(2).u8(2).u16(1).u8(0).u8(0).u8(0).u8(0);
    b.u16(1).u8(1).u16(0).u8(0xFF).u8(0).u8(4).u8(2).u16(0).u16(0);
    b.u16(sf::kPalette8888).u8(1).u8(1).u32(0xFFFFFFFF).u16(sf::kPixels8Bit).u16(4).raw({0, 0, 0, 0});
    ASprite* s = loadBank(b.b);
    IntArray* out = newIntArray(8);
    EXPECT_EQ(s->renderFrameRGB(0, out, 4, 2), out);
    // The rectangle starts one column left of the module, so in both rows columns 1 and 2 are
    // white and columns 0 and 3 are background, returned with an alpha of 0.
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(out->data()), reinterpret_cast<uint32_t*>(out->data()) + 8),
              (std::vector<uint32_t>{0x00FF00FF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FF00FF, 0x00FF00FF, 0xFFFFFFFF,
                                     0xFFFFFFFF, 0x00FF00FF}));
    EXPECT_EQ(s->renderFrameRGB(0, out, 0, 2), out);
    // Without an array to fill, the call makes one of 4 x 2 pixels; with a width of 0 it hands
    // back the one it was given.
    EXPECT_EQ(s->renderFrameRGB(0, nullptr, 4, 2)->m_length, 8);
}

}  // namespace
