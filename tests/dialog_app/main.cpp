// The game program with a plain background screen in place of the splash:
// the real MIDlet and canvas run their frames, and the background loads the
// front end's data, then opens one dialog after another as each closes:
// the plain message box, the rolling message box, the leave question and
// the erase question (yes/no). Frames count a fixed 66 ms of game time (the
// frame clock the prompt blinks by, and the frame time the icon plays by),
// so that a frame number always shows the same picture. Takes the host
// options (--root, --headless, --script ...).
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

constexpr int32_t kFrameMs = 66;
constexpr int64_t kPromptShownAt = 0x200;  // a time in the half of the blink that shows the prompt
constexpr int32_t kPause = 3;  // frames between a dialog's close and the next one
constexpr int32_t kSky = 0x7D95A6;
constexpr int32_t kHill = 0x3B5B3F;
constexpr int32_t kFarHill = 0x2F4A45;

// The dialogs in order: a message box (text, style) or a question (text, list).
struct Dialog {
    bool question;
    int32_t text;
    int32_t styleOrList;
};
constexpr Dialog kDialogs[] = {
    {false, 8194, 0},  // fixed travel speed is on
    {false, 9700, 1},  // a page of the road's story, rolling
    {true, 2179, 3},   // leave?
    {true, 2180, 3},   // erase the saved journey?
};

int32_t g_frames = 0;          // game frames seen
int32_t g_next = 0;            // the dialog to open next
int32_t g_openAt = kPause;     // the frame it opens in

bool loadFrontEnd() {
    if (!front_end_data::load("dialog test screen")) return false;
    G::createSoftKeyPlayers();
    return true;
}

// The canvas's clock stands still, so the prompt's blink shows the same
// phase in every frame whatever the machine's load; frames are counted by
// this screen's updates and each lasts 66 ms.
int64_t gameClock() { return kPromptShownAt; }

void stepGameTime() {
    ++g_frames;
    G::s_frameTime = kFrameMs;
}

void updateScreen(int32_t msg) {
    stepGameTime();
    if (!G::isInputFor(msg) || g_frames < g_openAt || g_next >= int32_t(std::size(kDialogs))) return;
    const Dialog& d = kDialogs[g_next++];
    if (d.question)
        G::openMessageMenu(d.text, d.styleOrList);
    else
        G::openMessageBox(d.text, d.styleOrList);
}

void paintScreen(int32_t slot) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    g->setColor(kSky);
    g->fillRect(0, 0, w, h);
    g->setColor(kFarHill);
    g->fillRect(0, h - 180, w / 2, 180);
    g->setColor(kHill);
    g->fillRect(w / 3, h - 140, w - w / 3, 140);
    G::screenWord(slot, G::Screen::repaint) = 0;
}

void handleBackground(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE:
            loadFrontEnd();
            break;
        case G::MessageCode::ACTIVATE:
            // Back on top after a dialog closed: the next one after a pause.
            g_openAt = g_frames + kPause;
            break;
        case G::MessageCode::UPDATE:
            updateScreen(msg);
            break;
        case G::MessageCode::PAINT:
            paintScreen(slot);
            break;
        default:
            break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &handleBackground);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    G::s_clockHook = &gameClock;
    return runHostProgram(argc, argv, makeMidlet);
}
