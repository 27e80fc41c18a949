// The hunting field and its animals: the rectangle tests, blocking by tall
// and low covers, sight, picking, the aim assist, flee points, placement,
// knock-back, the aiming angle against atan2, the movement routine, the
// animals' state machine on a set clock, and shots on a seeded generator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/minigames/Hunt.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using Hu = Hunt;
using St = Hunt::State;
using Wd = Hunt::Word;

int64_t g_clock = 0;
int64_t testClock() { return g_clock; }

HuntStatics& F = Hunt_statics;

class HuntFieldTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        IntArray* cosTable = newIntArray(65);
        for (int i = 0; i <= 64; ++i) cosTable->data()[i] = int32_t(std::lround(256 * std::cos(M_PI * i / 128)));
        cGame::s_cosTable = cosTable;
        g_clock = 100000;
        cGame::s_clockHook = &testClock;
        clearField();
    }
    void TearDown() override {
        cGame::s_clockHook = nullptr;
        cGame::s_cosTable = nullptr;
        Hu::huntRelease();
        MinigameFixture::TearDown();
    }

    // An empty field: no animals, no covers, the hunter in the bottom-right
    // corner, play at level 1, the middle start choice.
    static void clearField(int32_t level = 1) {
        for (int32_t i = 0; i < Hu::ANIMALS; ++i) {
            for (int32_t& w : F.s_huntAnimalState[i]) w = 0;
            F.s_huntAnimalRect[i] = F.s_huntAnimalFootRect[i] = F.s_huntAnimalAimRect[i] = HuntRect{};
            F.s_huntAnimalHits[i] = 0;
            for (int64_t& t : F.s_huntAnimalTimes[i]) t = 0;
        }
        for (int32_t j = 0; j < Hu::COVERS; ++j) {
            F.s_huntCoverState[j] = Hu::NO_COVER;
            F.s_huntCoverRect[j] = HuntRect{};
        }
        for (HuntRect& p : F.s_huntPatches) p = HuntRect{};
        F.s_huntHunter = {580, 460, 52, 10, 0, 0};
        F.s_huntWalkTarget = {0, 0, 1, 1, 0, 0};
        F.s_huntBagRect = {20, 2, 20, 30, 0, 0};
        F.s_huntHurt = false;
        F.s_huntShotFired = false;
        F.s_huntSubState = M::SubState::PLAY;
        for (int32_t c = 0; c < 3; ++c) F.s_huntSpeedPercent[c] = 75 + 25 * c;
        M::s_minigameLevel = level;
        word(GS::START_CHOICE) = 1;
        M::resetMinigameTallies();
        M::s_minigameScore = 0;
    }
    // Animal i of the kind, in the state, its body at (x, y).
    static void animal(int32_t i, int32_t kind, int32_t state, int32_t x, int32_t y) {
        F.s_huntAnimalState[i][Wd::KIND] = kind;
        F.s_huntAnimalState[i][Wd::STATE] = state;
        F.s_huntAnimalState[i][Wd::SPEED] = 6;
        Hu::huntPlaceAnimal(i, x, y);
        F.s_huntAnimalTarget[i] = {x, y, 1, 1, 0, 0};
    }
    static void cover(int32_t j, int32_t kind, int32_t x, int32_t y) {
        F.s_huntCoverState[j] = kind;
        F.s_huntCoverRect[j] = Hu::huntMakeCoverRect(kind, x, y);
    }
    // Updates of animal i with the clock moved by ms before each.
    static void updateAnimal(int32_t i, int n = 1, int64_t ms = 66) {
        for (int k = 0; k < n; ++k) {
            g_clock += ms;
            Hu::huntUpdateAnimal(i);
        }
    }
    static std::string rect(const HuntRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
    }
};

