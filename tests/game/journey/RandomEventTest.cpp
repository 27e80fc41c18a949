// Random events: the condition opcodes against the game state, the order of
// the tries against java.util.Random's draws, cooldowns, the leg filter and
// the drawing of unused party names.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/journey/RandomEvents.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/support/JdkRandom.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

// Drives the random event code through the cGame tables and game state words it reads, with
// java.util.Random's seed as the measure of how many draws were made. Most cases write condition
// lists, let updateRandomEvents turn them into weights, then let pickRandomEvent draw over those
// weights; pick() keeps that order. Tables, cooldowns, generator and hooks are all static, so
// SetUp lays them out afresh for each test with seed 42, and cases that loop replace whatever an
// earlier row used up.
class RandomEventTest : public JourneyFixture {
protected:
    static constexpr int32_t kEvents = cGame::EVENT_COUNT;

    void SetUp() override {
        JourneyFixture::SetUp();
        RandomEvents_statics = {};
        cGame::s_eventCooldowns = newByteArray(kEvents);
        cGame::s_legEventFilter = newObjectArray(2);
        // The value -1 in location 0's filter allows every event, while location 1 starts with an
        // empty filter. As SetUp leaves the party at location 0, weights depend on the conditions
        // alone until a test moves it.
        cGame::s_legEventFilter->data()[0] = shorts({-1});
        cGame::s_legEventFilter->data()[1] = shorts({});
        cGame::s_legEntries = newObjectArray(2);
        cGame::s_legEntries->data()[0] = newObjectArray(0);
        cGame::s_legEntries->data()[1] = newObjectArray(0);
        setWord(GS::CURRENT_LOCATION, 0);
        cGame::s_random = newObject<java_util_Random>(int64_t(42));
    }
    void TearDown() override {
        // The hook is static and would outlive the test that set it, so a later try in another
        // test would still call that test's lambda.
        cObject::s_startScriptHook = nullptr;
        JourneyFixture::TearDown();
    }

    static ShortArray* shorts(const std::vector<int32_t>& values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int16_t(values[i]);
        return a;
    }
    // Condition lists, one per event.
    static void conditions(const std::vector<std::vector<int32_t>>& lists) {
        cGame::s_eventConditions = newObjectArray(int32_t(lists.size()));
        for (size_t i = 0; i < lists.size(); ++i) cGame::s_eventConditions->data()[i] = shorts(lists[i]);
    }
    // Events of fixed weight: opcode 8 adds its operand while SCENERY is 0.
    static void weights(const std::vector<int32_t>& w) {
        // A list {8, 30} gives weight 30. This holds only while the SCENERY word is 0; at any
        // other scenery these events would weigh nothing.
        std::vector<std::vector<int32_t>> lists;
        for (int32_t x : w) lists.push_back({8, x});
        conditions(lists);
    }
    static int32_t weight(int32_t event) { return RandomEvents::s_eventWeights->data()[event]; }
    static int32_t cooldown(int32_t event) { return cGame::s_eventCooldowns->data()[event]; }
    static int32_t pick() {
        // Weights must be computed first, since the pick draws against whatever s_eventWeights
        // holds. Running both makes each call one full try, which the cooldown test counts on.
        RandomEvents::updateRandomEvents();
        return RandomEvents::pickRandomEvent();
    }
};

TEST_F(RandomEventTest, GeneratorDrawsAsTheJdkWithTheSameSeed) {
    // new java.util.Random(42).nextInt() x 3 as the JDK gives them.
    EXPECT_EQ(cGame::s_random->nextInt(), -1170105035);
    EXPECT_EQ(cGame::s_random->nextInt(), 234785527);
    JdkRandom lcg(42);
    // Drops the two values already checked above, so both generators stand at the third draw when
    // the loop compares them.
    lcg.nextInt();
    lcg.nextInt();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(cGame::s_random->nextInt(), lcg.nextInt()) << "draw " << i + 2;
}

