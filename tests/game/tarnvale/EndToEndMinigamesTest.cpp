// The game program on the demo data, headless, with a fixed seed and a clock
// counted in frames, playing each minigame from the minigame menu to its
// results page and back. The menu's hidden sequence (the top-right, then the
// top-left corner) marks every level of the six minigames played,
// which the saved record then holds, as the Python reader decodes it. The
// sequence game is played at its practice level by answering what it shows:
// each run reads the steps shown from the log, and the next run answers
// them, until the third turn is won. The pipe board is played at level 1,
// whose board the demo data fixes: three swaps open the way. The hunt is
// played at level 1 until its time is up. The tile map's first burrow is
// dug through to its nine coins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/tarnvale/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Virtual keys: the number pad's 5 (fire), 2, 8, 4, 6.
constexpr int kFire = 53, kUp = 50, kDown = 56, kLeft = 52, kRight = 54;
constexpr int kSeed = 5;
constexpr int kPaceEvery = 3;  // a logged screenshot every few frames dates the log

class Script {
public:
    void key(int frame, int vk) {
        add(frame, "keydown " + std::to_string(vk));
        add(frame + 2, "keyup " + std::to_string(vk));
    }
    void add(int frame, const std::string& action) { m_events.push_back({frame, action}); }
    // The text, events in frame order, with the frame of each line.
    std::string text(int lastFrame) {
        std::vector<std::pair<int, std::string>> events = m_events;
        for (int f = kPaceEvery; f < lastFrame; f += kPaceEvery) events.push_back({f, "screenshot pace.png"});
        events.push_back({lastFrame, "close"});
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        m_lineFrames.clear();
        int line = 0;
        for (const auto& [frame, action] : events) {
            out += "frame " + std::to_string(frame) + " " + action + "\n";
            m_lineFrames[++line] = frame;
        }
        return out;
    }
    int frameOfLine(int line) const {
        auto it = m_lineFrames.find(line);
        return it == m_lineFrames.end() ? -1 : it->second;
    }

private:
    std::vector<std::pair<int, std::string>> m_events;
    std::map<int, int> m_lineFrames;
};

// The way to a minigame's level list: the two start-up questions, the main
// menu's tap, down to "Minigames" (past the two new journeys, "About the
// game", which the demo's news enable, and "Options"), the hidden sequence,
// down to the game.
void toLevelList(Script& s, int downs, int every = 10) {
    s.key(201, kFire);  // online features: no
    s.key(221, kFire);  // sound: yes
    s.key(260, kFire);  // the main menu's tap to continue
    for (int f : {281, 291, 301, 311}) s.key(f, kDown);
    s.key(320, kFire);  // minigames
    s.add(340, "tap 440 600");  // top-right corner
    s.add(350, "tap 440 40");   // top-left corner: every level offered
    for (int k = 0; k < downs; ++k) s.key(360 + every * k, kDown);
    s.key(381, kFire);
}

class EndToEndMinigames : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        fs::copy(m_dir / "root", m_dir / "pristine", fs::copy_options::recursive);
    }

    // Runs the program on a fresh copy of the root; answers its log.
    std::string run(Script& script, int lastFrame) {
        fs::remove_all(m_dir / "root");
        fs::copy(m_dir / "pristine", m_dir / "root", fs::copy_options::recursive);
        return runProgram(script.text(lastFrame), kSeed);
    }
};

// A step the sequence game showed: the turn's length, the step, its
// direction bit and the last frame the log dates before it.
struct Shown {
    int turn, step, bit, frame;
};

std::vector<Shown> shownSteps(const std::string& log, const Script& script) {
    std::vector<Shown> out;
    static const std::regex shows(R"(turn of (\d+), step (\d+) shows (\d+))");
    static const std::regex line(R"(host script: line (\d+):)");
    int lastLine = 0;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line)) lastLine = std::stoi(m[1]);
        if (std::regex_search(text, m, shows))
            out.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), script.frameOfLine(lastLine)});
    }
    return out;
}

