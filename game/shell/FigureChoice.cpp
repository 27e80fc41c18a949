// The figure choice screen: four figures of the scene below, highlighted by
// keys or taps and presented by the journey's cinematics; a caption, the
// soft keys and fixed touch zones are all it draws.
//
// A tap stands for the figure tapped: list-A zones i and i + 4 are figure
// i whatever the choice widget's window shows, and only figures the list
// holds are taken.
#include <cstdint>
#include <initializer_list>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using W = cGame::MenuWidget;
using Key = cGame::GameKey;

constexpr int32_t kChoiceList = 71;
constexpr int32_t kSecondList = 73;
constexpr int32_t kHiddenItems[] = {8826, 8827};
constexpr int32_t kCaption = 9511;
constexpr int32_t kRows = 3;
constexpr int32_t kAllItems = 0xFFFF;
constexpr int32_t kCentred = 3;
constexpr int32_t kOkAnim = 149;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kLookWord = 13;     // game-state word 13 + figure
constexpr int32_t kListSound = 17;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kZoneKind = 2;
constexpr int32_t kConfirmId = 5;
constexpr int32_t kCancelled = -1;
constexpr int32_t kLeft = -2;

struct Rect {
    int32_t x, y, w, h;
};
// List A: the figures (0 to 3), then the places above them (4 to 7); list
// B: those places again, confirming.
constexpr Rect kFigureZones[] = {{60, 202, 106, 136}, {200, 224, 116, 110}, {347, 230, 116, 110},
                                 {480, 215, 116, 110}};
constexpr Rect kUpperZones[] = {{53, 67, 135, 63}, {196, 154, 130, 65}, {330, 95, 133, 72}, {465, 51, 134, 70}};

bool g_noCinematicsLogged = false;

int32_t& word(int32_t slot, int32_t w) { return cGame::screenWord(slot, w); }

void startCinematic(int32_t n) {
    if (cGame::s_startCinematicHook != nullptr) cGame::s_startCinematicHook(n);
    else if (!g_noCinematicsLogged) {
        g_noCinematicsLogged = true;
        DebugPrintf("cGame.handleFigureChoiceScreen: no cinematic player; figures are not presented");
    }
}

void setScreenClosed(bool on) { cGame::setScriptFlag(ScriptFlag::SCREEN_CLOSED, on); }

int32_t listLength(int32_t list) {
    ShortArray* items = cGame::menuList(list);
    return items != nullptr ? items->m_length : 0;
}

void fillSecond(int32_t slot, int32_t selected) {
    if (slot < 0) return;
    cGame::createMenuWidget(slot, kSecondList, cGame::MenuStyle::VERTICAL, 0, 0, 0, 0, 0, kCentred, selected, kRows,
                            kAllItems, 0);
    for (int32_t item : kHiddenItems) cGame::setMenuItemEnabled(slot, item, false);
}

void createChoice(int32_t slot) {
    int32_t figure = cGame::s_figureChoice;
    if (figure < 0 || figure >= cGame::FIGURE_COUNT) figure = 0;
    const int32_t choice = cGame::allocMenuWidget();
    word(slot, Screen::widget) = choice;
    if (choice < 0) {
        DebugPrintf("cGame.handleFigureChoiceScreen: no free menu; the choice closes as cancelled");
    } else {
        cGame::createMenuWidget(choice, kChoiceList, cGame::MenuStyle::HORIZONTAL, 0, 0, 0, 0, 0, kCentred, figure,
                                kRows, kAllItems, 0);
    }
    startCinematic(figure + cGame::FIGURE_CINEMATIC);
    const int32_t second = cGame::allocMenuWidget();
    word(slot, Screen::widget2) = second;
    fillSecond(second, 0);
}

// The frame's highlighting: a figure's zone under the pen, else the keys
// through the widget. True when the widget reports a change.
bool highlight(int32_t* m, int32_t choice) {
    const int32_t zone = cGame::s_zoneHitA;
    if (zone >= 0 && zone < 2 * cGame::FIGURE_COUNT) {
        const int32_t figure = zone % cGame::FIGURE_COUNT;
        if (figure >= listLength(m[W::list])) return false;
        cGame::s_menuMoved = figure != m[W::selected];
        m[W::selected] = figure;
        return true;
    }
    return cGame::updateMenuWidget(choice) != 0;
}

