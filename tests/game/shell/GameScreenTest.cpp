// The shell's widgets in the game program (tests/game_app) on the demo
// data, run headless with a host script: the menu background, a scrolling
// menu, a text box and the soft keys; then the same screen after the down
// key has scrolled the menu by one item, and after a tap on its up arrow
// has moved the selection back up. The screenshots are compared pixel for
// pixel with the expected pictures; on a difference they are kept for a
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

TEST(GameScreen, MenuTextBoxAndSoftKeysLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-game-screen-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    // The number-pad 8 is the down key. The up arrow's centre (320, 93) is
    // tapped in the portrait screen's pixels (480 - y, x).
    std::ofstream(dir / "script.txt") << "frame 6 screenshot menu.png\n"
                                      << "frame 7 key 56\n"
                                      << "frame 12 screenshot menu_down.png\n"
                                      << "frame 13 tap 387 320\n"
                                      << "frame 20 screenshot menu_up.png\n"
                                      << "frame 21 close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" GAME_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt --frame-ms 66 > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    bool same = true;
    for (const char* name : {"menu.png", "menu_down.png", "menu_up.png"}) {
        SCOPED_TRACE(name);
        Picture shot;
        ASSERT_TRUE(readPng(dir / name, shot)) << readText(dir / "out.txt");
        const long differing = differingFromExpected(dir / name, fs::path(TV_SHELL_EXPECTED_DIR) / (std::string("game_") + name));
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / name);
        same &= differing == 0;
    }
    if (same) fs::remove_all(dir);
}

}  // namespace
