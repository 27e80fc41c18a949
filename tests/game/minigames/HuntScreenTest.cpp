// The hunting screen: the end rules of every level as a table, and play
// through the screen on a seeded generator and a set clock: the crosshair
// by keys and the aim assist, the shot's cooldown, a walk on FIRE over the
// ground, and the way to the results with the level raised.
#include <gtest/gtest.h>

#include <cmath>

#include "game/minigames/Hunt.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using Hu = Hunt;
using Act = Hunt::Action;

int64_t g_clock = 0;
int64_t testClock() { return g_clock += 66; }

HuntStatics& F = Hunt_statics;

class HuntScreenTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        IntArray* cosTable = newIntArray(65);
        for (int i = 0; i <= 64; ++i) cosTable->data()[i] = int32_t(std::lround(256 * std::cos(M_PI * i / 128)));
        cGame::s_cosTable = cosTable;
        g_clock = 100000;
        cGame::s_clockHook = &testClock;
        cGame::s_minigameParams = params(ints({0, 1, 7, 31}), ints({1, 2, 3, 4}), ints({2, 3, 5, 2, 3, 0, 0}),
                                         ints({0, 60, 60, 90, 90, 45, 45}));
    }
    void TearDown() override {
        cGame::s_clockHook = nullptr;
        cGame::s_cosTable = nullptr;
        MinigameFixture::TearDown();
    }
    // The hunt at the level, opened by a script, in play.
    int32_t play(int32_t level) {
        word(GS::MINIGAME_LEVEL + M::HUNTING_ID) = level;
        const int32_t slot = openMinigame(Type::HUNTING, false);
        key(Key::FIRE);
        EXPECT_TRUE(runTo(slot, level == 0 ? M::SubState::TUTORIAL : M::SubState::PLAY));
        return slot;
    }
    static void hold(std::initializer_list<int32_t> keys) {
        for (int32_t k : keys) cGame::s_keys->data()[k] = 1;
        canvasFrame();
    }
};

TEST_F(HuntScreenTest, TheEndOfPlayByLevel) {
    const struct {
        int32_t level, target, score, hurts;
        bool timeUp;
        int32_t result, action;  // -1: play goes on
        const char* what;
    } cases[] = {
        {1, 3, 3, 0, false, 2, Act::WON, "target reached"},
        {1, 3, 2, 0, false, -1, Act::READY, "short of the target, time left"},
        {1, 0, 0, 0, false, 2, Act::WON, "no target: won at once"},
        {2, 10, 6, 0, true, 1, Act::WON, "time up with more than half"},
        {2, 10, 5, 0, true, 0, Act::LOST, "time up with half"},
        {4, 3, 3, 0, true, 2, Act::WON, "time up on the target"},
        {5, 0, 0, 0, false, -1, Act::READY, "survival is not won by its score"},
        {5, 0, 0, 4, true, 2, Act::WON, "survival: the time outlasted, hurt four times"},
        {5, 0, 0, 5, false, 0, Act::LOST, "survival: the fifth hurt"},
        {6, 0, 3, 0, true, 1, Act::WON, "level 6: three taken"},
        {6, 0, 4, 0, true, 2, Act::WON, "level 6: four taken"},
        {6, 9, 0, 0, true, 0, Act::LOST, "level 6: none taken"},
        {6, 0, 9, 0, false, -1, Act::READY, "level 6 ends only with the time"},
    };
    for (const auto& c : cases) {
        M::resetMinigameTallies();
        M::addTally(Hu::Tally::HURTS, c.hurts);
        M::s_minigameLevel = c.level;
        M::s_minigameTarget = c.target;
        M::s_minigameScore = c.score;
        M::s_minigameTimed = true;
        M::s_minigameTimeLeft = c.timeUp ? 0 : 5000;
        M::s_minigameEndDelay = 0;
        F.s_huntAction = Act::READY;
        word(GS::MINIGAME_RESULT) = -1;
        Hu::huntCheckEnd();
        EXPECT_EQ(word(GS::MINIGAME_RESULT), c.result) << c.what;
        EXPECT_EQ(F.s_huntAction, c.action) << c.what;
        EXPECT_EQ(M::s_minigameEndDelay, c.result < 0 ? 0 : Hu::END_DELAY) << c.what;
    }
}

