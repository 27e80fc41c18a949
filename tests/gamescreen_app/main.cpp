// The game program with a first screen that starts a new journey: the real
// MIDlet and canvas run their frames; the first screen loads the fonts, the
// texts and what the loading screen loads for the main game screen, sets up
// a new journey and opens ScreenType::GAME, which then runs as in the game
// for its first updates, each moving the clock a fixed 66 ms; then the
// picture holds (no more updates, and nothing to repaint), so that a
// screenshot after that shows the same picture whenever the host takes it.
// TV_GAMESCREEN_CASE chooses the journey: unset, a new one at its start on
// the travel view; "travel", one under way on the first leg; "place", the
// same at the inn yard (scene 1); "halted", under way and halted by the
// right soft key in the second update; "letterbox", under way with a
// cinematic's black bars coming in; "fells", under way on the leg to
// Windgap Pass in the crags, in snow, one companion sick and the party's
// name tags shown.
// Takes the host options (--root, --headless, --script ...).
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include "game/journey/Cinematics.h"
#include "game/journey/GameScreen.h"
#include "game/journey/TravelStep.h"
#include "game/journey/cObject.h"
#include "game/journey/Journey.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "tests/support/FrontEndData.h"
#include "log/DebugPrintf.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"

namespace {

using G = cGame;
using GS = cGame::GameState;

constexpr int32_t kTravelScene = 0;
constexpr int32_t kFrameMs = 66;
constexpr int64_t kSeed = 5;

constexpr int32_t kPlaceScene = 1;
constexpr int32_t kFellsLocation = 6;
constexpr int32_t kSnow = 2;
constexpr int32_t kSickMember = 16;
constexpr int32_t kPhasesLeft = 6;
constexpr int32_t kNoEvent = 1 << 30;  // ms: no random event while the picture is taken
constexpr int32_t kShownUpdates = 24;  // the opening fade (1000 ms) is over
constexpr int32_t kHaltUpdate = 1;

int64_t g_clock = 1000000;
int32_t g_updates = 0;

int64_t fixedClock() { return g_clock; }

bool failed(int32_t result, const char* what) {
    if (result != G::LOAD_STEP_FAILED && getPendingException() == nullptr) return false;
    DebugPrintf("game screen test: %s loading step %d failed: %s", what, int(G::s_loadStep), G::s_loadProblem);
    return true;
}

bool isCase(const char* name) {
    const char* c = std::getenv("TV_GAMESCREEN_CASE");
    return c != nullptr && std::strcmp(c, name) == 0;
}

// Half way along the first leg, some days out, walking at a steady pace.
void underWay() {
    int32_t* w = G::s_gameState->data();
    w[GS::LEG_DISTANCE] = 30 << 8;
    w[GS::DAYS_ELAPSED] = 3;
    w[GS::PACE] = 2;
    w[GS::MONEY] = 86;
    w[GS::STOCK] = w[GS::STOCK_SHOWN] = 90 << 8;
    w[GS::TRAVEL_RESERVE] = 120 << 8;
    G::s_nextLegEntry = 3;  // the start, the milestone and the peat stack are behind
}

// On the fells in snow, a companion down with a sickness.
void onTheFells() {
    int32_t* w = G::s_gameState->data();
    w[GS::CURRENT_LOCATION] = kFellsLocation;
    w[GS::WEATHER] = kSnow;
    w[GS::MEMBER_STATE + kSickMember - cObject::Type::WALKER] = 0;
    w[GS::CONDITION_TIME] = kPhasesLeft;
    G::s_nextLegEntry = 2;  // the start and the cairn are behind
}

// Each member's name over its head, as the scripts show them.
void showNames() {
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        const int32_t n = e->type - cObject::Type::WALKER;
        if (e->isPartyMember() && G::s_partyNames != nullptr && n < G::s_partyNames->m_length)
            e->showLabel(static_cast<String*>(G::s_partyNames->data()[n]), cObject::LABEL_HOLD);
    }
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
    if (isCase("travel") || isCase("halted") || isCase("place") || isCase("letterbox") || isCase("fells")) underWay();
    if (isCase("fells")) onTheFells();
    G::snapshotStatus();
    const int32_t scene = isCase("place") ? kPlaceScene : kTravelScene;
    G::s_gameState->data()[GS::SCENE] = scene;
    for (G::s_loadStep = 0; G::s_loadStep < G::LOAD_STEPS_GAME; ++G::s_loadStep)
        if (failed(G::loadGameStep(scene), "game")) return;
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
    // The key's release in the frame's keys, in the same update whatever
    // the host's pace.
    if (code == G::MessageCode::UPDATE && g_updates == kHaltUpdate && isCase("halted"))
        G::s_keys->data()[G::GameKey::SOFT_RIGHT] = -1;
    GameScreen::handleGameScreen(msg);
    // A cinematic's bars, as the cinematic player starts them.
    if (code == G::MessageCode::CREATE && isCase("letterbox")) Cinematics::s_letterboxTime = 1;
    if (code == G::MessageCode::CREATE && isCase("fells")) {
        showNames();
        TravelStep::s_eventTimer = kNoEvent;
    }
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
