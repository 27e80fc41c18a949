// The shell end to end: the test program run with a host script (headless,
// or in a window on SDL's dummy driver), its log, exit code and screenshots.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackServer.h"
#include "tests/shell_app/NumberedFrames.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "wince/wince_window.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    // The start value lies outside what run() stores, which is 0 to 255 or -1, so a result that
    // was never filled in can be told apart.
    int code = -1000;
    std::string log;
    int count(const std::string& line) const {
        int n = 0;
        std::istringstream in(log);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(line, 0) == 0) ++n;
        return n;
    }
    // Index of the first line starting with text at or after from, or -1.
    int lineOf(const std::string& text, int from = 0) const {
        // Indexes count from 0. A from of -1, as a failed inner search returns it, searches the
        // whole log, so nested calls need their inner result checked where that matters.
        std::istringstream in(log);
        int i = 0;
        for (std::string l; std::getline(in, l); ++i)
            if (i >= from && l.rfind(text, 0) == 0) return i;
        return -1;
    }
};

// The test canvas's picture at a device pixel.
uint32_t devicePicture(int x, int y) {
    // The areas do not overlap: a red band over the top 40 rows, a green 80 x 80 square in the
    // bottom right corner, and a blue one in the centre (x 200 to 279, y 280 to 359). The rest is
    // black.
    if (y < 40) return 0xFF0000;
    if (x >= 400 && y >= 560) return 0x00FF00;
    if (x >= 200 && x < 280 && y >= 280 && y < 360) return 0x0000FF;
    return 0;
}

uint16_t rgb565(uint32_t rgb) {
    // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF0000 gives 0xF800 and 0x00FF00
    // gives 0x07E0. Comparing in this form ignores the low bits that a 16-bit frame cannot hold.
    return uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x1F));
}

// Mismatching pixels between a turned view and device pixels.
template <class DeviceFn>
int turnedMismatches(const Picture& view, DeviceFn device) {
    // A view of the wrong size gives -1, which fails the callers' comparison with 0 and keeps the
    // loop within the picture.
    if (view.width != 640 || view.height != 480) return -1;
    int bad = 0;
    // View pixel (x, y) shows device pixel (479 - y, x). For example, the view's top right corner
    // (639, 0) is device pixel (479, 639), the bottom right corner of the portrait screen.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (rgb565(view.at(x, y)) != device(479 - y, x)) ++bad;
    return bad;
}

// Builds one device root for the whole suite and gives each test its own copy, in a folder named
// after the test. A test can therefore delete the archive or write logs without touching what the
// others see. The tests drive the program through run() and judge it by its log, exit code and
// screenshots.
class ShellEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tv-shell-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        s_base = tmpl;
        databuild::DeviceRootBuilder(TV_DATA_DIR, s_base / "root").build();
    }
    static void TearDownTestSuite() { fs::remove_all(s_base); }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = s_base / info->name();
        fs::create_directories(dir);
        root = dir / "root";
        fs::copy(s_base / "root", root, fs::copy_options::recursive);
    }

    fs::path appFolder() const { return root / "program files" / "tarnvale" / "quillmoor"; }

    // Runs the program on this test's root with the script, headless unless
    // said otherwise.
    RunResult run(const std::string& script, const std::string& options = "", const std::string& env = "",
            int seconds = 120, bool headless = true) {
        // Script and output use the same names in every call, so a second run in one test
        // overwrites the first. Screenshots stay until they are replaced or removed.
        const fs::path scriptPath = dir / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the program starts.
        std::ofstream(scriptPath) << script;
        const fs::path out = dir / "out.txt";
        // The cd makes relative screenshot names land in the test's folder. The env assignments
        // stand before timeout, which passes them on to the program. If the time runs out, timeout
        // exits with 124, so a hang shows as a wrong code. Paths are in single quotes, but options
        // go in as they are and callers must quote them.
        const std::string command = "cd '" + dir.string() + "' && " + env + " timeout " +
                                    std::to_string(seconds) + " '" SHELL_TEST_APP "' " + options +
                                    (headless ? " --headless" : "") + " --root '" + root.string() + "' --script '" +
                                    scriptPath.string() + "' > '" + out.string() + "' 2>&1";
        RunResult r;
        const int status = std::system(command.c_str());
        // Exit codes keep 8 bits, so a program that returns -1 is seen here as 255.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(out);
        std::ostringstream text;
        text << in.rdbuf();
        r.log = text.str();
        return r;
    }

    static inline fs::path s_base;
    fs::path dir;
    fs::path root;
};

