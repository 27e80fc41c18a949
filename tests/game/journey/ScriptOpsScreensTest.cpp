// The screen, conversation, cinematic and HUD opcodes run through the
// machine: the messages they post, the flags they clear, screens that
// cannot open passing on to the waiting script, the conversation's
// parameters and panels, the weather, the flash, the HUD players and panels.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "game/journey/ScriptOpsStatics.h"
#include "game/journey/Sky.h"
#include "game/shell/UILayout.h"
#include "tests/game/journey/ScriptFixture.h"

namespace {

using namespace script_format;
using ST = cGame::ScreenType;
using Posted = std::array<int32_t, 3>;  // code, target, param

// The tests run an instruction through runsThrough and then read what it left behind: messages in
// the ring, screen slots, flags and panel targets. Posted messages are not handled during the run,
// so they are still in the ring to be compared.
class ScriptOpsScreensTest : public ScriptFixture {
protected:
    // The base set-up runs first and this state is laid over it. These are statics that outlive a
    // test, so a pending weather or a cinematic left from one test would otherwise show up in the
    // next.
    void SetUp() override {
        ScriptFixture::SetUp();
        ScriptOps_statics = {};
        Sky_statics = {};
        Sky::s_pendingWeather = Sky::NO_WEATHER;
        Cinematics_statics = {};
        cGame::s_cinematic = -1;
        cGame::s_displayList = nullptr;
        // The conversation opcodes write into this array and the choices below, so both must exist
        // before a script runs. The choices are ten rows of CHOICE_WORDS ints, made as one
        // two-dimensional Java int array.
        cGame::s_conversation = newIntArray(Conversation::CONVERSATION_WORDS);
        const int32_t choices[] = {10, Conversation::CHOICE_WORDS};
        cGame::s_choices = static_cast<ObjectArray*>(newMultiArray("[[I", 2, choices));
        Conversation::s_choiceMask = 0;
        // Elements 0 to 40, which takes in players 39 and 40. hud() casts an element without a
        // check, so each one needs a player object behind it.
        cGame::s_hudPlayers = newObjectArray(41);
        for (int32_t p = 0; p < 41; ++p) cGame::s_hudPlayers->data()[p] = newObject<TNLibPlayer>();
    }
    // Undoes the set-up in reverse: the players go before the base class tears down.
    void TearDown() override {
        cGame::s_hudPlayers = nullptr;
        ScriptFixture::TearDown();
    }

