// The journal's route map: the marker model on the fixture's route, checked
// against route_map_model.py, which works it out on its own; snapping and
// the nearness of the snap point; panning with keys and the pen; map mode 1's
// list of places; and what the page leaves behind when it closes.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "tests/game/screens/JournalFixture.h"

namespace {

// Drives the journal's map page frame by frame and compares the marker table, view origin, cursor
// and snap point held in M's static fields with worked-out numbers. Apart from the arithmetic
// test, a test opens the page first, because the marker table is gone once the page closes. It
// then reads what opening built, or overwrites markers, strip tops and view with its own numbers
// before sending keys or the pen. The static fields carry over from step to step, so loops over
// cases set their starting values again, while the snap-point test relies on a value surviving
// between two openings.
class RouteMapTest : public JournalFixture {
protected:
    // The model script's output, split into lines.
    static std::vector<std::string> modelLines() {
        const std::string command = std::string("/usr/bin/python3 ") + TV_SCREENS_TEST_DIR + "/route_map_model.py";
        // The pipe owns its stream, so pclose runs on whichever return is taken once popen has
        // succeeded. The shell starts even if the script cannot run; that shows up as an empty
        // result, which the caller asserts against.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        std::vector<std::string> lines;
        if (!pipe) return lines;
        char line[256];
        // fgets takes at most 255 characters at a time, so a longer model line would arrive as two
        // entries and upset the comparison.
        while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
            std::string s(line);
            // The newline goes because the strings built by ourLines have none; the last line may
            // lack one, hence the test.
            if (!s.empty() && s.back() == '\n') s.pop_back();
            lines.push_back(s);
        }
        return lines;
    }
    // Writes the live tables in the text form the script prints: anchors by location, then used
    // markers in row order, then the cursor. The two vectors are compared entry by entry, so this
    // order and the single spaces are part of the agreement with the script.
    static std::vector<std::string> ourLines() {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < M::locationCount(); ++i) {
            IntArray* row = M::mapRow(i);
            lines.push_back("anchor " + std::to_string(i) + " " + std::to_string(row->data()[M::ANCHOR_X]) + " " +
                            std::to_string(row->data()[M::ANCHOR_Y]));
        }
        for (int32_t r = 0; r < M::MARKER_ROWS; ++r) {
            const std::vector<int32_t> w = markerRow(r);
            // The emptiness test comes first so that the kind is not read from an empty vector.
            // Free rows are skipped but not counted, so the text shows the order of used rows and
            // not their row numbers.
            if (w.empty() || w[M::KIND] == M::FREE) continue;
            std::ostringstream s;
            s << "marker";
            for (int32_t v : w) s << ' ' << v;
            lines.push_back(s.str());
        }
        // The row number is looked up from the party's marker rather than read from s_mapCursor;
        // the next test checks that the two agree.
        lines.push_back("cursor " + std::to_string(M::findMapMarker(M::POSITION, 0, 0)));
        return lines;
    }
    // A marker row's view origin set, every other row freed.
    static void onlyMarkers(const std::vector<std::pair<int32_t, int32_t>>& places) {
        for (int32_t r = 0; r < M::MARKER_ROWS; ++r) {
            int32_t* w = M::marker(r)->data();
            const bool used = r < int32_t(places.size());
            // Place i goes to row i, so a test can use the cursor as an index into its own list.
            // Places beyond MARKER_ROWS are dropped.
            w[M::KIND] = used ? M::PLACE : M::FREE;
            w[M::LOCATION] = r;
            // Free rows get the origin (0, 0), which lets a test put the view near them and show
            // that the kind, not the distance, rules them out.
            w[M::VIEW_X] = used ? places[size_t(r)].first : 0;
            w[M::VIEW_Y] = used ? places[size_t(r)].second : 0;
        }
    }
};

TEST_F(RouteMapTest, TheMarkerModelMatchesTheRulesWorkedOutOnTheirOwn) {
    openJournal(J::PAGE_MAP);
    const std::vector<std::string> model = modelLines();
    // An assertion and not an expectation: with no model output the comparison below would list
    // every line of ours as a difference and hide the cause.
    ASSERT_FALSE(model.empty()) << "route_map_model.py gave nothing";
    EXPECT_EQ(ourLines(), model);
}

