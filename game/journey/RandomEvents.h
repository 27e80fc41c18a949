// Random events: while the party travels, each try rebuilds a weight per
// event from its condition list (game data), walks the events heaviest
// first, accepts each with a chance of its weight in percent and puts the
// accepted one on a cooldown. Event i is script FIRST_SCRIPT + i. Also the
// leg filter of events per route location and the drawing of party names
// no other member bears. Game thread only.
#pragma once

#include <cstdint>

#include "game/shell/cGame.h"
#include "runtime/Array.h"

struct RandomEventsStatics {
    ShortArray* s_eventWeights;  // one per condition list, rebuilt at every try
};
extern RandomEventsStatics RandomEvents_statics;

class RandomEvents {
public:
    static constexpr int32_t FIRST_SCRIPT = 262;
    static constexpr int32_t COOLDOWN = 8;      // tries; eligible again at the eighth later try
    static constexpr int32_t NAME_DRAWS = 100;

    static inline ShortArray*& s_eventWeights = RandomEvents_statics.s_eventWeights;

    // Ages the cooldowns and rebuilds s_eventWeights: an event on cooldown
    // or not allowed at CURRENT_LOCATION weighs 0, any other the 16-bit
    // wrapping sum its condition list selects. A list whose last item lacks
    // operands ends before that item.
    static void updateRandomEvents();
    // Walks the events heaviest first (equal weights: the later event
    // first), accepting each with a fresh draw of 1..100 at most its weight.
    // The script id of the chosen event, its cooldown set; -1 when none is
    // accepted (no cooldown changes).
    static int32_t pickRandomEvent();
    // The travel step's try: updateRandomEvents, pickRandomEvent and the
    // start of the chosen script with parameter 0 through
    // cObject::s_startScriptHook (unset: skipped, logged once).
    static void tryRandomEvent();
    // Whether the location's filter list holds -1 or the script, or one of
    // its leg entries names the script (value 3). False for a location the
    // tables do not cover.
    static bool legAllowsEvent(int32_t location, int32_t script);
    // Draws names of the list into cGame::s_partyNames[slot] until none of
    // the other slots holds the same text, at most NAME_DRAWS times (the
    // last drawn stays). An empty or missing list, a missing name table or
    // a slot outside it leaves the names as they are (logged).
    static void pickUnusedName(ShortArray* list, int32_t slot);
};
