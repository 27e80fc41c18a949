// The main game screen over the script machine's tables: empty scene
// tables, the HUD panels, the menu item lists of the pace menu and the bar,
// and the screen opened in slot 0 by `openGame` (CREATE, ACTIVATE and the
// first frames run), painting on a 640 x 480 canvas. Sprite slot 62 (the
// bar) can be given a bank whose animations 1 and 2 play for several
// frames (`slowBar`).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/TNLibPlayer.h"
#include "game/journey/GameScreen.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "game/journey/Sky.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/game/journey/ScriptFixture.h"
#include "tests/engine/FontSupport.h"
#include "tools/databuild/SpriteBankWriter.h"

class GameScreenFixture : public ScriptFixture {
protected:
    using GSc = GameScreen;
    using Key = cGame::GameKey;
    using W = cGame::MenuWidget;

    static constexpr int32_t kSlot = 0;

    javax_microedition_lcdui_Image* canvas = nullptr;  // what the screen paints on

    void SetUp() override {
        ScriptFixture::SetUp();
        classInitialiser(ClassId::TNLibPlayer)();
        for (uint16_t id : {ClassId::UIMENU, ClassId::UIINGAME}) classInitialiser(id)();
        Sky_statics = {};
        GameScreen_statics = {};
        freshSceneTables();
        // A party under way that no end condition stops.
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) word(GS::MEMBER_STATE + m) = -1;
        word(GS::TRAVEL_RESERVE) = 100 << 8;
        cGame::s_frameTime = 66;
        cGame::s_cinematic = -1;
        cGame::s_hudPlayers = newObjectArray(GSc::HUD_PLAYERS);
        cGame::createSoftKeyPlayers();
        cGame::s_menuItems = newObjectArray(8);
        cGame::s_menuItems->data()[GSc::PACE_LIST] = shorts({360, 361, 362, 363});
        cGame::s_menuItems->data()[GSc::BAR_LIST] = shorts({9013, 9014, 9015, 9016, 9017, 9018, 9019});
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        // Scripts 74 to 76 wait, so a start shows as a running context.
        for (int32_t id : {74, 75, 76}) put(id, op(script_format::WAIT_FLAG, {ScriptFlag::GAME_LOADED}));
        cGame::setScreenHandler(cGame::ScreenType::GAME, &GSc::handleGameScreen);
        canvas = javax_microedition_lcdui_Image::createImage(640, 480);
        cGame::s_graphics = newObject<javax_microedition_lcdui_Graphics>(canvas);
    }
    void TearDown() override {
        cGame::s_setJournalPageHook = nullptr;
        ScriptFixture::TearDown();
    }

    static ShortArray* shorts(std::initializer_list<int16_t> values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        int32_t i = 0;
        for (int16_t v : values) a->data()[i++] = v;
        return a;
    }

    // Opens the game screen in slot 0 for the scene and runs it into its
    // first sub-state.
    static void openGame(int32_t scene) {
        word(GS::SCENE) = scene;
        cGame::postMessage(MessageCode::OPEN, cGame::allocScreen(cGame::ScreenType::GAME), 0);
        for (int i = 0; i < 3; ++i) runFrame();
    }

    // Keys released in the next frame only.
    static void releaseKeys(std::initializer_list<int32_t> keys) {
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
        for (int32_t k : keys) cGame::s_keys->data()[k] = -1;
    }
    static void runFrame(std::initializer_list<int32_t> keys = {}) {
        releaseKeys(keys);
        cGame::updateTouchZones();
        frame();
        releaseKeys({});
    }
    // A frame in which the pointer was released at (x, y).
    static void tapFrame(int32_t x, int32_t y) {
        cGame::s_pointerPressed = false;
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = cGame::s_pointerX = x;
        cGame::s_releaseY = cGame::s_pointerY = y;
        runFrame();
    }

    static int32_t gameSub() { return cGame::screenWord(kSlot, Screen::subState); }
    static int32_t* paceMenu() { return cGame::menuRecord(cGame::screenWord(kSlot, Screen::widget)); }
    static int32_t* barMenu() { return cGame::menuRecord(cGame::screenWord(kSlot, Screen::widget2)); }
    static TNLibPlayer* hud(int32_t i) { return static_cast<TNLibPlayer*>(cGame::s_hudPlayers->data()[i]); }
    static int32_t panelOffset(int32_t p) { return Panels::panel(p)->data()[Panels::OFFSET]; }
    static bool running(int32_t script) {
        for (int32_t i = 0; i < ScriptMachine::CONTEXTS; ++i)
            if (cGame::s_scriptCount > i && ctx(i)[ScriptMachine::SCRIPT] == script) return true;
        return false;
    }
    // Zone ids of list B.
    static std::vector<int32_t> zoneIdsB() {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < cGame::s_zoneCountB; ++i)
            ids.push_back(static_cast<IntArray*>(cGame::s_touchZonesB->data()[i])->data()[cGame::TouchZone::id]);
        return ids;
    }

    // A bank of one 1-pixel frame whose animations 0 to 2 show it four
    // times (4 x 66 ms).
    static ASprite* fourFrameBank() {
        databuild::SpriteBank bank;
        bank.palettes.push_back({0x00FF00FF, 0xFF0000FF});
        bank.modules.push_back({1, 1, 0, 0, {1}});
        bank.frames.resize(1);
        bank.frames[0].modules.push_back({0, 0, 0, 0});
        bank.animations.resize(3);
        for (auto& a : bank.animations) a.frames = {{0}, {0}, {0}, {0}};
        ASprite* s = newObject<ASprite>();
        s->load(font_test::byteArrayOf(databuild::writeSpriteBank(bank, databuild::robustEncoding(bank))), 0,
                0xFFFFFF, true);
        return s;
    }
    // Slot 62 (the bar) whose frame animations play for four frames.
    static void slowBar() { cGame::s_sprites->data()[GSc::BAR_SLOT] = fourFrameBank(); }
    // A listed entity playing animation 0 of the four-frame bank.
    static cObject* animatedEntity() {
        cObject* e = cObject::create(10, 10);
        e->kind = cObject::Kind::INTERACTIVE;
        e->type = 30;
        e->state = 1;
        e->z = cGame::s_objectCount;
        EXPECT_TRUE(cObject::addToDisplayList(e));
        e->player = newObject<TNLibPlayer>(fourFrameBank(), 0, 0);
        e->player->setAnim(0, -1);
        return e;
    }
};
