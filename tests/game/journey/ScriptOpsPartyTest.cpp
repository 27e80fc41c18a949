// The party, route and journal opcodes run through the machine: selecting
// members, afflictions against java.util.Random's draws, entering a leg,
// leg entries added ahead of the party or past the leg's end, the passed
// entries a distance jump skips, the journal's cap, entity scripts, name
// labels and refreshed looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "game/journey/ScriptOpsStatics.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/game/journey/ScriptFixture.h"

namespace {

using namespace script_format;
using Values = std::vector<std::pair<int32_t, int32_t>>;  // word, value

// Sets up game-state words and small hand-built tables, runs one script for one frame and compares
// the words, slots and entities the opcode changed. SetUp leaves the leg and journal tables to the
// tests, which call legs() or makeJournal() before running opcodes that use them. runScript tells
// whether the script ended, which is also true after a fault; runsThrough tells whether it got
// past the opcode. Where a result depends on chance, seedDrawing finds a seed whose first draw is
// the one the case needs.
class ScriptOpsPartyTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        ScriptOps_statics = {};
        freshSceneTables();  // a new game state too
        // Has to follow freshSceneTables, which replaces the game state. Zeros would leave every
        // member afflicted: -1 is well, 0 and 1 are afflictions and 2 is lost.
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) word(GS::MEMBER_STATE + m) = -1;
    }

    // Runs the script for one frame; true when it ended.
    bool runScript(const Words& script) {
        // Drops a context that an earlier script may have left waiting, so the count tested below
        // speaks for this script alone.
        SM::resetScriptContexts();
        start(5, script);
        run();
        return cGame::s_scriptCount == 0;
    }
    // Runs the script and answers whether it ran to its end (its last
    // instruction, a mark, was reached) rather than being ended early.
    bool runsThrough(const Words& script) {
        word(kMarkWord) = 0;
        // runScript's answer is of no use here, because a script ended by bad data leaves no
        // context either; only the trailing mark tells the two apart.
        runScript(code({script, mark(0)}));
        return marks() == 1;
    }
    static void setMembers(std::initializer_list<int32_t> states) {
        int32_t m = 0;
        // Word MEMBER_STATE + m belongs to member 13 + m, so the list starts with member 13.
        for (int32_t s : states) word(GS::MEMBER_STATE + m++) = s;
    }
    // A seed whose first draw of 0 .. n - 1 is k.
    static int64_t seedDrawing(int32_t n, int32_t k) {
        // Needs k from 0 to n - 1; for any other k the search would not end.
        for (int64_t seed = 1;; ++seed)
            if (JdkRandom(seed).below(n) == k) return seed;
    }
    static cObject* listed(int32_t kind, int32_t type) {
        cObject* e = cObject::create(0, 0);
        e->kind = kind;
        e->type = type;
        e->labelSlot = -1;
        e->z = cGame::s_objectCount;
        EXPECT_TRUE(cObject::addToDisplayList(e));
        // Registers the entity under its type by its index, so it has to be in the display list
        // first.
        cObject::setEntityOfType(type, e->index);
        return e;
    }
    // The leg table: rows of {length, key, parent key, link flag, link value}.
    static void legs(std::initializer_list<std::array<int32_t, 5>> rows) {
        cGame::s_legs = newObjectArray(int32_t(rows.size()));
        cGame::s_legEntries = newObjectArray(int32_t(rows.size()));
        int32_t l = 0;
        for (const auto& r : rows) {
            ShortArray* row = newShortArray(9);
            row->data()[ScriptOps::LEG_LENGTH] = int16_t(r[0]);
            row->data()[ScriptOps::LEG_KEY] = int16_t(r[1]);
            row->data()[ScriptOps::LEG_PARENT] = int16_t(r[2]);
            row->data()[ScriptOps::LEG_FLAGS] = int16_t(r[3]);
            row->data()[ScriptOps::LEG_LINK] = int16_t(r[4]);
            cGame::s_legs->data()[l] = row;
            cGame::s_legEntries->data()[l++] = newObjectArray(0);
        }
        // The link word stays 0, so a leg with link flag 1 counts as a following leg only if its
        // link value is 0 too.
        cGame::s_legLink = newIntArray(1);
        const int32_t added[] = {cGame::LOCATION_COUNT, cGame::ADDED_LEG_ENTRIES, cGame::LEG_ENTRY_WORDS};
        cGame::s_addedLegEntries = static_cast<ObjectArray*>(newMultiArray("[[[S", 3, added));
        // New arrays are all zeros and 0 is a valid position, so each slot has to be marked free
        // with -1.
        for (int32_t loc = 0; loc < cGame::LOCATION_COUNT; ++loc)
            for (int32_t k = 0; k < cGame::ADDED_LEG_ENTRIES; ++k) addedSlot(loc, k)[0] = -1;
    }
    static int16_t* addedSlot(int32_t location, int32_t k) {
        auto* slots = static_cast<ObjectArray*>(cGame::s_addedLegEntries->data()[location]);
        return static_cast<ShortArray*>(slots->data()[k])->data();
    }
    // Positions of the location's leg entries, in their order.
    static std::vector<int32_t> entryPositions(int32_t location) {
        std::vector<int32_t> out;
        auto* group = static_cast<ObjectArray*>(cGame::s_legEntries->data()[location]);
        for (int32_t j = 0; group != nullptr && j < group->m_length; ++j)
            out.push_back(static_cast<ShortArray*>(group->data()[j])->data()[0]);
        return out;
    }
    static int16_t* journal(int32_t location, int32_t slot) {
        auto* records = static_cast<ObjectArray*>(cGame::s_journal->data()[location]);
        return static_cast<ShortArray*>(records->data()[slot])->data();
    }
    static void makeJournal() {
        const int32_t lengths[] = {cGame::LOCATION_COUNT, cGame::JOURNAL_RECORDS, cGame::JOURNAL_WORDS};
        cGame::s_journal = static_cast<ObjectArray*>(newMultiArray("[[[S", 3, lengths));
        // ENTER_LEG marks the leg it leaves in this table, so it is made along with the journal.
        cGame::s_visited = newByteArray(cGame::LOCATION_COUNT);
    }
};

