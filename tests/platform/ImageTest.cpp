// Images and blitting: drawRegion against a brute-force reference, the
// blitters' blends, image creation, createRGBImage and getRGB, drawRGB, and
// the reported argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "platform/lcdui/Blit.h"
#include "runtime/ObjectManager.h"
#include "tests/platform/PixelsFixture.h"

namespace {

// The tests build images with known pixels, draw or read them through Graphics and Image, and
// compare the result with hand-worked values or with a reference computed pixel by pixel. The two
// reference tests share back, forward and over, which restate the geometry and the blends in plain
// arithmetic, so a change to the drawing rules has to be made there as well. Tests of bad
// arguments capture the log, look for the report, and then check which pixels were still touched.
class ImageTest : public PixelsFixture {
protected:
    // An image of the type with the given pixels, row by row.
    Image* imageOf(int32_t w, int32_t h, int32_t type, const std::vector<uint16_t>& pixels) {
        // The pixels vector is packed, w values to a row, and must hold at least w * h of them.
        // The type goes in without the mutable flag, so a test that later draws on the image may
        // have to set m_mutable itself.
        Image* image = newObject<Image>(w, h, type, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) setPixel(image, x, y, pixels[size_t(y * w + x)]);
        return image;
    }
    IntArray* ints(const std::vector<uint32_t>& values) {
        IntArray* a = newIntArray(int32_t(values.size()));
        // Colours with the top alpha bit set become negative here: 0xFFFFFFFF is stored as -1,
        // which is why some tests below expect -1 for opaque white.
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int32_t(values[i]);
        return a;
    }
};

// ---- drawRegion against a reference -----------------------------------------------------------

// The area position (u, v) of region pixel (sx, sy) under a MIDP transform of
// a w x h region, and back.
std::pair<int, int> forward(int t, int sx, int sy, int w, int h) {
    // Transforms 4 to 7 exchange the axes, so their area is h wide and w high. For a 10 x 20
    // region under transform 5, the source pixel (0, 0) goes to (19, 0) and (0, 19) goes to (0,
    // 0).
    switch (t) {
        case 0: return {sx, sy};
        case 1: return {sx, h - 1 - sy};
        case 2: return {w - 1 - sx, sy};
        case 3: return {w - 1 - sx, h - 1 - sy};
        case 4: return {sy, sx};
        case 5: return {h - 1 - sy, sx};
        case 6: return {sy, w - 1 - sx};
        default: return {h - 1 - sy, w - 1 - sx};
    }
}

// w and h are the size of the untransformed region here too, not of the target area. Transforms 5
// and 6 are the pair whose inverses differ in form from their forward maps; the others undo
// themselves with the same expressions. For 10 x 20 and transform 5, (19, 0) gives (0, 20 - 1 -
// 19) = (0, 0).
std::pair<int, int> back(int t, int u, int v, int w, int h) {
    switch (t) {
        case 0: return {u, v};
        case 1: return {u, h - 1 - v};
        case 2: return {w - 1 - u, v};
        case 3: return {w - 1 - u, h - 1 - v};
        case 4: return {v, u};
        case 5: return {v, h - 1 - u};
        case 6: return {w - 1 - v, u};
        default: return {w - 1 - v, h - 1 - u};
    }
}

// The division is by 256 although alpha reaches only 255, so a full-alpha blend can stop short of
// the source: 0 towards 30 gives 30 * 255 >> 8 = 29. When s is below d the shift rounds downwards:
// 31 towards 0 at alpha 136 is 31 - 17 = 14.
int mixField(int d, int s, int a) { return d + (((s - d) * a) >> 8); }

// One source pixel over one destination pixel, by source type.
uint16_t over(int type, uint16_t d, uint16_t s) {
    // Type 0 replaces the pixel, type 1 skips the key 0xF81F, and whatever is left is treated as
    // ARGB4444.
    if (type == 0) return s;
    if (type == 1) return s == 0xF81F ? d : s;
    // Multiplying by 17 spreads the nibble over 0 to 255, so 8 becomes 136. The colour nibbles are
    // only shifted up to the width of the 565 fields, so their largest values are 30, 60 and 30
    // rather than 31, 63 and 31.
    int a = (s >> 12) * 17;
    int r = mixField(d >> 11, ((s >> 8) & 15) << 1, a);
    int g = mixField((d >> 5) & 63, ((s >> 4) & 15) << 2, a);
    int b = mixField(d & 31, (s & 15) << 1, a);
    return uint16_t(r << 11 | g << 5 | b);
}

TEST(TransformReference, BackUndoesForward) {
    // The reference tests below rest on these two maps, so they are checked against each other
    // first. The region is 5 x 3 because on a square one a mix-up of w and h would go unnoticed.
    for (int t = 0; t < 8; ++t)
        for (int sy = 0; sy < 3; ++sy)
            for (int sx = 0; sx < 5; ++sx) {
                auto [u, v] = forward(t, sx, sy, 5, 3);
                EXPECT_EQ(back(t, u, v, 5, 3), std::make_pair(sx, sy)) << t;
            }
}

TEST_F(ImageTest, DrawRegionMatchesTheReferenceForEveryTransformAnchorAndClip) {
    const int kW = 23, kH = 17;  // odd target width
    // 0 and LEFT must place the region alike, as must 0 and TOP: the reference moves the origin
    // only for the centre, right and bottom anchors.
    const int hAnchors[] = {0, Graphics::LEFT, Graphics::HCENTER, Graphics::RIGHT};
    const int vAnchors[] = {0, Graphics::TOP, Graphics::VCENTER, Graphics::BOTTOM};
    // The seed fixes the generator's output, but the standard leaves the mapping done by
    // uniform_int_distribution to the library, so the drawn cases can differ between platforms.
    // That is why the coverage checks at the end use loose lower bounds.
    std::mt19937 rng(20240607);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int cases = 0, drawnCases = 0, cutLeft = 0, cutRight = 0, cutTop = 0, cutBottom = 0;

    testing::internal::CaptureStdout();  // the out-of-source regions are reported
    for (int transform = 0; transform < 8; ++transform)
        for (int ha : hAnchors)
            for (int va : vAnchors)
                for (int repeat = 0; repeat < 24; ++repeat) {
                    const int type = pick(0, 2);
                    const int sw = pick(1, 15), sh = pick(1, 13);
                    std::vector<uint16_t> srcPixels(size_t(sw * sh));
                    for (uint16_t& p : srcPixels) {
                        p = uint16_t(pick(0, 0xFFFF));
                        // Random values would hit the key about once in 65536 pixels, so about a
                        // quarter of the pixels are set to it on purpose.
                        if (type == 1 && pick(0, 3) == 0) p = 0xF81F;
                    }
                    Image* source = imageOf(sw, sh, type, srcPixels);
                    Image* target = mutableImage(kW, kH);
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) setPixel(target, x, y, uint16_t(pick(0, 0xFFFF)));
                    // The target is copied before the draw because blending depends on the old
                    // pixels, and the draw overwrites them.
                    std::vector<uint16_t> before;
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) before.push_back(pixel(target, x, y));

