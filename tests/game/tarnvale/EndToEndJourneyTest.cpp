// The game program on the demo data, headless, with a fixed seed and a clock
// counted in frames. A run to the first leg's end: the start-up questions,
// the main menu, a new journey, the opening message, the travel view, the
// hidden sequence's fixed speed, a roadside talk, and leg 2 entered and
// saved; each checkpoint's screenshot is compared with its expected picture
// over the part that shows the checkpoint (the scenery around it may stand a
// frame apart between runs, as keys reach the game thread a frame early or
// late), the log shows every step and the saved record decodes with the
// Python reader. A run on to the journey's end reaches the end scene. On a
// difference the pictures are kept for a look.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

constexpr int kFireKey = 53;  // the virtual key of the action key

struct Rect {
    int x0, y0, x1, y1;
};

struct Checkpoint {
    int frame;
    const char* name;  // tests/game/tarnvale/expected/journey_<name>.png
    Rect shows;        // where the checkpoint shows, in game pixels
};

constexpr Rect kMenuPanel{185, 40, 455, 440};
constexpr Rect kMessageBox{145, 165, 495, 315};
const std::vector<Checkpoint> kCheckpoints = {
    {420, "main_menu", kMenuPanel},
    {460, "new_journey", kMenuPanel},
    {580, "opening_message", kMessageBox},
    {620, "travel", {262, 110, 378, 138}},
    {690, "fixed_speed", kMessageBox},
    {830, "roadside_talk", {10, 340, 510, 440}},  // not the blinking page arrow
    {900, "leg_entered", kMessageBox},
};
constexpr int kLegEnteredEnd = 910;
// The end scene's summary comes near frame 2100; a late run has room.
constexpr int kJourneyEnd = 2600;
constexpr int kPaceEvery = 5;

// The host script: the two start-up questions answered, a first tap on the
// menu's empty margin (the run's first touch does not reach the game),
// "new journey" at the steady pace, the loading screen and the two opening
// messages passed, the hidden sequence 1 tapped on the top corners, then the
// action key every 30 frames to pass messages and talks. Keys are held two
// frames, so that the game thread sees each once whatever its phase.
std::string hostScript(const std::vector<Checkpoint>& checkpoints, int lastFrame) {
    std::vector<std::pair<int, std::string>> events;
    auto key = [&](int frame) {
        events.push_back({frame, "keydown " + std::to_string(kFireKey)});
        events.push_back({frame + 2, "keyup " + std::to_string(kFireKey)});
    };
    for (int frame : {301, 341, 421, 461, 501, 541, 581, 691}) key(frame);
    events.push_back({400, "tap 280 600"});
    // Top-left and top-middle corners of the game screen (device portrait pixels).
    const int corners[] = {40, 320, 40, 320, 320};
    for (int i = 0; i < 5; ++i) events.push_back({660 + 6 * i, "tap 440 " + std::to_string(corners[i])});
    for (int frame = 720; frame + 2 < lastFrame; frame += 30) key(frame);
    for (const Checkpoint& c : checkpoints) events.push_back({c.frame, std::string("screenshot ") + c.name + ".png"});
    // A screenshot holds the screen while it is copied: one every few frames
    // keeps the game thread from running ahead of the host's events.
    for (int frame = kPaceEvery; frame < lastFrame; frame += kPaceEvery) events.push_back({frame, "screenshot pace.png"});
    events.push_back({lastFrame, "close"});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [frame, action] : events) text += "frame " + std::to_string(frame) + " " + action + "\n";
    return text;
}

long differingIn(const Picture& shot, const Picture& expected, Rect r) {
    if (shot.width != expected.width || shot.height != expected.height) return -1;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const size_t i = (size_t(y) * shot.width + x) * 3;
            n += shot.rgb[i] != expected.rgb[i] || shot.rgb[i + 1] != expected.rgb[i + 1] ||
                 shot.rgb[i + 2] != expected.rgb[i + 2];
        }
    return n;
}

class EndToEndJourney : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) / ("tv-journey-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        databuild::DeviceRootBuilder(kProjectData, m_dir / "root").build();
    }
    void TearDown() override {
        if (!m_keep) fs::remove_all(m_dir);
    }

    // Runs the program on a fresh root; answers its log.
    std::string run(const std::vector<Checkpoint>& checkpoints, int lastFrame) {
        std::ofstream(m_dir / "script.txt") << hostScript(checkpoints, lastFrame);
        const std::string command = "cd '" + m_dir.string() + "' && timeout 120 '" TARNVALE_PROGRAM
                                    "' --headless --root '" + (m_dir / "root").string() +
                                    "' --script script.txt --log --seed 7 --frame-ms 66 --speed 20 > out.txt 2>&1";
        const int status = std::system(command.c_str());
        m_keep = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(m_dir / "out.txt");
        const std::string log = readText(folder() / "log.txt");
        for (const char* fault : {"Exception", "fault", "not written", "ends that context"})
            EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
        return log;
    }

    fs::path folder() const { return m_dir / "root" / "program files" / "tarnvale" / "quillmoor"; }

    fs::path m_dir;
    bool m_keep = false;
};

TEST_F(EndToEndJourney, FromTheMainMenuToTheFirstLegEnteredAndSaved) {
    const std::string log = run(kCheckpoints, kLegEnteredEnd);
    bool same = true;
    for (const Checkpoint& c : kCheckpoints) {
        SCOPED_TRACE(c.name);
        Picture shot, expected;
        ASSERT_TRUE(readPng(m_dir / (std::string(c.name) + ".png"), shot)) << log;
        const fs::path expectedPath = fs::path(TV_TARNVALE_EXPECTED_DIR) / ("journey_" + std::string(c.name) + ".png");
        ASSERT_TRUE(readPng(expectedPath, expected)) << expectedPath;
        const long differing = differingIn(shot, expected, c.shows);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (m_dir / c.name) << ".png";
        same &= differing == 0;
    }

    // Every step of the run is in the log, in order.
    size_t at = 0;
    for (const char* line : {"Application::startApp", "screenshot main_menu.png", "screenshot new_journey.png",
                             "screenshot opening_message.png", "screenshot travel.png", "tap 440 320",
                             "screenshot fixed_speed.png", "screenshot roadside_talk.png",
                             "screenshot leg_entered.png", "close", "Application::close"}) {
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "\"" << line << "\" is missing after byte " << at << "\n" << log;
        if (found != std::string::npos) at = found;
    }

    // The first leg's end entered leg 2 and saved it, the purse untouched.
    const std::string reader = std::string("\"") + TV_PYTHON + "\" \"" + TV_SAVE_READER + "\" \"" +
                               (folder() / "rms_tvsave.rms_1.rms").string() + "\" location=37 money=6 > \"" +
                               (m_dir / "record.txt").string() + "\" 2>&1";
    EXPECT_EQ(std::system(reader.c_str()), 0) << readText(m_dir / "record.txt");
    EXPECT_EQ(readText(m_dir / "record.txt"), "location 2\nmoney 100\n");
    m_keep = !same || ::testing::Test::HasFailure();
}

// The route goes on over the other legs to Quillmoor, where the journey's
// end loads the end scene and asks for the summary (which has no screen yet).
TEST_F(EndToEndJourney, TheJourneyRunsOnToTheEndScene) {
    const std::string log = run({}, kJourneyEnd);
    EXPECT_NE(log.find("cGame.OPEN_SUMMARY: screen type 16 cannot open"), std::string::npos) << log;
    m_keep = ::testing::Test::HasFailure();
}

}  // namespace