TEST_F(ScriptOpsPartyTest, MemberSelection) {
    struct Case {
        const char* what;
        std::initializer_list<int32_t> states;  // members 13 to 17
        int32_t op;
        std::vector<int32_t> possible;
    };
    // The afflicted pick is the lowest-numbered member in state 0 or 1, else -1. The random pick
    // stays among companions 15 to 17 while one of them is left, then falls back to 14 and last to
    // 13.
    const Case cases[] = {
        {"afflicted 15 among the well", {-1, -1, 1, -1, -1}, SELECT_AFFLICTED_MEMBER, {15}},
        {"the first afflicted", {-1, 0, 1, -1, -1}, SELECT_AFFLICTED_MEMBER, {14}},
        {"a lost member is not afflicted", {2, -1, -1, 2, -1}, SELECT_AFFLICTED_MEMBER, {-1}},
        {"nobody afflicted", {-1, -1, -1, -1, -1}, SELECT_AFFLICTED_MEMBER, {-1}},
        {"15 and 17 lost", {-1, -1, 2, -1, 2}, SELECT_RANDOM_MEMBER, {16}},
        {"companions lost", {-1, -1, 2, 2, 2}, SELECT_RANDOM_MEMBER, {14}},
        {"companions and 14 lost", {-1, 2, 2, 2, 2}, SELECT_RANDOM_MEMBER, {13}},
        {"any companion", {-1, -1, -1, -1, -1}, SELECT_RANDOM_MEMBER, {15, 16, 17}},
    };
    cGame::s_random = newObject<java_util_Random>(int64_t(7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t round = 0; round < 12; ++round) {
            setMembers(c.states);
            // 99 is in no row's list, so an opcode that stores nothing fails. The twelve rounds
            // draw on from one generator, which gives the random picks a chance to differ.
            word(GS::SELECTED_MEMBER) = 99;
            ASSERT_TRUE(runScript(op(c.op)));
            EXPECT_NE(std::find(c.possible.begin(), c.possible.end(), word(GS::SELECTED_MEMBER)), c.possible.end())
                << word(GS::SELECTED_MEMBER);
        }
    }
}

