// The HUD's screens in their test program (tests/screens_app), run headless
// on the demo data with a host script: each view over a journey's game
// screen, held once it has been shown, so the screenshot is compared pixel
// for pixel with its expected picture; on a difference it is kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

constexpr int kShotFrame = 70;

struct Shot {
    const char* view;  // TV_SCREENS_VIEW
    const char* picture;
};

TEST(ScreensRender, TheCatalogueTheSummaryAndTheStatusPagesLookAsExpected) {
    const Shot shots[] = {
        {"catalogue", "catalogue_refill.png"},          {"catalogue-blink", "catalogue_refill_blink.png"},
        {"catalogue-effects", "catalogue_effects.png"}, {"summary", "status_summary.png"},
        {"pages-0", "status_pages_food.png"},           {"pages-2", "status_pages_health.png"},
        {"pages-8", "status_pages_pace.png"},           {"pages-9", "status_pages_halt_menu.png"},
    };
    ScreenshotRun r("screens");
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.view);
        ASSERT_TRUE(r.run(SCREENS_TEST_APP,
                          "frame " + std::to_string(kShotFrame) + " screenshot " + s.picture + "\n" + "frame " +
                              std::to_string(kShotFrame + 1) + " close\n",
                          std::string("TV_SCREENS_VIEW=") + s.view))
            << r.log();
        r.expectShots(TV_SCREENS_EXPECTED_DIR, {s.picture});
    }
}

}  // namespace
