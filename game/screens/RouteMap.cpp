/*
 * Runs the journal's map page in two modes told apart by picking(): browsing, where the view is
 * panned, snaps to a marker and can open a detail panel, and picking, where a list menu chooses a
 * place. createJournalMapPlayers builds the players, marker table and strip tops, setUpMode fills
 * the screen's widget2 word, and releaseMapPage drops it all. Update and paint share the view
 * position and cursor kept in RouteMapMarkers. Paint lays the touch zones while s_zonesDirtyB is
 * set, so a change that moves them must set that flag.
 */
#include "game/screens/RouteMap.h"

#include <algorithm>
#include <cstdlib>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/Journal.h"
#include "game/screens/RouteMapMarkers.h"
#include "game/screens/ScreenParts.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using W = cGame::MenuWidget;
using M = RouteMapMarkers;
using RM = RouteMap;
using namespace screen_parts;

// Sub-states of the page.
constexpr int32_t kDetail = 1;
constexpr int32_t kBrowsing = 2;

// The name below the map, the detail over the map's middle.
constexpr int32_t kNameX = 240, kNameY = 428, kPickNameY = 398, kNameWidth = 200;
constexpr int32_t kDetailX = 330, kDetailWidth = 280, kDetailHeight = 190;
constexpr int32_t kTextFont = 0;
constexpr int32_t kNameLayout = 1;  // the layout's palette word, as the page has always passed it

// The list of map mode 1 and its arrows and button.
constexpr int32_t kListY = 140;
constexpr int32_t kListRows = 10;
constexpr int32_t kArrowX = 240, kArrowUpY = 382, kArrowDownY = 414;
// Each zone is centred on its control's point: 217 + 46 / 2 = 240 and 361 + 42 / 2 = 382 for the
// up arrow, 546 + 88 / 2 = 590 and 256 + 88 / 2 = 300 for the select button. A control and its
// zone have to be moved together.
constexpr int32_t kArrowZoneX = 217, kArrowUpZoneY = 361, kArrowDownZoneY = 393;
constexpr int32_t kArrowZoneW = 46, kArrowZoneH = 42;
constexpr int32_t kButtonX = 590, kButtonY = 300;
constexpr int32_t kSelectZoneX = 546, kSelectZoneY = 256, kSelectZoneSize = 88;
constexpr int32_t kDetailZoneX = 550, kDetailZoneY = 260, kDetailZoneSize = 80;

// Frames.
constexpr int32_t kArrowUpFrame = 4, kArrowDownFrame = 5;          // sprite 39; pressed 39 and 40
constexpr int32_t kArrowUpPressed = 39, kArrowDownPressed = 40;
constexpr int32_t kDetailPanelFrame = 21;
constexpr int32_t kStepsIconFrame = 31, kStepFrame = 32;
constexpr int32_t kDetailButton = 382, kSelectButton = 384;       // interface sprite; + 1 pressed
constexpr int32_t kDistancePlate = 224, kStepsPlate = 240;
constexpr int32_t kCompassFrame = 2;                               // sprite 53
constexpr int32_t kCompassX = 403;
constexpr int32_t kPlateY = 410, kStepsY = 360, kStepsIconDx = 6, kStepRowY = 363, kStepPitch = 24;
constexpr int32_t kDistanceY = 430;
constexpr int32_t kLegWidth = 3;
constexpr int32_t kListFrameX = 316;

// Legs: the side locations drawn only once reached, and their colours.
constexpr int32_t kSideLocations[] = {13, 23, 28, 30, 38, 41};
constexpr int32_t kSideColour = 0xBC8F8F, kReachedColour = 0x00FF00, kAheadColour = 0xFF0000;
constexpr int32_t kLinkedLocation = 22, kLinkingLocation = 26;  // 22 counts as reached once 26 is

constexpr int64_t kBlinkBit = 0x200;
constexpr int32_t kFireZone = 5;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }
bool picking() { return Journal::s_journalMapMode == Journal::MODE_PICK; }
// The extra y of the map while picking. The panel and the legs both add it, and have to, or the
// routes would no longer lie on the map.
int32_t drop() { return picking() ? M::PICK_MODE_DROP : 0; }
int32_t currentLocation() { return word(GS::CURRENT_LOCATION); }

