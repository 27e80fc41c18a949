// Ambient paths: the pick against java.util.Random's draws (used flags, the
// give-up), the conditions, the steps and their labels, the cancel, and the
// ancestry test over the leg table with the region test of the objectives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/journey/AmbientPaths.h"
#include "game/journey/Items.h"
#include "runtime/String.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/support/JdkRandom.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

class AmbientPathsTest : public JourneyFixture {
protected:
    using AP = AmbientPaths;
    static constexpr int32_t kText = 2 << 11;  // texts 0 to 2 of table 2

    void SetUp() override {
        JourneyFixture::SetUp();
        AmbientPaths_statics = {};
        databuild::TextTable t;
        t.table = 2;
        const char* texts[] = {"Rain by noon.", "Mind the ford.", "Nearly there."};
        for (int i = 0; i < 3; ++i) t.texts[i] = texts[i];
        const std::vector<uint8_t> bytes = databuild::writeTextPack(t);
        ByteArray* a = newByteArray(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i) a->data()[i] = int8_t(bytes[i]);
        ASSERT_EQ(cGame::readTextPack(newObject<java_io_ByteArrayInputStream>(a)), 2);
        // Twelve allowed paths of one step each, spoken by the walker.
        cGame::s_pathSteps = newObjectArray(AP::PATH_COUNT);
        cGame::s_pathConditions = newObjectArray(AP::PATH_COUNT);
        for (int32_t p = 0; p < AP::PATH_COUNT; ++p) setPath(p, {kText, 13, 500}, {});
        cGame::s_random = newObject<java_util_Random>(int64_t(42));
        AP::resetPathState();
    }
    void TearDown() override {
        cGame::s_legs = nullptr;
        cGame::s_pathSteps = cGame::s_pathConditions = nullptr;
        Items::s_hasLeftRegionHook = nullptr;
        JourneyFixture::TearDown();
    }

