// The options that make a headless run repeat: --seed and --frame-ms, their
// values and their refusals; --frame-stats and its table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/FrameStats.h"
#include "platform/shell/HostOptions.h"

namespace {

// Drives parseHostOptions with small command lines and frame_stats with known frame times, and
// compares the results with values worked out by hand. The first test walks a table: accepted rows
// check the parsed seed and frame time, refused rows check that an error text came back. The
// second feeds the statistics directly, without a game thread. Their state outlives a test, so it
// is cleared before and after and the two callbacks are taken out at the end.
TEST(ShellHostOptionsTest, SeedAndFrameTimeAreReadOrRefused) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool seeded;
        long long seed;
        unsigned frameMs;
    } cases[] = {
        {{}, true, false, 0, 0},
        {{"--seed", "7"}, true, true, 7, 0},
        {{"--seed", "0", "--frame-ms", "66"}, true, true, 0, 66},
        {{"--frame-ms", "1000"}, true, false, 0, 1000},
        {{"--frame-ms", "0"}, false, false, 0, 0},
        {{"--frame-ms", "1001"}, false, false, 0, 0},
        {{"--seed", "-1"}, false, false, 0, 0},
        {{"--seed", "x"}, false, false, 0, 0},
        {{"--seed"}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The first element stands for the program name. The later pointers borrow the strings of
        // c.args, which outlive the call.
        std::vector<char*> argv{const_cast<char*>("tarnvale")};
        std::string joined;
        for (const std::string& a : c.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        HostOptions options;
        std::string error;
        EXPECT_EQ(parseHostOptions(int(argv.size()), argv.data(), options, error), c.ok) << error;
        // A refusal must explain itself, and an accepted line must leave the text empty.
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(options.seeded, c.seeded);
        EXPECT_EQ(options.seed, c.seed);
        EXPECT_EQ(options.frameMs, c.frameMs);
    }
    EXPECT_NE(std::string(hostOptionsUsage()).find("--frame-ms"), std::string::npos);
    EXPECT_NE(std::string(hostOptionsUsage()).find("--seed"), std::string::npos);
}

TEST(ShellHostOptionsTest, FrameStatsAreAskedForAndTabledByKind) {
    HostOptions options;
    std::string error;
    char* argv[] = {const_cast<char*>("tarnvale"), const_cast<char*>("--frame-stats")};
    ASSERT_TRUE(parseHostOptions(2, argv, options, error)) << error;
    EXPECT_TRUE(options.frameStats);
    EXPECT_NE(std::string(hostOptionsUsage()).find("--frame-stats"), std::string::npos);

    // Kind 11: 1 to 100 ms in a shuffled order; kind 2: one frame; kind -1: three.
    static int32_t kind = 0;
    frame_stats::setKinds([] { return kind; }, [](int32_t k) { return k == 11 ? std::string("travel") : std::string("other"); });
    frame_stats::clear();
    EXPECT_EQ(frame_stats::table(), "");
    for (int i = 0; i < 100; ++i) {
        kind = 11;
        // 37 and 100 share no factor, so the loop hits each value from 1 to 100 once: 1, 38, 75,
        // 12 and so on.
        frame_stats::record((i * 37) % 100 + 1);
    }
    kind = 2;
    frame_stats::record(0.25);
    kind = -1;
    for (double ms : {3.0, 1.0, 2.0}) frame_stats::record(ms);
    // With 100 values the median is the 50th and p99 the 99th in sorted order, without averaging
    // neighbours. Rows stand by rising kind number, though 11 was recorded first.
    EXPECT_EQ(frame_stats::table(),
              "Frame statistics: the game thread's CPU time per frame in ms, by top screen\n"
              "  top screen                     frames    median       p99       max\n"
              "  other (-1)                          3     2.000     3.000     3.000\n"
              "  other (2)                           1     0.250     0.250     0.250\n"
              "  travel (11)                       100    50.000    99.000   100.000\n");
    frame_stats::clear();
    frame_stats::setKinds(nullptr, nullptr);
}

}  // namespace
