// One frame: its time, the rotated blit, the sound watchdog, the
// interruption step, faults inside the frame, the input lock around the
// collection, and frames under a flood of input from another thread.
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "tests/game/shell/CanvasFixture.h"
#include "tools/databuild/PackWriter.h"

using namespace canvas_test;
using sound_test::P;

namespace {

class FrameTest : public CanvasFixture {
protected:
    // Plays the sound on the channel at once (a sound step of the test's own).
    static void playNow(int32_t channel, int32_t sound) {
        P::postSoundCommand(channel, P::SOUND_CMD_PLAY, sound, 0, 100, 0);
        P::updateSounds();
        ASSERT_TRUE(P::isChannelPlaying(channel));
    }
    // Calls that begin with the text.
    static int call_count(const std::vector<std::string>& calls, const std::string& prefix) {
        int n = 0;
        for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0;
        return n;
    }
    int created = 0;
    static uint16_t* pixels(javax_microedition_lcdui_Image* image) {
        return reinterpret_cast<uint16_t*>(image->getShortPixels()->data());
    }
};

TEST_F(FrameTest, FrameTimeIsTheClampedTimeSinceThePreviousFrame) {
    struct Case {
        const char* name;
        int64_t gap;
        int32_t frameTime;
    };
    const Case cases[] = {
        {"40 ms apart", 40, 40},
        {"1500 ms apart", 1500, 1000},
        {"exactly 1000 ms", 1000, 1000},
        {"the clock went back", -250, 0},
    };
    C* canvas = makeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(canvas, 10);
        frame(canvas, c.gap);
        EXPECT_EQ(C::s_frameTime, c.frameTime);
        EXPECT_EQ(C::s_frameClock, fakeClock().t.load());
        EXPECT_EQ(C::s_lastPaintTime, fakeClock().t.load());
    }

    // A long pause: the first frame after the resume starts near 0.
    canvas->hideNotify();
    fakeClock().t += 60000;
    canvas->resume();
    EXPECT_TRUE(C::s_resumed.load());
    frame(canvas, 3);
    EXPECT_EQ(C::s_frameTime, 3);
}

TEST_F(FrameTest, PausedOrBusyPaintsNothing) {
    C* canvas = makeCanvas();
    frame(canvas, 10);
    std::atomic_ref<bool>(C::s_paused).store(true);
    frame(canvas, 50);
    EXPECT_EQ(C::s_frameTime, 10);
    EXPECT_EQ(C::s_deviceGraphics, screenGraphics) << "the Graphics is kept also when the paint is skipped";
    std::atomic_ref<bool>(C::s_paused).store(false);
    C::s_paintBusy = true;
    frame(canvas, 50);
    EXPECT_EQ(C::s_frameTime, 10);
}

TEST_F(FrameTest, BlitShowsTheBackBufferTurnedAQuarterClockwise) {
    C* canvas = makeCanvas();
    ASSERT_NE(canvas->backBuffer, nullptr);
    ASSERT_EQ(canvas->backBuffer->m_width, 640);
    ASSERT_EQ(canvas->backBuffer->m_height, 480);
    std::mt19937 random(20);
    uint16_t* back = pixels(canvas->backBuffer);
    for (int i = 0; i < 640 * 480; ++i) back[i] = uint16_t(random());
    frame(canvas, 66);

    // (x, y) of the landscape buffer lands on (479 - y, x) of the portrait screen.
    const uint16_t* shown = pixels(screen);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) wrong += shown[x * 480 + (479 - y)] != back[y * 640 + x];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shown[0 * 480 + 479], back[0]);
    EXPECT_EQ(shown[639 * 480 + 0], back[479 * 640 + 639]);
}

