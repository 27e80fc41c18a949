// The marker model of the journal's route map: where every route location
// lies on the map, the markers of the map (a location marker per group of
// sibling locations, one per leg entry still ahead that is shown on the map,
// one for the party), their places along the legs' polylines, the marker
// players laid out for the current view, the cursor snapping to the nearest
// marker and the texts of a marker. The route-map page (RouteMap.h) drives
// it. Game thread only.
//
// Map coordinates: the route's root location (parent key 23) is at
// (200, 1); every other location lies at its parent's place plus the first
// point of the parent's polyline frame (sprite 53), so a leg's polyline runs
// from the location before it to the location it ends at. A marker keeps
// its map place less (175, 170): the view origin that centres it in the
// parchment window.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class String;
class TNLibPlayer;

struct RouteMapStatics {
    ObjectArray* s_mapMarkers;          // int[100][6]: kind, location, entry, sort key, view x, view y
    int32_t s_mapCursor;                // the selected row, -1 none
    int32_t s_mapViewX;                 // the map point at the window's top-left corner
    int32_t s_mapViewY;
    int32_t s_mapSnapFromX;             // the view origin before the last snap; (0, 0) unset
    int32_t s_mapSnapFromY;
    ObjectArray* s_mapLocationPlayers;  // TNLibPlayer[44]
    ObjectArray* s_mapEntryPlayers;     // TNLibPlayer[20]
    TNLibPlayer* s_mapPositionPlayer;
    ShortArray* s_mapStripTops;         // top y of each strip piece's frame
    bool s_markersCutLogged;            // a list or layout that did not fit was logged
    bool s_entriesCutLogged;
};
extern RouteMapStatics RouteMap_statics;

class RouteMapMarkers {
public:
    static constexpr int32_t MARKER_ROWS = 100;
    static constexpr int32_t MARKER_WORDS = 6;
    // Words of a marker row.
    static constexpr int32_t KIND = 0;
    static constexpr int32_t LOCATION = 1;
    static constexpr int32_t ENTRY = 2;
    static constexpr int32_t SORT_KEY = 3;
    static constexpr int32_t VIEW_X = 4;
    static constexpr int32_t VIEW_Y = 5;
    // Kinds.
    static constexpr int32_t FREE = -1;
    static constexpr int32_t LEG_ENTRY = 0;
    static constexpr int32_t PLACE = 1;
    static constexpr int32_t POSITION = 2;

    // Words of a location's route-map row (cGame::s_mapMarkerTable).
    static constexpr int32_t ANCHOR_X = 0;
    static constexpr int32_t ANCHOR_Y = 1;
    static constexpr int32_t PLACED = 2;          // -1: no location marker place
    static constexpr int32_t POLYLINE_FRAME = 3;  // sprite 53; -1: no polyline
    static constexpr int32_t LIST_FRAME = 4;      // sprite 116, the list of map mode 1
    static constexpr int32_t MAP_ROW_WORDS = 5;
    // Words of a leg row (cGame::s_legs) and of a leg entry.
    static constexpr int32_t LEG_LENGTH = 0;
    static constexpr int32_t LEG_NAME = 1;
    static constexpr int32_t LEG_DETAIL = 2;
    static constexpr int32_t LEG_KEY = 4;
    static constexpr int32_t LEG_PARENT = 5;
    static constexpr int32_t ENTRY_POSITION = 0;
    static constexpr int32_t ENTRY_ON_MAP = 2;
    static constexpr int32_t ENTRY_ACTOR = 3;
    static constexpr int32_t ENTRY_LIFT = 4;      // -1 or compared with the range in words 5 and 6
    static constexpr int32_t ENTRY_LIFT_LOW = 5;
    static constexpr int32_t ENTRY_LIFT_HIGH = 6;

    static constexpr int32_t ROOT_KEY = 23;
    static constexpr int32_t ROOT_X = 200;
    static constexpr int32_t ROOT_Y = 1;
    static constexpr int32_t CENTRE_DX = 175;     // a marker's map place less these is its view origin
    static constexpr int32_t CENTRE_DY = 170;
    static constexpr int32_t SNAP_DISTANCE = 60;
    static constexpr int32_t PICK_MODE_DROP = 60; // map mode 1 draws the map this much lower
    static constexpr int32_t LOCATION_PLAYERS = 44;
    static constexpr int32_t ENTRY_PLAYERS = 20;
    static constexpr int32_t SLOT_MAP = 53;       // the map's strip, polylines and markers
    static constexpr int32_t WINDOW_CENTRE_X = 325;
    static constexpr int32_t WINDOW_CENTRE_Y = 240;

