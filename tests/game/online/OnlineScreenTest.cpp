// The online state machine against the leaderboard server on loopback, each
// exchange settled before it is polled: the login's outcomes, the own-scores
// pass and the submission (a board's best is recorded only once accepted),
// the list pages' arrows, the message pages, the name entry's field and
// keyboard, and the registration that lets the main menu open the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/online/Leaderboard.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Image.h"
#include "tests/game/online/LeaderboardServer.h"
#include "tests/game/online/OnlineFixture.h"
#include "tests/support/IdleMidlet.h"

namespace {

using G = cGame;
using S = OnlineState;
using Step = OnlineStep;
using O = OnlineScreen;
using Key = cGame::GameKey;

class OnlineScreenTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        server = std::make_unique<LeaderboardServer>(base / "board.sqlite",
                                                     std::vector<std::string>{"--game", "TVQM-DEMO", "--seed", "24"});
        ASSERT_TRUE(server->ok());
        auto* midlet = newObject<IdleMIDlet>();
        const std::string jad = "Tarnvale-Server:" + server->url() + "\nTarnvale-Game-Code:TVQM-DEMO\n";
        midlet->parseJad(newStringFromCString(jad.c_str()));
        O::s_netlore = newObject<Netlore>(midlet);
        O::s_settleHook = [](Netlore* c) { awaitIdle(c->transport); };
        O::s_onlineScores = newIntArray(O::BOARDS);
        G::s_graphics = javax_microedition_lcdui_Image::createImage(640, 480)->getGraphics();
        G::s_onlineFromPrompt = false;
        G::s_onlineResultPending = false;
        G::s_frameClock = 1000000;
    }
    void TearDown() override {
        G::s_graphics = nullptr;
        OnlineFixture::TearDown();
        server.reset();
    }

    Netlore* client() { return O::s_netlore; }
    int32_t state() { return G::s_onlineState; }

    // One update with the key released in it.
    void press(int32_t key) {
        G::s_keys->data()[key] = -1;
        O::updateOnline();
        G::s_keys->data()[key] = 0;
    }
    // Updates until the state is `until` (and its step `step`, when given).
    bool run(int32_t until, int32_t step = -1, int32_t limit = 20) {
        for (int32_t i = 0; i < limit; ++i) {
            if (state() == until && (step < 0 || G::s_onlineSubState == step)) return true;
            O::updateOnline();
        }
        return state() == until && (step < 0 || G::s_onlineSubState == step);
    }
    // Logged in as name (a new player: its name and code sent).
    void logIn(const char* name) {
        client()->setPlayerName(newStringFromCString(name));
        client()->setPlayerCode(newStringFromCString("2345678901"));
        O::setOnlineState(S::LOGIN);
        ASSERT_TRUE(run(S::LOGIN, Step::SHOW));
        ASSERT_TRUE(client()->isLoggedIn());
    }
    std::string lastRequest() {
        std::string log = server->requests();
        if (!log.empty()) log.pop_back();
        return log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
    }
    int requestCount() {
        const std::string log = server->requests();
        return int(std::count(log.begin(), log.end(), '\n'));
    }

    std::unique_ptr<LeaderboardServer> server;
};

