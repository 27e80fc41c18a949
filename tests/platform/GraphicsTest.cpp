// Graphics state, clip and translation, and the primitives: fills, lines and
// their clipping, the blended variants, arcs, triangles and rounded rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/lcdui/Blit.h"
#include "tests/platform/PixelsFixture.h"

namespace {

class GraphicsTest : public PixelsFixture {};

// (x, y) pairs of the pixels that differ from the background.
std::set<std::pair<int, int>> drawn(Image* image, uint16_t background) {
    // A set lets a test name the exact pixels it expects, so that missing and surplus pixels both
    // fail the comparison. A pixel painted in the background colour does not count as drawn.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image->m_height; ++y)
        for (int x = 0; x < image->m_width; ++x)
            if (PixelsFixture::row(image, y)[x] != background) out.insert({x, y});
    return out;
}

TEST_F(GraphicsTest, NewGraphicsDrawsOpaqueBlackOverTheWholeImage) {
    Image* image = mutableImage(7, 5);
    // The image starts white, because black drawn on a fresh black image would prove nothing.
    fill(image, 0xFFFF);
    Graphics* g = graphicsOn(image);
    EXPECT_EQ(uint32_t(g->getColor()), 0xFF000000u);
    EXPECT_EQ(g->m_target, image);
    EXPECT_EQ(g->getClipX(), 0);
    EXPECT_EQ(g->getClipY(), 0);
    EXPECT_EQ(g->getClipWidth(), 7);
    EXPECT_EQ(g->getClipHeight(), 5);
    g->fillRect(0, 0, 7, 5);
    EXPECT_EQ(countNot(image, 0x0000), 0);
}

TEST_F(GraphicsTest, ColourSettersForceOpaqueAndReportBadComponents) {
    Graphics* g = graphicsOn(mutableImage(2, 2));
    // The alpha byte 0x12 is ignored and replaced by 0xFF.
    g->setColor(0x12FFFFFF);
    EXPECT_EQ(uint32_t(g->getColor()), 0xFFFFFFFFu);
    g->fillRect(0, 0, 1, 1);
    EXPECT_EQ(pixel(g->m_target, 0, 0), 0xFFFF);

    g->setColor(0x12, 0x34, 0x56);
    EXPECT_EQ(uint32_t(g->getColor()), 0xFF123456u);
    EXPECT_EQ(g->getRedComponent(), 0x12);
    EXPECT_EQ(g->getGreenComponent(), 0x34);
    EXPECT_EQ(g->getBlueComponent(), 0x56);
    EXPECT_EQ(g->getDisplayColor(0x00ABCDEF), 0x00ABCDEF);

    // Red is too large, green is negative and blue is in range, so exactly the first two are
    // expected in the log.
    std::string log = logOf([&] { g->setColor(256, -1, 7); });
    EXPECT_TRUE(logged(log, "setColor r"));
    EXPECT_TRUE(logged(log, "setColor g"));
    EXPECT_FALSE(logged(log, "setColor b"));
    EXPECT_NE(log.find("stacktrace:"), std::string::npos);
    // The colour is a signed int, so the shift brings in copies of the sign bit; the mask keeps
    // the alpha byte alone.
    EXPECT_EQ(g->getColor() >> 24 & 0xFF, 0xFF) << "still set, still opaque";
}

TEST_F(GraphicsTest, ClipIsKeptOnTheImageAndReportedRelativeToTheOrigin) {
    Graphics* g = graphicsOn(mutableImage(20, 10));
    g->translate(3, 2);
    // With the origin at (3, 2), the left edge is -10 + 3 = -7 and the right one -7 + 15 = 8. The
    // stored clip is in image coordinates, cut to the image, with right and bottom exclusive. The
    // getters subtract the origin again, so x reads 0 - 3 = -3.
    g->setClip(-10, -10, 15, 100);  // target -7..8 x -8..92
    EXPECT_EQ(g->m_clipLeft, 0);
    EXPECT_EQ(g->m_clipTop, 0);
    EXPECT_EQ(g->m_clipRight, 8);
    EXPECT_EQ(g->m_clipBottom, 10);
    EXPECT_EQ(g->getClipX(), -3);
    EXPECT_EQ(g->getClipY(), -2);
    EXPECT_EQ(g->getClipWidth(), 8);
    EXPECT_EQ(g->getClipHeight(), 10);
    EXPECT_EQ(g->getTranslateX(), 3);
    EXPECT_EQ(g->getTranslateY(), 2);

    // Unlike setClip, clipRect can only shrink: the left edge becomes 2 + 3 = 5 and the bottom 3 +
    // 4 = 7, while the right edge stays at 8 because 105 lies beyond it.
    g->clipRect(2, 1, 100, 4);  // target 5..105 x 3..7
    EXPECT_EQ(g->m_clipLeft, 5);
    EXPECT_EQ(g->m_clipTop, 3);
    EXPECT_EQ(g->m_clipRight, 8);
    EXPECT_EQ(g->m_clipBottom, 7);
}

TEST_F(GraphicsTest, FillRectIsTranslatedAndCutToTheClip) {
    Image* image = mutableImage(9, 6);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    g->translate(1, 1);
    g->setClip(0, 0, 5, 3);  // target 1..6 x 1..4
    // The rectangle is larger than the clip on every side, so the result must be the clip itself,
    // 5 by 3 pixels.
    g->fillRect(-3, -3, 100, 100);
    std::set<std::pair<int, int>> expected;
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 6; ++x) expected.insert({x, y});
    EXPECT_EQ(drawn(image, 0), expected);

