// The minigame menu and the guide in their test program (tests/book_app) on
// the demo data, run headless: the minigame list with the played hunting
// and pipe board offered and the locked ones listed, the hunting's level
// list, and the guide's first and third pages. Frames count a fixed 66 ms,
// so each screenshot is compared pixel for pixel with its expected
// picture; on a difference the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

TEST(BookRender, MinigameMenuAndGuideLookAsExpected) {
    ScreenshotRun r("book");
    // The menu opens in frame 3 and the guide is pushed in frame 20. Key 53
    // (the number pad's 5) is FIRE, 54 (6) is RIGHT.
    ASSERT_TRUE(r.run(BOOK_TEST_APP, "frame 10 screenshot minigame_menu.png\n"
                                     "frame 11 key 53\n"
                                     "frame 16 screenshot minigame_levels.png\n"
                                     "frame 26 screenshot guide_first_page.png\n"
                                     "frame 27 key 54\n"
                                     "frame 29 key 54\n"
                                     "frame 34 screenshot guide_third_page.png\n"
                                     "frame 35 close\n"))
        << r.log();
    r.expectShots(TV_SHELL_EXPECTED_DIR,
                  {"minigame_menu.png", "minigame_levels.png", "guide_first_page.png", "guide_third_page.png"});
}

}  // namespace
