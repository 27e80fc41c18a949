// The opcode table of the script machine: the flow opcodes (waits, blocks,
// labels and jumps) and the opcodes over the game state, the event flags,
// items, objectives and the save. The party, route, journal, screen,
// conversation, cinematic and HUD opcodes are ScriptOps' (ScriptOpsStatics.h).
#include <algorithm>

#include "game/journey/Cinematics.h"
#include "game/journey/Conversation.h"
#include "game/journey/Items.h"
#include "game/journey/ScriptMachine.h"
#include "game/journey/ScriptOpsStatics.h"
#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/String.h"

namespace {

using SM = ScriptMachine;
using Step = ScriptMachine::Step;
using GS = cGame::GameState;
using namespace script_format;

constexpr int32_t kUnit = 256;        // 8.8 fixed point
// The caps are kept in 8.8 like the words they bound, so 50 is held as 12800 and can be compared
// with a stored word directly.
constexpr int32_t kFifty = 50 * kUnit;
constexpr int32_t kTwentyFive = 25 * kUnit;
constexpr int32_t kChanceCap = 6 * kUnit;
constexpr int32_t kChanceRowMax = 6;
// Items 0 to 12 are bits of ITEMS_A, 13 to 16 of ITEMS_B and 17 to 33 of ITEMS_C.
constexpr int32_t kItemsA = 13, kItemsB = 4, kItemCount = 34;
constexpr int32_t kFirstMember = 13;  // entity type of party name 0
constexpr int32_t kStartDayTarget = 10;

// The pointer stays fixed while the operands behind it change with each instruction, so a value
// needed in a later frame can't be left here.
const int32_t* const a = ScriptMachine_statics.s_operands;

bool filled(const Array* x) { return x != nullptr && x->m_data != nullptr; }

// Only the pointer is kept, so the text must outlive the call; the literals passed here do.
Step fault(const char* why) {
    SM::s_fault = why;
    return Step::FAULT;
}

// The caller owns the flag, so each message is silenced on its own.
void logOnce(bool& logged, const char* text) {
    if (!logged) DebugPrintf("%s", text);
    logged = true;
}

bool isWord(int32_t w) {
    const IntArray* state = cGame::s_gameState;
    return filled(state) && w >= 0 && w < state->m_length;
}
// Unchecked: isWord(w) must hold first, or a check of a higher word.
int32_t& word(int32_t w) { return cGame::s_gameState->data()[w]; }

bool isWholeUnit(int32_t w) {
    return w == GS::STOCK_SHOWN || w == GS::TRAVEL_RESERVE || w == GS::LEG_DISTANCE || w == GS::CONDITION ||
           w == GS::CHANCE_LEVEL;
}
// Scripts give whole amounts: 20 becomes 5120 for STOCK_SHOWN and stays 20 for a plain word.
int32_t scaled(int32_t w, int32_t v) { return isWholeUnit(w) ? v * kUnit : v; }

// Java's int arithmetic: results wrap.
int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// Takes 64 bits so that a sum too large for an int is cut to the cap instead of wrapping first.
int32_t clamp(int64_t v, int64_t cap) { return int32_t(v < 0 ? 0 : v > cap ? cap : v); }
int32_t floorAtZero(int64_t v) { return v < 0 ? 0 : wrap(v); }

// Level 0 allows 150 whole units (38400 in 8.8), and each level adds 50.
int64_t stockCap() { return (int64_t(word(GS::STOCK_CAP_LEVEL)) + 3) * kFifty; }
// Level 0 allows 150 whole units, and each level adds 25.
int64_t conditionCap() { return (int64_t(word(GS::CONDITION_CAP_LEVEL)) + 6) * kTwentyFive; }

bool isFlagBit(int32_t bit) { return bit >= 0 && bit < 32; }
// Shifts an unsigned 1 so that bit 31 is well defined; the bit must have passed isFlagBit.
int32_t flagMask(int32_t bit) { return int32_t(1u << bit); }

// Holds: the condition stays; fails: it becomes 0.
Step condition(int32_t* c, bool holds) {
    // The condition is only ever lowered here, so several tests in a row act as an AND. beginBlock
    // raises it to 1 again.
    if (!holds) c[SM::CONDITION] = 0;
    return Step::NEXT;
}

// The word and bit of an item, or false for an item outside 0 to 33.
bool itemBit(int32_t item, int32_t& w, int32_t& bit) {
    // On false neither w nor bit is set, so callers must leave before using them.
    if (item < 0 || item >= kItemCount) return false;
    if (item < kItemsA) {
        w = GS::ITEMS_A;
        bit = item;
    } else if (item < kItemsA + kItemsB) {
        w = GS::ITEMS_B;
        bit = item - kItemsA;
    } else {
        w = GS::ITEMS_C;
        // Item 20 is bit 20 - 13 - 4 = 3 of ITEMS_C.
        bit = item - kItemsA - kItemsB;
    }
    return true;
}

ShortArray* objectiveRow(int32_t objective) {
    ObjectArray* table = cGame::s_objectives;
    if (!filled(table) || objective < 0 || objective >= table->m_length) return nullptr;
    ShortArray* row = static_cast<ShortArray*>(table->data()[objective]);
    // A row shorter than OBJECTIVE_WORDS counts as missing, so callers may index its fields
    // without a length check.
    return filled(row) && row->m_length >= cGame::OBJECTIVE_WORDS ? row : nullptr;
}

// The selected item of the menu freed last, -3 without a record.
int32_t lastMenuSelected() {
    const IntArray* m = cGame::s_lastMenu;
    return filled(m) && m->m_length > cGame::MenuWidget::selected ? m->data()[cGame::MenuWidget::selected] : -3;
}

// ---- flow -----------------------------------------------------------------------

Step waitFlag(int32_t*) {
    if (!isFlagBit(a[0])) return fault("no such event flag");
    // The flag is tested again next frame, with the block state and the condition untouched.
    if ((Cinematics::s_scriptFlags & flagMask(a[0])) == 0) return Step::WAITED;
    // Waiting uses the flag up. The flags are shared by the contexts, so one signal releases one
    // wait, and a second wait on it needs the flag set again.
    Cinematics::s_scriptFlags &= ~flagMask(a[0]);
    return Step::NEXT;
}

Step beginBlock(int32_t* c) {
    // IN_BODY with condition 1 means a body has just run, so an ELSEIF reached now must not be
    // evaluated. A context has a single BLOCK and CONDITION, so an IF inside a running body would
    // land here too: blocks can't nest.
    if (c[SM::BLOCK] == SM::IN_BODY && c[SM::CONDITION] == 1) {
        c[SM::BLOCK] = SM::TO_ENDIF;
    } else {
        c[SM::CONDITION] = 1;
        c[SM::BLOCK] = SM::EVALUATING;
    }
    return Step::NEXT;
}

Step then(int32_t* c) {
    // CONDITION is left as the tests made it; together with IN_BODY it tells a later ELSEIF
    // whether this body ran.
    c[SM::BLOCK] = SM::IN_BODY;
    return Step::NEXT;
}

Step elseBody(int32_t* c) {
    c[SM::BLOCK] = SM::IN_BODY;
    // Turns the result round: after a failed test (0 + 1) % 2 = 1 lets the else body run, after a
    // passed one 2 % 2 = 0 keeps it out.
    c[SM::CONDITION] = (c[SM::CONDITION] + 1) % 2;
    return Step::NEXT;
}

Step endBlock(int32_t* c) {
    // CONDITION may stay stale, because from OUTSIDE the next IF sets it to 1 before testing.
    c[SM::BLOCK] = SM::OUTSIDE;
    return Step::NEXT;
}

// Does nothing when run; it only marks a place for findLabel.
Step label(int32_t*) { return Step::NEXT; }

// The position after LABEL a0, or -1.
int32_t afterLabel(const int32_t* c) {
    const int32_t at = SM::findLabel(SM::script(c[SM::SCRIPT]), a[0]);
    // Skips the LABEL itself: with a LABEL at word 40 and a length of 2, the script goes on at 42.
    return at < 0 ? -1 : at + SM::instructionLength(LABEL);
}

Step jump(int32_t* c) {
    const int32_t to = afterLabel(c);
    if (to < 0) return fault("no such label");
    c[SM::PC] = to;
    // A jump may leave an IF body. With IN_BODY and condition 1 left behind, the next IF would be
    // taken for an ELSEIF after a body that ran, and be skipped.
    c[SM::BLOCK] = SM::OUTSIDE;
    return Step::JUMPED;
}

Step jumpAndYield(int32_t* c) {
    // Tested before the search, so this reason is reported even when the label is missing as well.
    if (SM::instructionLength(LABEL) != SM::instructionLength(GOTO_YIELD))
        return fault("LABEL and GOTO_YIELD differ in length");
    const int32_t to = afterLabel(c);
    if (to < 0) return fault("no such label");
    c[SM::PC] = to;
    c[SM::BLOCK] = SM::OUTSIDE;
    // A loop closed this way runs one turn per frame, while one closed with a plain jump uses up
    // the step bound of a single frame.
    return Step::YIELDED;
}

// ---- game state ----------------------------------------------------------------

Step setState(int32_t*) {
    if (!isWord(a[0])) return fault("no such game-state word");
    word(a[0]) = scaled(a[0], a[1]);
    // STOCK and STOCK_SHOWN must agree after a set: 40 stores 10240 in both. The copy takes the
    // value already scaled. Unlike addState, no cap is applied.
    if (a[0] == GS::STOCK_SHOWN && isWord(GS::STOCK)) word(GS::STOCK) = word(a[0]);
    return Step::NEXT;
}

// a1 days pass: the condition timer, the effect timers, the stock eaten at
// pace 0 and the condition's change, then the count of days.
void passDays(int32_t days) {
    static bool noStockRates = false, noConditionRates = false;
    // The timer loses 2 per day, so a value of 8 lasts four days.
    word(GS::CONDITION_TIME) = floorAtZero(int64_t(word(GS::CONDITION_TIME)) - 2 * int64_t(days));
    word(GS::LEG_DAYS) = wrap(int64_t(word(GS::LEG_DAYS)) + days);
    // Each running effect timer drops by one per call, however many days pass in it.
    for (int32_t t = 0; t < GS::EFFECT_TIME_COUNT; ++t)
        if (word(GS::EFFECT_TIME + t) > 0) --word(GS::EFFECT_TIME + t);

    // The first effect timer keeps stock from being eaten. It was lowered just above, so a timer
    // that stood at 1 no longer protects in this call.
    if (word(GS::STOCK) > 0 && word(GS::EFFECT_TIME) <= 0) {
        const ObjectArray* rates = cGame::s_stockRates;
        const int32_t k = word(GS::CONSUMPTION_RATE);
        const ByteArray* row = filled(rates) && k >= 0 && k < rates->m_length
                                   ? static_cast<const ByteArray*>(rates->data()[k])
                                   : nullptr;
        if (filled(row) && row->m_length > 0) {
            // Two whole units per rate point and day: rate 3 over 2 days is 3 * 2 * 512 = 3072, or
            // 12 whole units.
            const int64_t d = int64_t(row->data()[0]) * days * 512;
            // Without this test a negative number of days would give stock back.
            if (d > 0) {
                word(GS::STOCK) = floorAtZero(word(GS::STOCK) - d);
                word(GS::STOCK_SHOWN) = word(GS::STOCK);
            }
        } else {
            logOnce(noStockRates, "cGame.ADD_STATE: no stock rate for the consumption rate; no stock is eaten");
        }
    }
    // A condition that has reached 0 stays there; passing days can't raise it.
    if (word(GS::CONDITION) > 0) {
        const ByteArray* rates = cGame::s_conditionRates;
        // Entry 0 is for an empty stock, and rate k uses entry k + 1. The stock step comes first,
        // so stock that ran out in this call already counts as empty.
        const int32_t k = word(GS::STOCK_SHOWN) > 0 ? word(GS::CONSUMPTION_RATE) + 1 : 0;
        if (filled(rates) && k >= 0 && k < rates->m_length) {
            // An entry of 2 over 3 days gives 3 * 2 * 512 = 3072, or 12 whole units, before the
            // result is held between 0 and the cap.
            const int64_t change = int64_t(days) * rates->data()[k] * kUnit * 2;
            word(GS::CONDITION) = clamp(word(GS::CONDITION) + change, conditionCap());
        } else {
            logOnce(noConditionRates, "cGame.ADD_STATE: no condition rate for the consumption rate; no change");
        }
    }
    word(GS::DAYS_ELAPSED) = floorAtZero(int64_t(word(GS::DAYS_ELAPSED)) + days);
}

Step addState(int32_t*) {
    const int32_t w = a[0];
    // Testing the last word proves that every named word exists, which the branches below rely on
    // when they touch words other than w.
    if (!isWord(w) || !isWord(GS::COUNT - 1)) return fault("no such game-state word");
    if (isWholeUnit(w)) {
        const int64_t amount = int64_t(a[1]) * kUnit;
        int64_t v = word(w) + amount;
        switch (w) {
            case GS::LEG_DISTANCE:
                // Stored before the call because advanceLegDistance reads LEG_DISTANCE to see how
                // far the leg has got. It is read again afterwards so that the common store below
                // writes the current value.
                word(w) = wrap(v);
                ScriptOps::advanceLegDistance(int32_t(amount));
                v = word(w);
                break;
            case GS::STOCK_SHOWN:
                v = clamp(v, stockCap());
                // STOCK gets the same amount and cap from its own value, since the two words can
                // differ beforehand. At cap level 0, 140 plus 20 ends at 150.
                word(GS::STOCK) = clamp(word(GS::STOCK) + amount, stockCap());
                break;
            case GS::TRAVEL_RESERVE: v = clamp(v, (int64_t(word(GS::RESERVE_CAP_LEVEL)) + 3) * kFifty); break;
            case GS::CONDITION: v = clamp(v, conditionCap()); break;
            case GS::CHANCE_LEVEL: v = clamp(v, kChanceCap); break;
        }
        // Only LEG_DISTANCE can still be negative here; the other cases were clamped.
        word(w) = floorAtZero(v);
    } else if (w == GS::MONEY) {
        // The full price counts as spent even when the money doesn't cover it: 20 minus 30 leaves
        // 0 and adds 30 to MONEY_SPENT.
        if (a[1] < 0) word(GS::MONEY_SPENT) = wrap(int64_t(word(GS::MONEY_SPENT)) - a[1]);
        word(w) = floorAtZero(int64_t(word(w)) + a[1]);
    } else if (w == GS::DAYS_ELAPSED) {
        passDays(a[1]);
    } else {
        // Adding can't take a word below 0, while setState can store a negative value such as -1.
        word(w) = floorAtZero(int64_t(word(w)) + a[1]);
    }
    return Step::NEXT;
}

Step copyState(int32_t*) {
    if (!isWord(a[0]) || !isWord(a[1])) return fault("no such game-state word");
    // The raw value is copied without scaling, so 3 whole units from an 8.8 word arrive in a plain
    // word as 768.
    word(a[1]) = word(a[0]);
    return Step::NEXT;
}

Step startScript(int32_t*) {
    // The result is ignored: when the script can't start, this one goes on. A successful start
    // clears every event flag, including those this script would wait for later.
    ScriptMachine::startScript(a[0], 0);
    return Step::NEXT;
}

Step storeInput(int32_t*) {
    static bool noEntry = false;
    if (a[0] == 0) {
        ObjectArray* names = cGame::s_partyNames;
        // The operand is an entity type: 15 names slot 2.
        const int32_t slot = a[1] - kFirstMember;
        if (!filled(names) || slot < 0 || slot >= names->m_length) return fault("no such party member");
        String* name = Conversation::s_textEntryString;
        if (name == nullptr)
            logOnce(noEntry, "cGame.STORE_INPUT: no entered name; the party name stays");
        else
            names->data()[slot] = name;
        return Step::NEXT;
    }
    // Input kinds other than 0 and 1 are passed over without a fault.
    if (a[0] != 1) return Step::NEXT;
    const int32_t s = lastMenuSelected();
    if (!isWord(a[1])) return fault("no such game-state word");
    // This target stores a day number made from the selected row in START_DAY, not the row itself;
    // row 0 asks for getDayNumber(2, 0).
    if (a[1] == kStartDayTarget) {
        word(GS::START_DAY) = cGame::getDayNumber(s + 2, 0);
        return Step::NEXT;
    }
    word(a[1]) = s;
    // Row 1 lowers the speed bonus and row 3 raises it; other rows leave it. The change is
    // relative, so repeated choices add up.
    if (a[1] == GS::TYPE19_CHOICE && isWord(GS::SPEED_BONUS)) {
        if (s == 1) word(GS::SPEED_BONUS) = wrap(int64_t(word(GS::SPEED_BONUS)) - 1);
        if (s == 3) word(GS::SPEED_BONUS) = wrap(int64_t(word(GS::SPEED_BONUS)) + 1);
    }
    return Step::NEXT;
}

// ---- conditions -----------------------------------------------------------------

Step ifMenuItem(int32_t* c) {
    // The result is assigned below rather than combined, so this guard is what keeps an earlier
    // failed test of the same block failed.
    if (c[SM::BLOCK] != SM::EVALUATING || c[SM::CONDITION] != 1) return Step::NEXT;
    const int32_t s = lastMenuSelected();
    bool result;
    if (s == -3) {
        result = false;
    } else if (s == -1 || s == -2) {
        // These two values are no rows of the list, so they are compared with the operand
        // themselves.
        result = s == a[0];
    } else {
        // The record exists here, because a missing one gave -3. The row is turned into the list's
        // item: row 2 of a list 10, 11, 12 matches operand 12.
        const int32_t list = cGame::s_lastMenu->data()[cGame::MenuWidget::list];
        const ShortArray* items = cGame::menuList(list);
        result = filled(items) && s >= 0 && s < items->m_length && items->data()[s] == a[0];
    }
    c[SM::CONDITION] = result ? 1 : 0;
    return Step::NEXT;
}

Step ifChance(int32_t* c) {
    static bool noRow = false;
    const int32_t r = cGame::getRandom(0, 101);
    // The bonus is added to the whole part of the level: bonus 1 and level 512 (2.0) give row 3.
    // Sums above 6 use row 6.
    const int32_t row = std::min(kChanceRowMax, cGame::gameStateWord(GS::CHANCE_BONUS) +
                                                    (cGame::gameStateWord(GS::CHANCE_LEVEL) >> 8));
    const ByteArray* table = cGame::s_chanceTable;
    if (!filled(table) || row < 0 || row >= table->m_length) {
        logOnce(noRow, "cGame.IF_CHANCE: no chance table row for the chance level; the test fails");
        return condition(c, false);
    }
    const int32_t t = table->data()[row];
    // Operand 0 tests for a draw up to the threshold, 1 for a draw from it upward. A draw equal to
    // it passes both, and another operand fails.
    return condition(c, (a[0] == 0 && r <= t) || (a[0] == 1 && r >= t));
}

Step ifPromo(int32_t* c) {
    // The entries are counted only when the service is available.
    return condition(c, Pomarq::s_isAvailable && Pomarq::countNewEntries() > 0);
}

// The comparison is a template argument, so each operator becomes a handler of its own with the
// plain signature the table needs.
template <bool (*Compare)(int32_t, int32_t)>
Step compareState(int32_t* c) {
    if (!isWord(a[0])) return fault("no such game-state word");
    // The operand is scaled to match the word, but the word keeps its fraction: 12801 is greater
    // than 50 and not equal to it.
    return condition(c, Compare(word(a[0]), scaled(a[0], a[1])));
}
bool lt(int32_t x, int32_t y) { return x < y; }
bool le(int32_t x, int32_t y) { return x <= y; }
bool eq(int32_t x, int32_t y) { return x == y; }
bool gt(int32_t x, int32_t y) { return x > y; }
bool ge(int32_t x, int32_t y) { return x >= y; }

Step ifFlag(int32_t* c) {
    if (!isFlagBit(a[0])) return fault("no such event flag");
    const bool set = (Cinematics::s_scriptFlags & flagMask(a[0])) != 0;
    // Testing uses the flag up whatever the result, so a second test of it fails unless it was set
    // again in between.
    Cinematics::s_scriptFlags &= ~flagMask(a[0]);
    return condition(c, set);
}

Step ifObjective(int32_t* c) {
    const ShortArray* row = objectiveRow(a[0]);
    if (row == nullptr) return fault("no such objective");
    return condition(c, row->data()[Items::OBJ_STATE] == a[1]);
}

Step ifItem(int32_t* c) {
    int32_t w, bit;
    // An unknown item leaves the condition as it was, so the test counts as passed.
    if (!itemBit(a[1], w, bit)) return Step::NEXT;
    if (!isWord(w)) return fault("no game state");
    const bool owned = (word(w) >> bit & 1) != 0;
    // Operand 0 asks that the item is missing, 1 that it is owned; another value passes either
    // way.
    return condition(c, !(a[0] == 0 && owned) && !(a[0] == 1 && !owned));
}

// ---- flags, items, objectives, texts and the save ------------------------------------

Step clearFlag(int32_t*) {
    if (!isFlagBit(a[0])) return fault("no such event flag");
    // Drops a signal that came earlier, so that a following wait needs a new one.
    Cinematics::s_scriptFlags &= ~flagMask(a[0]);
    return Step::NEXT;
}

Step setTextDone(int32_t*) {
    // Raises the flag by hand, which releases a script waiting for SCREEN_CLOSED.
    Cinematics::s_scriptFlags |= flagMask(ScriptFlag::SCREEN_CLOSED);
    return Step::NEXT;
}

Step setItem(int32_t*) {
    int32_t w, bit;
    if (!itemBit(a[1], w, bit)) return Step::NEXT;
    if (!isWord(w)) return fault("no game state");
    // Only -1 takes the item away; other values give it. Repeating either changes nothing.
    if (a[0] == -1)
        word(w) &= ~(1 << bit);
    else
        word(w) |= 1 << bit;
    return Step::NEXT;
}

Step setObjective(int32_t*) {
    if (objectiveRow(a[0]) == nullptr) return fault("no such objective");
    // The field index is checked here as well as the row, so setObjectiveState gets only a field
    // inside OBJECTIVE_WORDS.
    if (a[1] < 0 || a[1] >= cGame::OBJECTIVE_WORDS) return fault("no such objective field");
    Items::setObjectiveState(a[0], a[1], a[2]);
    return Step::NEXT;
}

Step randomText(int32_t*) {
    if (a[1] < 0) return fault("a negative number of texts");
    if (!isWord(GS::MESSAGE_TEXT)) return fault("no game state");
    // a0 is the first text of a run of neighbouring ids and a1 the bound of the draw.
    word(GS::MESSAGE_TEXT) = a[0] + cGame::getRandom(0, a[1]);
    return Step::NEXT;
}

Step autosave(int32_t* c) {
    // The id is set only for the duration of the save and returns to -1 afterwards, so a later
    // save isn't tied to this script. The sections must be gathered before they are written.
    cGame::s_autosaveScript = c[SM::SCRIPT];
    cGame::saveAllSections();
    cGame::writeSave();
    cGame::s_autosaveScript = -1;
    return Step::NEXT;
}

// By opcode.
constexpr ScriptMachine::OpHandler kHandlers[kOpcodes] = {
    ScriptOps::setPace,
    ScriptOps::setMainMode,
    ScriptOps::startCinematic,
    waitFlag,
    ScriptOps::showMessage,
    ScriptOps::setupConversation,
    ScriptOps::setChoice,
    ScriptOps::disableChoice,
    ScriptOps::setConversationExtra,
    ScriptOps::openConversation,
    setState,
    addState,
    startScript,
    ScriptOps::openScreen,
    ScriptOps::enterScene,
    beginBlock,  // IF
    then,
    elseBody,
    beginBlock,  // ELSEIF
    endBlock,
    ifMenuItem,
    ifChance,
    ifPromo,
    ScriptOps::applyTimeOfDay,
    ScriptOps::setWeather,
    ScriptOps::setHudPlayers,
    ScriptOps::openCatalogue,
    storeInput,
    compareState<lt>,
    compareState<le>,
    compareState<eq>,
    compareState<gt>,
    compareState<ge>,
    label,
    jump,
    jumpAndYield,
    ifFlag,
    clearFlag,
    ScriptOps::addJournal,
    ScriptOps::addSceneEntry,
    ScriptOps::flash,
    setTextDone,
    ScriptOps::setObjectScript,
    ScriptOps::showStatusChanges,
    ScriptOps::partyLabels,
    ScriptOps::openJournal,
    setObjective,
    ifObjective,
    ScriptOps::setMemberConditionOp,
    ScriptOps::selectAfflictedMember,
    ScriptOps::startMemberCinematic,
    ScriptOps::playSound,
    ScriptOps::enterLeg,
    ScriptOps::selectRandomMember,
    ScriptOps::setPanel,
    ScriptOps::setHudPlayer,
    ScriptOps::resetHudPlayers,
    autosave,
    ScriptOps::openChoiceScreen,
    ScriptOps::openSummary,
    ifItem,
    setItem,
    copyState,
    ScriptOps::vibrate,
    randomText,
    ScriptOps::openCinematicShow,
    ScriptOps::refreshParty,
};

}  // namespace

ScriptMachine::OpHandler ScriptMachine::opHandler(int32_t op) {
    // The table is indexed by opcode, so its order must follow the opcode numbers. An entry left
    // out at its end would become null without a compile error.
    return op >= 0 && op < kOpcodes ? kHandlers[op] : nullptr;
}