// A missing table or a location out of range counts as not visited; only the value 1 means
// visited.
bool visited(int32_t location) {
    ByteArray* v = G::s_visited;
    return filled(v) && location >= 0 && location < v->m_length && v->data()[location] == 1;
}

TNLibPlayer* newPlayer(int32_t slot, int32_t anim) {
    // The result may be null; the drawing code tests for that and goes on without the marker.
    TNLibPlayer* p = newObject<TNLibPlayer>();
    if (p != nullptr) G::setPlayer(p, slot, anim, 0, 0);
    return p;
}

ObjectArray* newPlayers(int32_t n, int32_t anim) {
    ObjectArray* a = newObjectArray(n);
    for (int32_t i = 0; a != nullptr && i < n; ++i) a->data()[i] = newPlayer(M::SLOT_MAP, anim);
    return a;
}

// Takes the pointer by reference so that the caller's static is null afterwards and drawMarkers
// finds no list. Each player is reset before its entry is cleared, as the entry is the way to
// reach it.
void emptyPlayers(ObjectArray*& players) {
    for (int32_t i = 0; filled(players) && i < players->m_length; ++i) {
        Object* o = players->data()[i];
        if (o != nullptr && o->m_classId == ClassId::TNLibPlayer) resetPlayer(static_cast<TNLibPlayer*>(o));
        players->data()[i] = nullptr;
    }
    players = nullptr;
}

// The location the list's selected item names; -1 without one.
int32_t pickedLocation(int32_t menu) {
    const int32_t* m = G::menuRecord(menu);
    if (m == nullptr) return -1;
    const ShortArray* items = G::menuList(m[W::list]);
    // The index is checked against the list, so the -1 that pick() writes when the page is closed
    // without a choice gives -1 here too.
    const int32_t s = m[W::selected];
    return items != nullptr && s >= 0 && s < items->m_length ? items->data()[s] : -1;
}

void layoutName(int32_t slot, String* name, int32_t y) {
    G::layoutTextBox(screen(slot, Screen::widget), name, kNameX, y, kNameWidth, -1, kTextFont, kNameLayout, false);
}

void layoutPickedName(int32_t slot) {
    layoutName(slot, text(M::legWord(pickedLocation(screen(slot, Screen::widget2)), M::LEG_NAME)), kPickNameY);
}

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

bool directionHeld() {
    return G::isKeyHeld(Key::LEFT) || G::isKeyHeld(Key::RIGHT) || G::isKeyHeld(Key::UP) || G::isKeyHeld(Key::DOWN);
}

bool directionReleased() {
    return G::isKeyReleased(Key::LEFT) || G::isKeyReleased(Key::RIGHT) || G::isKeyReleased(Key::UP) ||
           G::isKeyReleased(Key::DOWN);
}

// One frame of panning towards the pen (when it is down left of the
// button) or the held keys. The view x is brought into its range first, so
// that a view centred on a marker near the strip's ends reads the tops of
// pieces that are there.
void pan(bool pen) {
    // No marker is chosen while the view moves: -1 makes paint leave out the name and the button,
    // and browse() ignore fire, until a marker has been snapped to.
    M::s_mapCursor = -1;
    const int32_t limit = RM::panLimit();
    int32_t& vx = M::s_mapViewX;
    int32_t& vy = M::s_mapViewY;
    vx = std::clamp(vx, 0, limit);
    const int32_t dx = G::s_pointerX - M::WINDOW_CENTRE_X;
    const int32_t dy = G::s_pointerY - M::WINDOW_CENTRE_Y;
    if (pen) {
        // The pen moves the view along one axis per frame, the one on which it lies further from
        // the window's centre; a tie goes to x. At dx = -30, dy = 10 the view goes left by
        // PAN_STEP. Held keys can move both axes at once.
        if (std::abs(dx) >= std::abs(dy)) vx += RM::PAN_STEP * sign(dx);
    } else if (G::isKeyHeld(Key::LEFT)) {
        vx -= RM::PAN_STEP;
    } else if (G::isKeyHeld(Key::RIGHT)) {
        vx += RM::PAN_STEP;
    }
    vx = std::clamp(vx, 0, limit);

    // The strip's top depends on x, so it is read after x has its final value for this frame. The
    // allowed range of y shifts with it, and y is corrected even without vertical input.
    const int32_t top = RM::stripTop(vx);
    const int32_t bottom = top + RM::VIEW_SPAN_Y;
    // A view above the strip is set on its top edge and takes no vertical step in this frame; one
    // below the range enters neither branch and is pulled back by the clamp.
    if (vy < top) {
        vy = top;
    } else if (vy <= bottom) {
        if (pen) {
            if (std::abs(dx) < std::abs(dy)) vy += RM::PAN_STEP * sign(dy);
        } else if (G::isKeyHeld(Key::UP)) {
            vy -= RM::PAN_STEP;
        } else if (G::isKeyHeld(Key::DOWN)) {
            vy += RM::PAN_STEP;
        }
    }
    vy = std::clamp(vy, top, bottom);
    M::layoutMapMarkers();
}

