// The minigame menu, the paged text viewer and the hidden key sequences on
// a small stage: the test font, short texts of its letters for every item,
// description and page, the start-choice, minigame and level lists, and
// helpers for frames with a released key or a tap. Nothing has been played
// and no journey was completed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/TextPackWriter.h"

class ReplayScreensFixture : public ShellFixture {
protected:
    using Type = cGame::ScreenType;
    using GS = cGame::GameState;
    using W = cGame::MenuWidget;
    using Key = cGame::GameKey;

    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        cGame::initSpriteTable();
        cGame::createSoftKeyPlayers();
        cGame::s_fonts->data()[0] = font_test::loadFont();
        image = javax_microedition_lcdui_Image::createImage(640, 480);
        cGame::s_graphics = newObject<javax_microedition_lcdui_Graphics>(image);

        databuild::TextTable texts{1, {}};
        for (int32_t id = 2070; id <= 2108; ++id) texts.texts[id & 2047] = "ab";
        for (int32_t id = 2124; id <= 2126; ++id) texts.texts[id & 2047] = "ca";
        for (int32_t id = cGame::PAGED_TEXT_FIRST; id < cGame::PAGED_TEXT_FIRST + cGame::PAGED_TEXT_PAGES; ++id)
            texts.texts[id & 2047] = "abc";
        ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(texts))), 1);

        cGame::s_menuItems = newObjectArray(9);
        cGame::s_menuItems->data()[2] = shorts({2124, 2125, 2126});
        cGame::s_menuItems->data()[7] = shorts({2070, 2075, 2076, 2077, 2078, 2079});
        std::vector<int16_t> levels;
        for (int16_t id = 2090; id <= 2108; ++id) levels.push_back(id);
        cGame::s_menuItems->data()[8] = shorts(levels);
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        for (int32_t slot = 0; slot < cGame::TEXT_BOX_COUNT; ++slot) cGame::freeTextBox(slot);

        cGame::s_options = 0;
        cGame::s_titleMusicStarted = true;
        cGame::s_minigameMenuSavedWord = 0;
        cGame::s_minigameFromMenu = false;
        cGame::s_keySequenceStep1 = cGame::s_keySequenceStep2 = 0;
        cGame::s_keySequenceStep3 = cGame::s_keySequenceStep4 = 0;
        cGame::s_fixedTravelSpeed = false;
        cGame::s_storedRecordKept = false;
    }

    void TearDown() override {
        cGame::s_graphics = nullptr;
        cGame::s_hudPlayers = nullptr;
        cGame::s_menuItems = nullptr;
        cGame::s_startScriptHook = nullptr;
        cGame::s_leaveMinigameHook = nullptr;
        cGame::s_sceneTintHook = nullptr;
        ShellFixture::TearDown();
    }

    // Between the cases of a table: no screen, message, menu, text box or
    // played bit left over, and no launch to put back.
    static void resetStage() {
        cGame::createMessageRing();
        cGame::initScreens();
        cGame::resetPointer();
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        for (int32_t slot = 0; slot < cGame::TEXT_BOX_COUNT; ++slot) cGame::freeTextBox(slot);
        for (int32_t n = 0; n < cGame::MINIGAME_COUNT; ++n) {
            cGame::s_minigameBasePlayed->data()[n] = 0;
            cGame::s_minigameExtraPlayed->data()[n] = 0;
        }
        cGame::s_minigameMenuSavedWord = 0;
        cGame::s_minigameFromMenu = false;
        cGame::s_currentMsg = -1;
        cGame::s_zoneId = 0;
    }

    static ShortArray* shorts(const std::vector<int16_t>& values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }

    // One frame with the key released in it (0: none).
    static void frameWithKey(int32_t key) {
        if (key != 0) cGame::s_keys->data()[key] = -1;
        frame();
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
    }
    // One frame in which the pen is released at (x, y), with the zone pass
    // before it; what the pass delivered lasts for that frame.
    static void frameWithRelease(int32_t x, int32_t y) {
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = x;
        cGame::s_releaseY = y;
        cGame::updateTouchZones();
        frame();
        cGame::clearPointerRelease();
        cGame::s_zoneId = 0;
    }

    // Opens a screen of the type as the only one and runs it until it
    // has had its first update.
    static int32_t openScreen(int32_t type) {
        const int32_t slot = cGame::allocScreen(type);
        EXPECT_GE(slot, 0);
        cGame::postMessage(MessageCode::OPEN, slot, -1);
        frame();
        frame();
        return slot;
    }

    static int32_t menuWord(int32_t menu, int32_t w) { return cGame::menuRecord(menu)[w]; }
    static int32_t word(int32_t slot, int32_t w) { return cGame::screenWord(slot, w); }

    javax_microedition_lcdui_Image* image = nullptr;
};
