// The HUD panel table: the slide rules, the frame-time movement and the
// change display of the status words.
#include "game/shell/Panels.h"

#include <array>

#include "tests/game/journey/JourneyFixture.h"

namespace {

using Row = std::array<int32_t, Panels::PANEL_WORDS>;

// Runs the panel table and the status change display against fresh state, reading the raw words
// instead of a drawn screen. Each panel is a row of four words: position, target, movement and
// lock. A slide request fills in target and movement, and later updates change the position by the
// frame time until the row comes to rest. The status tests take a snapshot first, then change a
// word and mark it, since marking compares the two.
class PanelsTest : public JourneyFixture {
protected:
    void SetUp() override {
        JourneyFixture::SetUp();
        Panels_statics = {};
        // Left null so that a test needing a snapshot or the HUD players sets them up itself.
        cGame::s_statusSnapshot = nullptr;
        cGame::s_hudPlayers = nullptr;
        Panels::initPanels();
    }

    static Row row(int32_t p) {
        const int32_t* w = Panels::panel(p)->data();
        return {w[0], w[1], w[2], w[3]};
    }
    // Writes the table directly, which lets a test start from states such as locked or half way
    // without going through slidePanel.
    static void setRow(int32_t p, const Row& r) {
        for (int32_t i = 0; i < Panels::PANEL_WORDS; ++i) Panels::panel(p)->data()[i] = r[size_t(i)];
    }
};

TEST_F(PanelsTest, NewTableHasEveryPanelAtRestAndUnlocked) {
    // An assertion, so that a table of the wrong length ends the test before the loop indexes it.
    ASSERT_EQ(Panels::s_panels->m_length, Panels::PANEL_COUNT);
    for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) EXPECT_EQ(row(p), (Row{0, -1, -1, 0})) << "panel " << p;
}

TEST_F(PanelsTest, SlideRules) {
    struct Case {
        const char* name;
        Row before;
        int32_t target, speed;
        Row after;
    };
    const Case cases[] = {
        {"locked panel ignores the slide", {0, -1, -1, 1}, 170, 400, {0, -1, -1, 1}},
        {"already moving to the same target", {50, 170, 1, 0}, 170, 400, {50, 170, 1, 0}},
        {"moving elsewhere turns to the new target", {50, 170, 1, 0}, 0, 400, {50, 0, 1, 0}},
        {"arrived panel starts again to the same target", {170, 170, 0, 0}, 170, 400, {170, 170, 1, 0}},
        {"any positive speed is stored as 1", {0, -1, -1, 0}, 100, 7, {0, 100, 1, 0}},
        {"speed 0 is stored unchanged", {0, -1, -1, 0}, 170, 0, {0, 170, 0, 0}},
        {"negative speed is stored unchanged", {0, -1, -1, 0}, 170, -5, {0, 170, -5, 0}},
    };
    for (const Case& c : cases) {
        // All four words are rewritten, so no case inherits the result of the one before.
        setRow(3, c.before);
        Panels::slidePanel(3, c.target, c.speed);
        EXPECT_EQ(row(3), c.after) << c.name;
    }
}

TEST_F(PanelsTest, SlideToAMissingPanelOrWithoutATableChangesNothing) {
    Panels::slidePanel(-1, 0, 400);
    Panels::slidePanel(Panels::PANEL_COUNT, 0, 400);
    Panels::updatePanels(Panels::PANEL_COUNT);
    for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) EXPECT_EQ(row(p), (Row{0, -1, -1, 0}));
    // Dropped only after the row checks, because row() reads through the table.
    Panels::s_panels = nullptr;
    Panels::slidePanel(0, 170, 400);
    Panels::updatePanels(0);
    EXPECT_EQ(Panels::s_panels, nullptr);
}

