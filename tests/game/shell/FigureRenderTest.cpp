// The figure choice over the inn yard (location 1) in its test program
// (tests/figure_app), run headless on the demo data with a host script:
// opened on the first traveller, after the right key (number-pad 6) moved
// to the second, and after a tap on the fourth traveller. The pen reaches
// the game turned: game (x, y) is portrait (480 - y, x).
// Frames are a fixed 66 ms, so each screenshot is compared pixel for pixel
// with its expected picture; on a difference the screenshots are kept for a
// look.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"

namespace fs = std::filesystem;
using namespace data_files;

namespace {

TEST(FigureRender, FigureChoiceLooksAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-figure-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    const char* shots[] = {"figure_choice.png", "figure_choice_right.png", "figure_choice_tap.png"};
    // The fourth traveller stands at game (538, 270).
    std::ofstream(dir / "script.txt") << "frame 8 screenshot figure_choice.png\n"
                                      << "frame 9 key 54\n"
                                      << "frame 14 screenshot figure_choice_right.png\n"
                                      << "frame 15 tap 210 538\n"
                                      << "frame 20 screenshot figure_choice_tap.png\n"
                                      << "frame 21 close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" FIGURE_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    bool same = true;
    for (const char* name : shots) {
        SCOPED_TRACE(name);
        Picture shot, expected;
        ASSERT_TRUE(readPng(dir / name, shot)) << readText(dir / "out.txt");
        ASSERT_TRUE(readPng(fs::path(TV_SHELL_EXPECTED_DIR) / name, expected));
        const long differing = differingPixels(shot, expected);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / name);
        same &= differing == 0;
    }
    if (same) fs::remove_all(dir);
}

}  // namespace
