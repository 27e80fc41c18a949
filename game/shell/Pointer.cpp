// Pointer input and touch zones.
//
// The platform gives pen positions on the 480 x 640 portrait screen; the
// handlers record them in the 640 x 480 landscape coordinates of the back
// buffer: game (x, y) = (py, height - px). Everything here is guarded by the
// input lock: the handlers take it, the frame holds it around the zone pass
// and the screens.
#include <cstdint>

#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

PomarqStatics Pomarq_statics;
TV_STATIC_RUN(ClassId::Pomarq, Pomarq_statics);

int32_t Pomarq::hitTest(int32_t x, int32_t y) { return s_hitTestHook != nullptr ? s_hitTestHook(x, y) : 0; }

namespace {

using TouchZone = cGame::TouchZone;

constexpr int32_t kArea = 80;  // soft-key and corner squares

struct SoftKeyArea {
    int32_t area;
    int32_t downBit;
    int32_t testedBit;
};
constexpr SoftKeyArea kSoftKeyAreas[] = {{1, 8, 64}, {2, 16, 128}, {4, 32, 256}};

// A countdown: while it is 1 or more the handlers drop pen events, and updateTouchZones takes one
// off per pass.
bool inputBlocked() { return cGame::s_inputBlock.load() >= 1; }

// The press position while the pen is down, else the release position while
// a release is recorded; false when there is neither.
bool pointerPosition(int32_t& x, int32_t& y) {
    if (cGame::s_pointerPressed) {
        x = cGame::s_pointerX;
        y = cGame::s_pointerY;
        return true;
    }
    if (cGame::s_pointerReleased) {
        x = cGame::s_releaseX;
        y = cGame::s_releaseY;
        return true;
    }
    return false;
}

bool strictlyInside(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The edges do not count: a square of 80 at 0 accepts 1 to 79. A cleared position of (0, 0)
    // therefore lies outside an area that starts at 0 or further in.
    return px > x && px < x + w && py > y && py < y + h;
}

// Zone n of a list, or null outside the list.
int32_t* zone(ObjectArray* list, int32_t n) {
    if (list == nullptr || n < 0 || n >= cGame::ZONE_COUNT || n >= list->m_length) return nullptr;
    auto* z = static_cast<IntArray*>(list->data()[n]);
    return z != nullptr && z->m_length >= cGame::ZONE_WORDS ? z->data() : nullptr;
}

int32_t zoneCount(int32_t count) { return count < cGame::ZONE_COUNT ? count : cGame::ZONE_COUNT; }

// The promotion page's action under a pressed or dragged pen.
void hoverPromotion(int32_t x, int32_t y) {
    const int32_t action = Pomarq::hitTest(x, y);
    // Hover is left as it was when nothing is hit; dragPointer clears it beforehand so that it
    // goes out when the pen leaves an item.
    if (action == 0) return;
    if (Pomarq::s_listLayout) Pomarq::s_pressedItem = Pomarq::s_currentItem;
    Pomarq::s_pointerHover = action;
}

}  // namespace

// ---- handlers (platform thread) ---------------------------------------------------

void cGame::pointerPressed(int32_t x, int32_t y) { pressPointer(x, y); }
void cGame::pointerReleased(int32_t x, int32_t y) { releasePointer(x, y); }
void cGame::pointerDragged(int32_t x, int32_t y) { dragPointer(x, y); }

void cGame::pressPointer(int32_t px, int32_t py) {
    lockInput();
    if (!inputBlocked()) {
        // With a screen height of 480, a pen at (100, 200) becomes (200, 380).
        s_pointerX = py;
        s_pointerY = s_screenHeight - px;
        hoverPromotion(s_pointerX, s_pointerY);
        s_pointerPressed = true;
        s_pointerDragged = false;
    }
    unlockInput();
}

void cGame::releasePointer(int32_t px, int32_t py) {
    lockInput();
    if (!inputBlocked()) {
        s_pointerX = 0;
        s_pointerY = 0;
        s_releaseX = py;
        s_releaseY = s_screenHeight - px;
        // The release position decides, not where the pen went down, so a pen moved onto an action
        // before lifting still triggers it.
        if (const int32_t action = Pomarq::hitTest(s_releaseX, s_releaseY); action != 0) {
            Pomarq::s_action = action;
            Pomarq::s_pointerAction = true;
        }
        Pomarq::s_pointerHover = 0;
        s_pointerPressed = false;
        s_pointerReleased = true;
        s_releaseEndedDrag = s_pointerDragged;
        s_pointerDragged = false;
    }
    unlockInput();
}

