// The save buffer: its thirteen sections, the copies between the buffer and
// the statics, and reading and writing it as the save record.
//
// A stored record is checked before it replaces the buffer: a record of
// another size, a name length outside 0 to 7 or a game-state word that the
// game indexes with outside the values the game gives it leaves the record
// where it is (s_storedRecordKept) and is never loaded. Only a record that
// is not there at all makes a new buffer that is written at once.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/PackFormat.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using S = cGame::SaveSection;
using W = cGame::GameState;

constexpr int32_t kPoolSaveStore = 187;

constexpr int32_t kNames = 5;
constexpr int32_t kPartyEntry = 8;
constexpr int32_t kResultEntry = 16;
constexpr int32_t kResultWords = 2;
constexpr int32_t kMaxName = 7;
constexpr int32_t kCooldowns = 54;
constexpr int32_t kLocations = 44;
constexpr int32_t kMinigames = 10;

// Every saved game-state word the game uses as an index (of a table row, a
// palette, a module map, an animation, a frame or a list), with the values
// the game gives it; a stored record outside any of them is refused.
struct WordRange {
    int32_t word;
    int32_t count;  // words from `word` on
    int32_t min;
    int32_t max;
    const char* name;
};
constexpr int32_t kStartChoices = 3;   // the tuning tables' rows per start choice
constexpr int32_t kPaces = 4;          // 0 halted to 3
constexpr int32_t kWeathers = 3;       // clear, streaks, flakes
constexpr int32_t kLooks = 3;          // a companion's looks
constexpr int32_t kCartLooks = 4;      // the cart's palettes and module maps
constexpr int32_t kCapLevels = 3;
constexpr int32_t kChanceRows = 7;     // the chance table's rows 0 to 6
constexpr int32_t kChanceBonuses = 4;
constexpr int32_t kSceneries = 3;      // moor, valley, fells
constexpr int32_t kScenes = 23;
constexpr int32_t kMinigameResults = 3;
constexpr int32_t kEndTitles = 7;
// A row of a game-data table: typed arrays hold at most this many.
constexpr int32_t kTableRows = packformat::kMaxLength;
constexpr WordRange kWordRanges[] = {
    // The per-choice rows of the rates, speeds and minigame tunings.
    {W::START_CHOICE, 1, 0, kStartChoices - 1, "start choice out of range"},
    // The rate and speed tables' columns; the walkers' animations 2 x pace.
    {W::PACE, 1, 0, kPaces - 1, "pace out of range"},
    {W::CHANCE_LEVEL, 1, 0, (kChanceRows - 1) << 8, "chance level out of range"},
    // The sky colour rows and the weather's elements.
    {W::WEATHER, 1, 0, kWeathers - 1, "weather out of range"},
    // The walker's palette and module map, the speaker's portrait.
    {W::CHARACTER, 1, 0, cGame::FIGURE_COUNT - 1, "character out of range"},
    // The companions' name lists and banks.
    {W::COMPANION_LOOK, W::COMPANION_LOOK_COUNT, 0, kLooks - 1, "a companion's look out of range"},
    {W::MEMBER_STATE, W::MEMBER_STATE_COUNT, -1, 2, "a member state out of range"},
    // The cart's animation 2 x pace + damaged.
    {W::DAMAGED, 1, 0, 1, "damaged out of range"},
    {W::TYPE19_CHOICE, 1, 0, kCartLooks - 1, "cart look out of range"},
    // The gauges' frames.
    {W::STOCK_CAP_LEVEL, 3, 0, kCapLevels - 1, "a cap level out of range"},
    // With the chance level's whole units: the chance table's row.
    {W::CHANCE_BONUS, 1, 0, kChanceBonuses - 1, "chance bonus out of range"},
    // Rows CONSUMPTION_RATE and CONSUMPTION_RATE + 1 of the rate tables.
    {W::CONSUMPTION_RATE, 1, 0, kTableRows - 2, "consumption rate out of range"},
    // The phase lengths, the sky rows.
    {W::NIGHT, 1, 0, 1, "night out of range"},
    {W::SCENE, 1, 0, kScenes - 1, "scene out of range"},
    // The background elements' frames, the scenery's banks.
    {W::SCENERY, 1, 0, kSceneries - 1, "scenery out of range"},
    {W::CURRENT_LOCATION, 1, 0, cGame::LOCATION_COUNT - 1, "location out of range"},
    // The catalogue's place lists and surcharges.
    {W::CATALOGUE_PLACE, 1, 0, kTableRows - 1, "catalogue place out of range"},
    // The pipe board's exit scenes by result.
    {W::MINIGAME_RESULT, 1, 0, kMinigameResults - 1, "minigame result out of range"},
    // The score labels and the leaderboards.
    {W::END_TITLE, 1, 0, kEndTitles - 1, "end title out of range"},
    // The date's month.
    {W::START_DAY, 1, 0, cGame::DAYS_PER_YEAR - 1, "start day out of range"},
};

