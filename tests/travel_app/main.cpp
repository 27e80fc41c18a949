// The game program with a travel screen in place of the splash: the real
// MIDlet and canvas run their frames, and the first screen loads what the
// main game screen loads for scene 0 (the game data, the travel view's
// sprites, the scene's entities), sets up a journey under way and shows the
// travel view. Each frame is a fixed 66 ms and the party moves a fixed
// distance, so that a frame number always shows the same picture; the paint
// is the main game screen's: the sky, the entities' layer 1, the weather,
// layer 0, then the travel strip and the status panel.
// TV_TRAVEL_VARIANT picks the look: "day" (the default), "night" or "rain".
// Takes the host options (--root, --headless, --script ...).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/TNLibPlayer.h"
#include "game/journey/GameScreen.h"
#include "game/journey/Journey.h"
#include "game/shell/Panels.h"
#include "game/journey/SceneActors.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "tests/support/FrontEndData.h"
#include "log/DebugPrintf.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/java/Random.h"
#include "runtime/StaticClass.h"

namespace {

using G = cGame;
using GS = cGame::GameState;

constexpr int32_t kScene = 0;
constexpr int32_t kLocation = 3;
constexpr int32_t kFrameMs = 66;
constexpr int32_t kStepPerFrame = 40;  // 8.8 distance units
constexpr int32_t kHudPlayers = 41;
constexpr int32_t kSkyRows = 240;
constexpr int64_t kSeed = 23;

void setWord(int32_t i, int32_t v) { G::s_gameState->data()[i] = v; }

TNLibPlayer* hud(int32_t i) { return static_cast<TNLibPlayer*>(G::s_hudPlayers->data()[i]); }

// A journey some days out, a third of the way along the leg to the ford.
void demoState(const char* variant) {
    setWord(GS::PACE, 1);
    setWord(GS::START_DAY, 130);
    setWord(GS::DAYS_ELAPSED, 19);
    setWord(GS::STOCK, 98 << 8);
    setWord(GS::STOCK_SHOWN, 98 << 8);
    setWord(GS::TRAVEL_RESERVE, 40 << 8);
    setWord(GS::LEG_DISTANCE, 28 << 8);
    setWord(GS::MONEY, 245);
    setWord(GS::CONDITION, 120 << 8);
    setWord(GS::CHANCE_LEVEL, 4 << 8);
    setWord(GS::STOCK_CAP_LEVEL, 1);
    setWord(GS::RESERVE_CAP_LEVEL, 0);
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
    setWord(GS::NIGHT, std::strcmp(variant, "night") == 0 ? 1 : 0);
    G::snapshotStatus();
    if (std::strcmp(variant, "rain") == 0) Sky::setWeather(1);
}

// The players the game screen makes: the status icons and the gauge fills
// by how full they are.
void hudPlayers() {
    G::s_hudPlayers = newObjectArray(kHudPlayers);
    for (int32_t i = 0; i < kHudPlayers; ++i) G::s_hudPlayers->data()[i] = newObject<TNLibPlayer>();
    struct Icon {
        int32_t player, anim, x, y;
    } icons[] = {{4, 75, 345, 120}, {5, 69, 100, 34}, {6, 72, 545, 34}, {8, 75, 180, 72}, {7, 75, 465, 72}};
    for (const Icon& i : icons) G::setPlayer(hud(i.player), G::SPRITE_UI, i.anim, i.x, i.y);
    auto band = [](int32_t word, int32_t level) {
        const int32_t fill = (G::gameStateWord(word) >> 8) * 100 / ((level + 3) * 50);
        return (fill - 2) / 33;
    };
    const int32_t stockLevel = G::gameStateWord(GS::STOCK_CAP_LEVEL);
    const int32_t reserveLevel = G::gameStateWord(GS::RESERVE_CAP_LEVEL);
    G::setPlayer(hud(2), G::SPRITE_UI, (13 - band(GS::STOCK_SHOWN, stockLevel)) * 3 + stockLevel, 0, 0);
    G::setPlayer(hud(3), G::SPRITE_UI, (17 - band(GS::TRAVEL_RESERVE, reserveLevel)) * 3 + reserveLevel, 0, 0);
}

// The front end's data (fonts, texts, item lists), then the game screen's
// loading steps.
bool load() {
    if (!front_end_data::load("travel test screen")) return false;
    for (G::s_loadStep = 0; G::s_loadStep < G::LOAD_STEPS_GAME; ++G::s_loadStep) {
        if (G::loadGameStep(kScene) == G::LOAD_STEP_FAILED || getPendingException() != nullptr) {
            DebugPrintf("travel test screen: loading step %d failed: %s", int(G::s_loadStep), G::s_loadProblem);
            return false;
        }
    }
    return true;
}

void createScreen() {
    // The location first: the scene takes its scenery from the leg table.
    setWord(GS::CURRENT_LOCATION, kLocation);
    if (!load()) return;
    // The background ring and the weather draw from the shared generator.
    G::s_random->setSeed(kSeed);
    const char* variant = std::getenv("TV_TRAVEL_VARIANT");
    demoState(variant != nullptr ? variant : "day");
    hudPlayers();
    Panels::initPanels();
    // The conversation's frames and the HUD menu out of view, as the game
    // screen starts them; the condition and chance plaques in view, as a
    // script shows them.
    const struct {
        int32_t panel, offset;
    } panels[] = {{3, 170}, {4, -170}, {6, 170}, {7, 0}, {8, 0}};
    for (const auto& p : panels) Panels::panel(p.panel)->data()[Panels::OFFSET] = p.offset;
    // The pace bar, its choice following the pace.
    const int32_t menu = G::allocMenuWidget();
    if (menu >= 0) {
        G::createMenuWidget(menu, GameScreen::PACE_LIST, G::MenuStyle::HORIZONTAL | G::MenuStyle::NO_WRAP,
                            UIMENU::s_bottomMenuX, 480, 440, 88, 88, 3, 3 - G::gameStateWord(GS::PACE),
                            GameScreen::PACE_ITEMS, 0xFFFF, 0);
        G::screenWord(G::s_topScreen, G::Screen::widget) = menu;
    }
    SceneActors::initScene();
    Sky::scrollBackgroundLayers(1);
    Sky::applyTimeOfDay();
}

void updateScreen() {
    G::s_frameTime = kFrameMs;
    setWord(GS::LEG_DISTANCE, G::gameStateWord(GS::LEG_DISTANCE) + kStepPerFrame);
    Sky::scrollBackgroundLayers(kStepPerFrame);
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        cObject::update(e);
        cObject::animate(e);
    }
    Sky::updateWeather();
}

void paintScreen(int32_t msg) {
    if (G::s_graphics == nullptr) return;
    // The paint advances players too: a frame without an update (the first)
    // must not take the clock's time either.
    G::s_frameTime = kFrameMs;
    G::fillGradient(0, 0, G::s_screenWidth, kSkyRows, Sky::s_skyColorTop, Sky::s_skyColorBottom);
    G::setClip(G::s_graphics, 0, 0, G::s_screenWidth, G::s_screenHeight);
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) cObject::paint(e, 1);
    Sky::paintWeather();
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) cObject::paint(e, 0);
    GameScreen::paintGameScreen(msg);
}

void handleTravelScreen(int32_t msg) {
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE: createScreen(); break;
        case G::MessageCode::UPDATE: updateScreen(); break;
        case G::MessageCode::PAINT: paintScreen(msg); break;
        default: break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleTravelScreen);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