TEST_F(OnlineScreenTest, EachLoginOutcomeLeadsToItsPage) {
    struct Case {
        const char* name;
        const char* fault;    // for the login, "" none
        int32_t state;        // after the result
        const char* buffer;   // the name field's text, null: not looked at
    } cases[] = {
        {"success", "", S::LOGIN, nullptr},
        {"a transport failure", "status=500", S::MESSAGE, nullptr},
        {"a name and code wanted (2)", "error=2", S::NAME_ENTRY, nullptr},
        {"a name and code wanted (3)", "error=3", S::NAME_ENTRY, nullptr},
        {"a name and code wanted (25)", "error=25", S::NAME_ENTRY, nullptr},
        {"a proposed name, cut to 7", "error=5&field6=ABCDEFGHIJ", S::NAME_ENTRY_NAME, "ABCDEFG"},
        {"another error", "error=17", S::MESSAGE_LEAVE, nullptr},
        {"no status in the answer", "tag=NOPE", S::MESSAGE_LEAVE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearFaults();
        if (c.fault[0] != 0) server->fault(std::string("op=login&") + c.fault);
        client()->setPlayerName(newStringFromCString("EMMA"));
        client()->setPlayerCode(newStringFromCString("2345678901"));
        O::setOnlineState(S::LOGIN);
        O::updateOnline();  // SEND
        O::updateOnline();  // WAIT: the answer
        O::updateOnline();  // RESULT
        EXPECT_EQ(state(), c.state);
        if (c.state == S::NAME_ENTRY) {
            // The name and the code are asked again.
            EXPECT_EQ(text(client()->getPlayerName()), "");
            EXPECT_EQ(text(client()->playerCode), "");
        }
        if (c.buffer != nullptr) {
            EXPECT_EQ(text(G::s_nameEntryBuffer), c.buffer);
            EXPECT_EQ(text(client()->getPlayerName()), "");
        }
    }
    // The code entered on the name pages goes with the next login.
    server->clearFaults();
    client()->setPlayerName(newStringFromCString("FERN"));
    client()->setPlayerCode(newStringFromCString("3456789012"));
    O::setOnlineState(S::LOGIN);
    ASSERT_TRUE(run(S::LOGIN, Step::SHOW));
    EXPECT_NE(lastRequest().find("|name=FERN|"), std::string::npos);
    EXPECT_NE(lastRequest().find("|extra=3456789012|"), std::string::npos);
}

// The visit after a journey: the own-scores pass over the eight boards, then
// the submission of the result to board 0 and the title's board.
TEST_F(OnlineScreenTest, TheOwnScoresPassLeadsToTheSubmission) {
    logIn("GRETA");
    G::s_onlineResultPending = true;
    G::s_gameState->data()[G::GameState::FINAL_SCORE] = 5000;
    G::s_gameState->data()[G::GameState::END_TITLE] = 3;
    const int before = requestCount();
    O::s_onlineBoard = 0;
    O::setOnlineState(S::OWN_RANK);
    ASSERT_TRUE(run(S::SUBMIT_SCORES, Step::SHOW, 60));
    EXPECT_EQ(requestCount() - before, 9);  // eight boards, then the scores
    EXPECT_EQ(lastRequest().substr(lastRequest().find("|board=")),
              "|board=0|count=1|score=5000|board=0|count=1|extra=1|value=3|"
              "board=4|count=1|score=5000|board=4|count=1|extra=1|value=0|");
    EXPECT_EQ(O::s_submitOutcome, 0);
    EXPECT_FALSE(G::s_onlineResultPending);
    EXPECT_EQ(O::s_onlineScores->data()[0], 5000);
    EXPECT_EQ(O::s_onlineScores->data()[4], 5000);
    EXPECT_EQ(O::s_onlineScores->data()[1], Netlore::NO_VALUE);  // no entry on board 1
    press(Key::FIRE);
    EXPECT_EQ(state(), S::MENU);

    // Nothing better now: nothing is sent.
    O::setOnlineState(S::SUBMIT_SCORES);
    O::updateOnline();
    EXPECT_EQ(G::s_onlineSubState, Step::SHOW);
    EXPECT_EQ(O::s_submitOutcome, 1);
    // No final score: nothing is sent either.
    G::s_gameState->data()[G::GameState::FINAL_SCORE] = 0;
    O::setOnlineState(S::SUBMIT_SCORES);
    O::updateOnline();
    EXPECT_EQ(O::s_submitOutcome, 2);
    EXPECT_EQ(requestCount() - before, 9);
}

// A submission the server did not take is sent again on the retry, not
// shown as "nothing better to send".
TEST_F(OnlineScreenTest, AFailedSubmissionIsSentAgainOnTheRetry) {
    logIn("HILDA");
    G::s_onlineResultPending = true;
    G::s_gameState->data()[G::GameState::FINAL_SCORE] = 4200;
    G::s_gameState->data()[G::GameState::END_TITLE] = 6;
    server->fault("op=submit&status=503&once=1");
    O::setOnlineState(S::SUBMIT_SCORES);
    ASSERT_TRUE(run(S::MESSAGE));
    EXPECT_EQ(O::s_onlineScores->data()[0], 0);
    EXPECT_TRUE(G::s_onlineResultPending);
    press(Key::SOFT_RIGHT);  // retry
    ASSERT_EQ(state(), S::SUBMIT_SCORES);
    ASSERT_TRUE(run(S::SUBMIT_SCORES, Step::SHOW));
    EXPECT_EQ(O::s_submitOutcome, 0);
    EXPECT_NE(lastRequest().find("|board=7|count=1|score=4200|"), std::string::npos);
    EXPECT_EQ(O::s_onlineScores->data()[7], 4200);
    EXPECT_FALSE(G::s_onlineResultPending);
}

// The waits cancel with the right soft key; the submission's too (its page
// shows the back key), while FIRE there changes nothing.
TEST_F(OnlineScreenTest, TheWaitsCancelWithTheRightSoftKey) {
    logIn("IRIS");
    struct Case {
        int32_t state;
        const char* fault;
        int32_t after;
    } cases[] = {
        {S::LOGIN, "op=login&delay=3000", S::LEAVE},
        {S::OWN_RANK, "op=top&delay=3000", S::LEAVE},
        {S::TOP_LIST, "op=top&delay=3000", S::MENU},
        {S::NEAR_LIST, "op=near&delay=3000", S::MENU},
        {S::SUBMIT_SCORES, "op=submit&delay=3000", S::LEAVE},
    };
    OnlineScreen::s_settleHook = nullptr;  // the waits are looked at while they run
    G::s_gameState->data()[G::GameState::FINAL_SCORE] = 9999;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        server->clearFaults();
        server->fault(c.fault);
        O::s_onlineScores = newIntArray(O::BOARDS);
        O::setOnlineState(c.state);
        O::updateOnline();
        ASSERT_EQ(G::s_onlineSubState, Step::WAIT);
        press(Key::FIRE);
        EXPECT_EQ(state(), c.state);
        press(Key::SOFT_RIGHT);
        EXPECT_EQ(state(), c.after);
        EXPECT_FALSE(client()->transport->isBusy());
    }
}

