// The loading screen on the demo data: the bar's width step by step, the
// tip and the moment the target opens by target, the tap that opens the
// target not reaching it, and a failing step reported in a message box
// instead of a bar that never moves.
#include <gtest/gtest.h>

#include <string>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "runtime/Exceptions.h"
#include "runtime/java/Random.h"
#include "tests/game/shell/StartupFlowFixture.h"
#include "tests/support/JdkRandom.h"

namespace {

class LoadingScreenTest : public StartupFlowFixture {
protected:
    // The text id of the loading screen's tip, -1 without one.
    static int32_t tipText(int32_t loading) {
        const int32_t box = G::screenWord(loading, G::Screen::widget2);
        if (box < 0) return -1;
        auto* record = static_cast<IntArray*>(G::s_textBoxes->data()[box]);
        return record != nullptr ? record->data()[G::TextBox::TEXT_ID] : -1;
    }
};

TEST_F(LoadingScreenTest, TheBarFillsInEighthsAndStaysFullWhileItWaitsForATap) {
    start();
    const int32_t loading = openLoading(Type::MAIN_MENU);
    ASSERT_NE(G::spriteAt(G::SPRITE_UI), nullptr);
    const int32_t fw = G::spriteAt(G::SPRITE_UI)->getFrameWidth(127);
    ASSERT_GT(fw, 8);
    ASSERT_NE(G::s_loadingPlayer, nullptr);
    // The first frame ran step 0; the animation rides on the bar's front.
    for (int32_t done = 1; done <= 8; ++done) {
        SCOPED_TRACE(done);
        EXPECT_EQ(G::s_loadStep, done);
        EXPECT_EQ(G::s_loadingPlayer->x - UIINGAME::s_loadingBarX, done * fw / 8);
        frame();
    }
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(G::s_loadingPlayer->x - UIINGAME::s_loadingBarX, fw);
    EXPECT_EQ(G::s_topScreen, loading);
    EXPECT_FALSE(sawMainMenuOpen());
}

// The tip is one of the 41 texts 2249 to 2289 by the generator's next draw.
TEST_F(LoadingScreenTest, TipsRunFromTheFirstToTheLast) {
    start();
    G::s_random = newObject<java_util_Random>(int64_t(0));
    const struct {
        uint32_t draw;
        int32_t tip;
    } cases[] = {{0, 2249}, {40, 2289}, {41, 2249}, {0x80000000u, 2288}};  // INT_MIN counts as 2^31: 39 mod 41
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        G::s_random->seed = JdkRandom::seedBefore(uint64_t(c.draw) << 16);
        // Each over the one before.
        const int32_t loading = G::allocScreen(Type::LOADING);
        G::postMessage(Code::OPEN, loading, G::allocScreen(Type::MAIN_MENU));
        for (int i = 0; i < 10 && G::s_topScreen != loading; ++i) frame();
        ASSERT_EQ(G::s_topScreen, loading);
        EXPECT_EQ(tipText(loading), c.tip);
    }
}

struct TargetCase {
    const char* name;
    int32_t target;
    int32_t steps;
    bool tip;  // and it waits for a tap
};

class LoadingTargetTest : public LoadingScreenTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(LoadingTargetTest, ShowsATipAndWaitsForATapExceptBeforeTheStartupQuestions) {
    const TargetCase& c = GetParam();
    start();
    // The start-up targets need what the splash loads.
    runSplash();
    ASSERT_TRUE(frameUntilTop(Type::ONLINE_PROMPT));
    G::s_scriptFlags = 0;
    G::s_menuFromStartup = true;
    const int32_t loading = openLoading(c.target);
    if (c.tip) {
        EXPECT_GE(tipText(loading), 2249);
        EXPECT_LE(tipText(loading), 2289);
    } else {
        EXPECT_EQ(tipText(loading), -1);
    }
    EXPECT_EQ(G::s_loadSteps, c.steps);
    for (int32_t s = 1; s < c.steps; ++s) frame();
    EXPECT_EQ(G::s_loadStep, c.steps);
    frame();  // the update after the last step
    if (!c.tip) {
        EXPECT_EQ(topType(), c.target);
        return;
    }
    // Fire held from before does not count, nor a key other than fire.
    G::s_keys->data()[G::GameKey::FIRE] = 3;
    frame();
    G::s_keys->data()[G::GameKey::FIRE] = 0;
    frame(66, G::GameKey::UP);
    EXPECT_EQ(G::s_topScreen, loading);
    frame(66, G::GameKey::FIRE);
    frame();
    EXPECT_EQ(topType(), c.target);
    EXPECT_EQ(G::s_scriptFlags, c.target == Type::GAME ? 1 << ScriptFlag::GAME_LOADED : 0);
    EXPECT_FALSE(G::s_menuFromStartup);
}

