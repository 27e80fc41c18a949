// The minigame menu: replays the minigames and levels already played, in
// three lists on the menu panel: the minigames (Screen.widget, with a
// description), the played levels of the chosen one (Screen.widget2) and
// the start choices (s_minigameMenuChoiceList). Screen.subState is the list
// in use; Screen.step 0 marks its first update.
//
// A launch remembers the level word and start choice it overwrites; the
// next CREATE, when the minigame has brought the player back, restores them
// so the journey's own values are unchanged.
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Type = cGame::ScreenType;
using Key = cGame::GameKey;
using W = cGame::MenuWidget;
using GS = cGame::GameState;

constexpr int32_t kMinigameList = 7;
constexpr int32_t kLevelList = 8;
constexpr int32_t kChoiceList = 2;
constexpr int32_t kFirstMinigameItem = 2070;  // + minigame
constexpr int32_t kDescriptionOffset = 10;    // description text = item + 10
constexpr int32_t kFirstBaseLevel = 2090;     // base level j at position j
constexpr int32_t kLastBaseLevel = 2104;
constexpr int32_t kFirstExtraLevel = 2105;    // extra level k at position 15 + k
constexpr int32_t kExtraPosition = 15;
constexpr int32_t kHardChoice = 2126;         // offered after a completed journey

constexpr int32_t kWidth = 280;
constexpr int32_t kMinigameHeight = 200;
constexpr int32_t kPanelHeight = 410;
constexpr int32_t kRowHeight = 70;
constexpr int32_t kLevelRowHeight = 75;
constexpr int32_t kCentred = 3;
constexpr int32_t kAllItems = 0xFFFF;
// NO_SKIP lets the selection rest on items whose mask bit is clear. Lists with this style
// therefore need an isShown test before a confirm is accepted.
constexpr int32_t kListStyle = G::MenuStyle::VERTICAL | G::MenuStyle::NO_SKIP;
constexpr int32_t kTextFont = 0;
constexpr int32_t kTextPalette = 1;
constexpr int32_t kPanelFrame = 124;  // interface sprite
constexpr int32_t kOkAnim = 149;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kSceneTint = 111;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kMoveSound = 17;
constexpr int32_t kTitleMusic = 0;

constexpr int32_t kMinigames = 0;
constexpr int32_t kLevels = 1;
constexpr int32_t kChoices = 2;

int32_t& word(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// A write outside the state array is dropped without a message.
void setStateWord(int32_t i, int32_t value) {
    IntArray* state = G::s_gameState;
    if (state != nullptr && i >= 0 && i < state->m_length) state->data()[i] = value;
}

// Reads a table held as shorts or as ints. A missing table or an index outside it gives 0, which
// the callers take as nothing played or no base levels.
int32_t tableValue(Array* table, int32_t n) {
    if (table == nullptr || n < 0 || n >= table->m_length) return 0;
    if (table->m_classId == ClassId::ShortArray) return static_cast<ShortArray*>(table)->data()[n];
    return static_cast<IntArray*>(table)->data()[n];
}

// The item at list position p of the menu, -1 for none.
int32_t itemAt(int32_t menu, int32_t p) {
    const int32_t* m = G::menuRecord(menu);
    ShortArray* items = m != nullptr ? G::menuList(m[W::list]) : nullptr;
    return items != nullptr && p >= 0 && p < items->m_length ? items->data()[p] : -1;
}

int32_t selectedOf(int32_t menu) {
    const int32_t* m = G::menuRecord(menu);
    return m != nullptr ? m[W::selected] : -1;
}

// The minigame the minigame list highlights, -1 for none.
int32_t highlightedMinigame(int32_t slot) {
    // The number comes from the item's text id, not its position: item 2073 is minigame 3 wherever
    // it stands in the list.
    const int32_t item = itemAt(word(slot, Screen::widget), selectedOf(word(slot, Screen::widget)));
    return item >= 0 ? item - kFirstMinigameItem : -1;
}

bool isShown(int32_t menu, int32_t p) {
    const int32_t* m = G::menuRecord(menu);
    return m != nullptr && G::isMenuItemShown(m, p);
}

// Changes the mask bit alone, by position, unlike setMenuItemEnabled, which also mends the
// selection and window. A caller whose list hides masked items must set those itself, as
// showPlayedLevels does.
void setShown(int32_t menu, int32_t p, bool shown) {
    int32_t* m = G::menuRecord(menu);
    if (m == nullptr || p < 0 || p >= 32) return;
    if (shown) m[W::itemMask] |= int32_t(1u << p);
    else m[W::itemMask] &= ~int32_t(1u << p);
}

int32_t listLength(int32_t menu) {
    const int32_t* m = G::menuRecord(menu);
    ShortArray* items = m != nullptr ? G::menuList(m[W::list]) : nullptr;
    return items != nullptr ? items->m_length : 0;
}

bool confirmed() { return G::s_zoneTapped || G::isKeyReleased(Key::SOFT_LEFT) || G::isKeyReleased(Key::FIRE); }
bool back() { return G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT); }