    fill(image, 0);
    // Zero width, negative height and a place beyond the clip each have to leave the image
    // untouched.
    g->fillRect(2, 0, 0, 3);
    g->fillRect(2, 0, 3, -1);
    g->fillRect(100, 0, 3, 3);
    EXPECT_EQ(countNot(image, 0), 0) << "empty and outside rectangles draw nothing";
}

TEST_F(GraphicsTest, OpaqueFillCoversOddAndEvenWidthsAndAlignments) {
    // Every start column and width: the paired and the single-pixel paths.
    for (int x = 0; x < 4; ++x)
        for (int w = 1; w <= 19; ++w) {
            Image* image = mutableImage(24, 3);
            Graphics* g = graphicsOn(image);
            g->setColor(0x00FF00);
            // Only the middle row is filled, and the last column touched is 3 + 19 - 1 = 21 of 24.
            // The rows above and below and the spare columns therefore catch a loop that writes
            // too far.
            g->fillRect(x, 1, w, 1);
            for (int i = 0; i < 24; ++i) {
                uint16_t want = (i >= x && i < x + w) ? 0x07E0 : 0;
                ASSERT_EQ(pixel(image, i, 1), want) << "x " << x << " w " << w << " at " << i;
                ASSERT_EQ(pixel(image, i, 0), 0);
                ASSERT_EQ(pixel(image, i, 2), 0);
            }
        }
}

TEST_F(GraphicsTest, FillRect16ReportsAnEmptyHeight) {
    uint16_t p[4] = {1, 2, 3, 4};
    // The last size argument is the row length in bytes: 4 pixels of 2 bytes make 8. A height of 0
    // is logged and the pixels stay as they were.
    std::string log = logOf([&] { FillRect16(p, 4, 0, 8, 0xFFFF); });
    EXPECT_TRUE(logged(log, "FillRect16 h > 0"));
    EXPECT_EQ(p[0], 1);
}

// ---- blending ---------------------------------------------------------------------------

struct BlendCase {
    uint16_t destination;
    uint32_t argb;
    uint16_t fill;  // FillRect16Alpha
    uint16_t line;  // DrawLine16Alpha
};

