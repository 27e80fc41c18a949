// The online pages: one paint per state, the leaderboard table, the local
// results and the name entry with its multi-tap field and the touch keyboard.
//
// The name field shows the pending multi-tap letter after the committed
// text and a confirm takes it in; a letter from the touch keyboard or the
// host's keyboard goes in at once. A delete takes the pending letter back
// first, then the last committed one. Digits whose keys the key map turns
// into directions (2, 4, 5, 6, 8) reach the code field as typed characters.
#include <string>

#include "engine/ASprite.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/net/Connector.h"
#include "runtime/Array.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using S = OnlineState;
using Step = OnlineStep;
using O = OnlineScreen;
using Key = cGame::GameKey;
using Zone = cGame::TouchZone;

// Anchors.
constexpr int32_t kHCentre = 1;
// The anchors are sums of the lcdui bits: horizontal centre 1, vertical centre 2, left 4, right 8,
// top 16. So 3 centres both ways, 6 is left and middle, 10 right and middle, 17 centre and top.
constexpr int32_t kCentre = 3;
constexpr int32_t kLeftMiddle = 6;
constexpr int32_t kRightMiddle = 10;
constexpr int32_t kCentreTop = 17;
// Fonts and palettes.
constexpr int32_t kSmall = 0;
constexpr int32_t kTitleFont = 2;
constexpr int32_t kLight = 0;
constexpr int32_t kGold = 1;
// Texts.
constexpr int32_t kTapHint = 2133;
constexpr int32_t kListFirstText = 2143;
constexpr int32_t kMenuTitle = 2153;
constexpr int32_t kNameTitle = 2154;
constexpr int32_t kNameLabel = 2155;
constexpr int32_t kConnectTexts = 2156;
constexpr int32_t kCodeTitle = 2158;
constexpr int32_t kCodeLabel = 2159;
constexpr int32_t kProposedTitle = 2161;
constexpr int32_t kLoggedIn = 2162;
constexpr int32_t kTransportFailureText = 2165;
constexpr int32_t kErrorText = 2166;
constexpr int32_t kWaitText = 2167;
// Indexed by the submit outcome, 0 to 2; paintOnlineState21 brings other values to 1 before it
// reads this.
constexpr int32_t kOutcomeTexts[] = {2168, 2170, 2171};
constexpr int32_t kQuestionText = 2174;
// Indexed by board number, and not in the order of the text ids. The table page checks its board
// against BOARDS alone, so BOARDS must not exceed the eight entries here.
constexpr int32_t kBoardTitles[] = {2236, 2237, 2239, 2242, 2240, 2238, 2241, 2243};
constexpr int32_t kRankHeader = 2244;
constexpr int32_t kTitleHeader = 2245;
constexpr int32_t kScoreHeader = 2246;
constexpr int32_t kTopHint = 2247;
constexpr int32_t kNearHint = 2248;
// String-pool entries.
constexpr int32_t kPoolEmpty = 14;
constexpr int32_t kPoolCursor = 174;
constexpr int32_t kPoolSpace = 184;
constexpr int32_t kPoolConnectBefore = 188;
constexpr int32_t kPoolConnectAfter = 189;
constexpr int32_t kPoolColon = 190;
constexpr int32_t kPoolYou = 191;
// Interface sprite animations and the parchment sprite's frames.
constexpr int32_t kOkAnim = 149;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kRetryAnim = 172;
constexpr int32_t kRowAnim = 158;
constexpr int32_t kLeftArrow = 2;
constexpr int32_t kRightArrow = 3;
constexpr int32_t kLeftArrowPressed = 37;
constexpr int32_t kRightArrowPressed = 38;
constexpr int32_t kUpArrow = 33;
constexpr int32_t kDownArrow = 35;  // + 1 pressed, as the up arrow
// Layout.
constexpr int32_t kMenuTitleY = 120;
constexpr int32_t kMenuFirstRowY = 214;
constexpr int32_t kRowPitch = 60;
constexpr int32_t kRowWidth = 280;
constexpr int32_t kRowHeight = 48;
constexpr int32_t kHintRise = 74;     // the tap hint above the bottom edge, inside the panel
constexpr int32_t kTableHintY = 420;  // the table's hint, inside the parchment
constexpr int32_t kBoardTitleY = 35;
constexpr int32_t kHeaderY = 80;
constexpr int32_t kFirstRowY = 117;
constexpr int32_t kTableRowPitch = 30;
constexpr int32_t kArrowOffset = 50;
constexpr int32_t kPageArrowX = 584;
constexpr int32_t kArrowZoneWidth = 46;
constexpr int32_t kArrowZoneHeight = 42;
constexpr int32_t kPageZoneX = 561;
constexpr int32_t kUpZoneRise = 176;
constexpr int32_t kDownZoneDrop = 134;
constexpr int32_t kBoardZoneLeft = 73;
constexpr int32_t kBoardZoneRight = 27;
constexpr int32_t kBoardZoneY = 14;
constexpr int32_t kLocalRows = 5;
// This bit of the frame clock changes every 512 counts, so a blinking text is shown for half of
// each 1024.
constexpr int64_t kBlinkBit = 512;
constexpr int64_t kIdleMs = 1000;
constexpr int32_t kBackspace = 8;

