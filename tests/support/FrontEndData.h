// For the test programs: the front end's data as the splash and the front
// end's loading steps load it (the fonts, text tables 1 to 4, sprites 19, 26
// and 123, the item lists). False, logged under who, when a step failed.
#pragma once

#include <cstdint>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"

namespace front_end_data {

constexpr int32_t kFirstTextEntry = 1;
constexpr int32_t kLastTextEntry = 4;

inline void loadFontsAndTexts() {
    cGame::loadFonts();
    if (getPendingException() != nullptr) return;
    String* texts = getStringConstant(cGame::PACK_TEXTS);
    cGame::loadTextPack(texts, kFirstTextEntry);
    for (int32_t entry = kFirstTextEntry + 1; entry <= kLastTextEntry; ++entry) cGame::reloadTextPack(texts, entry);
}

inline bool load(const char* who) {
    loadFontsAndTexts();
    if (getPendingException() != nullptr) return false;
    for (cGame::s_loadStep = 0; cGame::s_loadStep < cGame::LOAD_STEPS_FRONT_END; ++cGame::s_loadStep) {
        if (cGame::loadFrontEndStep() != cGame::LOAD_STEP_DONE) {
            DebugPrintf("%s: front-end loading step %d failed", who, int(cGame::s_loadStep));
            return false;
        }
    }
    return true;
}

}  // namespace front_end_data
