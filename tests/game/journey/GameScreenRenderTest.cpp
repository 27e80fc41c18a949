// The main game screen in its test program (tests/gamescreen_app), run
// headless on the demo data with a host script: a new journey on the travel
// view, the screen as the game opens it. Its first frames are a fixed 66 ms
// and the picture then holds, so the screenshot is compared pixel for pixel
// with its expected picture; on a difference it is kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

constexpr int kShotFrame = 20;
constexpr const char* kShot = "game_screen_travel.png";

TEST(GameScreenRender, ANewJourneyOnTheTravelViewLooksAsExpected) {
    ScreenshotRun r("gamescreen");
    ASSERT_TRUE(r.run(GAMESCREEN_TEST_APP, "frame " + std::to_string(kShotFrame) + " screenshot " + kShot + "\n" +
                                               "frame " + std::to_string(kShotFrame + 1) + " close\n"))
        << r.log();
    r.expectShots(TV_JOURNEY_EXPECTED_DIR, {kShot});
}

}  // namespace