// The rank ends at `rank`; the name starts a little after it, so the two
// do not touch. Each cell keeps clear of the next column.
struct Columns {
    int32_t rank, name, title, score;  // title -1: none
};
// A column's width is the distance to the next one less kColumnGap. On board 0 a name gets 299 -
// 182 - 6 = 111 and a title 415 - 299 - 6 = 110; on the other boards, without titles, a name gets
// 365 - 192 - 6 = 167.
constexpr Columns kBoard0{175, 182, 299, 415};
constexpr Columns kOtherBoards{185, 192, -1, 365};
constexpr int32_t kColumnGap = 6;
constexpr int32_t kHeaderX0[] = {155, 299, 415};
constexpr int32_t kHeaderX[] = {165, 365};

bool blink() { return (G::s_frameClock & kBlinkBit) != 0; }
int64_t now() { return G::s_frameClock; }

// Null when the fonts are not loaded or the index is outside the array, so a caller has to test
// the result.
ASprite* font(int32_t n) {
    ObjectArray* fonts = G::s_fonts;
    return fonts != nullptr && n >= 0 && n < fonts->m_length ? static_cast<ASprite*>(fonts->data()[n]) : nullptr;
}

void say(int32_t palette, String* text, int32_t x, int32_t y, int32_t anchor, int32_t fontIndex = kSmall) {
    // A missing text is skipped here, which lets callers pass the null that joined returns when
    // its buffer could not be made.
    if (isLive(text)) G::drawFontString(fontIndex, palette, text, x, y, anchor);
}

void sayText(int32_t palette, int32_t textId, int32_t x, int32_t y, int32_t anchor) {
    say(palette, G::getString(textId), x, y, anchor);
}

// The text, cut and ended with an ellipsis where it is wider than width.
String* fitted(ASprite* f, String* text, int32_t width) {
    // The measured width comes back in the static ASprite::s_textWidth, so it must be read before
    // anything else is measured.
    f->measureText(text, nullptr);
    if (ASprite::s_textWidth <= width) return text;
    std::u16string units = unitsOf(text);
    // One character is dropped per try and the rest is measured together with the ellipsis, so
    // what is returned fits as a whole. The last try is the ellipsis alone; if even that is too
    // wide, the text goes back uncut.
    while (!units.empty()) {
        units.pop_back();
        String* cut = newStringFromUnits(units + u"\u2026");
        f->measureText(cut, nullptr);
        if (ASprite::s_textWidth <= width) return cut;
    }
    return text;
}

// A table cell: font 0 in the palette, at most width wide (-1: any).
void cell(int32_t palette, String* text, int32_t x, int32_t y, int32_t anchor, int32_t width = -1) {
    ASprite* f = font(kSmall);
    if (f == nullptr || !isLive(text)) return;
    f->setCurrentPalette(palette);
    f->drawString(G::s_graphics, width >= 0 ? fitted(f, text, width) : text, nullptr, x, y, anchor, true);
}

String* joined(String* a, int32_t poolEntry, String* b) {
    StringBuffer* s = newObject<StringBuffer>(32);
    if (s == nullptr) return nullptr;
    // The text of a comes first, then the pool entry, then b; a null b is left out, but a must be
    // a real String.
    s->append(a);
    s->append(getStringConstant(poolEntry));
    if (b != nullptr) s->append(b);
    return s->toString();
}

String* numbered(int32_t n) { return joined(String::valueOf(n), kPoolColon, nullptr); }

int32_t* zone(ObjectArray* list, int32_t n, int32_t count) {
    // The index is checked against the zones in use as well as the array, because slots past the
    // count may hold old zones. The length test is what lets callers read the state word without a
    // check of their own.
    if (list == nullptr || n < 0 || n >= count || n >= list->m_length) return nullptr;
    auto* z = static_cast<IntArray*>(list->data()[n]);
    return z != nullptr && z->m_length >= G::ZONE_WORDS ? z->data() : nullptr;
}

// State 2 is a zone being pressed. The indexes follow the order in which paintLeaderboardTable
// adds its zones: 0 up, 1 down, 2 left, 3 right. Before they are added the answer is false.
bool pressedOn(int32_t zoneIndex) {
    const int32_t* z = zone(G::s_touchZonesB, zoneIndex, G::s_zoneCountB);
    return z != nullptr && z[Zone::state] == 2;
}

void softKeys(int32_t left, int32_t right) {
    G::setSoftKeys(left, right);
    G::drawSoftKeys(0);
}