                    Graphics* g = graphicsOn(target);
                    g->translate(pick(-4, 4), pick(-4, 4));
                    g->setClip(pick(-4, 8), pick(-4, 6), pick(8, 30), pick(8, 24));
                    int xs, ys, w, h;
                    // About four cases in five lie wholly inside the source. With xs at most sw /
                    // 2, sw - xs is at least 1, so the range given to pick is never empty, even
                    // for a source one pixel wide.
                    if (pick(0, 4) > 0) {
                        xs = pick(0, sw / 2), ys = pick(0, sh / 2);
                        w = pick(1, sw - xs), h = pick(1, sh - ys);
                    } else {  // partly or wholly off the source
                        xs = pick(-3, sw + 1), ys = pick(-3, sh + 1);
                        // Sizes of -1 and 0 are included. They make dw or dh non-positive, so the
                        // reference expects no pixel to change.
                        w = pick(-1, sw + 4), h = pick(-1, sh + 4);
                    }
                    const int xd = pick(-4, 24), yd = pick(-4, 18), anchor = ha | va;
                    g->drawRegion(source, xs, ys, w, h, transform, xd, yd, anchor);

                    // The reference: every target pixel mapped back.
                    const int dw = transform >= 4 ? h : w, dh = transform >= 4 ? w : h;
                    // The anchor works on the transformed size, then the translation is added.
                    // With dw = 7, HCENTER moves the origin left by 7 >> 1 = 3 and RIGHT by 7.
                    int x0 = xd, y0 = yd;
                    if (anchor & Graphics::HCENTER) x0 -= dw >> 1;
                    if (anchor & Graphics::RIGHT) x0 -= dw;
                    if (anchor & Graphics::VCENTER) y0 -= dh >> 1;
                    if (anchor & Graphics::BOTTOM) y0 -= dh;
                    x0 += g->getTranslateX();
                    y0 += g->getTranslateY();
                    // The clip fields are compared directly with target coordinates, so unlike xd
                    // and yd they must not have the translation added again.
                    const int cl = g->m_clipLeft, ct = g->m_clipTop, cr = g->m_clipRight, cb = g->m_clipBottom;
                    // Each counter goes up when a clip edge passes through the placed area. The
                    // totals prove at the end that the random cases really exercised clipping on
                    // all four sides.
                    cutLeft += x0 < cl && x0 + dw > cl;
                    cutRight += x0 < cr && x0 + dw > cr;
                    cutTop += y0 < ct && y0 + dh > ct;
                    cutBottom += y0 < cb && y0 + dh > cb;
                    bool any = false;
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) {
                            uint16_t want = before[size_t(y * kW + x)];
                            const int u = x - x0, v = y - y0;
                            if (x >= cl && x < cr && y >= ct && y < cb && u >= 0 && u < dw && v >= 0 && v < dh) {
                                auto [lx, ly] = back(transform, u, v, w, h);
                                const int sx = xs + lx, sy = ys + ly;
                                // A region pixel that falls outside the source leaves the target
                                // as it was, and the remaining pixels keep their places instead of
                                // moving up to fill the gap.
                                if (sx >= 0 && sx < sw && sy >= 0 && sy < sh) {
                                    want = over(type, want, srcPixels[size_t(sy * sw + sx)]);
                                    any = true;
                                }
                            }
                            if (pixel(target, x, y) != want) {
                                // The capture has to be ended before FAIL returns from the test.
                                // Otherwise the output would stay redirected, and the next test
                                // that starts a capture would find one still open. This is also
                                // why the comparison is a plain if and not an ASSERT_EQ.
                                std::string log = testing::internal::GetCapturedStdout();
                                FAIL() << "pixel " << x << "," << y << " transform " << transform << " anchor "
                                       << anchor << " type " << type << " source " << sw << "x" << sh
                                       << " region " << xs << "," << ys << " " << w << "x" << h << " at " << xd
                                       << "," << yd << " clip " << cl << "," << ct << "-" << cr << "," << cb
                                       << " origin " << g->getTranslateX() << "," << g->getTranslateY()
                                       << ": got " << pixel(target, x, y) << " want " << want;
                            }
                        }
                    ++cases;
                    drawnCases += any;
                }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cases, 8 * 16 * 24);
    // Without this check a run in which nearly every region was clipped away or off the source
    // would pass while testing very little.
    EXPECT_GT(drawnCases, cases / 4);
    EXPECT_GT(cutLeft, 50);
    EXPECT_GT(cutRight, 50);
    EXPECT_GT(cutTop, 50);
    EXPECT_GT(cutBottom, 50);
}

