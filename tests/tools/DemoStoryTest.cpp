// The demo journey's scripts, read as the data builder reads them: every
// script the route, the events, the end conditions and the bar start is
// written, every text a script names exists, blocks keep their written form,
// and every path through a script keeps the machine's rules (jumps find their
// labels, each screen is waited for, answers are read from a choice, no loop
// runs without a wait). The route's scripts enter the next leg and save; the
// last leg and the early ends reach the end scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/journey/ScriptFormat.h"
#include "game/shell/cGame.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/ScriptSource.h"
#include "tools/databuild/TextPackWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

using namespace databuild;
using namespace data_files;
namespace sf = script_format;

namespace {

using G = cGame::GameState;

constexpr int32_t kEndScene = 21;
// Event i starts script 262 + i, so event 0 starts script 262 and event 5 starts script 267.
constexpr int32_t kFirstEventScript = 262;

// "<entry> <kind> <path>" lines of a pack source, by entry.
std::map<int32_t, std::string> packEntries(const std::string& pack, const std::string& kind) {
    std::map<int32_t, std::string> entries;
    std::istringstream lines(readText(kProjectData / pack));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string entry, k, path;
        // Lines with fewer than three words, lines starting with '#' and lines of another kind are
        // passed over before std::stoi sees the entry, so a heading cannot make it throw. The path
        // is read as a single word and cannot hold a space.
        if (!(words >> entry >> k >> path) || entry[0] == '#' || k != kind) continue;
        // A later line for the same entry replaces the earlier one.
        entries[std::stoi(entry)] = path;
    }
    return entries;
}

// One decoded instruction. The operand vector has kMaxOperands places whatever the opcode's
// length, so the tests below index it without first asking how long the instruction was.
struct Instruction {
    int32_t op = 0;
    std::vector<int32_t> a = std::vector<int32_t>(sf::kMaxOperands, 0);  // operands past the length read 0
};

// The demo data the scripts meet, read once.
struct Story {
    ScriptSet set;
    std::vector<std::vector<Instruction>> code;  // by script id
    std::vector<std::string> decodeFaults;
    // An id is the table number shifted left by 11 bits, with the text's index in the low bits:
    // table 2, index 5 gives 4096 + 5 = 4101.
    std::set<int32_t> texts;  // ids with a text
    std::map<int32_t, TypedArraySource> gameData;

    // Throws std::out_of_range when the pack source lists no array for entry n, so a missing table
    // stops a test instead of reading as an empty one.
    const TypedArraySource& entry(int32_t n) const { return gameData.at(n); }
};

// Cuts each script's words into instructions and gathers the texts and arrays the tests compare
// them with. Decoding problems are collected in decodeFaults rather than thrown, so the other
// scripts can still be checked; AssemblesAndDecodesWithItsLengthTable reports them.
Story loadStory() {
    Story s;
    const std::map<int32_t, std::string> scriptSources = packEntries("packs/gamedata.pack", "scripts");
    s.set = readScriptSource(scriptSources.at(5), kProjectData);
    s.code.resize(s.set.scripts.size());
    for (size_t id = 0; id < s.set.scripts.size(); ++id) {
        const std::vector<int16_t>& words = s.set.scripts[id];
        for (size_t pc = 0; pc < words.size();) {
            Instruction in;
            in.op = words[pc];
            // This test must come before the length lookup, which uses the opcode as an index.
            // After an unknown opcode the start of the next instruction cannot be found, so
            // decoding of this script stops there and keeps what it already has.
            if (in.op < 0 || in.op >= sf::kOpcodes) {
                s.decodeFaults.push_back("script " + std::to_string(id) + ", word " + std::to_string(pc) + ": opcode " +
                                         std::to_string(in.op));
                break;
            }
            // The length counts the opcode word itself. An instruction of length 3 at word 10 has
            // its operands in words 11 and 12, stored as a[0] and a[1], and the next instruction
            // starts at word 13.
            const size_t length = size_t(s.set.lengths[size_t(in.op)]);
            if (pc + length > words.size()) {
                s.decodeFaults.push_back("script " + std::to_string(id) + ", word " + std::to_string(pc) + ": runs past the end");
                break;
            }
            // Operands beyond kMaxOperands are not stored, though pc still moves past them by the
            // full length.
            for (size_t k = 1; k < length && k <= size_t(sf::kMaxOperands); ++k) in.a[k - 1] = words[pc + k];
            s.code[id].push_back(in);
            pc += length;
        }
    }
    for (const auto& [table, path] : packEntries("packs/texts.pack", "text")) {
        for (const auto& [index, text] : parseTextSource(readText(kProjectData / path), path, table).texts) {
            // A text that is present but empty gets no id here, so a script naming it fails just
            // as if the text were missing.
            if (!text.empty()) s.texts.insert(table << 11 | index);
        }
    }
    for (const auto& [n, path] : packEntries("packs/gamedata.pack", "array")) {
        s.gameData[n] = parseTypedArray(readText(kProjectData / path), path);
    }
    return s;
}

