// The journey's final score and end title, and the five local results they
// rank into (kept in the save record).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/shell/ShellFixture.h"

namespace {

using GS = cGame::GameState;

// Writes single game-state words, calls evaluateResults and compares what it leaves behind. The
// fixture starts each test from a journey worth exactly 5000 points, so a case changes only the
// words it is about. Score and title are read back from the game state, the ranking from the
// results table and its parallel array of names. That table outlives a journey: within one test
// the results pile up from evaluation to evaluation, which is how ties, drop-outs and the copy in
// the save record are checked.
class ResultsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // These statics outlive a test, so each test sets them again before its first evaluation.
        cGame::s_storedRecordKept = false;
        cGame::s_onlineResultPending = false;
        cGame::s_options = 0;
        freshJourney();
    }

    // Replaces the whole game state, the objectives and the names but does not touch the results
    // table itself, so journeys of one test still rank against each other.
    static void freshJourney() {
        cGame::s_gameState = newIntArray(GS::COUNT);
        cGame::resetObjectives();
        cGame::s_partyNames = newObjectArray(5);
        setName("Wren");
        // Three companions lost unless a case says otherwise: no bonus.
        for (int32_t m = 2; m < 5; ++m) set(GS::MEMBER_STATE + m, 2);
        set(GS::DAYS_ELAPSED, 0);
    }

    static void set(int32_t word, int32_t value) { cGame::s_gameState->data()[word] = value; }
    static int32_t word(int32_t w) { return cGame::s_gameState->data()[w]; }
    static void setName(const char* name) { cGame::s_partyNames->data()[0] = newStringFromCString(name); }
    // Writes the first short of the objective's row, the one that must be 3 for the objective to
    // score.
    static void objective(int32_t o, int16_t state) {
        static_cast<ShortArray*>(cGame::s_objectives->data()[o])->data()[0] = state;
    }
    // A row of the results table is a pair of ints, the score at 0 and the title at 1; the name
    // sits at the same index in s_resultsNames.
    static int32_t scoreOf(int32_t i) { return static_cast<IntArray*>(cGame::s_resultsTable->data()[i])->data()[0]; }
    static int32_t titleOf(int32_t i) { return static_cast<IntArray*>(cGame::s_resultsTable->data()[i])->data()[1]; }
    // A null name and an empty one both come back as "", so a comparison with "" accepts either.
    static std::string nameOf(int32_t i) {
        Object* name = cGame::s_resultsNames->data()[i];
        return name == nullptr ? "" : String::toCString(static_cast<String*>(name));
    }
    // A journey that scores exactly `score` (money fills the difference from 5000).
    static void scoring(int32_t score) {
        set(GS::MONEY, score - 5000);
        set(GS::MONEY_SPENT, 0);
    }
    static std::vector<int32_t> scores() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < 5; ++i) out.push_back(scoreOf(i));
        return out;
    }
};

