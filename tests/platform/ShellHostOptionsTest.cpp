// The options that make a headless run repeat: --seed and --frame-ms, their
// values and their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/HostOptions.h"

namespace {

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
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(options.seeded, c.seeded);
        EXPECT_EQ(options.seed, c.seed);
        EXPECT_EQ(options.frameMs, c.frameMs);
    }
    EXPECT_NE(std::string(hostOptionsUsage()).find("--frame-ms"), std::string::npos);
    EXPECT_NE(std::string(hostOptionsUsage()).find("--seed"), std::string::npos);
}

}  // namespace
