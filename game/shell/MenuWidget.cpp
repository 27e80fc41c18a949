// Menu widgets: five slots of 16-word records, the visible window, item
// masks and the per-frame key and pen input.
//
// Every walk over a list is bounded by the list's length: a list id with no
// list reads as an empty list, a window start outside the list is brought
// into it, and a key move over a list without a shown item changes nothing.
#include <cstdint>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using W = cGame::MenuWidget;

constexpr int32_t kMaskBits = 32;  // positions with a bit in the item mask

int32_t listLength(ShortArray* items) { return items != nullptr ? items->m_length : 0; }

bool showsAll(const int32_t* m) { return (m[W::flags] & cGame::MENU_SHOW_ALL) != 0; }

// p modulo n, never negative (n > 0).
int32_t wrap(int32_t p, int32_t n) { return ((p % n) + n) % n; }

}  // namespace

int32_t* cGame::menuRecord(int32_t slot) {
    ObjectArray* menus = s_menus;
    if (menus == nullptr || slot < 0 || slot >= MENU_SLOTS || slot >= menus->m_length) return nullptr;
    auto* menu = static_cast<IntArray*>(menus->data()[slot]);
    return menu != nullptr && menu->m_length >= MENU_WORDS ? menu->data() : nullptr;
}

bool cGame::isMenuItemShown(const int32_t* menu, int32_t p) {
    return p >= 0 && p < kMaskBits && ((uint32_t(menu[W::itemMask]) >> p) & 1u) != 0;
}

ShortArray* cGame::menuList(int32_t list) {
    ObjectArray* lists = s_menuItems;
    Object* items = lists != nullptr && list >= 0 && list < lists->m_length ? lists->data()[list] : nullptr;
    if (items != nullptr && items->m_classId == ClassId::ShortArray) return static_cast<ShortArray*>(items);
    const uint64_t bit = list >= 0 && list < 63 ? uint64_t(1) << list : uint64_t(1) << 63;
    if ((s_missingListsLogged & bit) == 0) {
        s_missingListsLogged |= bit;
        DebugPrintf("cGame.menuList: no item list %d in s_menuItems; the menu is empty", int(list));
    }
    return nullptr;
}

int32_t cGame::allocMenuWidget() {
    for (int32_t slot = 0; slot < MENU_SLOTS; ++slot) {
        const int32_t* m = cGame::menuRecord(slot);
        if (m != nullptr && m[W::list] == -1) return slot;
    }
    return -1;
}

void cGame::createMenuWidget(int32_t slot, int32_t list, int32_t style, int32_t x, int32_t y, int32_t width,
                             int32_t height, int32_t itemHeight, int32_t anchor, int32_t selected, int32_t rows,
                             int32_t itemMask, int32_t flags) {
    if (slot < 0 || slot >= MENU_SLOTS) return;
    // A negative list id would mark the slot free while its screen uses it.
    if (list < 0) {
        DebugPrintf("cGame.createMenuWidget: list %d is not a list; slot %d left as it was", int(list), int(slot));
        return;
    }
    IntArray* menu = newIntArray(MENU_WORDS);
    if (menu == nullptr || s_menus == nullptr || slot >= s_menus->m_length) {
        DebugPrintf("cGame.createMenuWidget: no room for the record of slot %d", int(slot));
        return;
    }
    s_menus->data()[slot] = menu;
    int32_t* m = menu->data();
    const int32_t length = listLength(menuList(list));
    if (selected < -1 || selected >= length) {
        DebugPrintf("cGame.createMenuWidget: selection %d is outside list %d of %d items; nothing selected",
                    int(selected), int(list), int(length));
        selected = -1;
    }
    m[W::list] = list;
    m[W::style] = style;
    m[W::x] = x;
    m[W::y] = y;
    m[W::width] = width;
    m[W::height] = height;
    m[W::itemHeight] = itemHeight;
    m[W::anchor] = anchor;
    m[W::selected] = selected;
    m[W::itemMask] = itemMask;
    m[W::flags] = flags;
    m[W::rows] = rows;
    m[W::firstRow] = 0;
    const int32_t count = countMenuItems(slot);
    m[W::lastRow] = (rows < count ? rows : count) - 1;
    anchorMenuWidget(slot);
}

void cGame::anchorMenuWidget(int32_t slot) {
    int32_t* m = cGame::menuRecord(slot);
    if (m == nullptr) return;
    const int32_t anchor = m[W::anchor];
    if (anchor & 2) m[W::y] -= m[W::height] / 2;
    else if (anchor & 32) m[W::y] -= m[W::height];
    if (anchor & 1) m[W::x] -= m[W::width] / 2;
    else if (anchor & 8) m[W::x] -= m[W::width];
}

int32_t cGame::countMenuItems(int32_t slot) {
    const int32_t* m = cGame::menuRecord(slot);
    if (m == nullptr || m[W::list] < 0) return 0;
    const int32_t length = listLength(menuList(m[W::list]));
    if (showsAll(m)) return length;
    int32_t count = 0;
    for (int32_t p = 0; p < length; ++p) count += cGame::isMenuItemShown(m, p);
    return count;
}

