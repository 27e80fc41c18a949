// The game program from a fresh device root through its front end, headless
// and driven by host scripts: the start-up questions, the main menu, a new
// journey, the pause menu, back to the main menu, the options and the exit;
// then a second start on the same root, which reads the saved options back,
// asks the questions again and continues the saved journey. Screenshots at
// each checkpoint are compared with the expected pictures.
//
// The program runs on the counted clock (66 ms a frame) with the frame gate,
// so each key and screenshot lands on the frame it names. A picture is taken
// where the screen waits for input, and only the areas clear of sprites that
// move with the clock or the random draws are compared: the loading screen's
// walking cart, its tip, the blinking prompts and the main menu's blinking
// badge are left out, and so are the scattered scenery and the moving
// journey behind the pause menu and its question. On a difference the
// screenshots are kept for a look.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"

namespace fs = std::filesystem;
using namespace data_files;

namespace {

struct Area {
    int x, y, width, height;
};

// Areas of the 640 x 480 screenshot.
const std::vector<Area> kWholeScreen{{0, 0, 640, 480}};
// The main menu but the blinking badge beside the promotion item (its third
// or fourth row).
const std::vector<Area> kMainMenu{{0, 0, 640, 260}, {0, 260, 350, 112}, {440, 260, 200, 112}, {0, 372, 640, 108}};
// The loading screen above its tip and from the tip to the bar's bottom, and
// the hills below the cart and prompt.
const std::vector<Area> kLoadingStill{{0, 0, 640, 230}, {0, 265, 640, 95}, {0, 435, 640, 45}};
// The sky, the hills and the message box; the scenery in front is scattered
// at random and the prompt blinks.
const std::vector<Area> kMessageBox{{0, 0, 640, 318}};
// A question's panel inside its rounded border over the running journey,
// and the money and the miles of the status panels (their bars and icons,
// and the marks of a changing value beside them, follow the clock).
const std::vector<Area> kQuestionOverJourney{{186, 41, 269, 399}, {60, 62, 100, 25}, {476, 62, 104, 25}};
// The same and the round back key.
const std::vector<Area> kPauseOverJourney{
    {186, 41, 269, 399}, {60, 62, 100, 25}, {476, 62, 104, 25}, {585, 425, 30, 30}};

struct Checkpoint {
    const char* shot;      // the screenshot the script takes
    const char* expected;  // in tests/game/shell/expected
    const std::vector<Area>* areas;
};

// Keys (virtual key codes): the keypad's 2, 8 and 5 arrive as up, down and
// fire; F1 and F2 are the soft keys. Keys come 10 frames apart.
const char* const kFirstRun = R"(
frame 3 screenshot splash.png
frame 200 screenshot online.png
frame 201 key 53              # no: online features off
frame 220 screenshot sound.png
frame 221 key 53              # yes: sound on
frame 260 key 53              # the main menu's tap to continue
frame 280 screenshot menu.png
frame 281 key 53              # new journey
frame 300 screenshot newgame.png
frame 301 key 53              # steady pace
frame 370 screenshot loading.png
frame 380 key 53              # the loading screen's tap
frame 470 key 53              # past the opening story
frame 530 screenshot message.png
frame 541 key 53              # the message read: the journey runs
frame 550 key 112             # pause
frame 560 screenshot pause.png
frame 570 key 56
frame 580 key 56
frame 590 key 56
frame 600 key 53              # main menu
frame 620 screenshot leave.png
frame 630 key 50
frame 640 key 53              # yes: leave the journey
frame 660 key 53              # the loading screen's tap
frame 680 screenshot menu2.png
frame 690 key 56
frame 700 key 56
frame 710 key 56
frame 720 key 56
frame 730 key 53              # options
frame 748 screenshot options.png
frame 755 key 113             # back to the main menu
frame 770 key 50              # up from the first item: exit
frame 780 key 53
frame 800 screenshot exit.png
frame 810 key 50
frame 820 key 53              # yes: the program ends by itself
frame 900 screenshot stayed.png  # kept for a look when it does not end
)";

