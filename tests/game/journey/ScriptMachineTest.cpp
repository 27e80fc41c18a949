// The script machine: blocks and skips, labels and jumps, waits on the
// event flags, the ten contexts and their order, the end of the scripts,
// pickMatching, and data that ends a context instead of trapping.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/java/Random.h"
#include "tests/game/journey/ScriptFixture.h"

namespace {

using namespace script_format;

// Feeds short scripts to the script machine, one run() per simulated frame, and judges them by
// what they leave behind: the digits of the mark word, the contexts still running, the event flags
// and, for faults, the printed log. All of that lives in statics shared by the cases of a table,
// so the tables that count marks reset the contexts and the mark word at the top of each round. A
// flag that a script waits for has to be raised after the last start, because starting a script
// clears every flag.
class ScriptMachineTest : public ScriptFixture {
protected:
    // A new game state is all zeros and none of these scripts writes START_CHOICE, so comparing it
    // with 0 holds and, in no(), comparing it with 1 fails.
    static Words yes() { return op(IF_EQ, {GS::START_CHOICE, 0}); }
    static Words no() { return op(IF_EQ, {GS::START_CHOICE, 1}); }
    static Words menuItem(int32_t a0) { return op(IF_MENU_ITEM, {a0}); }
    static void lastMenuSelected(int32_t s) { cGame::s_lastMenu->data()[cGame::MenuWidget::selected] = s; }
};

// The expected numbers picture the branches taken: x adds 1, y adds 10 and z adds 100, so 101
// means that x and z ran and y was skipped.
TEST_F(ScriptMachineTest, BlocksRunTheBranchesTheirConditionsChoose) {
    const Words x = mark(0), y = mark(1), z = mark(2);
    struct Case {
        const char* what;
        Words script;
        int32_t marks;
    };
    // Blocks do not nest. In the inner IF case the outer body is already running when the second
    // IF arrives, so that IF closes it and everything up to the first ENDIF is skipped; z then
    // runs outside any block and gives 100. With the outer condition failing, the same first ENDIF
    // ends the skip.
    const Case cases[] = {
        {"if-else, holding", code({op(IF), yes(), op(THEN), x, op(ELSE), y, op(ENDIF)}), 1},
        {"if-else, failing", code({op(IF), no(), op(THEN), x, op(ELSE), y, op(ENDIF)}), 10},
        {"conditions anded, both hold", code({op(IF), yes(), yes(), op(THEN), x, op(ENDIF)}), 1},
        {"conditions anded, the second fails", code({op(IF), yes(), no(), op(THEN), x, op(ENDIF)}), 0},
        {"conditions anded, the first fails", code({op(IF), no(), yes(), op(THEN), x, op(ENDIF)}), 0},
        {"inner IF acts as ELSEIF after a body",
         code({op(IF), yes(), op(THEN), op(IF), yes(), op(THEN), x, op(ENDIF), z, op(ENDIF)}), 100},
        {"inner IF skipped with the failing body",
         code({op(IF), no(), op(THEN), op(IF), yes(), op(THEN), x, op(ENDIF), z, op(ENDIF)}), 100},
        {"ELSEIF after a body that ran",
         code({op(IF), yes(), op(THEN), x, op(ELSEIF), yes(), op(THEN), y, op(ELSE), z, op(ENDIF)}), 1},
        {"ELSEIF after a failing IF",
         code({op(IF), no(), op(THEN), x, op(ELSEIF), yes(), op(THEN), y, op(ELSE), z, op(ENDIF)}), 10},
        {"ELSE after failing IF and ELSEIF",
         code({op(IF), no(), op(THEN), x, op(ELSEIF), no(), op(THEN), y, op(ELSE), z, op(ENDIF)}), 100},
        {"THEN without IF skips its body", code({yes(), op(THEN), x, op(ENDIF), z}), 100},
        {"a condition inside a body ends it", code({op(IF), yes(), op(THEN), x, no(), y, op(ENDIF), z}), 101},
        {"IF_MENU_ITEM inside a body does not act",
         code({op(IF), yes(), op(THEN), menuItem(7), x, op(ENDIF)}), 1},
        {"IF_MENU_ITEM after a failed condition does not act",
         code({op(IF), no(), menuItem(-1), op(THEN), x, op(ENDIF)}), 0},
        {"IF_MENU_ITEM evaluating", code({op(IF), menuItem(-1), op(THEN), x, op(ELSE), y, op(ENDIF)}), 1},
        {"IF_MENU_ITEM evaluating, other item", code({op(IF), menuItem(4), op(THEN), x, op(ELSE), y, op(ENDIF)}),
         10},
        {"skipped waits and jumps do nothing",
         code({op(IF), no(), op(THEN), op(WAIT_FLAG, {4}), op(GOTO, {9}), op(GOTO_YIELD, {9}), x, op(ENDIF), z}),
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SM::resetScriptContexts();
        word(kMarkWord) = 0;
        // With -1 selected, menuItem(-1) would hold if it were evaluated; the case that puts it
        // behind a failed condition and still expects 0 shows that it cannot revive the block.
        lastMenuSelected(-1);
        start(1, c.script);
        run();
        EXPECT_EQ(marks(), c.marks);
        EXPECT_EQ(cGame::s_scriptCount, 0) << "the script ran to its end in one frame";
    }
}

TEST_F(ScriptMachineTest, GotoGoesOnInTheSameFrameAndGotoYieldInTheNext) {
    start(1, code({op(GOTO, {5}), mark(1), op(LABEL, {5}), mark(0)}));
    run();
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(cGame::s_scriptCount, 0);

    word(kMarkWord) = 0;
    start(1, code({op(GOTO_YIELD, {5}), mark(1), op(LABEL, {5}), mark(0)}));
    run();
    EXPECT_EQ(marks(), 0) << "nothing after the label in the jump's frame";
    // The yielding context is left outside any block, so the next frame executes from the label
    // instead of continuing a skip.
    EXPECT_EQ(ctx(0)[SM::BLOCK], SM::OUTSIDE);
    run();
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(cGame::s_scriptCount, 0);

    // A polling loop takes one turn per frame; the first label of a number wins.
    word(kMarkWord) = 0;
    // Each frame runs mark(0) once and yields at the jump, so three frames give 3. A jump to the
    // second label 2 would run mark(2) and end the script.
    start(1, code({op(LABEL, {2}), mark(0), op(GOTO_YIELD, {2}), op(LABEL, {2}), mark(2)}));
    for (int f = 0; f < 3; ++f) run();
    EXPECT_EQ(marks(), 3);
    EXPECT_EQ(cGame::s_scriptCount, 1);
}

TEST_F(ScriptMachineTest, WaitFlagConsumesItsBit) {
    start(1, code({op(WAIT_FLAG, {ScriptFlag::KEY_RELEASED}), mark(0), op(WAIT_FLAG, {ScriptFlag::ACTION}), mark(1)}));
    // Raised after the start, since starting the script would have cleared it.
    raise(ScriptFlag::KEY_RELEASED);
    run();
    EXPECT_EQ(marks(), 1) << "a set bit lets the script on in the same frame";
    EXPECT_FALSE(flag(ScriptFlag::KEY_RELEASED));
    run();
    run();
    EXPECT_EQ(marks(), 1) << "still waiting";
    raise(ScriptFlag::ACTION);
    run();
    EXPECT_EQ(marks(), 11);
    EXPECT_FALSE(flag(ScriptFlag::ACTION));
    EXPECT_EQ(cGame::s_scriptCount, 0);
}

TEST_F(ScriptMachineTest, StartScriptTakesTheNextContextAndClearsEveryFlag) {
    Cinematics::s_scriptFlags = -1;
    AmbientPaths::s_ambientPath = 4;

    EXPECT_EQ(start(12, {}, 77), 0);
    EXPECT_EQ(flags(), 0);
    EXPECT_EQ(word(GS::SCRIPT_PARAM), 77);
    EXPECT_EQ(panelTarget(6), 170) << "panel 6 slides out";
    EXPECT_EQ(AmbientPaths::s_ambientPath, -1) << "the ambient path ends";
    // Ids 21 to 29 have no script data, but a start only claims a context, so they fill contexts 1
    // to 9. The last parameter, 9, stays in SCRIPT_PARAM.
    for (int32_t i = 1; i < SM::CONTEXTS; ++i) EXPECT_EQ(SM::startScript(20 + i, i), i);
    EXPECT_EQ(ctx(9)[SM::SCRIPT], 29);
    EXPECT_EQ(ctx(9)[SM::PC], 0);

    // The eleventh start and bad ids change nothing.
    Cinematics::s_scriptFlags = 0x5;
    AmbientPaths::s_ambientPath = 4;
    // Id 30 is in range and is refused only because all ten contexts are taken. The path, flags
    // and parameter must survive, so the refusal has to come before the start's side effects.
    for (int32_t id : {30, -1, 316}) EXPECT_EQ(SM::startScript(id, 1), -1) << id;
    EXPECT_EQ(AmbientPaths::s_ambientPath, 4);
    EXPECT_EQ(cGame::s_scriptCount, SM::CONTEXTS);
    EXPECT_EQ(flags(), 0x5);
    EXPECT_EQ(word(GS::SCRIPT_PARAM), 9);

    // With every context free again, a refusal can only come from the id itself.
    SM::resetScriptContexts();
    EXPECT_EQ(SM::startScript(-1, 0), -1) << "pickMatching's -1 starts nothing";
    EXPECT_EQ(SM::startScript(316, 0), -1);
    EXPECT_EQ(cGame::s_scriptCount, 0);
}

TEST_F(ScriptMachineTest, AStartedScriptRunsLaterInTheFrameAndClearsTheFlagsOthersWaitFor) {
    // START_SCRIPT clears all flags, including what SET_TEXT_DONE raised just before it, so the
    // WAIT_FLAG behind it holds and mark(0) is not reached. Script 3 lands in context 1, which
    // this frame has yet to visit, so its 10 is there after one run().
    start(1, code({op(SET_TEXT_DONE), op(START_SCRIPT, {3}), op(WAIT_FLAG, {ScriptFlag::SCREEN_CLOSED}), mark(0)}));
    put(3, mark(1));
    run();
    EXPECT_EQ(marks(), 10) << "the started script ran; the waiting one lost its flag";
    EXPECT_EQ(cGame::s_scriptCount, 1);
    EXPECT_EQ(ctx(0)[SM::SCRIPT], 1);
}

TEST_F(ScriptMachineTest, AnEndedContextMovesTheOthersDownAndTheyRunInTheSameFrame) {
    // An empty script ends at once, so scripts 2 and 3 each move down one context while the frame
    // is under way. The sum 11 shows that the move neither skipped one nor ran one twice.
    start(1, {});
    start(2, code({mark(0), op(WAIT_FLAG, {ScriptFlag::LEFT})}));
    start(3, code({mark(1), op(WAIT_FLAG, {ScriptFlag::RIGHT}), mark(2)}));
    run();
    EXPECT_EQ(marks(), 11);
    ASSERT_EQ(cGame::s_scriptCount, 2);
    EXPECT_EQ(ctx(0)[SM::SCRIPT], 2);
    EXPECT_EQ(ctx(1)[SM::SCRIPT], 3);
    // A mark is three words long (opcode, word, value), so the instruction behind it stands at 3;
    // a waiting context keeps the position of the wait itself.
    EXPECT_EQ(ctx(1)[SM::PC], 3) << "waiting at its WAIT_FLAG";
    for (int32_t i = 2; i < SM::CONTEXTS; ++i)
        for (int32_t w = 0; w < SM::CONTEXT_WORDS; ++w) EXPECT_EQ(ctx(i)[w], 0) << i << " " << w;
    EXPECT_TRUE(flag(ScriptFlag::SCRIPT_ENDED));

    raise(ScriptFlag::RIGHT);
    run();
    EXPECT_EQ(marks(), 111);
    EXPECT_EQ(cGame::s_scriptCount, 1);
    EXPECT_EQ(ctx(0)[SM::SCRIPT], 2);
}

TEST_F(ScriptMachineTest, TheLastScriptEndingShowsTheChangesAndSlidesThePanels) {
    struct Case {
        const char* what;
        int32_t subState;
        int32_t objective37;
        int32_t subStateAfter;
        int32_t panel6, panel1;  // targets; -1 no slide
    };
    // Travel slides panel 6 to 170 and panel 1 to 0, the script sub-state does the reverse, and
    // sub-state 1 leaves both alone. Objective 37 at 3 overrides sub-state 3: both values go back
    // to 0 and the travel slides apply.
    const Case cases[] = {
        {"travel", 0, 0, 0, 170, 0},
        {"script sub-state", 3, 0, 3, 0, 170},
        {"holding for a cinematic", 1, 0, 1, -1, -1},
        {"objective 37 returns to travel", 3, 3, 0, 170, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panels::initPanels();
        subState() = c.subState;
        cGame::s_objectives->data()[37] = newShortArray(3);
        static_cast<ShortArray*>(cGame::s_objectives->data()[37])->data()[0] = int16_t(c.objective37);
        // The rows outlive a round; zeroing their first words together with MONEY gives every
        // round the same starting point, from which 40 is a change.
        for (int32_t r = 0; r < cGame::SNAPSHOT_ROWS; ++r)
            static_cast<IntArray*>(cGame::s_statusSnapshot->data()[r])->data()[0] = 0;
        word(GS::MONEY) = 0;

        // Script 1 changes the money but goes on waiting, while the empty script 2 ends in the
        // first frame. That separates one script ending from the last one ending, which alone
        // slides the panels.
        start(1, code({op(ADD_STATE, {GS::MONEY, 40}), op(WAIT_FLAG, {ScriptFlag::ACTION})}));
        start(2, {});
        Panels::initPanels();  // forget the start's slide of panel 6
        run();
        EXPECT_EQ(cGame::s_scriptCount, 1);
        EXPECT_EQ(panelTarget(0), -1) << "scripts remain: nothing slides";

        raise(ScriptFlag::ACTION);
        run();
        EXPECT_EQ(cGame::s_scriptCount, 0);
        EXPECT_TRUE(flag(ScriptFlag::SCRIPT_ENDED));
        EXPECT_EQ(panelTarget(0), 0);
        EXPECT_EQ(panelTarget(2), 0);
        EXPECT_EQ(panelTarget(6), c.panel6);
        EXPECT_EQ(panelTarget(1), c.panel1);
        EXPECT_EQ(subState(), c.subStateAfter);
        EXPECT_EQ(static_cast<ShortArray*>(cGame::s_objectives->data()[37])->data()[0],
                  c.objective37 == 3 ? 0 : c.objective37);
        // Row r belongs to game-state word r + 2, so row 0 below is word 2. The 1500 is the phase
        // length the fixture puts into s_phaseLengths.
        const int32_t* money = static_cast<IntArray*>(cGame::s_statusSnapshot->data()[GS::MONEY - 2])->data();
        EXPECT_EQ(money[1], 40) << "the change is shown";
        EXPECT_EQ(money[2], 1500);
        const int32_t* days = static_cast<IntArray*>(cGame::s_statusSnapshot->data()[0])->data();
        EXPECT_EQ(days[2], 0) << "an unchanged word is not shown";
    }
}

TEST_F(ScriptMachineTest, PickMatchingDrawsAmongTheTaggedScripts) {
    EXPECT_EQ(SM::pickMatching(0xFF), -1) << "no tag table";
    SM::s_scriptTags = newShortArray(cGame::SCRIPT_COUNT);
    // For a one-bit mask a script matches when it carries that bit: 0x4 is in 0x6 and 0x4, so
    // scripts 7 and 200 qualify, and 0x8 is in none.
    SM::s_scriptTags->data()[3] = 0x1;
    SM::s_scriptTags->data()[7] = 0x6;
    SM::s_scriptTags->data()[200] = 0x4;
    EXPECT_EQ(SM::pickMatching(0x8), -1);
    cGame::s_random = newObject<java_util_Random>(int64_t(7));
    // A second generator with the same seed predicts the picks. The two stay in step only if
    // pickMatching draws once per call and counts the matches by ascending id.
    JdkRandom jdk(7);
    const int32_t among[] = {7, 200};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(SM::pickMatching(0x4), among[jdk.below(2)]) << i;
    EXPECT_EQ(SM::pickMatching(0x1), 3);
}

TEST_F(ScriptMachineTest, BadDataEndsItsContextWithALogLine) {
    struct Case {
        const char* what;
        Words script;
        int32_t marks;  // what ran before the fault
        const char* log;
    };
    // The expected marks are 1 where mark(0) comes first: what ran before the fault keeps its
    // effect. The bare SET_STATE has its word operand but no value, so the instruction reaches
    // past the data.
    const Case cases[] = {
        {"an opcode past the table", code({mark(0), op(67), mark(1)}), 1, "script 1 pc 3 (opcode 67)"},
        {"a negative opcode", code({op(-2), mark(1)}), 0, "script 1 pc 0 (opcode -2)"},
        {"an instruction past the end", code({mark(0), {SET_STATE, kMarkWord}}), 1, "runs past the script's end"},
        {"a GOTO to a missing label", code({op(GOTO, {4}), mark(1), op(LABEL, {5})}), 0, "no such label"},
        {"a GOTO_YIELD to a missing label", code({op(GOTO_YIELD, {4})}), 0, "no such label"},
        {"a game-state word past the array", code({op(SET_STATE, {84, 1}), mark(1)}), 0, "no such game-state word"},
        {"a negative game-state word", code({op(IF_LT, {-1, 0})}), 0, "no such game-state word"},
        {"a copy to a missing word", code({op(COPY_STATE, {0, 200})}), 0, "no such game-state word"},
        {"an event flag past 31", code({op(WAIT_FLAG, {32})}), 0, "no such event flag"},
        {"a negative event flag", code({op(CLEAR_FLAG, {-1})}), 0, "no such event flag"},
        {"a missing objective", code({op(SET_OBJECTIVE, {58, 0, 1})}), 0, "no such objective"},
        {"an objective field past the row", code({op(SET_OBJECTIVE, {1, 3, 1})}), 0, "no such objective field"},
        {"a party member outside the party", code({op(STORE_INPUT, {0, 18})}), 0, "no such party member"},
        {"a negative text count", code({op(RANDOM_TEXT, {100, -1})}), 0, "a negative number of texts"},
        {"a loop that never waits", code({op(LABEL, {1}), op(GOTO, {1})}), 0, "more instructions in one frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SM::resetScriptContexts();
        word(kMarkWord) = 0;
        start(1, c.script);
        // Stands in the context behind the faulty one, so ending script 1 must neither stop the
        // frame nor skip the context that moves into its place.
        start(2, mark(2));
        testing::internal::CaptureStdout();
        run();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(marks(), c.marks + 100) << "the context behind it ran in the same frame";
        EXPECT_EQ(cGame::s_scriptCount, 0);
        EXPECT_TRUE(flag(ScriptFlag::SCRIPT_ENDED));
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_NE(log.find("the script ends"), std::string::npos) << log;
    }
}

// Scripts that start one another and end never wait, and each context stays
// under its own bound: the frame's work is bounded across the contexts, the
// chain goes on in the next frame, and the runaway is logged once.
TEST_F(ScriptMachineTest, ChainsOfStartsEndTheFrameWithOneLogLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, Words>> scripts;  // script 1 starts the chain
    };
    const Case cases[] = {
        {"a script that starts itself and ends", {{1, code({mark(0), op(START_SCRIPT, {1})})}}},
        {"two scripts that start each other",
         {{1, code({mark(0), op(START_SCRIPT, {2})})}, {2, code({mark(0), op(START_SCRIPT, {1})})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SM::resetScriptContexts();
        word(kMarkWord) = 0;
        // Takes context 0 and waits for a flag that is not raised here, so it must still be there
        // after each frame the chain cuts short.
        start(5, code({op(WAIT_FLAG, {ScriptFlag::LEFT}), mark(6)}));
        for (const auto& [id, words] : c.scripts) put(id, words);
        SM::startScript(1, 0);
        testing::internal::CaptureStdout();
        int32_t before = 0;
        for (int frame = 0; frame < 3; ++frame) {
            run();
            // Every link adds 1, so a total that grows in each frame proves the chain was paused
            // and not ended.
            EXPECT_GT(marks(), before) << "the chain goes on in frame " << frame;
            before = marks();
            EXPECT_GE(cGame::s_scriptCount, 2);
            EXPECT_LE(cGame::s_scriptCount, SM::CONTEXTS);
            EXPECT_EQ(ctx(0)[SM::SCRIPT], 5) << "the waiting script keeps its place";
        }
        const std::string log = testing::internal::GetCapturedStdout();
        const std::string line = "more instructions across the scripts in one frame";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "one line for the runaway\n" << log;
    }
}

TEST_F(ScriptMachineTest, ABadLengthTableEndsTheScriptsThatMeetIt) {
    struct Case {
        const char* what;
        // A length of 0 or more overwrites the opcode's entry in a full table; -1 asks for a table
        // that stops just before the opcode.
        int32_t opcode, length;
        Words script;
        const char* log;
    };
    // mark(0) fills words 0 to 2, so the next instruction is at 3. In the LABEL row the label
    // carries a second operand to fit its length of 3, which puts GOTO_YIELD at 6.
    const Case cases[] = {
        {"a length of 0", ENDIF, 0, code({mark(0), op(ENDIF)}), "script 1 pc 3 (opcode 19)"},
        {"a length past 11", THEN, 12, code({mark(0), op(THEN)}), "script 1 pc 3 (opcode 16)"},
        {"LABEL and GOTO_YIELD differ", LABEL, 3, code({mark(0), op(LABEL, {1, 0}), op(GOTO_YIELD, {1})}),
         "script 1 pc 6 (opcode 35): LABEL and GOTO_YIELD differ"},
        {"an opcode the short table does not cover", THEN, -1, code({mark(0), op(THEN)}),
         "script 1 pc 3 (opcode 16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SM::resetScriptContexts();
        word(kMarkWord) = 0;
        // Built anew each round, so that one round's bad entry does not reach the next.
        cGame::s_opcodeLengths = lengthTable(c.length < 0 ? c.opcode : script_format::kOpcodes);
        if (c.length >= 0) cGame::s_opcodeLengths->data()[c.opcode] = int8_t(c.length);
        start(1, c.script);
        testing::internal::CaptureStdout();
        run();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(marks(), 1);
        EXPECT_EQ(cGame::s_scriptCount, 0);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
}

TEST_F(ScriptMachineTest, ScriptsWithoutDataOrPastTheirEndEndInTheFirstFrame) {
    start(1, code({mark(0)}));
    // Moves script 1 past its three words, so its mark(0) must not run. Only script 2's 10 is
    // added, after the two contexts ahead of it have ended.
    ctx(0)[SM::PC] = 40;
    SM::startScript(5, 0);  // no script data under id 5
    start(2, code({mark(1)}));
    run();
    EXPECT_EQ(marks(), 10);
    EXPECT_EQ(cGame::s_scriptCount, 0);
    EXPECT_TRUE(flag(ScriptFlag::SCRIPT_ENDED));
}

}  // namespace
