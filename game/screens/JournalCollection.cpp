/*
 * Shows the items the party owns as a scrolling grid in three groups, with a detail view from
 * which items 13 to 16 can be used. buildCollectionRows turns the owned bits into one padded array
 * per group for the grid and one gapless list for the detail view, so it must run again after a
 * bit changes. The grid's cursor counts cells within its group, while the detail's index counts
 * items in the gapless list; FIRE on a cell translates one into the other. Painting also lays out
 * the touch zones, in steps counted by s_collectionState.
 */
#include "game/screens/JournalCollection.h"

#include <algorithm>
#include <vector>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/ItemCatalogue.h"
#include "game/screens/Journal.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

JournalCollectionStatics JournalCollection_statics;
TV_STATIC_RUN(ClassId::cGame, JournalCollection_statics, &JournalCollectionStatics::s_collectionRowsA,
              &JournalCollectionStatics::s_collectionRowsB, &JournalCollectionStatics::s_collectionRowsC,
              &JournalCollectionStatics::s_collectionItems, &JournalCollectionStatics::s_collectionRows);

namespace {

using G = cGame;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using JC = JournalCollection;
using IC = ItemCatalogue;
using namespace screen_parts;

// The grid: cells about (210 + column x cell width, y), drawn within the clip.
constexpr int32_t kFirstCellX = 210;
constexpr int32_t kCellFrame = 9, kCellGap = 6;  // sprite 39
constexpr int32_t kHeaderX = 160, kSeparatorDy = 14, kFirstRowDy = 70, kGroupGap = 80;
constexpr int32_t kSeparatorFrame = 26;
constexpr int32_t kCursorFrame = 163;            // interface sprite
constexpr int32_t kClipX = 105, kClipW = 380, kClipH = 430;
constexpr int32_t kCellZone = 100;
constexpr int32_t kFirstCellZone = 2;            // zones 0 and 1 are the scroll arrows
// The scroll bar and its arrows' zones.
constexpr int32_t kBarX = 584, kThumbTravel = 216;
constexpr int32_t kTrackFrame = 23, kThumbFrame = 24, kUpFrame = 33, kDownFrame = 35;  // + 1 pressed
constexpr int32_t kArrowZoneX = 561, kUpZoneY = 44, kDownZoneY = 354, kArrowZoneW = 46, kArrowZoneH = 42;
// The detail.
constexpr int32_t kIconY = 140, kIconAloneX = 320, kIconBesideEffectsX = 253;
constexpr int32_t kTextX = 328, kTextY = 280, kTextWidth = 350, kTextHeight = 180, kTextFont = 1;
constexpr int32_t kUseX = 320, kUseY = 395, kUseFrame = 11;  // sprite 39; 12 pressed
constexpr int32_t kLeftZoneX = 127, kRightZoneX = 467, kHeaderZoneY = 14, kHeaderZoneW = 46, kHeaderZoneH = 42;
constexpr int32_t kUseZoneX = 240, kUseZoneY = 350, kUseZoneW = 160, kUseZoneH = 90;

constexpr int32_t kWell = -1;
constexpr int32_t kEffectDays = 4;  // day phases an item's effect lasts
// Texts of a use of items 14, 15 and 16: success, failure.
constexpr int32_t kUseTexts[3][2] = {{9147, 9148}, {9151, 9152}, {9155, 9156}};

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }
int32_t slotOf(int32_t msg) { return G::messageWord(msg, G::Message::target); }
int32_t subState(int32_t msg) { return screen(slotOf(msg), Screen::subState); }
void setSubState(int32_t msg, int32_t s) { G::sendMessage(MessageCode::SET_SUBSTATE, slotOf(msg), s); }

int32_t length(const IntArray* a) { return filled(a) ? a->m_length : 0; }
// -1 stands for an empty cell, a missing array and an index out of range alike, so callers need a
// single test.
int32_t at(const IntArray* a, int32_t i) { return filled(a) && i >= 0 && i < a->m_length ? a->data()[i] : -1; }

// A missing record reads as -1, which in the effect words also means none.
int32_t field(int32_t item, int32_t w) {
    IntArray* r = IC::record(item);
    return r != nullptr ? r->data()[w] : -1;
}

