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
// with effect icons), summary, pages-N (the status pages on page N), and the
// journal: journal-map (the route map as it opens), journal-map-west and
// journal-map-north (panned with a held key, then snapped), journal-map-detail
// (a marker's detail), journal-pick (map mode 1 over list 74, one step down),
// journal-objectives (one step right), journal-diary, journal-status,
// journal-collection and journal-collection-detail. A journal view's journey
// has reached Millbeck with its diary written, its objectives open and met,
// and a few things bought.
// Takes the host options (--root, --headless, --script ...).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/journey/GameScreen.h"
#include "game/journey/Journey.h"
#include "game/screens/ItemCatalogue.h"
#include "game/screens/Journal.h"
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
constexpr int32_t kPickList = 74;  // the demo's list of places for map mode 1

struct View {
    const char* name;
    int32_t type;
    int32_t widget;
    int32_t rights;  // RIGHT presses once the view is open
    int32_t holdAfter;  // updates after the push, then everything holds
    int32_t page = -1;  // the journal's page, -1 not the journal
    int32_t mapMode = 0;
    // A key script from the third update after the push, a character an
    // update: L R U D F press left, right, up, down, fire; lower case
    // releases it; '.' does nothing.
    const char* keys = "";
};
constexpr View kViews[] = {
    {"catalogue", Type::ITEM_CATALOGUE, 0, 0, 8},
    {"catalogue-blink", Type::ITEM_CATALOGUE, 0, 0, 12},
    {"catalogue-effects", Type::ITEM_CATALOGUE, 0, 3, 14},
    {"summary", Type::STATUS_SUMMARY, 0, 0, 12},
    {"journal-map", Type::JOURNAL, 0, 0, 12, Journal::PAGE_MAP},
    {"journal-map-west", Type::JOURNAL, 0, 0, 24, Journal::PAGE_MAP, 0, "LLLLLLLLLLLLl"},
    {"journal-map-north", Type::JOURNAL, 0, 0, 20, Journal::PAGE_MAP, 0, "UUUUUUUu"},
    {"journal-map-detail", Type::JOURNAL, 0, 0, 12, Journal::PAGE_MAP, 0, "Ff"},
    {"journal-pick", Type::JOURNAL, kPickList, 0, 12, Journal::PAGE_MAP, Journal::MODE_PICK, "DdDd"},
    {"journal-objectives", Type::JOURNAL, 0, 0, 12, Journal::PAGE_OBJECTIVES, 0, "Rr"},
    {"journal-diary", Type::JOURNAL, 0, 0, 12, Journal::PAGE_DIARY},
    {"journal-status", Type::JOURNAL, 0, 0, 12, Journal::PAGE_STATUS},
    {"journal-collection", Type::JOURNAL, 0, 0, 12, Journal::PAGE_COLLECTION, 0, "Rr"},
    {"journal-collection-detail", Type::JOURNAL, 0, 0, 12, Journal::PAGE_COLLECTION, 0, "Ff"},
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

// A diary record of the journey's, written at a place on a day.
void diary(int32_t location, int32_t script, int32_t day, int32_t textId) {
    auto* records = static_cast<ObjectArray*>(G::s_journal->data()[location]);
    int16_t* r = static_cast<ShortArray*>(records->data()[0])->data();
    r[1] = int16_t(script);
    r[2] = int16_t(day);
    r[4] = int16_t(textId);
}

// What the journey to Millbeck has left in the journal: the places
// reached, the diary, two objectives open and one met, things bought.
void journalState() {
    setWord(GS::LEG_DISTANCE, 50 << 8);
    for (int32_t l = 0; l < kMillbeck; ++l) G::s_visited->data()[l] = 1;
    diary(1, 11, 4, 6210);
    diary(2, 12, 8, 6212);
    diary(3, 13, 11, 6214);
    diary(4, 14, 14, 6217);
    auto objective = [](int32_t o) -> int16_t& { return static_cast<ShortArray*>(G::s_objectives->data()[o])->data()[0]; };
    objective(0) = 3;
    objective(1) = 1;
    objective(2) = 1;
    setWord(GS::ITEMS_A, 1 << 3 | 1 << 7);
    setWord(GS::ITEMS_B, 1 << 0 | 1 << 2);
    setWord(GS::ITEMS_C, 1 << 0 | 1 << 3 | 1 << 8);
}

void startJourney() {
    if (!front_end_data::load("screens test")) return;
    G::s_random->setSeed(kSeed);
    G::initNewGameState();
    journeyState();
    if (g_view.page >= 0) journalState();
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
    if (g_view.page >= 0) {
        Journal::setPage(g_view.page, g_view.mapMode);
        G::screenWord(slot, G::Screen::widget2) = g_view.widget;
    } else {
        G::screenWord(slot, G::Screen::widget) = g_view.widget;
    }
    G::postMessage(Code::PUSH, slot, 0);
}

void pressScripted(char c) {
    static constexpr struct {
        char key;
        int32_t code;
    } kKeys[] = {{'L', 52}, {'R', 54}, {'U', 50}, {'D', 56}, {'F', 53}};
    for (const auto& k : kKeys) {
        if (c == k.key) G::pressKey(k.code);
        if (c == k.key + ('a' - 'A')) G::releaseKey(k.code);
    }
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
    if (step >= 0 && step < int32_t(std::strlen(g_view.keys))) pressScripted(g_view.keys[step]);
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
    G::setScreenHandler(Type::JOURNAL, &holding<Journal::handleJournalScreen>);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) { return runHostProgram(argc, argv, makeMidlet); }