// The data is read on the first call, inside a test, and shared by the tests after it. If loading
// throws, the static stays uninitialised and the next call tries again.
const Story& story() {
    static const Story s = loadStory();
    return s;
}

std::string where(size_t id, size_t index) { return "script " + std::to_string(id) + ", instruction " + std::to_string(index); }

// Used both for the written form and for the path walk. A condition opcode left out here would be
// reported as out of place between IF and THEN, and walkPaths would not follow the path on which
// it fails.
bool isCondition(int32_t op) {
    switch (op) {
    case sf::IF_MENU_ITEM:
    case sf::IF_CHANCE:
    case sf::IF_PROMO:
    case sf::IF_LT:
    case sf::IF_LE:
    case sf::IF_EQ:
    case sf::IF_GT:
    case sf::IF_GE:
    case sf::IF_FLAG:
    case sf::IF_OBJECTIVE:
    case sf::IF_ITEM:
        return true;
    default:
        return false;
    }
}

// Opcodes that push a screen which sets SCREEN_CLOSED when it closes.
bool opensScreen(int32_t op) {
    switch (op) {
    case sf::SHOW_MESSAGE:
    case sf::OPEN_CONVERSATION:
    case sf::OPEN_CATALOGUE:
    case sf::OPEN_JOURNAL:
    case sf::OPEN_CHOICE_SCREEN:
    case sf::OPEN_SUMMARY:
    case sf::OPEN_CINEMATIC_SHOW:
        return true;
    default:
        return false;
    }
}

// The text ids of item list n of game-data entry 0; empty when there is none.
std::vector<int32_t> itemList(int32_t n) {
    const std::vector<TypedArraySource>& lists = story().entry(0).elements;
    // A list number of -1 stands for no list in the path walk and gives an empty result here, so
    // callers need not test for it first.
    if (n < 0 || size_t(n) >= lists.size()) return {};
    return lists[size_t(n)].values;
}

TEST(DemoStory, AssemblesAndDecodesWithItsLengthTable) {
    EXPECT_EQ(story().set.scripts.size(), size_t(sf::kScripts));
    EXPECT_TRUE(story().decodeFaults.empty()) << ::testing::PrintToString(story().decodeFaults);
}

