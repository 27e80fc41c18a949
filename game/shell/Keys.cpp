// Key input: the key maps, the live states and the frame's snapshot.
#include "game/shell/cGame.h"

void cGame::keyPressed(int32_t) {}
void cGame::keyReleased(int32_t) {}
void cGame::sizeChanged(int32_t, int32_t) {}
int32_t cGame::mapKeyCode(int32_t) { return 0; }
void cGame::createKeyMaps() {}
void cGame::initKeyMaps() {}
void cGame::updateKeyStates() {}
void cGame::clearKeys() {}
bool cGame::isKeyPressed(int32_t) { return false; }
bool cGame::isKeyHeld(int32_t) { return false; }
bool cGame::isKeyReleased(int32_t) { return false; }
int32_t cGame::getReleasedKey() { return -1; }