TEST_F(HuntScreenTest, TheSurvivalCountNeverShowsBelowNothing) {
    M::s_minigameMode = M::Mode::HUNTING;
    M::s_minigameLevel = 5;
    M::resetMinigameTallies();
    for (const auto& [hurts, shown] : {std::pair{2, "3"}, std::pair{5, "0"}, std::pair{7, "0"}}) {
        M::s_minigameTally->data()[Hu::Tally::HURTS] = hurts;
        painter.calls.clear();
        M::paintMinigameHud();
        const std::vector<std::string> drawn = painter.drawn();
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn[1], std::string("number 1 104 24 8 ") + shown) << hurts << " hurts";
    }
}

TEST_F(HuntScreenTest, TheCrosshairTheCooldownAndAWalk) {
    const int32_t slot = play(1);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(M::s_minigameTimeLeft, 60000 - 66) << "the time runs from the first play update";
    // Keys: diagonals 12 px, straight 18 px.
    F.s_huntCrosshair.x = 300;
    F.s_huntCrosshair.y = 200;
    for (int32_t i = 0; i < Hu::ANIMALS; ++i) Hu::huntResetAnimal(i);
    F.s_huntSpawnTicks = -10000;  // no animal comes
    hold({Key::UP, Key::LEFT});
    EXPECT_EQ(F.s_huntCrosshair.x, 288);
    EXPECT_EQ(F.s_huntCrosshair.y, 188);
    hold({Key::UP});
    EXPECT_EQ(F.s_huntCrosshair.y, 170);
    hold({Key::NUM9});
    EXPECT_EQ(F.s_huntCrosshair.x, 300);
    EXPECT_EQ(F.s_huntCrosshair.y, 182);

    // FIRE over open ground: the hunter walks there, no shot is fired.
    F.s_huntCrosshair.x = 100;
    F.s_huntCrosshair.y = 420;
    for (int32_t j = 0; j < Hu::COVERS; ++j) F.s_huntCoverState[j] = Hu::NO_COVER;
    key(Key::FIRE);
    EXPECT_EQ(F.s_huntAction, Act::WALK);
    EXPECT_EQ(M::tally(Hu::Tally::SHOTS), 0);
    for (int k = 0; k < 60 && F.s_huntAction == Act::WALK; ++k) canvasFrame();
    EXPECT_EQ(F.s_huntAction, Act::READY);
    const HuntRect& h = F.s_huntHunter;
    EXPECT_EQ(F.s_huntWalkTarget.x, 100);
    EXPECT_EQ(F.s_huntWalkTarget.y, 420);
    EXPECT_TRUE(Hu::rectsOverlap(HuntRect{h.x - 12, h.y - 12, h.w + 24, h.h + 24, 0, 0}, F.s_huntWalkTarget))
        << "arrived within a step";

    // A resting animal near the crosshair: with no key the crosshair drifts to it.
    Hu::huntActivateAnimal(2, 0);
    Hu::word(0, Hu::Word::STATE) = Hu::State::RESTING;
    Hu::word(0, Hu::Word::RESTS) = 2;
    Hu::huntPlaceAnimal(0, 300, 200);
    F.s_huntAnimalTarget[0] = {300, 200, 1, 1, 0, 0};
    F.s_huntCrosshair.x = 300;
    F.s_huntCrosshair.y = 200;
    frames(4);
    EXPECT_EQ(F.s_huntCrosshair.x, 331);
    EXPECT_EQ(F.s_huntCrosshair.y, 226);
    EXPECT_EQ(F.s_huntAimState, Hu::Aim::LIVE);
    // Two shots in a row: the second is refused for 15 updates.
    Hu::word(0, Hu::Word::KIND) = 4;  // big game stays after a first hit
    key(Key::FIRE);
    EXPECT_EQ(M::tally(Hu::Tally::SHOTS), 1);
    EXPECT_EQ(F.s_huntShotCooldown, Hu::COOLDOWN);
    key(Key::FIRE);
    EXPECT_EQ(M::tally(Hu::Tally::SHOTS), 1) << "refused while the bar shows";
}

TEST_F(HuntScreenTest, TimeUpLeadsToTheResultsWithTheLevelRaised) {
    const int32_t slot = play(2);
    ASSERT_GE(slot, 0);
    M::s_minigameTarget = 4;
    M::s_minigameScore = 3;  // more than half: a result of 1
    M::s_minigameTimeLeft = 66;
    M::addTally(Hu::Tally::SHOTS, 5);
    M::addTally(Hu::Tally::HITS, 3);
    EXPECT_TRUE(runOnTo(slot, M::SubState::RESULTS, 100));
    EXPECT_EQ(word(GS::MINIGAME_RESULT), 1);
    EXPECT_EQ(M::tally(Hu::Tally::HIT_RATE), 60);
    EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::HUNTING_ID), 3);
}

}  // namespace
