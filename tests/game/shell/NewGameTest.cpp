// The new-game screen over the main menu: descriptions and the locked
// choice, starting at once without a saved journey, the overwrite question
// (acting only on a yes given to it), and back.
#include <string>
#include <vector>

#include "tests/game/shell/MenusFixture.h"

namespace {

using Bit = cGame::OptionBit;
using GS = cGame::GameState;

class NewGameTest : public MenusFixture {
protected:
    // The main menu with the new-game screen pushed over it for the scene.
    int32_t openNewGame(int32_t scene = 0) {
        m_menu = open(Type::MAIN_MENU);
        return open(Type::NEW_GAME, MessageCode::PUSH, scene);
    }
    static int32_t descriptionOf(int32_t slot) {
        const int32_t box = cGame::screenWord(slot, Screen::widget);
        auto* record = static_cast<IntArray*>(cGame::s_textBoxes->data()[box]);
        return record->data()[cGame::TextBox::TEXT_ID];
    }
    // The loading screen was opened for the game at the scene.
    static void expectStartedAt(int32_t scene) {
        const int32_t loading = slotOf(Type::LOADING);
        ASSERT_GE(loading, 0) << "no loading screen";
        EXPECT_EQ(cGame::screenWord(loading, Screen::widget), scene);
        EXPECT_GE(slotOf(Type::GAME), 0);
    }
    int32_t m_menu = -1;
};

// Moving the highlight shows each position's description; the hard choice
// is described as locked until a journey has been completed, and a locked
// choice cannot be started.
TEST_F(NewGameTest, DescriptionsAndTheLockedChoice) {
    struct Case {
        bool completed;
        std::vector<int32_t> descriptions;  // positions 1, 2, 0 (the moves wrap)
        bool hardStarts;
    };
    for (const Case& c : {Case{false, {2128, 2129, 2127}, false}, Case{true, {2128, 2130, 2127}, true}}) {
        SCOPED_TRACE(c.completed);
        resetScreens();
        cGame::s_options = c.completed ? Bit::COMPLETED : 0;
        const int32_t slot = openNewGame();
        std::vector<int32_t> seen = {descriptionOf(slot)};
        for (int k = 0; k < 2; ++k) {
            down();
            seen.push_back(descriptionOf(slot));
        }
        EXPECT_EQ(seen, c.descriptions);
        // Back onto the hard choice and confirm it.
        key(Key::UP);
        ASSERT_EQ(selectedItem(slot, Screen::widget2), 2126);
        key(Key::FIRE);
        frames(2);
        EXPECT_EQ(slotOf(Type::LOADING) >= 0, c.hardStarts);
        if (!c.hardStarts) {
            EXPECT_EQ(cGame::s_topScreen, slot);
        }
    }
}

// Without a saved journey a confirmed choice starts at once: a fresh
// record with no journey, a new game state with the chosen pace, and the
// loading screen for the start scene in place of the menus.
TEST_F(NewGameTest, WithoutASavedJourneyItStartsAtOnce) {
    for (int32_t scene : {0, 17}) {
        SCOPED_TRACE(scene);
        resetScreens();
        cGame::s_options = Bit::SOUND;
        cGame::s_gameState->data()[GS::MONEY] = 555;
        const int32_t slot = openNewGame(scene);
        EXPECT_EQ(cGame::s_newGameScene, scene);
        key(Key::UP);  // the gentle pace, position 0
        key(Key::FIRE);
        EXPECT_TRUE(s_questions.empty());
        expectStartedAt(scene);
        EXPECT_EQ(cGame::s_gameState->data()[GS::START_CHOICE], 0);
        EXPECT_NE(cGame::s_gameState->data()[GS::START_DAY], 0) << "a new journey was set up";
        const std::string stored = storedRecord();
        ASSERT_EQ(stored.size(), size_t(cGame::SaveSection::SIZE));
        EXPECT_EQ(uint8_t(stored[0]), Bit::SOUND) << "the record holds no journey";
        frames(2);
        EXPECT_EQ(topType(), Type::LOADING);
        EXPECT_EQ(cGame::screenWord(m_menu, Screen::type), 0);
        EXPECT_EQ(cGame::screenWord(slot, Screen::type), 0);
    }
}

// With a saved journey the overwrite question comes first; only a yes to
// it erases the journey and starts a new one. A no, or a question that
// could not open while an older yes is in s_lastMenu, leaves the stored
// record as it was and the screen choosing.
TEST_F(NewGameTest, OverwritingASavedJourneyAsksFirst) {
    struct Case {
        const char* name;
        bool questionOpens;
        int32_t answer;
        bool starts;
    };
    const Case cases[] = {{"yes", true, kYes, true}, {"no", true, kNo, false}, {"stale yes", false, kYes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        s_questions.clear();
        cGame::s_gameState->data()[GS::MONEY] = 777;
        storeJourney(Bit::SAVED_GAME, 4);
        const std::string saved = storedRecord();
        cGame::s_lastMenu->data()[W::list] = cGame::YES_NO_QUESTION_LIST;
        cGame::s_lastMenu->data()[W::selected] = kYes;
        cGame::setScreenHandler(Type::MESSAGE_MENU, c.questionOpens ? &question : nullptr);
        const int32_t slot = openNewGame();
        key(Key::FIRE);  // the steady pace
        answer(c.answer);
        EXPECT_EQ(s_questions, c.questionOpens ? std::vector<int32_t>{2180} : std::vector<int32_t>{});
        if (c.starts) {
            EXPECT_EQ(topType(), Type::LOADING);
            EXPECT_EQ(cGame::s_gameState->data()[GS::START_CHOICE], 1);
            EXPECT_NE(cGame::s_gameState->data()[GS::MONEY], 777) << "the journey was set up anew";
            EXPECT_EQ(uint8_t(storedRecord()[0]) & Bit::SAVED_GAME, 0);
        } else {
            EXPECT_EQ(cGame::s_topScreen, slot);
            EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 0);
            EXPECT_EQ(storedRecord(), saved) << "the saved journey is untouched";
            EXPECT_EQ(cGame::s_options & Bit::SAVED_GAME, Bit::SAVED_GAME);
        }
    }
}

// Back closes the screen, frees its widgets and leaves the main menu on
// top with nothing reset.
TEST_F(NewGameTest, BackReturnsToTheMenu) {
    storeJourney(Bit::SAVED_GAME, 4);
    const std::string saved = storedRecord();
    openNewGame();
    key(Key::SOFT_RIGHT);
    frames(2);
    EXPECT_EQ(cGame::s_topScreen, m_menu);
    EXPECT_EQ(storedRecord(), saved);
    int32_t menus = 0;
    for (int32_t n = 0; n < cGame::MENU_SLOTS; ++n) menus += cGame::menuRecord(n)[W::list] != -1;
    EXPECT_EQ(menus, 1) << "only the main menu's list";
    EXPECT_EQ(cGame::allocTextBox(), 0) << "the description's box is free";
}

}  // namespace
