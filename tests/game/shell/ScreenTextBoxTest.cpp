// A screen's text box: the character reveal, confirmation by FIRE or pen,
// paging, and the slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

using W = cGame::TextBox;
using font_test::kPitch;

// Lays out text boxes with a test font and steps them with updateTextBox, whose result tells a
// screen whether the box is still showing, has turned a page or is finished. idle makes an update
// with no input and confirm one with FIRE or a pen release; both clear the input first, so nothing
// pressed earlier leaks into the next step. The tests then read the box's words for the revealed
// length and the first line of the page. Element 1 of the conversation table decides how fast a
// text is revealed.
constexpr int32_t kIdle = 0, kPage = 1, kDone = 2;

class ScreenTextBoxTest : public ShellFixture {
protected:
    // The font must be in place before a box is laid out, since without it a box gets no line
    // table. The conversation table has to exist before setMode writes to it.
    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        cGame::initSpriteTable();
        cGame::s_fonts->data()[0] = font_test::loadFont();
        cGame::s_conversation = newIntArray(5);
        setMode(-1);
    }

    static void setMode(int32_t mode) { cGame::s_conversation->data()[1] = mode; }
    // A box of pageLines lines a page, 200 wide.
    static int32_t box(const std::string& text, int32_t pageLines, bool reveal) {
        // The height is a whole number of line pitches, so PAGE_LINES comes out as pageLines.
        const int32_t slot = cGame::allocTextBox();
        cGame::layoutTextBox(slot, newStringFromCString(text.c_str()), 10, 10, 200, pageLines * kPitch, 0, 0, reveal);
        return slot;
    }
    static int32_t word(int32_t slot, int32_t w) {
        return static_cast<IntArray*>(cGame::s_textBoxes->data()[slot])->data()[w];
    }
    // One update with nothing pressed.
    static int32_t idle(int32_t slot) {
        clearInput();
        return cGame::updateTextBox(slot);
    }
    enum class Confirm { FIRE, PEN };
    static int32_t confirm(int32_t slot, Confirm how) {
        clearInput();
        if (how == Confirm::FIRE) cGame::s_keys->data()[cGame::GameKey::FIRE] = -1;
        else {
            cGame::s_pointerReleased = true;
            // The box spans x from 10 to 210, so this release lies to its right and still counts
            // as a confirmation.
            cGame::s_releaseX = 500;
            cGame::s_releaseY = 30;
        }
        const int32_t result = cGame::updateTextBox(slot);
        clearInput();
        return result;
    }
    static void clearInput() {
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
        cGame::s_pointerReleased = false;
        cGame::s_releaseX = 0;
    }
};

