// The travel step: per-frame rates and their truncation, speed bands, the
// end of a day phase and the day-phase change, leg entries, the timing of
// random events and ambient paths, the end conditions, and what still runs
// while a cinematic or a script holds the game.
#include <gtest/gtest.h>

#include <utility>

#include "game/journey/AmbientPaths.h"
#include "game/journey/Items.h"
#include "game/journey/RandomEvents.h"
#include "game/journey/Sky.h"
#include "game/journey/TravelStep.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/game/journey/ScriptFixture.h"

namespace {

using namespace script_format;
using TS = TravelStep;
using Values = std::vector<std::pair<int32_t, int32_t>>;  // word, value

// One whole unit of the 8.8 words.
constexpr int32_t kUnit = 256;

// Puts a party on the road in a state whose rates and tables are small known numbers, so that the
// change made by one frame can be worked out by hand. A test alters a few words, calls frame() or
// a single part of the step, and reads the words back.
class TravelStepTest : public ScriptFixture {
protected:
    static constexpr int32_t kDay = 25600;  // ms: with 100 ms frames a rate v moves v/256 per frame
    // Half the day's length, so the same rate moves a word twice as fast at night.
    static constexpr int32_t kNight = 12800;
    static constexpr int32_t kBlend = 1500;
    // Index into the leg entries. Random events are held back at this location, so tests that stay
    // here get no draws or scripts from them.
    static constexpr int32_t kLocation = 1;

    // The statics are cleared before Sky::clinit and initPanels, which set up their own values,
    // and the state words are zeroed before base() fills some of them. In another order the later
    // reset would wipe the earlier set-up.
    void SetUp() override {
        ScriptFixture::SetUp();
        freshSceneTables();
        TravelStep_statics = {};
        cGame::s_fixedTravelSpeed = false;
        Sky_statics = {};
        Sky::clinit();
        RandomEvents_statics = {};
        // -1 means that no bank is tinted, and in the next line that no cinematic runs; a
        // cinematic would hold the whole journey.
        cObject::s_sceneTint = -1;
        cGame::s_cinematic = -1;
        cGame::s_options = 0;
        cGame::s_frameTime = 100;
        // A fixed seed makes the draws repeatable; the re-armed timer values expected below depend
        // on it.
        cGame::s_random = newObject<java_util_Random>(int64_t(7));
        cGame::s_phaseLengths = shorts({kDay, kNight, kBlend});
        // Stock by consumption rate and pace; row 0 never raises the stock.
        cGame::s_stockRates = rows({{-5, -5, -5, -5}, {2, 4, 6, 8}});
        // By pace: the base party at pace 1 uses 10 a frame.
        cGame::s_reserveRates = bytes({1, 10, 20, 30});
        // Entry 0 applies when no stock is shown; otherwise the consumption rate plus 1 is the
        // index, so rate 0 gives 3 and rate 1 gives 5.
        cGame::s_conditionRates = bytes({-8, 3, 5});
        // One row per reserve band, one column per pace. The base party, in band 2 at pace 1,
        // moves 70 a frame; the 3 in the last row is the one speed at pace 0 that is not zero.
        cGame::s_speedBands = rows({{0, 10, 20, 30}, {0, 40, 50, 60}, {3, 70, 80, 90}});
        const int32_t objectives[] = {cGame::OBJECTIVE_COUNT, cGame::OBJECTIVE_WORDS};
        cGame::s_objectives = static_cast<ObjectArray*>(newMultiArray("[[S", 2, objectives));
        cGame::s_skyColorTable = newObjectArray(12);
        // The colours carry their row number, so a test can tell from a colour which row was
        // taken: 0x201 is the top colour of row 2.
        for (int32_t r = 0; r < 12; ++r)
            cGame::s_skyColorTable->data()[r] = ints({r, r, 0x100 * r + 1, 0x100 * r + 2, r});
        legs({{}, {}, {}, {}});
        cGame::s_eventCooldowns = newByteArray(cGame::EVENT_COUNT);
        cGame::s_eventConditions = newObjectArray(1);
        cGame::s_eventConditions->data()[0] = shorts({6, 100, 100});  // weight 100 by day and by night
        cGame::s_legEventFilter = newObjectArray(4);
        for (int32_t l = 0; l < 4; ++l) cGame::s_legEventFilter->data()[l] = shorts({-1});
        cGame::s_nextLegEntry = 0;
        // base() names only some of the words, so the rest are cleared first.
        for (int32_t w = 0; w < GS::COUNT; ++w) word(w) = 0;
        for (const auto& [w, v] : base()) word(w) = v;
        Panels::initPanels();
        SM::resetScriptContexts();
    }

    // A party moving at pace 1 with full reserve (band 2), the clock and
    // the ambient timer far from their ends.
    static Values base() {
        // 20000 ms are 200 frames away at 100 ms a frame. Applying this list again in a loop does
        // not undo changes to words it leaves out, such as the effects or the distance; the tests
        // clear those themselves. Member state -1 is neither afflicted nor lost.
        return {{GS::PACE, 1},          {GS::CONSUMPTION_RATE, 1}, {GS::CHARACTER, 2},
                {GS::STOCK, 100 * kUnit}, {GS::STOCK_SHOWN, 100 * kUnit}, {GS::TRAVEL_RESERVE, 150 * kUnit},
                {GS::CONDITION, 100 * kUnit}, {GS::CURRENT_LOCATION, kLocation}, {GS::PHASE_TIME, 20000},
                {GS::AMBIENT_TIME, 20000},  {GS::MEMBER_STATE, -1}, {GS::MEMBER_STATE + 1, -1},
                {GS::MEMBER_STATE + 2, -1}, {GS::MEMBER_STATE + 3, -1}, {GS::MEMBER_STATE + 4, -1}};
    }

