// The journeys of the save kill test: version k of generation g sets the
// saved statics from both (every value in range), so a stored record tells
// which version it is and whether it is whole. The runtime and cGame's
// class initialiser must have run.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/cGame.h"
#include "runtime/String.h"

namespace save_test {

constexpr int32_t kMoneyWord = 6;
constexpr int32_t kDaysWord = 2;
constexpr int32_t kTallyWord = 63;

inline void setJourney(uint32_t g, uint32_t k) {
    // Loading a zero buffer makes every journey table that is missing.
    if (cGame::s_journal == nullptr || cGame::s_partyNames == nullptr) cGame::loadAllSections();
    cGame::s_options = cGame::OptionBit::SAVED_GAME | cGame::OptionBit::SOUND;
    int32_t* words = cGame::s_gameState->data();
    for (int32_t n = 0; n < cGame::GameState::COUNT; ++n) words[n] = 0;
    words[kDaysWord] = int32_t(g);
    words[kMoneyWord] = int32_t(k);
    words[kTallyWord] = int32_t(g * 7919u + k * 104729u);
    for (int32_t i = 0; i < 5; ++i) {
        const std::string name = "G" + std::to_string(g % 100) + "K" + std::to_string(k % 1000);
        cGame::s_partyNames->data()[i] = newStringFromCString(name.substr(0, size_t(3 + i)).c_str());
    }
    for (int32_t l = 0; l < 44; ++l) {
        auto* location = static_cast<ObjectArray*>(cGame::s_journal->data()[l]);
        for (int32_t r = 0; r < 20; ++r) {
            auto* record = static_cast<ShortArray*>(location->data()[r]);
            for (int32_t f = 0; f < 5; ++f) record->data()[f] = int16_t(g * 31u + k * 17u + uint32_t(l * 100 + r * 5 + f));
        }
    }
    cGame::s_nextLegEntry = int32_t(k % 20000);
    cGame::s_autosaveScript = -1;
}

}  // namespace save_test
