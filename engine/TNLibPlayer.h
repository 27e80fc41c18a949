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
class String;
class TNLibPlayer;
class java_io_InputStream;

struct TNLibPlayerSoundStatics {
    ObjectArray* s_channelPlayers;  // Player of each channel, null when none
    IntArray* s_channelSound;       // sound current on each channel, -1 none
    IntArray* s_channelPriority;    // priority of the sound started on each channel
    IntArray* s_channelState;       // SoundChannelState of each channel
    ObjectArray* s_soundData;       // byte[] of each sound; null unloaded or prefetched
    IntArray* s_soundType;          // content-type index of each sound
    ObjectArray* s_soundPlayers;    // prefetched Player of each sound, or null
    IntArray* s_cmdQueue;           // per channel a ring of 7 records of 5 ints
    IntArray* s_cmdHead;            // ring position of each channel's oldest record
    IntArray* s_cmdCount;           // records queued on each channel
    IntArray* s_cmdBuffer;          // the record last taken; word 5 the count before
    int32_t s_soundCount;
    bool s_soundEnabled;            // set once initSound has made the tables
    int32_t s_volume;               // master volume 0 to 100
    bool s_soundBusy;               // a sound step runs
    java_lang_Thread* s_soundThread;
    TNLibPlayer* s_soundRunnable;   // the sound thread's target
    Object* s_soundLock;            // guards the rings and the busy flag
    Object* s_channelLock;          // guards the channels' players (see the class)
};
extern TNLibPlayerSoundStatics TNLibPlayer_soundStatics;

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
    //
    // 16 channels; the game posts commands on a channel's ring of 7 records
    // and a sound step executes every queued record of every channel, on the
    // sound thread every 66 ms (or on a pause path). Posting and taking a
    // record hold the sound lock, briefly: posting never waits for a player.
    // The busy flag (tested and set under the sound lock) keeps steps from
    // running on two threads at once. A step changes a channel's player and
    // tables under the channel lock, which the queries that reach a player
    // from other threads take too: a query sees the player before or after a
    // command, never one being closed. Other table words are read atomically.
    // Every operation but initSound does nothing (or answers -1 or false)
    // until initSound has run.

    // SoundCommand: command, sound, priority, volume, loop count.
    static constexpr int32_t SOUND_CMD_NONE = 0;
    static constexpr int32_t SOUND_CMD_PREPARE = 1;
    static constexpr int32_t SOUND_CMD_CLOSE = 2;
    static constexpr int32_t SOUND_CMD_PLAY = 3;
    static constexpr int32_t SOUND_CMD_STOP = 4;
    static constexpr int32_t SOUND_CMD_PAUSE = 5;
    static constexpr int32_t SOUND_CMD_RESUME = 6;
    static constexpr int32_t kRingRecords = 7;
    static constexpr int32_t kRecordInts = 5;
    static constexpr int32_t kRingInts = kRingRecords * kRecordInts;
    static constexpr int32_t kSoundStepMs = 66;

    struct SoundChannelState {
        static constexpr int32_t FREE = 0;
        static constexpr int32_t READY = 1;     // prepared, stopped or finished
        static constexpr int32_t PLAYING = 2;   // started
        static constexpr int32_t PAUSED = 3;
    };

    // How the engine makes a player from a stream over a sound's bytes and
    // its content type: javax_microedition_media_Manager::createPlayer
    // unless another maker is installed (tests install recording players).
    // Null puts the Manager back.
    using PlayerMaker = Object* (*)(java_io_InputStream* stream, String* type);
    static void setPlayerMaker(PlayerMaker maker);

    // Makes the tables for soundCount sounds, switches the engine on with
    // volume 100 and starts the sound thread. Once: a second call is
    // refused (logged). No memory: logged, the engine stays off.
    static void initSound(int32_t soundCount);
    // Keeps the sound's bytes and content-type index; with prefetch makes,
    // realizes and prefetches its player at once and drops the bytes. An
    // id outside the table is refused (logged). An exception of the player
    // stays pending (the bytes are then kept and no player is kept).
    static void loadSound(ByteArray* data, int32_t type, int32_t sound, bool prefetch);
    // The sound has bytes or a prefetched player.
    static bool isSoundLoaded(int32_t sound);
    // Queues a record, dropping the oldest of a full ring and cancelling the
    // queued records of the same command (a PLAY or PREPARE of a more
    // important sound, a smaller priority number, stays).
    static void postSoundCommand(int32_t channel, int32_t command, int32_t sound, int32_t priority,
                                 int32_t volume, int32_t loops);
    // Takes the channel's oldest record into buffer words 0 to 4 (untouched
    // for an empty ring); word 5 gets the count before the take.
    static void nextSoundCommand(int32_t channel, IntArray* buffer);
    // One sound step; returns at once while another step runs. A throwable
    // that is not an Exception ends the step and stays pending.
    static void updateSounds();
    // Posts STOP on every channel; while paused runs one step at once.
    static void stopAllSounds();
    // Starts the sound thread object again when it has ended.
    static void ensureSoundThread();

    // Queries. -1 or false while the engine is off and for a channel
    // outside 0 to 15.
    static int32_t getChannelSound(int32_t channel);
    // The channel's player is started. An exception of the player stays
    // pending (false).
    static bool isChannelPlaying(int32_t channel);
    // Microseconds; -1 without a player or when the player raises (dropped).
    static int64_t getChannelMediaTime(int32_t channel);
    // Records the master volume; the players are not changed.
    static void setVolume(int32_t volume);
    // Control change 7 (channel volume) through the player's MIDI control;
    // true when it offers one. An exception while asking stays pending.
    static bool setMidiChannelVolume(int32_t channel, int32_t midiChannel, int32_t value);
    // Milli-beats per minute; -1 without a tempo control or when asking
    // raised (dropped).
    static int32_t getTempo(int32_t channel);
    // True when the player offers the tempo control. An exception while
    // asking stays pending.
    static bool setTempo(int32_t channel, int32_t tempo);

    // The commands, run only inside a sound step under the channel lock.
    static void prepareSound(int32_t channel, int32_t sound, int32_t priority);
    static void startSound(int32_t channel, int32_t sound, int32_t priority, int32_t loops, int32_t volume);
    static void stopChannel(int32_t channel);
    static void pauseChannel(int32_t channel);
    static void resumeChannel(int32_t channel);
    static void closeChannel(int32_t channel);

    // Posting shorthands: a command with -1 fields; a PLAY unless the sound
    // is negative or the volume 0; a STOP. flushSounds: stopAllSounds.
    static void queueCommand(int32_t channel, int32_t command);
    static void queuePlay(int32_t channel, int32_t sound, int32_t loops, int32_t volume, int32_t priority);
    static void queueStop(int32_t channel);
    static void flushSounds();

    // The sound thread's loop (Runnable slot 0): a step every 66 ms while
    // s_soundThread is set. A pending Exception is dropped; any other
    // throwable ends the thread (ensureSoundThread starts it again).
    void run() override;

    static inline ObjectArray*& s_channelPlayers = TNLibPlayer_soundStatics.s_channelPlayers;
    static inline IntArray*& s_channelSound = TNLibPlayer_soundStatics.s_channelSound;
    static inline IntArray*& s_channelPriority = TNLibPlayer_soundStatics.s_channelPriority;
    static inline IntArray*& s_channelState = TNLibPlayer_soundStatics.s_channelState;
    static inline ObjectArray*& s_soundData = TNLibPlayer_soundStatics.s_soundData;
    static inline IntArray*& s_soundType = TNLibPlayer_soundStatics.s_soundType;
    static inline ObjectArray*& s_soundPlayers = TNLibPlayer_soundStatics.s_soundPlayers;
    static inline IntArray*& s_cmdQueue = TNLibPlayer_soundStatics.s_cmdQueue;
    static inline IntArray*& s_cmdHead = TNLibPlayer_soundStatics.s_cmdHead;
    static inline IntArray*& s_cmdCount = TNLibPlayer_soundStatics.s_cmdCount;
    static inline IntArray*& s_cmdBuffer = TNLibPlayer_soundStatics.s_cmdBuffer;
    static inline int32_t& s_soundCount = TNLibPlayer_soundStatics.s_soundCount;
    static inline bool& s_soundEnabled = TNLibPlayer_soundStatics.s_soundEnabled;
    static inline int32_t& s_volume = TNLibPlayer_soundStatics.s_volume;
    static inline bool& s_soundBusy = TNLibPlayer_soundStatics.s_soundBusy;
    static inline java_lang_Thread*& s_soundThread = TNLibPlayer_soundStatics.s_soundThread;
    static inline TNLibPlayer*& s_soundRunnable = TNLibPlayer_soundStatics.s_soundRunnable;
    static inline Object*& s_soundLock = TNLibPlayer_soundStatics.s_soundLock;
    static inline Object*& s_channelLock = TNLibPlayer_soundStatics.s_channelLock;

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
