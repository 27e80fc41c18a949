// tarnvale: the game. The host options (--help lists them) prepare the
// device, then the platform runs the game's MIDlet.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "game/journey/Journey.h"
#include "game/minigames/Minigames.h"
#include "game/online/HttpTransport.h"
#include "game/online/Leaderboard.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/online/PomarqModule.h"
#include "game/online/PromotionScreen.h"
#include "game/screens/Screens.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/shell/FrameStats.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Object.h"
#include "runtime/SafeRegion.h"

namespace {

// The longest the game thread waits for another thread's answer under the
// counted clock (beyond the network's own time-outs).
constexpr auto kSettleLimit = std::chrono::seconds(40);

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<TvaleQLMR>(); }

// With the counted clock, work handed to another thread settles within the
// frame that waits for it, so that a scripted run meets the same pages at
// the same frames.
template <class Done>
void settle(Done done) {
    if (hostFrameMs() == 0) return;
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    while (!done() && std::chrono::steady_clock::now() < until) {
        SafeRegion region;  // a collection may run meanwhile
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// An online exchange under way.
void settleExchange(Netlore* client) {
    if (client == nullptr || client->transport == nullptr) return;
    settle([client] { return !client->transport->isBusy(); });
}

// A promotion link the worker is opening.
void settleLink() {
    settle([] { return PomarqModule::linkSettled(); });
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
    registerMinigames();
    registerScreens();
    registerLeaderboard();
    registerPromotion();
    cGame::s_clockHook = &hostClockMs;
    OnlineScreen::s_settleHook = settleExchange;
    PomarqModule::s_settleHook = settleLink;
    frame_stats::setKinds(topScreenType, screenTypeName);
    return runHostProgram(argc, argv, makeMidlet);
}