TEST_F(RandomEventTest, EachOpcodeAddsTheOperandTheGameStateSelects) {
    struct Case {
        const char* what;
        // Pairs of a game state word and its value, applied over a zeroed state; words not named
        // stay at 0, apart from the member states at -1.
        std::vector<std::pair<int32_t, int32_t>> state;
        std::vector<int32_t> list;
        int32_t weight;
    };
    // The operands all differ, so the resulting weight shows which one was selected. For 66 %
    // stock, 25344 of 38400 selects the third of four, 30.
    const std::vector<int32_t> four = {10, 20, 30, 40}, three = {10, 20, 30};
    // Puts the opcode in front of its operands, the layout of one item in a condition list:
    // with(6, {10, 20}) becomes {6, 10, 20}.
    auto with = [](int32_t op, std::vector<int32_t> operands) {
        operands.insert(operands.begin(), op);
        return operands;
    };
    const Case cases[] = {
        // Stock fill over (cap + 3) x 12800: 100 % at 38400.
        {"stock full", {{GS::STOCK_SHOWN, 38400}}, with(1, four), 40},
        {"stock 66 %", {{GS::STOCK_SHOWN, 25344}}, with(1, four), 30},
        {"stock 33 %", {{GS::STOCK_SHOWN, 12672}}, with(1, four), 20},
        {"stock 1 %", {{GS::STOCK_SHOWN, 384}}, with(1, four), 20},
        {"stock under 1 %", {{GS::STOCK_SHOWN, 383}}, with(1, four), 10},
        {"stock 50 % of cap level 1", {{GS::STOCK_SHOWN, 25600}, {GS::STOCK_CAP_LEVEL, 1}}, with(1, four), 30},
        {"stock cap leaves no room", {{GS::STOCK_SHOWN, 38400}, {GS::STOCK_CAP_LEVEL, -3}}, with(1, four), 10},
        // Condition fill: (CONDITION >> 8) over (cap + 6) x 25.
        {"condition 150", {{GS::CONDITION, 150 << 8}}, with(2, three), 30},
        {"condition 99", {{GS::CONDITION, 99 << 8}}, with(2, three), 20},
        {"condition 49", {{GS::CONDITION, 49 << 8}}, with(2, three), 10},
        {"condition 0 adds nothing", {{GS::CONDITION, 255}}, with(2, three), 0},
        // Reserve fill: (RESERVE >> 8) over (cap + 3) x 50.
        {"reserve 150", {{GS::TRAVEL_RESERVE, 150 << 8}}, with(3, three), 30},
        {"reserve 50", {{GS::TRAVEL_RESERVE, 50 << 8}}, with(3, three), 10},
        {"reserve 0", {}, with(3, three), 10},
        {"money 151", {{GS::MONEY, 151}}, with(4, three), 30},
        {"money 150", {{GS::MONEY, 150}}, with(4, three), 20},
        {"money 75", {{GS::MONEY, 75}}, with(4, three), 10},
        {"pace 3", {{GS::PACE, 3}}, with(5, three), 30},
        {"pace 1", {{GS::PACE, 1}}, with(5, three), 10},
        {"pace 0 adds nothing", {}, with(5, three), 0},
        {"day", {}, with(6, {10, 20}), 10},
        {"night", {{GS::NIGHT, 1}}, with(6, {10, 20}), 20},
        {"chance 4.5", {{GS::CHANCE_LEVEL, 4 << 8 | 128}}, with(7, {1, 2, 3, 4, 5, 6, 7}), 5},
        {"chance 7 is beyond the operands", {{GS::CHANCE_LEVEL, 7 << 8}}, with(7, {1, 2, 3, 4, 5, 6, 7}), 0},
        {"scenery 0", {}, with(8, {25}), 25},
        {"scenery 1 adds nothing", {{GS::SCENERY, 1}}, with(8, {25}), 0},
        {"all well", {}, with(9, {10, 20}), 20},
        {"one afflicted", {{GS::MEMBER_STATE + 3, 1}}, with(9, {10, 20}), 10},
        {"one lost", {{GS::MEMBER_STATE + 3, 2}}, with(9, {10, 20}), 20},
        {"month of day 40 (February)", {{GS::START_DAY, 30}, {GS::DAYS_ELAPSED, 10}},
         with(10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 2},
        {"weather flakes", {{GS::WEATHER, 2}}, with(11, three), 30},
        // Several items sum; an unknown opcode is skipped on its own.
        {"items sum", {{GS::NIGHT, 1}}, {6, 1, 2, 8, 5}, 7},
        {"unknown opcodes skipped", {}, {0, 12, -4, 8, 5}, 5},
        {"wraps at 16 bits", {}, {8, 32767, 8, 2}, -32767},
        {"last item short of operands ends the list", {}, {8, 5, 4, 1, 2}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous row set, so a row depends on nothing but its own state list.
        for (int32_t w = 0; w < GS::COUNT; ++w) setWord(w, 0);
        // Must follow the zeroing loop and precede the row's own values: the members go to -1, the
        // state the "all well" row expects, and a row may then mark one as 1 or 2.
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
        for (auto [w, v] : c.state) setWord(w, v);
        conditions({c.list});
        RandomEvents::updateRandomEvents();
        // The summed rows can be traced by hand. At night {6, 1, 2, 8, 5} gives 2 + 5 = 7. {8,
        // 32767, 8, 2} gives 32769, which is -32767 in 16 bits. In {8, 5, 4, 1, 2} opcode 4 needs
        // three operands but finds two, so only the 5 counts.
        EXPECT_EQ(weight(0), c.weight);
    }
}

TEST_F(RandomEventTest, HeaviestFirstEqualWeightsLaterEventFirst) {
    // A try draws one acceptance value (|nextInt| mod 100 + 1) per candidate,
    // heaviest first, until one is at most the candidate's weight. With
    // Random(42) the values come as 36, 28, 100.
    const struct Case {
        const char* what;
        std::vector<int32_t> weights;
        int32_t event;  // -1: none
        int draws;
    } cases[] = {
        {"the heaviest takes 36", {10, 30, 40}, 2, 1},
        {"a weight of 36 takes 36", {10, 36, 5}, 1, 1},
        {"36 is above the heaviest (35); the next (30) takes 28", {20, 35, 30}, 2, 2},
        {"equal weights: the later event first", {50, 50, 50}, 2, 1},
        {"100 and above always take their turn: the heaviest", {30, 120, 100, 5}, 1, 1},
        {"of equal sure weights, the later event", {100, 100, 0}, 1, 1},
        {"every candidate refuses", {20, 27, 35}, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs the generator back at seed 42, or its values would not start at 36, and
        // empty cooldowns, or the event picked in the row before would weigh 0.
        cGame::s_random = newObject<java_util_Random>(int64_t(42));
        cGame::s_eventCooldowns = newByteArray(kEvents);
        weights(c.weights);
        const int64_t before = cGame::s_random->seed;
        // A pick is reported as a script number, the event's index plus FIRST_SCRIPT, and -1
        // stands for no event.
        EXPECT_EQ(pick(), c.event < 0 ? -1 : RandomEvents::FIRST_SCRIPT + c.event);
        // The seed shows how many candidates were tried. For weights {20, 27, 35} the order is 35,
        // 27, 20: 36 is above 35, 28 above 27 and 100 above 20, so three draws pass without a
        // pick. An accepted value ends the draws at once.
        EXPECT_EQ(cGame::s_random->seed, JdkRandom::stepped(before, c.draws));
    }
}

TEST_F(RandomEventTest, APickedEventIsEligibleAgainAtTheEighthLaterTry) {
    // Acceptance values run from 1 to 100, so weight 100 accepts each of them. A try that returns
    // -1 below can then only come from the cooldown, not from an unlucky draw.
    weights({100});
    ASSERT_EQ(pick(), RandomEvents::FIRST_SCRIPT);
    EXPECT_EQ(cooldown(0), RandomEvents::COOLDOWN);
    for (int32_t t = 1; t < 8; ++t) {
        EXPECT_EQ(pick(), -1) << "later try " << t;
        EXPECT_EQ(weight(0), 0) << "later try " << t;
    }
    EXPECT_EQ(pick(), RandomEvents::FIRST_SCRIPT) << "eighth later try";
}

TEST_F(RandomEventTest, NoWeightAboveZeroPicksNothingAndSetsNoCooldown) {
    // The smallest acceptance value is 1, so a weight of 0 or less can't be accepted whatever is
    // drawn. The empty list has no candidates and must leave the seed where it was.
    for (const std::vector<int32_t>& w : {std::vector<int32_t>{0, 0, 0}, {0, -5, -100}, {}}) {
        weights(w);
        // Taken anew for each list, because the generator runs on from one list to the next.
        const int64_t before = cGame::s_random->seed;
        EXPECT_EQ(pick(), -1);
        for (int32_t e = 0; e < kEvents; ++e) EXPECT_EQ(cooldown(e), 0);
        // One draw per candidate, none accepted.
        EXPECT_EQ(cGame::s_random->seed, JdkRandom::stepped(before, int(w.size())));
    }
}

TEST_F(RandomEventTest, TheLegFilterAndLegEntriesDecideWhichEventsWeigh) {
    weights({100, 100, 100});
    // A leg entry of seven values, with the script number at index 3. It is the only thing that
    // names event 2 at location 1, as the filter set below names event 0 alone.
    ShortArray* entry = shorts({0, 1, 0, RandomEvents::FIRST_SCRIPT + 2, 0, 0, 0});
    cGame::s_legEntries->data()[1] = newObjectArray(1);
    static_cast<ObjectArray*>(cGame::s_legEntries->data()[1])->data()[0] = entry;
    cGame::s_legEventFilter->data()[1] = shorts({RandomEvents::FIRST_SCRIPT + 0});
    // All three events have weight 100 by their conditions, so at this location any weight of 0
    // comes from the leg's filter and entries.
    setWord(GS::CURRENT_LOCATION, 1);
    RandomEvents::updateRandomEvents();
    EXPECT_EQ(weight(0), 100) << "named by the filter";
    EXPECT_EQ(weight(1), 0) << "not allowed";
    EXPECT_EQ(weight(2), 100) << "named by a leg entry";

    EXPECT_TRUE(RandomEvents::legAllowsEvent(0, 300)) << "-1 allows every event";
    EXPECT_FALSE(RandomEvents::legAllowsEvent(1, 300));
    // The filter and entry tables have two rows here, so 5 and -1 are both outside them and must
    // be refused rather than read.
    EXPECT_FALSE(RandomEvents::legAllowsEvent(5, 262)) << "a location beyond the tables";
    EXPECT_FALSE(RandomEvents::legAllowsEvent(-1, 262));
    registerJourney();
    EXPECT_EQ(cObject::s_legAllowsEventHook, &RandomEvents::legAllowsEvent);
    // TearDown in this class resets only the start-script hook, so the one set by registerJourney
    // is cleared here.
    cObject::s_legAllowsEventHook = nullptr;
}

TEST_F(RandomEventTest, AcceptanceDrawOfIntMinStaysInRange) {
    // The draw INT_MIN has no positive absolute value: it counts as 2^31,
    // whose acceptance value is 2^31 mod 100 + 1 = 49: weight 49 accepts it,
    // 48 does not.
    weights({49});
    const auto drawIntMinNext = [] {
        // nextInt returns the upper 32 of the generator's 48 state bits. The state wanted after
        // the next step is therefore 0x80000000 shifted up by 16, and the seed is set to the one
        // that steps to it.
        cGame::s_random->seed = JdkRandom::seedBefore(uint64_t(0x80000000u) << 16);
    };
    drawIntMinNext();
    // Checks the setup itself: one step from the planted seed has to give INT_MIN, otherwise the
    // picks below would prove nothing about that value.
    ASSERT_EQ(int32_t(uint32_t(uint64_t(JdkRandom::stepped(cGame::s_random->seed, 1)) >> 16)), INT_MIN);
    EXPECT_EQ(pick(), RandomEvents::FIRST_SCRIPT);

    // A fresh try: the pick above put event 0 on cooldown.
    weights({48});
    cGame::s_eventCooldowns = newByteArray(kEvents);
    // The first pick moved the seed on, so it has to be planted again.
    drawIntMinNext();
    EXPECT_EQ(pick(), -1) << "49 is above weight 48";
    EXPECT_EQ(cooldown(0), 0);
}

TEST_F(RandomEventTest, ATryStartsThePickedScriptThroughTheHook) {
    // Static so that the lambda can reach it without a capture. It then outlives the test body,
    // which is why it is cleared before use.
    static std::vector<std::pair<int32_t, int32_t>> started;
    started.clear();
    weights({0, 100});
    RandomEvents::tryRandomEvent();  // unset hook: nothing started, no fault
    // The cooldown is set by the pick, even when no hook is there to start the script.
    EXPECT_EQ(cooldown(1), RandomEvents::COOLDOWN);
    // Takes event 1 off the cooldown set just above; without this the next try would start
    // nothing.
    cGame::s_eventCooldowns = newByteArray(kEvents);
    cObject::s_startScriptHook = [](int32_t script, int32_t param) { started.push_back({script, param}); };
    RandomEvents::tryRandomEvent();
    RandomEvents::tryRandomEvent();  // on cooldown: nothing
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(RandomEvents::FIRST_SCRIPT + 1, 0));
}

// Adds a text pack with three names and a party of five slots. The pack is built by the data
// tool's writer and loaded by the game's own reader, so name ids resolve through getString as they
// do in play.
class PickUnusedNameTest : public RandomEventTest {
protected:
    // A text id holds the table number above its low 11 bits and the text's index in them: 2 << 11
    // is 4096, so 4097 is "Bram".
    static constexpr int32_t kBase = 2 << 11;
    void SetUp() override {
        RandomEventTest::SetUp();
        databuild::TextTable t;
        t.table = 2;
        const char* texts[] = {"Ada", "Bram", "Cora"};
        for (int i = 0; i < 3; ++i) t.texts[i] = texts[i];
        const std::vector<uint8_t> bytes = databuild::writeTextPack(t);
        ByteArray* a = newByteArray(int32_t(bytes.size()));
        // Java bytes are signed, so values above 127 are stored as negative ones with the same
        // bits.
        for (size_t i = 0; i < bytes.size(); ++i) a->data()[i] = int8_t(bytes[i]);
        ASSERT_EQ(cGame::readTextPack(newObject<java_io_ByteArrayInputStream>(a)), 2);
        cGame::s_partyNames = newObjectArray(5);
    }
    static void setName(int32_t slot, int32_t text) { cGame::s_partyNames->data()[slot] = cGame::getString(kBase + text); }
    static std::string name(int32_t slot) {
        auto* s = static_cast<String*>(cGame::s_partyNames->data()[slot]);
        return s == nullptr ? "(null)" : String::toCString(s);
    }
};

TEST_F(PickUnusedNameTest, DrawsUntilNoOtherMemberBearsTheName) {
    setName(0, 0);  // Ada
    setName(1, 1);  // Bram
    setName(3, 2);  // Cora, in the slot drawn for: no clash with itself
    // Draws go on to the first index 2 (Cora).
    cGame::s_random = newObject<java_util_Random>(int64_t(3));
    // A second generator with the same seed foretells how many draws the call must make before it
    // reaches Cora.
    JdkRandom lcg(3);
    int draws = 0;
    // 64 bits wide so that negating INT_MIN can't overflow.
    int64_t v;
    do {
        v = lcg.nextInt();
        ++draws;
    } while ((v < 0 ? -v : v) % 3 != 2);
    // If the first draw already gave Cora, the test would pass without a single rejected name.
    ASSERT_GT(draws, 1) << "the seed should clash at least once";
    const int64_t before = cGame::s_random->seed;
    // Slot 3 already bears Cora. If its own name counted as a clash, all three names would be
    // taken and the draws would run on to the limit.
    RandomEvents::pickUnusedName(shorts({kBase, kBase + 1, kBase + 2}), 3);
    EXPECT_EQ(name(3), "Cora");
    EXPECT_EQ(cGame::s_random->seed, JdkRandom::stepped(before, draws));
}

TEST_F(PickUnusedNameTest, AOneNameListKeepsItsNameAfterAHundredDraws) {
    setName(0, 0);  // Ada
    const int64_t before = cGame::s_random->seed;
    // Ada is the only choice and slot 0 bears it, so every draw clashes. The call gives up after
    // NAME_DRAWS draws and keeps the name it drew last, which leaves a duplicate in the party.
    RandomEvents::pickUnusedName(shorts({kBase}), 2);
    EXPECT_EQ(name(2), "Ada");
    EXPECT_EQ(cGame::s_random->seed, JdkRandom::stepped(before, RandomEvents::NAME_DRAWS));
}

TEST_F(PickUnusedNameTest, NothingToDrawLeavesTheNames) {
    setName(1, 1);  // Bram
    RandomEvents::pickUnusedName(shorts({}), 1);
    RandomEvents::pickUnusedName(nullptr, 1);
    // The party has slots 0 to 4, so 5 and -1 are just outside at either end.
    RandomEvents::pickUnusedName(shorts({kBase}), 5);
    RandomEvents::pickUnusedName(shorts({kBase}), -1);
    EXPECT_EQ(name(1), "Bram");
}

}  // namespace
