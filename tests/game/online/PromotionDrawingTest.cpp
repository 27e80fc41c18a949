// The promotion's drawing in its own font: measuring and drawing texts, the
// wrapping of texts when loading ends, the notice, the loading bar, the
// select box and the menus' badge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "platform/storage/ResourceInputStream.h"
#include "tests/game/online/PromotionFixture.h"
#include "tests/platform/PixelsFixture.h"

namespace {

using promo_fixture::kCellHeight;
using promo_fixture::kCellWidth;
using promo_fixture::sample;

// Draws the promotion's texts and pages into an off-screen image of 640 by 480 and reads pixels
// back; text helpers are checked by the strings they return. SetUp loads a sample for each test,
// because drawing needs the loaded font. The measuring flag and the font colour are static fields
// that drawText resets after a text, so they are set just before a call. The static frame clock
// and pointer hover decide what blinks, and tests that change them put them back. Expected colours
// are written as 0xRRGGBB and packed here to 5, 6 and 5 bits: 0x00B4EF becomes 0x05BD.
uint16_t rgb565(uint32_t rgb) {
    return uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

class PromotionDrawingTest : public PromotionFixture {
protected:
    void SetUp() override {
        PromotionFixture::SetUp();
        databuild::PromotionData d = sample();
        // 'Z' points outside the font image: it is cut to the image.
        for (auto& g : d.glyphs) {
            // The font image is 16 cells of 8 pixels wide, 128 in all, so an x of 125 leaves the
            // glyph three columns inside it. The change is made before install, so that loading
            // sees it.
            if (g.character == 'Z') g.x = 16 * kCellWidth - 3;
        }
        install(d);
        initialize();
        enterAndLoad(0);
        screen = Image::createImage(640, 480);
        g = screen->getGraphics();
    }
    // Takes UTF-16 units with an explicit length, so a text can hold code 0, which would end a C
    // string.
    static String* textOf(const std::u16string& text) {
        String* s = newObject<String>();
        s->initChars(text.data(), 0, int32_t(text.size()));
        return s;
    }
    // With the flag set, drawText leaves its result in s_textWidth and s_textHeight and needs no
    // Graphics, hence the null.
    void measure(const std::u16string& text) {
        P::s_measureOnly = true;
        P::drawText(textOf(text), nullptr, 0, 0, 0);
    }
    // Whether the pixel was drawn (the page is cleared to black first).
    bool inked(int32_t x, int32_t y) { return PixelsFixture::pixel(screen, x, y) != 0; }

    Image* screen = nullptr;
    Graphics* g = nullptr;
};

TEST_F(PromotionDrawingTest, MeasuringTexts) {
    struct Case {
        const char* name;
        std::u16string text;
        // The width is that of the widest line, in pixels.
        int32_t width, lines;
    };
    // Ten line feeds make eleven lines, as many as the line-width table holds. One more line feed
    // no longer breaks: the last line is then k, the line feed's own cell and l, three cells or 24
    // pixels.
    const std::u16string tenEnds = u"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk";
    const std::vector<Case> cases = {
        {"plain", u"AB", 2 * kCellWidth, 1},
        {"backslash N breaks", u"AB\\NC", 2 * kCellWidth, 2},
        {"backslash x: the backslash, no x", u"A\\xB", 3 * kCellWidth, 1},
        {"backslash n is no break", u"A\\nB", 3 * kCellWidth, 1},
        {"line feed", u"ABC\nD", 3 * kCellWidth, 2},
        {"codes 0 and 1 take no width", std::u16string(u"A") + char16_t(0) + char16_t(1) + u"B", 2 * kCellWidth, 1},
        {"beyond the font", u"A\u0100B", 2 * kCellWidth, 1},
        {"ten line ends", tenEnds, kCellWidth, 11},
        {"an eleventh counts as a character", tenEnds + u"\nl", 3 * kCellWidth, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        measure(c.text);
        EXPECT_EQ(P::s_textWidth, c.width);
        // The height counts one line more than the text has: one line gives 2 * 13 = 26 pixels,
        // eleven give 156.
        EXPECT_EQ(P::s_textHeight, (c.lines + 1) * kCellHeight);
        EXPECT_FALSE(P::s_measureOnly) << "the flag serves one text";
    }
    // Eleven lines fill the line-width table and stay inside it.
    measure(tenEnds);
    ASSERT_EQ(P::s_lineWidths->m_length, 11);
    EXPECT_EQ(P::s_lineWidths->data()[10], kCellWidth);
}

TEST_F(PromotionDrawingTest, DrawingTextsInTheirColours) {
    struct Case {
        int32_t colour;
        uint32_t rgb;
    };
    for (const Case& c : {Case{0, 0xFFFFFF}, Case{1, 0x00B4EF}, Case{2, 0xFF0000}}) {
        SCOPED_TRACE(c.colour);
        PixelsFixture::fill(screen, 0);
        // Set for each case, because the text before has put it back to 1.
        P::s_fontColour = c.colour;
        P::drawText(str("A"), g, 100, 100, Graphics::TOP | Graphics::LEFT);
        // The glyph fills its whole cell, so the first and last pixels of the cell have the colour
        // and the column after it is still black.
        EXPECT_EQ(PixelsFixture::pixel(screen, 100, 100), rgb565(c.rgb));
        EXPECT_EQ(PixelsFixture::pixel(screen, 100 + kCellWidth - 1, 100 + kCellHeight - 1), rgb565(c.rgb));
        EXPECT_EQ(PixelsFixture::pixel(screen, 100 + kCellWidth, 100), 0);
        EXPECT_EQ(P::s_fontColour, 1) << "back to blue after each text";
    }
    // Anchors: centred, right, bottom; each new line one pixel up into the last.
    PixelsFixture::fill(screen, 0);
    P::drawText(str("AB\nC"), g, 200, 200, Graphics::HCENTER | Graphics::BOTTOM);
    // The height of two lines counts as three, so BOTTOM puts the top at 200 - 39 = 161. The first
    // line is 16 pixels wide and centred, so it starts at 200 - 8 = 192.
    const int32_t top = 200 - 3 * kCellHeight;
    EXPECT_TRUE(inked(200 - kCellWidth, top));
    EXPECT_FALSE(inked(200 - kCellWidth - 1, top));
    EXPECT_TRUE(inked(200 - kCellWidth / 2, top + kCellHeight - 1));
    EXPECT_FALSE(inked(200 - kCellWidth / 2 - 1, top + kCellHeight));
    PixelsFixture::fill(screen, 0);
    // RIGHT makes x the first column after the text, so 299 is its last. The height of one line
    // counts as 26, so VCENTER puts the top at 300 - 13 = 287.
    P::drawText(str("AB"), g, 300, 300, Graphics::RIGHT | Graphics::VCENTER);
    EXPECT_TRUE(inked(299, 300 - kCellHeight));
    EXPECT_FALSE(inked(300, 300 - kCellHeight));
}

// After a line feed that ended a line with a blank the next line starts half
// a blank to the left; a blank that starts a line is not drawn and moves it
// half a blank to the right.
TEST_F(PromotionDrawingTest, BlanksAroundALineFeed) {
    // Half a blank is 4 pixels, so the second line is expected to start at 96 in the first text
    // and at 104 in the second.
    const int32_t half = kCellWidth / 2;
    PixelsFixture::fill(screen, 0);
    P::drawText(str("A \nB"), g, 100, 100, Graphics::TOP | Graphics::LEFT);
    const int32_t line2 = 100 + kCellHeight - 1;
    EXPECT_TRUE(inked(100 - half, line2 + 2));
    EXPECT_FALSE(inked(100 - half - 1, line2 + 2));
    PixelsFixture::fill(screen, 0);
    P::drawText(str("A\n B"), g, 100, 100, Graphics::TOP | Graphics::LEFT);
    EXPECT_TRUE(inked(100 + half, line2 + 2));
    EXPECT_FALSE(inked(100 + half - 1, line2 + 2));
}

// Columns 125 to 127 of the font image come out at 100 to 102; the rest of the cell stays black
// and takes no pixels from another glyph.
TEST_F(PromotionDrawingTest, AGlyphIsCutToTheFontImage) {
    PixelsFixture::fill(screen, 0);
    P::drawText(str("Z"), g, 100, 100, Graphics::TOP | Graphics::LEFT);
    EXPECT_TRUE(inked(100, 101));
    EXPECT_TRUE(inked(102, 101));
    EXPECT_FALSE(inked(103, 101)) << "only the three columns inside the image";
}

// Prepared texts: wrapped at the module width (here 80 pixels, ten cells) to
// at most three lines; a word longer than a line stays whole.
TEST_F(PromotionDrawingTest, WrappingToThreeLines) {
    struct Case {
        const char* text;
        int32_t width;
        const char* expected;
    };
    // At 8 pixels a cell, "aaaa bbbb" takes 72 of 80 pixels, while a third word would need 112.
    // "gggg" is dropped because three lines are full. A line feed in the text counts as a blank,
    // as the row with 640 pixels shows. In the last row the whole text needs 88 pixels, and the
    // break is expected before "bbbb", not before the lone "c".
    const Case cases[] = {
        {"aaaa bbbb cccc dddd eeee ffff gggg", 80, "aaaa bbbb\ncccc dddd\neeee ffff"},
        {"aaaa bbbb", 80, "aaaa bbbb"},
        {"abcdefghijklmnop qr", 80, "abcdefghijklmnop\nqr"},
        {"aaaa\nbbbb", 640, "aaaa bbbb"},
        {"aaaa  bbbb cccc", 72, "aaaa\nbbbb cccc"},
        {"aaaa bbbb c", 80, "aaaa\nbbbb c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text(P::stripBreakSigns(P::wrapToLines(str(c.text), c.width, 3, true))), c.expected);
    }
}

TEST_F(PromotionDrawingTest, BreakSigns) {
    // The sign | goes after the full-width comma and exclamation mark as a place where a line may
    // break; a line feed becomes a blank.
    EXPECT_EQ(units(P::insertBreakSigns(textOf(u"a\uFF0Cb\uFF01c\nd"), 0)), u"a\uFF0C|b\uFF01|c d");
    EXPECT_EQ(text(P::stripBreakSigns(str("a|b||c"))), "abc");
    // In the language of entry 109 an unbroken text longer than five
    // characters gets a sign in its middle.
    P::s_languages->data()[0] = str("zh");
    // The sign goes in after 7 / 2 = 3 characters. Five characters are not yet too many, and "abc
    // defg" already has a blank to break at.
    EXPECT_EQ(text(P::insertBreakSigns(str("abcdefg"), 0)), "abc|defg");
    EXPECT_EQ(text(P::insertBreakSigns(str("abcde"), 0)), "abcde");
    EXPECT_EQ(text(P::insertBreakSigns(str("abc defg"), 0)), "abc defg");
    // Eight characters need 64 pixels and 40 are allowed, so the text breaks at the sign in its
    // middle, after the fourth.
    EXPECT_EQ(text(P::stripBreakSigns(P::wrapToLines(str("abcdefgh"), 40, 3, true))), "abcd\nefgh");
}

TEST_F(PromotionDrawingTest, TheNotice) {
    struct Case {
        const char* name;
        std::string notice;  // "\x01" for none at all
        // "(null)" means that no notice is left after prepareNotice; "(wrapped)" is a marker for
        // the long result that the loop builds itself.
        const char* expected;
    };
    // At 70 + 1 + 30 = 101 characters this is too long for one line, and its blank becomes the
    // line end. A hundred characters without a blank cannot be broken, so that notice is dropped.
    const std::string longLine = std::string(70, 'x') + " " + std::string(30, 'y');
    const std::vector<Case> cases = {
        {"upper-cased", "Demo build", "DEMO BUILD"},
        {"two lines", "one\ntwo", "ONE\nTWO"},
        {"backslash n", "one\\ntwo", "ONE\nTWO"},
        {"a line end at the start is dropped", "\nfoo", "FOO"},
        {"a third line end", "a\nb\nc", "(null)"},
        {"a character above z", "caf\xc3\xa9", "(null)"},
        {"a brace", "a{b", "(null)"},
        {"empty", "", "(null)"},
        {"none", "\x01", "(null)"},
        {"a rejected value", "none", "(null)"},
        {"wrapped at a blank", longLine, "(wrapped)"},
        {"no blank to wrap at", std::string(100, 'x'), "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P::s_notice = c.notice == "\x01" ? nullptr : newObject<String>();
        if (P::s_notice != nullptr) {
            ByteArray* b = newByteArray(int32_t(c.notice.size()));
            // The text goes through UTF-8 so that the bytes c3 a9 become one character, 0xE9,
            // which lies above z. The array holds signed bytes, hence the cast.
            for (size_t i = 0; i < c.notice.size(); ++i) b->data()[i] = int8_t(c.notice[i]);
            P::s_notice->decodeUTF8(b, 0, b->m_length);
        }
        P::prepareNotice();
        if (std::string(c.expected) == "(wrapped)") {
            EXPECT_EQ(text(P::s_notice), std::string(70, 'X') + "\n" + std::string(30, 'Y'));
        } else {
            EXPECT_EQ(text(P::s_notice), c.expected);
        }
    }
}

TEST_F(PromotionDrawingTest, TheLoadingBarFills) {
    // Entering again starts the loading anew, and four calls of handleAction leave it part of the
    // way, so the bar has both a filled and an empty end.
    P::enter(str(" Loading... "), 0);
    for (int i = 0; i < 4; ++i) P::handleAction(Action::NONE);
    // A colour other than black, so that the black pixel at (5, 5) proves that paint cleared the
    // page.
    PixelsFixture::fill(screen, 0x1234);
    P::paint(g);
    const int32_t x = (640 - 480) / 2;
    EXPECT_EQ(PixelsFixture::pixel(screen, 5, 5), 0);
    EXPECT_EQ(PixelsFixture::pixel(screen, x, 240), 0xFFFF);
    // The inner width is 480 less 2 pixels on each side. Multiplying before dividing keeps the
    // integer division from giving 0 for an unfinished load, and the 1 gives a red column even at
    // stage 0. The next two checks read the last red column and the first black one.
    const int32_t filled = (480 - 4) * P::s_loadStage / P::s_loadStageEnd + 1;
    EXPECT_EQ(PixelsFixture::pixel(screen, x + 2 + filled - 1, 243), rgb565(0xFF0000));
    EXPECT_EQ(PixelsFixture::pixel(screen, x + 2 + filled, 243), 0);
    EXPECT_GT(PixelsFixture::countNot(screen, 0) - 2 * 480, 0) << "the label is drawn";
}

// The select box blinks once a second and stays lit under the pen, pressed.
TEST_F(PromotionDrawingTest, TheSelectBoxBlinks) {
    struct Case {
        int64_t clock;
        int32_t hover;
        uint16_t fill;  // at the box's left middle
    };
    // 1000400 is 400 ms into a second and finds the box white; 1000600 is 600 ms in and finds it
    // red. The third row has the clock of the first, so its different fill comes from the hover
    // alone.
    const Case cases[] = {
        {1000400, 0, 0xFFFF},
        {1000600, 0, rgb565(0xCF0900)},
        {1000400, Action::TAP_SELECT, rgb565(0x5800F2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock) + " " + std::to_string(c.hover));
        cGameEngine::s_frameClock = c.clock;
        Pomarq::s_pointerHover = c.hover;
        P::paint(g);
        const int32_t* box = P::s_selectBox->data();
        // Elements 1, 2 and 3 of the box are used as its height, left edge and top. The point read
        // is one pixel in from the left and 4 below the middle.
        EXPECT_EQ(PixelsFixture::pixel(screen, box[2] + 1, box[3] + box[1] / 2 + 4), c.fill);
        if (c.hover == Action::TAP_SELECT) {
            EXPECT_EQ(PixelsFixture::pixel(screen, box[2] - 2, box[3]), rgb565(0xDE9C00));
        }
    }
    // Both fields are static and outlive this test, so they go back to 0 for whichever test runs
    // next.
    Pomarq::s_pointerHover = 0;
    cGameEngine::s_frameClock = 0;
}

// The badge flips after more than 800 ms of the frame clock, and is gone once
// the promotion has been visited.
TEST_F(PromotionDrawingTest, TheBadgeBlinksUntilVisited) {
    P::clinit();
    Pomarq::s_isAvailable = true;
    P::s_visitKnown = true;
    Pomarq::s_wasVisited = false;
    Image* badge = Image::createImage(4, 4);
    PixelsFixture::fill(badge, 0xFFFF);
    std::string phases;
    for (int frame = 0; frame < 40; ++frame) {
        // At 66 ms a frame, twelve steps are 792 ms and change nothing, while thirteen are 858 ms
        // and flip the badge. The phase therefore changes at frames 13, 26 and 39.
        cGameEngine::s_frameClock = 1000000 + 66 * frame;
        // Cleared for each frame, or a badge drawn earlier would still be seen in a dark phase.
        PixelsFixture::fill(screen, 0);
        // The result is true in the dark phase too: it tells that the badge is due, not that this
        // frame drew it.
        EXPECT_TRUE(P::drawNewBadge(g, badge, 10, 10, Graphics::TOP | Graphics::LEFT));
        phases += PixelsFixture::pixel(screen, 10, 10) != 0 ? '#' : '.';
    }
    EXPECT_EQ(phases, std::string(13, '.') + std::string(13, '#') + std::string(13, '.') + "#");
    Pomarq::s_wasVisited = true;
    PixelsFixture::fill(screen, 0);
    EXPECT_FALSE(P::drawNewBadge(g, badge, 10, 10, 0));
    EXPECT_EQ(PixelsFixture::countNot(screen, 0), 0);
    // The other conditions are put back before each check, so that each false has a single cause:
    // visited, no promotion, or no image.
    Pomarq::s_wasVisited = false;
    Pomarq::s_isAvailable = false;
    EXPECT_FALSE(P::drawNewBadge(g, badge, 10, 10, 0));
    Pomarq::s_isAvailable = true;
    EXPECT_FALSE(P::drawNewBadge(g, nullptr, 10, 10, 0));
    cGameEngine::s_frameClock = 0;
}

// The alternate style: black pages, an orange select box.
TEST_F(PromotionDrawingTest, TheAlternateStyle) {
    // SetUp has already loaded the plain sample, so the module is stopped and initialised anew
    // before the other resource goes in. The archive index is loaded again after install and
    // before initialize reads the resource.
    P::stopWorker();
    P::clinit();
    install(sample(2, true));
    javax_microedition_io_ResourceInputStream::loadArchiveIndex();
    initialize();
    enterAndLoad(0);
    // The page is set before selectPage and paint, since the box checked below belongs to the
    // alternate item's page.
    P::s_page = P::s_altItem;
    P::selectPage();
    // This is the half of the second in which the ordinary style shows its red fill; here the same
    // moment must give orange.
    cGameEngine::s_frameClock = 1000600;
    P::paint(g);
    EXPECT_EQ(PixelsFixture::pixel(screen, 5, 5), 0);
    const int32_t* box = P::s_selectBox->data();
    // The box's top lies at 80 percent of the screen height, which is 384.
    EXPECT_EQ(box[3], 480 * 80 / 100);
    EXPECT_EQ(PixelsFixture::pixel(screen, box[2] + 1, box[3] + box[1] / 2 + 4), rgb565(0xFF7F00));
    cGameEngine::s_frameClock = 0;
}

}  // namespace