INSTANTIATE_TEST_SUITE_P(Targets, LoadingTargetTest,
                         ::testing::Values(TargetCase{"OnlineQuestion", cGame::ScreenType::ONLINE_PROMPT, 8, false},
                                           TargetCase{"SoundQuestion", cGame::ScreenType::SOUND_PROMPT, 8, false},
                                           TargetCase{"MainMenu", cGame::ScreenType::MAIN_MENU, 8, true},
                                           TargetCase{"Game", cGame::ScreenType::GAME, 6, true}),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

// The tap that opens the target is spent: the target's first update does
// not see it, and a tap given while loading does not open the target later.
TEST_F(LoadingScreenTest, TheTapThatOpensTheTargetIsNotSeenByIt) {
    start();
    openLoading(Type::MAIN_MENU);
    frame(66, 0, 300, 200);
    bool sawTap = true, sawFire = true;
    s_onMainMenu = [&](int32_t msg) {
        if (G::messageWord(msg, G::Message::code) != Code::UPDATE) return;
        sawTap = G::isTapReleased() || G::s_pointerReleased;
        sawFire = G::isKeyReleased(G::GameKey::FIRE);
    };
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_FALSE(sawMainMenuOpen());
    frame(66, G::GameKey::FIRE, 300, 200);
    frame();
    ASSERT_TRUE(sawMainMenuOpen());
    EXPECT_FALSE(sawTap);
    EXPECT_FALSE(sawFire);
}

struct FailureCase {
    const char* name;
    int32_t target;
    int32_t brokenPool;  // the pack name the failing step cannot open
    const char* problem;
    bool exits;          // else back to the main menu through a new loading screen
};

class LoadingFailureTest : public LoadingScreenTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadingFailureTest, AFailedStepIsNamedInAMessageBoxAndThePlayerIsNotLeftOnTheBar) {
    const FailureCase& c = GetParam();
    pool[c.brokenPool] = "/99";
    start();
    loadTexts();
    G::s_runState = 0;
    const int32_t loading = openLoading(c.target);
    ASSERT_TRUE(frameUntilTop(Type::MESSAGE_BOX));
    frame();
    EXPECT_EQ(G::screenWord(G::s_topScreen, G::Screen::parent), loading);
    EXPECT_NE(std::string(G::s_loadProblem).find(c.problem), std::string::npos) << G::s_loadProblem;
    // The box names the problem under its own text.
    const int32_t box = G::screenWord(G::s_topScreen, G::Screen::widget);
    const std::string text = String::toCString(static_cast<String*>(G::s_textBoxTexts->data()[box]));
    EXPECT_EQ(text.rfind("The game could not load everything it needs.\n", 0), 0u) << text;
    EXPECT_NE(text.find(G::s_loadProblem), std::string::npos) << text;
    // Nothing moves on while the box is shown.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(topType(), Type::MESSAGE_BOX);

    closeMessageBox();
    for (int i = 0; i < 4; ++i) frame();
    if (c.exits) {
        EXPECT_EQ(G::s_runState, -1);
        EXPECT_FALSE(sawMainMenuOpen());
    } else {
        EXPECT_EQ(topType(), Type::LOADING);
        EXPECT_EQ(G::screenWord(G::screenWord(G::s_topScreen, G::Screen::arg), G::Screen::type), Type::MAIN_MENU);
    }
    // The failed target's slot was given back.
    int32_t used = 0;
    for (int32_t s = 0; s < G::SCREEN_SLOTS; ++s) used += G::screenWord(s, G::Screen::type) != 0;
    EXPECT_LE(used, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoadingFailureTest,
    ::testing::Values(FailureCase{"SoundQuestionExits", cGame::ScreenType::SOUND_PROMPT, 198, "/99", true},
                      FailureCase{"MainMenuExits", cGame::ScreenType::MAIN_MENU, 198, "/99", true},
                      FailureCase{"GameReturnsToTheMenu", cGame::ScreenType::GAME, 183, "/99", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// With the text pack unreadable as well, the box has no text of its own: it
// shows the problem line alone, and the way back to the menu still works.
TEST_F(LoadingScreenTest, WithoutTheTextsTheBoxShowsTheProblemAlone) {
    pool[183] = "/99";  // the game data: the game's step fails
    pool[G::PACK_TEXTS] = "/98";
    start();
    testing::internal::CaptureStdout();
    loadTexts();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(G::getString(2300), nullptr) << "no texts";
    G::s_runState = 0;
    G::setScreenHandler(Type::MESSAGE_BOX, &G::handleMessageBoxScreen);
    testing::internal::CaptureStdout();
    openLoading(Type::GAME);
    const bool boxShown = frameUntilTop(Type::MESSAGE_BOX);
    frame();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(boxShown);
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(log.find("NullPointer"), std::string::npos) << log;
    const int32_t box = G::screenWord(G::s_topScreen, G::Screen::widget);
    auto* text = static_cast<String*>(G::s_textBoxTexts->data()[box]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(String::toCString(text), std::string(G::s_loadProblem));
    EXPECT_NE(std::string(G::s_loadProblem).find("/99"), std::string::npos) << G::s_loadProblem;

    frame(66, G::GameKey::FIRE);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(topType(), Type::LOADING);
    EXPECT_EQ(G::screenWord(G::screenWord(G::s_topScreen, G::Screen::arg), G::Screen::type), Type::MAIN_MENU);
}

// A box that cannot open does not hold the way out back.
TEST_F(LoadingScreenTest, WithoutAMessageBoxAFailedStartStillEnds) {
    pool[198] = "/99";
    start();
    G::setScreenHandler(Type::MESSAGE_BOX, nullptr);
    G::s_runState = 0;
    openLoading(Type::ONLINE_PROMPT);
    for (int i = 0; i < 12 && G::s_runState != -1; ++i) frame();
    EXPECT_EQ(G::s_runState, -1);
}

}  // namespace
