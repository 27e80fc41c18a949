// The HUD panel table: ten panels that slide between offsets, and the
// change display of the status words. The game screen drives them, the
// screens over it and the scripts slide them, and every painter reads the
// current offsets. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct PanelsStatics {
    ObjectArray* s_panels;  // int[10][4]: offset, target, moving, locked
};
extern PanelsStatics Panels_statics;

class Panels {
public:
    static constexpr int32_t PANEL_COUNT = 10;
    static constexpr int32_t PANEL_WORDS = 4;
    // Words of a panel row.
    static constexpr int32_t OFFSET = 0;
    static constexpr int32_t TARGET = 1;
    static constexpr int32_t MOVING = 2;  // above 0 while sliding
    static constexpr int32_t LOCKED = 3;  // not 0: slides are ignored
    // Slide rate of a moving panel: 170 px (a full panel) in 400 ms.
    static constexpr int32_t PIXELS_PER_SECOND = 425;

    // A new table: every panel at offset 0, target -1, not moving, unlocked.
    static void initPanels();
    // Sends the panel towards target. Ignored while it is locked or already
    // moving to that target; a positive speed starts the slide, any other
    // is stored as it is (the panel then stays).
    static void slidePanel(int32_t panel, int32_t target, int32_t speed);
    // One frame of a moving panel: its offset moves towards the target by
    // the frame time's share of the slide rate and stops there.
    static void updatePanels(int32_t panel);
    // For status words 2 to 8: the word's change since the status snapshot,
    // shown for duration ms; word 2 also restarts HUD player 1.
    static void markStatChange(int32_t word, int32_t duration);
    // The panel's row, or null when the table or the panel does not exist.
    static IntArray* panel(int32_t panel);

    static inline ObjectArray*& s_panels = Panels_statics.s_panels;
};
