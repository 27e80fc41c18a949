// A runtime for the canvas's life cycle and frame: the sound engine's test
// fixture (recording players, a headless wave-out), the canvas statics at
// their start values, a 480 x 640 screen image the platform paints into,
// a fake clock and sleep, and screen handlers that record what they get.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/shell/Application.h"
#include "platform/shell/Shell.h"
#include "runtime/StaticClass.h"
#include "tests/engine/SoundSupport.h"
#include "tests/game/shell/KeptScreenHandlers.h"
#include "tests/support/IdleMidlet.h"

namespace canvas_test {

using C = cGame;

// The fake clock: now() answers t; sleeps advance it and are recorded.
struct FakeClock {
    std::atomic<int64_t> t{1000};
    std::vector<int64_t> sleeps;
    // Called after each recorded sleep (on the sleeping thread).
    std::function<void()> onSleep;
};
inline FakeClock& fakeClock() {
    static FakeClock c;
    return c;
}
inline int64_t fakeNow() { return fakeClock().t.load(); }
inline void fakeSleep(int64_t ms) {
    fakeClock().sleeps.push_back(ms);
    fakeClock().t += ms;
    if (fakeClock().onSleep) fakeClock().onSleep();
}

// What the recording screen handlers were given: "UPDATE 11@0" (code,
// screen type, slot). A test may add a reaction per screen type.
struct HandlerRecord {
    std::vector<std::string> calls;
    std::function<void(int32_t type, int32_t code, int32_t msg)> react;
};
inline HandlerRecord& handled() {
    static HandlerRecord r;
    return r;
}
inline const char* codeName(int32_t code) {
    static const char* const names[] = {"UPDATE", "PAINT",   "CREATE", "DESTROY", "ACTIVATE", "DEACTIVATE",
                                        "END",    "OPEN",    "PUSH",   "CLOSE",   "SUBSTATE"};
    return code >= 0 && code <= 10 ? names[code] : "?";
}
template <int32_t Type>
void recordingHandler(int32_t msg) {
    const int32_t code = C::messageWord(msg, C::Message::code);
    const int32_t slot = C::messageWord(msg, C::Message::target);
    handled().calls.push_back(std::string(codeName(code)) + " " + std::to_string(Type) + "@" + std::to_string(slot));
    if (handled().react) handled().react(Type, code, msg);
}

class CanvasFixture : public sound_test::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        C::clinit();
        C::s_screenWidth = 640;
        C::s_screenHeight = 480;
        C::s_framePeriod = 66;
        C::s_bufferWidth = 640;
        C::s_bufferHeight = 480;
        C::s_blitTileWidth = 80;
        C::s_blitTileHeight = 60;
        C::s_inputBlock = -1;
        C::s_gameState = newIntArray(C::GameState::COUNT);
        C::s_options = C::OptionBit::SOUND;

        fakeClock().t = 1000;
        fakeClock().sleeps.clear();
        fakeClock().onSleep = nullptr;
        C::s_clockHook = &fakeNow;
        C::s_sleepHook = &fakeSleep;
        handled() = HandlerRecord{};

        impl()->m_running = 1;
        impl()->m_active = 0;  // repaint paints only where a test asks
        g_windowState = WindowState{};
        g_windowState.m_window = WinceMainWindow();
        g_windowState.m_application = application();
        SetForegroundWindow(WinceMainWindow());
        screen = javax_microedition_lcdui_Image::createImage(480, 640);
        screenGraphics = newObject<javax_microedition_lcdui_Graphics>(screen);
        application()->m_screenImage = screen;
        application()->m_screenGraphics = screenGraphics;
    }

    void TearDown() override {
        endGameThread();
        impl()->m_active = 0;
        impl()->m_running = 1;
        g_windowState = WindowState{};
        C::s_clockHook = nullptr;
        C::s_sleepHook = nullptr;
        fakeClock().onSleep = nullptr;
        handled() = HandlerRecord{};
        SoundFixture::TearDown();
    }

    Application* application() { return static_cast<Application*>(app); }
    ApplicationImpl* impl() { return ApplicationImpl::getInstance(); }

    // Recording handlers for the screen types (splash included, so that the
    // canvas's first push opens a quiet screen).
    template <int32_t... Types>
    void recordScreens() {
        (C::setScreenHandler(Types, &recordingHandler<Types>), ...);
    }

    // A canvas as the MIDlet makes it, without its game thread; frames are
    // painted by the test (paint or run).
    C* makeCanvas() {
        midlet = newObject<IdleMIDlet>();
        C* canvas = newObject<C>(midlet, javax_microedition_lcdui_Display::getDisplay(midlet));
        C::s_paintBusy = false;  // as the game thread's loop starts
        stopSoundThread();       // the tests run the sound steps themselves
        return canvas;
    }
    // One frame at the fake clock, ms after the previous one.
    void frame(C* canvas, int64_t ms) {
        fakeClock().t += ms;
        canvas->paint(screenGraphics);
    }
    // Opens a screen of the type through the ring and runs frames until it
    // is the top screen and has had its first update; answers its slot.
    int32_t openScreen(C* canvas, int32_t type, int32_t code = C::MessageCode::OPEN) {
        const int32_t slot = C::allocScreen(type);
        C::postMessage(code, slot, 0);
        for (int i = 0; i < 4 && C::s_topScreen != slot; ++i) frame(canvas, 66);
        EXPECT_EQ(C::s_topScreen, slot) << "screen type " << type << " did not open";
        frame(canvas, 66);
        return slot;
    }

    // Ends a game thread a test started and waits until it has left.
    void endGameThread() {
        if (TvaleQLMR_statics.s_game == nullptr && !gameThreadStarted) return;
        C::s_runState = -1;
        stopSoundThread();
        EXPECT_TRUE(sound_test::waitFor([&] { return impl()->m_running.load() == 0; }, 20000))
            << "the game thread did not end";
        EXPECT_TRUE(sound_test::waitFor([&] { return java_lang_Thread::activeCount() <= threadsBefore; }, 20000));
        gameThreadStarted = false;
    }
    // Before a test starts the game thread.
    void noteGameThread() {
        threadsBefore = java_lang_Thread::activeCount();
        gameThreadStarted = true;
    }

    javax_microedition_lcdui_Image* screen = nullptr;
    javax_microedition_lcdui_Graphics* screenGraphics = nullptr;
    javax_microedition_midlet_MIDlet* midlet = nullptr;

private:
    KeptScreenHandlers keptHandlers;
    int threadsBefore = 0;
    bool gameThreadStarted = false;
};

}  // namespace canvas_test
