// The message menu: the answer the asking screen reads from s_lastMenu
// (the default selections, moves, the input block, confirmation, no
// cancel), SCREEN_CLOSED while it runs and when it closes, and a question
// that cannot be opened or cannot take its widgets, which answers no.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/shell/MessageScreensFixture.h"

namespace {

using Key = cGame::GameKey;
using W = cGame::MenuWidget;

// Text ids of the two answers. Tests compare these ids, not list positions, with what s_lastMenu
// selects.
constexpr int32_t kYes = 2054, kNo = 2055;
constexpr int32_t kLeaveText = 2179, kYesFirstText = 8193;
// Indexes into s_menuItems, which is how openMessageMenu and the list word of s_lastMenu name a
// list.
constexpr int32_t kYesNo = 3, kOtherList = 0;

class MessageMenuTest : public MessageScreensFixture {
protected:
    // The text id s_lastMenu answers, -1 for no selection.
    static int32_t answer() {
        // s_lastMenu holds positions, so the id takes two steps: its list word picks the array in
        // s_menuItems, its selected word the entry. A negative selection has no entry and must be
        // caught before the lookup.
        const int32_t* m = cGame::s_lastMenu->data();
        if (m[W::selected] < 0) return -1;
        return static_cast<ShortArray*>(cGame::s_menuItems->data()[m[W::list]])->data()[m[W::selected]];
    }
    // s_lastMenu as an older yes/no question answered yes left it.
    static void staleYes() {
        cGame::s_lastMenu->data()[W::list] = kYesNo;
        // Position 0 of the yes/no list is yes, the opposite of the default most tests here
        // expect.
        cGame::s_lastMenu->data()[W::selected] = 0;
    }
};

TEST_F(MessageMenuTest, TheAnswerIsTheConfirmedSelection) {
    enum Input { NONE, UP, DOWN, SOFT_RIGHT, FIRE, SOFT_LEFT, TAP };
    struct Case {
        const char* label;
        int32_t textId;
        int32_t list;
        bool inputBlocked;
        std::vector<Input> inputs;  // the last one confirms
        int32_t expected;
    };
    // The yes/no list has two entries, so the last case shows the selection wrapping: it opens on
    // no at position 1, and DOWN brings it to yes at position 0. The blocked cases show that the
    // block stops moves but not the confirm: UP is ignored, yet FIRE still closes with no.
    const Case cases[] = {
        {"yes/no opens on no", kLeaveText, kYesNo, false, {FIRE}, kNo},
        {"under text 8193 it opens on yes", kYesFirstText, kYesNo, false, {SOFT_LEFT}, kYes},
        {"up moves to yes", kLeaveText, kYesNo, false, {UP, FIRE}, kYes},
        {"a list-A tap confirms", kLeaveText, kYesNo, false, {UP, TAP}, kYes},
        {"no cancel: the right soft key does nothing", kLeaveText, kYesNo, false, {UP, SOFT_RIGHT, NONE, FIRE}, kYes},
        {"blocked input holds no", kLeaveText, kYesNo, true, {UP, FIRE}, kNo},
        {"blocked input holds yes under 8193", kYesFirstText, kYesNo, true, {DOWN, FIRE}, kYes},
        {"another list opens on its first item", kLeaveText, kOtherList, false, {FIRE}, 2179},
        {"a list without a text", -1, kYesNo, false, {DOWN, FIRE}, kYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // With yes left over, a case expecting no passes when the question itself has replaced the
        // old answer.
        staleYes();
        cGame::openMessageMenu(c.textId, c.list);
        openDialog();
        // Set after the dialog is open, so the block covers the inputs and not the opening; -1
        // means no block.
        cGame::s_inputBlock = c.inputBlocked ? 3 : -1;
        for (size_t k = 0; k < c.inputs.size(); ++k) {
            // Checked before each input, so a right soft key that closed the question would fail
            // at the next step.
            EXPECT_TRUE(dialogOpen()) << "before input " << k;
            switch (c.inputs[k]) {
                case UP: frameWithKey(Key::UP); break;
                case DOWN: frameWithKey(Key::DOWN); break;
                case SOFT_RIGHT: frameWithKey(Key::SOFT_RIGHT); break;
                case FIRE: frameWithKey(Key::FIRE); break;
                case SOFT_LEFT: frameWithKey(Key::SOFT_LEFT); break;
                case TAP:
                    cGame::s_zoneTapped = true;
                    frame();
                    // The tap flag is put back by hand so that later frames don't see a second
                    // tap.
                    cGame::s_zoneTapped = false;
                    break;
                case NONE: frame(); break;
            }
        }
        cGame::s_inputBlock = -1;
        // A confirmed answer closes the question through the ring.
        EXPECT_TRUE(dialogOpen());
        frame();
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(cGame::s_topScreen, kAskerSlot);
        EXPECT_EQ(cGame::s_lastMenu->data()[W::list], c.list);
        EXPECT_EQ(answer(), c.expected);
        EXPECT_EQ(cGame::allocMenuWidget(), 0) << "the menu slot is free again";
    }
}

TEST_F(MessageMenuTest, ATextOnlyQuestionClosesOnItsLastPage) {
    cGame::openMessageMenu(kTwentyLines, -1);
    openDialog();
    // One confirm ends it even for twenty lines, and within the same frame; a question with a list
    // needs one more frame.
    frameWithKey(Key::FIRE);
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(screenClosed());
}

TEST_F(MessageMenuTest, ScreenClosedIsClearedWhileItRunsAndSetWhenItCloses) {
    // The bit starts set, so finding it clear below proves that the question cleared it.
    cGame::s_scriptFlags = 1 << ScriptFlag::SCREEN_CLOSED;
    cGame::openMessageMenu(kLeaveText, kYesNo);
    openDialog();
    EXPECT_FALSE(screenClosed());
    frame();
    EXPECT_FALSE(screenClosed());
    frameWithKey(Key::FIRE);
    frame();
    EXPECT_TRUE(screenClosed());
    EXPECT_EQ(cGame::s_softKeyLeft, cGame::SOFT_KEY_ICON);
    EXPECT_EQ(cGame::s_softKeyRight, cGame::SOFT_KEY_NONE);
}

TEST_F(MessageMenuTest, AQuestionAsksAgainstAFreshNo) {
    // A stale yes of an older question is never read as this one's answer,
    // whether or not the question opens.
    staleYes();
    cGame::openMessageMenu(kLeaveText, kYesNo);
    // Read before any frame has run: openMessageMenu itself must write the no, not the screen it
    // opens.
    EXPECT_EQ(answer(), kNo);
    openDialog();
    frameWithKey(Key::FIRE);
    frame();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(answer(), kNo);
}

TEST_F(MessageMenuTest, AQuestionWithoutAScreenSlotAnswersNoAndPostsNothing) {
    // Starts at 1 because the asker already holds one slot; the rest are filled, leaving none for
    // the question.
    for (int32_t k = 1; k < cGame::SCREEN_SLOTS; ++k) cGame::allocScreen(kAsker);
    staleYes();
    // Compared with the count before the call, so messages already waiting don't matter.
    const int32_t messages = liveMessages();
    cGame::openMessageMenu(kLeaveText, kYesNo);
    EXPECT_EQ(liveMessages(), messages);
    // The list word must still name the yes/no list, or the selection could not be read as no.
    EXPECT_EQ(cGame::s_lastMenu->data()[W::list], kYesNo);
    EXPECT_EQ(answer(), kNo);
}

TEST_F(MessageMenuTest, AQuestionWithoutItsWidgetsClosesAtOnceAnsweringNo) {
    struct Case {
        const char* label;
        bool menusTaken;
        bool textBoxesTaken;
    };
    const Case cases[] = {{"no menu slot", true, false}, {"no text box", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case takes one kind of widget and frees the other, so what the previous case filled
        // cannot cause the failure.
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) {
            if (c.menusTaken)
                cGame::createMenuWidget(slot, kOtherList, 2, 0, 0, 10, 10, 5, 0, 0, 1, 0xFFFF, 0);
            else
                cGame::freeMenuWidget(slot);
        }
        for (int32_t slot = 0; slot < cGame::TEXT_BOX_COUNT; ++slot) {
            if (c.textBoxesTaken)
                cGame::setTextBox(slot, kShortText, 0, 0, 50, 50, 0, 0);
            else
                cGame::freeTextBox(slot);
        }
        staleYes();
        // Cleared first, so the bit found below was set by this question closing.
        cGame::s_scriptFlags = 0;
        cGame::openMessageMenu(kLeaveText, kYesNo);
        frame();
        frame();
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(cGame::s_topScreen, kAskerSlot);
        EXPECT_TRUE(screenClosed());
        EXPECT_EQ(answer(), kNo);
        // With the menu slots taken, 0 shows that a text box the question may have claimed was
        // given back; with all boxes taken, -1 is the expected result.
        EXPECT_EQ(cGame::allocTextBox(), c.textBoxesTaken ? -1 : 0) << "no text box is kept";
    }
}

}  // namespace
