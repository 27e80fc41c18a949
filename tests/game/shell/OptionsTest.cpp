// The options screen: the options read from the record when it opens, the
// items it offers, the sound switch, the record written at every confirm
// and at closing, and erasing the journey only on a yes to the question.
#include <string>
#include <vector>

#include "tests/game/shell/MenusFixture.h"

namespace {

using Bit = cGame::OptionBit;

class OptionsTest : public MenusFixture {
protected:
    int32_t openOptions() {
        m_menu = open(Type::MAIN_MENU);
        return open(Type::OPTIONS, MessageCode::PUSH);
    }
    void removeRecord() { std::filesystem::remove(appFolder() / "rms_tvsave.rms_1.rms"); }
    int32_t storedOptions() {
        const std::string r = storedRecord();
        if (r.size() < 4) return -1;
        return int32_t(uint8_t(r[0]) | uint8_t(r[1]) << 8 | uint8_t(r[2]) << 16 | uint32_t(uint8_t(r[3])) << 24);
    }
    int32_t m_menu = -1;
};

// The options come from the stored record, not from what the canvas held.
TEST_F(OptionsTest, OpeningReadsTheOptionsFromTheRecord) {
    storeJourney(Bit::SOUND | Bit::SAVED_GAME, 3);
    cGame::s_options = Bit::ONLINE;
    openOptions();
    EXPECT_EQ(cGame::s_options, Bit::SOUND | Bit::SAVED_GAME);
}

// Vibration is never offered; erasing only with a saved journey and not
// over the pause menu.
TEST_F(OptionsTest, OffersItemsByJourneyAndParent) {
    struct Case {
        bool saved;
        bool overPause;
        std::vector<int32_t> shown;
    };
    for (const Case& c : {Case{false, false, {2119}}, Case{true, false, {2119, 2121}}, Case{true, true, {2119}}}) {
        SCOPED_TRACE(testing::Message() << c.saved << c.overPause);
        resetScreens();
        storeJourney(c.saved ? Bit::SAVED_GAME : 0, 0);
        open(c.overPause ? Type::GAME : Type::MAIN_MENU);
        if (c.overPause) open(Type::PAUSE_MENU, MessageCode::PUSH);
        const int32_t slot = open(Type::OPTIONS, MessageCode::PUSH);
        EXPECT_EQ(shownItems(menuOf(slot)), c.shown);
    }
}

// Every confirm stores the options and writes the record, whatever the
// item; closing writes it once more.
TEST_F(OptionsTest, EveryConfirmAndTheCloseWriteTheRecord) {
    storeJourney(Bit::SAVED_GAME, 3);
    openOptions();
    key(Key::FIRE);  // sound on
    EXPECT_EQ(storedOptions(), Bit::SAVED_GAME | Bit::SOUND);
    key(Key::FIRE);  // and off again
    EXPECT_EQ(storedOptions(), Bit::SAVED_GAME);
    removeRecord();
    down();
    key(Key::SOFT_LEFT);  // the erase item: the question opens, nothing changed
    EXPECT_EQ(storedOptions(), Bit::SAVED_GAME) << "written before the question";
    answer(kNo);
    removeRecord();
    key(Key::SOFT_RIGHT);
    frames(2);
    EXPECT_EQ(cGame::s_topScreen, m_menu);
    EXPECT_EQ(storedOptions(), Bit::SAVED_GAME) << "written at closing";
}

// Sound off stops music and effects at once; sound on plays the switch
// sound, which sounds because the option is already on.
TEST_F(OptionsTest, SwitchingSound) {
    startSound({17, 30, 32});
    openOptions();
    commands(0);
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
    EXPECT_EQ(commands(0), "");
    EXPECT_EQ(commands(1), "PLAY 30");
}

// Erasing: a yes gives a record without the journey and hides the item at
// once; a no, or a question that could not open while an older yes is in
// s_lastMenu, leaves the saved journey as it was.
TEST_F(OptionsTest, EraseOnlyOnAYesToTheQuestion) {
    struct Case {
        const char* name;
        bool questionOpens;
        int32_t answer;
        bool erases;
    };
    const Case cases[] = {{"yes", true, kYes, true}, {"no", true, kNo, false}, {"stale yes", false, kYes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        cGame::s_gameState->data()[cGame::GameState::MONEY] = 99;
        storeJourney(Bit::SAVED_GAME | Bit::SOUND, 6);
        const std::string saved = storedRecord();
        cGame::s_lastMenu->data()[W::list] = cGame::YES_NO_QUESTION_LIST;
        cGame::s_lastMenu->data()[W::selected] = kYes;
        cGame::setScreenHandler(Type::MESSAGE_MENU, c.questionOpens ? &question : nullptr);
        const int32_t slot = openOptions();
        down();
        ASSERT_EQ(selectedItem(slot), 2121);
        key(Key::FIRE);
        answer(c.answer);
        EXPECT_EQ(s_questions, c.questionOpens ? std::vector<int32_t>{2180} : std::vector<int32_t>{});
        EXPECT_EQ(cGame::s_topScreen, slot);
        EXPECT_EQ(cGame::screenWord(slot, Screen::subState), 0);
        if (c.erases) {
            EXPECT_EQ(storedOptions(), Bit::SOUND);
            EXPECT_EQ(cGame::s_gameState->data()[cGame::GameState::MONEY], 0);
            EXPECT_EQ(shownItems(menuOf(slot)), std::vector<int32_t>{2119});
        } else {
            EXPECT_EQ(storedRecord(), saved);
            EXPECT_EQ(cGame::s_options, Bit::SAVED_GAME | Bit::SOUND);
            EXPECT_EQ(shownItems(menuOf(slot)), (std::vector<int32_t>{2119, 2121}));
        }
    }
}

}  // namespace
