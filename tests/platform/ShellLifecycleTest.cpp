// The MIDlet's life cycle as the shell drives it: start, pause and resume,
// painting a frame, focus loss, the settings-change guard, the orientation
// watchdog and the pump, against a recording MIDlet and canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/shell/MIDlet.h"
#include "platform/shell/Shell.h"
#include "tests/platform/PlatformFixture.h"

namespace {

// Checks the life cycle in two groups. The first drives the application and WndProc with a MIDlet
// and a canvas that write their callbacks here, so a test can compare the exact order of pauses,
// resumes and paints as one string. The second opens a window with a small procedure of its own
// and watches how focus and minimise calls from another thread are carried out on the window's
// thread. Both touch host state that outlives a test, so one fixture resets it and the other shuts
// the host down.
std::vector<std::string> g_events;

std::string joined() {
    std::string out;
    for (const std::string& e : g_events) out += e + "|";
    return out;
}

// The panel state goes into the startApp event itself, because afterwards nobody could tell
// whether the panel was hidden before or after the MIDlet started.
class RecordingMidlet : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    RecordingMidlet() : javax_microedition_midlet_MIDlet(kClassId) {}
    TV_REFERENCE_FIELDS(RecordingMidlet, properties)
    // What the MIDlet finds when it is started: whether the input panel is up.
    void startApp() override {
        g_events.push_back(std::string("startApp panel ") + (WinceHostInputPanelShown() ? "1" : "0"));
    }
    void pauseApp() override { g_events.push_back("pauseApp"); }
    void destroyApp(bool) override { g_events.push_back("destroyApp"); }
};

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<RecordingMidlet>(); }

// Records the screen Graphics' state as paint finds it.
class RecordingCanvas : public javax_microedition_lcdui_Canvas {
public:
    RecordingCanvas() = default;
    TV_NO_REFERENCE_FIELDS(RecordingCanvas)
    void showNotify() override { g_events.push_back("showNotify"); }
    void hideNotify() override { g_events.push_back("hideNotify"); }
    // Writes down the Graphics state at entry, which is what a game would draw with. The mask
    // keeps the 24 colour bits, so anything above them does not affect the comparison.
    void paint(javax_microedition_lcdui_Graphics* g) override {
        g_events.push_back("paint origin " + std::to_string(g->getTranslateX()) + "," +
                           std::to_string(g->getTranslateY()) + " clip " + std::to_string(g->getClipX()) + "," +
                           std::to_string(g->getClipY()) + "," + std::to_string(g->getClipWidth()) + "," +
                           std::to_string(g->getClipHeight()) + " colour " +
                           std::to_string(g->getColor() & 0xFFFFFF));
    }
};

constexpr DWORD kHideShell = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
constexpr DWORD kShowShell = SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON;

class ShellLifecycleTest : public PlatformFixture {
protected:
    // The factory has to be set before startApp, which needs it for the MIDlet. The canvas is
    // installed afterwards, and the second clear drops the startApp event, so a test begins with a
    // started MIDlet and an empty list.
    void SetUp() override {
        PlatformFixture::SetUp();
        g_events.clear();
        g_windowState = WindowState{};
        g_windowState.m_window = WinceMainWindow();
        g_windowState.m_application = application();
        setMidletFactory(makeMidlet);
        application()->startApp();
        application()->m_displayable = newObject<RecordingCanvas>();
        g_events.clear();
    }
    // Puts back what a test may leave in the host: a turned device, an open panel, a minimised
    // window. This comes before the base teardown, while platform() can still be used.
    void TearDown() override {
        setMidletFactory(nullptr);
        g_windowState = WindowState{};
        platform()->m_noPaint = 0;
        WinceHostInjectOrientation(DMDO_0, false);
        WinceHostSetInputPanel(false);
        SetForegroundWindow(WinceMainWindow());
        PlatformFixture::TearDown();
    }
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return WndProc(WinceMainWindow(), message, wParam, lParam);
    }
};

TEST_F(ShellLifecycleTest, StartAppStoresTheMidletInItsStaticRoot) {
    ASSERT_NE(application()->m_midlet, nullptr);
    EXPECT_EQ(javax_microedition_midlet_MIDlet_statics.s_current, application()->m_midlet);
    // The collector must know the address of the static itself, not just the object it points to
    // at the moment, so the test looks for the slot. Without it a MIDlet held by s_current alone
    // could be collected.
    const auto& roots = application()->m_staticClass->m_referenceRoots;
    Object** slot = reinterpret_cast<Object**>(&javax_microedition_midlet_MIDlet_statics.s_current);
    EXPECT_NE(std::find(roots.begin(), roots.end(), slot), roots.end()) << "the static is a collector root";
}

