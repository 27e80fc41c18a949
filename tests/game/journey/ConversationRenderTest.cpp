// The demo conversation in the conversation's test program (tests/talk_app),
// run headless on the demo data with a host script: the ferryman's speech
// beside his portrait, the river-crossing choice with the first answer's
// description and icons, and the naming of a companion with a key of the
// on-screen keyboard held down.
// Frames are a fixed 66 ms, so each screenshot is compared pixel for pixel
// with its expected picture; on a difference the screenshots are kept for a
// look.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScreenshotRun.h"

namespace {

TEST(ConversationRender, EachModeLooksAsExpected) {
    ScreenshotRun r("talk");
    // The pen goes down on K (game 320, 120; the device screen is portrait).
    ASSERT_TRUE(r.run(TALK_TEST_APP, "frame 12 screenshot conversation_text.png\n"
                                     "frame 42 screenshot conversation_choice.png\n"
                                     "frame 66 down 360 320\n"
                                     "frame 70 screenshot conversation_name.png\n"
                                     "frame 72 close\n"))
        << r.log();
    r.expectShots(TV_JOURNEY_EXPECTED_DIR, {"conversation_text.png", "conversation_choice.png", "conversation_name.png"});
}

}  // namespace
