// Script sources: the words they assemble to, the length table and the two
// script lists, the printed form read back to the same words, and the
// refusals that name the file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/journey/ScriptFormat.h"
#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/ScriptSource.h"
#include "tools/databuild/TypedArrayWriter.h"

using namespace databuild;
using namespace data_files;
namespace sf = script_format;

namespace {

using Words = std::vector<int16_t>;

// The data folder does not exist, so sources given here have to do without `include`.
ScriptSet assemble(const std::string& text) { return assembleScripts(text, "s.txt", "/nonexistent"); }

// Gives the refusal as text, or "(no error)". Cases with an `include` pass the folder that holds
// their files.
std::string errorOf(const std::string& text, const std::filesystem::path& dataDir = "/nonexistent") {
    try {
        assembleScripts(text, "s.txt", dataDir);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "(no error)";
}

// The same for the way back, from words to source. The messages have no source line to name, so
// they speak of the script and word or of the length table.
std::string printErrorOf(const ScriptSet& set) {
    try {
        printScripts(set);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "(no error)";
}

// Without `length` lines an instruction takes one word for its opcode and one for each operand:
// `IF` takes 1 word, `SET_CHOICE` with its 9 operands takes 10.
std::vector<int32_t> defaultLengths() {
    std::vector<int32_t> lengths;
    for (const sf::Opcode& op : sf::kOpcodeTable) lengths.push_back(op.operands + 1);
    return lengths;
}

// Covers each way to write an operand: names with an offset, hex, labels, text ids and script
// names, used both before and after the script they name.
TEST(ScriptSource, AssemblesNamesLabelsAndTextIdsToTheirWords) {
    const ScriptSet set = assemble(
        "length SET_PACE 3            # one word of room after the operand\n"
        "script 12 walk\n"
        "    SET_STATE PACE 2\n"
        "    ADD_STATE MEMBER_STATE+2 -1\n"
        "    COPY_STATE STOCK 0x4D\n"
        "    STORE_INPUT 1 TYPE19_CHOICE\n"
        "  label top\n"
        "    WAIT_FLAG SCREEN_CLOSED\n"
        "    CLEAR_FLAG 9\n"
        "    SHOW_MESSAGE 2:5 1\n"
        "    SHOW_MESSAGE -1 0\n"
        "    SET_PACE 1\n"
        "    SET_PACE 1 7\n"
        "    GOTO_YIELD top\n"
        "    START_SCRIPT idle\n"
        "    SET_CHOICE 0 1 2 3 4 5 6 7 0xFFFF\n"
        "script 315 idle\n"
        "  label 0\n"
        "  label loop                 # takes 1: 0 is numbered\n"
        "    GOTO 0\n"
        "    GOTO loop\n"
        "    START_SCRIPT walk\n");

    // There is a slot for each id, given or not, so an id can be used directly as an index.
    EXPECT_EQ(set.scripts.size(), size_t(sf::kScripts));
    EXPECT_EQ(set.split, kDefaultScriptSplit);
    std::vector<int32_t> lengths = defaultLengths();
    // The `length` line raises SET_PACE from 2 words to 3, and the instruction is padded to that
    // size.
    lengths[sf::SET_PACE] = 3;
    EXPECT_EQ(set.lengths, lengths);
    // Some of the words, traced. `MEMBER_STATE+2` is 17 + 2 = 19. Text id `2:5` is 2 * 2048 + 5 =
    // 4101. Label `top` becomes number 0, in the label (33, 0) and in the jump (35, 0). `SET_PACE
    // 1` is filled up with a zero to 0, 1, 0, while `SET_PACE 1 7` uses that word. `START_SCRIPT
    // idle` finds 315 although that script comes later. 0xFFFF is stored as -1.
    EXPECT_EQ(set.scripts[12], (Words{10, 1,  2,  11, 19, -1, 62, 9,  77, 27, 1, 24, 33, 0,  3, 1, 37, 9,   4, 4101, 1,
                                      4,  -1, 0,  0,  1,  0,  0,  1,  7,  35, 0, 12, 315, 6, 0, 1,  2, 3, 4,    5, 6, 7, -1}));
    // `loop` has to avoid the number 0 that the source uses itself, so it becomes 1 and the two
    // jumps stay apart.
    EXPECT_EQ(set.scripts[315], (Words{33, 0, 33, 1, 34, 0, 34, 1, 12, 12}));
    for (size_t id = 0; id < set.scripts.size(); ++id) {
        if (id != 12 && id != 315) {
            EXPECT_TRUE(set.scripts[id].empty()) << "script " << id;
        }
    }
}

// Entry 5 is the byte table; the lists hold every id, split where the source
// says, the ids nobody gave as empty arrays.
TEST(ScriptSource, FillsTheLengthTableAndBothListsWithEveryScript) {
    // A split of 2 puts ids 0 and 1 in the first list and ids 2 to 315 in the second. `IF` is
    // opcode 15 and `THEN` is 16, which shows which script landed where.
    const ScriptSet set = assemble("split 2\nscript 1\n    IF\nscript 2\n    THEN\n");
    const std::vector<std::vector<uint8_t>> entries = scriptPackEntries(set);
    ASSERT_EQ(entries.size(), 3u);
    // The expected entries are written as typed-array text and encoded by the array writer, so the
    // comparison covers the bytes with their array headers.
    std::string lengths = "bytes [";
    for (int32_t n : defaultLengths()) lengths += " " + std::to_string(n);
    EXPECT_EQ(entries[0], writeTypedArray(parseTypedArray(lengths + "]", "e5")));
    EXPECT_EQ(entries[1], writeTypedArray(parseTypedArray("list [shorts [] shorts [15]]", "e6")));
    std::string second = "list [shorts [16]";
    // Script 2 opens the second list, so the empty ones to add start at id 3.
    for (int id = 3; id < sf::kScripts; ++id) second += " shorts []";
    EXPECT_EQ(entries[2], writeTypedArray(parseTypedArray(second + "]", "e7")));
}

// Goes straight from words to text, so it also checks words that the assembler did not produce.
TEST(ScriptSource, PrintsTheSourceFormWithNamesWhereTheOperandTakesThem) {
    ScriptSet set;
    set.lengths = defaultLengths();
    // This length differs from the default and gets a `length` line; the default ones are not
    // printed.
    set.lengths[sf::SET_PACE] = 3;
    set.split = 200;
    // Ids without words are left out of the text: only script 4 shows up among the 316.
    set.scripts.resize(sf::kScripts);
    // The words hold a named and an unnamed value for the same kind of operand: state word 17
    // prints as `MEMBER_STATE` and 90 stays a number, flag 1 prints as `SCREEN_CLOSED` and 9 stays
    // a number. The spare word of SET_PACE is dropped when zero (0, 0, 0) and printed when not (0,
    // 0, 5).
    set.scripts[4] = {10, 1, 2, 10, 17, 0, 10, 90, 0, 27, 1, 24, 27, 0, 14, 3, 1, 3, 9, 36, 12, 0, 0, 0, 0, 0, 5, 33, 3, 35, 3,
                      15, 30, 6, 5, 16, 11, 6, -5, 17, 19};
    EXPECT_EQ(printScripts(set),
              "split 200\n"
              "length SET_PACE 3\n"
              "\n"
              "script 4\n"
              "    SET_STATE PACE 2\n"
              "    SET_STATE MEMBER_STATE 0\n"
              "    SET_STATE 90 0\n"
              "    STORE_INPUT 1 TYPE19_CHOICE\n"
              "    STORE_INPUT 0 14\n"
              "    WAIT_FLAG SCREEN_CLOSED\n"
              "    WAIT_FLAG 9\n"
              "    IF_FLAG HALT\n"
              "    SET_PACE 0\n"
              "    SET_PACE 0 5\n"
              "  label 3\n"
              "    GOTO_YIELD 3\n"
              "    IF\n"
              "        IF_EQ MONEY 5\n"
              "    THEN\n"
              "        ADD_STATE MONEY -5\n"
              "    ELSE\n"
              "    ENDIF\n");
}

// Assembled, printed and assembled again: the same words, lengths and split.
TEST(ScriptSource, PrintedScriptsAssembleToTheSameWords) {
    // Holds the included file, which is looked up relative to the data folder.
    devicefmt::TempDir dir;
    writeText(dir.path() / "scripts/more.txt",
              "script 100 helper\n"
              "    SETUP_CONVERSATION 1 2:17 0 0\n"
              "    IF\n"
              "        IF_MENU_ITEM 2:18\n"
              "        IF_ITEM 1 14\n"
              "    THEN\n"
              "        SET_ITEM -1 20\n"
              "    ELSE\n"
              "        ADD_STATE MONEY -30\n"
              "    ENDIF\n");
    // Chosen for what could get lost on the way. `ENDIF 0 -2` has a zero before a spare word that
    // is not zero, so that zero must be printed. `LABEL 9 4` is a label with a spare word of its
    // own. `b` stands before `label 0` and still must not take its number. LABEL and GOTO_YIELD
    // both get 3, since their lengths have to be equal.
    const std::string source =
        "split 40\n"
        "length ENDIF 4\n"
        "length LABEL 3\n"
        "length GOTO_YIELD 3\n"
        "include scripts/more.txt\n"
        "script 0\n"
        "  label b\n"
        "  label 0\n"
        "    ENDIF 0 -2\n"
        "    LABEL 9 4\n"
        "    IF_GE SCRIPT_TIMER+2 100\n"
        "    GOTO_YIELD b\n"
        "    START_SCRIPT helper\n"
        "    SET_OBJECT_SCRIPT 17 helper\n";
    const ScriptSet first = assembleScripts(source, "s.txt", dir.path());
    const std::string printed = printScripts(first);
    // Names of scripts and labels need not survive, as only the words are compared: `helper` is
    // 100 in both sets.
    const ScriptSet second = assembleScripts(printed, "printed", dir.path());
    EXPECT_EQ(second.lengths, first.lengths);
    EXPECT_EQ(second.split, first.split);
    EXPECT_EQ(second.scripts, first.scripts) << printed;
    EXPECT_EQ(scriptPackEntries(second), scriptPackEntries(first));
    // Printing the reassembled set must give the same text, so the printed form is stable from the
    // first pass on.
    EXPECT_EQ(printScripts(second), printed);
}

// Besides spelling and ranges this covers what spans several lines: labels belong to one script,
// script ids and names may appear once, and a second `length` or `split` names the place of the
// first.
TEST(ScriptSource, RefusalsNameTheFileAndLine) {
    devicefmt::TempDir dir;
    // Includes itself, but is refused on its own first line, because an included file may not
    // include anything.
    writeText(dir.path() / "scripts/nested.txt", "include scripts/nested.txt\n");
    // Used after a `script 1` line in the including file: an open script does not carry over into
    // an included one.
    writeText(dir.path() / "scripts/bare.txt", "    IF\n");
    struct Case {
        const char* source;
        const char* error;
    };
    // Some limits come from the 16-bit words. Text ids end at 15:2047, which is 15 * 2048 + 2047 =
    // 32767, so 16:0 is refused, and so is index 2048. A split may be 316, which leaves the second
    // list empty, but not 317. `GOTO 0` does not reach `label x`, although a lone named label is
    // numbered 0, and a raw `LABEL 0x4` clashes with `label 4` because both define the same
    // number.
    const Case cases[] = {
        {"script 1\n    JUMP 3\n", "s.txt:2: unknown mnemonic \"JUMP\""},
        {"script 1\n    set_pace 3\n", "s.txt:2: unknown mnemonic \"set_pace\""},
        {"length WAIT 2\n", "s.txt:1: unknown mnemonic \"WAIT\""},
        {"script 1\n    SET_STATE 3\n", "s.txt:2: SET_STATE takes 2 operands, not 1"},
        {"script 1\n    IF 0\n", "s.txt:2: IF takes 0 operands, not 1"},
        {"length SET_PACE 3\nscript 1\n    SET_PACE 1 2 3\n", "s.txt:3: SET_PACE takes 1 to 2 operands, not 3"},
        {"script 1\n    SET_PACE 32768\n", "s.txt:2: operand 1 \"32768\" is not -32768 to 32767 (or 0x0 to 0xFFFF)"},
        {"script 1\n    SET_STATE 3 -32769\n", "s.txt:2: operand 2 \"-32769\" is not -32768 to 32767 (or 0x0 to 0xFFFF)"},
        {"script 1\n    SET_PACE 0x10000\n", "s.txt:2: operand 1 \"0x10000\" is not -32768 to 32767 (or 0x0 to 0xFFFF)"},
        {"script 1\n  label a\n    GOTO b\n", "s.txt:3: label \"b\" is not in script 1"},
        {"script 1\n  label a\nscript 2\n    GOTO_YIELD a\n", "s.txt:4: label \"a\" is not in script 2"},
        {"script 1\n    GOTO 0\n  label x\n", "s.txt:2: label \"0\" is not in script 1"},
        {"script 1\n  label a\n  label a\n", "s.txt:3: label \"a\" is defined twice (first at s.txt:2)"},
        {"script 1\n  label 4\n    LABEL 0x4\n", "s.txt:3: label \"4\" is defined twice (first at s.txt:2)"},
        {"script 1\n  label a b\n", "s.txt:2: expected \"label <name>\""},
        {"script 316\n", "s.txt:1: script id \"316\" is not 0 to 315"},
        {"script -1\n", "s.txt:1: script id \"-1\" is not 0 to 315"},
        {"script 5\nscript 5\n", "s.txt:2: script 5 is given twice (first at s.txt:1)"},
        {"script 5 a\nscript 6 a\n", "s.txt:2: script name \"a\" is given twice (first at s.txt:1)"},
        {"script 5 7up\n", "s.txt:1: script name \"7up\" is not a name (letters, digits, _)"},
        {"script 1\n    START_SCRIPT nowhere\n", "s.txt:2: operand 1 \"nowhere\" of START_SCRIPT is not a script name or a number"},
        {"length LABEL 3\n", "s.txt:1: LABEL and GOTO_YIELD have lengths 3 and 2; they must be equal"},
        {"length GOTO_YIELD 4\n", "s.txt:1: LABEL and GOTO_YIELD have lengths 2 and 4; they must be equal"},
        {"length SET_STATE 2\n", "s.txt:1: the length of SET_STATE is 2, not 3 to 11"},
        {"length IF 12\n", "s.txt:1: the length of IF is 12, not 1 to 11"},
        {"length IF 2\nlength IF 3\n", "s.txt:2: the length of IF is given twice (first at s.txt:1)"},
        {"split 317\n", "s.txt:1: split \"317\" is not 0 to 316"},
        {"split 3\nsplit 4\n", "s.txt:2: the split is given twice (first at s.txt:1)"},
        {"    IF\n", "s.txt:1: an instruction before the first \"script <id>\" of its file"},
        {"script 1\n    SET_STATE PACES 1\n", "s.txt:2: operand 1 \"PACES\" of SET_STATE is not a game-state word or a number"},
        {"script 1\n    SET_STATE MEMBER_STATE+5 1\n",
         "s.txt:2: operand 1 \"MEMBER_STATE+5\" of SET_STATE is not a game-state word or a number"},
        {"script 1\n    SET_STATE PACE+1 1\n", "s.txt:2: operand 1 \"PACE+1\" of SET_STATE is not a game-state word or a number"},
        {"script 1\n    SET_PACE PACE\n", "s.txt:2: operand 1 \"PACE\" of SET_PACE is not a number"},
        {"script 1\n    WAIT_FLAG CLOSED\n", "s.txt:2: operand 1 \"CLOSED\" of WAIT_FLAG is not an event flag or a number"},
        {"script 1\n    SHOW_MESSAGE 16:0 0\n",
         "s.txt:2: operand 1 \"16:0\" of SHOW_MESSAGE is not a text id (a number or <table>:<index>)"},
        {"script 1\n    SHOW_MESSAGE 2:2048 0\n",
         "s.txt:2: operand 1 \"2:2048\" of SHOW_MESSAGE is not a text id (a number or <table>:<index>)"},
        {"include scripts/none.txt\n", "s.txt:1: "},
        {"include scripts/nested.txt\n", "nested.txt:1: an included source includes nothing further"},
        {"script 1\ninclude scripts/bare.txt\n", "bare.txt:1: an instruction before the first \"script <id>\" of its file"},
        {"include ../x.txt\n", "s.txt:1: file path \"../x.txt\" must not hold \".\" or \"..\""},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.source, dir.path());
        // Looks for the text anywhere in the message, since faults in included files have the path
        // of the temporary folder in front.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.source << "\n -> " << error;
    }
    // A missing include: the including line, and the file that is missing.
    EXPECT_TRUE(errorOf("include scripts/none.txt\n", dir.path()).ends_with("none.txt: no such file"));
}

// What the source form cannot hold is refused, never printed wrong.
TEST(ScriptSource, PrintRefusesDataTheFormCannotHold) {
    // A set that prints without complaint: default lengths and three empty scripts. Fewer than 316
    // scripts are accepted here; 317 are not.
    ScriptSet good;
    good.lengths = defaultLengths();
    good.scripts.resize(3);
    good.split = 1;
    // `spoil` is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* name;
        void (*spoil)(ScriptSet&);
        const char* error;
    };
    // Word positions count from 0 within the script. In {16, 10, 3} the opcode 16 takes one word,
    // so SET_STATE starts at word 1 and finds 2 of the 3 words it needs. In {15, 67} the bad
    // opcode is word 1 for the same reason. SET_CHOICE needs 10 words for its 9 operands, so a
    // length of 9 is one short.
    const Case cases[] = {
        {"short length table", [](ScriptSet& s) { s.lengths.pop_back(); },
         "the length table holds 66 lengths, not one for each of the 67 opcodes"},
        {"length 0", [](ScriptSet& s) { s.lengths[sf::IF] = 0; }, "length table: the length of IF is 0, not 1 to 11"},
        {"length below the operands", [](ScriptSet& s) { s.lengths[sf::SET_CHOICE] = 9; },
         "length table: the length of SET_CHOICE is 9, not 10 to 11"},
        {"jump lengths", [](ScriptSet& s) { s.lengths[sf::LABEL] = 3; },
         "length table: LABEL and GOTO_YIELD have lengths 3 and 2; they must be equal"},
        {"opcode 67", [](ScriptSet& s) { s.scripts[2] = {15, 67}; }, "script 2, word 1: opcode 67 is not 0 to 66"},
        {"negative opcode", [](ScriptSet& s) { s.scripts[0] = {-1}; }, "script 0, word 0: opcode -1 is not 0 to 66"},
        {"past the end", [](ScriptSet& s) { s.scripts[1] = {16, 10, 3}; },
         "script 1, word 1: SET_STATE needs 3 words, and the script ends after 2"},
        {"too many scripts", [](ScriptSet& s) { s.scripts.resize(317); }, "317 scripts split at 1"},
    };
    // Shows that the starting set is accepted, so a refusal below comes from the one change made
    // to it.
    EXPECT_EQ(printErrorOf(good), "(no error)");
    for (const Case& c : cases) {
        // A fresh copy for each case, or the changes would pile up and an earlier one could cause
        // the refusal.
        ScriptSet set = good;
        c.spoil(set);
        // Position 0 means the message has to start with the expected text, which is stricter than
        // in the source tests: there is no path in front here.
        EXPECT_EQ(printErrorOf(set).find(c.error), 0u) << c.name << ": " << printErrorOf(set);
    }
}

// The demo's pack line fills entries 5 to 7 from its source set.
TEST(ScriptSource, TheDemoPackLineFillsTheThreeEntries) {
    // Compares two routes to the same bytes: through the pack line, and straight from the script
    // source.
    const std::vector<PackPart> parts = readPackSource("packs/gamedata.pack", PackSourceContext{kProjectData});
    const std::vector<std::vector<uint8_t>> entries = scriptPackEntries(readScriptSource("scripts/scripts.txt", kProjectData));
    // Entries 5, 6 and 7 are indexed below, so the part needs at least 8.
    ASSERT_GE(parts[0].size(), 8u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(parts[0][5 + i].payload, entries[i]) << "entry " << 5 + i;
}

}  // namespace