// The zones of the game screen's HUD menu, given back to list B as the
// journal closes.
void restoreHudMenuZones(int32_t msg) {
    // Nothing is laid unless list B is marked dirty and the message has the input. Counting then
    // starts at 0, so these three zones replace the page's own; each is 88 square, and the arrows'
    // zones reach 44 to every side of their points.
    if (!G::s_zonesDirtyB || !G::isInputFor(msg)) return;
    constexpr int32_t kHalf = 44, kSize = 88, kFireY = 344;
    int32_t n = 0;
    n = G::addTouchZone(G::s_touchZonesB, n, 2, UIINGAME::s_leftArrowX - kHalf, UIINGAME::s_barButtonY - kHalf, kSize,
                        kSize, Key::LEFT);
    n = G::addTouchZone(G::s_touchZonesB, n, 2, UIINGAME::s_rightArrowX - kHalf, UIINGAME::s_barButtonY - kHalf, kSize,
                        kSize, Key::RIGHT);
    n = G::addTouchZone(G::s_touchZonesB, n, 2, G::s_screenWidth / 2 - kHalf, kFireY, kSize, kSize, Key::FIRE);
    G::s_zoneCountB = n;
    G::s_zonesDirtyB = false;
}

void browse(int32_t msg, int32_t slot) {
    const int32_t sub = screen(slot, Screen::subState);
    if (sub == kBrowsing) {
        const bool pen = G::s_pointerPressed && G::s_pointerX < RM::PEN_LIMIT_X;
        if (pen || directionHeld()) {
            pan(pen);
        } else if ((G::s_pointerReleased && G::s_pointerX < RM::PEN_LIMIT_X) || directionReleased()) {
            // Once the pen or a direction is released, the cursor looks for a marker again. A
            // direction still held takes the branch above, so the snap waits until panning has
            // ended.
            M::snapMapCursor();
            M::layoutMapMarkers();
            if (M::s_mapCursor != -1) layoutName(slot, M::markerText(M::s_mapCursor, 1), kNameY);
        }
    }
    // Tested ahead of fire, and it returns, so a frame that asks for both closes the page. The HUD
    // zones go back into list B only after close() has run.
    if (Journal::closeAsked()) {
        Journal::close(msg);
        restoreHudMenuZones(msg);
        return;
    }
    const bool fire = G::s_zoneId == kFireZone || G::isKeyReleased(Key::FIRE);
    if (M::s_mapCursor == -1 || !fire) return;
    // From browsing, fire opens the detail only near a snap point; from the detail it leads back
    // wherever the view is.
    if (M::isCursorNearSnapPoint() && sub == kBrowsing)
        G::sendMessage(MessageCode::SET_SUBSTATE, slot, kDetail);
    else if (sub == kDetail)
        G::sendMessage(MessageCode::SET_SUBSTATE, slot, kBrowsing);
    // The screen word is read again because sub still holds the state from the start of the frame.
    // The text is laid out when the word now says detail.
    if (screen(slot, Screen::subState) == kDetail)
        G::layoutTextBox(screen(slot, Screen::widget2), M::markerText(M::s_mapCursor, 2), kDetailX, UIINGAME::s_mapTextY,
                         kDetailWidth, kDetailHeight, kTextFont, 0, false);
}

