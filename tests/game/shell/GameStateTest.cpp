// The game-state array: the calendar, a new journey over a fixed seed, the
// member test and the status snapshot.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/java/Random.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/support/JdkRandom.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

// Bounds both the fill and the check loops over the state array, so word 83 is the last one looked
// at.
constexpr int32_t kWords = 84;
// 23130 equals none of the start values a new journey is expected to write, so a word still
// holding it was left alone.
constexpr int32_t kSentinel = 0x5A5A;
// First of the phase lengths installed by SetUp. A new journey is expected to start word 32 one
// below it, at 19999.
constexpr int32_t kDayPhase = 20000;
// Zero-based day numbers in a 365-day year: 31 + 28 = 59 opens month 2, 31 more give 90, and 30
// more give 120.
constexpr int32_t kStartDays[] = {59, 90, 120};

// Names of text table 2.
const std::vector<std::string> kNames = {"Ada", "Bram", "Cora", "Dov", "Esk"};
// A text id carries its table number above the low 11 bits and the entry below them: 2 << 11 is
// 4096, so "Cora", entry 2, is 4098.
constexpr int32_t kNameBase = 2 << 11;

// Gives each test a small text table, two name lists and a seeded generator, so every drawn name
// and day can be predicted.
class GameStateTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        databuild::TextTable t;
        t.table = 2;
        for (size_t i = 0; i < kNames.size(); ++i) t.texts[int(i)] = kNames[i];
        // The name lists below hold text ids, not strings, so this table has to be loaded before a
        // journey can turn them into names. The reader returns the number of the table it read.
        ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(t))), 2);
        // The lists differ in length, 3 and 2, so a draw from the wrong list or with the wrong
        // bound shows up in the names.
        cGame::s_nameList0 = shorts({kNameBase, kNameBase + 1, kNameBase + 2});
        cGame::s_nameList1 = shorts({kNameBase + 3, kNameBase + 4});
        cGame::s_phaseLengths = shorts({kDayPhase, 15000, 3000});
        cGame::s_options = 0;
        cGame::s_random = newObject<java_util_Random>(int64_t(1));
    }

    // Each value is narrowed to 16 bits, so callers must stay within the short range; the largest
    // used here is 20000.
    static ShortArray* shorts(const std::vector<int32_t>& values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int16_t(values[i]);
        return a;
    }
    // Returns a reference into the live array, so tests both read and set words through it; the
    // array must not be null.
    static int32_t& word(int32_t w) { return cGame::s_gameState->data()[w]; }
    static void fillWords(int32_t value) {
        for (int32_t w = 0; w < kWords; ++w) word(w) = value;
    }
    // A name may be null, which is what a missing name list leaves behind.
    static std::string name(int32_t k) {
        auto* s = static_cast<String*>(cGame::s_partyNames->data()[k]);
        return s == nullptr ? "(null)" : String::toCString(s);
    }
    // The cast is unchecked: the caller must name the element's real array type.
    template <class A>
    static A* element(ObjectArray* table, int32_t i) {
        return static_cast<A*>(table->data()[i]);
    }
};

TEST_F(GameStateTest, CalendarOfA365DayYear) {
    struct Case {
        int32_t day, month, dayOfMonth;
    };
    // Days outside 0 to 364 wrap by whole years: 424 - 365 and -306 + 365 both give 59, the first
    // of month 2, and -1 becomes day 364.
    const Case cases[] = {
        {0, 0, 0},   {30, 0, 30},  {31, 1, 0},     {58, 1, 27},  {59, 2, 0},    {90, 3, 0},
        {120, 4, 0}, {364, 11, 30}, {365, 0, 0},   {424, 2, 0},  {-1, 11, 30},  {-365, 0, 0},
        {-306, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cGame::getMonthOfDay(c.day), c.month) << "day " << c.day;
        EXPECT_EQ(cGame::getDayOfMonth(c.day), c.dayOfMonth) << "day " << c.day;
    }
    struct Number {
        int32_t month, day, number;
    };
    // Unlike the functions above, the day number does not wrap: month 13 gives 365 + 31 = 396. A
    // negative month adds nothing, so month -3, day 7 is just 7.
    const Number numbers[] = {{0, 17, 17}, {-3, 7, 7}, {1, 0, 31}, {2, 0, 59}, {11, 30, 364}, {12, 0, 365}, {13, 0, 396}};
    for (const Number& n : numbers) EXPECT_EQ(cGame::getDayNumber(n.month, n.day), n.number) << n.month << "/" << n.day;
    // Every day of the year back from its date.
    for (int32_t day = 0; day < 365; ++day)
        ASSERT_EQ(cGame::getDayNumber(cGame::getMonthOfDay(day), cGame::getDayOfMonth(day)), day);
}

