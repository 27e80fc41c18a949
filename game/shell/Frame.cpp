// One frame: paint and the frame body.
#include "game/shell/cGame.h"

void cGame::paint(javax_microedition_lcdui_Graphics*) {}
void cGame::updateAndPaint() {}
void cGame::blitBackBuffer() {}