int32_t cellWidth() {
    ASprite* s = G::spriteAt(SLOT_PARCHMENT);
    // This is the step from cell to cell, not the picture's width: a frame 94 wide gives a step of
    // 100.
    return (s != nullptr ? s->getFrameWidth(kCellFrame) : 0) + kCellGap;
}

int32_t cellHeight() {
    ASprite* s = G::spriteAt(SLOT_PARCHMENT);
    return (s != nullptr ? s->getFrameHeight(kCellFrame) : 0) + kCellGap;
}

// The owned bit of an item of group g: ITEMS_A by id, ITEMS_B from 13, ITEMS_C from 17.
bool owned(int32_t group, int32_t id) {
    static constexpr int32_t kWords[] = {GS::ITEMS_A, GS::ITEMS_B, GS::ITEMS_C};
    // Item 15 in group 1, for example, has bit 15 - 13 = 2 of ITEMS_B.
    const int32_t bit = id - (group == 0 ? 0 : JC::FIRST_ID[group]);
    return (uint32_t(word(kWords[group])) >> bit & 1u) != 0;
}

// With dirty false the zones go but the flag keeps the value it had.
void clearZonesB(bool dirty) {
    G::s_zoneCountB = G::clearTouchZones(G::s_touchZonesB, G::s_zoneCountB);
    if (dirty) G::s_zonesDirtyB = true;
}

// The zones are laid out anew from the next paint on.
void resetZones() {
    // Starts the grid's two-step layout. The paint at state 0 adds the two scroll arrows as zones
    // 0 and 1 and may correct the scroll; the paint at state 1 adds the cells from zone 2 on and
    // then clears the dirty flag. Cells laid out in the first paint would take the arrows' numbers
    // and could lie where the grid was before scrolling.
    clearZonesB(true);
    G::s_collectionState = 0;
}

// paintDetail draws whatever the text box and the effect players were last given, so this has to
// follow each change of s_collectionIndex.
void showItem(int32_t msg) {
    const int32_t item = at(JC::s_collectionItems, JC::s_collectionIndex);
    G::setTextBox(screen(slotOf(msg), Screen::widget), field(item, IC::DESCRIPTION), kTextX, kTextY, kTextWidth,
                  kTextHeight, kTextFont, 0);
    IC::setCollectionPlayers(item);
}

// A message box over the page: no zones are laid out and no hover moves the
// cursor until it closes.
void tell(int32_t msg, int32_t textId) {
    clearZonesB(false);
    // Has to come after buildCollectionRows, whose resetZones puts the state back to 0 and would
    // start a new layout under the box.
    G::s_collectionState = JC::BOX_OPEN;
    G::openMessageBox(textId, 0);
    // The used item has left the list, so s_collectionIndex no longer points to it; the grid is
    // the place to go on from.
    setSubState(msg, JC::GRID);
}

void useRemedy(int32_t msg) {
    int32_t member = -1;
    // Stops at the first member in state 0 or 1, so one use cures one member even when several are
    // ailing.
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT && member == -1; ++m) {
        const int32_t state = word(GS::MEMBER_STATE + m);
        if (state == 0 || state == 1) member = m;
    }
    // Nobody to cure: the item keeps its bit and the detail view stays the sub-state.
    if (member == -1) {
        clearZonesB(false);
        G::s_collectionState = JC::BOX_OPEN;
        G::openMessageBox(JC::TEXT_NOBODY_AILING, 0);
        return;
    }
    wordRef(GS::CONDITION_TIME) = 0;
    G::stopSound(G::SOUND_CHANNEL_MUSIC);
    wordRef(GS::MEMBER_STATE + member) = kWell;
    // Bit 0 of ITEMS_B is item 13; it is cleared before the rebuild so that the new rows leave the
    // item out.
    wordRef(GS::ITEMS_B) &= ~1;
    JC::buildCollectionRows(msg);
    tell(msg, JC::TEXT_CURED);
}