TEST_F(FrameTest, WatchdogStopsAndReloadsAChannelStuckAtTheStart) {
    struct Case {
        const char* name;
        int64_t mediaStep;  // media time added per frame (microseconds)
        bool loading;       // the loading screen is on top
        int stalledFrame;   // frame whose watchdog stops the channel; 0 never
    };
    const Case cases[] = {
        {"stuck at 0", 0, false, 26},
        {"playing on", 100000, false, 0},
        {"stuck while loading", 0, true, 0},
    };
    constexpr int32_t kSound = 3;
    Resources resources;
    std::vector<databuild::PackEntry> sounds(kSound + 1);
    sounds[kSound].empty = false;
    sounds[kSound].payload = {'a', 'g', 'a', 'i', 'n'};
    resources.emplace_back("soundtypes.bin", std::vector<uint8_t>{1, 9, 'a', 'u', 'd', 'i', 'o', '/', 'o', 'g', 'g'});
    addPack(resources, "6", databuild::writePack({sounds}));
    installResources(resources);
    recordScreens<C::ScreenType::SPLASH, C::ScreenType::LOADING>();
    C* canvas = makeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.loading) openScreen(canvas, C::ScreenType::LOADING);
        load(kSound, "stuck");
        playNow(1, kSound);
        // Dropped from memory meanwhile: the reload reads it from the pack again.
        P::s_soundData->data()[kSound] = nullptr;
        drain(1);
        sound_test::record().take();
        int stopped = 0;
        std::string posted;
        for (int f = 1; f <= 40; ++f) {
            playerOn(1)->m_mediaTime += c.mediaStep;
            frame(canvas, 100);
            const std::string now = drain(1);
            if (!now.empty() && stopped == 0) stopped = f;
            posted += now;
        }
        EXPECT_EQ(stopped, c.stalledFrame);
        EXPECT_EQ(posted, c.stalledFrame ? "STOP -1/-1" : "") << "stopped once";
        const std::string calls = sound_test::record().take();
        EXPECT_EQ(calls.find("new again") != std::string::npos, c.stalledFrame != 0) << calls;
        P::postSoundCommand(1, P::SOUND_CMD_STOP, -1, -1, -1, -1);
        P::updateSounds();
    }
}

