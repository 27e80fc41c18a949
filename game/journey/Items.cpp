/*
 * Applies bought items to the game-state words and moves objectives through their states. An item
 * first adds its bonus or refills a quantity, then one shared block of caps trims the result, so
 * single effects need not check most limits themselves. Quantities are fixed point with 256 to the
 * unit. Objectives live in rows of shorts: setObjectiveState opens them and counts their progress,
 * and updateObjectives later compares that progress with the definitions and closes those that are
 * past their deadline or out of their region. The two halves share only the game state, which
 * supplies the day an objective was opened.
 */
#include "game/journey/Items.h"

#include "game/shell/Panels.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/Array.h"

namespace {

using GS = cGame::GameState;

constexpr int32_t kCapLevelMax = 2;
constexpr int32_t kChanceBonusMax = 3;
constexpr int32_t kChanceLevelMax = 6 << 8;   // 6.0
constexpr int32_t kFifty = 12800;              // 50.0
constexpr int32_t kTwentyFive = 6400;          // 25.0
constexpr int32_t kChancePanel = 8;
constexpr int32_t kConditionPanel = 7;
constexpr int32_t kObjectiveSound = 27;
constexpr int32_t kEffectsChannel = 1;

bool g_regionLogged = false;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

// Returns a reference without a bounds check. applyItemEffect first makes sure that the array
// exists and holds all COUNT words; a new caller must do the same.
int32_t& word(int32_t w) { return cGame::s_gameState->data()[w]; }
// A saved quantity at the int's end stays there.
void add(int32_t w, int32_t amount) { word(w) = cGame::saturate(int64_t(word(w)) + amount); }

// Level 0 gives 3 x 12800 = 38400, which is 150.0; level 2, the highest, gives 250.0.
int32_t stockCap() { return (word(GS::STOCK_CAP_LEVEL) + 3) * kFifty; }
int32_t reserveCap() { return (word(GS::RESERVE_CAP_LEVEL) + 3) * kFifty; }

void raiseCapLevel(int32_t w) {
    if (word(w) < kCapLevelMax) ++word(w);
}

// The level goes up before the cap is worked out, so the refill reaches the new cap: from level 0
// the stock becomes 200.0, not 150.0.
void fillStock() {
    raiseCapLevel(GS::STOCK_CAP_LEVEL);
    word(GS::STOCK) = word(GS::STOCK_SHOWN) = stockCap();
}

void fillReserve() {
    raiseCapLevel(GS::RESERVE_CAP_LEVEL);
    word(GS::TRAVEL_RESERVE) = reserveCap();
    word(GS::DAMAGED) = 0;
}

// A row that is returned holds at least OBJECTIVE_WORDS shorts, so callers may index any objective
// word without another test.
ShortArray* objectiveRow(int32_t objective) {
    ObjectArray* table = cGame::s_objectives;
    if (!filled(table) || objective < 0 || objective >= table->m_length) return nullptr;
    ShortArray* row = static_cast<ShortArray*>(table->data()[objective]);
    return filled(row) && row->m_length >= cGame::OBJECTIVE_WORDS ? row : nullptr;
}

bool hasLeftRegion(int32_t condition) {
    if (Items::s_hasLeftRegionHook != nullptr) return Items::s_hasLeftRegionHook(condition);
    if (!g_regionLogged) {
        g_regionLogged = true;
        DebugPrintf("cGame.updateObjectives: no region test; objectives close only at their deadline");
    }
    return false;
}

}  // namespace