TEST_F(RouteMapTest, AnchorsSiblingsEntriesAndPlacesOnTheFixtureRoute) {
    openJournal(J::PAGE_MAP);
    auto anchor = [](int32_t i) { return std::pair{M::mapRow(i)->data()[M::ANCHOR_X], M::mapRow(i)->data()[M::ANCHOR_Y]}; };
    EXPECT_EQ(anchor(5), (std::pair{200, 1})) << "the root";
    EXPECT_EQ(anchor(6), (std::pair{200, 1})) << "a parent listed before its child is not found: a root";
    EXPECT_EQ(anchor(4), (std::pair{280, 61})) << "the root's anchor plus its polyline's first point";
    EXPECT_EQ(anchor(2), anchor(3)) << "siblings";
    // Rows in descending location order, within one descending key.
    int32_t lastLocation = 1000, lastKey = 0;
    for (int32_t r = 0; r < M::MARKER_ROWS; ++r) {
        const std::vector<int32_t> w = markerRow(r);
        if (w[M::KIND] == M::FREE) continue;
        // Equal locations may share a key, but a change of location must be strictly downwards, so
        // one location's rows stay together. The starting 1000 lies above the fixture's locations
        // and sends the first used row to the location check, leaving the starting key of 0
        // unused.
        if (w[M::LOCATION] == lastLocation) EXPECT_LE(w[M::SORT_KEY], lastKey) << "row " << r;
        else EXPECT_LT(w[M::LOCATION], lastLocation) << "row " << r;
        lastLocation = w[M::LOCATION];
        lastKey = w[M::SORT_KEY];
    }
    EXPECT_EQ(M::findMapMarker(M::PLACE, 3, 0), -1) << "2 stands for its sibling 3";
    EXPECT_EQ(M::findMapMarker(M::PLACE, 6, 0), -1) << "4 stands for its sibling 6";
    EXPECT_NE(M::findMapMarker(M::LEG_ENTRY, 3, 0), -1) << "a sibling's entries are still shown";
    EXPECT_EQ(M::findMapMarker(M::LEG_ENTRY, 1, 0), -1) << "position 2 lies behind 3.5 units done";
    EXPECT_EQ(M::findMapMarker(M::LEG_ENTRY, 1, 3), -1) << "not shown on the map";
    EXPECT_EQ(M::findMapMarker(M::LEG_ENTRY, 0, 0), -1) << "a leg behind the party";
    // Gives a marker's view origin, which is its map point less (175, 170): the view position that
    // puts the point in the centre. The row number is not checked for -1 here, so use it for
    // markers known to exist.
    auto place = [](int32_t kind, int32_t l, int32_t e) {
        const std::vector<int32_t> w = markerRow(M::findMapMarker(kind, l, e));
        return std::pair{w[M::VIEW_X], w[M::VIEW_Y]};
    };
    // Position 4 of leg 1 ends its first segment exactly (320 x 4 = 1280).
    EXPECT_EQ(place(M::LEG_ENTRY, 1, 1), (std::pair{470 - 175, 71 - 170})) << "the boundary point";
    EXPECT_EQ(place(M::LEG_ENTRY, 1, 2), (std::pair{430 - 175, 71 - 170}));
    // The party is 320 short of the segment's end at 1280, a quarter of its length, and so lies 20
    // from the boundary point in y with the same x. The resulting origin (295, -79) comes back in
    // later tests.
    EXPECT_EQ(place(M::POSITION, 0, 0), (std::pair{470 - 175, 91 - 170})) << "3 units: 960 of the first 1280";
    EXPECT_EQ(place(M::LEG_ENTRY, 6, 0), (std::pair{205 - 175, 1 - 170})) << "past a segment of length 0";
    // The origin stays at plain zero; it is not a map point of (0, 0), which would give (-175,
    // -170).
    EXPECT_EQ(place(M::PLACE, 0, 0), (std::pair{0, 0})) << "no polyline reaches it";
    EXPECT_EQ(M::s_mapCursor, M::findMapMarker(M::POSITION, 0, 0));
    EXPECT_EQ(view(), place(M::POSITION, 0, 0)) << "the view is centred on the party";
}

