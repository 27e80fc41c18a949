// The splash screen.
#include "game/shell/cGame.h"

void cGame::handleSplashScreen(int32_t) {}