void updateChoice(int32_t slot) {
    const int32_t choice = word(slot, Screen::widget);
    int32_t* m = cGame::menuRecord(choice);
    if (m == nullptr) {
        // Without its widget the screen cannot hold a choice.
        cGame::postMessage(MessageCode::CLOSE, slot, 0);
        return;
    }
    if (highlight(m, choice)) {
        // Allocations below may move the record: it is looked up anew.
        m = cGame::menuRecord(choice);
        const int32_t figure = m[W::selected] % cGame::FIGURE_COUNT;
        m[W::selected] = figure;
        cGame::playSound(kEffectsChannel, kListSound, false);
        startCinematic(figure + cGame::FIGURE_CINEMATIC);
        if (figure > 0) {
            IntArray* state = cGame::s_gameState;
            const int32_t w = kLookWord + figure;
            fillSecond(word(slot, Screen::widget2), state != nullptr && w < state->m_length ? state->data()[w] : 0);
        }
        word(slot, Screen::repaint) = cGame::REPAINT_ALL;
    }
    // Both corners are tested every frame: the left key is drawn only then.
    const bool rightTapped = cGame::isSoftKeyTapped(2);
    const bool leftTapped = cGame::isSoftKeyTapped(1);
    const bool right = rightTapped || cGame::isKeyReleased(Key::SOFT_RIGHT);
    const bool left = leftTapped || cGame::isKeyReleased(Key::SOFT_LEFT);
    const bool confirm = cGame::isKeyReleased(Key::FIRE) || cGame::s_zoneId == kConfirmId;
    if (right || left || confirm) {
        m = cGame::menuRecord(choice);
        if (right) m[W::selected] = kCancelled;
        else if (left) m[W::selected] = kLeft;
        cGame::postMessage(MessageCode::CLOSE, slot, 0);
    }
    word(slot, Screen::repaint) = cGame::REPAINT_ALL;
}

void addZones(int32_t msg) {
    if (!cGame::isInputFor(msg)) return;
    if (cGame::s_zonesDirtyA) {
        int32_t n = 0;
        for (const Rect* zones : {kFigureZones, kUpperZones}) {
            for (int32_t i = 0; i < cGame::FIGURE_COUNT; ++i) {
                const Rect& r = zones[i];
                n = cGame::addTouchZone(cGame::s_touchZonesA, n, kZoneKind, r.x, r.y, r.w, r.h, -1);
            }
        }
        cGame::s_zoneCountA = n;
        cGame::s_zonesDirtyA = false;
    }
    if (cGame::s_zonesDirtyB) {
        int32_t n = 0;
        for (const Rect& r : kUpperZones)
            n = cGame::addTouchZone(cGame::s_touchZonesB, n, kZoneKind, r.x, r.y, r.w, r.h, kConfirmId);
        cGame::s_zoneCountB = n;
        cGame::s_zonesDirtyB = false;
    }
}

void paintChoice(int32_t msg, int32_t slot) {
    if (word(slot, Screen::repaint) != cGame::REPAINT_ALL) return;
    cGame::drawSoftKeys(0);
    ObjectArray* fonts = cGame::s_fonts;
    auto* font = fonts != nullptr && fonts->m_length > 0 ? static_cast<ASprite*>(fonts->data()[0]) : nullptr;
    if (font != nullptr && cGame::s_graphics != nullptr) {
        font->drawString(cGame::s_graphics, cGame::getString(kCaption), nullptr, cGame::s_screenWidth / 2,
                         UIINGAME::s_figureTextY, kCentred, true);
    }
    word(slot, Screen::repaint) = 0;
    addZones(msg);
}

void destroyChoice(int32_t slot) {
    const int32_t second = word(slot, Screen::widget2);
    if (cGame::menuRecord(second) != nullptr) cGame::freeMenuWidget(second);
    const int32_t choice = word(slot, Screen::widget);
    if (cGame::menuRecord(choice) != nullptr) {
        cGame::freeMenuWidget(choice);
    } else if (IntArray* last = cGame::s_lastMenu; last != nullptr && last->m_length >= cGame::MENU_WORDS) {
        // No widget was ever made: the answer is a cancel, not an older menu's.
        for (int32_t w = 0; w < cGame::MENU_WORDS; ++w) last->data()[w] = -1;
        last->data()[W::list] = kChoiceList;
    }
    // Only now is the answer where the waiting script reads it.
    setScreenClosed(true);
}

}  // namespace

void cGame::handleFigureChoiceScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createChoice(slot);
            break;
        case MessageCode::ACTIVATE:
            clearKeys();
            setSoftKeys(kOkAnim, kBackAnim);
            setScreenClosed(false);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            if (isInputFor(msg)) {
                updateChoice(slot);
            } else {
                const int32_t child = screenWord(slot, Screen::child);
                if (child >= 0 && screenWord(child, Screen::repaint) == REPAINT_ALL)
                    screenWord(slot, Screen::repaint) = REPAINT_ALL;
            }
            clearPointerRelease();
            break;
        case MessageCode::PAINT:
            paintChoice(msg, slot);
            break;
        case MessageCode::DEACTIVATE: {
            const int32_t* m = menuRecord(screenWord(slot, Screen::widget));
            const int32_t selected = m != nullptr ? m[W::selected] : 0;
            s_figureChoice = selected >= 0 && selected < FIGURE_COUNT ? selected : 0;
            clearKeys();
            break;
        }
        case MessageCode::DESTROY:
            destroyChoice(slot);
            break;
        default:
            break;
    }
}
