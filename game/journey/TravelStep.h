// The travel step: once per update of the main game screen, while the party
// is on the travel view and no cinematic or script holds the game, the
// day-phase clock runs, stock and travel reserve are used up, the party
// condition moves and the party moves along the leg at a speed set by the
// pace and the reserve; phases and days end, the leg's entries fire in
// order, random events and ambient paths are timed and the end conditions
// are checked. The script machine then runs every frame, in every scene.
//
// Rates and speeds are whole units per day phase: v moves a word by
// (v << 8) x frameTime / phaseLength in 8.8 units, truncated toward zero.
// Missing or short tables count as rate 0 (logged once). Game thread only.
#pragma once

#include <cstdint>

struct TravelStepStatics {
    int32_t s_eventTimer;       // ms until the next random-event try
    int32_t s_lastEndScript;    // end script the previous check started; 0 none
    bool s_endRestartLogged;    // its restart was logged
};
extern TravelStepStatics TravelStep_statics;

class TravelStep {
public:
    static constexpr int32_t EVENT_SPACING = 10 << 8;   // 8.8 distance between events and after an entry
    static constexpr int32_t FIRST_EVENT_LOCATION = 3;  // events from here on (or once completed)
    static constexpr int32_t SPEECH_SCENE = 20;
    static constexpr int32_t SPEECH_TYPE = 13;          // entity type that speaks in that scene
    static constexpr int32_t FIRST_SPEECH_TEXT = 9354;  // 13 texts
    static constexpr int32_t SPEECH_TEXTS = 13;
    static constexpr int32_t SPEECH_INTERVAL = 5000;    // ms
    static constexpr int32_t SPEECH_TIME = 20000;       // ms a speech label shows
    // End scripts.
    static constexpr int32_t AFFLICTION_SCRIPT = 2;
    static constexpr int32_t PARTY_LOST_SCRIPT = 3;
    static constexpr int32_t RESERVE_GONE_SCRIPT = 304;
    // Values of a leg entry.
    static constexpr int32_t ENTRY_POSITION = 0;  // whole units along the leg
    static constexpr int32_t ENTRY_TYPE = 1;
    static constexpr int32_t ENTRY_SCRIPT = 3;    // script id (types 1, 3) or tag mask (2, 4)
    static constexpr int32_t ENTRY_COUNTER = 4;   // the script parameter; -1 per day phase

    // One frame. msg: the ring index of the main game screen's UPDATE,
    // handed to the script machine.
    static void updateTravel(int32_t msg);
    // One frame of use, condition change and movement.
    static void applyTravelConsumption();
    // Switches to the other day phase: sky blend, pending weather, clock,
    // leg entry counters, the day count and the sky's transition row.
    static void advanceDayPhase();
    // Starts the script of the first end condition that holds.
    static void checkEndConditions();
    // The current leg has a next entry at or behind the party.
    static bool isNextLegEntryReached();
    // Fires the next leg entry and moves past it.
    static void pickLegEvent();
    // 8.8 change over one frame of a per-phase value v; 0 without a phase
    // length.
    static int32_t perFrame(int32_t v);
    // Speed band 0 to 2 of the travel reserve's fill of its cap.
    static int32_t speedBand();

    static inline int32_t& s_eventTimer = TravelStep_statics.s_eventTimer;
    // Set by the hidden key sequence of the game screen; not saved.
};
