// Text boxes: ten slots of texts with their parameters expanded and wrapped
// for their boxes, painted a page at a time; the game's font and number
// drawing.
#include <algorithm>

#include "engine/ASprite.h"
#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "log/DebugPrintf.h"
#include "platform/shell/MIDlet.h"
#include "runtime/RuntimeCore.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using E = cGameEngine;
using engine_support::usable;

// Returns null for a missing font table, a font number out of range and an unloaded font alike, so
// callers need a single null test.
ASprite* fontAt(int32_t font) {
    if (!usable(E::s_fonts) || font < 0 || font >= E::s_fonts->m_length) return nullptr;
    return static_cast<ASprite*>(E::s_fonts->data()[font]);
}

bool slotInRange(int32_t slot) { return slot >= 0 && slot < E::TEXT_BOX_COUNT; }

// The slot tables, made when missing; false when there is no memory.
bool textBoxTables() {
    // One missing table is enough to have all three made anew, so whatever the other two held is
    // dropped with it. The second test is needed because each of the allocations can fail.
    if (usable(E::s_textBoxes) && usable(E::s_textBoxLines) && usable(E::s_textBoxTexts)) return true;
    E::initTextBoxes();
    return usable(E::s_textBoxes) && usable(E::s_textBoxLines) && usable(E::s_textBoxTexts);
}

// A non-null result has at least TEXT_BOX_WORDS words, which lets callers index it with the
// TextBox constants without a length check.
IntArray* recordOf(int32_t slot) {
    if (!slotInRange(slot) || !usable(E::s_textBoxes)) return nullptr;
    auto* record = static_cast<IntArray*>(E::s_textBoxes->data()[slot]);
    return usable(record) && record->m_length >= E::TEXT_BOX_WORDS ? record : nullptr;
}

// A slot counts as taken exactly when this returns a text; allocTextBox looks at nothing else.
String* textOf(int32_t slot) {
    if (!slotInRange(slot) || !usable(E::s_textBoxTexts)) return nullptr;
    return static_cast<String*>(E::s_textBoxTexts->data()[slot]);
}

// A String element of a table, or null.
String* stringAt(ObjectArray* table, int32_t i) {
    if (!usable(table) || i < 0 || i >= table->m_length) return nullptr;
    Object* o = table->data()[i];
    return isLive(o) && o->m_classId == ClassId::String ? static_cast<String*>(o) : nullptr;
}

// The application property of %v, from the running MIDlet.
String* versionProperty() {
    RuntimeCore* runtime = currentRuntime();
    Object* midlet = runtime != nullptr ? runtime->m_midlet : nullptr;
    if (!isLive(midlet)) return newStringFromCString("PROPERTY VALUE EMPTY");
    return static_cast<javax_microedition_midlet_MIDlet*>(midlet)->getAppProperty(
        getStringConstant(E::STR_VERSION_PROPERTY));
}

// What a parameter code stands for; null for nothing.
String* parameter(char16_t code) {
    if (code == u'v') return versionProperty();
    if (code == u'0') {
        const int32_t member = E::gameStateWord(E::GameState::SELECTED_MEMBER);
        // Members 13 to 17 map to names 0 to 4, so member 15 gives name 2. With another value
        // selected, the code expands to nothing.
        return member >= 13 && member <= 17 ? stringAt(E::s_partyNames, member - 13) : nullptr;
    }
    if (code >= u'1' && code <= u'5') return stringAt(E::s_partyNames, code - u'1');
    return nullptr;
}

}  // namespace

// ---- fonts and numbers --------------------------------------------------------

void cGameEngine::drawFontString(int32_t font, int32_t palette, String* text, int32_t x, int32_t y,
                                 int32_t anchor) {
    // Unlike paintTextBox, this leaves the palette selected on the font, so whoever draws with the
    // same font next has to set their own.
    ASprite* f = fontAt(font);
    if (f == nullptr) return;
    f->setCurrentPalette(palette);
    f->drawString(s_graphics, text, nullptr, x, y, anchor, true);
}

