// The game's MIDlet.
#include "game/shell/TvaleQLMR.h"

#include "game/shell/cGame.h"

TvaleQLMRStatics TvaleQLMR_statics;

TvaleQLMR::TvaleQLMR() : javax_microedition_midlet_MIDlet(kClassId) {}
void TvaleQLMR::startApp() {}
void TvaleQLMR::pauseApp() {}
void TvaleQLMR::destroyApp(bool) {}