// Items 14 to 16: a chance test decides; the salt and the balm work only
// on success, the map works either way, for the better or the worse.
void useChanceItem(int32_t msg, int32_t item) {
    // The item is spent before the chance is tested, so a failed use costs it as well. Item 15
    // clears bit 2.
    wordRef(GS::ITEMS_B) &= ~int32_t(1u << (item - JC::FIRST_USABLE));
    JC::buildCollectionRows(msg);
    ByteArray* chances = G::s_chanceTable;
    const int32_t k = JC::chanceIndex();
    // A missing or too short table gives a chance of 0.
    const int32_t chance = filled(chances) && k < chances->m_length ? chances->data()[k] : 0;
    // A draw equal to the chance still succeeds: with a chance of 40, 40 is a success and 41 a
    // failure.
    const bool success = G::getRandom(0, 101) <= chance;
    // Items 14, 15 and 16 give 0, 1 and 2, which picks the row of kUseTexts and, for 14 and 15,
    // the EFFECT_TIME word.
    const int32_t n = item - JC::FIRST_USABLE - 1;
    if (item == JC::LAST_USABLE) {
        wordRef(GS::EFFECT_TIME + 2) = kEffectDays;
        wordRef(GS::SPEED_EFFECT_SIGN) = success ? 0 : 1;
    } else if (success) {
        // The time is set, not added to: using the item again restarts the effect at 4. A failure
        // leaves a running effect as it is.
        wordRef(GS::EFFECT_TIME + n) = kEffectDays;
    }
    tell(msg, kUseTexts[n][success ? 0 : 1]);
}

void moveCursor(int32_t key) {
    int32_t& group = JC::s_collectionGroup;
    int32_t& cursor = JC::s_collectionCursor;
    const int32_t rows = length(JC::rowsOf(group));
    // A key that is not LEFT, RIGHT or DOWN counts as UP, so the caller must let through arrow
    // keys alone.
    cursor += key == Key::LEFT ? -1 : key == Key::RIGHT ? 1 : key == Key::DOWN ? JC::COLUMNS : -JC::COLUMNS;
    if (cursor < 0) {
        if (group == 0) {
            cursor = 0;
        } else {
            --group;
            // The cursor is negative here and counts back from the end of the group before: LEFT
            // from cell 0 gives -1, and with 8 cells there it lands on cell 7. As each group is
            // padded to whole rows, UP keeps the column.
            cursor += length(JC::rowsOf(group));
        }
    } else if (cursor >= rows) {
        if (group == JC::GROUPS - 1) {
            // Past the end of the last group the cursor stops on the last cell, which may be an
            // empty one.
            cursor = rows - 1;
        } else {
            ++group;
            cursor -= rows;
        }
    }
    // updateGrid reads the item under the cursor from s_collectionRows, so it has to follow the
    // group.
    JC::s_collectionRows = JC::rowsOf(group);
}

void updateGrid(int32_t msg, int32_t key) {
    if (key == Key::LEFT || key == Key::RIGHT || key == Key::UP || key == Key::DOWN) {
        G::playSound(G::SOUND_CHANNEL_EFFECTS, Journal::LIST_SOUND, false);
        moveCursor(key);
        // The new cursor may make the grid scroll, which would leave the old cell zones in the
        // wrong places.
        resetZones();
    }
    if (key != Key::FIRE) return;
    // A tap on a cell arrives here as FIRE too; followPointer moves the cursor to the touched cell
    // while painting.
    const int32_t item = at(JC::s_collectionRows, JC::s_collectionCursor);
    if (item == -1) return;
    // The cursor cannot serve as the index, since the grid holds -1 cells and starts anew in each
    // group. The item is looked up by its id, which occurs once in the list.
    for (int32_t i = 0; i < JC::s_collectionCount; ++i)
        if (at(JC::s_collectionItems, i) == item) JC::s_collectionIndex = i;
    showItem(msg);
    setSubState(msg, JC::DETAIL);
    resetZones();
}

void updateDetail(int32_t msg, int32_t key) {
    int32_t& index = JC::s_collectionIndex;
    if (key == Key::LEFT && index > 0) --index;
    if (key == Key::RIGHT && index < JC::s_collectionCount - 1) ++index;
    if (key == Key::LEFT || key == Key::RIGHT || key == Key::UP || key == Key::DOWN) showItem(msg);
    if (key != Key::FIRE) return;
    const int32_t item = at(JC::s_collectionItems, index);
    // Other items ignore FIRE, although the zone of the use button is laid out for them as well.
    if (item == JC::REMEDY)
        useRemedy(msg);
    else if (item > JC::REMEDY && item <= JC::LAST_USABLE)
        useChanceItem(msg, item);
}

