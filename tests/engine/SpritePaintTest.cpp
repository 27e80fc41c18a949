// Sprite painting: transforms at every level, the image caches, shapes and
// banks or indexes that must draw nothing.
#include <algorithm>
#include <iterator>
#include <random>
#include <tuple>

#include "tests/engine/SpriteSupport.h"

namespace {

// 565-exact opaque colours, index 0 the magenta key.
std::vector<uint8_t> palette16() {
    Bytes b;
    b.u32(0x00FF00FF);
    // Red rises by 16 per entry, so the 15 opaque colours stay distinct when red is cut to 5 bits.
    // Entry 1 is 0xFF10F708.
    for (int32_t i = 1; i < 16; ++i) b.u32(0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 8) << 8 | uint32_t(i * 8));
    return b.b;
}

class SpritePaintTest : public SpriteFixture {
protected:
    // A random bank: image modules with their own pixels, one frame of
    // random frame-modules, one animation frame with an offset and flags.
    ASprite* randomBank(std::mt19937& rng) {
        // The fixed seed makes runs repeatable with one toolchain, but the standard leaves the
        // distribution's algorithm open. Another standard library may produce other banks, so
        // nothing may depend on particular picks.
        auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        const int32_t modules = pick(1, 4);
        std::vector<std::pair<int32_t, int32_t>> sizes;
        std::vector<std::vector<uint8_t>> data;
        for (int32_t m = 0; m < modules; ++m) {
            sizes.emplace_back(pick(1, 12), pick(1, 12));
            std::vector<uint8_t> d(size_t(sizes.back().first * sizes.back().second));
            for (auto& v : d) v = uint8_t(pick(0, 15));
            data.push_back(d);
        }
        Bytes b;
        // The two offset flags make the loader read frame and animation offsets as 16 bits, which
        // is why they are written with u16 below. Without the flags they are single bytes, as in
        // the placement test. Flags and field widths have to change together or the rest of the
        // stream is misread.
        b.u16(0).u32(sf::kFlagImageData | sf::kFlagOffsets16 | sf::kFlagAFrameOffsets16);
        b.u16(modules);
        for (auto [w, h] : sizes) b.u8(sf::kTypeImage).u8(w).u8(h);
        const int32_t fms = pick(1, 5);
        b.u16(fms);
        for (int32_t i = 0; i < fms; ++i) b.u8(pick(0, modules - 1)).u16(pick(-30, 30)).u16(pick(-30, 30)).u8(pick(0, 7));
        b.u16(1).u8(fms).u16(0).u16(0).u16(0).u16(0).u16(0);
        b.u16(1).u8(0).u8(1).u16(pick(-20, 20)).u16(pick(-20, 20)).u8(pick(0, 7));
        b.u16(1).u8(1).u16(0);
        b.u16(sf::kPalette8888).u8(1).u8(16).raw(palette16()).u16(sf::kPixels8Bit);
        // Pixel data is stored per module in module order, each block preceded by its byte count.
        // With 8-bit pixels that is width times height.
        for (auto& d : data) b.u16(int32_t(d.size())).raw(d);
        return loadBank(b.b);
    }
    Image* canvas(ASprite* s, int32_t flags) {
        Image* image = mutableImage(kSize, kSize);
        fill(image, kBackground);
        s->paintAFrame(graphicsOn(image), 0, 0, kAnchor, kAnchor, flags, 0, 0);
        return image;
    }
    // Offsets reach at most 30 + 20 and a module adds up to 12, so a drawing stays within 62
    // pixels of the anchor under every transform. With the anchor in the middle, a mapped
    // coordinate also stays inside the image: offsets -100 to 99 flip onto themselves.
    static constexpr int32_t kSize = 200, kAnchor = 100;
    // In 565 this colour has a red of 1, while the bank's opaque colours have even reds from 2 to
    // 30. No drawn pixel can be mistaken for background.
    static constexpr uint16_t kBackground = 0x0841;
};