// Must be called after each change of the minigame selection, as nothing else ties the text to it.
// Item 2071 is described by text 2081. With no box or no selection the text stays as it was.
void layDescription(int32_t slot) {
    const int32_t item = itemAt(word(slot, Screen::widget), selectedOf(word(slot, Screen::widget)));
    if (G::s_minigameMenuText < 0 || item < 0) return;
    G::setTextBoxEx(G::s_minigameMenuText, item + kDescriptionOffset, UIMENU::s_levelMenuX, UIMENU::s_levelTextY,
                    kWidth, kPanelHeight, kTextFont, kTextPalette, false);
}

void setSceneTint(int32_t tint) {
    static bool logged = false;
    if (G::s_sceneTintHook != nullptr) {
        G::s_sceneTintHook(tint);
    } else if (!logged) {
        logged = true;
        DebugPrintf("cGame.handleMinigameMenuScreen: no scene tint hook; the tint is left as it was");
    }
}

// A menu slot with its list; -1 when every slot is taken (logged).
int32_t createList(int32_t list, int32_t style, int32_t x, int32_t y, int32_t height, int32_t rowHeight, int32_t rows,
                   int32_t flags) {
    // allocMenuWidget does not reserve the slot; it stays free until createMenuWidget writes the
    // list id. Two allocations in a row would return the same slot, so each list is completed
    // before the next is sought.
    const int32_t menu = G::allocMenuWidget();
    if (menu < 0) {
        DebugPrintf("cGame.handleMinigameMenuScreen: no free menu for list %d; it stays empty", int(list));
        return -1;
    }
    G::createMenuWidget(menu, list, style, x, y, kWidth, height, rowHeight, kCentred, 0, rows, kAllItems, flags);
    return menu;
}

void createScreen(int32_t slot) {
    setStateWord(GS::NIGHT, 0);
    setStateWord(GS::SCENERY, 0);
    setSceneTint(kSceneTint);
    // The saved word index doubles as the mark that a launch is waiting to be undone; 0 means
    // none. It is cleared after use, so the values are put back once per launch.
    if (G::s_minigameMenuSavedWord != 0) {
        // Back from a minigame started here: the journey's values return.
        setStateWord(G::s_minigameMenuSavedWord, G::s_minigameMenuSavedLevel);
        G::s_minigameMenuSavedWord = 0;
        setStateWord(GS::START_CHOICE, G::s_minigameMenuSavedChoice);
    }
    // Shows all items whatever the mask says, so here the mask only tells which minigames may be
    // chosen. The list is 200 high, against 410 for the others, which leaves room for the
    // description.
    word(slot, Screen::widget) = createList(kMinigameList, kListStyle, UIMENU::s_levelMenuX, UIMENU::s_levelMenuY,
                                            kMinigameHeight, kRowHeight, 3, G::MENU_SHOW_ALL);
    // With flags 0 and no NO_SKIP, levels that were not played are hidden and the keys pass over
    // them.
    word(slot, Screen::widget2) = createList(kLevelList, G::MenuStyle::VERTICAL, UIMENU::s_panelX,
                                             UIMENU::s_panelY, kPanelHeight, kLevelRowHeight, 4, 0);
    G::s_minigameMenuChoiceList = createList(kChoiceList, kListStyle, UIMENU::s_panelX, UIMENU::s_panelY,
                                             kPanelHeight, kRowHeight, 3, G::MENU_SHOW_ALL);
    // The list shows all its items, so clearing the mask bit leaves the hard choice in it, and
    // updateChoices refuses to launch with it.
    G::setMenuItemEnabled(G::s_minigameMenuChoiceList, kHardChoice, (G::s_options & G::OptionBit::COMPLETED) != 0);
    G::s_minigameMenuText = G::allocTextBox();
    if (G::s_minigameMenuText < 0) DebugPrintf("cGame.handleMinigameMenuScreen: no text box; no description");
    // The flag keeps the music from starting again each time the menu is created.
    if (!G::s_titleMusicStarted) {
        G::playSound(G::SOUND_CHANNEL_MUSIC, kTitleMusic, false);
        G::s_titleMusicStarted = true;
    }
    G::postMessage(MessageCode::SET_SUBSTATE, slot, kMinigames);
}