void pick(int32_t msg, int32_t slot) {
    const int32_t menu = screen(slot, Screen::widget2);
    // The height of the name's box decides where the arrows and their zones lie (see
    // drawPickControls). A changed selection therefore also empties list B and marks it dirty, so
    // that paint lays the zones at their new places.
    if (G::updateMenuWidget(menu) != 0) {
        G::playSound(G::SOUND_CHANNEL_EFFECTS, Journal::LIST_SOUND, false);
        G::s_zoneCountB = G::clearTouchZones(G::s_touchZonesB, G::s_zoneCountB);
        G::s_zonesDirtyB = true;
        layoutPickedName(slot);
    }
    // Fire and close differ in what they leave behind: fire keeps the selected index as the
    // answer, while closing overwrites it with -1 first. Fire is tested first, so it wins when
    // both come in one frame.
    if (G::s_zoneId == kFireZone || G::isKeyReleased(Key::FIRE)) {
        Journal::close(msg);
    } else if (Journal::closeAsked()) {
        if (int32_t* m = G::menuRecord(menu)) m[W::selected] = -1;
        Journal::close(msg);
    }
    G::clearPointerRelease();
}

void drawLeg(int32_t i, int32_t forceVisited) {
    IntArray* row = M::mapRow(i);
    ASprite* map = G::spriteAt(M::SLOT_MAP);
    if (row == nullptr || map == nullptr || row->data()[M::POLYLINE_FRAME] == -1) return;
    const int32_t frame = row->data()[M::POLYLINE_FRAME];
    // The anchor is in map coordinates; taking off the view and adding the window's corner makes
    // it a screen position. An anchor x of 500 under a view x of 420 lies 80 right of WINDOW_X.
    const int32_t ax = RM::WINDOW_X + row->data()[M::ANCHOR_X] - M::s_mapViewX;
    const int32_t ay = RM::WINDOW_Y + row->data()[M::ANCHOR_Y] - M::s_mapViewY + drop();
    // The leg's points are the module offsets of its polyline frame, counted from the anchor.
    // Starting at 1 joins each point to the one before it: three modules give two segments, a
    // single module none.
    for (int32_t k = 1; k < map->getFrameModuleCount(frame); ++k)
        RM::drawRouteSegment(ax + map->getFModuleX(frame, k), ay + map->getFModuleY(frame, k),
                             ax + map->getFModuleX(frame, k - 1), ay + map->getFModuleY(frame, k - 1), kLegWidth, i,
                             forceVisited);
}

// The legs whose span reaches into the window (a leg runs from its first
// point to its location's anchor, to the left of it).
void drawLegs() {
    ASprite* map = G::spriteAt(M::SLOT_MAP);
    if (map == nullptr) return;
    // Runs from the last location down, so where legs cross, the one with the lower number ends on
    // top.
    for (int32_t i = M::locationCount() - 1; i >= 0; --i) {
        IntArray* row = M::mapRow(i);
        if (row == nullptr || row->data()[M::POLYLINE_FRAME] == -1) continue;
        const int32_t ax = row->data()[M::ANCHOR_X] - M::s_mapViewX;
        // Both ends are relative to the window's left edge. With the anchor at -50 and the first
        // point 120 to its right, the leg reaches to 70 and is drawn; with the first point only 40
        // to the right it ends at -10 and is skipped.
        if (ax + map->getFModuleX(row->data()[M::POLYLINE_FRAME], 0) >= 0 && ax < RM::WINDOW_W + 1) drawLeg(i, -1);
    }
}

void advanceAndRender(TNLibPlayer* p) {
    if (p == nullptr) return;
    p->update(G::s_frameTime);
    p->render();
}

