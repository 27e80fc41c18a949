// The screen framework and the message ring.
#include "game/shell/cGame.h"

void cGame::setScreenHandler(int32_t, ScreenHandler) {}
cGame::ScreenHandler cGame::screenHandler(int32_t) { return nullptr; }
void cGame::initScreens() {}
void cGame::createMessageRing() {}
int32_t cGame::allocScreen(int32_t) { return -1; }
void cGame::freeScreen(int32_t) {}
void cGame::postMessage(int32_t, int32_t, int32_t) {}
void cGame::sendMessage(int32_t, int32_t, int32_t) {}
int32_t cGame::findPendingMessage(int32_t, int32_t, int32_t) { return -1; }
int32_t cGame::markMessageHandled(int32_t, int32_t, int32_t) { return -1; }
bool cGame::matchMessage(int32_t, int32_t, int32_t) { return false; }
void cGame::removeMessage(int32_t) {}
void cGame::purgeMessages() {}
void cGame::processMessage(int32_t) {}
void cGame::dispatchMessage(int32_t) {}
void cGame::callScreenHandler(int32_t) {}
void cGame::openLoadingToGame(int32_t) {}
void cGame::openMessageBox(int32_t, int32_t) {}
void cGame::openMessageMenu(int32_t, int32_t) {}
static int32_t g_scratch;
int32_t& cGame::screenWord(int32_t, int32_t) { return g_scratch; }
int32_t& cGame::messageWord(int32_t, int32_t) { return g_scratch; }
void cGame::runMessagePass() {}
