// The game-state array's calendar, a new journey and its small companions.
#include <cstdint>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"

namespace {

using GS = cGame::GameState;

// Used when the loaded table is missing or too short. Months are counted from 0 and the lengths
// add up to 365, without leap years.
constexpr int8_t kDaysPerMonth[cGame::MONTHS] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int32_t kStartLocation = 1;
constexpr int32_t kFullStock = 150 << 8;    // 150.0
constexpr int32_t kStartMoney = 100;
constexpr int32_t kStartChance = 3 << 8;    // 3.0
constexpr int32_t kStartMonths = 3;         // months 2, 3 and 4
constexpr int32_t kFirstStartMonth = 2;
constexpr int32_t kAmbientStart = 15000;    // ms
// States 0 and 1 count as afflicted in isAnyMemberAfflicted, and 2 as lost on the results screen.
constexpr int32_t kMemberWell = -1;
constexpr int32_t kPartySize = 5;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t daysIn(int32_t month) {
    const ByteArray* table = cGame::s_daysPerMonth;
    if (filled(table) && table->m_length >= cGame::MONTHS) return table->data()[month];
    return kDaysPerMonth[month];
}

// The day within the year, 0 to 364, for any day number.
int32_t dayOfYear(int32_t day) {
    // The remainder keeps the sign of the day, so -1 stays -1 here and becomes 364 below.
    const int32_t d = day % cGame::DAYS_PER_YEAR;
    return d < 0 ? d + cGame::DAYS_PER_YEAR : d;
}

// Walks the months: the month of the day and the day within it.
void calendar(int32_t day, int32_t& month, int32_t& dayOfMonth) {
    // Day 59 leaves 28 after month 0, which is not below 28, then 0 after month 1, giving month 2,
    // day 0: both results count from 0.
    int32_t d = dayOfYear(day);
    for (int32_t m = 0; m < cGame::MONTHS; ++m) {
        if (d < daysIn(m)) {
            month = m;
            dayOfMonth = d;
            return;
        }
        d -= daysIn(m);
    }
    // A table whose months do not fill the year.
    month = 0;
    dayOfMonth = 0;
}

int32_t& word(int32_t w) { return cGame::s_gameState->data()[w]; }

// |next 32-bit value| mod n from the shared generator; the magnitude is
// taken unsigned, so the draw INT_MIN gives a valid index too.
int32_t drawIndex(int32_t n) {
    java_util_Random* random = cGame::s_random;
    if (random == nullptr) {
        DebugPrintf("cGame.initNewGameState: no random generator; draws give 0");
        return 0;
    }
    const int32_t v = random->nextInt();
    const uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    // For INT_MIN the magnitude is 2147483648, so a draw from 3 gives 2. n must not be 0.
    return int32_t(magnitude % uint32_t(n));
}

// The text of an entry drawn from a name list; null for a missing or empty list.
String* drawName(const ShortArray* list, const char* listName) {
    // An empty list has to stop here, as drawIndex would divide by its length. No random value is
    // used up then, so later draws receive different values than with a loaded list.
    if (!filled(list) || list->m_length == 0) {
        DebugPrintf("cGame.initNewGameState: name list %s is empty or not loaded; the name stays empty", listName);
        return nullptr;
    }
    return cGame::getString(list->data()[drawIndex(list->m_length)]);
}

// Logs a failed allocation and hands the pointer on unchanged, so it can wrap the allocation in an
// assignment; the result can still be null.
template <class A>
A* made(A* a, const char* what) {
    if (!filled(a)) DebugPrintf("cGame.initNewGameState: no room for %s", what);
    return a;
}

// short[rows][inner][words] with word `marked` of every record set to -1.
ObjectArray* markedTable(int32_t rows, int32_t inner, int32_t words, int32_t marked, const char* what) {
    ObjectArray* table = newObjectArray(rows);
    if (!made(table, what)) return table;
    for (int32_t r = 0; r < rows; ++r) {
        ObjectArray* row = newObjectArray(inner);
        table->data()[r] = row;
        if (!made(row, what)) return table;
        for (int32_t i = 0; i < inner; ++i) {
            ShortArray* record = newShortArray(words);
            row->data()[i] = record;
            if (!made(record, what)) return table;
            record->data()[marked] = -1;
        }
    }
    return table;
}

}  // namespace

int32_t cGame::getMonthOfDay(int32_t day) {
    int32_t month, dayOfMonth;
    calendar(day, month, dayOfMonth);
    return month;
}

int32_t cGame::getDayOfMonth(int32_t day) {
    int32_t month, dayOfMonth;
    calendar(day, month, dayOfMonth);
    return dayOfMonth;
}

// Turns a month and a day, both counted from 0, back into a day number. Months past 11 run into
// later years: month 14, day 4 gives 365 + 31 + 28 + 4 = 428. A month below 1 adds nothing.
int32_t cGame::getDayNumber(int32_t month, int32_t day) {
    if (month < 1) return day;
    int64_t sum = int64_t(month / MONTHS) * DAYS_PER_YEAR;
    for (int32_t m = 0; m < month % MONTHS; ++m) sum += daysIn(m);
    return int32_t(sum + day);
}