// Half-transparent orange over 0x8410 with the fill: red is 16 * 128 >> 8 = 8 plus 255 * 128 >> 11
// = 15, so 23; green is 16 + 16 = 32 and blue 8 + 0. Packed, that is 0xBC08. At alpha 255 green
// becomes 128 * 255 >> 10 = 31 and not the 32 of the opaque colour, so 0xFBE0 comes out instead of
// 0xFC00.
TEST_F(GraphicsTest, FillsAndLinesBlendWithTheirOwnFormulas) {
    const BlendCase cases[] = {
        {0x8410, 0x00FF8000, 0x8410, 0x8410},  // alpha 0 changes nothing
        {0x8410, 0x80FF8000, 0xBC08, 0xBC08},
        {0x8410, 0xFFFF8000, 0xFBE0, 0xF400},  // alpha 255 blended is not the opaque 0xFC00
        {0xFFFF, 0x80FFFFFF, 0xF7DE, 0xFFFF},
        {0xFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
        {0x0000, 0x8064C832, 0x3323, 0x3323},
        {0x0000, 0xFF64C832, 0x6626, 0x5E25},
        {0xF81F, 0x8000FF00, 0x7BEF, 0x7BEF},
        {0xF81F, 0xFF00FF00, 0x07E0, 0x07C0},
    };
    for (const BlendCase& c : cases) {
        char what[64];
        std::snprintf(what, sizeof what, "dest %04X colour %08X", c.destination, c.argb);
        const int32_t alpha = int32_t(c.argb >> 24);
        // The pixel loops themselves.
        uint16_t filled[6], line[6];
        std::fill(filled, filled + 6, c.destination);
        std::fill(line, line + 6, c.destination);
        // The fill takes a pixel count, 6 by 1, while the line takes distances: 5 across and 0
        // down cover six pixels, both ends included. Both want the row length in bytes, 12. The
        // fill gets the full 8-bit components, the line a colour already reduced to 565.
        FillRect16Alpha(filled, 6, 1, 12, c.argb);
        DrawLine16Alpha(line, 5, 0, 12, RGB888ToRGB565(c.argb), alpha);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(filled[x], c.fill) << what;
            EXPECT_EQ(line[x], c.line) << what;
        }
        // Through Graphics, where alpha 255 takes the opaque loops.
        Image* image = mutableImage(6, 2);
        fill(image, c.destination);
        Graphics* g = graphicsOn(image);
        // The field is set directly because setColor would force the alpha to 255 and the blended
        // loops would never run.
        g->m_colour = c.argb;
        g->fillRect(0, 0, 6, 1);
        g->drawLine(0, 1, 5, 1);
        const uint16_t opaque = RGB888ToRGB565(c.argb);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(pixel(image, x, 0), alpha == 255 ? opaque : c.fill) << what;
            EXPECT_EQ(pixel(image, x, 1), alpha == 255 ? opaque : c.line) << what;
        }
    }
}

// The blended fill at every width and start column around the vector
// widths, over random pixels, against the formula pixel by pixel.
TEST_F(GraphicsTest, BlendedFillMatchesItsFormulaAtEveryWidthAndAlignment) {
    // The fixed seed gives the same pixels and colours in each run, so a failure can be repeated.
    std::mt19937 rng(5150);
    // The weights 256 - a and a add up to 256. A shift by 8 takes the weight out again, and 3 more
    // bits for red and blue or 2 for green reduce 8-bit components to 565. Both terms are cut
    // separately, so white at alpha 128 over white gives 15 + 15 = 30 and not 31. The sum still
    // fits its field, so nothing carries into the neighbour.
    auto expected = [](uint16_t d, uint32_t argb) {
        const int a = int(argb >> 24), keep = 256 - a;
        const int r = (((d >> 11) * keep) >> 8) + ((int((argb >> 16) & 0xFF) * a) >> 11);
        const int g = ((((d >> 5) & 63) * keep) >> 8) + ((int((argb >> 8) & 0xFF) * a) >> 10);
        const int b = (((d & 31) * keep) >> 8) + ((int(argb & 0xFF) * a) >> 11);
        return uint16_t((r << 11) | (g << 5) | b);
    };
    // 255 is left out because Graphics sends it to the opaque loop, which does not follow this
    // formula. Alpha 0 stays in: the weight 256 must give back the old pixel exactly.
    for (uint32_t alpha : {0u, 1u, 77u, 128u, 200u, 254u})
        for (int x = 0; x < 4; ++x)
            for (int w = 1; w <= 17; ++w) {
                const uint32_t argb = alpha << 24 | (rng() & 0xFFFFFF);
                Image* image = mutableImage(24, 3);
                std::vector<uint16_t> before(24 * 3);
                for (int i = 0; i < 24 * 3; ++i) {
                    before[size_t(i)] = uint16_t(rng());
                    setPixel(image, i % 24, i / 24, before[size_t(i)]);
                }
                Graphics* g = graphicsOn(image);
                g->m_colour = argb;
                // Two rows are filled, so the step from one row to the next is covered as well;
                // row 0 and the columns on either side must keep their random values.
                g->fillRect(x, 1, w, 2);
                for (int i = 0; i < 24 * 3; ++i) {
                    const int px = i % 24, py = i / 24;
                    const bool inside = py >= 1 && px >= x && px < x + w;
                    ASSERT_EQ(pixel(image, px, py), inside ? expected(before[size_t(i)], argb) : before[size_t(i)])
                        << "colour " << std::hex << argb << std::dec << " x " << x << " w " << w << " at " << px
                        << "," << py;
                }
            }
}

