// The screens of the start on the demo data: a device root built once per
// suite and copied fresh for every test (so each starts with nothing
// stored), the runtime with the demo string pool (a test may change an
// entry first), the shell's tables, and the real splash, loading and
// question handlers. The main menu, the game screen and the message box are
// recorded; the
// recorded message box lays out its text as the real one does and closes
// when a test calls closeMessageBox.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ASprite.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/Hashtable.h"
#include "tests/game/shell/KeptScreenHandlers.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/StringPoolWriter.h"
#include "wince/wince.h"

class StartupFlowFixture : public RuntimeFixture {
protected:
    using G = cGame;
    using Type = cGame::ScreenType;
    using Code = cGame::MessageCode;

    static constexpr int32_t kPoolSaveStore = 187;
    static constexpr int32_t kPoolProperty = 0;

    // What the recorded screens received: screen type and message code.
    struct Seen {
        int32_t type, code;
        bool operator==(const Seen&) const = default;
    };

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tv-startup-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        s_base = tmpl;
        databuild::DeviceRootBuilder(data_files::kProjectData, s_base / "pristine").build();
        const std::vector<uint8_t> json =
            databuild::readSourceFile(data_files::kProjectData / "strings" / "pool.json");
        s_demoPool = databuild::readPoolSource(nlohmann::json::parse(json.begin(), json.end()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_base); }

    void SetUp() override { pool = s_demoPool; }
    void TearDown() override {
        if (!started) return;
        G::s_updateOnlineHook = nullptr;
        TvaleQLMR_statics.s_instance = nullptr;
        G::s_graphics = nullptr;
        stopRuntime();
    }

    // Starts the runtime on a fresh copy of the root with `pool`.
    void start() {
        namespace fs = std::filesystem;
        const fs::path root = s_base / "root";
        fs::remove_all(root);
        fs::copy(s_base / "pristine", root, fs::copy_options::recursive);
        ASSERT_TRUE(WinceSetDeviceRoot(root.c_str()));
        startRuntime(8 << 20, 32 << 20, pool);
        started = true;
        runClassInitialisers();
        G::clinit();
        for (int32_t n = 0; n < G::MENU_SLOTS; ++n) G::freeMenuWidget(n);  // as the canvas's set-up does
        ASprite::s_gcOnLoad = 0;
        G::initSpriteTable();
        G::s_screenWidth = 640;
        G::s_screenHeight = 480;
        G::s_graphics = javax_microedition_lcdui_Image::createImage(640, 480)->getGraphics();
        G::createMessageRing();
        G::initScreens();
        G::s_currentMsg = -1;
        G::s_inputBlock = -1;
        G::s_keys = newByteArray(G::KEY_COUNT);
        G::s_keysLive = newByteArray(G::KEY_COUNT);
        G::resetPointer();
        G::s_frameClock = 0;
        TvaleQLMR_statics.s_instance = newObject<TvaleQLMR>();
        G::setScreenHandler(Type::SPLASH, &G::handleSplashScreen);
        G::setScreenHandler(Type::LOADING, &G::handleLoadingScreen);
        G::setScreenHandler(Type::ONLINE_PROMPT, &G::handleOnlinePromptScreen);
        G::setScreenHandler(Type::SOUND_PROMPT, &G::handleSoundPromptScreen);
        G::setScreenHandler(Type::EXIT, &G::handleExitScreen);
        G::setScreenHandler(Type::MAIN_MENU, &recordMainMenu);
        G::setScreenHandler(Type::GAME, &recordGame);
        G::setScreenHandler(Type::MESSAGE_BOX, &recordMessageBox);
        s_seen.clear();
        s_onMainMenu = nullptr;
    }

    static void setProperty(const char* value) {
        TvaleQLMR_statics.s_instance->properties->put(getStringConstant(kPoolProperty),
                                                      newStringFromCString(value));
    }