TEST_F(ShellEndToEndTest, ScreenshotShowsTheFrameTurnedForThePlayer) {
    // The shot is asked for one frame before the close, so the program is still running when it is
    // taken.
    RunResult r = run("frame 4 screenshot shot.png\nframe 5 close\n");
    ASSERT_EQ(r.code, 0) << r.log;
    Picture view;
    ASSERT_TRUE(readPng(dir / "shot.png", view)) << r.log;
    EXPECT_EQ(turnedMismatches(view, [](int x, int y) { return rgb565(devicePicture(x, y)); }), 0);
    // Spot checks in the view's own terms: the red top edge is the left edge.
    EXPECT_EQ(view.at(0, 240), 0xFF0000u);
    EXPECT_EQ(view.at(639, 0), 0x00FF00u);
    EXPECT_EQ(view.at(320, 240), 0x0000FFu);
}

// Screenshots taken one after the other while the program draws: each
// shows one whole frame it finished, none older than the last frame drawn
// before the shot's frame count, none older than the shot before. Headless,
// and in a window on SDL's dummy driver (whose view is made from the same
// frames on the start-up thread). Numbered frames draw the whole screen and
// say so (the display flips without a copy; a frame that draws nothing shows
// the one before); square frames draw a square each over what was there.
TEST_F(ShellEndToEndTest, ScreenshotsOfAFrameSequenceShowTheFramesDrawn) {
    constexpr int kFirst = 3, kLast = 40;
    std::string script;
    for (int n = kFirst; n <= kLast; ++n) script += "frame " + std::to_string(n) + " screenshot shot" + std::to_string(n) + ".png\n";
    script += "frame " + std::to_string(kLast + 1) + " close\n";
    // Frame k's picture at a device pixel.
    auto numbered = [](int k, int x, int y) {
        int32_t sx, sy;
        numberedFrameSquare(k, sx, sy);
        return x >= sx && x < sx + 40 && y >= sy && y < sy + 40 ? 0xFFFFFFu : numberedFrameColour(k);
    };
    // Squares pile up, so the search runs from the newest frame back to the first: the latest
    // square over a pixel gives its colour, and a pixel under none is black.
    auto squares = [](int k, int x, int y) {
        for (int i = k; i >= 1; --i) {
            int32_t sx, sy;
            numberedFrameSquare(i, sx, sy);
            if (x >= sx && x < sx + 40 && y >= sy && y < sy + 40) return numberedFrameColour(i);
        }
        return 0u;
    };
    for (const char* mode : {"--numbered-frames", "--square-frames"})
        for (bool windowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << mode << (windowed ? ", window on the dummy driver" : ", headless"));
            // Numbered frames replace the whole picture and some of them draw nothing, while
            // square frames add to what is there. The expected picture and the first candidate
            // depend on which kind is running.
            const bool whole = std::string(mode) == "--numbered-frames";
            RunResult r = run(script, mode, windowed ? "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy" : "", 120,
                              !windowed);
            ASSERT_EQ(r.code, 0) << r.log;
            // Starts again for each run, as the order of shots only holds within one.
            int previous = 0;
            for (int n = kFirst; n <= kLast; ++n) {
                SCOPED_TRACE(n);
                Picture view;
                ASSERT_TRUE(readPng(dir / ("shot" + std::to_string(n) + ".png"), view)) << r.log;
                // The frame shown: the first from the last drawn by frame n on whose picture it is.
                const int from = whole && !numberedFrameDrawn(n) ? n - 1 : n;
                int frame = 0;
                // The program goes on drawing while a shot is made, so a later frame is accepted
                // too, up to 399 past n. The loop stops at the first match, and 0 means that none
                // matched.
                for (int k = from; k < n + 400 && frame == 0; ++k) {
                    if (k < 1 || (whole && !numberedFrameDrawn(k))) continue;
                    const bool same = turnedMismatches(view, [&](int x, int y) {
                                          return rgb565(whole ? numbered(k, x, y) : squares(k, x, y));
                                      }) == 0;
                    if (same) frame = k;
                }
                ASSERT_NE(frame, 0) << "the shot is no frame drawn from " << from << " on";
                // Two shots may show the same frame, but a later shot must not go back to an
                // earlier one.
                EXPECT_GE(frame, previous);
                previous = frame;
            }
        }
}

