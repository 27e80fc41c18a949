// Sprite banks: loading every flag, palette tags, pixel codings and geometry.
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "tests/engine/SpriteSupport.h"

namespace {

// Builds sprite banks byte by byte, loads them and checks what the loader and decoder make of
// them: pixels, tables and measured rectangles. The pixel tests wrap one small module in a bank
// and compare its decoded colours, which land in one static buffer, so each result must be checked
// before the next decode. The load tests write the same logical bank under different flags and
// compare the tables as text. The geometry tests use a single 16 x 8 module, so expected
// rectangles can be worked out by hand.
std::vector<uint8_t> argb8888(const std::vector<uint32_t>& colours) {
    Bytes b;
    for (uint32_t c : colours) b.u32(c);
    return b.b;
}
// Indexes 0 to 3 of this palette are K, W, C and T below, so a pixel's expected colour also tells
// which index was decoded. T is the one that isn't opaque.
const std::vector<uint8_t> kFour = argb8888({0xFF000000, 0xFFFFFFFF, 0xFF123456, 0x80ABCDEF});
constexpr uint32_t K = 0xFF000000, W = 0xFFFFFFFF, C = 0xFF123456, T = 0x80ABCDEF;
// What a pixel holds when the data ends before reaching it. The sentinel differs from it, so a
// cleared pixel and an untouched one can be told apart.
constexpr uint32_t kClear = 0x00FF00FF;
constexpr int32_t kSentinel = 0x5A5A5A5A;

struct PixelCase {
    const char* name;
    int32_t format;
    int32_t w, h;
    std::vector<uint8_t> data;
    std::vector<uint32_t> expected;  // w x h pixels; the next one stays untouched
};

class SpritePixelsTest : public SpriteFixture {};

TEST_F(SpritePixelsTest, EveryCodingDecodesItsModuleAndNothingBeyond) {
    // Packed pixels come from the high end of a byte: 0xA5 is 10100101, giving W K W K K W K W,
    // and the ninth pixel is the top bit of 0x80. In the 0x27F1 case the empty run 0x80 still
    // takes its value byte 0x01, so the first pixel is C from 0x02. In the alpha case 0x82 copies
    // indexes 0 and 1, and 0x02 repeats index 2 twice; then alpha 0x80 stands alone, 254 starts a
    // run of two 0x40, and 0x00 ends it.
    const std::vector<PixelCase> cases = {
        {"1 bit, 9 pixels from 2 bytes", sf::kPixels1Bit, 3, 3, {0xA5, 0x80}, {W, K, W, K, K, W, K, W, W}},
        {"2 bits, 6 pixels from 2 bytes", sf::kPixels2Bit, 3, 2, {0x1B, 0xE4}, {K, W, C, T, T, C}},
        {"4 bits, 3 x 3 from 5 bytes", sf::kPixels4Bit, 3, 3, {0x01, 0x23, 0x10, 0x32, 0x11},
         {K, W, C, T, W, K, T, C, W}},
        {"one byte a pixel", sf::kPixels8Bit, 2, 1, {3, 2}, {T, C}},
        {"byte runs: 4 colours, byte 0x35 is 14 of index 1 cut to 4", sf::kPixelsPackedRuns, 2, 2, {0x35},
         {W, W, W, W}},
        {"byte runs: 0x06 is 2 of index 2, 0x03 one of 3", sf::kPixelsPackedRuns, 3, 1, {0x06, 0x03}, {C, C, T}},
        {"0x27F1: 0x80 writes nothing, 0x83 three", sf::kPixelsRle127, 2, 2, {0x80, 0x01, 0x02, 0x83, 0x01},
         {C, W, W, W}},
        {"0x27F1: a run is cut at the module's end", sf::kPixelsRle127, 2, 1, {0xFF, 0x02}, {C, C}},
        {"0x56F2: 0 writes once, -128 one literal", sf::kPixelsRleSigned, 2, 2, {0x00, 1, 0x80, 2, 0x02, 3},
         {W, C, T, T}},
        {"0x56F2: literals stop at the data's end", sf::kPixelsRleSigned, 2, 2, {0x83, 1, 2}, {W, C, kClear, kClear}},
        {"colour and alpha passes", sf::kPixelsAlphaRle, 2, 2, {0x82, 0, 1, 0x02, 2, 0x80, 254, 2, 0x40, 0x00},
         {0x80000000, 0x40FFFFFF, 0x40123456, 0x00123456}},
        {"short data leaves the rest clear", sf::kPixels8Bit, 2, 2, {1, 2}, {W, C, kClear, kClear}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASprite* s = loadBank(imageBank({{c.w, c.h}}, sf::kPalette8888, 4, kFour, c.format, {c.data}));
        ASSERT_EQ(s->moduleCount, 1);
        IntArray* buffer = ASprite::rgbBuffer();
        // The buffer is shared by all decodes, so it is refilled for each case; otherwise pixels
        // left by an earlier case could pass as this one's. 64 ints cover the largest module here,
        // 9 pixels, and the slot after it.
        std::fill(buffer->data(), buffer->data() + 64, kSentinel);
        IntArray* px = s->decodeModuleRGB(0);
        ASSERT_EQ(px, ASprite::s_rgbBuffer);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(argbAt(px, int32_t(i)), c.expected[i]) << i;
        // The slot right behind the module, index 9 for 3 x 3, shows a run or a spare bit written
        // past the end.
        EXPECT_EQ(px->data()[c.expected.size()], kSentinel);
    }
}

TEST_F(SpritePixelsTest, PackedRunsTakeTheirWidthFromTheColourCount) {
    struct Case {
        int32_t colours, bits, mask;
    };
    // The width is the fewest bits that hold the highest index: 255 needs 8, 15 needs 4, 1 needs
    // 1, and a single colour needs none. The rest of the byte is the run length less one.
    for (Case c : {Case{256, 8, 255}, Case{16, 4, 15}, Case{2, 1, 1}, Case{1, 0, 0}}) {
        std::vector<uint8_t> pal(size_t(c.colours) * 4, 0xFF);
        ASprite* s = loadBank(imageBank({{1, 1}}, sf::kPalette8888, c.colours, pal, sf::kPixelsPackedRuns, {{0}}));
        EXPECT_EQ(s->pixelBits, c.bits) << c.colours;
        EXPECT_EQ(s->pixelMask, c.mask) << c.colours;
    }
    // 16 colours: 0x35 is a run of 4 of index 5; 2 colours: 0xFF 128 of index 1.
    std::vector<uint32_t> sixteen(16, 0xFF000000);
    // One colour stands out from fifteen equal ones, so a wrong split of the byte shows. 0x35 has
    // 5 in its low four bits and 3 above them, a run of 3 + 1 that just fills 2 x 2.
    sixteen[5] = 0xFF050505;
    ASprite* s = loadBank(imageBank({{2, 2}}, sf::kPalette8888, 16, argb8888(sixteen), sf::kPixelsPackedRuns, {{0x35}}));
    IntArray* px = s->decodeModuleRGB(0);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(argbAt(px, i), 0xFF050505u);
    // With one index bit, 0xFF leaves 127 above it, so the run is 128 pixels, exactly 16 x 8.
    s = loadBank(imageBank({{16, 8}}, sf::kPalette8888, 2, argb8888({K, W}), sf::kPixelsPackedRuns, {{0xFF}}));
    px = s->decodeModuleRGB(0);
    for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(argbAt(px, i), W) << i;
}

TEST_F(SpritePixelsTest, PaletteTagsConvertTheirEntries) {
    struct Case {
        int32_t tag;
        int32_t entry;
        uint32_t argb;
        bool transparency;
    };
    // 4444 doubles each hex digit: 0x8F00 becomes 88 FF 00 00. The other two only shift their
    // channels up, so full white in 6505 gives F8 FC F8, not FF. In 5515 the top bit is the alpha:
    // 0x7C00 lacks it and is clear red, 0x801F has it and is solid blue. Magenta is the exception
    // in both: 0xF81F and 0x7C1F become 0x00FF00FF.
    const Case cases[] = {
        {sf::kPalette4444, 0x8F00, 0x88FF0000, true},  {sf::kPalette4444, 0xF0F0, 0xFF00FF00, false},
        {sf::kPalette6505, 0xF81F, 0x00FF00FF, true},  {sf::kPalette6505, 0xFFFF, 0xFFF8FCF8, false},
        {sf::kPalette5515, 0x7C00, 0x00F80000, true},  {sf::kPalette5515, 0x801F, 0xFF0000F8, false},
        {sf::kPalette5515, 0x7C1F, 0x00FF00FF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASprite* s = loadBank(imageBank({{1, 1}}, c.tag, 1, Bytes().u16(c.entry).b, sf::kPixels8Bit, {{0}}));
        EXPECT_EQ(argbAt(s->decodeModuleRGB(0), 0), c.argb);
        // An entry that is less than opaque is what marks the bank here; the solid colours leave
        // the mark at 0.
        EXPECT_EQ(s->hasTransparency, c.transparency ? 1 : 0);
    }
    // An unknown tag reads no colour bytes: every colour stays 0.
    ASprite* s = loadBank(imageBank({{1, 1}}, 0x1234, 2, {}, sf::kPixels8Bit, {{1}}));
    // The bank is written without colour bytes, so a loader that skipped some for the unknown tag
    // would misread the pixel section behind them.
    EXPECT_EQ(argbAt(s->decodeModuleRGB(0), 0), 0u);
    // The alpha coding brings translucency of its own.
    s = loadBank(imageBank({{1, 1}}, sf::kPalette8888, 1, argb8888({K}), sf::kPixelsAlphaRle, {{1, 0, 7}}));
    // The palette's only colour is opaque, so the mark can't come from it. The data is a run of
    // one pixel of index 0 followed by its alpha, 7.
    EXPECT_EQ(s->hasTransparency, 1);
}

TEST_F(SpritePixelsTest, UndecodableModulesGiveNoPixels) {
    // An unknown coding and 0xA640 (which has no coding).
    for (int32_t format : {0x1234, int32_t(sf::kPixelsA640)}) {
        ASprite* s = loadBank(imageBank({{1, 1}}, sf::kPalette8888, 1, argb8888({K}), format, {{0}}));
        EXPECT_EQ(s->decodeModuleRGB(0), nullptr) << format;
    }
    // Over 40000 pixels.
    ASprite* s = loadBank(imageBank({{201, 200}}, sf::kPalette8888, 1, argb8888({K}), sf::kPixels8Bit, {{0}}));
    // 201 x 200 is 40200 pixels, just over the limit; the refusal is a null result, not a cut
    // picture.
    EXPECT_EQ(s->decodeModuleRGB(0), nullptr);
    // Image modules without a data byte: an empty image block.
    s = loadBank(imageBank({{2, 2}, {1, 1}}, sf::kPalette8888, 1, argb8888({K}), sf::kPixels8Bit, {{}, {}}));
    ASSERT_NE(s->imageData, nullptr);
    EXPECT_EQ(s->imageData->m_length, 0);
    // Offsets add up the lengths of the modules before, and module 0 has no bytes, so module 1
    // starts at 0 too. An empty block is still a block: decoding gives clear pixels where the
    // cases above give null.
    EXPECT_EQ(s->getModuleDataOffset(1), 0);
    IntArray* pixels = s->decodeModuleRGB(0);
    ASSERT_NE(pixels, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(argbAt(pixels, i), sf::kTransparentARGB) << "nothing to decode";
    // No image block, a palette beyond the bank.
    s = loadBank(imageBank({{1, 1}}, sf::kPalette8888, 1, argb8888({K}), sf::kPixels8Bit, {{0}}));
    // Written straight to the field, because setCurrentPalette would ignore a number the bank
    // lacks.
    s->currentPalette = 3;
    EXPECT_EQ(s->decodeModuleRGB(0), nullptr);
    s->setCurrentPalette(3);  // 1 palette: ignored
    s->setCurrentPalette(0);
    EXPECT_EQ(s->currentPalette, 0);
}

// ---- sections and flags -------------------------------------------------------------

// One logical bank: image 16 x 8, rectangle, arc, triangle, empty box; three
// frames; one animation; a 4-colour image block.
std::vector<uint8_t> logicalBank(uint32_t flags) {
    // These flags change how wide values are stored, not what they are, so every variant must load
    // to the same tables. The same switch has to be passed for every value of its group, or all
    // bytes behind it shift.
    const bool size16 = flags & sf::kFlagModuleSize16, off16 = flags & sf::kFlagOffsets16;
    const bool af16 = flags & sf::kFlagAFrameOffsets16, extra = flags & sf::kFlagExtraRects;
    Bytes b;
    b.u16(0).u32(flags | sf::kFlagImageData);
    b.u16(5);
    b.u8(sf::kTypeImage);
    // Only the image module carries a source position. The 7 and 9 appear in no compared table, so
    // they show that the loader steps over them.
    if (flags & sf::kFlagModuleSourceXY) b.u16(7).u16(9);
    b.val(16, size16).val(8, size16);
    b.u8(sf::kTypeRect).u32(0xFF00FF00).val(4, size16).val(3, size16);
    // Arc and triangle have extra parameters: two for the arc after its size, four for the
    // triangle, which has no size of its own.
    b.u8(sf::kTypeArc).u32(0xFF0000FF).val(10, size16).val(10, size16).u16(30).u16(90);
    b.u8(sf::kTypeTriangle).u32(0xFFFF0000).u16(5).u16(0).u16(0).u16(int32_t(-5));
    b.u8(sf::kTypeEmptyBox).val(2, size16).val(2, size16);
    // Frame-modules.
    const int32_t fm[4][4] = {{0, -8, -4, 0}, {1, 2, 3, 1}, {2, -5, 6, 4}, {0, 0, 0, 2}};
    b.u16(4);
    for (auto& r : fm) b.u8(r[0]).val(r[1], off16).val(r[2], off16).u8(r[3]);
    // Frames: 2 modules from 0, 1 from 2, empty frame.
    if (extra) {
        b.u16(1);
        for (int32_t i = 0; i < 4; ++i) b.val(i, off16);
    }
    b.u16(3);
    const int32_t frames[3][2] = {{2, 0}, {1, 2}, {0, 3}};
    for (auto& f : frames) {
        b.u8(f[0]).u16(f[1]);
        if (extra) b.u8(0);
    }
    if (!(flags & sf::kFlagNoFrameRects)) {
        // What measuring gives: frame 0 (-8, -4)-(8, 6); frame 1 (-5, 6)-(5, 16); frame 2 empty.
        const int32_t rects[12] = {-8, -4, 16, 10, -5, 6, 10, 10, -1, -1, 1, 1};
        for (int32_t v : rects) b.val(v, off16);
    }
    // Each entry is frame, time, x, y and flags. The 0x41 is chosen for its 0x40, which adds 256
    // to the frame number 3 when it is read back.
    b.u16(2).u8(3).u8(2).val(5, af16).val(-3, af16).u8(0x41).u8(1).u8(7).val(-100, af16).val(0, af16).u8(0);
    b.u16(1).u8(2).u16(0);
    b.u16(sf::kPalette8888).u8(1).u8(4).raw(kFour).u16(sf::kPixels8Bit);
    std::vector<uint8_t> pixels(128, 1);
    // Every module gets a length, even those without pixels, since the loader reads one for each.
    // Only the image has data, 128 bytes for 16 x 8 at a byte a pixel.
    for (int32_t m = 0; m < 5; ++m) {
        const std::vector<uint8_t> d = m == 0 ? pixels : std::vector<uint8_t>{};
        if (flags & sf::kFlagDataSize32) b.u32(uint32_t(d.size()));
        else b.u16(int32_t(d.size()));
        b.raw(d);
    }
    return b.b;
}

// Writes a bank's tables as one string, so that two banks compare in one step and a difference can
// be read in the failure. Values are written without their array's element type, so a table kept
// as bytes equals the same one kept as shorts; a missing table reads "null" and differs from an
// empty one.
std::string tablesOf(ASprite* s) {
    std::string out = std::to_string(s->moduleCount) + ";";
    auto add = [&](const char* name, Array* a) {
        out += name;
        out += "=";
        if (a == nullptr) {
            out += "null;";
            return;
        }
        for (int32_t i = 0; i < a->m_length; ++i) {
            int32_t v = a->m_classId == ClassId::ByteArray    ? static_cast<ByteArray*>(a)->data()[i]
                        : a->m_classId == ClassId::ShortArray ? static_cast<ShortArray*>(a)->data()[i]
                                                              : static_cast<IntArray*>(a)->data()[i];
            out += std::to_string(v) + ",";
        }
        out += ";";
    };
    add("w", s->moduleWidths), add("h", s->moduleHeights), add("types", s->moduleTypes);
    add("colors", s->moduleColors), add("params", s->moduleParams), add("pindex", s->moduleParamIndex);
    add("fm", s->fmModules), add("fx", s->fmX), add("fy", s->fmY), add("ff", s->fmFlags);
    add("fc", s->frameModuleCounts), add("f1", s->frameFirstModule);
    // Rectangles go through the getters, which widen stored values, so byte and 16-bit rectangles
    // compare by meaning.
    for (int32_t f = 0; f < s->getFrameCount(); ++f)
        out += "r" + std::to_string(s->getFrameX(f)) + "," + std::to_string(s->getFrameY(f)) + "," +
               std::to_string(s->getFrameWidth(f)) + "," + std::to_string(s->getFrameHeight(f)) + ";";
    add("af", s->aframeFrames), add("at", s->aframeTimes), add("ax", s->aframeX), add("ay", s->aframeY);
    add("afl", s->aframeFlags), add("ac", s->animFrameCounts), add("a1", s->animFirstFrame);
    add("data", s->imageData), add("offsets", s->moduleDataOffsets);
    add("pal", s->palettes ? static_cast<Array*>(s->palettes->data()[0]) : nullptr);
    out += "map" + std::to_string(s->moduleMap);
    return out;
}

class SpriteLoadTest : public SpriteFixture {};

TEST_F(SpriteLoadTest, EveryFlagCombinationLoadsTheSameTables) {
    const std::string plain = tablesOf(loadBank(logicalBank(0)));
    // Pairs of module and first parameter: the arc, module 2, starts at 0 and uses two, so the
    // triangle, module 3, starts at 2. Pinning this and the rectangles keeps the variants from
    // agreeing on a wrong base.
    EXPECT_NE(plain.find("pindex=2,0,3,2,;"), std::string::npos) << plain;
    EXPECT_NE(plain.find("r-8,-4,16,10;r-5,6,10,10;r-1,-1,1,1;"), std::string::npos) << plain;
    const uint32_t variants[] = {
        sf::kFlagModuleSize16,
        sf::kFlagOffsets16,
        sf::kFlagAFrameOffsets16,
        sf::kFlagDataSize32,
        sf::kFlagExtraRects,
        sf::kFlagModuleSourceXY,
        sf::kFlagNoFrameRects,
        sf::kFlagNoFrameRects | sf::kFlagOffsets16,
        sf::kFlagModuleSize16 | sf::kFlagOffsets16 | sf::kFlagAFrameOffsets16 | sf::kFlagDataSize32 |
            sf::kFlagExtraRects | sf::kFlagModuleSourceXY,
    };
    for (uint32_t flags : variants) EXPECT_EQ(tablesOf(loadBank(logicalBank(flags))), plain) << std::hex << flags;
}

TEST_F(SpriteLoadTest, MalformedDataLeavesAnEmptyBank) {
    const std::vector<uint8_t> whole = logicalBank(0);
    // The cuts fall in the flags word, between the first module's width and height, before the
    // triangle's last parameter, and inside the last data length. The last one comes when nearly
    // everything has been read, and the bank must still end up empty.
    for (size_t cut : {size_t(3), size_t(10), size_t(40), whole.size() - 1}) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        ASprite* s = nullptr;
        const std::string log = logOf([&] { s = loadBank(part); });
        EXPECT_NE(log.find("ASprite.load"), std::string::npos) << cut;
        EXPECT_EQ(s->moduleCount, 0) << cut;
        s->paintFrame(nullptr, 0, 0, 0, 0, 0, 0);  // nothing to walk
    }
    // An unknown module type byte.
    ASprite* s = nullptr;
    logOf([&] { s = loadBank(Bytes().u16(0).u32(0).u16(1).u8(7).u8(1).u8(1).u16(0).u16(0).u16(0).u16(0).b); });
    EXPECT_EQ(s->moduleCount, 0);
    // Null data leaves the bank untouched.
    s->load(nullptr, 0, 0, true);
    EXPECT_EQ(s->cacheSlot, -1);
}

TEST_F(SpriteLoadTest, SectionEdgeCases) {
    // No frames with computed rectangles: no frame tables; no modules: no mapping table.
    ASprite* s = loadBank(Bytes().u16(0).u32(sf::kFlagNoFrameRects).u16(1).u8(sf::kTypeEmptyBox).u8(1).u8(1)
                              .u16(0).u16(0).u16(0).u16(0).b);
    EXPECT_EQ(s->frameModuleCounts, nullptr);
    EXPECT_EQ(s->frameRects, nullptr);
    // With a module present and no mapping chosen the map is -1; the bank without modules below
    // has 0 instead.
    EXPECT_EQ(s->moduleMap, -1);
    s = loadBank(Bytes().u16(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(0).b);
    EXPECT_EQ(s->moduleMappings, nullptr);
    EXPECT_EQ(s->moduleMap, 0);
    // 16-bit sizes read back unsigned; byte rectangles: x 0xF0 is -16, width 0xF0 is 240.
    s = loadBank(Bytes().u16(0).u32(sf::kFlagModuleSize16).u16(1).u8(sf::kTypeEmptyBox).u16(0xF000).u16(2)
                     .u16(0).u16(1).u8(0).u16(0).u8(0xF0).u8(2).u8(0xF0).u8(3).u16(0).u16(0).b);
    // Read as signed, 0xF000 would be -4096.
    EXPECT_EQ(s->moduleWidth(0), 0xF000);
    EXPECT_EQ(s->getFrameX(0), -16);
    EXPECT_EQ(s->getFrameWidth(0), 240);
    EXPECT_EQ(s->getFrameHeight(0), 3);
    // Animation frame 259 from the low byte 3 and flags 0x40; 784 from 0xC5 and 0x10.
    s = loadBank(logicalBank(0));
    // The flags' top two bits extend the frame number above its low byte: 0x40 shifted left by 2
    // is 256, plus 3.
    EXPECT_EQ(s->getAnimFrame(0, 0), 259);
    EXPECT_EQ(s->getAFrameTime(0, 0), 2);
    EXPECT_EQ(s->getAFrames(0), 2);
    s->aframeFrames->data()[1] = 0x10;
    // 0xC5 is negative as a byte, so sign bits must not leak into the number. Its top bits 0xC0
    // give 768, plus 16 is 784; the low 5 plays no part.
    s->aframeFlags->data()[1] = int8_t(0xC5);
    EXPECT_EQ(s->getAnimFrame(0, 1), 784);
    EXPECT_EQ(s->getAnimFrame(5, 0), 0);  // beyond the bank
}

TEST_F(SpriteLoadTest, ModuleMappingSets) {
    ASprite* s = loadBank(logicalBank(0));
    // A set starts with each module standing for itself, and pairs of from and to change single
    // entries. The pair for 9 is dropped because the bank has five modules. The second call keeps
    // 1 -> 4 and adds 0 -> 3, giving 3, 4, 2, 3, 4.
    s->setModuleMapping(2, byteArray(Bytes().u16(1).u16(4).u16(9).u16(0).b));  // 1 -> 4; 9 is no module
    s->setModuleMapping(2, byteArray(Bytes().u16(0).u16(3).b));                // applied on top
    auto* set = static_cast<ShortArray*>(s->moduleMappings->data()[2]);
    EXPECT_EQ(std::vector<int16_t>(set->data(), set->data() + 5), (std::vector<int16_t>{3, 4, 2, 3, 4}));
    s->moduleMap = 2;
    EXPECT_EQ(s->mapModule(1), 4);
    EXPECT_EQ(s->mapModule(2), 2);
    s->moduleMap = 5;  // no set
    EXPECT_EQ(s->mapModule(1), -1);
    s->moduleMap = -1;
    EXPECT_EQ(s->mapModule(7), -1);  // beyond the bank
}

// ---- geometry ---------------------------------------------------------------------

class SpriteGeometryTest : public SpriteFixture {
protected:
    // One 16 x 8 image module; frames of frame-modules {module, x, y, flags}.
    ASprite* bank(const std::vector<std::vector<std::array<int32_t, 4>>>& frames) {
        Bytes b;
        b.u16(0).u32(sf::kFlagOffsets16).u16(1).u8(sf::kTypeImage).u8(16).u8(8);
        // Frame-modules of all frames lie in one list whose total comes first. Each frame then
        // stores its count and the running start: frames of 3 and 4 entries start at 0 and 3.
        int32_t n = 0;
        for (auto& f : frames) n += int32_t(f.size());
        b.u16(n);
        for (auto& f : frames)
            for (auto& m : f) b.u8(m[0]).u16(m[1]).u16(m[2]).u8(m[3]);
        b.u16(int32_t(frames.size()));
        int32_t first = 0;
        for (auto& f : frames) {
            b.u8(int32_t(f.size())).u16(first);
            first += int32_t(f.size());
        }
        // The flags promise stored rectangles, four values a frame, so they must be present. Zeros
        // will do, because these tests measure with computeFrameRect.
        for (size_t i = 0; i < frames.size() * 4; ++i) b.u16(0);
        b.u16(0).u16(0);
        return loadBank(b.b);
    }
    std::array<int32_t, 4> rect(ASprite* s, int32_t frame, int32_t flags) {
        IntArray* r = newIntArray(4);
        s->computeFrameRect(r, frame, 0, 0, flags);
        return {r->data()[0], r->data()[1], r->data()[2], r->data()[3]};
    }
};

TEST_F(SpriteGeometryTest, ComputeFrameRect) {
    ASprite* s = bank({{{0, -8, -4, 0}}, {}, {{0, 10, 0, 0}, {0, 0, 20, 4}}});
    using R = std::array<int32_t, 4>;
    EXPECT_EQ(rect(s, 0, 0), (R{-8, -4, 8, 4}));
    // Mirroring changes nothing here because the module lies evenly about x = 0. Flag 4 below
    // swaps the axes, turning 16 x 8 into 8 x 16.
    EXPECT_EQ(rect(s, 0, 1), (R{-8, -4, 8, 4}));
    EXPECT_EQ(rect(s, 0, 4), (R{-4, -8, 4, 8}));
    // Measuring starts with the largest int as left and top and the smallest as right and bottom.
    // A frame that draws nothing, or lies beyond the bank, leaves them so; callers can't subtract
    // them for a size.
    EXPECT_EQ(rect(s, 1, 0), (R{0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000)}));
    EXPECT_EQ(rect(s, 2, 0), (R{0, 0, 26, 36}));   // 16 x 8 at (10, 0); 8 x 16 at (0, 20)
    EXPECT_EQ(rect(s, 9, 0), (R{0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000)}));
    // This is static, shared by all sprites, so a value left set by measuring would carry over
    // into the next call.
    EXPECT_EQ(ASprite::s_measureOnly, 0);
}

TEST_F(SpriteGeometryTest, NestedFrameModuleCounts) {
    // Frame 0: 3 entries, one naming frame 1 (4 entries): 6. Frame 2 names itself.
    ASprite* s = bank({{{0, 0, 0, 0}, {1, 0, 0, 0x10}, {0, 0, 0, 0}},
                       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                       {{2, 0, 0, 0x10}, {0, 0, 0, 0}},
                       {{200, 0, 0, 0x10}}});
    // The nested entry is replaced by its frame's entries, not added to them: 3 - 1 + 4.
    EXPECT_EQ(s->getFrameModuleCount(0), 6);
    EXPECT_EQ(s->getFrameModuleCount(1), 4);
    // Each further depth swaps the entry that names frame 2 for two more, a gain of one, until the
    // depth limit ends it.
    EXPECT_EQ(s->getFrameModuleCount(2), 2 + (ASprite::kMaxNesting - 1));  // stops at the fixed depth
    EXPECT_EQ(s->getFrameModuleCount(3), 1);  // a nested frame beyond the bank counts as itself
    EXPECT_EQ(s->getFModuleX(0, 1), 0);
    EXPECT_EQ(s->getFrameCount(), 4);

    // The nested frame is the byte read signed: 130 names frame -126, none.
    std::vector<std::vector<std::array<int32_t, 4>>> many(131, {{0, 0, 0, 0}});
    many[0] = {{130, 0, 0, 0x10}};
    // Frame 130 exists and has three entries, so reading the byte unsigned would give 3 in place
    // of 1.
    many[130] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    EXPECT_EQ(bank(many)->getFrameModuleCount(0), 1);
}

// 255 nested entries a frame, each naming a frame that does the same: every
// frame is counted once per depth, and the count stops at the largest int.
TEST_F(SpriteGeometryTest, DeepNestingIsCountedOnceAndSaturates) {
    const std::vector<std::array<int32_t, 4>> namesItself(255, {0, 0, 0, 0x10});
    // 255 to the fourth power is already about 4.2 billion, over the largest int of about 2.1
    // billion.
    EXPECT_EQ(bank({namesItself})->getFrameModuleCount(0), INT32_MAX);
    auto naming = [](int32_t frame) { return std::vector<std::array<int32_t, 4>>(255, {frame, 0, 0, 0x10}); };
    ASprite* s = bank({naming(1), naming(2), naming(3), {{0, 0, 0, 0}, {0, 0, 0, 0}}});
    EXPECT_EQ(s->getFrameModuleCount(2), 510);
    EXPECT_EQ(s->getFrameModuleCount(0), 33162750);  // 255 x 255 x 255 x 2
}

// Drawing does not expand a nested entry: it draws the module the entry
// names (module 1 here, which the bank lacks), not the frame.
TEST_F(SpriteGeometryTest, ANestedEntryIsDrawnAsItsModule) {
    ASprite* s = bank({{{1, 0, 0, 0x10}}, {{0, 10, 0, 0}}});
    using R = std::array<int32_t, 4>;
    EXPECT_EQ(rect(s, 0, 0), (R{0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000000), int32_t(0x80000000)}));
    // Frame 1 does have something to measure, which shows that the empty result for frame 0 comes
    // from not expanding the entry.
    EXPECT_EQ(rect(s, 1, 0), (R{10, 0, 26, 8}));
    EXPECT_EQ(s->getFrameModuleCount(0), 1);
}

}  // namespace
