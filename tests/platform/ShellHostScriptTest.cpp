// The host script's timing: frame events and time events each wait for
// their own condition, in file order within each kind; with --frame-ms the
// frame gate keeps the frames in step with the frame events.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/HostOptions.h"
#include "tests/support/Picture.h"
#include "wince/wince_window.h"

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

// A painter that shows frames as fast as it can, each all of one colour
// whose red names the frame, asking the gate before each; the pump (this
// thread) turns only while the painter is held or done. Without the gate
// every screenshot would show the last frame.
class FrameGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tv-gate-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setHostFrameMs(66);
        // What shows before the first frame: red 31.
        std::vector<uint16_t> before(size_t(480) * 640, uint16_t(31 << 11));
        WincePresentFrame(before.data(), 480, 640, 480 * 2);
        base = WinceHostPresentCount();
    }
    void TearDown() override {
        hostPumpStopped();
        if (painter.joinable()) painter.join();
        std::string error;
        parseHostScript("", error);
        setHostFrameMs(0);
        fs::remove_all(dir);
    }

    // Starts painting `frames` frames (fewer than 31): frame n (from 1) in red n.
    void paint(int frames) {
        painter = std::thread([this, frames] {
            std::vector<uint16_t> pixels(size_t(480) * 640);
            for (int n = 1; n <= frames; ++n) {
                hostFrameGate();
                std::fill(pixels.begin(), pixels.end(), uint16_t(n << 11));
                WincePresentFrame(pixels.data(), 480, 640, 480 * 2);
            }
            painted = true;
        });
    }
    // The script with "frame N" counted from this test's first frame and
    // screenshots into the test's folder.
    void load(const std::vector<std::pair<int, std::string>>& events) {
        std::string script;
        for (const auto& [frame, shot] : events)
            script += "frame " + std::to_string(base + uint64_t(frame)) + " screenshot " + (dir / shot).string() + "\n";
        std::string error;
        ASSERT_TRUE(parseHostScript(script, error)) << error;
    }
    // The frame a screenshot shows.
    int shownIn(const std::string& shot) {
        Picture p;
        if (!readPng(dir / shot, p)) return -1;
        return int(p.at(0, 0) >> 19);  // the top five bits of red
    }

    fs::path dir;
    uint64_t base = 0;
    std::thread painter;
    std::atomic<bool> painted{false};
};

TEST_F(FrameGateTest, EachFrameEventSeesTheFrameItNames) {
    load({{0, "first.png"}, {5, "a.png"}, {12, "b.png"}, {12, "c.png"}, {20, "d.png"}});
    paint(25);
    // Two turns at a held frame let it go: one runs its events, the next
    // counts them delivered. The spin is bounded only against a broken gate.
    uint64_t heldAt = UINT64_MAX;
    int turnsThere = 0;
    for (long spins = 0; !painted && spins < 200000000; ++spins) {
        const uint64_t shown = WinceHostPresentCount();
        if (!hostFrameGateHolding() || (shown == heldAt && turnsThere == 2)) {
            std::this_thread::yield();
            continue;
        }
        turnsThere = shown == heldAt ? turnsThere + 1 : 1;
        heldAt = shown;
        runHostScript();
    }
    EXPECT_TRUE(painted) << "the painter is still held at frame " << heldAt - base;
    runHostScript();
    EXPECT_TRUE(hostScriptDone());
    EXPECT_EQ(shownIn("a.png"), 5);
    EXPECT_EQ(shownIn("b.png"), 12);
    EXPECT_EQ(shownIn("c.png"), 12);
    EXPECT_EQ(shownIn("d.png"), 20);
    EXPECT_EQ(shownIn("first.png"), 31) << "frame 0 is before the first frame";
}

// A painter held at an event's frame goes on once the pump stops, though the
// event never ran; on the pump's own thread the gate never holds.
TEST_F(FrameGateTest, OpensWhenThePumpStops) {
    load({{3, "never.png"}});
    paint(10);
    while (!hostFrameGateHolding() && !painted) std::this_thread::yield();
    EXPECT_FALSE(painted);
    EXPECT_EQ(WinceHostPresentCount(), base + 3);
    hostFrameGate();  // this thread is the pump's: it goes on
    hostPumpStopped();
    painter.join();
    EXPECT_TRUE(painted);
    EXPECT_FALSE(fs::exists(dir / "never.png"));
}

}  // namespace
