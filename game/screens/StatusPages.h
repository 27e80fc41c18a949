// The status pages (ScreenType::STATUS_PAGES), pushed by the main menu and
// the pause menu: ten pages that explain the travel view's status panel,
// each a text over a picture of the panel with a pointer bobbing at the part
// it explains. LEFT / RIGHT or the arrows' zones (list B ids 3 and 4) turn
// the page, stopping at the ends; the right soft key closes the screen.
// Screen.widget is the text box of the page. Game thread only.
#pragma once

#include <cstdint>

class TNLibPlayer;

struct StatusPagesStatics {
    int32_t s_statusPage;                // 0 .. PAGES - 1
    TNLibPlayer* s_statusPagesCursor;    // the pointer (interface sprite, animation POINTER_ANIM)
};
extern StatusPagesStatics StatusPages_statics;

class StatusPages {
public:
    static void handleStatusPagesScreen(int32_t msg);

    static constexpr int32_t PAGES = 10;
    static constexpr int32_t TEXT_FIRST_PAGE = 2226;
    static constexpr int32_t POINTER_ANIM = 78;
    static constexpr int32_t TEXT_WIDTH = 450;
    // Where the pointer stands on a page.
    struct Spot {
        int32_t x;
        int32_t y;
    };
    static Spot pointerSpot(int32_t page);

    static inline int32_t& s_statusPage = StatusPages_statics.s_statusPage;
    static inline TNLibPlayer*& s_statusPagesCursor = StatusPages_statics.s_statusPagesCursor;
};
