// The minigames' tests: the menu screens' stage (item lists, recorded
// screens for every type a minigame leaves to, a question that answers as
// the test says, frames with one input each) with the minigames
// registered, a seeded generator, parameter tables built by the test and a
// painter that records what the pages draw. Banks are not loaded: every
// animation counts as ended at once, so the tests follow the timers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Minigames.h"
#include "runtime/String.h"
#include "runtime/java/Random.h"
#include "tests/game/shell/MenusFixture.h"
#include "tools/databuild/TextPackWriter.h"

// What the pages drew, one line per call: "text <x> <y> <anchor> <text>",
// "number <style> <x> <y> <anchor> <digits>", "frame <slot> <frame> <x> <y>".
// Texts are 10 pixels a character wide; digits 20 x 32.
class RecordingPainter : public MinigamePainter {
public:
    void drawText(String* text, int32_t x, int32_t y, int32_t anchor) override {
        const std::string t = String::toCString(text);
        ASprite::s_textWidth = 10 * int32_t(t.size());
        calls.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(anchor) + " " + t);
    }
    void drawNumber(int32_t style, String* digits, int32_t x, int32_t y, int32_t anchor) override {
        calls.push_back("number " + std::to_string(style) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(anchor) + " " + String::toCString(digits));
    }
    void drawFrame(int32_t slot, int32_t frame, int32_t x, int32_t y) override {
        calls.push_back("frame " + std::to_string(slot) + " " + std::to_string(frame) + " " + std::to_string(x) + " " +
                        std::to_string(y));
    }
    int32_t digitWidth() override { return 20; }
    int32_t digitHeight() override { return 32; }

    // The calls drawn above the screen measure a text: left out.
    std::vector<std::string> drawn() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.find(" -30 ") == std::string::npos) out.push_back(c);
        return out;
    }
    std::vector<std::string> calls;
};

class MinigameFixture : public MenusFixture {
protected:
    using M = Minigame;
    using GS = cGame::GameState;

    static constexpr int64_t kSeed = 20240611;

    void SetUp() override {
        MenusFixture::SetUp();
        registerMinigames();
        // The layout constants the pages read.
        for (uint16_t id : {ClassId::UIMINIGAME, ClassId::UIINGAME})
            if (ClassInitialiser init = classInitialiser(id)) init();
        cGame::s_random = newObject<java_util_Random>(kSeed);
        cGame::s_frameTime = 66;
        cGame::s_minigameFromMenu = false;
        M::s_painter = &painter;
        // The value names of the goal texts and the HUD's separators, as the demo has them.
        setPoolEntry(44, "0");
        setPoolEntry(181, "1");
        setPoolEntry(182, "/");
        setPoolEntry(183, "/5");
        setPoolEntry(184, " ");
        for (int32_t n = 0; n < M::COUNT; ++n) {
            cGame::s_minigameBasePlayed->data()[n] = 0;
            cGame::s_minigameExtraPlayed->data()[n] = 0;
        }
    }
    void TearDown() override {
        M::s_painter = nullptr;
        cGame::s_minigameTablesCheck = nullptr;
        cGame::s_minigameParams = nullptr;
        cGame::s_pipeLayouts = nullptr;
        cGame::s_random = nullptr;
        cGame::s_applyTimeOfDayHook = nullptr;
        cGame::s_overlayColorHook = nullptr;
        MenusFixture::TearDown();
    }

    static IntArray* ints(std::initializer_list<int32_t> v) {
        IntArray* a = newIntArray(int32_t(v.size()));
        int32_t i = 0;
        for (int32_t x : v) a->data()[i++] = x;
        return a;
    }
    // A parameter table of these rows.
    static ObjectArray* rows(std::initializer_list<IntArray*> r) {
        ObjectArray* a = newObjectArray(int32_t(r.size()));
        int32_t i = 0;
        for (IntArray* x : r) a->data()[i++] = x;
        return a;
    }
    // Rows 0 to 7 with the given results rows, targets and time limits.
    static ObjectArray* params(IntArray* kinds, IntArray* texts, IntArray* targets, IntArray* times) {
        return rows({kinds, ints({0}), texts, ints({0}), ints({0}), ints({0}), targets, times});
    }

    // A text for each id, "t" and the id's digits, in the id's table.
    void installTexts(std::initializer_list<int32_t> ids) {
        std::map<int, databuild::TextTable> tables;
        for (int32_t id : ids) {
            databuild::TextTable& t = tables[id >> 11];
            t.table = id >> 11;
            t.texts[id & 2047] = "t" + std::to_string(id);
        }
        for (const auto& [table, texts] : tables)
            ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(texts))), table);
    }

    static int32_t& word(int32_t w) { return cGame::s_gameState->data()[w]; }
    static int32_t sub(int32_t slot) { return cGame::screenWord(slot, Screen::subState); }

    // Opens the minigame as the only screen, started from the menu when
    // fromMenu (Screen.arg 24), and runs its create.
    int32_t openMinigame(int32_t type, bool fromMenu) {
        const int32_t slot = cGame::allocScreen(type);
        EXPECT_GE(slot, 0);
        if (slot < 0) return slot;
        cGame::screenWord(slot, Screen::arg) = fromMenu ? cGame::MINIGAME_FROM_MENU : 0;
        cGame::s_minigameFromMenu = fromMenu;
        cGame::postMessage(MessageCode::OPEN, slot, -1);
        frames(2);
        return slot;
    }
    // Frames until the slot reaches the sub-state (at most n); true when it did.
    static bool runTo(int32_t slot, int32_t subState, int n = 200) {
        for (int k = 0; k < n && sub(slot) != subState; ++k) canvasFrame();
        return sub(slot) == subState;
    }
    // The same after at least one frame (the sub-state an input posted
    // takes effect in the next frame).
    static bool runOnTo(int32_t slot, int32_t subState, int n = 200) {
        canvasFrame();
        return runTo(slot, subState, n);
    }

    RecordingPainter painter;
};
