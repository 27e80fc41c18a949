// Sprite fonts: the character map, measuring and drawing with escapes,
// wrapping into the line table, pages with reveal, and the number and font
// drawing of the game.
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "runtime/ObjectManager.h"
#include "tests/engine/FontSupport.h"
#include "tests/engine/SpriteSupport.h"

namespace {

using namespace font_test;
using G = cGameEngine;

// The expected numbers in these tests rest on the test font's advances: 'a' 3, 'b' 4, 'c' 5, space
// 2 and the fallback glyph 7. The last column of an advance is blank, so "abc" is 12 wide but
// shows 2, 3 and 4 lit columns with gaps between. Bold adds one pixel to a glyph's advance and to
// its ink. Changing a glyph in the font support code therefore shifts expectations throughout this
// suite.
class SpriteFontTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        font = loadFont();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // with a font that did not load completely.
        ASSERT_EQ(font->getFrameCount(), kFrameCount);
    }
    static String* str(const std::string& text) {
        String* s = newObject<String>();
        std::u16string units;
        // The cast through uint8_t keeps bytes above 0x7F from being sign-extended where char is
        // signed. The palette code "\xff" must arrive as unit 0x00FF, that is 255, and not as
        // 0xFFFF.
        for (char c : text) units += char16_t(uint8_t(c));
        s->initFromBuffer(units.data(), int32_t(units.size()));
        return s;
    }
    // The lines of a table as (end, width, style) triples.
    static std::vector<std::vector<int32_t>> linesOf(ShortArray* table) {
        std::vector<std::vector<int32_t>> out;
        // Entry 0 holds the line count and line k occupies entries 3k + 1 to 3k + 3, so a table of
        // n lines needs 1 + 3n shorts. An end is an index into the text, one past the line's last
        // character.
        for (int32_t k = 0; k < table->data()[0]; ++k)
            out.push_back({table->data()[3 * k + 1], table->data()[3 * k + 2], table->data()[3 * k + 3]});
        return out;
    }
    ASprite* font = nullptr;
};

