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
struct TNLibPlayerLayerStatics {
    bool s_layersReady;          // the tables exist
    IntArray* s_layerView;       // int[8]: view width, height, tile width (2), tile height (5)
    ObjectArray* s_layerParams;  // per layer int[15]
    ObjectArray* s_layerMaps;    // per layer Object[2]: tile map, second map (byte[])
};
extern TNLibPlayerLayerStatics TNLibPlayer_layers;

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
    //
    // Up to s_layerCount maps of one byte a tile with a scroll origin, game
    // thread only. Word 2 and 3 of a layer's parameters are its size in
    // tiles, 4 and 5 in pixels, 12 and 13 the origin, 14 the flags. A header
    // or map that cannot make a whole layer (shorter than 4 bytes, a
    // negative size, a map shorter than its cells) leaves no layer: every
    // size 0 and no maps. The readers take the maps and words 2 and 3.

    static constexpr int32_t kLayerParamCount = 15;
    static constexpr int32_t kLayerTilesWide = 2;
    static constexpr int32_t kLayerTilesHigh = 3;
    static constexpr int32_t kLayerWidth = 4;
    static constexpr int32_t kLayerHeight = 5;
    static constexpr int32_t kLayerOriginX = 12;
    static constexpr int32_t kLayerOriginY = 13;
    static constexpr int32_t kLayerFlags = 14;
    static constexpr int32_t kViewWidth = 0;
    static constexpr int32_t kViewHeight = 1;
    static constexpr int32_t kViewTileWidth = 2;
    static constexpr int32_t kViewTileHeight = 5;
    // Word 14.
    static constexpr int32_t kLayerAnchorBottom = 8;  // y counted from the bottom
    static constexpr int32_t kLayerClampX = 16;
    static constexpr int32_t kLayerClampY = 32;

    // New tables for s_layerCount unset layers and the view; replaces any
    // earlier ones.
    static void initLayers(int32_t viewWidth, int32_t viewHeight, int32_t tileWidth, int32_t tileHeight);
    // Sets a layer up from its 4-byte header (width, height in tiles, s16
    // little-endian) and its two maps, origin 0, 0; clamps the origin on
    // the axes that do not wrap; anchor 32 (BOTTOM) counts y from the
    // bottom. Nothing before initLayers. tiles and cacheLayer are not kept:
    // the readers draw the tiles themselves.
    static void setupLayer(int32_t layer, ByteArray* header, ByteArray* map, ByteArray* secondMap, ASprite* tiles,
                           int32_t cacheLayer, int32_t anchor, bool wrapX, bool wrapY);
    // Stores the origin. A clamped axis keeps the view inside the layer: a
    // negative request becomes 0; past the far edge the origin becomes
    // layer size - view size (negative for a layer smaller than the view).
    static void setLayerOrigin(int32_t layer, int32_t x, int32_t y);
    // The tile (0 to 255) at a cell of the tile map; 0 outside the map. A
    // bottom-anchored layer counts rows from its last one.
    static int32_t getLayerTile(int32_t layer, int32_t column, int32_t row);
    // A pixel y as stored for the layer: unchanged unless bottom-anchored,
    // then layer height - y - view height.
    static int32_t flipLayerY(int32_t layer, int32_t y);
    static void setLayerFlag(int32_t layer, int32_t mask, bool on);
    // Zeroed parameters and no maps for the layer. There is no image cache,
    // so withImages changes nothing.
    static void resetLayer(int32_t layer, bool withImages);
    // The layer's parameters, or null before initLayers or outside the tables.
    static IntArray* layerParams(int32_t layer);

    static inline bool& s_layersReady = TNLibPlayer_layers.s_layersReady;
    static inline IntArray*& s_layerView = TNLibPlayer_layers.s_layerView;
    static inline ObjectArray*& s_layerParams = TNLibPlayer_layers.s_layerParams;
    static inline ObjectArray*& s_layerMaps = TNLibPlayer_layers.s_layerMaps;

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