// The animation advances as it is drawn, so a player should pass through here once per paint.
void advanceAndRender(TNLibPlayer* p) {
    if (p == nullptr) return;
    p->update(G::s_frameTime);
    p->render();
}

int32_t* zone(int32_t n) {
    ObjectArray* zones = G::s_touchZonesB;
    if (!filled(zones) || n < 0 || n >= zones->m_length) return nullptr;
    auto* z = static_cast<IntArray*>(zones->data()[n]);
    return filled(z) && z->m_length >= G::ZONE_WORDS ? z->data() : nullptr;
}

// The pen over a cell's zone moves the cursor to that cell.
void followPointer() {
    if (G::s_zoneHitB < kFirstCellZone) return;
    const int32_t* z = zone(G::s_zoneHitB);
    if (z == nullptr || z[8] < 0 || z[8] >= JC::GROUPS) return;
    // z[9] is the row counted over all groups and the link word the column, so the cells of the
    // groups before are taken off. With two rows in group 0, row 2 and column 1 become cell 1 of
    // group 1.
    int32_t cell = z[9] * JC::COLUMNS + z[G::TouchZone::link];
    for (int32_t g = 0; g < z[8]; ++g) cell -= length(JC::rowsOf(g));
    JC::s_collectionGroup = z[8];
    JC::s_collectionCursor = cell;
    JC::s_collectionRows = JC::rowsOf(z[8]);
}

void paintGrid() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    drawText(Journal::TITLE_FONT, Journal::TITLE_PALETTE, text(JC::TEXT_TITLE), G::s_screenWidth / 2,
             Journal::HEADER_Y, CENTRED);
    G::setClip(g, kClipX, 0, kClipW, kClipH);
    // Done before the cells are drawn, so that the cursor's frame is already on the touched cell
    // in this paint.
    followPointer();
    const int32_t cw = cellWidth(), ch = cellHeight();
    const bool any = JC::s_collectionCount > 0;
    int32_t y = JC::s_collectionScroll;
    int32_t rowsSoFar = 0, cursorRow = 0;
    for (int32_t group = 0; group < JC::GROUPS; ++group) {
        drawText(0, 0, text(JC::TEXT_FIRST_GROUP + group), kHeaderX, y, LEFT | VCENTER);
        paintFrame(SLOT_PARCHMENT, kSeparatorFrame, G::s_screenWidth / 2, y + kSeparatorDy);
        const IntArray* rows = JC::rowsOf(group);
        const int32_t rowCount = length(rows) / JC::COLUMNS;
        for (int32_t r = 0; r < rowCount; ++r) {
            ++rowsSoFar;
            const int32_t cy = y + kFirstRowDy + r * ch;
            for (int32_t c = 0; c < JC::COLUMNS; ++c) {
                const int32_t cell = r * JC::COLUMNS + c;
                const int32_t cx = kFirstCellX + c * cw;
                const bool isCursor = group == JC::s_collectionGroup && cell == JC::s_collectionCursor;
                if (cy < JC::VISIBLE_TOP || cy > JC::VISIBLE_BOTTOM) {
                    // The cursor's cell comes into view from the next frame on.
                    if (isCursor) {
                        // Brings the cell half a cell inside the band. With a top of 60 and a cell
                        // height of 100, a cell at 20 adds 90 and comes to lie at 110. The local y
                        // is left alone, so this paint still uses the old scroll throughout.
                        JC::s_collectionScroll += cy < JC::VISIBLE_TOP ? JC::VISIBLE_TOP + ch / 2 - cy
                                                                       : JC::VISIBLE_BOTTOM - ch / 2 - cy;
                        cursorRow = rowsSoFar;
                    }
                    continue;
                }
                paintFrame(SLOT_PARCHMENT, kCellFrame, cx, cy);
                // At most the list's 20 zones.
                if (G::s_zonesDirtyB && G::s_collectionState == 1 && G::s_zoneCountB < G::ZONE_COUNT) {
                    const int32_t n = G::s_zoneCountB;
                    G::s_zoneCountB = G::addTouchZoneEx(G::s_touchZonesB, n, 2, cx - kCellZone / 2, cy - kCellZone / 2,
                                                        kCellZone, kCellZone, Key::FIRE, c);
                    if (int32_t* z = zone(n)) {
                        // Kept for followPointer, which finds the cell again from group, row and
                        // column. rowsSoFar already counts this row, hence the - 1.
                        z[8] = group;
                        z[9] = rowsSoFar - 1;
                    }
                }
                const int32_t item = at(rows, cell);
                if (item != -1) paintFrame(SLOT_ITEMS, field(item, IC::ICON), cx, cy);
                if (isCursor && any) {
                    paintFrame(G::SPRITE_UI, kCursorFrame, cx, cy);
                    cursorRow = rowsSoFar;
                }
            }
        }
        // Steps from the last row's centre to the next header: two rows of height 100 take 70 +
        // 100 + 80 = 250. This counts on at least one row per group, which buildCollectionRows
        // provides.
        y += kFirstRowDy + (rowCount - 1) * ch + kGroupGap;
    }
    // The clip ends at x 105 + 380 = 485, so it must be lifted before the scroll bar at 584 is
    // drawn.
    G::setClip(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
    if (any) {
        const int32_t barY = UIINGAME::s_scrollArrowsY;
        paintFrame(SLOT_PARCHMENT, kTrackFrame, kBarX, barY);
        // The thumb follows the cursor's row, not the scroll: row 3 of 5 gives 216 * 2 / 4 = 108,
        // half way down. The test on rowsSoFar keeps the divisor above 0.
        const int32_t thumb = cursorRow > 0 && rowsSoFar > 1 ? kThumbTravel * (cursorRow - 1) / (rowsSoFar - 1) : 0;
        paintFrame(SLOT_PARCHMENT, kThumbFrame, kBarX, barY + thumb);
        paintFrame(SLOT_PARCHMENT, kUpFrame + (zonePressedB(0) ? 1 : 0), kBarX, barY);
        paintFrame(SLOT_PARCHMENT, kDownFrame + (zonePressedB(1) ? 1 : 0), kBarX, barY);
    }
    if (G::s_zonesDirtyB && G::s_collectionState == 0) {
        int32_t n = G::s_zoneCountB;
        n = G::addTouchZone(G::s_touchZonesB, n, 2, kArrowZoneX, kUpZoneY, kArrowZoneW, kArrowZoneH, Key::UP);
        n = G::addTouchZone(G::s_touchZonesB, n, 2, kArrowZoneX, kDownZoneY, kArrowZoneW, kArrowZoneH, Key::DOWN);
        G::s_zoneCountB = n;
    }
}