// Sets every minigame item shown exactly when any level of it was played.
void showPlayedMinigames(int32_t menu) {
    for (int32_t p = 0; p < listLength(menu); ++p) {
        // Both tables are indexed by minigame number, so the position is first turned into one
        // through the item id.
        const int32_t n = itemAt(menu, p) - kFirstMinigameItem;
        setShown(menu, p,
                 tableValue(G::s_minigameBasePlayed, n) != 0 || tableValue(G::s_minigameExtraPlayed, n) != 0);
    }
}

// Shows the played levels of minigame n and selects the first of them.
void showPlayedLevels(int32_t menu, int32_t n) {
    int32_t* m = G::menuRecord(menu);
    if (m == nullptr) return;
    const int32_t base = tableValue(G::s_minigameBasePlayed, n);
    const int32_t extra = tableValue(G::s_minigameExtraPlayed, n);
    // Bit b of a 16-bit table value.
    auto bit = [](int32_t value, int32_t b) { return b >= 0 && b < 16 && ((value >> b) & 1) != 0; };
    int32_t first = -1;
    for (int32_t j = 0; j < listLength(menu); ++j) {
        const int32_t item = itemAt(menu, j);
        // Base levels use the bit of their position, extra levels that of their position less 15:
        // item 2107 at position 17 tests bit 2 of the extra value. This holds only while the list
        // keeps its items in text id order.
        const bool played =
            item >= kFirstBaseLevel && item <= kLastBaseLevel ? bit(base, j) : bit(extra, j - kExtraPosition);
        setShown(menu, j, played);
        if (played && first < 0) first = j;
    }
    m = G::menuRecord(menu);
    // With no level played this is -1, which isShown rejects, so a confirm does nothing.
    m[W::selected] = first;
    m[W::firstRow] = 0;
    // Needs the finished mask, because it counts shown items to find the last row. With positions
    // 0, 1, 4, 15 and 16 played and 4 rows, it walks from 0 past three more shown items and sets
    // lastRow to 15.
    G::scrollMenuWindow(menu, W::firstRow, W::lastRow, 1);
}

// Moves the list with the frame's input; a move plays the sound and
// repaints.
void moveList(int32_t slot, int32_t menu) {
    if (G::updateMenuWidget(menu) == 0) return;
    G::playSound(kEffectsChannel, kMoveSound, false);
    word(slot, Screen::repaint) = G::REPAINT_ALL;
}