int keyOfBit(int bit) { return bit == 1 ? kLeft : bit == 2 ? kRight : bit == 4 ? kUp : kDown; }

// The practice level (target 3): the run that answers every turn wins, and
// the results page goes back to the minigame menu.
TEST_F(EndToEndMinigames, TheSequenceGameFromTheMenuToItsResults) {
    auto base = [](Script& s) {
        toLevelList(s, 1);
        s.key(391, kFire);  // practice
        s.key(401, kFire);  // the gentle pace: the game loads
        s.key(440, kFire);  // the loading screen's tap
        s.key(460, kFire);  // the intro read
        for (int f = 500; f <= 540; f += 10) s.key(f, kFire);  // the tutorial's box
    };
    std::map<std::pair<int, int>, int> answers;  // (turn, step) -> frame
    std::map<std::pair<int, int>, int> bits;
    std::string log;
    Script script;
    for (int turn = 1; turn <= 4; ++turn) {
        script = Script();
        base(script);
        for (const auto& [at, frame] : answers) script.key(frame, keyOfBit(bits[at]));
        const int last = answers.empty() ? 700 : std::max_element(answers.begin(), answers.end(), [](auto& a, auto& b) {
                                                      return a.second < b.second;
                                                  })->second + 300;
        if (turn == 4) {
            // Past the results page: its lines, then FIRE, the menu's loading screen and its tap.
            for (int k = 0; k < 4; ++k) script.key(last - 200 + 30 * k, kFire);
        }
        log = run(script, last);
        if (turn == 4) break;
        const std::vector<Shown> shown = shownSteps(log, script);
        std::vector<Shown> thisTurn;
        for (const Shown& s : shown)
            if (s.turn == turn) thisTurn.push_back(s);
        ASSERT_EQ(int(thisTurn.size()), turn) << log;
        // Turn 1's answers from run 1, and so on: the runs before are the same up to here.
        const int lastShown = thisTurn.back().frame;
        for (const Shown& s : thisTurn) {
            bits[{turn, s.step}] = s.bit;
            answers[{turn, s.step}] = lastShown + 40 + 20 * s.step;
        }
    }
    expectInOrder(log, {"Application::startApp", "tap 440 40", "turn of 3, step 2 shows",
                        "the minigame of mode 5 ends with result 2", "screen type 30 goes back to the minigame menu",
                        "close", "Application::close"});
    // Every level of the minigames with a screen (0: base 0 to 4 and its
    // bonus levels 5 and 6; 5: base 0 to 4 and its bonus level; 6: levels
    // 0 to 6; 7: 0 to 4; 8: 0 to 3; 9: 0 to 9), nothing of the others.
    EXPECT_EQ(savedRecord("awards awardLevels"), "awards 31 0 0 0 0 31 127 31 15 1023\nawardLevels 3 0 0 0 0 1 0 0 0 0\n");
    m_keep = ::testing::Test::HasFailure();
}

// Level 1 of the pipe board, its scrambled board put right by three swaps
// (cells 14 and 12, 21 and 24, 15 and 19), each a tap on one stone then
// on the other; the water runs to the drain and the game is won.
TEST_F(EndToEndMinigames, ThePipeBoardFromTheMenuToItsResults) {
    Script s;
    toLevelList(s, 2);
    s.key(391, kDown);
    s.key(401, kFire);  // level 1
    s.key(411, kFire);  // the gentle pace: the game loads
    s.key(450, kFire);  // the loading screen's tap
    s.key(470, kFire);  // the intro read
    // A tap on a cell: the pen down on it, up two frames later (portrait
    // pixels: x = 480 - the cell's y, y = its x).
    auto tapCell = [&](int frame, int cell) {
        const int x = 140 + 60 * (cell % 6) + 30, y = 73 + 60 * (cell / 6) + 30;
        const std::string at = std::to_string(480 - y) + " " + std::to_string(x);
        s.add(frame, "down " + at);
        s.add(frame + 2, "up " + at);
    };
    int f = 500;
    for (auto [a, b] : {std::pair{14, 12}, std::pair{21, 24}, std::pair{15, 19}}) {
        tapCell(f, a);
        tapCell(f + 8, b);
        f += 16;
    }
    for (int k = 0; k < 4; ++k) s.key(700 + 30 * k, kFire);  // the results closed, the menu's loading tapped
    const std::string log = run(s, 840);
    expectInOrder(log, {"Application::startApp", "tap 440 40", "the minigame of mode 7 ends with result 2",
                        "screen type 31 goes back to the minigame menu", "close", "Application::close"});
    EXPECT_EQ(savedRecord("awards awardLevels"), "awards 31 0 0 0 0 31 127 31 15 1023\nawardLevels 3 0 0 0 0 1 0 0 0 0\n");
    m_keep = ::testing::Test::HasFailure();
}