// The rows of the menu or the choice: their list-A zones (added once after
// each change), the buttons and the texts.
void paintRows(IntArray* items, int32_t count, int32_t centre, int32_t firstY, bool menu) {
    if (items == nullptr) return;
    if (count > items->m_length) count = items->m_length;
    // Zones are added only while the current message takes the input. Otherwise the dirty flag
    // stays set and a later paint adds them.
    const bool add = G::s_zonesDirtyA && G::s_currentMsg >= 0 && G::isInputFor(G::s_currentMsg);
    for (int32_t i = 0; i < count && add; ++i) {
        const int32_t y = firstY + kRowPitch * i;
        // In the menu y is the top of a row, in the choice its middle. The first menu row is at
        // 214, so its zone covers 214 to 262 and its button is centred on 238; the second row
        // starts at 274.
        G::s_zoneCountA = G::addTouchZoneEx(G::s_touchZonesA, G::s_zoneCountA, 1, centre - kRowWidth / 2,
                                            menu ? y : y - kRowHeight / 2, kRowWidth, kRowHeight, -1, kRowAnim);
    }
    if (add) G::s_zonesDirtyA = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t y = firstY + kRowPitch * i;
        // Row i is taken to be zone i, so the rows must be the first zones of list A. Without a
        // zone the button is left out and the text is still drawn.
        int32_t* z = zone(G::s_touchZonesA, i, G::s_zoneCountA);
        if (z != nullptr) {
            // The cursor's row is marked as selected, but a pressed state (2) is kept so that the
            // press stays visible.
            if (i == O::s_onlineCursor && z[Zone::state] < 2) z[Zone::state] = 1;
            auto* button = static_cast<IntArray*>(G::s_touchZonesA->data()[i]);
            G::drawBlinkIcon(button, centre, menu ? y + kRowHeight / 2 : y);
        }
        sayText(kGold, items->data()[i], centre, menu ? y + kRowHeight / 2 + 1 : y + 1, kCentre);
    }
}

// ---- the name entry -----------------------------------------------------------------

String* buffer() { return isLive(G::s_nameEntryBuffer) ? G::s_nameEntryBuffer : getStringConstant(kPoolEmpty); }
// Counts committed characters only; a pending multi-tap letter is not part of the buffer.
int32_t bufferLength() { return buffer()->length(); }

void setBuffer(const std::u16string& units) { G::s_nameEntryBuffer = newStringFromUnits(units); }

// Clears the multi-tap state but not the buffer. With the key time at 0 the field counts as idle
// once the frame clock is past kIdleMs.
void resetEntry() {
    O::s_nameEntryKeyTime = 0;
    O::s_nameEntryDigit = 0;
    O::s_nameEntryTapIndex = 0;
    O::s_nameEntryLastKey = 0;
}

// The pending letter goes into the buffer when there is room.
void commitPending(int32_t maxLength) {
    if (O::s_nameEntryLastKey != 0 && bufferLength() < maxLength)
        setBuffer(unitsOf(buffer()) + char16_t(O::s_nameEntryLastKey));
    // Cleared even when the field was full and the letter could not go in, so the same letter is
    // not committed again later.
    O::s_nameEntryLastKey = 0;
}

void append(int32_t c, int32_t maxLength) {
    if (bufferLength() < maxLength) setBuffer(unitsOf(buffer()) + char16_t(c));
}

std::u16string tapTable(int32_t digit) {
    ObjectArray* tables = G::s_multiTapChars;
    // An empty result stands for a digit without letters, whether its table is missing, null or of
    // length zero; digitKey relies on this before it takes the remainder by the table's size.
    if (tables == nullptr || digit < 0 || digit >= tables->m_length) return {};
    auto* chars = static_cast<CharArray*>(tables->data()[digit]);
    return chars != nullptr ? std::u16string(chars->data(), size_t(chars->m_length)) : std::u16string();
}

// A digit key (0 to 9) in the field. False when a code's first digit is 0
// or 1 (ignored).
bool digitKey(int32_t d, int32_t mode, int32_t maxLength) {
    // Mode 1 is the code field, where a digit goes in as itself. Any other mode is the name field,
    // where digits cycle through letters.
    if (mode == 1) {
        if (bufferLength() == 0 && (d == 0 || d == 1)) return false;
        append(u'0' + d, maxLength);
        O::s_nameEntryLastKey = 0;
    } else {
        const std::u16string table = tapTable(d);
        // Leaves before the time and the digit are stored, so a key without letters does not
        // disturb a pending letter.
        if (table.empty()) return true;
        const bool idle = now() - O::s_nameEntryKeyTime > kIdleMs;
        // The same key within kIdleMs moves the pending letter on and wraps: with three letters,
        // four quick presses give indexes 0, 1, 2, 0. After a longer pause the press commits the
        // letter and starts again, which is how two letters of one key are entered. Without a
        // pending letter, as after a delete, it starts at the first one.
        if (d == O::s_nameEntryDigit && !idle && O::s_nameEntryLastKey != 0) {
            O::s_nameEntryTapIndex = (O::s_nameEntryTapIndex + 1) % int32_t(table.size());
        } else {
            // The old letter has to be committed before the new one overwrites it below.
            commitPending(maxLength);
            O::s_nameEntryTapIndex = 0;
        }
        O::s_nameEntryLastKey = table[size_t(O::s_nameEntryTapIndex)];
    }
    O::s_nameEntryKeyTime = now();
    O::s_nameEntryDigit = d;
    return true;
}

// A delete: the pending letter, else the last committed one; in an empty
// field the empty text.
String* deleteKey() {
    O::s_nameEntryKeyTime = now();
    if (O::s_nameEntryLastKey != 0) {
        O::s_nameEntryLastKey = 0;
    } else if (bufferLength() > 0) {
        std::u16string units = unitsOf(buffer());
        units.pop_back();
        setBuffer(units);
    } else {
        // The text entry hands this empty text on to its page. The pages test the length of what
        // they get, so they take it for no entry.
        return getStringConstant(kPoolEmpty);
    }
    return nullptr;
}