constexpr int32_t kHunting = 0;  // its level word may hold -1: an extra level is chosen

bool hasLevel(IntArray* levels, int32_t n) {
    return isLive(levels) && levels->m_data != nullptr && n < levels->m_length;
}

// Level word 39 + n holds a level of minigame n: 0 to base + extra - 1
// (the counts of the level tables; without them only the bottom is known).
bool levelInRange(int32_t n, int32_t level) {
    if (level < (n == kHunting ? -1 : 0)) return false;
    IntArray* base = cGame::s_minigameBaseLevels;
    IntArray* extra = cGame::s_minigameExtraLevels;
    if (!hasLevel(base, n) || !hasLevel(extra, n)) return true;
    return int64_t(level) < int64_t(base->data()[n]) + extra->data()[n];
}

bool isBuffer(ByteArray* a) { return isLive(a) && a->m_data != nullptr && a->m_length == S::SIZE; }

int8_t& byteAt(ByteArray* a, int32_t offset) { return a->data()[offset]; }

// A name length byte kept inside its entry.
int32_t nameLength(ByteArray* buffer, int32_t offset) {
    return std::clamp<int32_t>(byteAt(buffer, offset), 0, kMaxName);
}

void storeName(ByteArray* buffer, int32_t offset, String* name) {
    const int32_t n = isLive(name) ? std::min(name->length(), kMaxName) : 0;
    byteAt(buffer, offset) = int8_t(n);
    for (int32_t i = 0; i < n; ++i) byteAt(buffer, offset + 1 + i) = int8_t(name->m_chars[i]);
}

// One character per byte, 0 to 255.
String* loadName(ByteArray* buffer, int32_t offset) {
    return newObject<String>(buffer, offset + 1, nameLength(buffer, offset));
}

Object* elementOf(Object* table, int32_t i) {
    if (!isLive(table) || table->m_classId != ClassId::ObjectArray) return nullptr;
    auto* a = static_cast<ObjectArray*>(table);
    return i >= 0 && i < a->m_length && a->m_data != nullptr ? a->data()[i] : nullptr;
}

template <class A>
A* arrayOf(Object* o) {
    return isLive(o) && o->m_classId == A::kClassId && static_cast<A*>(o)->m_data != nullptr ? static_cast<A*>(o)
                                                                                              : nullptr;
}

// Element k, in row-major order, of a short table with these dimensions;
// null where a row is missing or short.
int16_t* shortAt(Object* table, std::initializer_list<int32_t> dims, int32_t k) {
    int32_t stride = 1;
    for (int32_t d : dims) stride *= d;
    Object* o = table;
    const int32_t* last = dims.end() - 1;
    for (const int32_t* d = dims.begin(); d != last; ++d) {
        stride /= *d;
        o = elementOf(o, k / stride);
        k %= stride;
    }
    ShortArray* row = arrayOf<ShortArray>(o);
    return row != nullptr && k < row->m_length ? &row->data()[k] : nullptr;
}

// A short table section walked from its offset to its end; loading makes
// the table first when it does not exist.
void copyShortTable(ByteArray* buffer, int32_t section, ObjectArray*& table, std::initializer_list<int32_t> dims,
                    const char* descriptor, int32_t direction) {
    if (direction == S::LOAD && table == nullptr) {
        const std::vector<int32_t> lengths(dims);
        table = static_cast<ObjectArray*>(newMultiArray(descriptor, int32_t(lengths.size()), lengths.data()));
    }
    int32_t n = 1;
    for (int32_t d : dims) n *= d;
    for (int32_t k = 0; k < n; ++k) {
        int16_t* e = shortAt(table, dims, k);
        if (e == nullptr) continue;
        if (direction == S::STORE)
            cGame::putShort(buffer, section + 2 * k, *e);
        else
            *e = int16_t(cGame::getShort(buffer, section + 2 * k));
    }
}

