// The HUD panel table and the change display of the status words: how a
// panel slides over its duration, and how a recorded change plays out on
// the HUD players (here players without a bank, whose animation and loop
// value show what was asked of them) and the side panels 7 and 8.
#include "game/shell/Panels.h"

#include <array>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

using GS = cGame::GameState;
using Row = std::array<int32_t, Panels::PANEL_WORDS>;

// A loop value of 0 marks a flash or an indicator, -2 a gauge icon at rest or the hidden day
// flash, so the tests check it together with the animation.
constexpr int32_t kOnce = 0;      // loop value of an animation played once
constexpr int32_t kForever = -2;  // of one looped forever

// The tests run on the shared statics of Panels and cGame. The helpers write table rows directly,
// so a case can begin in the middle of a slide or a display without playing the updates before it.
class PanelsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        classInitialiser(ClassId::TNLibPlayer)();
        // Cleared before initPanels builds the table, so nothing from an earlier test remains,
        // such as the null table that one test leaves behind.
        Panels_statics = {};
        Panels::initPanels();
        cGame::s_frameTime = 66;
        cGame::s_scriptCount = 0;
        cGame::s_hudPlayers = newObjectArray(41);
        // hud() casts without a check, so every slot must hold a TNLibPlayer before a test reads
        // one.
        for (int32_t i = 0; i < 41; ++i) cGame::s_hudPlayers->data()[i] = newObject<TNLibPlayer>();
        // Taken last: it gives the status words their rows, with the shown values equal to the
        // game state, so no change is waiting when a test starts.
        cGame::snapshotStatus();
    }

    // Copies the row in table order: current offset, target, time left in ms, lock. A time left of
    // 0 means the panel has just landed, -1 that it is idle.
    static Row row(int32_t p) {
        const int32_t* w = Panels::panel(p)->data();
        return {w[0], w[1], w[2], w[3]};
    }
    // Goes round slidePanel, which refuses a locked row and leaves a running slide to the same
    // target alone, so any starting state can be set.
    static void setRow(int32_t p, const Row& r) {
        for (int32_t i = 0; i < Panels::PANEL_WORDS; ++i) Panels::panel(p)->data()[i] = r[size_t(i)];
    }
    static void setWord(int32_t w, int32_t v) { cGame::s_gameState->data()[w] = v; }
    static int32_t* status(int32_t w) { return Panels::statusRow(w)->data(); }
    static TNLibPlayer* hud(int32_t i) { return static_cast<TNLibPlayer*>(cGame::s_hudPlayers->data()[i]); }
    // Word w shown at `shown`, its game-state value at `now`, the change
    // recorded for duration ms.
    static void recordChange(int32_t w, int32_t shown, int32_t now, int32_t duration) {
        // markStatChange takes the difference between the shown value and the word, so both must
        // be in place before it is called.
        status(w)[Panels::SHOWN] = shown;
        setWord(w, now);
        Panels::markStatChange(w, duration);
    }
};

// ---- the panel slide ------------------------------------------------------------

TEST_F(PanelsTest, NewTableHasEveryPanelIdleAndUnlocked) {
    ASSERT_EQ(Panels::s_panels->m_length, Panels::PANEL_COUNT);
    // The initial target of -1 stands for no slide asked for yet; the side panel test relies on it
    // to see that a panel was left alone.
    for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) EXPECT_EQ(row(p), (Row{0, -1, -1, 0})) << "panel " << p;
}

TEST_F(PanelsTest, A400MsSlideAt66MsLandsOnTheSeventhUpdateThenGoesIdle) {
    Panels::slidePanel(1, 170, 400);
    // Each step is the remaining distance times the frame time over the remaining time, cut to a
    // whole number: 170 * 66 / 400 gives 28, then 142 * 66 / 334 gives 28 again. After six updates
    // 4 ms and 2 units are left; as 4 is less than a frame, the seventh update lands on 170
    // exactly.
    const Row expected[] = {{28, 170, 334, 0},  {56, 170, 268, 0},  {84, 170, 202, 0},   {112, 170, 136, 0},
                            {140, 170, 70, 0},  {168, 170, 4, 0},   {170, 170, 0, 0},    {170, 170, -1, 0},
                            {170, 170, -1, 0}};
    // The rows past the seventh show that landing and going idle are two updates: the time left is
    // 0 for one update, then stays at -1.
    for (size_t u = 0; u < std::size(expected); ++u) {
        Panels::updatePanels(1);
        EXPECT_EQ(row(1), expected[u]) << "update " << u + 1;
    }
}

