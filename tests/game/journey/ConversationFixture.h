// A runtime for the conversation screen: the shell's ring, screens, zones and
// keys, text boxes with a real font, the HUD panels, a game state, the
// conversation tables and a few texts. The interface bank draws each frame
// and animation frame the screen uses as one pixel of its own colour at its
// reference point (row buttons 20 px above it, clear of the label).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Conversation.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/CinematicSource.h"
#include "tools/databuild/SpriteBankWriter.h"
#include "tools/databuild/TextPackWriter.h"

class ConversationFixture : public ShellFixture {
protected:
    using C = Conversation;
    using Key = cGame::GameKey;
    using W = cGame::MenuWidget;
    using TouchZone = cGame::TouchZone;
    using Image = javax_microedition_lcdui_Image;
    using Graphics = javax_microedition_lcdui_Graphics;

    static constexpr int32_t kGame = cGame::ScreenType::GAME;
    static constexpr int32_t kAnswers = 5;      // item list of four answers
    static constexpr int32_t kTwoAnswers = 6;
    static constexpr int32_t kOneAnswer = 7;
    // Marker colours (RGB 5-6-5 as drawn).
    static constexpr uint16_t kRow = 0x001F, kRowLit = 0xFFE0, kUp = 0x07FF, kUpOn = 0x8410, kDown = 0x8000,
                              kDownOn = 0x0400;

    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        classInitialiser(ClassId::TNLibPlayer)();
        for (uint16_t id : {ClassId::UIDIALOG, ClassId::UIINGAME}) classInitialiser(id)();
        cGame::initSpriteTable();
        ASprite* ui = newObject<ASprite>();
        ui->load(font_test::byteArrayOf(interfaceBank()), 0, 0xFFFFFF, true);
        cGame::s_sprites->data()[cGame::SPRITE_UI] = ui;
        cGame::s_fonts->data()[0] = font_test::loadFont();
        image = Image::createImage(640, 480);
        cGame::s_graphics = newObject<Graphics>(image);
        cGame::initTextBoxes();
        cGame::s_frameTime = 66;
        cGame::s_gameState = newIntArray(cGame::GameState::COUNT);
        cGame::s_hudPlayers = newObjectArray(41);
        Panels_statics = {};
        Panels::initPanels();
        Cinematics_statics = {};
        Conversation_statics = {};
        cGame::s_cinematic = -1;
        cGame::s_portraitPack = -1;
        cGame::s_portraitSprite = nullptr;
        cGame::s_conversation = newIntArray(C::CONVERSATION_WORDS);
        const int32_t choices[] = {10, C::CHOICE_WORDS};
        cGame::s_choices = static_cast<ObjectArray*>(newMultiArray("[[I", 2, choices));
        C::clearConversation();

        databuild::TextTable texts{1, {}};
        const std::map<int32_t, std::string> byId = {{2054, "yes"}, {2055, "no"}, {2056, "maybe"}, {2063, "later"},
                                                     {2070, "about the ford"}, {2071, "about the mill"}};
        for (const auto& [id, text] : byId) texts.texts[id & 2047] = text;
        ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(texts))), 1);
        cGame::s_menuItems = newObjectArray(8);
        cGame::s_menuItems->data()[kAnswers] = shorts({2054, 2055, 2056, 2063});
        cGame::s_menuItems->data()[kTwoAnswers] = shorts({2054, 2055});
        cGame::s_menuItems->data()[kOneAnswer] = shorts({2054});
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        registerJourneyScreen();
    }
    void TearDown() override {
        cGame::s_graphics = nullptr;
        ShellFixture::TearDown();
    }

    static void registerJourneyScreen() {
        cGame::setScreenHandler(cGame::ScreenType::CONVERSATION, &C::handleConversation);
    }

    static ShortArray* shorts(std::vector<int16_t> values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }
    static int32_t* choice(int32_t a) { return C::choice(a); }
    static void setConversation(std::vector<int32_t> words) {
        for (size_t i = 0; i < words.size(); ++i) cGame::s_conversation->data()[i] = words[i];
    }
    // Cinematics 0 to 3, each a camera key, so that starting one shows.
    static void loadCinematics() {
        std::string source;
        for (int c = 0; c < 4; ++c)
            source += "cinematic " + std::to_string(c) + "\ntrack 0\nkey 0\n    camera-to 0 0\n";
        Cinematics::loadCinematics(font_test::byteArrayOf(databuild::writeCinematics(source, "test.txt")));
    }

    // Keys released in the next frame only.
    static void releaseKeys(std::initializer_list<int32_t> keys) {
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
        for (int32_t k : keys) cGame::s_keys->data()[k] = -1;
    }
    // One frame as the frame body runs it: the zone pass, the screens; then
    // the keys of the frame are gone.
    static void runFrame(std::initializer_list<int32_t> keys = {}) {
        releaseKeys(keys);
        cGame::updateTouchZones();
        frame();
        releaseKeys({});
    }
    static void releasePointer(int32_t x, int32_t y) {
        cGame::s_pointerPressed = false;
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = x;
        cGame::s_releaseY = y;
    }

    // A recorded game screen in slot 0 with the conversation pushed over it
    // and settled in its active sub-state; answers the conversation's slot.
    static int32_t pushConversation() {
        openStack(1, kGame);
        const int32_t slot = cGame::allocScreen(cGame::ScreenType::CONVERSATION);
        cGame::postMessage(MessageCode::PUSH, slot, 0);
        for (int i = 0; i < 3; ++i) runFrame();
        return slot;
    }
    static int32_t subState(int32_t slot) { return cGame::screenWord(slot, Screen::subState); }
    static bool open(int32_t slot) {
        return cGame::screenWord(slot, Screen::type) == cGame::ScreenType::CONVERSATION;
    }
    static bool screenClosedFlag() { return (Cinematics::s_scriptFlags & (1 << ScriptFlag::SCREEN_CLOSED)) != 0; }
    static int32_t freeMenuSlots() {
        int32_t n = 0;
        for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s) n += cGame::menuRecord(s)[W::list] == -1;
        return n;
    }
    static int32_t panelTarget(int32_t p) { return Panels::panel(p)->data()[Panels::TARGET]; }

    uint16_t pixel(int32_t x, int32_t y) const { return PixelsFixture::pixel(image, x, y); }

    Image* image = nullptr;

private:
    // Frames 1-6: the markers (row, lit row, up, up on, down, down on);
    // animation 163 the row button; 350-353 the arrows; animations 97 to 113
    // single frames, so the icon players have something to show.
    static std::vector<uint8_t> interfaceBank() {
        databuild::SpriteBank bank;
        bank.palettes.push_back({0x00FF00FF, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFF808080, 0xFF800000,
                                 0xFF008000});
        for (uint8_t c = 1; c <= 6; ++c) bank.modules.push_back({1, 1, 0, 0, {c}});
        bank.frames.resize(354);
        for (int f = 1; f <= 6; ++f) bank.frames[f].modules.push_back({f - 1, 0, f <= 2 ? -20 : 0, 0});
        for (int f = 0; f < 4; ++f) bank.frames[350 + f].modules.push_back({2 + f, 0, 0, 0});
        bank.animations.resize(164);
        bank.animations[163].frames = {{1}, {2}};
        for (int a = 97; a <= 113; ++a) bank.animations[a].frames = {{3}};
        return databuild::writeSpriteBank(bank, databuild::robustEncoding(bank));
    }
};