void cGame::dragPointer(int32_t px, int32_t py) {
    lockInput();
    if (!inputBlocked()) {
        s_pointerX = py;
        s_pointerY = s_screenHeight - px;
        Pomarq::s_action = 0;
        Pomarq::s_pointerHover = 0;
        hoverPromotion(s_pointerX, s_pointerY);
        // s_pointerPressed is not set here: a drag whose press was dropped by the block does not
        // count as a pen that is down.
        s_pointerDragged = true;
    }
    unlockInput();
}

// ---- queries ---------------------------------------------------------------------

bool cGame::isPointerInRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t px, py;
    return pointerPosition(px, py) && strictlyInside(px, py, x, y, w, h);
}

bool cGame::isPointerInZone(ObjectArray* list, int32_t n) {
    const int32_t* z = zone(list, n);
    return z != nullptr &&
           isPointerInRect(z[TouchZone::x], z[TouchZone::y], z[TouchZone::width], z[TouchZone::height]);
}

// A release x of 0 is the cleared value, so it counts as no tap. The tap also needs a current
// message that has the input.
bool cGame::isTapReleased() { return s_currentMsg >= 0 && isInputFor(s_currentMsg) && s_releaseX > 0; }

// Answers true for a release on record inside the area. The release is not used up here, so a
// second call gets the same answer until clearPointerRelease or a reset runs.
bool cGame::isSoftKeyTapped(int32_t area) {
    for (const SoftKeyArea& a : kSoftKeyAreas) {
        if (a.area != area) continue;
        // On a width of 640 the squares start at x 0, 560 and 280 for areas 1, 2 and 4, along the
        // bottom edge.
        const int32_t x = area == 1 ? 0 : area == 2 ? s_screenWidth - kArea : s_screenWidth / 2 - 40;
        const bool inside = isPointerInRect(x, s_screenHeight - kArea, kArea, kArea);
        if (inside) {
            s_softKeyTouch |= a.downBit;
            if (s_pointerReleased) {
                s_softKeyTouch &= ~a.downBit;
                return true;
            }
        } else {
            s_softKeyTouch &= ~a.downBit;
        }
        s_softKeyTouch |= a.testedBit;
        return false;
    }
    return false;
}

int32_t cGame::getTouchCornerKey(int32_t fallback) {
    if (isPointerInRect(0, 0, kArea, kArea)) return GameKey::NUM1;
    if (isPointerInRect(s_screenWidth / 2 - 40, 0, kArea, kArea)) return GameKey::NUM2;
    if (isPointerInRect(s_screenWidth - kArea, 0, kArea, kArea)) return GameKey::NUM3;
    return fallback;
}

// A zone whose id is 0 cannot be told from no zone at all here, and gives the fallback.
int32_t cGame::getTouchedZoneId(int32_t fallback) { return s_zoneId != 0 ? s_zoneId : fallback; }

int32_t cGame::getZoneUnderPointer() { return s_zoneHitA; }

// ---- zone lists ------------------------------------------------------------------

int32_t cGame::addTouchZone(ObjectArray* list, int32_t n, int32_t kind, int32_t x, int32_t y, int32_t width,
                            int32_t height, int32_t id) {
    int32_t* z = zone(list, n);
    if (z == nullptr) {
        DebugPrintf("cGame.addTouchZone: zone %d is outside the list; not added", int(n));
        return n;
    }
    // The state and link words are not written here, so they must come from clearTouchZones; a
    // zone reused without it would keep its old state.
    z[TouchZone::id] = id;
    z[TouchZone::x] = x;
    z[TouchZone::y] = y;
    z[TouchZone::width] = width;
    z[TouchZone::height] = height;
    z[TouchZone::kind] = kind;
    // The result is the index for the next zone; an unchanged n tells addTouchZoneEx that nothing
    // was added.
    return n + 1;
}

int32_t cGame::addTouchZoneEx(ObjectArray* list, int32_t n, int32_t kind, int32_t x, int32_t y, int32_t width,
                              int32_t height, int32_t id, int32_t link) {
    const int32_t count = addTouchZone(list, n, kind, x, y, width, height, id);
    if (count != n) zone(list, n)[TouchZone::link] = link;
    return count;
}

