// Page 0 of the journal, the route map: a strip of map pieces (sprite 53)
// inside the parchment window (150, 70, 350 x 340), the legs drawn over it
// in their colours and the markers of RouteMapMarkers. In map mode 0 the
// player pans with the direction keys or the pen (20 px a frame), the view
// snaps to the nearest marker when the movement stops, the marker's name
// shows below the map and fire opens its detail. In map mode 1 the map
// stays still, 60 px lower, and the player picks a place of the list
// (up / down, fire); the right soft key leaves without a pick. Game thread
// only.
#pragma once

#include <cstdint>

class RouteMap {
public:
    // The page's create, first step: the marker players, an empty marker
    // list, the anchors, the strip's tops and the cursor player.
    static void createJournalMapPlayers();
    // Both text boxes' first texts and the mode's set-up, once the markers
    // are built and laid out; false when a slot the page needs is not free.
    static bool setUpMode(int32_t slot);
    static void updateJournalMap(int32_t msg);
    static void paintJournalMap(int32_t msg);
    // Everything the page made, released (the journal's DESTROY).
    static void releaseMapPage(int32_t slot);

    // One route segment, width x width one-pixel lines, in its leg's colour.
    static void drawRouteSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t location,
                                 int32_t forceVisited);
    // The colour of a leg's segments; -1: not drawn.
    static int32_t legColour(int32_t location, int32_t forceVisited);
    // The window filled and the strip drawn; the clip stays on the window.
    static void drawMapPanel();
    // While the clock's bit 9 is set, the list's selected place (sprite
    // 116, its location's list frame) at the menu widget's place moved by
    // (dx, dy).
    static void drawBlinkingEntries(int32_t menu, int32_t dx, int32_t dy);
    // The horizontal pan's last view x: pieces x 400 - 401 (0 without two
    // pieces); and the top of the strip at a view x of 0 to that.
    static int32_t panLimit();
    static int32_t stripTop(int32_t viewX);

    static constexpr int32_t WINDOW_X = 150;
    static constexpr int32_t WINDOW_Y = 70;
    static constexpr int32_t WINDOW_W = 350;
    static constexpr int32_t WINDOW_H = 340;
    static constexpr int32_t WINDOW_COLOUR = 0xF9E6AC;
    static constexpr int32_t PIECE_WIDTH = 400;
    static constexpr int32_t PAN_STEP = 20;
    static constexpr int32_t PEN_LIMIT_X = 500;   // the pen pans only left of it
    static constexpr int32_t VIEW_SPAN_Y = 460;   // 800 - 340: how far the view y ranges below the strip's top

    // Sprite slots of the window's frame and of the list of map mode 1.
    static constexpr int32_t SLOT_FRAME = 114;
    static constexpr int32_t SLOT_LIST = 116;

    static constexpr int32_t TEXT_TITLE_BROWSE = 9080;
    static constexpr int32_t TEXT_TITLE_PICK = 9079;
    static constexpr int32_t STR_DISTANCE_UNIT = 201;
};
