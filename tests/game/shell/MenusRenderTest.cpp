// The menus in their test program (tests/menus_app), run headless on the
// demo data with host scripts, twice on one device root. The first run
// starts without a saved journey: the main menu, the new-game screen after
// its first item, and (the steady pace confirmed, a journey saved by the
// plain game screen) the pause menu over that screen. The second run reads
// the saved journey's options: the main menu with its continue item, then
// the options screen with the erase item.
// Frames are a fixed 66 ms, so each screenshot is compared pixel for pixel
// with its expected picture; on a difference the screenshots are kept for a
// look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

// Keys: 56 down ('8'), 53 fire ('5').
constexpr const char* kFirstRun = "frame 10 screenshot main_menu.png\n"
                                  "frame 11 key 53\n"
                                  "frame 18 screenshot new_game.png\n"
                                  "frame 19 key 53\n"
                                  "frame 30 screenshot pause_menu.png\n"
                                  "frame 31 close\n";
constexpr const char* kSecondRun = "frame 10 screenshot main_menu_saved.png\n"
                                   "frame 11 key 56\n"
                                   "frame 12 key 56\n"
                                   "frame 13 key 56\n"
                                   "frame 14 key 53\n"
                                   "frame 21 screenshot options.png\n"
                                   "frame 22 close\n";

TEST(MenusRender, MenusLookAsExpected) {
    ScreenshotRun r("menus");
    for (const char* script : {kFirstRun, kSecondRun}) ASSERT_TRUE(r.run(MENUS_TEST_APP, script)) << r.log();
    r.expectShots(TV_SHELL_EXPECTED_DIR,
                  {"main_menu.png", "new_game.png", "pause_menu.png", "main_menu_saved.png", "options.png"});
}

}  // namespace
