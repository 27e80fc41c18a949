// The game program on the demo data, headless, with a fixed seed and a clock
// counted in frames. A run to the first leg's end: the start-up questions,
// the main menu, a new journey, the opening message, the travel view, the
// hidden sequence's fixed speed, a roadside talk, and leg 2 entered and
// saved; each checkpoint's screenshot is compared with its expected picture
// over the part that shows the checkpoint, clear of the sprites that move
// with the clock around it; the log shows every step and the saved record
// decodes with the Python reader. A run on to the journey's end meets the
// pedlar on the road (a random event), buys his oatmeal, buys a sack of
// oatmeal at the market of Millbeck, reaches the end scene, stays on the
// journey's summary and leaves the record saved at Quillmoor. Another run
// stays at Quillmoor to set the mill race right: the pipe board, played from
// the script's opening to its results and back to the journey, where Aunt
// Brisa's thanks show; a third pans her stream for gold. A run on the
// first leg forages with a hunt instead, whose level the leg's end saves.
// On a difference the pictures are kept for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/tarnvale/ProgramRun.h"
#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"

namespace fs = std::filesystem;
using namespace data_files;

namespace {

constexpr int kFireKey = 53;        // the virtual key of the action key
constexpr int kRightSoftKey = 113;  // F2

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

// With seed 1 the pedlar's event comes on leg 3: his yes / no choice shows
// from frame 1150 to 1205, the purchase's message from 1210 to 1230. The
// market of Millbeck opens near frame 1640 with its help; the action key
// closes the help, then buys the first item, the oatmeal (1682), whose
// purchase plays out on the status panel until near frame 1731; the right
// soft key then leaves the market before the next action key. At Quillmoor
// the action key answers Aunt Brisa's question "walk on" (near frame 2310).
// The journey's summary opens near frame 2373, when the action key has
// passed the end scene's loading screen; the key stops there, so the run
// ends on the summary.
constexpr int kEventSeed = 1;
const std::vector<Checkpoint> kEventCheckpoints = {
    {1190, "event_choice", {10, 340, 450, 455}},  // the answers
    {1220, "event_bought", kMessageBox},
    {1665, "market", {145, 375, 505, 470}},  // the price, the purse and the buy button
    {2390, "summary", {110, 60, 530, 380}},  // the results, not the blinking hint
};
const std::vector<std::pair<int, std::string>> kLeaveMarket = {
    {1735, "keydown " + std::to_string(kRightSoftKey)}, {1737, "keyup " + std::to_string(kRightSoftKey)}};
constexpr int kEndKeysUntil = 2375;
constexpr int kJourneyEnd = 2440;

// The detour at Quillmoor (seed 1, the market left as above): Aunt Brisa's
// choice shows from about frame 2285; the action key every 30 frames stops
// before it, DOWN and the action key take its second answer, and the pipe
// board opens at the journey's level 0 through the loading screen. Back in
// the travel view, her thanks show near frame 2700.
constexpr int kDetourKeysUntil = 2285;
constexpr int kDetourEnd = 2850;
const std::vector<Checkpoint> kDetourCheckpoints = {{2700, "detour_thanks", kMessageBox}};

// A tap on a cell of the pipe board: the pen down on it, up two frames
// later (device portrait pixels: x = 480 - the cell's y, y = its x).
void tapCell(std::vector<std::pair<int, std::string>>& events, int frame, int cell) {
    const int x = 140 + 60 * (cell % 6) + 30, y = 73 + 60 * (cell / 6) + 30;
    const std::string at = std::to_string(480 - y) + " " + std::to_string(x);
    events.push_back({frame, "down " + at});
    events.push_back({frame + 2, "up " + at});
}

// The host script: the two start-up questions answered, a first tap on the
// menu's empty margin (the run's first touch does not reach the game),
// "new journey" at the steady pace, the loading screen and the two opening
// messages passed, the hidden sequence 1 tapped on the top corners, then the
// action key every 30 frames, until keysUntil, to pass messages and talks
// (and to take a choice's first answer). Keys are held two frames, so that
// the game thread sees each once whatever its phase.
std::string hostScript(const std::vector<Checkpoint>& checkpoints, int lastFrame, int keysUntil,
                       const std::vector<std::pair<int, std::string>>& extra = {}) {
    std::vector<std::pair<int, std::string>> events = extra;
    auto key = [&](int frame) {
        events.push_back({frame, "keydown " + std::to_string(kFireKey)});
        events.push_back({frame + 2, "keyup " + std::to_string(kFireKey)});
    };
    for (int frame : {301, 341, 421, 461, 501, 541, 581, 691}) key(frame);
    events.push_back({400, "tap 280 600"});
    // Top-left and top-middle corners of the game screen (device portrait pixels).
    const int corners[] = {40, 320, 40, 320, 320};
    for (int i = 0; i < 5; ++i) events.push_back({660 + 6 * i, "tap 440 " + std::to_string(corners[i])});
    for (int frame = 720; frame + 2 < std::min(lastFrame, keysUntil); frame += 30) key(frame);
    for (const Checkpoint& c : checkpoints) events.push_back({c.frame, std::string("screenshot ") + c.name + ".png"});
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

class EndToEndJourney : public ProgramRun {
protected:
    // Runs the program on the root (as the runs before left it); answers its log.
    std::string run(const std::vector<Checkpoint>& checkpoints, int lastFrame, int seed = 7,
                    int keysUntil = INT_MAX, const std::vector<std::pair<int, std::string>>& extra = {}) {
        return runProgram(hostScript(checkpoints, lastFrame, keysUntil, extra), seed);
    }

    // Compares each checkpoint's screenshot with its expected picture; answers
    // whether all were the same.
    bool sameCheckpoints(const std::vector<Checkpoint>& checkpoints, const std::string& log) {
        bool same = true;
        for (const Checkpoint& c : checkpoints) {
            SCOPED_TRACE(c.name);
            Picture shot;
            EXPECT_TRUE(readPng(m_dir / (std::string(c.name) + ".png"), shot)) << log;
            const fs::path expectedPath =
                fs::path(TV_TARNVALE_EXPECTED_DIR) / ("journey_" + std::string(c.name) + ".png");
            const long differing = differingFromExpected(
                m_dir / (std::string(c.name) + ".png"), expectedPath,
                [](const Picture& a, const Picture& b, const void* r) { return differingIn(a, b, *static_cast<const Rect*>(r)); },
                &c.shows);
            EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (m_dir / c.name) << ".png";
            same &= differing == 0;
        }
        return same;
    }
};

TEST_F(EndToEndJourney, FromTheMainMenuToTheFirstLegEnteredAndSaved) {
    const std::string log = run(kCheckpoints, kLegEnteredEnd);
    const bool same = sameCheckpoints(kCheckpoints, log);

    // Every step of the run is in the log, in order.
    expectInOrder(log, {"Application::startApp", "screenshot main_menu.png", "screenshot new_journey.png",
                        "screenshot opening_message.png", "screenshot travel.png", "tap 440 320",
                        "screenshot fixed_speed.png", "screenshot roadside_talk.png", "screenshot leg_entered.png",
                        "close", "Application::close"});

    // The first leg's end entered leg 2 and saved it, the purse untouched.
    EXPECT_EQ(savedRecord(), "location 2\nmoney 100\n");
    m_keep = !same || ::testing::Test::HasFailure();
}

// The route goes on over the other legs to Quillmoor. On leg 3 the pedlar's
// event opens his talk, then his yes / no choice; "yes" buys the oatmeal for
// 8 coins and the travel goes on. At Millbeck the market sells a sack of
// oatmeal (6 coins and the place's 3) that fills the food store. At
// Quillmoor the journey's end saves, loads the end scene and shows the
// journey's summary, which the run ends on: the record stays the one saved
// at the end.
TEST_F(EndToEndJourney, TheJourneyRunsOnThroughTheMarketToTheSummary) {
    const std::string log = run(kEventCheckpoints, kJourneyEnd, kEventSeed, kEndKeysUntil, kLeaveMarket);
    const bool same = sameCheckpoints(kEventCheckpoints, log);
    expectInOrder(log, {"screenshot event_choice.png", "keydown 53", "screenshot event_bought.png",
                        "screenshot market.png", "cGame.handleItemCatalogueScreen: item 3 bought for 9",
                        "keyup 113", "screenshot summary.png", "close", "Application::close"});
    EXPECT_EQ(log.find("bought for", log.find("bought for") + 1), std::string::npos) << "one purchase";

    // Quillmoor (location 7) saved: 100 coins, 10 for the miller's letter at
    // Millbeck, 8 to the pedlar, 9 at the market; the food the market filled
    // to its cap of 150, less what the party ate on the last legs.
    EXPECT_EQ(savedRecord("location=37 money=6 spent=59 stock=9"),
              "location 7\nmoney 93\nspent 17\nstock 37887\n");  // 148.0
    m_keep = !same || ::testing::Test::HasFailure();
}

// At Quillmoor the party stays to help: the script opens the pipe board
// through the loading screen; its tutorial's five boxes are read, the
// practice board's two stones (cells 7 and 6) swapped, the water runs to
// the drain and the results page goes back to the journey, whose script
// goes on with the thanks of a won game to the journey's end. The level
// played is in the saved record.
TEST_F(EndToEndJourney, StayingAtQuillmoorPlaysThePipeBoard) {
    constexpr int kDownKey = 56;
    std::vector<std::pair<int, std::string>> events = kLeaveMarket;
    auto key = [&](int frame, int vk) {
        events.push_back({frame, "keydown " + std::to_string(vk)});
        events.push_back({frame + 2, "keyup " + std::to_string(vk)});
    };
    key(2300, kDownKey);  // "set the channel right"
    key(2310, kFireKey);
    for (int frame : {2350, 2380}) key(frame, kFireKey);  // the loading screen's tap, the intro
    for (int frame = 2450; frame <= 2510; frame += 15) key(frame, kFireKey);  // the tutorial's boxes
    tapCell(events, 2530, 7);
    tapCell(events, 2540, 6);
    // The results closed, the loading screen's tap, the thanks, the journey's
    // end and the end scene's loading tap.
    for (int frame : {2640, 2670, 2710, 2750, 2790}) key(frame, kFireKey);
    const std::string log = run(kDetourCheckpoints, kDetourEnd, kEventSeed, kDetourKeysUntil, events);
    const bool same = sameCheckpoints(kDetourCheckpoints, log);
    expectInOrder(log, {"cGame: minigame 6 opens at level 0", "the minigame of mode 7 ends with result 2",
                        "cGame.leaveMinigame: screen type 31 goes back to the journey, scene 0",
                        "screenshot detour_thanks.png", "close", "Application::close"});
    EXPECT_EQ(savedRecord("location=37 awards"), "location 7\nawards 0 0 0 0 0 0 1 0 0 0\n");
    m_keep = !same || ::testing::Test::HasFailure();
}

// On leg 2, once the first leg's end has been told, the right soft key halts
// the party and its bar opens the journal on each page in turn (the route
// map, the objectives, the diary, the party's status, the collection), the
// soft key closing each; then the bar's forage item asks which place ahead
// to forage towards (its question answered "gather"): the route map in map
// mode 1, where DOWN and the action
// key pick Millbeck (route location 4, the second of item list 74), and the
// script goes on with the foraging's message.
TEST_F(EndToEndJourney, TheBarOpensEachJournalPageAndForagingPicksAPlaceOnTheMap) {
    constexpr int kRightKey = 54, kDownKey = 56;
    constexpr int kKeysUntil = 940, kHalt = 945;
    constexpr Rect kTitle{200, 15, 440, 55};
    const char* const pages[] = {"journal_map", "journal_objectives", "journal_diary", "journal_status",
                                 "journal_collection"};
    std::vector<std::pair<int, std::string>> events;
    std::vector<Checkpoint> checkpoints;
    auto key = [&](int frame, int vk) {
        events.push_back({frame, "keydown " + std::to_string(vk)});
        events.push_back({frame + 2, "keyup " + std::to_string(vk)});
    };
    int t = kHalt;
    key(t, kRightSoftKey);  // the bar opens on its first item, the route map
    t += 20;
    for (int page = 0; page < 5; ++page) {
        key(t, kFireKey);
        checkpoints.push_back({t + 16, pages[page], kTitle});
        key(t + 18, kRightSoftKey);
        t += 30;
        if (page < 4) {
            key(t, kRightKey);
            t += 8;
        }
    }
    key(t, kRightKey);  // past "make camp" to "forage"
    key(t + 8, kRightKey);
    key(t + 16, kFireKey);
    key(t + 46, kFireKey);  // its question: gather by the road
    key(t + 76, kDownKey);
    checkpoints.push_back({t + 86, "forage_pick", {150, 70, 500, 410}});
    key(t + 86, kFireKey);
    checkpoints.push_back({t + 106, "forage_message", kMessageBox});
    const int end = t + 120;

    const std::string log = run(checkpoints, end, 7, kKeysUntil, events);
    const bool same = sameCheckpoints(checkpoints, log);
    expectInOrder(log, {"screenshot journal_map.png", "screenshot journal_objectives.png", "screenshot journal_diary.png",
                        "screenshot journal_status.png", "screenshot journal_collection.png",
                        "screenshot forage_pick.png", "cGame.handleJournalScreen: place 4 picked from list 74",
                        "screenshot forage_message.png", "close", "Application::close"});
    m_keep = !same || ::testing::Test::HasFailure();
}

// At Quillmoor the party pans Aunt Brisa's stream (her third answer): the
// script opens gold panning through the loading screen; its tutorial's
// boxes are read, then nobody holds the pan level, but the action key
// pressed now and then takes three nuggets before it spills (result 1);
// the results page goes back to the journey, whose script tells of the
// gold and ends the journey. The level played is in the saved record.
TEST_F(EndToEndJourney, StayingAtQuillmoorPansForGold) {
    constexpr int kDownKey = 56;
    std::vector<std::pair<int, std::string>> events = kLeaveMarket;
    auto key = [&](int frame, int vk) {
        events.push_back({frame, "keydown " + std::to_string(vk)});
        events.push_back({frame + 2, "keyup " + std::to_string(vk)});
    };
    key(2295, kDownKey);
    key(2302, kDownKey);  // "pan the stream for gold"
    key(2310, kFireKey);
    // The loading screen's tap, the intro, the tutorial's boxes, the
    // results, the loading screen, the message and the journey's end.
    for (int frame = 2350; frame <= 2830; frame += 25) key(frame, kFireKey);
    const std::string log = run({}, 2900, kEventSeed, kDetourKeysUntil, events);
    expectInOrder(log, {"cGame: minigame 7 opens at level 0", "the minigame of mode 8 ends with result 1",
                        "spilled with 3 nuggets of 3", "cGame.leaveMinigame: screen type 32 goes back to the journey, scene 0", "close",
                        "Application::close"});
    EXPECT_EQ(savedRecord("location=37 awards"), "location 7\nawards 0 0 0 0 0 0 0 1 0 0\n");
    m_keep = ::testing::Test::HasFailure();
}

// Foraging on the first leg turns into a hunt: the party halted (the right
// soft key) just after the fixed speed's message, the bar's item left of
// the route map (foraging) taken, then the question's second answer. The
// hunt opens at the journey's level 0 through the loading screen; its
// tutorial is played by keys: the crosshair up and left onto the resting
// hare, a shot, the carcass fetched. The practice won, the results page
// goes back to the journey, where the full bag shows; the pace is raised
// again and the leg's end saves the journey with the hunt's level raised.
TEST_F(EndToEndJourney, ForagingTurnsIntoAHuntThatRaisesTheLevel) {
    constexpr int kUpLeftKey = 49, kLeftKey = 52, kDownKey = 56;
    std::vector<std::pair<int, std::string>> events;
    auto key = [&](int frame, int vk, int hold = 2) {
        events.push_back({frame, "keydown " + std::to_string(vk)});
        events.push_back({frame + hold, "keyup " + std::to_string(vk)});
    };
    key(730, kRightSoftKey);  // halt
    key(750, kLeftKey);       // the bar: foraging
    key(765, kFireKey);
    key(790, kDownKey);  // "go hunting"
    key(800, kFireKey);
    for (int frame : {830, 850, 900}) key(frame, kFireKey);  // the loading screen's tap, the intro, box 1
    key(910, kUpLeftKey, 6);                                // the crosshair up and left, held six frames
    key(920, kLeftKey, 3);                                  // and left
    for (int frame : {940, 950, 980, 995}) key(frame, kFireKey);  // box 2, the shot, box 3, the fetch
    // The results closed, the loading screen's tap, the full bag's message.
    for (int frame : {1060, 1090, 1120}) key(frame, kFireKey);
    key(1160, kLeftKey);  // the pace up from the halt, two steps
    key(1175, kLeftKey);
    for (int frame = 1200; frame < 1370; frame += 30) key(frame, kFireKey);
    const std::vector<Checkpoint> checkpoints = {{1100, "hunt_bag", kMessageBox}};
    const std::string log = run(checkpoints, 1380, 7, 723, events);
    const bool same = sameCheckpoints(checkpoints, log);
    expectInOrder(log, {"cGame: minigame 0 opens at level 0", "the hunt at level 0 ends with result 2",
                        "cGame.leaveMinigame: screen type 25 goes back to the journey, scene 0",
                        "screenshot hunt_bag.png", "close", "Application::close"});
    EXPECT_EQ(savedRecord("location=37 hunting=39 awards"), "location 2\nhunting 1\nawards 1 0 0 0 0 0 0 0 0 0\n");
    m_keep = !same || ::testing::Test::HasFailure();
}

// "New journey by the lake road" (the main menu's second item, chosen with
// the keypad's 8 before the action key) begins in the camp by the tarn,
// scene 17: its script tells the morning, shows the party's names and sends
// the party up to the road, where the travel view saves the new journey.
TEST_F(EndToEndJourney, TheLakeRoadStartsInTheCampAndGoesOnToTheRoad) {
    constexpr int kDownKey = 56;
    const std::vector<Checkpoint> camp = {
        {560, "lake_camp_names", {200, 130, 490, 320}},  // the labels, clear of the fire
        {640, "lake_camp_message", kMessageBox},
    };
    const std::string down = std::to_string(kDownKey);
    const std::string log = run(camp, 900, 7, INT_MAX, {{415, "keydown " + down}, {417, "keyup " + down}});
    const bool same = sameCheckpoints(camp, log);
    expectInOrder(log, {"screenshot lake_camp_names.png", "screenshot lake_camp_message.png", "close",
                        "Application::close"});
    EXPECT_EQ(log.find("loadGameStep"), std::string::npos) << "every scene had its data\n" << log;
    // The travel view saved the new journey on leg 1.
    EXPECT_EQ(savedRecord().rfind("location 1\n", 0), 0u);
    m_keep = !same || ::testing::Test::HasFailure();
}

// Records planted in the save store and continued from the main menu: a new
// journey's record with distances at the ends of the int, then with every
// word the save check does not range at the int's ends and the ranged ones
// at the ends of their ranges. Each names leg 1's last script as the one
// that was saving, so the continued journey enters leg 2 (adding the leg's
// distance to the distance done) and saves again at once, then travels on.
// The save check accepts them and the game plays on; the sanitizer build
// stops on any overflow.
TEST_F(EndToEndJourney, PlantedRecordsAtTheEdgesOfWhatTheCheckAcceptsPlayOn) {
    constexpr int kSaved = 620;  // a new journey has reached the travel view and saved
    constexpr int kPlayed = 900;
    constexpr int32_t kLegOneEnd = 11;
    run({}, kSaved);
    const fs::path record = folder() / "rms_tvsave.rms_1.rms";
    const std::string saved = readText(record);
    ASSERT_EQ(saved.size(), 12780u);

    using Words = std::vector<std::pair<int, int32_t>>;  // game-state word, value
    // The phase's time and the next ambient path's at 1 end both in the first
    // frame of travel, so the counters of a phase end run from the start.
    auto all = [](int32_t unranged, bool top) {
        // The words the game indexes with, at the ends of their ranges.
        Words w = {{1, top ? 3 : 0},   {8, top ? 6 << 8 : 0}, {10, top ? 364 : 0},  {12, top ? 2 : 0},
                   {13, top ? 3 : 0},  {14, top ? 2 : 0},     {15, top ? 2 : 0},    {16, top ? 2 : 0},
                   {22, top ? 1 : 0},  {24, top ? 3 : 0},     {25, top ? 2 : 0},    {26, top ? 2 : 0},
                   {27, top ? 2 : 0},  {29, top ? 3 : 0},     {31, top ? 65533 : 0}, {34, top ? 1 : 0},
                   {36, top ? 2 : 0},  {37, top ? 7 : 0},     {38, top ? 65534 : 0}, {39, top ? 6 : -1},
                   {50, top ? 2 : 0},  {69, top ? 6 : 0}};
        for (int n : {2, 3, 4, 5, 6, 7, 9, 11, 23, 28, 30, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
                      64, 65, 66, 67, 68, 70})
            w.push_back({n, unranged});
        for (int n : {32, 33}) w.push_back({n, top ? 1 : unranged});
        return w;
    };
    const struct {
        const char* what;
        Words words;
        int16_t nextLegEntry;
    } plants[] = {
        {"distances at the int's ends", {{1, 3}, {5, INT32_MIN}, {11, INT32_MAX}, {51, INT32_MAX}}, 0},
        {"distances at the other ends", {{1, 3}, {5, INT32_MAX}, {11, INT32_MAX}, {51, INT32_MIN}}, 32767},
        {"every word at its bottom", all(INT32_MIN, false), 0},
        {"every word at its top", all(INT32_MAX, true), 32767},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.what);
        std::string bytes = saved;
        auto put = [&](size_t offset, uint32_t value, int width) {
            for (int i = 0; i < width; ++i) bytes[offset + size_t(i)] = char(value >> (8 * i));
        };
        for (const auto& [word, value] : plant.words) put(4 + 4 * size_t(word), uint32_t(value), 4);
        put(12654, uint16_t(plant.nextLegEntry), 2);
        put(12656, kLegOneEnd, 4);
        writeText(record, bytes);
        const std::string log = run({}, kPlayed);
        EXPECT_EQ(log.find("the record is kept"), std::string::npos) << "accepted\n" << log;
        // Continued, entered leg 2 and saved (and perhaps travelled on, saving again).
        const std::string after = savedRecord();
        EXPECT_EQ(after.rfind("location ", 0), 0u) << after;
        EXPECT_GE(std::atoi(after.c_str() + 9), 2) << after;
    }
    m_keep = ::testing::Test::HasFailure();
}

}  // namespace
