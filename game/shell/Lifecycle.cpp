// The game MIDlet's canvas: construction, the game thread's loop, pause,
// resume, the interruption step and exit.
#include <algorithm>
#include <atomic>

#include "engine/TNLibPlayer.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/shell/Application.h"
#include "platform/shell/HostOptions.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/java/Random.h"
#include "runtime/java/System.h"

namespace {

constexpr int32_t kInterruptFrames = 5;
constexpr int64_t kMusicRestartMs = 1000;
constexpr int32_t kHudPlayers = 41;
constexpr int32_t kMainModeScripted = 3;

// The pause flag is the engine's plain bool; both threads meet on it.
std::atomic_ref<bool> pausedFlag() { return std::atomic_ref<bool>(cGame::s_paused); }

// The type of the top screen and of its parent; 0 for none.
int32_t topSlot() {
    const int32_t top = cGame::s_topScreen;
    return cGame::s_screens != nullptr && top >= 0 && top < cGame::SCREEN_SLOTS ? top : -1;
}
int32_t topType() {
    const int32_t top = topSlot();
    return top < 0 ? 0 : cGame::screenWord(top, cGame::Screen::type);
}
int32_t parentType() {
    const int32_t top = topSlot();
    if (top < 0) return 0;
    const int32_t parent = cGame::screenWord(top, cGame::Screen::parent);
    return parent >= 0 && parent < cGame::SCREEN_SLOTS ? cGame::screenWord(parent, cGame::Screen::type) : 0;
}
int32_t topSubState() {
    const int32_t top = topSlot();
    return top < 0 ? -1 : cGame::screenWord(top, cGame::Screen::subState);
}

// The music of the top screen once the interruption is over.
void restartMusic() {
    using T = cGame::ScreenType;
    const int32_t top = topType();
    const int32_t parent = parentType();
    if (top == T::PAUSE_MENU) return;
    if (top == T::GAME || parent == T::GAME) {
        cGame::playPhaseMusic();
    } else if (cGame::isMinigameScreen(top) || cGame::isMinigameScreen(parent)) {
        const int32_t sub = topSubState();
        if (cGame::isMinigameScreen(top) && (sub == 1 || sub == 3)) return;
        if (sub == 4)
            cGame::playSound(cGame::SOUND_CHANNEL_MUSIC, cGame::s_musicOverride, false);
        else
            cGame::playSound(cGame::SOUND_CHANNEL_MUSIC, 2, true);
    } else if (parent == T::MAIN_MENU || parent == T::NEW_GAME || top == T::MINIGAME_MENU ||
               parent == T::MINIGAME_MENU || (top == T::MESSAGE_MENU && parent == T::OPTIONS)) {
        cGame::playSound(cGame::SOUND_CHANNEL_MUSIC, 0, false);
    }
}

// Whether the interruption pushes the pause menu over the top screen.
bool wantsPauseMenu() {
    using T = cGame::ScreenType;
    const int32_t top = topType();
    if (parentType() == T::GAME) return false;
    if (top == T::GAME)
        return cGame::gameStateWord(cGame::GameState::MAIN_MODE) == kMainModeScripted || cGame::s_scriptCount <= 0;
    if (cGame::isMinigameScreen(top)) {
        const int32_t sub = topSubState();
        return sub == 1 || sub == 3 || (sub >= 6 && sub <= 10);
    }
    return false;
}

// The canvas becomes the current Displayable; both threads do this, under
// the input lock, since the platform keeps the current one in a plain word.
void makeCurrent(cGame* canvas) {
    if (cGame::s_display == nullptr) return;
    cGame::lockInput();
    javax_microedition_lcdui_Display::setCurrent(cGame::s_display, canvas);
    cGame::unlockInput();
}

// Logs and clears what the loop finds pending; answers whether anything was.
bool dropLoopThrowable() {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return false;
    DebugPrintf("cGame.run: %s %s reached the game loop; the game ends",
                instanceOf(e, ClassId::java_lang_Exception) ? "exception" : "error", classRegistryName(e->m_classId));
    e->printStackTrace();
    clearPendingException();
    return true;
}

}  // namespace

cGame::cGame(javax_microedition_midlet_MIDlet* midlet, javax_microedition_lcdui_Display* display)
    : javax_microedition_lcdui_Canvas(kClassId) {
    s_runState = -1;
    s_paintBusy = true;  // no paint before the game thread runs
    s_canvas = this;
    s_midlet = midlet;
    s_display = display;
    if (display != nullptr) javax_microedition_lcdui_Display::setCurrent(display, this);
    initKeyMaps();
    const int64_t t = now();
    std::atomic_ref<int64_t>(s_lastPaintTime).store(t);
    std::atomic_ref<int64_t>(frameStart).store(t);
    backBuffer = javax_microedition_lcdui_Image::createImage(s_bufferWidth, s_bufferHeight);
    backBufferGraphics = backBuffer != nullptr ? backBuffer->getGraphics() : nullptr;
    init();
}

void* cGame::getInterface(int32_t interfaceId) {
    if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return javax_microedition_lcdui_Canvas::getInterface(interfaceId);
}

void cGame::init() {
    initSpriteTable();
    s_hudPlayers = newObjectArray(kHudPlayers);
    createMessageRing();
    initScreens();
    initSound();
    s_objectCount = 0;
    s_displayList = nullptr;
    s_objects = newObjectArray(OBJECT_SLOTS);
    if (s_resetScriptContextsHook != nullptr) s_resetScriptContextsHook();
    for (int32_t n = 0; n < MENU_SLOTS; ++n) freeMenuWidget(n);
    s_currentMsg = -1;
    postMessage(MessageCode::PUSH, allocScreen(ScreenType::SPLASH), 0);
}

