// The loading screen and the two start-up questions in their test program
// (tests/startup_app), run headless on the demo data with a host script:
// the loading screen for the main menu part-way with its tip, then complete
// with the tap prompt; a tap, then the online question as the loading
// screen opens it, the fire key (its preselected no), and the sound
// question. Frames are a fixed 66 ms, so each screenshot is compared pixel
// for pixel with its expected picture; on a difference the screenshots are
// kept for a look.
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

TEST(StartupRender, LoadingScreenAndStartupQuestionsLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-startup-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    const char* shots[] = {"startup_loading_tip.png", "startup_loading_tap.png", "startup_online_question.png",
                           "startup_sound_question.png"};
    std::ofstream(dir / "script.txt") << "frame 6 screenshot startup_loading_tip.png\n"
                                      << "frame 12 screenshot startup_loading_tap.png\n"
                                      << "frame 27 tap 240 320\n"
                                      << "frame 40 screenshot startup_online_question.png\n"
                                      << "frame 46 key 53\n"
                                      << "frame 52 screenshot startup_sound_question.png\n"
                                      << "frame 53 close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" STARTUP_TEST_APP "' --headless --root '" +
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