TEST_F(ShellEndToEndTest, PortraitScreenshotShowsTheDeviceAsItIs) {
    // With this option the view is 480 x 640 and pixels are compared at equal coordinates, without
    // the turn.
    RunResult r = run("frame 4 screenshot shot.png\nframe 5 close\n", "--portrait");
    ASSERT_EQ(r.code, 0) << r.log;
    Picture view;
    ASSERT_TRUE(readPng(dir / "shot.png", view));
    ASSERT_EQ(view.width, 480);
    ASSERT_EQ(view.height, 640);
    int bad = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x) bad += rgb565(view.at(x, y)) != rgb565(devicePicture(x, y));
    EXPECT_EQ(bad, 0);
}

TEST_F(ShellEndToEndTest, FirstScreenIsBlackBeforeAnyFrame) {
    // The first frames draw nothing: what they show is the start screen.
    RunResult r = run("frame 1 screenshot shot.png\nframe 2 close\n", "--empty-frames 5");
    ASSERT_EQ(r.code, 0) << r.log;
    Picture view;
    ASSERT_TRUE(readPng(dir / "shot.png", view));
    EXPECT_EQ(turnedMismatches(view, [](int, int) { return uint16_t(0); }), 0);
}

TEST_F(ShellEndToEndTest, LifeCycleThroughPowerFocusAndClose) {
    // Power and focus each cause one pause, and the idle request at 700 ms falls inside the first
    // and adds none. That makes two pauses, and three starts: the first one and two resumes.
    RunResult r = run(
        "frame 3 power suspend\n"
        "ms 700 power idle\n"        // a second pause changes nothing
        "ms 1000 power on\n"
        "ms 1300 focus lost\n"
        "ms 1600 focus gained\n"
        "ms 1900 close\n");
    EXPECT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(r.count("midlet pauseApp"), 2) << r.log;
    EXPECT_EQ(r.count("canvas hideNotify"), 2);
    EXPECT_EQ(r.count("midlet startApp"), 3);
    EXPECT_EQ(r.count("canvas showNotify"), 2);
    EXPECT_EQ(r.count("midlet destroyApp 1"), 1);
    EXPECT_EQ(r.count("midlet destroyApp 0"), 0);
    // The power pause held until power on.
    const int on = r.lineOf("host script: line 3: power on");
    ASSERT_GE(on, 0);
    EXPECT_GT(r.lineOf("midlet startApp", r.lineOf("host script: line 1")), on);
}

// The system keys (Esc, Home, F3, F4, the Windows keys) reach neither the
// game nor the window's state: a headless run that presses each of them goes
// on to its script's end, and keys after them still arrive.
TEST_F(ShellEndToEndTest, SystemKeysLeaveAHeadlessRunGoing) {
    // Key 101 comes after the six system keys and reaches the game as 53, the character code of
    // '5'. It must be the only key press logged. The limit of 30 seconds makes a run that gets
    // stuck fail early.
    RunResult r = run(
        "frame 2 key 27\n"
        "frame 3 key 36\n"
        "frame 4 key 114\n"
        "frame 5 key 115\n"
        "frame 6 key 91\n"
        "frame 7 key 92\n"
        "frame 8 key 101\n"
        "frame 12 close\n",
        "", "", 30);
    EXPECT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(r.count("host script: line 8: close"), 1) << r.log;
    EXPECT_EQ(r.count("canvas keyPressed"), 1) << r.log;
    EXPECT_EQ(r.count("canvas keyPressed 53"), 1) << "the numeric-pad 5 after them";
    EXPECT_EQ(r.count("midlet pauseApp"), 0) << r.log;
    EXPECT_EQ(r.count("canvas hideNotify"), 0);
}

TEST_F(ShellEndToEndTest, GameExitRoadDestroysOnceAndReturnsZero) {
    // The script is empty, so the run has to end by itself after five frames.
    RunResult r = run("", "--frames 5");
    EXPECT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(r.count("canvas frames painted 5"), 1) << r.log;
    EXPECT_EQ(r.count("midlet destroyApp 1"), 1);
    EXPECT_EQ(r.count("Application::close"), 1);
}