// Collects pairs of a script id and a description of what starts it, from fixed ids, leg tables,
// event conditions and the scripts' own instructions. One loop at the end then checks them all, so
// a failure names the source that asked for the script.
TEST(DemoStory, EveryScriptTheJourneyStartsIsWritten) {
    const Story& s = story();
    std::vector<std::pair<int32_t, std::string>> started = {
        {2, "an ailment running out"}, {3, "every companion lost"}, {304, "the travel reserve spent"},
        {75, "the bar's rest"},        {74, "the bar's last item"},  {76, "the camp scene (17)"},
    };
    for (int32_t n : {18, 19}) {
        const std::vector<TypedArraySource>& legs = s.entry(n).elements;
        for (size_t leg = 0; leg < legs.size(); ++leg) {
            for (const TypedArraySource& e : legs[leg].elements) {
                ASSERT_GE(e.values.size(), 5u) << "entry " << n << ", leg " << leg;
                const std::string who =
                    "entry " + std::to_string(n) + ", leg " + std::to_string(leg) + " at " + std::to_string(e.values[0]);
                // values[0] is the place on the leg, values[1] the kind of entry. Kinds 1 and 3
                // carry the script id in values[3]; kinds 2 and 4 choose by tag and are refused.
                if (e.values[1] == 1 || e.values[1] == 3) {
                    started.emplace_back(e.values[3], who);
                } else if (e.values[1] == 2 || e.values[1] == 4) {
                    ADD_FAILURE() << who << " picks a tagged script, and no script has a tag";
                }
            }
        }
    }
    const std::vector<TypedArraySource>& conditions = s.entry(8).elements;
    for (size_t i = 0; i < conditions.size(); ++i) {
        // An event with no condition values is taken as one that never comes, so its script may
        // stay empty.
        if (!conditions[i].values.empty()) started.emplace_back(kFirstEventScript + int32_t(i), "event " + std::to_string(i));
    }
    const std::vector<TypedArraySource>& filters = s.entry(20).elements;
    for (size_t leg = 0; leg < filters.size(); ++leg) {
        for (int32_t id : filters[leg].values) {
            if (id == -1) continue;
            EXPECT_GE(id, kFirstEventScript) << "the event filter of leg " << leg << " allows script " << id;
            // An id below the first event script becomes a huge unsigned number here: 261 gives
            // -1, which wraps to the largest size_t. The comparison below then fails before
            // conditions is indexed.
            const size_t event = size_t(id - kFirstEventScript);
            EXPECT_TRUE(event < conditions.size() && !conditions[event].values.empty())
                << "leg " << leg << " allows script " << id << ", an event that never comes";
        }
    }
    for (size_t id = 0; id < s.code.size(); ++id) {
        for (size_t i = 0; i < s.code[id].size(); ++i) {
            const Instruction& in = s.code[id][i];
            if (in.op == sf::START_SCRIPT) started.emplace_back(in.a[0], where(id, i));
            // An operand of -1 names no script, so there is nothing to look up.
            if (in.op == sf::SET_OBJECT_SCRIPT && in.a[1] != -1) started.emplace_back(in.a[1], where(id, i));
        }
    }
    for (const auto& [id, who] : started) {
        // This stops the test at the first id out of range, because the next line uses the id as
        // an index.
        ASSERT_TRUE(id >= 0 && id < sf::kScripts) << who << " starts script " << id;
        EXPECT_FALSE(s.code[size_t(id)].empty()) << who << " starts script " << id << ", which is empty";
    }
}

TEST(DemoStory, EveryTextAScriptNamesExists) {
    const Story& s = story();
    for (size_t id = 0; id < s.code.size(); ++id) {
        // Set in written order, not by path: a RANDOM_TEXT anywhere earlier in the script is
        // enough for a later -1 to be accepted.
        bool randomText = false;  // MESSAGE_TEXT set by the script itself
        for (size_t i = 0; i < s.code[id].size(); ++i) {
            const Instruction& in = s.code[id][i];
            auto text = [&](int32_t t, const char* what) {
                EXPECT_TRUE(s.texts.count(t)) << where(id, i) << ": " << what << " " << t << " has no text";
            };
            // For texts that are shown, -1 means the text held in MESSAGE_TEXT, so it is valid
            // only after a RANDOM_TEXT; any other value must be a text id.
            auto shown = [&](int32_t t, const char* what) {
                if (t != -1) {
                    text(t, what);
                } else {
                    EXPECT_TRUE(randomText) << where(id, i) << ": " << what
                                            << " -1 shows MESSAGE_TEXT, which the script never set";
                }
            };
            switch (in.op) {
            case sf::RANDOM_TEXT:
                // The operands are a first id and a count, and a count below 1 is checked as 1.
                // With 100 and 3 the ids 100, 101 and 102 must each have a text.
                for (int32_t k = 0; k < std::max(in.a[1], 1); ++k) text(in.a[0] + k, "random text");
                randomText = true;
                break;
            case sf::SHOW_MESSAGE:
                shown(in.a[0], "message");
                break;
            case sf::SETUP_CONVERSATION:
                // The first operand selects how the others are read. In mode 0 the second is the
                // speech, in mode 1 an item list whose values are the answers' text ids, in mode 2
                // a party member from 13 to 17. Modes 1 and 2 take the third as a prompt, with -1
                // for none.
                if (in.a[0] == 0) {
                    shown(in.a[1], "speech");
                } else if (in.a[0] == 1) {
                    const std::vector<int32_t> answers = itemList(in.a[1]);
                    EXPECT_FALSE(answers.empty()) << where(id, i) << ": answer list " << in.a[1] << " is empty";
                    for (int32_t t : answers) text(t, "answer");
                    if (in.a[2] != -1) text(in.a[2], "prompt");
                } else if (in.a[0] == 2) {
                    EXPECT_TRUE(in.a[1] >= 13 && in.a[1] <= 17) << where(id, i) << ": names no party member";
                    if (in.a[2] != -1) text(in.a[2], "prompt");
                } else {
                    ADD_FAILURE() << where(id, i) << ": conversation mode " << in.a[0];
                }
                break;
            case sf::SET_CHOICE:
                // This reads the ninth operand, so kMaxOperands must be at least 9.
                if (in.a[8] != -1) text(in.a[8], "answer description");
                break;
            case sf::SET_CONVERSATION_EXTRA:
                if (in.a[0] != -1) text(in.a[0], "left soft key");
                if (in.a[1] != -1) text(in.a[1], "right soft key");
                break;
            case sf::ADD_JOURNAL:
                text(in.a[0], "journal value");
                text(in.a[1], "diary text");
                break;
            default:
                break;
            }
        }
    }
}