TEST_F(PanelsTest, SlideRules) {
    struct Case {
        const char* name;
        Row before;
        int32_t target, duration, frameTime, updates;
        Row after;
    };
    // For the turn from 56 to -170 in 200 ms the first step is -226 * 66 / 200, cut towards zero
    // to -74, which gives -18 with 134 ms left. Cases with 0 updates show what slidePanel alone
    // writes: a new target sets the target and time but keeps the offset, so the panel does not
    // jump.
    const Case cases[] = {
        {"a duration of one frame lands on the next update", {0, -1, -1, 0}, 170, 66, 66, 1, {170, 170, 0, 0}},
        {"a duration below the frame time too", {0, -1, -1, 0}, -170, 20, 66, 1, {-170, -170, 0, 0}},
        {"a frame time of 0 moves nothing", {0, -1, -1, 0}, 170, 400, 0, 3, {0, 170, 400, 0}},
        {"the same target does not restart the slide", {56, 170, 268, 0}, 170, 400, 66, 0, {56, 170, 268, 0}},
        {"a new target restarts from the current offset", {56, 170, 268, 0}, -170, 200, 66, 0,
         {56, -170, 200, 0}},
        {"... and moves from there", {56, 170, 268, 0}, -170, 200, 66, 1, {-18, -170, 134, 0}},
        {"... landing after its own duration", {56, 170, 268, 0}, -170, 200, 66, 4, {-170, -170, 0, 0}},
        {"an arrived panel slides again to the same target", {170, 170, 0, 0}, 170, 400, 66, 0,
         {170, 170, 400, 0}},
        {"a panel at its target only goes idle", {170, 170, -1, 0}, 170, 400, 66, 1, {170, 170, -1, 0}},
        {"a locked panel ignores the slide", {0, -1, -1, 1}, 170, 400, 66, 1, {0, -1, -1, 1}},
        {"an idle panel off its target stays", {40, 170, -1, 0}, 40, 0, 66, 1, {40, 40, -1, 0}},
    };
    // The cases share panel 3, so all four words are written each time; a lock or time left from
    // the case before would otherwise change the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRow(3, c.before);
        cGame::s_frameTime = c.frameTime;
        Panels::slidePanel(3, c.target, c.duration);
        for (int32_t u = 0; u < c.updates; ++u) Panels::updatePanels(3);
        EXPECT_EQ(row(3), c.after);
    }
}

// Panel numbers on both sides of the valid range are tried first, while there is still a table
// whose rows can show a stray write.
TEST_F(PanelsTest, SlideToAMissingPanelOrWithoutATableChangesNothing) {
    Panels::slidePanel(-1, 0, 400);
    Panels::slidePanel(Panels::PANEL_COUNT, 0, 400);
    Panels::updatePanels(Panels::PANEL_COUNT);
    for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) EXPECT_EQ(row(p), (Row{0, -1, -1, 0}));
    // Without a table there are no rows to compare, so this half checks that the calls return and
    // do not build a table themselves.
    Panels::s_panels = nullptr;
    Panels::slidePanel(0, 170, 400);
    Panels::updatePanels(0);
    EXPECT_EQ(Panels::s_panels, nullptr);
}

// ---- recording a change ---------------------------------------------------------

TEST_F(PanelsTest, StatChangeRecordsTheDifferenceFromTheShownValue) {
    setWord(GS::MONEY, 100);
    cGame::snapshotStatus();
    // Changed after the snapshot, so 100 is still the shown value and the recorded change is 70 -
    // 100 = -30. The time left and the full duration both start at 1500; only the first runs down.
    setWord(GS::MONEY, 70);
    Panels::markStatChange(GS::MONEY, 1500);
    const int32_t* money = status(GS::MONEY);
    EXPECT_EQ((Row{money[0], money[1], money[2], money[3]}), (Row{100, -30, 1500, 1500}));

    // Words outside 2 to 8 have no row.
    setWord(GS::STOCK, 5);
    Panels::markStatChange(GS::STOCK, 900);
    Panels::markStatChange(1, 900);
    // Every other row must still have no time left: a word without a row must not spill into a
    // neighbour's.
    for (int32_t w = GS::DAYS_ELAPSED; w <= GS::CHANCE_LEVEL; ++w)
        if (w != GS::MONEY) {
            EXPECT_EQ(status(w)[Panels::SHOW_LEFT], 0) << "word " << w;
        }
}