// The expected scores are 5000 plus the money, less 10 a day, plus 500 for each companion in state
// -1 or 1, 20 for each counted item bit and 50 for each of objectives 0 to 19 in state 3. Forty
// days and 250 money give 5000 + 250 - 400 = 4850; 13 + 4 + 17 item bits give 34 * 20 = 680. The
// start choice multiplies the sum: 5001 and its half are 7501, rounded down.
TEST_F(ResultsTest, ScoreAndTitleFollowTheJourney) {
    const struct Case {
        const char* what;
        // Edits the fresh journey in place; the lambdas need no capture because set and objective
        // are static.
        std::function<void()> journey;
        // Held between 0 and INT32_MAX: 900 days give 5000 - 9000 = -4000, doubled -8000, and both
        // end as 0.
        int32_t score;
        // Rows that spend nothing expect 1, and 0 means that no title fits. Where several fit, the
        // rows expect the lower number, such as 2 over 4 and 4 over 5. A pace share must exceed 75
        // in whole percent: 151 of 200 phases is 15100 / 200 = 75 and fails, 76 of 100 passes.
        int32_t title;
    } cases[] = {
        {"the base", [] {}, 5000, 1},
        {"days and money", [] { set(GS::DAYS_ELAPSED, 40); set(GS::MONEY, 250); }, 4850, 1},
        {"companions kept", [] { set(GS::MEMBER_STATE + 2, -1); set(GS::MEMBER_STATE + 4, 1); }, 6000, 1},
        {"the player's own state does not count", [] { set(GS::MEMBER_STATE, -1); set(GS::MEMBER_STATE + 1, -1); }, 5000, 1},
        {"counted item bits", [] { set(GS::ITEMS_A, 0x1FFF); set(GS::ITEMS_B, 0xF); set(GS::ITEMS_C, 0x1FFFF); }, 5680, 1},
        {"bits past the items add nothing", [] { set(GS::ITEMS_A, ~0x1FFF); set(GS::ITEMS_B, ~0xF); set(GS::ITEMS_C, ~0x1FFFF); },
         5000, 1},
        {"objectives done among the first 20",
         [] { objective(0, 3); objective(19, 3); objective(20, 3); objective(5, 2); }, 5100, 1},
        {"tallies", [] { set(GS::SCORE_TALLY, 1); set(GS::SCORE_TALLY + 1, 2); set(GS::SCORE_TALLY + 2, 3); }, 5100, 1},
        {"start choice 1 adds half", [] { set(GS::START_CHOICE, 1); set(GS::MONEY, 1); }, 7501, 1},
        {"start choice 2 doubles", [] { set(GS::START_CHOICE, 2); }, 10000, 1},
        {"a negative score is 0", [] { set(GS::DAYS_ELAPSED, 900); }, 0, 1},
        {"the start choice only deepens a negative score", [] { set(GS::DAYS_ELAPSED, 900); set(GS::START_CHOICE, 2); }, 0, 1},
        {"absurd money does not overflow", [] { set(GS::MONEY, INT32_MAX); set(GS::START_CHOICE, 2); }, INT32_MAX, 1},
        {"nothing spent wins over every other title",
         [] { set(GS::PHASES_AT_PACE_3, 10); set(GS::TRAVEL_PHASES, 10); set(GS::HUNT_COUNT, 9); set(GS::SCRIPT_TALLY, 9); },
         5000, 1},
        {"a big spender", [] { set(GS::MONEY_SPENT, 1000); set(GS::HUNT_COUNT, 9); }, 5000, 2},
        {"999 spent is not big", [] { set(GS::MONEY_SPENT, 999); }, 5000, 0},
        {"mostly at the fastest pace", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_3, 76); set(GS::TRAVEL_PHASES, 100); set(GS::HUNT_COUNT, 9); },
         5000, 3},
        {"75 % is not most", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_3, 75); set(GS::TRAVEL_PHASES, 100); }, 5000, 0},
        {"75.5 % is 75 in whole percent", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_3, 151); set(GS::TRAVEL_PHASES, 200); },
         5000, 0},
        {"a hunter", [] { set(GS::MONEY_SPENT, 5); set(GS::HUNT_COUNT, 6); set(GS::PHASES_AT_PACE_1, 9); set(GS::TRAVEL_PHASES, 10); },
         5000, 4},
        {"five hunts are not six", [] { set(GS::MONEY_SPENT, 5); set(GS::HUNT_COUNT, 5); }, 5000, 0},
        {"mostly at the slowest pace", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_1, 9); set(GS::TRAVEL_PHASES, 10); }, 5000, 5},
        {"76 % at the slowest pace is most", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_1, 76); set(GS::TRAVEL_PHASES, 100); },
         5000, 5},
        {"75 % at the slowest pace is not", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_1, 75); set(GS::TRAVEL_PHASES, 100); },
         5000, 0},
        {"many scripted deeds", [] { set(GS::MONEY_SPENT, 5); set(GS::SCRIPT_TALLY, 6); }, 5000, 6},
        {"five scripted deeds are not many", [] { set(GS::MONEY_SPENT, 5); set(GS::SCRIPT_TALLY, 5); }, 5000, 0},
        {"no phase travelled meets no share", [] { set(GS::MONEY_SPENT, 5); set(GS::PHASES_AT_PACE_3, 3); set(GS::PHASES_AT_PACE_1, 3); },
         5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset comes before the edits, or words set by the previous row would still count in
        // this one.
        freshJourney();
        c.journey();
        cGame::evaluateResults();
        EXPECT_EQ(word(GS::FINAL_SCORE), c.score);
        EXPECT_EQ(word(GS::END_TITLE), c.title);
    }
}