// Hidden and shown again over different screens: the frames of the
// interruption re-activate the top screen, push the pause menu where the
// game can pause, and restart the top screen's music a second after them.
TEST_F(FrameTest, InterruptionPushesThePauseMenuAndRestartsTheMusic) {
    constexpr int32_t kGame = C::ScreenType::GAME;
    constexpr int32_t kPause = C::ScreenType::PAUSE_MENU;
    constexpr int32_t kMinigame = C::ScreenType::SEQUENCE;
    struct Case {
        const char* name;
        int32_t base;          // opened first
        bool pauseMenuOnTop;   // pushed over it before the interruption
        int32_t subState;      // of the base screen
        int32_t mainMode;      // game-state word 30
        int32_t scripts;       // running scripts
        int pauseMenus;        // pause menus the interruption creates
        int32_t lastActivated; // the screen type re-activated in the last blocked frame
        int32_t remembered;    // s_musicOverride after the hide
        const char* music;     // what channel 0 is asked to play, and when
    };
    const Case cases[] = {
        {"game screen, no script", kGame, false, 0, 0, 0, 1, kPause, 1, ""},
        {"game screen in its own mode while a script runs", kGame, false, 0, 3, 2, 1, kPause, 1, ""},
        {"game screen while a script runs", kGame, false, 0, 0, 1, 0, kGame, 1, "frame 14: PLAY 1/0 x1"},
        {"pause menu over the game", kGame, true, 0, 0, 0, 0, kPause, -1, ""},
        {"minigame in sub-state 2", kMinigame, false, 2, 0, 0, 0, kMinigame, 1, "frame 14: PLAY 2/0 x0"},
        {"minigame in sub-state 7", kMinigame, false, 7, 0, 0, 1, kPause, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordScreens<C::ScreenType::SPLASH, kGame, kPause, kMinigame>();
        C* canvas = makeCanvas();
        load(1, "travel");
        load(2, "tune");
        C::s_gameState->data()[C::GameState::MAIN_MODE] = c.mainMode;
        C::s_scriptCount = c.scripts;
        const int32_t base = openScreen(canvas, c.base);
        C::screenWord(base, C::Screen::subState) = c.subState;
        if (c.pauseMenuOnTop) openScreen(canvas, kPause, C::MessageCode::PUSH);
        playNow(0, 1);

        canvas->hideNotify();
        EXPECT_EQ(C::s_musicOverride, c.remembered);
        canvas->resume();
        drain(0);
        handled().calls.clear();
        std::string music;
        std::vector<int> activated;
        int32_t lastActivated = 0;
        for (int f = 1; f <= 20; ++f) {
            handled().calls.clear();
            frame(canvas, 100);
            for (const std::string& call : handled().calls) {
                if (call.rfind("ACTIVATE ", 0) != 0) continue;
                if (activated.empty() || activated.back() != f) activated.push_back(f);
                lastActivated = std::stoi(call.substr(9));
            }
            if (call_count(handled().calls, "CREATE 18@") > 0) created += call_count(handled().calls, "CREATE 18@");
            const std::string posted = drain(0, true);
            if (posted.find("PLAY") != std::string::npos) music += "frame " + std::to_string(f) + ": " + posted;
        }
        EXPECT_EQ(activated, (std::vector<int>{1, 2, 3, 4, 5})) << "the frames that re-activate the top screen";
        EXPECT_EQ(lastActivated, c.lastActivated);
        EXPECT_EQ(created, c.pauseMenus);
        EXPECT_EQ(music, c.music);
        created = 0;

        // The next case starts on a fresh canvas.
        P::postSoundCommand(0, P::SOUND_CMD_STOP, -1, -1, -1, -1);
        P::updateSounds();
        C::s_inputBlock = -1;
    }
}

// A throwable raised by a screen's update: an Exception costs the frame its
// picture; an Error ends the game. Either way the frame lets go of the
// paint and of the input lock, and nothing stays pending.
TEST_F(FrameTest, FaultsInsideTheFrame) {
    struct Case {
        const char* name;
        uint16_t classId;
        int32_t runState;
    };
    const Case cases[] = {
        {"an exception", ClassId::java_lang_IllegalStateException, 0},
        {"an error", ClassId::java_lang_Error, -1},
    };
    static uint16_t raise = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordScreens<C::ScreenType::SPLASH, C::ScreenType::GAME>();
        C* canvas = makeCanvas();
        openScreen(canvas, C::ScreenType::GAME);
        C::s_runState = 0;
        handled().react = [](int32_t type, int32_t code, int32_t) {
            if (type == C::ScreenType::GAME && code == C::MessageCode::UPDATE && raise != 0) throwNew(raise);
        };
        uint16_t* shown = pixels(screen);
        for (int i = 0; i < 480 * 640; ++i) shown[i] = 0x1234;
        raise = c.classId;
        const std::string log = logOf([&] { frame(canvas, 66); });
        raise = 0;
        EXPECT_NE(log.find(classRegistryName(c.classId)), std::string::npos) << log;
        EXPECT_EQ(getPendingException(), nullptr);
        EXPECT_EQ(C::s_runState.load(), c.runState);
        EXPECT_FALSE(C::s_paintBusy.load());
        EXPECT_EQ(monitorEntryCount(canvas), 0) << "the input lock is free";
        EXPECT_EQ(shown[0], 0x1234) << "the failed frame is not shown";
        frame(canvas, 66);
        EXPECT_NE(shown[0], 0x1234) << "the next frame is";
    }
}

// The frame holds the input lock from the key snapshot to the interruption
// step and collects after letting it go.
class LockProbe : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(15);
    LockProbe() : Object(kClassId) {}
    ~LockProbe() override {
        if (C::s_canvas != nullptr) seen().push_back(monitorEntryCount(C::s_canvas));
    }
    TV_NO_REFERENCE_FIELDS(LockProbe)
    static std::vector<int>& seen() {
        static std::vector<int> s;
        return s;
    }
};

