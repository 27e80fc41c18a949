// The game program with the menus: the real MIDlet and canvas run their
// frames; a start screen in place of the splash loads the front end's data,
// reads the options from the save record and opens the main menu. In place
// of the loading screen a stand-in opens its target at once, and the game
// screen is a plain background that saves a journey as the game would and
// pushes the pause menu over itself. Frames are a fixed 66 ms. Takes the
// host options (--root, --headless, --script ...).
#include <cstdint>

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
using Screen = cGame::Screen;
using MessageCode = cGame::MessageCode;

constexpr int32_t kFrameMs = 66;
constexpr int32_t kBackground = 0x4A6B58;  // the plain game screen
constexpr int32_t kDone = 1;               // Screen.word11: the one-time step was taken

void open(int32_t type, int32_t code) {
    const int32_t slot = G::allocScreen(type);
    if (slot >= 0) G::postMessage(code, slot, code == MessageCode::OPEN ? -1 : 0);
}

// In place of the splash: the data, the saved options, then the main menu.
void handleStartScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE:
            if (!front_end_data::load("menus test program")) return;
            G::readSave();
            G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::LOAD);
            break;
        case MessageCode::UPDATE:
            G::s_frameTime = kFrameMs;
            if (G::isInputFor(msg) && G::screenWord(slot, Screen::word11) != kDone) {
                G::screenWord(slot, Screen::word11) = kDone;
                open(G::ScreenType::MAIN_MENU, MessageCode::OPEN);
            }
            break;
        default:
            break;
    }
}

// In place of the loading screen: opens its target at once.
void handleLoadingStandIn(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    if (G::messageWord(msg, G::Message::code) == MessageCode::UPDATE && G::isInputFor(msg))
        G::postMessage(MessageCode::OPEN, G::screenWord(slot, Screen::arg), -1);
}

// The game screen: a plain background; it saves the journey and pushes the
// pause menu in its first update on top.
void handlePlainGameScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::UPDATE:
            G::s_frameTime = kFrameMs;
            if (G::isInputFor(msg) && G::screenWord(slot, Screen::word11) != kDone) {
                G::screenWord(slot, Screen::word11) = kDone;
                G::s_options |= G::OptionBit::SAVED_GAME;
                G::saveAllSections();
                G::writeSave();
                open(G::ScreenType::PAUSE_MENU, MessageCode::PUSH);
            }
            break;
        case MessageCode::PAINT:
            if (javax_microedition_lcdui_Graphics* g = G::s_graphics) {
                g->setColor(kBackground);
                g->fillRect(0, 0, G::s_screenWidth, G::s_screenHeight);
            }
            break;
        default:
            break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleStartScreen);
    G::setScreenHandler(G::ScreenType::LOADING, &handleLoadingStandIn);
    G::setScreenHandler(G::ScreenType::GAME, &handlePlainGameScreen);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
