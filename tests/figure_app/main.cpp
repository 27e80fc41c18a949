// The game program with the inn yard (location 1) in place of the splash:
// the real MIDlet and canvas run their frames; the first screen loads the
// front end's data and the yard with its four travellers, keeps their
// cinematic and entities going in fixed 66 ms frames (so that a frame
// number always shows the same picture), paints the yard and pushes the
// figure choice over itself. Keys and taps go to the figure choice. Takes
// the host options (--root, --headless, --script ...).
#include <cstdint>

#include "game/journey/Cinematics.h"
#include "game/journey/Journey.h"
#include "game/journey/cObject.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "tests/support/FrontEndData.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;

constexpr int32_t kScene = 1;
constexpr int32_t kFrameMs = 66;
// The yard: the inn's plastered wall under its beam, the cobbles in front.
constexpr int32_t kWall = 0xC9B48A;
constexpr int32_t kBeam = 0x5A3D1E;
constexpr int32_t kBeamHeight = 14;
constexpr int32_t kGround = 0x8A7A62;
constexpr int32_t kGroundY = 300;
constexpr int32_t kCourse = 0x7A6A52;  // the lines between the cobble courses
constexpr int32_t kCourseStep = 24;

void createScreen(int32_t slot) {
    G::screenWord(slot, G::Screen::step) = 0;
    if (!front_end_data::load("figure test screen")) return;
    cObject::loadLocation(kScene);
    G::processSpriteRequests();
    if (getPendingException() != nullptr) DebugPrintf("figure test screen: loading scene %d failed", int(kScene));
}

void updateScreen(int32_t msg, int32_t slot) {
    G::s_frameTime = kFrameMs;
    // The figure choice goes over the yard once, in the first update.
    if (G::isInputFor(msg) && G::screenWord(slot, G::Screen::step) == 0) {
        G::screenWord(slot, G::Screen::step) = 1;
        G::postMessage(G::MessageCode::PUSH, G::allocScreen(G::ScreenType::FIGURE_CHOICE), 0);
    }
    if (G::s_cinematic != -1) Cinematics::updateCinematic();
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        cObject::update(e);
        cObject::animate(e);
    }
    G::clearPointerRelease();
}

void paintScreen() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    g->setColor(kWall);
    g->fillRect(0, 0, w, kGroundY);
    g->setColor(kBeam);
    g->fillRect(0, 0, w, kBeamHeight);
    g->setColor(kGround);
    g->fillRect(0, kGroundY, w, h - kGroundY);
    g->setColor(kCourse);
    for (int32_t y = kGroundY; y < h; y += kCourseStep) g->fillRect(0, y, w, 2);
    for (int32_t layer : {1, 0})
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) cObject::paint(e, layer);
}

void handleYardScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE: createScreen(slot); break;
        case G::MessageCode::UPDATE: updateScreen(msg, slot); break;
        case G::MessageCode::PAINT: paintScreen(); break;
        default: break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleYardScreen);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