void copyBytes(ByteArray* buffer, int32_t section, ByteArray*& table, int32_t n, int32_t direction) {
    if (direction == S::LOAD && table == nullptr) table = newByteArray(n);
    ByteArray* a = arrayOf<ByteArray>(table);
    if (a == nullptr) return;
    for (int32_t i = 0; i < std::min(n, a->m_length); ++i) {
        if (direction == S::STORE)
            byteAt(buffer, section + i) = a->data()[i];
        else
            a->data()[i] = byteAt(buffer, section + i);
    }
}

void copyShorts(ByteArray* buffer, int32_t section, ShortArray* a, int32_t n, int32_t direction) {
    if (arrayOf<ShortArray>(a) == nullptr) return;
    for (int32_t i = 0; i < std::min(n, a->m_length); ++i) {
        if (direction == S::STORE)
            cGame::putShort(buffer, section + 2 * i, a->data()[i]);
        else
            a->data()[i] = int16_t(cGame::getShort(buffer, section + 2 * i));
    }
}

void copyGameState(ByteArray* buffer, int32_t direction) {
    IntArray* words = arrayOf<IntArray>(cGame::s_gameState);
    if (words == nullptr) return;
    for (int32_t n = 0; n < std::min(W::SAVED_COUNT, words->m_length); ++n) {
        const int32_t offset = S::GAME_STATE + 4 * n;
        if (direction == S::STORE)
            cGame::putInt(buffer, offset, words->data()[n]);
        else
            words->data()[n] = cGame::getInt(buffer, offset);
    }
}

void copyPartyNames(ByteArray* buffer, int32_t direction) {
    if (direction == S::LOAD && cGame::s_partyNames == nullptr) cGame::s_partyNames = newObjectArray(kNames);
    for (int32_t i = 0; i < kNames; ++i) {
        const int32_t offset = S::PARTY_NAMES + kPartyEntry * i;
        if (direction == S::STORE) {
            Object* name = elementOf(cGame::s_partyNames, i);
            storeName(buffer, offset, isLive(name) && name->m_classId == ClassId::String ? static_cast<String*>(name)
                                                                                          : nullptr);
            continue;
        }
        String* name = loadName(buffer, offset);
        ObjectArray* names = cGame::s_partyNames;
        if (isLive(names) && i < names->m_length && names->m_data != nullptr) names->data()[i] = name;
    }
}

void copyResults(ByteArray* buffer, int32_t direction) {
    for (int32_t i = 0; i < kNames; ++i) {
        const int32_t offset = S::RESULTS + kResultEntry * i;
        IntArray* row = arrayOf<IntArray>(elementOf(cGame::s_resultsTable, i));
        const int32_t words = row != nullptr ? std::min(row->m_length, kResultWords) : 0;
        if (direction == S::STORE) {
            Object* name = elementOf(cGame::s_resultsNames, i);
            // An entry without a name keeps its bytes.
            if (!isLive(name) || name->m_classId != ClassId::String) continue;
            storeName(buffer, offset, static_cast<String*>(name));
            for (int32_t j = 0; j < words; ++j) cGame::putInt(buffer, offset + 8 + 4 * j, row->data()[j]);
            continue;
        }
        String* name = loadName(buffer, offset);
        ObjectArray* names = cGame::s_resultsNames;
        if (isLive(names) && i < names->m_length && names->m_data != nullptr) names->data()[i] = name;
        row = arrayOf<IntArray>(elementOf(cGame::s_resultsTable, i));  // the allocation may have moved it
        for (int32_t j = 0; row != nullptr && j < words; ++j) row->data()[j] = cGame::getInt(buffer, offset + 8 + 4 * j);
    }
}

String* saveStoreName() { return getStringConstant(kPoolSaveStore); }

std::string textOf(String* s) { return isLive(s) ? String::toCString(s) : std::string("(unnamed)"); }

void keepProblem(int32_t problem, String* file) {
    cGame::s_saveProblem = problem;
    cGame::s_saveProblemFile = file;
}

