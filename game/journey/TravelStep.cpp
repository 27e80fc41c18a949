/*
 * Advances the travel part of the game by one frame. updateTravel is the entry: unless a scene,
 * cinematic or script holds travel, it lowers the phase clock, calls applyTravelConsumption for
 * use and movement, ends the phase when the clock runs out, then checks end conditions, leg
 * entries, random events and ambient paths in that order. A script started at one of these stages
 * keeps the later ones from starting theirs. Nearly all state sits in the game state's int array,
 * reached through word(), with distance, stock, reserve and condition in 8.8 fixed point. Running
 * scripts get their step last, so one started in this frame is already included.
 */
#include "game/journey/TravelStep.h"

#include <algorithm>
#include <climits>

#include "engine/ASprite.h"
#include "game/journey/AmbientPaths.h"
#include "game/journey/Items.h"
#include "game/shell/Panels.h"
#include "game/journey/RandomEvents.h"
#include "game/journey/ScriptMachine.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

TravelStepStatics TravelStep_statics;
TV_STATIC_RUN(ClassId::cGame, TravelStep_statics);

namespace {

using GS = cGame::GameState;

constexpr int32_t kUnit = 256;              // 1.0 in 8.8
constexpr int32_t kReserveCapUnits = 50;    // reserve cap: (level + 3) x 50
constexpr int32_t kConditionCapUnits = 25;  // condition cap: (level + 6) x 25
constexpr int32_t kBandHigh = 66;           // fill above: band 2
constexpr int32_t kBandLow = 33;            // fill at most: band 0
constexpr int32_t kDamagedRate = 25;
constexpr int32_t kBonusSpeed = 5;          // per SPEED_BONUS, and the speed effect's gain
constexpr int32_t kEffectSlowdown = 2;
constexpr int32_t kStatusTime = 2;          // phaseLengths[2]: status change and blend ms
constexpr int32_t kEventTimerMin = 1000;
constexpr int32_t kEventTimerMax = 4000;
constexpr int32_t kAmbientMin = 10000;
constexpr int32_t kAmbientMax = 15000;
constexpr int32_t kAfflicted = 1;           // member states 0 and 1
constexpr int32_t kLost = 2;
// The first three effect clocks count day phases. While its clock is above 0, the first stops
// stock use, the second stops reserve use and the third changes the speed; endPhase lowers them.
constexpr int32_t kStockEffect = GS::EFFECT_TIME;
constexpr int32_t kReserveEffect = GS::EFFECT_TIME + 1;
constexpr int32_t kSpeedEffect = GS::EFFECT_TIME + 2;
constexpr int32_t kSkyRowWords = 4;         // colours at values 2 and 3

struct Logged {
    bool noPhaseLength, noStockRate, noReserveRate, noConditionRate, noSpeed, noRandom;
};
Logged g_logged;

// The caller owns the flag, so each kind of message has its own and a fault that recurs every
// frame does not flood the log.
void logOnce(bool& logged, const char* format, int32_t a = 0, int32_t b = 0) {
    if (logged) return;
    logged = true;
    DebugPrintf(format, int(a), int(b));
}

int32_t g_spare = 0;  // stands in for a word outside the game state

// Gives a reference, so callers both read and write through it. For a missing array or an index
// out of range it gives the spare word, zeroed on each miss: such reads yield 0 and such writes
// are lost.
int32_t& word(int32_t i) {
    IntArray* gs = cGame::s_gameState;
    if (gs != nullptr && gs->m_data != nullptr && i >= 0 && i < gs->m_length) return gs->data()[i];
    g_spare = 0;
    return g_spare;
}

int32_t saturate(int64_t v) { return cGame::saturate(v); }

template <class A>
A* rowOf(const ObjectArray* table, int32_t i) {
    // The class id must match exactly before the cast, so a null entry or an object of another
    // class comes back as nullptr and callers need only one test.
    if (table == nullptr || table->m_data == nullptr || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    return o != nullptr && o->m_classId == A::kClassId ? static_cast<A*>(o) : nullptr;
}

// Entry i of a byte table into v; false when the table lacks it (logged
// once with the format, which names the entry).
bool rateAt(const ByteArray* row, int32_t i, int32_t& v, bool& logged, const char* format) {
    // On failure v keeps its old value, so callers use it only after a true result.
    if (row != nullptr && row->m_data != nullptr && i >= 0 && i < row->m_length) {
        v = row->data()[i];
        return true;
    }
    logOnce(logged, format, i);
    return false;
}

int32_t phaseLength(int32_t phase) {
    const ShortArray* p = cGame::s_phaseLengths;
    // A missing length comes back as 0, which perFrame treats as no change at all.
    return p != nullptr && p->m_data != nullptr && phase >= 0 && phase < p->m_length ? p->data()[phase] : 0;
}

bool scriptRuns() { return cGame::s_scriptCount > 0; }

ObjectArray* currentLeg() { return rowOf<ObjectArray>(cGame::s_legEntries, word(GS::CURRENT_LOCATION)); }

ShortArray* legEntry(const ObjectArray* leg, int32_t i) {
    ShortArray* e = rowOf<ShortArray>(leg, i);
    // An accepted entry has at least five values, so callers may read position, type, script and
    // counter without further length checks.
    return e != nullptr && e->m_data != nullptr && e->m_length > TravelStep::ENTRY_COUNTER ? e : nullptr;
}

int32_t drawBetween(int32_t min, int32_t max) {
    if (cGame::s_random == nullptr) {
        logOnce(g_logged.noRandom, "cGame.updateTravel: no random generator; draws give their minimum");
        return min;
    }
    return cGame::getRandom(min, max);
}

// Remembers the last end script so that the same one starting twice in a row is logged, once. A
// different script re-arms the log, and checkEndConditions clears the memory when no condition
// holds.
void startEndScript(int32_t script) {
    TravelStepStatics& s = TravelStep_statics;
    if (s.s_lastEndScript == script && !s.s_endRestartLogged) {
        s.s_endRestartLogged = true;
        DebugPrintf("cGame.checkEndConditions: script %d starts again; its condition still holds", int(script));
    }
    if (s.s_lastEndScript != script) s.s_endRestartLogged = false;
    s.s_lastEndScript = script;
    ScriptMachine::startScript(script, 0);
}

// Scene 20: every few seconds the first listed entity of the speaking type
// says one of its lines.
void sceneSpeech() {
    int32_t& timer = AmbientPaths::s_sceneTextTimer;
    timer -= cGame::s_frameTime;
    if (timer >= 0) return;
    // Reset before the search, so a scene without a speaker also waits the full interval before
    // looking again.
    timer = TravelStep::SPEECH_INTERVAL;
    cObject* speaker = nullptr;
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr && speaker == nullptr; e = e->next)
        if (e->type == TravelStep::SPEECH_TYPE) speaker = e;
    if (speaker == nullptr) return;
    // A label lasts 20000 ms but a line comes every 5000 ms, so the previous box is usually still
    // held. It is given back before a new one is requested.
    if (speaker->labelSlot != -1) cGame::freeTextBox(speaker->labelSlot);
    const int32_t slot = cGame::allocTextBox();
    speaker->labelSlot = slot;
    if (slot < 0) {
        DebugPrintf("cGame.updateTravel: no free text box for the speech of scene %d", int(TravelStep::SPEECH_SCENE));
        speaker->labelTime = -1;
        return;
    }
    speaker->labelText = cGame::getString(TravelStep::FIRST_SPEECH_TEXT + drawBetween(0, TravelStep::SPEECH_TEXTS));
    speaker->labelTime = TravelStep::SPEECH_TIME;
    cGame::layoutTextBox(slot, speaker->labelText, 0, 0, 10, 10, 1, 0, false);
}

// A count one up; a saved count at the int's end stays there.
void countUp(int32_t w) { word(w) = saturate(int64_t(word(w)) + 1); }

// The end of a day phase, after the clock ran out.
void endPhase() {
    const int32_t pace = word(GS::PACE);
    if (pace == 1) countUp(GS::PHASES_AT_PACE_1);
    if (pace == 3) countUp(GS::PHASES_AT_PACE_3);
    countUp(GS::TRAVEL_PHASES);
    // Counted in day phases and stopped at 0, the value at which checkEndConditions starts the
    // affliction script.
    if (word(GS::CONDITION_TIME) > 0) --word(GS::CONDITION_TIME);
    for (int32_t t = 0; t < GS::EFFECT_TIME_COUNT; ++t)
        if (word(GS::EFFECT_TIME + t) >= 1) --word(GS::EFFECT_TIME + t);
    // Flips NIGHT and reloads the clock, so the code below sees the phase that begins, not the one
    // that ended.
    TravelStep::advanceDayPhase();
    cGame::playPhaseMusic();
    for (int32_t i = 0; i < cGame::OBJECTIVE_COUNT; ++i) {
        const ShortArray* o = rowOf<ShortArray>(cGame::s_objectives, i);
        if (o != nullptr && o->m_data != nullptr && o->m_length > Items::OBJ_STATE &&
            o->data()[Items::OBJ_STATE] == Items::STATE_COUNTING)
            Items::setObjectiveState(i, Items::OBJ_PROGRESS, 1);
    }
    Items::updateObjectives();
    const int32_t shown = phaseLength(kStatusTime);
    // The shown stock follows the real one only at nightfall. The condition rate also reads
    // STOCK_SHOWN, so stock that runs out during the day affects the condition only from the next
    // night on.
    if (word(GS::NIGHT) == 1) {
        word(GS::STOCK_SHOWN) = word(GS::STOCK);
        Panels::markStatChange(GS::STOCK_SHOWN, shown);
    }
    for (int32_t w : {GS::DAYS_ELAPSED, GS::TRAVEL_RESERVE, GS::LEG_DISTANCE, GS::MONEY, GS::CONDITION,
                      GS::CHANCE_LEVEL})
        Panels::markStatChange(w, shown);
}

// Leg entries first; otherwise, while moving on a route that has them,
// random events spaced along the leg and kept clear of the next entry.
void entriesAndEvents() {
    if (TravelStep::isNextLegEntryReached()) {
        TravelStep::pickLegEvent();
        // At 40 units (10240) the mark becomes 12800, so no random event is tried until the party
        // is past 50 units.
        word(GS::NEXT_EVENT_MARK) = saturate(int64_t(word(GS::LEG_DISTANCE)) + TravelStep::EVENT_SPACING);
        return;
    }
    const bool completed = (cGame::s_options & cGame::OptionBit::COMPLETED) != 0;
    if (word(GS::PACE) == 0 || !(completed || word(GS::CURRENT_LOCATION) >= TravelStep::FIRST_EVENT_LOCATION))
        return;
    const int32_t distance = word(GS::LEG_DISTANCE);
    const ShortArray* next = legEntry(currentLeg(), cGame::s_nextLegEntry);
    // The next entry must be more than 10 whole units ahead: at 40 units an entry at 50 blocks
    // events, one at 51 does not. Past the last entry there is no next one, so random events stop
    // too.
    if (distance > word(GS::NEXT_EVENT_MARK) && next != nullptr &&
        (distance >> 8) + 10 < next->data()[TravelStep::ENTRY_POSITION]) {
        // The timer runs only on this open stretch. Elsewhere on the route the line at the end
        // redraws it every frame, so a full wait starts on entering the stretch; with pace 0 it is
        // left as it is.
        TravelStep::s_eventTimer -= cGame::s_frameTime;
        if (TravelStep::s_eventTimer >= 0) return;
        RandomEvents::updateRandomEvents();
        const int32_t script = RandomEvents::pickRandomEvent();
        // When nothing fits, the mark stays put and the next try comes after a new timer draw,
        // without 10 more units of travel.
        if (script != -1) {
            word(GS::NEXT_EVENT_MARK) = saturate(int64_t(distance) + TravelStep::EVENT_SPACING);
            ScriptMachine::startScript(script, 0);
        }
    }
    TravelStep::s_eventTimer = drawBetween(kEventTimerMin, kEventTimerMax);
}

// Drops the images cached in every palette of the bank in the slot, so they
// are rebuilt in the colours of the new time of day.
void dropCachedImages(int32_t slot) {
    ASprite* s = cGame::spriteAt(slot);
    if (s == nullptr || s->imageCache == nullptr || s->imageCache->m_data == nullptr) return;
    for (int32_t p = 0; p < s->imageCache->m_length; ++p) {
        auto* set = static_cast<ObjectArray*>(s->imageCache->data()[p]);
        if (set == nullptr || set->m_data == nullptr) continue;
        for (int32_t m = 0; m < set->m_length; ++m) set->data()[m] = nullptr;
    }
}

}  // namespace