void drawMarkers() {
    // Only x is tested, borders included. A marker outside is not updated either, so its animation
    // stands still until it comes back into the window.
    auto inWindow = [](TNLibPlayer* p) { return p != nullptr && p->x >= RM::WINDOW_X && p->x <= RM::WINDOW_X + RM::WINDOW_W; };
    for (ObjectArray* players : {M::s_mapLocationPlayers, M::s_mapEntryPlayers}) {
        for (int32_t i = 0; filled(players) && i < players->m_length; ++i) {
            Object* o = players->data()[i];
            auto* p = o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
            if (inWindow(p)) advanceAndRender(p);
        }
    }
    // Drawn after both lists, so it lies on top of their markers.
    if (inWindow(M::s_mapPositionPlayer)) advanceAndRender(M::s_mapPositionPlayer);
}

void drawPlaceList(int32_t slot) {
    paintFrame(RM::SLOT_LIST, 0, kListFrameX, kListY);
    RM::drawBlinkingEntries(screen(slot, Screen::widget2), 0, 0);
    for (int32_t l = M::locationCount() - 1; l >= 0; --l) {
        IntArray* row = M::mapRow(l);
        // The current location is shown even before it is marked visited. All place frames are
        // painted at the same point, so where a place appears in the list is up to its frame.
        if (row != nullptr && (visited(l) || l == currentLocation()))
            paintFrame(RM::SLOT_LIST, row->data()[M::LIST_FRAME], kListFrameX, kListY);
    }
}

int32_t textBoxHeight(int32_t box) {
    ObjectArray* boxes = G::s_textBoxes;
    // A missing box counts as height 0, which leaves the arrows in drawPickControls at their base
    // positions.
    if (!filled(boxes) || box < 0 || box >= boxes->m_length) return 0;
    auto* record = static_cast<IntArray*>(boxes->data()[box]);
    return filled(record) && record->m_length > G::TextBox::HEIGHT ? record->data()[G::TextBox::HEIGHT] : 0;
}

// The distance plate's number: what is left of the current leg, or the
// length of the picked place's leg; map mode 1 also counts the list's
// steps up to the pick.
void drawDistance(int32_t slot) {
    paintFrame(G::SPRITE_UI, kDistancePlate, UIINGAME::s_mapFrameX, kPlateY);
    int32_t n;
    if (picking()) {
        const int32_t* m = G::menuRecord(screen(slot, Screen::widget2));
        n = M::legWord(pickedLocation(screen(slot, Screen::widget2)), M::LEG_LENGTH, 0);
        paintFrame(G::SPRITE_UI, kStepsPlate, UIINGAME::s_mapIconX, kStepsY);
        paintFrame(SLOT_PARCHMENT, kStepsIconFrame, UIINGAME::s_mapIconX + kStepsIconDx, kStepRowY);
        // One mark for each list entry up to and including the selected one: index 2 draws three,
        // at 0, 24 and 48 from the label's x, and index -1 draws none.
        for (int32_t j = 0; m != nullptr && j <= m[W::selected]; ++j)
            paintFrame(SLOT_PARCHMENT, kStepFrame, UIINGAME::s_mapLabelX + kStepPitch * j, kStepRowY);
    } else {
        // The low 8 bits of LEG_DISTANCE are a fraction, dropped by the shift: with a leg of 25
        // and a distance of 2600, 2600 >> 8 is 10 and the plate shows 15.
        n = M::legWord(currentLocation(), M::LEG_LENGTH, 0) - (word(GS::LEG_DISTANCE) >> 8);
    }
    if (ASprite* f = font(0)) {
        f->setCurrentPalette(1);
        f->drawString(G::s_graphics, join(number(n), getStringConstant(RM::STR_DISTANCE_UNIT)), nullptr,
                      UIINGAME::s_mapTextX, kDistanceY, LEFT | VCENTER, true);
    }
}

void addZone(int32_t& n, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
    n = G::addTouchZone(G::s_touchZonesB, n, 2, x, y, w, h, id);
}