    // Values are cut to 16 bits, so a phase length may be at most 32767 ms; kDay fits.
    static ShortArray* shorts(std::initializer_list<int32_t> values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        int32_t i = 0;
        for (int32_t v : values) a->data()[i++] = int16_t(v);
        return a;
    }
    static IntArray* ints(std::initializer_list<int32_t> values) {
        IntArray* a = newIntArray(int32_t(values.size()));
        int32_t i = 0;
        for (int32_t v : values) a->data()[i++] = v;
        return a;
    }
    // Rates are signed bytes, from -128 to 127.
    static ByteArray* bytes(std::initializer_list<int32_t> values) {
        ByteArray* a = newByteArray(int32_t(values.size()));
        int32_t i = 0;
        for (int32_t v : values) a->data()[i++] = int8_t(v);
        return a;
    }
    static ObjectArray* rows(std::initializer_list<std::initializer_list<int32_t>> values) {
        ObjectArray* t = newObjectArray(int32_t(values.size()));
        int32_t i = 0;
        for (const auto& r : values) t->data()[i++] = bytes(r);
        return t;
    }
    // Leg entries per location: position, type, -, script or mask, counter.
    using Entry = std::vector<int32_t>;
    // One list per location, and an empty list is a leg without entries. It replaces the whole
    // table but leaves s_nextLegEntry alone, so a test that has already moved on has to set that
    // index back.
    static void legs(std::initializer_list<std::vector<Entry>> perLocation) {
        cGame::s_legEntries = newObjectArray(int32_t(perLocation.size()));
        int32_t l = 0;
        for (const auto& entries : perLocation) {
            ObjectArray* leg = newObjectArray(int32_t(entries.size()));
            for (size_t i = 0; i < entries.size(); ++i) {
                ShortArray* e = newShortArray(cGame::LEG_ENTRY_WORDS);
                for (size_t k = 0; k < entries[i].size(); ++k) e->data()[k] = int16_t(entries[i][k]);
                leg->data()[i] = e;
            }
            cGame::s_legEntries->data()[l++] = leg;
        }
    }
    static int16_t entryWord(int32_t location, int32_t i, int32_t k) {
        auto* leg = static_cast<ObjectArray*>(cGame::s_legEntries->data()[location]);
        return static_cast<ShortArray*>(leg->data()[i])->data()[k];
    }
    // One whole travel step, in contrast to the tests that call a single part such as
    // applyTravelConsumption.
    static void frame() { TS::updateTravel(kMsg); }
    static int32_t runningScript(int32_t i) { return ctx(i)[SM::SCRIPT]; }
    static int16_t* objective(int32_t i) { return static_cast<ShortArray*>(cGame::s_objectives->data()[i])->data(); }
    // Index 2 of a snapshot row holds the milliseconds given to showing the word: the blend length
    // at a phase end, the frame time for a word shown every frame, and 0 for one that was not
    // shown.
    static int32_t shownFor(int32_t w) {
        return static_cast<IntArray*>(cGame::s_statusSnapshot->data()[w - GS::DAYS_ELAPSED])->data()[2];
    }
};

TEST_F(TravelStepTest, PerFrameChangeTruncatesTowardZero) {
    struct Case {
        int32_t night, phaseLength, frameTime, v, expected;
    };
    const Case cases[] = {
        {0, 6600, 66, 1, 2},          // 2.56
        {0, 6600, 66, 3, 7},          // 7.68
        {0, 6600, 66, -1, -2},        // -2.56
        {0, 6600, 66, -3, -7},        // -7.68
        {1, 3300, 66, 1, 5},          // the night's length: 5.12
        {0, 6600, 66, 150, 384},
        {0, 6600, 1000, 127, 4926},   // 4926.06
        {0, 6600, 0, 50, 0},
        {0, 0, 66, 50, 0},            // no phase length: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phaseLength << " ms, v " << c.v);
        // Writes only the length of the phase under test; the night case proves that the night's
        // own length is used.
        cGame::s_phaseLengths->data()[c.night] = int16_t(c.phaseLength);
        word(GS::NIGHT) = c.night;
        cGame::s_frameTime = c.frameTime;
        EXPECT_EQ(TS::perFrame(c.v), c.expected);
    }
}

// Follows one frame through all four words. At pace 1 the stock loses 4 (row 1, column 1), the
// reserve 10, the condition gains 5 and the party moves 70. Character, choice, damage and effects
// then alter single numbers: damage adds 25 to the reserve use, so 10 becomes 35 and, at pace 0, 1
// becomes 26.
TEST_F(TravelStepTest, ConsumptionAndMovementFollowPaceChoicesAndEffects) {
    // One 100 ms frame of a 25600 ms day: a rate v moves its word by v/256.
    struct Case {
        const char* what;
        // Only the words that differ from base().
        Values state;
        // Changes in 1/256 units. A floor or a cap shows as a smaller change than the rate: a
        // stock of 3 loses 3 instead of 4, and a condition 2 below its cap gains 2 instead of 5.
        int32_t stock, reserve, condition, distance;  // changes
    };
    const Case cases[] = {
        {"pace 1", {}, -4, -10, 5, 70},
        {"pace 0: its own rates, no movement bonuses", {{GS::PACE, 0}, {GS::SPEED_BONUS, 2}}, -2, -1, 5, 3},
        {"pace 0 ignores character and choice", {{GS::PACE, 0}, {GS::CHARACTER, 0}, {GS::TYPE19_CHOICE, 3}},
         -2, -1, 5, 3},
        {"pace 0 damaged", {{GS::PACE, 0}, {GS::DAMAGED, 1}}, -2, -26, 5, 3},
        {"pace 3", {{GS::PACE, 3}}, -8, -30, 5, 90},
        {"character 0 eats less", {{GS::CHARACTER, 0}}, -3, -10, 5, 70},
        {"character 1 uses less reserve", {{GS::CHARACTER, 1}}, -4, -9, 5, 70},
        {"choice 1", {{GS::TYPE19_CHOICE, 1}}, -3, -9, 5, 70},
        {"choice 2", {{GS::TYPE19_CHOICE, 2}}, -5, -8, 5, 70},
        {"choice 3", {{GS::TYPE19_CHOICE, 3}}, -5, -12, 5, 70},
        {"damaged", {{GS::DAMAGED, 1}}, -4, -35, 5, 70},
        {"stock effect", {{GS::EFFECT_TIME, 1}}, 0, -10, 5, 70},
        {"reserve effect, even damaged", {{GS::EFFECT_TIME + 1, 2}, {GS::DAMAGED, 1}}, -4, 0, 5, 70},
        {"a negative stock rate never raises it", {{GS::CONSUMPTION_RATE, 0}}, 0, -10, 3, 70},
        {"stock floored", {{GS::STOCK, 3}}, -3, -10, 5, 70},
        {"no stock stays none", {{GS::STOCK, 0}}, 0, -10, 5, 70},
        {"nothing shown: condition rate 0", {{GS::STOCK_SHOWN, 0}}, -4, -10, -8, 70},
        {"condition floored", {{GS::STOCK_SHOWN, 0}, {GS::CONDITION, 5}}, -4, -10, -5, 70},
        {"condition 0 stays", {{GS::CONDITION, 0}}, -4, -10, 0, 70},
        {"condition capped", {{GS::CONDITION, 150 * kUnit - 2}}, -4, -10, 2, 70},
        {"condition cap level 1", {{GS::CONDITION, 150 * kUnit - 2}, {GS::CONDITION_CAP_LEVEL, 1}}, -4, -10, 5, 70},
        {"reserve floored, band 0", {{GS::TRAVEL_RESERVE, 5}}, -4, -5, 5, 10},
        {"speed bonus", {{GS::SPEED_BONUS, 2}}, -4, -10, 5, 80},
        {"speed effect up", {{GS::EFFECT_TIME + 2, 1}}, -4, -10, 5, 75},
        {"speed effect down", {{GS::EFFECT_TIME + 2, 1}, {GS::SPEED_EFFECT_SIGN, 1}}, -4, -10, 5, 68},
        {"speed effect over", {{GS::EFFECT_TIME + 2, 0}, {GS::SPEED_EFFECT_SIGN, 1}}, -4, -10, 5, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [w, v] : base()) word(w) = v;
        // These words are not part of base() and would carry over from the case before. They have
        // to be cleared ahead of the case's own values, or those would be lost.
        for (int32_t w : {GS::SPEED_BONUS, GS::DAMAGED, GS::TYPE19_CHOICE, GS::SPEED_EFFECT_SIGN, GS::LEG_DISTANCE,
                          GS::CONDITION_CAP_LEVEL, GS::EFFECT_TIME, GS::EFFECT_TIME + 1, GS::EFFECT_TIME + 2})
            word(w) = 0;
        for (const auto& [w, v] : c.state) word(w) = v;
        // Taken after the case's values are in place, so the differences show just the step
        // itself. The distance needs no such copy because it starts at 0.
        const int32_t stock = word(GS::STOCK), reserve = word(GS::TRAVEL_RESERVE), condition = word(GS::CONDITION);
        TS::applyTravelConsumption();
        EXPECT_EQ(word(GS::STOCK) - stock, c.stock);
        EXPECT_EQ(word(GS::TRAVEL_RESERVE) - reserve, c.reserve);
        EXPECT_EQ(word(GS::CONDITION) - condition, c.condition);
        EXPECT_EQ(word(GS::LEG_DISTANCE), c.distance);
    }
}

// While the party moves, 150 replaces band, bonus and effect alike. At pace 0 the table's 3 stays,
// so the fixed speed cannot set a halted party going.
TEST_F(TravelStepTest, FixedSpeedReplacesTheComputedSpeedOnlyWhileMoving) {
    struct Case {
        int32_t pace, reserve, bonus, distance;
    };
    const Case cases[] = {
        {1, 150 * kUnit, 0, 150},
        {3, 150 * kUnit, 4, 150},
        {2, 10 * kUnit, 0, 150},  // band 0
        {0, 150 * kUnit, 4, 3},   // the pace-0 speed of band 2
    };
    cGame::s_fixedTravelSpeed = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pace " << c.pace << ", reserve " << c.reserve);
        word(GS::PACE) = c.pace;
        word(GS::TRAVEL_RESERVE) = c.reserve;
        word(GS::SPEED_BONUS) = c.bonus;
        // A running speed effect, which would change the computed speed, must not show in any of
        // the results.
        word(GS::EFFECT_TIME + 2) = 1;
        word(GS::LEG_DISTANCE) = 0;
        TS::applyTravelConsumption();
        EXPECT_EQ(word(GS::LEG_DISTANCE), c.distance);
    }
}

