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
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-menus-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    for (const char* script : {kFirstRun, kSecondRun}) {
        std::ofstream(dir / "script.txt") << script;
        const std::string command = "cd '" + dir.string() + "' && timeout 120 '" MENUS_TEST_APP
                                    "' --headless --root '" + (dir / "root").string() +
                                    "' --script script.txt > out.txt 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");
    }

    bool same = true;
    for (const char* name : {"main_menu.png", "new_game.png", "pause_menu.png", "main_menu_saved.png", "options.png"}) {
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
