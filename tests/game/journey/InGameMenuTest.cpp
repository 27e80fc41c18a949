// The in-game menu: the pace menu following and setting PACE, the bar of
// the halted party with its wrap-around, its icons, its masked items in the
// locations, the frame's slide that holds the keys, and what each item opens.
#include <vector>

#include "tests/game/journey/GameScreenFixture.h"

namespace {

// Tests here feed the screen one key or touch per frame and read the outcome from the menus'
// selected words, the game state words and the HUD players. Pace tests start from openGame, bar
// tests from openHalted, since the bar belongs to the halted party.
class InGameMenuTest : public GameScreenFixture {
protected:
    static int32_t paceSelection() { return paceMenu()[W::selected]; }
    static int32_t barSelection() { return barMenu()[W::selected]; }
    // Halts the party in the scene (no script runs).
    static void openHalted(int32_t scene) {
        // A frame without keys runs before and after the soft key, and the sub-state is checked
        // after the second. A failed ASSERT leaves only this helper, so the calling test would
        // still go on.
        openGame(scene);
        runFrame();
        runFrame({Key::SOFT_RIGHT});
        runFrame();
        ASSERT_EQ(gameSub(), GSc::HALTED);
    }
    // Frames until the bar frame's slide has ended; the HUD paint plays it.
    static void settleBar() {
        // These frames paint no HUD, so the slide is advanced by hand. The limit of 30 turns a
        // slide that does not end into a failure instead of an endless loop.
        for (int i = 0; i < 30 && !hud(GSc::BAR_FRAME)->isDone(); ++i) {
            runFrame();
            hud(GSc::BAR_FRAME)->update(cGame::s_frameTime);
        }
        ASSERT_TRUE(hud(GSc::BAR_FRAME)->isDone());
    }
    // The hit lasts one frame; without the reset to -1 the next frame would see the same touch
    // again.
    static void touchZoneA(int32_t i) {
        cGame::s_zoneHitA = i;
        frame();
        cGame::s_zoneHitA = -1;
    }
};

TEST_F(InGameMenuTest, ThePaceMenuFollowsScriptsAndSetsThePace) {
    openGame(0);
    word(GS::PACE) = 2;
    runFrame();
    EXPECT_EQ(paceSelection(), 1);

    struct Step {
        int32_t key;
        int32_t pace;
    };
    // Right slows down to the halt and stops there; left speeds up to pace 3.
    const Step steps[] = {{Key::RIGHT, 1}, {Key::RIGHT, 0}, {Key::RIGHT, 0}, {Key::LEFT, 1},
                          {Key::LEFT, 2},  {Key::LEFT, 3},  {Key::LEFT, 3}};
    for (const Step& s : steps) {
        const int32_t before = word(GS::PACE);
        // Cleared before each key, so the tempo flag read below belongs to this step alone. The
        // third and last steps leave the pace as it was and must not raise it.
        cGame::s_soundFlags = 0;
        runFrame({s.key});
        EXPECT_EQ(word(GS::PACE), s.pace);
        // The menu lists the paces from fast to slow: pace 3 is item 0 and the halt is item 3.
        EXPECT_EQ(paceSelection(), 3 - s.pace);
        // The music follows a change of pace.
        EXPECT_EQ((cGame::s_soundFlags & cGame::SOUND_FLAG_PACE_TEMPO) != 0, s.pace != before);
    }
}

TEST_F(InGameMenuTest, APaceButtonSetsThePaceAtOnce) {
    openGame(0);
    word(GS::PACE) = 3;
    runFrame();
    // The order jumps about, giving paces 1, 3, 0 and 2, so a button that merely stepped the pace
    // by one would fail.
    for (int32_t button : {2, 0, 3, 1}) {
        SCOPED_TRACE(button);
        touchZoneA(button);
        EXPECT_EQ(word(GS::PACE), 3 - button);
        EXPECT_EQ(paceSelection(), button);
    }
}

TEST_F(InGameMenuTest, ThePaceMenuRestsWhileScriptsOrCinematicsHoldTheGame) {
    openGame(0);
    word(GS::PACE) = 3;
    runFrame();
    for (int32_t mode : {GSc::MODE_SCRIPTED, GSc::MODE_BAR}) {
        word(GS::MAIN_MODE) = mode;
        runFrame({Key::RIGHT});
        EXPECT_EQ(word(GS::PACE), 3) << mode;
    }
    word(GS::MAIN_MODE) = GSc::MODE_PLAY;
    // Play mode is back by now, so the cinematic alone has to hold the menu.
    cGame::s_cinematic = 0;
    runFrame({Key::RIGHT});
    EXPECT_EQ(word(GS::PACE), 3);
}

TEST_F(InGameMenuTest, TheBarWrapsAroundAndItsIconsTurnWithIt) {
    openHalted(0);
    // Starting at 5, two steps right cross the end (6, then 0) and two steps left cross back.
    barMenu()[W::selected] = 5;
    struct Step {
        int32_t key;
        int32_t selection;
    };
    for (const Step s : {Step{Key::RIGHT, 6}, Step{Key::RIGHT, 0}, Step{Key::LEFT, 6}, Step{Key::LEFT, 5}}) {
        SCOPED_TRACE(s.selection);
        runFrame({s.key});
        EXPECT_EQ(barSelection(), s.selection);
        const bool right = s.key == Key::RIGHT;
        EXPECT_EQ(hud(GSc::BAR_FRAME)->anim, right ? 2 : 1);
        // Icon k has a block of seven animations, and its distance from the selection picks one.
        // After RIGHT to item 6, icon 0 expects (0 - 6 + 7) % 7 + 0 + 59 = 60. The added 7 keeps
        // the remainder from going negative.
        for (int32_t k = 0; k < GSc::BAR_ITEMS; ++k)
            EXPECT_EQ(hud(GSc::FIRST_BAR_ICON + k)->anim, (k - s.selection + 7) % 7 + 7 * k + (right ? 59 : 10)) << k;
    }
    // The bar's arrow buttons act as the keys.
    cGame::s_zoneId = GSc::ZONE_RIGHT;
    frame();
    cGame::s_zoneId = 0;
    EXPECT_EQ(barSelection(), 6);
}

TEST_F(InGameMenuTest, InALocationTheBarOffersOnlyTheJournalPages) {
    openHalted(4);
    std::vector<int32_t> seen;
    // From item 0 the sixth press is already in the second round; items 5 and 6 are stepped over.
    for (int i = 0; i < 6; ++i) {
        runFrame({Key::RIGHT});
        seen.push_back(barSelection());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 0, 1}));
}

