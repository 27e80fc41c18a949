// TNLibPlayer: an animation player for one animation of a sprite bank, and
// through its statics the sound engine and the tile layers.
//
// Sources: the player in TNLibPlayer.cpp, the sound engine in
// SoundEngine.cpp, the tile layers in TileLayers.cpp. Each keeps its own
// section below and its own statics run.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"
#include "runtime/Thread.h"

class ASprite;
class java_lang_Thread;

// ---- animation player (TNLibPlayer.cpp) ------------------------------------------
struct TNLibPlayerStatics {
    int32_t s_frameUnitMs;   // 66
    int32_t s_defaultAnim;   // -1
    int32_t s_channelCount;  // 16
    int32_t s_layerCount;    // 4
};
extern TNLibPlayerStatics TNLibPlayer_statics;

// ---- sound engine (SoundEngine.cpp) ----------------------------------------------

// ---- tile layers (TileLayers.cpp) -------------------------------------------------

class TNLibPlayer : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::TNLibPlayer;

    TV_REFERENCE_FIELDS(TNLibPlayer, sprite)

    // ---- animation player (TNLibPlayer.cpp) ----

    static inline int32_t& s_frameUnitMs = TNLibPlayer_statics.s_frameUnitMs;
    static inline int32_t& s_defaultAnim = TNLibPlayer_statics.s_defaultAnim;
    static inline int32_t& s_channelCount = TNLibPlayer_statics.s_channelCount;
    static inline int32_t& s_layerCount = TNLibPlayer_statics.s_layerCount;

    // ---- sound engine (SoundEngine.cpp) ----

    // The sound thread's loop (Runnable slot 0).
    void run() override;

    // ---- tile layers (TileLayers.cpp) ----

    // ---- instance fields ----
    int32_t x = 0;
    int32_t y = 0;
    int32_t flags = 0;
    ASprite* sprite = nullptr;
    int32_t anim = -1;
    int32_t frame = 0;
    int32_t time = 0;
    int32_t loops = 0;
    bool ended = false;
    int32_t palette = -1;
};