void cGame::start() {
    if (s_runState.load() >= 0) return;
    {
        // The key and pen handlers read the screen size and write the live array.
        lockInput();
        s_screenWidth = 640;
        s_screenHeight = 480;
        s_keys = newByteArray(KEY_COUNT);
        s_keysLive = newByteArray(KEY_COUNT);
        unlockInput();
    }
    long long seed = 0;
    const int64_t t = hostRandomSeed(seed) ? int64_t(seed) : now();
    if (s_random != nullptr)
        s_random->setSeed(t);  // under the generator's monitor
    else
        s_random = newObject<java_util_Random>(t);
    s_runState = 0;
    // Thread (Runnable) takes the calling thread's priority.
    java_lang_Thread* thread = newObject<java_lang_Thread>(this);
    if (thread == nullptr || thread->start() < 0) {
        DebugPrintf("cGame.start: the game thread cannot start; the game ends");
        s_runState = -1;
    }
}

void cGame::run() {
    makeCurrent(this);
    std::atomic_ref<int64_t> start(frameStart);
    s_paintBusy = false;
    while (s_runState.load() >= 0) {
        if (pausedFlag().load()) {
            start.store(std::min(start.load(), now()));
            sleepMs(1);
        } else {
            javax_microedition_lcdui_Canvas::repaint(this);
            javax_microedition_lcdui_Canvas::serviceRepaints(this);
            s_resumed = false;
            const int64_t t = now();
            // A clock that went backwards counts the turn from now.
            start.store(std::min(start.load(), t));
            sleepMs(std::max<int64_t>(1, s_framePeriod - (t - start.load())));
            start.store(now());
        }
        if (dropLoopThrowable()) s_runState = -1;
    }
    lockInput();
    s_keys = nullptr;
    s_keysLive = nullptr;
    unlockInput();
    // The sound thread reads the table while it makes players.
    __atomic_store_n(&s_soundTypes, static_cast<ObjectArray*>(nullptr), __ATOMIC_RELEASE);
    java_lang_System::gc();
    dropLoopThrowable();
    ApplicationImpl::getInstance()->requestExit();
}

void cGame::showNotify() {
    lockInput();
    resetPointer();
    unlockInput();
    resume();
    lockInput();
    stopMusicOnInterrupt();
    unlockInput();
}

void cGame::hideNotify() {
    s_inputBlock = kInterruptFrames;
    lockInput();
    resetPointer();
    stopMusicOnInterrupt();
    unlockInput();
    pauseGame();
}

void cGame::resume() {
    lockInput();
    resetPointer();
    unlockInput();
    if (!pausedFlag().load()) return;
    // The first frame after the pause has a frame time near 0.
    const int64_t t = now();
    std::atomic_ref<int64_t>(s_frameClock).store(t);
    std::atomic_ref<int64_t>(s_lastPaintTime).store(t);
    std::atomic_ref<int64_t>(frameStart).store(t);
    pausedFlag().store(false);
    makeCurrent(this);
    s_resumed = true;
    if (!s_paintBusy.load()) javax_microedition_lcdui_Canvas::repaint(this);
    // Frames may run again: the keys are cleared under the lock they hold.
    lockInput();
    clearKeys();
    unlockInput();
}

void cGame::pauseGame() {
    bool running = false;
    if (!pausedFlag().compare_exchange_strong(running, true)) return;
    // While paused the sound thread idles: stopAllSounds runs one step at once.
    TNLibPlayer::stopAllSounds();
}

void cGame::stopMusicOnInterrupt() {
    const int32_t top = topType();
    const int32_t parent = parentType();
    if (top != ScreenType::PAUSE_MENU && (top == ScreenType::GAME || parent == ScreenType::GAME || isMinigameScreen(top))) {
        const bool playing = TNLibPlayer::isChannelPlaying(SOUND_CHANNEL_MUSIC);
        if (getPendingException() != nullptr) {
            clearPendingException();  // a player that cannot say counts as silent
        } else if (playing) {
            s_musicOverride = TNLibPlayer::getChannelSound(SOUND_CHANNEL_MUSIC);
        }
    }
    TNLibPlayer::postSoundCommand(SOUND_CHANNEL_MUSIC, TNLibPlayer::SOUND_CMD_STOP, -1, -1, -1, -1);
}

void cGame::updateAfterInterrupt() {
    if (s_interruptFrame) {
        resetPointer();
        s_musicDelay = kMusicRestartMs;
        if (topSlot() >= 0) sendMessage(MessageCode::ACTIVATE, s_topScreen, 0);
        if (wantsPauseMenu()) sendMessage(MessageCode::PUSH, allocScreen(ScreenType::PAUSE_MENU), 0);
    }
    if (s_musicDelay > 0) {
        s_musicDelay -= s_frameTime;
        if (s_musicDelay <= 0) restartMusic();
    }
    s_repaintClock += s_frameTime;
}

void cGame::handleExitScreen(int32_t msg) {
    if (messageWord(msg, Message::code) == MessageCode::UPDATE) s_runState = -1;
}

int64_t cGame::now() { return s_clockHook != nullptr ? s_clockHook() : java_lang_System::currentTimeMillis(); }

void cGame::sleepMs(int64_t ms) {
    if (s_sleepHook != nullptr)
        s_sleepHook(ms);
    else
        java_lang_Thread::sleep(ms);  // a safe region
}

void cGame::lockInput() {
    if (cGame* canvas = s_canvas) monitorEnter(canvas);
}

void cGame::unlockInput() {
    if (cGame* canvas = s_canvas) monitorExit(canvas);
}
