/*
 * Runs a paged help screen from the messages that handleStatusPagesScreen receives. Creation loads
 * the sprites, takes a text box and makes the pointer; updates turn input into a page change or a
 * close; painting redraws the whole screen when the slot's repaint word asks for it. The current
 * page and the pointer are static and so shared by all slots, while the text box and the repaint
 * word belong to the slot. A page change must both move the pointer and lay the text again, since
 * painting only shows what those two steps left behind.
 */
#include "game/screens/StatusPages.h"

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

StatusPagesStatics StatusPages_statics;
TV_STATIC_RUN(ClassId::cGame, StatusPages_statics, &StatusPagesStatics::s_statusPagesCursor);

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using SP = StatusPages;
using namespace screen_parts;

constexpr int32_t kCommonSlot = 53;
constexpr int32_t kHudMenuSlot = 62;
constexpr int32_t kSlots[] = {SLOT_UI, SLOT_PARCHMENT, kCommonSlot, kHudMenuSlot};
constexpr int32_t kSpriteBatches = 4;  // the loads end within this many batches
constexpr int32_t kPanelFrame = 1;     // interface sprite: the status panel's picture
constexpr int32_t kWindowFrame = 9;    // the travel strip's backdrop
constexpr int32_t kFringeFrame = 10;
constexpr int32_t kBarFrame = 14;      // the pace bar's picture
constexpr int32_t kGroundFrame = 293;
constexpr int32_t kHeatherFrame = 124; // common sprite
constexpr int32_t kPartyFrame = 0;
constexpr int32_t kHudMenuFrame = 20;  // HUD menu bank
constexpr int32_t kBarRise = 40;
constexpr int32_t kLastPage = SP::PAGES - 1;
constexpr int32_t kPreviousId = 3;
constexpr int32_t kNextId = 4;
constexpr int32_t kZoneSize = 88;
constexpr int32_t kPreviousX = 44;
constexpr int32_t kNextArrow = 339;    // + 1 while the pointer is on its zone
constexpr int32_t kPreviousArrow = 341;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kFont = 0;
constexpr int32_t kColourBlack = 0x000000;

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

void layPage(int32_t slot) {
    // Page texts have consecutive ids, so page 3 shows text 2226 + 3 = 2229.
    G::setTextBox(screen(slot, Screen::widget), SP::TEXT_FIRST_PAGE + SP::s_statusPage, G::s_screenWidth / 2,
                  G::s_screenHeight / 2, SP::TEXT_WIDTH, -1, kFont, 0);
}

void placePointer() {
    TNLibPlayer* p = SP::s_statusPagesCursor;
    if (p == nullptr) return;
    const SP::Spot spot = SP::pointerSpot(SP::s_statusPage);
    // Only the position changes, so the pointer's animation runs on across a page turn.
    p->x = spot.x;
    p->y = spot.y;
}

void loadSprites() {
    for (int32_t s : kSlots) G::requestSprite(s, G::SPRITE_REQ_LOAD, 0, 1);
    // Requests are worked off here, before the first paint, until s_spriteLoading is -1. The limit
    // keeps a load that never ends from hanging the game.
    for (int32_t batch = 0; batch < kSpriteBatches; ++batch) {
        G::processSpriteRequests();
        if (G::s_spriteLoading == -1) return;
    }
    DebugPrintf("cGame.handleStatusPagesScreen: the sprite loads do not end; the pages show what is loaded");
}

void create(int32_t slot) {
    loadSprites();
    SP::s_statusPage = 0;
    screen(slot, Screen::widget) = G::allocTextBox();
    // A negative widget marks a screen without a text box. The close is posted, and update ignores
    // input for such a slot in the meantime. No pointer is made on this path.
    if (screen(slot, Screen::widget) < 0) {
        DebugPrintf("cGame.handleStatusPagesScreen: no free text box; the status pages close");
        G::postMessage(MessageCode::CLOSE, slot, 0);
        return;
    }
    layPage(slot);
    SP::s_statusPagesCursor = newObject<TNLibPlayer>();
    if (SP::s_statusPagesCursor != nullptr) {
        const SP::Spot spot = SP::pointerSpot(0);
        G::setPlayer(SP::s_statusPagesCursor, G::SPRITE_UI, SP::POINTER_ANIM, spot.x, spot.y);
    }
}

void update(int32_t msg, int32_t slot) {
    // Input meant for another screen, or arriving without a text box, changes nothing and asks for
    // no repaint.
    if (!G::isInputFor(msg) || screen(slot, Screen::widget) < 0) return;
    int32_t step = 0;
    // Forward is tested first, so it wins if both directions arrive in one update.
    if (G::s_zoneId == kNextId || G::isKeyReleased(Key::RIGHT))
        step = 1;
    else if (G::s_zoneId == kPreviousId || G::isKeyReleased(Key::LEFT))
        step = -1;
    if (step != 0) {
        const int32_t page = SP::s_statusPage + step;
        // Pages do not wrap: a step forward from page 9 gives 10 and is held at 9, a step back
        // from 0 stays at 0.
        SP::s_statusPage = page < 0 ? 0 : page > kLastPage ? kLastPage : page;
        placePointer();
        layPage(slot);
    } else if (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT)) {
        G::postMessage(MessageCode::CLOSE, slot, 0);
    }
    G::clearPointerRelease();
    // Asked for on each accepted update, not just on a page turn. Paint clears the word and is
    // also where the pointer's animation advances, so without this the pointer would freeze and
    // the arrows would not show a press.
    screen(slot, Screen::repaint) = G::REPAINT_ALL;
}

