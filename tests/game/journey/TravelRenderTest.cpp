// The travel view in its test program (tests/travel_app), run headless on
// the demo data with a host script: the strip with the party under way and
// the status panel, by day, at night and in rain.
// Frames are a fixed 66 ms and the party moves a fixed distance a frame, so
// each screenshot is compared pixel for pixel with its expected picture; on
// a difference the screenshots are kept for a look.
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

constexpr int kShotFrame = 12;

TEST(TravelRender, DayNightAndRainLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-travel-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    bool same = true;
    for (const char* variant : {"day", "night", "rain"}) {
        SCOPED_TRACE(variant);
        const std::string name = std::string("travel_") + variant + ".png";
        const std::string script = std::string("script_") + variant + ".txt";
        std::ofstream(dir / script) << "frame " << kShotFrame << " screenshot " << name << "\n"
                                    << "frame " << kShotFrame + 1 << " close\n";
        const std::string out = std::string("out_") + variant + ".txt";
        const std::string command = "cd '" + dir.string() + "' && TV_TRAVEL_VARIANT=" + variant + " timeout 120 '" +
                                    TRAVEL_TEST_APP "' --headless --root '" + (dir / "root").string() +
                                    "' --script " + script + " > " + out + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / out);

        Picture shot, expected;
        ASSERT_TRUE(readPng(dir / name, shot)) << readText(dir / out);
        ASSERT_TRUE(readPng(fs::path(TV_JOURNEY_EXPECTED_DIR) / name, expected));
        const long differing = differingPixels(shot, expected);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / name);
        same &= differing == 0;
    }
    if (same) fs::remove_all(dir);
}

}  // namespace
