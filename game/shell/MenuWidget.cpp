// Menu widgets.
#include "game/shell/cGame.h"

void cGame::freeMenuWidget(int32_t) {}
