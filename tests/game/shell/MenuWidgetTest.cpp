// The menu widget: slots, anchoring, the visible window, item masks, and the
// key and pen input of a frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/shell/ShellFixture.h"

namespace {

using W = cGame::MenuWidget;
using Key = cGame::GameKey;
using Style = cGame::MenuStyle;

// Bit n of a mask stands for item n, so 0x3D leaves out item 1 and 0x04 shows item 2 alone.
constexpr int32_t kAll = 0x3F;  // the six items of list 0

// A released key in this frame's snapshot, nothing else (0: no key).
void releaseKey(int32_t key) {
    // The whole snapshot is cleared first, so a key released by an earlier case cannot move the
    // menu again.
    for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
    // A released key is the value -1 in its word. Word 0 is never set, which lets 0 mean no key.
    if (key > 0) cGame::s_keys->data()[key] = -1;
}

// Fixture with three small item lists and every menu slot free. The tests drive the widget through
// its static functions and read the outcome from the slot's record with word().
class MenuWidgetTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // List 0: six items (text ids 100 to 105), list 1: three (200 to 202),
        // list 2: a list of the wrong kind.
        cGame::s_menuItems = newObjectArray(3);
        // The ids count up from 100, so setMenuItemEnabled, which takes a text id and not a
        // position, can be checked easily: id 102 is item 2.
        cGame::s_menuItems->data()[0] = shorts({100, 101, 102, 103, 104, 105});
        cGame::s_menuItems->data()[1] = shorts({200, 201, 202});
        // An IntArray where a ShortArray is expected. The missing list test uses it to show that a
        // list of another type counts as no list.
        cGame::s_menuItems->data()[2] = newIntArray(3);
        // Slots are static state, so they are emptied here; the slot test relies on the first
        // allocation answering 0.
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        // The record of lists already reported is static too. Without this reset a list reported
        // by an earlier test would stay silent, and the check for its message would fail.
        cGame::s_missingListsLogged = 0;
    }

    static ShortArray* shorts(std::vector<int16_t> values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }
    // Returns a reference into the slot's record, so the tests can also write a word, for example
    // to scroll the window before an input.
    static int32_t& word(int32_t slot, int32_t w) { return static_cast<IntArray*>(cGame::s_menus->data()[slot])->data()[w]; }
};

// One menu, one input and the state wanted afterwards. The menu is always built in slot 0, where
// the helpers below act.
struct WidgetCase {
    const char* name;
    int32_t list;       // 0: six items, 1: three
    int32_t rows;
    int32_t style;
    // Bit n set means that item n is shown, or enabled when the flags ask for every item to be
    // shown.
    int32_t mask;
    int32_t flags;
    // The item selected at creation, as an index into the list and not a row of the window; -1 is
    // no selection.
    int32_t selected;
    int32_t firstRow;   // the window is stretched from here; -1 leaves it as created
    std::function<int32_t()> act;  // answers updateMenuWidget's result, or -1
    // wantFirst and wantLast are item indices too. With hidden items between them they span more
    // than the row count: 0 to 4 is four rows when item 1 is hidden. A result of -1 is not
    // checked.
    int32_t result, wantSelected, wantFirst, wantLast;
    int32_t moved = -1;            // s_menuMoved afterwards; -1 not checked
};

// Runs one update of slot 0 with k as the released key. The zone id and the tapped row are left as
// they are, so zoneId() and tap() set theirs first and then come through here.
int32_t key(int32_t k) {
    releaseKey(k);
    return cGame::updateMenuWidget(0);
}
// Sets the id of the touched arrow zone, and optionally a released key as well, to show which of
// the two is obeyed.
int32_t zoneId(int32_t id, int32_t k = 0) {
    cGame::s_zoneId = id;
    return key(k);
}
// The row is counted from the top of the window. With the window at items 2 to 5, row 1 is item 3.
int32_t tap(int32_t row) {
    cGame::s_zoneHitA = row;
    return key(0);
}
// Changing the mask is not an update and has no result, so this answers -1 and the caller skips
// that check.
int32_t enable(int32_t textId, bool on) {
    cGame::setMenuItemEnabled(0, textId, on);
    return -1;
}

