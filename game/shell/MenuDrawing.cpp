// Painting a menu widget: the panel, one button per visible row with its
// label, the disabled ornaments, the scroll arrows and the promotion badge;
// and the touch zones of the rows and arrows while the lists need them.
//
// The zone lists belong to the top screen. A menu painted for a screen that
// is not on top neither adds zones nor reads or marks the top screen's: its
// buttons are drawn idle (the selected row highlighted).
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using W = cGame::MenuWidget;
using TouchZone = cGame::TouchZone;

// Interface sprite: frames and animations.
constexpr int32_t kPanelFrame = 124;
constexpr int32_t kOrnamentFrame = 290;
constexpr int32_t kRowAnim = 158;
constexpr int32_t kUpAnim = 159;
constexpr int32_t kDownAnim = 160;

// Row and arrow zones.
constexpr int32_t kRowHalfWidth = 140;
constexpr int32_t kRowHalfHeight = 24;
constexpr int32_t kArrowWidth = 46;
constexpr int32_t kArrowHeight = 42;
constexpr int32_t kOrnamentGap = 30;
constexpr int32_t kBadgeGap = 3;
constexpr int32_t kBadgeAnchor = 6;  // VCENTER | LEFT

// Labels: the sound and vibration items show their state after a separator.
constexpr int32_t kTextPromotion = 2062;
constexpr int32_t kTextSoundItem = 2065;
constexpr int32_t kTextSound = 2119;
constexpr int32_t kTextVibration = 2120;
constexpr int32_t kTextOn = 2122;
constexpr int32_t kTextOff = 2123;
constexpr int32_t kPoolSeparator = 175;
constexpr int32_t kPoolNoZone = 218;
constexpr int32_t kMainList = 0;
constexpr int32_t kOptionsList = 1;
constexpr int32_t kPauseList = 4;

IntArray* zoneAt(ObjectArray* list, int32_t n) {
    if (list == nullptr || n < 0 || n >= list->m_length) return nullptr;
    auto* z = static_cast<IntArray*>(list->data()[n]);
    return z != nullptr && z->m_length >= cGame::ZONE_WORDS ? z : nullptr;
}

// a + b, with a missing text counting as empty.
String* join(String* a, String* b) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    return a->concat(b);
}

String* optionLabel(int32_t textId, int32_t bit) {
    const int32_t state = (cGame::s_options & bit) != 0 ? kTextOn : kTextOff;
    return join(join(cGame::getString(textId), getStringConstant(kPoolSeparator)), cGame::getString(state));
}

String* itemLabel(int32_t list, int32_t textId) {
    if (list == kPauseList && textId == kTextSoundItem) return optionLabel(kTextSound, cGame::OptionBit::SOUND);
    if (list == kOptionsList && textId == kTextSound) return optionLabel(kTextSound, cGame::OptionBit::SOUND);
    if (list == kOptionsList && textId == kTextVibration) return optionLabel(kTextVibration, cGame::OptionBit::VIBRATION);
    return cGame::getString(textId);
}

// A button of the top screen's list, or, for a screen below it, the idle
// (or highlighted) frame of the button's animation.
void drawButton(IntArray* zone, bool own, int32_t anim, bool highlighted, int32_t x, int32_t y) {
    if (own) {
        cGame::drawBlinkIcon(zone, x, y);
    } else if (ASprite* ui = cGame::spriteAt(cGame::SPRITE_UI)) {
        ui->paintAFrame(cGame::s_graphics, anim, highlighted ? 1 : 0, x, y, 0, 0, 0);
    }
}

}  // namespace

void cGame::drawBlinkIcon(IntArray* zone, int32_t x, int32_t y) {
    if (zone == nullptr || zone->m_length < ZONE_WORDS) {
        String* line = getStringConstant(kPoolNoZone);
        DebugPrintf("cGame.drawBlinkIcon: %s", line != nullptr ? String::toCString(line).c_str() : "no zone");
        return;
    }
    int32_t* z = zone->data();
    const int32_t link = z[TouchZone::link];
    if (link == -1) return;
    int32_t& state = z[TouchZone::state];
    int32_t frame = -1;
    switch (state) {
        case 0: frame = 0; break;
        case 1:
        case 2: frame = 1; break;
        case 3:
            frame = 0;
            state = z[TouchZone::kind] == 1 ? 4 : 7;
            break;
        case 4:
            frame = 1;
            state = 5;
            break;
        case 5:
            frame = 0;
            state = 6;
            break;
        case 6:
            frame = 1;
            state = 7;
            break;
        default: break;  // 7 and above: delivered at the next zone pass
    }
    ASprite* ui = spriteAt(SPRITE_UI);
    if (frame >= 0 && ui != nullptr) ui->paintAFrame(s_graphics, link, frame, x, y, 0, 0, 0);
}

