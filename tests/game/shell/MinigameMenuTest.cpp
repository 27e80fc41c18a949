// The minigame menu: what its lists offer by the played bits, the walk
// back through the lists, the launch (refused while a minigame has no
// screen) and the level word and start choice it puts back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/shell/ReplayScreensFixture.h"

namespace {

// Values of the menu's subState word, one per list. A confirm on an offered item steps up by one,
// and the right soft key steps down by one.
constexpr int32_t kMinigames = 0, kLevels = 1, kChoices = 2;

class MinigameMenuTest : public ReplayScreensFixture {
protected:
    void SetUp() override {
        ReplayScreensFixture::SetUp();
        registerRecorder(Type::MAIN_MENU);
    }

    // n is the minigame's number, not its place in the list. Each bit is one level: base bit k
    // offers position k of the level list and extra bit k offers position 15 + k, so extra 0b10
    // offers position 16.
    static void played(int32_t n, int16_t base, int16_t extra) {
        cGame::s_minigameBasePlayed->data()[n] = base;
        cGame::s_minigameExtraPlayed->data()[n] = extra;
    }
    static int32_t subState(int32_t slot) { return word(slot, Screen::subState); }
    // Down presses, then a confirm and the frame that enters the next list.
    static void pick(int32_t downs) {
        for (int32_t k = 0; k < downs; ++k) frameWithKey(Key::DOWN);
        frameWithKey(Key::FIRE);
        frame();
    }
    // Keeps the lowest bits of the item mask, one bit per list position: 6 bits is an and with 63.
    // The count must stay below 32, the width of the shifted value.
    static uint32_t mask(int32_t menu, int32_t bits) {
        return uint32_t(menuWord(menu, W::itemMask)) & ((1u << bits) - 1);
    }
};

TEST_F(MinigameMenuTest, ListsOfferWhatHasBeenPlayed) {
    struct Case {
        const char* label;
        int32_t n, position;  // the minigame and its place in the list
        int16_t base, extra;
        uint32_t levels;      // shown positions of the level list
        // The position highlighted when the level list opens, which is the lowest one offered:
        // base 0b1000 gives 3.
        int32_t selectedLevel;
    };
    const Case cases[] = {
        {"base levels 1 and 3", 5, 1, 0b101, 0, 0b101, 0},
        {"a later base level only", 9, 5, 0b1000, 0, 0b1000, 3},
        {"only an extra level: offered, and selected", 0, 0, 0, 0b10, 1u << 16, 16},
        {"base and extra levels", 6, 2, 0b1, 0b1, 0b1 | 1u << 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetStage();
        played(c.n, c.base, c.extra);
        const int32_t slot = openScreen(Type::MINIGAME_MENU);
        const int32_t minigames = word(slot, Screen::widget);
        // One minigame has been played, so one bit is set, at its list position and not at its
        // number: minigame 9 at position 5 gives 32.
        EXPECT_EQ(mask(minigames, 6), 1u << c.position);
        for (int32_t k = 0; k < c.position; ++k) frameWithKey(Key::DOWN);
        // Entry 7 of s_menuItems holds the text ids of the minigame list. The description on show
        // is the text ten ids after the highlighted item's.
        const int32_t item = static_cast<ShortArray*>(cGame::s_menuItems->data()[7])->data()[c.position];
        EXPECT_EQ(static_cast<IntArray*>(cGame::s_textBoxes->data()[cGame::s_minigameMenuText])
                      ->data()[cGame::TextBox::TEXT_ID],
                  item + 10);
        pick(0);
        ASSERT_EQ(subState(slot), kLevels);
        const int32_t levels = word(slot, Screen::widget2);
        // Nineteen positions cover the fifteen base places and the first four extra ones, so base
        // 0b1 with extra 0b1 must give bits 0 and 15 and nothing between.
        EXPECT_EQ(mask(levels, 19), c.levels);
        EXPECT_EQ(menuWord(levels, W::selected), c.selectedLevel);
    }
}

TEST_F(MinigameMenuTest, LockedItemsAreListedButCannotBeChosen) {
    played(7, 0b1, 0);
    const int32_t slot = openScreen(Type::MINIGAME_MENU);
    const int32_t minigames = word(slot, Screen::widget);
    EXPECT_EQ(mask(minigames, 6), 1u << 3);
    EXPECT_EQ(cGame::countMenuItems(minigames), 6);
    pick(1);  // minigame 5, never played
    EXPECT_EQ(subState(slot), kMinigames);
    // The highlight stayed on position 1 after the ignored confirm, because Down also stops on
    // locked items. Two more presses therefore reach position 3.
    pick(2);  // minigame 7
    ASSERT_EQ(subState(slot), kLevels);
    pick(0);
    ASSERT_EQ(subState(slot), kChoices);
    // The hard pace waits for a completed journey.
    EXPECT_EQ(mask(cGame::s_minigameMenuChoiceList, 3), 0b011u);
    pick(2);
    EXPECT_EQ(subState(slot), kChoices);
}

TEST_F(MinigameMenuTest, TheHardPaceIsOfferedAfterACompletedJourney) {
    cGame::s_options = cGame::OptionBit::COMPLETED;
    openScreen(Type::MINIGAME_MENU);
    // The choice list has its mask as soon as the menu opens, so the completed bit is set before
    // opening and no pick is needed.
    EXPECT_EQ(mask(cGame::s_minigameMenuChoiceList, 3), 0b111u);
}

TEST_F(MinigameMenuTest, BackWalksTheListsToTheMainMenu) {
    played(5, 0b1, 0);
    const int32_t slot = openScreen(Type::MINIGAME_MENU);
    pick(1);
    pick(0);
    ASSERT_EQ(subState(slot), kChoices);
    // Each back press leaves one list, the last entered first. It takes a third press, from the
    // minigame list, to leave the screen.
    for (int32_t expected : {kLevels, kMinigames}) {
        frameWithKey(Key::SOFT_RIGHT);
        frame();
        EXPECT_EQ(subState(slot), expected);
    }
    frameWithKey(Key::SOFT_RIGHT);
    frame();
    ASSERT_GE(cGame::s_topScreen, 0);
    EXPECT_EQ(word(cGame::s_topScreen, Screen::type), Type::MAIN_MENU);
    for (int32_t menu = 0; menu < cGame::MENU_SLOTS; ++menu) EXPECT_EQ(menuWord(menu, W::list), -1) << menu;
}

TEST_F(MinigameMenuTest, ALaunchWithoutAMinigameScreenIsRefusedWithALogLine) {
    played(5, 0b1, 0);
    const int32_t slot = openScreen(Type::MINIGAME_MENU);
    // A launch would write level 0 here, the only level played, so a 3 still in place afterwards
    // shows that the refusal left the journey's level alone.
    cGame::s_gameState->data()[GS::MINIGAME_LEVEL + 5] = 3;
    pick(1);
    pick(0);
    testing::internal::CaptureStdout();
    pick(0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("minigame 5 cannot be started"), std::string::npos) << log;
    EXPECT_EQ(subState(slot), kChoices);
    EXPECT_EQ(cGame::s_topScreen, slot);
    EXPECT_FALSE(cGame::s_minigameFromMenu);
    EXPECT_EQ(cGame::s_minigameMenuSavedWord, 0);
    EXPECT_EQ(cGame::s_gameState->data()[GS::MINIGAME_LEVEL + 5], 3);
    for (int32_t s = 0; s < cGame::SCREEN_SLOTS; ++s) {
        if (s != slot) {
            EXPECT_EQ(word(s, Screen::type), 0) << "slot " << s;
        }
    }
}

// The restore record names the level word the launch writes, also where
// the minigame's list position is not its number.
TEST_F(MinigameMenuTest, ALaunchGivesTheMinigameItsLevelAndTheMenuPutsTheJourneysBack) {
    struct Case {
        const char* label;
        int32_t n, position;
        int16_t base, extra;
        int32_t choiceDowns;
        // For a base level this is its position, so bit 2 gives 2. An extra level counts on from
        // the minigame's base levels: minigame 0 has five, so extra bit 1 gives 5 + 1 = 6,
        // although its list position is 16.
        int32_t level;  // the level word the minigame finds
    };
    const Case cases[] = {
        {"base level 3 of minigame 5 at list position 1", 5, 1, 0b100, 0, 1, 2},
        {"extra level 2 of minigame 0: base count + 1", 0, 0, 0, 0b10, 0, 5 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetStage();
        registerRecorder(Type::FIRST_MINIGAME + c.n);
        registerRecorder(Type::LOADING);
        played(c.n, c.base, c.extra);
        int32_t* state = cGame::s_gameState->data();
        // The 4 and the 2 differ from the level and choice that each case launches with, so both
        // the overwrite and the later restore can be seen.
        state[GS::MINIGAME_LEVEL + c.n] = 4;
        state[GS::START_CHOICE] = 2;
        const int32_t slot = openScreen(Type::MINIGAME_MENU);
        state = cGame::s_gameState->data();
        state[GS::NIGHT] = 1;
        pick(c.position);
        pick(0);
        pick(c.choiceDowns);

        ASSERT_GE(cGame::s_topScreen, 0);
        const int32_t loading = cGame::s_topScreen;
        EXPECT_EQ(word(loading, Screen::type), Type::LOADING);
        const int32_t minigame = word(loading, Screen::arg);
        EXPECT_EQ(word(minigame, Screen::type), Type::FIRST_MINIGAME + c.n);
        EXPECT_EQ(word(minigame, Screen::arg), cGame::MINIGAME_FROM_MENU);
        EXPECT_EQ(word(slot, Screen::type), 0) << "the menu is destroyed";
        state = cGame::s_gameState->data();
        EXPECT_EQ(state[GS::MINIGAME_LEVEL + c.n], c.level);
        EXPECT_EQ(state[GS::START_CHOICE], c.choiceDowns);
        EXPECT_EQ(state[GS::NIGHT], 0);
        EXPECT_TRUE(cGame::s_minigameFromMenu);
        // The saved word is the index in s_gameState of the level word to put back, and 0 means
        // that nothing is waiting.
        EXPECT_EQ(cGame::s_minigameMenuSavedWord, GS::MINIGAME_LEVEL + c.n);

        // The minigame ends and opens the menu again.
        cGame::initScreens();
        // Opening the menu is what puts the journey's values back and clears the saved word.
        openScreen(Type::MINIGAME_MENU);
        state = cGame::s_gameState->data();
        EXPECT_EQ(state[GS::MINIGAME_LEVEL + c.n], 4);
        EXPECT_EQ(state[GS::START_CHOICE], 2);
        EXPECT_EQ(cGame::s_minigameMenuSavedWord, 0);
    }
}

}  // namespace
