// The minigames in their test program (tests/minigames_app) on the demo
// data, run headless and played to their results pages at their practice
// level: the intro page, play, and the results page with its emblem and
// prompt. Frames count a fixed 66 ms and the program's player keys its
// answers by frame, so each screenshot is compared pixel for pixel with its
// expected picture; on a difference the screenshots are kept for a look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScreenshotRun.h"

namespace {

struct Shots {
    const char* minigame;             // TV_MINIGAME
    std::vector<std::pair<int, std::string>> frames;
};

TEST(MinigamesRender, IntroPlayAndResultsLookAsExpected) {
    const Shots runs[] = {
        // The sequence game: the intro; turn 2 shows its first stone; the
        // third turn won, every results line, the gold emblem and the prompt.
        {"sequence", {{20, "sequence_intro.png"}, {150, "sequence_play.png"}, {320, "sequence_results.png"}}},
        // The pipe board: the intro; the crossways stone picked under the
        // cursor; the column open and the water running; the results.
        {"pipes",
         {{20, "pipes_intro.png"}, {100, "pipes_play.png"}, {150, "pipes_flow.png"}, {195, "pipes_results.png"}}},
        // Gold panning: the pan held near level, a nugget shining at the
        // needle's tip with its flash.
        {"panning", {{330, "panning_nugget.png"}}},
        // The picture puzzle's practice: a piece held over the tray, upside
        // down, the tutorial's pointer on its place; then the mill
        // assembled.
        {"puzzle", {{76, "puzzle_play.png"}, {140, "puzzle_assembled.png"}}},
        // The hunt's practice level: the hare resting by the covers; the
        // tutorial's three boxes; the hunter walking to the fallen hare
        // while the next one is announced at the edge; the results.
        {"hunting",
         {{54, "hunting_field.png"},
          {58, "hunting_tutorial_1.png"},
          {88, "hunting_tutorial_2.png"},
          {120, "hunting_tutorial_3.png"},
          {134, "hunting_fetch.png"},
          {400, "hunting_results.png"}}},
        // The tile map's practice: the intro with its goal; the walker
        // digging through gravel with its walled path behind it, a corner
        // piece at the bend; the results, the walker cheering behind them.
        {"tilemap", {{20, "tilemap_intro.png"}, {440, "tilemap_play.png"}, {560, "tilemap_results.png"}}},
    };
    for (const Shots& s : runs) {
        SCOPED_TRACE(s.minigame);
        ScreenshotRun r(std::string("minigames-") + s.minigame);
        std::string script;
        std::vector<std::string> names;
        for (const auto& [frame, name] : s.frames) {
            script += "frame " + std::to_string(frame) + " screenshot " + name + "\n";
            names.push_back(name);
        }
        script += "frame " + std::to_string(s.frames.back().first + 5) + " close\n";
        ASSERT_TRUE(r.run(MINIGAMES_TEST_APP, script, std::string("TV_MINIGAME=") + s.minigame)) << r.log();
        r.expectShots(TV_MINIGAMES_EXPECTED_DIR, names);
    }
}

}  // namespace