int32_t TravelStep::perFrame(int32_t v) {
    const int32_t length = phaseLength(word(GS::NIGHT));
    if (length <= 0) {
        logOnce(g_logged.noPhaseLength, "cGame.applyTravelConsumption: phase %d has no length; nothing changes",
                word(GS::NIGHT));
        return 0;
    }
    // With v = 20, a 50 ms frame and a 60000 ms phase this is 256000 / 60000 = 4, or 4/256 of a
    // unit. The fraction is dropped, not carried over: v = 1 gives 12800 / 60000 = 0, so a small
    // rate can have no effect on short frames. The product is formed in 64 bits.
    return saturate(int64_t(v) * kUnit * cGame::s_frameTime / length);
}

int32_t TravelStep::speedBand() {
    const int64_t cap = (int64_t(word(GS::RESERVE_CAP_LEVEL)) + 3) * kReserveCapUnits;
    // At cap level 0 the cap is 150 units: 50 units fill 33 percent and give band 0, 100 units
    // fill 66 and give band 1, 101 units fill 67 and give band 2. A zero cap counts as empty.
    const int64_t fill = cap == 0 ? 0 : int64_t(word(GS::TRAVEL_RESERVE) >> 8) * 100 / cap;
    return fill > kBandHigh ? 2 : fill <= kBandLow ? 0 : 1;
}

