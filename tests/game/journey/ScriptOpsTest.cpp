// The game-state opcodes run through the machine: whole-unit scaling, the
// caps and floors of ADD_STATE, the passing of days, the comparisons on 8.8
// words, items, chance and random texts against java.util.Random's draws,
// the answers of menus and name entry, flags, objectives and the autosave.
#include <gtest/gtest.h>

#include <utility>

#include "runtime/String.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/ScriptFixture.h"

namespace {

using namespace script_format;
using Values = std::vector<std::pair<int32_t, int32_t>>;  // word, value

// runOn builds a state from nothing and runs a script on it, while holds asks a condition about
// the state already there. Tests of conditions therefore call runOn with an empty script first,
// just to set the words.
class ScriptOpsTest : public ScriptFixture {
protected:
    // Runs the instructions as one script for one frame on a state of the
    // given words (the rest 0); false when the script did not end.
    bool runOn(const Values& state, const Words& script) {
        // All state words are zeroed, so a row lists just the words that matter to it and values
        // from the row before cannot reach it.
        for (int32_t w = 0; w < GS::COUNT; ++w) word(w) = 0;
        for (const auto& [w, v] : state) word(w) = v;
        SM::resetScriptContexts();
        start(1, script);
        run();
        // The count of running scripts falls to 0 once the script ends. One that is stuck waiting
        // or was stopped early makes this false.
        return cGame::s_scriptCount == 0;
    }
    // Whether the condition instructions hold, as IF ... THEN mark ENDIF.
    bool holds(const Words& conditions) {
        // Only the mark word is cleared and the other state words are kept, since the condition is
        // meant to read what the test put there.
        word(kMarkWord) = 0;
        SM::resetScriptContexts();
        start(1, code({op(IF), conditions, op(THEN), mark(0), op(ENDIF)}));
        run();
        return marks() == 1;
    }
};

// Words kept in 8.8 fixed point take the operand times 256, so 20 becomes 5120. STOCK_SHOWN writes
// STOCK as well, while STOCK written by itself stays unscaled.
TEST_F(ScriptOpsTest, SetStateScalesTheWholeUnitWordsAndDoesNotClamp) {
    struct Case {
        int32_t w, value;
        Values expected;
    };
    const Case cases[] = {
        {GS::STOCK_SHOWN, 20, {{GS::STOCK_SHOWN, 5120}, {GS::STOCK, 5120}}},
        {GS::STOCK, 20, {{GS::STOCK_SHOWN, 0}, {GS::STOCK, 20}}},
        {GS::TRAVEL_RESERVE, 3, {{GS::TRAVEL_RESERVE, 768}}},
        {GS::LEG_DISTANCE, -2, {{GS::LEG_DISTANCE, -512}}},
        {GS::CONDITION, 1000, {{GS::CONDITION, 256000}}},
        {GS::CHANCE_LEVEL, 100, {{GS::CHANCE_LEVEL, 25600}}},
        {GS::MONEY, -30, {{GS::MONEY, -30}}},
        {GS::NEXT_EVENT_MARK, 7, {{GS::NEXT_EVENT_MARK, 7}}},
        {GS::SCRIPT_PARAM, 9, {{GS::SCRIPT_PARAM, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        ASSERT_TRUE(runOn({}, op(SET_STATE, {c.w, c.value})));
        for (const auto& [w, v] : c.expected) EXPECT_EQ(word(w), v) << "word " << w;
    }
}

// The caps are whole units times 256 and grow with a cap level. The reserve stops at 150 * 256 =
// 38400 on level 0 and at 250 * 256 = 64000 on level 2.
TEST_F(ScriptOpsTest, AddStateCapsAndFloorsEachWord) {
    struct Case {
        const char* what;
        Values state;
        int32_t w, amount;
        Values expected;
    };
    const Case cases[] = {
        {"reserve at cap level 0", {}, GS::TRAVEL_RESERVE, 1000, {{GS::TRAVEL_RESERVE, 38400}}},
        {"reserve at cap level 2", {{GS::RESERVE_CAP_LEVEL, 2}}, GS::TRAVEL_RESERVE, 1000, {{GS::TRAVEL_RESERVE, 64000}}},
        {"reserve floored", {{GS::TRAVEL_RESERVE, 300}}, GS::TRAVEL_RESERVE, -2, {{GS::TRAVEL_RESERVE, 0}}},
        {"reserve in whole units", {{GS::TRAVEL_RESERVE, 100}}, GS::TRAVEL_RESERVE, 2, {{GS::TRAVEL_RESERVE, 612}}},
        {"chance level capped at 6.0", {}, GS::CHANCE_LEVEL, 10, {{GS::CHANCE_LEVEL, 1536}}},
        {"chance level floored", {{GS::CHANCE_LEVEL, 512}}, GS::CHANCE_LEVEL, -5, {{GS::CHANCE_LEVEL, 0}}},
        {"condition at cap level 0", {}, GS::CONDITION, 1000, {{GS::CONDITION, 38400}}},
        {"condition at cap level 1", {{GS::CONDITION_CAP_LEVEL, 1}}, GS::CONDITION, 1000, {{GS::CONDITION, 44800}}},
        {"stock moves both words",
         {{GS::STOCK_SHOWN, 2560}, {GS::STOCK, 1280}},
         GS::STOCK_SHOWN,
         3,
         {{GS::STOCK_SHOWN, 3328}, {GS::STOCK, 2048}}},
        {"stock capped in both words",
         {{GS::STOCK_SHOWN, 2560}, {GS::STOCK, 1280}, {GS::STOCK_CAP_LEVEL, 1}},
         GS::STOCK_SHOWN,
         1000,
         {{GS::STOCK_SHOWN, 51200}, {GS::STOCK, 51200}}},
        {"stock floored in both words",
         {{GS::STOCK_SHOWN, 2560}, {GS::STOCK, 5120}},
         GS::STOCK_SHOWN,
         -15,
         {{GS::STOCK_SHOWN, 0}, {GS::STOCK, 1280}}},
        {"the hidden stock alone is unscaled", {{GS::STOCK, 100}}, GS::STOCK, 5, {{GS::STOCK, 105}, {GS::STOCK_SHOWN, 0}}},
        {"leg distance floored", {{GS::LEG_DISTANCE, 256}}, GS::LEG_DISTANCE, -3, {{GS::LEG_DISTANCE, 0}}},
        {"money spent", {{GS::MONEY, 20}, {GS::MONEY_SPENT, 5}}, GS::MONEY, -30, {{GS::MONEY, 0}, {GS::MONEY_SPENT, 35}}},
        {"money earned", {{GS::MONEY, 20}, {GS::MONEY_SPENT, 5}}, GS::MONEY, 30, {{GS::MONEY, 50}, {GS::MONEY_SPENT, 5}}},
        {"any other word floored", {{GS::HUNT_COUNT, 3}}, GS::HUNT_COUNT, -5, {{GS::HUNT_COUNT, 0}}},
        {"any other word uncapped", {{GS::HUNT_COUNT, 3}}, GS::HUNT_COUNT, 30000, {{GS::HUNT_COUNT, 30003}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(runOn(c.state, op(ADD_STATE, {c.w, c.amount})));
        for (const auto& [w, v] : c.expected) EXPECT_EQ(word(w), v) << "word " << w;
    }
}

TEST_F(ScriptOpsTest, AddingLegDistanceScrollsTheTravelViewOnly) {
    // The list is static because the hook is a lambda without captures, which can reach no local
    // variable. It therefore outlives the test and is emptied first.
    static std::vector<int32_t> scrolled;
    scrolled.clear();
    SM::s_scrollBackgroundHook = [](int32_t d) { scrolled.push_back(d); };
    // runOn leaves SCENE at 0, the travel view, so this call scrolls by 4 * 256 = 1024. The same
    // instruction in scene 3 must add nothing to the list.
    ASSERT_TRUE(runOn({{GS::LEG_DISTANCE, 256}}, op(ADD_STATE, {GS::LEG_DISTANCE, 4})));
    EXPECT_EQ(word(GS::LEG_DISTANCE), 1280);
    ASSERT_TRUE(runOn({{GS::SCENE, 3}}, op(ADD_STATE, {GS::LEG_DISTANCE, 4})));
    EXPECT_EQ(scrolled, (std::vector<int32_t>{1024})) << "no scroll outside the travel view";
}

// Adding to DAYS_ELAPSED runs the daily bookkeeping in a fixed order: timers, then eating, then
// condition. Several rows pass only in that order, because a step reads what the step before it
// has just changed.
TEST_F(ScriptOpsTest, DaysPassInTheirOrder) {
    // Stock rows by consumption rate: element 0 is the pace-0 rate.
    cGame::s_stockRates = newObjectArray(3);
    for (int32_t k = 0; k < 3; ++k) {
        // Row k eats at rate k + 1, and CONSUMPTION_RATE picks the row. The other elements of a
        // row stay 0, so a wrong pace column would leave the stock untouched.
        cGame::s_stockRates->data()[k] = newByteArray(4);
        static_cast<ByteArray*>(cGame::s_stockRates->data()[k])->data()[0] = int8_t(k + 1);
    }
    cGame::s_conditionRates = newByteArray(4);
    // Element 0 applies when the stock is gone. With stock left, element CONSUMPTION_RATE + 1
    // applies, so a rate of 1 uses -2 and a rate of 2 uses 2.
    const int8_t rates[] = {-3, 1, -2, 2};
    for (int32_t k = 0; k < 4; ++k) cGame::s_conditionRates->data()[k] = rates[k];

    struct Case {
        const char* what;
        Values state;
        int32_t days;
        Values expected;
    };
    const Case cases[] = {
        {"timers, leg days and days",
         {{GS::CONDITION_TIME, 4}, {GS::LEG_DAYS, 2}, {GS::DAYS_ELAPSED, 10}, {55, 2}, {56, 0}, {57, 1}},
         3,
         {{GS::CONDITION_TIME, 0}, {GS::LEG_DAYS, 5}, {GS::DAYS_ELAPSED, 13}, {55, 1}, {56, 0}, {57, 0}}},
        {"stock eaten at the pace-0 rate",
         {{GS::STOCK, 5120}, {GS::STOCK_SHOWN, 9999}, {GS::CONSUMPTION_RATE, 1}},
         2,
         {{GS::STOCK, 5120 - 2 * 2 * 512}, {GS::STOCK_SHOWN, 5120 - 2 * 2 * 512}}},
        {"a stock effect running stops the eating", {{GS::STOCK, 5120}, {55, 2}}, 2, {{GS::STOCK, 5120}}},
        {"a stock effect ending this day lets it eat", {{GS::STOCK, 5120}, {55, 1}}, 2, {{GS::STOCK, 5120 - 2 * 512}}},
        {"stock floored", {{GS::STOCK, 700}, {GS::STOCK_SHOWN, 700}}, 2, {{GS::STOCK, 0}, {GS::STOCK_SHOWN, 0}}},
        {"condition with stock left: the rate's row",
         {{GS::STOCK, 5120}, {GS::CONDITION, 25600}, {GS::CONSUMPTION_RATE, 1}},
         3,
         {{GS::CONDITION, 25600 + 3 * -2 * 256 * 2}}},
        {"condition after the stock ran out this day: row 0",
         {{GS::STOCK, 700}, {GS::STOCK_SHOWN, 700}, {GS::CONDITION, 25600}, {GS::CONSUMPTION_RATE, 1}},
         3,
         {{GS::CONDITION, 25600 + 3 * -3 * 256 * 2}, {GS::STOCK_SHOWN, 0}}},
        {"condition capped", {{GS::STOCK_SHOWN, 10}, {GS::CONDITION, 38000}, {GS::CONSUMPTION_RATE, 2}}, 5,
         {{GS::CONDITION, 38400}}},
        {"condition floored", {{GS::CONDITION, 256}}, 5, {{GS::CONDITION, 0}}},
        {"a condition at 0 stays", {{GS::STOCK_SHOWN, 10}, {GS::CONSUMPTION_RATE, 2}}, 5, {{GS::CONDITION, 0}}},
        {"days floored", {{GS::DAYS_ELAPSED, 2}, {GS::LEG_DAYS, 2}}, -4, {{GS::DAYS_ELAPSED, 0}, {GS::LEG_DAYS, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(runOn(c.state, op(ADD_STATE, {GS::DAYS_ELAPSED, c.days})));
        for (const auto& [w, v] : c.expected) EXPECT_EQ(word(w), v) << "word " << w;
    }
}

TEST_F(ScriptOpsTest, ComparisonsTakeWholeUnitsAndSeeTheFraction) {
    // The condition is 10.5 units, stored as 2688. Operand 10 is compared as 2560, so the word is
    // greater than 10 and not equal to it. MONEY and STOCK are compared unscaled.
    const Values state = {{GS::CONDITION, 10 * 256 + 128}, {GS::MONEY, 30}, {GS::STOCK, 20}};
    struct Case {
        int32_t opcode, w, value;
        bool holds;
    };
    const Case cases[] = {
        {IF_EQ, GS::CONDITION, 10, false}, {IF_GT, GS::CONDITION, 10, true},  {IF_GE, GS::CONDITION, 11, false},
        {IF_LT, GS::CONDITION, 11, true},  {IF_LE, GS::CONDITION, 10, false}, {IF_EQ, GS::MONEY, 30, true},
        {IF_LT, GS::MONEY, 30, false},     {IF_LE, GS::MONEY, 30, true},      {IF_GE, GS::MONEY, 31, false},
        {IF_GT, GS::MONEY, -1, true},      {IF_EQ, GS::STOCK, 20, true},
    };
    for (const Case& c : cases) {
        runOn(state, {});
        EXPECT_EQ(holds(op(c.opcode, {c.w, c.value})), c.holds)
            << kOpcodeTable[c.opcode].name << " " << c.w << " " << c.value;
    }
}

// Items 0 to 12 are bits of ITEMS_A, 13 to 16 of ITEMS_B and 17 to 33 of ITEMS_C, counted from 0
// in each word. Item 16 is bit 16 - 13 = 3 of ITEMS_B.
TEST_F(ScriptOpsTest, ItemsAreBitsOfThreeWords) {
    // The first operand need not be 1 to give an item: 0 and 7 set one too, and -1 takes it away.
    // Items -1 and 34 lie outside the range and change nothing.
    ASSERT_TRUE(runOn({}, code({op(SET_ITEM, {1, 0}), op(SET_ITEM, {1, 12}), op(SET_ITEM, {0, 13}),
                                op(SET_ITEM, {1, 16}), op(SET_ITEM, {1, 17}), op(SET_ITEM, {7, 33}),
                                op(SET_ITEM, {1, -1}), op(SET_ITEM, {1, 34})})));
    EXPECT_EQ(word(GS::ITEMS_A), 0x1001);
    EXPECT_EQ(word(GS::ITEMS_B), 0x9);
    EXPECT_EQ(word(GS::ITEMS_C), 0x10001);
    struct Case {
        int32_t a0, item;
        bool holds;
    };
    // A first operand of 1 asks whether the item is held; the 0 and 2 rows ask whether it is
    // missing. An item number out of range holds in both forms.
    const Case cases[] = {
        {1, 12, true}, {1, 11, false}, {0, 12, false}, {0, 11, true}, {1, 16, true}, {1, 14, false},
        {1, 33, true}, {1, 32, false}, {2, 32, true},  {0, -1, true}, {1, 34, true},
    };
    for (const Case& c : cases) EXPECT_EQ(holds(op(IF_ITEM, {c.a0, c.item})), c.holds) << c.a0 << " " << c.item;

    // Started by hand, because runOn would zero the item words and leave nothing to take away.
    SM::resetScriptContexts();
    start(1, code({op(SET_ITEM, {-1, 12}), op(SET_ITEM, {-1, 13}), op(SET_ITEM, {-1, 33})}));
    run();
    EXPECT_EQ(word(GS::ITEMS_A), 0x1);
    EXPECT_EQ(word(GS::ITEMS_B), 0x8);
    EXPECT_EQ(word(GS::ITEMS_C), 0x1);
}

// A second generator with the same seed predicts the draw, and the table entry is placed just
// below, at or just above it. Operand 0 holds for a draw up to the entry, operand 1 for a draw
// from the entry upwards, so both hold when they are equal.
TEST_F(ScriptOpsTest, ChanceDrawsAgainstTheRowOfTheChanceLevel) {
    cGame::s_chanceTable = newByteArray(9);
    cGame::s_random = newObject<java_util_Random>(int64_t(2026));
    JdkRandom jdk(2026);
    struct Case {
        int32_t a0, delta;  // the table entry is the draw + delta
        bool holds;
    };
    const Case cases[] = {
        {0, 0, true}, {0, 1, true}, {0, -1, false}, {1, 0, true}, {1, -1, true}, {1, 1, false}, {2, 0, false},
    };
    // Row = bonus + whole chance level, at most 6.
    const Values rows[] = {{{GS::CHANCE_BONUS, 1}, {GS::CHANCE_LEVEL, 2 * 256 + 200}},
                           {{GS::CHANCE_BONUS, 5}, {GS::CHANCE_LEVEL, 3 * 256}}};
    const int32_t row[] = {3, 6};
    for (int32_t r = 0; r < 2; ++r)
        for (const Case& c : cases) {
            // Both generators draw once per case and must stay in step, the row with operand 2
            // included. A draw more or less in the machine would upset the cases after it.
            const int32_t draw = jdk.below(101);
            // The rows not wanted hold -1, which is below any draw, so reading one of them gives
            // the wrong answer in the rows with operand 0 that should hold.
            for (int32_t i = 0; i < 9; ++i) cGame::s_chanceTable->data()[i] = int8_t(i == row[r] ? draw + c.delta : -1);
            runOn(rows[r], {});
            EXPECT_EQ(holds(op(IF_CHANCE, {c.a0})), c.holds) << "row " << row[r] << " a0 " << c.a0 << " delta " << c.delta;
        }
}

TEST_F(ScriptOpsTest, RandomTextPicksWithinItsRange) {
    cGame::s_random = newObject<java_util_Random>(int64_t(11));
    JdkRandom jdk(11);
    // A count of 0 stores the base text and must leave the generator alone. If it drew, the thirty
    // texts below would run one draw behind the prediction.
    ASSERT_TRUE(runOn({}, op(RANDOM_TEXT, {4200, 0})));
    EXPECT_EQ(word(GS::MESSAGE_TEXT), 4200) << "no draw for a count of 0";
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(runOn({}, op(RANDOM_TEXT, {4200, 3})));
        EXPECT_EQ(word(GS::MESSAGE_TEXT), 4200 + jdk.below(3)) << i;
    }
}

// Operand 0 stores the entered name and operand 1 the last menu's selection; operand 2 does
// nothing. What a selection does further depends on the word it goes to.
TEST_F(ScriptOpsTest, StoreInputTakesTheLastMenuOrTheEnteredName) {
    int32_t* menu = cGame::s_lastMenu->data();
    struct Case {
        const char* what;
        int32_t selected, a0, a1;
        Values state, expected;
    };
    const Case cases[] = {
        {"the start day from the month", 1, 1, 10, {}, {{GS::START_DAY, cGame::getDayNumber(3, 0)}, {10, 90}}},
        {"a word", 4, 1, GS::MONEY, {}, {{GS::MONEY, 4}}},
        {"choice 1 slows", 1, 1, GS::TYPE19_CHOICE, {{GS::SPEED_BONUS, 2}}, {{GS::TYPE19_CHOICE, 1}, {GS::SPEED_BONUS, 1}}},
        {"choice 3 speeds", 3, 1, GS::TYPE19_CHOICE, {{GS::SPEED_BONUS, 2}}, {{GS::TYPE19_CHOICE, 3}, {GS::SPEED_BONUS, 3}}},
        {"choice 2 keeps", 2, 1, GS::TYPE19_CHOICE, {{GS::SPEED_BONUS, 2}}, {{GS::TYPE19_CHOICE, 2}, {GS::SPEED_BONUS, 2}}},
        {"another kind does nothing", 4, 2, GS::MONEY, {{GS::MONEY, 7}}, {{GS::MONEY, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu[cGame::MenuWidget::selected] = c.selected;
        ASSERT_TRUE(runOn(c.state, op(STORE_INPUT, {c.a0, c.a1})));
        for (const auto& [w, v] : c.expected) EXPECT_EQ(word(w), v) << "word " << w;
    }

    cGame::s_partyNames = newObjectArray(5);
    String* before = newStringFromCString("Wenna");
    cGame::s_partyNames->data()[1] = before;
    // Names are numbered from 13, so 14 is element 1. With nothing entered the old string object
    // has to stay, not be replaced by null.
    ASSERT_TRUE(runOn({}, op(STORE_INPUT, {0, 14})));
    EXPECT_EQ(cGame::s_partyNames->data()[1], before) << "no entered name: the name stays";
    static String* entered;
    entered = newStringFromCString("Orrin");
    Conversation::s_textEntryString = entered;
    ASSERT_TRUE(runOn({}, op(STORE_INPUT, {0, 14})));
    EXPECT_EQ(cGame::s_partyNames->data()[1], entered);
    EXPECT_EQ(cGame::s_partyNames->data()[0], nullptr);
}

// The selected position is looked up in the menu's list and the text id found there is the answer,
// so position 1 answers to 2055 and not to 1.
TEST_F(ScriptOpsTest, MenuItemAnswersByTextId) {
    cGame::s_menuItems = newObjectArray(4);
    ShortArray* list = newShortArray(3);
    list->data()[0] = 2054;
    list->data()[1] = 2055;
    list->data()[2] = 4100;
    cGame::s_menuItems->data()[3] = list;
    int32_t* menu = cGame::s_lastMenu->data();
    menu[cGame::MenuWidget::list] = 3;
    struct Case {
        int32_t selected, a0;
        bool holds;
    };
    const Case cases[] = {
        {1, 2055, true}, {1, 2054, false}, {2, 4100, true}, {1, 1, false}, {-1, -1, true},
        {-2, -2, true},  {-2, -1, false},  {-3, -3, false}, {5, 0, false},
    };
    for (const Case& c : cases) {
        menu[cGame::MenuWidget::selected] = c.selected;
        EXPECT_EQ(holds(op(IF_MENU_ITEM, {c.a0})), c.holds) << c.selected << " " << c.a0;
    }
}

TEST_F(ScriptOpsTest, FlagsAreTestedClearedAndSet) {
    // Installed as running, without the start's clearing of the flags.
    auto runAsRunning = [](const Words& script) {
        SM::resetScriptContexts();
        word(kMarkWord) = 0;
        // This does by hand what a start would do: it places the script, counts it as running and
        // enters its number in context 0. The flags the test has set survive that way.
        put(1, script);
        cGame::s_scriptCount = 1;
        ctx(0)[SM::SCRIPT] = 1;
        run();
    };
    const int32_t ended = 1 << ScriptFlag::SCRIPT_ENDED;
    const Words ifAction = code({op(IF), op(IF_FLAG, {ScriptFlag::ACTION}), op(THEN), mark(0), op(ENDIF)});
    // Bits 0 and 6 are up, and bit 6 is ACTION. Testing it takes it away, so the second run of the
    // same script finds it gone and sets no mark.
    Cinematics::s_scriptFlags = 0x41;
    runAsRunning(ifAction);
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(flags(), 0x1 | ended) << "IF_FLAG consumes the bit";
    runAsRunning(ifAction);
    EXPECT_EQ(marks(), 0);

    // After one opcode that sets and two that clear, just SCREEN_CLOSED and the end flag remain.
    // Bit 9 is cleared by its plain number.
    Cinematics::s_scriptFlags = 0x201;
    runAsRunning(code({op(SET_TEXT_DONE), op(CLEAR_FLAG, {ScriptFlag::CINEMATIC_ENDED}), op(CLEAR_FLAG, {9})}));
    EXPECT_EQ(flags(), (1 << ScriptFlag::SCREEN_CLOSED) | ended);
}

TEST_F(ScriptOpsTest, ObjectivesAndCopiesAndPromotions) {
    // The order matters: progress of 9 is added before the objective opens, opening sets it back
    // to 0, and the later 4 is added to that. Without the clearing it would be 13.
    ASSERT_TRUE(runOn({{GS::DAYS_ELAPSED, 12}, {GS::MONEY, 5 * 256}},
                      code({op(SET_OBJECTIVE, {5, 2, 9}), op(SET_OBJECTIVE, {5, 0, 1}), op(SET_OBJECTIVE, {5, 2, 4}),
                            op(COPY_STATE, {GS::MONEY, GS::CONDITION})})));
    const int16_t* o = static_cast<ShortArray*>(cGame::s_objectives->data()[5])->data();
    EXPECT_EQ(o[0], 1);
    EXPECT_EQ(o[1], 12) << "opened on the day";
    EXPECT_EQ(o[2], 4) << "progress cleared at the opening, then added to";
    EXPECT_EQ(word(GS::CONDITION), 5 * 256) << "copied unscaled";
    EXPECT_TRUE(holds(op(IF_OBJECTIVE, {5, 1})));
    EXPECT_FALSE(holds(op(IF_OBJECTIVE, {5, 2})));

    // Static, since the hook has no captures and must still see the value each row assigns.
    static int32_t fresh;
    Pomarq::s_countNewEntriesHook = [] { return fresh; };
    struct Case {
        bool available;
        int32_t fresh;
        bool holds;
    };
    // The condition needs the promotions to be available and at least one new entry; either one
    // missing makes it fail.
    for (const Case& c : {Case{true, 2, true}, Case{true, 0, false}, Case{false, 2, false}}) {
        Pomarq::s_isAvailable = c.available;
        fresh = c.fresh;
        EXPECT_EQ(holds(op(IF_PROMO)), c.holds) << c.available << " " << c.fresh;
    }
    // A static that outlasts the test, so it is put back for those that follow.
    Pomarq::s_isAvailable = false;
}

// AUTOSAVE writes the state as it stands at that instruction, so the 9 days set just before it by
// the same script are in the record.
TEST_F(ScriptOpsTest, AutosaveWritesTheSaveRecordingTheScript) {
    cGame::loadAllSections();  // the journey tables of a zero buffer
    word(GS::MONEY) = 321;
    cGame::s_autosaveScript = -1;
    SM::resetScriptContexts();
    start(42, code({op(SET_STATE, {GS::DAYS_ELAPSED, 9}), op(AUTOSAVE)}));
    run();
    // The script number is in the record but the variable is back at -1, so it is set just for the
    // time of writing.
    EXPECT_EQ(cGame::s_autosaveScript, -1);
    ByteArray* record = cGame::rmsRead(getStringConstant(187));
    ASSERT_NE(record, nullptr);
    using S = cGame::SaveSection;
    EXPECT_EQ(cGame::getInt(record, S::AUTOSAVE_SCRIPT), 42);
    // State words are saved as four-byte ints one after the other, which puts word w at GAME_STATE
    // + 4 * w.
    EXPECT_EQ(cGame::getInt(record, S::GAME_STATE + 4 * GS::MONEY), 321);
    EXPECT_EQ(cGame::getInt(record, S::GAME_STATE + 4 * GS::DAYS_ELAPSED), 9);
}

}  // namespace
