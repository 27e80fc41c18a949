// Two small drawing routines of the HUD and the screens over it: the
// selected entry of a menu whose list holds interface-sprite frames (the
// travel bar), and a column of line bullets beside a text box (the
// journal). Game thread, inside a paint.
#pragma once

#include <cstdint>

class HudDrawing {
public:
    // The bullet of drawIconRow: frame 26 of sprite slot 39.
    static constexpr int32_t BULLET_SLOT = 39;
    static constexpr int32_t BULLET_FRAME = 26;

    // Interface-sprite frame s_menuItems[list][selected] of the menu widget
    // at the screen's centre (whatever x is) and y, as stored. Nothing
    // without a menu, a selection or the frame.
    static void drawMenuIcons(int32_t menu, int32_t x, int32_t y);
    // A bullet at (x, y), (x, y + pitch), ... for every line start above
    // y + height, pitch being the font's line height plus its spacing;
    // nothing for a pitch of 0 or less or without the font.
    static void drawIconRow(int32_t x, int32_t y, int32_t height, int32_t font);
};
