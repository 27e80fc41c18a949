// The game program headless against the leaderboard server on loopback, the
// way a player meets the leaderboards: a first start answers the online
// question yes and chooses a name and a code; a second start signs in with
// the same client id and plays the demo journey to its summary (the journey
// of the end-to-end journey test, with seed 1), after which the main menu
// opens the online screens: the question, the login, the own-scores pass,
// the journey's result sent, and the top list with the player's row. The
// server's database then holds the result on board 0 and on its title's
// board.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/online/LeaderboardServer.h"
#include "tests/game/online/OnlineRun.h"
#include "tests/support/DataFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFire = 53, kUp = 50, kDown = 56, kRightSoftKey = 113, kLeftSoftKey = 112;
constexpr int kJourneySeed = 1;

// Events as "frame N ACTION" lines, in frame order.
class Script {
public:
    // Held two frames, so the game thread sees the key once whatever its phase.
    void key(int frame, int vk = kFire) {
        add(frame, "keydown " + std::to_string(vk));
        add(frame + 2, "keyup " + std::to_string(vk));
    }
    void add(int frame, const std::string& action) { m_events.emplace_back(frame, action); }
    std::string text() {
        std::stable_sort(m_events.begin(), m_events.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        for (const auto& [frame, action] : m_events) out += "frame " + std::to_string(frame) + " " + action + "\n";
        return out;
    }

private:
    std::vector<std::pair<int, std::string>> m_events;
};

// The first start: yes to the online question, the name ALDA on the touch
// keyboard (A, L, D, A), the code 3790137901 on the keypad, yes to log in.
std::string firstStart() {
    Script s;
    s.key(200, kUp);
    s.key(210);
    const char* taps[] = {"tap 295 152", "tap 240 372", "tap 295 317", "tap 295 152"};
    for (int i = 0; i < 4; ++i) s.add(240 + 10 * i, taps[i]);
    s.key(290, kLeftSoftKey);
    const int code[] = {51, 55, 57, 48, 49, 51, 55, 57, 48, 49};
    for (int i = 0; i < 10; ++i) s.key(300 + 10 * i, code[i]);
    s.key(400, kLeftSoftKey);
    s.key(410, kUp);
    s.key(420);
    s.add(460, "close");
    return s.text();
}

// The second start: the end-to-end journey's route (its keys every 30
// frames, the market left with the right soft key, Aunt Brisa's question at
// Quillmoor answered "walk on"), with yes to the online
// question and the signed-in page passed before the sound question; then
// the summary read, the loading screen's tap, and the online screens.
std::string secondStart() {
    Script s;
    s.key(291, kUp);
    for (int frame : {301, 311, 341, 421, 461, 501, 541, 581, 691}) s.key(frame);
    s.add(400, "tap 280 600");
    const int corners[] = {40, 320, 40, 320, 320};
    for (int i = 0; i < 5; ++i) s.add(660 + 6 * i, "tap 440 " + std::to_string(corners[i]));
    for (int frame = 720; frame + 2 < 2375; frame += 30) s.key(frame);
    s.key(1735, kRightSoftKey);
    s.key(2430);           // the summary read
    s.key(2540);           // the loading screen's tap: the main menu opens the online screens
    s.key(2570, kUp);      // yes: log in
    s.key(2580);
    s.key(2600);           // signed in: on
    s.key(2620, kUp);      // yes: the own scores, then the result
    s.key(2630);
    s.key(2700);           // the result sent: on to the online menu
    s.key(2720, kDown);    // see the leaderboards
    s.key(2730);
    s.key(2750, kUp);      // yes
    s.key(2760);
    s.add(2780, "screenshot online_journey_top_list.png");
    s.add(2790, "close");
    return s.text();
}

TEST(EndToEndOnline, AJourneysResultGoesToTheLeaderboards) {
    const fs::path dbDir = fs::path(::testing::TempDir()) / ("tv-online-e2e-db-" + std::to_string(::getpid()));
    fs::create_directories(dbDir);
    LeaderboardServer server(dbDir / "board.sqlite", {"--game", "TVQM-DEMO", "--seed", "24"});
    ASSERT_TRUE(server.ok());
    OnlineRun run("e2e", server.url());

    ASSERT_TRUE(run.run(firstStart(), kJourneySeed)) << run.output();
    const std::string id = data_files::readText(run.folder() / "rms_tvclient.rms_1.rms");
    ASSERT_FALSE(id.empty());

    ASSERT_TRUE(run.run(secondStart(), kJourneySeed)) << run.output();
    EXPECT_EQ(data_files::readText(run.folder() / "rms_tvclient.rms_1.rms"), id);
    const std::string log = run.log();
    for (const char* fault : {"Exception", "fault", "not written"}) EXPECT_EQ(log.find(fault), std::string::npos) << fault;

    // The second start signed in with the id alone; the journey's result went
    // to board 0 (with its title) and to the title's board.
    const std::string requests = server.requests();
    EXPECT_NE(requests.find("op=login|game=TVQM-DEMO|name=|id=" + id + "|\n"), std::string::npos) << requests;
    std::smatch m;
    const std::regex submitted("op=submit\\|game=TVQM-DEMO\\|id=" + id +
                               "\\|board=0\\|count=1\\|score=([0-9]+)\\|board=0\\|count=1\\|extra=1\\|value=([0-6])\\|"
                               "board=([1-7])\\|count=1\\|score=\\1\\|board=\\3\\|count=1\\|extra=1\\|value=0\\|");
    ASSERT_TRUE(std::regex_search(requests, m, submitted)) << requests;
    const std::string score = m[1], title = m[2], board = m[3];
    EXPECT_GT(std::stoi(score), 0);
    EXPECT_EQ(std::stoi(board), std::stoi(title) + 1);
    EXPECT_NE(requests.find("op=top|game=TVQM-DEMO|id=" + id + "|rows=20|from=1|board=0|"), std::string::npos);

    const std::string db = server.dump();
    EXPECT_NE(db.find("TVQM-DEMO board 0 ALDA " + score + " " + title + "\n"), std::string::npos) << db;
    EXPECT_NE(db.find("TVQM-DEMO board " + board + " ALDA " + score + " 0\n"), std::string::npos) << db;
    EXPECT_NE(db.find("TVQM-DEMO player ALDA " + id + "\n"), std::string::npos) << db;

    // The top list with the player's row (not the blinking hint).
    run.expectShots({{"online_journey_top_list", {{0, 0, 640, 405}, {0, 436, 640, 44}}}});
    fs::remove_all(dbDir);
}

}  // namespace