    // One frame's message pass; `key` is released in it (0: none), a tap at
    // (x, y) is pending when x > 0.
    static void frame(int32_t ms = 66, int32_t key = 0, int32_t tapX = 0, int32_t tapY = 0) {
        G::s_frameTime = ms;
        G::s_frameClock += ms;
        if (key != 0) G::s_keys->data()[key] = -1;
        if (tapX > 0) {
            G::s_releaseX = tapX;
            G::s_releaseY = tapY;
            G::s_pointerReleased = true;
        }
        G::runMessagePass();
        G::purgeMessages();
        if (key != 0) G::s_keys->data()[key] = 0;
    }

    static int32_t topType() { return G::screenWord(G::s_topScreen, G::Screen::type); }

    // Frames until the top screen has the type (false after `limit`).
    static bool frameUntilTop(int32_t type, int limit = 40) {
        for (int i = 0; i < limit && topType() != type; ++i) frame();
        return topType() == type;
    }

    // The splash pushed as the canvas does and run past its time.
    static void runSplash() {
        G::postMessage(Code::PUSH, G::allocScreen(Type::SPLASH), 0);
        for (int i = 0; i < 10; ++i) frame(1000);
    }

    // The fonts and texts as the splash loads them.
    static void loadTexts() {
        G::loadFonts();
        String* texts = getStringConstant(G::PACK_TEXTS);
        G::loadTextPack(texts, 1);
        for (int32_t entry = 2; entry <= 4; ++entry) G::reloadTextPack(texts, entry);
    }

    // Opens the loading screen for a new slot of the target type.
    static int32_t openLoading(int32_t target) {
        const int32_t loading = G::allocScreen(Type::LOADING);
        const int32_t next = G::allocScreen(target);
        G::postMessage(Code::OPEN, loading, next);
        frameUntilTop(Type::LOADING);
        return loading;
    }

    // The options word of the stored record; -1 when nothing is stored.
    static int32_t storedOptions() {
        ByteArray* record = G::rmsRead(getStringConstant(kPoolSaveStore));
        return record != nullptr && record->m_length == G::SaveSection::SIZE ? G::getInt(record, 0) : -1;
    }

    static bool sawMainMenuOpen() {
        for (const Seen& s : s_seen)
            if (s == Seen{Type::MAIN_MENU, Code::CREATE}) return true;
        return false;
    }

    static void closeMessageBox() {
        for (int32_t s = 0; s < G::SCREEN_SLOTS; ++s) {
            if (G::screenWord(s, G::Screen::type) == Type::MESSAGE_BOX) G::postMessage(Code::CLOSE, s, 0);
        }
    }

    static inline std::vector<Seen> s_seen;
    static inline std::function<void(int32_t msg)> s_onMainMenu;
    std::vector<std::string> pool;
    bool started = false;
    KeptScreenHandlers keptHandlers;

private:
    static void recordMainMenu(int32_t msg) {
        s_seen.push_back({Type::MAIN_MENU, G::messageWord(msg, G::Message::code)});
        if (s_onMainMenu) s_onMainMenu(msg);
    }
    static void recordGame(int32_t msg) { s_seen.push_back({Type::GAME, G::messageWord(msg, G::Message::code)}); }
    static void recordMessageBox(int32_t msg) {
        const int32_t slot = G::messageWord(msg, G::Message::target);
        const int32_t code = G::messageWord(msg, G::Message::code);
        s_seen.push_back({Type::MESSAGE_BOX, code});
        if (code == Code::CREATE) {
            const int32_t textId = G::screenWord(slot, G::Screen::widget);
            const int32_t box = G::allocTextBox();
            G::screenWord(slot, G::Screen::widget) = box;
            G::setTextBox(box, textId, UIMSG::s_boxX, UIMSG::s_boxY, 320, 120, 0, 1);
        } else if (code == Code::DESTROY) {
            G::freeTextBox(G::screenWord(slot, G::Screen::widget));
        }
    }

    static inline std::filesystem::path s_base;
    static inline std::vector<std::string> s_demoPool;
};
