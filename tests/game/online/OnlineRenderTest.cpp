// The online pages as the game program draws them, headless, against the
// leaderboard server on loopback (24 made-up players on its boards): the
// name entry with the keyboard at the first start, the top list of 20 rows
// over two pages with the player's own row marked, the message page after an
// error, and the five local results when the scores stay local. A second
// start keeps the client id and signs in without the name entry; the main
// menu's online item leads into the online screens.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/online/LeaderboardServer.h"
#include "tests/game/online/OnlineRun.h"
#include "tests/support/DataFiles.h"

namespace {

namespace fs = std::filesystem;
using Area = OnlineRun::Area;

// Keys (virtual key codes): the keypad's 2, 8 and 5 arrive as up, down and
// fire, F1 as the left soft key; taps are device (portrait) pixels: the
// keyboard's A at (295, 152), L at (240, 372), D at (295, 317).
const char* const kFirstStart = R"(
frame 200 key 50              # up: yes, the online features
frame 210 key 53              # the login: a new player chooses a name
frame 240 tap 295 152         # A
frame 250 tap 240 372         # L
frame 260 tap 295 317         # D
frame 270 tap 295 152         # A
frame 280 screenshot online_name_entry.png
frame 290 key 112             # the name confirmed
frame 300 key 51              # the code: 3790137901
frame 310 key 55
frame 320 key 57
frame 330 key 48
frame 340 key 49
frame 350 key 51
frame 360 key 55
frame 370 key 57
frame 380 key 48
frame 390 key 49
frame 400 key 112             # the code confirmed
frame 410 key 50              # up: yes, log in
frame 420 key 53
frame 440 screenshot online_signed_in.png
frame 450 key 53              # on: the sound question
frame 470 key 53              # sound on
frame 490 close
)";

// The second start: signed in at once; the main menu's online item, the
// own-scores pass, the top list's two pages, the near list's error.
const char* const kSecondStart = R"(
frame 200 key 50              # up: yes, the online features
frame 210 key 53              # the login: the id is known
frame 230 key 53              # on: the sound question
frame 250 key 53              # sound on
frame 270 key 53              # the main menu's tap
frame 280 key 56              # down three times (past "more games"): the leaderboards
frame 290 key 56
frame 300 key 56
frame 310 key 53
frame 330 key 50              # up: yes, talk to the server
frame 340 key 53
frame 360 key 53              # signed in: on
frame 380 key 50              # up: yes, the own scores
frame 390 key 53
frame 440 key 56              # the online menu: see the leaderboards
frame 450 key 53
frame 460 key 50              # up: yes
frame 470 key 53
frame 490 screenshot online_top_list_page1.png
frame 500 key 56              # the next page
frame 510 screenshot online_top_list_page2.png
frame 520 key 53              # the rows around the player's
frame 530 key 50              # up: yes
frame 540 key 53
frame 560 screenshot online_message.png
frame 570 key 53              # leave: the main menu
frame 590 close
)";

// The table without its blinking hint.
const std::vector<Area> kTable{{0, 0, 640, 405}, {0, 436, 640, 44}};

std::string read(const fs::path& p) { return data_files::readText(p); }

TEST(OnlineRender, FirstAndSecondStartWithTheLeaderboards) {
    const fs::path dbDir = fs::path(::testing::TempDir()) / ("tv-online-db-" + std::to_string(::getpid()));
    fs::create_directories(dbDir);
    LeaderboardServer server(dbDir / "board.sqlite",
                             {"--game", "TVQM-DEMO", "--seed", "24", "--fault", "op=near&error=17"});
    ASSERT_TRUE(server.ok());
    OnlineRun run("render", server.url());

    ASSERT_TRUE(run.run(kFirstStart)) << run.output();
    run.expectShots({{"online_name_entry", {}}, {"online_signed_in", {{0, 0, 640, 380}}}});
    const std::string id = read(run.folder() / "rms_tvclient.rms_1.rms");
    ASSERT_FALSE(id.empty());
    EXPECT_NE(server.dump().find("player ALDA " + id), std::string::npos) << server.dump();

    // A journey's result of ALDA's, on the board between the made-up players.
    server.get("/_score?game=TVQM-DEMO&id=" + id + "&board=0&score=5500&extra=2");

    ASSERT_TRUE(run.run(kSecondStart)) << run.output();
    run.expectShots({{"online_top_list_page1", kTable}, {"online_top_list_page2", kTable}, {"online_message", {}}});
    EXPECT_EQ(read(run.folder() / "rms_tvclient.rms_1.rms"), id);
    // The log names every exchange, never the client id nor an answer.
    EXPECT_NE(run.log().find("HTTP.run: done"), std::string::npos);
    EXPECT_EQ(run.log().find(id), std::string::npos);
    EXPECT_EQ(run.log().find("TVLB|"), std::string::npos);
    // Each start's first login carries the id alone; the name and the code
    // went once, from the first start's name entry.
    const std::string requests = server.requests();
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = requests.find(what); at != std::string::npos; at = requests.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("op=login|game=TVQM-DEMO|name=|id=" + id + "|\n"), 2) << requests;
    EXPECT_EQ(count("|name=ALDA|id=" + id + "|extra=3790137901|"), 1) << requests;
    EXPECT_NE(requests.find("op=near|game=TVQM-DEMO|id=" + id + "|rows=10|from=1|board=0|"), std::string::npos);
    fs::remove_all(dbDir);
}

// The first start and one local result, then the five local results with a
// gap (a score of 0) and a title out of range (nothing in its column).
TEST(OnlineRender, LocalResultsWhenTheScoresStayLocal) {
    OnlineRun run("local", "offline");
    ASSERT_TRUE(run.run("frame 200 key 53\nframe 240 close\n")) << run.output();  // the sound question
    const fs::path record = run.folder() / "rms_tvsave.rms_1.rms";
    std::string bytes = read(record);
    ASSERT_EQ(bytes.size(), 12780u);
    struct Result {
        const char* name;
        int32_t score, title;
    } results[] = {{"ALDA", 6120, 3}, {"BRAN", 5480, 0}, {"", 0, 0}, {"CARA", 4410, 6}, {"DUNN", 2050, 9}};
    for (int i = 0; i < 5; ++i) {
        std::string entry(16, '\0');
        entry[0] = char(std::strlen(results[i].name));
        std::memcpy(&entry[1], results[i].name, std::strlen(results[i].name));
        std::memcpy(&entry[8], &results[i].score, 4);  // little-endian host
        std::memcpy(&entry[12], &results[i].title, 4);
        bytes.replace(12700 + 16 * i, 16, entry);
    }
    std::ofstream(record, std::ios::binary | std::ios::trunc) << bytes;

    const char* const script = R"(
frame 200 key 53              # sound on
frame 220 key 53              # the main menu's tap
frame 230 key 56              # down three times (past "more games"): the leaderboards
frame 240 key 56
frame 250 key 56
frame 260 key 53
frame 280 screenshot online_local_results.png
frame 290 key 113             # back: the main menu
frame 310 close
)";
    ASSERT_TRUE(run.run(script)) << run.output();
    run.expectShots({{"online_local_results", {}}});
    EXPECT_EQ(run.log().find("HTTP"), std::string::npos);  // nothing went to the network
}

}  // namespace