// Whole regions at sizes around the blitters' vector widths and tiles, and
// regions drawn onto their own image (where later pixels read earlier ones).
TEST_F(ImageTest, DrawRegionMatchesTheReferenceAtEverySizeAroundTheTiles) {
    std::vector<int> widths;
    for (int w = 1; w <= 17; ++w) widths.push_back(w);
    // Together with 1 to 17 these give sizes just below, at and just above 8, 16, 32 and 64, where
    // a loop changes from whole blocks to leftovers.
    for (int w : {31, 32, 33, 40, 64, 65}) widths.push_back(w);
    const int heights[] = {1, 2, 7, 8, 9, 16, 17, 31, 32, 33, 60, 65};
    std::mt19937 rng(7411);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int type = 0; type < 3; ++type)
        for (int w : widths)
            for (int h : heights) {
                std::vector<uint16_t> srcPixels(size_t(w * h));
                for (uint16_t& p : srcPixels) {
                    p = uint16_t(pick(0, 0xFFFF));
                    if (type == 1 && pick(0, 3) == 0) p = 0xF81F;
                }
                Image* source = imageOf(w, h, type, srcPixels);
                for (int transform = 0; transform < 8; ++transform) {
                    const int dw = transform >= 4 ? h : w, dh = transform >= 4 ? w : h;
                    // The region is drawn at (1, 2), which leaves one column and two rows free
                    // before it and two of each after it. The whole target is compared, so a write
                    // past any edge of the area shows up.
                    const int kW = dw + 3, kH = dh + 4;  // odd widths too
                    Image* target = mutableImage(kW, kH);
                    std::vector<uint16_t> want(size_t(kW * kH));
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) {
                            want[size_t(y * kW + x)] = uint16_t(pick(0, 0xFFFF));
                            setPixel(target, x, y, want[size_t(y * kW + x)]);
                        }
                    graphicsOn(target)->drawRegion(source, 0, 0, w, h, transform, 1, 2, 0);
                    for (int v = 0; v < dh; ++v)
                        for (int u = 0; u < dw; ++u) {
                            // The region is the whole source at (0, 0), so the result of back can
                            // index srcPixels without a range check.
                            auto [sx, sy] = back(transform, u, v, w, h);
                            uint16_t& p = want[size_t((v + 2) * kW + u + 1)];
                            p = over(type, p, srcPixels[size_t(sy * w + sx)]);
                        }
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x)
                            ASSERT_EQ(pixel(target, x, y), want[size_t(y * kW + x)])
                                << "pixel " << x << "," << y << " transform " << transform << " type " << type
                                << " region " << w << "x" << h;
                }
            }

    // Onto its own image: the pixels are taken in source order, row by row,
    // each reading the image as the earlier ones left it.
    for (int transform = 0; transform < 8; ++transform)
        for (int type = 0; type < 3; ++type) {
            const int kSize = 40;
            std::vector<uint16_t> pixels(size_t(kSize * kSize));
            for (uint16_t& p : pixels) {
                p = uint16_t(pick(0, 0xFFFF));
                if (type == 1 && pick(0, 3) == 0) p = 0xF81F;
            }
            Image* image = imageOf(kSize, kSize, type, pixels);
            // imageOf makes the image without the mutable flag, and here the same image is also
            // the target.
            image->m_mutable = 1;
            const int xs = pick(0, 10), ys = pick(0, 10), w = pick(12, 24), h = pick(12, 24);
            // Nothing is clipped in this part: the start is at most 10 + 5 = 15 and a side at most
            // 24, so the last pixel is at 38, inside the 40. The reference below relies on this,
            // since it writes into want without bounds checks.
            const int xd = std::max(0, xs + pick(-5, 5)), yd = std::max(0, ys + pick(-5, 5));
            graphicsOn(image)->drawRegion(image, xs, ys, w, h, transform, xd, yd, 0);
            std::vector<uint16_t> want = pixels;
            // want is both source and destination, so this order is part of what is tested. With
            // transform 0, type 0 and a target one pixel to the right, the first pixel of each row
            // is copied along the whole row. Walking the target area with back instead would give
            // other results for the mirrored and rotated transforms.
            for (int sy = 0; sy < h; ++sy)
                for (int sx = 0; sx < w; ++sx) {
                    auto [u, v] = forward(transform, sx, sy, w, h);
                    uint16_t& p = want[size_t((yd + v) * kSize + xd + u)];
                    p = over(type, p, want[size_t((ys + sy) * kSize + xs + sx)]);
                }
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    ASSERT_EQ(pixel(image, x, y), want[size_t(y * kSize + x)])
                        << "pixel " << x << "," << y << " transform " << transform << " type " << type;
        }
}