__attribute__((noinline)) void dropProbes() {
    for (int i = 0; i < 64; ++i) newObject<LockProbe>();
}

TEST_F(FrameTest, CollectionRunsWithoutTheInputLock) {
    recordScreens<C::ScreenType::SPLASH, C::ScreenType::GAME>();
    C* canvas = makeCanvas();
    openScreen(canvas, C::ScreenType::GAME);
    std::vector<int> heldInUpdate;
    handled().react = [&](int32_t type, int32_t code, int32_t) {
        if (type == C::ScreenType::GAME && code == C::MessageCode::UPDATE)
            heldInUpdate.push_back(monitorEntryCount(C::s_canvas));
    };
    LockProbe::seen().clear();
    dropProbes();
    __atomic_store_n(&impl()->m_lastCollectionTick, GetTickCount() - 10000, __ATOMIC_RELEASE);
    frame(canvas, 66);
    EXPECT_EQ(heldInUpdate, std::vector<int>{1}) << "the screens run under the lock";
    ASSERT_FALSE(LockProbe::seen().empty()) << "the frame collected";
    EXPECT_EQ(std::count(LockProbe::seen().begin(), LockProbe::seen().end(), 0), int(LockProbe::seen().size()));
    LockProbe::seen().clear();
}

// ---- frames on the game thread under a flood of input -----------------------------------

std::atomic<bool> g_flooding{false};
std::atomic<int> g_frames{0};
std::atomic<int> g_floodRounds{0};
constexpr int kStressFrames = 300;

// The platform's side: keys and taps as fast as they come.
class InputFlood : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::test(14);
    InputFlood() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(InputFlood)
    void* getInterface(int32_t id) override {
        return id == ClassId::java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
    }
    void run() override {
        const int32_t keys[] = {53, -6, -7, 50, 56, 65, 42, 35};
        for (int round = 0; g_flooding.load(); ++round) {
            C* canvas = C::s_canvas;
            const int32_t key = keys[round % 8];
            canvas->keyPressed(key);
            canvas->pointerPressed(100 + round % 300, 300);
            canvas->pointerDragged(120 + round % 300, 310);
            canvas->keyReleased(key);
            canvas->pointerReleased(120 + round % 300, 310);
            ++g_floodRounds;
            if (round % 16 == 0) java_lang_Thread::yield();
        }
    }
};

// The game thread's sleep: a forced collection in the next frame, a short
// real sleep, and the end of the game after enough frames.
void stressSleep(int64_t) {
    currentApplication()->m_gcRequested = 1;
    if (++g_frames >= kStressFrames) C::s_runState = -1;
    java_lang_Thread::sleep(1);
}

TEST_F(FrameTest, FramesRunWhileThePlatformFloodsInput) {
    recordScreens<C::ScreenType::SPLASH, C::ScreenType::GAME>();
    C* canvas = makeCanvas();
    openScreen(canvas, C::ScreenType::GAME);
    C::s_clockHook = nullptr;
    C::s_sleepHook = &stressSleep;
    impl()->m_active = 1;
    g_frames = 0;
    g_floodRounds = 0;
    g_flooding = true;
    auto* flood = newObject<java_lang_Thread>(newObject<InputFlood>());
    ASSERT_GE(flood->start(), 0);
    noteGameThread();
    C::s_runState = -1;
    canvas->start();
    const bool finished = sound_test::waitFor([] { return ApplicationImpl::getInstance()->m_running.load() == 0; }, 120000);
    g_flooding = false;
    flood->join();
    EXPECT_TRUE(finished) << "frames: " << g_frames.load();
    EXPECT_GE(g_frames.load(), kStressFrames);
    EXPECT_GT(g_floodRounds.load(), 0);
    EXPECT_FALSE(C::s_paintBusy.load());
}

}  // namespace
