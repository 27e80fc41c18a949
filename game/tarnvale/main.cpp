// tarnvale: the game. The host options (--help lists them) prepare the
// device, then the platform runs the game's MIDlet.
#include <cstdint>
#include <string>

#include "game/journey/Journey.h"
#include "game/online/PromotionScreen.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/shell/FrameStats.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Object.h"
#include "runtime/java/System.h"
#include "wince/wince_window.h"

namespace {

// Where the counted clock of --frame-ms starts.
constexpr int64_t kFrameClockStart = 1000000;

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<TvaleQLMR>(); }

// The game's clock: the real one, or with --frame-ms the frames shown so far.
int64_t gameClock() {
    const unsigned step = hostFrameMs();
    if (step == 0) return java_lang_System::currentTimeMillis();
    hostFrameGate();
    return kFrameClockStart + int64_t(step) * int64_t(WinceHostPresentCount());
}

// --frame-stats files each frame under the top screen's type.
int32_t topScreenType() {
    const int32_t top = cGame::s_topScreen;
    return top >= 0 ? cGame::screenWord(top, cGame::Screen::type) : -1;
}

std::string screenTypeName(int32_t type) {
    using T = cGame::ScreenType;
    switch (type) {
        case -1: return "no screen";
        case T::EXIT: return "exit";
        case T::SPLASH: return "splash";
        case T::ONLINE_PROMPT: return "online question";
        case T::SOUND_PROMPT: return "sound question";
        case T::LOADING: return "loading";
        case T::MAIN_MENU: return "main menu";
        case T::NEW_GAME: return "new game";
        case T::OPTIONS: return "options";
        case T::PAGED_TEXT: return "paged text";
        case T::STATUS_PAGES: return "status pages";
        case T::GAME: return "travel (game screen)";
        case T::MESSAGE_BOX: return "message box";
        case T::CONVERSATION: return "conversation";
        case T::FIGURE_CHOICE: return "figure choice";
        case T::CINEMATIC_SHOW: return "cinematic show";
        case T::STATUS_SUMMARY: return "status summary";
        case T::ONLINE: return "online";
        case T::PAUSE_MENU: return "pause menu";
        case T::PROMOTION: return "promotion";
        case T::MESSAGE_MENU: return "message menu";
        case T::ITEM_CATALOGUE: return "item catalogue";
        case T::JOURNAL: return "journal";
        case T::MINIGAME_MENU: return "minigame menu";
        default: return cGame::isMinigameScreen(type) ? "minigame" : "screen";
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    registerPromotion();
    cGame::s_clockHook = gameClock;
    frame_stats::setKinds(topScreenType, screenTypeName);
    return runHostProgram(argc, argv, makeMidlet);
}