// The list page: the arrows' taps turn the page or the board and act once;
// at the limits they do nothing, and no tap opens the switch question.
TEST_F(OnlineScreenTest, TheListArrowsActOnceAndStopAtTheirLimits) {
    logIn("JUDE");
    // The update runs as the top screen's, so a pending release counts as a
    // tap on the page.
    G::s_topScreen = 0;
    G::messageWord(0, G::Message::target) = 0;
    G::s_currentMsg = 0;
    O::s_onlineBoard = 0;
    O::s_onlinePage = 0;
    O::setOnlineState(S::TOP_LIST);
    O::updateOnline();  // SEND
    // A tap made while waiting is dropped when the page shows.
    G::s_pointerReleased = true;
    G::s_releaseX = 300;
    G::s_releaseY = 200;
    ASSERT_TRUE(run(S::TOP_LIST, Step::SHOW));
    O::updateOnline();
    EXPECT_EQ(state(), S::TOP_LIST);
    ASSERT_EQ(client()->getRowCount(), 20);
    auto tapZone = [&](int32_t id) {
        G::s_zoneId = id;
        G::s_pointerReleased = true;
        G::s_releaseX = 580;
        G::s_releaseY = 60;
        O::updateOnline();
        G::s_zoneId = 0;
    };
    struct Tap {
        int32_t zone;
        int32_t board, page, state;
    } taps[] = {
        {Key::UP, 0, 0, S::TOP_LIST},    // already on the first page
        {Key::LEFT, 0, 0, S::TOP_LIST},  // already on board 0
        {Key::DOWN, 0, 1, S::TOP_LIST},
        {Key::DOWN, 0, 1, S::TOP_LIST},  // 20 rows: two pages
        {Key::UP, 0, 0, S::TOP_LIST},
        {Key::RIGHT, 1, 0, S::CHOICE},   // a new board: the question first
    };
    for (const Tap& s : taps) {
        SCOPED_TRACE(s.zone);
        tapZone(s.zone);
        EXPECT_EQ(O::s_onlineBoard, s.board);
        EXPECT_EQ(O::s_onlinePage, s.page);
        EXPECT_EQ(state(), s.state);
        EXPECT_FALSE(G::s_pointerReleased);  // the tap acted once
        O::updateOnline();
        EXPECT_EQ(state(), s.state);  // and does not act again
    }
    EXPECT_EQ(O::s_onlineChoiceYes, S::TOP_LIST);
    EXPECT_EQ(O::s_onlineChoiceNo, S::MENU);

    // From board 7 RIGHT does nothing.
    O::s_onlineBoard = 7;
    O::setOnlineState(S::TOP_LIST);
    ASSERT_TRUE(run(S::TOP_LIST, Step::SHOW));
    press(Key::RIGHT);
    EXPECT_EQ(state(), S::TOP_LIST);
    EXPECT_EQ(O::s_onlineBoard, 7);
    // FIRE switches to the rows around the player, after the question.
    press(Key::FIRE);
    EXPECT_EQ(state(), S::CHOICE);
    EXPECT_EQ(O::s_onlineChoiceYes, S::NEAR_LIST);
}

