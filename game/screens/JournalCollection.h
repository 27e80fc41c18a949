// Page 4 of the journal, the collection: the items the party owns in their
// three groups (items 0 to 12, 13 to 16, 17 to 33) as a scrolling grid of
// three columns, each group's rows padded with empty cells; fire on an item
// opens its detail (name, icon, effect icons, description), where LEFT and
// RIGHT step through every owned item and fire uses one of items 13 to 16.
// Screen.subState of the journal: 0 the grid, 1 the detail. The grid's
// cell zones depend on the scroll, so the zones are laid out over two
// paints after every reset of cGame::s_collectionState (the arrows at 0,
// the cells at 1); a message box the page opens sets it to 2, and its
// closing back to 0. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

struct JournalCollectionStatics {
    IntArray* s_collectionRowsA;  // per group the owned ids, then -1 up to a multiple of three
    IntArray* s_collectionRowsB;
    IntArray* s_collectionRowsC;
    IntArray* s_collectionItems;  // every owned id, group by group
    int32_t s_collectionCount;
    int32_t s_collectionGroup;    // the grid cursor's group
    int32_t s_collectionCursor;   // its cell in that group's rows
    IntArray* s_collectionRows;   // the rows of the cursor's group
    int32_t s_collectionScroll;   // y of the first group's header
    int32_t s_collectionIndex;    // the detail's item, in s_collectionItems
};
extern JournalCollectionStatics JournalCollection_statics;

class JournalCollection {
public:
    static void buildCollectionRows(int32_t msg);
    static void updateJournalCollection(int32_t msg);
    static void paintJournalCollection(int32_t msg);

    static constexpr int32_t GROUPS = 3;
    static constexpr int32_t COLUMNS = 3;
    // The ids of group g are FIRST_ID[g] .. FIRST_ID[g + 1] - 1.
    static constexpr int32_t FIRST_ID[] = {0, 13, 17, 34};
    static constexpr int32_t FIRST_USABLE = 13;  // items 13 to 16 are used from the detail
    static constexpr int32_t LAST_USABLE = 16;
    static constexpr int32_t REMEDY = 13;

    // Sub-states of the page.
    static constexpr int32_t GRID = 0;
    static constexpr int32_t DETAIL = 1;
    // cGame::s_collectionState while a message box of the page is open.
    static constexpr int32_t BOX_OPEN = 2;
    static constexpr int32_t STATE_LIMIT = 10;

    // Where the grid's cells lie: a cell's centre y must be within these.
    static constexpr int32_t VISIBLE_TOP = 90;
    static constexpr int32_t VISIBLE_BOTTOM = 390;

    // The group's rows, or null.
    static IntArray* rowsOf(int32_t group);
    // The chance index of an item's use, 0 to 6.
    static int32_t chanceIndex();

    static constexpr int32_t TEXT_TITLE = 9102;
    static constexpr int32_t TEXT_FIRST_GROUP = 9103;
    static constexpr int32_t TEXT_USE = 9107;
    static constexpr int32_t TEXT_CURED = 9141;
    static constexpr int32_t TEXT_NOBODY_AILING = 9142;

    static inline IntArray*& s_collectionRowsA = JournalCollection_statics.s_collectionRowsA;
    static inline IntArray*& s_collectionRowsB = JournalCollection_statics.s_collectionRowsB;
    static inline IntArray*& s_collectionRowsC = JournalCollection_statics.s_collectionRowsC;
    static inline IntArray*& s_collectionItems = JournalCollection_statics.s_collectionItems;
    static inline int32_t& s_collectionCount = JournalCollection_statics.s_collectionCount;
    static inline int32_t& s_collectionGroup = JournalCollection_statics.s_collectionGroup;
    static inline int32_t& s_collectionCursor = JournalCollection_statics.s_collectionCursor;
    static inline IntArray*& s_collectionRows = JournalCollection_statics.s_collectionRows;
    static inline int32_t& s_collectionScroll = JournalCollection_statics.s_collectionScroll;
    static inline int32_t& s_collectionIndex = JournalCollection_statics.s_collectionIndex;
};
