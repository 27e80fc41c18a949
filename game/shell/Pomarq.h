// The promotion module's share that the shell needs: the pointer fields the
// canvas's pointer handlers write under the input lock, availability and the
// visited flag, and the calls the main menu, the menu list and the pen make.
// The module itself lives in game/online and sets the hooks
// (registerPromotion); without it there is no promotion: the calls answer
// 0 and draw nothing.
#pragma once

#include <cstdint>

class Object;
class javax_microedition_lcdui_Displayable;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class javax_microedition_midlet_MIDlet;

struct PomarqStatics {
    int32_t s_action;          // pending action
    bool s_pointerAction;      // the next action comes from the pointer
    int32_t s_pointerHover;    // action under the pressed pointer, 0 none
    int32_t s_pressedItem;     // entry remembered at the press in list layout
    bool s_listLayout;
    int32_t s_currentItem;
    bool s_isAvailable;        // promotion data loaded with an entry to show
    bool s_wasVisited;         // the promotion page has been opened
};
extern PomarqStatics Pomarq_statics;

class Pomarq {
public:
    // Action code of the promotion page under the point (21 up, 32 down,
    // 23 left, 24 right, 25 select, 26 back, 27 select by tapping the item),
    // 0 for none; 0 while no hit test is set.
    static int32_t hitTest(int32_t x, int32_t y);
    static inline int32_t (*s_hitTestHook)(int32_t x, int32_t y) = nullptr;
    // Entries marked new; 0 while the promotion module has set no count.
    static int32_t countNewEntries();
    static inline int32_t (*s_countNewEntriesHook)() = nullptr;
    // While the promotion is available and was not visited: draws the badge
    // blinking (about 800 ms shown, 800 ms hidden) and answers 1; else draws
    // nothing and answers 0.
    static int32_t drawNewBadge(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* badge,
                                int32_t x, int32_t y, int32_t anchor);
    static inline bool (*s_drawNewBadgeHook)(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* badge,
                                             int32_t x, int32_t y, int32_t anchor) = nullptr;
    // Sets the module up for drawing at that size; the first call with a
    // display also loads the promotion's items and links.
    static void initialize(javax_microedition_midlet_MIDlet* midlet, javax_microedition_lcdui_Displayable* display,
                           int32_t width, int32_t height, Object* owner);
    static inline void (*s_initializeHook)(javax_microedition_midlet_MIDlet* midlet,
                                           javax_microedition_lcdui_Displayable* display, int32_t width,
                                           int32_t height, Object* owner) = nullptr;

    static inline int32_t& s_action = Pomarq_statics.s_action;
    static inline bool& s_pointerAction = Pomarq_statics.s_pointerAction;
    static inline int32_t& s_pointerHover = Pomarq_statics.s_pointerHover;
    static inline int32_t& s_pressedItem = Pomarq_statics.s_pressedItem;
    static inline bool& s_listLayout = Pomarq_statics.s_listLayout;
    static inline int32_t& s_currentItem = Pomarq_statics.s_currentItem;
    static inline bool& s_isAvailable = Pomarq_statics.s_isAvailable;
    static inline bool& s_wasVisited = Pomarq_statics.s_wasVisited;
};
