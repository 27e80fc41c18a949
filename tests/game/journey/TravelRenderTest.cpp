// The travel view in its test program (tests/travel_app), run headless on
// the demo data with a host script: the strip with the party under way and
// the status panel, by day, at night and in rain.
// Frames are a fixed 66 ms and the party moves a fixed distance a frame, so
// each screenshot is compared pixel for pixel with its expected picture; on
// a difference the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

constexpr int kShotFrame = 12;

TEST(TravelRender, DayNightAndRainLookAsExpected) {
    ScreenshotRun r("travel");
    for (const std::string variant : {"day", "night", "rain"}) {
        SCOPED_TRACE(variant);
        const std::string name = "travel_" + variant + ".png";
        ASSERT_TRUE(r.run(TRAVEL_TEST_APP,
                          "frame " + std::to_string(kShotFrame) + " screenshot " + name + "\n" + "frame " +
                              std::to_string(kShotFrame + 1) + " close\n",
                          "TV_TRAVEL_VARIANT=" + variant))
            << r.log();
        r.expectShots(TV_JOURNEY_EXPECTED_DIR, {name});
    }
}

}  // namespace