void cGame::drawMenuWidget(int32_t slot, int32_t dx, int32_t dy, bool withPanel) {
    const int32_t* m = menuRecord(slot);
    if (m == nullptr) return;
    const bool showAll = (m[W::flags] & MENU_SHOW_ALL) != 0;
    if (m[W::itemMask] == 0 && !showAll) return;
    ShortArray* items = menuList(m[W::list]);
    const int32_t length = items != nullptr ? items->m_length : 0;

    javax_microedition_lcdui_Graphics* g = s_graphics;
    ASprite* ui = spriteAt(SPRITE_UI);
    const int32_t x = m[W::x] + dx;
    const int32_t y = m[W::y] + dy;
    const int32_t width = m[W::width];
    const int32_t height = m[W::height];
    const int32_t itemHeight = m[W::itemHeight];
    const int32_t cx = x + (width >> 1);
    const int32_t count = countMenuItems(slot);
    const int32_t n = m[W::rows] < count ? m[W::rows] : count;
    const int32_t y0 = y + height / 2 - itemHeight * (n - 1) / 2;
    const bool scrolling = m[W::rows] < count;
    // Only the top screen's menu owns the zone lists.
    const bool own = isInputFor(s_currentMsg);

    if (withPanel && ui != nullptr) ui->paintFrame(g, kPanelFrame, x + width / 2, y + height / 2, 0, 0, 0);

    if (scrolling) {
        const int32_t top = y0 - itemHeight / 2;
        if (own && s_zonesDirtyB) {
            s_zoneCountB = addTouchZoneEx(s_touchZonesB, s_zoneCountB, 0, cx - kArrowWidth / 2, top - 44, kArrowWidth,
                                          kArrowHeight, GameKey::UP, kUpAnim);
        }
        drawButton(zoneAt(s_touchZonesB, 0), own, kUpAnim, false, s_screenWidth / 2, top - 4);
    }

    ASprite* font = s_fonts != nullptr && s_fonts->m_length > 0 ? static_cast<ASprite*>(s_fonts->data()[0]) : nullptr;
    const int32_t savedPalette = font != nullptr ? font->currentPalette : 0;
    if (font != nullptr) font->setCurrentPalette(1);

    const bool addRows = own && s_zonesDirtyA;
    int32_t ry = y0;
    int32_t r = 0;
    // The rows stop at the end of the list even when fewer shown items
    // follow the first row than there are rows.
    for (int32_t p = m[W::firstRow] < 0 ? 0 : m[W::firstRow]; r < n && p < length; ++p) {
        const bool shown = isMenuItemShown(m, p);
        if (!shown && !showAll) continue;
        const int32_t textId = items->data()[p];
        String* label = itemLabel(m[W::list], textId);
        if (label != nullptr) label = label->toUpperCase();
        int32_t tw = 0;
        if (font != nullptr && label != nullptr) {
            font->measureText(label, nullptr);
            tw = ASprite::s_textWidth / 2;
        }
        if (addRows) {
            s_zoneCountA = addTouchZoneEx(s_touchZonesA, s_zoneCountA, 1, cx - kRowHalfWidth, ry - kRowHalfHeight,
                                          2 * kRowHalfWidth, 2 * kRowHalfHeight, -1, kRowAnim);
        }
        IntArray* zone = zoneAt(s_touchZonesA, r);
        if (own && p == m[W::selected] && zone != nullptr && zone->data()[TouchZone::state] < 2) {
            zone->data()[TouchZone::state] = 1;
        }
        drawButton(zone, own, kRowAnim, p == m[W::selected], cx, ry);
        if (!shown && ui != nullptr) {
            ui->paintFrame(g, kOrnamentFrame, cx - tw - kOrnamentGap, ry, 0, 0, 0);
            ui->paintFrame(g, kOrnamentFrame, cx + tw + kOrnamentGap, ry, 0, 0, 0);
        }
        if (font != nullptr && label != nullptr) {
            font->setCurrentPalette(m[W::list] == kMainList && textId == kTextPromotion ? 2 : 1);
            font->drawString(g, label, nullptr, cx, ry + 1, 3, true);
        }
        if (s_newBadgeImage != nullptr && textId == kTextPromotion) {
            Pomarq::drawNewBadge(g, s_newBadgeImage, cx + tw + kBadgeGap, ry, kBadgeAnchor);
        }
        ry += itemHeight;
        ++r;
    }
    // All rows are in; with no row drawn the list stays dirty for later.
    if (addRows && r > 0) s_zonesDirtyA = false;

    if (font != nullptr) font->setCurrentPalette(savedPalette);

    if (scrolling) {
        const int32_t top = ry - itemHeight / 2 + 4;
        if (own && s_zonesDirtyB) {
            s_zoneCountB = addTouchZoneEx(s_touchZonesB, s_zoneCountB, 0, cx - kArrowWidth / 2, top, kArrowWidth,
                                          kArrowHeight, GameKey::DOWN, kDownAnim);
            s_zonesDirtyB = false;
        }
        drawButton(zoneAt(s_touchZonesB, 1), own, kDownAnim, false, s_screenWidth / 2, top);
    }
}