// A character typed on the host's keyboard, once per press: letters into the
// name, the digits the key map does not deliver as digit keys into the code,
// backspace as the delete.
String* typedKey(int32_t mode, int32_t maxLength) {
    const int32_t typed = G::s_typedChar;
    // A negative value means that no character is down. Forgetting the last one here is what lets
    // the same letter be typed twice in a row.
    if (typed < 0) {
        O::s_typedSeen = -1;
        return nullptr;
    }
    if (typed == O::s_typedSeen) return nullptr;
    O::s_typedSeen = typed;
    if (typed == kBackspace) return deleteKey();
    if (mode == 0 && typed >= 'A' && typed <= 'Z') {
        // A letter still pending from the digit keys was entered earlier, so it goes in first to
        // keep the order.
        commitPending(maxLength);
        append(typed, maxLength);
        O::s_nameEntryKeyTime = now();
    } else if (mode == 1 && (typed == '2' || typed == '4' || typed == '5' || typed == '6' || typed == '8')) {
        digitKey(typed - '0', mode, maxLength);
    }
    return nullptr;
}

}  // namespace

// Runs the entry field for one frame: takes the input first, then paints the result, so a key
// shows in the frame it arrives. Returns the text when a confirm is accepted, an empty text for a
// delete in an empty field, and otherwise null. A state argument of 0 leaves that state as it is
// on cancel.
String* OnlineScreen::drawTextEntry(String* title, String* label, int32_t mode, int32_t cancelState,
                                    int32_t cancelSubState, int32_t maxLength, javax_microedition_lcdui_Graphics* g) {
    int32_t key = G::getReleasedKey();
    // A touch zone's id takes the place of a released key in the same frame.
    if (G::s_zoneId != 0) key = G::s_zoneId;
    G::s_nameEntryKey = key;
    String* result = nullptr;

    if (key == Key::SOFT_RIGHT || G::isSoftKeyTapped(2)) {
        if (Netlore* client = s_netlore) {
            // The client's name and code are emptied along with the buffer. paintNameEntry chooses
            // its field by whether the client has a name, so the next visit begins with the name
            // again.
            client->setPlayerName(getStringConstant(kPoolEmpty));
            client->setPlayerCode(getStringConstant(kPoolEmpty));
        }
        s_nameEntryLastKey = 0;
        G::s_nameEntryBuffer = getStringConstant(kPoolEmpty);
        if (cancelState != 0) setOnlineState(cancelState);
        if (cancelSubState != 0) G::s_onlineSubState = cancelSubState;
        G::s_nameEntryKey = 0;
        // Nothing is painted after a cancel, since the page may have been left by now.
        return nullptr;
    }
    const bool confirm = G::isSoftKeyTapped(1) || key == Key::SOFT_LEFT;
    if (confirm) {
        // The pending letter is added to a copy. If the entry is still shorter than MIN_ENTRY, the
        // buffer and the pending letter stay as they were and the multi-tap can go on.
        std::u16string entered = unitsOf(buffer());
        if (s_nameEntryLastKey != 0 && int32_t(entered.size()) < maxLength) entered += char16_t(s_nameEntryLastKey);
        if (int32_t(entered.size()) >= MIN_ENTRY) {
            G::s_nameEntryDone = true;
            result = newStringFromUnits(entered);
            // Both fields share one buffer. A name is cleared from it so the code field starts
            // empty; a code stays, so one that the page does not accept can be completed or
            // corrected.
            setBuffer(mode == 0 ? std::u16string() : entered);
            s_nameEntryLastKey = 0;
        }
    } else if (key >= Key::NUM0 && key <= Key::NUM9) {
        digitKey(key - Key::NUM0, mode, maxLength);
    } else if (key == Key::STAR) {
        result = deleteKey();
    } else {
        // Typed characters are looked at only in a frame without a confirm, a digit key or a star,
        // so one press is not entered twice.
        result = typedKey(mode, maxLength);
    }
    G::clearPointerRelease();  // the field owns the page's taps

    // The page stands on black: the menu background's crest hangs where the
    // title is drawn.
    g->setColor(0);
    G::fillRect(g, 0, 0, g->getClipWidth(), g->getClipHeight());
    G::s_nameEntryDone = false;
    say(kGold, title, UILEADERBOARD::s_entryTextX, UILEADERBOARD::s_entryLine1Y, kCentre);
    say(kGold, label, UILEADERBOARD::s_entryTextX, UILEADERBOARD::s_entryLine2Y, kCentre);
    // The committed text, the pending letter, and the cursor while it blinks.
    std::u16string shown = unitsOf(buffer());
    // Taken before the pending letter is added, so it tells whether the committed text leaves a
    // place for that letter.
    const bool room = int32_t(shown.size()) < maxLength;
    if (s_nameEntryLastKey != 0 && room) shown += char16_t(s_nameEntryLastKey);
    const bool idle = now() - s_nameEntryKeyTime > kIdleMs;
    bool cursor;
    // In the code field the cursor blinks while there is room. In the name field it waits until a
    // pending letter has been idle for kIdleMs, the moment from which the same key starts a new
    // letter. With no letter pending it is shown only in an empty field.
    if ((mode == 1 || s_nameEntryLastKey != 0) && room) cursor = blink() && (mode == 1 || idle);
    else cursor = shown.empty() && blink() && idle;
    // The pending letter may have filled the field: with a limit of 4, three committed letters and
    // a pending one leave no place for the cursor.
    if (cursor && int32_t(shown.size()) < maxLength) shown += unitsOf(getStringConstant(kPoolCursor));
    say(kGold, newStringFromUnits(shown), UILEADERBOARD::s_entryTextX, UILEADERBOARD::s_titleY, kCentre);
    softKeys(kOkAnim, kBackAnim);
    G::s_nameEntryKey = 0;
    return result;
}