TEST_F(ScriptOpsPartyTest, RandomCompanionStartsOneAfterTheDrawAndWalksPastTheLost) {
    struct Case {
        int32_t draw;  // the first draw of 0 .. 2
        std::initializer_list<int32_t> states;
        int32_t selected;
    };
    // The search starts at 15 + (draw + 1) % 3: draw 0 gives 16, 1 gives 17 and 2 gives 15. From
    // there it steps on, wrapping from 17 to 15, until it meets a companion that is not lost; with
    // 15 and 16 lost, draw 2 tries 15, 16 and stops at 17.
    const Case cases[] = {
        {0, {-1, -1, -1, -1, -1}, 16},
        {1, {-1, -1, -1, -1, -1}, 17},
        {2, {-1, -1, -1, -1, -1}, 15},
        {1, {-1, -1, -1, -1, 2}, 15},  // 17 lost: on to 15
        {2, {-1, -1, 2, 2, -1}, 17},   // 15 and 16 lost: round to 17
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        cGame::s_random = newObject<java_util_Random>(seedDrawing(3, c.draw));
        setMembers(c.states);
        ASSERT_TRUE(runScript(op(SELECT_RANDOM_MEMBER)));
        EXPECT_EQ(word(GS::SELECTED_MEMBER), c.selected);
    }
}

TEST_F(ScriptOpsPartyTest, AfflictionsDrawTheirKindTextAndDuration) {
    struct Case {
        int32_t state, draw;  // draw: -1 none
        int32_t text, time;   // text -1: unchanged (0)
    };
    // State 0 draws from 17 kinds with texts from 8233, so draw 16 gives 8249. States 1 and 5 draw
    // from 24 kinds with texts from 8250, so draw 14 gives 8264. The rows pin the edges where the
    // duration changes: between draws 2 and 3 and between 6 and 7 for state 0, between 14 and 15
    // for state 1. States 2 and -1 draw nothing and set the duration to 0.
    const Case cases[] = {
        {0, 0, 8233, 4},  {0, 2, 8235, 4},   {0, 3, 8236, 8},   {0, 5, 8238, 8},  {0, 6, 8239, 8},
        {0, 7, 8240, 12}, {0, 16, 8249, 12}, {1, 14, 8264, 4},  {1, 15, 8265, 12}, {1, 20, 8270, 12},
        {5, 0, 8250, 4},  {2, -1, -1, 0},    {-1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " draw " << c.draw);
        const int32_t kinds = c.state == 0 ? 17 : 24;
        cGame::s_random = newObject<java_util_Random>(c.draw < 0 ? int64_t(1) : seedDrawing(kinds, c.draw));
        word(GS::MESSAGE_TEXT) = 0;
        // The starting values -5 and 9 are results no row expects to be written, so they show
        // whether the opcode left the kind alone and whether it did set the duration.
        word(GS::AFFLICTION_KIND) = -5;
        word(GS::CONDITION_TIME) = 9;
        word(GS::SELECTED_MEMBER) = 16;
        ASSERT_TRUE(runScript(op(SET_MEMBER_CONDITION, {c.state})));
        EXPECT_EQ(word(GS::MEMBER_STATE + 3), c.state);
        EXPECT_EQ(word(GS::CONDITION_TIME), c.time);
        EXPECT_EQ(word(GS::MESSAGE_TEXT), c.text == -1 ? 0 : c.text);
        EXPECT_EQ(word(GS::AFFLICTION_KIND), c.draw < 0 ? -5 : c.draw);
    }
}

TEST_F(ScriptOpsPartyTest, MemberConditionNeedsASelectedPartyMember) {
    // The two bad selections differ in outcome: with -1 the opcode does nothing and the script
    // goes on, while 12, one below the first member, ends the script.
    word(GS::SELECTED_MEMBER) = -1;
    EXPECT_TRUE(runsThrough(op(SET_MEMBER_CONDITION, {0})));
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) EXPECT_EQ(word(GS::MEMBER_STATE + m), -1);
    EXPECT_EQ(word(GS::CONDITION_TIME), 0);

    word(GS::SELECTED_MEMBER) = 12;  // the walker is no member
    EXPECT_FALSE(runsThrough(op(SET_MEMBER_CONDITION, {0})));
    EXPECT_EQ(word(GS::CONDITION_TIME), 0);
}