TEST_F(ShellLifecycleTest, PaintStartsFromTheWholeScreenInWhite) {
    javax_microedition_lcdui_Image* screen = javax_microedition_lcdui_Image::createImage(480, 640);
    auto* g = newObject<javax_microedition_lcdui_Graphics>(screen);
    application()->m_screenImage = screen;
    application()->m_screenGraphics = g;
    // What the previous frame left behind.
    g->translate(30, -12);
    g->setClip(5, 6, 70, 80);
    g->setColor(0x123456);
    // The origin 30,-12, the small clip and the colour 0x123456 must be gone by the time the
    // canvas is called; 16777215 is 0xFFFFFF.
    application()->paint();
    EXPECT_EQ(joined(), "paint origin 0,0 clip 0,0,480,640 colour 16777215|");
    EXPECT_EQ(g->getClipWidth(), 480);
    EXPECT_EQ(g->getClipHeight(), 640);
}

// Five calls give three pairs of events, because the repeated pause and the repeated resume add
// nothing. In each pair the MIDlet is told before the canvas.
TEST_F(ShellLifecycleTest, ResumeEndsThePauseSoTheNextPauseCounts) {
    application()->pauseApp();
    application()->pauseApp();  // already paused: nothing
    EXPECT_EQ(application()->m_paused, 1);
    application()->resumeApp();
    EXPECT_EQ(application()->m_paused, 0);
    application()->resumeApp();  // not paused: nothing
    application()->pauseApp();
    EXPECT_EQ(joined(), "pauseApp|hideNotify|startApp panel 0|showNotify|pauseApp|hideNotify|");
    EXPECT_EQ(application()->m_paused, 1);
}

TEST_F(ShellLifecycleTest, FocusLossGivesBackTheSavedOrientationAndTheShell) {
    // This differs from the upright DMDO_0 that the teardown restores, so finding it afterwards
    // shows that the saved value was used.
    g_windowState.m_savedOrientation = int(DMDO_90);
    SetForegroundWindow(WinceMainWindow());
    SHFullScreen(WinceMainWindow(), kHideShell);
    send(WM_KILLFOCUS);
    EXPECT_EQ(joined(), "pauseApp|hideNotify|");
    EXPECT_EQ(WinceHostOrientation(), DMDO_90);
    EXPECT_EQ(WinceHostFullScreenFlags(), kShowShell);
    EXPECT_EQ(GetForegroundWindow(), nullptr) << "minimised";
    EXPECT_FALSE(WinceHostAllKeys());
}

TEST_F(ShellLifecycleTest, SettingsChangeGuardAdoptsTheNewSavedOrientation) {
    struct Case {
        uint8_t activated;
        uint8_t forced;
        DWORD current;
        int savedAfter;
        uint8_t forcedAfter;
        DWORD orientationAfter;
    } cases[] = {
        // After a forced turn the next change's orientation becomes the saved one.
        {1, 1, DMDO_180, int(DMDO_180), 1, DMDO_0},
        {1, 1, DMDO_0, int(DMDO_0), 0, DMDO_0},
        // Not forced: the saved orientation stays; a wrong one is forced back.
        {1, 0, DMDO_270, int(DMDO_90), 1, DMDO_0},
        {1, 0, DMDO_0, int(DMDO_90), 0, DMDO_0},
        // Not activated: nothing.
        {0, 1, DMDO_180, int(DMDO_90), 1, DMDO_180},
    };
    // DMDO_0 is the orientation the guard holds to. In the first row it finds 180 after a forced
    // turn: it saves 180, turns back to 0 and stays forced. In the second it finds 0, saves that
    // and drops the flag, as nothing is left to turn.
    for (const Case& c : cases) {
        WinceHostInjectOrientation(c.current, false);
        g_windowState.m_activated = c.activated;
        g_windowState.m_orientationForced = c.forced;
        g_windowState.m_savedOrientation = int(DMDO_90);
        send(WM_SETTINGCHANGE);
        SCOPED_TRACE("activated " + std::to_string(c.activated) + " forced " + std::to_string(c.forced) +
                     " current " + std::to_string(c.current));
        EXPECT_EQ(g_windowState.m_savedOrientation, c.savedAfter);
        EXPECT_EQ(g_windowState.m_orientationForced, c.forcedAfter);
        EXPECT_EQ(WinceHostOrientation(), c.orientationAfter);
    }
}

TEST_F(ShellLifecycleTest, PumpHidesTheShellAfterEveryTurn) {
    for (int turn = 0; turn < 3; ++turn) {
        // Shows the shell again before each turn; otherwise the later turns would pass on the work
        // of the first.
        SHFullScreen(WinceMainWindow(), kShowShell);
        PumpMessages();
        EXPECT_EQ(WinceHostFullScreenFlags(), kHideShell) << "turn " << turn;
    }
}