TEST_F(ResultsTest, ResultsRankWithTiesBelowAndAreSaved) {
    // A fresh table takes no score of 0, any positive one at the top.
    scoring(0);
    // A result enters only above a score it beats, and 0 does not beat the zeros of an empty
    // table.
    cGame::evaluateResults();
    EXPECT_EQ(scores(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(nameOf(0), "");

    // Each row gives the whole table after that journey, so the order of the rows matters. Gorse's
    // 4000 goes in at index 2, moves both 3000s down one place and pushes Dogrose's 100 off the
    // end.
    const struct {
        const char* name;
        int32_t score;
        std::vector<int32_t> table;
    } journeys[] = {
        {"Ash", 3000, {3000, 0, 0, 0, 0}},
        {"Birch", 5000, {5000, 3000, 0, 0, 0}},
        {"Cedar", 3000, {5000, 3000, 3000, 0, 0}},  // a tie goes below
        {"Dogrose", 100, {5000, 3000, 3000, 100, 0}},
        {"Elm", 9000, {9000, 5000, 3000, 3000, 100}},
        {"Fir", 100, {9000, 5000, 3000, 3000, 100}},  // equal to the fifth: out
        {"Gorse", 4000, {9000, 5000, 4000, 3000, 3000}},
    };
    for (const auto& j : journeys) {
        SCOPED_TRACE(j.name);
        setName(j.name);
        // Only the name and the two money words change here; the rest of the journey stays at the
        // base worth 5000.
        scoring(j.score);
        cGame::evaluateResults();
        EXPECT_EQ(scores(), j.table);
    }
    // Ash stands before Cedar, both with 3000, because the earlier result keeps the higher place.
    const std::vector<std::string> names = {"Elm", "Birch", "Gorse", "Ash", "Cedar"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(nameOf(i), names[size_t(i)]) << i;
        EXPECT_EQ(titleOf(i), 1) << i;
    }

    // The stored record holds the same table.
    for (int32_t i = 0; i < 5; ++i) {
        // The table in memory is spoiled first, so the values compared below can only come from
        // the stored record.
        static_cast<IntArray*>(cGame::s_resultsTable->data()[i])->data()[0] = -1;
        cGame::s_resultsNames->data()[i] = nullptr;
    }
    // Reading the record and copying its results section into the statics are two steps, and the
    // second needs the first to have succeeded.
    ASSERT_EQ(cGame::readSave(), cGame::SaveRead::LOADED);
    cGame::saveLoadSection(cGame::SaveSection::RESULTS, cGame::SaveSection::LOAD);
    EXPECT_EQ(scores(), (std::vector<int32_t>{9000, 5000, 4000, 3000, 3000}));
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(nameOf(i), names[size_t(i)]) << i;
}

TEST_F(ResultsTest, TheStoredTableIsTheOneRankedInto) {
    // The stored record has a result the table in memory lacks: the new
    // one goes in beside it, at the place found in memory.
    scoring(7000);
    setName("Holly");
    cGame::evaluateResults();
    // Only the copy in memory loses Holly. The record saved by the first evaluation still has her,
    // so finding her in row 1 below shows that it was read again.
    static_cast<IntArray*>(cGame::s_resultsTable->data()[0])->data()[0] = 0;
    cGame::s_resultsNames->data()[0] = nullptr;

    scoring(6000);
    setName("Ivy");
    cGame::evaluateResults();
    EXPECT_EQ(scores(), (std::vector<int32_t>{6000, 7000, 0, 0, 0}));
    EXPECT_EQ(nameOf(0), "Ivy");
    EXPECT_EQ(nameOf(1), "Holly");
}

// The flag has to follow the option alone: a score of 0, which never enters the table, is
// submitted just like 4000.
TEST_F(ResultsTest, AnOnlinePlayerSubmitsEveryScore) {
    for (bool online : {false, true}) {
        for (int32_t score : {0, 4000}) {
            SCOPED_TRACE(std::to_string(online) + " " + std::to_string(score));
            // Cleared on each pass, so that a flag raised by one evaluation cannot pass for the
            // result of the next.
            cGame::s_onlineResultPending = false;
            cGame::s_options = online ? cGame::OptionBit::ONLINE : 0;
            scoring(score);
            cGame::evaluateResults();
            EXPECT_EQ(cGame::s_onlineResultPending, online);
        }
    }
}

}  // namespace