TEST_F(RouteMapTest, ArcLengthsAndSegmentsAtTheirEdges) {
    // 4 x 2240 / 7 = 1280, the same boundary that position 4 of leg 1 meets in the test above.
    EXPECT_EQ(M::arcLength(4, 2240, 7), 1280);
    EXPECT_EQ(M::arcLength(3, 2240, 0), 0) << "a leg of length 0 places at its start";
    // The product is 6 x 10^13, far past 32 bits, so the expected value is the largest int32 and
    // not a wrapped number.
    EXPECT_EQ(M::arcLength(30000, 2000000000, 1), 2147483647) << "the product is 64-bit, the result held";
    EXPECT_EQ(M::segmentLength(60, 80), 100 * 256);
    EXPECT_EQ(M::segmentLength(0, 0), 0);
    EXPECT_GT(M::segmentLength(30000, 30000), 0) << "a square past the int's range";
}

TEST_F(RouteMapTest, TheCursorSnapsToTheNearestMarkerWithin60) {
    openJournal(J::PAGE_MAP);
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> markers;
        std::pair<int32_t, int32_t> view;
        int32_t cursor;
    };
    // The first and fourth cases together fix the rule: (10, 50) displaces (40, 0) by being nearer
    // in x, and (20, 10) displaces (5, 50) by being nearer in y. A later row takes over when it is
    // nearer on either axis, so row order matters and no summed distance would pass both. A
    // distance of exactly 60 is already too far.
    const Case cases[] = {
        {"closer in x wins", {{40, 0}, {10, 50}}, {0, 0}, 1},
        {"same x distance: closer in y wins", {{10, 30}, {-10, 20}}, {0, 0}, 1},
        {"equal on both axes: the earlier row", {{10, 10}, {-10, -10}}, {0, 0}, 0},
        {"closer in y but farther in x still wins", {{5, 50}, {20, 10}}, {0, 0}, 1},
        {"none within 60", {{60, 0}, {0, -60}, {100, 100}}, {0, 0}, -1},
        {"free rows near (0, 0) are never chosen", {}, {10, 10}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onlyMarkers(c.markers);
        M::s_mapViewX = c.view.first;
        M::s_mapViewY = c.view.second;
        // 7 matches no case's view, so a snap point that was written can be told from one left
        // alone.
        M::s_mapSnapFromX = M::s_mapSnapFromY = 7;
        M::snapMapCursor();
        EXPECT_EQ(M::s_mapCursor, c.cursor);
        if (c.cursor == -1) {
            EXPECT_EQ(view(), c.view);
            EXPECT_EQ(std::pair(M::s_mapSnapFromX, M::s_mapSnapFromY), (std::pair{7, 7})) << "the snap point stays";
        } else {
            // A snap moves the view onto the marker and records where the view stood before it.
            EXPECT_EQ(view(), c.markers[size_t(c.cursor)]);
            EXPECT_EQ(std::pair(M::s_mapSnapFromX, M::s_mapSnapFromY), c.view);
        }
    }
}

TEST_F(RouteMapTest, TheSnapPointIsUnsetAtZeroAndKeptFromOneOpeningToTheNext) {
    int32_t slot = openJournal(J::PAGE_MAP);
    // First opening: (0, 0) means unset; the party's marker stands for it,
    // so fire on the party opens the detail at once.
    EXPECT_EQ(std::pair(M::s_mapSnapFromX, M::s_mapSnapFromY), (std::pair{0, 0}));
    runFrame({Key::FIRE});
    runFrame();
    EXPECT_EQ(sub(slot), 1) << "the detail view";
    EXPECT_EQ(std::pair(M::s_mapSnapFromX, M::s_mapSnapFromY), view());
    runFrame({Key::FIRE});
    runFrame();
    EXPECT_EQ(sub(slot), 2);
    // Pan 20 px away and let go: the view snaps back onto the party, the
    // nearest marker (0 off in y), and the snap point is where it was.
    for (int32_t k = 0; k < 3; ++k) M::s_mapStripTops->data()[k] = -200;
    holdFrames(1, {Key::LEFT});
    EXPECT_EQ(M::s_mapCursor, -1);
    // This frame carries the key's release, which is what triggers the snap; the held frame before
    // it moved the view from 295 to 275 and cleared the cursor.
    runFrame({Key::LEFT});
    const std::pair<int32_t, int32_t> snappedFrom{M::s_mapSnapFromX, M::s_mapSnapFromY};
    EXPECT_EQ(M::s_mapCursor, M::findMapMarker(M::POSITION, 0, 0));
    EXPECT_EQ(snappedFrom, (std::pair{295 - 20, -79})) << "where the view was before the snap";
    ASSERT_TRUE(closeJournal());
    // The second opening starts on the party again, and the snap point is
    // the one the first opening left.
    slot = openJournal(J::PAGE_MAP);
    EXPECT_EQ(std::pair(M::s_mapSnapFromX, M::s_mapSnapFromY), snappedFrom);
    EXPECT_EQ(M::s_mapCursor, M::findMapMarker(M::POSITION, 0, 0));
    // The kept point (275, -79) is 20 from the party's (295, -79) in x and 0 in y, so one press is
    // enough to open the detail.
    runFrame({Key::FIRE});
    runFrame();
    EXPECT_EQ(sub(slot), 1) << "the party lies within 60 of the kept point";
}

