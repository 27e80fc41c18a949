/*
 * Chooses at most one random event per try and starts its script. The weights are sums over live
 * game-state words, so updateRandomEvents has to run directly before pickRandomEvent, or the pick
 * works on values from an earlier try. The two share s_eventWeights and the cooldown table: the
 * first lowers the cooldowns and reads them, the second sets one for the winner. The small readers
 * at the top turn a missing or short table into a neutral value, so the passes need few checks of
 * their own.
 */
#include "game/journey/RandomEvents.h"

#include <utility>
#include <vector>

#include "game/journey/cObject.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"

RandomEventsStatics RandomEvents_statics;
TV_STATIC_RUN(ClassId::cGame, RandomEvents_statics, &RandomEventsStatics::s_eventWeights);

namespace {

using GS = cGame::GameState;

// Reads 0 when the state is absent or too short. Only the upper bound is checked, so w must not be
// negative.
int32_t word(int32_t w) {
    const IntArray* state = cGame::s_gameState;
    return state != nullptr && w < state->m_length ? state->data()[w] : 0;
}

// The cast is unchecked: A has to be the array type the table really holds.
template <class A>
A* rowOf(const ObjectArray* table, int32_t i) {
    if (table == nullptr || i < 0 || i >= table->m_length) return nullptr;
    return static_cast<A*>(table->data()[i]);
}

void logOnce(bool& logged, const char* text) {
    if (logged) return;
    logged = true;
    DebugPrintf("%s", text);
}

// |next 32-bit value| mod n, n > 0. The magnitude is taken unsigned, so the
// draw INT_MIN gives an index in range too; -1 without a generator.
int32_t draw(int32_t n) {
    // A draw of -205 with n = 100 has magnitude 205 and gives 5.
    java_util_Random* random = cGame::s_random;
    if (random == nullptr) return -1;
    const int32_t v = random->nextInt();
    const uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    return int32_t(magnitude % uint32_t(n));
}

// A fill in whole percent; 0 when the cap level leaves no room.
int32_t fill(int64_t amount, int64_t capacity) { return capacity == 0 ? 0 : int32_t(amount * 100 / capacity); }

// Operands each opcode takes, by opcode 1..11.
constexpr int32_t kOperands[] = {0, 4, 3, 3, 3, 3, 2, 7, 1, 2, 12, 3};

bool someoneAfflicted() {
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) {
        // Every state but -1 and 2 counts, 0 included, and 0 is also what word() gives for a
        // missing state.
        const int32_t s = word(GS::MEMBER_STATE + m);
        if (s != -1 && s != 2) return true;
    }
    return false;
}

// The index of the operand an item with opcode op adds in the current game
// state, or -1 for none.
int32_t selected(int32_t op) {
    switch (op) {
        case 1: {
            // Cap level 0 makes the capacity 38400. A stock of 12800 is then 33 percent after
            // truncation and stays in band 1; 13056 is 34 percent and moves to band 2.
            const int32_t f = fill(word(GS::STOCK_SHOWN), (int64_t(word(GS::STOCK_CAP_LEVEL)) + 3) * 12800);
            return f > 66 ? 3 : f > 33 ? 2 : f > 0 ? 1 : 0;
        }
        case 2: {
            // Unlike the stock, an empty fill selects no operand at all. At cap level 0 the
            // capacity is 150, so 60 is 40 percent and selects index 1.
            const int32_t f = fill(word(GS::CONDITION) >> 8, (int64_t(word(GS::CONDITION_CAP_LEVEL)) + 6) * 25);
            return f > 66 ? 2 : f > 33 ? 1 : f > 0 ? 0 : -1;
        }
        case 3: {
            const int32_t f = fill(word(GS::TRAVEL_RESERVE) >> 8, (int64_t(word(GS::RESERVE_CAP_LEVEL)) + 3) * 50);
            return f > 66 ? 2 : f > 33 ? 1 : 0;
        }
        case 4: {
            const int32_t money = word(GS::MONEY);
            return money > 150 ? 2 : money > 75 ? 1 : 0;
        }
        // Pace 1 selects the first operand; pace 0 becomes -1 and adds nothing.
        case 5: return word(GS::PACE) - 1;
        case 6: return word(GS::NIGHT);
        case 7: return word(GS::CHANCE_LEVEL) >> 8;
        case 8: return word(GS::SCENERY) == 0 ? 0 : -1;
        case 9: return someoneAfflicted() ? 0 : 1;
        // The day sum is made in 64 bits so that a large start day cannot overflow.
        case 10: return cGame::getMonthOfDay(cGame::dayInYear(int64_t(word(GS::START_DAY)) + word(GS::DAYS_ELAPSED)));
        case 11: return word(GS::WEATHER);
        default: return -1;
    }
}