// The picture puzzle's practice at the gentle pace: eight pieces lie in
// place, four are dealt unturned. Each is carried with the pen: down and up
// on it in the tray picks it, down where it lies on its place (lifted as it
// is drawn) locks it and up lays it. The tutorial lets only the middle
// slot's piece be picked. Each run reads the deals from the log; the
// fourth piece is dealt into the middle slot once its first is laid.
TEST_F(EndToEndMinigames, ThePuzzleFromTheMenuToItsResults) {
    struct Deal {
        int piece, slot, homeX, homeY, height;
    };
    static const std::regex dealt(R"(piece (\d+) into slot (\d+), home (\d+) (\d+), height (\d+))");
    static const std::regex trayAt(R"(the tray's slots at y (\d+))");
    auto deals = [](const std::string& log, int& trayY) {
        std::vector<Deal> out;
        std::istringstream in(log);
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            if (std::regex_search(text, m, dealt))
                out.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
            if (std::regex_search(text, m, trayAt)) trayY = std::stoi(m[1]);
        }
        return out;
    };
    // Pen events in portrait pixels: x = 480 - y, y = x.
    auto pen = [](Script& s, int frame, int x, int y) {
        const std::string at = std::to_string(480 - y) + " " + std::to_string(x);
        s.add(frame, "down " + at);
        s.add(frame + 2, "up " + at);
    };
    auto carry = [&](Script& s, int frame, int slotX, int trayY, const Deal& d) {
        pen(s, frame, slotX, trayY);
        pen(s, frame + 20, d.homeX - 8, d.homeY - 8 + d.height / 2 + 40);
    };
    const int slotX[] = {190, 320, 450};
    std::vector<Deal> known;
    int trayY = 0;
    std::string log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Script s;
        toLevelList(s, 4, 5);
        s.key(391, kFire);  // practice
        s.key(401, kFire);  // the gentle pace: the game loads
        s.key(440, kFire);  // the loading screen's tap
        s.key(460, kFire);  // the intro read
        for (int f = 500; f <= 540; f += 10) s.key(f, kFire);  // the tutorial's first box
        int f = 560;
        // The middle slot's piece first: the tutorial's second box opens once it is held.
        const int order[] = {1, 0, 2, 3};
        for (int k = 0; k < 4 && k < int(known.size()); ++k) {
            const Deal& d = known[order[k]];
            carry(s, f, slotX[d.slot], trayY, d);
            if (k == 0)
                for (int g = f + 6; g <= f + 14; g += 4) s.key(g, kFire);  // the second box
            f += 40;
        }
        if (attempt == 2)
            for (int k = 0; k < 4; ++k) s.key(f + 60 + 30 * k, kFire);  // the results, the menu's loading
        log = run(s, f + 200);
        known = deals(log, trayY);
        ASSERT_GE(known.size(), 3u) << log;
        if (attempt == 2) break;
    }
    ASSERT_EQ(known.size(), 4u) << log;
    expectInOrder(log, {"Application::startApp", "tap 440 40", "cut into 12 pieces, 8 laid before play",
                        "the minigame of mode 6 ends with result 2", "the last piece is laid",
                        "screen type 33 goes back to the minigame menu", "close", "Application::close"});
    EXPECT_EQ(savedRecord("awards awardLevels"), "awards 31 0 0 0 0 31 127 31 15 1023\nawardLevels 3 0 0 0 0 1 0 0 0 0\n");
    EXPECT_EQ(savedRecord("awards awardLevels"), "awards 31 0 0 0 0 31 127 31 15 1023\nawardLevels 3 0 0 0 0 1 0 0 0 0\n");
    m_keep = ::testing::Test::HasFailure();
}