void Items::applyItemEffect(int32_t item) {
    if (!filled(cGame::s_gameState) || cGame::s_gameState->m_length < GS::COUNT) {
        DebugPrintf("cGame.applyItemEffect: no journey; item %d has no effect", int(item));
        return;
    }
    switch (item) {
        case 0:
        case 12: add(GS::SPEED_BONUS, 1); break;
        // Item 2 is item 1 with a speed bonus on top; item 7 stands to item 10 in the same way.
        case 2: add(GS::SPEED_BONUS, 1); [[fallthrough]];
        case 1: fillStock(); break;
        // Both the stock and its shown value grow, and the caps after the switch cut them back:
        // 230.0 plus 50.0 at level 2 ends at 250.0.
        case 3:
            add(GS::STOCK_SHOWN, kFifty);
            add(GS::STOCK, kFifty);
            break;
        case 4:
        case 6:
        case 9:
            add(GS::CHANCE_BONUS, 1);
            Panels::slidePanel(kChancePanel, 0, Panels::SLIDE_MS);
            break;
        case 5:
        case 8:
            raiseCapLevel(GS::CONDITION_CAP_LEVEL);
            // The condition is set to its cap, not added to. A level raised from 0 to 1 gives (1 +
            // 6) x 25.0 = 175.0; the block below does not cap this word, so the limit must hold
            // here.
            word(GS::CONDITION) = (word(GS::CONDITION_CAP_LEVEL) + 6) * kTwentyFive;
            Panels::slidePanel(kConditionPanel, 0, Panels::SLIDE_MS);
            break;
        case 7: add(GS::SPEED_BONUS, 1); [[fallthrough]];
        case 10: fillReserve(); break;
        case 11:
            add(GS::TRAVEL_RESERVE, kFifty);
            word(GS::DAMAGED) = 0;
            break;
        default: break;  // no effect of its own; the caps still hold
    }

    // Levels are trimmed before the quantities, because stockCap and reserveCap compute from them;
    // in the other order a level above 2 would let too large a quantity through.
    if (word(GS::STOCK_CAP_LEVEL) > kCapLevelMax) word(GS::STOCK_CAP_LEVEL) = kCapLevelMax;
    if (word(GS::STOCK_SHOWN) > stockCap()) word(GS::STOCK) = word(GS::STOCK_SHOWN) = stockCap();
    if (word(GS::RESERVE_CAP_LEVEL) > kCapLevelMax) word(GS::RESERVE_CAP_LEVEL) = kCapLevelMax;
    if (word(GS::TRAVEL_RESERVE) > reserveCap()) word(GS::TRAVEL_RESERVE) = reserveCap();
    if (word(GS::CHANCE_BONUS) > kChanceBonusMax) word(GS::CHANCE_BONUS) = kChanceBonusMax;
    if (word(GS::CHANCE_LEVEL) > kChanceLevelMax) word(GS::CHANCE_LEVEL) = kChanceLevelMax;
}

void Items::setObjectiveState(int32_t objective, int32_t field, int32_t value) {
    ShortArray* row = objectiveRow(objective);
    if (row == nullptr || field < 0 || field >= cGame::OBJECTIVE_WORDS) {
        DebugPrintf("cGame.setObjectiveState: no objective %d word %d; nothing changes", int(objective),
                    int(field));
        return;
    }
    int16_t* o = row->data();
    // Progress is the one word that is added to; the others are overwritten.
    if (field == OBJ_PROGRESS) {
        o[OBJ_PROGRESS] = int16_t(o[OBJ_PROGRESS] + value);
        return;
    }
    // The old state is tested before the write at the end. Setting state 1 on an objective that is
    // already counting therefore keeps its day and progress.
    if (field == OBJ_STATE && value == STATE_COUNTING && o[OBJ_STATE] != STATE_COUNTING) {
        o[OBJ_OPENED_DAY] = int16_t(cGame::gameStateWord(GS::DAYS_ELAPSED));
        o[OBJ_PROGRESS] = 0;
    }
    if (field == OBJ_STATE && (value == 2 || value == 3)) cGame::playSound(kEffectsChannel, kObjectiveSound, false);
    o[field] = int16_t(value);
}

void Items::updateObjectives() {
    ObjectArray* defs = cGame::s_objectiveDefs;
    for (int32_t n = 0; n < CLOSABLE_OBJECTIVES; ++n) {
        ShortArray* row = objectiveRow(n);
        if (row == nullptr) continue;
        int16_t* o = row->data();
        // Only states 1 and 2 can close; an objective in another state is passed over, so a closed
        // one is not handled again.
        if (o[OBJ_STATE] != STATE_COUNTING && o[OBJ_STATE] != STATE_OPEN) continue;
        ShortArray* def = filled(defs) && n < defs->m_length ? static_cast<ShortArray*>(defs->data()[n]) : nullptr;
        // DEF_REGION is the highest definition word read here, so this one length test covers the
        // deadline as well.
        if (!filled(def) || def->m_length <= DEF_REGION) {
            DebugPrintf("cGame.updateObjectives: objective %d has no definition; it stays open", int(n));
            continue;
        }
        const int32_t deadline = def->data()[DEF_DEADLINE];
        // The comparison is strict: a deadline of 10 closes at progress 11, not at 10. A deadline
        // of -1 turns off only this half, and the region is still tested.
        if ((deadline != -1 && deadline < o[OBJ_PROGRESS]) || hasLeftRegion(def->data()[DEF_REGION]))
            o[OBJ_STATE] = int16_t(STATE_CLOSED);
    }
}