// One page with two fields, chosen by the client's player name: empty asks for the name, otherwise
// for the code. Storing the name is therefore the step from one to the other, seen at the next
// paint. Once both are stored the login choice opens.
void OnlineScreen::paintNameEntry() {
    Netlore* client = s_netlore;
    String* name = client != nullptr ? client->getPlayerName() : nullptr;
    if (!isLive(name) || name->length() == 0) {
        String* r = drawTextEntry(G::getString(kNameTitle), G::getString(kNameLabel), 0, S::LEAVE, 0, NAME_LENGTH,
                                  G::s_graphics);
        if (isLive(r) && r->length() >= 1 && r->length() <= NAME_LENGTH && client != nullptr) {
            resetEntry();
            client->setPlayerName(r);
        }
    } else {
        String* r = drawTextEntry(G::getString(kCodeTitle), G::getString(kCodeLabel), 1, S::LEAVE, 0, CODE_LENGTH,
                                  G::s_graphics);
        // A code of another length is not taken. Its digits are still in the buffer, so the player
        // can go on from there.
        if (isLive(r) && r->length() == CODE_LENGTH && client != nullptr) {
            resetEntry();
            client->setPlayerCode(r);
            openOnlineChoice(S::LOGIN, S::LEAVE);
        }
    }
    // The state is read again because a cancel or a completed code may have left the page above.
    // The keyboard comes after the field, whose black fill would cover it.
    if (G::s_onlineState == S::NAME_ENTRY) G::paintTouchKeyboard(UIINGAME::s_nameKeyboardY);
}

// The variant that asks for a name and no code. As soon as the name is stored the login choice
// opens. The field is not run while the client already has a name, but the keyboard is still drawn
// in this state.
void OnlineScreen::paintNameEntryName() {
    Netlore* client = s_netlore;
    String* name = client != nullptr ? client->getPlayerName() : nullptr;
    if (!isLive(name) || name->length() == 0) {
        String* r = drawTextEntry(G::getString(kProposedTitle), G::getString(kNameLabel), 0, S::LEAVE, 0,
                                  NAME_LENGTH, G::s_graphics);
        // No upper limit is tested here because the text entry already keeps the result within
        // NAME_LENGTH.
        if (isLive(r) && r->length() > 0 && client != nullptr) {
            resetEntry();
            client->setPlayerName(r);
            openOnlineChoice(S::LOGIN, S::LEAVE);
        }
    }
    if (G::s_onlineState == S::NAME_ENTRY_NAME) G::paintTouchKeyboard(UIINGAME::s_nameKeyboardY);
}

void OnlineScreen::handleNameEntryKeys() {
    Netlore* client = s_netlore;
    String* name = client != nullptr ? client->getPlayerName() : nullptr;
    // The same test as in paintNameEntry, so that the keyboard types into the field on show.
    const bool nameField = !isLive(name) || name->length() == 0;
    const int32_t maxLength = nameField ? NAME_LENGTH : CODE_LENGTH;
    const int32_t k = G::getKeyboardKeyAtPointer(UIINGAME::s_nameKeyboardY);
    if (k == -1) return;
    G::clearPointerRelease();  // one tap, one letter
    // A code cannot begin with 0 or 1, the rule digitKey keeps for the key pad. The tap has been
    // used up by then, so a refused key does not reach anything else.
    if (!nameField && bufferLength() == 0 && s_nameEntryLastKey == 0 && (k == '0' || k == '1')) return;
    // 58 is the character after "9", so the digits pass and the letters, which lie above it, do
    // not.
    if (!nameField && k >= 58) return;  // the keyboard's letters are for the name
    // A multi-tap letter still pending stands before this one. If committing it fills the field,
    // the append below does nothing.
    commitPending(maxLength);
    append(k, maxLength);
    s_nameEntryKeyTime = now();
}

// ---- the pages -----------------------------------------------------------------------

void OnlineScreen::paintOnlineState1() {
    // This state draws nothing: it chooses the next state and prepares the text boxes that later
    // pages paint. Coming from the prompt the player has already been asked, so the login starts
    // directly; otherwise the choice between login and leaving is put first.
    if (G::s_onlineFromPrompt) setOnlineState(S::LOGIN);
    else openOnlineChoice(S::LOGIN, S::LEAVE);
    // Boxes from an earlier visit are given back before new ones are allocated, since the two
    // fields below are overwritten.
    freeTextBoxes();
    s_onlineTextBox = G::allocTextBox();
    // This box holds the transport failure text for paintOnlineState40; the second holds the
    // question for paintOnlineChoice. Both pages depend on this state having run before them.
    G::setTextBox(s_onlineTextBox, kTransportFailureText, G::s_screenWidth / 2, UILEADERBOARD::s_titleY,
                  UILEADERBOARD::s_messageWidth, G::s_screenHeight, kSmall, kHCentre);
    s_onlineTextBox2 = G::allocTextBox();
    G::setTextBox(s_onlineTextBox2, kQuestionText, UILEADERBOARD::s_messageX, UILEADERBOARD::s_messageY,
                  UILEADERBOARD::s_messageWidth, G::s_screenHeight, kSmall, kHCentre);
}