void drawPickControls(int32_t msg, int32_t slot) {
    // The arrows move apart by half the name's height each way, and their zones by the same
    // amount. At h = 40 the up arrow is at 382 - 20 = 362 and its zone starts at 361 - 20 = 341.
    const int32_t h = textBoxHeight(screen(slot, Screen::widget));
    paintFrame(SLOT_PARCHMENT, zonePressedB(0) ? kArrowUpPressed : kArrowUpFrame, kArrowX, kArrowUpY - h / 2);
    paintFrame(SLOT_PARCHMENT, zonePressedB(1) ? kArrowDownPressed : kArrowDownFrame, kArrowX, kArrowDownY + h / 2);
    paintFrame(G::SPRITE_UI, kSelectButton + (zonePressedB(2) ? 1 : 0), kButtonX, kButtonY);
    if (G::s_zonesDirtyB && G::isInputFor(msg)) {
        int32_t n = 0;
        // The order of the zones has to match the numbers given to zonePressedB above: 0 for up, 1
        // for down, 2 for select.
        addZone(n, kArrowZoneX, kArrowUpZoneY - h / 2, kArrowZoneW, kArrowZoneH, Key::UP);
        addZone(n, kArrowZoneX, kArrowDownZoneY + h / 2, kArrowZoneW, kArrowZoneH, Key::DOWN);
        addZone(n, kSelectZoneX, kSelectZoneY, kSelectZoneSize, kSelectZoneSize, Key::FIRE);
        G::s_zoneCountB = n;
        G::s_zonesDirtyB = false;
    }
}

}  // namespace

// ---- create and release ----------------------------------------------------------------

void RouteMap::createJournalMapPlayers() {
    M::s_mapLocationPlayers = newPlayers(M::LOCATION_PLAYERS, M::ANIM_PLACE);
    M::s_mapEntryPlayers = newPlayers(M::ENTRY_PLAYERS, M::ANIM_ENTRY);
    M::s_mapPositionPlayer = newPlayer(M::SLOT_MAP, M::ANIM_POSITION);
    const int32_t dims[] = {M::MARKER_ROWS, M::MARKER_WORDS};
    M::s_mapMarkers = static_cast<ObjectArray*>(newMultiArray("[[I", 2, dims));
    for (int32_t r = 0; r < M::MARKER_ROWS; ++r)
        if (IntArray* row = M::marker(r)) row->data()[M::KIND] = M::FREE;
    M::s_mapCursor = 0;
    M::computeAnchors();
    ShortArray* pieces = G::s_mapPanelItems;
    const int32_t count = filled(pieces) ? pieces->m_length : 0;
    // One top per panel piece in the same order, so that stripTop can go by the piece number.
    // Without the map sprite all tops are 0 and the strip is level.
    M::s_mapStripTops = newShortArray(count);
    ASprite* map = G::spriteAt(M::SLOT_MAP);
    for (int32_t k = 0; filled(M::s_mapStripTops) && k < count; ++k)
        M::s_mapStripTops->data()[k] = int16_t(map != nullptr ? map->getFrameY(pieces->data()[k]) : 0);
    if (TNLibPlayer* cursor = hudPlayer(M::CURSOR_PLAYER))
        G::setPlayer(cursor, G::SPRITE_UI, M::ANIM_CURSOR_NONE, M::WINDOW_CENTRE_X, M::WINDOW_CENTRE_Y);
}

// What widget2 holds depends on the mode: a second text box for the detail when browsing, a menu
// when picking. releaseMapPage chooses how to free it by the same test, so the map mode must not
// change in between. The result is false when widget2 ends as -1.
bool RouteMap::setUpMode(int32_t slot) {
    if (!picking()) {
        layoutName(slot, M::markerText(M::s_mapCursor, 1), kNameY);
        screen(slot, Screen::widget2) = Journal::takeTextBox();
        return screen(slot, Screen::widget2) != -1;
    }
    // On entry widget2 holds the id of the list to choose from; it has to be read before the
    // menu's slot replaces it below.
    const int32_t list = screen(slot, Screen::widget2);
    const int32_t menu = G::allocMenuWidget();
    G::createMenuWidget(menu, list, G::MenuStyle::VERTICAL, UIINGAME::s_tabListX, kListY, 0, 0, 0, CENTRED, 0, kListRows,
                        0xFFFF, 0);
    // A menu that was not made (no free slot, no such list) is not the page's.
    const int32_t* m = G::menuRecord(menu);
    screen(slot, Screen::widget2) = m != nullptr && m[W::list] == list ? menu : -1;
    if (screen(slot, Screen::widget2) == -1) {
        G::recordNoAnswer(list);
        return false;
    }
    layoutPickedName(slot);
    return true;
}