void paintDetail(int32_t msg) {
    const int32_t item = at(JC::s_collectionItems, JC::s_collectionIndex);
    drawText(Journal::TITLE_FONT, Journal::TITLE_PALETTE, text(field(item, IC::NAME)), G::s_screenWidth / 2,
             Journal::HEADER_Y, CENTRED);
    bool effects = false;
    // One effect is enough to move the item's icon left, from 320 to 253, and make room for the
    // effect icons.
    for (int32_t k = 0; k < IC::EFFECTS; ++k) effects |= field(item, IC::FIRST_EFFECT + 2 * k) != -1;
    const int32_t iconX = effects ? kIconBesideEffectsX : kIconAloneX;
    paintFrame(SLOT_PARCHMENT, kCellFrame, iconX, kIconY);
    paintFrame(SLOT_ITEMS, field(item, IC::ICON), iconX, kIconY);
    for (int32_t i = IC::FIRST_EFFECT_PLAYER; i < IC::FIRST_EFFECT_PLAYER + 3 * IC::EFFECTS; ++i) {
        TNLibPlayer* p = hudPlayer(i);
        if (p != nullptr && p->anim != -1) advanceAndRender(p);
    }
    G::paintTextBox(screen(slotOf(msg), Screen::widget), 0, 0, 0, LEFT | VCENTER);
    if (item >= JC::FIRST_USABLE && item <= JC::LAST_USABLE) {
        paintFrame(SLOT_PARCHMENT, kUseFrame + (zonePressedB(2) ? 1 : 0), kUseX, kUseY);
        drawText(Journal::TITLE_FONT, Journal::TITLE_PALETTE, text(JC::TEXT_USE), kUseX, kUseY, CENTRED);
    }
    // At either end of the list the arrow that leads nowhere is not drawn.
    if (JC::s_collectionIndex > 0) advanceAndRender(hudPlayer(Journal::LEFT_ARROW_PLAYER));
    if (JC::s_collectionIndex < JC::s_collectionCount - 1) advanceAndRender(hudPlayer(Journal::RIGHT_ARROW_PLAYER));
    // While a box above has the input nothing is laid out and the flag stays set. The use button
    // must be added third, because zonePressedB(2) above asks for it by that number.
    if (G::s_zonesDirtyB && G::isInputFor(msg)) {
        int32_t n = G::s_zoneCountB;
        n = G::addTouchZone(G::s_touchZonesB, n, 2, kLeftZoneX, kHeaderZoneY, kHeaderZoneW, kHeaderZoneH, Key::LEFT);
        n = G::addTouchZone(G::s_touchZonesB, n, 2, kRightZoneX, kHeaderZoneY, kHeaderZoneW, kHeaderZoneH, Key::RIGHT);
        n = G::addTouchZone(G::s_touchZonesB, n, 2, kUseZoneX, kUseZoneY, kUseZoneW, kUseZoneH, Key::FIRE);
        G::s_zoneCountB = n;
        G::s_zonesDirtyB = false;
    }
}

}  // namespace

