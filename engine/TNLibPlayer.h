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
    //
    // Plays one animation of a sprite bank, game thread only. Loop value:
    // setAnim (anim, count) keeps count - 1; at the end of the last frame 0
    // ends the player (its last frame stays drawn), above 0 restarts and
    // counts down, below 0 restarts forever. An animation the bank does not
    // have (or one without frames) is treated as none: update and render do
    // nothing.

    // x and y, flags 0, the sprite bound as setSprite does (animation -1,
    // loop value -2, not ended), palette -1.
    TNLibPlayer(ASprite* sprite, int32_t x, int32_t y);
    // No sprite, animation -1, loop value 1, ended, palette -1.
    TNLibPlayer();

    // Slot 5: the Runnable word for its id, else null.
    void* getInterface(int32_t interfaceId) override;

    // Restarts on anim from frame 0 with the loop value count - 1, unless
    // anim is already playing and has not ended.
    void setAnim(int32_t anim, int32_t count);
    // Shows animation frame index modulo the frame count (never negative)
    // and clears the time; answers it, or -1 (no change) without an animation.
    int32_t setFrame(int32_t index);
    // Binds the sprite and resets as setAnim (s_defaultAnim, -1).
    void setSprite(ASprite* sprite);
    // Advances by dt milliseconds. A frame is left on the first update that
    // begins with its whole time accumulated, so dt counts from the next one.
    void update(int32_t dt);
    // Draws the current frame at x, y on cGame.s_graphics, with the palette
    // override when it is not -1 (the bank's palette is restored after).
    void render();
    // The flags that draw as the MIDP Sprite transform (0 to 7) does; other
    // numbers change nothing.
    void setTransform(int32_t transform);
    // True without an animation; false while looping forever; else ended.
    bool isDone() const;
    // Frames of the current animation; -1 without one.
    int32_t getFrameCount() const;
    // update (cGame.s_frameTime), then render.
    void updateAndRender();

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

private:
    // Milliseconds of an animation frame of the current animation.
    int32_t frameDuration(int32_t aframe) const;
};
