// The message box and the message menu over a recorded asking screen: the
// small test font, the texts they show, the yes/no list and a recorder of
// the script flags they report. Texts are of the test font's letters; a
// line break makes one line each, so a text of n lines is n * 13 pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ASprite.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/TextPackWriter.h"

class MessageScreensFixture : public ShellFixture {
protected:
    static constexpr int32_t kAsker = cGame::ScreenType::OPTIONS;
    static constexpr int32_t kShortText = 2140;     // one line
    static constexpr int32_t kTwentyLines = 2141;   // three pages of the plain box
    static constexpr int32_t kPromptText = 2133;

    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        cGame::initSpriteTable();
        cGame::createSoftKeyPlayers();
        cGame::s_fonts->data()[0] = font_test::loadFont();
        cGame::s_conversation = nullptr;
        cGame::s_gameState = nullptr;
        image = javax_microedition_lcdui_Image::createImage(640, 480);
        cGame::s_graphics = newObject<javax_microedition_lcdui_Graphics>(image);

        std::string twenty;
        for (int i = 0; i < 20; ++i) twenty += i == 0 ? "ab" : "\nab";
        databuild::TextTable texts{1, {}};
        for (const auto& [id, text] : std::vector<std::pair<int32_t, std::string>>{
                 {2054, "abc"}, {2055, "cab"}, {2179, "ab ab"}, {2180, "ba ba"}, {kPromptText, "aaa"},
                 {kShortText, "abc"}, {kTwentyLines, twenty}})
            texts.texts[id & 2047] = text;
        ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(texts))), 1);

        cGame::s_menuItems = newObjectArray(4);
        cGame::s_menuItems->data()[0] = shorts({2179, 2180});
        cGame::s_menuItems->data()[3] = shorts({2054, 2055});
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        for (int32_t slot = 0; slot < cGame::TEXT_BOX_COUNT; ++slot) cGame::freeTextBox(slot);

        cGame::s_scriptFlags = 0;
        openStack(1, kAsker);
    }

    void TearDown() override {
        cGame::s_graphics = nullptr;
        cGame::s_hudPlayers = nullptr;
        cGame::s_menuItems = nullptr;
        ShellFixture::TearDown();
    }

    static ShortArray* shorts(std::vector<int16_t> values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }

    // One frame with the key released in it (0: none) and then nothing.
    static void frameWithKey(int32_t key) {
        if (key != 0) cGame::s_keys->data()[key] = -1;
        frame();
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
    }

    // The asking screen is slot 0; the dialog it opens takes slot 1.
    static constexpr int32_t kAskerSlot = 0;
    static constexpr int32_t kDialogSlot = 1;
    static bool dialogOpen() { return cGame::screenWord(kDialogSlot, Screen::type) != 0; }
    // The frames of a push posted over the settled asker: the asker's frame
    // then the one that creates the dialog.
    static void openDialog() {
        frame();
        frame();
        ASSERT_TRUE(dialogOpen());
        ASSERT_EQ(cGame::s_topScreen, kDialogSlot);
    }
    static int32_t textBoxWord(int32_t box, int32_t w) {
        return static_cast<IntArray*>(cGame::s_textBoxes->data()[box])->data()[w];
    }

    static bool screenClosed() { return (cGame::s_scriptFlags & (1 << ScriptFlag::SCREEN_CLOSED)) != 0; }
    javax_microedition_lcdui_Image* image = nullptr;
};
