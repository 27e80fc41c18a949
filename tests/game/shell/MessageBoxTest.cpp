// The message box: paging and closing in both styles (only by confirming
// the last page, reported as SCREEN_CLOSED), the rolling of style 1 and its
// stop, the icon's place, and a rolling box opened before any game screen
// made the HUD players.
#include <gtest/gtest.h>

#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "tests/game/shell/MessageScreensFixture.h"

namespace {

using Key = cGame::GameKey;
using TB = cGame::TextBox;

constexpr int32_t kPlain = 0, kRolling = 1;
constexpr int32_t kIconPlayer = 38;
constexpr int32_t kPitch = font_test::kPitch;

class MessageBoxTest : public MessageScreensFixture {
protected:
    void open(int32_t textId, int32_t style) {
        cGame::s_hudPlayers = newObjectArray(41);
        cGame::openMessageBox(textId, style);
        openDialog();
        ASSERT_EQ(cGame::s_topScreen, kDialogSlot);
    }
    static int32_t box() { return cGame::screenWord(kDialogSlot, Screen::widget); }
    static bool closedReported() {
        return screenClosed();
    }
};

TEST_F(MessageBoxTest, ClosesOnlyByConfirmingTheLastPage) {
    struct Case {
        const char* label;
        int32_t style;
        int32_t textId;
        int32_t confirmsToClose;
    };
    // The plain box shows 9 lines a page: 20 lines are three pages. The
    // rolling box is one page however long its text.
    const Case cases[] = {
        {"plain, one page", kPlain, kShortText, 1},
        {"plain, three pages", kPlain, kTwentyLines, 3},
        {"rolling, twenty lines", kRolling, kTwentyLines, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.textId, c.style);
        const int32_t textBox = box();
        ASSERT_GE(textBox, 0);
        cGame::s_collectionState = 5;
        cGame::s_scriptFlags = 0;
        // No back key: the right soft key and its corner tap do nothing.
        frameWithKey(Key::SOFT_RIGHT);
        frameWithKey(Key::DOWN);
        EXPECT_TRUE(dialogOpen());
        for (int32_t k = 1; k < c.confirmsToClose; ++k) {
            frameWithKey(Key::FIRE);
            EXPECT_TRUE(dialogOpen()) << "after confirm " << k;
            EXPECT_EQ(textBoxWord(textBox, TB::FIRST_LINE), 9 * k);
        }
        EXPECT_FALSE(screenClosed());
        frameWithKey(Key::FIRE);
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(cGame::s_topScreen, kAskerSlot);
        EXPECT_TRUE(closedReported());
        EXPECT_EQ(cGame::s_collectionState, 0);
        EXPECT_EQ(cGame::s_textBoxTexts->data()[textBox], nullptr) << "the text box is freed";
        // The asker is active again and alone: its next frame is a plain one.
        EXPECT_EQ(recordFrame(), "U0 P0");
    }
}

TEST_F(MessageBoxTest, APenReleaseConfirmsLikeFire) {
    open(kShortText, kPlain);
    cGame::s_pointerReleased = true;
    cGame::s_releaseX = 300;
    cGame::s_releaseY = 200;
    frame();
    EXPECT_FALSE(dialogOpen());
    EXPECT_FALSE(cGame::s_pointerReleased) << "the box consumes the release";
}

TEST_F(MessageBoxTest, TakesTheTextOfTheGameStateForTextIdMinusOne) {
    cGame::s_gameState = newIntArray(84);
    cGame::s_gameState->data()[cGame::GameState::MESSAGE_TEXT] = kTwentyLines;
    open(-1, kPlain);
    EXPECT_EQ(textBoxWord(box(), TB::TEXT_ID), kTwentyLines);
}

TEST_F(MessageBoxTest, RollingStopsOnceTheEndIs120PixelsAboveTheBottom) {
    struct Case {
        const char* label;
        int32_t textId;
        bool downHeld;
        int32_t stopAt;  // the first offset not below text height + 480 - 120
    };
    // The frame of the push rolls 2 pixels; then 2 an update, or 4 while
    // DOWN is held.
    const Case cases[] = {
        {"one line", kShortText, false, 374},
        {"twenty lines", kTwentyLines, false, 620},
        {"twenty lines, DOWN held", kTwentyLines, true, 622},
        {"one line, DOWN held", kShortText, true, 374},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(c.textId, kRolling);
        EXPECT_EQ(cGame::s_messageBoxScroll, 2) << "the frame of the push rolls once";
        const int32_t step = c.downHeld ? 4 : 2;
        int32_t updates = 0;
        while (cGame::screenWord(kDialogSlot, Screen::subState) == 0 && updates < 1000) {
            const int32_t before = cGame::s_messageBoxScroll;
            cGame::s_keys->data()[Key::DOWN] = c.downHeld ? 5 : 0;
            frame();
            ++updates;
            if (cGame::screenWord(kDialogSlot, Screen::subState) == 0) {
                ASSERT_EQ(cGame::s_messageBoxScroll - before, step);
            }
        }
        EXPECT_EQ(cGame::s_messageBoxScroll, c.stopAt);
        cGame::s_keys->data()[Key::DOWN] = 0;
        frame();
        frame();
        EXPECT_EQ(cGame::s_messageBoxScroll, c.stopAt) << "stopped";
        EXPECT_TRUE(dialogOpen());
        frameWithKey(Key::FIRE);
        EXPECT_FALSE(dialogOpen());
    }
}

TEST_F(MessageBoxTest, TheIconHangsBelowTheTextButNeverAboveMidScreen) {
    // Without the crest's bank its frame height counts 0: the icon's y is
    // text height - scroll + 360 - 94, at least 240 - 94.
    open(kShortText, kRolling);
    auto* icon = static_cast<TNLibPlayer*>(cGame::s_hudPlayers->data()[kIconPlayer]);
    ASSERT_NE(icon, nullptr);
    const int32_t cases[][2] = {{0, kPitch + 266}, {100, kPitch + 166}, {119 + kPitch, 147}, {120 + kPitch, 146},
                                {400, 146}};
    for (const auto& [scroll, y] : cases) {
        SCOPED_TRACE(scroll);
        cGame::s_messageBoxScroll = scroll;
        cGame::screenWord(kDialogSlot, Screen::repaint) = cGame::REPAINT_ALL;
        cGame::sendMessage(MessageCode::PAINT, kDialogSlot, 0);
        EXPECT_EQ(icon->y, y);
        EXPECT_EQ(icon->x, UIMSG::s_scrollBoxX);
    }
}

TEST_F(MessageBoxTest, ARollingBoxMakesItsIconWhenNoGameScreenMadeTheHudPlayers) {
    struct Case {
        const char* label;
        bool withArray;
        bool otherObjectThere;
    };
    const Case cases[] = {{"empty player table", true, false},
                          {"something else in place 38", true, true},
                          {"no player table", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cGame::openMessageBox(kShortText, kRolling);
        cGame::s_hudPlayers = c.withArray ? newObjectArray(41) : nullptr;
        if (c.otherObjectThere) cGame::s_hudPlayers->data()[kIconPlayer] = newIntArray(1);
        openDialog();
        if (c.withArray) {
            Object* p = cGame::s_hudPlayers->data()[kIconPlayer];
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->m_classId, ClassId::TNLibPlayer);
        }
        frameWithKey(Key::FIRE);
        EXPECT_FALSE(dialogOpen());
    }
}

TEST_F(MessageBoxTest, WithoutAFreeTextBoxItClosesUnreadAndReportsIt) {
    for (int32_t slot = 0; slot < cGame::TEXT_BOX_COUNT; ++slot) cGame::setTextBox(slot, kShortText, 0, 0, 50, 50, 0, 0);
    cGame::openMessageBox(kShortText, kPlain);
    frame();
    frame();
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(closedReported());
}

}  // namespace