void launch(int32_t slot) {
    const int32_t minigames = word(slot, Screen::widget);
    const int32_t levels = word(slot, Screen::widget2);
    const int32_t item = itemAt(minigames, selectedOf(minigames));
    const int32_t n = item - kFirstMinigameItem;
    const int32_t level = selectedOf(levels);
    // With nothing highlighted itemAt gives -1, so n is -2071 and the launch is refused here.
    if (n < 0 || n >= G::MINIGAME_COUNT || level < 0) {
        DebugPrintf("cGame.handleMinigameMenuScreen: no minigame (item %d) or level (%d) chosen; nothing started",
                    int(item), int(level));
        return;
    }
    const int32_t minigame = G::allocScreen(Type::FIRST_MINIGAME + n);
    const int32_t loading = minigame >= 0 ? G::allocScreen(Type::LOADING) : -1;
    // Both screens must be had before any state is written. If either is missing, the journey's
    // values and the restore record are still untouched and the menu simply goes on.
    if (loading < 0) {
        DebugPrintf("cGame.handleMinigameMenuScreen: minigame %d cannot be started (screen slot %d, loading slot "
                    "%d); the menu stays",
                    int(n), int(minigame), int(loading));
        G::freeScreen(minigame);
        return;
    }
    G::s_minigameFromMenu = true;
    word(slot, Screen::repaint) = G::REPAINT_ALL;
    // The restore record names the word this launch writes.
    G::s_minigameMenuSavedWord = GS::MINIGAME_LEVEL + n;
    // The old level and start choice must be read before the writes below replace them, or the
    // next CREATE would restore the launch's own values.
    G::s_minigameMenuSavedLevel = G::gameStateWord(GS::MINIGAME_LEVEL + n);
    G::s_minigameMenuSavedChoice = G::gameStateWord(GS::START_CHOICE);
    setStateWord(GS::NIGHT, 0);
    setStateWord(GS::START_CHOICE, selectedOf(G::s_minigameMenuChoiceList));
    // The message is posted, not sent, so the level word and the minigame's arg written after it
    // are in place when the loading screen opens.
    G::postMessage(MessageCode::OPEN, loading, minigame);
    const int32_t baseLevels = tableValue(G::s_minigameBaseLevels, n);
    // Extra levels are numbered on from the base levels. With 5 base levels, position 3 stays
    // level 3, while item 2106, the second extra level, becomes 2106 + 5 - 2105 = 6.
    setStateWord(GS::MINIGAME_LEVEL + n,
                 level < baseLevels ? level : itemAt(levels, level) + baseLevels - kFirstExtraLevel);
    word(minigame, Screen::arg) = G::MINIGAME_FROM_MENU;
}

void openMainMenu() {
    const int32_t menu = G::allocScreen(Type::MAIN_MENU);
    if (menu < 0) {
        DebugPrintf("cGame.handleMinigameMenuScreen: no slot for the main menu; the minigame menu stays");
        return;
    }
    G::postMessage(MessageCode::OPEN, menu, -1);
}

void updateMinigames(int32_t msg, int32_t slot) {
    const int32_t menu = word(slot, Screen::widget);
    if (G::s_pointerReleased) G::checkCheatCodes(msg);
    if (word(slot, Screen::step) == 0) {
        // The mask is rebuilt before the first input is read, so a confirm in the same update
        // already meets the right locks.
        showPlayedMinigames(menu);
        layDescription(slot);
        ++word(slot, Screen::step);
        word(slot, Screen::repaint) = G::REPAINT_ALL;
    }
    // Does the work of moveList, but the description must also be laid out anew for the new
    // selection.
    if (G::updateMenuWidget(menu) != 0) {
        layDescription(slot);
        G::playSound(kEffectsChannel, kMoveSound, false);
        word(slot, Screen::repaint) = G::REPAINT_ALL;
    }
    // The result is ignored: confirming belongs to the list, not to the description.
    G::updateTextBox(G::s_minigameMenuText);
    if (confirmed()) {
        // A locked minigame is listed but cannot be chosen.
        if (isShown(menu, selectedOf(menu))) G::postMessage(MessageCode::SET_SUBSTATE, slot, kLevels);
    } else if (back()) {
        openMainMenu();
    }
}

void updateLevels(int32_t slot) {
    const int32_t menu = word(slot, Screen::widget2);
    if (word(slot, Screen::step) == 0) {
        // The minigame list keeps its selection while the other lists are in use, so it still
        // names the minigame here. Each first update selects the first played level again, even on
        // the way back from the start choices.
        showPlayedLevels(menu, highlightedMinigame(slot));
        ++word(slot, Screen::step);
        word(slot, Screen::repaint) = G::REPAINT_ALL;
    }
    moveList(slot, menu);
    // Tested after the move, so a tap acts on the row it has just selected.
    if (confirmed()) {
        if (isShown(menu, selectedOf(menu))) G::postMessage(MessageCode::SET_SUBSTATE, slot, kChoices);
    } else if (back()) {
        G::postMessage(MessageCode::SET_SUBSTATE, slot, kMinigames);
    }
}

