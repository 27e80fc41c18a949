// The dialogs in their test program (tests/dialog_app) on the demo data, run
// headless with a host script over a plain background screen: the plain
// message box, the rolling one with its icon below the text, the leave
// question opened on no and moved to yes, and the erase question over the
// menu background. Frames count a fixed 66 ms, so each screenshot is
// compared pixel for pixel with its expected picture; on a difference the
// screenshots are kept for a look.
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

TEST(DialogRender, MessageBoxesAndQuestionsLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-dialog-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    // Key 53 (the number pad's 5) is FIRE, 50 (2) is UP. Each dialog opens
    // three frames after the one before has closed.
    std::ofstream(dir / "script.txt") << "frame 12 screenshot message_box_plain.png\n"
                                      << "frame 21 key 53\n"
                                      << "frame 136 screenshot message_box_rolling.png\n"
                                      << "frame 137 key 53\n"
                                      << "frame 146 screenshot message_menu_no.png\n"
                                      << "frame 147 key 50\n"
                                      << "frame 152 screenshot message_menu_yes.png\n"
                                      << "frame 153 key 53\n"
                                      << "frame 162 screenshot message_menu_erase.png\n"
                                      << "frame 163 close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" DIALOG_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    bool same = true;
    for (const char* name : {"message_box_plain.png", "message_box_rolling.png", "message_menu_no.png",
                             "message_menu_yes.png", "message_menu_erase.png"}) {
        SCOPED_TRACE(name);
        Picture shot, expected;
        ASSERT_TRUE(readPng(dir / name, shot)) << readText(dir / "out.txt");
        ASSERT_TRUE(readPng(fs::path(TV_SHELL_EXPECTED_DIR) / (std::string("dialog_") + name), expected));
        const long differing = differingPixels(shot, expected);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / name);
        same &= differing == 0;
    }
    if (same) fs::remove_all(dir);
}

}  // namespace
