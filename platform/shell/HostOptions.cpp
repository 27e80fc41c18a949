/*
 * Turns the command line into a configured run of the game and feeds it scripted input while it
 * runs. runHostProgram parses the options, sets up the host, installs pumpTurn as the pump hook
 * and enters WinMain; from then on a pump turn runs the script events that are due. The script and
 * its two cursors live in g_script, which the pump's thread works on. publishGate copies what a
 * painting thread must know into g_gate under its lock, and hostFrameGate waits on that copy until
 * the events of a frame are delivered.
 */
#include "platform/shell/HostOptions.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "log/DebugPrintf.h"
#include "platform/shell/FrameStats.h"
#include "runtime/SafeRegion.h"
#include "runtime/java/System.h"
#include "wince/wince_files.h"

namespace {

const char kUsage[] =
    "Options:\n"
    "  --root DIR     the device root (default: \"device\" beside the program, else\n"
    "                 $XDG_DATA_HOME/tarnvale)\n"
    "  --headless     no window and no sound device; the window counts as active\n"
    "  --portrait     show the device screen as it is (480 x 640), not turned\n"
    "  --scale N      window pixels per screen pixel (1 to 8)\n"
    "  --fullscreen   the window fills the desktop\n"
    "  --speed N      the clock runs N times faster and sleeps N times shorter\n"
    "  --log          write the log to log.txt in the program folder (without it\n"
    "                 a headless run logs to standard output; a windowed run shows\n"
    "                 the log only when its start-up fails)\n"
    "  --script FILE  timed host events (keys, pen, focus, power, orientation,\n"
    "                 close, screenshots)\n"
    "  --answer yes|no  the answer to a question box when headless (default no;\n"
    "                 the question is logged)\n"
    "  --seed N       the game's random generator starts from N, not from the clock\n"
    "  --frame-ms N   the game's clock moves N ms (1 to 1000) for each frame shown,\n"
    "                 not with the real time, and the game waits for the host\n"
    "                 script's events: with --seed, a scripted run repeats\n"
    "  --frame-stats  at exit, per top screen type: the number of frames and the\n"
    "                 median, 99th percentile and maximum of the game thread's\n"
    "                 CPU time per frame (its thread CPU clock), on standard error\n"
    "  --help         this text\n";

// The whole text must be one decimal number within low..high, both ends included; on failure value
// keeps what it had. With 1 to 8, "8" passes while "9", "8x" and "" fail. errno is cleared first
// because strtol sets it on overflow but does not reset it on success.
bool parseNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// The part after the last slash, for messages: "/opt/game/run" gives "run". A null argv0 gives an
// empty name.
std::string programName(const char* argv0) {
    const std::string path = argv0 != nullptr ? argv0 : "";
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The link in /proc names the real executable even when argv0 is a bare name found through PATH.
// readlink writes no terminating zero, so the string is built from the returned length. A program
// directly under "/" gives an empty folder, which still makes "/device" once the caller appends to
// it.
std::string programFolder(const char* argv0) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path = n > 0 ? std::string(buffer, size_t(n)) : std::string(argv0 != nullptr ? argv0 : "");
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// ---- the script ----

enum class Trigger { Frame, Ms };

// Where the counted clock starts.
constexpr int64_t kFrameClockStart = 1000000;
// Stands for "no frame event left": no real frame count reaches it, so the test dueAt <= shown in
// gateHolds fails.
constexpr uint64_t kNoFrame = UINT64_MAX;

// One parsed script line. The trigger tells whether `at` counts shown frames or milliseconds;
// `line`, counted from 1, also settles the order when a frame event and a time event are due
// together.
struct Event {
    Trigger trigger;
    long at;
    std::vector<std::string> words;  // the action and its arguments
    int line;
};

// Frame events and time events wait each for their own condition: a frame
// count that cannot come (no frames while suspended) holds back only later
// frame events. Within each kind the file order holds.
struct Script {
    std::vector<Event> frameEvents;
    std::vector<Event> msEvents;
    // Index of the first frame event not yet run, as nextMs is for time events. The cursors only
    // move forward, and a list is finished when its cursor reaches its size.
    size_t nextFrame = 0;
    size_t nextMs = 0;
    // Taken at the first run of the script, so time events count from the first pump turn and not
    // from the process start.
    DWORD startTick = 0;
    bool started = false;
    int64_t lastShown = -1;  // the frames shown when the events last ran; -1 before the first run
};
Script g_script;
// Written once before the game starts.
bool g_seeded = false;
long long g_seed = 0;
unsigned g_frameMs = 0;

// The frame gate's state, as the pump left it at the start of its last turn:
// by then everything the run before had sent was delivered.
struct FrameGate {
    // Guards delivered, dueAt, pumpStopped and pump. closed and holding are written under it too,
    // but are atomic so that they can be read without it.
    std::mutex lock;
    std::condition_variable turned;
    std::atomic<bool> closed{false};  // frames may have to wait: --frame-ms, events left, the pump turning
    int64_t delivered = -1;           // frames shown at the last run whose events were delivered
    uint64_t dueAt = kNoFrame;        // the frame the next frame event waits for
    bool pumpStopped = false;
    std::atomic<int> holding{0};      // threads waiting at the gate
    std::thread::id pump;
};
FrameGate g_gate;

uint64_t nextFrameAt(const Script& s) {
    return s.nextFrame < s.frameEvents.size() ? uint64_t(s.frameEvents[s.nextFrame].at) : kNoFrame;
}

// Publishes the script's state as delivered up to `delivered` frames.
void publishGate(int64_t delivered) {
    {
        // The lock covers only the update; it is released before the notify, so a woken painter
        // does not run straight into it.
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.delivered = delivered;
        g_gate.dueAt = nextFrameAt(g_script);
        // Time events that are left keep this true as well, but then dueAt is kNoFrame and
        // gateHolds lets the frames through.
        g_gate.closed = g_frameMs != 0 && !g_gate.pumpStopped && !hostScriptDone();
    }
    g_gate.turned.notify_all();
}

// Whether the painting thread, with `shown` frames shown, must wait.
bool gateHolds(uint64_t shown) {
    // Needs g_gate.lock. With an event at frame 10, a painter with 9 shown passes, since 10 > 9.
    // With 10 shown and delivered at 9 it waits. The next turn runs the event, and the turn after
    // that publishes delivered = 10 and a later dueAt, which opens the gate.
    return g_gate.closed && g_gate.dueAt <= shown && g_gate.delivered < int64_t(shown);
}

// Zero means an unknown name; checkAction relies on that to refuse the line.
DWORD powerFlags(const std::string& name) {
    if (name == "on") return POWER_STATE_ON;
    if (name == "suspend") return POWER_STATE_SUSPEND;
    if (name == "idle") return POWER_STATE_IDLE;
    if (name == "unattended") return POWER_STATE_UNATTENDED;
    return 0;
}

// Success is told by the return value, because DMDO_0 is itself zero and could not be told from a
// failure. An unknown text leaves value alone.
bool orientationValue(const std::string& text, DWORD& value) {
    if (text == "0") value = DMDO_0;
    else if (text == "90") value = DMDO_90;
    else if (text == "180") value = DMDO_180;
    else if (text == "270") value = DMDO_270;
    else return false;
    return true;
}

// Checks an action's words; false with the reason.
bool checkAction(const std::vector<std::string>& w, std::string& why) {
    // Checks that `count` words from index `from` exist and are numbers. The signed 16-bit range
    // lets a pen position lie outside the screen, negative ones included.
    auto numbers = [&](size_t from, size_t count) {
        if (w.size() < from + count) return false;
        long v;
        for (size_t i = from; i < from + count; ++i)
            if (!parseNumber(w[i], -32768, 32767, v)) return false;
        return true;
    };
    // There is a first word, because parseHostScript refuses lines with fewer than three. What
    // passes here is not checked again: perform indexes and converts the words directly.
    const std::string& a = w[0];
    if (a == "keydown" || a == "keyup" || a == "key") {
        long v;
        if (w.size() < 2 || w.size() > 3 || !parseNumber(w[1], 1, 255, v) || (w.size() == 3 && w[2] != "ime")) {
            why = "expects a virtual key 1 to 255 and optionally \"ime\"";
            return false;
        }
        return true;
    }
    if (a == "tap" || a == "down" || a == "move" || a == "up") {
        if (w.size() != 3 || !numbers(1, 2)) {
            why = "expects X Y";
            return false;
        }
        return true;
    }
    if (a == "drag") {
        long steps;
        // STEPS is parsed apart from the four coordinates because its range is narrower: at least
        // one step, at most 1000.
        if (w.size() != 6 || !numbers(1, 4) || !parseNumber(w[5], 1, 1000, steps)) {
            why = "expects X0 Y0 X1 Y1 STEPS";
            return false;
        }
        return true;
    }
    if (a == "focus") {
        if (w.size() != 2 || (w[1] != "lost" && w[1] != "gained")) {
            why = "expects lost or gained";
            return false;
        }
        return true;
    }
    if (a == "power") {
        if (w.size() != 2 || powerFlags(w[1]) == 0) {
            why = "expects on, suspend, idle or unattended";
            return false;
        }
        return true;
    }
    if (a == "orientation") {
        DWORD value;
        if (w.size() < 2 || w.size() > 3 || !orientationValue(w[1], value) || (w.size() == 3 && w[2] != "held")) {
            why = "expects 0, 90, 180 or 270 and optionally \"held\"";
            return false;
        }
        return true;
    }
    if (a == "close") {
        if (w.size() != 1) {
            why = "takes no arguments";
            return false;
        }
        return true;
    }
    if (a == "screenshot") {
        // The words were split at white space, so a file name with a space in it counts as two and
        // is refused.
        if (w.size() != 2) {
            why = "expects a file name";
            return false;
        }
        return true;
    }
    why = "unknown action";
    return false;
}

// With TV_SCREENSHOT_COPIES naming a folder, every screenshot a script
// takes is copied there too, named after the run's folder and the shot
// (the gallery of scripts/gallery.py collects them).
void copyScreenshot(const std::string& name) {
    const char* folder = std::getenv("TV_SCREENSHOT_COPIES");
    if (folder == nullptr || *folder == '\0') return;
    namespace fs = std::filesystem;
    // The error_code forms of the file system calls report through this variable instead of
    // throwing, so a failed copy ends as a log line and the run goes on.
    std::error_code error;
    // The current folder's name keeps shots of different runs apart: run in "/runs/intro", the
    // shot "out/a.png" becomes "intro--a.png" in the target folder. An older copy of that name is
    // overwritten.
    const fs::path run = fs::current_path(error).filename();
    const fs::path to = fs::path(folder) / (run.string() + "--" + fs::path(name).filename().string());
    fs::create_directories(folder, error);
    if (!fs::copy_file(name, to, fs::copy_options::overwrite_existing, error))
        DebugPrintf("host script: the copy of screenshot %s not written", name.c_str());
}

// Expects words that checkAction has accepted; the third word of a key or orientation action is
// therefore known by its presence alone.
void perform(const Event& e) {
    const std::vector<std::string>& w = e.words;
    const std::string& a = w[0];
    auto n = [&](size_t i) { return int(std::strtol(w[i].c_str(), nullptr, 10)); };
    if (a == "keydown" || a == "keyup" || a == "key") {
        const bool ime = w.size() == 3;
        // "key" passes both tests and so sends the press and then the release; "keydown" and
        // "keyup" each pass just one.
        if (a != "keyup") WinceHostInjectKey(n(1), true, ime);
        if (a != "keydown") WinceHostInjectKey(n(1), false, ime);
    } else if (a == "tap") {
        WinceHostInjectTap(n(1), n(2));
    } else if (a == "down") {
        WinceHostInjectPenDown(n(1), n(2));
    } else if (a == "move") {
        WinceHostInjectPenMove(n(1), n(2));
    } else if (a == "up") {
        WinceHostInjectPenUp(n(1), n(2));
    } else if (a == "drag") {
        WinceHostInjectDrag(n(1), n(2), n(3), n(4), n(5));
    } else if (a == "focus") {
        WinceHostInjectFocus(w[1] == "gained");
    } else if (a == "power") {
        WinceHostInjectPower(powerFlags(w[1]));
    } else if (a == "orientation") {
        DWORD value = DMDO_0;
        orientationValue(w[1], value);
        WinceHostInjectOrientation(value, w.size() == 3);
    } else if (a == "close") {
        WinceHostInjectClose();
    } else if (a == "screenshot") {
        // The copy is made only after a successful write, since it reads the shot back from disk.
        if (!WinceHostScreenshot(w[1].c_str()))
            DebugPrintf("host script: line %d: screenshot %s not written", e.line, w[1].c_str());
        else
            copyScreenshot(w[1]);
    }
}

// ---- the log of a windowed run ----

// The start-up's log lines while a windowed run without --log starts: shown
// on standard error when the start-up fails. -1 when not held.
int g_startupLog = -1;
bool g_scripted = false;

// Points descriptor 1 at a file in memory. The flush comes first so that text already buffered
// still reaches the old standard output. If the memory file cannot be made, output stays where it
// was and the two functions below do nothing.
void holdStartupLog() {
    std::fflush(stdout);
    g_startupLog = ::memfd_create("tv-startup-log", MFD_CLOEXEC);
    // After a failed dup2 the log is not held, so the memory file is closed and the marker goes
    // back to -1.
    if (g_startupLog >= 0 && ::dup2(g_startupLog, 1) < 0) {
        ::close(g_startupLog);
        g_startupLog = -1;
    }
}

// The start-up is through: later lines go nowhere.
void dropStartupLog() {
    // pumpTurn calls this on every turn; only the first call with a held log gets past here.
    if (g_startupLog < 0) return;
    // Lines still in the stdio buffer belong to the start-up and must reach the memory file before
    // descriptor 1 is redirected.
    std::fflush(stdout);
    if (const int none = ::open("/dev/null", O_WRONLY | O_CLOEXEC); none >= 0) {
        ::dup2(none, 1);
        ::close(none);
    }
    ::close(g_startupLog);
    // From now on showStartupLog prints nothing, so a failure after the first pump turn does not
    // bring up the start-up log.
    g_startupLog = -1;
}

// Has an effect only before dropStartupLog, which closes the file read here.
void showStartupLog(const std::string& name) {
    if (g_startupLog < 0) return;
    std::fflush(stdout);
    std::string text;
    char buffer[4096];
    // Reads at an explicit offset, the length gathered so far. Descriptor 1 shares its file
    // position with g_startupLog and has left it at the end of the log, where a plain read would
    // find nothing.
    for (ssize_t n; (n = ::pread(g_startupLog, buffer, sizeof buffer, off_t(text.size()))) > 0;)
        text.append(buffer, size_t(n));
    if (text.empty()) return;
    std::fprintf(stderr, "%s: the game could not start. Its log:\n%s", name.c_str(), text.c_str());
}

// Every turn of the platform loop: the start-up is through, and the host
// script's due events run.
void pumpTurn() {
    dropStartupLog();
    // Without a script there is nothing to run, and the gate needs no publishing.
    if (g_scripted) runHostScript();
}

}  // namespace

const char* hostOptionsUsage() { return kUsage; }

unsigned hostFrameMs() { return g_frameMs; }

// Besides storing the value, this starts the gate afresh: it clears an earlier pump stop and
// publishes again, because `closed` depends on g_frameMs. Call it on the thread that will pump, or
// that thread could be held at its own gate.
void setHostFrameMs(unsigned ms) {
    g_frameMs = ms;
    {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.pump = std::this_thread::get_id();
        g_gate.pumpStopped = false;
    }
    publishGate(g_script.lastShown);
}

// The counted clock stands still between frames: with 20 ms and 3 frames shown it reads 1000000 +
// 20 * 3 = 1000060. The factors are widened to 64 bits before they are multiplied.
int64_t hostClockMs() {
    if (g_frameMs == 0) return java_lang_System::currentTimeMillis();
    return kFrameClockStart + int64_t(g_frameMs) * int64_t(WinceHostPresentCount());
}

void hostFrameGate() {
    // The common way out costs one atomic load and no lock: no --frame-ms, no events left, or a
    // stopped pump.
    if (!g_gate.closed.load()) return;
    // Read once, so the check below and the wait judge the same frame count.
    const uint64_t shown = WinceHostPresentCount();
    {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        // The pump's own thread paints only from inside its turn.
        if (std::this_thread::get_id() == g_gate.pump || !gateHolds(shown)) return;
    }
    // The lock is let go before the region ends: leaving may wait for a
    // collection, which may wait for the pump.
    SafeRegion region;
    // The state may have changed since the first check released the lock; wait tests its condition
    // before it sleeps, so an opening in between is not missed.
    std::unique_lock<std::mutex> lock(g_gate.lock);
    // Counted under the lock, but atomic because hostFrameGateHolding reads it without one.
    ++g_gate.holding;
    g_gate.turned.wait(lock, [&] { return !gateHolds(shown); });
    --g_gate.holding;
}

bool hostFrameGateHolding() { return g_gate.holding.load() > 0; }

void hostPumpStopped() {
    {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        // Stays set, so a later publishGate cannot close the gate again until setHostFrameMs
        // clears it. Clearing `closed` as well makes gateHolds false for threads already waiting.
        g_gate.pumpStopped = true;
        g_gate.closed = false;
    }
    g_gate.turned.notify_all();
}

// Without --seed the caller's variable is left as it was.
bool hostRandomSeed(long long& seed) {
    if (g_seeded) seed = g_seed;
    return g_seeded;
}

// Works from left to right and stops at the first error, with the earlier options already stored.
// A repeated option takes its last value. --help only sets a flag, so a bad option after it is
// still an error.
bool parseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so "--root --log"
        // names a folder called "--log" and does not turn logging on.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        long number = 0;
        if (arg == "--root") {
            if (!value(options.root)) return false;
            // An empty root means "use the default" to runHostProgram, so an empty one given
            // explicitly is refused here.
            if (options.root.empty()) {
                error = "--root needs a folder";
                return false;
            }
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--portrait") {
            options.portrait = true;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--log") {
            options.log = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--frame-stats") {
            options.frameStats = true;
        } else if (arg == "--scale") {
            if (!value(text)) return false;
            if (!parseNumber(text, 1, 8, number)) {
                error = "--scale expects 1 to 8, not \"" + text + "\"";
                return false;
            }
            options.scale = int(number);
        } else if (arg == "--speed") {
            if (!value(text)) return false;
            if (!parseNumber(text, 1, 1000, number)) {
                error = "--speed expects 1 to 1000, not \"" + text + "\"";
                return false;
            }
            options.speed = unsigned(number);
        } else if (arg == "--script") {
            if (!value(options.script)) return false;
        } else if (arg == "--answer") {
            if (!value(text)) return false;
            if (text != "yes" && text != "no") {
                error = "--answer expects yes or no, not \"" + text + "\"";
                return false;
            }
            options.answerYes = text == "yes";
        } else if (arg == "--frame-ms") {
            if (!value(text)) return false;
            if (!parseNumber(text, 1, 1000, number)) {
                error = "--frame-ms expects 1 to 1000, not \"" + text + "\"";
                return false;
            }
            options.frameMs = unsigned(number);
        } else if (arg == "--seed") {
            if (!value(text)) return false;
            if (!parseNumber(text, 0, LONG_MAX, number)) {
                error = "--seed expects a number from 0, not \"" + text + "\"";
                return false;
            }
            options.seeded = true;
            options.seed = number;
        } else {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

// The environment variables count only when they hold an absolute path. When none helps, the
// folder beside the program is returned although it does not exist, so the result is never empty.
std::string defaultDeviceRoot(const char* argv0) {
    const std::string beside = programFolder(argv0) + "/device";
    if (isFolder(beside)) return beside;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/tarnvale";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/tarnvale";
    return beside;
}

// Builds a local script and replaces g_script only when every line is good; after an error the
// earlier script stays. The line "frame 120 key 13 ime # go" becomes a Frame event with at = 120
// and the words key, 13, ime.
bool parseHostScript(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the numbers in messages match an editor's.
        ++number;
        // A "#" cuts the line wherever it stands, even inside a word, so a file name cannot
        // contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        long at = 0;
        if (w.size() < 3 || (w[0] != "frame" && w[0] != "ms") || !parseNumber(w[1], 0, LONG_MAX, at)) {
            error = where + "expected \"frame N ACTION\" or \"ms N ACTION\"";
            return false;
        }
        // Events keep their file order and are not sorted by `at`: a "frame 10" written after a
        // "frame 50" waits until 50 frames are shown.
        Event e{w[0] == "frame" ? Trigger::Frame : Trigger::Ms, at, {w.begin() + 2, w.end()}, number};
        std::string why;
        if (!checkAction(e.words, why)) {
            error = where + e.words[0] + ": " + why;
            return false;
        }
        (e.trigger == Trigger::Frame ? script.frameEvents : script.msEvents).push_back(std::move(e));
    }
    // The new script brings fresh cursors and a cleared `started`, so its time is counted from its
    // own first run.
    g_script = std::move(script);
    publishGate(-1);
    return true;
}

bool loadHostScript(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script \"" + path + "\"";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseHostScript(text.str(), error);
}

void runHostScript() {
    Script& s = g_script;
    if (!s.started) {
        s.startTick = GetTickCount();
        s.started = true;
    }
    // A whole turn has passed since the last run: what it sent is delivered.
    publishGate(s.lastShown);
    // Read once for the whole run: frames shown while the events below are performed make no
    // further frame event due before the next turn.
    const uint64_t shown = WinceHostPresentCount();
    // Kept for the next turn's publishGate, which may call this count delivered only then.
    s.lastShown = int64_t(shown);
    for (;;) {
        const Event* frame = s.nextFrame < s.frameEvents.size() ? &s.frameEvents[s.nextFrame] : nullptr;
        const Event* ms = s.nextMs < s.msEvents.size() ? &s.msEvents[s.nextMs] : nullptr;
        if (frame != nullptr && shown < uint64_t(frame->at)) frame = nullptr;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32. The counter is read anew on each pass, so time events can fall due while
        // the loop runs.
        if (ms != nullptr && long(GetTickCount() - s.startTick) < ms->at) ms = nullptr;
        if (frame == nullptr && ms == nullptr) return;
        // Both due: the earlier line first.
        const bool takeFrame = frame != nullptr && (ms == nullptr || frame->line < ms->line);
        const Event& e = takeFrame ? *frame : *ms;
        // The cursor moves on before the event is performed, so a nested run from inside perform
        // would not start the same event again.
        ++(takeFrame ? s.nextFrame : s.nextMs);
        std::string action;
        for (const std::string& word : e.words) action += (action.empty() ? "" : " ") + word;
        DebugPrintf("host script: line %d: %s", e.line, action.c_str());
        perform(e);
    }
}

// Also true when no script was loaded. It tells that the events were started, not that what they
// sent has arrived.
bool hostScriptDone() {
    return g_script.nextFrame >= g_script.frameEvents.size() && g_script.nextMs >= g_script.msEvents.size();
}

// The order matters: the device root, script, clock, seed, gate and hooks must all be set before
// WinMain, which returns only when the game has ended.
int runHostProgram(int argc, char** argv, MidletFactory factory) {
    HostOptions options;
    std::string error;
    if (!parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), hostOptionsUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(hostOptionsUsage(), stdout);
        return 0;
    }
    const std::string root = options.root.empty() ? defaultDeviceRoot(argc > 0 ? argv[0] : nullptr) : options.root;
    char resolved[PATH_MAX];
    // A relative root is put behind the current folder: "dev" started in "/work" gives
    // "/work/dev". If the current folder cannot be resolved, the root is passed on as it is.
    const std::string absolute = root[0] == '/' ? root
                                 : ::realpath(".", resolved) != nullptr ? std::string(resolved) + "/" + root
                                                                        : root;
    if (!WinceSetDeviceRoot(absolute.c_str())) {
        std::fprintf(stderr, "cannot use \"%s\" as the device root\n", absolute.c_str());
        return 2;
    }
    if (!options.script.empty()) {
        if (!loadHostScript(options.script, error)) {
            std::fprintf(stderr, "%s: %s\n", options.script.c_str(), error.c_str());
            return 2;
        }
        g_scripted = true;
    }
    WinceHostOptions host;
    host.headless = options.headless;
    host.portrait = options.portrait;
    host.scale = options.scale;
    host.fullscreen = options.fullscreen;
    WinceHostConfigure(host);
    WinceSetShellHeadless(options.headless);
    WinceSetMessageBoxAnswer(options.answerYes ? IDYES : IDNO);
    WinceSetMessageBoxPresenter(options.headless ? nullptr : WinceHostMessageBox);
    WinceAudioConfigure(options.headless, nullptr);
    // A speed of 1 leaves the clock alone; otherwise it is set from the current tick count.
    if (options.speed != 1) WinceSetClock(GetTickCount(), options.speed);
    g_seeded = options.seeded;
    g_seed = options.seed;
    // Called even when the value is 0, because it also records this thread, the one that enters
    // WinMain, as the pump. The script is loaded by now, so the gate is published with its first
    // frame event.
    setHostFrameMs(options.frameMs);
    g_windowState.m_logging = options.log ? 1 : 0;
    setMidletFactory(factory);
    setPumpHook(pumpTurn);
    if (options.frameStats) {
        frame_stats::enable(true);
        // The process may end from the pump (a quit message): the table is printed on every way out.
        std::atexit([] { std::fputs(frame_stats::table().c_str(), stderr); });
    }
    // A windowed run keeps the terminal for the player: the log goes to
    // log.txt with --log, else nowhere once the start-up is through.
    if (!options.log && !options.headless) holdStartupLog();
    const int code = WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    const std::string name = programName(argc > 0 ? argv[0] : nullptr);
    // A window that could not be opened has its own message, which takes the place of the start-up
    // log.
    if (const std::string why = WinceHostViewError(); code != 0 && !why.empty())
        std::fprintf(stderr,
                     "%s: cannot open the window: %s.\n"
                     "Start it on a desktop (DISPLAY or WAYLAND_DISPLAY set), or with --headless and a --script\n"
                     "for a run without a window.\n",
                     name.c_str(), why.c_str());
    else if (code != 0)
        showStartupLog(name);
    // Must follow showStartupLog, which reads the file closed here; it does nothing when a pump
    // turn has already dropped the log.
    dropStartupLog();
    return code;
}
