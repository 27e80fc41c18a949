// Ambient paths: while the party travels and no script runs, a short
// sequence of speech labels shown one after another over entities of the
// scene, picked at random among the paths not used lately whose conditions
// hold, and ended early when a script starts. Also the ancestry test over
// the leg table's parent links with which objectives notice that the party
// has left their region. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct AmbientPathsStatics {
    int32_t s_ambientPath = -1;      // running path, -1 none
    int16_t s_ambientStep = 0;       // index of the next value of its step list
    int32_t s_sceneTextTimer = 0;    // ms left of the shown step (also scene 20's speech)
    ByteArray* s_ambientPathsUsed = nullptr;  // byte[12]: 1 for each path used lately
    bool s_cycleLogged = false;      // the leg table's parent links loop (logged once)
};
extern AmbientPathsStatics AmbientPaths_statics;

class AmbientPaths {
public:
    static constexpr int32_t PATH_COUNT = 12;
    static constexpr int32_t PICK_TRIES = 21;      // candidates tested before a pick gives up
    static constexpr int32_t USED_BEFORE_CLEAR = 8;  // more used flags than this are cleared by a pick
    // Values of a step.
    static constexpr int32_t STEP_TEXT = 0;
    static constexpr int32_t STEP_TYPE = 1;        // entity type of the speaker
    static constexpr int32_t STEP_TIME = 2;        // ms
    static constexpr int32_t STEP_WORDS = 3;
    // Condition opcodes, each with one operand.
    static constexpr int32_t COND_PACE = 1;
    static constexpr int32_t COND_NIGHT = 2;
    // Words of a leg-table row the ancestry test reads.
    static constexpr int32_t LEG_KEY = 4;
    static constexpr int32_t LEG_PARENT = 5;

    // No path, step 0, timer 0, twelve clear used flags.
    static void resetPathState();
    // Draws paths (|next| mod 12) until one is unused and allowed; after 21
    // failed candidates the next draw is made untested and the pick gives
    // up with no path. A pick that finds more than 8 flags set clears them
    // all after it (also when every path was used and nothing was drawn).
    static void pickAmbientPath();
    // The path's conditions hold (PACE and NIGHT operands) and none of its
    // speakers is a lost party member. A path the tables lack is not allowed.
    static bool isAmbientPathAllowed(int32_t path);
    // One update of the running path: once the shown step's time is spent,
    // the next step's text is put on the first listed entity of its speaker
    // type (skipped when the scene has none); after the last step, the end.
    static void advancePathStep();
    // Ends the running path; when a step was reached, the label over the
    // first entity of that step's type is hidden and the timer set to -1.
    static void cancelAmbientPath();
    // Whether following parent keys from the row reaches the key; a parent
    // is looked for only at or after the row that names it. Parent links
    // that loop answer false (logged once).
    static bool isLocationDescendant(int32_t row, int32_t key);
    // Whether the region of an objective's location condition lies behind
    // the party. False without a leg table row for the current location.
    static bool hasLeftRegion(int32_t key);

    static inline int32_t& s_ambientPath = AmbientPaths_statics.s_ambientPath;
    static inline int16_t& s_ambientStep = AmbientPaths_statics.s_ambientStep;
    static inline int32_t& s_sceneTextTimer = AmbientPaths_statics.s_sceneTextTimer;
    static inline ByteArray*& s_ambientPathsUsed = AmbientPaths_statics.s_ambientPathsUsed;
};
