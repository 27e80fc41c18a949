// The HUD's screens over the demo data as the start-up screens' fixture
// makes it (a device root per suite, copied fresh for every test, the
// runtime with the demo string pool, the shell's tables), with the fonts,
// texts and the banks of slots 19, 39 and 115, a journey's tables (game
// state, objectives, status snapshot, panels, HUD players) and the screens
// registered. A stand-in game screen in slot 0 drives the panels and plays
// the status changes out as the game screen's update does; message boxes
// are held (their text id stays in Screen.widget) until a test closes them.
//
// The catalogue's tables are the fixture's own, not the demo's: item i has
// name 100 + i, description 200 + i, its group by id (0 to 12, 13 to 16,
// 17 to 33), icon i, price 10 + i and effect icons as `kEffects` says;
// place 0 lists kPlace0, place 1 is empty, place 2 lists item 5; the
// surcharges are 4, 0 and 0.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Items.h"
#include "game/screens/ItemCatalogue.h"
#include "game/screens/Screens.h"
#include "game/screens/StatusLevels.h"
#include "game/screens/StatusPages.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "tests/game/shell/StartupFlowFixture.h"

class ScreensFixture : public StartupFlowFixture {
protected:
    using GS = cGame::GameState;
    using Screen = cGame::Screen;
    using Key = cGame::GameKey;
    using IC = ItemCatalogue;

    static constexpr int32_t kGameSlot = 0;
    static constexpr int32_t kScreenSlot = 1;  // the screen pushed over the game screen
    static constexpr int32_t kChangeMs = 1500;
    static constexpr int32_t kSurcharge = 4;
    static constexpr int32_t U = 256;  // 1.0 in 8.8
    static inline const std::vector<int32_t> kPlace0 = {3, 11, 13, 0, 12, 16, 17, 33};
    // Effect icon pairs (icon, badge) by item; other items have none.
    struct Effects {
        int32_t item;
        std::vector<std::pair<int32_t, int32_t>> icons;
    };
    static inline const std::vector<Effects> kEffects = {
        {0, {{101, 108}}},
        {3, {{100, 108}, {104, 108}}},
        {12, {{101, 106}, {100, 110}, {103, 111}}},
        {13, {{105, 106}}},
    };

    void SetUp() override {
        StartupFlowFixture::SetUp();
        start();
        G::initTextBoxes();
        G::s_zoneId = 0;
        G::s_frameTime = 66;
        G::s_options = 0;  // no sound
        G::s_scriptFlags = 0;
        loadTexts();
        for (int32_t slot : {G::SPRITE_UI, 39, 115}) G::requestSprite(slot, G::SPRITE_REQ_LOAD, 0, 1);
        G::processSpriteRequests();
        newJourneyTables();
        catalogueTables();
        G::createSoftKeyPlayers();
        registerScreens();
        G::s_applyItemEffectHook = &Items::applyItemEffect;
        G::setScreenHandler(Type::GAME, &standInGameScreen);
        G::setScreenHandler(Type::MESSAGE_BOX, &recordMessageBox);
    }
    void TearDown() override {
        for (int32_t type : {Type::ITEM_CATALOGUE, Type::STATUS_SUMMARY, Type::STATUS_PAGES})
            G::setScreenHandler(type, nullptr);
        G::s_applyItemEffectHook = nullptr;
        G::s_paintTravelStatusHook = nullptr;
        ItemCatalogue_statics = {};
        StatusLevels_statics = {};
        StatusPages_statics = {};
        Panels_statics = {};
        StartupFlowFixture::TearDown();
    }

