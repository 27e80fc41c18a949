// Pen positions, the soft-key and corner areas, and the touch-zone pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/shell/ShellFixture.h"

namespace {

using TouchZone = cGame::TouchZone;

// Pen events go through cGame's own entry points, and updateTouchZones then turns them into zone
// states. The tests play the screen's part by writing a zone's state themselves.
class TouchZoneTest : public ShellFixture {
protected:
    // The platform gives portrait positions: game (x, y) is portrait (480 - y, x).
    static void press(int32_t x, int32_t y) { cGame::pressPointer(480 - y, x); }
    static void release(int32_t x, int32_t y) { cGame::releasePointer(480 - y, x); }
    static void drag(int32_t x, int32_t y) { cGame::dragPointer(480 - y, x); }

    // The result is a reference, so a test can also set the word. n is the row in the list, not
    // the zone's id, and is not checked here.
    static int32_t& zoneWord(ObjectArray* list, int32_t n, int32_t word) {
        return static_cast<IntArray*>(list->data()[n])->data()[word];
    }
    // States met in these tests: 0 idle, 2 pen on the zone, 3 released on it and waiting for the
    // screen, 7 delivered by the screen. 4 to 6 belong to animations.
    static int32_t stateA(int32_t n) { return zoneWord(cGame::s_touchZonesA, n, TouchZone::state); }
    static int32_t stateB(int32_t n) { return zoneWord(cGame::s_touchZonesB, n, TouchZone::state); }
};

TEST_F(TouchZoneTest, PortraitPositionsBecomeLandscapeOnes) {
    struct Case {
        int32_t px, py, x, y;
    };
    // Game x is the portrait y, and game y is 480 minus the portrait x: (100, 300) gives (300, 480
    // - 100) = (300, 380).
    for (const Case& c : std::vector<Case>{{100, 300, 300, 380}, {0, 0, 0, 480}, {480, 640, 640, 0}}) {
        cGame::pressPointer(c.px, c.py);
        EXPECT_EQ(std::pair(cGame::s_pointerX, cGame::s_pointerY), std::pair(c.x, c.y));
        cGame::dragPointer(c.px, c.py);
        EXPECT_EQ(std::pair(cGame::s_pointerX, cGame::s_pointerY), std::pair(c.x, c.y));
        cGame::releasePointer(c.px, c.py);
        EXPECT_EQ(std::pair(cGame::s_releaseX, cGame::s_releaseY), std::pair(c.x, c.y));
        // A release moves the position to the release fields and sets the pen position back to (0,
        // 0).
        EXPECT_EQ(std::pair(cGame::s_pointerX, cGame::s_pointerY), std::pair(0, 0));
    }
}

TEST_F(TouchZoneTest, OnlyPointsStrictlyInsideAreInside) {
    // The arguments after the list are row, kind, x, y, width, height and id. This zone spans x
    // 100 to 300 and y 100 to 150, so the points inside are 101 to 299 and 101 to 149.
    cGame::s_zoneCountA = cGame::addTouchZone(cGame::s_touchZonesA, 0, 0, 100, 100, 200, 50, 0);
    struct Case {
        int32_t x, y;
        bool inside;
    };
    const std::vector<Case> cases = {{100, 120, false}, {101, 120, true},  {300, 120, false}, {299, 120, true},
                                     {150, 100, false}, {150, 101, true},  {150, 150, false}, {150, 149, true}};
    for (const Case& c : cases) {
        press(c.x, c.y);
        EXPECT_EQ(cGame::isPointerInRect(100, 100, 200, 50), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(cGame::isPointerInZone(cGame::s_touchZonesA, 0), c.inside) << c.x << "," << c.y;
    }
    // Without a pen down or a release there is no position.
    cGame::resetPointer();
    // The rectangle is big enough to hold (0, 0), so the false answer shows that a reset position
    // is not taken for a real point.
    EXPECT_FALSE(cGame::isPointerInRect(-1000, -1000, 5000, 5000));
    // The release position counts while no pen is down.
    release(150, 120);
    EXPECT_TRUE(cGame::isPointerInRect(100, 100, 200, 50));
    // A new press is what counts while the pen is down.
    press(10, 10);
    EXPECT_FALSE(cGame::isPointerInRect(100, 100, 200, 50));
    // Row 20 is one past the list's last row; it and a null list answer false.
    EXPECT_FALSE(cGame::isPointerInZone(cGame::s_touchZonesA, 20));
    EXPECT_FALSE(cGame::isPointerInZone(nullptr, 0));
}

// A tap takes three passes: the press gives state 2, the release gives 3, and only after the
// screen has written 7 does the next pass set s_zoneTapped and return the zone to 0.
TEST_F(TouchZoneTest, AListAButtonIsTappedOnceAfterTheScreenDeliversIt) {
    cGame::s_zoneCountA = cGame::addTouchZone(cGame::s_touchZonesA, 0, 1, 100, 100, 200, 50, 0);
    press(150, 120);
    cGame::updateTouchZones();
    EXPECT_EQ(stateA(0), 2);
    EXPECT_EQ(cGame::getZoneUnderPointer(), 0);
    release(150, 120);
    cGame::updateTouchZones();
    EXPECT_EQ(stateA(0), 3);
    EXPECT_EQ(cGame::s_zoneHitA, 0);
    EXPECT_FALSE(cGame::s_zoneTapped);

    // The screen sees state 3, delivers the zone and drops the release.
    zoneWord(cGame::s_touchZonesA, 0, TouchZone::state) = 7;
    cGame::clearPointerRelease();
    cGame::updateTouchZones();
    EXPECT_TRUE(cGame::s_zoneTapped);
    EXPECT_EQ(stateA(0), 0);
    EXPECT_EQ(cGame::s_zoneHitA, -1);
    // s_zoneTapped lasts for one pass, so a screen has to read it before the next
    // updateTouchZones.
    cGame::updateTouchZones();
    EXPECT_FALSE(cGame::s_zoneTapped);
}

TEST_F(TouchZoneTest, ADeliveredZoneIsTappedEvenUnderThePen) {
    cGame::s_zoneCountA = cGame::addTouchZone(cGame::s_touchZonesA, 0, 1, 100, 100, 200, 50, 0);
    press(150, 120);
    // The pen is still down on the zone, which would give an idle zone state 2; the delivered
    // state 7 takes precedence.
    zoneWord(cGame::s_touchZonesA, 0, TouchZone::state) = 7;
    cGame::updateTouchZones();
    EXPECT_TRUE(cGame::s_zoneTapped);
    EXPECT_EQ(stateA(0), 0);
}

TEST_F(TouchZoneTest, DraggingOffAZoneGivesNoTap) {
    cGame::s_zoneCountA = cGame::addTouchZone(cGame::s_touchZonesA, 0, 1, 100, 100, 200, 50, 0);
    press(150, 120);
    cGame::updateTouchZones();
    EXPECT_EQ(stateA(0), 2);
    // x = 400 is beyond the zone's right edge at 300, so the next pass takes the zone from state 2
    // back to 0.
    drag(400, 300);
    EXPECT_TRUE(cGame::s_pointerDragged);
    cGame::updateTouchZones();
    EXPECT_EQ(stateA(0), 0);
    EXPECT_EQ(cGame::s_zoneHitA, 0);  // kept while the pen is down
    release(400, 300);
    cGame::updateTouchZones();
    EXPECT_EQ(stateA(0), 0);
    EXPECT_FALSE(cGame::s_zoneTapped);
    EXPECT_EQ(cGame::s_zoneHitA, -1);
}

TEST_F(TouchZoneTest, ListBZonesReportTheirIds) {
    ObjectArray* b = cGame::s_touchZonesB;
    int32_t n = cGame::addTouchZone(b, 0, 2, 100, 100, 100, 100, 42);
    // addTouchZone returns the row after the one it filled, so the calls can be chained and the
    // last result is the list's count.
    n = cGame::addTouchZone(b, n, 0, 300, 100, 100, 100, 43);
    cGame::s_zoneCountB = n;

    // Kind 2: in the pass that sees the release, and only then.
    press(150, 150);
    release(150, 150);
    cGame::updateTouchZones();
    // The argument is what comes back when no zone was touched; -5 cannot be mistaken for the ids
    // 42 and 43.
    EXPECT_EQ(cGame::getTouchedZoneId(-5), 42);
    EXPECT_EQ(stateB(0), 0);
    EXPECT_EQ(cGame::s_zoneHitB, -1);
    cGame::clearPointerRelease();
    cGame::updateTouchZones();
    EXPECT_EQ(cGame::getTouchedZoneId(-5), -5);

    // Other kinds wait for the screen, as list-A zones do.
    press(350, 150);
    cGame::updateTouchZones();
    EXPECT_EQ(cGame::s_zoneHitB, 1);
    release(350, 150);
    cGame::updateTouchZones();
    EXPECT_EQ(stateB(1), 3);
    // The release alone does not report a zone of kind 0: s_zoneId stays 0 until the screen has
    // set state 7.
    EXPECT_EQ(cGame::s_zoneId, 0);
    zoneWord(b, 1, TouchZone::state) = 7;
    cGame::clearPointerRelease();
    cGame::updateTouchZones();
    EXPECT_EQ(cGame::s_zoneId, 43);
}

TEST_F(TouchZoneTest, AnimatedZonesAreLeftAlone) {
    cGame::s_zoneCountA = cGame::addTouchZone(cGame::s_touchZonesA, 0, 1, 100, 100, 200, 50, 0);
    // The second round keeps the pen on the zone, where an idle zone would change to state 2.
    for (bool penOnIt : {false, true}) {
        if (penOnIt) press(150, 120);
        for (int32_t state : {4, 5, 6}) {
            zoneWord(cGame::s_touchZonesA, 0, TouchZone::state) = state;
            cGame::updateTouchZones();
            EXPECT_EQ(stateA(0), state) << penOnIt;
        }
    }
}

TEST_F(TouchZoneTest, TheInputBlockSwallowsFiveFrames) {
    cGame::s_inputBlock = 5;
    for (int32_t frame = 0; frame < 5; ++frame) {
        // Events are dropped while the block is above 0, and each pass lowers it by one. In the
        // last round it is still 1 when the pen events arrive, and reaches 0 only in
        // updateTouchZones.
        press(150, 120);
        drag(160, 120);
        release(160, 120);
        EXPECT_FALSE(cGame::s_pointerPressed || cGame::s_pointerReleased || cGame::s_pointerDragged) << frame;
        EXPECT_EQ(cGame::s_releaseX, 0);
        cGame::updateTouchZones();
        EXPECT_EQ(cGame::s_inputBlock.load(), 4 - frame);
    }
    press(150, 120);
    EXPECT_TRUE(cGame::s_pointerPressed);
    // The count stops at 0 and does not go negative.
    cGame::updateTouchZones();
    EXPECT_EQ(cGame::s_inputBlock.load(), 0);
}

// Each area has two bits in s_softKeyTouch: 8, 16 and 32 say the pen went down in area 1, 2 and 4,
// while 64, 128 and 256 say the area was tested without a tap.
TEST_F(TouchZoneTest, SoftKeyAreasReportDownTestedAndTapped) {
    press(40, 440);
    EXPECT_FALSE(cGame::isSoftKeyTapped(1));
    EXPECT_EQ(cGame::s_softKeyTouch, 8 | 64);
    cGame::s_softKeyTouch &= ~(64 | 128);  // as after a message pass
    release(40, 440);
    EXPECT_TRUE(cGame::isSoftKeyTapped(1));
    EXPECT_EQ(cGame::s_softKeyTouch, 0);
    // Area 3 has no place on the screen, so asking for it leaves no bit behind.
    EXPECT_FALSE(cGame::isSoftKeyTapped(3));
    EXPECT_EQ(cGame::s_softKeyTouch, 0);

    struct Case {
        int32_t area, x, y;
        bool tapped;
        int32_t bits;
    };
    // The edges are outside here too: x = 80 and y = 400 both miss area 1.
    const std::vector<Case> cases = {
        {2, 600, 440, true, 0},     {4, 320, 440, true, 0},    {2, 40, 440, false, 128},
        {4, 600, 440, false, 256},  {1, 80, 440, false, 64},   {1, 40, 400, false, 64},
    };
    for (const Case& c : cases) {
        cGame::s_softKeyTouch = 8 | 16 | 32;  // down bits of earlier presses
        // Testing an area after a release clears its own down bit, tap or not, and leaves the
        // others. For area 2 released at (40, 440), 56 loses 16 and gains 128, which gives 168.
        const int32_t others = (8 | 16 | 32) & ~(c.area == 1 ? 8 : c.area == 2 ? 16 : 32);
        release(c.x, c.y);
        EXPECT_EQ(cGame::isSoftKeyTapped(c.area), c.tapped) << c.area << " at " << c.x << "," << c.y;
        EXPECT_EQ(cGame::s_softKeyTouch, others | c.bits) << c.area << " at " << c.x << "," << c.y;
    }
}

TEST_F(TouchZoneTest, TopCornersGiveTheirKeys) {
    // With no pen position the caller's default comes back, as it does for a point outside the
    // three corner areas.
    EXPECT_EQ(cGame::getTouchCornerKey(-1), -1);
    struct Case {
        int32_t x, y, key;
    };
    // The areas end above y = 80, so (639, 79) gives 9 and (600, 80) nothing. x = 0 and x = 280
    // are open left edges.
    const std::vector<Case> cases = {{40, 40, 7},  {320, 40, 8}, {600, 40, 9},  {320, 200, -1},
                                     {0, 40, -1},  {280, 40, -1}, {639, 79, 9}, {600, 80, -1}};
    for (const Case& c : cases) {
        press(c.x, c.y);
        EXPECT_EQ(cGame::getTouchCornerKey(-1), c.key) << c.x << "," << c.y;
    }
}

TEST_F(TouchZoneTest, ZoneListsStayWithinTheirTwentyRows) {
    ObjectArray* a = cGame::s_touchZonesA;
    // The Ex form takes one more argument, the link word. Rows filled without it hold no link of
    // their own choosing.
    EXPECT_EQ(cGame::addTouchZoneEx(a, 0, 1, 1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(zoneWord(a, 0, TouchZone::link), 6);
    EXPECT_EQ(cGame::addTouchZone(a, 19, 0, 0, 0, 10, 10, 0), 20);
    // A call that cannot add a row returns the row number it was given, so a full list keeps its
    // count of 20 and a null list stays at 0.
    EXPECT_EQ(cGame::addTouchZone(a, 20, 0, 0, 0, 10, 10, 0), 20);
    EXPECT_EQ(cGame::addTouchZoneEx(a, -1, 0, 0, 0, 10, 10, 0, 3), -1);
    EXPECT_EQ(cGame::addTouchZone(nullptr, 0, 0, 0, 0, 10, 10, 0), 0);

    // A count past the list is cut to it.
    cGame::s_zoneCountA = 25;
    press(5, 5);
    cGame::updateTouchZones();
    // Row 0 covers x 1 to 4 and so misses (5, 5); the hit is row 19, the last one a count of 25
    // may reach.
    EXPECT_EQ(cGame::s_zoneHitA, 19);
    EXPECT_EQ(cGame::clearTouchZones(a, 25), 0);
    for (int32_t n : {0, 19}) {
        EXPECT_EQ(zoneWord(a, n, TouchZone::link), -1);
        EXPECT_EQ(zoneWord(a, n, TouchZone::width), 0);
    }
}

TEST_F(TouchZoneTest, ATapThatChangedTheScreenIsNotSeenByTheNext) {
    openStack(2, cGame::ScreenType::MAIN_MENU);
    std::string taps;
    // The top closes on a tap; the screen below must not take it as its own.
    s_onMessage = [&](int32_t msg) {
        if (cGame::messageWord(msg, Message::code) != MessageCode::UPDATE) return;
        const bool tapped = cGame::isTapReleased();
        taps += std::to_string(cGame::messageWord(msg, Message::target)) + (tapped ? "T " : "- ");
        // The close is sent from inside the top screen's update, while the release is still
        // pending.
        if (tapped && cGame::messageWord(msg, Message::target) == 1) cGame::sendMessage(MessageCode::CLOSE, 1, 0);
    };
    release(150, 120);
    EXPECT_EQ(recordFrame(), "U1 U0 P0 X1 D1 A0 U0 P0 U0 P0");
    // One entry for each update in the recorded frame. Screen 0 is updated three times, twice
    // after it has become the top one, and sees no tap because the release was dropped with the
    // change.
    EXPECT_EQ(taps, "1T 0- 0- 0- ");
    EXPECT_EQ(std::pair(cGame::s_releaseX, cGame::s_releaseY), std::pair(0, 0));
}

TEST_F(TouchZoneTest, ATapIsForTheTopScreensMessageWithAReleaseBeyondX0) {
    openStack(2, cGame::ScreenType::MAIN_MENU);
    std::string taps;
    s_onMessage = [&](int32_t msg) {
        if (cGame::messageWord(msg, Message::code) == MessageCode::UPDATE) taps += cGame::isTapReleased() ? 'T' : '-';
    };
    release(0, 200);
    frame();
    release(1, 200);
    frame();
    // Each frame updates the top screen and then the one below. A release at x = 0 looks the same
    // as a cleared one, so the first frame has no tap; in the second only the top screen gets it.
    EXPECT_EQ(taps, "--T-");
    // Without a current message there is no target screen to match, so the answer is false.
    cGame::s_currentMsg = -1;
    EXPECT_FALSE(cGame::isTapReleased());
}

TEST_F(TouchZoneTest, ThePromotionPageSeesThePen) {
    Pomarq::s_hitTestHook = [](int32_t x, int32_t y) { return x < 100 && y < 100 ? 25 : 0; };
    Pomarq::s_listLayout = true;
    Pomarq::s_currentItem = 3;
    press(50, 50);
    EXPECT_EQ(Pomarq::s_pointerHover, 25);
    EXPECT_EQ(Pomarq::s_pressedItem, 3);

    Pomarq::s_currentItem = 4;
    // A stale action shows that a drag off the buttons resets it to 0.
    Pomarq::s_action = 9;
    drag(200, 50);  // off the page's buttons
    EXPECT_EQ(Pomarq::s_action, 0);
    EXPECT_EQ(Pomarq::s_pointerHover, 0);
    // The pressed item is taken from s_currentItem only when the pen is on a button, so it stays 3
    // here and becomes 4 once the drag returns.
    EXPECT_EQ(Pomarq::s_pressedItem, 3);
    drag(60, 60);
    EXPECT_EQ(Pomarq::s_pointerHover, 25);
    EXPECT_EQ(Pomarq::s_pressedItem, 4);

    release(60, 60);
    EXPECT_EQ(Pomarq::s_action, 25);
    EXPECT_TRUE(Pomarq::s_pointerAction);
    EXPECT_EQ(Pomarq::s_pointerHover, 0);

    // Outside the list layout a press on a button leaves the pressed item alone: it stays 4
    // although the current item is 7.
    Pomarq::s_listLayout = false;
    Pomarq::s_currentItem = 7;
    press(20, 20);
    EXPECT_EQ(Pomarq::s_pressedItem, 4);
    EXPECT_EQ(Pomarq::hitTest(20, 20), 25);
    // The hook is static and would outlive this test; without one, hitTest finds nothing and
    // returns 0.
    Pomarq::s_hitTestHook = nullptr;
    EXPECT_EQ(Pomarq::hitTest(20, 20), 0);
}

}  // namespace
