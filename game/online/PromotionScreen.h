// The promotion screen (ScreenType::PROMOTION): hosts the promotion module
// in the screen framework. The main menu's promotion item opens it; it
// turns released keys into the module's actions and goes back to the main
// menu through the loading screen once the module is done. Game thread only.
#pragma once

#include <cstdint>

// Registers the promotion screen and sets the shell's promotion hooks (the
// main menu's set-up, the list's badge, the pen's hit test, the count of
// items). The program calls it before the host runs.
void registerPromotion();

class PromotionScreen {
public:
    static constexpr int32_t LOADING_LABEL = 217;  // string-pool entry
    static constexpr int32_t LANGUAGE = 0;         // the data's first language

    // The handler (the ring index of the message).
    static void handlePromotionScreen(int32_t msg);
    // The module's action for a released game key, 0 for none.
    static int32_t actionOfKey(int32_t key);
};
