// The canvas's life cycle: the game thread's loop and its timing, the
// MIDlet's start, pause and destroy, and the end of the game.
#include <string>
#include <vector>

#include "runtime/Exceptions.h"
#include "tests/game/shell/CanvasFixture.h"

using namespace canvas_test;

namespace {

// Runs the game loop, painting and the MIDlet calls, and checks the timing, the run state and what
// is left at the end. The loop tests call run() on the test's own thread with a fake clock, and
// its sleep hook is where they step in between turns: to count, post a message, throw, or stop the
// loop by setting s_runState to -1. For that s_runState has to be 0 before run() is called. The
// MIDlet test instead lets startApp start a game thread on the real clock.
class LifecycleTest : public CanvasFixture {};

// One turn of the loop at the fake clock: the frame takes `frameMs` (the
// clock moves while the platform paints), then the loop sleeps.
TEST_F(LifecycleTest, LoopSleepsWhatIsLeftOfTheFramePeriod) {
    struct Case {
        const char* name;
        int64_t frameMs;  // clock change during the repaint; negative: the clock went back
        bool paused;
        int64_t sleep;
    };
    // The period is 66 ms, so a 20 ms frame leaves 46. At 66 or more nothing is left and the sleep
    // is raised to 1. A clock that went back counts as no time passed, giving 66 and not 366.
    const Case cases[] = {
        {"a 20 ms frame", 20, false, 46},
        {"an 80 ms frame", 80, false, 1},
        {"a frame of exactly the period", 66, false, 1},
        {"the clock going backwards", -300, false, 66},
        {"paused: no frame, 1 ms turns", 20, true, 1},
    };
    C* canvas = makeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is a plain bool that the MIDlet's calls change while the game thread reads it,
        // hence the atomic access.
        std::atomic_ref<bool>(C::s_paused).store(c.paused);
        const int64_t before = fakeClock().t;
        canvas->frameStart = before;
        // The platform paints nothing here: the clock stands where the frame left it.
        fakeClock().t = before + c.frameMs;
        fakeClock().sleeps.clear();
        // Stopping from inside the sleep lets exactly one turn run, so one sleep is recorded.
        fakeClock().onSleep = [] { C::s_runState = -1; };
        C::s_runState = 0;
        canvas->run();
        ASSERT_EQ(fakeClock().sleeps.size(), 1u);
        EXPECT_EQ(fakeClock().sleeps[0], c.sleep);
        // A turn that ran a frame moves the start to the clock's present value, even an earlier
        // one; a paused turn leaves it alone.
        EXPECT_EQ(canvas->frameStart, c.paused ? before : fakeClock().t.load()) << "where the next turn is counted from";
        // The end of run() clears this flag, so it is set again for the next case.
        impl()->m_running = 1;
    }
}

TEST_F(LifecycleTest, FramesRunOnlyOnceTheLoopHasStarted) {
    recordScreens<C::ScreenType::SPLASH>();
    midlet = newObject<IdleMIDlet>();
    C* canvas = newObject<C>(midlet, nullptr);
    stopSoundThread();
    // While this flag is true paint() returns without running a frame, which keeps screens from
    // being handled before the loop is up.
    EXPECT_TRUE(C::s_paintBusy.load());
    EXPECT_EQ(C::s_runState.load(), -1);
    fakeClock().t += 500;
    canvas->paint(screenGraphics);
    EXPECT_TRUE(handled().calls.empty()) << "no screen ran before the loop";
    EXPECT_EQ(C::s_lastPaintTime, 1000) << "no frame was measured";
    EXPECT_TRUE(C::s_paintBusy.load());

    C::s_paintBusy = false;  // what run() does first
    canvas->paint(screenGraphics);
    // The clock stood at 1000 in the constructor and was moved on by 500; the refused paint did
    // not touch s_lastPaintTime, so 1500 - 1000 is measured.
    EXPECT_EQ(C::s_frameTime, 500) << "the first frame measures from the constructor";
    EXPECT_FALSE(handled().calls.empty());
}

