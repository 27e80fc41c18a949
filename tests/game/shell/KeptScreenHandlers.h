// The screen handler table as it was when this was made, put back when it
// goes: a fixture that holds one leaves the next test the handlers it found,
// whatever its tests registered or cleared.
#pragma once

#include "game/shell/cGame.h"

class KeptScreenHandlers {
public:
    KeptScreenHandlers() {
        for (int32_t t = 0; t < cGame::ScreenType::COUNT; ++t) m_saved[t] = cGame::screenHandler(t);
    }
    ~KeptScreenHandlers() {
        for (int32_t t = 1; t < cGame::ScreenType::COUNT; ++t) cGame::setScreenHandler(t, m_saved[t]);
    }
    KeptScreenHandlers(const KeptScreenHandlers&) = delete;
    KeptScreenHandlers& operator=(const KeptScreenHandlers&) = delete;

private:
    cGame::ScreenHandler m_saved[cGame::ScreenType::COUNT] = {};
};