// A list is a run of items, each an opcode followed by its operands, of which at most one is
// added. With money 100 and scenery 0, the list 4, 10, 20, 30, 8, 5 gives 20 from the first item
// and 5 from the second, 25 in all.
int16_t weightOf(const ShortArray* list) {
    int16_t weight = 0;
    if (list == nullptr) return weight;
    const int16_t* v = list->data();
    int32_t p = 0;
    while (p < list->m_length) {
        const int32_t op = v[p++];
        // An unknown opcode has no operands, so the value after it is read as the next opcode.
        const int32_t operands = op >= 1 && op <= 11 ? kOperands[op] : 0;
        if (p + operands > list->m_length) break;
        const int32_t k = selected(op);
        // An index the game state puts outside the operands adds nothing.
        if (operands > 0 && k >= 0 && k < operands) weight = int16_t(weight + v[p + k]);
        p += operands;
    }
    return weight;
}

// Null means the event has no cooldown entry: it is then eligible at each try, and picking it
// records nothing.
int8_t* cooldownOf(int32_t event) {
    ByteArray* c = cGame::s_eventCooldowns;
    return c != nullptr && event >= 0 && event < c->m_length ? &c->data()[event] : nullptr;
}

}  // namespace

void RandomEvents::updateRandomEvents() {
    static bool noCooldowns = false;
    ByteArray* cooldowns = cGame::s_eventCooldowns;
    if (cooldowns == nullptr)
        logOnce(noCooldowns, "RandomEvents.updateRandomEvents: no cooldowns; every event counts as eligible");
    else
        for (int32_t i = 0; i < cooldowns->m_length; ++i)
            if (cooldowns->data()[i] > 0) --cooldowns->data()[i];

    const ObjectArray* lists = cGame::s_eventConditions;
    const int32_t count = lists != nullptr ? lists->m_length : 0;
    ShortArray* weights = newShortArray(count);
    // Stored before the null check, so a failed allocation leaves no weights and the pick returns
    // -1 instead of using the old ones.
    s_eventWeights = weights;
    if (weights == nullptr) {
        DebugPrintf("RandomEvents.updateRandomEvents: no room for %d weights", int(count));
        return;
    }
    const int32_t location = word(GS::CURRENT_LOCATION);
    for (int32_t i = 0; i < count; ++i) {
        const int8_t* cooldown = cooldownOf(i);
        // The ageing above has already run, so a cooldown of 1 is 0 here and the event competes in
        // this same try. A skipped event keeps weight 0, which no draw of 1..100 accepts.
        if ((cooldown != nullptr && *cooldown != 0) || !legAllowsEvent(location, FIRST_SCRIPT + i)) continue;
        weights->data()[i] = weightOf(rowOf<ShortArray>(lists, i));
    }
}