// Both the recording and the display have to cope with the missing rows, and neither may create
// them.
TEST_F(PanelsTest, StatChangeWithoutASnapshotIsIgnored) {
    cGame::s_statusSnapshot = nullptr;
    Panels::markStatChange(GS::MONEY, 1500);
    Panels::updateHudStatus(GS::MONEY, 1);
    EXPECT_EQ(cGame::s_statusSnapshot, nullptr);
}

// ---- playing a change out -------------------------------------------------------

TEST_F(PanelsTest, GaugeIconsFlashByFillWhileAChangeShowsAndStayByBandAndCapLevel) {
    // The fill is the whole units * 100 / cap, rounded down: 101 of 150 is 67, 99 is 66. The flash
    // and the steady icon divide it differently: at 67 % the flash already has its top animation,
    // while the steady icon needs 68 %; at 34 % the flash is in the middle and the steady icon
    // still in band 0. The steady animation also moves with the cap level, as in 33 for level 0
    // and 35 for level 2.
    struct Case {
        const char* name;
        int32_t word, level, shown;  // shown in whole units
        bool changing;
        int32_t anim, loops;
    };
    // Caps: stock at level 0 is 150, the reserve at level 2 is 250.
    const Case cases[] = {
        {"stock flashing at 67 %", GS::STOCK_SHOWN, 0, 101, true, 42, kOnce},
        {"stock flashing at 66 %", GS::STOCK_SHOWN, 0, 99, true, 43, kOnce},
        {"stock flashing at 34 %", GS::STOCK_SHOWN, 0, 51, true, 43, kOnce},
        {"stock flashing at 33 %", GS::STOCK_SHOWN, 0, 50, true, 44, kOnce},
        {"stock steady at 34 %: band 0", GS::STOCK_SHOWN, 0, 51, false, 39, kForever},
        {"stock steady at 35 %: band 1", GS::STOCK_SHOWN, 0, 53, false, 36, kForever},
        {"stock steady at 67 %: band 1", GS::STOCK_SHOWN, 0, 101, false, 36, kForever},
        {"stock steady at 68 %: band 2", GS::STOCK_SHOWN, 0, 102, false, 33, kForever},
        {"reserve flashing at 67 %", GS::TRAVEL_RESERVE, 2, 168, true, 54, kOnce},
        {"reserve flashing at 33 %", GS::TRAVEL_RESERVE, 2, 83, true, 56, kOnce},
        {"reserve steady at 68 % of cap level 2", GS::TRAVEL_RESERVE, 2, 170, false, 47, kForever},
        {"reserve steady at 34 % of cap level 2", GS::TRAVEL_RESERVE, 2, 85, false, 53, kForever},
        {"over the cap counts as 100 %", GS::STOCK_SHOWN, 0, 400, false, 33, kForever},
        {"below 0 counts as 0 %", GS::STOCK_SHOWN, 0, -20, false, 39, kForever},
        {"a cap level past 2 counts as 2", GS::STOCK_SHOWN, 7, 250, false, 35, kForever},
        {"a negative cap level counts as 0", GS::STOCK_SHOWN, -3, 150, false, 33, kForever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool stock = c.word == GS::STOCK_SHOWN;
        setWord(stock ? GS::STOCK_CAP_LEVEL : GS::RESERVE_CAP_LEVEL, c.level);
        int32_t* e = status(c.word);
        // The gauge words carry 8 fraction bits, so 101 units are stored as 25856.
        e[Panels::SHOWN] = c.shown << 8;
        // A change of 1 over 1000 ms gives a step of 1 * 66 / 1000 = 0, so the fill under test
        // does not move during the update.
        e[Panels::CHANGE] = 1;
        e[Panels::SHOW_LEFT] = e[Panels::DURATION] = c.changing ? 1000 : 0;
        // The word equals the shown value, so the display has nothing to catch up with and the
        // icon depends on the fill alone.
        setWord(c.word, e[Panels::SHOWN]);
        Panels::updateHudStatus(c.word, 1);
        const TNLibPlayer* icon = hud(stock ? Panels::STOCK_ICON_PLAYER : Panels::RESERVE_ICON_PLAYER);
        EXPECT_EQ(icon->anim, c.anim);
        EXPECT_EQ(icon->loops, c.loops);
    }
}

TEST_F(PanelsTest, IndicatorsShowTheDirectionOfTheChangeWithTheDistanceSwapped) {
    struct Case {
        const char* name;
        int32_t word, change, anim;
    };
    // Only the sign of the change matters, not its size: money uses 5 and the distance 256 with
    // the same animations. For the distance 76 and 77 trade places, since a growing word means
    // less is left to travel.
    const Case cases[] = {
        {"days up", GS::DAYS_ELAPSED, 1, 76},     {"days unchanged", GS::DAYS_ELAPSED, 0, 75},
        {"stock up", GS::STOCK_SHOWN, 256, 70},   {"stock down", GS::STOCK_SHOWN, -256, 71},
        {"stock unchanged", GS::STOCK_SHOWN, 0, 69},
        {"reserve up", GS::TRAVEL_RESERVE, 256, 73}, {"reserve down", GS::TRAVEL_RESERVE, -256, 74},
        {"reserve unchanged", GS::TRAVEL_RESERVE, 0, 72},
        {"distance grew: less is left", GS::LEG_DISTANCE, 256, 77},
        {"distance fell: more is left", GS::LEG_DISTANCE, -256, 76},
        {"distance unchanged", GS::LEG_DISTANCE, 0, 75},
        {"money up", GS::MONEY, 5, 76},           {"money down", GS::MONEY, -5, 77},
        {"money unchanged", GS::MONEY, 0, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 2000 ms is far more than one frame, so the display is still running when the indicator
        // is read.
        recordChange(c.word, 1000, 1000 + c.change, 2000);
        Panels::updateHudStatus(c.word, 1);
        EXPECT_EQ(hud(c.word + 2)->anim, c.anim);
        EXPECT_EQ(hud(c.word + 2)->loops, kOnce);
    }
    // Once the display has run out, the neutral animation again.
    recordChange(GS::MONEY, 10, 20, 66);
    Panels::updateHudStatus(GS::MONEY, 1);
    EXPECT_EQ(hud(8)->anim, 76);
    Panels::updateHudStatus(GS::MONEY, 1);
    EXPECT_EQ(hud(8)->anim, 75);
}

TEST_F(PanelsTest, TheShownValueRampsToTheWordAndLandsOnItExactly) {
    struct Case {
        const char* name;
        int32_t word, from, to, duration, frameTime;
        std::vector<int32_t> shown;  // after each update
    };
    // The step comes from the whole change and duration, not from what remains: -63 * 66 / 200 is
    // cut to -20, giving 80, 60 and 40. With 2 ms left the fourth update ends the display and
    // takes the word itself, 37. In the same way 7 * 66 / 200 gives steps of 2 and a last step of
    // 1.
    const Case cases[] = {
        {"money down over 200 ms", GS::MONEY, 100, 37, 200, 66, {80, 60, 40, 37, 37}},
        {"the rounding's remainder lands at the end", GS::LEG_DISTANCE, 0, 7, 200, 66, {2, 4, 6, 7}},
        {"a long frame takes only the time left", GS::STOCK_SHOWN, 0, 1000, 100, 300, {1000}},
        {"duration 0 shows nothing", GS::MONEY, 100, 37, 0, 66, {100, 100}},
        {"frame time 0 moves nothing", GS::MONEY, 100, 37, 200, 0, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGame::s_frameTime = c.frameTime;
        recordChange(c.word, c.from, c.to, c.duration);
        std::vector<int32_t> shown;
        // The expected list sets the number of updates, so a repeated last value checks that the
        // shown value stays put afterwards.
        for (size_t u = 0; u < c.shown.size(); ++u) {
            Panels::updateHudStatus(c.word, 1);
            shown.push_back(status(c.word)[Panels::SHOWN]);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(PanelsTest, ADayChangeHidesTheFlashThenPlaysItOnce) {
    TNLibPlayer* flash = hud(Panels::DAY_FLASH_PLAYER);
    // An animation other than the hidden one, so the -1 below must come from recording the day
    // change.
    flash->setAnim(3, -1);
    recordChange(GS::DAYS_ELAPSED, 4, 5, 1000);
    EXPECT_EQ(flash->anim, -1) << "hidden until the flash starts";
    EXPECT_EQ(flash->loops, kForever);

    Panels::updateHudStatus(GS::DAYS_ELAPSED, 1);
    EXPECT_EQ(flash->anim, Panels::DAY_FLASH_ANIM);
    EXPECT_EQ(flash->loops, kOnce);
    // A ramp would give 1 * 66 / 1000 = 0 here and leave the old day standing.
    EXPECT_EQ(status(GS::DAYS_ELAPSED)[Panels::SHOWN], 5) << "the day shows at once";

    // A further day while the flash has ended does not start it again.
    flash->ended = true;
    flash->frame = 2;
    status(GS::DAYS_ELAPSED)[Panels::SHOWN] = 5;
    // The row is written by hand because markStatChange would hide the flash again and so make it
    // ready for another start.
    setWord(GS::DAYS_ELAPSED, 6);
    status(GS::DAYS_ELAPSED)[Panels::CHANGE] = 1;
    status(GS::DAYS_ELAPSED)[Panels::SHOW_LEFT] = 500;
    Panels::updateHudStatus(GS::DAYS_ELAPSED, 1);
    EXPECT_TRUE(flash->ended);
    EXPECT_EQ(flash->frame, 2);
    EXPECT_EQ(status(GS::DAYS_ELAPSED)[Panels::SHOWN], 6);
}

TEST_F(PanelsTest, ConditionAndChanceChangeOnlyWithTheirSidePanelInView) {
    struct Step {
        bool arrive;  // the panel reached 0 before this update
        int32_t shown, target;
    };
    struct Case {
        const char* name;
        int32_t word, from, to, duration;
        std::vector<Step> steps;
    };
    // Condition at cap level 0: a cap of 150, bands of 33 % (50 units).
    const Case cases[] = {
        {"condition within a band: at once, the panel stays", GS::CONDITION, 60 << 8, 75 << 8, 1000,
         {{false, 75 << 8, -1}}},
        {"condition across a band: the panel first", GS::CONDITION, 60 << 8, 105 << 8, 1000,
         {{false, 60 << 8, 0}, {false, 60 << 8, 0}, {true, 105 << 8, 0}}},
        {"condition's display ends: the panel leaves", GS::CONDITION, 60 << 8, 105 << 8, 100,
         {{false, 60 << 8, 0}, {true, 60 << 8, -100}}},
        {"chance: always the panel first", GS::CHANCE_LEVEL, 3 << 8, (3 << 8) + 10, 1000,
         {{false, 3 << 8, 0}, {true, (3 << 8) + 10, 0}}},
        {"chance's display ends: the panel leaves", GS::CHANCE_LEVEL, 3 << 8, 4 << 8, 66,
         {{false, 3 << 8, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool condition = c.word == GS::CONDITION;
        const int32_t panel = condition ? Panels::CONDITION_PANEL : Panels::CHANCE_PANEL;
        const int32_t hidden = condition ? Panels::CONDITION_HIDDEN : Panels::CHANCE_HIDDEN;
        // Hidden, with the untouched target -1: a target of -1 after an update means no slide was
        // asked for.
        setRow(panel, {hidden, -1, -1, 0});
        recordChange(c.word, c.from, c.to, c.duration);
        for (size_t s = 0; s < c.steps.size(); ++s) {
            // updatePanels is not called here, so the arrival is put into the row by hand.
            if (c.steps[s].arrive) setRow(panel, {0, 0, -1, 0});
            Panels::updateHudStatus(c.word, 1);
            EXPECT_EQ(status(c.word)[Panels::SHOWN], c.steps[s].shown) << "update " << s + 1;
            EXPECT_EQ(row(panel)[Panels::TARGET], c.steps[s].target) << "update " << s + 1;
        }
    }
}

TEST_F(PanelsTest, WithoutForceNothingPlaysWhileAScriptRuns) {
    for (int32_t force : {0, 1}) {
        SCOPED_TRACE(force);
        // Recorded anew for each pass. The duration is one frame, so a single update that is let
        // through lands on 20, and one held back leaves 10.
        recordChange(GS::MONEY, 10, 20, 66);
        cGame::s_scriptCount = 1;
        Panels::updateHudStatus(GS::MONEY, force);
        EXPECT_EQ(status(GS::MONEY)[Panels::SHOWN], force == 0 ? 10 : 20);
    }
    // Words outside 2 to 8 are ignored.
    Panels::updateHudStatus(1, 1);
    Panels::updateHudStatus(9, 1);
}

}  // namespace