// Every word the new journey names gets its start value; every other word
// keeps what the caller loaded; the transient words 71 to 83 are cleared.
TEST_F(GameStateTest, NewJourneySetsTheWordsItNamesAndClearsTheTransientOnes) {
    fillWords(kSentinel);
    cGame::s_random->setSeed(7);
    // Runs the same sequence as the game's generator from the same seed. The start day must be the
    // journey's first draw for the two to agree.
    JdkRandom lcg(7);
    const int32_t startDay = kStartDays[lcg.below(3)];

    cGame::initNewGameState();

    // Words 39 to 48 are left out on purpose: with the options at 0 they are not written and must
    // still hold the sentinel.
    std::map<int32_t, int32_t> expected = {
        {37, 1},     {9, 38400}, {3, 38400}, {4, 38400}, {5, 0},  {6, 100},          {2, 0},  {8, 768},
        {7, 38400},  {31, 1},    {10, startDay},                 {11, 0}, {27, 0}, {26, 0}, {25, 0},
        {29, 0},     {28, 0},    {32, kDayPhase - 1},            {34, 0}, {33, 15000},      {1, 0},  {12, 0},
        {17, -1},    {18, -1},   {19, -1},  {20, -1},  {21, -1}, {23, 0}, {13, 0},          {24, 0},
        {14, 0},     {15, 0},    {16, 0},
    };
    for (int32_t w = 71; w < kWords; ++w) expected[w] = 0;
    for (int32_t w = 0; w < kWords; ++w) {
        const auto it = expected.find(w);
        EXPECT_EQ(word(w), it != expected.end() ? it->second : kSentinel) << "word " << w;
    }
}

TEST_F(GameStateTest, StartDayIsTheFirstOfMonthTwoThreeOrFour) {
    std::set<int32_t> seen;
    for (int64_t seed = 1; seed <= 24; ++seed) {
        // Reseeding on each pass is needed because a journey goes on drawing for the names after
        // the start day.
        cGame::s_random->setSeed(seed);
        JdkRandom lcg(seed);
        cGame::initNewGameState();
        EXPECT_EQ(word(10), kStartDays[lcg.below(3)]) << "seed " << seed;
        seen.insert(word(10));
    }
    // The 24 seeds must between them reach all three days, so a choice stuck on one or two of them
    // fails.
    EXPECT_EQ(seen, (std::set<int32_t>{59, 90, 120}));
}

TEST_F(GameStateTest, PartyNamesAreDrawnFromTheListsInOrder) {
    cGame::s_random->setSeed(12345);
    JdkRandom lcg(12345);
    lcg.below(3);  // the start day
    // A braced list is evaluated left to right, so the first name's draw comes before the
    // second's. The second comes from the other list, whose entries start at index 3. Drawn names
    // are not removed, so duplicates can occur.
    std::vector<std::string> expected = {kNames[lcg.below(3)], kNames[3 + lcg.below(2)]};
    for (int k = 2; k < 5; ++k) expected.push_back(kNames[lcg.below(3)]);
    // Set to something other than 0 so that the reset by the new journey can be seen.
    cGame::s_figureChoice = 3;

    cGame::initNewGameState();

    ASSERT_EQ(cGame::s_partyNames->m_length, 5);
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(name(k), expected[k]) << "name " << k;
    EXPECT_EQ(cGame::s_figureChoice, 0);

    // A missing list leaves its name empty and takes no draw.
    cGame::s_random->setSeed(12345);
    JdkRandom again(12345);
    again.below(3);
    cGame::s_nameList1 = nullptr;
    const std::string first = kNames[again.below(3)];
    // With the second list missing, this is the very next draw after the first name; a draw spent
    // on the empty place would shift it.
    const std::string third = kNames[again.below(3)];
    cGame::initNewGameState();
    EXPECT_EQ(name(0), first);
    EXPECT_EQ(name(1), "(null)");
    EXPECT_EQ(name(2), third);
}

TEST_F(GameStateTest, CompletedOnceOptionOpensTheFirstMinigameLevels) {
    struct Case {
        int32_t options, level;
    };
    // Only bit 8 matters: 1 + 4 + 8 + 16 raises the level to 1, while 1 + 2 + 4 + 16 leaves it at
    // 0.
    for (const Case& c : {Case{0, 0}, Case{8, 1}, Case{1 | 4 | 8 | 16, 1}, Case{1 | 2 | 4 | 16, 0}}) {
        fillWords(0);
        cGame::s_options = c.options;
        cGame::initNewGameState();
        for (int32_t w = 39; w <= 48; ++w) EXPECT_EQ(word(w), c.level) << "options " << c.options << " word " << w;
        // The word just past the range must not be raised with the others.
        EXPECT_EQ(word(49), 0);
    }
}