// Each case builds a fresh menu, sets its window, applies one input and compares the record. The
// result and the selection are checked separately, because an update can answer 1 with the
// selection unchanged, as when the only shown item is reached again or the selected row is tapped.
TEST_F(MenuWidgetTest, KeysPenAndMasksMoveTheSelectionAndTheWindow) {
    // Two cases traced: with four rows showing items 0 to 3 and item 3 selected, DOWN selects 4,
    // which lies below the window, so the window becomes 1 to 4. With mask 0x3D, DOWN from item 0
    // passes the hidden item 1 and selects 2, and the four rows then hold items 0, 2, 3 and 4.
    const std::vector<WidgetCase> cases = {
        {"down inside stretches the window", 0, 4, Style::VERTICAL, kAll, 0, 3, 0, [] { return key(Key::DOWN); }, 1, 4, 1, 4},
        {"down on the last wraps to the first", 0, 4, Style::VERTICAL, kAll, 0, 5, 2, [] { return key(Key::DOWN); }, 1, 0, 0, 3},
        {"up on the first wraps to the last", 0, 4, Style::VERTICAL, kAll, 0, 0, 0, [] { return key(Key::UP); }, 1, 5, 2, 5},
        {"keypad 8 moves down", 0, 4, Style::VERTICAL, kAll, 0, 1, 0, [] { return key(Key::NUM8); }, 1, 2, 0, 3},
        {"no wrap refuses down on the last", 0, 4, Style::VERTICAL | Style::NO_WRAP, kAll, 0, 5, 2,
         [] { return key(Key::DOWN); }, 0, 5, 2, 5},
        {"no wrap refuses up on the first", 0, 4, Style::VERTICAL | Style::NO_WRAP, kAll, 0, 0, 0,
         [] { return key(Key::UP); }, 0, 0, 0, 3},
        {"no wrap moves inside the list", 0, 4, Style::VERTICAL | Style::NO_WRAP, kAll, 0, 2, 0,
         [] { return key(Key::DOWN); }, 1, 3, 0, 3},
        {"no wrap, one shown item: down comes back to it", 0, 4, Style::VERTICAL | Style::NO_WRAP, 0x04, 0, 2, 0,
         [] { return key(Key::DOWN); }, 1, 2, 2, 2},
        {"no wrap, one shown item: up comes back to it", 0, 4, Style::VERTICAL | Style::NO_WRAP, 0x04, 0, 2, 0,
         [] { return key(Key::UP); }, 1, 2, 2, 2},
        {"a hidden item is skipped", 0, 4, Style::VERTICAL, 0x3D, 0, 0, 0, [] { return key(Key::DOWN); }, 1, 2, 0, 4},
        {"no skip stops on the hidden item", 0, 4, Style::VERTICAL | Style::NO_SKIP, 0x3D, 0, 0, 0,
         [] { return key(Key::DOWN); }, 1, 1, 0, 4},
        {"right needs the horizontal style", 0, 4, Style::VERTICAL, kAll, 0, 1, 0, [] { return key(Key::RIGHT); }, 0, 1, 0, 3},
        {"right moves a horizontal menu", 0, 4, Style::HORIZONTAL, kAll, 0, 1, 0, [] { return key(Key::NUM6); }, 1, 2, 0, 3},
        {"left moves a horizontal menu back", 0, 4, Style::HORIZONTAL, kAll, 0, 1, 0, [] { return key(Key::LEFT); }, 1, 0, 0, 3},
        {"a key the menu does not use", 0, 4, Style::VERTICAL, kAll, 0, 1, 0, [] { return key(Key::FIRE); }, 0, 1, 0, 3},
        {"the down arrow's zone id is DOWN", 0, 4, Style::VERTICAL, kAll, 0, 1, 0, [] { return zoneId(2); }, 1, 2, 0, 3},
        {"the up arrow's zone id is UP", 0, 4, Style::VERTICAL, kAll, 0, 1, 0, [] { return zoneId(1); }, 1, 0, 0, 3},
        {"a zone id wins over a released key", 0, 4, Style::VERTICAL, kAll, 0, 1, 0,
         [] { return zoneId(2, Key::UP); }, 1, 2, 0, 3},
        {"three items in four rows: down wraps", 1, 4, Style::VERTICAL, 0x7, 0, 2, -1, [] { return key(Key::DOWN); }, 1, 0, 0, 2},
        {"three items in four rows: up wraps", 1, 4, Style::VERTICAL, 0x7, 0, 0, -1, [] { return key(Key::UP); }, 1, 2, 0, 2},
        {"one shown item: the walk comes back to it", 0, 4, Style::VERTICAL, 0x04, 0, 2, 0,
         [] { return key(Key::DOWN); }, 1, 2, 2, 2},
        {"all items hidden: the selection stays", 0, 4, Style::VERTICAL, 0, 0, -1, -1, [] { return key(Key::DOWN); }, 0, -1, 0, -1},
        {"all items hidden, a hidden one selected: it stays", 0, 4, Style::VERTICAL, 0, 0, 3, -1,
         [] { return key(Key::UP); }, 0, 3, 0, -1},
        {"nothing selected: down selects the first shown item", 0, 4, Style::VERTICAL, 0x3C, 0, -1, -1,
         [] { return key(Key::DOWN); }, 1, 2, 0, 3},
        {"nothing selected: up selects the last shown item", 0, 4, Style::VERTICAL, 0x1E, 0, -1, -1,
         [] { return key(Key::UP); }, 1, 4, 1, 4},
        {"nothing selected: up selects the last item", 0, 4, Style::VERTICAL, kAll, 0, -1, -1,
         [] { return key(Key::UP); }, 1, 5, 2, 5},
        {"no wrap, nothing selected: up would leave the list's start and is refused", 0, 4,
         Style::VERTICAL | Style::NO_WRAP, kAll, 0, -1, -1, [] { return key(Key::UP); }, 0, -1, 0, 3},
        {"no wrap, nothing selected: down selects the first shown item", 0, 4, Style::VERTICAL | Style::NO_WRAP,
         0x3C, 0, -1, -1, [] { return key(Key::DOWN); }, 1, 2, 0, 3},

        {"a tap on row 1 selects the second shown item", 0, 4, Style::VERTICAL, 0x3D, 0, 0, 0, [] { return tap(1); },
         1, 2, 0, 4, 1},
        {"a tap on a scrolled window", 0, 4, Style::VERTICAL, kAll, 0, 5, 2, [] { return tap(1); }, 1, 3, 2, 5, 1},
        {"a tap on the selected row", 0, 4, Style::VERTICAL, kAll, 0, 2, 0, [] { return tap(2); }, 1, 2, 0, 3, 0},
        {"a tap beyond the rows is not the menu's: keys are read", 0, 4, Style::VERTICAL, kAll, 0, 2, 0,
         [] { return tap(4); }, 0, 2, 0, 3, 0},
        {"a tap on a row past the list's end", 1, 4, Style::VERTICAL, 0x7, 0, 0, -1, [] { return tap(3); }, 0, 0, 0, 2},
        {"with every item shown a tap counts the masked ones", 0, 4, Style::VERTICAL, 0x3D, cGame::MENU_SHOW_ALL, 0, 0,
         [] { return tap(1); }, 1, 1, 0, 3, 1},

        {"disabling the selected last item wraps to the first shown", 0, 4, Style::VERTICAL, kAll, 0, 5, 2,
         [] { return enable(105, false); }, -1, 0, 1, 5},
        {"disabling the only shown item leaves nothing selected", 0, 4, Style::VERTICAL, 0x04, 0, 2, 0,
         [] { return enable(102, false); }, -1, -1, 0, 0},
        {"disabling another item keeps the selection", 0, 4, Style::VERTICAL, kAll, 0, 0, 0,
         [] { return enable(102, false); }, -1, 0, 0, 4},
        {"enabling while nothing is selected selects it as the first row", 0, 4, Style::VERTICAL, 0x01, 0, -1, 0,
         [] { return enable(103, true); }, -1, 3, 3, -99},
        {"enabling with every item shown changes only the mask", 0, 4, Style::VERTICAL, 0x3D, cGame::MENU_SHOW_ALL, 0, 0,
         [] { return enable(101, true); }, -1, 0, 0, 3},
    };
    for (const WidgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The hit row and the zone id are static and outlive a case, so both go back to "nothing
        // touched"; row 0 is a real row, hence -1.
        cGame::s_zoneHitA = -1;
        cGame::s_zoneId = 0;
        // Starts as true so that the cases wanting 0 prove that the update clears it, not merely
        // that it was never set.
        cGame::s_menuMoved = true;
        cGame::createMenuWidget(0, c.list, c.style, 0, 0, 200, 200, 40, 0, c.selected, c.rows, c.mask, c.flags);
        // Only the first row is given. Stretching forward from it finds the last row under the
        // case's mask: from item 2, four rows with everything shown end at item 5.
        if (c.firstRow >= 0) {
            word(0, W::firstRow) = c.firstRow;
            cGame::scrollMenuWindow(0, W::firstRow, W::lastRow, 1);
        }
        const int32_t result = c.act();
        // enable() cases carry -1 here, as they have no update result to compare.
        if (c.result >= 0) { EXPECT_EQ(result, c.result); }
        EXPECT_EQ(word(0, W::selected), c.wantSelected);
        EXPECT_EQ(word(0, W::firstRow), c.wantFirst);
        // The marker for "not checked" is -99 because -1 is a real value of lastRow: it is what a
        // window without items holds.
        if (c.wantLast != -99) { EXPECT_EQ(word(0, W::lastRow), c.wantLast); }
        if (c.moved >= 0) { EXPECT_EQ(cGame::s_menuMoved, c.moved == 1); }
    }
}

