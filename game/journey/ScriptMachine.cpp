/*
 * Interprets scripts stored as arrays of 16-bit values, several at a time. Each running script has
 * a context row with its program counter and block state; a start appends a row and an end closes
 * the gap, so the running ones are 0 to s_scriptCount - 1. Once per call runScripts takes them in
 * that order, loads the operands of an instruction into the shared s_operands and lets the
 * handler's result decide whether to advance, stay or turn to the next context. When the last
 * script ends, the panels and the screen's sub-state are put back.
 */
#include "game/journey/ScriptMachine.h"

#include <bitset>
#include <string>

#include "game/journey/AmbientPaths.h"
#include "game/journey/Cinematics.h"
#include "game/shell/Panels.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

ScriptMachineStatics ScriptMachine_statics;
TV_STATIC_RUN(ClassId::cGame, ScriptMachine_statics, &ScriptMachineStatics::s_scriptContexts,
              &ScriptMachineStatics::s_scriptTags);

namespace {

using SM = ScriptMachine;
using namespace script_format;

constexpr int32_t kHidden = 170;          // a slid-out panel's offset
constexpr int32_t kReturnObjective = 37;  // state 3: the game screen goes back to travel
constexpr int32_t kTravelSubState = 0;
constexpr int32_t kScriptSubState = 3;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

void slidePanel(int32_t panel, int32_t target) { Panels::slidePanel(panel, target, Panels::SLIDE_MS); }

// Ends context i of a frame for a fault of its data.
void endForFault(int32_t i, int32_t msg, const int32_t* c, int32_t op, const char* why) {
    // Logged first, because endScript moves the next context into the row c points to.
    DebugPrintf("cGame.runScripts: script %d pc %d (opcode %d): %s; the script ends", int(c[SM::SCRIPT]),
                int(c[SM::PC]), int(op), why);
    Cinematics::s_scriptFlags |= 1 << ScriptFlag::SCRIPT_ENDED;
    SM::endScript(i, msg);
}

// Instructions the block state passes over without running them.
bool skipped(const int32_t* c, int32_t op) {
    // In a body whose condition failed, only the three block instructions still reach their
    // handlers, which is how the state can change again. Once a branch has been taken, only ENDIF
    // does. A context has a single block state, so nesting is not counted.
    if (c[SM::BLOCK] == SM::IN_BODY && c[SM::CONDITION] == 0) return op != ELSE && op != ELSEIF && op != ENDIF;
    return c[SM::BLOCK] == SM::TO_ENDIF && op != ENDIF;
}

// Shows the status words the scripts changed and brings the panels back;
// the game screen of the message may go back to travel.
void endOfScripts(int32_t msg) {
    ObjectArray* snapshot = cGame::s_statusSnapshot;
    const ShortArray* lengths = cGame::s_phaseLengths;
    const int32_t duration = filled(lengths) && lengths->m_length > 2 ? lengths->data()[2] : 0;
    for (int32_t r = 0; filled(snapshot) && r < snapshot->m_length && r < cGame::SNAPSHOT_ROWS; ++r) {
        const IntArray* row = static_cast<const IntArray*>(snapshot->data()[r]);
        // Snapshot row 0 belongs to game-state word 2, row 1 to word 3 and so on, hence the
        // offset.
        if (filled(row) && row->m_length > 0 && cGame::gameStateWord(r + 2) != row->data()[0])
            Panels::markStatChange(r + 2, duration);
    }
    slidePanel(0, 0);
    slidePanel(2, 0);

    const int32_t g = cGame::messageWord(msg, cGame::Message::target);
    // A reference, so the assignment below changes the screen itself. It comes before the panel
    // choice, which then already follows the new sub-state.
    int32_t& subState = cGame::screenWord(g, cGame::Screen::subState);
    ObjectArray* objectives = cGame::s_objectives;
    if (filled(objectives) && kReturnObjective < objectives->m_length) {
        ShortArray* row = static_cast<ShortArray*>(objectives->data()[kReturnObjective]);
        if (filled(row) && row->m_length > 0 && row->data()[0] == 3) {
            subState = kTravelSubState;
            // Cleared so that the request to go back to travel works once.
            row->data()[0] = 0;
        }
    }
    if (subState == kScriptSubState) {
        slidePanel(6, 0);
        slidePanel(1, kHidden);
    } else if (subState == kTravelSubState) {
        slidePanel(6, kHidden);
        slidePanel(1, 0);
    }
}

}  // namespace

