#include "engine/TNLibPlayer.h"

void TNLibPlayer::run() {}
