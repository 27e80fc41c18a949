// The game program with a first screen that starts a new journey: the real
// MIDlet and canvas run their frames; the first screen loads the fonts, the
// texts and what the loading screen loads for the main game screen, sets up
// a new journey on the travel view and opens ScreenType::GAME, which then
// runs as in the game for its first updates, each moving the clock a fixed
// 66 ms; then the picture holds (no more updates, and nothing to repaint),
// so that a screenshot after that shows the same picture whenever the host
// takes it.
// Takes the host options (--root, --headless, --script ...).
#include <cstdint>

#include "game/journey/GameScreen.h"
#include "game/journey/Journey.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "tests/support/FrontEndData.h"
#include "log/DebugPrintf.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Random.h"

namespace {

using G = cGame;
using GS = cGame::GameState;

constexpr int32_t kTravelScene = 0;
constexpr int32_t kFrameMs = 66;
constexpr int64_t kSeed = 5;

constexpr int32_t kShownUpdates = 8;

int64_t g_clock = 1000000;
int32_t g_updates = 0;

int64_t fixedClock() { return g_clock; }

bool failed(int32_t result, const char* what) {
    if (result != G::LOAD_STEP_FAILED && getPendingException() == nullptr) return false;
    DebugPrintf("game screen test: %s loading step %d failed: %s", what, int(G::s_loadStep), G::s_loadProblem);
    return true;
}

// What the splash and the main menu load (fonts, texts, the front end's
// tables), a new journey, then the game screen's loading steps.
void startJourney() {
    front_end_data::loadFontsAndTexts();
    if (getPendingException() != nullptr) return;
    for (G::s_loadStep = 0; G::s_loadStep < G::LOAD_STEPS_FRONT_END; ++G::s_loadStep)
        if (failed(G::loadFrontEndStep(), "front-end")) return;
    G::s_random->setSeed(kSeed);
    G::initNewGameState();
    G::snapshotStatus();
    G::s_gameState->data()[GS::SCENE] = kTravelScene;
    for (G::s_loadStep = 0; G::s_loadStep < G::LOAD_STEPS_GAME; ++G::s_loadStep)
        if (failed(G::loadGameStep(kTravelScene), "game")) return;
    const int32_t slot = G::allocScreen(G::ScreenType::GAME);
    if (slot >= 0) G::postMessage(G::MessageCode::OPEN, slot, 0);
}

void handleFirstScreen(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == G::MessageCode::CREATE) startJourney();
}

// The game screen in fixed frames, held after kShownUpdates.
void handleGame(int32_t msg) {
    const int32_t code = G::messageWord(msg, G::Message::code);
    if (code == G::MessageCode::UPDATE && g_updates == kShownUpdates) return;
    if (code == G::MessageCode::UPDATE || code == G::MessageCode::PAINT) G::s_frameTime = kFrameMs;
    GameScreen::handleGameScreen(msg);
    if (code == G::MessageCode::UPDATE) {
        g_clock += kFrameMs;
        ++g_updates;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    registerJourney();
    G::s_clockHook = &fixedClock;
    G::setScreenHandler(G::ScreenType::SPLASH, &handleFirstScreen);
    G::setScreenHandler(G::ScreenType::GAME, &handleGame);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) { return runHostProgram(argc, argv, makeMidlet); }
