// The tile map's screen, frame by frame at 66 ms, with the scene replaced by
// recorders (the walker itself is tested with the journey): coins reported
// by the walker pay at once and count when their flight ends, the last one
// ending the level; a stun pauses the whole scene for the start choice's
// time; the time limit with the start choice's bonus; a map without coins;
// the ends of play with their results and the level word.
#include <gtest/gtest.h>

#include <vector>

#include "engine/TNLibPlayer.h"
#include "game/minigames/TileMap.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using T = TileMap;

std::vector<bool> g_updates;  // per scene step: the entities updated
TNLibPlayer* g_walker = nullptr;

class TileMapTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        g_updates.clear();
        g_walker = newObject<TNLibPlayer>();
        cGame::s_tileSceneStepHook = [](bool update, bool) { g_updates.push_back(update); };
        cGame::s_tileWalkerPlayerHook = [] { return g_walker; };
        cGame::s_walkerStunTime = 0;
        // Money 7 a coin; targets 2 (level 9: 3); level 0 untimed, the others 60 s.
        cGame::s_minigameParams =
            rows({ints({14, 23, 24, 31}), ints({0}), ints({1, 2, 3, 4}), ints({0}), ints({0}),
                  ints({7, 7, 7, 7, 7, 7, 7, 7, 7, 7}), ints({2, 2, 2, 2, 2, 2, 2, 2, 2, 3}),
                  ints({0, 60, 60, 60, 60, 60, 60, 60, 60, 60})});
        coins(3);
    }
    void TearDown() override {
        cGame::s_tileSceneStepHook = nullptr;
        cGame::s_tileWalkerPlayerHook = nullptr;
        cGame::s_tileMapA = nullptr;
        g_walker = nullptr;
        MinigameFixture::TearDown();
    }
    // A map of 20 earth cells, n of them gold.
    static void coins(int32_t n) {
        cGame::s_tileMapA = newByteArray(20);
        for (int32_t i = 0; i < n; ++i) cGame::s_tileMapA->data()[3 + 5 * i] = int8_t(T::COIN_TILE);
    }
    // The game in play at the level.
    int32_t play(int32_t level, bool fromMenu = false, int32_t choice = 1) {
        word(GS::MINIGAME_LEVEL + M::TILE_MAP_ID) = level;
        word(GS::START_CHOICE) = choice;
        const int32_t slot = openMinigame(Type::TILE_MAP, fromMenu);
        key(Key::FIRE);
        EXPECT_TRUE(runTo(slot, M::SubState::PLAY));
        g_updates.clear();
        return slot;
    }
    // The walker enters a gold cell.
    static void takeCoin() { cGame::s_tileCellEnteredHook(T::COIN_PROPERTY, 300, 250); }
};

// A coin pays at once and counts 250 ms later, when its flight to the HUD
// ends; the last one ends the level at the next update with result 2.
TEST_F(TileMapTest, CoinsCountWhenTheyArriveAndTheLastEndsTheLevel) {
    const int32_t slot = play(1);
    const int32_t money = word(GS::MONEY);
    EXPECT_EQ(T::s_tileTargetCount, 3);
    for (int32_t coin = 1; coin <= 3; ++coin) {
        SCOPED_TRACE(coin);
        takeCoin();
        EXPECT_EQ(word(GS::MONEY), money + 7 * coin);
        EXPECT_EQ(M::tally(23), 7 * coin);
        EXPECT_EQ(M::s_flyingIconTime, 250);
        ASSERT_NE(M::s_flyingIconPlayer, nullptr);
        EXPECT_EQ(M::s_flyingIconPlayer->anim, T::FLYING_COIN_ANIM);
        EXPECT_EQ(M::s_flyingIconPlayer->x, 300);
        // 250 - 66 x 3 = 52: still flying after three updates.
        frames(3);
        EXPECT_EQ(M::s_minigameScore, coin - 1);
        EXPECT_EQ(M::s_minigameEndDelay, 0);
        EXPECT_LT(M::s_flyingIconPlayer->x, 300);
        canvasFrame();
        EXPECT_EQ(M::s_minigameScore, coin);
        EXPECT_EQ(M::tally(14), coin);
        EXPECT_EQ(M::s_flyingIconPlayer->anim, -1);
    }
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::REACHED);
    EXPECT_EQ(M::s_minigameEndDelay, 0);
    canvasFrame();
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::PERFECT);
    EXPECT_EQ(M::s_minigameEndDelay, M::END_DELAY_MS);
    EXPECT_EQ(g_walker->anim, 60);
    EXPECT_TRUE(runOnTo(slot, M::SubState::RESULTS));
    EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::TILE_MAP_ID), 2);
}

