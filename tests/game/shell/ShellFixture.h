// A runtime as the engine tests make it, with the shell's tables made: the
// canvas's class initialiser, the start values the shell
// relies on, the message ring, the screen table and zone lists, the key maps
// and both key arrays. No canvas exists, so the input lock is a no-op.
//
// Screens are recorded: registerRecorder (type) makes every message that
// reaches that type's handler append "<letter><slot>" to the record
// (U update, P paint, C create, D destroy, A activate, X deactivate) and then
// run `onMessage`, if set. The handler table, the hooks and any pending
// exception are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"
#include "tests/game/shell/KeptScreenHandlers.h"
#include "runtime/StaticClass.h"
#include "tests/engine/EngineFixture.h"

class ShellFixture : public EngineFixture {
protected:
    using MessageCode = cGame::MessageCode;
    using Screen = cGame::Screen;
    using Message = cGame::Message;

    void SetUp() override {
        EngineFixture::SetUp();
        cGame::clinit();
        // Whatever an earlier test left.
        cGame::s_screenWidth = 640;
        cGame::s_screenHeight = 480;
        cGame::s_inputBlock = -1;
        cGame::s_typedChar = -1;
        cGame::s_repaintClock = 0;
        cGame::s_softKeyTouch = 0;
        cGame::s_zoneId = 0;
        cGame::createMessageRing();
        cGame::initScreens();
        cGame::resetPointer();
        cGame::initKeyMaps();
        cGame::s_keys = newByteArray(cGame::KEY_COUNT);
        cGame::s_keysLive = newByteArray(cGame::KEY_COUNT);
        cGame::s_currentMsg = -1;
        s_record.clear();
        s_onMessage = nullptr;
    }

    void TearDown() override {
        cGame::s_objectMessageHook = nullptr;
        Pomarq::s_hitTestHook = nullptr;
        s_onMessage = nullptr;
        EngineFixture::TearDown();
    }

    static void registerRecorder(int32_t type) { cGame::setScreenHandler(type, &recordMessage); }

    // The ring part of one frame: the message pass, then the purge.
    static void frame() {
        cGame::runMessagePass();
        cGame::purgeMessages();
    }
    // The record of the next frame, emptied for the one after.
    static std::string recordFrame() {
        s_record.clear();
        frame();
        return s_record;
    }

    // A stack of `depth` recorded screens of `type` in slots 0 .. depth - 1
    // (the root opened, the rest pushed), settled, with the record empty.
    static void openStack(int32_t depth, int32_t type) {
        registerRecorder(type);
        cGame::postMessage(MessageCode::OPEN, cGame::allocScreen(type), 0);
        frame();
        frame();
        for (int32_t k = 1; k < depth; ++k) {
            cGame::postMessage(MessageCode::PUSH, cGame::allocScreen(type), 0);
            frame();
            frame();
        }
        s_record.clear();
    }

    static int32_t liveMessages() {
        return (cGame::s_msgWrite - cGame::s_msgRead + cGame::RING_SIZE) % cGame::RING_SIZE;
    }

    static inline std::string s_record;
    static inline std::function<void(int32_t msg)> s_onMessage;

private:
    static void recordMessage(int32_t msg) {
        static const char kLetters[] = "UPCDAX";
        const int32_t code = cGame::messageWord(msg, Message::code);
        if (code >= 0 && code <= MessageCode::DEACTIVATE) {
            if (!s_record.empty()) s_record += ' ';
            s_record += kLetters[code];
            s_record += std::to_string(cGame::messageWord(msg, Message::target));
        }
        if (s_onMessage) s_onMessage(msg);
    }

    KeptScreenHandlers m_keptHandlers;
};
