// The script machine over the shell's tables (ring, screens, save buffer,
// record store): a game state, objectives, a status snapshot, the HUD
// panels, ten free contexts and a length table of operand count + 1 for
// every opcode. Scripts are written as short word lists with `op` and put
// under an id with `put`.
//
// Marks: mark(k) adds 10^k to kMarkWord, so the word's decimal digits tell
// which marked instructions ran.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/journey/AmbientPaths.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Conversation.h"
#include "game/shell/Panels.h"
#include "game/journey/ScriptMachine.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/support/JdkRandom.h"

class ScriptFixture : public ShellFixture {
protected:
    using GS = cGame::GameState;
    using SM = ScriptMachine;
    using Words = std::vector<int32_t>;

    static constexpr int32_t kMarkWord = 72;  // a transient word
    static constexpr int32_t kGameSlot = 2;   // the main game screen's slot
    static constexpr int32_t kMsg = 0;        // its UPDATE in the ring

    void SetUp() override {
        ShellFixture::SetUp();
        ScriptMachine_statics = {};
        Panels_statics = {};
        AmbientPaths_statics = {};
        Cinematics::s_scriptFlags = 0;
        cGame::s_gameState = newIntArray(GS::COUNT);
        const int32_t objectives[] = {cGame::OBJECTIVE_COUNT, cGame::OBJECTIVE_WORDS};
        cGame::s_objectives = static_cast<ObjectArray*>(newMultiArray("[[S", 2, objectives));
        const int32_t snapshot[] = {cGame::SNAPSHOT_ROWS, cGame::SNAPSHOT_WORDS};
        cGame::s_statusSnapshot = static_cast<ObjectArray*>(newMultiArray("[[I", 2, snapshot));
        cGame::s_phaseLengths = newShortArray(3);
        cGame::s_phaseLengths->data()[2] = 1500;
        cGame::s_scripts = newObjectArray(cGame::SCRIPT_COUNT);
        cGame::s_opcodeLengths = lengthTable(script_format::kOpcodes);
        Panels::initPanels();
        SM::resetScriptContexts();
        cGame::messageWord(kMsg, cGame::Message::target) = kGameSlot;
    }
    void TearDown() override {
        SM::s_scrollBackgroundHook = nullptr;
        Conversation::s_textEntryString = nullptr;
        Pomarq::s_countNewEntriesHook = nullptr;
        ShellFixture::TearDown();
    }

    // Operand count + 1 for the first n opcodes.
    static ByteArray* lengthTable(int32_t n) {
        ByteArray* t = newByteArray(n);
        for (int32_t op = 0; op < n; ++op) t->data()[op] = int8_t(script_format::kOpcodeTable[op].operands + 1);
        return t;
    }
    // One instruction.
    static Words op(int32_t code, std::initializer_list<int32_t> operands = {}) {
        Words w{code};
        w.insert(w.end(), operands);
        return w;
    }
    static Words mark(int32_t k) {
        int32_t v = 1;
        for (int32_t i = 0; i < k; ++i) v *= 10;
        return op(script_format::ADD_STATE, {kMarkWord, v});
    }
    // The instructions one after another.
    static Words code(std::initializer_list<Words> instructions) {
        Words out;
        for (const Words& i : instructions) out.insert(out.end(), i.begin(), i.end());
        return out;
    }
    static void put(int32_t id, const Words& words) {
        ShortArray* s = newShortArray(int32_t(words.size()));
        for (size_t i = 0; i < words.size(); ++i) s->data()[i] = int16_t(words[i]);
        cGame::s_scripts->data()[id] = s;
    }
    // Puts the script under the id and starts it.
    static int32_t start(int32_t id, const Words& words, int32_t param = 0) {
        put(id, words);
        return SM::startScript(id, param);
    }
    static void run() { SM::runScripts(kMsg); }

    static int32_t& word(int32_t w) { return cGame::s_gameState->data()[w]; }
    static int32_t marks() { return word(kMarkWord); }
    static int32_t flags() { return Cinematics::s_scriptFlags; }
    static bool flag(int32_t bit) { return (Cinematics::s_scriptFlags >> bit & 1) != 0; }
    static void raise(int32_t bit) { Cinematics::s_scriptFlags |= 1 << bit; }
    static int32_t* ctx(int32_t i) { return SM::context(i); }
    static int32_t panelTarget(int32_t p) { return Panels::panel(p)->data()[Panels::TARGET]; }
    static int32_t& subState() { return cGame::screenWord(kGameSlot, cGame::Screen::subState); }
};

