// The hidden key sequences: fixed lists of the three top-corner keys,
// matched one released key (or corner touch) per call against the
// sequences of the calling screen. A wrong key restarts a sequence; a
// frame without a key leaves it as it is.
#include <cstdint>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/java/PrintStream.h"
#include "runtime/java/System.h"

namespace {

using G = cGame;
using Type = cGame::ScreenType;
using GS = cGame::GameState;
using Screen = cGame::Screen;

constexpr int32_t kFixedSpeedOn = 8194;
constexpr int32_t kFixedSpeedOff = 8195;
constexpr int32_t kJumpScript = 71;
constexpr int32_t kPerfect = 2;
constexpr int32_t kPoolMenuLine = 195;

// Advances the sequence's counter by the key; true when the key completed it
// (the counter is back at 0).
bool advance(IntArray* sequence, int32_t& step, int32_t key) {
    if (key == -1 || sequence == nullptr || sequence->m_length == 0) return false;
    if (step < 0 || step >= sequence->m_length || sequence->data()[step] != key) {
        step = 0;
        return false;
    }
    if (++step < sequence->m_length) return false;
    step = 0;
    return true;
}

void setStateWord(int32_t i, int32_t value) {
    IntArray* state = G::s_gameState;
    if (state != nullptr && i >= 0 && i < state->m_length) state->data()[i] = value;
}

void switchFixedSpeed() {
    G::s_fixedTravelSpeed = !G::s_fixedTravelSpeed;
    G::openMessageBox(G::s_fixedTravelSpeed ? kFixedSpeedOn : kFixedSpeedOff, 0);
}

void jumpToScript() {
    static bool logged = false;
    setStateWord(GS::DAYS_ELAPSED, 1);
    if (G::s_startScriptHook != nullptr) {
        G::s_startScriptHook(kJumpScript, 0);
    } else if (!logged) {
        logged = true;
        DebugPrintf("cGame.checkCheatCodes: no script start hook; script %d not started", kJumpScript);
    }
}

void winMinigame(int32_t slot) {
    static bool logged = false;
    setStateWord(GS::MINIGAME_RESULT, kPerfect);
    if (G::s_leaveMinigameHook != nullptr) {
        G::s_leaveMinigameHook(slot);
    } else if (!logged) {
        logged = true;
        DebugPrintf("cGame.checkCheatCodes: no minigame leave hook; screen %d stays", int(slot));
    }
}

// All bits of the first `levels` levels, as the 16-bit table value.
int16_t allLevels(IntArray* counts, int32_t n) {
    const int32_t levels = counts != nullptr && n < counts->m_length ? counts->data()[n] : 0;
    return int16_t(levels >= 16 ? 0xFFFF : (1 << (levels < 0 ? 0 : levels)) - 1);
}

// Every level of every minigame that has a screen played, saved at once;
// the menu goes over its items again.
void playEveryLevel(int32_t slot) {
    G::readSave();
    ShortArray* base = G::s_minigameBasePlayed;
    ShortArray* extra = G::s_minigameExtraPlayed;
    for (int32_t n = 0; n < G::MINIGAME_COUNT; ++n) {
        if (!G::hasMinigameScreen(n)) continue;
        if (base != nullptr && n < base->m_length) base->data()[n] = allLevels(G::s_minigameBaseLevels, n);
        if (extra != nullptr && n < extra->m_length) extra->data()[n] = allLevels(G::s_minigameExtraLevels, n);
    }
    G::saveLoadSection(G::SaveSection::AWARDS, G::SaveSection::STORE);
    G::saveLoadSection(G::SaveSection::AWARD_LEVELS, G::SaveSection::STORE);
    G::writeSave();
    G::screenWord(slot, Screen::step) = 0;
}

}  // namespace

void cGame::checkCheatCodes(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    const int32_t type = screenWord(slot, Screen::type);
    const int32_t key = getTouchCornerKey(getReleasedKey());
    if (type == Type::GAME) {
        if (advance(s_keySequence1, s_keySequenceStep1, key)) {
            switchFixedSpeed();
            return;
        }
        if (advance(s_keySequence2, s_keySequenceStep2, key)) jumpToScript();
    } else if (type == Type::MINIGAME_MENU) {
        if (java_io_PrintStream* out = java_lang_System_statics.s_out) out->println(getStringConstant(kPoolMenuLine));
        if (advance(s_keySequence4, s_keySequenceStep4, key)) playEveryLevel(slot);
    } else if (advance(s_keySequence3, s_keySequenceStep3, key)) {
        winMinigame(slot);
    }
}
