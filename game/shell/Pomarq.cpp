// The promotion module's "new" badge beside the menus' promotion item.
#include "game/shell/Pomarq.h"

#include "engine/GameEngine.h"
#include "platform/lcdui/Graphics.h"

namespace {
constexpr int64_t kBlinkMs = 800;  // shown, then hidden, this long each
}  // namespace

int32_t Pomarq::drawNewBadge(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* badge,
                             int32_t x, int32_t y, int32_t anchor) {
    if (!s_isAvailable || s_wasVisited) return 0;
    const bool shown = (cGameEngine::s_frameClock / kBlinkMs) % 2 == 0;
    if (shown && g != nullptr && badge != nullptr) g->drawImage(badge, x, y, anchor);
    return 1;
}

int32_t Pomarq::countNewEntries() { return s_countNewEntriesHook != nullptr ? s_countNewEntriesHook() : 0; }
