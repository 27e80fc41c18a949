// The answer list of a choice conversation: wide row buttons with labels in
// capitals, two arrow buttons at the right, and the icon groups of the
// highlighted answer. The menu widget keeps the selection; this only draws
// it and adds its touch zones.
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Conversation.h"
#include "log/DebugPrintf.h"
#include "runtime/String.h"

namespace {

using W = cGame::MenuWidget;
using TouchZone = cGame::TouchZone;
using C = Conversation;

// Interface sprite.
constexpr int32_t kRowAnim = 163;
// The frame after each of these is its pressed look, so paintRichText adds 1 while the arrow's
// zone reads kPointerOn.
constexpr int32_t kUpFrame = 350;    // 351 pressed
constexpr int32_t kDownFrame = 352;  // 353 pressed
constexpr int32_t kIconAnim = 100;   // + icon slot

// Rows and arrows.
constexpr int32_t kRowZoneWidth = 450;
constexpr int32_t kRowZoneHalfHeight = 20;
// Used as an absolute screen x: once a drawn answer has icons, the labels no longer follow the
// widget's x or dx.
constexpr int32_t kIconLabelX = 30;
constexpr int32_t kCentred = 3;
constexpr int32_t kLeftCentred = 6;  // LEFT | VCENTER
constexpr int32_t kArrowGap = 15;
constexpr int32_t kArrowZoneHalfWidth = 23;
constexpr int32_t kArrowZoneHeight = 64;
constexpr int32_t kUpZoneTop = 72;
constexpr int32_t kDownZoneTop = 7;
constexpr int32_t kPointerOn = 2;

// Icon groups.
constexpr int32_t kGroups = 6;
constexpr int32_t kPlayersPerGroup = 3;
constexpr int32_t kGroupPitch = 70;
constexpr int32_t kGroupsCentreX = 390;

// Background and badge animations of icon states 1 to 8.
struct IconLook {
    int32_t background;
    int32_t badge;
};
// Indexed by state - 1, so the order of the entries matters: state 4 takes the fourth entry,
// background 99 with badge 113. States above 8 have no entry, and updateRichTextIcons tests for
// that before it reads the table.
constexpr IconLook kLooks[] = {{98, 110}, {98, 109}, {98, 108}, {99, 113},
                               {99, 112}, {99, 111}, {97, 106}, {97, 107}};

// Gives null for a missing list, an index outside it, an empty entry or a record shorter than
// ZONE_WORDS, so a non-null result can be indexed with the TouchZone words without another check.
IntArray* zoneAt(ObjectArray* list, int32_t n) {
    if (list == nullptr || n < 0 || n >= list->m_length) return nullptr;
    auto* z = static_cast<IntArray*>(list->data()[n]);
    return z != nullptr && z->m_length >= cGame::ZONE_WORDS ? z : nullptr;
}

// A zone that does not exist reads as state 0, so an arrow whose zone has not been added yet is
// drawn unpressed.
int32_t zoneState(ObjectArray* list, int32_t n) {
    IntArray* z = zoneAt(list, n);
    return z != nullptr ? z->data()[TouchZone::state] : 0;
}

// An answer has icons when one of its first ICON_SLOTS words is above 0; zero and negative words
// count as empty, the same test updateRichTextIcons uses to skip a slot.
bool hasIcons(int32_t answer) {
    const int32_t* c = C::choice(answer);
    if (c == nullptr) return false;
    for (int32_t k = 0; k < C::ICON_SLOTS; ++k) {
        if (c[k] > 0) return true;
    }
    return false;
}

TNLibPlayer* iconPlayer(int32_t i) {
    ObjectArray* icons = C::s_richTextIcons;
    return icons != nullptr && i >= 0 && i < icons->m_length ? static_cast<TNLibPlayer*>(icons->data()[i]) : nullptr;
}

// Makes 18 players, three in a row for each group: background, item icon, badge. Group 2, for
// example, owns players 6, 7 and 8. The list is stored only after the last player exists, so a
// failed allocation leaves s_richTextIcons null and the next paint tries again.
void createIconPlayers() {
    ObjectArray* icons = newObjectArray(kGroups * kPlayersPerGroup);
    if (icons == nullptr) {
        DebugPrintf("cGame.paintRichText: no room for the icon players; no icons shown");
        return;
    }
    for (int32_t i = 0; i < icons->m_length; ++i) {
        TNLibPlayer* p = newObject<TNLibPlayer>();
        if (p == nullptr) return;
        cGame::setPlayer(p, cGame::SPRITE_UI, 0, 0, 0);
        icons->data()[i] = p;
    }
    C::s_richTextIcons = icons;
}

// Loops forever; restarts only for a new animation or an ended one.
void showAnim(TNLibPlayer* p, int32_t anim) {
    if (p == nullptr) return;
    // The player may have been made for an earlier sprite object in this slot, so it is bound
    // again when the slot now holds another one.
    if (ASprite* ui = cGame::spriteAt(cGame::SPRITE_UI); p->sprite != ui) {
        p->setSprite(ui);
    }
    p->setAnim(anim, 0);
}

// A row button: the top screen's zone steps its blink; below another screen
// the idle or lit frame.
void drawRowButton(IntArray* zone, bool own, bool lit, int32_t x, int32_t y) {
    if (own) {
        cGame::drawBlinkIcon(zone, x, y);
    } else if (ASprite* ui = cGame::spriteAt(cGame::SPRITE_UI)) {
        ui->paintAFrame(cGame::s_graphics, kRowAnim, lit ? 1 : 0, x, y, 0, 0, 0);
    }
}

}  // namespace

