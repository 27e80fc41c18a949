// The promotion module's calls from the shell, answered by the module's
// hooks when the program has one.
#include "game/shell/Pomarq.h"

int32_t Pomarq::drawNewBadge(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* badge,
                             int32_t x, int32_t y, int32_t anchor) {
    return s_drawNewBadgeHook != nullptr && s_drawNewBadgeHook(g, badge, x, y, anchor) ? 1 : 0;
}

void Pomarq::initialize(javax_microedition_midlet_MIDlet* midlet, javax_microedition_lcdui_Displayable* display,
                        int32_t width, int32_t height, Object* owner) {
    if (s_initializeHook != nullptr) s_initializeHook(midlet, display, width, height, owner);
}

int32_t Pomarq::countNewEntries() { return s_countNewEntriesHook != nullptr ? s_countNewEntriesHook() : 0; }