int32_t RandomEvents::pickRandomEvent() {
    static bool noGenerator = false;
    const ShortArray* weights = s_eventWeights;
    const int32_t n = weights != nullptr ? weights->m_length : 0;
    if (n == 0) return -1;
    if (cGame::s_random == nullptr) {
        logOnce(noGenerator, "RandomEvents.pickRandomEvent: no random generator; no event is picked");
        return -1;
    }
    std::vector<int16_t> order(static_cast<size_t>(n));
    // The sort works on a copy, so s_eventWeights stays indexed by event.
    std::vector<int16_t> w(weights->data(), weights->data() + n);
    for (int32_t i = 0; i < n; ++i) order[size_t(i)] = int16_t(i);
    // Heaviest first; equal weights are exchanged too, so of equal events
    // the later one comes first.
    for (size_t i = 0; i < size_t(n); ++i)
        for (size_t j = i + 1; j < size_t(n); ++j)
            if (w[i] <= w[j]) {
                // Weights and event numbers move together. Weights 5, 9, 5 end as 9, 5, 5 with the
                // events in the order 1, 2, 0.
                std::swap(w[i], w[j]);
                std::swap(order[i], order[j]);
            }
    for (size_t k = 0; k < size_t(n); ++k) {
        // Each event gets its own draw, so a place in the order matters: of two events weighing
        // 50, the second is picked in about a quarter of the tries. A weight of 100 or more is
        // accepted whenever it is reached, and nothing behind it gets a turn.
        const int32_t r = draw(100) + 1;
        if (w[k] >= r) {
            const int32_t event = order[k];
            if (int8_t* cooldown = cooldownOf(event)) *cooldown = int8_t(COOLDOWN);
            return FIRST_SCRIPT + event;
        }
    }
    return -1;
}

void RandomEvents::tryRandomEvent() {
    static bool noScripts = false;
    updateRandomEvents();
    const int32_t script = pickRandomEvent();
    if (script < 0) return;
    // The cooldown was set by the pick already, so the event sits out its tries even when no
    // script starts.
    if (cObject::s_startScriptHook == nullptr) {
        logOnce(noScripts, "RandomEvents.tryRandomEvent: no script machine; event scripts are not started");
        return;
    }
    cObject::s_startScriptHook(script, 0);
}

bool RandomEvents::legAllowsEvent(int32_t location, int32_t script) {
    // A miss in the filter does not forbid the event; the leg entries below can still allow it.
    if (const ShortArray* filter = rowOf<ShortArray>(cGame::s_legEventFilter, location))
        for (int32_t i = 0; i < filter->m_length; ++i)
            if (filter->data()[i] == -1 || filter->data()[i] == script) return true;
    if (const ObjectArray* entries = rowOf<ObjectArray>(cGame::s_legEntries, location))
        for (int32_t i = 0; i < entries->m_length; ++i) {
            const ShortArray* entry = rowOf<ShortArray>(entries, i);
            if (entry != nullptr && entry->m_length > 3 && entry->data()[3] == script) return true;
        }
    return false;
}

void RandomEvents::pickUnusedName(ShortArray* list, int32_t slot) {
    ObjectArray* names = cGame::s_partyNames;
    // These checks guard the loop below: an empty list would divide by zero in draw(), and a
    // missing generator would make it return -1 as an index.
    if (list == nullptr || list->m_length == 0 || names == nullptr || slot < 0 || slot >= names->m_length ||
        cGame::s_random == nullptr) {
        DebugPrintf("RandomEvents.pickUnusedName: no names to draw for slot %d; the names stay", int(slot));
        return;
    }
    // The bound matters when every name of the list is already borne by another member; the loop
    // would not end otherwise.
    for (int32_t d = 0; d < NAME_DRAWS; ++d) {
        String* name = cGame::getString(list->data()[draw(list->m_length)]);
        // Stored before the comparison, so the slot holds the last drawn name when the draws run
        // out. A null string therefore empties the slot and ends the search.
        names->data()[slot] = name;
        if (name == nullptr) return;
        bool taken = false;
        for (int32_t j = 0; j < names->m_length && !taken; ++j) {
            Object* other = names->data()[j];
            // The slot itself is left out, since it now holds the drawn name and would match at
            // once.
            taken = j != slot && other != nullptr && name->equals(other);
        }
        if (!taken) return;
    }
}
