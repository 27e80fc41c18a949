// The game program with a stand-in first screen and main menu, to show the
// loading screen and the start-up questions in fixed 66 ms frames (so that
// a frame number always shows the same picture): the first screen loads
// what the splash loads, seeds the shared random generator and opens the
// loading screen for the main menu; the stand-in main menu, reached by a
// tap, opens the loading screen for the online question the first time it
// is reached, as the splash would. The frame clock the loading screen
// blinks its prompt by counts the frames. Takes the host options (--root,
// --headless, --script ...).
#include <cstdint>

#include "game/journey/Journey.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/shell/HostOptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"

namespace {

using G = cGame;

constexpr int32_t kFrameMs = 66;
constexpr int64_t kSeed = 7;
constexpr int32_t kStandInColour = 0x1B2A44;

int64_t g_frames = 0;
int32_t g_menuVisits = 0;

// Every message in a fixed frame: the frame time and the frame clock.
template <G::ScreenHandler handler>
void inFixedFrames(int32_t msg) {
    if (G::messageWord(msg, G::Message::code) == G::MessageCode::UPDATE && G::isInputFor(msg)) ++g_frames;
    G::s_frameTime = kFrameMs;
    G::s_frameClock = g_frames * kFrameMs;
    handler(msg);
}

void openLoadingFor(int32_t type) {
    const int32_t loading = G::allocScreen(G::ScreenType::LOADING);
    G::postMessage(G::MessageCode::OPEN, loading, G::allocScreen(type));
}

void paintStandIn() {
    if (javax_microedition_lcdui_Graphics* g = G::s_graphics) {
        g->setColor(kStandInColour);
        g->fillRect(0, 0, G::s_screenWidth, G::s_screenHeight);
    }
}

void handleFirstScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE: {
            G::loadFonts();
            String* texts = getStringConstant(G::PACK_TEXTS);
            G::loadTextPack(texts, 1);
            for (int32_t entry = 2; entry <= 4; ++entry) G::reloadTextPack(texts, entry);
            G::s_random = newObject<java_util_Random>(kSeed);
            break;
        }
        case G::MessageCode::UPDATE:
            if (G::isInputFor(msg) && G::screenWord(slot, G::Screen::step)++ == 0)
                openLoadingFor(G::ScreenType::MAIN_MENU);
            break;
        case G::MessageCode::PAINT:
            paintStandIn();
            break;
        default:
            break;
    }
}

void handleStandInMenu(int32_t msg) {
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE:
            ++g_menuVisits;
            break;
        case G::MessageCode::UPDATE:
            if (G::isInputFor(msg) && g_menuVisits == 1) {
                ++g_menuVisits;
                openLoadingFor(G::ScreenType::ONLINE_PROMPT);
            }
            G::clearPointerRelease();
            break;
        case G::MessageCode::PAINT:
            paintStandIn();
            break;
        default:
            break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::setScreenHandler(G::ScreenType::SPLASH, &inFixedFrames<&handleFirstScreen>);
    G::setScreenHandler(G::ScreenType::MAIN_MENU, &inFixedFrames<&handleStandInMenu>);
    G::setScreenHandler(G::ScreenType::LOADING, &inFixedFrames<&G::handleLoadingScreen>);
    G::setScreenHandler(G::ScreenType::ONLINE_PROMPT, &inFixedFrames<&G::handleOnlinePromptScreen>);
    G::setScreenHandler(G::ScreenType::SOUND_PROMPT, &inFixedFrames<&G::handleSoundPromptScreen>);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
