// tarnvale: the game. The host options (--help lists them) prepare the
// device, then the platform runs the game's MIDlet.
#include "game/journey/Journey.h"
#include "game/online/PromotionScreen.h"
#include "game/screens/Screens.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Object.h"

namespace {

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<TvaleQLMR>(); }

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    registerScreens();
    registerPromotion();
    cGame::s_clockHook = &hostClockMs;
    return runHostProgram(argc, argv, makeMidlet);
}