    // Runs the script for one frame with the flags raised after its start;
    // true when it ran to its end. It then waits on a flag nothing raises,
    // so the end of the last script moves no panel.
    bool runsThrough(const Words& script, int32_t flagsAtStart = 0) {
        // Without this a mark from an earlier call in the same test would still be there, and a
        // script that got stuck would count as having run through.
        word(kMarkWord) = 0;
        SM::resetScriptContexts();
        // The mark comes after the script under test, so it is reached only when that script
        // neither waits for good nor is stopped on a bad operand.
        start(5, code({script, mark(0), op(WAIT_FLAG, {kNeverRaised})}));
        // Starting a script clears the flags, so they are raised between the start and the first
        // frame. Raised earlier, they would be gone before the instruction could see them.
        Cinematics::s_scriptFlags |= flagsAtStart;
        run();
        return marks() == 1;
    }
    static constexpr int32_t kNeverRaised = 2;
    // The messages waiting in the ring, oldest first.
    static std::vector<Posted> posted() {
        std::vector<Posted> out;
        // Equal read and write positions mean an empty ring. The step wraps at RING_SIZE, so a
        // read position on the last entry and a write position of 1 give two messages, the last
        // entry and entry 0.
        for (int32_t i = cGame::s_msgRead; i != cGame::s_msgWrite; i = (i + 1) % cGame::RING_SIZE)
            out.push_back({cGame::messageWord(i, Message::code), cGame::messageWord(i, Message::target),
                           cGame::messageWord(i, Message::param)});
        return out;
    }
    static int32_t slotType(int32_t slot) { return cGame::screenWord(slot, Screen::type); }
    // A slot whose type word is 0 is free, so counting the other slots shows whether a refused
    // screen left one behind.
    static int32_t usedSlots() {
        int32_t n = 0;
        for (int32_t s = 0; s < cGame::SCREEN_SLOTS; ++s) n += slotType(s) != 0;
        return n;
    }
    static TNLibPlayer* hud(int32_t p) { return static_cast<TNLibPlayer*>(cGame::s_hudPlayers->data()[p]); }
    // Opcodes name a flag by its number, while the flag word is compared as a mask. Flag 6, for
    // example, becomes 64.
    static int32_t bit(int32_t b) { return 1 << b; }
};

// Each row pushes a screen and checks four things: the single PUSH message, the type in slot 0,
// the operand stored in one of the slot's words, and whether opening cleared SCREEN_CLOSED.
TEST_F(ScriptOpsScreensTest, PushedScreensAndTheirParameters) {
    struct Case {
        const char* what;
        Words instruction;
        int32_t type, widgetWord, value;  // widgetWord -1: none
        bool clearsClosed;  // else the screen clears SCREEN_CLOSED once it runs
    };
    const Case cases[] = {
        {"catalogue", op(OPEN_CATALOGUE), ST::ITEM_CATALOGUE, -1, 0, false},
        {"journal", op(OPEN_JOURNAL, {7}), ST::JOURNAL, Screen::widget2, 7, false},
        {"figure choice", op(OPEN_CHOICE_SCREEN), ST::FIGURE_CHOICE, -1, 0, false},
        {"summary", op(OPEN_SUMMARY, {3}), ST::STATUS_SUMMARY, Screen::widget, 3, false},
        {"cinematic show", op(OPEN_CINEMATIC_SHOW), ST::CINEMATIC_SHOW, -1, 0, false},
        {"conversation", op(OPEN_CONVERSATION), ST::CONVERSATION, -1, 0, true},
        {"message box", op(SHOW_MESSAGE, {2101, 1}), ST::MESSAGE_BOX, Screen::widget, 2101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set of slots and an empty ring per row keep the pushed screen in slot 0 and its
        // message the only one posted.
        cGame::initScreens();
        cGame::createMessageRing();
        // A type without a handler is refused, so the row's type gets one before the script runs.
        registerRecorder(c.type);
        // SCREEN_CLOSED is raised beforehand. Starting from 0, a screen that clears it could not
        // be told from one that leaves it alone.
        ASSERT_TRUE(runsThrough(c.instruction, bit(ScriptFlag::SCREEN_CLOSED)));
        EXPECT_EQ(posted(), (std::vector<Posted>{{MessageCode::PUSH, 0, 0}}));
        EXPECT_EQ(slotType(0), c.type);
        if (c.widgetWord != -1) {
            EXPECT_EQ(cGame::screenWord(0, c.widgetWord), c.value);
        }
        EXPECT_EQ(flag(ScriptFlag::SCREEN_CLOSED), !c.clearsClosed);
    }
}

// The scripts open a screen and then wait for SCREEN_CLOSED. As no screen comes up that could be
// closed later, they reach their end only if the refusal itself raises the flag.
TEST_F(ScriptOpsScreensTest, AScreenThatCannotOpenLetsTheWaitingScriptGoOn) {
    struct Case {
        const char* what;
        Words instruction;
        int32_t type;
        bool slotsFull;
    };
    const Case cases[] = {
        {"catalogue without a handler", op(OPEN_CATALOGUE), ST::ITEM_CATALOGUE, false},
        {"journal without a handler", op(OPEN_JOURNAL, {1}), ST::JOURNAL, false},
        {"summary without a handler", op(OPEN_SUMMARY, {1}), ST::STATUS_SUMMARY, false},
        {"conversation, every slot taken", op(OPEN_CONVERSATION), ST::CONVERSATION, true},
        {"message box, every slot taken", op(SHOW_MESSAGE, {2101, 0}), ST::MESSAGE_BOX, true},
        {"message box without a handler", op(SHOW_MESSAGE, {2101, 0}), ST::MESSAGE_BOX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cGame::initScreens();
        cGame::createMessageRing();
        // Handlers registered for an earlier row stay registered, so the type's handler is removed
        // first. The rows with full slots get theirs back, which leaves the lack of a slot as the
        // only ground for refusal.
        cGame::setScreenHandler(c.type, nullptr);
        if (c.slotsFull) {
            registerRecorder(c.type);
            for (int32_t s = 0; s < cGame::SCREEN_SLOTS; ++s) cGame::allocScreen(c.type);
        }
        // Every row expects its own log line, and the message box comes up in two rows, so the
        // record of refusals already logged is cleared each time.
        ScriptOps::s_refusedLogged = 0;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(runsThrough(code({c.instruction, op(WAIT_FLAG, {ScriptFlag::SCREEN_CLOSED})})));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("screen type " + std::to_string(c.type) + " cannot open"), std::string::npos) << log;
        EXPECT_EQ(posted(), std::vector<Posted>{});
        // Full slots must still all be taken and empty ones still all be free. A slot claimed
        // before the refusal and not given back would show as 1 in the rows without a handler.
        EXPECT_EQ(usedSlots(), c.slotsFull ? cGame::SCREEN_SLOTS : 0) << "no slot kept";
    }
}

// The type decides which flags are touched. Opening a minigame clears CINEMATIC_ENDED and
// GAME_LOADED, while type 26 and the online screen leave both alone. HUNT_COUNT goes up only when
// the hunting screen really opens.
TEST_F(ScriptOpsScreensTest, OpenScreenReplacesTheScreensAndClearsTheMinigameFlags) {
    struct Case {
        int32_t throughLoading, type;
        bool handled;
        std::vector<Posted> messages;
        int32_t flagsAfter;  // from CINEMATIC_ENDED | GAME_LOADED
        int32_t hunts;
    };
    // The mask limits the check to these two flags, so other flags moved by the run do not matter
    // here.
    const int32_t both = bit(ScriptFlag::CINEMATIC_ENDED) | bit(ScriptFlag::GAME_LOADED);
    const Case cases[] = {
        {1, ST::HUNTING, true, {{MessageCode::OPEN, 0, 1}}, 0, 1},
        {0, ST::HUNTING, true, {{MessageCode::OPEN, 0, -1}}, 0, 1},
        {0, ST::PANNING, true, {{MessageCode::OPEN, 0, -1}}, 0, 0},
        {0, ST::TILE_MAP, true, {{MessageCode::OPEN, 0, -1}}, 0, 0},
        {0, ST::SEQUENCE, true, {{MessageCode::OPEN, 0, -1}}, 0, 0},
        {0, 26, true, {{MessageCode::OPEN, 0, -1}}, both, 0},  // not a minigame
        {1, ST::ONLINE, true, {{MessageCode::OPEN, 0, 1}}, both, 0},
        // Refused: the flags of a finished screen.
        {1, ST::HUNTING, false, {}, both, 0},
        {0, ST::PIPES, false, {}, both, 0},
        {1, ST::ONLINE, false, {}, bit(ScriptFlag::GAME_LOADED), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.throughLoading << ", " << c.type);
        cGame::initScreens();
        cGame::createMessageRing();
        registerRecorder(ST::LOADING);
        // The hunting type is registered by the first rows and must be refused in a later one, so
        // the old handler is taken away before the row decides.
        cGame::setScreenHandler(c.type, nullptr);
        if (c.handled) registerRecorder(c.type);
        word(GS::HUNT_COUNT) = 0;
        // Opened screens start with both flags raised so that clearing shows. Refused ones start
        // with none so that raising shows: both for a minigame, GAME_LOADED alone for the online
        // screen.
        ASSERT_TRUE(runsThrough(op(OPEN_SCREEN, {c.throughLoading, c.type}), c.handled ? both : 0));
        EXPECT_EQ(posted(), c.messages);
        EXPECT_EQ(flags() & both, c.flagsAfter);
        EXPECT_EQ(word(GS::HUNT_COUNT), c.hunts);
        // Going through the loading screen takes two slots, with the loading screen in slot 0.
        // Opening directly takes one, and a refused screen takes none.
        EXPECT_EQ(usedSlots(), c.handled ? 1 + c.throughLoading : 0);
        if (c.handled && c.throughLoading) {
            EXPECT_EQ(slotType(0), ST::LOADING);
        }
    }
}

// ENTER_SCENE puts the scene number into the loading screen's widget word and leaves GAME_LOADED
// down, since nothing has been loaded yet.
TEST_F(ScriptOpsScreensTest, EnterSceneOpensTheLoadingScreenOrPassesOn) {
    registerRecorder(ST::LOADING);
    registerRecorder(ST::GAME);
    ASSERT_TRUE(runsThrough(op(ENTER_SCENE, {4})));
    EXPECT_EQ(posted(), (std::vector<Posted>{{MessageCode::OPEN, 0, 1}}));
    EXPECT_EQ(cGame::screenWord(0, Screen::widget), 4);
    EXPECT_FALSE(flag(ScriptFlag::GAME_LOADED));

    cGame::initScreens();
    cGame::createMessageRing();
    // The loading screen keeps its handler, so it is the missing game screen that refuses. The
    // waiting script then ends only if GAME_LOADED is raised for it, and no loading screen is
    // posted on the way.
    cGame::setScreenHandler(ST::GAME, nullptr);
    EXPECT_TRUE(runsThrough(code({op(ENTER_SCENE, {4}), op(WAIT_FLAG, {ScriptFlag::GAME_LOADED})})));
    EXPECT_EQ(posted(), std::vector<Posted>{});
}

// An operand of -1 takes the text from MESSAGE_TEXT. Text 9340 is skipped in a continued journey
// whichever way it was given, and skipping it ends the continuation, so a second 9340 would be
// shown. Other texts leave the continuation standing.
TEST_F(ScriptOpsScreensTest, MessagesTakeTheirTextAndTheContinuedJourneySkipsOne) {
    registerRecorder(ST::MESSAGE_BOX);
    struct Case {
        const char* what;
        int32_t a0, messageText;
        bool continued;
        int32_t shown;  // -1: no box
        bool continuedAfter;
    };
    const Case cases[] = {
        {"given text", 2101, 0, false, 2101, false},
        {"the message text", -1, 9001, false, 9001, false},
        {"a message text above 32767 as 16 bits", -1, 0x8001, false, -32767, false},
        {"9340 in a continued journey", 9340, 0, true, -1, false},
        {"9340 through the message text", -1, 9340, true, -1, false},
        {"9340 in a new journey", 9340, 0, false, 9340, false},
        {"another text keeps the continuation", 2101, 0, true, 2101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cGame::initScreens();
        cGame::createMessageRing();
        word(GS::MESSAGE_TEXT) = c.messageText;
        ScriptOps::s_continuedGame = c.continued;
        ASSERT_TRUE(runsThrough(op(SHOW_MESSAGE, {c.a0, 1}), bit(ScriptFlag::SCREEN_CLOSED)));
        EXPECT_EQ(ScriptOps::s_continuedGame, c.continuedAfter);
        if (c.shown == -1) {
            EXPECT_EQ(posted(), std::vector<Posted>{});
            // The flag raised at the start is still up when the box is skipped, so a script that
            // waits for the box to close goes straight on.
            EXPECT_TRUE(flag(ScriptFlag::SCREEN_CLOSED));
        } else {
            EXPECT_EQ(posted().size(), 1u);
            EXPECT_EQ(cGame::screenWord(0, Screen::widget), c.shown);
            EXPECT_EQ(cGame::s_messageBoxStyle, 1);
            EXPECT_FALSE(flag(ScriptFlag::SCREEN_CLOSED));
        }
    }
}

// SETUP_CONVERSATION names the mode first and the text second, but the parameters are stored the
// other way round, so operands 0, 2200, -1, 5 become 2200, 0, -1, 5.
TEST_F(ScriptOpsScreensTest, ConversationSetUp) {
    struct Case {
        const char* what;
        Words setup;
        std::array<int32_t, 4> parameters;  // text or member, mode, two values
        bool chancePanel;
    };
    const Case cases[] = {
        {"text from the message text", op(SETUP_CONVERSATION, {0, -1, 4, 5}), {9002, 0, 4, 5}, false},
        {"text given", op(SETUP_CONVERSATION, {0, 2200, -1, 5}), {2200, 0, -1, 5}, false},
        {"choice without a chance row", op(SETUP_CONVERSATION, {1, 2201, -1, 5}), {2201, 1, -1, 5}, false},
        {"choice with a chance row", op(SETUP_CONVERSATION, {1, 2201, 3, 5}), {2201, 1, 3, 5}, true},
        {"name entry keeps -1", op(SETUP_CONVERSATION, {2, -1, 0, 0}), {-1, 2, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The panels start afresh in each row, so a chance panel target of -1 shows that this
        // set-up did not slide it. It slides in only for mode 1 with a chance row other than -1.
        Panels::initPanels();
        word(GS::MESSAGE_TEXT) = 9002;
        // Stale keys, a partial mask and a leftover choice entry are planted so that the reset
        // shows. With the cleared values already in place the checks below would prove nothing.
        Conversation::s_conversationLeftKey = 7;
        Conversation::s_conversationRightKey = 8;
        Conversation::s_choiceMask = 3;
        Conversation::choice(2)[7] = 4444;
        ASSERT_TRUE(runsThrough(c.setup, bit(ScriptFlag::SCREEN_CLOSED)));
        const int32_t* p = cGame::s_conversation->data();
        EXPECT_EQ((std::array<int32_t, 4>{p[0], p[1], p[2], p[3]}), c.parameters);
        EXPECT_EQ(Conversation::choice(2)[7], -1) << "entries cleared";
        EXPECT_EQ(Conversation::s_conversationLeftKey, -1);
        EXPECT_EQ(Conversation::s_conversationRightKey, -1);
        EXPECT_EQ(Conversation::s_choiceMask, 0xFFFF);
        EXPECT_FALSE(flag(ScriptFlag::SCREEN_CLOSED));
        EXPECT_EQ(panelTarget(Conversation::CHANCE_PANEL), c.chancePanel ? 0 : -1);
    }

    // Row 9 is the last of the ten choices. DISABLE_CHOICE takes bit 4 out of the full mask:
    // 0xFFFF without 0x10 is 0xFFEF. It runs on the mask the last set-up left.
    ASSERT_TRUE(runsThrough(code({op(SET_CHOICE, {9, 1, 2, 3, 4, 5, 6, 7, 2300}), op(DISABLE_CHOICE, {4}),
                                  op(SET_CONVERSATION_EXTRA, {2057, 2058})})));
    const int32_t* nine = Conversation::choice(9);
    EXPECT_EQ((std::vector<int32_t>(nine, nine + 8)), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 2300}));
    EXPECT_EQ(Conversation::s_choiceMask, 0xFFEF);
    EXPECT_EQ(Conversation::s_conversationLeftKey, 2057);
    EXPECT_EQ(Conversation::s_conversationRightKey, 2058);
    // Choice rows run from 0 to 9 and mask bits from 0 to 31. An operand just outside stops the
    // script before its mark instead of writing past the array.
    for (const Words& bad : {op(SET_CHOICE, {10, 0, 0, 0, 0, 0, 0, 0, 0}), op(SET_CHOICE, {-1, 0, 0, 0, 0, 0, 0, 0, 0}),
                             op(DISABLE_CHOICE, {32}), op(DISABLE_CHOICE, {-1})})
        EXPECT_FALSE(runsThrough(bad)) << bad[0];
}

// The description panel and the status panel take turns. The description comes in at 0, and the
// status goes out to -170, only when the mode is 1 and choice 0 has a description; -1 stands for
// none.
TEST_F(ScriptOpsScreensTest, OpenConversationSlidesTheAnswerOrTheStatusPanel) {
    registerRecorder(ST::CONVERSATION);
    struct Case {
        int32_t mode, description;
        int32_t status, answers;  // targets of panels 0 and 4
    };
    const Case cases[] = {{1, 2300, -170, 0}, {1, -1, 0, -170}, {0, 2300, 0, -170}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ", " << c.description);
        cGame::initScreens();
        cGame::createMessageRing();
        Panels::initPanels();
        // Word 1 of the parameters is the mode, as SETUP_CONVERSATION stores it. It is written
        // directly here so that the opening is tested without the set-up's own effects.
        cGame::s_conversation->data()[1] = c.mode;
        Conversation::choice(0)[Conversation::CHOICE_DESCRIPTION] = c.description;
        ASSERT_TRUE(runsThrough(op(OPEN_CONVERSATION)));
        EXPECT_EQ(panelTarget(0), c.status);
        EXPECT_EQ(panelTarget(Conversation::DESCRIPTION_PANEL), c.answers);
        EXPECT_EQ(panelTarget(1), 170);
        EXPECT_EQ(panelTarget(Conversation::DIALOGUE_PANEL), 0);
    }
}

// Both opcodes ask for a cinematic the location does not have. The wait on CINEMATIC_ENDED would
// hold the script for good unless the failed start raised that flag.
TEST_F(ScriptOpsScreensTest, CinematicsThatDoNotExistEndAtOnce) {
    struct Case {
        Words start;
        int32_t cinematic;
    };
    // With 15 selected, START_MEMBER_CINEMATIC 10 must ask for cinematic 12, which is 10 + (15 -
    // 13).
    word(GS::SELECTED_MEMBER) = 15;
    const Case cases[] = {{op(START_CINEMATIC, {3}), 3}, {op(START_MEMBER_CINEMATIC, {10}), 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cinematic);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(runsThrough(code({c.start, op(WAIT_FLAG, {ScriptFlag::CINEMATIC_ENDED})})));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("cinematic " + std::to_string(c.cinematic) + " is not one of the location's"),
                  std::string::npos)
            << log;
        EXPECT_EQ(cGame::s_cinematic, -1);
    }
}

// Scene 0 is the travel view, where SET_WEATHER is only noted as pending and the WEATHER word
// keeps its value. In another scene the word changes at once.
TEST_F(ScriptOpsScreensTest, WeatherWaitsForTheDayPhaseWhileTravelling) {
    cGame::s_skyColorTable = nullptr;
    word(GS::SCENE) = 0;
    ASSERT_TRUE(runsThrough(op(SET_WEATHER, {2})));
    EXPECT_EQ(word(GS::WEATHER), 0);
    EXPECT_EQ(Sky::s_pendingWeather, 2);

    word(GS::SCENE) = 5;
    ASSERT_TRUE(runsThrough(op(SET_WEATHER, {1})));
    EXPECT_EQ(word(GS::WEATHER), 1);
    EXPECT_EQ(Sky::s_pendingWeather, 2) << "a location scene leaves the pending weather";

    // The weathers are 0 to 2. The values on either side stop the script and leave the earlier
    // weather of 1 in place.
    for (int32_t bad : {-1, 3}) EXPECT_FALSE(runsThrough(op(SET_WEATHER, {bad}))) << bad;
    EXPECT_EQ(word(GS::WEATHER), 1);
}

TEST_F(ScriptOpsScreensTest, PaceModeAndFlash) {
    word(GS::SCENE) = 0;
    cGame::s_soundFlags = 0;
    ASSERT_TRUE(runsThrough(op(SET_PACE, {2})));
    EXPECT_EQ(word(GS::PACE), 2);
    EXPECT_EQ(cGame::s_soundFlags & cGame::SOUND_FLAG_PACE_TEMPO, cGame::SOUND_FLAG_PACE_TEMPO);
    // The sound flags are cleared again because the travel part has just raised the tempo flag,
    // which would hide a change made in this scene.
    word(GS::SCENE) = 4;
    cGame::s_soundFlags = 0;
    ASSERT_TRUE(runsThrough(op(SET_PACE, {0})));
    EXPECT_EQ(cGame::s_soundFlags, 0) << "the music's mood changes only in the travel view";

    // Main mode 0 sends the status panel and panel 1 off to opposite sides, -170 and 170. Mode 3
    // brings both back to 0.
    ASSERT_TRUE(runsThrough(op(SET_MAIN_MODE, {0})));
    EXPECT_EQ(word(GS::MAIN_MODE), 0);
    EXPECT_EQ(panelTarget(0), -170);
    EXPECT_EQ(panelTarget(1), 170);
    ASSERT_TRUE(runsThrough(op(SET_MAIN_MODE, {3})));
    EXPECT_EQ(panelTarget(0), 0);
    EXPECT_EQ(panelTarget(1), 0);

    ASSERT_TRUE(runsThrough(op(FLASH, {1})));
    EXPECT_EQ(Cinematics::s_flashValue, 1);
    EXPECT_EQ(Cinematics::s_flashTime, 300);
}

// The nine operands stand for players 9 to 17 in order. A value of -1 resets its player and
// another value shows it, so the single 0 in second place brings up player 10.
TEST_F(ScriptOpsScreensTest, HudPlayersShowOrReset) {
    UIINGAME::s_statusPlayerX = 320;
    // All nine players are given something to show first, so that those reset can be told from
    // players that were idle anyway.
    for (int32_t p = 9; p <= 17; ++p) cGame::setPlayer(hud(p), 19, 5, 1, 1);
    const int32_t raised = bit(ScriptFlag::KEY_RELEASED) | bit(ScriptFlag::HALT) | bit(ScriptFlag::ACTION);
    ASSERT_TRUE(runsThrough(op(SET_HUD_PLAYERS, {-1, 0, -1, -1, -1, -1, -1, -1, -1}), raised));
    EXPECT_EQ(hud(10)->anim, 78);
    EXPECT_EQ(hud(10)->x, 100);
    EXPECT_EQ(hud(10)->y, 44);
    for (int32_t p : {9, 11, 12, 13, 14, 15, 16, 17}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(hud(p)->anim, -1);
        EXPECT_TRUE(hud(p)->ended);
        EXPECT_EQ(hud(p)->x, 0);
    }
    EXPECT_EQ(panelTarget(0), 0);
    // ACTION is raised along with the others as a control: the opcode must take away the key and
    // halt flags and leave the rest.
    EXPECT_EQ(flags(), bit(ScriptFlag::ACTION)) << "key and halt flags cleared";

    struct Case {
        int32_t player, anim, x, y, panel;
    };
    // Player 9 takes its x from s_statusPlayerX, set to 320 above. The last column is the panel
    // that has to slide in with the player.
    const Case places[] = {{9, 78, 320, 120, 0}, {13, 78, 120, 92, 0}, {14, 78, 0, 0, 8},
                           {15, 78, 0, 0, 7},    {16, 79, 0, 0, 1},    {17, 79, 0, 0, 1}};
    for (const Case& c : places) {
        SCOPED_TRACE(c.player);
        Panels::initPanels();
        Words all(9, -1);
        // One operand is shown and the other eight reset, so the panel movement can come from no
        // player but this one. Player 13, for instance, is operand 4.
        all[size_t(c.player - 9)] = 1;
        ASSERT_TRUE(runsThrough(code({{SET_HUD_PLAYERS}, all})));
        EXPECT_EQ(hud(c.player)->anim, c.anim);
        EXPECT_EQ(hud(c.player)->x, c.x);
        EXPECT_EQ(hud(c.player)->y, c.y);
        EXPECT_EQ(panelTarget(c.panel), 0);
    }
}

// SET_HUD_PLAYER with player 20 is passed over without stopping the script, unlike a bad SET_PANEL
// operand further down, which does stop it.
TEST_F(ScriptOpsScreensTest, FreeHudPlayersAndPanels) {
    ASSERT_TRUE(runsThrough(code({op(SET_HUD_PLAYER, {39, 12, 30, 40}), op(SET_HUD_PLAYER, {20, 12, 30, 40})}),
                            bit(ScriptFlag::KEY_RELEASED) | bit(ScriptFlag::HALT)));
    EXPECT_EQ(hud(39)->anim, 12);
    EXPECT_EQ(hud(39)->x, 30);
    EXPECT_EQ(hud(39)->y, 40);
    EXPECT_EQ(hud(20)->anim, -1) << "only players 39 and 40";
    EXPECT_EQ(flags(), 0);
    ASSERT_TRUE(runsThrough(op(RESET_HUD_PLAYERS)));
    EXPECT_EQ(hud(39)->anim, -1);

    ASSERT_TRUE(runsThrough(code({op(SET_PANEL, {5, Panels::LOCKED, 1}), op(SET_PANEL, {5, Panels::OFFSET, -60})})));
    EXPECT_EQ(Panels::panel(5)->data()[Panels::LOCKED], 1);
    EXPECT_EQ(Panels::panel(5)->data()[Panels::OFFSET], -60);
    // Panels run from 0 to 9 and the words of a panel from 0 to 3. Each bad row has one operand
    // just past an end.
    for (const Words& bad : {op(SET_PANEL, {10, 0, 0}), op(SET_PANEL, {-1, 0, 0}), op(SET_PANEL, {2, 4, 0}),
                             op(SET_PANEL, {2, -1, 0})})
        EXPECT_FALSE(runsThrough(bad));
}

TEST_F(ScriptOpsScreensTest, StatusChangesShowTheWordsThatDiffer) {
    word(GS::STOCK) = 2560;
    word(GS::STOCK_SHOWN) = 256;
    word(GS::MONEY) = 40;
    // The snapshot has a row per state word starting at word 2, hence w - 2. Element 0 is the
    // earlier value, element 1 the difference and element 2 is 0 when nothing changed.
    auto row = [](int32_t w) { return static_cast<IntArray*>(cGame::s_statusSnapshot->data()[w - 2])->data(); };
    row(GS::STOCK_SHOWN)[0] = 2560;
    row(GS::MONEY)[0] = 25;
    row(GS::CONDITION)[0] = 0;
    Panels::slidePanel(0, -170, 400);
    ASSERT_TRUE(runsThrough(op(SHOW_STATUS_CHANGES)));
    // The shown stock is brought up to the real one before the comparison. Compared first, 256
    // against the snapshot's 2560 would have counted as a change.
    EXPECT_EQ(word(GS::STOCK_SHOWN), 2560);
    EXPECT_EQ(row(GS::STOCK_SHOWN)[2], 0) << "unchanged once the shown stock caught up";
    // Money went from 25 to 40, so the difference is 15 and element 2 is set to 1500.
    EXPECT_EQ(row(GS::MONEY)[1], 15);
    EXPECT_EQ(row(GS::MONEY)[2], 1500);
    EXPECT_EQ(row(GS::CONDITION)[2], 0);
    // The panel had been sent out to -170 before the script, so a target of 0 shows that the
    // opcode called it back.
    EXPECT_EQ(panelTarget(0), 0);
}

TEST_F(ScriptOpsScreensTest, VibrationFollowsTheOption) {
    cGame::s_frameClock = 1000;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        cGame::s_options = on ? cGame::OptionBit::VIBRATION : 0;
        cGame::s_nextVibrateTime = 0;
        ASSERT_TRUE(runsThrough(op(VIBRATE, {150})));
        // With the option on, the next vibration may come at 1200, the clock's 1000 plus 200 for
        // an operand of 150. With it off the time stays 0, yet the script still runs on.
        EXPECT_EQ(cGame::s_nextVibrateTime, on ? 1200 : 0);
    }
}

}  // namespace
