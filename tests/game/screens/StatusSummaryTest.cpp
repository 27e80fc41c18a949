// The status summary over the stand-in game screen: its two views, what
// each evaluates once per opening, and closing by a tap or FIRE.
#include "game/screens/StatusSummary.h"

#include "tests/game/screens/ScreensFixture.h"

namespace {

using SS = StatusSummary;

class StatusSummaryTest : public ScreensFixture {
protected:
    // One leg of length 60 and a divisor of 3 in row 1, element 2: the tables the status view's
    // evaluation reads for the pace.
    void SetUp() override {
        ScreensFixture::SetUp();
        G::s_legs = newObjectArray(1);
        ShortArray* row = newShortArray(2);
        row->data()[0] = 60;
        row->data()[1] = 5096;
        G::s_legs->data()[0] = row;
        G::s_speedBands = newObjectArray(2);
        G::s_speedBands->data()[0] = newByteArray(4);
        G::s_speedBands->data()[1] = newByteArray(4);
        static_cast<ByteArray*>(G::s_speedBands->data()[1])->data()[2] = 3;
    }
    // The sum over the three bands counts the evaluations, whichever verdict each one gave.
    static int32_t tallies() {
        return word(GS::SCORE_TALLY) + word(GS::SCORE_TALLY + 1) + word(GS::SCORE_TALLY + 2);
    }
};

TEST_F(StatusSummaryTest, TheStatusViewCountsOneVerdictPerOpening) {
    openGame();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        // The flag is set beforehand, so that the check below shows the opening clears it.
        G::s_scriptFlags = 1 << ScriptFlag::SCREEN_CLOSED;
        const int32_t slot = pushScreen(Type::STATUS_SUMMARY, SS::STATUS_VIEW);
        // Several updates run, yet the total rises by one: after the second opening it is 2, not
        // one per frame.
        runFrames(5);
        EXPECT_EQ(tallies(), opening);
        EXPECT_NE(StatusLevels::s_statusPlayer, nullptr);
        EXPECT_FALSE(flag(ScriptFlag::SCREEN_CLOSED));
        EXPECT_EQ(G::s_softKeyLeft, G::SOFT_KEY_NONE);
        EXPECT_EQ(G::s_softKeyRight, G::SOFT_KEY_NONE);
        EXPECT_EQ(word(GS::FINAL_SCORE), 0) << "no results evaluated";

        runFrame({Key::FIRE});
        EXPECT_TRUE(flag(ScriptFlag::SCREEN_CLOSED)) << "in the update that closes it";
        runFrames(2);
        EXPECT_EQ(topType(), Type::GAME);
        EXPECT_EQ(screen(slot, Screen::type), 0);
        EXPECT_EQ(StatusLevels::s_statusPlayer, nullptr);
    }
}

TEST_F(StatusSummaryTest, TheResultsViewEvaluatesTheJourneyOnceAndATapClosesIt) {
    openGame();
    word(GS::MONEY_SPENT) = 0;  // end title 1
    pushScreen(Type::STATUS_SUMMARY, 1);
    runFrames(5);
    EXPECT_EQ(tallies(), 0);
    EXPECT_EQ(word(GS::END_TITLE), 1);
    const int32_t score = word(GS::FINAL_SCORE);
    EXPECT_GT(score, 0);
    // A marker in place of the score: a second evaluation in the next frames would overwrite it.
    word(GS::FINAL_SCORE) = -7;
    runFrames(3);
    EXPECT_EQ(word(GS::FINAL_SCORE), -7) << "evaluated at creation only";

    tapFrame(100, 100);
    EXPECT_TRUE(flag(ScriptFlag::SCREEN_CLOSED));
    runFrames(2);
    EXPECT_EQ(topType(), Type::GAME);
}

// Mend: an end title or start choice a script left out of range shows an
// empty text instead of reading past the labels.
TEST_F(StatusSummaryTest, ResultsWithWordsOutOfRangeStillPaint) {
    openGame();
    pushScreen(Type::STATUS_SUMMARY, 1);
    // The screen is created before the words are changed, because the evaluation at creation sets
    // the end title itself and would replace the values under test.
    runFrame();
    // Each word is tried above and below its range.
    for (auto [title, choice] : {std::pair{99, 7}, {-1, -3}}) {
        word(GS::END_TITLE) = title;
        word(GS::START_CHOICE) = choice;
        runFrames(2);
        EXPECT_EQ(topType(), Type::STATUS_SUMMARY);
    }
}

TEST_F(StatusSummaryTest, AnyPaceBandOtherThanOnTimeOrLateReadsVeryLate) {
    // 5 and -1 are not among the named bands; they show that very late is the fallback and not a
    // match of its own.
    for (int32_t pace : {StatusLevels::PACE_VERY_LATE, 5, -1}) EXPECT_EQ(SS::paceText(pace), SS::TEXT_VERY_LATE) << pace;
    EXPECT_EQ(SS::paceText(StatusLevels::PACE_LATE), SS::TEXT_LATE);
    EXPECT_EQ(SS::paceText(StatusLevels::PACE_ON_TIME), SS::TEXT_ON_TIME);
}

TEST_F(StatusSummaryTest, ThePageSlidesInOnTheParchmentPanel) {
    openGame();
    // Puts the panel away from its place, so there is a way to slide; the push must set the target
    // to 0.
    panel(5)[Panels::OFFSET] = 460;
    pushScreen(Type::STATUS_SUMMARY, SS::STATUS_VIEW);
    EXPECT_EQ(panel(5)[Panels::TARGET], 0);
    // Waits for the panel to arrive, but for 20 frames at most, so a panel that never moves fails
    // the check below instead of hanging the test.
    for (int i = 0; i < 20 && panel(5)[Panels::OFFSET] != 0; ++i) runFrame();
    EXPECT_EQ(panel(5)[Panels::OFFSET], 0);
    EXPECT_EQ(topType(), Type::STATUS_SUMMARY);
}

}  // namespace