// Game-state words, flags that something sets, objectives the game data
// defines, weather kinds, scenes the location pack can hold, speakers whose
// portrait pack the archive holds.
TEST(DemoStory, OperandsLieInTheirRanges) {
    const Story& s = story();
    const std::string archive = readText(kProjectData / "archive.json");
    // The flags a script may wait for, test or clear. A flag newly used by scripts has to be added
    // here, or each of those instructions is reported.
    const std::set<int32_t> flags = {ScriptFlag::CINEMATIC_ENDED, ScriptFlag::SCREEN_CLOSED, ScriptFlag::GAME_LOADED,
                                     ScriptFlag::KEY_RELEASED,    ScriptFlag::LEFT,          ScriptFlag::ACTION,
                                     ScriptFlag::RIGHT,           ScriptFlag::ENTITY_ARRIVED, ScriptFlag::FLASH_ENDED,
                                     ScriptFlag::SCRIPT_ENDED,    ScriptFlag::HALT};
    const int32_t objectives = int32_t(s.entry(36).elements.size());
    const int32_t legs = int32_t(s.entry(17).elements.size());
    for (size_t id = 0; id < s.code.size(); ++id) {
        for (size_t i = 0; i < s.code[id].size(); ++i) {
            const Instruction& in = s.code[id][i];
            // Both bounds are inclusive, which is why the callers pass a count less one.
            auto within = [&](int32_t v, int32_t lo, int32_t hi, const char* what) {
                EXPECT_TRUE(v >= lo && v <= hi) << where(id, i) << ": " << what << " " << v << " is not " << lo << " to " << hi;
            };
            switch (in.op) {
            case sf::SET_STATE:
            case sf::ADD_STATE:
            case sf::IF_LT:
            case sf::IF_LE:
            case sf::IF_EQ:
            case sf::IF_GT:
            case sf::IF_GE:
                within(in.a[0], 0, G::COUNT - 1, "game-state word");
                break;
            case sf::COPY_STATE:
                within(in.a[0], 0, G::COUNT - 1, "game-state word");
                within(in.a[1], 0, G::COUNT - 1, "game-state word");
                break;
            case sf::WAIT_FLAG:
            case sf::IF_FLAG:
            case sf::CLEAR_FLAG:
                EXPECT_TRUE(flags.count(in.a[0])) << where(id, i) << ": event flag " << in.a[0] << " is never set";
                break;
            case sf::SET_OBJECTIVE:
                // Only setting an objective has a field operand. After checking it, the case falls
                // through to share the check of the objective's index.
                within(in.a[1], 0, 2, "objective field");
                [[fallthrough]];
            case sf::IF_OBJECTIVE:
                within(in.a[0], 0, objectives - 1, "objective");
                break;
            case sf::SET_WEATHER:
                within(in.a[0], 0, 2, "weather");
                break;
            case sf::SET_PACE:
                within(in.a[0], 0, 3, "pace");
                break;
            case sf::SET_MAIN_MODE:
                within(in.a[0], 0, 3, "main mode");
                break;
            case sf::ENTER_LEG:
                // Leg 0 is not accepted as a target; the route test below likewise starts at leg
                // 1.
                within(in.a[0], 1, legs - 1, "route location");
                break;
            case sf::ENTER_SCENE:
                within(in.a[0], 0, 22, "scene");
                break;
            case sf::SET_MEMBER_CONDITION:
                within(in.a[0], -1, 2, "member state");
                break;
            case sf::SETUP_CONVERSATION:
                if (in.a[0] == 0 && in.a[2] > 0) {
                    // Six speaker numbers share one pack, and integer division picks it: speaker
                    // 13 gives 13 / 6 = 2, plus 7, pack 9. Speakers of 0 or less are not looked
                    // up.
                    const std::string pack = std::to_string(in.a[2] / 6 + 7);  // portrait pack of the speaker
                    // The archive is searched as plain text, so the spacing after the colon must
                    // match exactly. The closing quote keeps pack 1 from being found in pack 10.
                    EXPECT_NE(archive.find("\"name\": \"" + pack + "\""), std::string::npos)
                        << where(id, i) << ": speaker " << in.a[2] << " needs portrait pack " << pack;
                }
                break;
            default:
                break;
            }
        }
    }
}

