// The HUD panel table: ten panels that slide between offsets, and the
// change display of the status words. The game screen drives them, the
// screens over it and the scripts slide them, and every painter reads the
// current offsets. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class TNLibPlayer;

struct PanelsStatics {
    ObjectArray* s_panels;  // int[10][4]: offset, target, time left, lock
};
extern PanelsStatics Panels_statics;

class Panels {
public:
    static constexpr int32_t PANEL_COUNT = 10;
    static constexpr int32_t PANEL_WORDS = 4;
    // Words of a panel row.
    static constexpr int32_t OFFSET = 0;
    static constexpr int32_t TARGET = 1;     // of the current or last slide
    static constexpr int32_t TIME_LEFT = 2;  // ms; -1 idle, 0 for the update after arrival
    static constexpr int32_t LOCKED = 3;     // not 0: slides are ignored
    // The usual slide time; the conversation's upper frame takes SHORT_SLIDE_MS.
    static constexpr int32_t SLIDE_MS = 400;
    static constexpr int32_t SHORT_SLIDE_MS = 200;

    // Panels with a meaning of their own, and where they park out of view.
    static constexpr int32_t CONDITION_PANEL = 7;
    static constexpr int32_t CHANCE_PANEL = 8;
    static constexpr int32_t CONDITION_HIDDEN = -100;
    static constexpr int32_t CHANCE_HIDDEN = 100;

    // Rows of the status-change table (cGame::s_statusSnapshot), one per
    // status word 2 to 8.
    static constexpr int32_t SHOWN = 0;     // the value the HUD shows
    static constexpr int32_t CHANGE = 1;    // the game-state value minus SHOWN when recorded
    static constexpr int32_t SHOW_LEFT = 2; // ms the change still shows; 0 or less: none
    static constexpr int32_t DURATION = 3;  // ms of the whole display

    // HUD players (cGame::s_hudPlayers) the change display plays.
    static constexpr int32_t DAY_FLASH_PLAYER = 1;
    static constexpr int32_t STOCK_ICON_PLAYER = 2;
    static constexpr int32_t RESERVE_ICON_PLAYER = 3;
    // Players 4 to 8: the indicators of words 2 to 6 (player w + 2).
    static constexpr int32_t DAY_FLASH_ANIM = 57;

    // A new table: every panel at offset 0, target -1, idle, unlocked.
    static void initPanels();
    // Sends the panel towards target over duration ms. Ignored while it is
    // locked or already sliding to that target; a slide to a new target
    // starts from the current offset.
    static void slidePanel(int32_t panel, int32_t target, int32_t duration);
    // One frame of the panel: it moves linearly to its target and lands
    // there when the slide's time has passed; a panel at its target (or
    // not sliding) becomes idle.
    static void updatePanels(int32_t panel);
    // For status words 2 to 8: records the word's change from the shown
    // value, shown for duration ms; word 2 also hides the day flash until
    // it plays. Other words are ignored.
    static void markStatChange(int32_t word, int32_t duration);
    // Plays out one frame of the change display of status word 2 to 8: the
    // stock and reserve icons, the indicators, the shown value's ramp, the
    // day flash, and panels 7 and 8 for condition and chance. With force 0
    // nothing happens while a script runs.
    static void updateHudStatus(int32_t word, int32_t force);

    // The panel's row, or null when the table or the panel does not exist.
    static IntArray* panel(int32_t panel);
    // The panel's offset, or fallback without the panel.
    static int32_t offset(int32_t panel, int32_t fallback);
    // The status-change row of word 2 to 8, or null.
    static IntArray* statusRow(int32_t word);
    // The share of v (8.8) in a cap of whole units, as a whole percentage
    // 0 to 100; 0 for a cap of 0 or less.
    static int32_t percentOf(int32_t v, int32_t cap);

    static inline ObjectArray*& s_panels = Panels_statics.s_panels;
};