TEST_F(GameStateTest, NewJourneyMakesFreshTables) {
    cGame::s_eventCooldowns = newByteArray(54);
    ByteArray* oldCooldowns = cGame::s_eventCooldowns;
    // A mark in the old table, which would show if its contents were carried over.
    oldCooldowns->data()[3] = 9;
    cGame::s_autosaveScript = 12;
    // With no snapshot to reuse, the new journey has to build all seven rows itself.
    cGame::s_statusSnapshot = nullptr;

    cGame::initNewGameState();

    ASSERT_NE(cGame::s_eventCooldowns, oldCooldowns);
    EXPECT_EQ(describe(cGame::s_eventCooldowns), describe(newByteArray(54)));
    EXPECT_EQ(describe(cGame::s_visited), describe(newByteArray(44)));
    EXPECT_EQ(cGame::s_autosaveScript, -1);

    ASSERT_EQ(cGame::s_journal->m_length, 44);
    ASSERT_EQ(cGame::s_addedLegEntries->m_length, 44);
    for (int32_t l = 0; l < 44; ++l) {
        auto* journal = element<ObjectArray>(cGame::s_journal, l);
        ASSERT_EQ(journal->m_length, 20);
        // A fresh journal row has its -1 in the second place; the added entries below have it in
        // the first.
        for (int32_t r = 0; r < 20; ++r)
            ASSERT_EQ(describe(element<ShortArray>(journal, r)), "short[0,-1,0,0,0]") << l << "/" << r;
        auto* added = element<ObjectArray>(cGame::s_addedLegEntries, l);
        ASSERT_EQ(added->m_length, 5);
        for (int32_t e = 0; e < 5; ++e)
            ASSERT_EQ(describe(element<ShortArray>(added, e)), "short[-1,0,0,0,0,0,0]") << l << "/" << e;
    }
    ASSERT_EQ(cGame::s_objectives->m_length, 58);
    for (int32_t o = 0; o < 58; ++o) ASSERT_EQ(describe(element<ShortArray>(cGame::s_objectives, o)), "short[0,0,0]");
    // The snapshot of words 2 to 8 after the start values.
    EXPECT_EQ(describe(cGame::s_statusSnapshot),
              "[int[0,0,0,0],int[38400,0,0,0],int[38400,0,0,0],int[0,0,0,0],int[100,0,0,0],int[38400,0,0,0],"
              "int[768,0,0,0]]");
}

TEST_F(GameStateTest, ResetObjectivesReplacesTheTable) {
    cGame::resetObjectives();
    ObjectArray* first = cGame::s_objectives;
    // Dirties one row, so that handing back or copying the old table would be noticed.
    element<ShortArray>(first, 4)->data()[0] = 1;
    cGame::resetObjectives();
    ASSERT_NE(cGame::s_objectives, first);
    EXPECT_EQ(describe(element<ShortArray>(cGame::s_objectives, 4)), "short[0,0,0]");
}

TEST_F(GameStateTest, SnapshotTakesStockIntoTheShownWordAndClearsChanges) {
    // Gives each word a value that tells its number, so a row filled from the wrong word is
    // recognisable.
    for (int32_t w = 2; w <= 9; ++w) word(w) = 100 * w;
    cGame::s_statusSnapshot = newObjectArray(7);
    for (int32_t r = 0; r < 7; ++r) {
        IntArray* row = newIntArray(4);
        // Nonzero values in the later columns, which the snapshot must clear while it refills the
        // first.
        row->data()[1] = 5;
        row->data()[2] = 300;
        cGame::s_statusSnapshot->data()[r] = row;
    }
    cGame::snapshotStatus();
    // Word 3 held 300 and takes 900 from word 9. This has to happen before the rows are filled,
    // since the second row below shows 900 too.
    EXPECT_EQ(word(3), 900);
    EXPECT_EQ(describe(cGame::s_statusSnapshot),
              "[int[200,0,0,0],int[900,0,0,0],int[400,0,0,0],int[500,0,0,0],int[600,0,0,0],int[700,0,0,0],"
              "int[800,0,0,0]]");
}

TEST_F(GameStateTest, AnyMemberAfflicted) {
    struct Case {
        std::vector<int32_t> states;  // words 17 to 21
        bool afflicted;
    };
    // Only the states 0 and 1 count as afflicted, and one such member is enough. The last case
    // shows that other values, such as 3, 5 and -2, do not count.
    const Case cases[] = {
        {{-1, -1, -1, -1, -1}, false}, {{2, 2, 2, 2, 2}, false}, {{-1, 2, -1, 2, -1}, false},
        {{0, -1, -1, -1, -1}, true},   {{-1, -1, -1, -1, 1}, true}, {{2, 2, 1, 2, 2}, true},
        {{3, -2, 5, 2, -1}, false},
    };
    for (const Case& c : cases) {
        fillWords(0);
        for (int32_t m = 0; m < 5; ++m) word(17 + m) = c.states[m];
        EXPECT_EQ(cGame::isAnyMemberAfflicted(), c.afflicted) << testing::PrintToString(c.states);
    }
    // Words 16 and 22 are not members.
    fillWords(-1);
    // Both values would count as afflicted inside words 17 to 21, so a scan one word too wide at
    // either end returns true.
    word(16) = 0;
    word(22) = 1;
    EXPECT_FALSE(cGame::isAnyMemberAfflicted());
    // Without a state array the answer is false, not a fault.
    cGame::s_gameState = nullptr;
    EXPECT_FALSE(cGame::isAnyMemberAfflicted());
}

}  // namespace