// The pointer names a slot, not a script: after endScript it may show another script's data.
int32_t* ScriptMachine::context(int32_t i) {
    ObjectArray* table = s_scriptContexts;
    if (!filled(table) || i < 0 || i >= table->m_length) return nullptr;
    IntArray* row = static_cast<IntArray*>(table->data()[i]);
    return filled(row) && row->m_length >= CONTEXT_WORDS ? row->data() : nullptr;
}

// The length counts the opcode itself, and 0 means unusable. A valid length is at least 1, so code
// stepping by it always moves on.
int32_t ScriptMachine::instructionLength(int32_t op) {
    const ByteArray* lengths = cGame::s_opcodeLengths;
    if (op < 0 || op >= kOpcodes || !filled(lengths) || op >= lengths->m_length) return 0;
    const int32_t n = lengths->data()[op];
    return n >= 1 && n <= MAX_LENGTH ? n : 0;
}

ShortArray* ScriptMachine::script(int32_t id) {
    ObjectArray* scripts = cGame::s_scripts;
    if (!filled(scripts) || id < 0 || id >= scripts->m_length) return nullptr;
    Object* o = scripts->data()[id];
    return o != nullptr && o->m_classId == ClassId::ShortArray ? static_cast<ShortArray*>(o) : nullptr;
}

// Steps from instruction to instruction instead of searching the raw values, since an operand may
// equal LABEL by chance. The result is the position of the LABEL instruction, or -1 if malformed
// code comes before it.
int32_t ScriptMachine::findLabel(const ShortArray* code, int32_t n) {
    const int32_t length = filled(code) ? code->m_length : 0;
    for (int32_t p = 0; p < length;) {
        const int32_t op = code->data()[p];
        const int32_t size = instructionLength(op);
        if (size == 0 || p + size > length) return -1;
        if (op == LABEL && size > 1 && code->data()[p + 1] == n) return p;
        p += size;
    }
    return -1;
}

void ScriptMachine::resetScriptContexts() {
    const int32_t lengths[] = {CONTEXTS, CONTEXT_WORDS};
    ObjectArray* table = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    if (!filled(table)) DebugPrintf("cGame.resetScriptContexts: no room for the contexts; no script can start");
    // Stored even when the allocation failed; context() then gives null and startScript returns
    // -1.
    s_scriptContexts = table;
    s_frameBoundHit = 0;
    cGame::s_scriptCount = 0;
    cGame::s_autosaveScript = -1;
}

int32_t ScriptMachine::startScript(int32_t id, int32_t parameter) {
    if (context(0) == nullptr) resetScriptContexts();
    const int32_t count = cGame::s_scriptCount;
    int32_t* c = context(count);
    if (count >= CONTEXTS || id < 0 || id >= kScripts || c == nullptr) return -1;
    // Only the script id is written. The other words start at 0 because the row is either new or
    // was cleared by endScript.
    c[SCRIPT] = id;
    IntArray* state = cGame::s_gameState;
    if (filled(state) && cGame::GameState::SCRIPT_PARAM < state->m_length)
        state->data()[cGame::GameState::SCRIPT_PARAM] = parameter;
    // All contexts share these flags, so a start also drops what an earlier script has set.
    Cinematics::s_scriptFlags = 0;
    cGame::s_scriptCount = count + 1;
    AmbientPaths::cancelAmbientPath();
    slidePanel(6, kHidden);
    // The context index, not the script id. It is valid only until a lower context ends and the
    // rows move down.
    return count;
}

void ScriptMachine::endScript(int32_t n, int32_t msg) {
    const int32_t count = cGame::s_scriptCount;
    if (n < 0 || n >= count) return;
    // Ending context 0 of three moves 1 and 2 down to 0 and 1. The last row of the table is filled
    // with zeros, so freed rows are clean for the next start.
    for (int32_t i = n; i < CONTEXTS; ++i) {
        int32_t* to = context(i);
        const int32_t* from = i + 1 < CONTEXTS ? context(i + 1) : nullptr;
        for (int32_t w = 0; to != nullptr && w < CONTEXT_WORDS; ++w) to[w] = from != nullptr ? from[w] : 0;
    }
    cGame::s_scriptCount = count - 1;
    // count is the number before the end, so 1 means that no script is left.
    if (count == 1) endOfScripts(msg);
}

