// The host script's timing: frame events and time events each wait for
// their own condition, in file order within each kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/shell/HostOptions.h"

namespace fs = std::filesystem;

namespace {

TEST(ShellHostScriptTest, FrameAndTimeEventsWaitOnlyForTheirOwnKind) {
    char tmpl[] = "/tmp/tv-script-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    // Screenshots mark the events that ran; frame 1000000 never comes here
    // and ms 100000 not within the test.
    struct Case {
        const char* script;
        const char* ran;  // the screenshots taken, in name order
        bool done;
    } cases[] = {
        {"frame 1000000 screenshot a.png\nms 0 screenshot b.png\n", "b", false},
        {"ms 100000 screenshot a.png\nframe 0 screenshot b.png\n", "b", false},
        {"ms 0 screenshot a.png\nframe 0 screenshot b.png\n", "ab", true},
        // Within a kind the file order holds: a later event waits for an earlier one.
        {"ms 100000 screenshot a.png\nms 0 screenshot b.png\n", "", false},
        {"frame 1000000 screenshot a.png\nframe 0 screenshot b.png\nms 0 screenshot c.png\n", "c", false},
    };
    for (const Case& c : cases) {
        std::string script = c.script;
        for (size_t at = script.find(" screenshot "); at != std::string::npos;
             at = script.find(" screenshot ", at + 1))
            script.insert(at + 12, dir.string() + "/");
        std::string error;
        ASSERT_TRUE(parseHostScript(script, error)) << error;
        runHostScript();
        std::string ran;
        for (const char* name : {"a", "b", "c"}) {
            const fs::path shot = dir / (std::string(name) + ".png");
            if (fs::exists(shot)) ran += name;
            fs::remove(shot);
        }
        EXPECT_EQ(ran, c.ran) << c.script;
        EXPECT_EQ(hostScriptDone(), c.done) << c.script;
    }
    std::string error;
    EXPECT_TRUE(parseHostScript("", error));  // no script left for later tests
    fs::remove_all(dir);
}

}  // namespace
