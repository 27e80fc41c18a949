// The effects of the bought items with the caps that follow every one, and
// the objectives: opening, progress and closing.
#include "game/journey/Items.h"

#include <utility>
#include <vector>

#include "game/shell/Panels.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

using Words = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t U = 256;  // 1.0 in 8.8

// Item tests write state words, apply one item and read the words back. The hook and the object
// tables are process-wide, so SetUp clears whatever another test may have left there.
class ItemsTest : public JourneyFixture {
protected:
    void SetUp() override {
        JourneyFixture::SetUp();
        Panels_statics = {};
        cGame::s_options = 0;  // no sound
        cGame::s_objectives = nullptr;
        cGame::s_objectiveDefs = nullptr;
        Items::s_hasLeftRegionHook = nullptr;
    }
    void TearDown() override {
        // The hook is cleared again here because a plain static pointer would outlive this test
        // and still be set for the next one.
        Items::s_hasLeftRegionHook = nullptr;
        JourneyFixture::TearDown();
    }

    static int32_t word(int32_t w) { return cGame::s_gameState->data()[w]; }
};

TEST_F(ItemsTest, EffectsAndCaps) {
    struct Case {
        const char* name;
        int32_t item;
        // These words are written over an all-zero state. The list below names the words that are
        // compared; a word left out of it is not checked.
        Words before;
        Words after;
        int32_t panel;  // the panel sent to 0, -1 none
    };
    // Amounts are in 8.8. The expected stock cap is 200 at level 1 and 250 at level 2, and the
    // shown stock decides whether item 3 reaches it: shown 170 + 50 = 220 passes 200, so both
    // words become 200 although the stock itself would be only 20 + 50 = 70. Below the cap both
    // simply gain 50. The reserve stops at 150 on level 0, so item 11 adds nothing there.
    // Condition fills to 7 or 8 times 6400 by level. Item 13 shows that levels and bonuses
    // themselves are cut back too, such as 5 to 2 and 7 to 3.
    const Case cases[] = {
        {"item 0 speeds up", 0, {{GS::SPEED_BONUS, 1}}, {{GS::SPEED_BONUS, 2}}, -1},
        {"item 12 speeds up", 12, {}, {{GS::SPEED_BONUS, 1}}, -1},
        {"item 1 raises the stock cap and fills it", 1, {{GS::STOCK, 10 * U}, {GS::STOCK_SHOWN, 10 * U}},
         {{GS::STOCK_CAP_LEVEL, 1}, {GS::STOCK, 200 * U}, {GS::STOCK_SHOWN, 200 * U}}, -1},
        {"item 1 at the top level only refills", 1, {{GS::STOCK_CAP_LEVEL, 2}, {GS::STOCK, 30 * U}},
         {{GS::STOCK_CAP_LEVEL, 2}, {GS::STOCK, 250 * U}, {GS::STOCK_SHOWN, 250 * U}}, -1},
        {"item 2 speeds up and raises the stock cap", 2, {},
         {{GS::SPEED_BONUS, 1}, {GS::STOCK_CAP_LEVEL, 1}, {GS::STOCK, 200 * U}, {GS::STOCK_SHOWN, 200 * U}}, -1},
        {"item 3 adds 50 below the cap", 3, {{GS::STOCK, 60 * U}, {GS::STOCK_SHOWN, 50 * U}},
         {{GS::STOCK, 110 * U}, {GS::STOCK_SHOWN, 100 * U}}, -1},
        {"item 3 over the cap sets both to the cap", 3,
         {{GS::STOCK_CAP_LEVEL, 1}, {GS::STOCK, 20 * U}, {GS::STOCK_SHOWN, 170 * U}},
         {{GS::STOCK, 200 * U}, {GS::STOCK_SHOWN, 200 * U}}, -1},
        {"item 4 raises the chance bonus", 4, {{GS::CHANCE_BONUS, 1}}, {{GS::CHANCE_BONUS, 2}}, 8},
        {"item 6 at the top bonus keeps 3", 6, {{GS::CHANCE_BONUS, 3}}, {{GS::CHANCE_BONUS, 3}}, 8},
        {"item 9 raises the chance bonus", 9, {}, {{GS::CHANCE_BONUS, 1}}, 8},
        {"item 5 raises the condition cap and fills it", 5, {{GS::CONDITION, 3 * U}},
         {{GS::CONDITION_CAP_LEVEL, 1}, {GS::CONDITION, 7 * 6400}}, 7},
        {"item 8 at the top level only refills", 8, {{GS::CONDITION_CAP_LEVEL, 2}},
         {{GS::CONDITION_CAP_LEVEL, 2}, {GS::CONDITION, 8 * 6400}}, 7},
        {"item 7 speeds up and fills a bigger reserve", 7, {{GS::DAMAGED, 1}},
         {{GS::SPEED_BONUS, 1}, {GS::RESERVE_CAP_LEVEL, 1}, {GS::TRAVEL_RESERVE, 200 * U}, {GS::DAMAGED, 0}}, -1},
        {"item 10 at the top level only refills", 10, {{GS::RESERVE_CAP_LEVEL, 2}, {GS::DAMAGED, 1}},
         {{GS::RESERVE_CAP_LEVEL, 2}, {GS::TRAVEL_RESERVE, 250 * U}, {GS::DAMAGED, 0}}, -1},
        {"item 11 adds 50 to the reserve", 11, {{GS::TRAVEL_RESERVE, 20 * U}, {GS::DAMAGED, 1}},
         {{GS::TRAVEL_RESERVE, 70 * U}, {GS::DAMAGED, 0}}, -1},
        {"item 11 at a full reserve stays at the cap", 11, {{GS::TRAVEL_RESERVE, 150 * U}, {GS::DAMAGED, 1}},
         {{GS::TRAVEL_RESERVE, 150 * U}, {GS::DAMAGED, 0}}, -1},
        {"an item without an effect still enforces every cap", 13,
         {{GS::STOCK_CAP_LEVEL, 5}, {GS::STOCK, 10 * U}, {GS::STOCK_SHOWN, 300 * U}, {GS::RESERVE_CAP_LEVEL, 4},
          {GS::TRAVEL_RESERVE, 999 * U}, {GS::CHANCE_BONUS, 7}, {GS::CHANCE_LEVEL, 2000}, {GS::CONDITION, 99 * U}},
         {{GS::STOCK_CAP_LEVEL, 2}, {GS::STOCK, 250 * U}, {GS::STOCK_SHOWN, 250 * U}, {GS::RESERVE_CAP_LEVEL, 2},
          {GS::TRAVEL_RESERVE, 250 * U}, {GS::CHANCE_BONUS, 3}, {GS::CHANCE_LEVEL, 1536}, {GS::CONDITION, 99 * U}},
         -1},
        {"a negative item has no effect", -1, {{GS::CHANCE_LEVEL, 1536}, {GS::SPEED_BONUS, 1}},
         {{GS::CHANCE_LEVEL, 1536}, {GS::SPEED_BONUS, 1}}, -1},
    };
    for (const Case& c : cases) {
        // State and panels start over for each case, so neither a level nor a moving panel carries
        // over from the case before.
        for (int32_t w = 0; w < GS::COUNT; ++w) setWord(w, 0);
        Panels::initPanels();
        for (const auto& [w, v] : c.before) setWord(w, v);
        Items::applyItemEffect(c.item);
        for (const auto& [w, v] : c.after) EXPECT_EQ(word(w), v) << c.name << ": word " << w;
        // All panels are checked, not just the expected one: the one that was sent has target 0
        // and 400 left, while the others must still show -1, meaning no movement.
        for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) {
            const int32_t* row = Panels::panel(p)->data();
            if (p == c.panel)
                EXPECT_TRUE(row[Panels::TARGET] == 0 && row[Panels::TIME_LEFT] == 400) << c.name << ": panel " << p;
            else
                EXPECT_EQ(row[Panels::TIME_LEFT], -1) << c.name << ": panel " << p;
        }
    }
}

