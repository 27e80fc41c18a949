/*
 * Defines storage for the scene bounds and registers it under class id cObject.
 */
#include "engine/ObjectEngine.h"

#include "runtime/StaticClass.h"

cObjectEngineStatics cObjectEngine_statics;
TV_STATIC_RUN(ClassId::cObject, cObjectEngine_statics);
