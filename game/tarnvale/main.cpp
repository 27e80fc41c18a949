// tarnvale: the game. The host options (--help lists them) prepare the
// device, then the platform runs the game's MIDlet.
#include <cstdint>

#include "game/journey/Journey.h"
#include "game/minigames/Minigames.h"
#include "game/online/PromotionScreen.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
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

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    registerMinigames();
    registerPromotion();
    cGame::s_clockHook = gameClock;
    return runHostProgram(argc, argv, makeMidlet);
}
