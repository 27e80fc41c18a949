// The game program on the demo data: run headless with a host script, its
// screenshots of the splash are compared pixel for pixel with the expected
// pictures; run in a real window on a virtual X server, the splash is found
// in a dump of the server's screen. On a difference the pictures are kept
// for a look.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/shell/XwdPicture.h"
#include "tests/support/DataFiles.h"
#include "tests/support/Picture.h"
#include "tools/databuild/DeviceRootBuilder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace data_files;
using Clock = std::chrono::steady_clock;

namespace {

// Frame events of the script: the first logo a few frames in; the second
// once 4000 ms of frame time have passed (66 ms a frame) and well before
// the splash's 8000 ms are over.
constexpr int kFirstLogoFrame = 3;
constexpr int kSecondLogoFrame = 90;

const char* const kFirstLogo = "splash_first_logo.png";
const char* const kSecondLogo = "splash_second_logo.png";

Picture expectedPicture(const char* name) {
    Picture p;
    EXPECT_TRUE(readPng(fs::path(TV_SHELL_EXPECTED_DIR) / name, p)) << name;
    return p;
}

// Whether the picture lies in the screen with its top left corner at
// (ox, oy), every channel within tolerance.
bool showsAt(const Picture& screen, const Picture& picture, int ox, int oy, int tolerance) {
    auto close = [&](int x, int y) {
        const uint8_t* a = &screen.rgb[(size_t(oy + y) * screen.width + ox + x) * 3];
        const uint8_t* b = &picture.rgb[(size_t(y) * picture.width + x) * 3];
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
        return true;
    };
    // A coarse grid first, so that most offsets are rejected at once.
    for (int y = 0; y < picture.height; y += 37)
        for (int x = 0; x < picture.width; x += 41)
            if (!close(x, y)) return false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!close(x, y)) return false;
    return true;
}

bool findIn(const Picture& screen, const Picture& picture, int tolerance) {
    for (int oy = 0; oy + picture.height <= screen.height; ++oy)
        for (int ox = 0; ox + picture.width <= screen.width; ++ox)
            if (showsAt(screen, picture, ox, oy, tolerance)) return true;
    return false;
}

// A child process, stopped (SIGTERM, then SIGKILL) and reaped when it goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // args[0] is the program's path; out receives stdout and stderr. The
    // child inherits the descriptors that are not closed on exec.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& out) {
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) m_pid = -1;
        return rc == 0;
    }

    // The exit status once the child has ended by itself before the deadline.
    std::optional<int> waitUntil(Clock::time_point deadline) {
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return status;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        if (!waitUntil(Clock::now() + std::chrono::seconds(3))) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// environ with these variables set or replaced.
std::vector<std::string> environment(const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& s : set)
            replaced |= entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// environ without the variables named (NAME), then with those given (NAME=value).
std::vector<std::string> environmentWithout(const std::vector<std::string>& unset,
                                            const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (const std::string& entry : environment(set)) {
        bool dropped = false;
        for (const std::string& name : unset) dropped |= entry.compare(0, name.size() + 1, name + "=") == 0;
        if (!dropped) env.push_back(entry);
    }
    return env;
}

std::string findProgram(const char* name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (::access((fs::path(dir) / name).c_str(), X_OK) == 0) return (fs::path(dir) / name).string();
    return {};
}

class TarnvaleProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tv-tarnvale-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        s_base = tmpl;
        databuild::DeviceRootBuilder(kProjectData, s_base / "root").build();
    }
    static void TearDownTestSuite() {
        if (!s_keep) fs::remove_all(s_base);
    }

    static fs::path s_base;
    static bool s_keep;
};
fs::path TarnvaleProgramTest::s_base;
bool TarnvaleProgramTest::s_keep = false;

TEST_F(TarnvaleProgramTest, HeadlessSplashShowsTheFirstLogoThenTheSecond) {
    const fs::path dir = s_base / "headless";
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "frame " << kFirstLogoFrame << " screenshot first.png\n"
                                      << "frame " << kSecondLogoFrame << " screenshot second.png\n"
                                      << "frame " << kSecondLogoFrame + 1 << " close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" TARNVALE_PROGRAM "' --headless --root '" +
                                (s_base / "root").string() + "' --script script.txt --frame-ms 66 > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");

    for (auto [shotName, expectedName] : {std::pair{"first.png", kFirstLogo}, std::pair{"second.png", kSecondLogo}}) {
        SCOPED_TRACE(shotName);
        Picture shot;
        ASSERT_TRUE(readPng(dir / shotName, shot)) << readText(dir / "out.txt");
        const long differing = differingFromExpected(dir / shotName, fs::path(TV_SHELL_EXPECTED_DIR) / expectedName);
        EXPECT_EQ(differing, 0) << "the screenshot is kept at " << (dir / shotName);
        s_keep |= differing != 0;
    }
}

// --frame-stats: at the end, one row per top screen with the frames it was on top.
TEST_F(TarnvaleProgramTest, FrameStatsAreTabledAtTheEnd) {
    const fs::path dir = s_base / "stats";
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "frame 30 close\n";
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" TARNVALE_PROGRAM "' --headless --root '" +
                                (s_base / "root").string() +
                                "' --script script.txt --frame-ms 66 --frame-stats > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir / "out.txt");
    const std::string table = readText(dir / "err.txt");
    EXPECT_NE(table.find("Frame statistics: the game thread's CPU time per frame in ms, by top screen\n"
                         "  top screen                     frames    median       p99       max\n"
                         "  splash (2)                  "),
              std::string::npos)
        << table;
    EXPECT_EQ(readText(dir / "out.txt").find("Frame statistics"), std::string::npos);
}

