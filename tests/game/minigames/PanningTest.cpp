// Gold panning through its screen, frame by frame at 66 ms: the push and
// its ramp, the halving after release, a tap that pushes once, the drift's
// ramp by start choice and its restart across level, a level pan falling,
// the nugget window (taken, missed, opened by a steep lean), and the ends of
// play (spilled, time up) with their results; the tutorial only clamps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/TNLibPlayer.h"
#include "game/minigames/Panning.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using Pan = Panning;

class PanningTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        // Level 0 untimed, level 1 timed; money 7 and 9 a nugget.
        cGame::s_minigameParams = rows({ints({14, 23, 24, 31}), ints({0}), ints({1, 2, 3, 4}), ints({0}), ints({0}),
                                        ints({7, 9, 9, 9, 9}), ints({2, 2, 2, 2, 2}), ints({0, 60, 60, 60, 60})});
        drift(0, 1000);
    }
    void TearDown() override {
        cGame::s_panningTable = nullptr;
        MinigameFixture::TearDown();
    }
    // One phase drifting at rate (x 256) after a ramp of rampMs.
    static void drift(int32_t rate, int32_t rampMs) {
        cGame::s_panningTable = rows({ints({90}), ints({rate}), ints({rampMs})});
    }
    // The game in play at the level, from a script, with no nugget event
    // for a long while and the pan at `degrees`.
    int32_t play(int32_t level, int32_t choice = 0, int32_t angle = 10 * 256) {
        word(GS::MINIGAME_LEVEL + M::PANNING_ID) = level;
        word(GS::START_CHOICE) = choice;
        const int32_t slot = openMinigame(Type::PANNING, false);
        key(Key::FIRE);
        EXPECT_TRUE(runTo(slot, M::SubState::PLAY));
        Pan::s_panAngle = angle;
        Pan::s_panSpeed = Pan::s_panInputSpeed = Pan::s_panPush = Pan::s_panPushRamp = 0;
        Pan::s_panDriftRate = Pan::s_panDriftRamp = Pan::s_panSteepTime = 0;
        Pan::s_panEventTimer = 1000000;
        return slot;
    }
    static void hold(int32_t k, int n) {
        for (int i = 0; i < n; ++i) {
            cGame::s_keys->data()[k] = 2;
            canvasFrame();
        }
    }
};

// Holding LEFT builds the push over 300 ms to the full speed; after the
// release the push decays for three updates, then the speed halves.
TEST_F(PanningTest, PushRampsAndHalvesAfterRelease) {
    play(1);
    const int32_t held[] = {0, -4505, -9011, -13516, -18022, -20480, -20480};
    for (int32_t expected : held) {
        hold(Key::LEFT, 1);
        EXPECT_EQ(Pan::s_panInputSpeed, expected);
    }
    EXPECT_EQ(Pan::s_panPush, -260);
    EXPECT_EQ(Pan::s_panPushRamp, 300);
    const int32_t released[] = {-20480, -20480, -20480, -10240, -5120, -2560};
    for (int32_t expected : released) {
        canvasFrame();
        EXPECT_EQ(Pan::s_panInputSpeed, expected);
    }
    EXPECT_EQ(Pan::s_panPush, 0);
    EXPECT_EQ(Pan::s_panPushRamp, 0);
    // 10 degrees, less the pushes' travel: 66 x speed / 2000 each update.
    EXPECT_EQ(Pan::s_panAngle, 2560 - 148 - 297 - 446 - 594 - 675 - 675 - 675 - 675 - 675 - 337 - 168 - 84);
}

// A tap on the left button is a release the game consumes: it pushes once,
// and the push then decays, instead of being pushed again every update.
TEST_F(PanningTest, ATapPushesOnce) {
    play(1);
    cGame::s_pointerReleased = true;
    cGame::s_releaseX = 80;
    cGame::s_releaseY = 240;
    frame();
    EXPECT_EQ(Pan::s_panPush, -260);
    EXPECT_FALSE(cGame::s_pointerReleased);
    frame();
    EXPECT_EQ(Pan::s_panPush, -194);
    frame();
    EXPECT_EQ(Pan::s_panPush, -128);
}

