// One frame: paint and the frame body.
#include <atomic>
#include <string>

#include "engine/TNLibPlayer.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/ScreenImage.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/java/System.h"

namespace {

constexpr int32_t kMaxFrameTime = 1000;
constexpr int32_t kSoftKeyTestedBits = 64 | 128;
constexpr int32_t kWatchedChannels = 5;
constexpr int64_t kStalledChannelMs = 2500;
constexpr int32_t kBlitTiles = 8;
constexpr int32_t kRotate90 = 5;

// Whether the frame holds the input lock; touched only by the thread that
// holds the paint (s_paintBusy orders the hand-over between threads).
bool g_inputHeld = false;

void holdInput() {
    cGame::lockInput();
    g_inputHeld = true;
}
void releaseInput() {
    if (!g_inputHeld) return;
    g_inputHeld = false;
    cGame::unlockInput();
}

enum class Fault { None, Exception, Error };

// Reports and clears the throwable a step of the frame left pending.
Fault takeFault(const char* step) {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return Fault::None;
    const bool exception = instanceOf(e, ClassId::java_lang_Exception);
    DebugPrintf("cGame.updateAndPaint: %s %s in %s; %s", exception ? "exception" : "error",
                classRegistryName(e->m_classId), step,
                exception ? "this frame is not shown" : "the game ends");
    e->printStackTrace();
    if (isLive(e->stackTrace)) DebugPrintf("%s", String::toCString(e->stackTrace).c_str());
    clearPendingException();
    return exception ? Fault::Exception : Fault::Error;
}

bool loadingOnTop() {
    const int32_t top = cGame::s_topScreen;
    return cGame::s_screens != nullptr && top >= 0 && top < cGame::SCREEN_SLOTS &&
           cGame::screenWord(top, cGame::Screen::type) == cGame::ScreenType::LOADING;
}

// Channels that play but stay at media time 0 are stopped and reloaded.
void watchChannels() {
    ObjectArray* watch = cGame::s_channelWatch;
    if (watch == nullptr || loadingOnTop()) return;
    for (int32_t c = 0; c < kWatchedChannels && c < watch->m_length; ++c) {
        auto* w = static_cast<Long64Array*>(watch->data()[c]);
        if (w == nullptr || w->m_length < 2) continue;
        int64_t* seen = w->data();
        const bool playing = TNLibPlayer::isChannelPlaying(c);
        if (getPendingException() != nullptr) return;
        if (!playing) {
            seen[0] = -1;
            seen[1] = 0;
            continue;
        }
        const int64_t t = TNLibPlayer::getChannelMediaTime(c);
        if (seen[0] != 0 || t != 0) {
            seen[0] = t;
            seen[1] = 0;
            continue;
        }
        seen[1] += cGame::s_frameTime;
        if (seen[1] > kStalledChannelMs) {
            cGame::stopSound(c);
            cGame::reloadSound(TNLibPlayer::getChannelSound(c));
            // Acted on once: the channel is watched afresh.
            seen[0] = -1;
            seen[1] = 0;
        }
    }
}

}  // namespace

void cGame::paint(javax_microedition_lcdui_Graphics* g) {
    s_deviceGraphics = g;
    if (std::atomic_ref<bool>(s_paused).load()) return;
    bool idle = false;
    if (!s_paintBusy.compare_exchange_strong(idle, true)) return;

    holdInput();
    updateKeyStates();
    const int64_t t = now();
    std::atomic_ref<int64_t> lastPaint(s_lastPaintTime);
    const int64_t elapsed = t - lastPaint.load();
    std::atomic_ref<int64_t>(s_frameClock).store(t);
    s_frameTime = elapsed < 0 ? 0 : elapsed > kMaxFrameTime ? kMaxFrameTime : int32_t(elapsed);
    lastPaint.store(t);
    s_paintGraphics = g;
    s_graphics = g;

    updateAndPaint();
    releaseInput();
    if (takeFault("the frame") != Fault::None) s_runState = -1;

    s_deviceGraphics = nullptr;
    s_paintBusy = false;
}

void cGame::updateAndPaint() {
    sizeChanged(s_bufferWidth, s_bufferHeight);
    s_graphics = backBufferGraphics != nullptr ? backBufferGraphics : s_paintGraphics;

    // A step that raises a throwable ends the frame body at once, unshown;
    // an Error also ends the game.
    auto stepDone = [](const char* step) {
        const Fault f = takeFault(step);
        if (f == Fault::None) return true;
        releaseInput();
        if (f == Fault::Error) s_runState = -1;
        return false;
    };
    // The zone pass counts the block down: the frames it covers are the
    // interruption's, the last one included.
    s_interruptFrame = s_inputBlock.load() > 0;
    updateTouchZones();
    if (!stepDone("the touch-zone pass")) return;
    runMessagePass();
    if (!stepDone("the message pass")) return;
    s_softKeyTouch &= ~kSoftKeyTestedBits;
    purgeMessages();
    if (!stepDone("the purge")) return;
    updateAfterInterrupt();
    if (!stepDone("the interruption step")) return;
    // Collect without holding the lock the key and pen handlers wait for.
    releaseInput();
    java_lang_System::gc();
    watchChannels();
    if (!stepDone("the sound watchdog")) return;
    TNLibPlayer::ensureSoundThread();
    blitBackBuffer();
}

void cGame::blitBackBuffer() {
    javax_microedition_lcdui_Graphics* g = s_deviceGraphics;
    if (g == nullptr || backBuffer == nullptr) return;
    const int32_t w = s_blitTileWidth;
    const int32_t h = s_blitTileHeight;
    for (int32_t i = 0; i < kBlitTiles; ++i) {
        for (int32_t j = 0; j < kBlitTiles; ++j) {
            g->drawRegion(backBuffer, w * i, h * j, w, h, kRotate90, h * (kBlitTiles - 1 - j), w * i, 0);
        }
    }
    // The screen knows when the tiles covered all of it with opaque pixels:
    // it then needs nothing of the frame before.
    auto* screen = dynamic_cast<ScreenImage*>(g->m_target);
    if (screen != nullptr && g->getTranslateX() == 0 && g->getTranslateY() == 0 && g->getClipX() == 0 &&
        g->getClipY() == 0 && g->getClipWidth() == screen->m_width && g->getClipHeight() == screen->m_height &&
        h * kBlitTiles == screen->m_width && w * kBlitTiles == screen->m_height &&
        backBuffer->m_width >= w * kBlitTiles && backBuffer->m_height >= h * kBlitTiles &&
        backBuffer->m_pixelType == ImagePixelType::RGB565)
        screen->markDrawnWhole();
}
