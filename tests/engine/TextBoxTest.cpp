// Text boxes: parameter expansion, layout into the slot's record and line
// table, painting a page with anchors, paging and reveal, and the slots.
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "platform/shell/MIDlet.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/FontSupport.h"
#include "tests/support/IdleMidlet.h"

namespace {

using namespace font_test;
using G = cGameEngine;
using W = G::TextBox;

// Checks text boxes from the source text to the pixels. Laying out a box expands its parameters,
// wraps the result and stores a record, the text and a line table under the slot number; painting
// then works from those three, so a test can change record words between two paints and see the
// effect. The fixture supplies what the layout reads: a font in position 0, party names, a version
// property, a game state and a MIDlet. Tests that look at pixels clear the image before a new
// paint, because lit pixels are counted over the whole image.
class TextBoxTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        const std::string jad = "Version: 1.2.3\n";
        installResources({{"app.jad", std::vector<uint8_t>(jad.begin(), jad.end())}});
        setPoolEntry(G::STR_VERSION_PROPERTY, "Version");
        G::initSpriteTable();
        G::initTextBoxes();
        font = loadFont();
        G::s_fonts->data()[0] = font;
        // Five places but four names: the last stays null and serves the cases of a missing name.
        G::s_partyNames = newObjectArray(5);
        const char* names[] = {"Ann", "Bo", "Cy", "Di"};
        for (int32_t i = 0; i < 4; ++i) G::s_partyNames->data()[i] = str(names[i]);
        G::s_gameState = newIntArray(G::GameState::COUNT);
        app->m_midlet = newObject<IdleMIDlet>();
        image = Image::createImage(160, 100);
        G::s_graphics = newObject<Graphics>(image);
    }
    static IntArray* record(int32_t slot) { return static_cast<IntArray*>(G::s_textBoxes->data()[slot]); }
    static int32_t word(int32_t slot, int32_t w) { return record(slot)->data()[w]; }
    static String* text(int32_t slot) { return static_cast<String*>(G::s_textBoxTexts->data()[slot]); }
    static ShortArray* lines(int32_t slot) { return static_cast<ShortArray*>(G::s_textBoxLines->data()[slot]); }
    void clear() { PixelsFixture::fill(image, 0); }
    int32_t lit() const { return PixelsFixture::countNot(image, 0); }
    // The first lit column of a row, -1 for none.
    int32_t firstLit(int32_t y) const {
        const std::string r = rowText(image, y);
        const size_t at = r.find_first_not_of('.');
        return at == std::string::npos ? -1 : int32_t(at);
    }

    ASprite* font = nullptr;
    Image* image = nullptr;
};

// Drives the expansion through layoutTextBox and reads back the stored text. Only a text that
// starts with % is expanded, and that first % is itself dropped: "%%1 %2" loses it, then %1 gives
// Ann and %2 gives Bo.
TEST_F(TextBoxTest, FormatTextParameters) {
    struct Case {
        const char* label;
        const char* text;
        // Values 13 to 17 select the five party names, so 14 gives index 1, Bo, and 17 gives index
        // 4, which is null.
        int32_t member;  // word 78; -1: no game state
        const char* expected;
        bool midlet = true;
        const char* property = "Version";
    };
    const Case cases[] = {
        {"numbered parameters", "%%1 %2", 0, "Ann Bo"},
        {"a text not starting with % is kept whole", "a %1", 0, "a %1"},
        {"%% and unknown codes drop both characters", "%x%%y%9z", 0, "xyz"},
        {"a trailing % is dropped", "%ab%", 0, "ab"},
        {"a lone %", "%", 0, ""},
        {"empty", "", 0, ""},
        {"%0 names the selected member", "%%0!", 14, "Bo!"},
        {"%0 below 13 is empty", "%%0!", 12, "!"},
        {"%0 above 17 is empty", "%%0!", 18, "!"},
        {"%0 without game state is empty", "%%0!", -1, "!"},
        {"%0 of a member without a name is empty", "%%0!", 17, "!"},
        {"a missing name is empty", "%%4%5.", 0, "Di."},
        {"%v", "%(%v)", 0, "(1.2.3)"},
        {"%v of a missing property", "%%v", 0, "PROPERTY VALUE EMPTY", true, "Edition"},
        {"%v with no MIDlet running", "%%v", 0, "PROPERTY VALUE EMPTY", false},
    };
    // Kept aside because the cases replace both globals with null; the member is written through
    // this pointer, which stays valid when the global is null.
    Object* midlet = app->m_midlet;
    IntArray* gameState = G::s_gameState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setPoolEntry(G::STR_VERSION_PROPERTY, c.property);
        app->m_midlet = c.midlet ? midlet : nullptr;
        G::s_gameState = c.member < 0 ? nullptr : gameState;
        gameState->data()[G::GameState::SELECTED_MEMBER] = c.member;
        G::layoutTextBox(0, str(c.text), 80, 50, 200, -1, 0, 0, false);
        EXPECT_EQ(String::toCString(text(0)), c.expected);
        // The length is that of the expanded text, not of the source with its codes.
        EXPECT_EQ(word(0, W::LENGTH), int32_t(std::string(c.expected).size()));
        if (c.text[0] == '%') {
            // An expanded text is the same object as the shared format buffer, not a copy of it.
            // Texts without the leading %, the empty one included, do not pass through this check.
            EXPECT_EQ(G::s_formatBuffer, text(0));
        }
    }
}

