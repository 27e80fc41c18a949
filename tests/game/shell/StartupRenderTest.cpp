// The loading screen and the two start-up questions in their test program
// (tests/startup_app), run headless on the demo data with a host script:
// the loading screen for the main menu part-way with its tip, then complete
// with the tap prompt; a tap, then the online question as the loading
// screen opens it, the fire key (its preselected no), and the sound
// question. Frames are a fixed 66 ms, so each screenshot is compared pixel
// for pixel with its expected picture; on a difference the screenshots are
// kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

TEST(StartupRender, LoadingScreenAndStartupQuestionsLookAsExpected) {
    ScreenshotRun r("startup");
    ASSERT_TRUE(r.run(STARTUP_TEST_APP, "frame 6 screenshot startup_loading_tip.png\n"
                                        "frame 12 screenshot startup_loading_tap.png\n"
                                        "frame 27 tap 240 320\n"
                                        "frame 40 screenshot startup_online_question.png\n"
                                        "frame 46 key 53\n"
                                        "frame 52 screenshot startup_sound_question.png\n"
                                        "frame 53 close\n"))
        << r.log();
    r.expectShots(TV_SHELL_EXPECTED_DIR, {"startup_loading_tip.png", "startup_loading_tap.png",
                                          "startup_online_question.png", "startup_sound_question.png"});
}

}  // namespace