// IF, conditions, THEN, body, [ELSEIF, conditions, THEN, body]..., [ELSE,
// body], ENDIF; blocks do not nest (an IF in a body acts as ELSEIF) and jump
// targets lie outside them.
TEST(DemoStory, BlocksKeepTheirWrittenForm) {
    const Story& s = story();
    // Where the scan stands in a block. Each keyword is allowed from certain places and moves the
    // scan on: IF leads to Conditions, THEN to Body, ELSE to ElseBody, ENDIF back to Outside.
    enum Place { Outside, Conditions, Body, ElseBody };
    for (size_t id = 0; id < s.code.size(); ++id) {
        Place place = Outside;
        for (size_t i = 0; i < s.code[id].size(); ++i) {
            const int32_t op = s.code[id][i].op;
            const std::string name(sf::kOpcodeTable[op].name);
            // The scan moves to the next place even after a failure, so one misplaced keyword does
            // not have to make every instruction after it fail too.
            auto expect = [&](bool ok, Place next) {
                EXPECT_TRUE(ok) << where(id, i) << ": " << name << " out of place";
                place = next;
            };
            if (op == sf::IF) {
                expect(place == Outside, Conditions);
            } else if (op == sf::THEN) {
                expect(place == Conditions, Body);
            } else if (op == sf::ELSEIF) {
                // ELSEIF is accepted only from Body, so nothing but ENDIF may close an ELSE body.
                expect(place == Body, Conditions);
            } else if (op == sf::ELSE) {
                expect(place == Body, ElseBody);
            } else if (op == sf::ENDIF) {
                expect(place == Body || place == ElseBody, Outside);
            } else if (isCondition(op)) {
                expect(place == Conditions, place);
            } else if (op == sf::LABEL) {
                expect(place == Outside, place);
            } else {
                // Ordinary instructions, jumps included, may stand inside or outside a body but
                // not between IF and THEN.
                expect(place != Conditions, place);
            }
        }
        EXPECT_EQ(place, Outside) << "script " << id << " ends inside a block";
    }
}

// ---- every path through a script ---------------------------------------------

// How a path ends: what it did on its way.
struct PathEnd {
    int32_t leg = -1;    // the last leg entered
    bool saved = false;
    int32_t scene = -1;  // the last scene entered
    int32_t tail = -1;   // the last script started
};

// The machine's state on a path, with what the rules below need to know.
struct PathState {
    size_t pc = 0;  // instruction index
    // 0 while conditions are read, 1 in a body that runs or is skipped by condition, 2 once a
    // branch has run and the rest up to ENDIF is skipped, 3 after ENDIF or a jump.
    int32_t block = 0;
    // 1 while the conditions read since IF or ELSEIF have held, 0 once one has failed. ELSE turns
    // it over.
    int32_t condition = 0;
    bool screenOpen = false;     // a screen that sets SCREEN_CLOSED is up
    bool sceneEntered = false;   // GAME_LOADED is still to come
    int32_t setUp = -3;          // the conversation set up: -3 none, -1 speech or name, else its answer list
    int32_t pendingList = -1;    // the answer list of the choice on screen
    int32_t answerList = -1;     // the answer list a closed choice left
    bool pendingMap = false;     // the choice on screen is the route map's pick of a place
    bool answerMap = false;      // the answer was picked on the route map (-1: none picked)
    int32_t answer = -1;         // its answer on this path, -1 not drawn yet
    bool selected = false;       // a member is selected
    PathEnd end;

