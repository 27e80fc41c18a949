// The figure choice over the inn yard (location 1) in its test program
// (tests/figure_app), run headless on the demo data with a host script:
// opened on the first traveller, after the right key (number-pad 6) moved
// to the second, and after a tap on the fourth traveller. The pen reaches
// the game turned: game (x, y) is portrait (480 - y, x).
// Frames are a fixed 66 ms, so each screenshot is compared pixel for pixel
// with its expected picture; on a difference the screenshots are kept for a
// look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

TEST(FigureRender, FigureChoiceLooksAsExpected) {
    ScreenshotRun r("figure");
    // The fourth traveller stands at game (538, 270).
    ASSERT_TRUE(r.run(FIGURE_TEST_APP, "frame 8 screenshot figure_choice.png\n"
                                       "frame 9 key 54\n"
                                       "frame 14 screenshot figure_choice_right.png\n"
                                       "frame 15 tap 210 538\n"
                                       "frame 20 screenshot figure_choice_tap.png\n"
                                       "frame 21 close\n"))
        << r.log();
    r.expectShots(TV_SHELL_EXPECTED_DIR, {"figure_choice.png", "figure_choice_right.png", "figure_choice_tap.png"});
}

}  // namespace