TEST_F(ImageTest, RotatedRegionFillsTheSwappedAreaFromItsTopRight) {
    std::vector<uint16_t> pixels(10 * 20);
    // Numbering from 1 keeps every source pixel different from the 0 background, so a non-zero
    // target pixel means it was drawn.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i + 1);
    Image* source = imageOf(10, 20, 0, pixels);
    Image* target = mutableImage(30, 30);
    graphicsOn(target)->drawRegion(source, 0, 0, 10, 20, 5, 0, 0, Graphics::TOP | Graphics::LEFT);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) EXPECT_EQ(pixel(target, x, y) != 0, x < 20 && y < 10) << x << "," << y;
    EXPECT_EQ(pixel(target, 19, 0), 1) << "the source's top-left pixel";
    EXPECT_EQ(pixel(target, 0, 0), pixels[19 * 10]) << "the source's bottom-left pixel";
}

TEST_F(ImageTest, MirroredRegionCutAtTheLeftKeepsItsSourceStart) {
    Image* source = imageOf(6, 1, 0, {1, 2, 3, 4, 5, 6});
    Image* target = mutableImage(8, 1);
    // The area covers x = -2 to 3, and the two cut columns must still count. Target x = 0 is area
    // column 2, which mirrors to source column 6 - 1 - 2 = 3, value 4.
    graphicsOn(target)->drawRegion(source, 0, 0, 6, 1, 2, -2, 0, 0);
    EXPECT_EQ(std::vector<uint16_t>({pixel(target, 0, 0), pixel(target, 1, 0), pixel(target, 2, 0),
                                     pixel(target, 3, 0), pixel(target, 4, 0)}),
              std::vector<uint16_t>({4, 3, 2, 1, 0}));
}

// ---- blitter blends --------------------------------------------------------------------------

TEST_F(ImageTest, BlitsBlendWithTheirOwnFormulas) {
    struct Case {
        uint16_t destination, source, expected;
    };
    // ARGB4444 over RGB565: alpha nibble 0, 8 (136) and 15 (255).
    const Case argb4444[] = {
        {0x8410, 0x0F80, 0x8410}, {0x8410, 0x8F80, 0xBC07}, {0x8410, 0xFF80, 0xEC00},
        {0xFFFF, 0x8000, 0x73AE}, {0x0000, 0xFFFF, 0xEF7D},  // alpha 255 falls short of white
    };
    // For 0x8F80 over 0x8410 alpha is 136: red goes from 16 towards 30 and gives 23, green stays
    // 32, and blue goes from 16 towards 0 and gives 16 - 9 = 7, which packs to 0xBC07.
    for (const Case& c : argb4444) {
        Image* target = mutableImage(1, 1);
        setPixel(target, 0, 0, c.destination);
        graphicsOn(target)->drawImage(imageOf(1, 1, ImagePixelType::ARGB4444, {c.source}), 0, 0, 0);
        EXPECT_EQ(pixel(target, 0, 0), c.expected) << std::hex << c.destination << " " << c.source;
    }
    struct ArgbCase {
        uint16_t destination;
        uint32_t source;
        uint16_t blended, opaque;
    };
    // 32-bit ARGB with process alpha (alpha 0, 128, 255), and without.
    const ArgbCase argb[] = {
        {0x8410, 0x00FF8000, 0x8410, 0xFC00}, {0x8410, 0x80FF8000, 0xBC08, 0xFC00},
        {0x8410, 0xFFFF8000, 0xFC00, 0xFC00}, {0xFFFF, 0x80000000, 0x7BEF, 0x0000},
        {0x0000, 0x8064C832, 0x3323, 0x6646}, {0x0000, 0xFF64C832, 0x6646, 0x6646},
    };
    // Pixel 0 is drawn with process alpha and pixel 1 without it. Here alpha 255 gives exactly the
    // opaque colour, unlike ARGB4444 above, and half alpha over 0x8410 leaves blue at 8 where the
    // nibble blend leaves 7. The two blends therefore can't share one expected value.
    for (const ArgbCase& c : argb) {
        Image* target = mutableImage(2, 1);
        setPixel(target, 0, 0, c.destination);
        setPixel(target, 1, 0, c.destination);
        Graphics* g = graphicsOn(target);
        IntArray* rgb = ints({c.source});
        g->drawRGB(rgb, 0, 1, 0, 0, 1, 1, true);
        g->drawRGB(rgb, 0, 1, 1, 0, 1, 1, false);
        EXPECT_EQ(pixel(target, 0, 0), c.blended) << std::hex << c.destination << " " << c.source;
        EXPECT_EQ(pixel(target, 1, 0), c.opaque) << std::hex << c.destination << " " << c.source;
    }
}

TEST_F(ImageTest, KeyedSourceSkipsOnlyTheKey) {
    Image* target = mutableImage(3, 1);
    fill(target, 0x1234);
    // 0xF81E differs from the key by one blue step and 0 is plain black; both must be drawn, so
    // the match has to be exact.
    graphicsOn(target)->drawImage(imageOf(3, 1, ImagePixelType::RGB565_KEYED, {0xF81F, 0xF81E, 0}), 0, 0, 0);
    EXPECT_EQ(pixel(target, 0, 0), 0x1234);
    EXPECT_EQ(pixel(target, 1, 0), 0xF81E);
    EXPECT_EQ(pixel(target, 2, 0), 0);
}