// The band goes by whole percent of the cap: up to 33 is band 0, up to 66 band 1, above that band
// 2. Of 150, 50 units are 33 percent, 51 are 34 and 101 are 67. The cases for cap level 2 fit a
// cap of 250: 84 units are 33 percent and 85 are 34.
TEST_F(TravelStepTest, SpeedBandsByReserveFill) {
    struct Case {
        int32_t capLevel, units, band;
    };
    const Case cases[] = {
        {0, 0, 0},   {0, 49, 0},   {0, 50, 0},   // 33 %
        {0, 51, 1},  {0, 99, 1},   {0, 100, 1},  // 66 %
        {0, 101, 2}, {0, 150, 2},
        {2, 84, 0},  {2, 85, 1},   {2, 167, 1},  {2, 168, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap level " << c.capLevel << ", " << c.units << " units");
        word(GS::RESERVE_CAP_LEVEL) = c.capLevel;
        // The largest possible fraction is added. If it counted, 100 units would become 100.996 of
        // 150, which is 67 percent, and land in band 2 instead of 1.
        word(GS::TRAVEL_RESERVE) = c.units * kUnit + kUnit - 1;  // fractions do not count
        EXPECT_EQ(TS::speedBand(), c.band);
    }
}

// With 100 ms left, a single 100 ms frame ends the phase. Pace 1 and pace 3 have counters of their
// own, pace 2 has none, and the days go up only when a night ends.
TEST_F(TravelStepTest, EndOfADayPhaseCountsAndShowsTheStatus) {
    struct Case {
        int32_t night, pace;
        int32_t atPace1, atPace3, days;
    };
    const Case cases[] = {
        {0, 1, 1, 0, 0},  // day to night
        {0, 3, 0, 1, 0},
        {1, 2, 0, 0, 1},  // night to day: a new day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "night " << c.night << ", pace " << c.pace);
        // The counters add up from phase to phase, so all words are cleared before each case and
        // not just those of base().
        for (int32_t w = 0; w < GS::COUNT; ++w) word(w) = 0;
        for (const auto& [w, v] : base()) word(w) = v;
        const int32_t snapshot[] = {cGame::SNAPSHOT_ROWS, cGame::SNAPSHOT_WORDS};
        // A fresh snapshot, so that a show time left by the case before cannot pass for one set by
        // this phase end.
        cGame::s_statusSnapshot = static_cast<ObjectArray*>(newMultiArray("[[I", 2, snapshot));
        Sky::s_skyBlendTime = 0;
        word(GS::NIGHT) = c.night;
        word(GS::PACE) = c.pace;
        word(GS::PHASE_TIME) = 100;
        // Different starting values show that the timers count phases and stop at 0: 3 becomes 2,
        // 1 becomes 0, 4 becomes 3, and the untouched second effect stays at 0 instead of going to
        // -1.
        word(GS::CONDITION_TIME) = 3;
        word(GS::EFFECT_TIME) = 1;
        word(GS::EFFECT_TIME + 2) = 4;
        // Differs from the stock of 100 units, so it can be seen whether the shown value was
        // brought up to date.
        word(GS::STOCK_SHOWN) = 120 * kUnit;
        // Both objectives start at progress 3, but only the one in the counting state goes on to
        // 4.
        objective(0)[Items::OBJ_STATE] = Items::STATE_COUNTING;
        objective(0)[Items::OBJ_PROGRESS] = 3;
        objective(1)[Items::OBJ_STATE] = Items::STATE_OPEN;
        objective(1)[Items::OBJ_PROGRESS] = 3;
        frame();
        EXPECT_EQ(word(GS::NIGHT), 1 - c.night);
        // The clock is set to the full length of the phase that begins, not of the one that ended.
        EXPECT_EQ(word(GS::PHASE_TIME), c.night == 0 ? kNight : kDay);
        EXPECT_EQ(word(GS::PHASES_AT_PACE_1), c.atPace1);
        EXPECT_EQ(word(GS::PHASES_AT_PACE_3), c.atPace3);
        EXPECT_EQ(word(GS::TRAVEL_PHASES), 1);
        EXPECT_EQ(word(GS::DAYS_ELAPSED), c.days);
        EXPECT_EQ(word(GS::LEG_DAYS), c.days);
        EXPECT_EQ(word(GS::CONDITION_TIME), 2);
        EXPECT_EQ(word(GS::EFFECT_TIME), 0);
        EXPECT_EQ(word(GS::EFFECT_TIME + 1), 0);
        EXPECT_EQ(word(GS::EFFECT_TIME + 2), 3);
        EXPECT_EQ(objective(0)[Items::OBJ_PROGRESS], 4);
        EXPECT_EQ(objective(1)[Items::OBJ_PROGRESS], 3);
        // A night shows the stock eaten so far; every phase end shows the status.
        EXPECT_EQ(word(GS::STOCK_SHOWN), c.night == 0 ? word(GS::STOCK) : 120 * kUnit);
        // The shown stock is brought up to date when night falls, so its row gets a show time
        // then; at daybreak it keeps its 120 units and gets none.
        EXPECT_EQ(shownFor(GS::STOCK_SHOWN), c.night == 0 ? kBlend : 0);
        for (int32_t w : {GS::DAYS_ELAPSED, GS::TRAVEL_RESERVE, GS::LEG_DISTANCE, GS::MONEY, GS::CONDITION,
                          GS::CHANCE_LEVEL})
            EXPECT_EQ(shownFor(w), kBlend) << "word " << w;
        // The blend started and took its first step in the same frame.
        EXPECT_EQ(Sky::s_skyBlendLength, kBlend);
        EXPECT_EQ(Sky::s_skyBlendTime, kBlend - 100);
    }
}

// The counterpart of the phase end: an ordinary frame takes 100 ms off both clocks, shows two
// words for the length of the frame and starts no sky blend.
TEST_F(TravelStepTest, WhileThePhaseGoesOnOnlyReserveAndDistanceAreShown) {
    frame();
    EXPECT_EQ(word(GS::PHASE_TIME), 20000 - 100);
    EXPECT_EQ(word(GS::AMBIENT_TIME), 20000 - 100);
    EXPECT_EQ(word(GS::TRAVEL_PHASES), 0);
    EXPECT_EQ(shownFor(GS::TRAVEL_RESERVE), 100);
    EXPECT_EQ(shownFor(GS::LEG_DISTANCE), 100);
    for (int32_t w : {GS::DAYS_ELAPSED, GS::STOCK_SHOWN, GS::MONEY, GS::CONDITION, GS::CHANCE_LEVEL})
        EXPECT_EQ(shownFor(w), 0) << "word " << w;
    EXPECT_EQ(Sky::s_skyBlendTime, 0);
}

// The row is (night + 2 x weather) x 2, with the night flag of the phase that begins: night with
// weather 2 gives (1 + 4) x 2 = 10, day with weather 1 gives (0 + 2) x 2 = 4. Pending weather is
// taken over before the row is chosen.
TEST_F(TravelStepTest, DayPhaseChangeStartsTheBlendFromTheTransitionRow) {
    struct Case {
        // night is the phase that ends, so 0 here leads to a night row.
        int32_t night, weather, pending;
        int32_t weatherAfter, row;
    };
    const Case cases[] = {
        {0, 0, Sky::NO_WEATHER, 0, 2},  // night: (1 + 0) x 2
        {1, 0, Sky::NO_WEATHER, 0, 0},  // day
        {0, 0, 2, 2, 10},               // the pending weather comes with the change
        {1, 1, 0, 0, 0},
        {1, 1, Sky::NO_WEATHER, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "night " << c.night << ", weather " << c.weather << " -> " << c.pending);
        word(GS::NIGHT) = c.night;
        word(GS::WEATHER) = c.weather;
        Sky::s_pendingWeather = c.pending;
        // Values that no case would produce: 7 has to turn up as the previous phase, and both 99s
        // have to be cleared.
        Sky::s_skyPhase = 7;
        Sky::s_overlayTarget = Sky::s_overlaySource = 99;
        TS::advanceDayPhase();
        EXPECT_EQ(word(GS::WEATHER), c.weatherAfter);
        EXPECT_EQ(Sky::s_pendingWeather, Sky::NO_WEATHER);
        EXPECT_EQ(Sky::s_prevSkyPhase, 7);
        EXPECT_EQ(Sky::s_skyPhase, c.row);
        EXPECT_EQ(Sky::s_skyColorTop, 0x100 * c.row + 1);
        EXPECT_EQ(Sky::s_skyColorBottom, 0x100 * c.row + 2);
        EXPECT_EQ(Sky::s_overlayTarget, 0);
        EXPECT_EQ(Sky::s_overlaySource, 0);
        EXPECT_EQ(Sky::s_skyBlendTime, kBlend);
        EXPECT_EQ(Sky::s_skyBlendLength, kBlend);
    }
}

// All legs count down, not just the one being travelled, and an empty leg does no harm. A counter
// above 0 loses 1; 0 and -1 stay as they are.
TEST_F(TravelStepTest, DayPhaseChangeCountsDownEveryLegsEntryCounters) {
    legs({{{0, 1, 0, 5, 2}}, {{0, 1, 0, 5, 0}, {9, 1, 0, 5, 1}}, {}, {{4, 1, 0, 5, -1}}});
    TS::advanceDayPhase();
    EXPECT_EQ(entryWord(0, 0, TS::ENTRY_COUNTER), 1);
    EXPECT_EQ(entryWord(1, 0, TS::ENTRY_COUNTER), 0);
    EXPECT_EQ(entryWord(1, 1, TS::ENTRY_COUNTER), 0);
    EXPECT_EQ(entryWord(3, 0, TS::ENTRY_COUNTER), -1);
}

// The cached images hold colours of the old tint, so they have to be built again after the change.
// The drop covers the tinted bank and the sky bank, in all of their palettes, and leaves other
// banks alone.
TEST_F(TravelStepTest, DayPhaseChangeDropsTheCachedImagesOfEveryPaletteOfTheTintedBanks) {
    constexpr int32_t kTint = 111, kOther = 30;
    // Three palettes of two modules give six cached images per bank. The sprite has nothing but
    // its cache, which is enough as nothing is drawn here.
    auto cachedBank = [](int32_t slot) {
        ASprite* s = newObject<ASprite>();
        s->imageCache = newObjectArray(3);
        for (int32_t p = 0; p < 3; ++p) {
            ObjectArray* set = newObjectArray(2);
            set->data()[0] = set->data()[1] = newByteArray(1);
            s->imageCache->data()[p] = set;
        }
        cGame::s_sprites->data()[slot] = s;
        return s;
    };
    // Counts the entries still filled. It reads through the set of each palette, so the change has
    // to empty the sets and leave the sets themselves in place.
    auto images = [](int32_t slot) {
        int32_t n = 0;
        ObjectArray* cache = cGame::spriteAt(slot)->imageCache;
        for (int32_t p = 0; p < cache->m_length; ++p)
            for (int32_t m = 0; m < 2; ++m) n += static_cast<ObjectArray*>(cache->data()[p])->data()[m] != nullptr;
        return n;
    };
    for (int32_t slot : {kTint, int32_t(Sky::SKY_SLOT), kOther}) cachedBank(slot);
    TS::advanceDayPhase();  // no scene tint: nothing is dropped
    EXPECT_EQ(images(kTint), 6);
    EXPECT_EQ(images(Sky::SKY_SLOT), 6);

    cObject::s_sceneTint = kTint;
    TS::advanceDayPhase();
    EXPECT_EQ(images(kTint), 0);
    EXPECT_EQ(images(Sky::SKY_SLOT), 0);
    EXPECT_EQ(images(kOther), 6);
}

// One entry is handled per frame, in list order, with its last value passed as the script
// parameter. The marks show which scripts have run: 10 adds 1, 11 adds 10 and 12 adds 100.
TEST_F(TravelStepTest, LegEntriesFireOnceInOrderAndAnEntryAtZeroLetsTheClockRun) {
    // Script, script, a script by tag, an entry that starts nothing.
    legs({{}, {{0, 1, 0, 10, 7}, {0, 3, 0, 11, 8}, {5, 2, 0, 0x4, 9}, {8, 5, 0, 12, 0}}});
    // The third entry names no script but the mask 0x4; script 12 is found because its tag 0x6
    // contains that bit.
    SM::s_scriptTags = newShortArray(cGame::SCRIPT_COUNT);
    SM::s_scriptTags->data()[12] = 0x6;
    put(10, mark(0));
    put(11, mark(1));
    put(12, mark(2));
    // A halted party and a zero speed for pace 0 keep the distance still, so just the test's own
    // assignment brings the later entries into reach.
    word(GS::PACE) = 0;
    cGame::s_speedBands = rows({{0, 10, 20, 30}, {0, 40, 50, 60}, {0, 70, 80, 90}});

    frame();
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(word(GS::SCRIPT_PARAM), 7);
    EXPECT_EQ(word(GS::LEG_DISTANCE), 1);  // the clock may now stand still only at a phase end
    // The mark is set from the new distance of 1, not from 0, and keeps random events away for a
    // stretch after an entry.
    EXPECT_EQ(word(GS::NEXT_EVENT_MARK), 1 + TS::EVENT_SPACING);
    EXPECT_EQ(cGame::s_nextLegEntry, 1);
    frame();
    // The second entry also lies at 0 and still fires with the distance at 1: an entry counts as
    // reached once the party is at or past it.
    EXPECT_EQ(marks(), 11);
    EXPECT_EQ(word(GS::SCRIPT_PARAM), 8);
    EXPECT_EQ(word(GS::LEG_DISTANCE), 1);
    // The next entry lies at 5 units and is not reached. Nothing fires, but the clock has now run
    // in all three frames.
    frame();
    EXPECT_EQ(marks(), 11);
    EXPECT_EQ(cGame::s_nextLegEntry, 2);
    EXPECT_EQ(word(GS::PHASE_TIME), 20000 - 300);

    word(GS::LEG_DISTANCE) = 8 * kUnit;  // past both remaining entries: one per frame
    frame();
    EXPECT_EQ(marks(), 111);
    EXPECT_EQ(word(GS::SCRIPT_PARAM), 9);
    // The last entry starts nothing, yet it is used up and the index moves past it.
    frame();
    EXPECT_EQ(marks(), 111);
    EXPECT_EQ(cGame::s_nextLegEntry, 4);
    // With the index behind the last entry there is nothing to reach, and the check must not read
    // beyond the list.
    EXPECT_FALSE(TS::isNextLegEntryReached());
    frame();
    EXPECT_EQ(cGame::s_nextLegEntry, 4);
}

// A clock at 0 under way does not end the phase again: night stays as it is, the party stands and
// the clock does not go below 0.
TEST_F(TravelStepTest, AStoppedClockStandsUntilSomethingResetsIt) {
    word(GS::LEG_DISTANCE) = 3 * kUnit;
    word(GS::PHASE_TIME) = 0;
    frame();
    EXPECT_EQ(word(GS::PHASE_TIME), 0);
    EXPECT_EQ(word(GS::LEG_DISTANCE), 3 * kUnit);
    EXPECT_EQ(word(GS::NIGHT), 0);
}

TEST_F(TravelStepTest, RandomEventsAreTriedOnlyAheadOfTheNextEntryOnTheirRoutes) {
    // The timer is re-armed with getRandom (1000, 4000) from Random(7), whose
    // draws give 1823 and then 2968: the first draw when nothing was tried,
    // the second after a try's one acceptance draw (weight 100 takes it).
    constexpr int32_t kArmed = 1823, kArmedAfterATry = 2968;
    // The timer has to drop below 0 before a try: 30 - 100 does, 100 - 100 = 0 waits another
    // frame. A try also needs the party past the event mark and the next entry more than 10 units
    // ahead. If one of these fails, the timer is re-armed all the same, but at pace 0 or at an
    // early location it does not count at all.
    struct Case {
        const char* what;
        Values state;
        int32_t options, next, timer;
        bool started;
        int32_t timerAfter;
    };
    const Case cases[] = {
        {"timer runs out", {}, 0, 0, 30, true, kArmedAfterATry},
        {"timer counting", {}, 0, 0, 500, false, 400},
        {"timer down to 0 still waits", {}, 0, 0, 100, false, 0},
        {"39 + 10 is short of the entry at 50", {{GS::LEG_DISTANCE, 39 * kUnit}}, 0, 0, 30, true, kArmedAfterATry},
        {"40 + 10 reaches it", {{GS::LEG_DISTANCE, 40 * kUnit}}, 0, 0, 30, false, kArmed},
        {"not past the mark", {{GS::NEXT_EVENT_MARK, 20 * kUnit}}, 0, 0, 30, false, kArmed},
        {"no entry left", {}, 0, 1, 30, false, kArmed},
        {"halted", {{GS::PACE, 0}}, 0, 0, 30, false, 30},
        {"early location", {{GS::CURRENT_LOCATION, 2}}, 0, 0, 30, false, 30},
        {"early location once completed", {{GS::CURRENT_LOCATION, 2}}, cGame::OptionBit::COMPLETED, 0, 30, true,
         kArmedAfterATry},
    };
    // With all speeds at zero the distance stays exactly as the case sets it, which the limits of
    // 39 and 40 units depend on.
    cGame::s_speedBands = rows({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    put(RandomEvents::FIRST_SCRIPT, mark(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry at 50 units serves as the next one ahead; locations 2 and 3 both have it, so
        // the early-location cases differ only in the location.
        legs({{}, {}, {{50, 0, 0, 0, 0}}, {{50, 0, 0, 0, 0}}});
        for (const auto& [w, v] : base()) word(w) = v;
        word(GS::CURRENT_LOCATION) = 3;
        word(GS::LEG_DISTANCE) = 20 * kUnit;
        word(GS::NEXT_EVENT_MARK) = 0;
        word(kMarkWord) = 0;
        for (const auto& [w, v] : c.state) word(w) = v;
        // New cooldowns and a newly seeded generator make the cases independent: an event started
        // before cannot hold this one back, and the draws begin again with the first.
        cGame::s_eventCooldowns = newByteArray(cGame::EVENT_COUNT);
        cGame::s_random = newObject<java_util_Random>(int64_t(7));
        cGame::s_options = c.options;
        cGame::s_nextLegEntry = c.next;
        TS::s_eventTimer = c.timer;
        const int32_t distance = word(GS::LEG_DISTANCE), mark = word(GS::NEXT_EVENT_MARK);
        frame();
        EXPECT_EQ(marks(), c.started ? 1 : 0);
        // A started event moves the mark on from the present distance; without a start it stays
        // where it was.
        EXPECT_EQ(word(GS::NEXT_EVENT_MARK), c.started ? distance + TS::EVENT_SPACING : mark);
        EXPECT_EQ(TS::s_eventTimer, c.timerAfter);
    }
}

// This timer acts on reaching 0, unlike the event timer, which waits until it is below. 101 leaves
// 1 and picks nothing, 100 leaves 0 and picks a path.
TEST_F(TravelStepTest, AmbientPathsAreTimedWhileNoScriptRuns) {
    // All paths get the same steps, so it does not matter which one is drawn.
    cGame::s_pathSteps = newObjectArray(AmbientPaths::PATH_COUNT);
    for (int32_t p = 0; p < AmbientPaths::PATH_COUNT; ++p) cGame::s_pathSteps->data()[p] = shorts({1, 13, 500});
    put(10, mark(0));
    struct Case {
        const char* what;
        int32_t ambientTime;
        bool entryStartsAScript;
        bool picked;
    };
    const Case cases[] = {
        {"still 1 ms", 101, false, false},
        {"runs out", 100, false, true},
        {"a leg entry's script starts first", 100, true, false},
    };
    // getRandom (10000, 15000), the first draw of Random(7) (location 1 is
    // before the random events' first): 13823.
    constexpr int32_t kRearmed = 13823;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cGame::s_random = newObject<java_util_Random>(int64_t(7));
        AmbientPaths::resetPathState();
        // The entry at position 0 is reached in the first frame. Its script comes before the
        // ambient check, so no path is picked and the timer stays at 0 without being re-armed.
        legs({{}, c.entryStartsAScript ? std::vector<Entry>{{0, 1, 0, 10, 0}} : std::vector<Entry>{}});
        cGame::s_nextLegEntry = 0;
        word(GS::AMBIENT_TIME) = c.ambientTime;
        frame();
        EXPECT_EQ(AmbientPaths::s_ambientPath != -1, c.picked);
        EXPECT_EQ(word(GS::AMBIENT_TIME), c.picked ? kRearmed : c.ambientTime - 100);
    }
}

// The checks go in order: party lost, affliction, reserve. The first that holds starts its script
// and the others are passed over. A running script keeps back the reserve's script but not the
// affliction's.
TEST_F(TravelStepTest, EndConditionsStartTheirScripts) {
    constexpr int32_t kNone = -1;
    struct Case {
        const char* what;
        // Words 17 to 21 are the five member states: 0 and 1 are afflicted, 2 is lost. The first
        // member does not count as a companion, which is why 17 to 20 lost is three and starts
        // nothing, while 18 to 21 is four.
        Values state;
        bool scriptRunning;
        int32_t started;
    };
    const Case cases[] = {
        {"all well", {}, false, kNone},
        {"four companions lost", {{18, 2}, {19, 2}, {20, 2}, {21, 2}}, false, TS::PARTY_LOST_SCRIPT},
        {"all five lost", {{17, 2}, {18, 2}, {19, 2}, {20, 2}, {21, 2}}, false, TS::PARTY_LOST_SCRIPT},
        {"three lost", {{17, 2}, {18, 2}, {19, 2}, {20, 2}}, false, kNone},
        {"lost before afflicted", {{17, 0}, {18, 2}, {19, 2}, {20, 2}, {21, 2}}, false, TS::PARTY_LOST_SCRIPT},
        {"afflicted, time up", {{17, 0}}, false, TS::AFFLICTION_SCRIPT},
        {"afflicted later in the party", {{20, 1}}, false, TS::AFFLICTION_SCRIPT},
        {"afflicted, time left", {{19, 1}, {GS::CONDITION_TIME, 2}}, false, kNone},
        {"afflicted while a script runs", {{17, 1}}, true, TS::AFFLICTION_SCRIPT},
        {"afflicted before the reserve", {{17, 1}, {GS::TRAVEL_RESERVE, 0}}, false, TS::AFFLICTION_SCRIPT},
        {"reserve gone", {{GS::TRAVEL_RESERVE, 0}}, false, TS::RESERVE_GONE_SCRIPT},
        {"reserve gone while a script runs", {{GS::TRAVEL_RESERVE, 0}}, true, kNone},
        {"reserve all but gone", {{GS::TRAVEL_RESERVE, 1}}, false, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SM::resetScriptContexts();
        for (const auto& [w, v] : base()) word(w) = v;
        // Time is up unless the case says otherwise, so an affliction takes effect at once.
        word(GS::CONDITION_TIME) = 0;
        for (const auto& [w, v] : c.state) word(w) = v;
        // Also the context in which a new script is expected: 0 on its own, 1 behind script 40.
        const int32_t before = c.scriptRunning ? 1 : 0;
        if (c.scriptRunning) SM::startScript(40, 0);
        TS::checkEndConditions();
        // An assertion that ends the test, because the context read below exists only if the
        // script was started.
        ASSERT_EQ(cGame::s_scriptCount, before + (c.started != kNone ? 1 : 0));
        if (c.started != kNone) {
            EXPECT_EQ(runningScript(before), c.started);
        }
    }
}

// With the reserve at 0 the script ends within its frame and is started again in the next. Four
// frames give one start and three restarts, four marks in all but a single log line.
TEST_F(TravelStepTest, AnEndScriptRestartedByItsLastingConditionIsLoggedOnce) {
    put(TS::RESERVE_GONE_SCRIPT, mark(0));
    word(GS::TRAVEL_RESERVE) = 0;
    const std::string line = "script 304 starts again";
    // Runs the frames with standard output captured and counts how often the line occurs in it.
    auto timesLogged = [&](int32_t frames) {
        testing::internal::CaptureStdout();
        for (int32_t f = 0; f < frames; ++f) frame();
        const std::string log = testing::internal::GetCapturedStdout();
        int32_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(timesLogged(4), 1);
    EXPECT_EQ(marks(), 4);
    // Once the condition has cleared, a new series of restarts is logged again.
    word(GS::TRAVEL_RESERVE) = 10 * kUnit;
    // A single frame without the condition is enough to end the series. The 10 units last, as a
    // frame takes only 10/256 of a unit.
    EXPECT_EQ(timesLogged(1), 0);
    word(GS::TRAVEL_RESERVE) = 0;
    EXPECT_EQ(timesLogged(3), 1);
    EXPECT_EQ(marks(), 7);
}

// The set-up leaves plenty that would happen in a free frame: an empty reserve, an entry at
// position 0 and an ambient timer about to run out. Two frames must leave all of it untouched,
// while the script timers and a running script go on.
TEST_F(TravelStepTest, WhileSomethingHoldsTheGameOnlyTimersBlendAndScriptsRun) {
    struct Case {
        const char* what;
        int32_t cinematic, scene;
        bool script;
    };
    const Case cases[] = {
        {"a cinematic", 3, 0, false},
        {"a script", -1, 0, true},
        {"a location scene", -1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scripts left from the case before would themselves hold the game and hide what this case
        // is about.
        SM::resetScriptContexts();
        for (const auto& [w, v] : base()) word(w) = v;
        word(GS::SCENE) = c.scene;
        word(GS::TRAVEL_RESERVE) = 0;  // would start an end script
        word(GS::AMBIENT_TIME) = 50;
        // The three timers show the rule: one above 0 loses the frame time and may end below 0
        // (150, 50, -50), and one at or below 0 stands still, so 0 stays 0 and 50 stops at -50
        // after the first frame.
        word(GS::SCRIPT_TIMER) = 150;
        word(GS::SCRIPT_TIMER + 1) = 0;
        word(GS::SCRIPT_TIMER + 2) = 50;
        word(kMarkWord) = 0;
        legs({{}, {{0, 1, 0, 10, 0}}});
        cGame::s_nextLegEntry = 0;
        cGame::s_cinematic = c.cinematic;
        Sky::s_skyBlendTime = 500;
        Sky::s_skyBlendLength = kBlend;
        // The script marks once and yields back to its label, so it runs one round per frame and
        // is still there at the end: two frames, two marks.
        if (c.script) start(20, code({op(LABEL, {1}), mark(0), op(GOTO_YIELD, {1})}));
        frame();
        frame();
        EXPECT_EQ(word(GS::PHASE_TIME), 20000);
        EXPECT_EQ(word(GS::AMBIENT_TIME), 50);
        EXPECT_EQ(word(GS::STOCK), 100 * kUnit);
        EXPECT_EQ(word(GS::LEG_DISTANCE), 0);
        EXPECT_EQ(cGame::s_nextLegEntry, 0);
        // The empty reserve has started no end script; what is counted here is the case's own
        // script.
        EXPECT_EQ(cGame::s_scriptCount, c.script ? 1 : 0);
        EXPECT_EQ(marks(), c.script ? 2 : 0);
        EXPECT_EQ(word(GS::SCRIPT_TIMER), -50);
        EXPECT_EQ(word(GS::SCRIPT_TIMER + 1), 0);
        EXPECT_EQ(word(GS::SCRIPT_TIMER + 2), -50);
        // The sky blend goes on under a cinematic or a script, 500 - 2 x 100 = 300, but stands in
        // a location scene.
        EXPECT_EQ(Sky::s_skyBlendTime, c.scene == 0 ? 300 : 500);
    }
}

// Two objects are on the display list and only the one of the speaking type may get a label; the
// other shows that the type is checked.
TEST_F(TravelStepTest, TheSpeakerOfScene20SaysALineEveryFiveSeconds) {
    word(GS::SCENE) = TS::SPEECH_SCENE;
    cObject* other = cObject::create(0, 0);
    other->type = 14;
    ASSERT_TRUE(cObject::addToDisplayList(other));
    cObject* speaker = cObject::create(0, 0);
    speaker->type = TS::SPEECH_TYPE;
    speaker->z = 1;
    ASSERT_TRUE(cObject::addToDisplayList(speaker));
    // -1 means no label, so a slot of 0 or more afterwards shows that a line was put up.
    speaker->labelSlot = -1;
    other->labelSlot = -1;
    // The first frame leaves 50 and nothing is said. The second takes the timer below 0, which
    // puts up the line and sets the timer to the full interval; the 50 ms overrun is not taken off
    // it.
    AmbientPaths::s_sceneTextTimer = 150;
    frame();
    EXPECT_EQ(AmbientPaths::s_sceneTextTimer, 50);
    EXPECT_EQ(speaker->labelTime, 0);
    frame();
    EXPECT_EQ(AmbientPaths::s_sceneTextTimer, TS::SPEECH_INTERVAL);
    EXPECT_EQ(speaker->labelTime, TS::SPEECH_TIME);
    EXPECT_GE(speaker->labelSlot, 0);
    EXPECT_EQ(other->labelSlot, -1);
    EXPECT_EQ(word(GS::PHASE_TIME), 20000);  // the journey clock stands in a location
}

}  // namespace