void ScriptMachine::runScripts(int32_t msg) {
    int32_t i = 0;
    int32_t steps = 0;       // instructions of context i in this frame
    int32_t frameSteps = 0;  // instructions and ends of every context in this frame
    // The count is read anew each time, so a script started by a handler is appended and still
    // runs in this frame.
    while (i < cGame::s_scriptCount) {
        // The per-context count restarts when a script ends, so scripts that keep starting one
        // another would never reach it; this total stops them. The program counters stay as they
        // are, and the next call resumes from context 0.
        if (++frameSteps > MAX_FRAME_STEPS) {
            if (s_frameBoundHit == 0)
                DebugPrintf("cGame.runScripts: more instructions across the scripts in one frame than allowed "
                            "(%d); scripts start one another without waiting; the rest runs next frame",
                            int(MAX_FRAME_STEPS));
            s_frameBoundHit = 1;
            return;
        }
        int32_t* c = context(i);
        if (c == nullptr) {
            DebugPrintf("cGame.runScripts: no context table for %d scripts; they are dropped",
                        int(cGame::s_scriptCount));
            resetScriptContexts();
            return;
        }
        const ShortArray* code = script(c[SCRIPT]);
        const int32_t length = filled(code) ? code->m_length : 0;
        // Running past the last instruction is the normal end of a script. A missing script has
        // length 0 and ends here too. i stays, because the next context has moved into this slot.
        if (c[PC] < 0 || c[PC] >= length) {
            Cinematics::s_scriptFlags |= 1 << ScriptFlag::SCRIPT_ENDED;
            endScript(i, msg);
            steps = 0;
            continue;
        }
        const int32_t op = code->data()[c[PC]];
        const int32_t size = instructionLength(op);
        // The steps are counted first, so passed-over instructions count too. The size is known to
        // be usable before it is added to the program counter.
        const char* fault = ++steps > MAX_STEPS ? "more instructions in one frame than allowed"
                            : size == 0        ? "no instruction length for the opcode"
                            : c[PC] + size > length ? "the instruction runs past the script's end"
                                                    : nullptr;
        if (fault != nullptr) {
            endForFault(i, msg, c, op, fault);
            steps = 0;
            continue;
        }
        if (skipped(c, op)) {
            c[PC] += size;
            continue;
        }
        // With a length of 3, operands 0 and 1 are read and the rest become 0, so no value of an
        // earlier instruction is left for the handler.
        for (int32_t k = 0; k < kMaxOperands; ++k) s_operands[k] = k + 1 < size ? code->data()[c[PC] + 1 + k] : 0;
        const OpHandler handler = opHandler(op);
        if (handler == nullptr) {
            static std::bitset<kOpcodes> logged;
            if (!logged.test(size_t(op)))
                DebugPrintf("cGame.runScripts: opcode %d (%s) does nothing yet; skipped", int(op),
                            std::string(kOpcodeTable[op].name).c_str());
            logged.set(size_t(op));
            c[PC] += size;
            continue;
        }
        // Cleared so that a fault without a reason of its own does not report an earlier one.
        s_fault = nullptr;
        switch (handler(c)) {
            case Step::NEXT: c[PC] += size; break;
            // The handler has set the program counter. The step count goes on, so a loop of jumps
            // that never waits runs into MAX_STEPS.
            case Step::JUMPED: break;
            // The program counter is not advanced here: unless the handler moved it, the same
            // instruction runs again in the next frame.
            case Step::WAITED:
            case Step::YIELDED:
                ++i;
                steps = 0;
                break;
            case Step::FAULT:
                endForFault(i, msg, c, op, s_fault != nullptr ? s_fault : "bad operands");
                steps = 0;
                break;
        }
    }
    // Reached only when every context had its turn, which allows the message about the frame bound
    // to appear again later.
    s_frameBoundHit = 0;
}

int32_t ScriptMachine::pickMatching(int32_t mask) {
    const ShortArray* tags = s_scriptTags;
    if (!filled(tags)) return -1;
    int32_t candidates[MAX_CANDIDATES];
    int32_t n = 0;
    for (int32_t id = 0; id < tags->m_length && n < MAX_CANDIDATES; ++id)
        if ((tags->data()[id] & mask) != 0) candidates[n++] = id;
    return n == 0 ? -1 : candidates[cGame::getRandom(0, n)];
}