void cGameEngine::drawNumber(int32_t set, String* digits, int32_t x, int32_t y, int32_t anchor) {
    ASprite* sprite = spriteAt(SPRITE_DIGITS);
    if (sprite == nullptr || digits == nullptr || s_graphics == nullptr) return;
    // Frame 1 is the digit 0, and its width plus one pixel is the advance for every character,
    // which keeps columns of numbers aligned.
    const int32_t step = sprite->getFrameWidth(1) + 1;
    const int32_t n = digits->length();
    // Bit 1 centres the digits on x and bit 8 ends them there. With a step of 9 and three digits,
    // centring moves x left by 4 * 3 = 12, because the half step is rounded down first, and right
    // alignment moves it by 27.
    if (anchor & 1) x -= (step >> 1) * n;
    else if (anchor & 8) x -= step * n;
    // The advance sits in the loop header, so a character without a frame, such as a space, is
    // skipped but still leaves a gap of one step.
    for (int32_t i = 0; i < n; ++i, x += step) {
        const char16_t c = digits->m_chars[i];
        int32_t frame;
        if (c == u'X') frame = 11;
        else if (c >= u'/' && c <= u'9') frame = c - 47;  // '/' is frame 0
        else continue;
        // Each set takes 12 frames: the slash, the ten digits, then X. The digit 5 in set 1 is
        // frame 53 - 47 + 12 = 18.
        sprite->paintFrame(s_graphics, frame + 12 * set, x, y, 0, 0, 0);
    }
}

void cGameEngine::drawNumberAt(String* digits, int32_t x, int32_t y) { drawNumber(0, digits, x, y, 1); }

// ---- text boxes ---------------------------------------------------------------

void cGameEngine::initTextBoxes() {
    // Records are made up front but texts are left null, so all slots start out free.
    s_textBoxes = newObjectArray(TEXT_BOX_COUNT);
    s_textBoxLines = newObjectArray(TEXT_BOX_COUNT);
    s_textBoxTexts = newObjectArray(TEXT_BOX_COUNT);
    if (!usable(s_textBoxes)) return;
    for (int32_t slot = 0; slot < TEXT_BOX_COUNT; ++slot) s_textBoxes->data()[slot] = newIntArray(TEXT_BOX_WORDS);
}

// Only finds a slot and does not reserve it: two calls in a row return the same number. The slot
// becomes taken when layoutTextBox stores a text in it, so lay out one box before asking for the
// next. Returns -1 when all slots are taken.
int32_t cGameEngine::allocTextBox() {
    if (!textBoxTables()) return -1;
    for (int32_t slot = 0; slot < TEXT_BOX_COUNT; ++slot) {
        if (textOf(slot) == nullptr) return slot;
    }
    return -1;
}

// A slot of -1 from a failed allocTextBox is ignored. Dropping the record as well makes
// paintTextBox skip the slot.
void cGameEngine::freeTextBox(int32_t slot) {
    if (!slotInRange(slot) || !textBoxTables()) return;
    s_textBoxes->data()[slot] = nullptr;
    s_textBoxLines->data()[slot] = nullptr;
    s_textBoxTexts->data()[slot] = nullptr;
}

void cGameEngine::setTextBox(int32_t slot, int32_t textId, int32_t x, int32_t y, int32_t width, int32_t height,
                             int32_t font, int32_t palette) {
    setTextBoxEx(slot, textId, x, y, width, height, font, palette, false);
}

void cGameEngine::setTextBoxEx(int32_t slot, int32_t textId, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t font, int32_t palette, bool reveal) {
    if (!slotInRange(slot) || !textBoxTables()) return;
    // The fresh record goes into the table before the layout, and layoutTextBox reuses a usable
    // record without touching TEXT_ID, so the id stored here survives.
    IntArray* record = newIntArray(TEXT_BOX_WORDS);
    if (!usable(record)) return;
    record->data()[TextBox::TEXT_ID] = textId;
    s_textBoxes->data()[slot] = record;
    layoutTextBox(slot, getString(textId), x, y, width, height, font, palette, reveal);
}