// ---- lines --------------------------------------------------------------------------------

struct ClipCase {
    const char* what;
    int32_t left, top, width, height;
    int64_t x0, y0, x1, y1;
    bool accepted;
    int64_t ex0, ey0, ex1, ey1;
};

// Right and bottom crossings are worked out at the exclusive edge and then stored one pixel
// inside. For (2, 0) to (8, 20) the edge y = 10 gives x = 2 + 6 * 10 / 20 = 5, stored as (5, 9);
// working at y = 9 would give 4. The left crossing of (-9, 0) to (9, 9) is 9 * 9 / 18 = 4.5, cut
// to 4.
TEST_F(GraphicsTest, ClipLineTable) {
    const ClipCase cases[] = {
        {"horizontal through both sides", 0, 0, 4, 10, -10, 5, 10, 5, true, 0, 5, 3, 5},
        {"bottom crossing at the exclusive edge", 0, 0, 10, 10, 2, 0, 8, 20, true, 2, 0, 5, 9},
        {"right crossing at the exclusive edge", 0, 0, 10, 10, 0, 2, 20, 8, true, 0, 2, 9, 5},
        {"top crossing", 0, 0, 10, 10, 0, -10, 9, 8, true, 5, 0, 9, 8},
        {"left crossing truncates toward zero", 0, 0, 10, 10, -9, 0, 9, 9, true, 0, 4, 9, 9},
        {"both corners", 0, 0, 10, 10, -5, -5, 14, 14, true, 0, 0, 9, 9},
        {"clip away from the origin", 10, 20, 5, 5, 0, 22, 30, 22, true, 10, 22, 14, 22},
        {"inside stays", 0, 0, 10, 10, 3, 3, 3, 3, true, 3, 3, 3, 3},
        {"reversed direction", 0, 0, 10, 10, 20, 8, 0, 2, true, 9, 5, 0, 2},
        {"fully above and left", 0, 0, 10, 10, -5, -5, -1, -1, false, 0, 0, 0, 0},
        {"fully below", 0, 0, 10, 10, 0, 12, 9, 15, false, 0, 0, 0, 0},
        {"passes outside the corner", 0, 0, 10, 10, 8, -5, 15, 2, false, 0, 0, 0, 0},
        {"empty clip", 0, 0, 0, 10, 1, 1, 2, 2, false, 0, 0, 0, 0},
    };
    for (const ClipCase& c : cases) {
        // ClipLine changes its coordinates in place, so it works on copies and the table stays
        // constant.
        int64_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        bool accepted = ClipLine(c.left, c.top, c.width, c.height, x0, y0, x1, y1);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        if (accepted && c.accepted) {
            EXPECT_EQ(x0, c.ex0) << c.what;
            EXPECT_EQ(y0, c.ey0) << c.what;
            EXPECT_EQ(x1, c.ex1) << c.what;
            EXPECT_EQ(y1, c.ey1) << c.what;
        }
    }
}

TEST_F(GraphicsTest, OutCodeBits) {
    // Each side has one bit: 1 above, 2 below, 4 right and 8 left. The size is exclusive, so in a
    // 4 by 4 area the coordinate 4 is already outside. A corner adds two bits, as in 1 + 8 = 9.
    EXPECT_EQ(ComputeOutCode(0, 0, 4, 4), 0);
    EXPECT_EQ(ComputeOutCode(1, -1, 4, 4), 1);
    EXPECT_EQ(ComputeOutCode(1, 4, 4, 4), 2);
    EXPECT_EQ(ComputeOutCode(4, 1, 4, 4), 4);
    EXPECT_EQ(ComputeOutCode(-1, 1, 4, 4), 8);
    EXPECT_EQ(ComputeOutCode(-1, -1, 4, 4), 9);
}

TEST_F(GraphicsTest, LineThroughTheClipDrawsOnlyInside) {
    Image* image = mutableImage(12, 12);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    g->setClip(0, 0, 4, 10);
    g->drawLine(-10, 5, 10, 5);
    EXPECT_EQ(drawn(image, 0), (std::set<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}}));

    fill(image, 0);
    g->setClip(0, 0, 12, 12);
    // The first line stays left of the image throughout, the second stays right of it.
    g->drawLine(-5, -5, -1, 20);
    g->drawLine(20, 0, 30, 11);
    EXPECT_EQ(countNot(image, 0), 0) << "lines outside the clip draw nothing";
}