// The pointer leads straight into the choice's array, with at least CHOICE_WORDS words readable
// behind it. Callers must handle null, which stands for a missing list, an index outside it or a
// record that is too short.
int32_t* Conversation::choice(int32_t answer) {
    ObjectArray* choices = cGame::s_choices;
    if (choices == nullptr || answer < 0 || answer >= choices->m_length) return nullptr;
    auto* c = static_cast<IntArray*>(choices->data()[answer]);
    return c != nullptr && c->m_length >= CHOICE_WORDS ? c->data() : nullptr;
}

void Conversation::paintRichText(int32_t menuSlot, int32_t dx, int32_t dy, bool showHighlight) {
    if (s_richTextIcons == nullptr) createIconPlayers();
    const int32_t* m = cGame::menuRecord(menuSlot);
    if (m == nullptr || m[W::itemMask] == 0) return;
    ShortArray* items = cGame::menuList(m[W::list]);
    const int32_t length = items != nullptr ? items->m_length : 0;
    const bool showAll = (m[W::flags] & cGame::MENU_SHOW_ALL) != 0;

    const int32_t x = m[W::x] + dx;
    const int32_t width = m[W::width];
    const int32_t half = width >> 1;
    const int32_t height = m[W::height];
    const int32_t itemHeight = m[W::itemHeight];
    const int32_t count = cGame::countMenuItems(menuSlot);
    // Rows drawn are limited both by what the widget holds and by the number of items
    // countMenuItems reports.
    const int32_t n = m[W::rows] < count ? m[W::rows] : count;
    // Centres the block of rows on the widget's height. With y 100, height 200, item height 40 and
    // three rows, the first row lies at 100 + 100 - 40 = 160 and the others at 200 and 240, around
    // the middle at 200.
    const int32_t y0 = m[W::y] + dy + height / 2 - itemHeight * (n - 1) / 2;
    const int32_t first = m[W::firstRow] < 0 ? 0 : m[W::firstRow];
    const bool own = cGame::isInputFor(cGame::s_currentMsg);

    // A first walk over the same rows the drawing loop will visit. One answer with icons moves the
    // labels of the whole list to the left, so this must be known before the first label is drawn.
    // Here p is a list position and r counts shown rows, since hidden items take no row.
    bool icons = false;
    for (int32_t p = first, r = 0; r < n && p < length; ++p) {
        if (!cGame::isMenuItemShown(m, p) && !showAll) continue;
        icons = icons || hasIcons(p);
        ++r;
    }

    ASprite* font = cGame::s_fonts != nullptr && cGame::s_fonts->m_length > 0
                        ? static_cast<ASprite*>(cGame::s_fonts->data()[0])
                        : nullptr;
    // The font comes from the shared font list, so its palette is put back after the rows;
    // otherwise later text in this font would keep palette 1.
    const int32_t savedPalette = font != nullptr ? font->currentPalette : 0;
    if (font != nullptr) font->setCurrentPalette(1);

    // Zones are registered only by the screen that has the input and only while its list is marked
    // dirty; otherwise the ones already there are reused.
    const bool addRows = own && cGame::s_zonesDirtyA;
    int32_t iconLine = 0;
    int32_t ry = y0;
    int32_t r = 0;
    for (int32_t p = first; r < n && p < length; ++p) {
        if (!cGame::isMenuItemShown(m, p) && !showAll) continue;
        String* label = cGame::getString(items->data()[p]);
        if (label != nullptr) label = label->toUpperCase();
        if (addRows) {
            // The zone has to be added before zoneAt looks it up below. It reaches 20 above and
            // below the row's centre line.
            cGame::s_zoneCountA =
                cGame::addTouchZoneEx(cGame::s_touchZonesA, cGame::s_zoneCountA, 1, 0, ry - kRowZoneHalfHeight,
                                      kRowZoneWidth, 2 * kRowZoneHalfHeight, -1, kRowAnim);
        }
        // Zones are matched to rows by order: the r-th shown row uses the r-th zone, whatever its
        // position in the item list.
        IntArray* zone = zoneAt(cGame::s_touchZonesA, r);
        const bool lit = showHighlight && p == m[W::selected];
        if (lit) {
            // Only an idle zone is raised to 1; a zone already in another state keeps it, so the
            // highlight does not overwrite a touch in progress.
            if (own && zone != nullptr && zone->data()[TouchZone::state] == 0) zone->data()[TouchZone::state] = 1;
            iconLine = ry;
        }
        drawRowButton(zone, own, lit, x + half, ry);
        if (font != nullptr && label != nullptr) {
            if (icons)
                font->drawString(cGame::s_graphics, label, nullptr, kIconLabelX, ry, kLeftCentred, true);
            else
                font->drawString(cGame::s_graphics, label, nullptr, x + half, ry, kCentred, true);
        }
        ry += itemHeight;
        ++r;
    }
    // The mark is cleared only after a row was really added, so a list that drew no rows registers
    // its zones on a later paint.
    if (addRows && r > 0) cGame::s_zonesDirtyA = false;
    if (font != nullptr) font->setCurrentPalette(savedPalette);

    if (icons && m[W::selected] >= 0) updateRichTextIcons(m[W::selected], 0, iconLine);

    if (count > 1) {
        const int32_t rx = m[W::x] + width + dx;
        const int32_t cy = m[W::y] + height / 2 + dy;
        if (ASprite* ui = cGame::spriteAt(cGame::SPRITE_UI)) {
            const bool upOn = own && zoneState(cGame::s_touchZonesB, 0) == kPointerOn;
            const bool downOn = own && zoneState(cGame::s_touchZonesB, 1) == kPointerOn;
            ui->paintFrame(cGame::s_graphics, upOn ? kUpFrame + 1 : kUpFrame, rx, cy - kArrowGap, 0, 0, 0);
            ui->paintFrame(cGame::s_graphics, downOn ? kDownFrame + 1 : kDownFrame, rx, cy + kArrowGap, 0, 0, 0);
        }
        // The up zone covers cy - 72 to cy - 8 and the down zone cy + 7 to cy + 71, which leaves a
        // gap of 15 between them; both are 46 wide around rx. Up is added first, because the
        // states above are read as zone 0 for up and zone 1 for down.
        if (own && cGame::s_zonesDirtyB) {
            cGame::s_zoneCountB =
                cGame::addTouchZone(cGame::s_touchZonesB, cGame::s_zoneCountB, 2, rx - kArrowZoneHalfWidth,
                                    cy - kUpZoneTop, 2 * kArrowZoneHalfWidth, kArrowZoneHeight, cGame::GameKey::UP);
            cGame::s_zoneCountB =
                cGame::addTouchZone(cGame::s_touchZonesB, cGame::s_zoneCountB, 2, rx - kArrowZoneHalfWidth,
                                    cy + kDownZoneTop, 2 * kArrowZoneHalfWidth, kArrowZoneHeight,
                                    cGame::GameKey::DOWN);
            cGame::s_zonesDirtyB = false;
        }
    }
}