// A hazard's stun pauses every entity of the scene (they still animate)
// for the start choice's time.
TEST_F(TileMapTest, AStunPausesTheWholeScene) {
    const std::pair<int32_t, size_t> cases[] = {{0, 8}, {1, 23}, {2, 46}};  // 500, 1500, 3000 ms
    for (auto [choice, paused] : cases) {
        SCOPED_TRACE(choice);
        resetScreens();
        play(1, false, choice);
        // The walker stunned in a pool: it sets the time, the screen splashes.
        cGame::s_walkerStunTime = cGame::s_walkerStunTimes->data()[choice];
        cGame::s_tileCellEnteredHook(T::HAZARD_PROPERTY, 450, 350);
        ASSERT_NE(T::s_hazardPlayer, nullptr);
        EXPECT_EQ(T::s_hazardPlayer->anim, 0);
        EXPECT_EQ(T::s_hazardPlayer->x, 450);
        EXPECT_EQ(T::s_hazardPlayer->y, 350);
        frames(int(paused) + 2);
        ASSERT_EQ(g_updates.size(), paused + 2);
        for (size_t k = 0; k < paused; ++k) EXPECT_FALSE(g_updates[k]) << k;
        EXPECT_TRUE(g_updates[paused]);
        EXPECT_TRUE(g_updates[paused + 1]);
    }
}

// Row 7 is raised in place by the start choice's bonus (+30, 0, -15 s); an
// untimed level stays untimed, and a timed one keeps at least 1 s.
TEST_F(TileMapTest, TheTimeLimitWithTheStartChoicesBonus) {
    struct Case {
        int32_t seconds, choice;
        bool timed;
        int32_t limit;  // s
    };
    const Case cases[] = {{60, 0, true, 90}, {60, 1, true, 60}, {60, 2, true, 45}, {0, 0, false, 0},
                          {0, 2, false, 0},  {10, 2, true, 1},  {15, 2, true, 1},  {16, 2, true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.seconds << " s, choice " << k.choice);
        resetScreens();
        static_cast<IntArray*>(cGame::s_minigameParams->data()[M::Params::TIME])->data()[4] = k.seconds;
        play(4, false, k.choice);
        EXPECT_EQ(M::s_minigameTimed, k.timed);
        if (k.timed) {
            EXPECT_EQ(M::s_minigameTimeLimit, k.limit * 1000);
        }
        EXPECT_EQ(M::param(M::Params::TIME, 4), k.limit);
        EXPECT_EQ((M::s_minigameHudFlags & 2) != 0, k.timed);
    }
}

// Ends of play: all coins (2), time up at or above the target (1) or below
// it (0), and a map without coins, perfect at the first update. A won
// level is raised, up to 9, unless played from the menu.
TEST_F(TileMapTest, EndsOfPlayAndTheLevelWord) {
    struct Case {
        const char* name;
        int32_t level;
        bool fromMenu;
        int32_t coinsOnMap, taken;
        bool timeUp;
        int32_t result, walkerAnim, levelAfter;
    };
    const Case cases[] = {
        {"every coin", 3, false, 3, 3, false, 2, 60, 4},
        {"every coin from the menu", 3, true, 3, 3, false, 2, 60, 3},
        {"every coin at level 9", 9, false, 3, 3, false, 2, 60, 9},
        {"time up at the target", 3, false, 3, 2, true, 1, 60, 4},
        {"time up below the target", 3, false, 3, 1, true, 0, 61, 3},
        {"no coins on the map", 3, false, 0, 0, false, 2, 61, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        resetScreens();
        coins(k.coinsOnMap);
        const int32_t slot = play(k.level, k.fromMenu);
        // Without coins the first play update has ended it already.
        if (k.coinsOnMap > 0) {
            EXPECT_EQ(M::s_minigameEndDelay, 0);
            for (int32_t n = 0; n < k.taken; ++n) {
                takeCoin();
                frames(4);
            }
            if (k.timeUp) M::s_minigameTimeLeft = 66;
            canvasFrame();
        }
        EXPECT_EQ(word(GS::MINIGAME_RESULT), k.result);
        EXPECT_EQ(M::s_minigameEndDelay, M::END_DELAY_MS);
        EXPECT_EQ(g_walker->anim, k.walkerAnim);
        EXPECT_TRUE(runOnTo(slot, M::SubState::RESULTS));
        EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::TILE_MAP_ID), k.levelAfter);
        if (k.timeUp) {
            EXPECT_EQ(M::tally(M::Tally::SECONDS_USED), 60);
        }
    }
}

// An untimed level runs on past its time until every coin is taken; the
// tutorial shows its two boxes before play, the scene standing still.
TEST_F(TileMapTest, TheUntimedFirstLevelAndItsTutorial) {
    word(GS::MINIGAME_LEVEL + M::TILE_MAP_ID) = 0;
    const int32_t slot = openMinigame(Type::TILE_MAP, false);
    // Create has updated the scene once; the intro only animates it.
    ASSERT_EQ(g_updates, (std::vector<bool>{true, false, false}));
    g_updates.clear();
    key(Key::FIRE);
    EXPECT_TRUE(runTo(slot, M::SubState::TUTORIAL));
    // The boxes close on FIRE.
    for (int k = 0; k < 400 && sub(slot) != M::SubState::PLAY; ++k) key(Key::FIRE);
    EXPECT_EQ(sub(slot), M::SubState::PLAY);
    EXPECT_EQ(M::s_tutorialStep, 2);
    // Nothing moved before play: only the update that found play did.
    ASSERT_FALSE(g_updates.empty());
    for (size_t k = 0; k + 1 < g_updates.size(); ++k) EXPECT_FALSE(g_updates[k]) << k;
    EXPECT_FALSE(M::s_minigameTimed);
    frames(2000 / 66);
    EXPECT_EQ(M::s_minigameEndDelay, 0);
    EXPECT_EQ(sub(slot), M::SubState::PLAY);
}

}  // namespace
