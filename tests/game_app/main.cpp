// The game program with a test screen in place of the splash: the real
// MIDlet and canvas run their frames, and the first screen they open loads
// the front end's data and paints the shell's widgets over the menu
// background: a menu of six items in four rows (so its arrows show), a text
// box and both soft keys (a text on the left, an icon on the right). Its
// input is the menu's (keys and taps). Takes the host options (--root,
// --headless, --script ...).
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

// The menu: the pause menu's six items in four rows of the main menu's
// panel, its last visible row selected, so that one step down scrolls it.
constexpr int32_t kMenuList = 4;
constexpr int32_t kMenuWidth = 280;
constexpr int32_t kMenuHeight = 410;
constexpr int32_t kRowHeight = 62;
constexpr int32_t kMenuRows = 4;
constexpr int32_t kSelected = 3;
constexpr int32_t kCentred = 3;
// The text box: a page of the guide book beside the menu.
constexpr int32_t kBoxText = 2184;
constexpr int32_t kBoxX = 552;
constexpr int32_t kBoxY = 250;
constexpr int32_t kBoxWidth = 160;
constexpr int32_t kBoxHeight = 200;
constexpr int32_t kBoxFont = 0;
constexpr int32_t kBoxPalette = 0;
constexpr int32_t kTopLeft = 20;
// The soft keys: OK as a text on the left, the back icon on the right.
constexpr int32_t kLeftText = 2057;
constexpr int32_t kRightIcon = 120;
constexpr int32_t kLeftArea = 1;
constexpr int32_t kRightArea = 2;

void createScreen(int32_t slot) {
    G::screenWord(slot, G::Screen::widget) = -1;
    G::screenWord(slot, G::Screen::widget2) = -1;
    if (!front_end_data::load("game test screen")) return;
    const int32_t menu = G::allocMenuWidget();
    G::createMenuWidget(menu, kMenuList, G::MenuStyle::VERTICAL, G::s_screenWidth / 2, G::s_screenHeight / 2,
                        kMenuWidth, kMenuHeight, kRowHeight, kCentred, kSelected, kMenuRows, 0xFFFF, 0);
    G::screenWord(slot, G::Screen::widget) = menu;
    const int32_t box = G::allocTextBox();
    G::setTextBox(box, kBoxText, kBoxX, kBoxY, kBoxWidth, kBoxHeight, kBoxFont, kBoxPalette);
    G::screenWord(slot, G::Screen::widget2) = box;
}

void activateScreen() {
    G::setSoftKeys(G::SOFT_KEY_NONE, kRightIcon);
    G::s_softKeyLeft = kLeftText;
}

void updateScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) return;
    // Testing the areas shows the left key and the pressed icons.
    G::isSoftKeyTapped(kLeftArea);
    G::isSoftKeyTapped(kRightArea);
    const int32_t menu = G::screenWord(slot, G::Screen::widget);
    if (menu >= 0) G::updateMenuWidget(menu);
    G::clearPointerRelease();
}

void paintScreen(int32_t slot) {
    G::drawMenuFrame();
    const int32_t menu = G::screenWord(slot, G::Screen::widget);
    if (menu >= 0) G::drawMenuWidget(menu, 0, 0, true);
    G::paintTextBox(G::screenWord(slot, G::Screen::widget2), kBoxPalette, 0, 0, kTopLeft);
    G::drawSoftKeys(0);
}

void handleTestScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE:
            createScreen(slot);
            break;
        case G::MessageCode::ACTIVATE:
            activateScreen();
            break;
        case G::MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case G::MessageCode::PAINT:
            paintScreen(slot);
            break;
        default:
            break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleTestScreen);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
