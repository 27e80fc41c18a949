// The engine's half of the game's entity class: the statics of cObject that
// the engine sets. The journey's cObject derives from Object and from
// cObjectEngine, so cObject::s_sceneX names these members.
//
// The statics live in one run (class id cObject, cleared at start-up, so
// every one starts 0).
#pragma once

#include <cstdint>

struct cObjectEngineStatics {
    // ---- scene bounds (set by cGame.loadTileLayer) ------------------------------
    // The rectangle in pixels that the entities of a tile-map scene move in.
    int32_t s_sceneX;
    int32_t s_sceneY;
    int32_t s_sceneWidth;
    int32_t s_sceneHeight;
};
extern cObjectEngineStatics cObjectEngine_statics;

class cObjectEngine {
public:
    static inline int32_t& s_sceneX = cObjectEngine_statics.s_sceneX;
    static inline int32_t& s_sceneY = cObjectEngine_statics.s_sceneY;
    static inline int32_t& s_sceneWidth = cObjectEngine_statics.s_sceneWidth;
    static inline int32_t& s_sceneHeight = cObjectEngine_statics.s_sceneHeight;
};
