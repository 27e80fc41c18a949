/*
 * Assembles script text into 16-bit words and prints such words back as text. Reading comes first:
 * a Reader collects the statements of the source and its includes with their operands still as
 * text, so lengths, labels and script names may be used before they are given. assembleScripts
 * then settles the length of each opcode and has assembleScript turn the operands into numbers.
 * The length table ties everything together, since every instruction takes exactly its opcode's
 * length in words, and printScripts steps through a script by it. scriptPackEntries encodes the
 * finished set for the pack.
 */
#include "tools/databuild/ScriptSource.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/PackFormat.h"
#include "game/journey/Cinematics.h"
#include "game/journey/ScriptFormat.h"
#include "game/shell/cGame.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace fs = std::filesystem;

namespace databuild {

namespace sf = script_format;

namespace {

using G = cGame::GameState;

// A game-state word's name; count > 1 names the words after it NAME+k.
struct WordName {
    // The spelling in the source, without any "+k".
    std::string_view name;
    int32_t word;
    // With 1 only NAME itself, or NAME+0, is accepted; with n the offsets run from 0 to n - 1.
    int32_t count = 1;
};

// Searched from the top in both directions: gameStateWord by name, wordName by number. If two
// ranges overlapped, the earlier row would give the printed name.
constexpr WordName kWordNames[] = {
    {"START_CHOICE", G::START_CHOICE},
    {"PACE", G::PACE},
    {"DAYS_ELAPSED", G::DAYS_ELAPSED},
    {"STOCK_SHOWN", G::STOCK_SHOWN},
    {"TRAVEL_RESERVE", G::TRAVEL_RESERVE},
    {"LEG_DISTANCE", G::LEG_DISTANCE},
    {"MONEY", G::MONEY},
    {"CONDITION", G::CONDITION},
    {"CHANCE_LEVEL", G::CHANCE_LEVEL},
    {"STOCK", G::STOCK},
    {"START_DAY", G::START_DAY},
    {"DISTANCE_DONE", G::DISTANCE_DONE},
    {"WEATHER", G::WEATHER},
    {"CHARACTER", G::CHARACTER},
    {"COMPANION_LOOK", G::COMPANION_LOOK, G::COMPANION_LOOK_COUNT},
    {"MEMBER_STATE", G::MEMBER_STATE, G::MEMBER_STATE_COUNT},
    {"DAMAGED", G::DAMAGED},
    {"CONDITION_TIME", G::CONDITION_TIME},
    {"TYPE19_CHOICE", G::TYPE19_CHOICE},
    {"STOCK_CAP_LEVEL", G::STOCK_CAP_LEVEL},
    {"RESERVE_CAP_LEVEL", G::RESERVE_CAP_LEVEL},
    {"CONDITION_CAP_LEVEL", G::CONDITION_CAP_LEVEL},
    {"SPEED_BONUS", G::SPEED_BONUS},
    {"CHANCE_BONUS", G::CHANCE_BONUS},
    {"MAIN_MODE", G::MAIN_MODE},
    {"CONSUMPTION_RATE", G::CONSUMPTION_RATE},
    {"PHASE_TIME", G::PHASE_TIME},
    {"AMBIENT_TIME", G::AMBIENT_TIME},
    {"NIGHT", G::NIGHT},
    {"SCENE", G::SCENE},
    {"SCENERY", G::SCENERY},
    {"CURRENT_LOCATION", G::CURRENT_LOCATION},
    {"CATALOGUE_PLACE", G::CATALOGUE_PLACE},
    {"MINIGAME_LEVEL", G::MINIGAME_LEVEL, G::MINIGAME_LEVEL_COUNT},
    {"MINIGAME_RESULT", G::MINIGAME_RESULT},
    {"NEXT_EVENT_MARK", G::NEXT_EVENT_MARK},
    {"ITEMS_A", G::ITEMS_A},
    {"ITEMS_C", G::ITEMS_C},
    {"ITEMS_B", G::ITEMS_B},
    {"EFFECT_TIME", G::EFFECT_TIME, G::EFFECT_TIME_COUNT},
    {"SPEED_EFFECT_SIGN", G::SPEED_EFFECT_SIGN},
    {"MONEY_SPENT", G::MONEY_SPENT},
    {"HUNT_COUNT", G::HUNT_COUNT},
    {"PHASES_AT_PACE_1", G::PHASES_AT_PACE_1},
    {"PHASES_AT_PACE_3", G::PHASES_AT_PACE_3},
    {"SCRIPT_TALLY", G::SCRIPT_TALLY},
    {"TRAVEL_PHASES", G::TRAVEL_PHASES},
    {"SCORE_TALLY", G::SCORE_TALLY, G::SCORE_TALLY_COUNT},
    {"FINAL_SCORE", G::FINAL_SCORE},
    {"END_TITLE", G::END_TITLE},
    {"LEG_DAYS", G::LEG_DAYS},
    {"MESSAGE_TEXT", G::MESSAGE_TEXT},
    {"SCRIPT_TIMER", G::SCRIPT_TIMER, G::SCRIPT_TIMER_COUNT},
    {"SCRIPT_PARAM", G::SCRIPT_PARAM},
    {"SELECTED_MEMBER", G::SELECTED_MEMBER},
    {"AFFLICTION_KIND", G::AFFLICTION_KIND},
    {"PIPE_EXIT_SCENE", G::PIPE_EXIT_SCENE, G::PIPE_EXIT_SCENE_COUNT},
};

// One event flag's name and the operand value it stands for. flagBit reads the pair from name to
// value, printedOperand from value to name.
struct FlagName {
    std::string_view name;
    int32_t bit;
};

constexpr FlagName kFlagNames[] = {
    {"CINEMATIC_ENDED", ScriptFlag::CINEMATIC_ENDED}, {"SCREEN_CLOSED", ScriptFlag::SCREEN_CLOSED},
    {"GAME_LOADED", ScriptFlag::GAME_LOADED},         {"KEY_RELEASED", ScriptFlag::KEY_RELEASED},
    {"LEFT", ScriptFlag::LEFT},                       {"ACTION", ScriptFlag::ACTION},
    {"RIGHT", ScriptFlag::RIGHT},                     {"ENTITY_ARRIVED", ScriptFlag::ENTITY_ARRIVED},
    {"FLASH_ENDED", ScriptFlag::FLASH_ENDED},         {"SCRIPT_ENDED", ScriptFlag::SCRIPT_ENDED},
    {"HALT", ScriptFlag::HALT},
};

// What an operand names besides a plain number.
enum class Kind { Plain, Word, Flag, Text, Label, Script, InputTarget };

// Tells what the operand at index (0 is the first after the opcode) may name. Assembler and
// printer both ask here, so a new opcode with a named operand needs only a case in this switch.
// Extra operands beyond the known ones are Plain and take numbers only.
Kind operandKind(int32_t op, size_t index) {
    switch (op) {
    case sf::SET_STATE:
    case sf::ADD_STATE:
    case sf::IF_LT:
    case sf::IF_LE:
    case sf::IF_EQ:
    case sf::IF_GT:
    case sf::IF_GE:
        return index == 0 ? Kind::Word : Kind::Plain;
    case sf::COPY_STATE:
        return index < 2 ? Kind::Word : Kind::Plain;
    // The assembler accepts a word name here whatever the first operand is; the printer writes one
    // only when that operand is 1.
    case sf::STORE_INPUT:
        return index == 1 ? Kind::InputTarget : Kind::Plain;  // a word when a0 is 1
    case sf::WAIT_FLAG:
    case sf::IF_FLAG:
    case sf::CLEAR_FLAG:
        return index == 0 ? Kind::Flag : Kind::Plain;
    case sf::LABEL:
    case sf::GOTO:
    case sf::GOTO_YIELD:
        return index == 0 ? Kind::Label : Kind::Plain;
    case sf::START_SCRIPT:
        return index == 0 ? Kind::Script : Kind::Plain;
    case sf::SET_OBJECT_SCRIPT:
        return index == 1 ? Kind::Script : Kind::Plain;
    case sf::SHOW_MESSAGE:
    case sf::IF_MENU_ITEM:
    case sf::RANDOM_TEXT:
        return index == 0 ? Kind::Text : Kind::Plain;
    case sf::SETUP_CONVERSATION:
        return index == 1 ? Kind::Text : Kind::Plain;
    case sf::SET_CONVERSATION_EXTRA:
    case sf::ADD_JOURNAL:
        return index < 2 ? Kind::Text : Kind::Plain;
    case sf::SET_CHOICE:
        return index == 8 ? Kind::Text : Kind::Plain;  // the description's text
    default:
        return Kind::Plain;
    }
}

// One word for the opcode itself plus its operands: two operands give 3.
int32_t defaultLength(int32_t op) { return sf::kOpcodeTable[op].operands + 1; }

// An exact match, case included. An empty result lets the caller report the word with its place in
// the source.
std::optional<int32_t> opcodeOf(std::string_view mnemonic) {
    for (int32_t op = 0; op < sf::kOpcodes; ++op) {
        if (sf::kOpcodeTable[op].name == mnemonic) return op;
    }
    return std::nullopt;
}

// The length of an opcode outside its operands + 1 to 11; empty when inside.
std::string lengthFault(const std::vector<int32_t>& lengths, int32_t op) {
    // Anything shorter would leave a required operand without a word. An opcode of two operands
    // may have a length from 3 up to max.
    const int32_t min = defaultLength(op);
    const int32_t max = sf::kMaxOperands + 1;
    if (lengths[size_t(op)] >= min && lengths[size_t(op)] <= max) return {};
    return "the length of " + std::string(sf::kOpcodeTable[op].name) + " is " + std::to_string(lengths[size_t(op)]) + ", not " +
           std::to_string(min) + " to " + std::to_string(max);
}

// A jump with yield resumes one GOTO_YIELD length after the label.
std::string jumpFault(const std::vector<int32_t>& lengths) {
    if (lengths[sf::LABEL] == lengths[sf::GOTO_YIELD]) return {};
    return "LABEL and GOTO_YIELD have lengths " + std::to_string(lengths[sf::LABEL]) + " and " +
           std::to_string(lengths[sf::GOTO_YIELD]) + "; they must be equal";
}

// A name cannot start with a digit or a sign, so it is never mistaken for a number. labelKey and
// labelsOf rely on that to keep named and numbered labels apart.
bool isName(std::string_view word) {
    if (word.empty() || !((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z') || word[0] == '_')) {
        return false;
    }
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A number of the text form: decimal -32768 to 32767 or 0x0 to 0xFFFF.
std::optional<int32_t> wordValue(std::string_view word) {
    int64_t v = 0;
    bool hex = false;
    if (!parseInteger(word, v, hex)) return std::nullopt;
    // Hexadecimal gives the bit pattern of the stored word: 0x7FFF is 32767, 0x8000 is -32768 and
    // 0xFFFF is -1.
    if (hex) {
        if (v < 0 || v > 0xFFFF) return std::nullopt;
        return int32_t(int16_t(uint16_t(v)));
    }
    if (v < -32768 || v > 32767) return std::nullopt;
    return int32_t(v);
}

// Resolves NAME or NAME+k to a word number. An unknown name, a malformed offset or one past the
// name's range gives an empty result, which operandValue turns into the error.
std::optional<int32_t> gameStateWord(std::string_view word) {
    const size_t plus = word.find('+');
    // Without a "+", plus is npos and substr takes the whole word.
    const std::string_view name = word.substr(0, plus);
    for (const WordName& w : kWordNames) {
        if (w.name != name) continue;
        if (plus == std::string_view::npos) return w.word;
        int64_t k = 0;
        bool hex = false;
        const std::string_view offset = word.substr(plus + 1);
        // A second sign is refused before parsing, so k cannot be negative and one comparison with
        // count settles the range.
        if (offset.empty() || offset[0] == '-' || offset[0] == '+' || !parseInteger(offset, k, hex) || hex || k >= w.count) {
            return std::nullopt;
        }
        return w.word + int32_t(k);
    }
    return std::nullopt;
}

std::optional<int32_t> flagBit(std::string_view word) {
    for (const FlagName& f : kFlagNames) {
        if (f.name == word) return f.bit;
    }
    return std::nullopt;
}

// <table>:<index>
std::optional<int32_t> textId(std::string_view word) {
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    int64_t table = 0, index = 0;
    bool hex = false;
    // Both parts must be decimal and in range. The limit on the index keeps it out of the bits
    // that hold the table.
    if (!parseInteger(word.substr(0, colon), table, hex) || hex || table < 0 || table >= packformat::kTextTableCount) {
        return std::nullopt;
    }
    if (!parseInteger(word.substr(colon + 1), index, hex) || hex || index < 0 || index > packformat::kTextIndexMask) {
        return std::nullopt;
    }
    // The shift binds tighter than the "|": 2:5 is (2 << kTextIdShift) | 5. Printing does not undo
    // this; a text id comes back as a plain number.
    return int32_t(table << packformat::kTextIdShift | index);
}

// ---- reading the source ----------------------------------------------------------

struct Where {
    std::string file;
    int line = 0;
};

// One instruction as read. The operands stay text because a label or script they name may be
// defined further down or in a later include.
struct Statement {
    Where at;
    int32_t op = 0;
    std::vector<std::string> operands;
};

// The statements of one script in source order. Its place is that of the "script" line, which is
// reported for a second definition or a script that is too long.
struct ScriptText {
    Where at;
    std::vector<Statement> statements;
};

// What has been gathered from the top source and its includes. One Reader serves them all, so a
// split, length, script id or script name given twice is caught across files too.
struct Reader {
    fs::path dataDir;
    // Where each opcode's length was given; empty means the default applies.
    std::vector<std::optional<Where>> lengthAt = std::vector<std::optional<Where>>(sf::kOpcodes);
    // An entry counts only where lengthAt is set; otherwise it is still 0.
    std::vector<int32_t> lengths = std::vector<int32_t>(sf::kOpcodes, 0);
    std::optional<Where> splitAt;
    int32_t split = kDefaultScriptSplit;
    std::map<int32_t, ScriptText> scripts;
    // The id a name stands for, and where it was given. std::less<> allows lookups with a
    // string_view.
    std::map<std::string, std::pair<int32_t, Where>, std::less<>> scriptNames;
    // The script that instructions are added to, null outside one. It points into the scripts map,
    // whose elements stay in place when others are inserted.
    ScriptText* current = nullptr;

    void read(std::string_view text, const std::string& file, bool top);
    void statement(const std::vector<std::string_view>& words, const Where& at, bool top);
};

std::string whereText(const Where& at) { return at.file + ":" + std::to_string(at.line); }

// Feeds the lines that have words to statement, which calls back here for an include.
void Reader::read(std::string_view text, const std::string& file, bool top) {
    current = nullptr;  // a file's instructions follow its own script header
    for (const SourceLine& line : splitLines(text)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (!words.empty()) statement(words, Where{file, line.number}, top);
    }
    // After an include the including file has no open script either, so its next instruction needs
    // a new "script" line first.
    current = nullptr;
}

// Handles one line. The directives come first and each returns when done; any other first word has
// to be an instruction of the current script.
void Reader::statement(const std::vector<std::string_view>& words, const Where& at, bool top) {
    const std::string_view head = words[0];
    // Throws, so the code after a fail may rely on its condition, as where op is dereferenced
    // after the test for an unknown mnemonic.
    auto fail = [&](const std::string& what) { throwAt(at.file, at.line, what); };
    auto count = [&](size_t n, const char* form) {
        if (words.size() != n) fail("expected \"" + std::string(form) + "\"");
    };

    if (head == "include") {
        count(2, "include <path>");
        // Keeps the recursion one level deep, so includes cannot form a cycle.
        if (!top) fail("an included source includes nothing further");
        std::vector<uint8_t> bytes;
        fs::path path;
        // A path or read error is thrown again with the place of the include line. The read call
        // stays outside the try, so faults inside the included text keep their own file and line.
        try {
            path = dataFilePath(dataDir, std::string(words[1]));
            bytes = readSourceFile(path);
        } catch (const DataBuildError& e) {
            fail(e.what());
        }
        // The text is a view into bytes, which is gone after the return; statement copies what it
        // keeps into strings.
        read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string(), false);
        return;
    }
    if (head == "split") {
        count(2, "split <id>");
        if (splitAt) fail("the split is given twice (first at " + whereText(*splitAt) + ")");
        // kScripts itself is allowed and puts every script in the first list; 0 puts them all in
        // the second.
        split = decimalIn(at.file, at.line, words[1], 0, sf::kScripts, "split");
        splitAt = at;
        return;
    }
    if (head == "length") {
        count(3, "length <MNEMONIC> <n>");
        const std::optional<int32_t> op = opcodeOf(words[1]);
        if (!op) fail("unknown mnemonic " + quoteName(words[1]));
        if (lengthAt[size_t(*op)]) {
            fail("the length of " + std::string(words[1]) + " is given twice (first at " + whereText(*lengthAt[size_t(*op)]) + ")");
        }
        // A first bound only. assembleScripts applies the opcode's own range once everything is
        // read.
        lengths[size_t(*op)] = decimalIn(at.file, at.line, words[2], 1, 127, "length");
        lengthAt[size_t(*op)] = at;
        return;
    }
    if (head == "script") {
        if (words.size() != 2 && words.size() != 3) fail("expected \"script <id> [<name>]\"");
        const int32_t id = decimalIn(at.file, at.line, words[1], 0, sf::kScripts - 1, "script id");
        if (auto it = scripts.find(id); it != scripts.end()) {
            fail("script " + std::to_string(id) + " is given twice (first at " + whereText(it->second.at) + ")");
        }
        if (words.size() == 3) {
            // Were a number allowed as a name, operandValue would take it as a script id and never
            // look the name up.
            if (!isName(words[2])) fail("script name " + quoteName(words[2]) + " is not a name (letters, digits, _)");
            if (auto it = scriptNames.find(words[2]); it != scriptNames.end()) {
                fail("script name " + quoteName(words[2]) + " is given twice (first at " + whereText(it->second.second) + ")");
            }
            scriptNames.emplace(std::string(words[2]), std::make_pair(id, at));
        }
        // Creates the script even if no instruction follows; it then assembles to no words, the
        // same as an id that is never given.
        current = &scripts[id];
        current->at = at;
        return;
    }

    // "label" is a second spelling of LABEL that takes exactly one operand. The mnemonic itself
    // may carry extra operands as far as its length allows.
    const bool label = head == "label";
    const std::optional<int32_t> op = label ? std::optional<int32_t>(sf::LABEL) : opcodeOf(head);
    if (!op) fail("unknown mnemonic " + quoteName(head));
    if (current == nullptr) fail("an instruction before the first \"script <id>\" of its file");
    if (label) count(2, "label <name>");
    // The number of operands is not checked yet, because a "length" line further down may still
    // change how many are allowed.
    Statement s{at, *op, {}};
    for (size_t i = 1; i < words.size(); ++i) s.operands.emplace_back(words[i]);
    current->statements.push_back(std::move(s));
}

// ---- assembling ------------------------------------------------------------------

// How a label operand is looked up: a name as written, a number as its value.
std::string labelKey(const std::string& word) {
    // Makes spellings of one number equal: "16" and "0x10" both give "16", and "0xFFFF" gives
    // "-1". A word that is neither is returned as it is, and the lookup then fails with an error.
    if (isName(word)) return word;
    const std::optional<int32_t> n = wordValue(word);
    return n ? std::to_string(*n) : word;
}

// The label numbers of a script by name or number, from its LABEL lines.
std::map<std::string, int32_t, std::less<>> labelsOf(const ScriptText& script) {
    // Works in two passes so that generated numbers avoid written ones. With the labels start, 1
    // and end, the first pass takes 1, and the second gives start 0 and end 2.
    std::map<std::string, int32_t, std::less<>> labels;
    std::map<std::string, Where, std::less<>> definedAt;
    std::set<int32_t> taken;
    // Duplicates are found by key: a repeated name, or one number in two spellings.
    auto define = [&](const Statement& s, const std::string& key, int32_t number) {
        if (auto it = definedAt.find(key); it != definedAt.end()) {
            throwAt(s.at.file, s.at.line, "label " + quoteName(key) + " is defined twice (first at " + whereText(it->second) + ")");
        }
        labels[key] = number;
        definedAt[key] = s.at;
        taken.insert(number);
    };
    for (const Statement& s : script.statements) {
        // A LABEL without operands defines nothing here; names wait for the second pass.
        if (s.op != sf::LABEL || s.operands.empty() || isName(s.operands[0])) continue;
        const std::optional<int32_t> n = wordValue(s.operands[0]);
        if (!n) throwAt(s.at.file, s.at.line, "label " + quoteName(s.operands[0]) + " is neither a name nor -32768 to 32767");
        define(s, std::to_string(*n), *n);
    }
    // Never moved back: numbers below it are already taken and stay so. define marks the number
    // just given, which pushes next on for the following name.
    int32_t next = 0;
    for (const Statement& s : script.statements) {
        if (s.op != sf::LABEL || s.operands.empty() || !isName(s.operands[0])) continue;
        while (taken.count(next) != 0) ++next;
        define(s, s.operands[0], next);
    }
    return labels;
}

// Turns one operand into its number. Labels go through the script's own table; for the other kinds
// a plain number is tried first, then the names that the operand's kind allows. If nothing fits,
// it throws.
int32_t operandValue(const Reader& r, const std::map<std::string, int32_t, std::less<>>& labels, int32_t scriptId,
                     const Statement& s, size_t index) {
    const std::string& word = s.operands[index];
    const Kind kind = operandKind(s.op, index);
    auto fail = [&](const std::string& what) { throwAt(s.at.file, s.at.line, what); };
    // Even a numeric label must be defined in the same script: "GOTO 5" without a label 5 is an
    // error. The operand of the LABEL line itself also gets its number here.
    if (kind == Kind::Label) {
        if (auto it = labels.find(labelKey(word)); it != labels.end()) return it->second;
        fail("label " + quoteName(word) + " is not in script " + std::to_string(scriptId));
    }
    if (const std::optional<int32_t> v = wordValue(word)) return *v;
    if (kind == Kind::Word || kind == Kind::InputTarget) {
        if (const std::optional<int32_t> w = gameStateWord(word)) return *w;
    } else if (kind == Kind::Flag) {
        if (const std::optional<int32_t> f = flagBit(word)) return *f;
    } else if (kind == Kind::Text) {
        if (const std::optional<int32_t> t = textId(word)) return *t;
    } else if (kind == Kind::Script) {
        // Finds names from any file, since assembling starts only after all of them are read.
        if (auto it = r.scriptNames.find(word); it != r.scriptNames.end()) return it->second.first;
    }
    int64_t number = 0;
    bool hex = false;
    // A number that gets this far is out of range, such as 40000, and gets a message saying so
    // instead of one about names.
    if (parseInteger(word, number, hex)) {
        fail("operand " + std::to_string(index + 1) + " " + quoteName(word) + " is not -32768 to 32767 (or 0x0 to 0xFFFF)");
    }
    // Indexed by the value of kind, so its order must follow the Kind enumeration.
    static const char* const kWhat[] = {"a number", "a game-state word or a number", "an event flag or a number",
                                        "a text id (a number or <table>:<index>)", "a label", "a script name or a number",
                                        "a game-state word or a number"};
    fail("operand " + std::to_string(index + 1) + " " + quoteName(word) + " of " + std::string(sf::kOpcodeTable[s.op].name) +
         " is not " + kWhat[int(kind)]);
    // Not reached, as fail throws; it only gives the function a value on every path.
    return 0;
}

// Emits the opcode, the given operands and then zeros up to the opcode's length for each
// statement. Labels are looked up within this script only.
std::vector<int16_t> assembleScript(const Reader& r, int32_t id, const ScriptText& script, const std::vector<int32_t>& lengths) {
    const std::map<std::string, int32_t, std::less<>> labels = labelsOf(script);
    std::vector<int16_t> words;
    for (const Statement& s : script.statements) {
        const int32_t operands = sf::kOpcodeTable[s.op].operands;
        // The operand words available. With two operands and a length of 4 the room is 3: two or
        // three may be given, and with two the last word is filled with 0.
        const int32_t room = lengths[size_t(s.op)] - 1;
        const int32_t given = int32_t(s.operands.size());
        if (given < operands || given > room) {
            const std::string name(sf::kOpcodeTable[s.op].name);
            std::string takes = operands == room ? std::to_string(operands) : std::to_string(operands) + " to " + std::to_string(room);
            throwAt(s.at.file, s.at.line, name + " takes " + takes + " operand" + (room == 1 ? "" : "s") + ", not " +
                                              std::to_string(given));
        }
        words.push_back(int16_t(s.op));
        for (size_t i = 0; i < s.operands.size(); ++i) words.push_back(int16_t(operandValue(r, labels, id, s, i)));
        // Without the padding, stepping by the length table would land in the middle of the next
        // instruction.
        words.resize(words.size() + size_t(room - given), 0);
    }
    // Counts words with padding included, so a longer length can push a script over the limit
    // without any new instruction.
    if (words.size() > size_t(packformat::kMaxLength)) {
        throwAt(script.at.file, script.at.line, "script " + std::to_string(id) + " has " + std::to_string(words.size()) +
                                                    " words, more than " + std::to_string(packformat::kMaxLength));
    }
    return words;
}

// ---- printing --------------------------------------------------------------------

std::string wordName(int32_t word) {
    for (const WordName& w : kWordNames) {
        if (word >= w.word && word < w.word + w.count) {
            return word == w.word ? std::string(w.name) : std::string(w.name) + "+" + std::to_string(word - w.word);
        }
    }
    return std::to_string(word);
}

// Prints a name only where operandValue would read it back to the same value. Texts, labels and
// scripts come out as numbers, which are accepted there too. a0 is the instruction's first
// operand, needed for InputTarget.
std::string printedOperand(int32_t op, size_t index, int32_t value, int32_t a0) {
    switch (operandKind(op, index)) {
    case Kind::Word:
        return wordName(value);
    case Kind::InputTarget:
        return a0 == 1 ? wordName(value) : std::to_string(value);
    case Kind::Flag:
        for (const FlagName& f : kFlagNames) {
            if (f.bit == value) return std::string(f.name);
        }
        return std::to_string(value);
    default:
        return std::to_string(value);
    }
}

}  // namespace

// The order matters: all files are read, then the length table is completed and checked, and only
// then are scripts assembled, since padding and operand counts depend on it. dataDir is used for
// includes.
ScriptSet assembleScripts(std::string_view text, const std::string& file, const fs::path& dataDir) {
    Reader r;
    r.dataDir = dataDir;
    r.read(text, file, true);

    ScriptSet set;
    set.split = r.split;
    set.lengths.resize(sf::kOpcodes);
    for (int32_t op = 0; op < sf::kOpcodes; ++op) {
        set.lengths[size_t(op)] = r.lengthAt[size_t(op)] ? r.lengths[size_t(op)] : defaultLength(op);
    }
    // Only a length that was given can be at fault, which is why lengthAt is used without a test.
    // This holds while no row of the opcode table has more than sf::kMaxOperands operands.
    for (int32_t op = 0; op < sf::kOpcodes; ++op) {
        const std::string fault = lengthFault(set.lengths, op);
        if (!fault.empty()) throwAt(r.lengthAt[size_t(op)]->file, r.lengthAt[size_t(op)]->line, fault);
    }
    if (const std::string fault = jumpFault(set.lengths); !fault.empty()) {
        // The two opcodes must have equal default lengths for this to work: a mismatch then means
        // that at least one was given. LABEL's line is named if there is one.
        const Where& at = r.lengthAt[sf::LABEL] ? *r.lengthAt[sf::LABEL] : *r.lengthAt[sf::GOTO_YIELD];
        throwAt(at.file, at.line, fault);
    }

    // Every id gets a slot, and those not in the source stay empty, so the position in the vector
    // is the script id.
    set.scripts.resize(sf::kScripts);
    for (const auto& [id, script] : r.scripts) set.scripts[size_t(id)] = assembleScript(r, id, script, set.lengths);
    return set;
}

// Include paths are taken from the data folder, not from the folder of this source.
ScriptSet readScriptSource(const std::string& relative, const fs::path& dataDir) {
    const fs::path path = dataFilePath(dataDir, relative);
    const std::vector<uint8_t> bytes = readSourceFile(path);
    return assembleScripts(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string(), dataDir);
}

// Gives three typed arrays in a fixed order: the lengths, the scripts below the split and the
// rest.
std::vector<std::vector<uint8_t>> scriptPackEntries(const ScriptSet& set) {
    TypedArraySource lengths;
    lengths.kind = TypedArraySource::Kind::Bytes;
    lengths.values = set.lengths;
    TypedArraySource lists[2];
    for (size_t id = 0; id < set.scripts.size(); ++id) {
        TypedArraySource script;
        script.kind = TypedArraySource::Kind::Shorts;
        script.values.assign(set.scripts[id].begin(), set.scripts[id].end());
        // Ids are not stored; they follow from the position in the lists. With a split of 3,
        // script 5 is element 2 of the second list. Empty scripts are added too, as leaving one
        // out would renumber those after it.
        lists[int32_t(id) < set.split ? 0 : 1].elements.push_back(std::move(script));
    }
    for (TypedArraySource& list : lists) list.kind = TypedArraySource::Kind::List;
    return {writeTypedArray(lengths), writeTypedArray(lists[0]), writeTypedArray(lists[1])};
}

// Writes text that assembleScripts can read back. The tables are checked first because the walk
// below depends on them; a bad opcode or a script that ends inside an instruction throws, and no
// partial text is returned.
std::string printScripts(const ScriptSet& set) {
    if (set.lengths.size() != size_t(sf::kOpcodes)) {
        throw DataBuildError("the length table holds " + std::to_string(set.lengths.size()) + " lengths, not one for each of the " +
                             std::to_string(sf::kOpcodes) + " opcodes");
    }
    // Runs one step past the opcodes: the last step is the comparison of LABEL and GOTO_YIELD,
    // made once the single lengths have passed.
    for (int32_t op = 0; op <= sf::kOpcodes; ++op) {
        const std::string fault = op == sf::kOpcodes ? jumpFault(set.lengths) : lengthFault(set.lengths, op);
        if (!fault.empty()) throw DataBuildError("length table: " + fault);
    }
    if (set.scripts.size() > size_t(sf::kScripts) || set.split < 0 || set.split > int32_t(set.scripts.size())) {
        throw DataBuildError(std::to_string(set.scripts.size()) + " scripts split at " + std::to_string(set.split) +
                             ": the lists hold at most " + std::to_string(sf::kScripts));
    }

    std::string out = "split " + std::to_string(set.split) + "\n";
    for (int32_t op = 0; op < sf::kOpcodes; ++op) {
        // Default lengths are left out, since the assembler fills them in itself.
        if (set.lengths[size_t(op)] != defaultLength(op)) {
            out += "length " + std::string(sf::kOpcodeTable[op].name) + " " + std::to_string(set.lengths[size_t(op)]) + "\n";
        }
    }
    for (size_t id = 0; id < set.scripts.size(); ++id) {
        const std::vector<int16_t>& words = set.scripts[id];
        // An empty script needs no header, as an id missing from the source assembles to no words
        // anyway.
        if (words.empty()) continue;
        out += "\nscript " + std::to_string(id) + "\n";
        bool inBlock = false;
        for (size_t pc = 0; pc < words.size();) {
            const int32_t op = words[pc];
            const std::string where = "script " + std::to_string(id) + ", word " + std::to_string(pc) + ": ";
            if (op < 0 || op >= sf::kOpcodes) {
                throw DataBuildError(where + "opcode " + std::to_string(op) + " is not 0 to " + std::to_string(sf::kOpcodes - 1));
            }
            const size_t length = size_t(set.lengths[size_t(op)]);
            // Must precede any read of the operands. At word 10 of a script of 12 words, a length
            // of 3 is refused because only 2 words are left.
            if (pc + length > words.size()) {
                throw DataBuildError(where + std::string(sf::kOpcodeTable[op].name) + " needs " + std::to_string(length) +
                                     " words, and the script ends after " + std::to_string(words.size() - pc));
            }
            // The opcode's operands, and the extra words up to the last one that is not 0.
            size_t shown = size_t(sf::kOpcodeTable[op].operands);
            // A zero before the last nonzero extra word has to be printed to keep positions: with
            // one operand and the extra words 0 and 7, all three are shown; with 0 and 0 only the
            // operand is, and the assembler pads the rest.
            for (size_t i = shown; i + 1 < length; ++i) {
                if (words[pc + 1 + i] != 0) shown = i + 1;
            }
            // An opcode of length 1 has no operand, and the next word would belong to another
            // instruction.
            const int32_t a0 = length > 1 ? words[pc + 1] : 0;
            // Labels stand out; conditions and bodies are indented inside a block.
            const bool blockWord = op == sf::IF || op == sf::THEN || op == sf::ELSE || op == sf::ELSEIF || op == sf::ENDIF;
            // A single flag and not a depth: the first ENDIF ends the deeper indentation. It
            // affects the layout only, never the words.
            if (op == sf::IF) inBlock = true;
            if (op == sf::ENDIF) inBlock = false;
            const char* indent = inBlock && !blockWord ? "        " : "    ";
            // The short form takes exactly one operand when read, so a LABEL with extra words is
            // printed under its mnemonic.
            out += op == sf::LABEL && shown == 1 ? "  label" : indent + std::string(sf::kOpcodeTable[op].name);
            for (size_t i = 0; i < shown; ++i) out += " " + printedOperand(op, i, words[pc + 1 + i], a0);
            out += "\n";
            pc += length;
        }
    }
    return out;
}

}  // namespace databuild
