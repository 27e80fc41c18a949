// The game program with the HUD's screens over a journey's game screen: the
// real MIDlet and canvas run their frames; the first screen loads the front
// end's and the game screen's data, sets up a journey under way at Millbeck
// and opens the travel view, whose updates only move the panels and play
// out the status changes (no travel, no scripts). Once it has opened from
// black the screen that TV_SCREENS_VIEW names is pushed over it, and the keys it asks
// for are pressed through the canvas's key handler, one a frame. Each frame
// is a fixed 66 ms of the game's clock; at the view's last update every
// screen stops updating and painting, so a screenshot after that shows the
// same picture whenever the host takes it.
//
// TV_SCREENS_VIEW: catalogue, catalogue-blink (the same, four frames later:
// the refill gauge shows the fill after buying instead of the fill now), catalogue-effects (an item
// with effect icons), summary, pages-N (the status pages on page N).
// Takes the host options (--root, --headless, --script ...).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/journey/GameScreen.h"
#include "game/journey/Journey.h"
#include "game/screens/ItemCatalogue.h"
#include "game/screens/Screens.h"
#include "game/screens/StatusPages.h"
#include "game/screens/StatusSummary.h"
#include "game/shell/Panels.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Random.h"
#include "tests/support/FrontEndData.h"

namespace {

using G = cGame;
using GS = cGame::GameState;
using Type = cGame::ScreenType;
using Code = cGame::MessageCode;

constexpr int32_t kFrameMs = 66;
constexpr int64_t kSeed = 5;
constexpr int32_t kMillbeck = 4;  // the route location and its market's place list
constexpr int32_t kPushAt = 20;   // the game screen's update that pushes the view
constexpr int32_t kRightKey = 54; // the key code of '6', RIGHT

struct View {
    const char* name;
    int32_t type;
    int32_t widget;
    int32_t rights;  // RIGHT presses once the view is open
    int32_t holdAfter;  // updates after the push, then everything holds
};
constexpr View kViews[] = {
    {"catalogue", Type::ITEM_CATALOGUE, 0, 0, 8},
    {"catalogue-blink", Type::ITEM_CATALOGUE, 0, 0, 12},
    {"catalogue-effects", Type::ITEM_CATALOGUE, 0, 3, 14},
    {"summary", Type::STATUS_SUMMARY, 0, 0, 12},
};

View g_view = kViews[0];
int64_t g_clock = 1000000;
int32_t g_updates = 0;
bool g_held = false;

int64_t fixedClock() { return g_clock; }

void setWord(int32_t w, int32_t v) { G::s_gameState->data()[w] = v; }

View chosenView() {
    const char* name = std::getenv("TV_SCREENS_VIEW");
    if (name == nullptr) return kViews[0];
    for (const View& v : kViews)
        if (std::strcmp(name, v.name) == 0) return v;
    if (std::strncmp(name, "pages-", 6) == 0) {
        const int32_t page = std::atoi(name + 6);
        return {name, Type::STATUS_PAGES, 0, page, 3 + 2 * page + 8};
    }
    DebugPrintf("screens test: no view %s; the catalogue shows", name);
    return kViews[0];
}


// A journey some days out, arrived at Millbeck with half its food left.
void journeyState() {
    setWord(GS::CURRENT_LOCATION, kMillbeck);
    setWord(GS::CATALOGUE_PLACE, kMillbeck);
    setWord(GS::DAYS_ELAPSED, 14);
    setWord(GS::DISTANCE_DONE, 210);
    setWord(GS::LEG_DAYS, 2);
    setWord(GS::MONEY, 102);
    setWord(GS::STOCK, 80 << 8);
    setWord(GS::STOCK_SHOWN, 80 << 8);
    setWord(GS::TRAVEL_RESERVE, 95 << 8);
    setWord(GS::CONDITION, 118 << 8);
    setWord(GS::CHANCE_LEVEL, 4 << 8);
    setWord(GS::CONSUMPTION_RATE, 1);
    setWord(GS::MEMBER_STATE + 4, 2);
    G::snapshotStatus();
    // The first visit's help has been read.
    if (ObjectArray* o = G::s_objectives)
        static_cast<ShortArray*>(o->data()[ItemCatalogue::HELP_OBJECTIVE])->data()[0] = 3;
}

void startJourney() {
    if (!front_end_data::load("screens test")) return;
    G::s_random->setSeed(kSeed);
    G::initNewGameState();
    journeyState();
    for (G::s_loadStep = 0; G::s_loadStep < G::LOAD_STEPS_GAME; ++G::s_loadStep) {
        if (G::loadGameStep(0) == G::LOAD_STEP_FAILED || getPendingException() != nullptr) {
            DebugPrintf("screens test: game loading step %d failed: %s", int(G::s_loadStep), G::s_loadProblem);
            return;
        }
    }
    const int32_t slot = G::allocScreen(Type::GAME);
    if (slot >= 0) G::postMessage(Code::OPEN, slot, 0);
}

void handleFirstScreen(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == Code::CREATE) startJourney();
}

void pushView() {
    const int32_t slot = G::allocScreen(g_view.type);
    if (slot < 0) return;
    G::screenWord(slot, G::Screen::widget) = g_view.widget;
    G::postMessage(Code::PUSH, slot, 0);
}

// The game screen's update without travel or scripts: it repaints every
// frame on top and with the screen above it, the panels move and the status
// changes play out; the view's keys are pressed and released.
void updateStandIn(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    const int32_t above = G::screenWord(slot, G::Screen::child);
    if (G::isInputFor(msg) ||
        (above >= 0 && above < G::SCREEN_SLOTS && G::screenWord(above, G::Screen::repaint) == G::REPAINT_ALL))
        G::screenWord(slot, G::Screen::repaint) = G::REPAINT_ALL;
    for (int32_t w = GS::DAYS_ELAPSED; w <= GS::CHANCE_LEVEL; ++w) Panels::updateHudStatus(w, 1);
    for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) Panels::updatePanels(p);
    if (g_updates == kPushAt) pushView();
    const int32_t step = g_updates - kPushAt - 3;
    if (step >= 0 && step < 2 * g_view.rights) {
        if (step % 2 == 0)
            G::pressKey(kRightKey);
        else
            G::releaseKey(kRightKey);
    }
    g_clock += kFrameMs;
    if (++g_updates > kPushAt + g_view.holdAfter) g_held = true;
}

// Every screen of the stack, held once the view's time has come.
template <void (*Handler)(int32_t)>
void holding(int32_t msg) {
    const int32_t code = G::messageWord(msg, G::Message::code);
    if (g_held && (code == Code::UPDATE || code == Code::PAINT)) return;
    if (code == Code::UPDATE || code == Code::PAINT) G::s_frameTime = kFrameMs;
    Handler(msg);
}

void handleGame(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == Code::UPDATE)
        updateStandIn(msg);
    else
        GameScreen::handleGameScreen(msg);
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    registerJourney();
    registerScreens();
    g_view = chosenView();
    G::s_clockHook = &fixedClock;
    G::setScreenHandler(Type::SPLASH, &handleFirstScreen);
    G::setScreenHandler(Type::GAME, &holding<handleGame>);
    G::setScreenHandler(Type::ITEM_CATALOGUE, &holding<ItemCatalogue::handleItemCatalogueScreen>);
    G::setScreenHandler(Type::STATUS_SUMMARY, &holding<StatusSummary::handleStatusSummaryScreen>);
    G::setScreenHandler(Type::STATUS_PAGES, &holding<StatusPages::handleStatusPagesScreen>);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) { return runHostProgram(argc, argv, makeMidlet); }
