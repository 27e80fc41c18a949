// The demo route's tables as the travel world reads them: one chain of legs
// the region test can follow, leg entries in position order whose actors
// exist and fit the actor table, event lists that end on whole items, paths
// whose speakers travel in scene 0, and a text for every text id named.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/journey/AmbientPaths.h"
#include "game/journey/SceneActors.h"
#include "game/shell/cGame.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/TextPackWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace {

using databuild::TypedArraySource;
using Kind = TypedArraySource::Kind;

// Checks the route's source tables against each other before anything is built from them. SetUp
// parses the text table and the legs, which all tests share; each test then parses the numbered
// entries it needs and follows their keys, script numbers and text ids into the other tables. Rows
// are matched by index, so the groups in entries 18 and 19 and the filters in entry 20 must have
// as many rows as there are legs. ASSERT guards sizes and indexes that later lines rely on, while
// EXPECT lets a test go on and report further bad rows.
constexpr int32_t kTextTable = 2;
constexpr int32_t kRouteEnd = 23;
constexpr int32_t kFirstLateKey = 14;   // region keys the region test never leaves before location 21
constexpr int32_t kRoadside = 3;        // leg entry type that stands an actor
// Three rows of the actor table are kept for the fixed posts at the start and end of a leg.
constexpr int32_t kMaxRoadside = SceneActors::MAX_ACTORS - 3;
const std::set<int32_t> kRoadsideTypes = {9, 10, 11, 12, 16, 17, 18, 19};
const std::set<int32_t> kSceneSpeakers = {13, 15, 16, 17};  // the party of scene 0
// Operand counts indexed by opcode, 1 to 11; the 0 in front only fills the unused index 0. Opcode
// 10, for example, takes twelve operands, one for each month. A change to the opcodes must be
// matched here.
constexpr int32_t kOperands[] = {0, 4, 3, 3, 3, 3, 2, 7, 1, 2, 12, 3};

std::string readText(const std::string& relative) {
    return data_files::readText(data_files::kProjectData / relative);
}

TypedArraySource entry(int n) {
    // Entry numbers are padded to two digits: entry(8) reads gamedata/e08.arr.
    const std::string name = std::string("gamedata/e") + (n < 10 ? "0" : "") + std::to_string(n) + ".arr";
    return databuild::parseTypedArray(readText(name), name);
}

class RouteDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts_ = databuild::parseTextSource(readText("texts/table2.txt"), "table2.txt", kTextTable).texts;
        legs_ = entry(17);
        ASSERT_EQ(legs_.kind, Kind::List);
    }
    bool hasText(int32_t id) const {
        // The upper bits must name table 2 and the low 11 bits a text in it: 4097 is text 1 of
        // table 2. An empty text counts as missing. The count test comes before at(), which would
        // throw for an absent index.
        return (id >> 11) == kTextTable && texts_.count(id & 0x7FF) != 0 && !texts_.at(id & 0x7FF).empty();
    }
    const std::vector<int32_t>& leg(size_t row) const { return legs_.elements.at(row).values; }

    std::map<int, std::string> texts_;
    TypedArraySource legs_;
};