void TravelStep::applyTravelConsumption() {
    const int32_t pace = word(GS::PACE);
    const int32_t choice = word(GS::TYPE19_CHOICE);
    const int32_t character = word(GS::CHARACTER);
    int32_t v = 0;

    if (word(GS::STOCK) > 0 && word(kStockEffect) <= 0 &&
        rateAt(rowOf<ByteArray>(cGame::s_stockRates, word(GS::CONSUMPTION_RATE)), pace, v, g_logged.noStockRate,
               "cGame.applyTravelConsumption: no stock rate for pace %d; no stock is used")) {
        // Character and choice alter the rate only while the party moves; at pace 0 the table
        // value is used unchanged.
        if (pace != 0) {
            if (character == 0) v -= 1;
            if (choice == 1) v -= 1;
            if (choice == 2 || choice == 3) v += 1;
        }
        const int32_t d = perFrame(v);
        // The reductions can push a low rate below zero, as 1 - 1 - 1 = -1. The test keeps that
        // from adding stock; the reserve below is guarded in the same way.
        if (d > 0) word(GS::STOCK) = std::max(word(GS::STOCK) - d, 0);
    }

    if (word(GS::TRAVEL_RESERVE) > 0 && word(kReserveEffect) <= 0 &&
        rateAt(cGame::s_reserveRates, pace, v, g_logged.noReserveRate,
               "cGame.applyTravelConsumption: no reserve rate for pace %d; no reserve is used")) {
        if (pace != 0) {
            if (character == 1) v -= 1;
            if (choice == 1) v -= 1;
            if (choice == 2) v -= 2;
            if (choice == 3) v += 2;
        }
        // Outside the pace test, so damage drains the reserve even when the party stands still.
        if (word(GS::DAMAGED) == 1) v += kDamagedRate;
        const int32_t d = perFrame(v);
        if (d > 0) word(GS::TRAVEL_RESERVE) = std::max(word(GS::TRAVEL_RESERVE) - d, 0);
    }

    // Entry 0 is the rate without shown stock; the consumption rates follow from entry 1.
    const int32_t rateIndex = word(GS::STOCK_SHOWN) > 0 ? word(GS::CONSUMPTION_RATE) + 1 : 0;
    if (word(GS::CONDITION) > 0 &&
        rateAt(cGame::s_conditionRates, rateIndex, v, g_logged.noConditionRate,
               "cGame.applyTravelConsumption: no condition rate %d; the condition stays")) {
        // The cap is in 8.8: level 0 gives 6 x 25 x 256 = 38400, or 150 units. The rate is added
        // and the sum held between 0 and the cap; a condition already at 0 skips this block and
        // does not recover here.
        const int64_t cap = (int64_t(word(GS::CONDITION_CAP_LEVEL)) + 6) * kConditionCapUnits * kUnit;
        word(GS::CONDITION) = saturate(std::clamp<int64_t>(int64_t(word(GS::CONDITION)) + perFrame(v), 0, cap));
    }

    int32_t speed = 0;
    // The band is taken after this frame's reserve use, so a drop into a lower band slows the
    // party at once.
    if (!rateAt(rowOf<ByteArray>(cGame::s_speedBands, speedBand()), pace, speed, g_logged.noSpeed,
                "cGame.applyTravelConsumption: no speed for pace %d; the party stands")) return;
    if (pace != 0) {
        int64_t s = speed + int64_t(kBonusSpeed) * word(GS::SPEED_BONUS);
        // With a table speed of 20 and one bonus, effect sign 0 gives 20 + 5 + 5 = 30 and any
        // other sign 20 + 5 - 2 = 23. The fixed speed replaces the whole sum, but only at a pace
        // other than 0.
        if (word(kSpeedEffect) > 0) s += word(GS::SPEED_EFFECT_SIGN) == 0 ? kBonusSpeed : -kEffectSlowdown;
        speed = cGame::s_fixedTravelSpeed ? cGame::FIXED_TRAVEL_SPEED : saturate(s);
    }
    const int32_t d = perFrame(speed);
    // A speed at or below zero ends here, so the party never moves backwards.
    if (d <= 0) return;
    word(GS::LEG_DISTANCE) = saturate(int64_t(word(GS::LEG_DISTANCE)) + d);
    // The background gets the same step as the leg distance, which keeps the two in proportion.
    Sky::scrollBackgroundLayers(d);
}