int32_t cGame::clearTouchZones(ObjectArray* list, int32_t n) {
    for (int32_t i = 0; i < zoneCount(n); ++i) {
        if (int32_t* z = zone(list, i)) {
            for (int32_t w = 0; w < ZONE_WORDS; ++w) z[w] = 0;
            z[TouchZone::link] = -1;
        }
    }
    return 0;
}

void cGame::resetTouchZones() {
    s_zoneCountA = clearTouchZones(s_touchZonesA, s_zoneCountA);
    s_zoneCountB = clearTouchZones(s_touchZonesB, s_zoneCountB);
    s_zonesDirtyA = true;
    s_zonesDirtyB = true;
    s_pointerReleased = false;
    // The release position goes too: a tap that closed one screen is not a
    // tap on the next one.
    s_releaseX = 0;
    s_releaseY = 0;
}

// Leaves the pressed flag and the press position alone, so a pen that is still down carries on.
void cGame::clearPointerRelease() {
    s_pointerReleased = false;
    s_releaseX = 0;
    s_releaseY = 0;
    s_zoneTapped = false;
    s_releaseEndedDrag = false;
}

// The lock is held across resetTouchZones, which takes none itself, so that no pen event can land
// between the cleared fields.
void cGame::resetPointer() {
    lockInput();
    s_pointerX = 0;
    s_pointerY = 0;
    s_releaseX = 0;
    s_releaseY = 0;
    s_pointerPressed = false;
    s_pointerReleased = false;
    s_pointerDragged = false;
    s_zoneTapped = false;
    resetTouchZones();
    s_zoneHitA = -1;
    s_zoneHitB = -1;
    unlockInput();
}

// ---- the zone pass (game thread, once per frame) ------------------------------------

void cGame::updateTouchZones() {
    // Only this thread counts down; hideNotify may set it meanwhile.
    for (int32_t block = s_inputBlock.load(); block > 0;) {
        // A failed exchange loads the current value into block and the loop tries again, so a
        // block set in between is counted down, not overwritten.
        if (s_inputBlock.compare_exchange_weak(block, block - 1)) break;
    }
    s_zoneId = 0;
    // A delivered tap lasts one frame.
    s_zoneTapped = false;
    if (s_zoneCountA <= 0 && s_zoneCountB <= 0) return;

    bool releasedOnA = false;
    for (int32_t i = 0; i < zoneCount(s_zoneCountA); ++i) {
        int32_t* z = zone(s_touchZonesA, i);
        if (z == nullptr) continue;
        // Under the pointer a state goes from 0 or 1 to 2, and on release to 3. This pass sets
        // none of 4 to 7: 4 to 6 are left alone, and 7 is reported once as a tap and reset to 0,
        // even with the pointer still inside. A 3 falls back to 0 once the pointer is gone.
        int32_t& state = z[TouchZone::state];
        if (isPointerInZone(s_touchZonesA, i) && state != 7) {
            if (state == 0 || state == 1) state = 2;
            s_zoneHitA = i;
            if (s_pointerReleased) {
                releasedOnA = true;
                if (state == 2) state = 3;
            }
        } else if (state < 4 || state > 6) {
            if (state == 7) s_zoneTapped = true;
            state = 0;
        }
    }
    // While the pen is down, the last zone hit stays recorded even when the pen has left it.
    if (!s_pointerPressed && !releasedOnA) s_zoneHitA = -1;

    for (int32_t i = 0; i < zoneCount(s_zoneCountB); ++i) {
        int32_t* z = zone(s_touchZonesB, i);
        if (z == nullptr) continue;
        int32_t& state = z[TouchZone::state];
        if (isPointerInZone(s_touchZonesB, i) && state != 7) {
            // Unlike in the first list, a state of 4 to 6 is overwritten here when the pointer is
            // inside.
            state = 2;
            s_zoneHitB = i;
            if (s_pointerReleased) {
                if (z[TouchZone::kind] == 2) {
                    // Kind 2 reports its id in the pass that sees the release; other kinds go to 3
                    // and report only when their state is found at 7.
                    s_zoneId = z[TouchZone::id];
                    state = 0;
                } else {
                    state = 3;
                }
            }
        } else if (state < 4 || state > 6) {
            if (state == 7) s_zoneId = z[TouchZone::id];
            state = 0;
        }
    }
    if (s_pointerReleased) s_zoneHitB = -1;
}