// The first call has no state at all, the second a state of three words, too short for a journey.
// Both must return without touching anything; for the first, getting past the call is the whole
// check.
TEST_F(ItemsTest, NoJourneyMeansNoEffect) {
    cGame::s_gameState = nullptr;
    Items::applyItemEffect(1);
    cGame::s_gameState = newIntArray(3);
    Items::applyItemEffect(3);
    EXPECT_EQ(cGame::s_gameState->data()[2], 0);
}

// Every objective starts with a definition that cannot close it: no deadline and region 0, with no
// region hook set. A test then redefines just the objectives it is about.
class ObjectivesTest : public ItemsTest {
protected:
    // The one value that leftRegion reports as left; kRegion + 1 serves as a region that has not
    // been left.
    static constexpr int32_t kRegion = 7;

    void SetUp() override {
        ItemsTest::SetUp();
        cGame::resetObjectives();
        cGame::s_objectiveDefs = newObjectArray(cGame::OBJECTIVE_COUNT);
        for (int32_t n = 0; n < cGame::OBJECTIVE_COUNT; ++n) define(n, -1, 0);
    }

    // Replaces the whole definition of objective n. A deadline of -1 means none, and both values
    // must fit in 16 bits. The other shorts of the row are not set here.
    static void define(int32_t n, int32_t deadline, int32_t region) {
        ShortArray* def = newShortArray(5);
        def->data()[Items::DEF_DEADLINE] = int16_t(deadline);
        def->data()[Items::DEF_REGION] = int16_t(region);
        cGame::s_objectiveDefs->data()[n] = def;
    }
    // Copies the three words in the order state, opened day, progress. It is a snapshot, so it
    // must be taken again after each change.
    static std::vector<int32_t> row(int32_t n) {
        const int16_t* o = static_cast<ShortArray*>(cGame::s_objectives->data()[n])->data();
        return {o[0], o[1], o[2]};
    }
    static bool leftRegion(int32_t condition) { return condition == kRegion; }
};