void TravelStep::advanceDayPhase() {
    const int32_t night = (word(GS::NIGHT) + 1) % 2;
    word(GS::NIGHT) = night;
    Sky::s_skyBlendTime = Sky::s_skyBlendLength = phaseLength(kStatusTime);
    // Pending weather is applied before WEATHER is read for the sky row further down.
    if (Sky::s_pendingWeather != Sky::NO_WEATHER) {
        Sky::setWeather(Sky::s_pendingWeather);
        Sky::s_pendingWeather = Sky::NO_WEATHER;
    }
    // The clock is set, not added to, so any overrun of the last frame is dropped.
    word(GS::PHASE_TIME) = phaseLength(night);

    const ObjectArray* legs = cGame::s_legEntries;
    // Counters run down on every leg, not just the current one, and stop at 0.
    for (int32_t l = 0; legs != nullptr && legs->m_data != nullptr && l < legs->m_length; ++l) {
        const ObjectArray* leg = rowOf<ObjectArray>(legs, l);
        for (int32_t i = 0; leg != nullptr && leg->m_data != nullptr && i < leg->m_length; ++i)
            if (ShortArray* e = legEntry(leg, i); e != nullptr && e->data()[ENTRY_COUNTER] > 0)
                --e->data()[ENTRY_COUNTER];
    }
    // A day is two phases and is counted when night turns into day.
    if (night == 0) {
        countUp(GS::DAYS_ELAPSED);
        countUp(GS::LEG_DAYS);
    }

    // The old row must be saved before the new one overwrites it. Night 1 with weather 2 gives (1
    // + 4) x 2 = 10, so a phase's row is an even number.
    Sky::s_prevSkyPhase = Sky::s_skyPhase;
    Sky::s_skyPhase = (night + 2 * word(GS::WEATHER)) * 2;
    Sky::s_overlayTarget = Sky::s_overlaySource = 0;
    if (const IntArray* row = rowOf<IntArray>(cGame::s_skyColorTable, Sky::s_skyPhase);
        row != nullptr && row->m_data != nullptr && row->m_length >= kSkyRowWords) {
        Sky::s_skyColorTop = row->data()[2];
        Sky::s_skyColorBottom = row->data()[3];
    } else {
        DebugPrintf("cGame.advanceDayPhase: the sky colour table has no row %d; the colours stay",
                    int(Sky::s_skyPhase));
    }
    if (cObject::s_sceneTint != -1) {
        dropCachedImages(cObject::s_sceneTint);
        dropCachedImages(Sky::SKY_SLOT);
    }
}

