// The script machine: up to ten contexts run the event scripts of
// cGame::s_scripts side by side, once per update of the main game screen.
// A context runs until it waits on an event flag, yields with GOTO_YIELD or
// ends; the rest of the frame goes to the contexts behind it. The opcodes'
// handlers live in ScriptOps.cpp; the instruction lengths come from
// cGame::s_opcodeLengths, the opcodes from ScriptFormat.h.
//
// Bad data never traps: an opcode outside the table, a length entry outside
// 1 to 11 (or LABEL's and GOTO_YIELD's differing), an instruction running
// past the script's end, a missing label, an operand out of range or more
// than MAX_STEPS instructions of one context in one frame end that context
// with a log line naming the script and the pc. Scripts that start one
// another and end never wait; past MAX_FRAME_STEPS instructions and ends in
// one frame the machine leaves the rest to the next frame (logged once per
// runaway). Game thread only.
#pragma once

#include <cstdint>

#include "game/journey/ScriptFormat.h"
#include "runtime/Array.h"

class String;

struct ScriptMachineStatics {
    ObjectArray* s_scriptContexts;  // int[10][5]: the contexts, running ones first
    ShortArray* s_scriptTags;       // a tag per script id for pickMatching; null: none
    int32_t s_operands[script_format::kMaxOperands];  // a0.. of the instruction running
    const char* s_fault;            // why the running instruction ends its context
    int32_t s_frameBoundHit;        // 1 while frames run out of their bound (logged once)
};
extern ScriptMachineStatics ScriptMachine_statics;

class ScriptMachine {
public:
    static constexpr int32_t CONTEXTS = 10;
    static constexpr int32_t CONTEXT_WORDS = 5;
    // Words of a context.
    static constexpr int32_t SCRIPT = 0;
    static constexpr int32_t PC = 2;
    static constexpr int32_t CONDITION = 3;  // 1 holds, 0 fails
    static constexpr int32_t BLOCK = 4;
    // Block states.
    static constexpr int32_t EVALUATING = 0;  // conditions of IF or ELSEIF
    static constexpr int32_t IN_BODY = 1;
    static constexpr int32_t TO_ENDIF = 2;    // a body ran: skipping to the ENDIF
    static constexpr int32_t OUTSIDE = 3;
    static constexpr int32_t MAX_LENGTH = script_format::kMaxOperands + 1;
    static constexpr int32_t MAX_STEPS = 10000;  // instructions of one context in one frame
    // Instructions and ends of all contexts in one frame: room for every
    // context's own bound.
    static constexpr int32_t MAX_FRAME_STEPS = CONTEXTS * MAX_STEPS;
    static constexpr int32_t MAX_CANDIDATES = 50;

    // What an opcode's handler did with its context.
    enum class Step {
        NEXT,    // go on after the instruction
        JUMPED,  // the handler set the pc; go on from there
        WAITED,  // try the instruction again next frame
        YIELDED, // the handler set the pc; go on from there next frame
        FAULT,   // end the context (s_fault says why)
    };
    // A handler reads its operands from s_operands; c is its context.
    using OpHandler = Step (*)(int32_t* c);

    // Ten zeroed contexts, none running, no autosave script.
    static void resetScriptContexts();
    // Starts the script in the next free context with the parameter in
    // GameState::SCRIPT_PARAM; clears every event flag, ends the ambient path
    // and slides HUD panel 6 out. The new context's index, or -1 when ten run or the id is outside
    // 0 to 315 (nothing changes then).
    static int32_t startScript(int32_t script, int32_t parameter);
    // One frame of the machine. msg: the ring index of the main game
    // screen's UPDATE, whose target the end of the last script adjusts.
    static void runScripts(int32_t msg);
    // Removes context n, moving the later ones down; after the last script
    // the changed status words are shown and the panels slide back.
    static void endScript(int32_t n, int32_t msg);
    // A random script id whose tag shares a bit with the mask; -1 when none
    // does or there is no tag table.
    static int32_t pickMatching(int32_t mask);

    // Words of context i (0 to 9), or null without a context table.
    static int32_t* context(int32_t i);
    // The instruction length of the opcode: 1 to 11, or 0 when the opcode or
    // its length table entry is out of range.
    static int32_t instructionLength(int32_t op);
    // The script of an id, or null.
    static ShortArray* script(int32_t id);
    // Word position of the first LABEL n of the script; -1 when it has none
    // (the search stops at a bad length).
    static int32_t findLabel(const ShortArray* code, int32_t n);
    // The handler of an opcode; null for the opcodes that have none yet.
    static OpHandler opHandler(int32_t op);

    // The travel view's scroll by a distance (8.8), set by registerJourney;
    // unset, the call is skipped (logged once).
    static inline void (*s_scrollBackgroundHook)(int32_t distance) = nullptr;

    static inline ObjectArray*& s_scriptContexts = ScriptMachine_statics.s_scriptContexts;
    static inline ShortArray*& s_scriptTags = ScriptMachine_statics.s_scriptTags;
    static inline int32_t (&s_operands)[script_format::kMaxOperands] = ScriptMachine_statics.s_operands;
    static inline const char*& s_fault = ScriptMachine_statics.s_fault;
    static inline int32_t& s_frameBoundHit = ScriptMachine_statics.s_frameBoundHit;
};
