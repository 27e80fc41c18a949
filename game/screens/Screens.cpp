/*
 * Hands cGame one static handler for each of four screen types, plus Journal::setPage as a hook,
 * so cGame reaches these classes through stored pointers.
 */
#include "game/screens/Screens.h"

#include "game/screens/ItemCatalogue.h"
#include "game/screens/Journal.h"
#include "game/screens/StatusPages.h"
#include "game/screens/StatusSummary.h"
#include "game/shell/cGame.h"

void registerScreens() {
    cGame::setScreenHandler(cGame::ScreenType::ITEM_CATALOGUE, &ItemCatalogue::handleItemCatalogueScreen);
    cGame::setScreenHandler(cGame::ScreenType::STATUS_SUMMARY, &StatusSummary::handleStatusSummaryScreen);
    cGame::setScreenHandler(cGame::ScreenType::STATUS_PAGES, &StatusPages::handleStatusPagesScreen);
    cGame::setScreenHandler(cGame::ScreenType::JOURNAL, &Journal::handleJournalScreen);
    cGame::s_setJournalPageHook = &Journal::setPage;
}
