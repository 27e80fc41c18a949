// The main game screen in its test program (tests/gamescreen_app), run
// headless on the demo data with a host script: a new journey on the travel
// view, the screen as the game opens it. Its first frames are a fixed 66 ms
// and the picture then holds, so the screenshot is compared pixel for pixel
// with its expected picture; on a difference it is kept for a look.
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

constexpr int kShotFrame = 20;
constexpr const char* kShot = "game_screen_travel.png";

TEST(GameScreenRender, ANewJourneyOnTheTravelViewLooksAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-gamescreen-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    std::ofstream(dir / "script.txt") << "frame " << kShotFrame << " screenshot " << kShot << "\n"
                                      << "frame " << kShotFrame + 1 << " close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" GAMESCREEN_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    Picture shot, expected;
    ASSERT_TRUE(readPng(dir / kShot, shot)) << readText(dir / "out.txt");
    ASSERT_TRUE(readPng(fs::path(TV_JOURNEY_EXPECTED_DIR) / kShot, expected));
    const long differing = differingPixels(shot, expected);
    EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / kShot);
    if (differing == 0) fs::remove_all(dir);
}

}  // namespace