void TravelStep::checkEndConditions() {
    bool allLost = true;
    // Member 0 is left out of this test but included in the affliction loop below.
    for (int32_t m = 1; m < GS::MEMBER_STATE_COUNT; ++m) allLost = allLost && word(GS::MEMBER_STATE + m) == kLost;
    if (allLost) {
        startEndScript(PARTY_LOST_SCRIPT);
        return;
    }
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) {
        const int32_t s = word(GS::MEMBER_STATE + m);
        if (s >= 0 && s <= kAfflicted && word(GS::CONDITION_TIME) == 0) {
            startEndScript(AFFLICTION_SCRIPT);
            return;
        }
    }
    // A running script holds back the reserve script and leaves the remembered end script
    // untouched.
    if (scriptRuns()) return;
    // The raw 8.8 word is compared, so the last fraction of a unit still counts. Consumption stops
    // at exactly 0, which makes the equality test enough.
    if (word(GS::TRAVEL_RESERVE) == 0) {
        startEndScript(RESERVE_GONE_SCRIPT);
        return;
    }
    TravelStep_statics.s_lastEndScript = 0;
}

bool TravelStep::isNextLegEntryReached() {
    const ShortArray* e = legEntry(currentLeg(), cGame::s_nextLegEntry);
    // Whole units are compared: an entry at 12 is reached from 12 x 256 = 3072 onward.
    return e != nullptr && e->data()[ENTRY_POSITION] <= (word(GS::LEG_DISTANCE) >> 8);
}