// Calls scrollMenuWindow directly, without any input. The word named by `from` is the fixed end,
// and the walk in direction `step` finds the word named by `to`.
TEST_F(MenuWidgetTest, TheWindowFollowsTheShownItems) {
    struct Case {
        const char* name;
        int32_t rows, mask, from, to, step, start;
        int32_t first, last;
    };
    // If the list ends before the rows are filled, the walk turns and moves the starting end as
    // well: four rows from item 4 take 4 and 5, then 3 and 2, giving 2 to 5. Mask 0x2B shows items
    // 0, 1, 3 and 5, so three rows from item 0 end at item 3.
    const std::vector<Case> cases = {
        {"stretched forward", 4, kAll, W::firstRow, W::lastRow, 1, 1, 1, 4},
        {"turned at the end of the list", 4, kAll, W::firstRow, W::lastRow, 1, 4, 2, 5},
        {"stretched back from the last row", 4, kAll, W::lastRow, W::firstRow, -1, 3, 0, 3},
        {"hidden items take no row", 3, 0x2B, W::firstRow, W::lastRow, 1, 0, 0, 3},
        {"fewer shown items than rows", 4, 0x21, W::firstRow, W::lastRow, 1, 0, 0, 5},
        {"a start past the list is brought into it", 2, kAll, W::firstRow, W::lastRow, 1, 40, 4, 5},
        {"a negative start is brought into it", 2, kAll, W::firstRow, W::lastRow, 1, -7, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGame::createMenuWidget(0, 0, Style::VERTICAL, 0, 0, 200, 200, 40, 0, 0, c.rows, c.mask, 0);
        // Overwrites the end that creation had set, including with values outside the list: 40 is
        // brought to item 5 and -7 to item 0 before the walk begins.
        word(0, c.from) = c.start;
        cGame::scrollMenuWindow(0, c.from, c.to, c.step);
        EXPECT_EQ(word(0, W::firstRow), c.first);
        EXPECT_EQ(word(0, W::lastRow), c.last);
    }
    // Word numbers outside the record and steps other than +1 and -1 are refused.
    word(0, W::firstRow) = 1;
    // The menu left by the last case has two rows, so a forward stretch from item 1 would set
    // lastRow to 2. Finding 1 afterwards shows that none of the three calls stretched the window.
    word(0, W::lastRow) = 1;
    cGame::scrollMenuWindow(0, W::firstRow, 16, 1);
    cGame::scrollMenuWindow(0, -1, W::lastRow, 1);
    cGame::scrollMenuWindow(0, W::firstRow, W::lastRow, 0);
    EXPECT_EQ(word(0, W::lastRow), 1);
}

// Follows slots through allocation, creation and release, then checks how creation resolves its
// anchor and which arguments it refuses.
TEST_F(MenuWidgetTest, SlotsAnchorsAndTheLastMenu) {
    // Five slots, then none.
    for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) {
        // The slot must be filled by createMenuWidget before the next is asked for, so that the
        // answers run upwards from 0.
        ASSERT_EQ(cGame::allocMenuWidget(), slot);
        cGame::createMenuWidget(slot, 1, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 0, 4, 0x7, 0);
    }
    EXPECT_EQ(cGame::allocMenuWidget(), -1);
    // A slot freed in the middle is handed out again, so slot numbers do not follow the order of
    // creation.
    cGame::freeMenuWidget(3);
    EXPECT_EQ(cGame::allocMenuWidget(), 3);

    // Bits 1 and 2 centre the rectangle on the given point, taking off half of the width or
    // height: 300 - 50 = 250 and 200 - 30 = 170. Bits 8 and 32 take off the full size, giving 200
    // and 140. When a centring bit comes with a full-size bit of the same axis, centring wins, as
    // 9 and 34 show.
    struct Anchor {
        int32_t anchor, x, y;
    };
    // Rectangle 100 x 60 given at (300, 200).
    for (const Anchor& a : std::vector<Anchor>{{0, 300, 200}, {1, 250, 200}, {2, 300, 170}, {3, 250, 170},
                                               {8, 200, 200}, {32, 300, 140}, {9, 250, 200}, {34, 300, 170},
                                               {40, 200, 140}, {4 | 16 | 64, 300, 200}}) {
        SCOPED_TRACE(a.anchor);
        cGame::createMenuWidget(0, 0, Style::VERTICAL, 300, 200, 100, 60, 20, a.anchor, 0, 4, kAll, 0);
        EXPECT_EQ(word(0, W::x), a.x);
        EXPECT_EQ(word(0, W::y), a.y);
        // The position is stored resolved to the top left corner, while the anchor is kept as
        // given. Applying it to the stored position again would shift the menu twice.
        EXPECT_EQ(word(0, W::anchor), a.anchor);
        EXPECT_EQ(word(0, W::firstRow), 0);
        EXPECT_EQ(word(0, W::lastRow), 3);
    }

    // Refused creations leave the slot as it was.
    cGame::createMenuWidget(0, 0, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 2, 4, kAll, 0);
    // Slots 5 and -1 lie just outside the five slots. These calls ask for list 1 and selection 1,
    // which differ from what slot 0 holds, so a stray write there would show below.
    cGame::createMenuWidget(5, 1, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 1, 4, kAll, 0);
    cGame::createMenuWidget(-1, 1, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 1, 4, kAll, 0);
    // A negative list is refused and logged, whereas a list number beyond the table still makes an
    // empty menu, as the next test shows.
    const std::string log = logOf([] { cGame::createMenuWidget(0, -1, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 1, 4, kAll, 0); });
    EXPECT_NE(log.find("cGame.createMenuWidget"), std::string::npos);
    EXPECT_EQ(word(0, W::list), 0);
    EXPECT_EQ(word(0, W::selected), 2);

    // A selection outside the list becomes none.
    for (int32_t selected : {6, 99, -2}) {
        // Valid selections are 0 to 5 here. 6 is the first index past the end, and -2 shows that
        // other negative values are also stored as -1.
        cGame::createMenuWidget(0, 0, Style::VERTICAL, 0, 0, 10, 10, 5, 0, selected, 4, kAll, 0);
        EXPECT_EQ(word(0, W::selected), -1) << selected;
    }

    // The freed record answers the closed screen's question.
    cGame::createMenuWidget(1, 1, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 0, 4, 0x7, 0);
    // Moves the selection from 0 to 1 before the slot is freed, so the kept record is shown to
    // hold the latest state and not the one from creation.
    releaseKey(Key::DOWN);
    cGame::updateMenuWidget(1);
    cGame::freeMenuWidget(1);
    // s_lastMenu must be read for the final choice, since freeing sets the slot's own list word to
    // -1 and makes the slot available again.
    EXPECT_EQ(cGame::s_lastMenu->data()[W::list], 1);
    EXPECT_EQ(cGame::s_lastMenu->data()[W::selected], 1);
    EXPECT_EQ(word(1, W::list), -1);
    EXPECT_EQ(cGame::allocMenuWidget(), 1);
}

