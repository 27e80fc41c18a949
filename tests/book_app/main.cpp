// The game program with a start screen in place of the splash: it loads the
// front end's data, marks a few minigame levels played and opens the
// minigame menu; a few frames later the guide (the paged text viewer) is
// pushed over it. Both screens are the real ones, wrapped only to count
// frames: each frame is a fixed 66 ms of game time, so that a frame number
// always shows the same picture. Takes the host options (--root,
// --headless, --script ...).
#include <atomic>
#include <cstdint>

#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "tests/support/FrontEndData.h"
#include "log/DebugPrintf.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;

constexpr int32_t kFrameMs = 66;
constexpr int32_t kMenuAt = 3;   // the frame the minigame menu is opened in
constexpr int32_t kBookAt = 20;  // the frame the guide is pushed in

int32_t g_frames = 0;
int64_t g_gameClock = -1;

bool loadFrontEnd() {
    if (!front_end_data::load("book test screen")) return false;
    G::createSoftKeyPlayers();
    return true;
}

// Once per frame however often screens are updated: the program's game
// clock replaces the one the canvas set.
void stepGameTime() {
    std::atomic_ref<int64_t> clock(G::s_frameClock);
    if (clock.load() != g_gameClock) {
        ++g_frames;
        g_gameClock = int64_t(g_frames) * kFrameMs;
        clock.store(g_gameClock);
    }
    G::s_frameTime = kFrameMs;
}

void open(int32_t type, int32_t code) {
    const int32_t slot = G::allocScreen(type);
    if (slot < 0) {
        DebugPrintf("book test screen: no slot for screen type %d", int(type));
        return;
    }
    G::postMessage(code, slot, -1);
}

void handleStart(int32_t msg) {
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE:
            loadFrontEnd();
            // Hunting: levels 1 and 2 and its first bonus level; the
            // pipe board: level 1.
            G::s_minigameBasePlayed->data()[0] = 0b11;
            G::s_minigameExtraPlayed->data()[0] = 0b1;
            G::s_minigameBasePlayed->data()[6] = 0b1;
            break;
        case G::MessageCode::UPDATE:
            stepGameTime();
            if (g_frames == kMenuAt) open(G::ScreenType::MINIGAME_MENU, G::MessageCode::OPEN);
            break;
        default:
            break;
    }
}

void handleMenu(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == G::MessageCode::UPDATE) {
        stepGameTime();
        if (g_frames == kBookAt && G::isInputFor(msg)) open(G::ScreenType::PAGED_TEXT, G::MessageCode::PUSH);
    }
    G::handleMinigameMenuScreen(msg);
}

void handleBook(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == G::MessageCode::UPDATE) stepGameTime();
    G::handlePagedTextScreen(msg);
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleStart);
    G::setScreenHandler(G::ScreenType::MINIGAME_MENU, &handleMenu);
    G::setScreenHandler(G::ScreenType::PAGED_TEXT, &handleBook);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