TEST_F(LifecycleTest, ExitScreenEndsTheLoopAfterItsFirstUpdate) {
    recordScreens<C::ScreenType::SPLASH>();
    int turnOfExit = -1;
    // The real exit handler, watched.
    C::setScreenHandler(C::ScreenType::EXIT, [](int32_t msg) {
        // The note is made before the real handler runs, so it is there whatever that handler then
        // does.
        if (C::messageWord(msg, C::Message::code) == C::MessageCode::UPDATE)
            handled().calls.push_back("exit update");
        C::handleExitScreen(msg);
    });
    C* canvas = makeCanvas();
    impl()->m_active = 1;
    int turns = 0;
    fakeClock().onSleep = [&] {
        ++turns;
        if (turnOfExit < 0 && !handled().calls.empty() && handled().calls.back() == "exit update") turnOfExit = turns;
        // The message is posted during the sleep of turn 3, so the exit screen cannot update
        // before turn 4.
        if (turns == 3) C::postMessage(C::MessageCode::OPEN, C::allocScreen(C::ScreenType::EXIT), 0);
        if (turns > 50) C::s_runState = -1;  // a fault shows as a failure, not a hang
    };
    C::s_runState = 0;
    canvas->run();
    EXPECT_GT(turnOfExit, 3);
    // The hook runs after a turn's frame. Had the loop gone on after the exit update, turns would
    // have counted past turnOfExit.
    EXPECT_EQ(turns, turnOfExit) << "no turn after the frame of the exit screen's first update";
    EXPECT_EQ(std::count(handled().calls.begin(), handled().calls.end(), "exit update"), 1);
    EXPECT_EQ(impl()->m_running.load(), 0) << "the platform was asked to exit";
    EXPECT_EQ(C::s_keys, nullptr);
    EXPECT_EQ(C::s_keysLive, nullptr);
    EXPECT_EQ(C::s_soundTypes, nullptr);
}

TEST_F(LifecycleTest, ThrowablesReachingTheLoopEndTheGame) {
    struct Case {
        const char* name;
        uint16_t classId;
    };
    // Error is not a subclass of Exception in Java, so the two cases together show that any kind
    // of throwable is caught, not exceptions alone.
    const Case cases[] = {
        {"an exception", ClassId::java_lang_IllegalStateException},
        {"an error", ClassId::java_lang_Error},
    };
    C* canvas = makeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->frameStart = fakeClock().t;
        fakeClock().onSleep = [&] { throwNew(c.classId); };
        C::s_runState = 0;
        const std::string log = logOf([&] { canvas->run(); });
        EXPECT_EQ(C::s_runState.load(), -1);
        EXPECT_EQ(fakeClock().sleeps.size(), 1u) << "the loop ended after the turn";
        // The loop has to take the exception off the thread as well as log it, or it would still
        // be pending for whatever runs next.
        EXPECT_EQ(getPendingException(), nullptr);
        EXPECT_NE(log.find(classRegistryName(c.classId)), std::string::npos) << log;
        EXPECT_EQ(impl()->m_running.load(), 0);
        impl()->m_running = 1;
        fakeClock().sleeps.clear();
    }
}

// ---- the MIDlet ---------------------------------------------------------------------------

TEST_F(LifecycleTest, StartAppMakesOneCanvasAndDestroyEndsIt) {
    recordScreens<C::ScreenType::SPLASH>();
    C::s_clockHook = nullptr;  // the game thread runs on the real clock
    C::s_sleepHook = nullptr;
    auto* game = newObject<TvaleQLMR>();
    EXPECT_EQ(TvaleQLMR_statics.s_instance, game);

    // Starting sets 0 and destroying sets -1, so a 7 that survives shows that nothing was written.
    C::s_runState = 7;
    game->destroyApp(true);
    EXPECT_EQ(C::s_runState.load(), 7) << "destroy before start changes nothing";
    EXPECT_EQ(TvaleQLMR_statics.s_game, nullptr);

    C::s_runState = -1;
    noteGameThread();
    game->startApp();
    C* canvas = TvaleQLMR_statics.s_game;
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(C::s_canvas, canvas);
    EXPECT_EQ(C::s_runState.load(), 0);
    ASSERT_NE(C::s_keys, nullptr);
    ByteArray* keys = C::s_keys;

    game->pauseApp();
    EXPECT_TRUE(std::atomic_ref<bool>(C::s_paused).load());
    game->startApp();
    EXPECT_EQ(TvaleQLMR_statics.s_game, canvas) << "no second canvas";
    EXPECT_EQ(C::s_canvas, canvas);
    EXPECT_EQ(C::s_keys, keys) << "the game thread was not started again";
    EXPECT_FALSE(std::atomic_ref<bool>(C::s_paused).load());

    game->destroyApp(true);
    EXPECT_EQ(C::s_runState.load(), -1);
    // destroyApp sets the run state at once, but the game thread leaves its loop in its own time,
    // so the platform's exit is waited for.
    EXPECT_TRUE(sound_test::waitFor([&] { return impl()->m_running.load() == 0; }, 20000));
}

}  // namespace
