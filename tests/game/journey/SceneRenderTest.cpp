// The burrow (location 22) in the journey's test program (tests/journey_app),
// run headless on the demo data with a host script: its cinematic at the
// start, with the digger walking on the grass while the camera starts down,
// with the camera below the surface, and after the end with the camera back
// and the digger standing.
// Frames are a fixed 66 ms, so each screenshot is compared pixel for pixel
// with its expected picture; on a difference the screenshots are kept for a
// look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

TEST(SceneRender, BurrowCinematicKeyFramesLookAsExpected) {
    ScreenshotRun r("scene");
    ASSERT_TRUE(r.run(JOURNEY_TEST_APP, "frame 2 screenshot burrow_start.png\n"
                                        "frame 8 screenshot burrow_walk.png\n"
                                        "frame 60 screenshot burrow_below.png\n"
                                        "frame 125 screenshot burrow_end.png\n"
                                        "frame 126 close\n"))
        << r.log();
    r.expectShots(TV_JOURNEY_EXPECTED_DIR, {"burrow_start.png", "burrow_walk.png", "burrow_below.png", "burrow_end.png"});
}

}  // namespace
