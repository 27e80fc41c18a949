#include "game/journey/Sky.h"

#include "runtime/StaticClass.h"

SkyStatics Sky_statics;
TV_STATIC_RUN(ClassId::cGame, Sky_statics, &SkyStatics::s_weatherParticles, &SkyStatics::s_backgroundElements);