TEST_F(ShellLifecycleTest, OrientationWatchdogHidesTheInputPanelBeforeResuming) {
    WinceHostInjectOrientation(DMDO_90, true);
    EXPECT_EQ(CheckOrientation(), 0);
    EXPECT_EQ(platform()->m_noPaint.load(), 1);
    EXPECT_EQ(joined(), "pauseApp|hideNotify|");
    // The user opens the input panel and turns the device back.
    WinceHostSetInputPanel(true);
    WinceHostInjectOrientation(DMDO_0, false);
    g_events.clear();
    // The panel was opened during the pause, so "panel 0" in the event proves that it was closed
    // before startApp ran, not merely by the end.
    EXPECT_EQ(CheckOrientation(), 1);
    EXPECT_EQ(joined(), "startApp panel 0|showNotify|");
    EXPECT_FALSE(WinceHostInputPanelShown());
    EXPECT_EQ(application()->m_paused, 0);
}

// The layer's window with a procedure that reacts to focus as the shell's
// does: a focus loss minimises the window, a focus gain brings it to front.
class ShellWindowFocusTest : public ::testing::Test {
protected:
    // Static, because the window class takes a plain function pointer; that is why it records into
    // static members. Its own calls to SetForegroundWindow and ShowWindow run while a focus
    // message is being handled and must not set off another round of messages.
    static LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM) {
        switch (message) {
            case WM_ACTIVATE: record(wParam != 0 ? "activate" : "deactivate"); break;
            case WM_SETFOCUS:
                record("setfocus");
                SetForegroundWindow(window);
                break;
            case WM_KILLFOCUS:
                record("killfocus");
                ShowWindow(window, SW_MINIMIZE);
                break;
            default: break;
        }
        return 0;
    }
    // Locked because the window's thread and the test's second thread both append.
    static void record(const char* what) {
        std::lock_guard<std::mutex> lock(s_lock);
        s_seen += std::string(what) + "|";
    }
    static std::string seen() {
        std::lock_guard<std::mutex> lock(s_lock);
        return s_seen;
    }

    // The host is configured before the window is made. Creating the visible window already
    // delivers activate and setfocus; they are checked and then cleared, so a test sees just what
    // follows.
    void SetUp() override {
        s_seen.clear();
        WinceHostOptions options;
        options.headless = true;
        ASSERT_TRUE(WinceHostConfigure(options));
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = proc;
        windowClass.lpszClassName = u"ShellWindowFocusTest";
        RegisterClassW(&windowClass);
        window = CreateWindowW(u"ShellWindowFocusTest", u"test", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(seen(), "activate|setfocus|");
        s_seen.clear();
    }
    void TearDown() override { WinceHostShutdown(); }

    // Pumps on this (the window's) thread until the other thread is done
    // and the queue is empty.
    void pumpWhile(std::thread& other, std::atomic<bool>& done) {
        // Window calls from the other thread wait for this one to dispatch them, so joining it
        // first would leave both waiting. The 1 ms sleep keeps idle turns from spinning.
        MSG msg;
        for (int i = 0; i < 20000; ++i) {
            const bool any = PeekMessageW(&msg, window, 0, 0, PM_REMOVE) != FALSE;
            if (any) DispatchMessageW(&msg);
            if (!any && done.load()) break;
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        other.join();
    }

    static inline std::mutex s_lock;
    static inline std::string s_seen;
    HWND window = nullptr;
};

// "minimised" stands after "killfocus" because ShowWindow returns to the other thread once the
// window's thread has run the procedure. The same goes for "in front" after "setfocus".
TEST_F(ShellWindowFocusTest, AnotherThreadsWindowCallsAreCarriedOutInTurn) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        ShowWindow(window, SW_MINIMIZE);
        record(GetForegroundWindow() == nullptr ? "minimised" : "still in front");
        SetForegroundWindow(window);
        record(GetForegroundWindow() == window ? "in front" : "still minimised");
        // Set last, so the pump does not take the thread for finished before both results are
        // recorded.
        done = true;
    });
    pumpWhile(other, done);
    EXPECT_EQ(seen(), "deactivate|killfocus|minimised|activate|setfocus|in front|");
}

TEST_F(ShellWindowFocusTest, ALaterBringToFrontWinsOverAnEarlierFocusLoss) {
    // Nothing pumps yet, so the loss is still waiting when the other thread asks for the front.
    WinceHostInjectFocus(false);  // the user switches away...
    std::atomic<bool> done{false};
    std::thread other([&] {
        SetForegroundWindow(window);  // ...and the program comes back before the loss is taken
        done = true;
    });
    pumpWhile(other, done);
    // The loss is still told first, but the minimise it triggers in the procedure must not undo
    // the later request.
    EXPECT_EQ(seen(), "deactivate|killfocus|activate|setfocus|") << "told once each, no echo";
    EXPECT_EQ(GetForegroundWindow(), window);
    MSG msg;
    // An echo could also sit in the queue undispatched, so the queue itself must be empty.
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
}

}  // namespace