    // A journey under way: a whole party, half-filled stores, 100 coins.
    static void newJourneyTables() {
        G::s_gameState = newIntArray(GS::COUNT);
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) word(GS::MEMBER_STATE + m) = -1;
        word(GS::MONEY) = 100;
        word(GS::STOCK) = word(GS::STOCK_SHOWN) = 75 * U;
        word(GS::TRAVEL_RESERVE) = 75 * U;
        word(GS::CONDITION) = 75 * U;
        word(GS::CHANCE_LEVEL) = 3 * U;
        const int32_t objectives[] = {G::OBJECTIVE_COUNT, G::OBJECTIVE_WORDS};
        G::s_objectives = static_cast<ObjectArray*>(newMultiArray("[[S", 2, objectives));
        G::s_phaseLengths = newShortArray(3);
        G::s_phaseLengths->data()[2] = kChangeMs;
        G::snapshotStatus();
        G::s_hudPlayers = newObjectArray(41);
        for (int32_t i = 0; i < 41; ++i) G::s_hudPlayers->data()[i] = newObject<TNLibPlayer>();
        Panels::initPanels();
    }

    static IntArray* ints(const std::vector<int32_t>& values) {
        IntArray* a = newIntArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }
    static void catalogueTables() {
        G::s_itemTable = newObjectArray(IC::ITEM_COUNT);
        for (int32_t i = 0; i < IC::ITEM_COUNT; ++i) {
            std::vector<int32_t> r = {100 + i, 200 + i, i <= 12 ? 0 : i <= 16 ? 1 : 2, i, -1, -1, -1, -1, -1, -1,
                                      10 + i};
            for (const Effects& e : kEffects) {
                if (e.item != i) continue;
                for (size_t k = 0; k < e.icons.size(); ++k) {
                    r[4 + 2 * k] = e.icons[k].first;
                    r[5 + 2 * k] = e.icons[k].second;
                }
            }
            G::s_itemTable->data()[i] = ints(r);
        }
        G::s_catalogueGroups = newObjectArray(3);
        G::s_catalogueGroups->data()[0] = ints(kPlace0);
        G::s_catalogueGroups->data()[1] = ints({});
        G::s_catalogueGroups->data()[2] = ints({5});
        G::s_catalogueSurcharge = ints({kSurcharge, 0, 0});
    }

    static int32_t& word(int32_t w) { return G::s_gameState->data()[w]; }
    static int32_t price(int32_t item) { return 10 + item; }
    static int32_t stockCap() { return (word(GS::STOCK_CAP_LEVEL) + 3) * 50 * U; }
    static int16_t& objectiveState(int32_t o) { return static_cast<ShortArray*>(G::s_objectives->data()[o])->data()[0]; }
    static int32_t* panel(int32_t p) { return Panels::panel(p)->data(); }
    static bool flag(int32_t bit) { return (G::s_scriptFlags >> bit & 1) != 0; }
    static TNLibPlayer* hud(int32_t i) { return static_cast<TNLibPlayer*>(G::s_hudPlayers->data()[i]); }
    static int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }
    static int32_t sub(int32_t slot = kScreenSlot) { return screen(slot, Screen::subState); }

    // Keys released in the next frame only.
    static void releaseKeys(std::initializer_list<int32_t> keys) {
        for (int32_t k = 0; k < G::KEY_COUNT; ++k) G::s_keys->data()[k] = 0;
        for (int32_t k : keys) G::s_keys->data()[k] = -1;
    }
    // One frame of 66 ms with the keys released in it.
    static void runFrame(std::initializer_list<int32_t> keys = {}) {
        G::s_frameClock += G::s_frameTime;
        releaseKeys(keys);
        G::updateTouchZones();
        G::runMessagePass();
        G::purgeMessages();
        releaseKeys({});
    }
    static void runFrames(int n) {
        for (int i = 0; i < n; ++i) runFrame();
    }
    // A frame in which the pointer was released at (x, y).
    static void tapFrame(int32_t x, int32_t y) {
        G::s_pointerPressed = false;
        G::s_pointerReleased = true;
        G::s_releaseX = G::s_pointerX = x;
        G::s_releaseY = G::s_pointerY = y;
        runFrame();
    }

    // The stand-in game screen opened in slot 0.
    static void openGame() {
        G::postMessage(Code::OPEN, G::allocScreen(Type::GAME), 0);
        runFrames(2);
    }
    // A screen of the type pushed over the game screen, run until it has
    // been created.
    static int32_t pushScreen(int32_t type, int32_t widget = 0) {
        const int32_t slot = G::allocScreen(type);
        screen(slot, Screen::widget) = widget;
        G::postMessage(Code::PUSH, slot, 0);
        for (int i = 0; i < 3 && G::s_topScreen != slot; ++i) runFrame();
        return slot;
    }
    // The catalogue of the place over the game screen, its parchment in
    // view and the first visit's help already seen.
    static void openCatalogue(int32_t place = 0, bool helpSeen = true) {
        openGame();
        if (helpSeen) objectiveState(IC::HELP_OBJECTIVE) = 3;
        word(GS::CATALOGUE_PLACE) = place;
        pushScreen(Type::ITEM_CATALOGUE);
        runFrames(8);
    }
    // The catalogue's cursor moved to the item (RIGHT as often as it takes).
    static void moveTo(int32_t item) {
        for (int i = 0; i < 10 && IC::s_catalogueItem != item; ++i) runFrame({Key::RIGHT});
        ASSERT_EQ(IC::s_catalogueItem, item);
    }

    // Every text box in use.
    static void takeEveryTextBox() {
        for (int32_t box = 0; box < G::TEXT_BOX_COUNT; ++box) G::setTextBox(box, 2133, 0, 0, 100, -1, 0, 0);
    }
    // The text of the open message box, -1 when none is open.
    static int32_t messageBoxText() {
        for (int32_t s = 0; s < G::SCREEN_SLOTS; ++s)
            if (screen(s, Screen::type) == Type::MESSAGE_BOX) return screen(s, Screen::widget);
        return -1;
    }
    // The open message box closed, and a frame run.
    static void closeMessageBoxNow() {
        closeMessageBox();
        runFrame();
    }
    // A bought item's purchase played out: the panel in, the changes shown,
    // the panel out, browsing again.
    static void playOutPurchase() {
        for (int i = 0; i < 80 && sub() != IC::BROWSING; ++i) runFrame();
    }

private:
    static void standInGameScreen(int32_t msg) {
        const int32_t code = G::messageWord(msg, G::Message::code);
        if (code == Code::CREATE) {
            for (auto [p, offset] : {std::pair{3, 170}, {4, -170}, {6, 170}, {7, -100}, {8, 100}})
                panel(p)[Panels::OFFSET] = offset;
        }
        if (code != Code::UPDATE) return;
        for (int32_t w = GS::DAYS_ELAPSED; w <= GS::CHANCE_LEVEL; ++w) Panels::updateHudStatus(w, 1);
        for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) Panels::updatePanels(p);
    }
    static void recordMessageBox(int32_t) {}
};