IntArray* JournalCollection::rowsOf(int32_t group) {
    return group == 0 ? s_collectionRowsA : group == 1 ? s_collectionRowsB : group == 2 ? s_collectionRowsC : nullptr;
}

int32_t JournalCollection::chanceIndex() {
    // The level counts in 256ths and its fraction is dropped: a level of 700 gives 2, and with a
    // bonus of 1 the index is 3. The clamp keeps it within 0 to 6.
    return std::clamp(word(GS::CHANCE_BONUS) + (word(GS::CHANCE_LEVEL) >> 8), 0, 6);
}

void JournalCollection::buildCollectionRows(int32_t msg) {
    resetZones();
    s_collectionScroll = 0;
    s_collectionGroup = 0;
    s_collectionCursor = 0;
    std::vector<int32_t> all;
    IntArray** rows[] = {&s_collectionRowsA, &s_collectionRowsB, &s_collectionRowsC};
    for (int32_t group = 0; group < GROUPS; ++group) {
        std::vector<int32_t> ids;
        for (int32_t id = FIRST_ID[group]; id < FIRST_ID[group + 1]; ++id)
            if (owned(group, id)) ids.push_back(id);
        // Copied before the padding below, so that no -1 gets into the list the detail view steps
        // through.
        all.insert(all.end(), ids.begin(), ids.end());
        while (ids.empty() || ids.size() % COLUMNS != 0) ids.push_back(-1);
        // A group without items still has a full row of -1 cells by now; moveCursor and paintGrid
        // count on whole rows and on at least one.
        IntArray* a = newIntArray(int32_t(ids.size()));
        for (size_t i = 0; filled(a) && i < ids.size(); ++i) a->data()[i] = ids[i];
        *rows[group] = a;
    }
    s_collectionItems = newIntArray(int32_t(all.size()));
    for (size_t i = 0; filled(s_collectionItems) && i < all.size(); ++i) s_collectionItems->data()[i] = all[i];
    // Taken from the array itself, so the count is 0 if the array could not be made.
    s_collectionCount = length(s_collectionItems);
    s_collectionRows = s_collectionRowsA;
    setSubState(msg, GRID);
}

void JournalCollection::updateJournalCollection(int32_t msg) {
    // Comes before the test for an empty collection, so a page without items can still be closed.
    // In the detail view the same key only leads back to the grid.
    if (Journal::closeAsked()) {
        resetZones();
        if (subState(msg) == GRID)
            Journal::close(msg);
        else
            setSubState(msg, GRID);
        return;
    }
    if (s_collectionCount == 0) return;
    const int32_t key = Journal::frameKey();
    if (subState(msg) == GRID)
        updateGrid(msg, key);
    else
        updateDetail(msg, key);
}

void JournalCollection::paintJournalCollection(int32_t msg) {
    if (subState(msg) == GRID)
        paintGrid();
    else
        paintDetail(msg);
    // Cleared after paintGrid has added the cells, the last step of the layout; doing it at state
    // 0 would leave the grid with its two arrow zones alone.
    if (G::s_zonesDirtyB && G::s_collectionState == 1) G::s_zonesDirtyB = false;
    if (G::s_collectionState < STATE_LIMIT) ++G::s_collectionState;
}