// The menu and the question: UP and DOWN without wrapping, the rows'
// targets, the cursor back on "no" after a resume; leaving frees the text
// boxes whichever way.
TEST_F(OnlineScreenTest, MenuAndQuestionMoveAndLeaveCleanly) {
    O::setOnlineState(S::START);
    O::updateOnline();
    O::paintOnline(G::s_graphics);  // START's first paint: the question, the text boxes
    EXPECT_EQ(state(), S::CHOICE);
    EXPECT_EQ(O::s_onlineCursor, 1);
    EXPECT_GE(O::s_onlineTextBox, 0);
    EXPECT_GE(O::s_onlineTextBox2, 0);
    press(Key::DOWN);
    EXPECT_EQ(O::s_onlineCursor, 1);
    press(Key::UP);
    press(Key::UP);
    EXPECT_EQ(O::s_onlineCursor, 0);
    G::s_resumed = true;
    O::updateOnline();
    G::s_resumed = false;
    EXPECT_EQ(O::s_onlineCursor, 1);
    press(Key::FIRE);  // no
    EXPECT_EQ(state(), S::LEAVE);
    EXPECT_EQ(O::s_onlineTextBox, -1);
    EXPECT_EQ(O::s_onlineTextBox2, -1);

    struct Row {
        int32_t row;
        int32_t state, yes, no;
    } rows[] = {{0, S::CHOICE, S::SUBMIT_SCORES, S::MENU}, {1, S::CHOICE, S::TOP_LIST, S::MENU}, {2, S::LEAVE, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        O::setOnlineState(S::MENU);
        for (int32_t i = 0; i < r.row; ++i) press(Key::DOWN);
        press(Key::DOWN);
        press(Key::DOWN);  // stops at the last row
        for (int32_t i = r.row; i < 2; ++i) press(Key::UP);
        press(Key::FIRE);
        EXPECT_EQ(state(), r.state);
        if (r.state == S::CHOICE) {
            EXPECT_EQ(O::s_onlineChoiceYes, r.yes);
            EXPECT_EQ(O::s_onlineChoiceNo, r.no);
        }
    }
}

// The field of the name pages: multi-tap, the pending letter drawn and
// taken in at the confirm, the touch keyboard's letters typed once, the
// code's digits and length, the delete.
TEST_F(OnlineScreenTest, TheNameFieldTypesAsAPlayerExpects) {
    client()->setPlayerName(newStringFromCString(""));
    G::s_nameEntryBuffer = getStringConstant(14);
    O::setOnlineState(S::NAME_ENTRY);
    auto paint = [&](int32_t key) {
        if (key != 0) G::s_keys->data()[key] = -1;
        O::paintOnline(G::s_graphics);
        if (key != 0) G::s_keys->data()[key] = 0;
        G::s_frameClock += 66;
    };
    auto field = [&] {
        std::string s = text(G::s_nameEntryBuffer);
        if (O::s_nameEntryLastKey != 0) s += "[" + std::string(1, char(O::s_nameEntryLastKey)) + "]";
        return s;
    };
    // 7 cycles P Q R S 7 P while pressed within a second.
    const char* cycle[] = {"[P]", "[Q]", "[R]", "[S]", "[7]", "[P]"};
    for (const char* expected : cycle) {
        paint(Key::NUM7);
        EXPECT_EQ(field(), expected);
    }
    // After more than a second the same key starts a new letter.
    G::s_frameClock += 1100;
    paint(Key::NUM7);
    EXPECT_EQ(field(), "P[P]");
    // A different key at once: the pending letter goes in.
    paint(Key::NUM9);
    EXPECT_EQ(field(), "PP[W]");
    // A keyboard tap: the letter goes in once, with the pending one before it.
    G::s_pointerReleased = true;
    G::s_releaseX = UIINGAME::s_keyboardX;  // 'A'
    G::s_releaseY = UIINGAME::s_nameKeyboardY;
    O::handleNameEntryKeys();
    O::handleNameEntryKeys();
    EXPECT_EQ(field(), "PPWA");
    EXPECT_FALSE(G::s_pointerReleased);
    // Delete: the last letter.
    paint(Key::STAR);
    EXPECT_EQ(field(), "PPW");
    // The confirm takes the pending letter in: the name is set, the field empties.
    paint(Key::NUM3);
    EXPECT_EQ(field(), "PPW[D]");
    paint(Key::SOFT_LEFT);
    EXPECT_EQ(text(client()->getPlayerName()), "PPWD");
    EXPECT_EQ(field(), "");

    // The code: no 0 or 1 first; exactly ten digits.
    paint(Key::NUM0);
    paint(Key::NUM1);
    EXPECT_EQ(field(), "");
    for (int32_t d : {3, 0, 1, 7, 9, 3, 0, 1, 7}) paint(Key::NUM0 + d);
    EXPECT_EQ(field(), "301793017");
    paint(Key::SOFT_LEFT);  // nine digits: not a code
    EXPECT_EQ(state(), S::NAME_ENTRY);
    EXPECT_EQ(field(), "301793017");
    paint(Key::NUM9);
    paint(Key::NUM9);  // the eleventh digit does not go in
    EXPECT_EQ(field(), "3017930179");
    paint(Key::SOFT_LEFT);
    EXPECT_EQ(text(client()->playerCode), "3017930179");
    EXPECT_EQ(state(), S::CHOICE);
    EXPECT_EQ(O::s_onlineChoiceYes, S::LOGIN);

    // The right soft key leaves, forgetting the name and the code.
    O::setOnlineState(S::NAME_ENTRY);
    paint(Key::SOFT_RIGHT);
    EXPECT_EQ(state(), S::LEAVE);
    EXPECT_EQ(text(client()->getPlayerName()), "");
    EXPECT_EQ(text(client()->playerCode), "");
}

// The states nothing in the game enters still work: the connect page's two
// choices, the ten-row list and the two status requests.
TEST_F(OnlineScreenTest, TheStatesNothingEntersStillWork) {
    O::setOnlineState(S::CONNECT);
    press(Key::RIGHT);
    EXPECT_EQ(O::s_onlineCursor, 1);
    press(Key::LEFT);
    press(Key::FIRE);
    EXPECT_EQ(state(), S::LOGIN);  // not logged in yet
    O::setOnlineState(S::CONNECT);
    press(Key::RIGHT);
    press(Key::FIRE);
    EXPECT_EQ(state(), S::LEAVE);

    logIn("KARA");
    O::setOnlineState(S::LIST);
    O::s_onlineCursor = 0;
    press(Key::UP);
    for (int i = 0; i < 12; ++i) press(Key::DOWN);
    EXPECT_EQ(O::s_onlineCursor, 9);
    press(Key::UP);
    press(Key::FIRE);
    ASSERT_EQ(state(), S::REQUEST_8);
    ASSERT_TRUE(run(S::REQUEST_8, Step::SHOW));
    EXPECT_NE(lastRequest().find("|value=2|"), std::string::npos);  // ten less the cursor
    press(Key::FIRE);
    EXPECT_EQ(state(), S::MENU);
    O::setOnlineState(S::REQUEST_9);
    ASSERT_TRUE(run(S::REQUEST_9, Step::SHOW));
    EXPECT_NE(lastRequest().find("op=status|"), std::string::npos);
    for (int32_t st : {S::CONNECT, S::LIST, S::REQUEST_8, S::REQUEST_9}) {
        O::setOnlineState(st);
        O::paintOnline(G::s_graphics);  // every state is drawn
    }
}

// The screen itself: opened, it asks its question; a cancel in the name
// entry (which comes in the paint) leaves for the main menu, and an
// exchange under way is given up when the screen goes.
TEST_F(OnlineScreenTest, TheScreenLeavesForTheMainMenuWhicheverWayItIsLeft) {
    G::setScreenHandler(G::ScreenType::ONLINE, &OnlineScreen::handleOnlineScreen);
    registerRecorder(G::ScreenType::MAIN_MENU);
    auto topType = [] { return G::screenWord(G::s_topScreen, G::Screen::type); };
    auto open = [&] {
        G::postMessage(G::MessageCode::OPEN, G::allocScreen(G::ScreenType::ONLINE), -1);
        frame();
        frame();
        frame();
    };
    open();
    ASSERT_EQ(topType(), G::ScreenType::ONLINE);
    EXPECT_EQ(state(), S::CHOICE);
    EXPECT_EQ(O::s_onlineChoiceYes, S::LOGIN);

    O::setOnlineState(S::NAME_ENTRY);
    G::s_keys->data()[Key::SOFT_RIGHT] = -1;
    frame();
    G::s_keys->data()[Key::SOFT_RIGHT] = 0;
    frame();
    frame();
    EXPECT_EQ(topType(), G::ScreenType::MAIN_MENU);

    open();
    server->fault("op=top&delay=3000");
    O::s_settleHook = nullptr;
    O::s_onlineBoard = 0;
    O::setOnlineState(S::TOP_LIST);
    frame();
    ASSERT_TRUE(client()->transport->isBusy());
    G::postMessage(G::MessageCode::OPEN, G::allocScreen(G::ScreenType::MAIN_MENU), -1);
    frame();
    frame();
    EXPECT_EQ(topType(), G::ScreenType::MAIN_MENU);
    EXPECT_FALSE(client()->transport->isBusy());
}

// With the leaderboards registered, the online screen has a slot, so the
// main menu's online item leads into it.
TEST_F(OnlineScreenTest, TheRegisteredScreenOpensFromTheMainMenu) {
    registerLeaderboard();
    EXPECT_EQ(G::screenHandler(G::ScreenType::ONLINE), &OnlineScreen::handleOnlineScreen);
    EXPECT_EQ(G::s_updateOnlineHook, &OnlineScreen::updateOnline);
    EXPECT_EQ(G::s_paintOnlineHook, &OnlineScreen::paintOnline);
    EXPECT_EQ(G::s_nameEntryKeysHook, &OnlineScreen::handleNameEntryKeys);
    EXPECT_GE(G::allocScreen(G::ScreenType::ONLINE), 0);
    G::s_updateOnlineHook = nullptr;
    G::s_paintOnlineHook = nullptr;
    G::s_nameEntryKeysHook = nullptr;
}

}  // namespace