TEST_F(ScriptOpsPartyTest, EnteringALegFinishesTheOldOne) {
    makeJournal();
    legs({{0, 1, 2, 0, 0}, {60, 2, 3, 0, 0}, {70, 3, 4, 0, 0}});
    word(GS::SCENE) = 4;  // not the travel view: no actors to rebuild
    word(GS::CURRENT_LOCATION) = 1;
    // Distances on a leg are kept in 1/256 units. This is 37 and a half, of which only the whole
    // 37 is added to the 100 already done, giving 137.
    word(GS::LEG_DISTANCE) = 37 * 256 + 128;
    word(GS::DISTANCE_DONE) = 100;
    word(GS::LEG_DAYS) = 6;
    word(GS::NEXT_EVENT_MARK) = 9000;
    cGame::s_nextLegEntry = 3;
    ScriptOps::s_journalCount = 4;

    ASSERT_TRUE(runScript(op(ENTER_LEG, {2})));
    EXPECT_EQ(word(GS::DISTANCE_DONE), 137);
    EXPECT_EQ(word(GS::LEG_DISTANCE), 0);
    EXPECT_EQ(word(GS::LEG_DAYS), 0);
    EXPECT_EQ(word(GS::NEXT_EVENT_MARK), 0);
    EXPECT_EQ(word(GS::CURRENT_LOCATION), 2);
    EXPECT_EQ(cGame::s_nextLegEntry, 0);
    EXPECT_EQ(ScriptOps::s_journalCount, 0);
    EXPECT_EQ(cGame::s_visited->data()[1], 1) << "the leg left";
    EXPECT_EQ(cGame::s_visited->data()[2], 0);

    for (int32_t bad : {-1, cGame::LOCATION_COUNT}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(runsThrough(op(ENTER_LEG, {bad})));
        EXPECT_EQ(word(GS::CURRENT_LOCATION), 2);
    }
}

TEST_F(ScriptOpsPartyTest, SceneEntriesLandAheadOfThePartyOrOnTheFollowingLegs) {
    struct Case {
        const char* what;
        int32_t location, offset, distance;
        std::vector<std::pair<int32_t, int32_t>> targets;  // location, position
    };
    // At distance 50 an offset of 10 lands at 60. At 95 an offset of 5 gives 100, which still
    // belongs to the leg, but 10 gives 105, so the entry moves to position 5 of the following
    // legs, three at most. With a given leg the offset is the position itself and the party's
    // distance plays no part.
    const Case cases[] = {
        {"ahead on the current leg", -1, 10, 50, {{0, 60}}},
        {"exactly at the leg's end", -1, 5, 95, {{0, 100}}},
        {"past the end: each following leg", -1, 10, 95, {{1, 5}, {3, 5}, {4, 5}}},
        {"a given leg", 2, 33, 95, {{2, 33}}},
    };
    // Leg 0 is followed by legs 1 to 5 (key 2): leg 2 is linked away, leg 5
    // is a fourth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case, which also frees the slots the case before has filled. Leg 6 has
        // key 9 and not leg 0's parent key 2, so it must stay empty.
        legs({{100, 1, 2, 0, 0}, {50, 2, 7, 0, 0}, {50, 2, 7, 1, 1}, {50, 2, 7, 1, 0}, {50, 2, 7, 0, 0},
              {50, 2, 7, 0, 0}, {50, 9, 7, 0, 0}});
        word(GS::SCENE) = 3;
        word(GS::CURRENT_LOCATION) = 0;
        // The fraction of 200/256 must be dropped: rounding up would put the first entry at 61.
        word(GS::LEG_DISTANCE) = c.distance * 256 + 200;
        ASSERT_TRUE(runScript(op(ADD_SCENE_ENTRY, {c.location, c.offset, 1, 11, 12, 13, 14, 15})));
        for (int32_t l = 0; l < 7; ++l) {
            SCOPED_TRACE(l);
            int32_t expected = -1;
            for (const auto& [tl, p] : c.targets)
                if (tl == l) expected = p;
            const int16_t* slot = addedSlot(l, 0);
            EXPECT_EQ(slot[0], expected);
            EXPECT_EQ(entryPositions(l), expected == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{expected});
            if (expected == -1) continue;
            // Behind the position the slot holds the remaining operands in order: 1 in word 1,
            // then 11 to 15 in words 2 to 6, which is 9 + v.
            for (int32_t v = 1; v < 7; ++v) EXPECT_EQ(slot[v], v == 1 ? 1 : 9 + v);
        }
    }
}

