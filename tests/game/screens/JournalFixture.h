// The journal over the screens' fixture, on a small route of its own with
// polylines of known integer geometry (tests/game/screens/route_map_model.py
// holds the same route):
//
//   location  key  parent  leg  polyline (points from the location's anchor)
//   0         10   11      0    none
//   1         11   12      7    (60, 80) (60, 0) (0, 0)
//   2         12   14      10   (100, -30) (40, -30) (0, 0)
//   3         13   14      5    (0, 50) (0, 0)          sibling of 2
//   4         14   15      12   (30, 40) (0, 0)
//   5         15   23      8    (80, 60) (0, 0)         the root
//   6         16   15      4    (10, 0) (10, 0) (0, 0)  its parent lies before it
//
// The party is on leg 1, 3.5 units done. Entries (position, on the map):
// 0: (0, yes); 1: (2, yes) (4, yes) (6, yes) (5, no); 2: (5, yes);
// 3: (1, yes); 4: (6, yes, lifted 2 against 5..8); 5: (8, yes); 6: (2, yes).
// Sprite slot 53 is a bank made here that holds only the polyline frames
// (50 + location) and three strip frames (0 to 2).
#pragma once

#include <utility>
#include <vector>

#include "game/screens/Journal.h"
#include "game/screens/JournalCollection.h"
#include "game/screens/JournalLists.h"
#include "game/screens/RouteMap.h"
#include "game/screens/RouteMapMarkers.h"
#include "runtime/java/Random.h"
#include "tests/game/screens/ScreensFixture.h"

class JournalFixture : public ScreensFixture {
protected:
    using J = Journal;
    using M = RouteMapMarkers;
    using RM = RouteMap;
    using W = cGame::MenuWidget;

    struct Location {
        int16_t key, parent, length;
        std::vector<std::pair<int16_t, int16_t>> polyline;
        std::vector<std::pair<int16_t, int16_t>> entries;  // position, on the map
    };
    static inline const std::vector<Location> kRoute = {
        {10, 11, 0, {}, {{0, 1}}},
        {11, 12, 7, {{60, 80}, {60, 0}, {0, 0}}, {{2, 1}, {4, 1}, {6, 1}, {5, 0}}},
        {12, 14, 10, {{100, -30}, {40, -30}, {0, 0}}, {{5, 1}}},
        {13, 14, 5, {{0, 50}, {0, 0}}, {{1, 1}}},
        {14, 15, 12, {{30, 40}, {0, 0}}, {{6, 1}}},
        {15, 23, 8, {{80, 60}, {0, 0}}, {{8, 1}}},
        {16, 15, 4, {{10, 0}, {10, 0}, {0, 0}}, {{2, 1}}},
    };
    static constexpr int32_t kLiftedLocation = 4;
    static constexpr int32_t kPolylineFrame = 50;
    static constexpr int32_t kPickList = 20;  // a list of route locations for map mode 1

    void SetUp() override {
        ScreensFixture::SetUp();
        G::s_random = newObject<java_util_Random>(int64_t(1));
        routeTables();
    }
    void TearDown() override {
        G::setScreenHandler(Type::JOURNAL, nullptr);
        G::s_setJournalPageHook = nullptr;
        Journal_statics = {};
        RouteMap_statics = {};
        JournalLists_statics = {};
        JournalCollection_statics = {};
        ScreensFixture::TearDown();
    }

    static ShortArray* shorts(const std::vector<int32_t>& values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int16_t(values[i]);
        return a;
    }

    static void routeTables() {
        const int32_t n = int32_t(kRoute.size());
        G::s_legs = newObjectArray(n);
        G::s_legEntries = newObjectArray(n);
        G::s_mapMarkerTable = newObjectArray(n);
        for (int32_t i = 0; i < n; ++i) {
            const Location& l = kRoute[size_t(i)];
            G::s_legs->data()[i] = shorts({l.length, 1000 + i, 2000 + i, 0, l.key, l.parent, 0});
            ObjectArray* group = newObjectArray(int32_t(l.entries.size()));
            for (size_t e = 0; e < l.entries.size(); ++e) {
                const bool lifted = i == kLiftedLocation;
                group->data()[e] = shorts({l.entries[e].first, 3, l.entries[e].second, 300 + 10 * i + int32_t(e),
                                           lifted ? 2 : -1, lifted ? 5 : 0, lifted ? 8 : 0});
            }
            G::s_legEntries->data()[i] = group;
            G::s_mapMarkerTable->data()[i] = ints({0, 0, 0, l.polyline.empty() ? -1 : kPolylineFrame + i, 1 + i});
        }
        G::s_actorKinds = newObjectArray(1);
        G::s_actorKinds->data()[0] = ints({310, 7});  // the first entry of leg 1 shows animation 7
        G::s_locationTexts = newObjectArray(1);
        G::s_locationTexts->data()[0] = shorts({311, 3011, 3012});
        G::s_mapPanelItems = shorts({0, 1, 2});
        G::s_visited = newByteArray(G::LOCATION_COUNT);
        word(GS::CURRENT_LOCATION) = 1;
        word(GS::LEG_DISTANCE) = 3 * U + U / 2;
        G::s_menuItems = newObjectArray(kPickList + 1);
        for (int32_t l = 0; l <= kPickList; ++l) G::s_menuItems->data()[l] = shorts({});
        G::s_menuItems->data()[kPickList] = shorts({2, 4, 5});
    }