void RouteMap::releaseMapPage(int32_t slot) {
    G::freeTextBox(screen(slot, Screen::widget));
    const int32_t second = screen(slot, Screen::widget2);
    if (picking()) {
        if (second != -1) G::freeMenuWidget(second);
        // Read after the menu is freed, and used for the log lines alone. An index outside the
        // list, such as -1, is logged as no pick.
        const int32_t* last = G::s_lastMenu != nullptr ? G::s_lastMenu->data() : nullptr;
        const ShortArray* items = last != nullptr ? G::menuList(last[W::list]) : nullptr;
        const int32_t s = last != nullptr ? last[W::selected] : -1;
        if (items != nullptr && s >= 0 && s < items->m_length)
            DebugPrintf("cGame.handleJournalScreen: place %d picked from list %d", int(items->data()[s]), int(last[W::list]));
        else
            DebugPrintf("cGame.handleJournalScreen: no place picked");
    } else {
        G::freeTextBox(second);
    }
    // Players are reset and the pointers cleared as well; drawMarkers and stripTop test for that
    // and then draw nothing or give 0.
    emptyPlayers(M::s_mapLocationPlayers);
    emptyPlayers(M::s_mapEntryPlayers);
    resetPlayer(M::s_mapPositionPlayer);
    M::s_mapPositionPlayer = nullptr;
    M::s_mapStripTops = nullptr;
    M::s_mapMarkers = nullptr;
    resetPlayer(hudPlayer(M::CURSOR_PLAYER));
}

// ---- update ----------------------------------------------------------------------------

void RouteMap::updateJournalMap(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    if (picking())
        pick(msg, slot);
    else
        browse(msg, slot);
}

int32_t RouteMap::panLimit() {
    ShortArray* pieces = G::s_mapPanelItems;
    const int32_t n = filled(pieces) ? pieces->m_length : 0;
    // The largest view x still lies in the last piece but one: with 5 pieces it is 4 * PIECE_WIDTH
    // - 1, which is in piece 3, so stripTop has piece 4 to blend with. The max keeps the limit at
    // 0 for one piece or none.
    return std::max(n * PIECE_WIDTH - PIECE_WIDTH - 1, 0);
}

int32_t RouteMap::stripTop(int32_t viewX) {
    ShortArray* tops = M::s_mapStripTops;
    if (!filled(tops) || tops->m_length == 0) return 0;
    auto top = [tops](int32_t k) { return int32_t(tops->data()[std::clamp(k, 0, tops->m_length - 1)]); };
    const int32_t seg = viewX / PIECE_WIDTH, f = viewX % PIECE_WIDTH;
    // Blends between the tops of the piece at the view's left edge and the next: tops of 100 and
    // 140 give 120 half a piece in. The product is formed before the division, as f / PIECE_WIDTH
    // alone would always be 0. Beyond the last piece both tops are the same and the strip stays
    // level.
    return top(seg) + (top(seg + 1) - top(seg)) * f / PIECE_WIDTH;
}

// ---- paint -----------------------------------------------------------------------------