TEST_F(ScriptOpsPartyTest, SceneEntriesTakeFreeSlotsAndAreDroppedWhenNoneIsLeft) {
    legs({{100, 1, 2, 0, 0}});
    word(GS::SCENE) = 3;
    // Added from the far end, at 50, 40, 30, 20, 10 and 0. The slots keep the order of adding
    // while the leg's entries are sorted; the sixth, at 0, finds no slot, yet the script still
    // ends normally.
    for (int32_t k = 0; k < 6; ++k)
        ASSERT_TRUE(runScript(op(ADD_SCENE_ENTRY, {0, 10 * (5 - k), 1, 0, 0, 0, 0, 0})));
    for (int32_t k = 0; k < cGame::ADDED_LEG_ENTRIES; ++k) EXPECT_EQ(addedSlot(0, k)[0], 10 * (5 - k));
    EXPECT_EQ(entryPositions(0), (std::vector<int32_t>{10, 20, 30, 40, 50})) << "sorted; the sixth dropped";

    EXPECT_FALSE(runsThrough(op(ADD_SCENE_ENTRY, {cGame::LOCATION_COUNT, 5, 1, 0, 0, 0, 0, 0})));
}

TEST_F(ScriptOpsPartyTest, LegDistanceJumpsSkipThePassedEntries) {
    legs({{0, 1, 2, 0, 0}, {100, 2, 3, 0, 0}});
    word(GS::SCENE) = 3;
    word(GS::CURRENT_LOCATION) = 1;
    for (int32_t p : {45, 10, 30}) ASSERT_TRUE(runScript(op(ADD_SCENE_ENTRY, {1, p, 1, 0, 0, 0, 0, 0})));
    cGame::s_nextLegEntry = 0;
    // The operand counts whole distance units. The running distance is 30, 30, 44, 45, 46 and 96:
    // at 45 the entry there is still ahead, so next stays 2, and at 46 it is passed and next
    // becomes 3, one past the last entry.
    struct Step {
        int32_t add, next;
    };
    // Entries at 10, 30 and 45: one at the new whole distance is not passed.
    for (const Step s : {Step{30, 1}, Step{0, 1}, Step{14, 2}, Step{1, 2}, Step{1, 3}, Step{50, 3}}) {
        SCOPED_TRACE(s.add);
        ASSERT_TRUE(runScript(op(ADD_STATE, {GS::LEG_DISTANCE, s.add})));
        EXPECT_EQ(cGame::s_nextLegEntry, s.next);
    }
}

TEST_F(ScriptOpsPartyTest, JournalRecordsTheFirstTwentyAtALocation) {
    makeJournal();
    legs({{0, 1, 2, 0, 0}, {60, 2, 3, 0, 0}, {70, 3, 4, 0, 0}});
    word(GS::SCENE) = 3;
    word(GS::CURRENT_LOCATION) = 1;
    word(GS::LEG_DISTANCE) = 12 * 256 + 255;
    word(GS::DAYS_ELAPSED) = 4;
    Words adds;
    // One script holds all 21 records, with operands that differ in each, so a 21st that overwrote
    // an earlier record would show up in the comparison below.
    for (int32_t k = 0; k < 21; ++k) adds = code({adds, op(ADD_JOURNAL, {100 + k, -k})});
    ASSERT_TRUE(runScript(adds));
    for (int32_t k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const int16_t* r = journal(1, k);
        EXPECT_EQ((std::vector<int32_t>{r[0], r[1], r[2], r[3], r[4]}), (std::vector<int32_t>{12, 5, 5, 100 + k, -k}));
    }
    EXPECT_EQ(ScriptOps::s_journalCount, 21) << "the count goes on past the cap";
    // A record written past the twentieth slot could spill into a neighbouring location, so both
    // neighbours must still be empty.
    for (int32_t l : {0, 2})
        EXPECT_EQ(journal(l, 0)[1], 0) << "location " << l;

    // ENTER_LEG has to run first: it sets the count back to 0, which makes slot 0 the next one,
    // and the leg distance to 0, which the record then carries.
    ASSERT_TRUE(runScript(code({op(ENTER_LEG, {2}), op(ADD_JOURNAL, {7, 8})})));
    EXPECT_EQ(journal(2, 0)[3], 7) << "a new location starts at the first record";
    EXPECT_EQ(journal(2, 0)[0], 0);
}

