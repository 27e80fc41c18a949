// The status arithmetic: percentages and their bands, the pace of the leg,
// the verdict and its tally, and the values of the status block's rows.
#include <string>

#include "tests/game/screens/ScreensFixture.h"

namespace {

using SL = StatusLevels;

// Each test starts with one leg of length 70 and a pace divisor of 3, so the leg stops being on
// time at day 23 (70 / 3, cut to a whole number). Tests that need other values overwrite the
// words.
class StatusLevelsTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        legs({70});
        speedBands(3);
    }

    // Writes the snapshot the percentages are computed from. Word w has its row at w - 2 and its
    // value in element 0, so word 2 is row 0 and a smaller w would index before the array.
    static void shown(int32_t w, int32_t v) { static_cast<IntArray*>(G::s_statusSnapshot->data()[w - 2])->data()[0] = v; }
    // The leg table: the length of each location's leg.
    static void legs(std::initializer_list<int16_t> lengths) {
        G::s_legs = newObjectArray(int32_t(lengths.size()));
        int32_t i = 0;
        for (int16_t l : lengths) {
            ShortArray* row = newShortArray(2);
            row->data()[0] = l;
            row->data()[1] = 5096;
            G::s_legs->data()[i++] = row;
        }
    }
    // Row 1 of the speed bands with the pace verdict's divisor at element 2.
    static void speedBands(int8_t divisor) {
        G::s_speedBands = newObjectArray(3);
        for (int32_t r = 0; r < 3; ++r) {
            ByteArray* row = newByteArray(4);
            // The other rows hold 99, so a read of the wrong row shows up: 70 / 99 gives a limit
            // of 0, and day 0 would be late instead of on time.
            row->data()[2] = r == 1 ? divisor : 99;
            G::s_speedBands->data()[r] = row;
        }
    }
    // A null gets a text of its own, so a failed comparison can print it and a null cannot pass
    // for an empty value.
    static std::string str(String* s) { return s != nullptr ? String::toCString(s) : "(null)"; }
    static std::string textOf(int32_t id) { return str(G::getString(id)); }
    // Stock, reserve and condition shown at these whole units of their caps
    // (150, 150 and 150 at cap levels 0).
    static void quantities(int32_t stock, int32_t reserve, int32_t condition) {
        shown(GS::STOCK_SHOWN, stock * U);
        shown(GS::TRAVEL_RESERVE, reserve * U);
        shown(GS::CONDITION, condition * U);
    }
};