// newSaveBuffer's buffer, not written.
bool makeFreshBuffer() {
    cGame::s_options &= ~cGame::OptionBit::SAVED_GAME;
    ByteArray* fresh = newByteArray(S::SIZE);
    if (!isBuffer(fresh)) return false;
    cGame::s_saveBuffer = fresh;
    for (int32_t section : {S::OPTIONS, S::AUTOSAVE_SCRIPT, S::AWARDS, S::AWARD_LEVELS, S::RESULTS})
        cGame::saveLoadSection(section, S::STORE);
    return true;
}

// A stored record that cannot be used stays as it is; the game goes on with
// a fresh buffer that is not written.
cGame::SaveRead keepStoredRecord(cGame::SaveRead outcome, String* file, const std::string& why) {
    const bool damaged = outcome == cGame::SaveRead::UNREADABLE;
    DebugPrintf("cGame.readSave: %s %s (%s); the record is kept and not loaded, and no save replaces it",
                textOf(file).c_str(), damaged ? "is unreadable" : "cannot be read", why.c_str());
    keepProblem(damaged ? cGame::SaveProblem::UNREADABLE : cGame::SaveProblem::READ_FAILED, file);
    cGame::s_storedRecordKept = true;
    if (getPendingException() == nullptr) makeFreshBuffer();
    return outcome;
}

}  // namespace

// ---- little-endian values ----------------------------------------------------------------

void cGame::putShort(ByteArray* a, int32_t offset, int32_t value) {
    int8_t* p = a->data() + offset;
    p[0] = int8_t(value);
    p[1] = int8_t(value >> 8);
}

void cGame::putInt(ByteArray* a, int32_t offset, int32_t value) {
    int8_t* p = a->data() + offset;
    for (int32_t i = 0; i < 4; ++i) p[i] = int8_t(uint32_t(value) >> (8 * i));
}

int32_t cGame::getShort(ByteArray* a, int32_t offset) {
    const int8_t* p = a->data() + offset;
    return int16_t(uint8_t(p[0]) | uint16_t(p[1]) << 8);
}