    // Two states with equal keys are treated as one and the second is not followed, so any new
    // field that affects a rule or an end must be added here. The end is part of the key so that
    // paths meeting at one instruction after different deeds are both followed to their ends.
    auto key() const {
        return std::make_tuple(pc, block, condition, screenOpen, sceneEntered, setUp, pendingList, answerList, pendingMap,
                               answerMap, answer, selected, end.leg, end.saved, end.scene, end.tail);
    }
    bool operator<(const PathState& o) const { return key() < o.key(); }
};

// The ends hold the paths that reached the end of the script. A path can add both a fault and an
// end, since only some faults stop the walk.
struct Paths {
    std::vector<PathEnd> ends;
    std::vector<std::string> faults;
};

// Walks every path of a script by the machine's block, jump and wait rules;
// a condition may hold or fail, an answer may be any of its list.
Paths walkPaths(size_t id) {
    const std::vector<Instruction>& code = story().code[id];
    Paths paths;
    // States already followed anywhere in this script. Walking them again could only repeat the
    // same result, and this is also what ends a loop that does wait.
    std::set<PathState> seen;
    auto fault = [&](const PathState& st, const std::string& what) {
        const std::string text = where(id, st.pc) + ": " + what;
        // The same instruction can be reached in many states, so an identical message is kept only
        // once.
        if (std::find(paths.faults.begin(), paths.faults.end(), text) == paths.faults.end()) paths.faults.push_back(text);
    };
    auto labelAt = [&](int32_t label) -> long {
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i].op == sf::LABEL && code[i].a[0] == label) return long(i);
        }
        return -1;
    };
    // segment: the states since the last wait or yield; meeting one again is a loop the frame never leaves.
    std::function<void(PathState, std::set<PathState>)> walk = [&](PathState st, std::set<PathState> segment) {
        while (true) {
            // This must come before the test of seen: every state in the segment is in seen as
            // well, so in the other order a loop without a wait would end silently instead of
            // being reported.
            if (segment.count(st)) return fault(st, "loops without a wait or a yield");
            if (!seen.insert(st).second) return;
            if (seen.size() > 200000) return fault(st, "too many paths to follow");
            segment.insert(st);
            if (st.pc >= code.size()) {
                if (st.screenOpen) fault(st, "ends while a screen it opened is up");
                paths.ends.push_back(st.end);
                return;
            }
            const Instruction& in = code[st.pc];
            const int32_t op = in.op;
            // Skipped instructions have no effect. A failed condition skips to the next ELSE,
            // ELSEIF or ENDIF, while block 2 skips even ELSE and ELSEIF and stops only at ENDIF.
            if ((st.block == 1 && st.condition == 0 && op != sf::ELSE && op != sf::ELSEIF && op != sf::ENDIF) ||
                (st.block == 2 && op != sf::ENDIF)) {
                ++st.pc;
                continue;
            }
            if (opensScreen(op)) {
                if (st.screenOpen) fault(st, "opens a screen before the last one closed");
                if (op == sf::OPEN_CONVERSATION) {
                    if (st.setUp == -3) fault(st, "opens a conversation that nothing set up");
                    // A choice hands its answer list to the screen, while speech or a name leaves
                    // -1. Clearing setUp afterwards means that each further conversation needs a
                    // setup of its own.
                    st.pendingList = std::max(st.setUp, -1);
                    st.setUp = -3;
                }
                if (op == sf::OPEN_JOURNAL) {
                    st.pendingList = in.a[0];
                    st.pendingMap = true;
                }
                st.screenOpen = true;
                // Opening any screen discards the earlier answer, so a script has to read an
                // answer before it shows the next message.
                st.answerList = -1;
                st.answerMap = false;
            }
            switch (op) {
            case sf::IF:
            case sf::ELSEIF:
                // Reaching ELSEIF with block 1 and condition 1 means the body before it has just
                // run, so the rest is skipped. Otherwise a new set of conditions starts from 1.
                if (st.block == 1 && st.condition == 1) {
                    st.block = 2;
                } else {
                    st.block = 0;
                    st.condition = 1;
                }
                break;
            case sf::THEN:
                st.block = 1;
                break;
            case sf::ELSE:
                st.block = 1;
                // After a body that ran, 1 becomes 0 and the ELSE body is skipped; after one that
                // did not, 0 becomes 1 and it runs.
                st.condition = (st.condition + 1) % 2;
                break;
            case sf::ENDIF:
                st.block = 3;
                break;
            case sf::IF_MENU_ITEM: {
                // Once an earlier condition of the same IF has failed, the answer is not looked
                // at, so no answer is drawn and nothing is reported.
                if (st.block != 0 || st.condition != 1) break;
                std::vector<int32_t> answers = itemList(st.answerList);
                if (st.answerMap) answers.push_back(-1);
                if (st.answerList == -1) {
                    fault(st, "reads an answer that no closed choice left");
                    st.condition = 0;
                    break;
                }
                if (std::find(answers.begin(), answers.end(), in.a[0]) == answers.end()) {
                    fault(st, "tests answer " + std::to_string(in.a[0]) + ", not in list " + std::to_string(st.answerList));
                }
                // The first test of an answer forks the path, one branch for each value. With
                // answers 40, 41 and 42 and a test for 41, the calls walk 41 (holds) and 42
                // (fails), and this path goes on with 40 (fails). A later test for 42 then uses
                // the answer already drawn, so the tests of one choice agree.
                if (st.answer == -1) {
                    for (size_t k = 1; k < answers.size(); ++k) {
                        PathState other = st;
                        other.answer = answers[k];
                        other.condition = answers[k] == in.a[0];
                        ++other.pc;
                        walk(other, segment);
                    }
                    st.answer = answers.empty() ? -1 : answers[0];
                }
                st.condition = st.answer == in.a[0];
                break;
            }
            case sf::WAIT_FLAG:
                if (in.a[0] == ScriptFlag::SCREEN_CLOSED) {
                    if (!st.screenOpen) fault(st, "waits for a screen it did not open");
                    st.screenOpen = false;
                    // The pending list becomes readable only once the screen has closed. A screen
                    // without a choice leaves -1 here, so reading an answer after it is a fault.
                    st.answerList = st.pendingList;
                    st.answerMap = st.pendingMap;
                    st.pendingList = -1;
                    st.pendingMap = false;
                    st.answer = -1;
                } else if (in.a[0] == ScriptFlag::GAME_LOADED) {
                    if (!st.sceneEntered) fault(st, "waits for a scene it did not enter");
                    st.sceneEntered = false;
                }
                // A wait on any flag lets the frame end, so states met before it no longer count
                // towards a loop.
                segment.clear();
                break;
            case sf::SETUP_CONVERSATION:
                st.setUp = in.a[0] == 1 ? in.a[1] : -1;
                break;
            case sf::SET_CHOICE:
                // Answers can be set only between the setup of a choice and OPEN_CONVERSATION,
                // which clears setUp. The first operand is an index into the list, not a text id.
                if (st.setUp < 0) {
                    fault(st, "sets an answer with no choice set up");
                } else if (in.a[0] < 0 || size_t(in.a[0]) >= itemList(st.setUp).size()) {
                    fault(st, "sets answer " + std::to_string(in.a[0]) + " of list " + std::to_string(st.setUp));
                }
                break;
            case sf::SELECT_AFFLICTED_MEMBER:
            case sf::SELECT_RANDOM_MEMBER:
                st.selected = true;
                break;
            case sf::SET_MEMBER_CONDITION:
            case sf::START_MEMBER_CINEMATIC:
                // A selection lasts for the rest of the path; nothing in the walk takes it back.
                if (!st.selected) fault(st, "acts on a member before selecting one");
                break;
            case sf::ENTER_SCENE:
            case sf::OPEN_SCREEN:
                if (st.screenOpen) fault(st, "replaces the screens while it waits for one");
                if (op == sf::ENTER_SCENE) {
                    st.sceneEntered = true;
                    st.end.scene = in.a[0];
                }
                // A minigame (screen types 25 to 34) goes back to the game
                // screen through the loading screen.
                if (op == sf::OPEN_SCREEN && in.a[1] >= 25 && in.a[1] <= 34) st.sceneEntered = true;
                break;
            case sf::ENTER_LEG:
                st.end.leg = in.a[0];
                break;
            case sf::AUTOSAVE:
                st.end.saved = true;
                break;
            case sf::START_SCRIPT:
                if (st.screenOpen || st.sceneEntered) fault(st, "starts a script, which clears the flag it still waits for");
                // The started script is only noted, not entered, and this path goes on to its own
                // end. alwaysReachesScene follows the chain.
                st.end.tail = in.a[0];
                break;
            case sf::GOTO:
            case sf::GOTO_YIELD: {
                const long label = labelAt(in.a[0]);
                if (label < 0) return fault(st, "jumps to label " + std::to_string(in.a[0]) + ", which is not there");
                // The step after the switch moves past the LABEL: a label at index 4 continues at
                // 5. Setting block to 3 leaves the block the jump came from, so nothing after the
                // label is skipped.
                st.pc = size_t(label);
                st.block = 3;
                if (op == sf::GOTO_YIELD) segment.clear();
                break;
            }
            default:
                // The failing outcome is walked here and this path goes on with condition
                // unchanged, so several conditions hold only if each of them does.
                if (isCondition(op)) {
                    PathState failed = st;
                    failed.condition = 0;
                    ++failed.pc;
                    walk(failed, segment);
                }
                break;
            }
            ++st.pc;
        }
    };
    walk(PathState{}, {});
    return paths;
}

