// The journal's frame and its list pages: objectives and diary stepping with
// wrap-around, the diary's day order, the collection's grid, detail and
// item uses, and slots given back over many openings.
#include <vector>

#include "tests/game/screens/JournalFixture.h"

namespace {

using JL = JournalLists;
using JC = JournalCollection;

// Opens the journal on one page over the game screen, presses keys a frame at a time and compares
// the page's static state, its text box and the game-state words with what the keys should have
// done. Owned items, diary records and objective states are put in place before the page is
// opened. Tests that open it repeatedly close it in between, which also covers giving its slots
// back.
class JournalTest : public JournalFixture {
protected:
    static int32_t textIdOf(int32_t box) {
        return static_cast<IntArray*>(G::s_textBoxes->data()[box])->data()[G::TextBox::TEXT_ID];
    }
    // The journal records: every slot empty, then (location, slot, day, text) written.
    struct Record {
        int32_t location, slot, day, text;
    };
    // Replaces the whole journal. The new array is filled with zeros, so each script word has to
    // be set to -1 first, or the untouched slots would not read as empty.
    static void diary(const std::vector<Record>& records) {
        const int32_t dims[] = {G::LOCATION_COUNT, G::JOURNAL_RECORDS, G::JOURNAL_WORDS};
        G::s_journal = static_cast<ObjectArray*>(newMultiArray("[[[S", 3, dims));
        auto record = [](int32_t l, int32_t s) {
            return static_cast<ShortArray*>(static_cast<ObjectArray*>(G::s_journal->data()[l])->data()[s])->data();
        };
        for (int32_t l = 0; l < G::LOCATION_COUNT; ++l)
            for (int32_t s = 0; s < G::JOURNAL_RECORDS; ++s) record(l, s)[JL::RECORD_SCRIPT] = -1;
        for (const Record& r : records) {
            int16_t* w = record(r.location, r.slot);
            w[JL::RECORD_SCRIPT] = 11;
            w[JL::RECORD_DAY] = int16_t(r.day);
            w[JL::RECORD_TEXT] = int16_t(r.text);
        }
    }
    // Replaces everything owned before. Items are stored by their distance from the group's first
    // item, so 13 is bit 0 of ITEMS_B and 18 is bit 1 of ITEMS_C.
    static void own(std::initializer_list<int32_t> items) {
        word(GS::ITEMS_A) = word(GS::ITEMS_B) = word(GS::ITEMS_C) = 0;
        for (int32_t i : items) {
            if (i <= 12) word(GS::ITEMS_A) |= 1 << i;
            else if (i <= 16) word(GS::ITEMS_B) |= 1 << (i - 13);
            else word(GS::ITEMS_C) |= 1 << (i - 17);
        }
    }
    // Group, cursor and rows belong together: setting the group alone would leave the cursor
    // moving over the old group's cells.
    static void putCursor(int32_t group, int32_t cursor) {
        JC::s_collectionGroup = group;
        JC::s_collectionCursor = cursor;
        JC::s_collectionRows = JC::rowsOf(group);
    }
    // The detail of a usable item opened from the grid (group 1, its cell).
    void openDetailOf(int32_t item) {
        const int32_t slot = openJournal(J::PAGE_COLLECTION);
        // The cell is looked up in the rows and not worked out from the item number, so it stays
        // right whatever else the group holds.
        IntArray* rows = JC::rowsOf(1);
        int32_t cell = 0;
        while (cell < rows->m_length && rows->data()[cell] != item) ++cell;
        // A fatal failure leaves only this helper; the calling test still goes on to its own
        // checks.
        ASSERT_LT(cell, rows->m_length);
        putCursor(1, cell);
        runFrame({Key::FIRE});
        runFrame();
        ASSERT_EQ(sub(slot), JC::DETAIL);
    }
};

TEST_F(JournalTest, ObjectivesStepThroughTheOpenRowsWithWrapAround) {
    // States 1, 3 and 4 all count as open. The fourth row is left out for its number, as its state
    // is the same as that of row 2.
    for (auto [row, state] : {std::pair{2, 1}, {5, 3}, {19, 4}, {25, 1}}) objectiveState(row) = int16_t(state);
    const int32_t slot = openJournal(J::PAGE_OBJECTIVES);
    EXPECT_EQ(JL::s_objectiveCount, 3) << "row 25 is not shown";
    struct Step {
        int32_t key, row, position;
    };
    // The row is the objective's number in the table, the position its place among the open ones.
    // Row 19 is third, so RIGHT from there goes back to row 2 at position 0. The first step
    // presses nothing and checks the opening state.
    const Step steps[] = {{Key::NONE, 2, 0},  {Key::RIGHT, 5, 1}, {Key::RIGHT, 19, 2}, {Key::RIGHT, 2, 0},
                          {Key::LEFT, 19, 2}, {Key::LEFT, 5, 1},  {Key::LEFT, 2, 0}};
    for (const Step& s : steps) {
        if (s.key != Key::NONE) runFrame({s.key});
        EXPECT_EQ(JL::s_objectiveSelected, s.row) << "key " << s.key;
        EXPECT_EQ(JL::s_objectivePosition, s.position) << "key " << s.key;
    }
    EXPECT_EQ(topType(), Type::JOURNAL);
    ASSERT_TRUE(closeJournal());
    // One open row: the search comes back to it.
    objectiveState(5) = objectiveState(19) = 0;
    openJournal(J::PAGE_OBJECTIVES);
    runFrame({Key::RIGHT});
    EXPECT_EQ(JL::s_objectiveSelected, 2);
    EXPECT_EQ(JL::s_objectivePosition, 0);
    (void)slot;
}

// The sort swaps an entry with any later one of a smaller day. From A B C D, B goes before A,
// giving B A C D; then D changes places with A, giving B D C A. A swapped entry can thus jump over
// one of the same day, and C ends up ahead of A.
TEST_F(JournalTest, TheDiaryIsSortedByDayAsTheExchangeSortLeavesIt) {
    // Gathered as A(5) B(3) C(5) D(3): the exchange sort gives B D C A,
    // where a stable sort would give B D A C.
    diary({{0, 0, 5, 10}, {0, 1, 3, 11}, {1, 0, 5, 12}, {2, 0, 3, 13}});
    const int32_t slot = openJournal(J::PAGE_DIARY);
    ASSERT_EQ(JL::s_diaryCount, 4);
    const int32_t box = screen(slot, Screen::widget);
    std::vector<int32_t> shown;
    // Five readings of four records, each taken before the key, so the last one shows the wrap.
    // The fifth key then moves on to index 1, from where two steps left pass the start and end on
    // index 3.
    for (int i = 0; i < 5; ++i) {
        shown.push_back(textIdOf(box));
        runFrame({Key::RIGHT});
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{11, 13, 12, 10, 11})) << "right wraps to the first";
    runFrame({Key::LEFT});
    runFrame({Key::LEFT});
    EXPECT_EQ(JL::s_diaryIndex, 3) << "left wraps to the last";
    EXPECT_EQ(textIdOf(box), 10);
    ASSERT_TRUE(closeJournal());
    EXPECT_EQ(JL::s_diaryRecords, nullptr);
}