void OnlineScreen::paintOnlineMenu() {
    sayText(kGold, kMenuTitle, UILEADERBOARD::s_listX, kMenuTitleY, kCentreTop);
    // Here the y passed is the top of the first row, as the last argument says; paintOnlineChoice
    // passes the middle of its first row.
    paintRows(G::s_onlineMenuItems, G::s_onlineMenuCount, UILEADERBOARD::s_listX, kMenuFirstRowY, true);
}

void OnlineScreen::paintOnlineChoice() {
    G::paintTextBox(s_onlineTextBox2, kGold, 0, 0, kCentre);
    paintRows(G::s_onlineChoiceItems, 2, UILEADERBOARD::s_menuX, UILEADERBOARD::s_menuY, false);
}

void OnlineScreen::paintOnlineState20() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    Netlore* client = s_netlore;
    // The greeting needs a completed login. Without one the page shows just the tap hint.
    if (client != nullptr && client->isLoggedIn()) {
        say(kGold, joined(G::getString(kLoggedIn), kPoolSpace, client->getPlayerName()), g->getClipWidth() / 2,
            UILEADERBOARD::s_titleY, kCentreTop);
    }
    if (blink()) sayText(kLight, kTapHint, G::s_screenWidth / 2, G::s_screenHeight - kHintRise, kCentre);
}

void OnlineScreen::paintOnlineState21() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    // An outcome outside 0 to 2 is shown as outcome 1, which also keeps the index inside
    // kOutcomeTexts.
    const int32_t outcome = s_submitOutcome >= 0 && s_submitOutcome <= 2 ? s_submitOutcome : 1;
    sayText(kGold, kOutcomeTexts[outcome], G::s_screenWidth / 2, UILEADERBOARD::s_titleY, kCentre);
    if (blink()) sayText(kLight, kTapHint, g->getClipWidth() / 2, G::s_screenHeight - kHintRise, kCentre);
}

void OnlineScreen::paintOnlineState22() {
    sayText(kGold, kWaitText, G::s_graphics->getClipWidth() / 2, UILEADERBOARD::s_titleY, kCentreTop);
    softKeys(G::SOFT_KEY_NONE, kBackAnim);
}

void OnlineScreen::paintOnlineState40() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    g->setColor(0);
    G::fillRect(g, 0, 0, g->getClipWidth(), g->getClipHeight());
    G::paintTextBox(s_onlineTextBox, kGold, 0, 0, kCentre);
    softKeys(kOkAnim, kRetryAnim);
}

void OnlineScreen::paintOnlineState41() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    g->setColor(0);
    G::fillRect(g, 0, 0, g->getClipWidth(), g->getClipHeight());
    // The number shown is the client's status. With no client at all it is STATUS_FAILED, -2, the
    // same as for a failed request.
    const int32_t code = s_netlore != nullptr ? s_netlore->getStatus() : Netlore::STATUS_FAILED;
    String* label = joined(G::getString(kErrorText), kPoolColon, getStringConstant(kPoolSpace));
    say(kGold, joined(label, kPoolEmpty, String::valueOf(code)), G::s_screenWidth / 2, UILEADERBOARD::s_titleY,
        kCentre);
    softKeys(kOkAnim, G::SOFT_KEY_NONE);
}

void OnlineScreen::paintConnect() {
    sayText(kGold, kMenuTitle, UILEADERBOARD::s_listX, kMenuTitleY, kCentreTop);
    // Cursor 0 shows text 2156 and any other position 2157, so there are two options and one is on
    // show at a time.
    String* chosen = G::getString(kConnectTexts + (s_onlineCursor == 0 ? 0 : 1));
    const std::u16string line = unitsOf(getStringConstant(kPoolConnectBefore)) + unitsOf(chosen) +
                                unitsOf(getStringConstant(kPoolConnectAfter));
    say(kGold, newStringFromUnits(line), UILEADERBOARD::s_listX, UILEADERBOARD::s_menuY, kCentre);
    if (blink()) sayText(kLight, kTapHint, G::s_screenWidth / 2, G::s_screenHeight - kHintRise, kCentre);
}

void OnlineScreen::paintList() {
    for (int32_t i = 0; i < 10; ++i) {
        // Ten rows numbered from 1, with the texts 2143 to 2152. They are 28 apart, so they run
        // from y 120 to 120 + 28 * 9 = 372.
        String* row = joined(String::valueOf(i + 1), kPoolSpace, G::getString(kListFirstText + i));
        say(i == s_onlineCursor ? kGold : kLight, row, UILEADERBOARD::s_listX, kMenuTitleY + 28 * i, kCentreTop);
    }
}