TEST_F(PanelsTest, MovingPanelFollowsTheFrameTimeAndStopsAtItsTarget) {
    struct Case {
        const char* name;
        int32_t from, target, frameTime, firstStep;
    };
    const Case cases[] = {
        {"down to hidden", 0, 170, 66, 28},
        {"up past zero", 100, -100, 66, -28},
        {"a long frame moves further", 0, 170, 132, 56},
    };
    for (const Case& c : cases) {
        cGame::s_frameTime = c.frameTime;
        // Puts the panel back at rest, as the case before left its own target in the row.
        setRow(1, {c.from, -1, -1, 0});
        Panels::slidePanel(1, c.target, 400);
        Panels::updatePanels(1);
        EXPECT_EQ(row(1)[0], c.from + c.firstStep) << c.name;
        int32_t frames = 1;
        // The cap of 100 frames turns a panel that never stops into a failure of the final row
        // check instead of an endless loop.
        while (row(1)[2] > 0 && frames < 100) {
            const int32_t before = row(1)[0];
            Panels::updatePanels(1);
            ++frames;
            const int32_t after = row(1)[0];
            // Never past the target.
            EXPECT_TRUE(c.target > c.from ? after <= c.target && after > before : after >= c.target && after < before)
                << c.name << " frame " << frames;
        }
        EXPECT_EQ(row(1), (Row{c.target, c.target, 0, 0})) << c.name;
    }
}

TEST_F(PanelsTest, PanelAtRestOrWithoutFrameTimeStays) {
    // Position 40 is short of target 170, but with the movement word at 0 the update must not move
    // it.
    setRow(2, {40, 170, 0, 0});
    Panels::updatePanels(2);
    EXPECT_EQ(row(2), (Row{40, 170, 0, 0}));
    setRow(2, {40, 170, 1, 0});
    cGame::s_frameTime = 0;
    Panels::updatePanels(2);
    EXPECT_EQ(row(2), (Row{40, 170, 1, 0}));
}

TEST_F(PanelsTest, StatChangeShowsTheDifferenceFromTheSnapshot) {
    setWord(GS::MONEY, 100);
    setWord(GS::DAYS_ELAPSED, 4);
    cGame::snapshotStatus();
    setWord(GS::MONEY, 70);
    Panels::markStatChange(GS::MONEY, 1500);
    // Row r holds status word r + 2. Here the row keeps the old value 100, the difference 70 - 100
    // = -30, and the given time 1500 twice.
    const int32_t* money = static_cast<IntArray*>(cGame::s_statusSnapshot->data()[GS::MONEY - 2])->data();
    EXPECT_EQ((Row{money[0], money[1], money[2], money[3]}), (Row{100, -30, 1500, 1500}));

    // Words outside 2 to 8 have no row.
    setWord(GS::STOCK, 5);
    Panels::markStatChange(GS::STOCK, 900);
    // Word 1 would map to row -1, so it must be turned away before any row is looked up.
    Panels::markStatChange(1, 900);
    for (int32_t r = 0; r < cGame::SNAPSHOT_ROWS; ++r) {
        if (r == GS::MONEY - 2) continue;
        const int32_t* s = static_cast<IntArray*>(cGame::s_statusSnapshot->data()[r])->data();
        EXPECT_EQ(s[2], 0) << "row " << r;
    }
}

TEST_F(PanelsTest, DayChangeRestartsTheStatusPlayer) {
    cGame::snapshotStatus();
    cGame::s_hudPlayers = newObjectArray(41);
    TNLibPlayer* p = player(standardBank(), 0);
    cGame::s_hudPlayers->data()[1] = p;
    p->update(66);
    p->update(66);
    // Without this the later check that the player has not advanced would pass even if nothing had
    // restarted it.
    ASSERT_TRUE(advanced(p));
    setWord(GS::DAYS_ELAPSED, 1);
    Panels::markStatChange(GS::DAYS_ELAPSED, 2000);
    EXPECT_FALSE(advanced(p));
    EXPECT_FALSE(p->isDone());
    EXPECT_EQ(p->anim, 0);
}

TEST_F(PanelsTest, StatChangeWithoutASnapshotIsIgnored) {
    // SetUp left the snapshot null, and the call must not create one.
    Panels::markStatChange(GS::MONEY, 1500);
    EXPECT_EQ(cGame::s_statusSnapshot, nullptr);
}

}  // namespace
