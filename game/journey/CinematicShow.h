// The cinematic show: a screen pushed over the game screen that plays the
// location's cinematics 0 to 11 in a shuffled order and then cinematic 23,
// with a short flash between them, and shows a run of text pages in the
// lower of two black bars. Once the last text is reached the left soft key
// closes it; its destroy raises ScriptFlag::SCREEN_CLOSED.
//
// The game screen below keeps playing the cinematic; this screen only
// sequences them. It owns one text-box slot (taken at CREATE into
// Screen::widget, freed at DESTROY). Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct CinematicShowStatics {
    IntArray* s_showOrder;    // int[13]: the cinematics to play, in order
    int32_t s_showNext;       // index of the next entry to start, 0 to 13
    int32_t s_showTextCount;  // texts shown so far; the next is FIRST_TEXT + this
};
extern CinematicShowStatics CinematicShow_statics;

class CinematicShow {
public:
    static constexpr int32_t SHUFFLED = 12;        // cinematics 0 to 11
    static constexpr int32_t CLOSING_CINEMATIC = 23;
    static constexpr int32_t ORDER_LENGTH = SHUFFLED + 1;
    static constexpr int32_t FIRST_TEXT = 2204;
    static constexpr int32_t LAST_TEXT = 2224;
    static constexpr int32_t PAGE_MS = 3000;
    static constexpr int32_t FLASH_MS = 300;
    static constexpr int32_t HIDDEN_TYPE = 22;     // entities hidden before each next cinematic
    static constexpr int32_t TOP_BAR = 80;         // bar heights
    static constexpr int32_t BOTTOM_BAR = 160;

    // The handler of ScreenType::CINEMATIC_SHOW (the ring index of the message).
    static void handleCinematicShow(int32_t msg);
    // A new order: 0 to 11 shuffled with s_random, then 23.
    static void buildOrder();
    // The text id in the box (the last one set).
    static int32_t currentText();

    static inline IntArray*& s_showOrder = CinematicShow_statics.s_showOrder;
    static inline int32_t& s_showNext = CinematicShow_statics.s_showNext;
    static inline int32_t& s_showTextCount = CinematicShow_statics.s_showTextCount;
};