// Paints one page of the current list: hint, headings, rows, then the board's title with its
// arrows, and last the touch zones. The title has to come before the arrows and zones, which are
// placed by its width.
void OnlineScreen::paintLeaderboardTable(javax_microedition_lcdui_Graphics* g) {
    G::setClip(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
    const bool top = G::s_onlineState == S::TOP_LIST;
    // The hint stands inside the parchment, clear of the menu background's footer.
    if (blink()) sayText(kGold, top ? kTopHint : kNearHint, g->getClipWidth() / 2, kTableHintY, kCentre);

    Netlore* client = s_netlore;
    // Without a client or a list this is -1. The row loop then does not run, which is why it can
    // use the client without a null test.
    const int32_t rows = client != nullptr ? client->getRowCount() : -1;
    const int32_t board = s_onlineBoard >= 0 && s_onlineBoard < BOARDS ? s_onlineBoard : 0;
    const Columns& c = board == 0 ? kBoard0 : kOtherBoards;
    if (board == 0) {
        sayText(kGold, kRankHeader, kHeaderX0[0], kHeaderY, kLeftMiddle);
        sayText(kGold, kTitleHeader, kHeaderX0[1], kHeaderY, kLeftMiddle);
        sayText(kGold, kScoreHeader, kHeaderX0[2], kHeaderY, kLeftMiddle);
    } else {
        sayText(kGold, kRankHeader, kHeaderX[0], kHeaderY, kLeftMiddle);
        sayText(kGold, kScoreHeader, kHeaderX[1], kHeaderY, kLeftMiddle);
    }
    // The page is cut at the end of the list: with 23 rows and 10 to a page, page 2 starts at row
    // 20 and ends before row 23.
    const int32_t first = s_onlinePage * G::s_onlineRowsPerPage;
    const int32_t last = rows < first + G::s_onlineRowsPerPage ? rows : first + G::s_onlineRowsPerPage;
    String* own = client != nullptr ? client->getPlayerName() : nullptr;
    for (int32_t i = first; i < last; ++i) {
        const int32_t y = kFirstRowY + kTableRowPitch * (i - first);
        String* name = client->getRowName(i);
        // The player's row is found by comparing names, as the rows carry no other mark. It gets
        // the gold palette and pool entry 191 in place of the name.
        const bool mine = isLive(name) && isLive(own) && name->compareTo(own) == 0;
        // The player's own row in gold: the board is dark leather, on which
        // the dark palette would not read.
        const int32_t palette = mine ? kGold : kLight;
        cell(palette, numbered(client->getRowRank(i)), c.rank, y, kRightMiddle);
        const int32_t nameWidth = (c.title >= 0 ? c.title : c.score) - c.name - kColumnGap;
        cell(palette, mine ? getStringConstant(kPoolYou) : name, c.name, y, kLeftMiddle, nameWidth);
        if (c.title >= 0) {
            IntArray* extras = client->getRowExtras(i);
            // The first extra value of a row is its title. A row without extras gets -1 and its
            // title cell stays empty.
            const int32_t title = extras != nullptr && extras->m_length > 0 ? extras->data()[0] : -1;
            ObjectArray* labels = G::s_scoreLabels;
            // A title outside the seven labels draws nothing.
            if (labels != nullptr && title >= 0 && title < TITLES && title < labels->m_length)
                cell(palette, static_cast<String*>(labels->data()[title]), c.title, y, kLeftMiddle,
                     c.score - c.title - kColumnGap);
        }
        cell(palette, String::valueOf(client->getRowScore(i)), c.score, y, kLeftMiddle);
    }

    say(kGold, G::getString(kBoardTitles[board]), UILEADERBOARD::s_tableX, kBoardTitleY, kCentre, kTitleFont);
    // Read straight after the title is drawn, because each cell that passes through fitted
    // overwrites this shared width.
    const int32_t tw = ASprite::s_textWidth;
    if (ASprite* sprite = G::spriteAt(SPRITE_PARCHMENT)) {
        // The first board has no left arrow and the last no right one. An arrow stands
        // kArrowOffset beyond the title's end, so it moves with the length of the title.
        if (board > 0)
            sprite->paintFrame(g, pressedOn(2) ? kLeftArrowPressed : kLeftArrow,
                               UILEADERBOARD::s_tableX - tw / 2 - kArrowOffset, kBoardTitleY, 0, 0, 0);
        if (board < BOARDS - 1)
            sprite->paintFrame(g, pressedOn(3) ? kRightArrowPressed : kRightArrow,
                               UILEADERBOARD::s_tableX + tw / 2 + kArrowOffset, kBoardTitleY, 0, 0, 0);
        // Page arrows appear only when there is a second page: with 10 rows to a page, 10 rows
        // give 9 / 10 = 0 and 11 give 1. The rows per page must not be zero.
        if ((rows - 1) / G::s_onlineRowsPerPage > 0) {
            sprite->paintFrame(g, kUpArrow + (pressedOn(0) ? 1 : 0), kPageArrowX, UIINGAME::s_scrollArrowsY, 0, 0, 0);
            sprite->paintFrame(g, kDownArrow + (pressedOn(1) ? 1 : 0), kPageArrowX, UIINGAME::s_scrollArrowsY, 0, 0,
                               0);
        }
    }
    // All four zones are added even where an arrow is not drawn, so the indexes given to pressedOn
    // stay the same on every board. Their places depend on the title's width, so a change of board
    // needs the dirty flag set again.
    if (G::s_zonesDirtyB) {
        const int32_t y = UIINGAME::s_scrollArrowsY;
        ObjectArray* zones = G::s_touchZonesB;
        // A reference to the shared count, so each addition is at once visible to zone and the
        // next one goes in after it.
        int32_t& n = G::s_zoneCountB;
        n = G::addTouchZone(zones, n, 2, kPageZoneX, y - kUpZoneRise, kArrowZoneWidth, kArrowZoneHeight, Key::UP);
        n = G::addTouchZone(zones, n, 2, kPageZoneX, y + kDownZoneDrop, kArrowZoneWidth, kArrowZoneHeight, Key::DOWN);
        // The zone spans 73 to 27 left of the title's end, which puts the arrow, at 50, in its
        // middle. The right zone mirrors it.
        n = G::addTouchZone(zones, n, 2, UILEADERBOARD::s_tableX - tw / 2 - kBoardZoneLeft, kBoardZoneY,
                            kArrowZoneWidth, kArrowZoneHeight, Key::LEFT);
        n = G::addTouchZone(zones, n, 2, UILEADERBOARD::s_tableX + tw / 2 + kBoardZoneRight, kBoardZoneY,
                            kArrowZoneWidth, kArrowZoneHeight, Key::RIGHT);
        G::s_zonesDirtyB = false;
    }
}

void OnlineScreen::paintLocalHighScores(javax_microedition_lcdui_Graphics*) {
    say(kGold, G::getString(kBoardTitles[0]), UILEADERBOARD::s_pageX, kBoardTitleY, kCentre, kTitleFont);
    sayText(kGold, kRankHeader, kHeaderX0[0], kHeaderY, kLeftMiddle);
    sayText(kGold, kTitleHeader, kHeaderX0[1], kHeaderY, kLeftMiddle);
    sayText(kGold, kScoreHeader, kHeaderX0[2], kHeaderY, kLeftMiddle);
    ObjectArray* table = G::s_resultsTable;
    ObjectArray* names = G::s_resultsNames;
    ObjectArray* labels = G::s_scoreLabels;
    // The headings are already drawn, so without a table the page shows them alone.
    if (table == nullptr) return;
    int32_t drawn = 0;
    for (int32_t i = 0; i < kLocalRows && i < table->m_length; ++i) {
        auto* entry = static_cast<IntArray*>(table->data()[i]);
        // An entry is a score followed by a title. A score of zero or less marks an unused place
        // and takes no line.
        if (entry == nullptr || entry->m_length < 2 || entry->data()[0] <= 0) continue;
        // The line is counted apart from the place: if places 0 and 2 are used, ranks 1 and 3
        // appear at y 117 and 147, with no gap between them.
        const int32_t y = kFirstRowY + kTableRowPitch * drawn++;
        cell(kLight, numbered(i + 1), kBoard0.rank, y, kRightMiddle);
        if (names != nullptr && i < names->m_length)
            cell(kLight, static_cast<String*>(names->data()[i]), kBoard0.name, y, kLeftMiddle,
                 kBoard0.title - kBoard0.name - kColumnGap);
        const int32_t title = entry->data()[1];
        // The title goes through the same bounds as in the online table; outside them the cell
        // stays empty and the score is still drawn.
        if (labels != nullptr && title >= 0 && title < TITLES && title < labels->m_length)
            cell(kLight, static_cast<String*>(labels->data()[title]), kBoard0.title, y, kLeftMiddle,
                 kBoard0.score - kBoard0.title - kColumnGap);
        cell(kLight, String::valueOf(entry->data()[0]), kBoard0.score, y, kLeftMiddle);
    }
}

// Paints the page of the current state. Some pages also take input or change the state while they
// paint, so the state is read once here and the dispatch keeps to that value.
void OnlineScreen::paintOnline(javax_microedition_lcdui_Graphics* g) {
    if (g == nullptr) return;
    const int32_t st = G::s_onlineState;
    const bool table = st == S::TOP_LIST || st == S::NEAR_LIST;
    // From LOGIN to REQUEST_9 a state has a request behind it, and until its step is SHOW the wait
    // text stands in for the page. The test is a range, so the numbers of the states in between
    // matter: a new state placed there gets the same treatment.
    if (st >= S::LOGIN && st <= S::REQUEST_9 && G::s_onlineSubState != Step::SHOW) {
        sayText(kGold, kWaitText, g->getClipWidth() / 2, UILEADERBOARD::s_titleY, kCentreTop);
        // While they wait, the two lists leave the soft keys unchanged; the other requests offer
        // the back key.
        if (!table) softKeys(G::SOFT_KEY_NONE, kBackAnim);
        return;
    }
    switch (st) {
        case S::START: paintOnlineState1(); break;
        case S::CONNECT: paintConnect(); break;
        case S::MENU: paintOnlineMenu(); break;
        case S::CHOICE: paintOnlineChoice(); break;
        case S::LOGIN: paintOnlineState20(); break;
        case S::SUBMIT_SCORES: paintOnlineState21(); break;
        case S::OWN_RANK: paintOnlineState22(); break;
        case S::TOP_LIST:
        case S::NEAR_LIST: paintLeaderboardTable(g); break;
        case S::REQUEST_8:
        case S::REQUEST_9:
            if (blink()) sayText(kLight, kTapHint, G::s_screenWidth / 2, G::s_screenHeight - kHintRise, kCentre);
            break;
        case S::NAME_ENTRY: paintNameEntry(); break;
        case S::NAME_ENTRY_NAME: paintNameEntryName(); break;
        case S::LIST: paintList(); break;
        case S::MESSAGE: paintOnlineState40(); break;
        case S::MESSAGE_LEAVE: paintOnlineState41(); break;
        default: break;
    }
}
