/*
 * Builds the markers of the route map and keeps the view and cursor that select among them. The
 * anchors come first, because polylines and place markers are positioned from them;
 * buildMapMarkers then collects the rows, sorts them, projects them onto the polylines and centres
 * the view on the party. After that, layoutMapMarkers turns rows into screen positions for the
 * marker players, and snapMapCursor moves the view onto a marker close by. The steps share the
 * marker list, the cursor row and the view origin in RouteMap_statics. Route tables are read
 * through checked accessors, so an absent row yields a default value or null.
 */
#include "game/screens/RouteMapMarkers.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/Journal.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

RouteMapStatics RouteMap_statics;
TV_STATIC_RUN(ClassId::cGame, RouteMap_statics, &RouteMapStatics::s_mapMarkers,
              &RouteMapStatics::s_mapLocationPlayers, &RouteMapStatics::s_mapEntryPlayers,
              &RouteMapStatics::s_mapPositionPlayer, &RouteMapStatics::s_mapStripTops);

namespace {

using G = cGame;
using GS = cGame::GameState;
using M = RouteMapMarkers;
using namespace screen_parts;

// An array object without storage counts as absent too. The length is not looked at, so a filled
// array may still have no elements.
bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

// Element i of a table of rows when it is an array of the class with at
// least `words` elements; null otherwise.
template <class Row>
Row* rowOf(ObjectArray* table, int32_t i, uint16_t classId, int32_t words) {
    // Callers rely on the index check: a failed search hands over -1 and simply gets null back.
    // The class is compared before the cast, since the table holds plain Object pointers.
    if (!filled(table) || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    if (o == nullptr || o->m_classId != classId) return nullptr;
    auto* row = static_cast<Row*>(o);
    return filled(row) && row->m_length >= words ? row : nullptr;
}

// Asking for 0 words accepts a group without entries, which then counts as length 0.
ObjectArray* entryGroup(int32_t location) {
    return rowOf<ObjectArray>(G::s_legEntries, location, ClassId::ObjectArray, 0);
}

int32_t currentLocation() { return word(GS::CURRENT_LOCATION); }
// The state word is 8.8 fixed point and the shift keeps the whole units, the scale of
// ENTRY_POSITION: 896 (3.5 units) gives 3.
int32_t distanceDone() { return word(GS::LEG_DISTANCE) >> 8; }

// An entry shown on the map that the party has not reached yet.
bool isAhead(int32_t location, int32_t e) {
    // An entry without this word reads as 0 and is not shown. In the current location the position
    // must be strictly greater: with 40 units done, an entry at 40 counts as reached and one at 41
    // is still ahead. Later locations need no distance test.
    if (M::entryWord(location, e, M::ENTRY_ON_MAP, 0) != 1) return false;
    const int32_t current = currentLocation();
    return location > current || (location == current && M::entryWord(location, e, M::ENTRY_POSITION, 0) > distanceDone());
}

TNLibPlayer* playerIn(ObjectArray* players, int32_t i) {
    if (!filled(players) || i < 0 || i >= players->m_length) return nullptr;
    Object* o = players->data()[i];
    return o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
}

void placePlayer(TNLibPlayer* p, int32_t x, int32_t y) {
    if (p == nullptr) return;
    p->x = x;
    p->y = y;
}

// Adds a row to the list when it has room; the last row stays free for
// the party's marker, which is always added.
class MarkerList {
public:
    bool add(int32_t kind, int32_t location, int32_t entry, int32_t key) {
        // With 100 rows, entries and places can fill rows 0 to 98, which leaves row 99 for the
        // party even when the list is cut. Rows past the last one written are not cleared here, so
        // the list has to start with free rows.
        if (kind != M::POSITION && m_used >= M::MARKER_ROWS - 1) {
            if (!RouteMap_statics.s_markersCutLogged) {
                RouteMap_statics.s_markersCutLogged = true;
                DebugPrintf("cGame.buildMapMarkers: more than %d markers; the rest are left off", int(M::MARKER_ROWS));
            }
            return false;
        }
        IntArray* row = M::marker(m_used);
        if (row == nullptr) return false;
        int32_t* w = row->data();
        w[M::KIND] = kind;
        w[M::LOCATION] = location;
        w[M::ENTRY] = entry;
        w[M::SORT_KEY] = key;
        // The place is filled in later by placeLocation; a row it does not reach keeps the view
        // origin (0, 0).
        w[M::VIEW_X] = 0;
        w[M::VIEW_Y] = 0;
        ++m_used;
        return true;
    }

private:
    int32_t m_used = 0;
};

// Siblings share a parent key, so buildMapMarkers asks this before it adds a place: the first
// location of a group gets the marker and the later ones add none.
bool hasPlaceOfGroup(int32_t parentKey) {
    for (int32_t r = 0; r < M::MARKER_ROWS; ++r) {
        IntArray* row = M::marker(r);
        if (row != nullptr && row->data()[M::KIND] == M::PLACE &&
            M::legWord(row->data()[M::LOCATION], M::LEG_PARENT) == parentKey)
            return true;
    }
    return false;
}

// Rows i and j swap places when j comes first: descending location, and
// within a location descending sort key. Free rows stay where they are.
void sortMarkers() {
    // Only the row pointers move, never the words in them, so a row index found before the sort
    // may name another marker afterwards. Both rows are fetched anew for each pair because a swap
    // changes what row i is. Example as (location, key): (1,5), (2,0), (2,7) ends as (2,7), (2,0),
    // (1,5).
    ObjectArray* list = M::s_mapMarkers;
    for (int32_t i = 0; i < M::MARKER_ROWS; ++i) {
        for (int32_t j = i + 1; j < M::MARKER_ROWS; ++j) {
            IntArray* a = M::marker(i);
            IntArray* b = M::marker(j);
            if (a == nullptr || b == nullptr || a->data()[M::KIND] == M::FREE || b->data()[M::KIND] == M::FREE) continue;
            const int32_t* x = a->data();
            const int32_t* y = b->data();
            if (x[M::LOCATION] < y[M::LOCATION] || (x[M::LOCATION] == y[M::LOCATION] && x[M::SORT_KEY] < y[M::SORT_KEY])) {
                list->data()[i] = b;
                list->data()[j] = a;
            }
        }
    }
}

// Turns a map point into the view origin that centres it: the root at (200, 1) is stored as (25,
// -169). A row of -1 is ignored, so callers can pass the result of findMapMarker unchecked.
void storePlace(int32_t r, int64_t mapX, int64_t mapY) {
    if (IntArray* row = M::marker(r)) {
        row->data()[M::VIEW_X] = int32_t(mapX - M::CENTRE_DX);
        row->data()[M::VIEW_Y] = int32_t(mapY - M::CENTRE_DY);
    }
}

// The rows the polyline of one location places.
void placeLocation(int32_t i, ASprite* map) {
    // Walks the polyline twice: once for its total length, to which leg distances are scaled, and
    // once to find the segment each marker falls in. Without a polyline nothing of this location
    // is placed, its PLACE marker included.
    IntArray* row = M::mapRow(i);
    if (row == nullptr || row->data()[M::POLYLINE_FRAME] == -1) return;
    const int32_t frame = row->data()[M::POLYLINE_FRAME];
    const int32_t ax = row->data()[M::ANCHOR_X], ay = row->data()[M::ANCHOR_Y];
    const int32_t n = map->getFrameModuleCount(frame);
    // The frame's module offsets are the polyline's points, relative to the location's anchor.
    auto px = [&](int32_t k) { return ax + map->getFModuleX(frame, k); };
    auto py = [&](int32_t k) { return ay + map->getFModuleY(frame, k); };
    int64_t total = 0;
    for (int32_t k = 1; k < n; ++k) total += M::segmentLength(px(k) - px(k - 1), py(k) - py(k - 1));
    const int32_t length = int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    const int32_t legLength = M::legWord(i, M::LEG_LENGTH, 0);
    const bool current = i == currentLocation();
    const int32_t entries = M::entryCount(i);

    // A point a (8.8 along the polyline) within segment k (from acc) is
    // placed on it, axis by axis, truncating.
    int64_t acc = 0;
    for (int32_t k = 1; k < n; ++k) {
        const int32_t s = M::segmentLength(px(k) - px(k - 1), py(k) - py(k - 1));
        if (s == 0) continue;  // nothing to place along, nor to divide by
        // The length along the segment is turned into a share of each axis. For a segment of (-30,
        // 40), 50 px or 12800 in 8.8, a point 1000 along moves by -2 in x and 3 in y. Both ends
        // are included, so a point on a shared corner is stored twice with the same result. A
        // length before the first or past the last segment matches none, and the row stays as it
        // was.
        auto placeAt = [&](int32_t r, int32_t a) {
            if (r < 0 || a < acc || a > acc + s) return;
            const int64_t along = a - acc;
            storePlace(r, px(k - 1) + along * (px(k) - px(k - 1)) / s, py(k - 1) + along * (py(k) - py(k - 1)) / s);
        };
        for (int32_t e = 0; e < entries; ++e) {
            if (!isAhead(i, e)) continue;
            // The entry's position is in leg units and has to be scaled to this polyline before it
            // can be compared with acc.
            const int32_t a = M::arcLength(M::entryWord(i, e, M::ENTRY_POSITION, 0), length, legLength);
            placeAt(M::findMapMarker(M::LEG_ENTRY, i, e), a);
        }
        if (current) placeAt(M::findMapMarker(M::POSITION, 0, 0), M::arcLength(distanceDone(), length, legLength));
        acc += s;
    }
    // Only the sibling that owns the group's marker finds a row here; for the others the search
    // gives -1 and nothing is stored.
    if (n > 0 && row->data()[M::PLACED] != -1) storePlace(M::findMapMarker(M::PLACE, i, 0), ax, ay);
}

}  // namespace

// ---- route data ------------------------------------------------------------------

int32_t RouteMapMarkers::locationCount() {
    ObjectArray* legs = G::s_legs;
    return filled(legs) ? std::min(legs->m_length, G::LOCATION_COUNT) : 0;
}

int32_t RouteMapMarkers::legWord(int32_t location, int32_t w, int32_t absent) {
    // Asking for w + 1 words makes a row too short for word w count as absent. A negative w would
    // pass that length test, hence the separate check before the read.
    ShortArray* row = rowOf<ShortArray>(G::s_legs, location, ClassId::ShortArray, w + 1);
    return row != nullptr && w >= 0 ? row->data()[w] : absent;
}

IntArray* RouteMapMarkers::mapRow(int32_t location) {
    return rowOf<IntArray>(G::s_mapMarkerTable, location, ClassId::IntArray, MAP_ROW_WORDS);
}

int32_t RouteMapMarkers::entryCount(int32_t location) {
    ObjectArray* group = entryGroup(location);
    return group != nullptr ? group->m_length : 0;
}

int32_t RouteMapMarkers::entryWord(int32_t location, int32_t entry, int32_t w, int32_t absent) {
    ShortArray* e = rowOf<ShortArray>(entryGroup(location), entry, ClassId::ShortArray, w + 1);
    return e != nullptr && w >= 0 ? e->data()[w] : absent;
}

IntArray* RouteMapMarkers::marker(int32_t r) {
    return rowOf<IntArray>(s_mapMarkers, r, ClassId::IntArray, MARKER_WORDS);
}

// ---- anchors -----------------------------------------------------------------------

int32_t RouteMapMarkers::findParentLocation(int32_t location) {
    // The search runs forward from the location itself, so the parent it finds has the same or a
    // higher index. The anchor loop depends on this when it goes from the last location down.
    const int32_t parent = legWord(location, LEG_PARENT);
    const int32_t n = locationCount();
    for (int32_t j = std::max(location, 0); j < n; ++j)
        if (legWord(j, LEG_KEY) == parent) return j;
    return -1;
}

void RouteMapMarkers::fillUnplacedLocations() {
    for (int32_t i = locationCount() - 1; i >= 0; --i) {
        IntArray* row = mapRow(i);
        // Both coordinates at 0 mean "not placed yet", so (0, 0) cannot serve as a real anchor.
        if (row == nullptr || row->data()[ANCHOR_X] != 0 || row->data()[ANCHOR_Y] != 0) continue;
        const int32_t parent = legWord(i, LEG_PARENT);
        int32_t k = 0;
        // Stops at the first lower row that qualifies. If rows 0 to 2 are placed under other
        // parents and row 3 is a sibling at (240, 60), location 5 takes (240, 60). When none
        // qualifies, k ends at i and the copy changes nothing.
        for (; k < i; ++k) {
            IntArray* other = mapRow(k);
            if (legWord(k, LEG_PARENT) == parent || other == nullptr || other->data()[ANCHOR_X] == 0 ||
                other->data()[ANCHOR_Y] == 0)
                break;
        }
        if (IntArray* from = mapRow(k)) {
            row->data()[ANCHOR_X] = from->data()[ANCHOR_X];
            row->data()[ANCHOR_Y] = from->data()[ANCHOR_Y];
        }
    }
}

void RouteMapMarkers::computeAnchors() {
    ASprite* map = G::spriteAt(SLOT_MAP);
    const int32_t n = locationCount();
    // A pass places every location whose parent is placed; a parent that is
    // missing or listed before its child makes a root. However the data
    // chains them, the passes end.
    for (int32_t pass = 0; pass < std::max(n, 1); ++pass) {
        bool deferred = false;
        // Going down from the last location handles a parent before its children, so a whole chain
        // can be placed within one pass. Anchors are assigned, not added to, so a repeated pass
        // does not shift a location already placed.
        for (int32_t i = n - 1; i >= 0; --i) {
            IntArray* row = mapRow(i);
            if (row == nullptr) continue;
            int32_t* w = row->data();
            // The -1 of a root, or of a failed search, gives a null parent row below, and the
            // location goes to the fixed root place.
            const int32_t j = legWord(i, LEG_PARENT) == ROOT_KEY ? -1 : findParentLocation(i);
            IntArray* parentRow = mapRow(j);
            if (parentRow == nullptr) {
                w[ANCHOR_X] = ROOT_X;
                w[ANCHOR_Y] = ROOT_Y;
                continue;
            }
            const int32_t* p = parentRow->data();
            // Working from an unplaced parent would give the child a false place, so it waits for
            // another pass.
            if (p[ANCHOR_X] == 0 && p[ANCHOR_Y] == 0) {
                deferred = true;
                continue;
            }
            const int32_t frame = p[POLYLINE_FRAME];
            const bool line = map != nullptr && frame != -1;
            // The child lies on the first point of its parent's polyline: a parent at (200, 1)
            // whose first point is (-40, 25) puts it at (160, 26). Without the sprite or a
            // polyline the child shares its parent's place.
            w[ANCHOR_X] = p[ANCHOR_X] + (line ? map->getFModuleX(frame, 0) : 0);
            w[ANCHOR_Y] = p[ANCHOR_Y] + (line ? map->getFModuleY(frame, 0) : 0);
        }
        fillUnplacedLocations();
        if (!deferred) return;
    }
    DebugPrintf("cGame.createJournalMapPlayers: some locations never reach a placed parent; they keep the places they have");
}

// ---- the marker list ---------------------------------------------------------------

void RouteMapMarkers::buildMapMarkers() {
    MarkerList list;
    const int32_t n = locationCount();
    for (int32_t l = 0; l < n; ++l) {
        for (int32_t e = 0; e < entryCount(l); ++e)
            if (isAhead(l, e)) list.add(LEG_ENTRY, l, e, entryWord(l, e, ENTRY_POSITION, 0));
        if (!hasPlaceOfGroup(legWord(l, LEG_PARENT))) list.add(PLACE, l, 0, legWord(l, LEG_LENGTH, 0));
    }
    list.add(POSITION, currentLocation(), 0, distanceDone());
    sortMarkers();
    placeMapMarkers();
    s_mapCursor = findMapMarker(POSITION, 0, 0);
    if (IntArray* row = marker(s_mapCursor)) {
        s_mapViewX = row->data()[VIEW_X];
        s_mapViewY = row->data()[VIEW_Y];
    }
}

void RouteMapMarkers::placeMapMarkers() {
    ASprite* map = G::spriteAt(SLOT_MAP);
    if (map == nullptr) return;
    for (int32_t i = locationCount() - 1; i >= 0; --i) placeLocation(i, map);
}

int32_t RouteMapMarkers::segmentLength(int32_t dx, int32_t dy) {
    // The square is formed in 64 bits and scaled to 8.8 before the root is taken. It reaches the
    // int limit at a length of about 2896 px, and longer segments all count as that long.
    const int64_t square = (int64_t(dx) * dx + int64_t(dy) * dy) * 256;
    return G::sqrt(int32_t(std::min<int64_t>(square, std::numeric_limits<int32_t>::max())));
}

int32_t RouteMapMarkers::arcLength(int32_t d, int32_t length, int32_t legLength) {
    if (legLength == 0) return 0;
    // Scales leg units to polyline length: 25 of 100 units on a polyline of 12800 gives 3200, a
    // quarter of the way. The product needs 64 bits, and the result is clamped rather than
    // wrapped. An absent leg length is passed in as 0 and returns above, before the division.
    const int64_t a = int64_t(d) * length / legLength;
    return int32_t(std::clamp<int64_t>(a, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t RouteMapMarkers::findMapMarker(int32_t kind, int32_t location, int32_t entry) {
    for (int32_t r = 0; r < MARKER_ROWS; ++r) {
        IntArray* row = marker(r);
        if (row == nullptr) continue;
        const int32_t* w = row->data();
        if (w[KIND] != kind) continue;
        // There is one party marker, so location and entry are not compared for it; for a place
        // the entry is ignored.
        if (kind == POSITION) return r;
        if (kind == PLACE && w[LOCATION] == location) return r;
        if (kind == LEG_ENTRY && w[LOCATION] == location && w[ENTRY] == entry) return r;
    }
    return -1;
}

// ---- the view ------------------------------------------------------------------------

void RouteMapMarkers::layoutMapMarkers() {
    // Every player goes back to (0, 0), outside the parchment window, before any is handed out.
    // Otherwise a player that gets no marker this time would stay at its former place.
    for (ObjectArray* players : {s_mapLocationPlayers, s_mapEntryPlayers})
        for (int32_t i = 0; filled(players) && i < players->m_length; ++i) placePlayer(playerIn(players, i), 0, 0);
    placePlayer(s_mapPositionPlayer, 0, 0);

    const int32_t drop = Journal::s_journalMapMode == Journal::MODE_PICK ? PICK_MODE_DROP : 0;
    const int32_t currentGroup = legWord(currentLocation(), LEG_PARENT);
    int32_t places = 0, entries = 0;
    for (int32_t r = 0; r < MARKER_ROWS; ++r) {
        IntArray* row = marker(r);
        if (row == nullptr || row->data()[KIND] == FREE) continue;
        const int32_t* w = row->data();
        // Both values are view origins, so their difference is the marker's distance from the
        // window's centre: a marker at 300 with the view at 250 is drawn at x 325 + 50 = 375.
        // Markers more than half the window's width (175) away take no player; the vertical
        // distance is not tested here.
        const int32_t dx = w[VIEW_X] - s_mapViewX;
        const int32_t dy = w[VIEW_Y] + drop - s_mapViewY;
        if (dx < -CENTRE_DX || dx > CENTRE_DX) continue;
        const int32_t x = dx + WINDOW_CENTRE_X;
        int32_t y = dy + WINDOW_CENTRE_Y;
        const bool selected = r == s_mapCursor;
        const int32_t l = w[LOCATION];
        switch (w[KIND]) {
            case LEG_ENTRY: {
                if (entries >= ENTRY_PLAYERS) {
                    if (!RouteMap_statics.s_entriesCutLogged) {
                        RouteMap_statics.s_entriesCutLogged = true;
                        DebugPrintf("cGame.layoutMapMarkers: more than %d leg entries in view; the rest are not drawn",
                                    int(ENTRY_PLAYERS));
                    }
                    // Leaves the switch, not the loop, so places and the party's marker in later
                    // rows are still laid out.
                    break;
                }
                // Players are handed out in row order, not bound to a row, so the same marker can
                // get another player when the view moves.
                TNLibPlayer* p = playerIn(s_mapEntryPlayers, entries++);
                if (p == nullptr) break;
                p->setAnim(ANIM_ENTRY + (selected ? 1 : 0), -1);
                const int32_t type = findActorType(entryWord(l, w[ENTRY], ENTRY_ACTOR));
                // A known actor type replaces the general entry animation, for a selected entry as
                // well.
                if (type != -1) p->setAnim(type, -1);
                const int32_t lift = entryWord(l, w[ENTRY], ENTRY_LIFT);
                const int32_t low = entryWord(l, w[ENTRY], ENTRY_LIFT_LOW, 0);
                const int32_t high = entryWord(l, w[ENTRY], ENTRY_LIFT_HIGH, 0);
                if (lift != -1 && (lift < low || lift > high)) {
                    // The marker is shifted by 5 px for each step the lift lies outside its range.
                    // With a range of 10 to 20, a lift of 26 moves it up 30 px and a lift of 4
                    // moves it down 30 px.
                    y += ((lift < low ? low : high) - lift) * 5;
                    p->update(G::s_frameTime);
                }
                placePlayer(p, x, y);
                break;
            }
            case PLACE: {
                // Past the last player this gives null and the marker is left out.
                TNLibPlayer* p = playerIn(s_mapLocationPlayers, places++);
                if (p == nullptr) break;
                const bool group = legWord(l, LEG_PARENT) == currentGroup;
                p->setAnim((group ? ANIM_PLACE_CURRENT : ANIM_PLACE) + (selected ? 1 : 0), -1);
                placePlayer(p, x, y);
                break;
            }
            case POSITION:
                if (s_mapPositionPlayer == nullptr) break;
                s_mapPositionPlayer->setAnim(ANIM_POSITION + (selected ? 1 : 0), -1);
                placePlayer(s_mapPositionPlayer, x, y);
                break;
            default:
                break;
        }
    }
    if (TNLibPlayer* cursor = hudPlayer(CURSOR_PLAYER)) cursor->setAnim(s_mapCursor == -1 ? ANIM_CURSOR_NONE : ANIM_CURSOR, -1);
}

void RouteMapMarkers::snapMapCursor() {
    int32_t best = -1, bestDx = 0, bestDy = 0;
    for (int32_t r = 0; r < MARKER_ROWS; ++r) {
        IntArray* row = marker(r);
        if (row == nullptr || row->data()[KIND] == FREE) continue;
        const int32_t dx = std::abs(row->data()[VIEW_X] - s_mapViewX);
        const int32_t dy = std::abs(row->data()[VIEW_Y] - s_mapViewY);
        // The reach is a square, not a circle: a marker 59 px away on both axes still qualifies,
        // one 60 px away on either does not.
        if (dx >= SNAP_DISTANCE || dy >= SNAP_DISTANCE) continue;
        // The best so far stays only when it is as close on both axes.
        if (best == -1 || dx < bestDx || dy < bestDy) {
            // Being closer on one axis is enough to take over: a row at distances (30, 35)
            // replaces a best of (10, 40). The outcome can therefore depend on the row order.
            best = r;
            bestDx = dx;
            bestDy = dy;
        }
    }
    // With no marker in reach the cursor becomes -1 and the view stays where the player left it.
    s_mapCursor = best;
    if (IntArray* row = marker(best)) {
        // The old origin has to be saved before the view is overwritten; isCursorNearSnapPoint
        // measures from it.
        s_mapSnapFromX = s_mapViewX;
        s_mapSnapFromY = s_mapViewY;
        s_mapViewX = row->data()[VIEW_X];
        s_mapViewY = row->data()[VIEW_Y];
    }
}

bool RouteMapMarkers::isCursorNearSnapPoint() {
    // (0, 0) means no snap has happened yet: the party's marker stands for it.
    if (s_mapSnapFromX == 0 && s_mapSnapFromY == 0) {
        if (IntArray* party = marker(findMapMarker(POSITION, 0, 0))) {
            s_mapSnapFromX = party->data()[VIEW_X];
            s_mapSnapFromY = party->data()[VIEW_Y];
        }
    }
    // Without a selected marker the answer is false. Otherwise the selected marker is compared
    // with the point the last snap started from, not with the present view, which the snap has
    // already moved onto the marker.
    IntArray* row = marker(s_mapCursor);
    return row != nullptr && std::abs(row->data()[VIEW_X] - s_mapSnapFromX) < SNAP_DISTANCE &&
           std::abs(row->data()[VIEW_Y] - s_mapSnapFromY) < SNAP_DISTANCE;
}

// ---- texts -------------------------------------------------------------------------

int32_t RouteMapMarkers::findActorType(int32_t key) {
    ObjectArray* kinds = G::s_actorKinds;
    for (int32_t i = 0; filled(kinds) && i < kinds->m_length; ++i) {
        // A row holds the key and then the type; rows of another class or with fewer than two
        // words are passed over.
        IntArray* row = rowOf<IntArray>(kinds, i, ClassId::IntArray, 2);
        if (row != nullptr && row->data()[0] == key) return row->data()[1];
    }
    return -1;
}

String* RouteMapMarkers::getLocationText(int32_t id, int32_t column) {
    ObjectArray* texts = G::s_locationTexts;
    for (int32_t i = 0; filled(texts) && i < texts->m_length; ++i) {
        ShortArray* row = rowOf<ShortArray>(texts, i, ClassId::ShortArray, 1);
        if (row == nullptr || row->data()[0] != id) continue;
        // The first row with the id decides, even when it lacks the column. Column 0 is refused
        // because it holds the id, not a text.
        return column > 0 && column < row->m_length ? text(row->data()[column]) : empty();
    }
    return empty();
}

String* RouteMapMarkers::markerText(int32_t r, int32_t column) {
    IntArray* row = marker(r);
    if (row == nullptr) return empty();
    const int32_t* w = row->data();
    switch (w[KIND]) {
        case LEG_ENTRY:
            return getLocationText(entryWord(w[LOCATION], w[ENTRY], ENTRY_ACTOR), column);
        case PLACE:
            // The column doubles as the word index of the leg row: 1 is LEG_NAME and 2 is
            // LEG_DETAIL, so those words must keep their positions.
            return text(legWord(w[LOCATION], column));
        case POSITION:
            // Column 1 gives the name; any other column gives the detail text.
            return join(getStringConstant(column == 1 ? STR_POSITION_NAME : STR_POSITION_DETAIL), nullptr);
        default:
            return empty();
    }
}