TEST_F(GraphicsTest, BresenhamWalksFromEndToEndInsideItsBox) {
    // Every direction and slope from the centre of a 21 x 21 image.
    for (int ex = 0; ex <= 20; ++ex)
        for (int ey = 0; ey <= 20; ++ey) {
            Image* image = mutableImage(21, 21);
            Graphics* g = graphicsOn(image);
            g->setColor(0xFFFFFF);
            g->drawLine(10, 10, ex, ey);
            std::set<std::pair<int, int>> pixels = drawn(image, 0);
            // The walk takes one step along the longer axis per pixel. To (20, 13) that is 10
            // steps and 11 pixels, so a gap, a double step or a missing end changes the count.
            int major = std::max(std::abs(ex - 10), std::abs(ey - 10));
            ASSERT_EQ(int(pixels.size()), major + 1) << ex << "," << ey;
            ASSERT_TRUE(pixels.count({10, 10}) && pixels.count({ex, ey})) << ex << "," << ey;
            // The count and the ends alone would let a line bulge sideways, so each pixel must
            // also lie in the box between the two ends.
            for (auto [x, y] : pixels) {
                ASSERT_TRUE(x >= std::min(10, ex) && x <= std::max(10, ex)) << ex << "," << ey;
                ASSERT_TRUE(y >= std::min(10, ey) && y <= std::max(10, ey)) << ex << "," << ey;
            }
        }
    // A shallow line steps down once its error turns non-negative.
    Image* image = mutableImage(4, 2);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    // The exact heights at the four columns are 0, 1/3, 2/3 and 1; rounded, they give rows 0, 0, 1
    // and 1.
    g->drawLine(0, 0, 3, 1);
    EXPECT_EQ(drawn(image, 0), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
}

TEST_F(GraphicsTest, RectangleOutlineCoversOneMorePixelEachWay) {
    Image* image = mutableImage(8, 8);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    // Width and height are distances between the outer pixels here, so 0 by 0 is still one pixel.
    g->drawRect(3, 3, 0, 0);
    EXPECT_EQ(drawn(image, 0), (std::set<std::pair<int, int>>{{3, 3}}));

    fill(image, 0);
    // The outline spans columns 1 to 4 and rows 1 to 3, while fillRect with the same numbers would
    // stop one column and one row earlier.
    g->drawRect(1, 1, 3, 2);
    std::set<std::pair<int, int>> expected;
    for (int x = 1; x <= 4; ++x) expected.insert({x, 1}), expected.insert({x, 3});
    expected.insert({1, 2});
    expected.insert({4, 2});
    EXPECT_EQ(drawn(image, 0), expected);
}

// ---- arcs -----------------------------------------------------------------------------------

TEST_F(GraphicsTest, FullFilledArcIsASymmetricDisc) {
    Image* image = mutableImage(21, 21);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    // A size of 20 gives radius 10 around (10, 10) and touches coordinates 0 to 20, hence the
    // image of 21 by 21.
    g->fillArc(0, 0, 20, 20, 0, 360);
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x <= 20; ++x) {
            bool on = pixel(image, x, y) != 0;
            ASSERT_EQ(on, pixel(image, 20 - x, y) != 0) << x << "," << y;
            ASSERT_EQ(on, pixel(image, x, 20 - y) != 0) << x << "," << y;
            // The squared distance from the centre decides what is checked. Up to radius 9 a pixel
            // must be set and beyond 11 it must not; the ring between is left to the rounding of
            // the edge.
            int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
            if (d2 <= 9 * 9) {
                ASSERT_TRUE(on) << "inside " << x << "," << y;
            }
            if (d2 > 11 * 11) {
                ASSERT_FALSE(on) << "outside " << x << "," << y;
            }
        }
    // Extremes: the top and bottom points and the whole centre row.
    EXPECT_NE(pixel(image, 10, 0), 0);
    EXPECT_NE(pixel(image, 10, 20), 0);
    for (int x = 0; x <= 20; ++x) EXPECT_NE(pixel(image, x, 10), 0) << x;
}

