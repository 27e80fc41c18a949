// Pointer input and touch zones.
#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"

PomarqStatics Pomarq_statics;
int32_t Pomarq::hitTest(int32_t, int32_t) { return 0; }

void cGame::pointerPressed(int32_t, int32_t) {}
void cGame::pointerReleased(int32_t, int32_t) {}
void cGame::pointerDragged(int32_t, int32_t) {}
bool cGame::isPointerInRect(int32_t, int32_t, int32_t, int32_t) { return false; }
bool cGame::isPointerInZone(ObjectArray*, int32_t) { return false; }
bool cGame::isTapReleased() { return false; }
bool cGame::isSoftKeyTapped(int32_t) { return false; }
int32_t cGame::getTouchCornerKey(int32_t d) { return d; }
int32_t cGame::getTouchedZoneId(int32_t d) { return d; }
int32_t cGame::getZoneUnderPointer() { return -1; }
int32_t cGame::addTouchZone(ObjectArray*, int32_t n, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return n + 1;
}
int32_t cGame::addTouchZoneEx(ObjectArray*, int32_t n, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t) {
    return n + 1;
}
int32_t cGame::clearTouchZones(ObjectArray*, int32_t) { return 0; }
void cGame::resetTouchZones() {}
void cGame::clearPointerRelease() {}
void cGame::resetPointer() {}
void cGame::updateTouchZones() {}
