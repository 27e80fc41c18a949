/*
 * Turns screen messages into a timed show. CREATE takes a text box, builds the play order and
 * starts the first text and the first cinematic, which the later messages rely on. An UPDATE that
 * has the input runs the flash sequencing, the page turning and the closing key in that order,
 * then counts the page timer down and asks for the repaint that PAINT carries out. Texts and
 * cinematics advance separately: the texts follow Screen::timer, the cinematics follow
 * cGame::s_cinematic and the FLASH_ENDED bit kept in Cinematics.
 */
#include "game/journey/CinematicShow.h"

#include "game/journey/Cinematics.h"
#include "game/journey/cObject.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

CinematicShowStatics CinematicShow_statics;
TV_STATIC_RUN(ClassId::cGame, CinematicShow_statics, &CinematicShowStatics::s_showOrder);

namespace {

using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;

constexpr int32_t kScreenClosed = 1 << ScriptFlag::SCREEN_CLOSED;
constexpr int32_t kFlashEnded = 1 << ScriptFlag::FLASH_ENDED;
constexpr int32_t kOkIconAnim = 149;
constexpr int32_t kBlack = 0;
constexpr int32_t kTextFont = 0;
constexpr int32_t kTextPalette = 0;
constexpr int32_t kTextAnchor = 3;

int32_t& word(int32_t slot, int32_t w) { return cGame::screenWord(slot, w); }

// The record of the screen's text box, or null when it has none.
int32_t* box(int32_t slot) {
    const int32_t s = word(slot, Screen::widget);
    ObjectArray* boxes = cGame::s_textBoxes;
    if (s < 0 || boxes == nullptr || s >= boxes->m_length) return nullptr;
    auto* record = static_cast<IntArray*>(boxes->data()[s]);
    return record != nullptr && record->m_length >= cGame::TEXT_BOX_WORDS ? record->data() : nullptr;
}

// The first element of a box's line table is its line count; a missing box or table counts as 0
// lines, which makes turnPage go on to the next text.
int32_t boxLines(int32_t slot) {
    const int32_t s = word(slot, Screen::widget);
    ObjectArray* lines = cGame::s_textBoxLines;
    if (s < 0 || lines == nullptr || s >= lines->m_length) return 0;
    auto* table = static_cast<ShortArray*>(lines->data()[s]);
    return table != nullptr && table->m_length > 0 ? table->data()[0] : 0;
}

// The next text into the screen's box (none without a box: the count
// still moves on, so the show reaches its last text and can be closed).
void nextText(int32_t slot) {
    const int32_t w = cGame::s_screenWidth, h = cGame::s_screenHeight;
    const int32_t s = word(slot, Screen::widget);
    if (s >= 0) {
        // The box is given the centre and size of the lower bar. The count is raised only
        // afterwards: with count 0 this sets text 2204 and leaves count 1, from which currentText
        // again gets 2204 + 1 - 1.
        cGame::setTextBox(s, CinematicShow::FIRST_TEXT + CinematicShow::s_showTextCount, w / 2,
                          h - CinematicShow::BOTTOM_BAR / 2, w, CinematicShow::BOTTOM_BAR, kTextFont, kTextPalette);
    }
    ++CinematicShow::s_showTextCount;
}

// The index moves on even when startCinematic finds no such cinematic and leaves s_cinematic at
// -1; sequence then passes to the following entry after another pair of flashes.
void startNext() {
    IntArray* order = CinematicShow::s_showOrder;
    const int32_t n = CinematicShow::s_showNext;
    if (order == nullptr || n < 0 || n >= order->m_length) return;
    Cinematics::startCinematic(order->data()[n]);
    CinematicShow::s_showNext = n + 1;
}

void create(int32_t slot) {
    // The show's own slot: another screen's box is never overwritten.
    const int32_t s = cGame::allocTextBox();
    if (s < 0) DebugPrintf("cGame.handleCinematicShow: no free text box; the show runs without its texts");
    word(slot, Screen::widget) = s;
    CinematicShow::buildOrder();
    CinematicShow::s_showNext = 0;
    CinematicShow::s_showTextCount = 0;
    word(slot, Screen::timer) = CinematicShow::PAGE_MS;
    // The order and both counters must be set before these two calls, since they read them and
    // move them on.
    nextText(slot);
    startNext();
    Cinematics::s_scriptFlags &= ~(kScreenClosed | kFlashEnded);
    // The show opens with a flash of value 0, the same phase that follows each change of cinematic
    // in sequence.
    Cinematics::s_flashTime = CinematicShow::FLASH_MS;
    Cinematics::s_flashValue = 0;
    cGame::s_softKeyLeft = cGame::SOFT_KEY_NONE;
    cGame::s_softKeyRight = cGame::SOFT_KEY_NONE;
    cGame::setSoftKeys(-1, -1);
}

// The flash out after a cinematic, then the next one under the flash in.
void sequence() {
    // Runs in two steps once no cinematic plays and the last flash has run out. The first finds
    // value 0 and starts a flash of value 1; the second, 300 ms later, sets the value back to 0,
    // starts the next cinematic and flashes again. The change therefore falls between the two
    // flashes. After entry 13 has been started the test stays false.
    if (cGame::s_cinematic == -1 && CinematicShow::s_showNext < CinematicShow::ORDER_LENGTH &&
        (Cinematics::s_scriptFlags & kFlashEnded) != 0) {
        if (Cinematics::s_flashValue == 0) {
            Cinematics::s_flashValue = 1;
        } else {
            Cinematics::s_flashValue = 0;
            // Hiding comes before the start, so the new cinematic's own commands run later and can
            // show such an entity again by clearing its flag.
            for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
                if (e->type == CinematicShow::HIDDEN_TYPE) e->flags |= cObject::Flag::HIDDEN;
            }
            startNext();
        }
        Cinematics::s_scriptFlags &= ~kFlashEnded;
        Cinematics::s_flashTime = CinematicShow::FLASH_MS;
    }
    // Counting only above 0 raises the bit once per flash. With 40 ms frames, 300 ms ends on the
    // eighth update, at -20.
    if (Cinematics::s_flashTime > 0) {
        Cinematics::s_flashTime -= cGame::s_frameTime;
        if (Cinematics::s_flashTime < 1) Cinematics::s_scriptFlags |= kFlashEnded;
    }
}