TEST_F(ScriptOpsPartyTest, ObjectScriptsGoToTheEntityOfTheType) {
    cObject* e = listed(cObject::Kind::INTERACTIVE, 20);
    ASSERT_TRUE(runsThrough(op(SET_OBJECT_SCRIPT, {20, 120})));
    EXPECT_EQ(e->scriptId, 120);
    // -1 is accepted as an operand and leaves the entity without a script, whereas a type outside
    // the range, tried last, ends the calling script.
    ASSERT_TRUE(runsThrough(op(SET_OBJECT_SCRIPT, {20, -1})));
    EXPECT_EQ(e->scriptId, -1);
    EXPECT_TRUE(runsThrough(op(SET_OBJECT_SCRIPT, {21, 5}))) << "a type the scene lacks is skipped";
    for (int32_t bad : {-1, cObject::TYPE_COUNT}) EXPECT_FALSE(runsThrough(op(SET_OBJECT_SCRIPT, {bad, 5})));
}

TEST_F(ScriptOpsPartyTest, PartyLabelsKeepTheirSlots) {
    cGame::s_partyNames = newObjectArray(5);
    for (int32_t n = 0; n < 5; ++n) {
        const std::string name = std::string("Name") + char('A' + n);
        cGame::s_partyNames->data()[n] = newStringFromCString(name.c_str());
    }
    // An entity's type is its member number, and its name is entry type - 13: type 16 takes
    // s_partyNames[3].
    cObject* walker = listed(cObject::Kind::WALKER, 13);
    cObject* companion = listed(cObject::Kind::PARTY, 16);
    cObject* other = listed(cObject::Kind::INTERACTIVE, 20);

    ASSERT_TRUE(runScript(op(PARTY_LABELS, {1})));
    EXPECT_TRUE(ScriptOps::s_partyLabels);
    const int32_t first = companion->labelSlot;
    EXPECT_GE(walker->labelSlot, 0);
    EXPECT_GE(first, 0);
    EXPECT_NE(walker->labelSlot, first);
    EXPECT_EQ(companion->labelTime, cObject::LABEL_HOLD);
    EXPECT_TRUE(companion->labelText->equals(cGame::s_partyNames->data()[3]));
    EXPECT_EQ(other->labelSlot, -1);

    ASSERT_TRUE(runScript(op(PARTY_LABELS, {1})));
    EXPECT_EQ(companion->labelSlot, first) << "the same text box again";

    ASSERT_TRUE(runScript(op(PARTY_LABELS, {0})));
    EXPECT_FALSE(ScriptOps::s_partyLabels);
    EXPECT_EQ(companion->labelTime, -1);
    EXPECT_EQ(walker->labelTime, -1);
}

TEST_F(ScriptOpsPartyTest, RefreshedPartyTakesLookZero) {
    cGame::s_partyNames = newObjectArray(5);
    // Gives 2, 1, 0 for the first three words, so the looks are not all 0 before the opcode runs.
    for (int32_t i = 0; i < GS::COMPANION_LOOK_COUNT; ++i) word(GS::COMPANION_LOOK + i) = 2 - i;
    cObject* companion = listed(cObject::Kind::PARTY, 17);
    cObject* walker = listed(cObject::Kind::WALKER, 13);
    companion->spriteSlot = 27;
    walker->spriteSlot = 44;
    ASSERT_TRUE(runScript(op(REFRESH_PARTY)));
    for (int32_t i = 0; i < GS::COMPANION_LOOK_COUNT; ++i) EXPECT_EQ(word(GS::COMPANION_LOOK + i), 0);
    EXPECT_EQ(companion->spriteSlot, 3) << "look 0's sprite";
    // The walker is no companion and has no look word, so its sprite must stay as it was.
    EXPECT_EQ(walker->spriteSlot, 44);
}

}  // namespace