// A list id with no list behind it, or no lists at all: an empty menu that
// counts nothing, does not move and is logged once per list.
TEST_F(MenuWidgetTest, AMissingListIsAnEmptyList) {
    struct Case {
        const char* name;
        int32_t list;
        bool noLists;
    };
    // The case that removes the lists has to stay last, because nothing inside the loop puts them
    // back.
    for (const Case& c : std::vector<Case>{{"beyond the lists", 7, false},
                                           {"not a short list", 2, false},
                                           {"no lists loaded", 0, true}}) {
        SCOPED_TRACE(c.name);
        if (c.noLists) cGame::s_menuItems = nullptr;
        std::string log = logOf([&] {
            // The mask and the show-all flag both claim items that do not exist, so the zero
            // counts below must come from the missing list itself.
            cGame::createMenuWidget(0, c.list, Style::VERTICAL, 0, 0, 10, 10, 5, 0, 0, 4, kAll, cGame::MENU_SHOW_ALL);
        });
        EXPECT_NE(log.find("no item list " + std::to_string(c.list)), std::string::npos) << log;
        // Selection 0 was asked for, but an empty list has no item 0, so it is stored as none. The
        // last row of -1 marks a window without rows.
        EXPECT_EQ(word(0, W::selected), -1);
        EXPECT_EQ(word(0, W::lastRow), -1);
        // Counting, a key, a tap, a mask change and painting all run under one capture, so a
        // second message from any of them would show up in the log.
        log = logOf([] {
            EXPECT_EQ(cGame::countMenuItems(0), 0);
            releaseKey(Key::DOWN);
            EXPECT_EQ(cGame::updateMenuWidget(0), 0);
            // Row 0 is within the menu's four rows but has no item behind it, so the tap must be
            // ignored without reading the list.
            cGame::s_zoneHitA = 0;
            EXPECT_EQ(cGame::updateMenuWidget(0), 0);
            // Put back at once, or the next case's key update would see a tap as well.
            cGame::s_zoneHitA = -1;
            cGame::setMenuItemEnabled(0, 100, false);
            cGame::drawMenuWidget(0, 0, 0, true);
        });
        EXPECT_EQ(log, "") << "logged once";
        EXPECT_EQ(word(0, W::selected), -1);
    }
    // Slots outside the table answer nothing.
    EXPECT_EQ(cGame::countMenuItems(5), 0);
    // An update of a slot that does not exist answers 0, the same as a menu that ignored its
    // input, so callers cannot tell the two apart by the result.
    EXPECT_EQ(cGame::updateMenuWidget(-1), 0);
}

}  // namespace
