// The main game screen in its test program (tests/gamescreen_app), run
// headless on the demo data with a host script: a journey under way on the
// travel view, the same halted with the HUD menu up, at a place with the
// two-button bar, with a cinematic's black bars, and on the snowy fells
// with a companion's sickness marker and the party's name tags. Its first frames are a
// fixed 66 ms and the picture then holds, so each screenshot is compared
// pixel for pixel with its expected picture; on a difference it is kept for
// a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

constexpr int kShotFrame = 32;  // after the program's held updates

TEST(GameScreenRender, TheHudOfEachSceneLooksAsExpected) {
    struct Case {
        const char* shot;
        const char* journey;  // TV_GAMESCREEN_CASE
    };
    const Case cases[] = {
        {"game_screen_travel.png", "travel"},
        {"game_screen_halted.png", "halted"},
        {"game_screen_place.png", "place"},
        {"game_screen_letterbox.png", "letterbox"},
        {"game_screen_fells.png", "fells"},
    };
    ScreenshotRun r("gamescreen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        ASSERT_TRUE(r.run(GAMESCREEN_TEST_APP,
                          "frame " + std::to_string(kShotFrame) + " screenshot " + c.shot + "\n" + "frame " +
                              std::to_string(kShotFrame + 1) + " close\n",
                          std::string("TV_GAMESCREEN_CASE=") + c.journey))
            << r.log();
        r.expectShots(TV_JOURNEY_EXPECTED_DIR, {c.shot});
    }
}

}  // namespace
