// The pause menu over the game screen and over minigames: its items, the
// silence while it is open and the music on resume, the sound switch, and
// the three questions acting only on a yes given to them.
#include <string>
#include <vector>

#include "tests/game/shell/MenusFixture.h"

namespace {

using Bit = cGame::OptionBit;
using GS = cGame::GameState;

class PauseMenuTest : public MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        s_left.clear();
        cGame::s_leaveMinigameHook = [](int32_t slot) { s_left.push_back(slot); };
    }
    // The pause menu pushed over a screen of the type.
    int32_t openPause(int32_t below) {
        m_below = open(below);
        return open(Type::PAUSE_MENU, MessageCode::PUSH);
    }
    void reset() {
        resetScreens();
        s_left.clear();
    }
    int32_t m_below = -1;
    static inline std::vector<int32_t> s_left;
};

// Leaving the minigame is offered over minigames only.
TEST_F(PauseMenuTest, ItemsOverTheGameAndOverAMinigame) {
    const std::vector<int32_t> overGame = {2115, 2065, 2067, 2116, 2117};
    std::vector<int32_t> overMinigame = overGame;
    overMinigame.push_back(2118);
    const struct {
        int32_t below;
        std::vector<int32_t> shown;
    } cases[] = {{Type::GAME, overGame}, {Type::HUNTING, overMinigame}, {Type::TILE_MAP, overMinigame}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.below);
        reset();
        const int32_t slot = openPause(c.below);
        EXPECT_EQ(shownItems(menuOf(slot)), c.shown);
    }
}

// Opening silences both channels and remembers the music; resume or back
// over a minigame starts its music again (the remembered override 3 or 4
// once, else music 2 looped); over the game screen nothing starts.
TEST_F(PauseMenuTest, SilenceWhileOpenAndMusicOnResume) {
    struct Case {
        int32_t below;
        int32_t override;
        bool byBack;
        const char* music;
    };
    const Case cases[] = {{Type::HUNTING, -1, false, "PLAY 2 loop"}, {Type::PANNING, 3, true, "PLAY 3"},
                          {Type::HUNTING, 4, false, "PLAY 4"},       {Type::HUNTING, 7, true, "PLAY 2 loop"},
                          {Type::GAME, -1, false, ""},               {Type::GAME, 3, true, ""}};
    startSound({2, 3, 4, 5, 17, 21});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.below << " " << c.override << " " << c.byBack);
        reset();
        m_below = open(c.below);
        setPlaying(0, 5);
        setPlaying(1, 17);
        commands(0);
        commands(1);
        const int32_t slot = open(Type::PAUSE_MENU, MessageCode::PUSH);
        EXPECT_EQ(cGame::s_pauseMenuMusic, 5);
        EXPECT_EQ(commands(0), "STOP");
        EXPECT_EQ(commands(1), "STOP");
        setPlaying(0, 5, false);
        setPlaying(1, 17, false);
        cGame::s_musicOverride = c.override;
        if (c.byBack) {
            key(Key::SOFT_RIGHT);
        } else {
            ASSERT_EQ(selectedItem(slot), 2115);
            key(Key::FIRE);
        }
        frames(2);
        EXPECT_EQ(cGame::s_topScreen, m_below);
        EXPECT_TRUE(cGame::s_pauseMenuResume);
        EXPECT_EQ(commands(0), c.music);
    }
}

// The sound item: off stops both channels without a confirm sound, on
// plays sound 21 once; the options are not written by this screen.
TEST_F(PauseMenuTest, SwitchingSoundIsNotSaved) {
    startSound({17, 21});
    const int32_t slot = openPause(Type::GAME);
    down();
    ASSERT_EQ(selectedItem(slot), 2065);
    commands(1);
    setPlaying(0, 5);
    setPlaying(1, 17);
    key(Key::FIRE);
    EXPECT_EQ(cGame::s_options & Bit::SOUND, 0);
    EXPECT_EQ(commands(0), "STOP");
    EXPECT_EQ(commands(1), "STOP");
    setPlaying(0, 5, false);
    setPlaying(1, 17, false);
    key(Key::FIRE);
    EXPECT_EQ(cGame::s_options & Bit::SOUND, Bit::SOUND);
    EXPECT_EQ(commands(1), "PLAY 21");
    EXPECT_EQ(storedRecord(), "") << "no record written";
    EXPECT_EQ(cGame::s_topScreen, slot);
}

// The three questions: a yes to the question asked quits (the exit screen
// at once), opens the loading screen for a new main menu, or leaves the
// minigame (failed, except for the tile map and panning, which keep their
// result); a no, or a question that could not open while an older yes is
// in s_lastMenu, returns to the list with the selection unchanged.
TEST_F(PauseMenuTest, QuestionsActOnlyOnAYes) {
    struct Case {
        const char* name;
        int32_t below;
        int32_t item;
        bool questionOpens;
        int32_t answer;
        int32_t top;     // the top screen afterwards, 0 the pause menu
        int32_t result;  // MINIGAME_RESULT afterwards (set to 2 before)
        bool left;
    };
    const Case cases[] = {
        {"quit yes", Type::GAME, 2117, true, kYes, Type::EXIT, 2, false},
        {"quit no", Type::GAME, 2117, true, kNo, 0, 2, false},
        {"quit stale yes", Type::GAME, 2117, false, kYes, 0, 2, false},
        {"main menu yes", Type::GAME, 2116, true, kYes, Type::LOADING, 2, false},
        {"main menu no", Type::HUNTING, 2116, true, kNo, 0, 2, false},
        {"leave hunting yes", Type::HUNTING, 2118, true, kYes, 0, 0, true},
        {"leave tile map yes", Type::TILE_MAP, 2118, true, kYes, 0, 2, true},
        {"leave panning yes", Type::PANNING, 2118, true, kYes, 0, 2, true},
        {"leave no", Type::HUNTING, 2118, true, kNo, 0, 2, false},
        {"leave stale yes", Type::HUNTING, 2118, false, kYes, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        cGame::s_gameState->data()[GS::MINIGAME_RESULT] = 2;
        cGame::s_lastMenu->data()[W::list] = cGame::YES_NO_QUESTION_LIST;
        cGame::s_lastMenu->data()[W::selected] = kYes;
        cGame::setScreenHandler(Type::MESSAGE_MENU, c.questionOpens ? &question : nullptr);
        const int32_t slot = openPause(c.below);
        choose(slot, c.item);
        answer(c.answer);
        EXPECT_EQ(s_questions, c.questionOpens ? std::vector<int32_t>{2179} : std::vector<int32_t>{});
        EXPECT_EQ(topType(), c.top != 0 ? c.top : Type::PAUSE_MENU);
        EXPECT_EQ(cGame::s_gameState->data()[GS::MINIGAME_RESULT], c.result);
        EXPECT_EQ(s_left, c.left ? std::vector<int32_t>{m_below} : std::vector<int32_t>{});
        if (c.top == Type::LOADING) {
            const int32_t menu = slotOf(Type::MAIN_MENU);
            ASSERT_GE(menu, 0);
            EXPECT_EQ(cGame::screenWord(cGame::s_topScreen, Screen::arg), menu) << "loading for the main menu";
        }
        if (c.top == 0 && !c.left) {
            EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 0);
            EXPECT_EQ(selectedItem(slot), c.item);
        }
    }
}

}  // namespace
