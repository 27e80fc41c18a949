// The engine's test screen run headless on the demo data: its screenshot is
// compared pixel for pixel with the expected picture. On a difference the
// screenshot is kept for a look.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"

namespace fs = std::filesystem;
using namespace data_files;

namespace {

// Builds a device root in a temporary directory of its own process, then runs the app there as a
// child process steered by a script. The script takes the picture at frame 15 and closes the app
// at frame 16, so the run ends by itself. The exit status is checked before the picture, so a
// failed run shows the app's output.
TEST(EngineScreen, FontsTextBoxAndPlayerLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-engine-screen-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    std::ofstream(dir / "script.txt") << "frame 15 screenshot shot.png\nframe 16 close\n";
    // The shell first changes into dir, so the relative names script.txt, shot.png and out.txt
    // land there. A hung app is ended after 120 seconds, which gives a non-zero status.
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" ENGINE_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt --frame-ms 66 > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    Picture shot, expected;
    ASSERT_TRUE(readPng(dir / "shot.png", shot)) << readText(dir / "out.txt");
    ASSERT_TRUE(readPng(fs::path(TV_EXPECTED_DIR) / "engine_screen.png", expected));
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    size_t differing = 0;
    for (size_t i = 0; i < shot.rgb.size(); i += 3)
        if (shot.rgb[i] != expected.rgb[i] || shot.rgb[i + 1] != expected.rgb[i + 1] ||
            shot.rgb[i + 2] != expected.rgb[i + 2])
            ++differing;
    EXPECT_EQ(differing, 0u) << "the screenshot is kept at " << (dir / "shot.png");
    if (differing == 0) fs::remove_all(dir);
}

}  // namespace