// Compares the record word by word for four heights. A height of -1 takes the height of the lines,
// 5 x 13 = 65; otherwise the page holds the whole lines that fit: 30 / 13 gives 2, 13 gives 1 and
// 12 gives 0.
TEST_F(TextBoxTest, LayoutRecordHeightAndLinesPerPage) {
    // "aa bb cc aa bb" at width 12: five lines; pitch 13.
    struct Case {
        int32_t height, wordHeight, pageLines;
    };
    for (Case c : {Case{-1, 65, 5}, Case{30, 30, 2}, Case{13, 13, 1}, Case{12, 12, 0}}) {
        SCOPED_TRACE(c.height);
        // Differs from the layout palette 1, so that a layout which left its own palette selected
        // would be noticed.
        font->setCurrentPalette(2);
        // Reveal is switched on for height 30 alone, which is why the last word expected is 0
        // there and -1 in the other cases.
        G::layoutTextBox(2, str("aa bb cc aa bb"), 100, 50, 12, c.height, 0, 1, c.height == 30);
        const std::vector<int32_t> expected = {0, 100, 50, 12, c.wordHeight, 0, 0, 0, c.pageLines, 14,
                                               c.height == 30 ? 0 : -1};
        EXPECT_EQ(std::vector<int32_t>(record(2)->data(), record(2)->data() + 11), expected);
        ShortArray* table = lines(2);
        ASSERT_NE(table, nullptr);
        // Element 0 of the table is the number of lines.
        ASSERT_EQ(table->data()[0], 5);
        EXPECT_EQ(table->data()[3], 1) << "the first line's style records the layout palette";
        EXPECT_EQ(font->currentPalette, 2) << "the font's palette is put back";
        // The slot keeps its own copy of the line table.
        EXPECT_NE(table, ASprite::s_wrapBuffer);
        // Wrapping another text reuses the shared wrap buffer; a slot that merely pointed at it
        // would now show one line instead of five.
        font->wrapText(str("c"), 12);
        EXPECT_EQ(table->data()[0], 5);
    }
}

// Follows slots through being set, found free, filled and freed, then checks that numbers outside
// the range change nothing and that a font which is not loaded is reported.
TEST_F(TextBoxTest, SlotsSetAllocFreeAndIgnored) {
    // A text id of a table that is not loaded lays out as an empty text.
    G::setTextBox(3, 0x0805, 10, 10, 50, -1, 0, 0);
    EXPECT_EQ(word(3, W::TEXT_ID), 0x0805);
    ASSERT_NE(text(3), nullptr);
    EXPECT_EQ(text(3)->length(), 0);
    // An empty text still counts as one line, so its page is one line high as well.
    EXPECT_EQ(lines(3)->data()[0], 1);
    EXPECT_EQ(word(3, W::PAGE_LINES), 1);
    // -1 means no gradual reveal, while the Ex call below starts it at 0 characters.
    EXPECT_EQ(word(3, W::REVEALED), -1);
    G::setTextBoxEx(4, 0x0806, 10, 10, 50, -1, 0, 0, true);
    EXPECT_EQ(word(4, W::REVEALED), 0);
    // Free slots are the ones without a text.
    EXPECT_EQ(G::allocTextBox(), 0);
    // Fills all slots, replacing the texts already in 3 and 4, so that no free one is left.
    for (int32_t slot = 0; slot < G::TEXT_BOX_COUNT; ++slot) G::layoutTextBox(slot, str("a"), 0, 0, 50, -1, 0, 0, false);
    EXPECT_EQ(G::allocTextBox(), -1);
    G::freeTextBox(6);
    EXPECT_EQ(record(6), nullptr);
    // allocTextBox finds the slot but does not claim it: the same 6 is returned again below,
    // because nothing has been laid out there in between.
    EXPECT_EQ(G::allocTextBox(), 6);
    for (int32_t outside : {-1, 10, 99}) {
        G::freeTextBox(outside);
        G::setTextBox(outside, 1, 0, 0, 50, -1, 0, 0);
        G::layoutTextBox(outside, str("a"), 0, 0, 50, -1, 0, 0, false);
        G::paintTextBox(outside, 0, 0, 0, 20);
    }
    // Slot 6 is still the free one, so the calls outside the range neither took nor freed a slot.
    EXPECT_EQ(G::allocTextBox(), 6);
    EXPECT_EQ(lit(), 0);
    // A font that is not loaded: the text is kept, nothing is drawn.
    const std::string log = logOf([] { G::layoutTextBox(7, str("abc"), 50, 50, 50, -1, 2, 0, false); });
    EXPECT_NE(log.find("cGame.layoutTextBox: slot 7 names font 2, which is not loaded"), std::string::npos) << log;
    EXPECT_EQ(String::toCString(text(7)), "abc");
    G::paintTextBox(7, 0, 0, 0, 20);
    EXPECT_EQ(lit(), 0);
}