TEST_F(JournalTest, TheCollectionGridMovesBetweenGroupsAndStopsAtItsEnds) {
    // Rows have three cells, so four items in group 0 take two rows, and the two of group 2 leave
    // one cell empty.
    own({0, 1, 2, 3, 17, 18});  // group 0: two rows, group 1: one empty row, group 2: one row
    openJournal(J::PAGE_COLLECTION);
    ASSERT_EQ(JC::rowsOf(0)->m_length, 6);
    ASSERT_EQ(JC::rowsOf(1)->m_length, 3) << "an empty group has one row of empty cells";
    EXPECT_EQ(JC::rowsOf(1)->data()[0], -1);
    struct Case {
        const char* what;
        int32_t group, cursor, key, toGroup, toCursor;
    };
    // Cells are numbered row by row, so the column is the cursor modulo 3. Cell 4 is column 1 and
    // leads down to cell 1 of the next group; going back up from there gives 3 + 1 = 4. Empty
    // cells can be visited like full ones.
    const Case cases[] = {
        {"left at the first cell stays", 0, 0, Key::LEFT, 0, 0},
        {"up in the first row goes to cell 0", 0, 2, Key::UP, 0, 0},
        {"down from the last row: same column of the next group", 0, 4, Key::DOWN, 1, 1},
        {"left from the next group's first cell: the last cell", 1, 0, Key::LEFT, 0, 5},
        {"up from the next group: same column of the last row", 1, 1, Key::UP, 0, 4},
        {"right past an empty group's end", 1, 2, Key::RIGHT, 2, 0},
        {"right at the very end stays on the last cell", 2, 2, Key::RIGHT, 2, 2},
        {"down at the very end: the last cell", 2, 1, Key::DOWN, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets its own start, so none depends on where the one before it ended.
        putCursor(c.group, c.cursor);
        runFrame({c.key});
        EXPECT_EQ(JC::s_collectionGroup, c.toGroup);
        EXPECT_EQ(JC::s_collectionCursor, c.toCursor);
        // The rows must change along with the group, since the cursor is only meaningful within
        // them.
        EXPECT_EQ(JC::s_collectionRows, JC::rowsOf(c.toGroup));
    }
}

TEST_F(JournalTest, TheDetailStepsThroughEveryOwnedItemWithoutWrapping) {
    own({3, 13, 20});
    const int32_t slot = openJournal(J::PAGE_COLLECTION);
    // Item 13 is the only one of its group and takes cell 0, so cell 1 is empty.
    putCursor(1, 1);
    runFrame({Key::FIRE});
    EXPECT_EQ(sub(slot), JC::GRID) << "fire on an empty cell does nothing";
    putCursor(0, 0);
    runFrame({Key::FIRE});
    runFrame();
    ASSERT_EQ(sub(slot), JC::DETAIL);
    const int32_t box = screen(slot, Screen::widget);
    // The owned items lie in three different groups, and the detail steps from one to the next as
    // if they were a single list. LEFT on the first and RIGHT on the last leave the text as it is.
    const std::pair<int32_t, int32_t> steps[] = {{Key::LEFT, 203}, {Key::RIGHT, 213}, {Key::RIGHT, 220}, {Key::RIGHT, 220}};
    for (auto [key, description] : steps) {
        runFrame({key});
        EXPECT_EQ(textIdOf(box), description) << "key " << key;
    }
    runFrame({Key::SOFT_RIGHT});
    runFrame();
    EXPECT_EQ(sub(slot), JC::GRID) << "the soft key leaves the detail first";
    EXPECT_EQ(topType(), Type::JOURNAL);
}

TEST_F(JournalTest, UsingAnItemFromTheCollection) {
    struct Case {
        const char* what;
        int32_t item;
        int32_t chance;      // the chance table's entry at the party's index
        int32_t ailing;      // a member's state, -1 all well
        int32_t message;
        bool stillOwned;
        std::vector<std::pair<int32_t, int32_t>> words;  // game-state words after the use
    };
    // A failed salt leaves its effect time at 0, but the map lasts 4 either way and only the sign
    // tells a good use from a bad one. Each item is used up even when it fails; only the tonic
    // with nobody to cure is kept.
    const Case cases[] = {
        {"the tonic cures the first ailing member", 13, 0, 1, JC::TEXT_CURED, false,
         {{GS::MEMBER_STATE + 2, -1}, {GS::CONDITION_TIME, 0}}},
        {"the tonic with nobody ailing stays owned", 13, 0, -1, JC::TEXT_NOBODY_AILING, true, {}},
        {"salt that works", 14, 127, -1, 9147, false, {{GS::EFFECT_TIME, 4}}},
        {"salt that fails", 14, -1, -1, 9148, false, {{GS::EFFECT_TIME, 0}}},
        {"balm that works", 15, 127, -1, 9151, false, {{GS::EFFECT_TIME + 1, 4}}},
        {"the map, well", 16, 127, -1, 9155, false, {{GS::EFFECT_TIME + 2, 4}, {GS::SPEED_EFFECT_SIGN, 0}}},
        {"the map, astray", 16, -1, -1, 9156, false, {{GS::EFFECT_TIME + 2, 4}, {GS::SPEED_EFFECT_SIGN, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own({13, 14, 15, 16});
        // A value other than 0, so that the cure's reset can be seen.
        word(GS::CONDITION_TIME) = 9;
        for (int32_t w = 0; w < 3; ++w) word(GS::EFFECT_TIME + w) = 0;
        word(GS::MEMBER_STATE + 2) = c.ailing;
        word(GS::CHANCE_BONUS) = 1;
        word(GS::CHANCE_LEVEL) = 2 * U;
        G::s_chanceTable = newByteArray(7);
        // Bonus 1 plus level 2 selects entry 3. A use works when a draw from 0 to 100 is not above
        // the entry, so 127 always works and -1 never does.
        G::s_chanceTable->data()[3] = int8_t(c.chance);
        openDetailOf(c.item);
        runFrame({Key::FIRE});
        EXPECT_EQ(messageBoxText(), c.message);
        EXPECT_GE(G::s_collectionState, JC::BOX_OPEN) << "no zones while the box is open";
        EXPECT_EQ((word(GS::ITEMS_B) >> (c.item - 13) & 1) != 0, c.stillOwned);
        for (auto [w, v] : c.words) EXPECT_EQ(word(w), v) << "word " << w;
        // The box lies over the journal and has to go before the soft key can reach the page.
        closeMessageBoxNow();
        ASSERT_TRUE(closeJournal());
    }
}

TEST_F(JournalTest, TheChanceOfAnItemUseFollowsTheSeededGeneratorAndAClampedIndex) {
    struct Case {
        int32_t bonus, level, index;
    };
    // The index is bonus plus level, held within the seven entries: 1 + 2 = 3, -4 + 1 is raised to
    // 0, and 5 + 4 is lowered to 6.
    for (const Case& c : {Case{1, 2, 3}, Case{-4, 1, 0}, Case{5, 4, 6}}) {
        SCOPED_TRACE(testing::Message() << "bonus " << c.bonus << " level " << c.level);
        word(GS::CHANCE_BONUS) = c.bonus;
        // The extra half unit must be dropped, as only whole levels count.
        word(GS::CHANCE_LEVEL) = c.level * U + U / 2;
        EXPECT_EQ(JC::chanceIndex(), c.index);
    }
    // The draw is the game's generator's 0..100: seeded alike, the same outcome.
    word(GS::CHANCE_BONUS) = 0;
    word(GS::CHANCE_LEVEL) = 3 * U;
    G::s_chanceTable = newByteArray(7);
    G::s_chanceTable->data()[3] = 50;
    for (int64_t seed : {1, 2, 3, 4, 5, 6}) {
        G::s_random->setSeed(seed);
        // The expected outcome uses up a draw, so the generator is seeded again before the real
        // use. This holds only as long as opening the journal and the detail draws no random
        // number of its own.
        const bool expected = G::getRandom(0, 101) <= 50;
        own({14});
        G::s_random->setSeed(seed);
        openDetailOf(14);
        runFrame({Key::FIRE});
        EXPECT_EQ(messageBoxText(), expected ? 9147 : 9148) << "seed " << seed;
        closeMessageBoxNow();
        ASSERT_TRUE(closeJournal());
    }
}

TEST_F(JournalTest, AHundredOpeningsGiveEveryTextBoxAndMenuBack) {
    own({0, 13, 17});
    openGame();
    // Counted with the game screen already open, so what that screen holds is left out of the
    // comparison.
    const int32_t boxes = freeTextBoxes();
    const int32_t menus = freeMenuWidgets();
    for (int i = 0; i < 100; ++i) {
        // Six openings make a round: pages 0 to 4 for browsing, then the map once more in pick
        // mode.
        const int32_t page = i % 6 == 5 ? J::PAGE_MAP : i % 6;
        const int32_t mode = i % 6 == 5 ? J::MODE_PICK : J::MODE_BROWSE;
        openJournal(page, mode);
        ASSERT_EQ(topType(), Type::JOURNAL) << "opening " << i;
        if (page == J::PAGE_MAP && mode == J::MODE_BROWSE) {
            // Opening the detail view makes closing give back what that view took as well.
            runFrame({Key::FIRE});  // the detail view
            runFrame();
        }
        ASSERT_TRUE(closeJournal()) << "opening " << i;
    }
    EXPECT_EQ(freeTextBoxes(), boxes);
    EXPECT_EQ(freeMenuWidgets(), menus);
}

TEST_F(JournalTest, WithoutAFreeTextBoxTheJournalClosesAtOnce) {
    openGame();
    // Taken after the game screen is open and never given back, so the three pages opened below
    // find no box either.
    takeEveryTextBox();
    G::s_scriptFlags = 1 << 1;
    openJournal(J::PAGE_MAP, J::MODE_PICK);
    EXPECT_EQ(topType(), Type::GAME);
    EXPECT_TRUE(flag(1)) << "a script waiting on the pick goes on";
    EXPECT_EQ(M::s_mapMarkers, nullptr);
    for (int32_t page : {J::PAGE_OBJECTIVES, J::PAGE_DIARY, J::PAGE_COLLECTION}) {
        openJournal(page);
        EXPECT_EQ(topType(), Type::GAME) << "page " << page;
    }
}

TEST_F(JournalTest, TheParchmentSlidesInAndTheFirstUpdateAlreadyTakesKeys) {
    openGame();
    mapSprite();
    // Opened by hand because openJournal runs further frames until the parchment is in place, and
    // this test needs it still moving.
    G::s_setJournalPageHook(J::PAGE_DIARY, -1);
    const int32_t slot = G::allocScreen(Type::JOURNAL);
    G::postMessage(Code::PUSH, slot, 0);
    runFrame();
    runFrame();
    EXPECT_GT(panel(J::PARCHMENT_PANEL)[Panels::OFFSET], 0) << "still sliding in";
    runFrame({Key::SOFT_RIGHT});
    runFrames(2);
    EXPECT_EQ(topType(), Type::GAME) << "closed before its content was ever drawn";
    // The parchment must be back at 0 although its slide was cut short.
    EXPECT_EQ(panel(J::PARCHMENT_PANEL)[Panels::OFFSET], 0);
}

}  // namespace
