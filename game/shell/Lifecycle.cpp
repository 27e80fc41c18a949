// The game MIDlet's canvas: construction, the game thread's loop, pause,
// resume, the interruption step and exit.
#include "game/shell/cGame.h"

cGame::cGame(javax_microedition_midlet_MIDlet*, javax_microedition_lcdui_Display*)
    : javax_microedition_lcdui_Canvas(kClassId) {}
void* cGame::getInterface(int32_t) { return nullptr; }
void cGame::init() {}
void cGame::start() {}
void cGame::run() {}
void cGame::showNotify() {}
void cGame::hideNotify() {}
void cGame::resume() {}
void cGame::pauseGame() {}
void cGame::stopMusicOnInterrupt() {}
void cGame::updateAfterInterrupt() {}
void cGame::handleExitScreen(int32_t) {}
int64_t cGame::now() { return 0; }
void cGame::sleepMs(int64_t) {}
void cGame::lockInput() {}
void cGame::unlockInput() {}
