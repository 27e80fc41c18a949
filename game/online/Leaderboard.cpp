/*
 * Hands function pointers to the runtime and to cGame, so that both reach the online code through
 * them. OnlineScreen has no registration of its own here: its class initialiser runs right after
 * Netlore's, as part of the same entry.
 */
#include "game/online/Leaderboard.h"

#include "game/online/HttpTransport.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"

namespace {

void HTTP_clinit() { HTTP::clinit(); }

void Netlore_clinit() {
    Netlore::clinit();
    OnlineScreen::clinit();
}

}  // namespace

void registerLeaderboard() {
    setClassInitialiser(ClassId::HTTP, &HTTP_clinit);
    setClassInitialiser(ClassId::Netlore, &Netlore_clinit);
    cGame::setScreenHandler(cGame::ScreenType::ONLINE, &OnlineScreen::handleOnlineScreen);
    cGame::s_updateOnlineHook = &OnlineScreen::updateOnline;
    cGame::s_paintOnlineHook = &OnlineScreen::paintOnline;
    cGame::s_nameEntryKeysHook = &OnlineScreen::handleNameEntryKeys;
}
