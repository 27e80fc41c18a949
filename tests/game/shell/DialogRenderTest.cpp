// The dialogs in their test program (tests/dialog_app) on the demo data, run
// headless with a host script over a plain background screen: the plain
// message box, the rolling one with its icon below the text, the leave
// question opened on no and moved to yes, and the erase question over the
// menu background. Frames count a fixed 66 ms, so each screenshot is
// compared pixel for pixel with its expected picture; on a difference the
// screenshots are kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

TEST(DialogRender, MessageBoxesAndQuestionsLookAsExpected) {
    ScreenshotRun r("dialog");
    // Key 53 (the number pad's 5) is FIRE, 50 (2) is UP. Each dialog opens
    // three frames after the one before has closed.
    ASSERT_TRUE(r.run(DIALOG_TEST_APP, "frame 12 screenshot message_box_plain.png\n"
                                       "frame 21 key 53\n"
                                       "frame 136 screenshot message_box_rolling.png\n"
                                       "frame 137 key 53\n"
                                       "frame 146 screenshot message_menu_no.png\n"
                                       "frame 147 key 50\n"
                                       "frame 152 screenshot message_menu_yes.png\n"
                                       "frame 153 key 53\n"
                                       "frame 162 screenshot message_menu_erase.png\n"
                                       "frame 163 close\n"))
        << r.log();
    r.expectShots(TV_SHELL_EXPECTED_DIR,
                  {"message_box_plain.png", "message_box_rolling.png", "message_menu_no.png", "message_menu_yes.png",
                   "message_menu_erase.png"},
                  "dialog_");
}

}  // namespace