TEST_F(ImageTest, UnusedBlittersConvertAndKey) {
    // Entry 0 holds the key colour, so index 0 must leave the 9 already in out.
    const uint16_t palette[4] = {0xF81F, 0x1111, 0x2222, 0x3333};
    uint16_t out[4] = {9, 9, 9, 9};
    const uint8_t indices8[4] = {0, 1, 2, 3};
    BlitParams p;
    p.width = 4;
    p.height = 1;
    p.palette = palette;
    BlitPalette8Key(out, indices8, p);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), std::vector<uint16_t>({9, 0x1111, 0x2222, 0x3333}));
    // The high nibble is the left pixel: 0x30, 0x21 reads as indices 3, 0, 2, 1.
    const uint8_t indices4[2] = {0x30, 0x21};
    std::fill(out, out + 4, 9);
    BlitPalette4Key(out, indices4, p);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 4), std::vector<uint16_t>({0x3333, 9, 0x2222, 0x1111}));

    const uint16_t rgb565[3] = {0xFFFF, 0x8410, 0xF81F};
    uint32_t words[3];
    BlitParams q;
    q.width = 3;
    q.height = 1;
    // The step is the size in bytes of a destination pixel: 4 for the 32-bit words, and 2 further
    // down when the output is 16-bit again.
    q.dstPixelStep = 4;
    Blit565To888(words, rgb565, q);
    EXPECT_EQ(words[0], 0x00FFFFFFu);
    EXPECT_EQ(words[1], 0x00838183u);  // 16 -> 131, 32 -> 129
    // This overwrites words with the 18-bit values that Blit666To565 reads below, so the order of
    // the three calls matters. A full 5-bit field must widen to 63, as red and blue of 0xF81F do.
    Blit565To666(words, rgb565, q);
    EXPECT_EQ(words[0], 0x3FFFFu);
    EXPECT_EQ(words[2], (63u << 12) | 63u);
    uint16_t back[3];
    q.dstPixelStep = 2;
    Blit666To565(back, words, q);
    EXPECT_EQ(back[0], 0xFFFF);
    EXPECT_EQ(back[2], 0xF81F);
}

// ---- checks that report and go on -------------------------------------------------------------

TEST_F(ImageTest, DrawRegionReportsBadArgumentsAndDrawsOnlyWhatExists) {
    Image* source = imageOf(3, 2, 0, {1, 2, 3, 4, 5, 6});
    Image* target = mutableImage(6, 4);
    Graphics* g = graphicsOn(target);

    EXPECT_TRUE(logged(logOf([&] { g->drawRegion(nullptr, 0, 0, 2, 2, 0, 0, 0, 0); }), "drawRegion pSrc"));
    EXPECT_TRUE(logged(logOf([&] { g->drawImage(nullptr, 0, 0, 0); }), "drawRegion pSrc"));
    // 8 is the first value past the valid transforms 0 to 7. The count below covers all three bad
    // calls: none may have touched the target.
    std::string log = logOf([&] { g->drawRegion(source, 0, 0, 2, 2, 8, 0, 0, 0); });
    EXPECT_TRUE(logged(log, "drawRegion transform"));
    EXPECT_EQ(countNot(target, 0), 0);

    // A region hanging off the source's left and bottom: the rest is drawn in place.
    log = logOf([&] { g->drawRegion(source, -1, 1, 3, 3, 0, 1, 0, 0); });
    EXPECT_TRUE(logged(log, "drawRegion x_src"));
    EXPECT_TRUE(logged(log, "drawRegion y_src"));
    // The region spans source columns -1 to 1 and rows 1 to 3, of which only columns 0 and 1 of
    // row 1 exist. Column -1 would land on target x = 1, so values 4 and 5 belong at x = 2 and 3.
    EXPECT_EQ(countNot(target, 0), 2);
    EXPECT_EQ(pixel(target, 2, 0), 4);
    EXPECT_EQ(pixel(target, 3, 0), 5);

    Image* paletted = newObject<Image>(4, 4, ImagePixelType::PALETTE8, 16);
    log = logOf([&] { g->drawImage(paletted, 0, 0, 0); });
    EXPECT_TRUE(logged(log, "m_pixelType"));
}