void turnPage(int32_t slot) {
    int32_t& timer = word(slot, Screen::timer);
    // A page stays until its timer has dropped below 0, and turning stops for good once the last
    // text is in the box.
    if (timer >= 0 || CinematicShow::currentText() >= CinematicShow::LAST_TEXT) return;
    int32_t* b = box(slot);
    const int32_t pageLines = b != nullptr ? b[cGame::TextBox::PAGE_LINES] : 0;
    // A box that shows no line per page has no next page to turn to.
    if (pageLines > 0 && b[cGame::TextBox::FIRST_LINE] + pageLines < boxLines(slot)) {
        b[cGame::TextBox::FIRST_LINE] += pageLines;
    } else {
        nextText(slot);
    }
    timer = CinematicShow::PAGE_MS;
}

// The key appears as soon as the last text is set, whether or not cinematics are still left to
// play.
void offerClose(int32_t slot) {
    if (CinematicShow::currentText() != CinematicShow::LAST_TEXT) return;
    cGame::setPlayer(cGame::s_softKeyLeftIcon, cGame::SPRITE_UI, kOkIconAnim, 0, 0);
    cGame::s_softKeyLeft = cGame::SOFT_KEY_ICON;
    cGame::s_softKeyRight = cGame::SOFT_KEY_NONE;
    const bool tapped = cGame::isSoftKeyTapped(1);
    if (tapped || cGame::isKeyReleased(cGame::GameKey::SOFT_LEFT)) {
        // The running cinematic is dropped before the close is posted, so it does not play on
        // under the game screen.
        Cinematics::endCinematic();
        cGame::postMessage(MessageCode::CLOSE, slot, 0);
    }
}

void update(int32_t msg, int32_t slot) {
    // Without the input the show stands still: no flash, page timer or key is handled. It only
    // repaints itself in full when the screen above it does, so that its bars are drawn again
    // beneath that screen.
    if (!cGame::isInputFor(msg)) {
        const int32_t child = word(slot, Screen::child);
        if (child >= 0 && word(child, Screen::repaint) == cGame::REPAINT_ALL)
            word(slot, Screen::repaint) = cGame::REPAINT_ALL;
        return;
    }
    sequence();
    turnPage(slot);
    offerClose(slot);
    // Counted down after turnPage, so a page set in this update already loses this frame's time.
    word(slot, Screen::timer) -= cGame::s_frameTime;
    word(slot, Screen::repaint) = cGame::REPAINT_ALL;
    cGame::clearPointerRelease();
}

void paint(int32_t slot) {
    if (word(slot, Screen::repaint) != cGame::REPAINT_ALL) return;
    javax_microedition_lcdui_Graphics* g = cGame::s_graphics;
    if (g != nullptr) {
        const int32_t w = cGame::s_screenWidth, h = cGame::s_screenHeight;
        g->setColor(kBlack);
        g->fillRect(0, 0, w, CinematicShow::TOP_BAR);
        g->fillRect(0, h - CinematicShow::BOTTOM_BAR, w, CinematicShow::BOTTOM_BAR);
        const int32_t s = word(slot, Screen::widget);
        if (s >= 0) cGame::paintTextBox(s, kTextPalette, 0, 0, kTextAnchor);
        cGame::drawSoftKeys(0);
    }
    // Cleared even when there are no graphics to draw on; the next UPDATE with the input asks
    // again.
    word(slot, Screen::repaint) = 0;
}

}  // namespace

// The twelve places are shuffled by swaps, which only move entries about, so none is lost or
// doubled. If the array cannot be made, s_showOrder is null and startNext starts nothing.
void CinematicShow::buildOrder() {
    IntArray* order = newIntArray(ORDER_LENGTH);
    s_showOrder = order;
    if (order == nullptr || order->m_data == nullptr) return;
    int32_t* o = order->data();
    for (int32_t i = 0; i < SHUFFLED; ++i) o[i] = i;
    o[SHUFFLED] = CLOSING_CINEMATIC;
    for (int32_t i = 0; i < SHUFFLED; ++i) {
        const int32_t j = cGame::getRandom(0, SHUFFLED);
        o = order->data();
        const int32_t t = o[i];
        o[i] = o[j];
        o[j] = t;
    }
}

int32_t CinematicShow::currentText() { return FIRST_TEXT + s_showTextCount - 1; }

void CinematicShow::handleCinematicShow(int32_t msg) {
    const int32_t slot = cGame::messageWord(msg, cGame::Message::target);
    switch (cGame::messageWord(msg, cGame::Message::code)) {
        case MessageCode::CREATE:
            create(slot);
            break;
        case MessageCode::ACTIVATE:
            // Keys pressed on the screen before are dropped, so they cannot close the show.
            cGame::clearKeys();
            word(slot, Screen::repaint) = cGame::REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paint(slot);
            break;
        case MessageCode::DEACTIVATE:
            cGame::clearKeys();
            break;
        case MessageCode::DESTROY: {
            const int32_t s = word(slot, Screen::widget);
            if (s >= 0) cGame::freeTextBox(s);
            Cinematics::s_scriptFlags |= kScreenClosed;
            break;
        }
        default:
            break;
    }
}