TEST_F(RouteMapTest, PanningMovesTheView20PxAFrameWithinItsClamps) {
    openJournal(J::PAGE_MAP);
    // Three pieces: the view x runs 0 .. 799; tops -200, -100, 0.
    for (int32_t k = 0; k < 3; ++k) M::s_mapStripTops->data()[k] = int16_t(-200 + 100 * k);
    struct Case {
        const char* what;
        std::pair<int32_t, int32_t> from;
        std::initializer_list<int32_t> keys;
        int frames;
        std::pair<int32_t, int32_t> to;
    };
    // The lower limit follows the top at the view's x. At x 400 the top is -200 + 100 x 400 / 400
    // = -100, so y stops at -100 + 460 = 360, and the first step from 350 already reaches it.
    const Case cases[] = {
        {"left", {300, 0}, {Key::LEFT}, 2, {260, 0}},
        {"right", {300, 0}, {Key::RIGHT}, 1, {320, 0}},
        {"left stops at 0", {10, 0}, {Key::LEFT}, 3, {0, 0}},
        {"right stops at 799", {790, 0}, {Key::RIGHT}, 2, {799, 0}},
        {"up", {400, 100}, {Key::UP}, 2, {400, 60}},
        {"down stops at the top + 460", {400, 350}, {Key::DOWN}, 3, {400, 360}},
        // At x 200 the top is -200 + 100 x 200 / 400 = -150.
        {"above the top: set to it, no move that frame", {200, -400}, {Key::UP}, 1, {200, -150}},
        {"a view outside the range is brought in first", {905, 100}, {Key::RIGHT}, 1, {799, 100}},
        {"left then right held: left wins", {300, 0}, {Key::LEFT, Key::RIGHT}, 1, {280, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M::s_mapViewX = c.from.first;
        M::s_mapViewY = c.from.second;
        holdFrames(c.frames, c.keys);
        // Compared while the keys still count as held, since letting go could snap the view onto a
        // nearby marker.
        EXPECT_EQ(view(), c.to);
        EXPECT_EQ(M::s_mapCursor, -1) << "no selection while moving";
    }
}

TEST_F(RouteMapTest, ThePenPansTowardsItselfLeftOfTheButtonOnly) {
    openJournal(J::PAGE_MAP);
    for (int32_t k = 0; k < 3; ++k) M::s_mapStripTops->data()[k] = int16_t(-200);
    struct Case {
        const char* what;
        std::pair<int32_t, int32_t> pen;
        std::pair<int32_t, int32_t> to;
    };
    // One frame moves the view 20 along a single axis, the one on which the pen is farther from
    // the centre, with a tie going to x. The pen at x 500 would otherwise have given {320, 0}.
    const Case cases[] = {
        {"farther right than down: right", {425, 290}, {320, 0}},
        {"farther up than left: up", {300, 140}, {300, -20}},
        {"on the diagonal: horizontal", {275, 190}, {280, 0}},
        {"at x 500 the pen does nothing", {500, 240}, {300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view is put back for each case, as the case before has moved it.
        M::s_mapViewX = 300;
        M::s_mapViewY = 0;
        G::s_pointerPressed = true;
        G::s_pointerX = c.pen.first;
        G::s_pointerY = c.pen.second;
        runFrame();
        G::s_pointerPressed = false;
        EXPECT_EQ(view(), c.to);
    }
}

TEST_F(RouteMapTest, MapMode1PicksAPlaceOrNone) {
    // The flag is set before opening so that finding it clear afterwards proves the page cleared
    // it; the second half does the same.
    G::s_scriptFlags = 1 << 1;
    int32_t slot = openJournal(J::PAGE_MAP, J::MODE_PICK);
    EXPECT_FALSE(flag(1)) << "cleared on create";
    const int32_t menu = screen(slot, Screen::widget2);
    ASSERT_NE(G::menuRecord(menu), nullptr);
    EXPECT_EQ(G::menuRecord(menu)[W::list], kPickList);
    runFrame({Key::DOWN});
    EXPECT_EQ(G::menuRecord(menu)[W::selected], 1);
    // LEFT would pan the view by 20 in the ordinary mode; here the view must still be the one
    // centred on the party.
    runFrame({Key::LEFT});
    EXPECT_EQ(view(), (std::pair{295, -79})) << "the map stays still";
    runFrame({Key::FIRE});
    runFrames(2);
    EXPECT_TRUE(flag(1)) << "set on destroy";
    // The page is gone by now, so the result is read from s_lastMenu, which outlasts the menu's
    // own record.
    EXPECT_EQ(G::s_lastMenu->data()[W::list], kPickList);
    EXPECT_EQ(G::s_lastMenu->data()[W::selected], 1) << "fire keeps the selection";

    G::s_scriptFlags = 1 << 1;
    slot = openJournal(J::PAGE_MAP, J::MODE_PICK);
    EXPECT_FALSE(flag(1));
    // Moves the selection to 1 first, so the -1 below shows that closing discards a choice already
    // moved to.
    runFrame({Key::DOWN});
    EXPECT_TRUE(closeJournal());
    EXPECT_TRUE(flag(1));
    EXPECT_EQ(G::s_lastMenu->data()[W::selected], -1) << "the soft key leaves no pick";
}

TEST_F(RouteMapTest, MarkersPastTheirTablesAreLeftOffAndTheEmptyTextBoxesAreReserved) {
    // 130 sights ahead at one place of leg 2: the list keeps 99 and the
    // party's row, and 20 of them are drawn where they all stand.
    ObjectArray* many = newObjectArray(130);
    for (int32_t e = 0; e < 130; ++e) many->data()[e] = shorts({5, 3, 1, 400, -1, 0, 0});
    // Replaced before the page opens, because opening builds the markers from these entries.
    G::s_legEntries->data()[2] = many;
    const int32_t slot = openJournal(J::PAGE_MAP);
    int32_t used = 0;
    for (int32_t r = 0; r < M::MARKER_ROWS; ++r) used += markerRow(r)[M::KIND] != M::FREE;
    EXPECT_EQ(used, M::MARKER_ROWS);
    EXPECT_NE(M::findMapMarker(M::POSITION, 0, 0), -1) << "the party's row is always there";
    const std::vector<int32_t> sight = markerRow(M::findMapMarker(M::LEG_ENTRY, 2, 0));
    // With the view origin equal to the sight's, all the sights on that spot belong at the
    // window's centre. The layout is called directly so that no frame can move the view in
    // between.
    M::s_mapViewX = sight[M::VIEW_X];
    M::s_mapViewY = sight[M::VIEW_Y];
    M::layoutMapMarkers();
    int32_t drawn = 0;
    for (int32_t i = 0; i < M::ENTRY_PLAYERS; ++i)
        drawn += static_cast<TNLibPlayer*>(M::s_mapEntryPlayers->data()[i])->x == M::WINDOW_CENTRE_X;
    // The whole pool of players is in use at the centre, and the sights beyond it go without one.
    EXPECT_EQ(drawn, M::ENTRY_PLAYERS);
    // Both of the page's text boxes are held, the detail's while it is empty.
    const int32_t next = G::allocTextBox();
    EXPECT_NE(next, screen(slot, Screen::widget));
    EXPECT_NE(next, screen(slot, Screen::widget2));
}

TEST_F(RouteMapTest, ClosingReleasesThePlayersMarkersAndSlots) {
    openJournal(J::PAGE_MAP);
    // Checked while open, so that the null after closing shows a release and not a table that was
    // never made.
    EXPECT_NE(M::s_mapMarkers, nullptr);
    ASSERT_TRUE(closeJournal());
    EXPECT_EQ(M::s_mapMarkers, nullptr);
    EXPECT_EQ(M::s_mapLocationPlayers, nullptr);
    EXPECT_EQ(M::s_mapEntryPlayers, nullptr);
    EXPECT_EQ(M::s_mapPositionPlayer, nullptr);
    EXPECT_EQ(M::s_mapStripTops, nullptr);
    // The cursor uses one of the HUD's players, which outlive the page, so it is expected to be
    // stopped with animation -1 instead of becoming null.
    EXPECT_EQ(hud(M::CURSOR_PLAYER)->anim, -1);
}

}  // namespace