// A quadrant appears only if the arc covers it from end to end, so 0 to 45 degrees draws nothing.
// The starts outside 0 to 359 fix how angles wrap: 361 for 359 misses the first degree of quadrant
// 0 and keeps the others, 2 + 4 + 8 = 14, while -90 for 180 draws quadrant 0 alone. 45 for 360
// completes no quadrant here.
TEST_F(GraphicsTest, ArcsDrawOnlyWholeQuadrantsInside) {
    struct Case {
        int start, arc, quadrants;  // bit k: quadrant k drawn (0 upper right, counter-clockwise)
    };
    const Case cases[] = {
        {0, 360, 15}, {0, 45, 0},    {0, 180, 3},  {0, 90, 1},      {90, 90, 2},   {270, 90, 8},
        {361, 359, 14}, {-90, 180, 1}, {450, 90, 2}, {720, 360, 0}, {45, 360, 0},
    };
    // A point inside each quadrant, away from the axes.
    const int probe[4][2] = {{15, 5}, {5, 5}, {5, 15}, {15, 15}};
    for (const Case& c : cases) {
        Image* image = mutableImage(21, 21);
        Graphics* g = graphicsOn(image);
        g->setColor(0xFFFFFF);
        g->fillArc(0, 0, 20, 20, c.start, c.arc);
        int quadrants = 0;
        // Each probe lies 5 pixels from both axes, well within radius 10, so it answers for its
        // own quadrant and not for the shared centre row or column.
        for (int k = 0; k < 4; ++k)
            if (pixel(image, probe[k][0], probe[k][1]) != 0) quadrants |= 1 << k;
        EXPECT_EQ(quadrants, c.quadrants) << "start " << c.start << " arc " << c.arc;
    }
}

TEST_F(GraphicsTest, UpperHalfArcStopsAtTheCentreRow) {
    Image* image = mutableImage(21, 21);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    g->fillArc(0, 0, 20, 20, 0, 180);
    // The centre row belongs to the upper quadrants too, so row 10 is full and row 11 is the first
    // one that must stay empty.
    for (int x = 0; x <= 20; ++x) EXPECT_NE(pixel(image, x, 10), 0);
    for (int y = 11; y <= 20; ++y)
        for (int x = 0; x <= 20; ++x) ASSERT_EQ(pixel(image, x, y), 0) << x << "," << y;
}

TEST_F(GraphicsTest, OutlineArcIsTheDiscsBorder) {
    Image* outline = mutableImage(21, 21);
    Graphics* g = graphicsOn(outline);
    g->setColor(0xFFFFFF);
    g->drawArc(0, 0, 20, 20, 0, 360);
    Image* disc = mutableImage(21, 21);
    Graphics* d = graphicsOn(disc);
    d->setColor(0xFFFFFF);
    d->fillArc(0, 0, 20, 20, 0, 360);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 0}, {0, 10}, {20, 10}, {10, 20}})
        EXPECT_NE(pixel(outline, x, y), 0) << x << "," << y;
    // An empty centre tells the outline from a fill; the loops below then hold its pixels to the
    // disc and to both mirror axes.
    EXPECT_EQ(pixel(outline, 10, 10), 0);
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x <= 20; ++x) {
            if (pixel(outline, x, y) == 0) continue;
            ASSERT_NE(pixel(disc, x, y), 0) << "outline pixel outside the disc " << x << "," << y;
            ASSERT_EQ(pixel(outline, 20 - x, y), pixel(outline, x, y));
            ASSERT_EQ(pixel(outline, x, 20 - y), pixel(outline, x, y));
        }
}

TEST_F(GraphicsTest, DegenerateArcs) {
    Image* image = mutableImage(10, 10);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    // The height of 6 gives a radius of 3, so the line runs from row 2 to row 8, seven pixels in
    // column 2.
    g->fillArc(2, 2, 0, 6, 0, 360);  // rx 0: the vertical diameter
    std::set<std::pair<int, int>> expected;
    for (int y = 2; y <= 8; ++y) expected.insert({2, y});
    EXPECT_EQ(drawn(image, 0), expected);
    fill(image, 0);
    g->fillArc(2, 2, -4, 6, 0, 360);
    // The negative width draws nothing. The huge circle is centred near (50002, 50002), and the
    // image only sees the corner of its box, which lies outside the curve.
    g->fillArc(2, 2, 100000, 100000, 0, 360);
    EXPECT_EQ(countNot(image, 0), 0);
}

// ---- triangles ---------------------------------------------------------------------------------

