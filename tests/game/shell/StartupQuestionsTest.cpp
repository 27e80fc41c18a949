// The start from the splash to the main menu on the demo data: which
// questions are asked (by the application property), what each answer does
// to the options, that the answers reach the stored record only when their
// screen goes, and that only the sound question's way into the main menu
// asks the menu to wait for a tap.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/shell/StartupFlowFixture.h"

namespace {

using Key = cGame::GameKey;
constexpr int32_t kOnline = cGame::OptionBit::ONLINE;
constexpr int32_t kSound = cGame::OptionBit::SOUND;

struct FlowCase {
    const char* name;
    int32_t storedBefore;         // -1: a first run
    const char* property;         // null: absent
    std::vector<int32_t> online;  // keys answering the online question; empty: it must not be asked
    std::vector<int32_t> sound;   // keys answering the sound question
    int32_t options;              // the options the main menu finds, as stored
};

class StartupQuestionsTest : public StartupFlowFixture, public ::testing::WithParamInterface<FlowCase> {
protected:
    // Releases the keys one frame each; the last one confirms. The options
    // stored before the confirming frame are still stored after it: the
    // answer is written when the screen goes.
    static void answer(const std::vector<int32_t>& keys) {
        for (size_t k = 0; k + 1 < keys.size(); ++k) frame(66, keys[k]);
        const int32_t before = storedOptions();
        const int32_t asked = G::s_topScreen;
        frame(66, keys.back());
        EXPECT_EQ(storedOptions(), before);
        EXPECT_EQ(G::s_topScreen, asked);
    }
};

TEST_P(StartupQuestionsTest, AsksWhatThePropertyLeavesOpenAndStoresEachAnswerWhenItsScreenGoes) {
    const FlowCase& c = GetParam();
    start();
    if (c.storedBefore >= 0) {
        ASSERT_TRUE(G::newSaveBuffer());
        G::s_options = c.storedBefore;
        G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::STORE);
        ASSERT_TRUE(G::writeSave());
    }
    if (c.property != nullptr) setProperty(c.property);
    bool menuWaitsForTap = false;
    int32_t optionsAtMenu = -1;
    s_onMainMenu = [&](int32_t msg) {
        if (G::messageWord(msg, G::Message::code) != Code::CREATE) return;
        menuWaitsForTap = G::s_menuFromStartup;
        optionsAtMenu = G::s_options;
    };
    runSplash();
    if (!c.online.empty()) {
        ASSERT_TRUE(frameUntilTop(Type::ONLINE_PROMPT));
        EXPECT_TRUE(G::s_onlineFromPrompt);
        frame();
        answer(c.online);
    }
    ASSERT_TRUE(frameUntilTop(Type::SOUND_PROMPT));
    EXPECT_FALSE(G::s_onlineFromPrompt);
    EXPECT_FALSE(G::s_menuFromStartup);
    // What the online question (or the property) decided is stored now.
    EXPECT_EQ(storedOptions() & kOnline, c.options & kOnline);
    frame();
    answer(c.sound);
    EXPECT_FALSE(sawMainMenuOpen());
    frame();
    ASSERT_TRUE(sawMainMenuOpen());
    EXPECT_TRUE(menuWaitsForTap);
    EXPECT_EQ(optionsAtMenu, c.options);
    EXPECT_EQ(storedOptions(), c.options);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, StartupQuestionsTest,
    ::testing::Values(
        // Confirming without moving answers no, then yes.
        FlowCase{"FirstRunConfirmsBoth", -1, nullptr, {Key::FIRE}, {Key::FIRE}, kSound},
        FlowCase{"OnlineYesSoundNo", -1, nullptr, {Key::UP, Key::FIRE}, {Key::DOWN, Key::SOFT_LEFT}, kOnline},
        // A previous yes is taken back by this run's no.
        FlowCase{"OnlineNoClearsAnEarlierYes", kOnline | kSound, nullptr, {Key::SOFT_LEFT}, {Key::FIRE}, kSound},
        // The preset property skips the online question and sets the option.
        FlowCase{"PresetPropertySetsOnline", -1, "offline", {}, {Key::FIRE}, kOnline | kSound},
        FlowCase{"PresetPropertySoundOffOverAnEarlierOn", kSound, "0", {}, {Key::DOWN, Key::FIRE}, kOnline}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

class StartupQuestionInputTest : public StartupFlowFixture {
protected:
    void SetUp() override {
        StartupFlowFixture::SetUp();
        start();
        runSplash();
        ASSERT_TRUE(frameUntilTop(Type::ONLINE_PROMPT));
        frame();
    }
};

// Keys other than the confirming ones, and a tap outside the list, answer
// nothing, and the dropped tap does not answer later.
TEST_F(StartupQuestionInputTest, OnlyAConfirmationAnswersAndAStrayTapIsDropped) {
    const int32_t asked = G::s_topScreen;
    for (int32_t key : {Key::LEFT, Key::RIGHT, Key::SOFT_RIGHT, Key::STAR}) frame(66, key);
    frame(66, 0, 600, 30);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(G::s_topScreen, asked);
    EXPECT_EQ(topType(), Type::ONLINE_PROMPT);
    EXPECT_FALSE(G::s_pointerReleased);
    EXPECT_EQ(G::s_releaseX, 0);
}

// Yes runs the online screens inside the question until they are left;
// then the sound question follows.
TEST_F(StartupQuestionInputTest, YesRunsTheOnlineScreensBeforeTheSoundQuestion) {
    G::s_updateOnlineHook = [] {
        static int updates = 0;
        G::s_onlineState = ++updates < 3 ? 2 : -1;
    };
    frame(66, Key::UP);
    frame(66, Key::FIRE);
    EXPECT_EQ(G::s_onlineState, 1);
    frame();
    EXPECT_EQ(G::screenWord(G::s_topScreen, G::Screen::subState), 1);
    EXPECT_TRUE(G::s_onlineFromPrompt);
    ASSERT_TRUE(frameUntilTop(Type::SOUND_PROMPT, 6));
    EXPECT_EQ(G::s_options & kOnline, kOnline);
}

// While the online screens inside the question show their name entry, a tap
// reaches the keyboard's hook and is kept for the field's paint, which
// takes it.
TEST_F(StartupQuestionInputTest, TheOnlineNameEntryInsideTheQuestionGetsTheTaps) {
    static bool keysSawTap, paintSawTap;
    keysSawTap = paintSawTap = false;
    G::s_updateOnlineHook = [] { G::s_onlineState = 30; };
    G::s_nameEntryKeysHook = [] { keysSawTap |= G::s_pointerReleased; };
    G::s_paintOnlineHook = [](javax_microedition_lcdui_Graphics*) {
        paintSawTap |= G::s_pointerReleased;
        G::clearPointerRelease();
    };
    frame(66, Key::UP);
    frame(66, Key::FIRE);
    frame();
    frame();
    frame(66, 0, 300, 200);
    EXPECT_TRUE(keysSawTap);
    EXPECT_TRUE(paintSawTap);
    EXPECT_FALSE(G::s_pointerReleased);
    G::s_nameEntryKeysHook = nullptr;
    G::s_paintOnlineHook = nullptr;
}

}  // namespace
