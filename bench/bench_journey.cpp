// The real game's frames: the game program plays the demo journey headless
// on the counted clock (--frame-ms 66, --seed 7) through the start-up
// questions, a new journey, its opening messages, the travel view and a
// roadside talk into leg 2, then pauses over the travel view (the pause menu
// dims the screen with the overlay), with --frame-stats. Its table gives the
// CPU time of the game thread per frame by top screen.
//
// The travel frame's median (the game screen on top) is the benchmark's
// time, beside a memcpy of one 480 x 640 RGB565 frame measured in this
// process (goal: at most 8 memcpy frames, ratio 0.125). Counters: the travel
// frames' count, median and p99; the medians of the pause menu and of the
// message boxes (both dim the screen with the overlay) and their ratios to
// the travel frame's (goal: at most 2 each); the worst frame of the run with
// the type of its top screen.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/FrameBench.h"
#include "tools/databuild/DeviceRootBuilder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 480, kHeight = 640;
constexpr int kTravelScreen = 11;   // the game screen's type
constexpr int kMessageScreen = 12;  // the message box's
constexpr int kPauseScreen = 18;    // the pause menu's
constexpr int kFireKey = 53;
constexpr int kLeftSoftKey = 112;
constexpr int kKeysUntil = 940;
constexpr int kPauseFrame = 950;
constexpr int kLastFrame = 1040;

// The host script: the two start-up questions answered, a tap on the menu's
// margin, a new journey at the steady pace, the loading screen and the
// opening messages passed, the hidden sequence 1 on the top corners, the
// action key every 30 frames for the messages and talks on the way, then the
// left soft key over the travel view: the pause menu until the end. A
// screenshot every 5 frames keeps the game from running ahead of the events.
std::string journeyScript() {
    std::vector<std::pair<int, std::string>> events;
    auto key = [&](int frame, int vk = kFireKey) {
        events.push_back({frame, "keydown " + std::to_string(vk)});
        events.push_back({frame + 2, "keyup " + std::to_string(vk)});
    };
    for (int frame : {301, 341, 421, 461, 501, 541, 581, 691}) key(frame);
    events.push_back({400, "tap 280 600"});
    const int corners[] = {40, 320, 40, 320, 320};
    for (int i = 0; i < 5; ++i) events.push_back({660 + 6 * i, "tap 440 " + std::to_string(corners[i])});
    for (int frame = 720; frame + 2 < kKeysUntil; frame += 30) key(frame);
    key(kPauseFrame, kLeftSoftKey);
    for (int frame = 5; frame < kLastFrame; frame += 5) events.push_back({frame, "screenshot pace.png"});
    events.push_back({kLastFrame, "close"});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [frame, action] : events) text += "frame " + std::to_string(frame) + " " + action + "\n";
    return text;
}

struct Row {
    int frames = 0;
    double median = 0, p99 = 0, max = 0;
};

// The --frame-stats table by top screen type.
std::map<int, Row> readTable(const std::string& text) {
    static const std::regex line(R"(^  .*\((-?\d+)\)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*$)");
    std::map<int, Row> rows;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            rows[std::stoi(m[1])] = Row{std::stoi(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5])};
    }
    return rows;
}

void BM_JourneyTravelFrame(benchmark::State& state) {
    char tmpl[] = "/tmp/tv-bench-journey-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = tmpl;
    databuild::DeviceRootBuilder(TV_DEMO_DATA, dir / "demo").build();
    std::ofstream(dir / "script.txt") << journeyScript();

    Row travel, message, pause;
    double worst = 0;
    int worstScreen = 0;
    for (auto _ : state) {
        // A fresh root each run: the journey saved at leg 2 would change the menus.
        fs::remove_all(dir / "root");
        fs::copy(dir / "demo", dir / "root", fs::copy_options::recursive);
        const std::string command = "cd '" + dir.string() + "' && timeout 300 '" TARNVALE_PROGRAM
                                    "' --headless --root root --script script.txt --seed 7 --frame-ms 66 "
                                    "--speed 20 --frame-stats > out.txt 2> stats.txt";
        const int status = std::system(command.c_str());
        std::ifstream stats(dir / "stats.txt");
        const std::map<int, Row> rows = readTable(std::string(std::istreambuf_iterator<char>(stats), {}));
        const auto found = rows.find(kTravelScreen);
        const auto messages = rows.find(kMessageScreen);
        const auto paused = rows.find(kPauseScreen);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || found == rows.end() || messages == rows.end() ||
            paused == rows.end()) {
            state.SkipWithError("the journey did not run to its travel frames, its messages and its pause");
            break;
        }
        travel = found->second;
        message = messages->second;
        pause = paused->second;
        worst = 0;
        for (const auto& [screen, row] : rows)
            if (row.max > worst) {
                worst = row.max;
                worstScreen = screen;
            }
        state.SetIterationTime(travel.median / 1000.0);
    }
    fs::remove_all(dir);
    state.counters["travel_frames"] = travel.frames;
    state.counters["travel_median_ms"] = travel.median;
    state.counters["travel_p99_ms"] = travel.p99;
    state.counters["message_frames"] = message.frames;
    state.counters["message_median_ms"] = message.median;
    state.counters["message_over_travel"] = travel.median > 0 ? message.median / travel.median : 0;
    state.counters["pause_frames"] = pause.frames;
    state.counters["pause_median_ms"] = pause.median;
    state.counters["pause_over_travel"] = travel.median > 0 ? pause.median / travel.median : 0;
    state.counters["worst_ms"] = worst;
    state.counters["worst_screen"] = worstScreen;
    state.SetLabel("vs BM_MemcpyFrame goal 0.125 max message_over_travel 2 max pause_over_travel 2");
}
BENCHMARK(BM_JourneyTravelFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reference: one portrait frame copied between two buffers.
void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint16_t> from(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint16_t(i * 2654435761u >> 16);
    copyFrames(state, from);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
