/*
 * Turns the finished game's state words into a score and a title and enters them in the results
 * table. evaluateResults computes both from s_gameState, writes them back there, then looks for
 * the first row with a lower score. recordResult reloads the stored table, shifts the lower
 * entries down and saves. The table lives in two parallel statics, one for names and one for score
 * and title pairs, so both must move together.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using GS = cGame::GameState;

constexpr int32_t kScoredObjectives = 20;
constexpr int32_t kObjectiveDone = 3;
constexpr uint32_t kItemsA = 0x1FFF;   // items 0 to 12
constexpr uint32_t kItemsB = 0xF;      // items 13 to 16
constexpr uint32_t kItemsC = 0x1FFFF;  // items 17 to 33

// Answers null past the end or for a row too short for score and title; evaluateResults ends its
// search on that null.
IntArray* resultRow(int32_t i) {
    ObjectArray* table = cGame::s_resultsTable;
    if (table == nullptr || i < 0 || i >= table->m_length) return nullptr;
    IntArray* row = static_cast<IntArray*>(table->data()[i]);
    return row != nullptr && row->m_length >= 2 ? row : nullptr;
}

// Only the first 20 rows can score, and a row counts when its first short is 3.
int32_t objectivesDone() {
    ObjectArray* objectives = cGame::s_objectives;
    if (objectives == nullptr) return 0;
    int32_t done = 0;
    for (int32_t o = 0; o < std::min(kScoredObjectives, objectives->m_length); ++o) {
        const ShortArray* row = static_cast<const ShortArray*>(objectives->data()[o]);
        if (row != nullptr && row->m_length > 0 && row->data()[0] == kObjectiveDone) ++done;
    }
    return done;
}

// Computed wide so that no stored value can overflow it; the clamp below
// keeps the result in range.
int64_t finalScore(const int32_t* w) {
    int64_t score = 5000;
    score -= 10 * int64_t(w[GS::DAYS_ELAPSED]);
    score += w[GS::MONEY];
    // Members 0 and 1 earn nothing here; each later one adds 500 unless its state is 2.
    for (int32_t m = 2; m < GS::MEMBER_STATE_COUNT; ++m)
        if (w[GS::MEMBER_STATE + m] != 2) score += 500;
    const int32_t items = std::popcount(uint32_t(w[GS::ITEMS_A]) & kItemsA) +
                          std::popcount(uint32_t(w[GS::ITEMS_B]) & kItemsB) +
                          std::popcount(uint32_t(w[GS::ITEMS_C]) & kItemsC);
    score += 20 * int64_t(items);
    score += 50 * int64_t(objectivesDone());
    score += 10 * (3 * int64_t(w[GS::SCORE_TALLY]) + 2 * int64_t(w[GS::SCORE_TALLY + 1]) + w[GS::SCORE_TALLY + 2]);
    // Must stay last, since it scales the whole sum: 4200 stays 4200 for choice 0, becomes 6300
    // for 1 and 8400 for 2.
    score += (score / 2) * w[GS::START_CHOICE];
    return std::clamp<int64_t>(score, 0, INT32_MAX);
}

// A share of the travelled day phases above 75 %; with no phase travelled
// no share is above it.
bool mostPhases(int32_t phases, int32_t travelled) {
    return travelled != 0 && 100 * int64_t(phases) / travelled > 75;
}

// The first match wins, so the order ranks the titles: spending 1000 answers 2 even with six
// hunts.
int32_t endTitle(const int32_t* w) {
    if (w[GS::MONEY_SPENT] == 0) return 1;
    if (w[GS::MONEY_SPENT] >= 1000) return 2;
    if (mostPhases(w[GS::PHASES_AT_PACE_3], w[GS::TRAVEL_PHASES])) return 3;
    if (w[GS::HUNT_COUNT] >= 6) return 4;
    if (mostPhases(w[GS::PHASES_AT_PACE_1], w[GS::TRAVEL_PHASES])) return 5;
    if (w[GS::SCRIPT_TALLY] >= 6) return 6;
    return 0;
}

// Copies the values, not the row pointer, so two ranks never share one array. The caller has
// checked s_resultsNames and both indexes.
void copyEntry(int32_t from, int32_t to) {
    IntArray* source = resultRow(from);
    IntArray* target = resultRow(to);
    if (source == nullptr || target == nullptr) return;
    target->data()[0] = source->data()[0];
    target->data()[1] = source->data()[1];
    cGame::s_resultsNames->data()[to] = cGame::s_resultsNames->data()[from];
}

// The table as stored, the entry placed at rank, saved.
void recordResult(int32_t rank, int32_t score, int32_t title) {
    cGame::readSave();
    cGame::saveLoadSection(cGame::SaveSection::RESULTS, cGame::SaveSection::LOAD);
    // Fetched after the load, whose allocations may move the arrays.
    ObjectArray* names = cGame::s_resultsNames;
    IntArray* row = resultRow(rank);
    if (names == nullptr || row == nullptr || rank >= names->m_length) {
        DebugPrintf("cGame.evaluateResults: the results table is missing; the score %d is not recorded", int(score));
        return;
    }
    // Runs from the bottom up so no entry is overwritten before it is copied: for rank 1 of 5, 3
    // goes to 4, 2 to 3, 1 to 2, and the old last entry drops out.
    for (int32_t i = std::min(names->m_length, cGame::s_resultsTable->m_length) - 1; i > rank; --i) copyEntry(i - 1, i);
    ObjectArray* party = cGame::s_partyNames;
    names->data()[rank] = party != nullptr && party->m_length > 0 ? party->data()[0] : nullptr;
    row->data()[0] = score;
    row->data()[1] = title;
    cGame::saveLoadSection(cGame::SaveSection::RESULTS, cGame::SaveSection::STORE);
    cGame::writeSave();
}

}  // namespace

void cGame::evaluateResults() {
    IntArray* state = s_gameState;
    if (state == nullptr || state->m_length < GameState::SAVED_COUNT) {
        DebugPrintf("cGame.evaluateResults: no game state to score");
        return;
    }
    int32_t* w = state->data();
    const int32_t score = int32_t(finalScore(w));
    const int32_t title = endTitle(w);
    w[GameState::FINAL_SCORE] = score;
    w[GameState::END_TITLE] = title;

    for (int32_t i = 0; IntArray* row = resultRow(i); ++i) {
        // A tie ranks below the earlier entry.
        if (row->data()[0] < score) {
            recordResult(i, score, title);
            break;
        }
    }
    if ((s_options & OptionBit::ONLINE) != 0) s_onlineResultPending = true;
}
