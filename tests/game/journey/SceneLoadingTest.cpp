// The loading screen into the main game screen on the demo data, with the
// journey's location loader: a scene the data does not hold stops the
// loading through the loading screen's failure path, naming the scene, and
// the player goes back to the main menu; the camp by the tarn (scene 17,
// the lake road's start) loads and opens the game screen.
#include <gtest/gtest.h>

#include <string>

#include "game/journey/cObject.h"
#include "runtime/Exceptions.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/game/shell/StartupFlowFixture.h"

namespace {

class SceneLoadingTest : public StartupFlowFixture {
protected:
    void TearDown() override {
        G::s_loadLocationHook = nullptr;
        G::s_clearObjectsHook = nullptr;
        StartupFlowFixture::TearDown();
    }

    // The runtime on the demo root with the scene tables and the journey's
    // loader, the fonts and texts loaded, and the loading screen opened into
    // the game screen for the scene.
    void openGameFor(int32_t scene) {
        start();
        freshSceneTables();
        G::s_loadLocationHook = &cObject::loadLocation;
        G::s_clearObjectsHook = &cObject::clearObjects;
        loadTexts();
        G::s_runState = 0;
        G::openLoadingToGame(scene);
    }

    static bool sawGameOpen() {
        for (const Seen& s : s_seen)
            if (s == Seen{Type::GAME, Code::CREATE}) return true;
        return false;
    }
};

TEST_F(SceneLoadingTest, AGameScreenWhoseSceneHasNoDataFailsWithItsMessage) {
    constexpr int32_t kNoData = 5;  // the demo has no location scene 5
    openGameFor(kNoData);
    ASSERT_TRUE(frameUntilTop(Type::MESSAGE_BOX));
    frame();
    EXPECT_EQ(std::string(G::s_loadProblem), "location scene 5 has no data");
    const int32_t box = G::screenWord(G::s_topScreen, G::Screen::widget);
    const std::string text = String::toCString(static_cast<String*>(G::s_textBoxTexts->data()[box]));
    EXPECT_NE(text.find("location scene 5 has no data"), std::string::npos) << text;

    closeMessageBox();
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(topType(), Type::LOADING);
    EXPECT_EQ(G::screenWord(G::screenWord(G::s_topScreen, G::Screen::arg), G::Screen::type), Type::MAIN_MENU);
    EXPECT_FALSE(sawGameOpen());
    EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(SceneLoadingTest, TheCampLoadsAndOpensTheGameScreen) {
    openGameFor(17);
    ASSERT_TRUE(frameUntilTop(Type::LOADING));
    for (int i = 0; i < 12 && G::s_loadStep < G::s_loadSteps; ++i) frame();
    EXPECT_EQ(G::s_loadProblem[0], '\0') << G::s_loadProblem;
    EXPECT_EQ(G::gameStateWord(G::GameState::SCENE), 17);
    EXPECT_GT(G::s_objectCount, 0);
    frame(66, G::GameKey::FIRE);
    frame();
    EXPECT_TRUE(sawGameOpen());
}

}  // namespace