TEST_F(ImageTest, ImmutableImageReportsButStillGetsAGraphics) {
    Image* image = newObject<Image>(2, 2, ImagePixelType::RGB565, 0);
    Graphics* g = nullptr;
    std::string log = logOf([&] { g = image->getGraphics(); });
    EXPECT_TRUE(logged(log, "!mutable"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_target, image);
    // The counterpart: a mutable image must not produce the report.
    EXPECT_FALSE(logged(logOf([&] { mutableImage(2, 2)->getGraphics(); }), "!mutable"));
}

// ---- creation ----------------------------------------------------------------------------------

TEST_F(ImageTest, PixelArraysBySizeAndType) {
    Image* image = Image::createImage(5, 3);
    EXPECT_TRUE(image->isMutable());
    EXPECT_EQ(image->m_pixelType, ImagePixelType::RGB565);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    // Five pixels become six, at two bytes each. The array length of 18 counts 16-bit elements: 6
    // for each of 3 rows.
    EXPECT_EQ(image->m_pitch, 12) << "odd widths are rounded up to even";
    ASSERT_NE(image->getShortPixels(), nullptr);
    EXPECT_EQ(image->getShortPixels()->m_length, 18);
    EXPECT_EQ(countNot(image, 0), 0);

    Image* p8 = newObject<Image>(5, 3, ImagePixelType::PALETTE8, 32);
    EXPECT_EQ(p8->m_pitch, 5);
    ASSERT_NE(p8->getBytePixels(), nullptr);
    // The byte array holds the fourth constructor argument, the rows and one more byte: 32 + 5 * 3
    // + 1 = 48. Byte rows aren't padded to an even width. With 4-bit pixels a row of 5 needs 3
    // bytes, giving 32 + 9 + 1 = 42.
    EXPECT_EQ(p8->getBytePixels()->m_length, 32 + 15 + 1);
    Image* p4 = newObject<Image>(5, 3, ImagePixelType::PALETTE4, 32);
    EXPECT_EQ(p4->m_pitch, 3);
    EXPECT_EQ(p4->getBytePixels()->m_length, 32 + 9 + 1);
    std::string log = logOf([&] { EXPECT_EQ(p4->getShortPixels(), nullptr); });
    EXPECT_EQ(log.substr(0, 1), "\n") << "an empty line, then the stack trace";

    log = logOf([&] { newObject<Image>(2, 2, ImagePixelType::ARGB4444 | kImageMutableFlag, 0); });
    EXPECT_TRUE(logged(log, "imagetype"));
    // A negative width is stored as 0, and drawing such an image must be harmless.
    Image* empty = newObject<Image>(-3, 4, ImagePixelType::RGB565, 0);
    EXPECT_EQ(empty->m_width, 0);
    graphicsOn(mutableImage(2, 2))->drawImage(empty, 0, 0, 0);  // draws nothing, no fault
}

TEST_F(ImageTest, GraphicsKeepsItsTargetAndTheTargetItsPixelsThroughACollection) {
    ObjectArray* keep = newObjectArray(60);
    for (int i = 0; i < 60; ++i) {
        // Only the Graphics is kept, so each image, and through it the pixel array, stays alive
        // only if the collector follows m_target and m_pixels.
        Graphics* g = Image::createImage(8, 8)->getGraphics();
        g->setColor(i * 0x040404);
        g->fillRect(0, 0, 8, 8);
        keep->data()[i] = g;
        newIntArray(500);  // garbage between the images
    }
    om()->gc(GcFlags::kForced);
    for (int i = 0; i < 60; ++i) {
        auto* g = static_cast<Graphics*>(keep->data()[i]);
        ASSERT_TRUE(isLive(g->m_target)) << i;
        ASSERT_TRUE(isLive(g->m_target->m_pixels)) << i;
        // Each step of 4 in the colour moves the 6-bit green field by one, so all 60 images have
        // different colours. Pixels that were overwritten or mixed up between images would be
        // noticed.
        EXPECT_EQ(pixel(g->m_target, 7, 7), RGB888ToRGB565(uint32_t(i * 0x040404))) << i;
    }
}

TEST_F(ImageTest, ImageFromARegionTakesTheTransformedSize) {
    Image* source = imageOf(3, 2, 0, {1, 2, 3, 4, 5, 6});
    Image* rotated = Image::createImage(source, 1, 0, 2, 2, 5);
    ASSERT_NE(rotated, nullptr);
    EXPECT_TRUE(rotated->isMutable());
    EXPECT_EQ(rotated->m_width, 2);
    EXPECT_EQ(rotated->m_height, 2);
    // Region [2 3; 5 6] rotated 90 degrees clockwise is [5 2; 6 3].
    EXPECT_EQ(pixel(rotated, 0, 0), 5);
    EXPECT_EQ(pixel(rotated, 1, 0), 2);
    EXPECT_EQ(pixel(rotated, 0, 1), 6);
    EXPECT_EQ(pixel(rotated, 1, 1), 3);
    // Transform 6 also exchanges the axes, so a 3 x 1 strip becomes 1 x 3.
    Image* tall = Image::createImage(source, 0, 0, 3, 1, 6);
    EXPECT_EQ(tall->m_width, 1);
    EXPECT_EQ(tall->m_height, 3);
}

TEST_F(ImageTest, CreateRGBImageChoosesThePixelType) {
    struct Case {
        const char* what;
        std::vector<uint32_t> argb;
        bool processAlpha;
        int32_t type;
        std::vector<uint16_t> pixels;
    };
    // The cases pin down the choice: type 0 if all pixels are opaque or alpha is ignored, type 1
    // if some are keyed and none is partial, type 2 once one pixel has partial alpha. A pixel
    // whose colour converts to 0xF81F counts as keyed even with alpha 0x80. In the last case
    // 0x12345678 has fields 6, 21 and 15, which pack to 0x32AF.
    const Case cases[] = {
        {"opaque and transparent", {0xFFFF0000, 0x00123456, 0xFF00FF00, 0x00000000}, true, 1,
         {0xF800, 0xF81F, 0x07E0, 0xF81F}},
        {"all opaque", {0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000}, true, 0, {0xF800, 0x001F, 0xFFFF, 0}},
        {"opaque magenta is keyed", {0xFFFF00FF, 0xFF000000, 0xFF000000, 0xFF000000}, true, 1,
         {0xF81F, 0, 0, 0}},
        {"half-transparent magenta is not partial", {0x80FF00FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, true, 1,
         {0xF81F, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"one partial pixel", {0x80FF0000, 0xFF00FF00, 0x00000000, 0xFFFFFFFF}, true, 2,
         {0x8F00, 0xF0F0, 0x0000, 0xFFFF}},
        {"alpha ignored", {0x00FF0000, 0x80FF00FF, 0x00000000, 0x12345678}, false, 0,
         {0xF800, 0xF81F, 0x0000, 0x32AF}},
    };
    for (const Case& c : cases) {
        Image* image = Image::createRGBImage(ints(c.argb), 2, 2, c.processAlpha);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_FALSE(image->isMutable()) << c.what;
        EXPECT_EQ(image->m_pixelType, c.type) << c.what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(image, i % 2, i / 2), c.pixels[size_t(i)]) << c.what << " " << i;
    }
}

TEST_F(ImageTest, CreateRGBImageReportsBadArguments) {
    std::string log = logOf([&] {
        Image* image = Image::createRGBImage(nullptr, 2, 2, true);
        // Inside the lambda this returns only from the lambda, so the checks after logOf still run
        // if it fails.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(countNot(image, 0), 0);
    });
    EXPECT_TRUE(logged(log, "createRGBImage rgbData"));
    log = logOf([&] { Image::createRGBImage(ints({1}), 0, 3, false); });
    EXPECT_TRUE(logged(log, "createRGBImage width, height"));
    log = logOf([&] {
        // Three values for four pixels: index 2 is pixel (0, 1), and (1, 1) has no value.
        Image* image = Image::createRGBImage(ints({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), 2, 2, false);
        EXPECT_EQ(pixel(image, 0, 1), 0xFFFF);
        EXPECT_EQ(pixel(image, 1, 1), 0) << "no source pixel: left black";
    });
    EXPECT_TRUE(logged(log, "createRGBImage length"));
    EXPECT_FALSE(logged(log, "drawRGB length")) << "reported once";
}

TEST_F(ImageTest, GetRGBExpandsAndRoundTrips) {
    // Type 0: 5- and 6-bit fields expand by floor(v x 255 / max).
    Image* plain = Image::createRGBImage(ints({0xFF123456, 0xFFFFFFFF, 0xFF000000, 0xFF08040C}), 2, 2, false);
    IntArray* out = newIntArray(4);
    plain->getRGB(out, 0, 2, 0, 0, 2, 2);
    // For 0x123456 the stored fields are 2, 13 and 10. They expand to 2 * 255 / 31 = 16, 13 * 255
    // / 63 = 52 and 10 * 255 / 31 = 82, that is 0x10, 0x34 and 0x52. The bits lost on storing
    // don't come back.
    EXPECT_EQ(uint32_t(out->data()[0]), 0xFF103452u);
    EXPECT_EQ(uint32_t(out->data()[1]), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(out->data()[2]), 0xFF000000u);
    EXPECT_EQ(uint32_t(out->data()[3]), 0xFF080408u);
    // Every 5- and 6-bit value.
    for (uint32_t v = 0; v < 64; ++v) {
        EXPECT_EQ(kExpand6[v], v * 255 / 63);
        if (v < 32) {
            EXPECT_EQ(kExpand5[v], v * 255 / 31);
        }
    }

    // Type 1: keyed pixels answer 0.
    Image* keyed = Image::createRGBImage(ints({0x00000000, 0xFFFFFFFF, 0xFF00FF00, 0x00FFFFFF}), 2, 2, true);
    ASSERT_EQ(keyed->m_pixelType, ImagePixelType::RGB565_KEYED);
    keyed->getRGB(out, 0, 2, 0, 0, 2, 2);
    EXPECT_EQ(out->data()[0], 0);
    EXPECT_EQ(uint32_t(out->data()[1]), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(out->data()[2]), 0xFF00FF00u);
    // The source value was 0x00FFFFFF, but a keyed pixel doesn't keep its colour, so the answer is
    // 0 and not transparent white.
    EXPECT_EQ(out->data()[3], 0);

    // Type 2: nibbles times 17.
    Image* blended = Image::createRGBImage(ints({0x80FF8040, 0x00000000, 0xFF123456, 0x11FFFFFF}), 2, 2, true);
    // The partial alphas in the data are what select this type; the expected values below hold
    // only for it. 0x80FF8040 is stored as nibbles 8, F, 8, 4 and comes back as 0x88FF8844.
    ASSERT_EQ(blended->m_pixelType, ImagePixelType::ARGB4444);
    blended->getRGB(out, 0, 2, 0, 0, 2, 2);
    EXPECT_EQ(uint32_t(out->data()[0]), 0x88FF8844u);
    EXPECT_EQ(uint32_t(out->data()[1]), 0u);
    EXPECT_EQ(uint32_t(out->data()[2]), 0xFF113355u);
    EXPECT_EQ(uint32_t(out->data()[3]), 0x11FFFFFFu);
}

TEST_F(ImageTest, GetRGBOfAnOddWidthReadsItsOwnRows) {
    std::vector<uint16_t> pixels(5 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 0x0841);  // grey ramp
    Image* image = imageOf(5, 3, 0, pixels);
    IntArray* out = newIntArray(8);
    // The stored rows are 6 pixels apart because width 5 is padded, while the output rows are 4
    // apart. Taking one for the other would shift the second row.
    image->getRGB(out, 1, 4, 2, 1, 3, 2);  // rows 1 and 2 from column 2, 4 apart, from index 1
    std::vector<int> got(out->data(), out->data() + 8);
    auto grey = [](uint16_t v) {
        return int32_t(0xFF000000u | uint32_t(kExpand5[v >> 11]) << 16 | uint32_t(kExpand6[(v >> 5) & 63]) << 8 |
                       kExpand5[v & 31]);
    };
    // The block starts at packed index 1 * 5 + 2 = 7 and fills out[1] to out[3]; the next row
    // starts at 12 and fills out[5] to out[7]. out[0] and out[4] lie between the rows and must
    // stay 0.
    std::vector<int> want = {0, grey(pixels[7]), grey(pixels[8]), grey(pixels[9]), 0, grey(pixels[12]),
                             grey(pixels[13]), grey(pixels[14])};
    EXPECT_EQ(got, want);
}

TEST_F(ImageTest, GetRGBReportsAndReadsOnlyWhatExists) {
    Image* image = Image::createRGBImage(ints({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), 2, 2, false);
    IntArray* out = newIntArray(4);
    std::string log = logOf([&] { image->getRGB(nullptr, 0, 2, 0, 0, 2, 2); });
    EXPECT_TRUE(logged(log, "getRGB argb null"));

    // Refilling with 7 before each call separates entries that were never written from those
    // written as white, which read as -1.
    std::fill(out->data(), out->data() + 4, 7);
    log = logOf([&] { image->getRGB(out, 0, 2, -1, 0, 2, 2); });
    EXPECT_TRUE(logged(log, "getRGB x,y outside"));
    // Column -1 doesn't exist, so the first entry of each row stays 7 and image column 0 lands in
    // the second.
    EXPECT_EQ(std::vector<int>(out->data(), out->data() + 4), std::vector<int>({7, -1, 7, -1}));

    std::fill(out->data(), out->data() + 4, 7);
    log = logOf([&] { image->getRGB(out, 2, 2, 1, 1, 2, 2); });
    EXPECT_TRUE(logged(log, "getRGB length"));
    EXPECT_TRUE(logged(log, "getRGB width,height outside"));
    // Only pixel (1, 1) exists, and it goes to index 2. The second output row would start at index
    // 4, past the end of the array.
    EXPECT_EQ(std::vector<int>(out->data(), out->data() + 4), std::vector<int>({7, 7, -1, 7}));

    std::fill(out->data(), out->data() + 4, 7);
    // The four pixels map to indices -3, -2, -1 and 0, so just the last one, (1, 1), is stored.
    log = logOf([&] { image->getRGB(out, -3, 2, 0, 0, 2, 2); });
    EXPECT_EQ(std::vector<int>(out->data(), out->data() + 4), std::vector<int>({-1, 7, 7, 7}))
        << "negative indices are skipped";

    Image* paletted = newObject<Image>(2, 2, ImagePixelType::PALETTE8, 4);
    std::fill(out->data(), out->data() + 4, 7);
    log = logOf([&] { paletted->getRGB(out, 0, 2, 0, 0, 2, 2); });
    EXPECT_TRUE(logged(log, "m_pixelType"));
    EXPECT_EQ(std::vector<int>(out->data(), out->data() + 4), std::vector<int>({7, 7, 7, 7}));
}

// ---- drawRGB ----------------------------------------------------------------------------------

TEST_F(ImageTest, DrawRGBStartsAtTheFirstDrawnPixelAfterTheClip) {
    std::vector<uint32_t> argb(5 * 4);
    // Shifted left by 3, the index survives the conversion to 565 as the blue field, so a target
    // pixel's value is the index it came from.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | uint32_t(i) << 3;  // blue i
    Image* target = mutableImage(6, 6);
    Graphics* g = graphicsOn(target);
    g->translate(1, 1);
    g->setClip(1, 1, 10, 10);  // target 2.. x 2..
    g->drawRGB(ints(argb), 1, 5, 0, 0, 3, 3, false);  // a 3 x 3 block from index 1, rows 5 apart
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            uint16_t want = 0;
            // The block lies at target 1 to 3, but the clip starts at 2, so its first row and
            // column are cut. Target (2, 2) must take index 1 + 1 * 5 + 1 = 7, not the block's
            // first index, 1.
            if (x >= 2 && x < 4 && y >= 2 && y < 4) want = uint16_t(1 + (y - 1) * 5 + (x - 1));
            EXPECT_EQ(pixel(target, x, y), want) << x << "," << y;
        }
}

TEST_F(ImageTest, DrawRGBIntoAnARGB4444ImageKeepsTheNibbles) {
    Image* image = newObject<Image>(2, 1, ImagePixelType::ARGB4444, 0);
    graphicsOn(image)->drawRGB(ints({0x80FF8040, 0x12345678}), 0, 2, 0, 0, 2, 1, false);
    // Each channel keeps its high nibble, alpha included, even though process alpha is off:
    // 0x12345678 becomes 0x1357.
    EXPECT_EQ(pixel(image, 0, 0), 0x8F84);
    EXPECT_EQ(pixel(image, 1, 0), 0x1357);
}

TEST_F(ImageTest, DrawRGBReportsAndDrawsOnlyTheArraysRows) {
    Image* target = mutableImage(3, 3);
    Graphics* g = graphicsOn(target);
    EXPECT_TRUE(logged(logOf([&] { g->drawRGB(nullptr, 0, 3, 0, 0, 3, 3, false); }), "drawRGB rgbData"));
    IntArray* four = ints({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    std::string log = logOf([&] { g->drawRGB(four, 0, 3, 0, 0, 3, 3, false); });
    EXPECT_TRUE(logged(log, "drawRGB length"));
    // With rows 3 apart, four values fill the first row and one pixel of the second. The third row
    // has none.
    EXPECT_EQ(countNot(target, 0), 4);
    EXPECT_EQ(pixel(target, 0, 1), 0xFFFF);
    EXPECT_EQ(pixel(target, 1, 1), 0);

    fill(target, 0);
    // The target pixels use indices -1, 0, 1 and 2, so only the top-left one has no source. It
    // stays 0 thanks to the fill above, which removes the pixels of the previous draw.
    log = logOf([&] { g->drawRGB(four, -1, 2, 0, 0, 2, 2, false); });  // index -1 is skipped
    EXPECT_TRUE(logged(log, "drawRGB length"));
    EXPECT_EQ(pixel(target, 0, 0), 0);
    EXPECT_EQ(pixel(target, 1, 0), 0xFFFF);
    EXPECT_EQ(pixel(target, 0, 1), 0xFFFF);
}

}  // namespace