void TravelStep::pickLegEvent() {
    const ObjectArray* leg = currentLeg();
    const int32_t n = cGame::s_nextLegEntry;
    if (leg == nullptr || n < 0 || n >= leg->m_length) return;
    if (const ShortArray* e = legEntry(leg, n)) {
        const int16_t* v = e->data();
        switch (v[ENTRY_TYPE]) {
            case 1:
            case 3: ScriptMachine::startScript(v[ENTRY_SCRIPT], v[ENTRY_COUNTER]); break;
            case 2:
            case 4:
                // The mask may match no script; the entry is then passed without starting
                // anything.
                if (const int32_t script = ScriptMachine::pickMatching(v[ENTRY_SCRIPT]); script != -1)
                    ScriptMachine::startScript(script, v[ENTRY_COUNTER]);
                break;
            default: break;
        }
    }
    cGame::s_nextLegEntry = n + 1;
    // An entry can fire at distance 0. The smallest step, 1/256 of a unit, marks the leg as begun
    // for the test in updateTravel that tells 0 from other distances.
    if (word(GS::LEG_DISTANCE) == 0) word(GS::LEG_DISTANCE) = 1;
}

void TravelStep::updateTravel(int32_t msg) {
    const int32_t frame = cGame::s_frameTime;
    // Script timers run in every scene and under a hold. The last step may leave one below 0, as
    // 10 - 16 = -6, where it stays.
    for (int32_t t = 0; t < GS::SCRIPT_TIMER_COUNT; ++t)
        if (word(GS::SCRIPT_TIMER + t) > 0) word(GS::SCRIPT_TIMER + t) -= frame;

    if (word(GS::SCENE) != 0) {
        if (word(GS::SCENE) == SPEECH_SCENE) sceneSpeech();
        ScriptMachine::runScripts(msg);
        return;
    }

    const bool held = cGame::s_cinematic != -1 || scriptRuns();
    // Once the leg has begun, a clock at or below 0 stops the whole step. At distance 0 the step
    // still runs, so endPhase can load the clock.
    if (!held && !(word(GS::LEG_DISTANCE) != 0 && word(GS::PHASE_TIME) <= 0)) {
        word(GS::PHASE_TIME) = saturate(int64_t(word(GS::PHASE_TIME)) - frame);
        word(GS::AMBIENT_TIME) = saturate(int64_t(word(GS::AMBIENT_TIME)) - frame);
        applyTravelConsumption();
        if (word(GS::PHASE_TIME) < 1) {
            endPhase();
        } else {
            Panels::markStatChange(GS::TRAVEL_RESERVE, frame);
            Panels::markStatChange(GS::LEG_DISTANCE, frame);
        }
        // Comes after consumption and the phase end, so a reserve emptied or a condition time run
        // out in this frame is noticed at once, ahead of leg entries.
        checkEndConditions();
        if (!scriptRuns()) {
            entriesAndEvents();
            // While a script blocks this, the ambient time stays below 1, so a path is picked in
            // the first free frame.
            if (!scriptRuns() && word(GS::AMBIENT_TIME) < 1) {
                word(GS::AMBIENT_TIME) = drawBetween(kAmbientMin, kAmbientMax);
                AmbientPaths::pickAmbientPath();
            }
        }
    }

    // Outside the hold test, so a sky blend finishes even while a script or cinematic stops the
    // clock. The last call may pass 0 or a negative time.
    if (Sky::s_skyBlendTime >= 1) {
        Sky::s_skyBlendTime -= frame;
        Sky::updateSkyColors(Sky::s_skyBlendTime);
    }
    ScriptMachine::runScripts(msg);
}
