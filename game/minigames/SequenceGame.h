// The sequence-memory minigame (ScreenType::SEQUENCE, minigame 5, level word
// 44): a growing sequence of the four directions is shown, each lighting its
// button in its own colour with its own note, and the player repeats it with
// the arrow keys or by tapping the buttons. Each completed turn adds a step.
// A base level is won by completing the turn whose length is the level's
// target; the extra level (5) runs until the first wrong answer, scored by
// the turns completed. It plays in its own sub-states 6 to 10 (3 waits for an
// answer); the rest of the life cycle is the framework's. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class TNLibPlayer;

struct SequenceGameStatics {
    IntArray* s_sequence;          // int[100]: the direction bit of each step
    int32_t s_sequenceLength;      // the length of the current turn
    int32_t s_sequencePos;         // the step shown or answered
    int32_t s_sequenceTimer;       // ms: pauses, step display, answer wait
    int32_t s_sequenceInput;       // the direction bit being judged, 0 none
    int32_t s_sequenceLives;       // wrong answers still allowed
    ObjectArray* s_sequenceButtons;     // 4 players of sprite slot 40
    TNLibPlayer* s_sequenceHighlight;   // sprite slot 122, palette d for direction d
};
extern SequenceGameStatics SequenceGame_statics;

class SequenceGame {
public:
    // Directions and their buttons: 0 left, 1 right, 2 up, 3 down.
    static constexpr int32_t DIRECTIONS = 4;
    static constexpr int32_t MAX_STEPS = 100;
    static constexpr int32_t LIVES = 3;
    static constexpr int32_t EXTRA_LEVEL = 5;
    static constexpr int32_t LEVEL_CAP = 4;
    static constexpr int32_t BUTTON_SLOT = 40;
    static constexpr int32_t FIGURE_SLOT = 41;
    static constexpr int32_t HIGHLIGHT_SLOT = 122;
    static constexpr int32_t BACKGROUND_FRAME = 5;
    static constexpr int32_t FIRST_NOTE = 23;      // sound 23 + d on channel d + 1
    static constexpr int32_t TUTORIAL_TEXT = 0x1064;
    // Sub-states of play.
    static constexpr int32_t WAITING = 3;
    static constexpr int32_t NEW_TURN = 6;
    static constexpr int32_t BEFORE_SHOWING = 7;
    static constexpr int32_t SHOWING = 8;
    static constexpr int32_t AFTER_SHOWING = 9;
    static constexpr int32_t JUDGING = 10;

    // The screen handler (the ring index of the message).
    static void handleSequenceScreen(int32_t msg);
    // Makes the sequence n long: every position from s_sequencePos up to
    // n - 1 gets a direction drawn from the shared generator, never the
    // direction of the step before it nor the position's old one. n is at
    // most MAX_STEPS.
    static void sequenceExtend(int32_t n);
    // The button of direction d: its place.
    static int32_t buttonX(int32_t d);
    static int32_t buttonY(int32_t d);

    static inline IntArray*& s_sequence = SequenceGame_statics.s_sequence;
    static inline int32_t& s_sequenceLength = SequenceGame_statics.s_sequenceLength;
    static inline int32_t& s_sequencePos = SequenceGame_statics.s_sequencePos;
    static inline int32_t& s_sequenceTimer = SequenceGame_statics.s_sequenceTimer;
    static inline int32_t& s_sequenceInput = SequenceGame_statics.s_sequenceInput;
    static inline int32_t& s_sequenceLives = SequenceGame_statics.s_sequenceLives;
    static inline ObjectArray*& s_sequenceButtons = SequenceGame_statics.s_sequenceButtons;
    static inline TNLibPlayer*& s_sequenceHighlight = SequenceGame_statics.s_sequenceHighlight;
};
