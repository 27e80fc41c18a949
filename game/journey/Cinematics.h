// The cinematic player: the location's stream of cinematics (tracks of timed
// keys, each key a list of commands on the camera, a track's entity or the
// game), one running at a time and advanced once per frame before the
// entity walk. Stream layout in CinematicFormat.h.
//
// The reader trusts nothing: a stream over 32767 bytes, a count beyond the
// format's limits, a key or command that runs past the stream or an unknown
// command code stops the reading of that stream (logged); the cinematics
// read before the fault stay playable. Game thread only.
#pragma once

#include <cstdint>

#include "game/journey/cObject.h"
#include "runtime/Array.h"

struct CinematicsStatics {
    ByteArray* s_cinematicData;      // the stream of the current location
    int32_t s_cinematicCount;        // cinematics read from it
    ObjectArray* s_cinematicTracks;  // short[T] per cinematic: stream offset of each track header
    int32_t s_cinematicFlags;        // CinematicFlag bits
    int32_t s_cinematicFlagsUsed;    // bits set or cleared by commands in the current pass
    int32_t s_holdEntity;            // object-table index a WAIT_ENTITY hold marks
    ShortArray* s_trackPos;          // per track: offset of its next key
    IntArray* s_trackTime;           // per track: ms until its next key is due
    ShortArray* s_trackObject;       // per track: object-table index of its entity, -1 none
    ByteArray* s_trackKeysLeft;
    ByteArray* s_trackType;
    ByteArray* s_trackParam;
    ByteArray* s_trackExtra;         // 255 unless the type is 3
    int32_t s_letterboxTime;         // the bars: 1 and up sliding in, negative sliding out
    int32_t s_flashTime;             // ms
    int32_t s_flashValue;
};
extern CinematicsStatics Cinematics_statics;

struct CinematicFlag {
    static constexpr int32_t FAST_FORWARD = 1;
    static constexpr int32_t HOLD = 2;
    static constexpr int32_t WAIT_ENTITY = 4;
    static constexpr int32_t LETTERBOX = 8;
};


struct CinematicCmd {
    static constexpr int32_t CAMERA_TO = 11;
    static constexpr int32_t CAMERA_TO_CENTRED = 12;
    static constexpr int32_t SET_POSITION = 21;
    static constexpr int32_t SET_ANIM = 22;
    static constexpr int32_t SET_FLAGS = 23;
    static constexpr int32_t CLEAR_FLAGS = 24;
    static constexpr int32_t NOP = 101;
    static constexpr int32_t SET_CINEMATIC_FLAG = 102;
    static constexpr int32_t CLEAR_CINEMATIC_FLAG = 103;
    static constexpr int32_t SET_PACE = 104;
    static constexpr int32_t SET_FLAG_BIT = 105;
    static constexpr int32_t CLEAR_FLAG_BIT = 106;
    static constexpr int32_t SET_HOLD_ENTITY = 107;
    static constexpr int32_t WALK_TO = 108;
    static constexpr int32_t RANDOM_LABEL = 109;
    static constexpr int32_t SET_SPRITE = 110;
    static constexpr int32_t SET_MODULE_MAP = 111;
    static constexpr int32_t MOVE_TO = 112;
    static constexpr int32_t SET_SPEED = 113;
    static constexpr int32_t FLASH = 114;
    static constexpr int32_t SWITCH_PALETTE = 115;
    static constexpr int32_t VIBRATE = 116;
};

class Cinematics {
public:
    static constexpr int32_t EXECUTE = 0;
    static constexpr int32_t LOOK_AHEAD = 1;
    static constexpr int32_t FLASH_MS = 300;
    static constexpr int32_t LETTERBOX_OUT = -500;

    // Makes the stream the current location's (null: none). The running
    // cinematic number is kept.
    static void loadCinematics(ByteArray* data);
    // Starts cinematic n; ignored when n is not one of the loaded cinematics.
    static void startCinematic(int32_t n);
    // Stops the running cinematic (s_cinematic -1).
    static void endCinematic();
    // One frame of the running cinematic; true while it goes on.
    static bool updateCinematic();
    static bool updateCinematicTrack(int32_t t);
    static void initCinematicTrack(int32_t t);
    // Runs (EXECUTE) or prepares (LOOK_AHEAD) the key at the track's position.
    static void execCinematicKey(int32_t t, int32_t mode);
    static int32_t cinematicOperandSize(int32_t code);

    // The entity update, run with the animation when a palette switch
    // rebuilds an entity's players; set by the journey's entry. Unset, the
    // call is skipped and logged once.
    static inline void (*s_entityUpdateHook)(cObject* entity) = nullptr;

    static inline ByteArray*& s_cinematicData = Cinematics_statics.s_cinematicData;
    static inline int32_t& s_cinematicCount = Cinematics_statics.s_cinematicCount;
    static inline ObjectArray*& s_cinematicTracks = Cinematics_statics.s_cinematicTracks;
    static inline int32_t& s_cinematicFlags = Cinematics_statics.s_cinematicFlags;
    static inline int32_t& s_cinematicFlagsUsed = Cinematics_statics.s_cinematicFlagsUsed;
    static inline int32_t& s_holdEntity = Cinematics_statics.s_holdEntity;
    static inline ShortArray*& s_trackPos = Cinematics_statics.s_trackPos;
    static inline IntArray*& s_trackTime = Cinematics_statics.s_trackTime;
    static inline ShortArray*& s_trackObject = Cinematics_statics.s_trackObject;
    static inline ByteArray*& s_trackKeysLeft = Cinematics_statics.s_trackKeysLeft;
    static inline ByteArray*& s_trackType = Cinematics_statics.s_trackType;
    static inline ByteArray*& s_trackParam = Cinematics_statics.s_trackParam;
    static inline ByteArray*& s_trackExtra = Cinematics_statics.s_trackExtra;
    static inline int32_t& s_letterboxTime = Cinematics_statics.s_letterboxTime;
    static inline int32_t& s_flashTime = Cinematics_statics.s_flashTime;
    static inline int32_t& s_flashValue = Cinematics_statics.s_flashValue;
    static inline int32_t& s_scriptFlags = cGame::s_scriptFlags;
};
