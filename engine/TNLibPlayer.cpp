#include "engine/TNLibPlayer.h"

#include "runtime/StaticClass.h"

TNLibPlayerStatics TNLibPlayer_statics;
TV_STATIC_RUN(ClassId::TNLibPlayer, TNLibPlayer_statics);

static void TNLibPlayer_clinit() {
    TNLibPlayer::s_frameUnitMs = 66;
    TNLibPlayer::s_defaultAnim = -1;
    TNLibPlayer::s_channelCount = 16;
    TNLibPlayer::s_layerCount = 4;
}
TV_CLASS_INITIALISER(ClassId::TNLibPlayer, TNLibPlayer_clinit);