void cGameEngine::layoutTextBox(int32_t slot, String* text, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t font, int32_t palette, bool reveal) {
    if (!slotInRange(slot) || !textBoxTables()) return;
    if (recordOf(slot) == nullptr) s_textBoxes->data()[slot] = newIntArray(TEXT_BOX_WORDS);
    IntArray* record = recordOf(slot);
    if (record == nullptr) return;
    // A missing text lays out as an empty one: null would free the slot.
    s_textBoxTexts->data()[slot] = text != nullptr ? text : getStringConstant(STR_EMPTY);
    // The old line table describes the previous text. Clearing it means that a layout cut short
    // below, by a missing font or lack of memory, paints nothing instead of cutting the new text
    // at the old line breaks.
    s_textBoxLines->data()[slot] = nullptr;
    formatText(slot);
    // formatText may have put a different String in the slot, so the length and the wrapping must
    // use this one and not the argument.
    String* expanded = textOf(slot);
    int32_t* w = record->data();
    w[TextBox::FIRST_LINE] = 0;
    w[TextBox::X] = x;
    w[TextBox::Y] = y;
    w[TextBox::WIDTH] = width;
    w[TextBox::HEIGHT] = height;
    w[TextBox::FONT] = font;
    w[TextBox::LENGTH] = expanded != nullptr ? expanded->length() : 0;
    w[TextBox::REVEALED] = reveal ? 0 : -1;
    w[TextBox::PAGE_LINES] = 0;
    ASprite* f = fontAt(font);
    if (f == nullptr) {
        DebugPrintf("cGame.layoutTextBox: slot %d names font %d, which is not loaded", int(slot), int(font));
        return;
    }
    // Boxes naming the same font share one sprite, so its palette is put back before the result is
    // even tested.
    const int32_t saved = f->currentPalette;
    f->setCurrentPalette(palette);
    ShortArray* wrapped = f->wrapText(expanded, width);
    f->setCurrentPalette(saved);
    if (wrapped == nullptr) return;
    // The first short is the line count and three more follow for each line, so 4 lines take 13
    // shorts. The slot keeps its own copy of just that length.
    const int32_t lines = wrapped->data()[0];
    ShortArray* copy = newShortArray(1 + 3 * lines);
    if (!usable(copy)) return;
    std::copy(wrapped->data(), wrapped->data() + copy->m_length, copy->data());
    s_textBoxLines->data()[slot] = copy;
    // Word pointers may have moved with the allocations.
    w = record->data();
    const int32_t pitch = f->lineHeight + f->lineSpacing;
    // A height of -1 fits the box to its text: 4 lines at a pitch of 12 give 48 and a page of 4
    // lines. A fixed height of 30 gives a page of 2, since a partial line does not count. A pitch
    // of 0 or less puts all lines on one page and avoids the division.
    if (w[TextBox::HEIGHT] == -1) w[TextBox::HEIGHT] = lines * pitch;
    w[TextBox::PAGE_LINES] = pitch > 0 ? w[TextBox::HEIGHT] / pitch : lines;
}

void cGameEngine::formatText(int32_t slot) {
    String* text = textOf(slot);
    // Only a text that begins with a percent sign is a template, and that first sign is dropped.
    // In other texts a percent sign further on is ordinary text.
    if (text == nullptr || text->length() == 0 || text->m_chars[0] != u'%') return;
    StringBuffer* out = newObject<StringBuffer>(getStringConstant(STR_EMPTY));
    if (out == nullptr) return;
    const int32_t n = text->length();
    int32_t scan = 1;
    for (;;) {
        // For "%Hi %1!" the next sign is at 4, so "Hi " is copied, the first party name follows,
        // and scan moves to 6, where the final append picks up "!".
        const int32_t at = text->indexOf(u'%', scan);
        if (at < 0) break;
        out->append(text->substring(scan, at));
        // An unknown code disappears together with its percent sign. A sign at the very end has no
        // code; clamping scan to n then makes the last substring empty instead of out of range.
        if (at + 1 < n) {
            if (String* value = parameter(text->m_chars[at + 1])) out->append(value);
        }
        scan = std::min(at + 2, n);
    }
    out->append(text->substring(scan, n));
    s_formatBuffer = out->toString();
    if (s_formatBuffer != nullptr) s_textBoxTexts->data()[slot] = s_formatBuffer;
}

void cGameEngine::paintTextBox(int32_t slot, int32_t palette, int32_t dx, int32_t dy, int32_t anchor) {
    IntArray* record = recordOf(slot);
    // A first line of -1 hides the box while keeping its slot and text.
    if (record == nullptr || record->data()[TextBox::FIRST_LINE] == -1) return;
    String* text = textOf(slot);
    auto* lines = static_cast<ShortArray*>(s_textBoxLines->data()[slot]);
    ASprite* f = fontAt(record->data()[TextBox::FONT]);
    if (text == nullptr || lines == nullptr || f == nullptr) return;
    const int32_t* w = record->data();
    const int32_t saved = f->currentPalette;
    f->setCurrentPalette(palette);
    int32_t x = w[TextBox::X] + dx, y = w[TextBox::Y] + dy;
    // The stored position is the centre of the box, and the anchor bits move it to the matching
    // edge before drawPage aligns to that edge. With X 120 and width 100, the left bit gives 70
    // and the right bit 170; bits 16 and 32 do the same for top and bottom.
    if (anchor & 4) x -= w[TextBox::WIDTH] >> 1;
    else if (anchor & 8) x += w[TextBox::WIDTH] >> 1;
    if (anchor & 16) y -= w[TextBox::HEIGHT] >> 1;
    else if (anchor & 32) y += w[TextBox::HEIGHT] >> 1;
    f->drawPage(s_graphics, text, lines, x, y, w[TextBox::FIRST_LINE], w[TextBox::PAGE_LINES], anchor,
                w[TextBox::REVEALED]);
    f->setCurrentPalette(saved);
}