TEST(DemoStory, EveryPathKeepsTheMachinesRules) {
    const Story& s = story();
    for (size_t id = 0; id < s.code.size(); ++id) {
        // Ids without a script are allowed here; EveryScriptTheJourneyStartsIsWritten catches
        // those that something starts.
        if (s.code[id].empty()) continue;
        const Paths paths = walkPaths(id);
        EXPECT_TRUE(paths.faults.empty()) << ::testing::PrintToString(paths.faults);
        EXPECT_FALSE(paths.ends.empty()) << "script " << id << " never ends";
    }
}

// Whether every path of the script, or of the script its path starts last,
// enters the scene.
bool alwaysReachesScene(int32_t id, int32_t scene, int depth = 0) {
    // The depth limit ends a chain of scripts that start each other in a circle, and the result is
    // then false. A path that started no script arrives here with id -1 and fails as well.
    if (depth > 8 || id < 0 || id >= sf::kScripts) return false;
    const Paths paths = walkPaths(size_t(id));
    // The test for empty is needed because std::all_of is true for no elements, and a script that
    // never ends would pass.
    return !paths.ends.empty() && std::all_of(paths.ends.begin(), paths.ends.end(), [&](const PathEnd& e) {
        // The script started last is consulted only when the path entered no scene itself. A path
        // that entered a different scene fails, whatever it starts.
        return e.scene == scene || (e.scene == -1 && alwaysReachesScene(e.tail, scene, depth + 1));
    });
}