void updateChoices(int32_t slot) {
    const int32_t menu = G::s_minigameMenuChoiceList;
    // Nothing is rebuilt here: the mask was settled at CREATE, and the choice made earlier stays
    // selected after a step back to the levels.
    if (word(slot, Screen::step) == 0) {
        word(slot, Screen::repaint) = G::REPAINT_ALL;
        ++word(slot, Screen::step);
    }
    moveList(slot, menu);
    if (confirmed()) {
        if (isShown(menu, selectedOf(menu))) launch(slot);
    } else if (back()) {
        G::postMessage(MessageCode::SET_SUBSTATE, slot, kLevels);
    }
}

void updateScreen(int32_t msg, int32_t slot) {
    // Without the input no list is moved; only a repaint of the screen above is taken over.
    if (!G::isInputFor(msg)) {
        const int32_t above = word(slot, Screen::child);
        if (above >= 0 && word(above, Screen::repaint) == G::REPAINT_ALL) word(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    switch (word(slot, Screen::subState)) {
        case kMinigames: updateMinigames(msg, slot); break;
        case kLevels: updateLevels(slot); break;
        case kChoices: updateChoices(slot); break;
        default: break;
    }
    // Cleared once the list in use has read it, so one release does not act again in the next
    // update.
    G::clearPointerRelease();
}

void paintScreen(int32_t msg, int32_t slot) {
    // Returns with the repaint word still set, so the request is not lost while another screen has
    // the input.
    if (!G::isInputFor(msg) || G::s_graphics == nullptr) return;
    // The background and panel are redrawn before the list, which removes what the previous
    // sub-state had drawn.
    G::drawMenuFrame();
    if (ASprite* ui = G::spriteAt(G::SPRITE_UI))
        ui->paintFrame(G::s_graphics, kPanelFrame, UIMENU::s_panelX, UIMENU::s_panelY, 0, 0, 0);
    switch (word(slot, Screen::subState)) {
        case kMinigames:
            G::drawMenuWidget(word(slot, Screen::widget), 0, 0, false);
            G::paintTextBox(G::s_minigameMenuText, 0, 0, 0, kCentred);
            break;
        case kLevels: G::drawMenuWidget(word(slot, Screen::widget2), 0, 0, true); break;
        case kChoices: G::drawMenuWidget(G::s_minigameMenuChoiceList, 0, 0, true); break;
        default: break;
    }
    G::drawSoftKeys(0);
    word(slot, Screen::repaint) = 0;
}

void freeList(int32_t menu) {
    // createList gives -1 when no slot was free; skipping it avoids a log line for a menu that
    // never existed.
    if (menu >= 0) G::freeMenuWidget(menu);
}

}  // namespace

bool cGame::hasMinigameScreen(int32_t n) {
    const int32_t type = ScreenType::FIRST_MINIGAME + n;
    // The type ranges are tested as well as the handler, because n is only an offset: a value
    // outside the minigames could land on the type of some other screen that does have a handler.
    const bool minigame = type == ScreenType::HUNTING || (type >= ScreenType::SEQUENCE && type <= ScreenType::TILE_MAP);
    return minigame && screenHandler(type) != nullptr;
}

void cGame::handleMinigameMenuScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createScreen(slot);
            break;
        case MessageCode::ACTIVATE:
            setSoftKeys(kOkAnim, kBackAnim);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(msg, slot);
            break;
        case MessageCode::DESTROY:
            // Each list freed overwrites s_lastMenu, so the last one freed is what remains there.
            // The restore record is left alone, since it has to survive until the next CREATE.
            freeList(screenWord(slot, Screen::widget));
            freeList(screenWord(slot, Screen::widget2));
            freeList(s_minigameMenuChoiceList);
            freeTextBox(s_minigameMenuText);
            // These two slots live in globals, not in screen words, so they are reset by hand; a
            // stale number could name a slot that another screen has taken since.
            s_minigameMenuChoiceList = -1;
            s_minigameMenuText = -1;
            break;
        default:
            break;
    }
}