// Level 1 of the hunt: the hunter loosed at nothing and walks twice; the
// minute runs out with no hare in the bag, the results page shows the
// shots, and it goes back to the minigame menu.
TEST_F(EndToEndMinigames, TheHuntFromTheMenuToItsResults) {
    Script s;
    toLevelList(s, 0);
    s.key(391, kDown);
    s.key(401, kFire);  // level 1
    s.key(411, kFire);  // the gentle pace: the game loads
    s.key(450, kFire);  // the loading screen's tap
    s.key(470, kFire);  // the intro read
    for (int k = 0; k < 6; ++k) s.key(520 + 3 * k, kLeft);  // the crosshair to the left
    s.key(560, kFire);                                      // a walk there
    for (int k = 0; k < 6; ++k) s.key(600 + 3 * k, kDown);
    s.key(640, kFire);                                      // and another
    for (int k = 0; k < 4; ++k) s.key(1480 + 30 * k, kFire);  // the results closed, the menu's loading tapped
    const std::string log = run(s, 1620);
    expectInOrder(log, {"Application::startApp", "tap 440 40", "minigame 0 opens at level 1",
                        "the hunt at level 1 ends with result 0", "screen type 25 goes back to the minigame menu",
                        "close", "Application::close"});
    EXPECT_EQ(savedRecord("awards awardLevels"), "awards 31 0 0 0 0 31 127 31 15 1023\nawardLevels 3 0 0 0 0 1 0 0 0 0\n");
    m_keep = ::testing::Test::HasFailure();
}

// The tile map's practice level (the first burrow, untimed): the tutorial's
// two boxes read, then the walker steered round the rocks and pools to
// every coin, a move every 10 frames; the last coin ends the level with
// result 2 and the results page goes back to the minigame menu.
TEST_F(EndToEndMinigames, TheTileMapFromTheMenuToItsResults) {
    Script s;
    toLevelList(s, 5, 4);
    s.key(391, kFire);  // practice
    s.key(401, kFire);  // the gentle pace: the game loads
    s.key(440, kFire);  // the loading screen's tap
    s.key(460, kFire);  // the intro read
    for (int f = 500; f <= 600; f += 10) s.key(f, kFire);  // the tutorial's two boxes
    const std::string way = "LDDDDDLDDDDRRRURURRRUULRRRUUURRRDDRRDDDRDD";
    int f = 650;
    for (char m : way) {
        s.key(f, m == 'L' ? kLeft : m == 'R' ? kRight : m == 'U' ? kUp : kDown);
        f += 10;
    }
    for (int k = 0; k < 4; ++k) s.key(f + 60 + 30 * k, kFire);  // the results closed, the menu's loading tapped
    const std::string log = run(s, f + 200);
    expectInOrder(log, {"Application::startApp", "tap 440 40", "level 0, 9 coins, target",
                        "the minigame of mode 10 ends with result 2", "9 coins of 9 (target 5), result 2",
                        "screen type 34 goes back to the minigame menu", "close", "Application::close"});
    EXPECT_EQ(savedRecord("awards awardLevels"), "awards 31 0 0 0 0 31 127 31 15 1023\nawardLevels 3 0 0 0 0 1 0 0 0 0\n");
    m_keep = ::testing::Test::HasFailure();
}

}  // namespace