    // Marker player animations (sprite 53) and the cursor's (interface sprite).
    static constexpr int32_t ANIM_POSITION = 0;         // + 1 selected
    static constexpr int32_t ANIM_PLACE = 2;            // + 1 selected
    static constexpr int32_t ANIM_PLACE_CURRENT = 4;    // the current location's group; + 1 selected
    static constexpr int32_t ANIM_ENTRY = 14;           // + 1 selected
    static constexpr int32_t ANIM_CURSOR_NONE = 148;
    static constexpr int32_t ANIM_CURSOR = 78;
    static constexpr int32_t CURSOR_PLAYER = 39;        // of the HUD players

    static constexpr int32_t STR_POSITION_NAME = 205;
    static constexpr int32_t STR_POSITION_DETAIL = 206;

    // The number of route locations the map knows: the leg table's rows (at
    // most 44).
    static int32_t locationCount();
    // Word w of a location's leg row, of its route-map row, of entry e of
    // its entry group; `absent` without one.
    static int32_t legWord(int32_t location, int32_t w, int32_t absent = -1);
    static IntArray* mapRow(int32_t location);
    static int32_t entryCount(int32_t location);
    static int32_t entryWord(int32_t location, int32_t entry, int32_t w, int32_t absent = -1);
    // The marker row r (int[6]), or null.
    static IntArray* marker(int32_t r);

    // Anchors of every location, repeated passes that defer a location
    // whose parent is not placed yet; at most as many passes as locations.
    static void computeAnchors();
    // A location whose anchor is still (0, 0) takes that of the first row
    // with its parent key (or the first unplaced row, or itself).
    static void fillUnplacedLocations();
    // The first location at or after this one whose key is this one's
    // parent key; -1 when none.
    static int32_t findParentLocation(int32_t location);
    // The marker list built, sorted and placed; the cursor on the party and
    // the view centred on it. The list must exist (createJournalMapPlayers).
    static void buildMapMarkers();
    static void placeMapMarkers();
    // The marker players placed and animated for the view and the cursor.
    static void layoutMapMarkers();
    static void snapMapCursor();
    static bool isCursorNearSnapPoint();
    // The first row of the kind for the location (and entry); -1 when none.
    static int32_t findMapMarker(int32_t kind, int32_t location, int32_t entry);
    static int32_t findActorType(int32_t key);
    // Column c of the location-text row with the id; the empty text without one.
    static String* getLocationText(int32_t id, int32_t column);
    // The marker's text of column 1 (name) or 2 (detail); never null.
    static String* markerText(int32_t row, int32_t column);

    // The arc length (8.8) of d units along a leg of legLength units whose
    // polyline is `length` (8.8) long; 0 (the leg's start) for a leg of
    // length 0.
    static int32_t arcLength(int32_t d, int32_t length, int32_t legLength);
    // The 8.8 length of the segment (dx, dy); a square past the int's range
    // counts as its largest value.
    static int32_t segmentLength(int32_t dx, int32_t dy);

    static inline ObjectArray*& s_mapMarkers = RouteMap_statics.s_mapMarkers;
    static inline int32_t& s_mapCursor = RouteMap_statics.s_mapCursor;
    static inline int32_t& s_mapViewX = RouteMap_statics.s_mapViewX;
    static inline int32_t& s_mapViewY = RouteMap_statics.s_mapViewY;
    static inline int32_t& s_mapSnapFromX = RouteMap_statics.s_mapSnapFromX;
    static inline int32_t& s_mapSnapFromY = RouteMap_statics.s_mapSnapFromY;
    static inline ObjectArray*& s_mapLocationPlayers = RouteMap_statics.s_mapLocationPlayers;
    static inline ObjectArray*& s_mapEntryPlayers = RouteMap_statics.s_mapEntryPlayers;
    static inline TNLibPlayer*& s_mapPositionPlayer = RouteMap_statics.s_mapPositionPlayer;
    static inline ShortArray*& s_mapStripTops = RouteMap_statics.s_mapStripTops;
};