TEST_F(ShellEndToEndTest, StartupFailsWithoutTheDataArchive) {
    // Only this test's copy of the root loses the archive.
    fs::remove(appFolder() / "data.bar");
    RunResult r = run("");
    EXPECT_EQ(r.code, 255) << r.log;  // -1
    EXPECT_EQ(r.count("midlet startApp"), 0);
    EXPECT_NE(r.log.find("could not be initialised (device root " + root.string() + ")"), std::string::npos)
        << r.log;
}

TEST_F(ShellEndToEndTest, BadScriptOrOptionIsRefusedBeforeStart) {
    // The frame number is not a number. A bad script and a bad option both end with code 2, which
    // differs from the 255 of a failed start-up.
    RunResult r = run("frame x tap 1 2\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.log.find("line 1"), std::string::npos) << r.log;
    EXPECT_EQ(r.count("Application::init"), 0);
    r = run("", "--scale 9");
    EXPECT_EQ(r.code, 2);
}

// Expected device pixels of the orientation message in a language.
std::vector<uint16_t> rotateMessage(const char16_t* text) {
    // The reference is drawn in the test process with the layer's own GDI calls, so it has the
    // same font and glyph shapes as the program's message.
    std::vector<uint16_t> pixels(480 * 640);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // BITMAPINFO has room for one colour entry, but BI_BITFIELDS needs three masks after the
    // header, hence this larger struct. The height of -640 puts the top row first in memory, and a
    // row of 960 bytes needs no padding, so pixel (x, y) is at index y * 480 + x.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{{40, 480, -640, 1, 16, BI_BITFIELDS, 480 * 640 * 2, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 480, 640};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    // A COLORREF holds red in its lowest byte, so 0x0000FF is red here and becomes 0xF800 in the
    // bitmap.
    SetTextColor(dc, 0x0000FF);
    SetBkMode(dc, TRANSPARENT);
    // The text starts at the middle of the screen's height, and DT_CENTER centres it only from
    // left to right.
    RECT rect{0, 320, 480, 640};
    DrawTextW(dc, text, -1, &rect, DT_CENTER);
    // The pixels belong to the bitmap, so they are copied out before it is deleted.
    std::copy_n(static_cast<uint16_t*>(bits), pixels.size(), pixels.begin());
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(ShellEndToEndTest, RotationPausesShowsTheMessageAndResumes) {
    // The first shot falls within the turned period from 300 to 1000 ms, the second 500 ms after
    // the turn back.
    const char* script =
        "ms 300 orientation 90 held\n"
        "ms 900 screenshot turned.png\n"
        "ms 1000 orientation 0\n"
        "ms 1500 screenshot back.png\n"
        "ms 1600 close\n";
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are emptied to keep the language
    // of the test machine out of the run.
    struct Case {
        const char* env;
        const char16_t* text;
    } cases[] = {{"LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES=", u"Please wait"},
                 {"LANG=de_DE.UTF-8 LC_ALL= LC_MESSAGES=", u"Bitte warten"}};
    for (const Case& c : cases) {
        RunResult r = run(script, "", c.env);
        ASSERT_EQ(r.code, 0) << r.log;
        EXPECT_EQ(r.count("midlet pauseApp"), 1) << c.env << "\n" << r.log;
        EXPECT_EQ(r.count("midlet startApp"), 2) << c.env;
        Picture turned, back;
        ASSERT_TRUE(readPng(dir / "turned.png", turned));
        ASSERT_TRUE(readPng(dir / "back.png", back));
        const std::vector<uint16_t> message = rotateMessage(c.text);
        int red = 0;
        // Without this count, a reference that came out all black would match a black screen and
        // the comparison would prove nothing.
        for (uint16_t p : message) red += p == 0xF800;
        EXPECT_GT(red, 20) << "the message draws red text";
        EXPECT_EQ(turnedMismatches(turned, [&](int x, int y) { return message[size_t(y * 480 + x)]; }), 0)
            << c.env;
        EXPECT_EQ(turnedMismatches(back, [](int x, int y) { return rgb565(devicePicture(x, y)); }), 0);
    }
}

TEST_F(ShellEndToEndTest, OrientationDoesNotEndAPowerPause) {
    RunResult r = run(
        "frame 3 power suspend\n"
        "ms 600 orientation 90 held\n"
        "ms 900 orientation 0\n"
        "ms 1400 power on\n"
        "ms 1800 close\n");
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(r.count("midlet pauseApp"), 1) << r.log;
    EXPECT_EQ(r.count("midlet startApp"), 2);
    EXPECT_GT(r.lineOf("midlet startApp", r.lineOf("host script: line 1")), r.lineOf("host script: line 4"));
}

TEST_F(ShellEndToEndTest, SecondInstanceRaisesTheFirstAndExitsZero) {
    RunResult first;
    // The first instance runs on its own thread because run() blocks until the program ends. Its
    // close at 4000 ms leaves it running when the second one starts after 1500 ms.
    std::thread runner([&] { first = run("ms 4000 close\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const fs::path out = dir / "second.txt";
    // The second instance gets no script and no frame limit, so exit code 0 within the 60 seconds
    // shows that it left by itself. It writes to a file of its own because the first is still
    // writing out.txt.
    const std::string command = "timeout 60 '" SHELL_TEST_APP "' --headless --root '" + root.string() +
                                "' > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // The thread fills first, so it may be read only after the join.
    runner.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(out);
    std::string second((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(second.find("InitInstance"), std::string::npos) << second;
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.count("raise requests 1"), 1) << first.log;
}

// A second instance with logging on finds the first before it opens a log:
// the running instance's log.txt is left whole.
TEST_F(ShellEndToEndTest, SecondInstanceLeavesTheRunningLogAlone) {
    const fs::path log = appFolder() / "log.txt";
    RunResult first;
    std::thread runner([&] { first = run("ms 4000 close\n", "--log"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string command = "timeout 60 '" SHELL_TEST_APP "' --headless --log --root '" + root.string() +
                                "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    runner.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(first.code, 0);
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log must still begin with the running instance's first line, so nothing was put before
    // it or cut off.
    EXPECT_EQ(text.rfind("\nInitInstance: SHFullscreen returned 1.\n", 0), 0u) << text;
    // Had the file been emptied while the first instance kept its write position, its next write
    // would have left a gap that reads as zero bytes.
    EXPECT_EQ(text.find('\0'), std::string::npos) << "no part of the log was emptied";
    EXPECT_NE(text.find("raise requests 1"), std::string::npos) << text;
    EXPECT_NE(text.find("midlet destroyApp 1"), std::string::npos);
}

TEST_F(ShellEndToEndTest, LoggingRecreatesLogTxt) {
    const fs::path log = appFolder() / "log.txt";
    // Without the option the log goes to the program's output and no log.txt appears. With it the
    // file replaces the older one and the output no longer carries those lines.
    RunResult r = run("frame 2 close\n");
    EXPECT_FALSE(fs::exists(log));
    EXPECT_NE(r.log.find("InitInstance"), std::string::npos);
    std::ofstream(log) << "an older run's log\n";
    r = run("frame 2 close\n", "--log");
    ASSERT_EQ(r.code, 0);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("\nInitInstance: SHFullscreen returned 1.\n", 0), 0u) << text;
    EXPECT_EQ(text.find("an older run"), std::string::npos);
    EXPECT_NE(text.find("midlet destroyApp 1"), std::string::npos);
    EXPECT_EQ(r.log.find("InitInstance"), std::string::npos);
}

TEST_F(ShellEndToEndTest, DisplayTypes) {
    // AUTO falls back to GDI when DirectDraw is not available, but an explicit DDRAW fails with
    // 255. The lower-case "gdi" is refused as an invalid type.
    struct Case {
        const char* options;
        int code;
        const char* log;
    } cases[] = {
        {"--display AUTO", 0, "\n\nApplicationImpl::openDisplay(AUTO): Using DDRAW display type.\n\n"},
        {"--display AUTO --no-ddraw", 0,
         "\n\nApplicationImpl::openDisplay(AUTO): Could not create a DDRAW display type.\n\n"
         "\nApplicationImpl::openDisplay(AUTO): Using GDI display type.\n\n"},
        {"--display DDRAW", 0, "\nopenDisplay(DDRAW): Using DDRAW display type.\n"},
        {"--display DDRAW --no-ddraw", 255, "\nopenDisplay(DDRAW): Could not create a DDRAW display type.\n"},
        {"--display gdi", 255, "\n\nApplicationImpl::openDisplay(): Display type invalid.\n\n"},
    };
    for (const Case& c : cases) {
        // A picture left by the case before would otherwise pass for this one's.
        fs::remove(dir / "shot.png");
        RunResult r = run("frame 4 screenshot shot.png\nframe 5 close\n", c.options);
        EXPECT_EQ(r.code, c.code) << c.options << "\n" << r.log;
        EXPECT_NE(r.log.find(c.log), std::string::npos) << c.options << "\n" << r.log;
        if (c.code != 0) continue;
        Picture view;
        ASSERT_TRUE(readPng(dir / "shot.png", view)) << c.options;
        EXPECT_EQ(turnedMismatches(view, [](int x, int y) { return rgb565(devicePicture(x, y)); }), 0)
            << c.options;
    }
}

// Taps and keys every frame while a collection runs after every frame: the
// game keeps producing frames (a cooperative stop must not deadlock with
// the start-up thread delivering input). 30 s of real time.
TEST_F(ShellEndToEndTest, StressInputAndCollectionsEveryFrame) {
    std::string script;
    // Frame 1 taps at x 1 and sends key 97, frame 10 sends key 96, and from frame 480 on x starts
    // again at 0. Keys therefore stay within 96 to 105 and taps on the screen.
    for (int frame = 1; frame <= 500; ++frame) {
        script += "frame " + std::to_string(frame) + " tap " + std::to_string(frame % 480) + " 300\n";
        script += "frame " + std::to_string(frame) + " key " + std::to_string(96 + frame % 10) + "\n";
        script += "frame " + std::to_string(frame) + " drag 10 10 40 40 3\n";
    }
    script += "ms 30000 close\n";
    // The limit is 300 seconds, well above the 30 the script asks for, so a slow machine is not
    // taken for a deadlock.
    RunResult r = run(script, "--gc-every-frame", "", 300);
    // Only the last 4000 characters are shown, as the log of this run is long.
    ASSERT_EQ(r.code, 0) << r.log.substr(r.log.size() > 4000 ? r.log.size() - 4000 : 0);
    const int line = r.lineOf("midlet destroyApp 1 frames ");
    ASSERT_GE(line, 0);
    std::istringstream in(r.log);
    std::string text;
    // Reads up to and including the line found, so text ends up holding it and the number after
    // the prefix is the frame count.
    for (int i = 0; i <= line; ++i) std::getline(in, text);
    const int frames = std::stoi(text.substr(std::string("midlet destroyApp 1 frames ").size()));
    EXPECT_GE(frames, 300) << "30 s at 66 ms a frame is about 450 frames";
    EXPECT_GE(r.count("canvas pointerPressed"), 300);
    EXPECT_GE(r.count("canvas keyPressed"), 300);
}

// A link asked for by a worker thread, answered from the host option.
TEST_F(ShellEndToEndTest, PlatformRequestRecordsTheLinkOnYesAndComesBackOnNo) {
    // The address holds characters that a shell would act on, and 300 more to make it long. Inside
    // the single quotes they reach the program unchanged, as long as the address has no single
    // quote itself.
    const std::string url = "https://example.com/promo?game=quillmoor&ref=a\"c;$(x)&pad=" + std::string(300, 'x');
    const fs::path links = root / "opened-links.txt";
    RunResult yes = run("ms 1500 close\n", "--open-link '" + url + "' --answer yes");
    ASSERT_EQ(yes.code, 0) << yes.log;
    // The logged answer is the Windows button code: 6 is Yes and 7 is No.
    EXPECT_NE(yes.log.find("MessageBoxW: \"Quillmoor\" \"Do you want to connect to the Internet?\" answered 6"),
              std::string::npos)
        << yes.log;
    EXPECT_EQ(yes.count("platformRequest 0 in front 0"), 1) << "the game stays minimised";
    std::ifstream in(links);
    std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(recorded, url + "\n");

    // The record of the first run has to go, or the check that No writes nothing would find it.
    fs::remove(links);
    RunResult no = run("ms 1500 close\n", "--open-link '" + url + "' --answer no");
    ASSERT_EQ(no.code, 0) << no.log;
    EXPECT_NE(no.log.find("answered 7"), std::string::npos) << no.log;
    EXPECT_EQ(no.count("platformRequest 0 in front 1"), 1) << no.log;
    EXPECT_FALSE(fs::exists(links));

    EXPECT_EQ(run("", "--answer maybe").code, 2);
}

// Minimising the window for the question takes its focus, headless as in a
// window: the game is paused before the question; No brings it back at once,
// after Yes it comes back with the next focus gain.
TEST_F(ShellEndToEndTest, PlatformRequestPausesTheGameWhileTheWindowIsAway) {
    const std::string link = "--open-link 'https://example.com/promo'";
    RunResult yes = run("ms 2500 focus gained\nms 3500 close\n", link + " --answer yes");
    ASSERT_EQ(yes.code, 0) << yes.log;
    // The question's place in the log splits the run: pause and hideNotify must come before it,
    // the resume after it.
    const int asked = yes.lineOf("MessageBoxW: ");
    ASSERT_GE(asked, 0) << yes.log;
    EXPECT_EQ(yes.count("midlet pauseApp"), 1) << yes.log;
    EXPECT_EQ(yes.count("canvas hideNotify"), 1);
    EXPECT_LT(yes.lineOf("midlet pauseApp"), asked);
    EXPECT_LT(yes.lineOf("canvas hideNotify"), asked);
    EXPECT_EQ(yes.count("platformRequest 0 in front 0"), 1);
    const int gained = yes.lineOf("host script: line 1: focus gained");
    ASSERT_GT(gained, asked);
    EXPECT_GT(yes.lineOf("midlet startApp", gained), gained) << yes.log;
    // Both searches find the same line only if no startApp lies between the question and the focus
    // gain.
    EXPECT_EQ(yes.lineOf("midlet startApp", asked), yes.lineOf("midlet startApp", gained)) << "paused until then";
    EXPECT_GT(yes.lineOf("canvas showNotify", gained), gained);

    // No focus entry is scripted here, so the resume can only come from the answer.
    RunResult no = run("ms 2500 close\n", link + " --answer no");
    ASSERT_EQ(no.code, 0) << no.log;
    const int answered = no.lineOf("MessageBoxW: ");
    ASSERT_GE(answered, 0) << no.log;
    EXPECT_EQ(no.count("midlet pauseApp"), 1) << no.log;
    EXPECT_LT(no.lineOf("midlet pauseApp"), answered);
    EXPECT_GT(no.lineOf("midlet startApp", answered), answered);
    EXPECT_GT(no.lineOf("canvas showNotify", answered), answered);
    EXPECT_EQ(no.count("platformRequest 0 in front 1"), 1);
}

// While a request waits, the start-up thread shows the wait indicator's dots
// at (75, 240) over the frames; once it is answered they are gone.
TEST_F(ShellEndToEndTest, WaitIndicatorIsShownWhileARequestWaits) {
    // The server lives until the end of the test, so it is there for the whole run.
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    RunResult r = run("ms 1400 screenshot waiting.png\nms 4500 screenshot after.png\nms 4700 close\n",
                      "--http '" + server.url("/slow") + "'");
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(r.count("http response 200"), 1) << r.log;
    // The shot's script line must be logged before the response, which shows that the first
    // picture was taken while the request was still waiting.
    ASSERT_LT(r.lineOf("host script: line 1"), r.lineOf("http response 200")) << r.log;
    Picture waiting, after;
    ASSERT_TRUE(readPng(dir / "waiting.png", waiting));
    ASSERT_TRUE(readPng(dir / "after.png", after));
    EXPECT_EQ(turnedMismatches(after, [](int x, int y) { return rgb565(devicePicture(x, y)); }), 0);
    // Dots (white or red) only in the indicator's line; the rest is the picture.
    int dots = 0, elsewhere = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The same turn as in turnedMismatches, done here because each differing pixel has to
            // be sorted by its place and colour.
            const int dx = 479 - y, dy = x;
            const uint32_t p = waiting.at(x, y);
            if (rgb565(p) == rgb565(devicePicture(dx, dy))) continue;
            // The line covers device x 75 to 410 and y 240 to 271. The canvas picture is black
            // there, as the blue square starts at y 280, so each dot pixel shows as a difference.
            const bool inLine = dx >= 75 && dx < 75 + 21 * 16 && dy >= 240 && dy < 240 + 32;
            if (inLine && (p == 0xFFFFFF || p == 0xFF0000))
                ++dots;
            else
                ++elsewhere;
        }
    EXPECT_GT(dots, 4) << r.log;
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