TEST_F(HuntFieldTest, RectanglesOverlapWhenTheyTouch) {
    const HuntRect a{100, 100, 50, 20, 0, 0};
    const struct {
        HuntRect b;
        bool overlap;
        const char* what;
    } cases[] = {
        {{150, 100, 10, 10, 0, 0}, true, "sharing the right edge"},
        {{151, 100, 10, 10, 0, 0}, false, "one pixel right of it"},
        {{90, 120, 10, 10, 0, 0}, true, "touching the bottom-left corner"},
        {{90, 121, 10, 10, 0, 0}, false, "one pixel below"},
        {{40, 80, 59, 10, 0, 0}, false, "left of it, one pixel apart"},
        {{120, 105, 1, 1, 0, 0}, true, "a point inside"},
        {{0, 0, 640, 480, 0, 0}, true, "around it"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hu::rectsOverlap(a, c.b), c.overlap) << c.what;
        EXPECT_EQ(Hu::rectsOverlap(c.b, a), c.overlap) << c.what << ", the other way round";
    }
}

TEST_F(HuntFieldTest, WhatBlocksMovementAndWhatHidesFromSight) {
    cover(0, Hu::TALL_COVER, 200, 200);
    cover(1, Hu::LOW_COVER, 200, 350);
    animal(0, 2, St::WALKING, 400, 100);
    animal(1, 2, St::KILLED, 400, 300);
    animal(2, 2, St::APPEARING, 500, 100);
    const struct {
        HuntRect r;
        bool blocked;
        const char* what;
    } cases[] = {
        {{250, 240, 10, 10, 0, 0}, true, "a tall cover"},
        {{250, 390, 10, 10, 0, 0}, true, "a low cover"},
        {{410, 110, 10, 10, 0, 0}, true, "a walking animal's feet"},
        {{410, 310, 10, 10, 0, 0}, false, "a carcass"},
        {{510, 110, 10, 10, 0, 0}, false, "an animal still announced at the edge"},
        {{590, 455, 10, 10, 0, 0}, true, "the hunter"},
        {{20, 20, 10, 10, 0, 0}, false, "open ground"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hu::huntIsBlocked(c.r), c.blocked) << c.what;
    // The rectangles themselves are left out of their own test, a copy is not.
    EXPECT_FALSE(Hu::huntIsBlocked(F.s_huntAnimalFootRect[0]));
    const HuntRect copy = F.s_huntAnimalFootRect[0];
    EXPECT_TRUE(Hu::huntIsBlocked(copy));
    EXPECT_FALSE(Hu::huntIsBlocked(F.s_huntCoverRect[0]));
    EXPECT_FALSE(Hu::huntIsBlocked(F.s_huntHunter));

    // Sight from the left of the field across the covers to the right.
    const HuntRect hunter{50, 220, 52, 10, 0, 0};
    EXPECT_FALSE(Hu::huntHasLineOfSight(hunter, HuntRect{500, 220, 10, 10, 0, 0})) << "across the tall cover";
    EXPECT_TRUE(Hu::huntHasLineOfSight(HuntRect{50, 370, 52, 10, 0, 0}, HuntRect{500, 370, 10, 10, 0, 0}))
        << "across the low cover";
    EXPECT_TRUE(Hu::huntHasLineOfSight(hunter, HuntRect{50, 100, 10, 10, 0, 0})) << "beside it";
    F.s_huntSubState = M::SubState::TUTORIAL;
    EXPECT_TRUE(Hu::huntHasLineOfSight(hunter, HuntRect{500, 220, 10, 10, 0, 0})) << "the tutorial hides nothing";
}

TEST_F(HuntFieldTest, TheAngleFollowsTheCosineTable) {
    EXPECT_EQ(Hu::vectorAngle(10, 10), 32);
    EXPECT_EQ(Hu::vectorAngle(0, -5), 192);
    EXPECT_EQ(Hu::vectorAngle(0, 5), 64);
    EXPECT_EQ(Hu::vectorAngle(-7, 0), 128);
    EXPECT_EQ(Hu::vectorAngle(0, 0), 0);
    EXPECT_EQ(Hu::vectorAngle(9, 0), 0);
    for (int32_t dx = -400; dx <= 400; dx += 7) {
        for (int32_t dy = -400; dy <= 400; dy += 9) {
            if (dx == 0 && dy == 0) continue;
            double expected = std::atan2(double(dy), double(dx)) * 128 / M_PI;
            if (expected < 0) expected += 256;
            const int32_t got = Hu::vectorAngle(dx, dy);
            double diff = std::fabs(got - expected);
            diff = std::min(diff, 256 - diff);  // 256 and 0 are the same direction
            // The table holds whole angles below the exact one, from the rounded
            // cosines: a little over one unit at worst.
            EXPECT_LE(diff, 1.1) << dx << ", " << dy << ": " << got << " against " << expected;
        }
    }
    // Sectors: 2 right, 4 down, 6 left, 0 up, each 32 wide.
    const int32_t sectors[][2] = {{0, 2},   {16, 2},  {17, 3},  {48, 3},  {49, 4},  {80, 4},  {81, 5},  {112, 5},
                                  {113, 6}, {144, 6}, {145, 7}, {176, 7}, {177, 0}, {208, 0}, {209, 1}, {240, 1},
                                  {241, 2}, {256, 2}};
    for (const auto& s : sectors) EXPECT_EQ(Hu::aimSector(s[0]), s[1]) << "angle " << s[0];
    const int32_t bands[][3] = {{361, 0, 0}, {360, 0, 1}, {261, 0, 1}, {260, 0, 2}, {0, 161, 2}, {0, 160, 3}, {0, 0, 3}};
    for (const auto& b : bands) EXPECT_EQ(Hu::rangeBand(b[0], b[1]), b[2]) << b[0] << ", " << b[1];
}

TEST_F(HuntFieldTest, PickingPullingFleeingAndPlacing) {
    animal(0, 2, St::WALKING, 100, 100);   // feet 100 .. 152
    animal(1, 2, St::WALKING, 110, 120);   // lower
    animal(2, 2, St::KILLED, 105, 140);    // lower still, but a carcass
    const HuntRect cross{130, 140, 4, 4, 0, 0};
    EXPECT_EQ(Hu::huntPickAnimal(cross, 1), 1) << "living, the lower feet";
    EXPECT_EQ(Hu::huntPickAnimal(cross, 0), 2) << "the carcass lies lower and is examined after a living one";
    F.s_huntAnimalState[1][Wd::STATE] = St::FREE;
    F.s_huntAnimalState[0][Wd::STATE] = St::KILLED;
    F.s_huntAnimalState[2][Wd::STATE] = St::WALKING;
    F.s_huntAnimalFootRect[2].y = 50;  // now higher than the carcass
    EXPECT_EQ(Hu::huntPickAnimal(cross, 0), 2) << "a living animal replaces a carcass that is the choice";
    EXPECT_EQ(Hu::huntPickAnimal(HuntRect{590, 462, 2, 2, 0, 0}, 0), -1) << "the hunter";
    EXPECT_EQ(Hu::huntPickAnimal(HuntRect{400, 20, 2, 2, 0, 0}, 0), -2) << "nothing";

    // The crosshair 5 px left of the body centre and 30 above it.
    clearField();
    animal(0, 2, St::RESTING, 200, 200);  // centre 231, 226
    F.s_huntCrosshair = {226, 196, 20, 20, 0, 0};
    Hu::huntPullCrosshair(0);
    EXPECT_EQ(rect(F.s_huntCrosshair), "231,206 20x20");

    // Flee points by where the animal stands against the hunter at (300, 200).
    F.s_huntHunter = {300, 200, 52, 10, 0, 0};
    const int32_t flee[][4] = {{100, 100, -100, -100}, {400, 300, 740, 580}, {400, 100, 740, -100},
                               {100, 300, -100, 580},  {300, 100, 0, 0},     {100, 200, 0, 0}};
    for (const auto& f : flee) {
        const HuntRect p = Hu::huntFleePoint(HuntRect{f[0], f[1], 30, 30, 0, 0});
        EXPECT_EQ(rect(p), std::to_string(f[2]) + "," + std::to_string(f[3]) + " 1x1") << f[0] << ", " << f[1];
    }

    // Placing at (400, 100) over a tall cover: down and to the left by 2s.
    cover(0, Hu::TALL_COVER, 380, 90);
    const HuntRect ref{0, 0, 52, 10, 0, 0};
    const HuntRect placed = Hu::placeWithoutOverlap(ref, 400, 100);
    EXPECT_FALSE(Hu::huntIsBlocked(placed));
    EXPECT_EQ(400 - placed.x, placed.y - 100);
    EXPECT_EQ(placed.y % 2, 0);
    EXPECT_EQ(placed.y, 140) << "the first step clear of the cover's bottom edge (138)";
    EXPECT_EQ(ref.x, 0);

    // Knock-back on level 6: hit from below, pushed up 60 px and clamped.
    clearField(6);
    F.s_huntHunter = {300, 40, 52, 10, 0, 0};
    Hu::huntSetKnockBack(HuntRect{300, 100, 62, 40, 0, 0});
    EXPECT_EQ(F.s_huntWalkTarget.y, 0);
    EXPECT_EQ(F.s_huntWalkTarget.x, 0) << "x not in line: the old walk target's";
    clearField(1);
    F.s_huntHunter = {300, 240, 52, 10, 0, 0};
    Hu::huntSetKnockBack(HuntRect{300, 300, 62, 40, 0, 0});
    EXPECT_EQ(F.s_huntWalkTarget.y, 0) << "other levels: nothing";
}

TEST_F(HuntFieldTest, CoversByLevelAndTheDepthOrder) {
    for (int32_t level : {1, 3, 6}) {
        clearField(level);
        F.s_huntHunter = {320, 240, 52, 10, 0, 0};
        Hu::huntPlaceCovers();
        int32_t covers = 0;
        for (int32_t j = 0; j < Hu::COVERS; ++j) {
            if (F.s_huntCoverState[j] == Hu::NO_COVER) continue;
            ++covers;
            EXPECT_FALSE(Hu::rectsOverlap(F.s_huntCoverRect[j], F.s_huntHunter)) << "level " << level;
            for (int32_t k = 0; k < j; ++k)
                EXPECT_FALSE(Hu::rectsOverlap(F.s_huntCoverRect[j], F.s_huntCoverRect[k])) << j << " and " << k;
        }
        EXPECT_EQ(covers, level == 6 ? 0 : 3) << "level " << level;
        EXPECT_EQ(F.s_huntPatches[0].w, level == 6 ? 0 : 80);
    }
    // The exchange sort puts higher bottom edges first.
    clearField();
    for (int32_t e = 0; e < 10; ++e) F.s_huntDrawList[e][0] = 1, F.s_huntDrawList[e][1] = e;
    for (int32_t e = 0; e < 3; ++e) F.s_huntDrawList[10 + e][0] = 2, F.s_huntDrawList[10 + e][1] = e;
    F.s_huntDrawList[13][0] = 3;
    animal(0, 2, St::WALKING, 100, 300);
    animal(1, 4, St::WALKING, 300, 50);
    cover(0, Hu::TALL_COVER, 60, 320);
    F.s_huntHunter = {200, 200, 52, 10, 0, 0};
    Hu::huntSortDrawList();
    std::string order;
    for (const auto& e : F.s_huntDrawList)
        if (e[0] == 3 || (e[0] == 1 && e[1] < 2) || (e[0] == 2 && e[1] == 0))
            order += std::to_string(e[0]) + ":" + std::to_string(e[1]) + " ";
    EXPECT_EQ(order, "1:1 3:0 1:0 2:0 ") << "bottom edges 190, 210, 352, 368";
}

TEST_F(HuntFieldTest, MovingTowardATarget) {
    animal(0, 2, St::WALKING, 100, 100);
    // Within one step: arrived, nothing moved.
    EXPECT_EQ(Hu::huntMoveToward(0, HuntRect{105, 103, 1, 1, 0, 0}, 6, true), 1);
    EXPECT_EQ(F.s_huntAnimalFootRect[0].x, 100);
    // Straight down: only y changes.
    EXPECT_EQ(Hu::huntMoveToward(0, HuntRect{100, 300, 1, 1, 0, 0}, 6, true), 0);
    EXPECT_EQ(rect(F.s_huntAnimalRect[0]), "100,106 62x52");
    EXPECT_EQ(F.s_huntAnimalAimRect[0].y, 106 - 52 / 6) << "the aim rectangle moves with it";

    // Straight right into a tall cover: it slides up by whole steps while
    // the way right is blocked, then the slide is cleared.
    clearField();
    animal(0, 2, St::WALKING, 100, 200);  // feet 100..162 x 200..252
    cover(0, Hu::TALL_COVER, 166, 180);   // 166..266 x 180..228
    const HuntRect target{400, 200, 1, 1, 0, 0};
    int32_t ups = 0;
    for (int k = 0; k < 40 && F.s_huntAnimalFootRect[0].x == 100; ++k) {
        const int32_t y = F.s_huntAnimalFootRect[0].y;
        Hu::huntMoveToward(0, target, 6, true);
        if (F.s_huntAnimalFootRect[0].y == y - 6) {
            ++ups;
            EXPECT_EQ(F.s_huntAnimalFootRect[0].slideY, -1);
        }
    }
    EXPECT_GT(ups, 0);
    EXPECT_EQ(F.s_huntAnimalFootRect[0].y + F.s_huntAnimalFootRect[0].h < 180, true) << "above the cover";
    EXPECT_EQ(F.s_huntAnimalFootRect[0].slideY, 0) << "cleared once the way is free";
    EXPECT_GT(F.s_huntAnimalFootRect[0].x, 100);
}

TEST_F(HuntFieldTest, SmallGameNoticesTheHunterWatchesAndFlees) {
    for (const auto& [gap, alerted] : {std::pair{70, true}, std::pair{90, false}}) {
        clearField();
        animal(0, 2, St::RESTING, 200, 200);
        F.s_huntAnimalTimes[0][Hu::Time::RESTED] = g_clock;
        F.s_huntAnimalState[0][Wd::RESTS] = 1;
        F.s_huntHunter = {200 + 62 + gap, 220, 52, 10, 0, 0};
        updateAnimal(0);
        EXPECT_EQ(Hu::stateOf(0), alerted ? St::ALERT : St::RESTING) << gap << " px away";
    }
    // Alerted at 70 px: about a second of watching, then off to the corner away from the hunter.
    clearField();
    animal(0, 2, St::RESTING, 200, 200);
    F.s_huntAnimalTimes[0][Hu::Time::RESTED] = g_clock;
    F.s_huntHunter = {332, 220, 52, 10, 0, 0};
    updateAnimal(0);
    ASSERT_EQ(Hu::stateOf(0), St::ALERT);
    updateAnimal(0, 15);
    EXPECT_EQ(Hu::stateOf(0), St::ALERT) << "990 ms";
    updateAnimal(0);
    EXPECT_EQ(Hu::stateOf(0), St::FLEEING);
    updateAnimal(0);
    EXPECT_EQ(rect(F.s_huntAnimalTarget[0]), "-100,-100 1x1");
    EXPECT_LT(F.s_huntAnimalRect[0].x, 200);

    // In the tutorial nothing is noticed.
    clearField();
    F.s_huntSubState = M::SubState::TUTORIAL;
    animal(0, 2, St::RESTING, 200, 200);
    F.s_huntHunter = {280, 220, 52, 10, 0, 0};
    updateAnimal(0, 60);
    EXPECT_EQ(Hu::stateOf(0), St::RESTING) << "the tutorial animal keeps resting";
}

TEST_F(HuntFieldTest, BigGameWatchesThenChargesAndHurts) {
    // The hunter walks out of the box within two seconds: back to resting.
    animal(0, 4, St::RESTING, 100, 100);
    F.s_huntAnimalTimes[0][Hu::Time::RESTED] = g_clock;
    F.s_huntHunter = {300, 180, 52, 10, 0, 0};
    updateAnimal(0);
    ASSERT_EQ(Hu::stateOf(0), St::ALERT);
    updateAnimal(0, 10);
    EXPECT_EQ(Hu::stateOf(0), St::ALERT);
    F.s_huntHunter = {500, 400, 52, 10, 0, 0};
    updateAnimal(0);
    EXPECT_EQ(Hu::stateOf(0), St::RESTING);

    // He stays: after 2 s it charges at step 8 (100 %), 4 once wounded, and hurts him once.
    for (int32_t hits : {0, 1}) {
        clearField();
        animal(0, 4, St::RESTING, 100, 100);
        F.s_huntAnimalHits[0] = hits;
        F.s_huntAnimalTimes[0][Hu::Time::RESTED] = g_clock;
        F.s_huntHunter = {300, 200, 52, 10, 0, 0};
        updateAnimal(0);
        updateAnimal(0, 30);
        ASSERT_EQ(Hu::stateOf(0), St::ALERT);
        const int32_t x = F.s_huntAnimalFootRect[0].x;
        updateAnimal(0);
        EXPECT_EQ(F.s_huntAnimalState[0][Wd::SPEED], hits == 0 ? 8 : 4);
        EXPECT_EQ(F.s_huntAnimalFootRect[0].x - x, hits == 0 ? 8 : 4) << "hits " << hits;
        for (int k = 0; k < 100 && Hu::stateOf(0) == St::ALERT; ++k) updateAnimal(0);
        EXPECT_EQ(Hu::stateOf(0), St::FLEEING);
        EXPECT_EQ(M::tally(Hu::Tally::HURTS), 1);
        EXPECT_TRUE(F.s_huntHurt);
    }

    // Level 5: small game runs at the hunter as soon as it has appeared.
    clearField(5);
    F.s_huntHunter = {300, 200, 52, 10, 0, 0};
    F.s_huntAnimalState[0][Wd::KIND] = 2;
    Hu::huntActivateAnimal(2, 0);
    Hu::huntPlaceAnimal(0, -100, 200);
    updateAnimal(0, 1, 3001);
    EXPECT_EQ(Hu::stateOf(0), St::ALERT);
    EXPECT_EQ(F.s_huntAnimalRect[0].x, -10 - 62);
    for (int k = 0; k < 200 && Hu::stateOf(0) == St::ALERT; ++k) updateAnimal(0);
    EXPECT_EQ(Hu::stateOf(0), St::FLEEING);
    EXPECT_EQ(M::tally(Hu::Tally::HURTS), 1);
}

TEST_F(HuntFieldTest, KillsSettleAndCollectedAnimalsCountByLevel) {
    // A killed big animal by the right edge is moved inside the screen.
    animal(0, 4, St::KILLED, 600, 100);
    updateAnimal(0);
    EXPECT_EQ(rect(F.s_huntAnimalRect[0]), "524,100 116x116");
    EXPECT_NE(F.s_huntAnimalTimes[0][Hu::Time::SETTLED], 0);
    EXPECT_FALSE(Hu::huntIsBlocked(F.s_huntAnimalFootRect[0])) << "a carcass blocks nothing";

    const int32_t scores[][3] = {{0, 2, 1}, {2, 2, 1}, {3, 2, 0}, {3, 4, 1}, {4, 4, 1}, {5, 2, 0}, {6, 4, 1}, {6, 2, 0}};
    for (const auto& s : scores) {
        clearField(s[0]);
        animal(0, s[1], St::COLLECTED, 300, 300);
        F.s_huntAnimalState[0][Wd::SPEED] = 60;
        updateAnimal(0);
        EXPECT_EQ(M::s_minigameScore, 0) << "scores only in the bag";
        EXPECT_EQ(F.s_huntAnimalState[0][Wd::SPEED], 61);
        for (int k = 0; k < 10 && Hu::stateOf(0) == St::COLLECTED; ++k) updateAnimal(0);
        EXPECT_EQ(Hu::stateOf(0), St::FREE);
        EXPECT_EQ(M::s_minigameScore, s[2]) << "level " << s[0] << ", kind " << s[1];
    }
}

TEST_F(HuntFieldTest, SpawnsByGround) {
    const int32_t grounds[][2] = {{0, 0}, {2, 1}, {3, 2}, {6, 6}};  // ground, level
    for (const auto& g : grounds) {
        int32_t big = 0;
        for (int32_t n = 0; n < 100; ++n) {
            clearField(g[1]);
            F.s_huntGround = g[0];
            Hu::huntResetAnimal(0);
            Hu::huntSpawnAnimal(0);
            EXPECT_EQ(Hu::stateOf(0), St::APPEARING);
            const HuntRect& b = F.s_huntAnimalRect[0];
            EXPECT_TRUE(b.x == -100 || b.x == 740) << b.x;
            if (F.s_huntAnimalState[0][Wd::KIND] == 4) ++big;
        }
        const int32_t expected = g[0] == 6 ? 100 : g[0] == 2 ? 70 : 0;
        EXPECT_NEAR(big, expected, g[0] == 2 ? 15 : 0) << "ground " << g[0];
    }
}

TEST_F(HuntFieldTest, ShotsHitByRangeBandAndAlarmTheOthers) {
    // Hit rates by band over many shots at a fresh small animal.
    for (const auto& [band, percent] : {std::pair{0, 70}, std::pair{1, 80}, std::pair{3, 100}}) {
        int hits = 0;
        for (int n = 0; n < 400; ++n) {
            clearField();
            animal(0, 2, St::WALKING, 200, 200);
            F.s_huntAimedAnimal = 0;
            F.s_huntAimState = Hu::Aim::LIVE;
            F.s_huntRangeBand = band;
            Hu::huntResolveShot();
            if (Hu::stateOf(0) == St::KILLED) ++hits;
            else EXPECT_EQ(Hu::stateOf(0), St::FLEEING);
        }
        EXPECT_NEAR(hits * 100 / 400, percent, 6) << "band " << band;
    }
    // Big game takes two hits; the first alarms it; the others flee.
    clearField();
    animal(0, 4, St::WALKING, 200, 200);
    animal(1, 2, St::RESTING, 400, 100);
    animal(2, 2, St::KILLED, 400, 300);
    F.s_huntAimedAnimal = 0;
    F.s_huntAimState = Hu::Aim::LIVE;
    F.s_huntRangeBand = 3;
    Hu::huntResolveShot();
    EXPECT_EQ(Hu::stateOf(0), St::ALERT);
    EXPECT_EQ(Hu::stateOf(1), St::FLEEING);
    EXPECT_EQ(Hu::stateOf(2), St::KILLED);
    F.s_huntAnimalState[0][Wd::STATE] = St::WALKING;
    Hu::huntResolveShot();
    EXPECT_EQ(Hu::stateOf(0), St::KILLED);
    EXPECT_EQ(M::tally(Hu::Tally::BIG_KILLS), 1);
    EXPECT_EQ(M::tally(Hu::Tally::SHOTS), 2);
    EXPECT_EQ(M::tally(Hu::Tally::HITS), 2);
    // On level 6 a shot only hurries the others.
    clearField(6);
    animal(1, 4, St::WALKING, 400, 100);
    F.s_huntAimState = Hu::Aim::NONE;
    Hu::huntResolveShot();
    EXPECT_EQ(Hu::stateOf(1), St::WALKING);
    EXPECT_EQ(F.s_huntAnimalState[1][Wd::SPEED], 8);
    EXPECT_TRUE(F.s_huntShotFired);
}

}  // namespace
