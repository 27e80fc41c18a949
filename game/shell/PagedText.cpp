// The paged text viewer: the guide's pages one at a time on a parchment
// screen, with page arrows at the sides (their list-B zones deliver ids 3
// and 4 at the release) and the page counter at the bottom. Screen.widget
// is the text box of the current page.
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;

constexpr int32_t kBackground = 0xEDDA99;
// The zones are registered with these two ids in paintScreen, and updateScreen recognises a
// released zone by the same numbers.
constexpr int32_t kPreviousId = 3;
constexpr int32_t kNextId = 4;
constexpr int32_t kZoneSize = 88;
constexpr int32_t kLeftZoneX = 20;
constexpr int32_t kLeftArrowX = 64;
// Frames come in pairs: 339 and 340 for the right arrow, 341 and 342 for the left one.
constexpr int32_t kRightArrow = 339;  // interface sprite; + 1 while the pointer is on its zone
constexpr int32_t kLeftArrow = 341;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kFont = 0;
constexpr int32_t kCentred = 3;
constexpr int32_t kCounterAnchor = 17;  // centred, top
constexpr int32_t kPoolSeparator = 182;

int32_t& word(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// Lays the text of the current page, numbered PAGED_TEXT_FIRST plus the page index, around the
// middle of the screen. It must be called after every change of s_pagedTextPage, or the counter
// would move on while the old text stays.
void layPage(int32_t slot) {
    G::setTextBox(word(slot, Screen::widget), G::PAGED_TEXT_FIRST + G::s_pagedTextPage, G::s_screenWidth / 2,
                  G::s_screenHeight / 2, UIGAME::s_pageTextWidth, G::s_screenHeight, kFont, 0);
}

// Each opening starts at the first page. The page index and the text box have to be set before
// layPage, which reads both.
void createScreen(int32_t slot) {
    G::s_pagedTextPage = 0;
    G::s_pagedTextPageCount = G::PAGED_TEXT_PAGES;
    word(slot, Screen::widget) = G::allocTextBox();
    layPage(slot);
}

void updateScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t above = word(slot, Screen::child);
        if (above >= 0 && word(above, Screen::repaint) == G::REPAINT_ALL) word(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    int32_t step = 0;
    // Forward is tested first and wins if both directions arrive in one pass. Any page step also
    // takes precedence over the back key below.
    if (G::s_zoneId == kNextId || G::isKeyReleased(Key::RIGHT)) step = 1;
    else if (G::s_zoneId == kPreviousId || G::isKeyReleased(Key::LEFT)) step = -1;
    if (step != 0) {
        const int32_t page = G::s_pagedTextPage + step;
        // Keeps the index between 0 and the count minus 1. With four pages, stepping on from index
        // 3 gives 4 and is held at 3; stepping back from 0 gives -1 and is held at 0. The limit is
        // needed because both zones also respond at the ends.
        G::s_pagedTextPage = page < 0 ? 0 : page >= G::s_pagedTextPageCount ? G::s_pagedTextPageCount - 1 : page;
        layPage(slot);
    } else if (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT)) {
        G::postMessage(MessageCode::CLOSE, slot, 0);
    }
    G::clearPointerRelease();
    // Requested on every pass with input, not just on a page turn. paintScreen draws only on a
    // full repaint, and the arrows have to follow the pointer entering or leaving their zones.
    word(slot, Screen::repaint) = G::REPAINT_ALL;
}

// The arrow's frame, the next one while the pointer is on its zone.
int32_t arrowFrame(int32_t frame, int32_t zone) {
    // The zone argument is an index into list B, not an id: 0 is the previous zone and 1 the next
    // one, in the order paintScreen adds them. Before they have been added, the plain frame is
    // used.
    ObjectArray* zones = G::s_touchZonesB;
    if (zones == nullptr || zone >= G::s_zoneCountB) return frame;
    auto* z = static_cast<IntArray*>(zones->data()[zone]);
    return z != nullptr && z->data()[G::TouchZone::state] == 2 ? frame + 1 : frame;
}

// Draws the background, arrows, page text, counter and soft keys, and registers the touch zones
// when they are due. It does nothing unless a full repaint was requested.
void paintScreen(int32_t msg, int32_t slot) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (word(slot, Screen::repaint) != G::REPAINT_ALL || g == nullptr) return;
    const int32_t width = G::s_screenWidth;
    const int32_t middle = G::s_screenHeight / 2;
    g->setColor(kBackground);
    G::fillRect(g, 0, 0, width, G::s_screenHeight);
    if (ASprite* ui = G::spriteAt(G::SPRITE_UI)) {
        // The first page has no left arrow and the last no right arrow; a single page would have
        // neither.
        if (G::s_pagedTextPage != 0) ui->paintFrame(g, arrowFrame(kLeftArrow, 0), kLeftArrowX, middle, 0, 0, 0);
        if (G::s_pagedTextPage != G::s_pagedTextPageCount - 1)
            ui->paintFrame(g, arrowFrame(kRightArrow, 1), UIGAME::s_pageArrowX, middle, 0, 0, 0);
    }
    // Both zones stay on every page, drawn arrow or not.
    if (G::s_zonesDirtyB && G::isInputFor(msg)) {
        // The zone is 88 wide from x 20, so its centre is 20 + 44 = 64, the arrow's x. Changing
        // the size or either position means adjusting the others. The previous zone must be added
        // first, because arrowFrame looks it up at index 0.
        G::s_zoneCountB = G::addTouchZone(G::s_touchZonesB, G::s_zoneCountB, 2, kLeftZoneX, middle - kZoneSize / 2,
                                          kZoneSize, kZoneSize, kPreviousId);
        G::s_zoneCountB = G::addTouchZone(G::s_touchZonesB, G::s_zoneCountB, 2, UIGAME::s_pageArrowX - kZoneSize / 2,
                                          middle - kZoneSize / 2, kZoneSize, kZoneSize, kNextId);
        // Without clearing the flag, every repaint would add another pair of zones.
        G::s_zonesDirtyB = false;
    }
    G::paintTextBox(word(slot, Screen::widget), 0, 0, 0, kCentred);
    // Pages are counted from 0 internally and shown from 1, so index 0 of four pages puts 1 before
    // the separator and 4 after it.
    String* counter = String::valueOf(G::s_pagedTextPage + 1)
                          ->concat(getStringConstant(kPoolSeparator))
                          ->concat(String::valueOf(G::s_pagedTextPageCount));
    ObjectArray* fonts = G::s_fonts;
    auto* font = fonts != nullptr && fonts->m_length > kFont ? static_cast<ASprite*>(fonts->data()[kFont]) : nullptr;
    if (font != nullptr) font->drawString(g, counter, nullptr, width / 2, UIGAME::s_pageCounterY, kCounterAnchor, true);
    G::drawSoftKeys(0);
    word(slot, Screen::repaint) = 0;
}

}  // namespace

// Entry point for the viewer's messages. CREATE lays the first page, UPDATE turns pages and
// requests the repaint that PAINT then carries out.
void cGame::handlePagedTextScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createScreen(slot);
            break;
        case MessageCode::ACTIVATE:
            // Only the back key is offered; there is nothing to confirm here.
            setSoftKeys(SOFT_KEY_NONE, kBackAnim);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(msg, slot);
            break;
        case MessageCode::DESTROY:
            // The text box is the one resource createScreen allocates, and it is reused for all
            // pages, so this single call releases it.
            freeTextBox(screenWord(slot, Screen::widget));
            break;
        default:
            break;
    }
}