TEST_F(InGameMenuTest, WhileTheBarFrameSlidesKeysWaitButFireActs) {
    slowBar();
    // Static because the hook is a lambda without captures; it therefore has to be emptied before
    // use.
    static std::vector<int32_t> pages;
    pages.clear();
    cGame::s_setJournalPageHook = [](int32_t page, int32_t) { pages.push_back(page); };
    openHalted(0);
    settleBar();
    runFrame({Key::RIGHT});
    EXPECT_EQ(barSelection(), 1);
    runFrame({Key::RIGHT});
    EXPECT_EQ(barSelection(), 1) << "the frame still slides";
    runFrame({Key::FIRE});
    EXPECT_EQ(pages, std::vector<int32_t>{1});
    settleBar();
    runFrame({Key::RIGHT});
    EXPECT_EQ(barSelection(), 2);
}

TEST_F(InGameMenuTest, EachBarItemOpensItsPageOrStartsItsScript) {
    struct Case {
        int32_t item;
        int32_t page;     // -1 no journal
        int32_t mapMode;  // -1 unchanged
        int32_t script;   // -1 none
    };
    const Case cases[] = {{0, 0, 0, -1}, {1, 1, -1, -1}, {2, 2, -1, -1}, {3, 3, -1, -1},
                          {4, 4, -1, -1}, {5, -1, -1, 75}, {6, -1, -1, 74}};
    static int32_t page, mapMode;
    for (const Case& c : cases) {
        for (bool byZone : {false, true}) {
            SCOPED_TRACE(testing::Message() << "item " << c.item << (byZone ? " by the centre button" : " by FIRE"));
            // -2 means the hook was not called, which keeps it apart from the -1 that a journal
            // page passes as its map mode.
            page = mapMode = -2;
            cGame::s_setJournalPageHook = [](int32_t p, int32_t m) {
                page = p;
                mapMode = m;
            };
            registerRecorder(cGame::ScreenType::JOURNAL);
            openHalted(0);
            barMenu()[W::selected] = c.item;
            if (byZone) {
                cGame::s_zoneId = GSc::ZONE_CENTRE;
                frame();
                cGame::s_zoneId = 0;
            } else {
                runFrame({Key::FIRE});
            }
            runFrame();
            const bool journal =
                cGame::screenWord(cGame::s_topScreen, Screen::type) == cGame::ScreenType::JOURNAL;
            EXPECT_EQ(journal, c.page != -1);
            EXPECT_EQ(page, c.page == -1 ? -2 : c.page);
            if (c.page != -1) {
                EXPECT_EQ(mapMode, c.mapMode);
            }
            EXPECT_EQ(running(75), c.script == 75);
            EXPECT_EQ(running(74), c.script == 74);
            // Every pass needs a fresh runtime. The closing SetUp also gives the framework's own
            // TearDown something to take down.
            TearDown();
            SetUp();
        }
    }
}

}  // namespace