    // Slot 53: the polyline frames, and strip frames without modules.
    static void mapSprite() {
        const int32_t frames = kPolylineFrame + int32_t(kRoute.size());
        auto* s = newObject<ASprite>();
        s->frameModuleCounts = newByteArray(frames);
        s->frameFirstModule = newShortArray(frames);
        int32_t total = 0;
        for (const Location& l : kRoute) total += int32_t(l.polyline.size());
        s->fmX = newShortArray(total);
        s->fmY = newShortArray(total);
        int32_t k = 0;
        for (size_t i = 0; i < kRoute.size(); ++i) {
            const int32_t f = kPolylineFrame + int32_t(i);
            s->frameFirstModule->data()[f] = int16_t(k);
            s->frameModuleCounts->data()[f] = int8_t(kRoute[i].polyline.size());
            for (auto [x, y] : kRoute[i].polyline) {
                s->fmX->data()[k] = x;
                s->fmY->data()[k] = y;
                ++k;
            }
        }
        G::s_sprites->data()[M::SLOT_MAP] = s;
    }

    // The journal opened on the page over the stand-in game screen, its
    // parchment in place; returns its slot.
    int32_t openJournal(int32_t page, int32_t mapMode = J::MODE_BROWSE) {
        if (G::s_topScreen < 0 || screen(G::s_topScreen, Screen::type) != Type::GAME) openGame();
        mapSprite();
        G::s_setJournalPageHook(page, mapMode);
        const int32_t slot = G::allocScreen(Type::JOURNAL);
        if (mapMode == J::MODE_PICK) screen(slot, Screen::widget2) = kPickList;
        G::postMessage(Code::PUSH, slot, 0);
        for (int i = 0; i < 3 && G::s_topScreen != slot; ++i) runFrame();
        runFrames(8);
        return slot;
    }
    // Closed with the right soft key (a detail view leaves first); true when
    // the game screen is on top again.
    static bool closeJournal() {
        auto gameOnTop = [] { return G::s_topScreen >= 0 && screen(G::s_topScreen, Screen::type) == Type::GAME; };
        for (int i = 0; i < 2 && !gameOnTop(); ++i) {
            runFrame({Key::SOFT_RIGHT});
            runFrames(2);
        }
        return gameOnTop();
    }

    // Frames with the keys held down.
    static void holdFrames(int n, std::initializer_list<int32_t> keys) {
        for (int i = 0; i < n; ++i) {
            G::s_frameClock += G::s_frameTime;
            for (int32_t k = 0; k < G::KEY_COUNT; ++k) G::s_keys->data()[k] = 0;
            for (int32_t k : keys) G::s_keys->data()[k] = 1;
            G::updateTouchZones();
            G::runMessagePass();
            G::purgeMessages();
        }
        releaseKeys({});
    }

    static std::vector<int32_t> markerRow(int32_t r) {
        IntArray* row = M::marker(r);
        return row != nullptr ? std::vector<int32_t>(row->data(), row->data() + M::MARKER_WORDS) : std::vector<int32_t>{};
    }
    static std::pair<int32_t, int32_t> view() { return {M::s_mapViewX, M::s_mapViewY}; }

    // How many text boxes and menu widgets are free.
    static int32_t freeTextBoxes() {
        std::vector<int32_t> taken;
        for (int32_t b = G::allocTextBox(); b != -1; b = G::allocTextBox()) {
            G::setTextBox(b, 2133, 0, 0, 100, -1, 0, 0);
            taken.push_back(b);
        }
        for (int32_t b : taken) G::freeTextBox(b);
        return int32_t(taken.size());
    }
    static int32_t freeMenuWidgets() {
        int32_t n = 0;
        for (int32_t m = 0; m < G::MENU_SLOTS; ++m)
            if (const int32_t* r = G::menuRecord(m); r != nullptr && r[W::list] == -1) ++n;
        return n;
    }
};