// The drift reaches its rate when the ramp ends: the ramp is the table's
// time at the start choice's pace (200, 180, 150 %).
TEST_F(PanningTest, DriftRampLastsByStartChoice) {
    struct Case {
        int32_t choice, frames;  // the first update with the full rate
    };
    const Case cases[] = {{0, 31}, {1, 28}, {2, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start choice " << c.choice);
        drift(10, 1000);
        play(1, c.choice);
        int frames = 0;
        while (Pan::s_panDriftRate != 2560 && frames < 100) {
            canvasFrame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(Pan::s_panDriftRamp, 1000 * (c.choice == 0 ? 200 : c.choice == 1 ? 180 : 150) / 100);
        resetScreens();
    }
}

// The first ramp step, and a push that carries the pan across level
// starts the drift's ramp again on the new side.
TEST_F(PanningTest, CrossingLevelRestartsTheDrift) {
    drift(10, 1000);
    play(1, 2, 1);
    canvasFrame();
    EXPECT_EQ(Pan::s_panDriftRamp, 66);
    EXPECT_EQ(Pan::s_panDriftRate, 2560 * 66 / (1500 - 66));
    Pan::s_panDriftRate = 2560;
    Pan::s_panDriftRamp = 1500;
    Pan::s_panPush = -260;
    Pan::s_panPushRamp = 300;
    const int32_t before = Pan::s_panAngle;
    hold(Key::LEFT, 1);
    EXPECT_EQ(Pan::s_panDriftRamp, 66);
    EXPECT_EQ(Pan::s_panDriftRate, 117);
    EXPECT_EQ(Pan::s_panAngle, before + 66 * (-20480 + 117) / 2000);
    EXPECT_LT(Pan::s_panAngle, 0);
}

// A level pan with no push leaves level, and falls faster while the drift
// ramps up.
TEST_F(PanningTest, ALevelPanFalls) {
    drift(10, 1000);
    play(1, 0, 0);
    int32_t before = 0, lastStep = 0;
    for (int i = 0; i < 25; ++i) {
        canvasFrame();
        const int32_t step = Pan::s_panAngle - before;
        if (Pan::s_panAngle != 0) {
            EXPECT_GE(std::abs(step), std::abs(lastStep));
        }
        lastStep = step;
        before = Pan::s_panAngle;
    }
    EXPECT_NE(Pan::s_panAngle, 0);
}

// The nugget window: FIRE in its first update takes it (tally, money,
// timer 0) and a new event follows on the next update; a window left to
// pass makes the character shrug; a lean of 50 degrees held over 3 s opens
// a window at once.
TEST_F(PanningTest, NuggetWindow) {
    play(1);
    const int32_t money = word(GS::MONEY);
    Pan::s_panEventTimer = 2000 + 66;
    canvasFrame();
    EXPECT_EQ(Pan::s_panEventTimer, 2000);  // not open yet
    hold(Key::FIRE, 1);
    EXPECT_EQ(Pan::s_panEventTimer, 0);
    EXPECT_EQ(M::tally(14), 1);
    EXPECT_EQ(M::tally(23), 9);
    EXPECT_EQ(word(GS::MONEY), money + 9);
    EXPECT_EQ(Pan::s_panFlashTime, 500);
    canvasFrame();
    EXPECT_GE(Pan::s_panEventTimer, 4000);
    EXPECT_LT(Pan::s_panEventTimer, 7000);

    Pan::s_panEventTimer = 50;
    canvasFrame();
    EXPECT_LE(Pan::s_panEventTimer, 0);
    ASSERT_NE(M::s_minigameCharacter, nullptr);
    EXPECT_EQ(M::s_minigameCharacter->anim, 8);
    EXPECT_EQ(M::tally(14), 1);

    Pan::s_panAngle = 60 * 256;
    Pan::s_panEventTimer = 1500;
    Pan::s_panSteepTime = 2990;
    canvasFrame();  // a window is open: it runs on
    EXPECT_EQ(Pan::s_panEventTimer, 1500 - 66);
    EXPECT_EQ(Pan::s_panSteepTime, 2990 + 66);
    Pan::s_panEventTimer = 1000000;
    Pan::s_panSteepTime = 2990;
    canvasFrame();
    EXPECT_EQ(Pan::s_panEventTimer, 2000);
    EXPECT_EQ(Pan::s_panSteepTime, 0);
}

// The ends of play: spilling keeps result 1 when the target is reached,
// time up with the target gives 2, either below it 0. The level is raised
// on a result above 0 when the end delay has run out.
TEST_F(PanningTest, SpilledOrTimeUp) {
    struct Case {
        const char* label;
        bool spill;
        int32_t nuggets;
        int32_t result, levelAfter;
    };
    const Case cases[] = {
        {"spilled below the target", true, 1, M::FAILED, 1},
        {"spilled with the target", true, 2, M::REACHED, 2},
        {"time up below the target", false, 1, M::FAILED, 1},
        {"time up with the target", false, 2, M::PERFECT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t slot = play(1);
        M::s_minigameTally->data()[14] = c.nuggets;
        if (c.spill) Pan::s_panAngle = 90 * 256 - 10;
        else M::s_minigameTimeLeft = 1;
        hold(Key::RIGHT, 2);
        EXPECT_EQ(M::s_minigameEndDelay, 1000);
        EXPECT_EQ(word(GS::MINIGAME_RESULT), c.result);
        EXPECT_TRUE(runTo(slot, M::SubState::RESULTS, 20));
        EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::PANNING_ID), c.levelAfter);
        EXPECT_EQ(M::tally(24), c.spill ? 1 : 60);
        resetScreens();
    }
}

// In the tutorial the pan stops at 90 degrees instead of spilling, and
// no nugget event starts.
TEST_F(PanningTest, TheTutorialOnlyClamps) {
    word(GS::MINIGAME_LEVEL + M::PANNING_ID) = 0;
    const int32_t slot = openMinigame(Type::PANNING, false);
    key(Key::FIRE);
    ASSERT_TRUE(runTo(slot, M::SubState::TUTORIAL));
    canvasFrame();
    Pan::s_panAngle = -(90 * 256 - 5);
    Pan::s_panDriftRate = 5000;
    M::s_tutorialStep = 1;
    M::s_tutorialTimer = 100000;
    frames(3);
    EXPECT_EQ(Pan::s_panAngle, -90 * 256);
    EXPECT_EQ(M::s_minigameEndDelay, 0);
    EXPECT_LE(Pan::s_panEventTimer, 0);
    EXPECT_EQ(sub(slot), M::SubState::TUTORIAL);
}

}  // namespace
