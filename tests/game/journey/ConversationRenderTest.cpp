// The demo conversation in the conversation's test program (tests/talk_app),
// run headless on the demo data with a host script: the ferryman's speech
// beside his portrait, the river-crossing choice with the first answer's
// description and icons, and the naming of a companion with a key of the
// on-screen keyboard held down.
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

TEST(ConversationRender, EachModeLooksAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-talk-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    const char* shots[] = {"conversation_text.png", "conversation_choice.png", "conversation_name.png"};
    {
        // The pen goes down on K (game 320, 120; the device screen is portrait).
        std::ofstream script(dir / "script.txt");
        script << "frame 12 screenshot " << shots[0] << "\n"
               << "frame 42 screenshot " << shots[1] << "\n"
               << "frame 66 down 360 320\n"
               << "frame 70 screenshot " << shots[2] << "\n"
               << "frame 72 close\n";
    }
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" TALK_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    bool same = true;
    for (const char* name : shots) {
        SCOPED_TRACE(name);
        Picture shot, expected;
        ASSERT_TRUE(readPng(dir / name, shot)) << readText(dir / "out.txt");
        ASSERT_TRUE(readPng(fs::path(TV_JOURNEY_EXPECTED_DIR) / name, expected));
        const long differing = differingPixels(shot, expected);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / name);
        same &= differing == 0;
    }
    if (same) fs::remove_all(dir);
}

}  // namespace