TEST_F(SpritePaintTest, EveryTransformIsTheUntransformedDrawingMapped) {
    std::mt19937 rng(1234);
    ASprite::initModuleCache(0, 300);
    for (int32_t round = 0; round < 40; ++round) {
        ASprite* s = randomBank(rng);
        if (round % 2) s->allocImageCache(0);  // drawRegion of cached images; else transformRGB
        Image* plain = canvas(s, 0);
        // An empty drawing would match under any transform and prove nothing.
        ASSERT_GT(countNot(plain, kBackground), 0);
        for (int32_t t = 1; t < 8; ++t) {
            SCOPED_TRACE(testing::Message() << "round " << round << " flags " << t);
            Image* drawn = canvas(s, t);
            int32_t mismatches = 0;
            for (int32_t y = 0; y < kSize; ++y) {
                for (int32_t x = 0; x < kSize; ++x) {
                    // The mapping works on whole pixels, so a flip sends offset 0 to -1, not to
                    // itself. The flips come first and the turn last, as the flags combine. With
                    // flags 5, offset (3, 1) becomes (-4, 1) by the flip and then (-2, -4) by the
                    // turn.
                    int32_t px = x - kAnchor, py = y - kAnchor;
                    if (t & 1) px = -px - 1;
                    if (t & 2) py = -py - 1;
                    if (t & 4) {
                        const int32_t k = px;
                        px = -py - 1;
                        py = k;
                    }
                    mismatches += pixel(plain, x, y) != pixel(drawn, px + kAnchor, py + kAnchor);
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST_F(SpritePaintTest, PlacementOfFlippedAndTurnedFrameModules) {
    // One 16 x 8 module at offset (10, 0); the box it lands in per flags.
    Bytes b;
    b.u16(0).u32(sf::kFlagImageData).u16(1).u8(sf::kTypeImage).u8(16).u8(8).u16(1).u8(0).u8(10).u8(0).u8(0);
    b.u16(1).u8(1).u16(0).u8(0).u8(0).u8(0).u8(0).u16(0).u16(0);
    // Colour 0 is opaque white here, so the 128 zero bytes make a solid block.
    b.u16(sf::kPalette8888).u8(1).u8(1).u32(0xFFFFFFFF).u16(sf::kPixels8Bit).u16(128).raw(std::vector<uint8_t>(128, 0));
    ASprite* s = loadBank(b.b);
    struct Case {
        int32_t flags, left, top, right, bottom;
    };
    // The offset is transformed along with the module. Flipped, the left edge is 100 - 10 - 16 =
    // 74. Turned, the 8 rows become the columns 92 to 99, and the horizontal offset 10 becomes a
    // vertical one: 50 + 10 = 60. Right and bottom are exclusive.
    for (Case c : {Case{0, 110, 50, 126, 58}, Case{1, 74, 50, 90, 58}, Case{4, 92, 60, 100, 76}}) {
        Image* image = mutableImage(200, 200);
        s->paintFrame(graphicsOn(image), 0, 100, 50, c.flags, 0, 0);
        EXPECT_EQ(countNot(image, 0), (c.right - c.left) * (c.bottom - c.top)) << c.flags;
        EXPECT_EQ(pixel(image, c.left, c.top), 0xFFFF) << c.flags;
        EXPECT_EQ(pixel(image, c.right - 1, c.bottom - 1), 0xFFFF) << c.flags;
    }
}

TEST_F(SpritePaintTest, DrawRegionWithTheMidpTransformEqualsTransformRGB) {
    std::mt19937 rng(99);
    for (int32_t t = 0; t < 8; ++t) {
        // Unequal sides make a mix-up of width and height visible under the turning flags.
        const int32_t w = 7, h = 4;
        IntArray* src = newIntArray(w * h);
        // The mask keeps just the bits a 565 pixel can hold, so neither drawing path can differ by
        // rounding.
        for (int32_t i = 0; i < w * h; ++i) src->data()[i] = int32_t(0xFF000000u | (rng() & 0xF8FCF8u));
        Image* img = Image::createRGBImage(src, w, h, false);
        Image* a = mutableImage(16, 16);
        graphicsOn(a)->drawRegion(img, 0, 0, w, h, ASprite::s_toMidpTransform[t], 2, 3, 0);
        const bool turn = t & 4;
        // transformRGB takes the size of the result, not of the source. For a turn the 7 x 4
        // source is therefore announced as 4 x 7, and drawRGB below uses the same width as its
        // scan length.
        IntArray* out = ASprite::transformRGB(src, turn ? h : w, turn ? w : h, t);
        ASSERT_NE(out, nullptr);
        Image* b = mutableImage(16, 16);
        graphicsOn(b)->drawRGB(out, 0, turn ? h : w, 2, 3, turn ? h : w, turn ? w : h, false);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(pixel(a, x, y), pixel(b, x, y)) << t << " " << x << "," << y;
    }
}

TEST_F(SpritePaintTest, CacheRingEvictsTheOldestAndUnloadingClearsItsEntries) {
    // One module more than the ring's 300 entries, so that the last one has to push out an earlier
    // image.
    std::vector<std::pair<int32_t, int32_t>> sizes(301, {1, 1});
    std::vector<std::vector<uint8_t>> data(301, std::vector<uint8_t>{1});
    ASprite* s = loadBank(imageBank(sizes, sf::kPalette8888, 2, Bytes().u32(0xFF000000).u32(0xFFFFFFFF).b,
                                    sf::kPixels8Bit, data));
    ASprite::initModuleCache(0, 300);
    s->allocImageCache(0);
    Graphics* g = graphicsOn(mutableImage(4, 4));
    for (int32_t m = 0; m < 300; ++m) s->paintModule(g, m, 0, 0, 0);
    EXPECT_NE(s->cachedImage(0), nullptr);
    s->paintModule(g, 300, 0, 0, 0);  // the 301st takes entry 0
    EXPECT_EQ(s->cachedImage(0), nullptr);
    EXPECT_NE(s->cachedImage(300), nullptr);
    EXPECT_NE(s->cachedImage(1), nullptr);
    // The ring position has moved on to entry 1, so the rebuilt module 0 does not return to entry
    // 0 but displaces module 1.
    s->paintModule(g, 0, 0, 0, 0);  // built again, evicting module 1
    EXPECT_NE(s->cachedImage(0), nullptr);
    EXPECT_EQ(s->cachedImage(1), nullptr);
    auto* keys = static_cast<ShortArray*>(ASprite::s_cacheKeys->data()[0]);
    // The key of module 0 in palette 0 is 0, which is why a free entry is marked with -1.
    EXPECT_EQ(keys->data()[1], 0);
    // By now all 300 entries belong to this bank, so releasing it must empty the whole ring, both
    // the owners and the keys.
    s->freeImages();
    auto* owners = static_cast<ObjectArray*>(ASprite::s_cacheImages->data()[0]);
    for (int32_t e = 0; e < 300; ++e) {
        ASSERT_EQ(owners->data()[e], nullptr) << e;
        ASSERT_EQ(keys->data()[e], -1) << e;
    }
    s->paintModule(g, 0, 0, 0, 0);  // a released bank draws nothing
    // Eager building: palette 1 shares palette 0's Images.
    ASprite* two = loadBank(imageBank({{1, 1}}, sf::kPalette8888, 1, Bytes().u32(0xFFFFFFFF).b, sf::kPixels8Bit, {{0}}));
    // The bank is written with one palette; the count is raised by hand so that there is a second
    // row to build.
    two->paletteCount = 2;
    two->buildModuleImage(0, 0, -1, -1);
    // The last argument names the palette whose images are taken over, here 0. The -1 in the call
    // before it makes palette 0 build its own.
    two->buildModuleImage(1, 0, -1, 0);
    auto row = [&](int32_t p) { return static_cast<ObjectArray*>(two->imageCache->data()[p])->data()[0]; };
    EXPECT_NE(row(0), nullptr);
    EXPECT_EQ(row(1), row(0));
}

TEST_F(SpritePaintTest, BanksBeyondTheRingKeysDrawWithoutCaching) {
    // 1024 modules still fit a key; with 1025, module 1024 would alias
    // module 0 of the next palette, so nothing of the bank is registered.
    ASprite::initModuleCache(0, 300);
    for (int32_t count : {1024, 1025}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<int32_t, int32_t>> sizes(size_t(count), {2, 2});
        std::vector<std::vector<uint8_t>> data(size_t(count), std::vector<uint8_t>(4, 1));
        ASprite* s = loadBank(imageBank(sizes, sf::kPalette8888, 2, Bytes().u32(0xFF000000).u32(0xFFFFFFFF).b,
                                        sf::kPixels8Bit, data));
        ASSERT_EQ(s->moduleCount, count);
        s->allocImageCache(0);
        Image* image = mutableImage(8, 8);
        Graphics* g = graphicsOn(image);
        s->paintModule(g, 0, 0, 0, 0);
        s->paintModule(g, count - 1, 4, 4, 0);
        // Two modules of 2 x 2 white pixels at separate places give 8, so going without the cache
        // must not cost any drawing.
        EXPECT_EQ(countNot(image, 0), 8);  // drawn either way
        const bool cached = count <= 1024;
        EXPECT_EQ(s->cachedImage(0) != nullptr, cached);
        EXPECT_EQ(s->cachedImage(count - 1) != nullptr, cached);
        auto* keys = static_cast<ShortArray*>(ASprite::s_cacheKeys->data()[0]);
        // The keys are counted directly because a bank that is too large must leave no entry
        // behind, not even for module 0, whose own key would fit.
        EXPECT_EQ(std::count_if(keys->data(), keys->data() + 300, [](int16_t k) { return k != -1; }), cached ? 2 : 0);
        // This empties the ring for the next round; the two keys of the first bank would otherwise
        // spoil the expected count of 0.
        s->freeImages();
    }
}

TEST_F(SpritePaintTest, ShapeModules) {
    // Filled rectangles: alpha 0x80 blends, 0 and 255 are opaque; an arc;
    // a triangle that follows the flip.
    Bytes b;
    b.u16(0).u32(0).u16(5);
    b.u8(sf::kTypeFillRect).u32(0x80FF0000).u8(4).u8(4);
    b.u8(sf::kTypeFillRect).u32(0x00FF0000).u8(4).u8(4);
    b.u8(sf::kTypeFillRect).u32(0xFFFF0000).u8(4).u8(4);
    // The four values are two corner offsets, (8, 0) and (0, 8), with the module's origin as the
    // third corner.
    b.u8(sf::kTypeFillTriangle).u32(0xFFFFFFFF).u16(8).u16(0).u16(0).u16(8);
    b.u8(sf::kTypeRect).u32(0xFF00FF00).u8(3).u8(3);
    b.u16(0).u16(0).u16(0).u16(0);
    ASprite* s = loadBank(b.b);
    Image* image = mutableImage(40, 40);
    Graphics* g = graphicsOn(image);
    s->paintModule(g, 0, 0, 0, 0);
    s->paintModule(g, 1, 10, 0, 0);
    s->paintModule(g, 2, 20, 0, 0);
    const uint16_t translucent = pixel(image, 1, 1);
    // Half-transparent red over the black image must give neither full red nor black.
    EXPECT_NE(translucent, 0xF800);
    EXPECT_NE(translucent, 0);
    EXPECT_EQ(pixel(image, 11, 1), 0xF800);
    EXPECT_EQ(pixel(image, 21, 1), 0xF800);
    EXPECT_EQ(g->getClipWidth(), 40);  // the translucent fill restored the clip
    // The triangle (0,0) (8,0) (0,8) drawn at (20, 20) flipped lies left of x = 20.
    s->paintModule(g, 3, 20, 20, 1);
    // Flipped, the corners are (20, 20), (12, 20) and (20, 28). Pixel (17, 21) lies inside, while
    // (23, 21) would be lit if the flip were ignored.
    EXPECT_EQ(pixel(image, 17, 21), 0xFFFF);
    EXPECT_EQ(pixel(image, 23, 21), 0);
    s->paintModule(g, 4, 30, 30, 0);
    EXPECT_EQ(pixel(image, 30, 30), 0x07E0);
    // The outline's corner is drawn, but the middle of the 3 x 3 box stays empty.
    EXPECT_EQ(pixel(image, 31, 31), 0);
}

TEST_F(SpritePaintTest, FlippedAndTurnedArcsAreTheUnflippedArcMapped) {
    // Arcs and filled arcs in odd-sized boxes, so the ellipse's centre is a
    // pixel; sweeps that end at 360, wrap past it, run clockwise or all round.
    struct Arc {
        int32_t start, arc, w, h;
    };
    const Arc arcs[] = {{0, 90, 21, 15}, {90, 180, 15, 21}, {270, 180, 17, 17},
                        {0, -90, 21, 15}, {180, 90, 19, 19}, {0, 360, 13, 19}};
    Bytes b;
    // Each arc gives two modules, first the outline and then the filled shape, so module m belongs
    // to arc m / 2.
    b.u16(0).u32(0).u16(2 * int32_t(std::size(arcs)));
    for (const Arc& a : arcs)
        for (uint8_t type : {sf::kTypeArc, sf::kTypeFillArc})
            b.u8(type).u32(0xFFFFFFFF).u8(a.w).u8(a.h).u16(a.start).u16(a.arc);
    b.u16(0).u16(0).u16(0).u16(0);
    ASprite* s = loadBank(b.b);
    constexpr int32_t kBox = 30;
    for (int32_t m = 0; m < 2 * int32_t(std::size(arcs)); ++m) {
        const Arc& a = arcs[m / 2];
        Image* plain = mutableImage(kBox, kBox);
        s->paintModule(graphicsOn(plain), m, 0, 0, 0);
        ASSERT_GT(countNot(plain, 0), 0) << m;
        // Offsets from the centre of the plain box, mapped as the flags map them.
        const bool square = a.w == a.h;
        for (int32_t t = 1; t < 8; ++t) {
            if ((t & 4) && !square) continue;  // the ellipse walk is exact under a turn only for circles
            SCOPED_TRACE(testing::Message() << "module " << m << " flags " << t);
            Image* drawn = mutableImage(kBox, kBox);
            s->paintModule(graphicsOn(drawn), m, 0, 0, t);
            // The box size is odd, so the centre is a pixel and a flip simply negates the offset,
            // without the extra -1 needed around a pixel edge. For width 21 the centre is 10 and
            // column 0 maps to 20.
            const int32_t c = a.w / 2;
            int32_t mismatches = 0;
            for (int32_t y = 0; y <= 2 * (a.h / 2); ++y) {
                for (int32_t x = 0; x <= 2 * c; ++x) {
                    int32_t dx = x - c, dy = y - a.h / 2;
                    if (t & 1) dx = -dx;
                    if (t & 2) dy = -dy;
                    // The pair is built from the old values before tie assigns them, so dx is not
                    // overwritten before it has been read.
                    if (t & 4) std::tie(dx, dy) = std::pair{-dy, dx};
                    mismatches += pixel(plain, x, y) != pixel(drawn, dx + c, dy + a.h / 2);
                }
            }
            EXPECT_EQ(mismatches, 0);
            // The loop looks only at the arc's box. Equal totals also rule out pixels drawn
            // outside it.
            EXPECT_EQ(countNot(drawn, 0), countNot(plain, 0));
        }
    }
}

TEST_F(SpritePaintTest, NothingIsDrawnForMissingTablesOrIndexesBeyondTheBank) {
    Image* image = mutableImage(64, 64);
    Graphics* g = graphicsOn(image);
    // No modules at all: moduleMap stays 0 with no sets.
    ASprite* empty = loadBank(Bytes().u16(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(0).b);
    empty->paintFrame(g, 0, 10, 10, 0, 0, 0);
    empty->paintModule(g, 0, 10, 10, 0);
    empty->paintAFrame(g, 0, 0, 10, 10, 0, 0, 0);
    ASprite* s = loadBank(imageBank({{4, 4}}, sf::kPalette8888, 1, Bytes().u32(0xFFFFFFFF).b, sf::kPixels8Bit,
                                    {std::vector<uint8_t>(16, 0)}));
    s->paintModule(g, 1, 0, 0, 0);    // beyond the bank
    s->paintModule(g, -1, 0, 0, 0);
    s->paintFrame(g, 3, 0, 0, 0, 0, 0);
    s->moduleMap = 4;  // a set that was never made
    s->paintModule(g, 0, 0, 0, 0);
    EXPECT_EQ(countNot(image, 0), 0);
    s->moduleMap = -1;
    s->paintModule(g, 0, 0, 0, 0);
    // The same call draws its 16 pixels once the module map is off again, which shows that the
    // blank result above came from the absent set and not from the bank.
    EXPECT_EQ(countNot(image, 0), 16);
}

}  // namespace

namespace {

class SpriteScratchTest : public SpriteFixture {};

// A cached image is built from its own pixels only: translucent pixels left
// in the scratch buffer by a larger module do not change its pixel type.
TEST_F(SpriteScratchTest, CachedImagesIgnoreStaleScratchPixels) {
    // Module 0 has 16 half-transparent pixels and module 1 a single opaque one. Decoding the
    // second after the first overwrites one pixel of the scratch buffer and leaves 15 translucent
    // ones behind it.
    ASprite* s = loadBank(imageBank({{4, 4}, {1, 1}}, sf::kPalette8888, 2, Bytes().u32(0x80FFFFFF).u32(0xFFFF0000).b,
                                    sf::kPixels8Bit, {std::vector<uint8_t>(16, 0), {1}}));
    ASprite::initModuleCache(0, 300);
    s->allocImageCache(0);
    ASSERT_NE(s->decodeModuleRGB(0), nullptr);  // translucent pixels in the scratch buffer
    s->paintModule(graphicsOn(mutableImage(4, 4)), 1, 0, 0, 0);
    ASSERT_NE(s->cachedImage(1), nullptr);
    // A scan for alpha running over the whole buffer would meet those leftovers and choose
    // ARGB4444 for an opaque image.
    EXPECT_NE(s->cachedImage(1)->m_pixelType, ImagePixelType::ARGB4444);
}

}  // namespace