TEST_F(RouteDataTest, TheLegsFormOneChainAcrossThreeSceneries) {
    ASSERT_GE(legs_.elements.size(), 7u) << "the start and at least six places";
    ASSERT_LE(legs_.elements.size(), size_t(cGame::LOCATION_COUNT));
    std::set<int32_t> sceneries, keys;
    for (size_t r = 0; r < legs_.elements.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_EQ(legs_.elements[r].kind, Kind::Shorts);
        const std::vector<int32_t>& v = leg(r);
        ASSERT_GE(v.size(), 9u);
        EXPECT_EQ(v[0] > 0, r > 0) << "only the start has no leg";
        EXPECT_TRUE(hasText(v[1]) && hasText(v[2])) << "name and detail";
        EXPECT_GE(v[3], 0);
        EXPECT_LE(v[3], 2);
        // The start's scenery is left out, so the three sceneries must all turn up on legs that
        // are really travelled.
        if (r > 0) sceneries.insert(v[3]);
        EXPECT_LT(v[4], kFirstLateKey) << "objectives on this route can be left before location 21";
        EXPECT_TRUE(keys.insert(v[4]).second) << "keys are unique";
        // Each leg leads to the next row's; the last ends the route.
        const int32_t next = r + 1 < legs_.elements.size() ? leg(r + 1)[4] : kRouteEnd;
        // Value 4 is a row's own key and value 5 the key it leads to. With unique keys and each
        // row leading to the one below it, the rows can form neither a branch nor a loop, and the
        // last leads to kRouteEnd.
        EXPECT_EQ(v[5], next);
        EXPECT_TRUE(v[6] >= 0 && v[6] <= 2) << "end style";
        EXPECT_EQ(v[7] & 1, 0) << "no link values";
    }
    EXPECT_EQ(sceneries, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(RouteDataTest, LegEntriesAreSortedAndTheirActorsExist) {
    std::map<int32_t, std::vector<int32_t>> kinds;
    // The loop binds to a member of the returned object, which keeps that whole object alive until
    // the loop ends.
    for (const TypedArraySource& k : entry(25).elements) {
        ASSERT_EQ(k.kind, Kind::Ints);
        ASSERT_EQ(k.values.size(), 2u);
        // A key may occur several times with different types, and each of them makes an actor of
        // its own, so all are kept.
        kinds[k.values[0]].push_back(k.values[1]);
        EXPECT_EQ(kRoadsideTypes.count(k.values[1]), 1u) << "actor key " << k.values[0];
    }
    std::set<int32_t> locationTexts;
    for (const TypedArraySource& t : entry(34).elements) {
        ASSERT_EQ(t.values.size(), 3u);
        locationTexts.insert(t.values[0]);
        EXPECT_TRUE(hasText(t.values[1]) && hasText(t.values[2])) << "location text " << t.values[0];
    }
    for (int n : {18, 19}) {
        const TypedArraySource groups = entry(n);
        ASSERT_EQ(groups.elements.size(), legs_.elements.size()) << "entry " << n;
        for (size_t r = 0; r < groups.elements.size(); ++r) {
            SCOPED_TRACE("entry " + std::to_string(n) + " leg " + std::to_string(r));
            const std::vector<TypedArraySource>& group = groups.elements[r].elements;
            // Starting from 0 makes the first comparison reject a negative position as well.
            int32_t previous = 0, roadside = 0;
            for (const TypedArraySource& e : group) {
                ASSERT_EQ(e.kind, Kind::Shorts);
                ASSERT_EQ(e.values.size(), 7u);
                const std::vector<int32_t>& v = e.values;
                EXPECT_GE(v[0], previous) << "sorted by position";
                EXPECT_LE(v[0], leg(r)[0]) << "on the leg";
                previous = v[0];
                EXPECT_TRUE(v[1] == 1 || v[1] == kRoadside);
                if (v[1] != kRoadside) continue;
                // Counts actors rather than entries: a key with two kinds takes two rows. Looking
                // up an unknown key adds an empty list, which counts as 0 here and fails the next
                // check.
                roadside += int32_t(kinds[v[3]].size());
                EXPECT_FALSE(kinds[v[3]].empty()) << "actor key " << v[3];
                EXPECT_EQ(locationTexts.count(v[3]), 1u) << "its location text, key " << v[3];
                EXPECT_EQ(v[4], -1) << "no lift";
            }
            EXPECT_LE(roadside, kMaxRoadside);
            // The start has no leg, so its group may be empty.
            if (r > 0) {
                ASSERT_FALSE(group.empty());
                // The entries are sorted, so the last one is the farthest; it must lie exactly at
                // the leg's length.
                EXPECT_EQ(group.back().values[0], leg(r)[0]) << "the arrival ends the leg";
                EXPECT_EQ(group.back().values[1], 1);
            }
        }
    }
}

TEST_F(RouteDataTest, EventListsEndOnWholeItemsAndTheFiltersNameListedEvents) {
    const TypedArraySource events = entry(8);
    ASSERT_EQ(events.elements.size(), size_t(cGame::EVENT_COUNT));
    for (size_t i = 0; i < events.elements.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const std::vector<int32_t>& v = events.elements[i].values;
        size_t p = 0;
        while (p < v.size()) {
            const int32_t op = v[p++];
            // Has to stop the test before the opcode is used as an index into kOperands.
            ASSERT_TRUE(op >= 1 && op <= 11) << "opcode at " << p - 1;
            // For {6, 10, 20, 8, 5} the position goes from 0 to 3 past opcode 6 and its two
            // operands, then to 5 past opcode 8 and its one, which is the list's size.
            p += size_t(kOperands[op]);
        }
        // A last item short of operands would carry the position beyond the size. The game drops
        // such an item without adding its weight.
        EXPECT_EQ(p, v.size()) << "the last item has all its operands";
    }
    // A script's event index is its number less 262, so script 304 is event 42.
    EXPECT_TRUE(events.elements[304 - 262].values.empty()) << "the empty reserve's script is no random event";
    const TypedArraySource filters = entry(20);
    ASSERT_EQ(filters.elements.size(), legs_.elements.size());
    for (const TypedArraySource& f : filters.elements)
        for (int32_t script : f.values) {
            // Also keeps -1, which would allow every event, out of this route's filters, and
            // guards the index below.
            ASSERT_TRUE(script >= 262 && script < 262 + cGame::EVENT_COUNT) << script;
            // An event with an empty list never gains any weight, so naming it in a filter would
            // have no effect.
            EXPECT_FALSE(events.elements[size_t(script - 262)].values.empty()) << "script " << script;
        }
}

TEST_F(RouteDataTest, PathsAndNamesHaveTheirTexts) {
    const TypedArraySource steps = entry(26), conditions = entry(27);
    ASSERT_EQ(steps.elements.size(), size_t(AmbientPaths::PATH_COUNT));
    ASSERT_EQ(conditions.elements.size(), size_t(AmbientPaths::PATH_COUNT));
    for (size_t p = 0; p < steps.elements.size(); ++p) {
        SCOPED_TRACE("path " + std::to_string(p));
        const std::vector<int32_t>& s = steps.elements[p].values;
        ASSERT_FALSE(s.empty());
        // Steps are triples of text id, speaker and a value above 0, so an incomplete triple would
        // make the loop read past the end.
        ASSERT_EQ(s.size() % 3, 0u);
        for (size_t k = 0; k < s.size(); k += 3) {
            EXPECT_TRUE(hasText(s[k])) << "text " << s[k];
            EXPECT_EQ(kSceneSpeakers.count(s[k + 1]), 1u) << "speaker " << s[k + 1];
            EXPECT_GT(s[k + 2], 0);
        }
        const std::vector<int32_t>& c = conditions.elements[p].values;
        for (size_t k = 0; k < c.size(); ++k) {
            // A 0 stands alone, while 1 and 2 are each followed by one operand, 0 to 3 for the
            // first and 0 or 1 for the second.
            if (c[k] == 0) continue;
            ASSERT_TRUE(c[k] == 1 || c[k] == 2);
            ASSERT_LT(k + 1, c.size()) << "operand";
            EXPECT_TRUE(c[k + 1] >= 0 && c[k + 1] <= (c[k] == 1 ? 3 : 1));
            // Steps over the operand. In {1, 3} the 3 would otherwise be taken for a condition and
            // fail the check above.
            ++k;
        }
    }
    for (int n : {21, 22, 23}) {
        const TypedArraySource names = entry(n);
        EXPECT_FALSE(names.values.empty()) << "entry " << n;
        for (int32_t id : names.values) EXPECT_TRUE(hasText(id)) << "entry " << n << " text " << id;
    }
    std::set<int32_t> keys;
    for (const TypedArraySource& l : legs_.elements) keys.insert(l.values[4]);
    for (const TypedArraySource& o : entry(36).elements) {
        ASSERT_GE(o.values.size(), 6u);
        // The region must be on this route or have a key from kFirstLateKey up, as those regions
        // need no leg here.
        EXPECT_TRUE(keys.count(o.values[4]) == 1 || o.values[4] >= kFirstLateKey) << "region " << o.values[4];
        EXPECT_TRUE(hasText(o.values[5]));
    }
}

}  // namespace
