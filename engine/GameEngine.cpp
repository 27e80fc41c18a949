#include "engine/GameEngine.h"

#include "runtime/StaticClass.h"

cGameEngineStatics cGameEngine_statics;
// Every reference field of the run, so the collector roots it.
TV_STATIC_RUN(ClassId::cGame, cGameEngine_statics,
              // LZMA decoder
              &cGameEngineStatics::s_lzmaIn, &cGameEngineStatics::s_lzmaProbs,
              &cGameEngineStatics::s_lzmaOut,
              // fixed-point math and random numbers
              &cGameEngineStatics::s_cosTable, &cGameEngineStatics::s_mathTable2,
              &cGameEngineStatics::s_random);