// The program in a real window on Xvfb: the splash is found in dumps of the
// server's screen, then the program closes itself through its script. Xvfb
// and the program are stopped on every path; the whole test is bounded.
TEST_F(TarnvaleProgramTest, SplashShowsInAnXWindow) {
    const std::string xvfb = findProgram("Xvfb"), xwd = findProgram("xwd");
    ASSERT_FALSE(xvfb.empty() || xwd.empty()) << "Xvfb and xwd are missing: scripts/install-deps.sh installs them";
    const fs::path dir = s_base / "window";
    fs::create_directories(dir);
    const auto deadline = Clock::now() + std::chrono::seconds(90);

    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, 0), 0);
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    Child server;
    const bool serverStarted = server.start(
        {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-br"},
        environment({}), dir / "xvfb.txt");
    ::close(fds[1]);
    std::string display;
    while (serverStarted && Clock::now() < deadline && display.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        display.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    ASSERT_NE(display.find('\n'), std::string::npos) << "Xvfb gave no display: " << readText(dir / "xvfb.txt");
    display = ":" + display.substr(0, display.find('\n'));

    std::ofstream(dir / "script.txt") << "frame 150 close\n";
    Child game;
    ASSERT_TRUE(game.start({TARNVALE_PROGRAM, "--root", (s_base / "root").string(), "--script",
                            (dir / "script.txt").string()},
                           environment({"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}),
                           dir / "out.txt"));

    const Picture logos[2] = {expectedPicture(kFirstLogo), expectedPicture(kSecondLogo)};
    const fs::path dump = dir / "screen.xwd";
    const std::string dumpCommand =
        "'" + xwd + "' -root -silent -display " + display + " -out '" + dump.string() + "' 2>/dev/null";
    bool found = false;
    std::string why;
    while (!found && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Picture screen;
        if (std::system(dumpCommand.c_str()) != 0 || !xwd::read(dump, screen, why)) continue;
        for (const Picture& logo : logos) found |= findIn(screen, logo, 2);
    }
    EXPECT_TRUE(found) << "no splash on the X screen (" << why << "); the last dump is kept at " << dump << "\n"
                       << readText(dir / "out.txt");
    s_keep |= !found;

    const std::optional<int> status = game.waitUntil(deadline);
    ASSERT_TRUE(status.has_value()) << "the program did not close itself\n" << readText(dir / "out.txt");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readText(dir / "out.txt");
}

// Without a display the program says so on the terminal and ends at once
// (not a window nobody sees). With no video driver asked for, SDL would fall
// back to one that shows nothing; one asked for by name finds no display.
TEST_F(TarnvaleProgramTest, WithoutADisplayItSaysSoAndEnds) {
    const fs::path dir = s_base / "no-display";
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "frame 30 close\n";
    const struct {
        const char* name;
        std::vector<std::string> set;
    } cases[] = {{"no driver asked for", {}}, {"x11 asked for", {"SDL_VIDEODRIVER=x11"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Child game;
        ASSERT_TRUE(game.start({TARNVALE_PROGRAM, "--root", (s_base / "root").string(), "--script",
                                (dir / "script.txt").string()},
                               environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, c.set),
                               dir / "out.txt"));
        const std::optional<int> status = game.waitUntil(Clock::now() + std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "still running without a display\n" << readText(dir / "out.txt");
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << readText(dir / "out.txt");
        const std::string out = readText(dir / "out.txt");
        EXPECT_NE(out.find("tarnvale: cannot open the window: no display"), std::string::npos) << out;
        EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    }
}

// The lines of a file.
std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A windowed run (SDL's dummy display, asked for by name) through the
// start-up questions with sound on: the terminal shows nothing of the
// runtime's log, and a sound device that cannot be opened is one line.
TEST_F(TarnvaleProgramTest, AWindowedRunKeepsTheTerminalQuiet) {
    const fs::path dir = s_base / "quiet";
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << "frame 201 key 53\n"  // no: online features off
                                      << "frame 221 key 53\n"  // yes: sound on
                                      << "frame 280 close\n";
    const struct {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> lines;  // each line's beginning
    } cases[] = {
        {"with a sound device", {"SDL_AUDIODRIVER=dummy"}, {}},
        {"without one", {"SDL_AUDIODRIVER=alsa", "AUDIODEV=tv_no_such_device"}, {"No sound device ("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = c.env;
        env.push_back("SDL_VIDEODRIVER=dummy");
        Child game;
        ASSERT_TRUE(game.start({TARNVALE_PROGRAM, "--root", (s_base / "root").string(), "--frame-ms", "66",
                                "--script", (dir / "script.txt").string()},
                               environment(env), dir / "out.txt"));
        const std::optional<int> status = game.waitUntil(Clock::now() + std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value()) << readText(dir / "out.txt");
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readText(dir / "out.txt");
        const std::vector<std::string> lines = linesOf(dir / "out.txt");
        ASSERT_EQ(lines.size(), c.lines.size()) << readText(dir / "out.txt");
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
}

// A windowed start that fails shows the log of the start-up on the terminal.
TEST_F(TarnvaleProgramTest, AFailedWindowedStartShowsItsLog) {
    const fs::path dir = s_base / "failed-start";
    fs::create_directories(dir / "empty-root");
    Child game;
    ASSERT_TRUE(game.start({TARNVALE_PROGRAM, "--root", (dir / "empty-root").string()},
                           environment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}), dir / "out.txt"));
    const std::optional<int> status = game.waitUntil(Clock::now() + std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << readText(dir / "out.txt");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255);
    const std::string out = readText(dir / "out.txt");
    EXPECT_EQ(out.rfind("tarnvale: the game could not start. Its log:\n", 0), 0u) << out;
    EXPECT_NE(out.find("could not be initialised (device root " + (dir / "empty-root").string() + ")"),
              std::string::npos)
        << out;
}

}  // namespace
