// The game's MIDlet.
#include "game/shell/TvaleQLMR.h"

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Lcdui.h"
#include "runtime/StaticClass.h"

TvaleQLMRStatics TvaleQLMR_statics;
TV_STATIC_RUN(ClassId::TvaleQLMR, TvaleQLMR_statics, &TvaleQLMRStatics::s_instance, &TvaleQLMRStatics::s_game);

TvaleQLMR::TvaleQLMR() : javax_microedition_midlet_MIDlet(kClassId) { TvaleQLMR_statics.s_instance = this; }

// The first call creates and starts the game; later calls skip that part and only resume it.
void TvaleQLMR::startApp() {
    if (TvaleQLMR_statics.s_game == nullptr) {
        cGame* game = newObject<cGame>(this, javax_microedition_lcdui_Display::getDisplay(this));
        // s_game stays null on failure, so another startApp tries again.
        if (game == nullptr) {
            DebugPrintf("TvaleQLMR.startApp: no memory for the game canvas");
            return;
        }
        // Stored before start, so that code running on the game thread already finds the canvas.
        TvaleQLMR_statics.s_game = game;
        game->start();
    }
    cGame* game = TvaleQLMR_statics.s_game;
    // The pointer state is shared with input handling, so it is reset under the input lock.
    cGame::lockInput();
    cGame::resetPointer();
    cGame::unlockInput();
    game->resume();
    // The drawing target is re-selected while no frame runs; a frame that
    // runs sets both itself.
    bool idle = false;
    // Claims the paint flag only if no frame holds it, and does not wait otherwise.
    if (cGame::s_paintBusy.compare_exchange_strong(idle, true)) {
        game->sizeChanged(cGame::s_bufferWidth, cGame::s_bufferHeight);
        cGame::s_graphics =
            game->backBufferGraphics != nullptr ? game->backBufferGraphics : cGame::s_paintGraphics;
        cGame::s_paintBusy = false;
    }
}

void TvaleQLMR::pauseApp() {
    cGame::pauseGame();
    if (TvaleQLMR_statics.s_game == nullptr) return;
    cGame::lockInput();
    cGame::resetPointer();
    cGame::unlockInput();
}

void TvaleQLMR::destroyApp(bool) {
    // Only signals the end through s_runState; the canvas is not freed here.
    if (TvaleQLMR_statics.s_game != nullptr) cGame::s_runState = -1;
}