// Rows as [left, right) spans.
using Spans = std::vector<std::pair<int, std::pair<int, int>>>;

// Right ends are exclusive, so a span with equal ends adds no pixel, matching how the triangle
// fill leaves out such rows.
std::set<std::pair<int, int>> fromSpans(const Spans& spans) {
    std::set<std::pair<int, int>> out;
    for (auto& [y, span] : spans)
        for (int x = span.first; x < span.second; ++x) out.insert({x, y});
    return out;
}

TEST_F(GraphicsTest, TriangleSpansFollowTheFixedPointEdges) {
    Image* image = mutableImage(12, 12);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    // The long edge from (4, 0) to (8, 8) moves half a pixel per row, the short ones -1 and then
    // 2. Row 3 runs from 4 - 3 = 1 to 5.5, cut to 5, so it holds columns 1 to 4. Rows 0 and 8 have
    // equal ends and stay empty.
    g->fillTriangle(4, 0, 0, 4, 8, 8);
    EXPECT_EQ(drawn(image, 0), fromSpans({{1, {3, 4}}, {2, {2, 5}}, {3, {1, 5}}, {4, {0, 6}},
                                          {5, {2, 6}}, {6, {4, 7}}, {7, {6, 7}}}));

    fill(image, 0);
    g->fillTriangle(0, 0, 8, 0, 0, 8);  // flat top
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x) expected.insert({x, y});
    EXPECT_EQ(drawn(image, 0), expected);

    fill(image, 0);
    // Here the flat side is at the bottom: row y reaches from 0 to y, so row 0 is empty, row 8 is
    // drawn, and 1 + 2 + ... + 8 makes 36.
    g->fillTriangle(8, 8, 0, 0, 0, 8);  // the same points in another order
    EXPECT_EQ(countNot(image, 0), 36) << "rows 1 to 8 hold 1 to 8 pixels";
}

TEST_F(GraphicsTest, FlatTriangleDrawsOneSpanBetweenTheFirstTwoPoints) {
    Image* image = mutableImage(24, 8);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    // With all points on one row there is no edge to follow, so the first two points alone give
    // the span, in either order. In the second call the third point at 20 lies outside it and is
    // ignored.
    g->fillTriangle(20, 5, 2, 5, 8, 5);
    EXPECT_EQ(drawn(image, 0), fromSpans({{5, {2, 20}}}));
    fill(image, 0);
    g->fillTriangle(2, 5, 8, 5, 20, 5);
    EXPECT_EQ(drawn(image, 0), fromSpans({{5, {2, 8}}}));
}

TEST_F(GraphicsTest, TriangleIsClippedAndTranslatedWithoutWalkingHugeRanges) {
    Image* image = mutableImage(10, 10);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    g->translate(2, 3);
    g->setClip(0, 0, 4, 4);  // target 2..6 x 3..7
    // The triangle spans two thousand million rows and covers the clip completely. Walking down
    // from its top would take far too long, so the fill has to start at the clip's first row and
    // still find the right edge positions there.
    g->fillTriangle(-1000000000, -1000000000, 1000000000, -1000000000, 0, 1000000000);
    std::set<std::pair<int, int>> expected;
    for (int y = 3; y < 7; ++y)
        for (int x = 2; x < 6; ++x) expected.insert({x, y});
    EXPECT_EQ(drawn(image, 0), expected);
}

