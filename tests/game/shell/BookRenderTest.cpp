// The minigame menu and the guide in their test program (tests/book_app) on
// the demo data, run headless: the minigame list with the played hunting
// and pipe board offered and the locked ones listed, the hunting's level
// list, and the guide's first and third pages. Frames count a fixed 66 ms,
// so each screenshot is compared pixel for pixel with its expected
// picture; on a difference the screenshots are kept for a look.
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

TEST(BookRender, MinigameMenuAndGuideLookAsExpected) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tv-book-render-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    databuild::DeviceRootBuilder(kProjectData, dir / "root").build();
    // The menu opens in frame 3 and the guide is pushed in frame 20. Key 53
    // (the number pad's 5) is FIRE, 54 (6) is RIGHT.
    std::ofstream(dir / "script.txt") << "frame 10 screenshot minigame_menu.png\n"
                                      << "frame 11 key 53\n"
                                      << "frame 16 screenshot minigame_levels.png\n"
                                      << "frame 26 screenshot guide_first_page.png\n"
                                      << "frame 27 key 54\n"
                                      << "frame 29 key 54\n"
                                      << "frame 34 screenshot guide_third_page.png\n"
                                      << "frame 35 close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" BOOK_TEST_APP "' --headless --root '" +
                                (dir / "root").string() + "' --script script.txt > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    bool same = true;
    for (const char* name :
         {"minigame_menu.png", "minigame_levels.png", "guide_first_page.png", "guide_third_page.png"}) {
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
