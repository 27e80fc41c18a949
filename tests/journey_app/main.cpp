// The game program with a scene screen in place of the splash: the real
// MIDlet and canvas run their frames, and the first screen they open loads
// location 22 (the burrow: its tile map, entities and cinematics) and plays
// its first cinematic. Each frame is a fixed 66 ms, so that a frame number
// always shows the same picture: the cinematic advances, then every listed
// entity is updated and animated; the paint draws the sky, the tile layer
// and the entities' layers 1 and 0. Takes the host options (--root,
// --headless, --script ...).
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Journey.h"
#include "game/journey/cObject.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"

namespace {

using G = cGame;

constexpr int32_t kScene = 22;
constexpr int32_t kCinematic = 0;
constexpr int32_t kFrameMs = 66;
constexpr int32_t kTileSlot = 120;
constexpr int32_t kTileLayer = 0;
constexpr int32_t kNoTile = 255;
constexpr int32_t kSky = 0x9CC4E4;

void createScreen() {
    // The tile bank first: the location's tile layer takes its tile size.
    G::requestSprite(kTileSlot, G::SPRITE_REQ_LOAD, 0, 1);
    G::processSpriteRequests();
    cObject::loadLocation(kScene);
    G::processSpriteRequests();
    if (getPendingException() != nullptr) {
        DebugPrintf("scene test screen: loading scene %d failed", int(kScene));
        return;
    }
    Cinematics::startCinematic(kCinematic);
}

void updateScreen() {
    G::s_frameTime = kFrameMs;
    Cinematics::updateCinematic();
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        cObject::update(e);
        cObject::animate(e);
    }
}

// The cells of the tile layer the view shows, at the layer's origin.
void paintTiles(javax_microedition_lcdui_Graphics* g) {
    ASprite* tiles = G::spriteAt(kTileSlot);
    IntArray* p = TNLibPlayer::layerParams(kTileLayer);
    if (tiles == nullptr || p == nullptr) return;
    const int32_t tw = tiles->getFrameWidth(0), th = tiles->getFrameHeight(0);
    if (tw <= 0 || th <= 0) return;
    const int32_t* w = p->data();
    const int32_t ox = w[TNLibPlayer::kLayerOriginX], oy = w[TNLibPlayer::kLayerOriginY];
    for (int32_t row = 0; row < w[TNLibPlayer::kLayerTilesHigh]; ++row) {
        const int32_t y = row * th - oy;
        if (y + th <= 0 || y >= G::s_screenHeight) continue;
        for (int32_t column = 0; column < w[TNLibPlayer::kLayerTilesWide]; ++column) {
            const int32_t x = column * tw - ox;
            if (x + tw <= 0 || x >= G::s_screenWidth) continue;
            const int32_t tile = TNLibPlayer::getLayerTile(kTileLayer, column, row);
            if (tile != kNoTile) tiles->paintFrame(g, tile, x, y, 0, 0, 0);
        }
    }
}

void paintScreen() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    g->setColor(kSky);
    g->fillRect(0, 0, G::s_screenWidth, G::s_screenHeight);
    paintTiles(g);
    for (int32_t layer : {1, 0})
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) cObject::paint(e, layer);
}

void handleSceneScreen(int32_t msg) {
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE: createScreen(); break;
        case G::MessageCode::UPDATE: updateScreen(); break;
        case G::MessageCode::PAINT: paintScreen(); break;
        default: break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleSceneScreen);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