    static ShortArray* shorts(const std::vector<int32_t>& values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int16_t(values[i]);
        return a;
    }
    static void setPath(int32_t p, const std::vector<int32_t>& steps, const std::vector<int32_t>& conditions) {
        cGame::s_pathSteps->data()[p] = shorts(steps);
        cGame::s_pathConditions->data()[p] = shorts(conditions);
    }
    static std::string usedFlags() {
        std::string s;
        for (int32_t p = 0; p < AP::PATH_COUNT; ++p) s += char('0' + AP::s_ambientPathsUsed->data()[p]);
        return s;
    }
    static void setUsed(const std::string& flags) {
        for (int32_t p = 0; p < AP::PATH_COUNT; ++p) AP::s_ambientPathsUsed->data()[p] = int8_t(flags[size_t(p)] - '0');
    }
    static void seed(int64_t s) { cGame::s_random = newObject<java_util_Random>(s); }
    static std::string label(const cObject* e) {
        return e->labelText == nullptr ? "(none)" : String::toCString(e->labelText);
    }
    // Leg rows: [4] key, [5] parent key.
    static void legs(const std::vector<std::pair<int32_t, int32_t>>& rows) {
        cGame::s_legs = newObjectArray(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            cGame::s_legs->data()[i] = shorts({40, 0, 0, 0, rows[i].first, rows[i].second, 0});
    }
};

TEST_F(AmbientPathsTest, APickAfterMoreThanEightUsedClearsEveryFlag) {
    struct Case {
        const char* name;
        std::string before;
        int32_t path;        // expected path: the first draw on a clear flag
        std::string after;
        int draws;
    };
    // Seed 42 draws paths 11, 7, 3, ... (|nextInt()| mod 12).
    JdkRandom lcg(42);
    ASSERT_EQ(lcg.below(12), 11);
    ASSERT_EQ(lcg.below(12), 7);
    ASSERT_EQ(lcg.below(12), 3);
    const Case cases[] = {
        {"none used", "000000000000", 11, "000000000001", 1},
        {"eight used: kept", "111111100001", 7, "111111110001", 2},
        {"nine used: the pick, then all clear", "111111100011", 7, "000000000000", 2},
        {"eleven used: the last free path, then all clear", "111011111111", 3, "000000000000", 3},
        {"all used: no draw, all clear", "111111111111", -1, "000000000000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(42);
        AP::resetPathState();
        setUsed(c.before);
        JdkRandom expected(42);
        for (int i = 0; i < c.draws; ++i) expected.below(12);
        AP::pickAmbientPath();
        EXPECT_EQ(AP::s_ambientPath, c.path);
        EXPECT_EQ(usedFlags(), c.after);
        EXPECT_EQ(cGame::s_random->seed, expected.state());
    }
    // Cleared after it was picked, the same path may come again at once:
    // path 7 again from the second draw of seed 42.
    seed(42);
    setUsed("111111100011");
    AP::pickAmbientPath();
    ASSERT_EQ(AP::s_ambientPath, 7);
    seed(42);
    cGame::s_random->nextInt();
    AP::pickAmbientPath();
    EXPECT_EQ(AP::s_ambientPath, 7);
    EXPECT_EQ(usedFlags(), "000000010000");
}

TEST_F(AmbientPathsTest, ADrawOfIntMinPicksAPathInRange) {
    // INT_MIN has no positive absolute value: it counts as 2^31, path
    // 2^31 mod 12 = 8.
    cGame::s_random->seed = JdkRandom::seedBefore(uint64_t(0x80000000u) << 16);
    AP::pickAmbientPath();
    EXPECT_EQ(AP::s_ambientPath, 8);
}

TEST_F(AmbientPathsTest, ConditionListsTestPaceAndNight) {
    struct Case {
        std::vector<int32_t> conditions;
        int32_t pace, night;
        bool allowed;
    };
    const Case cases[] = {
        {{1, 2}, 2, 0, true},        {{1, 2}, 2, 1, true},        {{1, 2}, 1, 0, false},
        {{1, 2}, 3, 0, false},       {{2, 0, 1, 3}, 3, 0, true},  {{2, 0, 1, 3}, 3, 1, false},
        {{2, 0, 1, 3}, 2, 0, false}, {{}, 0, 1, true},
        // Opcode 0 and unknown opcodes take no operand: 7 then 1 0 tests PACE 0.
        {{0, 7, 1, 0}, 0, 0, true},  {{0, 7, 1, 0}, 1, 0, false},
        // A last opcode without its operand tests nothing.
        {{1}, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.conditions) + " pace " + std::to_string(c.pace) + " night " +
                     std::to_string(c.night));
        setPath(3, {kText, 13, 500}, c.conditions);
        setWord(GS::PACE, c.pace);
        setWord(GS::NIGHT, c.night);
        EXPECT_EQ(AP::isAmbientPathAllowed(3), c.allowed);
    }
}

TEST_F(AmbientPathsTest, APathWithALostSpeakerIsRefused) {
    struct Case {
        const char* name;
        int32_t speaker2;  // type of the second step's speaker
        int32_t word, value;
        bool allowed;
    };
    const Case cases[] = {
        {"type 15 while word 19 is 2 (lost)", 15, 19, 2, false},
        {"type 15 while word 19 is 1 (afflicted)", 15, 19, 1, true},
        {"type 15 while word 19 is -1 (well)", 15, 19, -1, true},
        {"type 17 lost (word 21)", 17, 21, 2, false},
        {"another member lost", 15, 20, 2, true},
        // Only party members can be lost: the cart's word 23 is the
        // affliction's time, not a member state.
        {"the cart while word 23 is 2", 19, 23, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
        setWord(GS::CONDITION_TIME, 0);
        setWord(c.word, c.value);
        setPath(4, {kText, 13, 500, kText + 1, c.speaker2, 500}, {});
        EXPECT_EQ(AP::isAmbientPathAllowed(4), c.allowed);
    }
    EXPECT_FALSE(AP::isAmbientPathAllowed(12)) << "a path the tables lack";
    EXPECT_FALSE(AP::isAmbientPathAllowed(-1));
}

TEST_F(AmbientPathsTest, APickGivesUpAfterTwentyOneFailedCandidates) {
    // Only one path is allowed; the seed decides at which draw it comes.
    // Seeds are found with the generator of the JDK so that the allowed
    // path is first drawn at exactly that draw.
    struct Case {
        int draw;  // the first draw that names the allowed path
        bool picked;
    };
    for (const Case& c : {Case{1, true}, Case{21, true}, Case{22, false}}) {
        SCOPED_TRACE(c.draw);
        int64_t s = 0;
        int32_t allowed = -1;
        for (;; ++s) {
            JdkRandom lcg(s);
            std::vector<int32_t> draws;
            for (int i = 0; i < c.draw; ++i) draws.push_back(lcg.below(12));
            bool first = true;
            for (int i = 0; i + 1 < c.draw; ++i) first = first && draws[size_t(i)] != draws.back();
            if (first) {
                allowed = draws.back();
                break;
            }
        }
        for (int32_t p = 0; p < AP::PATH_COUNT; ++p) setPath(p, {kText, 13, 500}, {1, p == allowed ? 0 : 3});
        seed(s);
        AP::resetPathState();
        AP::s_sceneTextTimer = 77;
        AP::pickAmbientPath();
        JdkRandom lcg(s);
        for (int i = 0; i < (c.picked ? c.draw : 22); ++i) lcg.below(12);
        EXPECT_EQ(cGame::s_random->seed, lcg.state()) << "draws made";
        EXPECT_EQ(AP::s_ambientPath, c.picked ? allowed : -1);
        EXPECT_EQ(AP::s_ambientStep, 0);
        EXPECT_EQ(AP::s_sceneTextTimer, 0);
        EXPECT_EQ(AP::s_ambientPathsUsed->data()[allowed], c.picked ? 1 : 0);
    }
}

TEST_F(AmbientPathsTest, StepsShowTheirTextOverTheFirstListedSpeakerInTurn) {
    cObject* first15 = entity(Kind::PARTY, 15, 100, 300);
    cObject* walker = entity(Kind::PARTY, 13, 200, 300);
    cObject* second15 = entity(Kind::PARTY, 15, 300, 300);
    // Type 40 is not in the scene: its step is skipped.
    setPath(0, {kText, 15, 200, kText + 1, 40, 900, kText + 2, 13, 100}, {});
    AP::s_ambientPath = 0;

    AP::advancePathStep();
    EXPECT_EQ(label(first15), "Rain by noon.");
    EXPECT_EQ(first15->labelTime, 200);
    EXPECT_GE(first15->labelSlot, 0);
    EXPECT_EQ(AP::s_sceneTextTimer, 200);
    EXPECT_EQ(AP::s_ambientStep, 3);
    EXPECT_EQ(label(second15), "(none)");

    // 200 ms: the fourth update spends it (200 - 4 x 66 < 1), skipping the
    // absent speaker's step; the next shows the walker's.
    for (int i = 0; i < 3; ++i) AP::advancePathStep();
    EXPECT_EQ(AP::s_ambientStep, 3);
    AP::advancePathStep();
    EXPECT_EQ(AP::s_ambientStep, 6);
    EXPECT_EQ(AP::s_sceneTextTimer, 200 - 4 * 66);
    AP::advancePathStep();
    EXPECT_EQ(label(walker), "Nearly there.");
    EXPECT_EQ(walker->labelTime, 100);
    EXPECT_EQ(AP::s_ambientStep, 9);

    AP::advancePathStep();
    EXPECT_EQ(AP::s_ambientPath, 0);
    AP::advancePathStep();
    EXPECT_EQ(AP::s_ambientPath, -1) << "the last step's time spent";
    EXPECT_EQ(AP::s_ambientStep, 0);

    // A speaker that still has a label gets its slot renewed, not a second one.
    setPath(1, {kText + 1, 15, 300}, {});
    AP::s_ambientPath = 1;
    AP::s_sceneTextTimer = 0;
    const int32_t before = first15->labelSlot;
    AP::advancePathStep();
    EXPECT_EQ(first15->labelSlot, before);
    EXPECT_EQ(label(first15), "Mind the ford.");
}

TEST_F(AmbientPathsTest, CancelHidesOnlyTheLabelOfAShownStep) {
    cObject* walker = entity(Kind::PARTY, 13, 200, 300);
    cObject* other = entity(Kind::PARTY, 13, 300, 300);
    walker->labelTime = 777;
    other->labelTime = 555;

    // Picked in the same update as a script starts: no step was reached.
    AP::pickAmbientPath();
    ASSERT_NE(AP::s_ambientPath, -1);
    AP::cancelAmbientPath();
    EXPECT_EQ(AP::s_ambientPath, -1);
    EXPECT_EQ(walker->labelTime, 777);
    EXPECT_EQ(walker->labelSlot, -1);
    EXPECT_EQ(AP::s_sceneTextTimer, 0);

    // After a shown step: the first listed entity of that type is hidden.
    AP::pickAmbientPath();
    AP::advancePathStep();
    ASSERT_EQ(walker->labelTime, 500);
    AP::cancelAmbientPath();
    EXPECT_EQ(walker->labelTime, -1);
    EXPECT_EQ(other->labelTime, 555);
    EXPECT_EQ(AP::s_sceneTextTimer, -1);
    EXPECT_EQ(AP::s_ambientPath, -1);
    EXPECT_EQ(AP::s_ambientStep, 0);

    // Nothing runs: nothing changes.
    AP::cancelAmbientPath();
    EXPECT_EQ(AP::s_sceneTextTimer, -1);
}

TEST_F(AmbientPathsTest, DescendantsFollowParentKeysAtOrAfterTheirRow) {
    // Row 0 -> 1 -> 3 (via key 4) -> root; row 2 has key 4 too but is a
    // dead end; the row of key 1, row 4's parent, lies before it: row 4
    // reaches key 1 but nothing beyond.
    legs({{1, 2}, {2, 4}, {4, 9}, {4, 23}, {5, 1}});
    struct Case {
        int32_t row, key;
        bool expected;
    };
    const Case cases[] = {
        {0, 2, true},  {0, 4, true},   {0, 23, true},  {0, 9, true}, {0, 1, false},
        {1, 23, true}, {3, 4, false},  {4, 1, true},   {4, 2, false}, {5, 1, false},
        {-1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.key));
        EXPECT_EQ(AP::isLocationDescendant(c.row, c.key), c.expected);
    }
}

TEST_F(AmbientPathsTest, TheRegionIsLeftOnceItIsNoLongerAhead) {
    // A chain 0 -> 1 -> 2 -> root (23), rows 3 to 20 unlinked, 21 under
    // region 200, 22 to 26 under nothing.
    std::vector<std::pair<int32_t, int32_t>> rows = {{1, 2}, {2, 3}, {3, 23}};
    for (int32_t i = 3; i <= 26; ++i) rows.push_back({100 + i, i == 21 ? 200 : 300 + i});
    legs(rows);
    struct Case {
        int32_t location, key;
        bool left;
    };
    const Case cases[] = {
        {0, 3, false}, {0, 2, false}, {0, 1, true},  {2, 3, true},  {2, 23, false},
        {0, 14, false},  // keys of 14 and up are not left below location 21
        {20, 200, false}, {21, 200, false}, {24, 200, false}, {26, 200, false},
        {21, 5, true},   {24, 5, true},     {27, 200, false},  // no row 27: nothing known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.location) + " " + std::to_string(c.key));
        setWord(GS::CURRENT_LOCATION, c.location);
        EXPECT_EQ(AP::hasLeftRegion(c.key), c.left);
    }
    cGame::s_legs = nullptr;
    setWord(GS::CURRENT_LOCATION, 0);
    EXPECT_FALSE(AP::hasLeftRegion(3)) << "no leg table";

    registerJourney();
    EXPECT_EQ(Items::s_hasLeftRegionHook, &AP::hasLeftRegion);
}

TEST_F(AmbientPathsTest, ParentLinksThatLoopAnswerFalseAndAreLoggedOnce) {
    // Row 1 is its own parent; row 2 is reached from row 0 past it.
    legs({{1, 2}, {2, 2}, {2, 5}});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(AP::isLocationDescendant(0, 5)) << "the loop passed by another branch";
    EXPECT_FALSE(AP::isLocationDescendant(0, 7));
    EXPECT_FALSE(AP::isLocationDescendant(1, 7));
    setWord(GS::CURRENT_LOCATION, 1);
    EXPECT_TRUE(AP::hasLeftRegion(7));
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string line = "cGame.isLocationDescendant: the parent links of leg row 1 loop";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;

    // A long table of rows that all share key and parent answers at once.
    std::vector<std::pair<int32_t, int32_t>> rows(cGame::LOCATION_COUNT, {6, 6});
    legs(rows);
    EXPECT_FALSE(AP::isLocationDescendant(0, 7));
}

}  // namespace
