// The journey's scripts (game-data pack entries 5, 6 and 7): an assembler
// from a readable source set to the instruction length table and the two
// script lists, and the lists printed back in the same form. Opcodes,
// mnemonics and operand counts come from game/journey/ScriptFormat.h.
//
// Source, one statement a line; "#" starts a comment:
//   include <path>          a further source (relative to the data folder;
//                           only in the first file)
//   split <id>              entry 6 holds scripts 0 to id - 1, entry 7 the
//                           rest (0 to 316; 158 when not given)
//   length <MNEMONIC> <n>   the instruction length of an opcode: its operand
//                           count + 1 when not given; at most 11, never
//                           below that, LABEL and GOTO_YIELD equal
//   script <id> [<name>]    the next lines are script id (0 to 315, each
//                           once); the name stands for the id in
//                           START_SCRIPT and SET_OBJECT_SCRIPT anywhere
//   label <name>            a jump target: LABEL n, numbered in its script
//                           (a number names n itself; names take the lowest
//                           numbers the script's numbered labels leave free)
//   <MNEMONIC> <operand>... an instruction: the opcode's operands, or up to
//                           its length - 1 (words not given are 0)
// Operands are -32768 to 32767 (0x0 to 0xFFFF as the word's bits); where the
// opcode takes them, names: game-state words (GameState names, NAME+k for the
// words after a ranged one: MEMBER_STATE+2), event flags (ScriptFlag names),
// labels of the script (GOTO, GOTO_YIELD), script names; text ids also as
// <table>:<index>. Scripts not given are empty. Every fault throws
// DataBuildError "<file>:<line>: ...".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

struct ScriptSet {
    std::vector<int32_t> lengths;               // by opcode
    int32_t split = 0;                           // the first id in entry 7
    std::vector<std::vector<int16_t>> scripts;  // by id
};

constexpr int32_t kDefaultScriptSplit = 158;

// The set from a source text; includes are read under dataDir.
ScriptSet assembleScripts(std::string_view text, const std::string& file, const std::filesystem::path& dataDir);
ScriptSet readScriptSource(const std::string& relative, const std::filesystem::path& dataDir);

// Entries 5 (bytes: the lengths), 6 and 7 (lists of shorts: the scripts).
std::vector<std::vector<uint8_t>> scriptPackEntries(const ScriptSet& set);

// The set in its source form. DataBuildError for what the form cannot hold:
// a length table that breaks the rules above, more than 316 scripts, an
// opcode outside the table or an instruction running past its script's end.
std::string printScripts(const ScriptSet& set);

}  // namespace databuild