TEST_F(SpriteFontTest, CharacterMapBucketsGroupsAndFallback) {
    struct Case {
        const char* label;
        std::vector<int32_t> map;  // empty: no map at all
        std::vector<std::pair<int32_t, int32_t>> frames;  // character, frame
        int32_t spaceWidth;
    };
    // A map starts with its bucket count, followed by one (character, frame) pair per bucket.
    // Optional groups come next: a bucket index, a pair count and that many pairs. In the "one
    // bucket" map, 'a' is the first pair of bucket 0 and the group "0, 2" adds 'b' and 'c' to it.
    // A character not found gives frame 1 while there is a usable map, and frame 0 when there is
    // none.
    const Case cases[] = {
        {"first pairs and a group", charMap(),
         {{' ', 5}, {'a', 2}, {'b', 3}, {'c', 4}, {'_', 6}, {'W', 7}, {'e', 1}, {'A', 1}, {0x263A, 1}}, 2},
        {"one bucket", {1, 'a', 2, 0, 2, 'b', 3, 'c', 4}, {{'a', 2}, {'b', 3}, {'c', 4}, {'d', 1}, {' ', 1}}, 7},
        {"two groups for one bucket keep both", {1, 'a', 2, 0, 1, 'b', 3, 0, 1, 'c', 4}, {{'a', 2}, {'b', 3}, {'c', 4}}, 7},
        {"a group for a bucket that does not exist", {2, 'b', 3, 'a', 2, 5, 1, 'c', 4}, {{'a', 2}, {'b', 3}, {'c', 1}}, 7},
        {"a group running past the map", {2, 'b', 3, 'a', 2, 1, 3, 'c', 4}, {{'a', 2}, {'c', 1}}, 7},
        {"fewer pairs than buckets", {3, 'a', 2}, {{'a', 0}, {'b', 0}}, 0},
        {"no map", {}, {{'a', 0}, {' ', 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        font->setCharMap(c.map.empty() ? nullptr : shortArray(c.map));
        app->m_objectManager->gc(GcFlags::kForced);  // the buckets live through the font alone
        for (auto [ch, frame] : c.frames) EXPECT_EQ(font->getCharFrame(ch), frame) << ch;
        // The vertical metrics are the same in every case, even with no map. The space width does
        // depend on the map: a mapped space gives 2, an unmapped one takes the fallback glyph's 7,
        // and without a usable map it is 0.
        EXPECT_EQ(font->topOffset, kTop);
        EXPECT_EQ(font->lineHeight, kLineHeight);
        EXPECT_EQ(font->lineSpacing, kLineSpacing);
        EXPECT_EQ(font->spaceWidth, c.spaceWidth);
    }
    // A map of another array kind is no map.
    font->setCharMap(newIntArray(3));
    EXPECT_EQ(font->getCharFrame('a'), 0);
}

TEST_F(SpriteFontTest, MeasureCountsBoldAndSkipsEscapes) {
    struct Case {
        std::string text;
        int32_t width, height;
    };
    // Literals such as "\x02\x63" "a" are split on purpose. A hex escape in C++ swallows all hex
    // digits that follow, and 'a', 'b' and 'c' are hex digits, so joined up they would become part
    // of the escape.
    const Case cases[] = {
        {"abc", 12, 10},
        {"a\\^b\\^c", 13, 10},     // only b bold: one pixel more
        {"\\^abc", 15, 10},
        {"a b", 9, 10},
        {"ab\nabc\nc", 12, 10 + 2 * kPitch},
        {"\\1a\\_b\\9", 7, 10},    // palette, underline and unknown palette escapes take no room
        {"\x01\x05" "a", 3, 10},   // code 1 and its palette
        {"e", 7, 10},              // missing: the fallback glyph
        {"\x02\x08", 6, 10},       // an inline frame
        {"\x02\x63" "a", 3, 10},   // a frame beyond the bank takes no room
        {"\x03\x1f" "a", 3, 10},   // other control codes
        {"", 0, 10},
    };
    for (const Case& c : cases) {
        // The results come back in the statics s_textWidth and s_textHeight. The width is that of
        // the widest line: "ab\nabc\nc" has lines of 7, 12 and 5 and gives 12. An empty text still
        // has the height of one line.
        font->measureText(str(c.text), nullptr);
        EXPECT_EQ(ASprite::s_textWidth, c.width) << c.text;
        EXPECT_EQ(ASprite::s_textHeight, c.height) << c.text;
    }
    // The range, and a char array.
    ASprite::s_subStart = 1;
    ASprite::s_subEnd = 3;
    font->measureText(str("abca"), nullptr);
    EXPECT_EQ(ASprite::s_textWidth, 9);
    // The range is static and outlives the call, so it goes back to -1, meaning the whole text,
    // before the next measurement. Otherwise the two-character array below would be measured from
    // index 1.
    ASprite::s_subStart = ASprite::s_subEnd = -1;
    CharArray* chars = newCharArray(2);
    chars->data()[0] = u'c';
    chars->data()[1] = u'c';
    font->measureText(nullptr, chars);
    EXPECT_EQ(ASprite::s_textWidth, 10);
    // With neither a string nor an array the call leaves the previous result standing, hence still
    // the 10 of "cc".
    font->measureText(nullptr, nullptr);
    EXPECT_EQ(ASprite::s_textWidth, 10);
}

TEST_F(SpriteFontTest, DrawStringEscapesPalettesAndGlyphs) {
    struct Case {
        const char* label;
        std::string text;
        bool keep;
        std::string glyphRow, underlineRow;  // from column 0, trailing background dropped
        int32_t paletteAfter;
    };
    // In the palette case 'a' is drawn white, 'b' red and 'c' green. The escape for palette 3 is
    // ignored, so the last 'a' stays green and the font ends on palette 2. The same kind of escape
    // with keep set ends on palette 0, the one the font had before the call.
    const Case cases[] = {
        {"plain", "abc", false, ".ww.www.wwww", "", 0},
        {"only b bold", "a\\^b\\^c", false, ".ww.wwww.wwww", "", 0},
        {"palettes; 3 is beyond the font", "a\\1b\\2c\\3a", false, ".ww.rrr.gggg.gg", "", 2},
        {"code 1 selects, 255 returns to the saved palette", "\x01\x01" "a\x01\xff" "b", true, ".rr.www", "", 0},
        {"keep restores the palette", "a\\1b", true, ".ww.rrr", "", 0},
        {"missing character", "e", false, ".wwwwww", "", 0},
        {"inline frame", "a\x02\x08" "a", false, ".ww.wwwww.ww", "", 0},
        {"inline frame beyond the bank", "a\x02\x63" "a", false, ".ww.ww", "", 0},
        {"underline under glyphs and spaces", "\\_a b", false, ".ww...www", ".wwwwwwww", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The font is shared by the cases, and a call without keep leaves its last palette
        // selected, so the state is reset before each drawing.
        font->setCurrentPalette(0);
        font->underline = font->bold = false;
        Image* image = Image::createImage(40, 20);
        font->drawString(newObject<Graphics>(image), str(c.text), nullptr, 1, 1, 0, c.keep);
        // The text is drawn at (1, 1), which leaves column 0 as background and explains the
        // leading dot of the expected rows. Row 3 of the glyph box cuts through the glyphs.
        EXPECT_EQ(trimmed(rowText(image, 1 + 3)), c.glyphRow);
        EXPECT_EQ(trimmed(rowText(image, 1 + kUnderlineRow)), c.underlineRow);
        // The first row below the glyphs must stay empty, also in the underline case.
        EXPECT_EQ(trimmed(rowText(image, 1 + kGlyphRows)), "");
        EXPECT_EQ(font->currentPalette, c.paletteAfter);
    }
}

TEST_F(SpriteFontTest, DrawStringAnchorsAndNewlines) {
    struct Case {
        int32_t anchor, left, top;
    };
    // "abc\nab" is 12 wide and 23 high; drawn at (30, 30).
    for (Case c : {Case{0, 30, 30}, Case{4 | 16, 30, 30}, Case{8 | 32, 18, 7}, Case{1 | 2, 24, 19}, Case{1 | 32, 24, 7}}) {
        Image* image = Image::createImage(60, 60);
        font->drawStringAt(newObject<Graphics>(image), str("abc\nab"), 30, 30, c.anchor, false);
        EXPECT_EQ(rowText(image, c.top + 3, c.left - 1, c.left + 13), ".ww.www.wwww..") << c.anchor;
        // The anchor moves the text as one block: the shorter second line starts at the same left
        // edge as the first, even when anchored right. drawPage differs here and aligns each line
        // by itself.
        EXPECT_EQ(rowText(image, c.top + kPitch + 3, c.left - 1, c.left + 13), ".ww.www.......") << c.anchor;
        EXPECT_EQ(trimmed(rowText(image, c.top - 1)), "") << c.anchor;
    }
}

TEST_F(SpriteFontTest, WrapTextLineTables) {
    struct Case {
        const char* label;
        std::string text;
        int32_t width;
        std::vector<std::vector<int32_t>> lines;  // end, width, style
        int32_t palette = 0;
        bool underline = false;
    };
    // A space at a break belongs to the line it ends, but its width is not counted: "aaa " ends at
    // 4 and is 9 wide. A newline is left out, so "a a" ends at 3 and the next line starts at 4.
    // The style is what is in force at the start of a line: the palette in the low bits, 0x1000
    // for bold and 0x2000 for underline. An escape inside a line thus shows up first in the style
    // of the following line, as in "a\1b b".
    const Case cases[] = {
        {"break at the space after aaa", "aaa bbb", 15, {{4, 9, 0}, {7, 12, 0}}},
        {"a long word after a newline stays whole", "a a\ncccc", 10, {{3, 8, 0}, {8, 20, 0}}},
        {"bold measured", "a\\^b\\^c", 13, {{7, 13, 0}}},
        {"bold carried to the next line", "\\^aa aa", 12, {{5, 8, 0}, {7, 8, 0x1000}}},
        {"palette escape carried to the next line", "a\\1b b", 8, {{5, 7, 0}, {6, 4, 1}}},
        {"spaces at the break are not counted", "aa   bb", 7, {{5, 6, 0}, {7, 8, 0}}},
        {"several breaks", "aa bb cc", 12, {{3, 6, 0}, {6, 8, 0}, {8, 10, 0}}},
        {"one word wider than the width", "cccccc", 5, {{6, 30, 0}}},
        {"inline frames, one beyond the bank", "a\x02\x08 a\x02\x63" "a", 100, {{8, 17, 0}}},
        {"empty", "", 10, {{0, 0, 0}}},
        {"the font's palette and underline start the style", "ab", 100, {{2, 7, 0x2002}}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        font->currentPalette = c.palette;
        font->underline = c.underline;
        ShortArray* table = font->wrapText(str(c.text), c.width);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(linesOf(table), c.lines);
        EXPECT_EQ(font->currentPalette, c.palette) << "wrapping leaves the font as it was";
        EXPECT_EQ(font->underline, c.underline);
    }
}

TEST_F(SpriteFontTest, FortyLinesGrowTheLineTableAndAllDraw) {
    // A short text first makes the buffer at its initial size. The guard array is then allocated
    // after it, and the long text below has to outgrow it: 40 lines need 1 + 3 * 40 = 121 shorts.
    font->wrapText(str("a"), 50);
    ASSERT_EQ(ASprite::s_wrapBuffer->m_length, ASprite::kWrapBufferSize);
    // The array made right after the 100-short table must stay untouched.
    ShortArray* guard = newShortArray(64);
    for (int32_t i = 0; i < 64; ++i) guard->data()[i] = 0x5A5A;
    // 20 lines ended by newlines, then 20 broken at spaces.
    std::string text;
    for (int32_t k = 0; k < 20; ++k) text += "ab\n";
    for (int32_t k = 0; k < 20; ++k) text += k < 19 ? "ab " : "ab";
    // Width 8 holds one "ab" of 7 but not two with a space between, which take 16. This forces a
    // break at each space.
    ShortArray* table = font->wrapText(str(text), 8);
    ASSERT_NE(table, nullptr);
    // The returned table is the static buffer itself, also after growing, so s_wrapBuffer must
    // have been replaced by the larger array.
    EXPECT_EQ(table, ASprite::s_wrapBuffer);
    ASSERT_EQ(table->data()[0], 40);
    ASSERT_GE(table->m_length, 1 + 3 * 40);
    for (int32_t k = 0; k < 40; ++k) {
        const int32_t end = k < 20 ? 3 * k + 2 : k < 39 ? 3 * k + 3 : int32_t(text.size());
        EXPECT_EQ(table->data()[3 * k + 1], end) << k;
        EXPECT_EQ(table->data()[3 * k + 2], 7) << k;
    }
    for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(guard->data()[i], 0x5A5A) << i;
    Image* image = Image::createImage(20, 40 * kPitch);
    font->drawPage(newObject<Graphics>(image), str(text), table, 1, 0, 0, -1, 0, -1);
    for (int32_t k = 0; k < 40; ++k) EXPECT_EQ(trimmed(rowText(image, k * kPitch + 3)), ".ww.www") << k;
}

TEST_F(SpriteFontTest, DrawPageRevealPalettesAndAnchors) {
    // "aaa bbb ccc" at width 14: lines [0, 4), [4, 8), [8, 11).
    String* text = str("aaa bbb ccc");
    ShortArray* lines = font->wrapText(text, 14);
    ASSERT_EQ(linesOf(lines), (std::vector<std::vector<int32_t>>{{4, 9, 0}, {8, 12, 0}, {11, 15, 0}}));
    struct Case {
        const char* label;
        int32_t first, count, reveal;
        std::vector<std::string> rows;  // glyph rows of the shown lines
    };
    const Case cases[] = {
        {"whole page", 0, -1, -1, {".ww.ww.ww", ".www.www.www", ".wwww.wwww.wwww"}},
        {"reveal 5 from character 4 runs into the next line", 1, -1, 5, {".www.www.www", ".wwww", ""}},
        {"reveal 0 shows nothing", 1, 2, 0, {"", "", ""}},
        {"count cut to the lines there are", 2, 5, -1, {".wwww.wwww.wwww", "", ""}},
        {"first beyond the table", 3, -1, -1, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Image* image = Image::createImage(30, 3 * kPitch);
        font->drawPage(newObject<Graphics>(image), text, lines, 1, 0, c.first, c.count, 0, c.reveal);
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(trimmed(rowText(image, k * kPitch + 3)), c.rows[size_t(k)]) << k;
        // The range and the draw limit are statics that also steer measuring and drawing outside
        // drawPage. Left set, they would cut the next text short.
        EXPECT_EQ(ASprite::s_subStart, -1);
        EXPECT_EQ(ASprite::s_subEnd, -1);
        EXPECT_EQ(ASprite::s_drawLimit, -1);
    }
    // Right and bottom: each line ends at x, the last line's box ends at y.
    Image* image = Image::createImage(60, 60);
    font->drawPage(newObject<Graphics>(image), text, lines, 40, 50, 0, -1, 8 | 32, -1);
    EXPECT_EQ(rowText(image, 50 - 2 * kPitch - kLineHeight + 3, 30, 41), ".ww.ww.ww..");
    EXPECT_EQ(rowText(image, 50 - kLineHeight + 3, 24, 41), ".wwww.wwww.wwww..");
    // The palette escape of line 0 colours line 1; bold from a line's style
    // draws it, and the font's own palette, bold and underline come back.
    String* styled = str("a\\1b b \\^aa");
    ShortArray* styledLines = font->wrapText(styled, 8);
    ASSERT_EQ(linesOf(styledLines), (std::vector<std::vector<int32_t>>{{5, 7, 0}, {7, 4, 1}, {11, 8, 1}}));
    Image* page = Image::createImage(30, 3 * kPitch);
    font->drawPage(newObject<Graphics>(page), styled, styledLines, 1, 0, 0, -1, 0, -1);
    EXPECT_EQ(trimmed(rowText(page, 3)), ".ww.rrr");
    EXPECT_EQ(trimmed(rowText(page, kPitch + 3)), ".rrr");
    EXPECT_EQ(trimmed(rowText(page, 2 * kPitch + 3)), ".rrr.rrr");
    EXPECT_EQ(font->currentPalette, 0);
    EXPECT_FALSE(font->bold);
    EXPECT_FALSE(font->underline);
}

TEST_F(SpriteFontTest, DrawNumberDigitsAndAnchorBits) {
    // Digits bank: frame f is a block 3 wide and f + 1 high.
    databuild::SpriteBank bank;
    // The height alone tells which frame was drawn: a block 9 pixels high can only be frame 8.
    for (int f = 0; f < 24; ++f) {
        bank.modules.push_back({3, f + 1, 0, 0, std::vector<uint8_t>(size_t(3 * (f + 1)), 1)});
        bank.frames.push_back({{{f, 0, 0, 0}}});
    }
    bank.palettes = {{0x00FF00FF, 0xFFFFFFFF}};
    // The table has to exist before the digits bank is stored in its slot below.
    G::initSpriteTable();
    ASprite* digits = newObject<ASprite>();
    digits->load(byteArrayOf(databuild::writeSpriteBank(bank, databuild::robustEncoding(bank))), 0, 0xFFFFFF, true);
    G::s_sprites->data()[G::SPRITE_DIGITS] = digits;
    struct Case {
        int32_t set;
        const char* digits;
        int32_t anchor, left;
        std::vector<int32_t> frames;  // per character, -1 for none
    };
    // Digit d maps to frame d + 1, 'X' to frame 11, and set 1 lies 12 frames further, so its '0'
    // is frame 13. Each character takes 4 pixels: "12X" is 12 wide and starts at 40, 34 or 28 for
    // left, centred and right. The vertical bits 2 and 16, added in anchors 6, 10 and 17, do not
    // change that edge. A character without a frame still takes its slot, so the '5' of "-5." sits
    // at 44.
    const Case cases[] = {
        {0, "12X", 4, 40, {2, 3, 11}},   {0, "12X", 1, 34, {2, 3, 11}},  {0, "12X", 8, 28, {2, 3, 11}},
        {0, "12X", 6, 40, {2, 3, 11}},   {0, "12X", 10, 28, {2, 3, 11}}, {0, "12X", 17, 34, {2, 3, 11}},
        {1, "0X9", 4, 40, {13, 23, 22}}, {0, "-5.", 4, 40, {-1, 6, -1}},
        {0, "3/5", 4, 40, {4, 0, 6}},  // the HUD's separator is frame 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " anchor " << c.anchor);
        Image* image = Image::createImage(80, 30);
        G::s_graphics = newObject<Graphics>(image);
        G::drawNumber(c.set, str(c.digits), 40, 2, c.anchor);
        int32_t lit = 0;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const int32_t x = c.left + 4 * int32_t(i);
            int32_t height = 0;
            // Counting the lit pixels of the block's middle column gives its height, and 0 for a
            // character with no frame, which matches -1 + 1.
            for (int32_t y = 0; y < 30; ++y) height += pixel(image, x + 1, y) != 0;
            EXPECT_EQ(height, c.frames[i] + 1) << i;
            lit += c.frames[i] < 0 ? 0 : 3 * (c.frames[i] + 1);
        }
        // The total also catches pixels outside the sampled columns, such as a block drawn twice
        // in different places.
        EXPECT_EQ(countNot(image, 0), lit);
    }
    Image* image = Image::createImage(80, 30);
    G::s_graphics = newObject<Graphics>(image);
    G::drawNumberAt(str("7"), 40, 2);  // centred, set 0
    // A single digit is 4 wide, so centring on 40 puts it at 38 and its middle column at 39. '7'
    // is frame 8, 9 rows high from row 2, so row 9 is lit.
    EXPECT_EQ(pixel(image, 39, 2 + 7), 0xFFFF);
    EXPECT_EQ(countNot(image, 0), 3 * 9);
}

TEST_F(SpriteFontTest, DrawFontStringEndsOnItsPalette) {
    G::initSpriteTable();
    G::s_fonts->data()[1] = font;
    Image* image = Image::createImage(40, 20);
    G::s_graphics = newObject<Graphics>(image);
    G::drawFontString(1, 2, str("a\\1b"), 1, 1, 0);
    EXPECT_EQ(trimmed(rowText(image, 4)), ".gg.rrr");
    // The font ends on the palette passed in, neither on the 1 chosen by the escape nor on the 0
    // it had before the call.
    EXPECT_EQ(font->currentPalette, 2);
    // This test fills font slot 1 alone. The other indexes, a negative one among them, must be
    // skipped without drawing.
    for (int32_t missing : {-1, 0, 3}) G::drawFontString(missing, 0, str("abc"), 1, 10, 0);
    EXPECT_EQ(trimmed(rowText(image, 13)), "");
}

}  // namespace
