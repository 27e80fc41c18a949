// The statics run of cGame and its class initialiser.
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"

cGameStatics cGame_statics;