// The status panel's picture with the travel strip in its window.
void paintPicture(javax_microedition_lcdui_Graphics* g) {
    const int32_t width = G::s_screenWidth, height = G::s_screenHeight;
    const int32_t top = height - UIINGAME::s_groundY;
    ASprite* ui = G::spriteAt(G::SPRITE_UI);
    // Without the interface sprite both sizes are 0, which leaves the clip below with no area.
    const int32_t w9 = ui != nullptr ? ui->getFrameWidth(kWindowFrame) : 0;
    const int32_t h9 = ui != nullptr ? ui->getFrameHeight(kWindowFrame) : 0;
    g->setColor(kColourBlack);
    G::fillRect(g, 0, 0, width, height);
    paintFrame(SLOT_UI, kPanelFrame, 0, 0);
    paintFrame(SLOT_UI, kWindowFrame, width / 2, top + h9 / 2);
    // Keeps the strip inside the window; the ground tiles run across the full screen width and
    // would otherwise spill over the panel.
    G::setClip(g, (width - w9) / 2, top, w9, h9);
    paintFrame(kCommonSlot, kHeatherFrame, width / 2, top);
    const int32_t tile = ui != nullptr ? ui->getFrameWidth(kGroundFrame) : 0;
    // A tile width of 0 would never advance x, hence the test before the loop runs.
    for (int32_t x = 0; tile > 0 && x < width; x += tile) paintFrame(SLOT_UI, kGroundFrame, x, top + h9 / 2);
    paintFrame(kCommonSlot, kPartyFrame, width / 2, top + h9 / 2);
    // The clip is still set, so this second pass touches only the window's area and puts the
    // panel's opaque parts over the strip.
    paintFrame(SLOT_UI, kPanelFrame, 0, 0);
    // Back to the full screen, or the text, arrows and soft keys painted later would be cut to the
    // window.
    G::setClip(g, 0, 0, width, height);
}

void paint(int32_t msg, int32_t slot) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (screen(slot, Screen::repaint) != G::REPAINT_ALL || g == nullptr) return;
    const int32_t width = G::s_screenWidth, middle = G::s_screenHeight / 2;
    paintPicture(g);
    // The last page shows the HUD menu in place of the fringe and the pace bar; pointerSpot puts
    // the pointer at the same s_statusBottomY there.
    if (SP::s_statusPage == kLastPage) {
        paintFrame(kHudMenuSlot, kHudMenuFrame, width / 2, UIINGAME::s_statusBottomY);
    } else {
        paintFrame(SLOT_UI, kFringeFrame, width / 2, UIINGAME::s_groundY);
        paintFrame(SLOT_UI, kBarFrame, width / 2, UIINGAME::s_groundY - kBarRise);
    }
    if (TNLibPlayer* p = SP::s_statusPagesCursor) {
        // Time passes for the pointer only in frames that are really painted.
        p->update(G::s_frameTime);
        p->render();
    }
    G::paintTextBox(screen(slot, Screen::widget), 0, 0, 0, CENTRED);
    // zonePressedB takes a position in the list, not a zone id: 0 is the previous arrow and 1 the
    // next, which relies on the order in which the zones are added below.
    if (SP::s_statusPage > 0)
        paintFrame(SLOT_UI, kPreviousArrow + (zonePressedB(0) ? 1 : 0), kPreviousX, middle);
    if (SP::s_statusPage < kLastPage)
        paintFrame(SLOT_UI, kNextArrow + (zonePressedB(1) ? 1 : 0), UIGAME::s_closeButtonX, middle);
    // Both zones stay on every page, drawn arrow or not.
    if (G::s_zonesDirtyB && G::isInputFor(msg)) {
        // Added only when the list is marked dirty, so repeated paints do not pile up zones. This
        // one spans x 0 to 88 and so centres on the arrow at 44.
        G::s_zoneCountB = G::addTouchZone(G::s_touchZonesB, G::s_zoneCountB, 2, 0, middle - kZoneSize / 2, kZoneSize,
                                          kZoneSize, kPreviousId);
        G::s_zoneCountB = G::addTouchZone(G::s_touchZonesB, G::s_zoneCountB, 2, UIGAME::s_closeButtonX - kZoneSize / 2,
                                          middle - kZoneSize / 2, kZoneSize, kZoneSize, kNextId);
        G::s_zonesDirtyB = false;
    }
    G::drawSoftKeys(0);
    screen(slot, Screen::repaint) = 0;
}

}  // namespace

// Pages 8 and 9 share the default spot, as does any number out of range. Some spots follow the
// layout values, so they are worked out on each call.
StatusPages::Spot StatusPages::pointerSpot(int32_t page) {
    const int32_t middle = G::s_screenWidth / 2;
    switch (page) {
        case 0: return {100, 44};
        case 1: return {475, 44};
        case 2: return {80, 160};
        case 3: return {UIINGAME::s_rightEdgeX - 40, 140};
        case 4: return {120, 92};
        case 5: return {450, 92};
        case 6: return {UIINGAME::s_statusPlayerX, 120};
        case 7: return {middle, 50};
        default: return {middle, UIINGAME::s_statusBottomY};
    }
}

void StatusPages::handleStatusPagesScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE:
            create(slot);
            break;
        case MessageCode::ACTIVATE:
            G::setSoftKeys(G::SOFT_KEY_NONE, kBackAnim);
            // Whatever covered the screen may have drawn over it, so coming to the front forces a
            // full paint.
            screen(slot, Screen::repaint) = G::REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paint(msg, slot);
            break;
        case MessageCode::DESTROY:
            // Gives back the box taken on creation; the pointer's static reference is then
            // dropped, and placePointer and paint both accept a null one.
            G::freeTextBox(screen(slot, Screen::widget));
            s_statusPagesCursor = nullptr;
            break;
        default:
            break;
    }
}