// Packs the answer's positive slots into groups from the left, so empty slots leave no gap. If
// slots 0 and 2 are set, group 0 shows animation 100 and group 1 shows animation 102.
void Conversation::updateRichTextIcons(int32_t answer, int32_t /*x*/, int32_t y) {
    const int32_t* c = choice(answer);
    int32_t count = 0;
    for (int32_t k = 0; c != nullptr && k < ICON_SLOTS; ++k) {
        const int32_t state = c[k];
        if (state <= 0) continue;
        const int32_t g = count;
        showAnim(iconPlayer(kPlayersPerGroup * g + 1), kIconAnim + k);
        // A state without a look shows the item icon alone.
        const bool looked = state <= int32_t(sizeof kLooks / sizeof kLooks[0]);
        showAnim(iconPlayer(kPlayersPerGroup * g), looked ? kLooks[state - 1].background : -1);
        showAnim(iconPlayer(kPlayersPerGroup * g + 2), looked ? kLooks[state - 1].badge : -1);
        ++count;
    }
    s_richTextIconCount = count;
    // The start moves left by half a pitch for each group: one group stands at 355, two at 320 and
    // 390.
    const int32_t x0 = kGroupsCentreX - ((count * kGroupPitch) >> 1);
    for (int32_t g = 0; g < count; ++g) {
        // Players are drawn in index order, so the background comes first, the item icon over it
        // and the badge last.
        for (int32_t i = 0; i < kPlayersPerGroup; ++i) {
            TNLibPlayer* p = iconPlayer(kPlayersPerGroup * g + i);
            if (p == nullptr) continue;
            p->x = x0 + kGroupPitch * g;
            p->y = y;
            // The animations advance by the frame time here, during painting, so they move on only
            // while the answer's icons are being drawn.
            p->update(cGame::s_frameTime);
            p->render();
        }
    }
}