void cGame::initNewGameState() {
    // This one length check covers the unchecked word() accesses below, so it must come first.
    if (!filled(s_gameState) || s_gameState->m_length < GameState::COUNT) {
        DebugPrintf("cGame.initNewGameState: no game state; no journey set up");
        return;
    }
    // Nothing of an earlier journey carries over in the transient words.
    for (int32_t w = GS::SAVED_COUNT; w < GS::COUNT; ++w) word(w) = 0;

    word(GS::CURRENT_LOCATION) = kStartLocation;
    word(GS::STOCK) = kFullStock;
    word(GS::STOCK_SHOWN) = kFullStock;
    word(GS::TRAVEL_RESERVE) = kFullStock;
    word(GS::LEG_DISTANCE) = 0;
    word(GS::MONEY) = kStartMoney;
    word(GS::DAYS_ELAPSED) = 0;
    word(GS::CHANCE_LEVEL) = kStartChance;
    word(GS::CONDITION) = kFullStock;
    word(GS::CONSUMPTION_RATE) = 1;

    // The draw picks month 2, 3 or 4, so with the built-in table the journey starts on day 59, 90
    // or 120. It takes its random value ahead of the names, so moving it would change the party a
    // seed gives.
    word(GS::START_DAY) = getDayNumber(kFirstStartMonth + drawIndex(kStartMonths), 0);

    word(GS::DISTANCE_DONE) = 0;
    word(GS::CONDITION_CAP_LEVEL) = 0;
    word(GS::RESERVE_CAP_LEVEL) = 0;
    word(GS::STOCK_CAP_LEVEL) = 0;
    word(GS::CHANCE_BONUS) = 0;
    word(GS::SPEED_BONUS) = 0;

    if (s_options & OptionBit::COMPLETED) {
        for (int32_t n = 0; n < GS::MINIGAME_LEVEL_COUNT; ++n) word(GS::MINIGAME_LEVEL + n) = 1;
    }

    int32_t phaseLength = 0;
    if (filled(s_phaseLengths) && s_phaseLengths->m_length > 0)
        phaseLength = s_phaseLengths->data()[0];
    else
        DebugPrintf("cGame.initNewGameState: no day-phase lengths loaded; the first phase ends at once");
    word(GS::PHASE_TIME) = phaseLength - 1;
    word(GS::NIGHT) = 0;
    word(GS::AMBIENT_TIME) = kAmbientStart;
    word(GS::PACE) = 0;
    word(GS::WEATHER) = 0;
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) word(GS::MEMBER_STATE + m) = kMemberWell;
    word(GS::CONDITION_TIME) = 0;
    word(GS::CHARACTER) = 0;
    word(GS::TYPE19_CHOICE) = 0;

    ObjectArray* names = made(newObjectArray(kPartySize), "the party names");
    s_partyNames = names;
    if (filled(names)) {
        // Names are drawn in this order, so a seed gives the same party.
        names->data()[0] = drawName(s_nameList0, "0");
        names->data()[1] = drawName(s_nameList1, "1");
    }
    s_figureChoice = 0;
    for (int32_t k = 2; k < kPartySize; ++k) {
        word(GS::COMPANION_LOOK - 2 + k) = 0;
        // Companions draw from the same list as member 0 and no earlier draw is excluded, so names
        // can repeat.
        String* name = drawName(s_nameList0, "0");
        if (filled(names)) names->data()[k] = name;
    }

    // The per-journey tables are replaced with new ones, so marks of an earlier journey are gone.
    // The marked word is word 1 in a journal record but word 0 in an added leg entry.
    s_eventCooldowns = made(newByteArray(EVENT_COUNT), "the event cooldowns");
    s_journal = markedTable(LOCATION_COUNT, JOURNAL_RECORDS, JOURNAL_WORDS, 1, "the journal");
    s_visited = made(newByteArray(LOCATION_COUNT), "the visited flags");
    s_addedLegEntries = markedTable(LOCATION_COUNT, ADDED_LEG_ENTRIES, LEG_ENTRY_WORDS, 0, "the added leg entries");

    resetObjectives();
    // Taken after the words above are set, because it copies their current values.
    snapshotStatus();
    s_autosaveScript = -1;
}

void cGame::resetObjectives() {
    ObjectArray* objectives = newObjectArray(OBJECTIVE_COUNT);
    if (filled(objectives)) {
        for (int32_t o = 0; o < OBJECTIVE_COUNT; ++o) objectives->data()[o] = newShortArray(OBJECTIVE_WORDS);
    } else {
        DebugPrintf("cGame.resetObjectives: no room for the objectives");
    }
    // Stored even when the allocation failed, so objectives of an earlier journey do not survive.
    s_objectives = objectives;
}

bool cGame::isAnyMemberAfflicted() {
    // Without a journey nobody is afflicted (a missing word reads 0).
    if (!filled(s_gameState) || s_gameState->m_length < GameState::COUNT) return false;
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) {
        const int32_t state = gameStateWord(GS::MEMBER_STATE + m);
        if (state == 0 || state == 1) return true;
    }
    return false;
}

void cGame::snapshotStatus() {
    ObjectArray* snapshot = newObjectArray(SNAPSHOT_ROWS);
    if (!filled(snapshot)) {
        DebugPrintf("cGame.snapshotStatus: no room for the snapshot; the old one stays");
        return;
    }
    for (int32_t r = 0; r < SNAPSHOT_ROWS; ++r) {
        IntArray* row = newIntArray(SNAPSHOT_WORDS);
        snapshot->data()[r] = row;
        if (!filled(row)) continue;
        // Row r stands for game-state word DAYS_ELAPSED + r, so the snapshot covers a consecutive
        // run of words and depends on their order.
        const int32_t w = GS::DAYS_ELAPSED + r;
        // Taking the snapshot also changes the game state: the shown stock catches up with the
        // real one just before its row is copied.
        if (w == GS::STOCK_SHOWN && filled(s_gameState) && s_gameState->m_length > GS::STOCK)
            word(GS::STOCK_SHOWN) = word(GS::STOCK);
        row->data()[0] = gameStateWord(w);
    }
    // Swapped in only after the loop over the rows, so the old snapshot stays in place until then.
    s_statusSnapshot = snapshot;
}