void RouteMap::paintJournalMap(int32_t msg) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    const int32_t slot = G::messageWord(msg, G::Message::target);
    drawText(Journal::TITLE_FONT, Journal::TITLE_PALETTE, text(picking() ? TEXT_TITLE_PICK : TEXT_TITLE_BROWSE),
             UIINGAME::s_journalX, Journal::HEADER_Y, CENTRED);
    drawMapPanel();
    drawLegs();
    // The picked place's leg is drawn a second time, over the others, with forceVisited 1 so that
    // it can show as reached before the party has been there.
    if (picking()) drawLeg(pickedLocation(screen(slot, Screen::widget2)), 1);
    drawMarkers();
    paintFrame(SLOT_FRAME, 0, WINDOW_X, WINDOW_Y);
    if (picking()) {
        drawPlaceList(slot);
    } else {
        advanceAndRender(hudPlayer(M::CURSOR_PLAYER));
    }
    // drawMapPanel narrowed the clip to the window for the map, legs and markers; from here on the
    // whole screen is open again.
    G::setClip(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
    paintFrame(M::SLOT_MAP, kCompassFrame, kCompassX, WINDOW_Y);
    drawDistance(slot);
    if (M::s_mapCursor != -1) {
        G::paintTextBox(screen(slot, Screen::widget), 0, 0, 0, CENTRED);
        if (picking())
            drawPickControls(msg, slot);
        else
            paintFrame(G::SPRITE_UI, kDetailButton + (zonePressedB(0) ? 1 : 0), kButtonX, kButtonY);
    }
    if (!picking() && screen(slot, Screen::subState) == kDetail) {
        paintFrame(SLOT_PARCHMENT, kDetailPanelFrame, G::s_screenWidth / 2, G::s_screenHeight / 2);
        G::paintTextBox(screen(slot, Screen::widget2), 0, 0, 0, LEFT | VCENTER);
    }
    // When drawPickControls has laid its own zones the flag is already clear and this is passed
    // over. In browsing, the button's zone is the only one in list B, and browse() takes its id as
    // fire.
    if (G::s_zonesDirtyB) {
        int32_t n = 0;
        addZone(n, kDetailZoneX, kDetailZoneY, kDetailZoneSize, kDetailZoneSize, kFireZone);
        G::s_zoneCountB = n;
        G::s_zonesDirtyB = false;
    }
}

void RouteMap::drawMapPanel() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    G::setClip(g, WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H);
    g->setColor(WINDOW_COLOUR);
    G::fillRect(g, WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H);
    ShortArray* pieces = G::s_mapPanelItems;
    const int32_t y = WINDOW_Y + drop() - M::s_mapViewY;
    int32_t x = WINDOW_X - M::s_mapViewX;
    // x moves on for pieces that are not painted too, so piece k keeps its place at k *
    // PIECE_WIDTH along the strip.
    for (int32_t k = 0; filled(pieces) && k < pieces->m_length; ++k, x += PIECE_WIDTH)
        if (x > -310 && x < 560) paintFrame(M::SLOT_MAP, pieces->data()[k], x, y);
}

int32_t RouteMap::legColour(int32_t location, int32_t forceVisited) {
    const bool reached = location == currentLocation() || visited(location);
    // Side locations are settled first, so forceVisited cannot bring one out: location 23, when
    // not reached, gives -1 even as the picked place, and drawRouteSegment then draws nothing.
    for (int32_t side : kSideLocations)
        if (location == side) return reached ? kSideColour : -1;
    const bool linked = location == kLinkedLocation && visited(kLinkingLocation);
    return reached || forceVisited == 1 || linked ? kReachedColour : kAheadColour;
}

void RouteMap::drawRouteSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t location,
                                int32_t forceVisited) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    const int32_t colour = legColour(location, forceVisited);
    if (g == nullptr || colour == -1) return;
    g->setColor(colour);
    // The thick line is made of width * width thin ones: width 3 gives half = 1 and offsets from
    // -1 to 1 both ways, nine lines. Both ends are shifted alike, so the lines stay parallel.
    const int32_t half = width >> 1;
    for (int32_t r = 0; r < width; ++r)
        for (int32_t c = 0; c < width; ++c) g->drawLine(x1 - half + c, y1 - half + r, x2 - half + c, y2 - half + r);
}

void RouteMap::drawBlinkingEntries(int32_t menu, int32_t dx, int32_t dy) {
    const int32_t* m = G::menuRecord(menu);
    // The entry shows while bit 0x200 of the frame clock is set, 512 units on and 512 off: at 600
    // it is drawn, at 1100 (1024 + 76) it is not.
    if (m == nullptr || (G::s_frameClock & kBlinkBit) == 0) return;
    IntArray* row = M::mapRow(pickedLocation(menu));
    if (row != nullptr) paintFrame(SLOT_LIST, row->data()[M::LIST_FRAME], m[W::x] + dx, m[W::y] + dy);
}