// Paints one box with different anchors, then changes its page and reveal words. The box is placed
// by its centre: the left edge is 60 - 20 / 2 = 50 and the top is 40 - 39 / 2 = 21 in whole
// numbers.
TEST_F(TextBoxTest, PaintAnchorsPagingAndReveal) {
    // "aaa bbb ccc" at width 20: lines 9, 12 and 15 wide; box centre (60, 40),
    // height 3 x 13.
    G::layoutTextBox(1, str("aaa bbb ccc"), 60, 40, 20, -1, 0, 0, false);
    ASSERT_EQ(word(1, W::HEIGHT), 39);
    struct Case {
        const char* label;
        int32_t anchor, dx, dy;
        std::vector<std::pair<int32_t, int32_t>> lines;  // left, top of each line
    };
    // The anchors are sums of the MIDP constants: 20 is left and top, 3 is centred both ways, 40
    // is right and bottom. With the right edge at 70, the lines start at 70 - 9 = 61, 70 - 12 = 58
    // and 70 - 15 = 55; centred, they start at 60 - 4, 60 - 6 and 60 - 7.
    const Case cases[] = {
        {"left and top: the box's top-left corner", 20, 0, 0, {{50, 21}, {50, 34}, {50, 47}}},
        {"moved by dx and dy", 20, 5, -3, {{55, 18}, {55, 31}, {55, 44}}},
        {"centred both ways on the box centre", 3, 0, 0, {{56, 22}, {54, 35}, {53, 48}}},
        {"right and bottom: the box's bottom-right corner", 40, 0, 0, {{61, 23}, {58, 36}, {55, 49}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        clear();
        G::paintTextBox(1, 2, c.dx, c.dy, c.anchor);
        for (auto [left, top] : c.lines) {
            EXPECT_EQ(firstLit(top), left) << top;
            // Dark rows directly above and below the glyphs pin the line to its exact row; the lit
            // row alone would also accept a shift downwards or upwards.
            EXPECT_EQ(firstLit(top - 1), -1) << top;
            EXPECT_EQ(firstLit(top + kGlyphRows), -1) << top;
        }
        // Three letters on each line, with 2, 3 and 4 lit columns for a, b and c.
        EXPECT_EQ(lit(), 3 * (2 + 3 + 4) * kGlyphRows);
        EXPECT_EQ(font->currentPalette, 0);
    }
    // Pages: the first visible line and the page size come from the record.
    clear();
    // Shows the second line alone. It moves up to the top of the box, row 21, instead of staying
    // at row 34 where the full page had it.
    record(1)->data()[W::FIRST_LINE] = 1;
    record(1)->data()[W::PAGE_LINES] = 1;
    G::paintTextBox(1, 0, 0, 0, 20);
    EXPECT_EQ(trimmed(rowText(image, 21 + 3)), std::string(50, '.') + "www.www.www");
    EXPECT_EQ(lit(), 3 * 3 * kGlyphRows);
    record(1)->data()[W::FIRST_LINE] = -1;
    clear();
    G::paintTextBox(1, 0, 0, 0, 20);
    EXPECT_EQ(lit(), 0) << "a hidden box";
    // Reveal: 0 shows nothing, the whole length shows the page.
    G::layoutTextBox(1, str("aaa bbb ccc"), 60, 40, 20, -1, 0, 0, false);
    G::paintTextBox(1, 0, 0, 0, 20);
    // Laying the box out again also undid the hidden first line and the shortened page, so this is
    // the count for all three lines.
    const int32_t whole = lit();
    // Without this, two blank images would pass the comparison at the end.
    ASSERT_GT(whole, 0);
    G::layoutTextBox(1, str("aaa bbb ccc"), 60, 40, 20, -1, 0, 0, true);
    ASSERT_EQ(word(1, W::REVEALED), 0);
    clear();
    G::paintTextBox(1, 0, 0, 0, 20);
    EXPECT_EQ(lit(), 0);
    record(1)->data()[W::REVEALED] = word(1, W::LENGTH);
    // No clear is needed before this paint, since the previous one was just shown to light
    // nothing.
    G::paintTextBox(1, 0, 0, 0, 20);
    EXPECT_EQ(lit(), whole);
}

}  // namespace