const std::vector<Checkpoint> kFirstRunShots{
    {"splash.png", "splash_first_logo.png", &kWholeScreen},
    {"online.png", "e2e_online_question.png", &kWholeScreen},
    {"sound.png", "e2e_sound_question.png", &kWholeScreen},
    {"menu.png", "e2e_main_menu.png", &kMainMenu},
    {"newgame.png", "e2e_new_game.png", &kWholeScreen},
    {"loading.png", "e2e_loading.png", &kLoadingStill},
    {"message.png", "e2e_opening_message.png", &kMessageBox},
    {"pause.png", "e2e_pause_menu.png", &kPauseOverJourney},
    {"leave.png", "e2e_leave_question.png", &kQuestionOverJourney},
    {"menu2.png", "e2e_main_menu_saved.png", &kMainMenu},
    {"options.png", "e2e_options.png", &kWholeScreen},
    {"exit.png", "e2e_exit_question.png", &kWholeScreen},
};

// The second start: the same questions, the main menu offers the saved
// journey (and still no online item), and continuing it takes it up at its
// saved place, the start of the first leg, where the opening story is told.
const char* const kSecondRun = R"(
frame 3 screenshot splash.png
frame 200 screenshot online.png
frame 201 key 53
frame 220 screenshot sound.png
frame 221 key 53
frame 260 key 53
frame 280 screenshot menu.png
frame 281 key 53              # continue the journey
frame 330 screenshot loading.png
frame 331 key 53
frame 420 key 53
frame 480 screenshot message.png
frame 490 key 53
frame 500 key 112
frame 510 screenshot pause.png
frame 511 close
)";

const std::vector<Checkpoint> kSecondRunShots{
    {"splash.png", "splash_first_logo.png", &kWholeScreen},
    {"online.png", "e2e_online_question.png", &kWholeScreen},
    {"sound.png", "e2e_sound_question.png", &kWholeScreen},
    {"menu.png", "e2e_main_menu_saved.png", &kMainMenu},
    {"loading.png", "e2e_loading.png", &kLoadingStill},
    {"message.png", "e2e_opening_message.png", &kMessageBox},
    {"pause.png", "e2e_pause_menu.png", &kPauseOverJourney},
};

// Pixels that differ inside the areas; -1 for another size.
long differingIn(const Picture& shot, const Picture& expected, const std::vector<Area>& areas) {
    if (shot.width != expected.width || shot.height != expected.height) return -1;
    long n = 0;
    for (const Area& a : areas)
        for (int y = a.y; y < a.y + a.height && y < shot.height; ++y)
            for (int x = a.x; x < a.x + a.width && x < shot.width; ++x) n += shot.at(x, y) != expected.at(x, y);
    return n;
}

class EndToEndFrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tv-e2e-front-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_base = tmpl;
        databuild::DeviceRootBuilder(kProjectData, m_base / "root").build();
    }
    void TearDown() override {
        if (!m_keep) fs::remove_all(m_base);
    }

    // Runs the program on the root with the script in its own folder; the
    // program must end by itself with 0.
    void run(const char* name, const char* script) {
        const fs::path dir = m_base / name;
        fs::create_directories(dir);
        std::ofstream(dir / "script.txt") << script;
        const std::string command = "cd '" + dir.string() + "' && timeout 40 '" TARNVALE_PROGRAM
                                    "' --headless --speed 8 --frame-ms 66 --root '" +
                                    (m_base / "root").string() + "' --script script.txt > out.txt 2>&1";
        const int status = std::system(command.c_str());
        m_keep |= !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the pictures are kept in " << dir << "\n" << readText(dir / "out.txt");
    }

    void compare(const char* name, const std::vector<Checkpoint>& shots) {
        const fs::path dir = m_base / name;
        for (const Checkpoint& c : shots) {
            SCOPED_TRACE(std::string(name) + "/" + c.shot);
            const std::string file = c.expected;
            Picture shot;
            m_keep |= !readPng(dir / c.shot, shot);
            ASSERT_GT(shot.width, 0) << "no screenshot " << c.shot << " in " << dir << "\n"
                                     << readText(dir / "out.txt");
            const long differing = differingFromExpected(
                dir / c.shot, fs::path(TV_SHELL_EXPECTED_DIR) / file,
                [](const Picture& a, const Picture& b, const void* areas) {
                    return differingIn(a, b, *static_cast<const std::vector<Area>*>(areas));
                },
                c.areas);
            EXPECT_EQ(differing, 0) << "against " << file << "; the screenshot is kept at " << (dir / c.shot);
            m_keep |= differing != 0;
        }
    }

    fs::path m_base;
    bool m_keep = false;
};

TEST_F(EndToEndFrontTest, NewJourneyLeftAndContinuedInASecondStart) {
    run("first", kFirstRun);
    compare("first", kFirstRunShots);
    run("second", kSecondRun);
    compare("second", kSecondRunShots);
}

}  // namespace
