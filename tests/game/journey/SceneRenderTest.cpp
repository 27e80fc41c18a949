// The burrow (location 22) in the journey's test program (tests/journey_app),
// run headless on the demo data with a host script: its cinematic at the
// start, with the digger walking on the grass while the camera starts down,
// with the camera below the surface, and after the end with the camera back
// and the digger standing.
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

TEST(SceneRender, BurrowCinematicKeyFramesLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-scene-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    struct Shot {
        int frame;
        const char* name;
    };
    const Shot shots[] = {{2, "burrow_start.png"}, {8, "burrow_walk.png"}, {60, "burrow_below.png"},
                          {125, "burrow_end.png"}};
    {
        std::ofstream script(dir / "script.txt");
        for (const Shot& s : shots) script << "frame " << s.frame << " screenshot " << s.name << "\n";
        script << "frame 126 close\n";
    }
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" JOURNEY_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    bool same = true;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        Picture shot, expected;
        ASSERT_TRUE(readPng(dir / s.name, shot)) << readText(dir / "out.txt");
        ASSERT_TRUE(readPng(fs::path(TV_JOURNEY_EXPECTED_DIR) / s.name, expected));
        const long differing = differingPixels(shot, expected);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / s.name);
        same &= differing == 0;
    }
    if (same) fs::remove_all(dir);
}

}  // namespace
