// The main menu: which items it offers (saved journey, online option,
// promotion news), what each item opens, continuing the saved journey,
// the exit question (acting only on a yes to that question), the tap it
// waits for after the start-up questions, the title music and a pending
// journey result.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/shell/MenusFixture.h"

namespace {

using Bit = cGame::OptionBit;

class MainMenuTest : public MenusFixture {
protected:
    void TearDown() override {
        Pomarq::s_isAvailable = false;
        Pomarq::s_countNewEntriesHook = nullptr;
        MenusFixture::TearDown();
    }
    static int32_t openMenu() { return open(Type::MAIN_MENU); }
};

struct ItemsCase {
    const char* name;
    int32_t options;
    bool promotionAvailable;
    int32_t newEntries;
    std::vector<int32_t> shown;
};
std::ostream& operator<<(std::ostream& o, const ItemsCase& c) { return o << c.name; }

class MainMenuItemsTest : public MainMenuTest, public ::testing::WithParamInterface<ItemsCase> {};

// The continue item follows the saved journey, the online item the online
// option ("no" to the online question hides it), the promotion item needs
// available promotion data with an entry flagged new.
TEST_P(MainMenuItemsTest, OffersItemsByOptionsAndPromotion) {
    const ItemsCase& c = GetParam();
    cGame::s_options = c.options;
    Pomarq::s_isAvailable = c.promotionAvailable;
    static int32_t s_newEntries;
    s_newEntries = c.newEntries;
    Pomarq::s_countNewEntriesHook = [] { return s_newEntries; };
    const int32_t slot = openMenu();
    EXPECT_EQ(shownItems(menuOf(slot)), c.shown);
    EXPECT_EQ(selectedItem(slot), c.shown.front());
}

const std::vector<int32_t> kAlways = {2060, 2061, 2065, 2066, 2067, 2068, 2069};
std::vector<int32_t> with(std::vector<int32_t> items) {
    std::vector<int32_t> all = items;
    all.insert(all.end(), kAlways.begin(), kAlways.end());
    std::sort(all.begin(), all.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuItemsTest,
    ::testing::Values(ItemsCase{"fresh", 0, false, 0, with({})},
                      ItemsCase{"saved", Bit::SAVED_GAME, false, 0, with({2059})},
                      ItemsCase{"online", Bit::ONLINE, false, 0, with({2064})},
                      ItemsCase{"saved and online", Bit::SAVED_GAME | Bit::ONLINE, false, 0, with({2059, 2064})},
                      ItemsCase{"promotion without news", 0, true, 0, with({})},
                      ItemsCase{"news without promotion", 0, false, 3, with({})},
                      ItemsCase{"promotion news", 0, true, 1, with({2062})}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// A journey saved while a pushed screen was over the menu shows the
// continue item once the menu is active again.
TEST_F(MainMenuTest, ContinueAppearsAtTheNextActivation) {
    const int32_t slot = openMenu();
    choose(slot, 2065);
    frames(2);
    ASSERT_EQ(topType(), Type::OPTIONS);
    cGame::s_options |= Bit::SAVED_GAME;
    key(Key::SOFT_RIGHT);
    frames(2);
    ASSERT_EQ(cGame::s_topScreen, slot);
    EXPECT_EQ(shownItems(menuOf(slot)).front(), 2059);
    EXPECT_EQ(selectedItem(slot), 2059);
}

// Each item opens its screen: pushed ones over the menu, opened ones in
// its place; the two new-journey items differ only in the start scene.
TEST_F(MainMenuTest, ItemsOpenTheirScreens) {
    struct Case {
        int32_t item;
        int32_t type;
        bool pushed;
        int32_t scene;  // for the new-game screen
    };
    const Case cases[] = {{2060, Type::NEW_GAME, true, 0},       {2061, Type::NEW_GAME, true, 17},
                          {2065, Type::OPTIONS, true, -1},       {2067, Type::STATUS_PAGES, true, -1},
                          {2068, Type::PAGED_TEXT, true, -1},    {2066, Type::MINIGAME_MENU, false, -1},
                          {2064, Type::ONLINE, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        resetScreens();
        cGame::s_options = Bit::ONLINE;
        cGame::s_continuedGame = true;
        const int32_t slot = openMenu();
        choose(slot, c.item);
        frames(2);
        EXPECT_EQ(topType(), c.type);
        EXPECT_EQ(cGame::screenWord(slot, Screen::type), c.pushed ? Type::MAIN_MENU : 0);
        if (c.type == Type::NEW_GAME) {
            EXPECT_EQ(cGame::s_newGameScene, c.scene);
            EXPECT_FALSE(cGame::s_continuedGame);
        }
    }
}

// Continuing reads the stored journey back and opens the loading screen
// for the game at the saved scene.
TEST_F(MainMenuTest, ContinueLoadsTheSavedJourney) {
    cGame::s_gameState->data()[cGame::GameState::MONEY] = 321;
    storeJourney(Bit::SAVED_GAME, 9);
    cGame::s_gameState->data()[cGame::GameState::MONEY] = 0;
    cGame::s_gameState->data()[cGame::GameState::SCENE] = 0;
    const int32_t slot = openMenu();
    choose(slot, 2059);
    EXPECT_TRUE(cGame::s_continuedGame);
    EXPECT_EQ(cGame::s_gameState->data()[cGame::GameState::MONEY], 321);
    const int32_t loading = slotOf(Type::LOADING);
    ASSERT_GE(loading, 0);
    EXPECT_EQ(cGame::screenWord(loading, Screen::widget), 9);
    EXPECT_GE(slotOf(Type::GAME), 0);
    frames(2);
    EXPECT_EQ(topType(), Type::LOADING);
    EXPECT_EQ(cGame::screenWord(slot, Screen::type), 0) << "the menu is gone";
}

// A stored record that cannot be read continues nothing.
TEST_F(MainMenuTest, AnUnreadableRecordContinuesNothing) {
    storeJourney(Bit::SAVED_GAME, 9);
    std::string bytes = storedRecord();
    writeHost(appFolder() / "rms_tvsave.rms_1.rms", bytes.substr(0, 100));
    const int32_t slot = openMenu();
    choose(slot, 2059);
    frames(2);
    EXPECT_EQ(cGame::s_topScreen, slot);
    EXPECT_EQ(slotOf(Type::LOADING), -1);
    EXPECT_EQ(storedRecord(), bytes.substr(0, 100)) << "the record stays as it is";
}

// The exit question ends the game only on a yes given to it: a no, or a
// question that could not open while an older yes is in s_lastMenu,
// returns to the list.
TEST_F(MainMenuTest, ExitOnlyOnAYesToTheQuestion) {
    struct Case {
        const char* name;
        bool questionOpens;
        int32_t answer;
        bool exits;
    };
    const Case cases[] = {{"yes", true, kYes, true}, {"no", true, kNo, false}, {"stale yes", false, kYes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        // An earlier question answered yes.
        cGame::s_lastMenu->data()[W::list] = cGame::YES_NO_QUESTION_LIST;
        cGame::s_lastMenu->data()[W::selected] = kYes;
        cGame::setScreenHandler(Type::MESSAGE_MENU, c.questionOpens ? &question : nullptr);
        const int32_t slot = openMenu();
        choose(slot, 2069);
        answer(c.answer);
        EXPECT_EQ(s_questions, c.questionOpens ? std::vector<int32_t>{2179} : std::vector<int32_t>{});
        EXPECT_EQ(topType(), c.exits ? Type::EXIT : Type::MAIN_MENU);
        if (!c.exits) {
            EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 0);
            EXPECT_EQ(shownItems(menuOf(slot)).size(), kAlways.size());
        }
    }
}

// After the start-up questions the menu waits for a tap, which only ends
// the wait; the next menu shows its list at once.
TEST_F(MainMenuTest, AfterStartUpItWaitsForATap) {
    cGame::s_menuFromStartup = true;
    const int32_t slot = openMenu();
    EXPECT_FALSE(cGame::s_menuFromStartup);
    EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 1);
    key(Key::DOWN);
    EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 1);
    EXPECT_EQ(selectedItem(slot), 2060) << "the list does not move while waiting";
    // A tap on the first row: it ends the wait and starts nothing.
    cGame::s_pointerReleased = true;
    cGame::s_releaseX = 320;
    cGame::s_releaseY = 240;
    cGame::s_zoneTapped = true;
    frame();
    canvasFrame();
    EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 0);
    EXPECT_EQ(cGame::s_topScreen, slot);
    EXPECT_EQ(selectedItem(slot), 2060);

    resetScreens();
    EXPECT_EQ(cGame::screenWord(openMenu(), Screen::subState), 0);
}

// The title music starts with the first menu after a loading, not again.
TEST_F(MainMenuTest, TitleMusicStartsOnce) {
    startSound({0, 17, 32});
    openMenu();
    EXPECT_EQ(commands(cGame::SOUND_CHANNEL_MUSIC), "PLAY 0");
    EXPECT_TRUE(cGame::s_titleMusicStarted);
    resetScreens();
    openMenu();
    EXPECT_EQ(commands(cGame::SOUND_CHANNEL_MUSIC), "");
    down();
    EXPECT_EQ(commands(cGame::SOUND_CHANNEL_EFFECTS), "PLAY 17");
    key(Key::FIRE);
    EXPECT_EQ(commands(cGame::SOUND_CHANNEL_EFFECTS), "PLAY 32");
}

// A journey result waiting for submission takes the menu straight to the
// online screen; no item acts.
TEST_F(MainMenuTest, APendingResultOpensTheOnlineScreen) {
    const int32_t slot = openMenu();
    cGame::s_onlineResultPending = true;
    cGame::s_keys->data()[Key::FIRE] = -1;
    canvasFrame();
    frames(2);
    EXPECT_EQ(topType(), Type::ONLINE);
    EXPECT_EQ(cGame::screenWord(slot, Screen::type), 0);
    EXPECT_EQ(slotOf(Type::NEW_GAME), -1);
}

}  // namespace