void cGame::scrollMenuWindow(int32_t slot, int32_t fromWord, int32_t toWord, int32_t step) {
    int32_t* m = cGame::menuRecord(slot);
    if (m == nullptr || fromWord < 0 || fromWord >= MENU_WORDS || toWord < 0 || toWord >= MENU_WORDS ||
        (step != 1 && step != -1)) {
        DebugPrintf("cGame.scrollMenuWindow: slot %d, words %d to %d, step %d refused", int(slot), int(fromWord),
                    int(toWord), int(step));
        return;
    }
    const int32_t length = listLength(menuList(m[W::list]));
    const int32_t count = countMenuItems(slot);
    int32_t n = (m[W::rows] < count ? m[W::rows] : count) - 1;
    int32_t& from = m[fromWord];
    if (length > 0 && (from < 0 || from >= length)) from = from < 0 ? 0 : length - 1;
    m[toWord] = from;
    // n is below the shown items, so the walk ends within one sweep each way;
    // the bound only guards against a record changed meanwhile.
    for (int32_t guard = 2 * length; n >= 1 && guard > 0; --guard) {
        if (m[toWord] + step < 0 || m[toWord] + step >= length) {
            const int32_t t = fromWord;
            fromWord = toWord;
            toWord = t;
            step = -step;
        }
        m[toWord] += step;
        if (cGame::isMenuItemShown(m, m[toWord]) || showsAll(m)) --n;
    }
}

void cGame::setMenuItemEnabled(int32_t slot, int32_t textId, bool enable) {
    int32_t* m = cGame::menuRecord(slot);
    if (m == nullptr) return;
    ShortArray* items = menuList(m[W::list]);
    const int32_t length = listLength(items);
    for (int32_t p = 0; p < length && p < kMaskBits; ++p) {
        if (items->data()[p] != textId) continue;
        if (enable) m[W::itemMask] |= int32_t(1u << p);
        else m[W::itemMask] &= ~int32_t(1u << p);
        if (showsAll(m)) continue;
        if (enable) {
            if (!cGame::isMenuItemShown(m, m[W::selected])) {
                m[W::selected] = p;
                m[W::firstRow] = p;
            }
        } else if (m[W::selected] == p) {
            int32_t next = -1;
            for (int32_t k = 1; k <= length; ++k) {
                if (cGame::isMenuItemShown(m, wrap(p + k, length))) {
                    next = wrap(p + k, length);
                    break;
                }
            }
            m[W::selected] = next;
        }
        if (m[W::firstRow] <= p && p <= m[W::lastRow]) scrollMenuWindow(slot, W::firstRow, W::lastRow, 1);
    }
}

int32_t cGame::updateMenuWidget(int32_t slot) {
    int32_t* m = cGame::menuRecord(slot);
    if (m == nullptr) return 0;
    const int32_t length = listLength(menuList(m[W::list]));
    int32_t& selected = m[W::selected];
    if (selected < -1 || selected >= length) selected = -1;

    // Pen: list-A zone r is the menu's row r. A zone beyond the rows that
    // hold an item is not the menu's; the keys are read then.
    if (const int32_t r = s_zoneHitA; r >= 0 && r < m[W::rows]) {
        int32_t row = 0;
        const int32_t start = m[W::firstRow] < 0 ? 0 : m[W::firstRow];
        for (int32_t p = start; p < length; ++p) {
            if (!cGame::isMenuItemShown(m, p) && !showsAll(m)) continue;
            if (row++ < r) continue;
            s_menuMoved = p != selected;
            selected = p;
            return 1;
        }
    }

    // Keys act on release; the scroll arrows deliver UP and DOWN as zone ids.
    s_menuMoved = false;
    const int32_t key = s_zoneId != 0 ? s_zoneId : getReleasedKey();
    const int32_t style = m[W::style];
    int32_t step = 0;
    if ((style & MenuStyle::HORIZONTAL) && (key == GameKey::LEFT || key == GameKey::NUM4)) step = -1;
    else if ((style & MenuStyle::VERTICAL) && (key == GameKey::UP || key == GameKey::NUM2)) step = -1;
    else if ((style & MenuStyle::HORIZONTAL) && (key == GameKey::RIGHT || key == GameKey::NUM6)) step = 1;
    else if ((style & MenuStyle::VERTICAL) && (key == GameKey::DOWN || key == GameKey::NUM8)) step = 1;
    if (step == 0 || length == 0) return 0;

    // From no selection a forward move starts before the first item and a
    // back move after the last. A list with no shown item has nowhere to
    // stop: the selection stays as it is.
    int32_t p = selected >= 0 ? selected : step > 0 ? -1 : length;
    if (style & MenuStyle::NO_SKIP) {
        p = wrap(p + step, length);
    } else {
        int32_t k = 0;
        do {
            p = wrap(p + step, length);
        } while (!cGame::isMenuItemShown(m, p) && ++k < length);
        if (!cGame::isMenuItemShown(m, p)) return 0;
    }
    // Without wrap-around a move may not pass the list's end; with nothing
    // selected the selection stands before the first item, so a back move
    // is refused.
    if ((style & MenuStyle::NO_WRAP) && ((step > 0 && p < selected) || (step < 0 && p > selected))) return 0;
    selected = p;
    if (p > m[W::lastRow]) {
        m[W::lastRow] = p;
        scrollMenuWindow(slot, W::lastRow, W::firstRow, -1);
    } else if (p < m[W::firstRow]) {
        m[W::firstRow] = p;
        scrollMenuWindow(slot, W::firstRow, W::lastRow, 1);
    }
    return 1;
}

void cGame::freeMenuWidget(int32_t slot) {
    int32_t* menu = cGame::menuRecord(slot);
    if (menu == nullptr) {
        DebugPrintf("cGame.freeMenuWidget: no menu slot %d", int(slot));
        return;
    }
    if (s_lastMenu != nullptr && s_lastMenu->m_length >= MENU_WORDS) {
        for (int32_t w = 0; w < MENU_WORDS; ++w) s_lastMenu->data()[w] = menu[w];
    }
    for (int32_t w = 0; w < MENU_WORDS; ++w) menu[w] = -1;
}