TEST_F(ObjectivesTest, OpeningRecordsTheDayOnceAndProgressAdds) {
    setWord(GS::DAYS_ELAPSED, 5);
    // Progress on an objective that is not open leaves no trace: after opening, the row is 1, 5, 0
    // and the 9 is gone.
    Items::setObjectiveState(3, Items::OBJ_PROGRESS, 9);
    Items::setObjectiveState(3, Items::OBJ_STATE, 1);
    EXPECT_EQ(row(3), (std::vector<int32_t>{1, 5, 0}));
    // Progress is added, not stored: 2 and then 1 give 3.
    Items::setObjectiveState(3, Items::OBJ_PROGRESS, 2);
    Items::setObjectiveState(3, Items::OBJ_PROGRESS, 1);
    EXPECT_EQ(row(3), (std::vector<int32_t>{1, 5, 3}));

    // Opening it again keeps its day and progress.
    setWord(GS::DAYS_ELAPSED, 9);
    Items::setObjectiveState(3, Items::OBJ_STATE, 1);
    EXPECT_EQ(row(3), (std::vector<int32_t>{1, 5, 3}));

    // Other states and words are stored as they are.
    Items::setObjectiveState(3, Items::OBJ_STATE, 2);
    Items::setObjectiveState(3, Items::OBJ_OPENED_DAY, 12);
    EXPECT_EQ(row(3), (std::vector<int32_t>{2, 12, 3}));
}

TEST_F(ObjectivesTest, OutOfRangeObjectiveOrWordChangesNothing) {
    // The objective number is tried just below and just above its range, and so is the word
    // number, since a row has the three words 0 to 2.
    Items::setObjectiveState(-1, 0, 1);
    Items::setObjectiveState(cGame::OBJECTIVE_COUNT, 0, 1);
    Items::setObjectiveState(0, 3, 1);
    Items::setObjectiveState(0, -1, 1);
    for (int32_t n = 0; n < cGame::OBJECTIVE_COUNT; ++n) EXPECT_EQ(row(n), (std::vector<int32_t>{0, 0, 0}));
    // Without the table both calls have to return quietly; there is nothing left to compare.
    cGame::s_objectives = nullptr;
    Items::setObjectiveState(0, 0, 1);
    Items::updateObjectives();
}