// The script at the end of each leg enters the next leg and saves on every
// path; the last leg's, and the early ends', reach the end scene.
TEST(DemoStory, TheRouteLeadsFromLegToLegToTheEnd) {
    const Story& s = story();
    const std::vector<TypedArraySource>& rows = s.entry(17).elements;
    for (int32_t n : {18, 19}) {
        const std::vector<TypedArraySource>& legs = s.entry(n).elements;
        // Both tables need one row per leg of entry 17, since rows is indexed with the same leg
        // below.
        ASSERT_EQ(legs.size(), rows.size()) << "entry " << n;
        for (size_t leg = 1; leg < legs.size(); ++leg) {
            const int32_t length = rows[leg].values[0];
            int32_t script = -1;
            for (const TypedArraySource& e : legs[leg].elements) {
                ASSERT_GE(e.values.size(), 5u) << "entry " << n << ", leg " << leg;
                // The end of a leg is the kind 1 entry whose place equals the leg's length. If
                // several match, the last one is taken.
                if (e.values[0] == length && e.values[1] == 1) script = e.values[3];
            }
            ASSERT_TRUE(script >= 0 && script < sf::kScripts)
                << "entry " << n << ": leg " << leg << " has no script at its end, " << length;
            if (leg + 1 < legs.size()) {
                const Paths paths = walkPaths(size_t(script));
                // Without this, a script with no finished path would pass, as the loop below would
                // have nothing to check.
                EXPECT_FALSE(paths.ends.empty()) << "script " << script << " at the end of leg " << leg;
                for (const PathEnd& e : paths.ends) {
                    EXPECT_EQ(e.leg, int32_t(leg + 1)) << "script " << script << " at the end of leg " << leg;
                    EXPECT_TRUE(e.saved) << "script " << script << " at the end of leg " << leg << " does not save";
                }
            } else {
                EXPECT_TRUE(alwaysReachesScene(script, kEndScene)) << "script " << script << " at the end of the route";
            }
        }
    }
    for (int32_t early : {3, 304}) EXPECT_TRUE(alwaysReachesScene(early, kEndScene)) << "script " << early;
}

}  // namespace