int32_t cGame::getInt(ByteArray* a, int32_t offset) {
    const int8_t* p = a->data() + offset;
    uint32_t v = 0;
    for (int32_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return int32_t(v);
}

// ---- sections --------------------------------------------------------------------------------

void cGame::saveLoadSection(int32_t section, int32_t direction) {
    ByteArray* buffer = s_saveBuffer;
    if (!isBuffer(buffer)) {
        DebugPrintf("cGame.saveLoadSection: no save buffer of %d bytes", int(S::SIZE));
        return;
    }
    const bool store = direction == S::STORE;
    switch (section) {
        case S::OPTIONS:
            if (store)
                putInt(buffer, section, s_options);
            else
                s_options = getInt(buffer, section);
            break;
        case S::GAME_STATE:
            copyGameState(buffer, direction);
            break;
        case S::PARTY_NAMES:
            copyPartyNames(buffer, direction);
            break;
        case S::EVENT_COOLDOWNS:
            copyBytes(buffer, section, s_eventCooldowns, kCooldowns, direction);
            break;
        case S::JOURNAL:
            copyShortTable(buffer, section, s_journal, {kLocations, 20, 5}, "[[[S", direction);
            break;
        case S::VISITED:
            copyBytes(buffer, section, s_visited, kLocations, direction);
            break;
        case S::OBJECTIVES:
            copyShortTable(buffer, section, s_objectives, {58, 3}, "[[S", direction);
            break;
        case S::LOCATION_DATA:
            copyShortTable(buffer, section, s_addedLegEntries, {kLocations, 5, 7}, "[[[S", direction);
            break;
        case S::LEG_POSITION:
            if (store)
                putShort(buffer, section, s_nextLegEntry);
            else
                s_nextLegEntry = getShort(buffer, section);
            break;
        case S::AUTOSAVE_SCRIPT:
            // Script ids and -1 survive: the low 16 bits, sign-extended.
            if (store)
                putInt(buffer, section, int16_t(s_autosaveScript));
            else
                s_autosaveScript = getInt(buffer, section);
            break;
        case S::AWARDS:
            copyShorts(buffer, section, s_minigameBasePlayed, kMinigames, direction);
            break;
        case S::AWARD_LEVELS:
            copyShorts(buffer, section, s_minigameExtraPlayed, kMinigames, direction);
            break;
        case S::RESULTS:
            copyResults(buffer, direction);
            break;
        default:
            break;
    }
}

namespace {
constexpr int32_t kSections[] = {S::OPTIONS,       S::GAME_STATE,    S::PARTY_NAMES,  S::EVENT_COOLDOWNS, S::JOURNAL,
                                 S::VISITED,       S::OBJECTIVES,    S::LOCATION_DATA, S::LEG_POSITION,  S::AUTOSAVE_SCRIPT,
                                 S::AWARDS,        S::AWARD_LEVELS,  S::RESULTS};
}  // namespace

void cGame::saveAllSections() {
    for (int32_t section : kSections) saveLoadSection(section, S::STORE);
}

void cGame::loadAllSections() {
    for (int32_t section : kSections) saveLoadSection(section, S::LOAD);
}

// ---- the save record ---------------------------------------------------------------------

const char* cGame::checkSaveRecord(ByteArray* record) {
    if (!isLive(record) || record->m_length != S::SIZE) return "not a whole save record";
    for (int32_t i = 0; i < kNames; ++i) {
        const int32_t party = byteAt(record, S::PARTY_NAMES + kPartyEntry * i);
        const int32_t result = byteAt(record, S::RESULTS + kResultEntry * i);
        if (party < 0 || party > kMaxName) return "a party name length out of range";
        if (result < 0 || result > kMaxName) return "a results name length out of range";
    }
    for (const WordRange& r : kWordRanges) {
        for (int32_t w = r.word; w < r.word + r.count; ++w) {
            const int32_t v = getInt(record, S::GAME_STATE + 4 * w);
            if (v < r.min || v > r.max) return r.name;
        }
    }
    for (int32_t n = 0; n < W::MINIGAME_LEVEL_COUNT; ++n)
        if (!levelInRange(n, getInt(record, S::GAME_STATE + 4 * (W::MINIGAME_LEVEL + n))))
            return "a minigame level out of range";
    if (getShort(record, S::LEG_POSITION) < 0) return "next leg entry out of range";
    const int32_t autosave = getInt(record, S::AUTOSAVE_SCRIPT);
    if (autosave < -1 || autosave >= SCRIPT_COUNT) return "autosave script out of range";
    return nullptr;
}

cGame::SaveRead cGame::readSave() {
    RecordAccess access;
    ByteArray* record = rmsRead(saveStoreName(), &access);
    switch (access.result) {
        case RecordAccess::FOUND: {
            const char* wrong = checkSaveRecord(record);
            if (wrong != nullptr) return keepStoredRecord(SaveRead::UNREADABLE, access.file, wrong);
            s_saveBuffer = record;
            s_storedRecordKept = false;
            return SaveRead::LOADED;
        }
        case RecordAccess::ABSENT:
            newSaveBuffer();
            return SaveRead::ABSENT;
        case RecordAccess::MISSING:
            return keepStoredRecord(SaveRead::UNREADABLE, access.file, "record 1 and its file disagree");
        default:
            return keepStoredRecord(SaveRead::FAILED, access.file, "the store failed");
    }
}

bool cGame::writeSave() {
    if (s_storedRecordKept) {
        DebugPrintf("cGame.writeSave: %s could not be read; the save is not written over it",
                    textOf(s_saveProblemFile).c_str());
        keepProblem(SaveProblem::WRITE_FAILED, s_saveProblemFile);
        return false;
    }
    if (!isBuffer(s_saveBuffer)) {
        DebugPrintf("cGame.writeSave: no save buffer of %d bytes; nothing written", int(S::SIZE));
        keepProblem(SaveProblem::WRITE_FAILED, saveStoreName());
        return false;
    }
    RecordAccess access;
    if (rmsSave(saveStoreName(), s_saveBuffer, 0, S::SIZE, &access)) return true;
    DebugPrintf("cGame.writeSave: the save was not written to %s; the stored record is as it was",
                textOf(access.file).c_str());
    keepProblem(SaveProblem::WRITE_FAILED, access.file);
    return false;
}

bool cGame::newSaveBuffer() {
    if (!makeFreshBuffer()) {
        DebugPrintf("cGame.newSaveBuffer: no room for a new save buffer");
        keepProblem(SaveProblem::WRITE_FAILED, saveStoreName());
        return false;
    }
    s_storedRecordKept = false;
    return writeSave();
}