TEST_F(GraphicsTest, WildArgumentsNeverWriteOutsideTheClip) {
    const int32_t wild[] = {INT32_MIN, INT32_MIN + 1, -100000, -7, -1, 0, 1, 3, 8, 15, 100000, INT32_MAX - 1, INT32_MAX};
    // C++ leaves the order of evaluating function arguments open, so the same seed may give other
    // rounds under another compiler. The checks must therefore hold for any values.
    std::mt19937 rng(7);
    // Extreme values a fifth of the time, else values around the image.
    auto any = [&] {
        if (rng() % 5 == 0) return wild[std::uniform_int_distribution<size_t>(0, std::size(wild) - 1)(rng)];
        return std::uniform_int_distribution<int32_t>(-6, 16)(rng);
    };
    Image* image = mutableImage(15, 11);
    Image* source = mutableImage(9, 5);
    fill(source, 0x1234);
    IntArray* rgb = newIntArray(40);
    for (int i = 0; i < 40; ++i) rgb->data()[i] = int32_t(0xFF00FF00u);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    int drawnRounds = 0;
    // Bad arguments may print reports, so the output is captured. The capture has to be ended on
    // both ways out, before FAIL returns and after the loop.
    testing::internal::CaptureStdout();
    for (int round = 0; round < 3000; ++round) {
        fill(image, 0);
        // Translations add up, so the origin goes back to 0 before each round. The clip is reset
        // after it, because setClip works relative to the origin.
        g->m_originX = g->m_originY = 0;
        g->setClip(0, 0, 15, 11);
        g->translate(round % 7 == 0 ? any() : int32_t(rng() % 9) - 4, round % 5 == 0 ? any() : int32_t(rng() % 9) - 4);
        g->setClip(int32_t(rng() % 13) - 4, int32_t(rng() % 9) - 4, int32_t(rng() % 12) + 3, int32_t(rng() % 9) + 3);
        // The bounds are read back in image coordinates after cutting, so the check below needs no
        // knowledge of the translation.
        const int cl = g->m_clipLeft, ct = g->m_clipTop, cr = g->m_clipRight, cb = g->m_clipBottom;
        switch (round % 8) {
            case 0: g->fillRect(any(), any(), any(), any()); break;
            case 1: g->drawLine(any(), any(), any(), any()); break;
            case 2: g->drawRect(any(), any(), any(), any()); break;
            // The remainder keeps arcs near the image and their sizes small. It also keeps the
            // sign in C++, so negative sizes still occur.
            case 3: g->fillArc(any() % 40, any() % 40, any() % 60, any() % 60, any(), any()); break;
            case 4: g->fillTriangle(any(), any(), any(), any(), any(), any()); break;
            case 5: g->drawRegion(source, any(), any(), any() % 20, any() % 20, int32_t(rng() % 8), any(), any(), any()); break;
            case 6: g->drawRGB(rgb, any(), any(), any(), any(), any() % 50, any() % 50, rng() % 2 == 0); break;
            default: g->fillRoundRect(any() % 30, any() % 30, any() % 40, any() % 40, any() % 30); break;
        }
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 15; ++x)
                if (x < cl || x >= cr || y < ct || y >= cb) {
                    // All colours used here are non-zero in 565, so any stray write shows on the
                    // black image.
                    if (pixel(image, x, y) != 0) {
                        testing::internal::GetCapturedStdout();
                        FAIL() << "round " << round << " wrote " << x << "," << y << " outside the clip";
                    }
                }
        drawnRounds += countNot(image, 0) > 0;
    }
    testing::internal::GetCapturedStdout();
    // Without this floor the test would pass even if nearly every round missed the image and
    // tested nothing.
    EXPECT_GT(drawnRounds, 300) << "enough rounds reach the image: " << drawnRounds;
}

// ---- rounded rectangles ---------------------------------------------------------------------

TEST_F(GraphicsTest, RoundRectanglesStayInTheirBoxAndFillSolid) {
    Image* image = mutableImage(20, 20);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    g->drawRoundRect(2, 3, 12, 10, 8);  // radius 3
    std::set<std::pair<int, int>> outline = drawn(image, 0);
    for (auto [x, y] : outline) {
        ASSERT_TRUE(x >= 2 && x <= 14 && y >= 3 && y <= 13) << x << "," << y;
        // Between the outer edges only the corner curves may have pixels, so the middle columns 6
        // to 10 must be empty there.
        ASSERT_TRUE(x == 2 || x == 14 || y == 3 || y == 13 || x < 6 || x > 10) << "inside " << x << "," << y;
    }
    // The middle of each side lies between two corners and must be drawn.
    EXPECT_TRUE(outline.count({8, 3}) && outline.count({2, 8}) && outline.count({14, 8}) && outline.count({8, 13}));
    EXPECT_FALSE(outline.count({2, 3})) << "the corner is rounded";

    fill(image, 0);
    g->fillRoundRect(2, 3, 12, 10, 8);
    std::set<std::pair<int, int>> solid = drawn(image, 0);
    EXPECT_FALSE(solid.count({2, 3}));
    for (int y = 4; y <= 12; ++y)
        for (int x = 3; x <= 13; ++x)
            if ((x >= 6 && x <= 10) || (y >= 7 && y <= 9)) {
                ASSERT_TRUE(solid.count({x, y})) << x << "," << y;
            }
    for (auto p : outline) ASSERT_TRUE(solid.count(p)) << "fill covers the outline";
}

}  // namespace
