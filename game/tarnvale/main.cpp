// tarnvale: the game. The host options (--help lists them) prepare the
// device, then the platform runs the game's MIDlet.
#include <chrono>
#include <thread>

#include "game/journey/Journey.h"
#include "game/minigames/Minigames.h"
#include "game/online/HttpTransport.h"
#include "game/online/Leaderboard.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/online/PromotionScreen.h"
#include "game/screens/Screens.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Object.h"
#include "runtime/SafeRegion.h"

namespace {

// The longest an online exchange is awaited under the counted clock (beyond
// the network's own time-outs).
constexpr auto kSettleLimit = std::chrono::seconds(40);

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<TvaleQLMR>(); }

// With the counted clock an online exchange settles within the frame that
// polls it, so that a scripted run meets the same pages at the same frames.
void settleExchange(Netlore* client) {
    if (hostFrameMs() == 0 || client == nullptr || client->transport == nullptr) return;
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    while (client->transport->isBusy() && std::chrono::steady_clock::now() < until) {
        SafeRegion region;  // a collection may run meanwhile
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    return runHostProgram(argc, argv, makeMidlet);
}
