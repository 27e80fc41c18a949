#include "game/journey/SceneActors.h"

#include "runtime/StaticClass.h"

SceneActorsStatics SceneActors_statics;
TV_STATIC_RUN(ClassId::cGame, SceneActors_statics, &SceneActorsStatics::s_sceneActors,
              &SceneActorsStatics::s_sceneActorPlayers);