// The percentage is units x 100 / cap, cut to a whole number: 101 of 150 gives 67 and is good, 100
// gives 66 and is medium. Medium runs from 34 to 66. A quantity above its cap is not clamped: 300
// of 150 gives 200.
TEST_F(StatusLevelsTest, PercentagesFallIntoTheirBandsAtTheEdges) {
    struct Case {
        int32_t units;   // of a cap of 150 (stock, reserve) or 150 (condition)
        int32_t percent;
        int32_t band;
    };
    const Case cases[] = {
        {101, 67, SL::BAND_GOOD},   {100, 66, SL::BAND_MEDIUM}, {51, 34, SL::BAND_MEDIUM},
        {50, 33, SL::BAND_BAD},     {0, 0, SL::BAND_BAD},       {300, 200, SL::BAND_GOOD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        quantities(c.units, c.units, c.units);
        SL::computePercentages();
        for (int32_t q : {SL::STOCK, SL::RESERVE, SL::CONDITION}) {
            EXPECT_EQ(SL::s_statusLevels[q], c.percent) << q;
            EXPECT_EQ(SL::band(SL::s_statusLevels[q]), c.band) << q;
        }
    }
    // Each quantity over its own cap: (level + 3) x 50 and (level + 6) x 25.
    word(GS::STOCK_CAP_LEVEL) = 2;
    word(GS::RESERVE_CAP_LEVEL) = 1;
    word(GS::CONDITION_CAP_LEVEL) = 2;
    // Stock: (2 + 3) x 50 = 250, half is 125. Reserve: (1 + 3) x 50 = 200, half is 100. Condition:
    // (2 + 6) x 25 = 200, half is 100. Swapped stock and reserve caps would not give 50.
    quantities(125, 100, 100);
    SL::computePercentages();
    EXPECT_EQ(SL::s_statusLevels[SL::STOCK], 50);
    EXPECT_EQ(SL::s_statusLevels[SL::RESERVE], 50);
    EXPECT_EQ(SL::s_statusLevels[SL::CONDITION], 50);
}

// Mend: a capacity of 0 (a cap level a script set to -3 or -6) gives 0 %.
TEST_F(StatusLevelsTest, AZeroCapacityGivesZeroPercent) {
    word(GS::STOCK_CAP_LEVEL) = -3;
    word(GS::RESERVE_CAP_LEVEL) = -3;
    word(GS::CONDITION_CAP_LEVEL) = -6;
    // The quantities are not zero, so the 0 % can come only from the caps: (-3 + 3) x 50 and (-6 +
    // 6) x 25.
    quantities(80, 80, 80);
    SL::computePercentages();
    EXPECT_EQ(SL::s_statusLevels[SL::STOCK], 0);
    EXPECT_EQ(SL::s_statusLevels[SL::RESERVE], 0);
    EXPECT_EQ(SL::s_statusLevels[SL::CONDITION], 0);
}

TEST_F(StatusLevelsTest, TheVerdictGoesToTheLargestTallyTiesToGoodThenMedium) {
    struct Case {
        int32_t good, medium, bad, verdict;
    };
    const Case cases[] = {
        {0, 0, 10, SL::BAND_BAD},   {2, 2, 2, SL::BAND_GOOD},   {1, 3, 3, SL::BAND_MEDIUM},
        {3, 3, 1, SL::BAND_GOOD},   {1, 2, 3, SL::BAND_BAD},    {0, 3, 2, SL::BAND_MEDIUM},
        {4, 1, 4, SL::BAND_GOOD},   {0, 0, 0, SL::BAND_GOOD},
    };
    // Good wins unless another tally exceeds it, then medium unless bad is larger: 4, 1, 4 is good
    // and 1, 3, 3 is medium. Three zeros are a tie as well.
    for (const Case& c : cases)
        EXPECT_EQ(SL::verdict(c.good, c.medium, c.bad), c.verdict) << c.good << " " << c.medium << " " << c.bad;
}

// Mend: a divisor of 0 makes the on-time limit 0, not a division by zero.
TEST_F(StatusLevelsTest, ThePaceOfTheLegHasTwoThresholds) {
    struct Case {
        int32_t days, length, divisor, pace;
    };
    const Case cases[] = {
        {22, 70, 3, SL::PACE_ON_TIME},  {23, 70, 3, SL::PACE_LATE},  {24, 70, 3, SL::PACE_VERY_LATE},
        {0, 80, 2, SL::PACE_ON_TIME},   {41, 80, 2, SL::PACE_LATE},  {42, 80, 2, SL::PACE_VERY_LATE},
        {0, 70, 0, SL::PACE_LATE},      {1, 70, 0, SL::PACE_VERY_LATE},
    };
    // 70 / 3 is 23, and day 23 is late, day 24 very late. 80 / 2 is 40, yet day 41 is still late
    // and 42 very late, so the second threshold is not simply the day after the quotient.
    for (const Case& c : cases)
        EXPECT_EQ(SL::paceBand(c.days, c.length, c.divisor), c.pace) << c.days << " " << c.length << " " << c.divisor;
}

TEST_F(StatusLevelsTest, EachEvaluationTalliesOneVerdictAndPlaysItsAnimation) {
    struct Case {
        const char* name;
        int32_t stock, reserve, condition, legDays;
        int32_t tallyWord, anim, pace;
    };
    const Case cases[] = {
        {"all bad and very late", 10, 10, 10, 30, GS::SCORE_TALLY + 2, 2, SL::PACE_VERY_LATE},
        {"all good and on time", 140, 140, 140, 0, GS::SCORE_TALLY, 1, SL::PACE_ON_TIME},
        {"medium and late", 80, 80, 80, 23, GS::SCORE_TALLY + 1, 0, SL::PACE_LATE},
        // G 2 (pace), M 0, B 2 + 2 + 3 = 7: bad.
        {"bad stores on time", 10, 10, 10, 0, GS::SCORE_TALLY + 2, 2, SL::PACE_ON_TIME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tallies carry over from case to case, so each starts at 5 again; the one verdict then
        // shows as a 6 and a stray write as anything but 5.
        for (int32_t t = 0; t < GS::SCORE_TALLY_COUNT; ++t) word(GS::SCORE_TALLY + t) = 5;
        quantities(c.stock, c.reserve, c.condition);
        word(GS::LEG_DAYS) = c.legDays;
        // Works out the percentages from the quantities itself, so computePercentages need not be
        // called first. 80 of 150 is 53 %, which is medium.
        SL::updateStatusLevels();
        for (int32_t t = 0; t < GS::SCORE_TALLY_COUNT; ++t)
            EXPECT_EQ(word(GS::SCORE_TALLY + t), GS::SCORE_TALLY + t == c.tallyWord ? 6 : 5) << t;
        EXPECT_EQ(SL::s_statusPace, c.pace);
        ASSERT_NE(SL::s_statusPlayer, nullptr);
        // The animation number is not the tally's offset: good is tally 0 but animation 1, medium
        // is tally 1 but animation 0.
        EXPECT_EQ(SL::s_statusPlayer->anim, c.anim);
        EXPECT_EQ(SL::s_statusPlayer->loops, -2) << "looping";
        EXPECT_EQ(SL::s_statusPlayer->x, 320);
        EXPECT_EQ(SL::s_statusPlayer->y, SL::VERDICT_Y);
    }
}

TEST_F(StatusLevelsTest, TheRowsOfTheBlockSayWhereThePartyStands) {
    word(GS::DISTANCE_DONE) = 130;
    // Only whole units count towards the distance: 130 + 25 = 155, and the 200 steps on top are
    // dropped.
    word(GS::LEG_DISTANCE) = 25 * U + 200;
    word(GS::DAYS_ELAPSED) = 12;
    quantities(140, 30, 20);
    // Rows 2, 5 and 4 follow from these percentages: 140 of 150 is 93, 30 is 20 and 20 is 13. The
    // words set below do not enter them, so they may come later.
    SL::computePercentages();
    word(GS::CONSUMPTION_RATE) = 1;
    word(GS::MEMBER_STATE + 1) = 2;
    word(GS::CHANCE_BONUS) = 1;
    // 4 whole units and the bonus of 1 make 5. Even luck is 3, so row 7 shows +2.
    word(GS::CHANCE_LEVEL) = 4 * U + 100;  // K = 5
    const std::string rows[] = {"155", "12", textOf(SL::TEXT_GOOD), textOf(SL::TEXT_MEDIUM),
                                textOf(SL::TEXT_CONDITION_BAD), textOf(SL::TEXT_BAD),
                                "4" + str(getStringConstant(SL::STR_PARTY_SUFFIX)),
                                textOf(SL::TEXT_CHANCE_ABOVE) + str(getStringConstant(SL::STR_ABOVE_SEPARATOR)) + "2"};
    for (int32_t r = 0; r < SL::ROWS; ++r) EXPECT_EQ(str(SL::rowValue(r)), rows[r]) << r;
    // The rows above are built from the same text ids the code uses; these literals also pin down
    // the texts behind the ids.
    EXPECT_EQ(str(SL::rowValue(6)), "4/5");
    EXPECT_EQ(str(SL::rowValue(7)), "Lucky +2");
}

TEST_F(StatusLevelsTest, RowValuesAtTheirEdges) {
    struct Case {
        const char* name;
        void (*set)();
        int32_t row;
        std::string value;
    };
    const Case cases[] = {
        {"luck even", [] { word(GS::CHANCE_LEVEL) = 3 * U; }, 7, "Even"},
        {"luck below", [] { word(GS::CHANCE_LEVEL) = 1 * U; }, 7, "Unlucky -2"},
        {"an afflicted member, whatever the health", [] {
             shown(GS::CONDITION, 150 * U);
             word(GS::MEMBER_STATE + 3) = 0;
         }, 4, "Party is ailing"},
        {"health good", [] { shown(GS::CONDITION, 150 * U); }, 4, "Party is hale"},
        {"every member lost", [] {
             for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) word(GS::MEMBER_STATE + m) = 2;
         }, 6, "0/5"},
        {"generous rations", [] { word(GS::CONSUMPTION_RATE) = 2; }, 3, "Good"},
        {"meagre rations", [] { word(GS::CONSUMPTION_RATE) = 0; }, 3, "Poor"},
        // Mend: a rate outside 0 to 2 shows an empty value, not a null text.
        {"an unknown rate", [] { word(GS::CONSUMPTION_RATE) = 7; }, 3, ""},
        {"a negative rate", [] { word(GS::CONSUMPTION_RATE) = -1; }, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a fresh runtime, so no words are left over from the one before.
        // set() has to follow, and computePercentages has to follow set(), as some cases change a
        // quantity.
        TearDown();
        SetUp();
        c.set();
        SL::computePercentages();
        String* value = SL::rowValue(c.row);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(str(value), c.value);
    }
}

TEST_F(StatusLevelsTest, TheBlockTakesEightRowsOfThirtyPixels) {
    // The result is the y below the block: 157 + 8 x 30 = 397.
    EXPECT_EQ(SL::drawStatusPage(157), 397);
    EXPECT_EQ(SL::drawStatusPage(125), 365);
}

TEST_F(StatusLevelsTest, TheJournalsStatusPageClosesTheJournalAtOnce) {
    openGame();
    G::setScreenHandler(Type::JOURNAL, [](int32_t msg) {
        if (G::messageWord(msg, G::Message::code) == Code::UPDATE && G::isInputFor(msg)) SL::updateJournalStatus(msg);
    });
    const int32_t slot = pushScreen(Type::JOURNAL);
    runFrame();
    ASSERT_EQ(topType(), Type::JOURNAL);
    runFrame({Key::SOFT_RIGHT});
    EXPECT_EQ(screen(slot, Screen::type), 0) << "closed within the update";
    EXPECT_EQ(topType(), Type::GAME);
    // The handler is static state, so it is taken out again before the next test.
    G::setScreenHandler(Type::JOURNAL, nullptr);
}

}  // namespace