TEST_F(ScreenTextBoxTest, RevealGrowsTwoCharactersAnUpdateUnlessSpeech) {
    struct Case {
        const char* label;
        int32_t mode;  // element 1 of the conversation; -9: no table
        int32_t afterFirst;
        int32_t updatesToComplete;
    };
    const Case cases[] = {
        {"no conversation", -1, 2, 15},
        {"choice conversation", 1, 2, 15},
        {"name entry", 2, 2, 15},
        {"speech conversation", 0, 30, 1},
        {"no conversation table", -9, 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null table must behave like mode -1. The end of the loop makes a new table, because
        // setMode would otherwise write through null in a later case.
        if (c.mode == -9) cGame::s_conversation = nullptr;
        else setMode(c.mode);
        const int32_t slot = box(std::string(30, 'a'), 3, true);
        ASSERT_EQ(word(slot, W::LENGTH), 30);
        ASSERT_EQ(word(slot, W::REVEALED), 0);
        EXPECT_EQ(idle(slot), kIdle);
        EXPECT_EQ(word(slot, W::REVEALED), c.afterFirst);
        // One update is already done and the last is kept back. For 15 updates the loop runs 13
        // times, which brings the reveal to 28 of 30, and the final one completes it. For speech
        // it does not run at all.
        for (int32_t u = 1; u < c.updatesToComplete - 1; ++u) idle(slot);
        if (c.updatesToComplete > 1) {
            EXPECT_LT(word(slot, W::REVEALED), 30);
            idle(slot);
        }
        EXPECT_GE(word(slot, W::REVEALED), 30);
        cGame::freeTextBox(slot);
        cGame::s_conversation = newIntArray(5);
    }
    // A box without the reveal flag shows its text at once and stays so.
    const int32_t slot = box("abc", 3, false);
    idle(slot);
    // -1 marks a box that has no reveal, unlike 0, which is a reveal that has not begun.
    EXPECT_EQ(word(slot, W::REVEALED), -1);
}

TEST_F(ScreenTextBoxTest, ConfirmCompletesARevealThenEndsTheLastPage) {
    for (Confirm how : {Confirm::FIRE, Confirm::PEN}) {
        const int32_t slot = box(std::string(30, 'a'), 3, true);
        for (int32_t u = 0; u < 4; ++u) idle(slot);
        // Four updates at two characters each leave the reveal at 8, so the first confirmation
        // only completes it and the second ends the box.
        ASSERT_EQ(word(slot, W::REVEALED), 8);
        EXPECT_EQ(confirm(slot, how), kIdle);
        EXPECT_EQ(word(slot, W::REVEALED), 30);
        EXPECT_EQ(idle(slot), kIdle);
        EXPECT_EQ(confirm(slot, how), kDone);
        EXPECT_EQ(word(slot, W::FIRST_LINE), 0);
        // The release is left for the screen.
        cGame::s_pointerReleased = true;
        cGame::updateTextBox(slot);
        // updateTextBox reads the release without clearing it, so clearing it is up to the caller.
        EXPECT_TRUE(cGame::s_pointerReleased);
        cGame::freeTextBox(slot);
    }
}

TEST_F(ScreenTextBoxTest, SevenLinesInThreeLinePages) {
    const std::string sevenLines = "a\nb\nc\na\nb\nc\na";
    struct Case {
        const char* label;
        bool reveal;
        Confirm how;
    };
    for (const Case& c : {Case{"FIRE", false, Confirm::FIRE}, Case{"pen", false, Confirm::PEN},
                          Case{"FIRE with reveal", true, Confirm::FIRE}}) {
        SCOPED_TRACE(c.label);
        const int32_t slot = box(sevenLines, 3, c.reveal);
        // Element 0 of a line table is the number of lines.
        ASSERT_EQ(static_cast<ShortArray*>(cGame::s_textBoxLines->data()[slot])->data()[0], 7);
        ASSERT_EQ(word(slot, W::PAGE_LINES), 3);
        std::vector<int32_t> results, firstLines;
        for (int32_t step = 0; step < 3; ++step) {
            if (c.reveal) {
                // The first release only completes the page's reveal.
                EXPECT_EQ(confirm(slot, c.how), kIdle);
                EXPECT_EQ(word(slot, W::REVEALED), word(slot, W::LENGTH));
            }
            firstLines.push_back(word(slot, W::FIRST_LINE));
            results.push_back(confirm(slot, c.how));
            if (c.reveal && results.back() == kPage) {
                // Each new page starts its own reveal, which is why every step needs two
                // confirmations.
                EXPECT_EQ(word(slot, W::REVEALED), 0);
            }
        }
        EXPECT_EQ(results, (std::vector<int32_t>{kPage, kPage, kDone}));
        EXPECT_EQ(firstLines, (std::vector<int32_t>{0, 3, 6}));
        cGame::freeTextBox(slot);
    }
}

// A box lower than one line would never reach its last page.
TEST_F(ScreenTextBoxTest, BoxLowerThanALineTurnsOneLineAPage) {
    const int32_t slot = cGame::allocTextBox();
    cGame::layoutTextBox(slot, newStringFromCString("a\nb"), 10, 10, 200, 5, 0, 0, false);
    // The stored count stays 0; the minimum of one line applies when the page is turned. The first
    // line goes from 0 to 1, and the next confirmation finds no third line and ends the box.
    ASSERT_EQ(word(slot, W::PAGE_LINES), 0);
    EXPECT_EQ(confirm(slot, Confirm::FIRE), kPage);
    EXPECT_EQ(word(slot, W::FIRST_LINE), 1);
    EXPECT_EQ(confirm(slot, Confirm::FIRE), kDone);
}

TEST_F(ScreenTextBoxTest, SlotsAndMissingBoxes) {
    // A slot is taken only once a text is set in it.
    const int32_t first = cGame::allocTextBox();
    // Asking twice gives the same slot, so a caller must lay out one box before it allocates
    // another.
    EXPECT_EQ(cGame::allocTextBox(), first);
    cGame::layoutTextBox(first, newStringFromCString("a"), 0, 0, 100, -1, 0, 0, false);
    const int32_t second = cGame::allocTextBox();
    EXPECT_NE(second, first);
    cGame::freeTextBox(-1);
    cGame::freeTextBox(first);
    EXPECT_EQ(cGame::allocTextBox(), first);

    // Free, negative and outside slots report nothing, even when confirmed.
    for (int32_t slot : {first, -1, 10, 99}) EXPECT_EQ(confirm(slot, Confirm::FIRE), kIdle) << slot;
    // Without a line table (no font) the first confirmation ends the box.
    cGame::s_fonts->data()[0] = nullptr;
    const int32_t bare = box("abc", 3, false);
    // The box must end here, or a screen waiting for kDone would never get past a text that has no
    // lines.
    EXPECT_EQ(confirm(bare, Confirm::FIRE), kDone);
}

}  // namespace