TEST_F(ObjectivesTest, ClosesOneUnitPastTheDeadline) {
    // With a deadline of 3, progress 1, 2 and 3 leave the objective open and 4 closes it: progress
    // has to exceed the deadline, not just reach it.
    define(2, 3, 0);
    Items::setObjectiveState(2, Items::OBJ_STATE, 1);
    for (int32_t progress = 1; progress <= 3; ++progress) {
        Items::setObjectiveState(2, Items::OBJ_PROGRESS, 1);
        Items::updateObjectives();
        EXPECT_EQ(row(2)[0], 1) << "progress " << progress;
    }
    Items::setObjectiveState(2, Items::OBJ_PROGRESS, 1);
    Items::updateObjectives();
    EXPECT_EQ(row(2)[0], Items::STATE_CLOSED);
}

TEST_F(ObjectivesTest, WhichObjectivesClose) {
    Items::s_hasLeftRegionHook = &leftRegion;
    struct Case {
        const char* name;
        int32_t objective, state, deadline, region, progress;
        int32_t stateAfter;
    };
    // One update handles all rows together, so each case has an objective number of its own. Only
    // states 1 and 2 can close; 0, 3 and 4 stay although their region is left and their progress
    // is past the deadline. Either reason is enough: progress 3 over deadline 2, or the region
    // left with no deadline at all. Objectives 19 and 20 mark the edge of the range that is looked
    // at.
    const Case cases[] = {
        {"counting, past the deadline", 0, 1, 2, 0, 3, 4},
        {"open without counting, past the deadline", 1, 2, 2, 0, 3, 4},
        {"at the deadline", 2, 1, 2, 0, 2, 1},
        {"no deadline", 3, 1, -1, 0, 500, 1},
        {"region left", 4, 2, -1, kRegion, 0, 4},
        {"another region", 5, 1, -1, kRegion + 1, 0, 1},
        {"not opened", 6, 0, 0, kRegion, 5, 0},
        {"counted for the results", 7, 3, 0, kRegion, 5, 3},
        {"already closed", 8, 4, 0, kRegion, 5, 4},
        {"last closable", 19, 1, 0, 0, 1, 4},
        {"beyond the first twenty", 20, 1, 0, kRegion, 1, 1},
    };
    for (const Case& c : cases) {
        define(c.objective, c.deadline, c.region);
        // The words are written directly because setObjectiveState would add the progress and
        // record a day, and this table needs any state with any progress.
        int16_t* o = static_cast<ShortArray*>(cGame::s_objectives->data()[c.objective])->data();
        o[0] = int16_t(c.state);
        o[2] = int16_t(c.progress);
    }
    Items::updateObjectives();
    for (const Case& c : cases) EXPECT_EQ(row(c.objective)[0], c.stateAfter) << c.name;
}

TEST_F(ObjectivesTest, WithoutARegionTestOnlyDeadlinesClose) {
    // Both have the region that would close them, but no hook is set to ask about it. Objective 1
    // closes for its deadline alone, as progress 1 exceeds 0.
    define(0, -1, kRegion);
    define(1, 0, kRegion);
    Items::setObjectiveState(0, Items::OBJ_STATE, 1);
    Items::setObjectiveState(1, Items::OBJ_STATE, 1);
    Items::setObjectiveState(1, Items::OBJ_PROGRESS, 1);
    Items::updateObjectives();
    EXPECT_EQ(row(0)[0], 1);
    EXPECT_EQ(row(1)[0], Items::STATE_CLOSED);
}

TEST_F(ObjectivesTest, MissingDefinitionKeepsTheObjectiveOpen) {
    Items::s_hasLeftRegionHook = &leftRegion;
    // A definition that is too short counts as missing, just like a null one. Objective 0 even has
    // progress 100 and the region hook is set, yet neither may close.
    cGame::s_objectiveDefs->data()[0] = newShortArray(2);
    cGame::s_objectiveDefs->data()[1] = nullptr;
    Items::setObjectiveState(0, Items::OBJ_STATE, 1);
    Items::setObjectiveState(1, Items::OBJ_STATE, 2);
    Items::setObjectiveState(0, Items::OBJ_PROGRESS, 100);
    Items::updateObjectives();
    EXPECT_EQ(row(0)[0], 1);
    EXPECT_EQ(row(1)[0], 2);
}

}  // namespace
