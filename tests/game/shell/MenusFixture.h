// The menu screens' tests: the shell's tables with the demo's item lists
// 0 to 4, recorded screens for every type the menus open, a yes/no
// question that answers as the test says, frames with one input each, and
// (when asked) the sound engine without its thread, so the commands the
// screens post stay queued where the test reads them.
#pragma once

#include <string>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "tests/engine/SoundSupport.h"
#include "tests/game/shell/ShellFixture.h"

class MenusFixture : public ShellFixture {
protected:
    using Type = cGame::ScreenType;
    using W = cGame::MenuWidget;
    using Key = cGame::GameKey;
    using Bit = cGame::OptionBit;
    using P = TNLibPlayer;

    static constexpr int32_t kYes = 0;  // positions in the yes/no list
    static constexpr int32_t kNo = 1;
    static constexpr int32_t kTextBoxes = 10;

    void SetUp() override {
        ShellFixture::SetUp();
        for (int32_t n = 0; n < cGame::MENU_SLOTS; ++n) cGame::freeMenuWidget(n);
        for (int32_t w = 0; w < cGame::MENU_WORDS; ++w) cGame::s_lastMenu->data()[w] = -1;
        cGame::s_menuItems = newObjectArray(5);
        const std::vector<std::vector<int16_t>> lists = {{2059, 2060, 2061, 2062, 2064, 2065, 2066, 2067, 2068, 2069},
                                                         {2119, 2120, 2121},
                                                         {2124, 2125, 2126},
                                                         {2054, 2055},
                                                         {2115, 2065, 2067, 2116, 2117, 2118}};
        for (size_t l = 0; l < lists.size(); ++l) cGame::s_menuItems->data()[l] = shorts(lists[l]);
        cGame::createSoftKeyPlayers();
        cGame::s_options = 0;
        cGame::s_storedRecordKept = false;
        cGame::s_onlineResultPending = false;
        cGame::s_menuFromStartup = false;
        cGame::s_titleMusicStarted = false;
        cGame::s_musicOverride = -1;
        for (int32_t type : {Type::GAME, Type::LOADING, Type::EXIT, Type::STATUS_PAGES, Type::PAGED_TEXT,
                             Type::MINIGAME_MENU, Type::ONLINE, Type::PROMOTION, Type::HUNTING, Type::PANNING,
                             Type::TILE_MAP})
            registerRecorder(type);
        s_questions.clear();
        s_answer = kNo;
        cGame::setScreenHandler(Type::MESSAGE_MENU, &question);
    }
    void TearDown() override {
        cGame::s_menuItems = nullptr;
        cGame::s_leaveMinigameHook = nullptr;
        cGame::s_resetScriptContextsHook = nullptr;
        if (P::s_soundEnabled) {
            java_lang_Thread* thread = __atomic_exchange_n(&P::s_soundThread, nullptr, __ATOMIC_ACQ_REL);
            if (thread != nullptr) thread->join();
            P::setPlayerMaker(nullptr);
        }
        ShellFixture::TearDown();
    }

    // No screen, no message, no menu and no text box in use: a case of a
    // table starts afresh.
    static void resetScreens() {
        cGame::initScreens();
        cGame::createMessageRing();
        for (int32_t n = 0; n < cGame::MENU_SLOTS; ++n)
            if (cGame::menuRecord(n)[W::list] != -1) cGame::freeMenuWidget(n);
        for (int32_t b = 0; b < kTextBoxes; ++b) cGame::freeTextBox(b);
        s_questions.clear();
    }

    static ShortArray* shorts(const std::vector<int16_t>& v) {
        ShortArray* a = newShortArray(int32_t(v.size()));
        for (size_t i = 0; i < v.size(); ++i) a->data()[i] = v[i];
        return a;
    }

    // One canvas frame: the zone pass, the message pass; then the frame's
    // input is gone.
    static void canvasFrame() {
        cGame::updateTouchZones();
        frame();
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
        cGame::clearPointerRelease();
    }
    static void frames(int n) {
        for (int k = 0; k < n; ++k) canvasFrame();
    }
    // The key released in one frame.
    static void key(int32_t k) {
        cGame::s_keys->data()[k] = -1;
        canvasFrame();
    }
    static void down(int n = 1) {
        for (int k = 0; k < n; ++k) key(Key::DOWN);
    }

    // Opens the screen as the only one (OPEN), or pushes it over the top.
    static int32_t open(int32_t type, int32_t code = MessageCode::OPEN, int32_t widget = 0) {
        const int32_t slot = cGame::allocScreen(type);
        EXPECT_GE(slot, 0);
        if (slot < 0) return slot;
        cGame::screenWord(slot, Screen::widget) = widget;
        cGame::postMessage(code, slot, code == MessageCode::OPEN ? -1 : 0);
        frames(3);
        EXPECT_EQ(cGame::s_topScreen, slot);
        return slot;
    }
    // The lowest slot holding the type, -1 for none.
    static int32_t slotOf(int32_t type) {
        for (int32_t s = 0; s < cGame::SCREEN_SLOTS; ++s)
            if (cGame::screenWord(s, Screen::type) == type) return s;
        return -1;
    }
    static int32_t topType() {
        return cGame::s_topScreen >= 0 ? cGame::screenWord(cGame::s_topScreen, Screen::type) : 0;
    }
    static const int32_t* menuOf(int32_t slot, int32_t word = Screen::widget) {
        return cGame::menuRecord(cGame::screenWord(slot, word));
    }
    // The text ids the menu offers, in list order.
    static std::vector<int32_t> shownItems(const int32_t* m) {
        std::vector<int32_t> out;
        if (m == nullptr) return out;
        ShortArray* items = cGame::menuList(m[W::list]);
        for (int32_t p = 0; items != nullptr && p < items->m_length; ++p)
            if (cGame::isMenuItemShown(m, p)) out.push_back(items->data()[p]);
        return out;
    }
    static int32_t selectedItem(int32_t slot, int32_t word = Screen::widget) {
        const int32_t* m = menuOf(slot, word);
        ShortArray* items = m != nullptr ? cGame::menuList(m[W::list]) : nullptr;
        return items != nullptr && m[W::selected] >= 0 && m[W::selected] < items->m_length
                   ? items->data()[m[W::selected]]
                   : -1;
    }
    // Moves the selection of a vertical list onto the item and confirms it.
    static void choose(int32_t slot, int32_t textId, int32_t word = Screen::widget) {
        const int32_t* m = menuOf(slot, word);
        ASSERT_NE(m, nullptr);
        ShortArray* items = cGame::menuList(m[W::list]);
        for (int guard = 0; guard < 16 && items->data()[menuOf(slot, word)[W::selected]] != textId; ++guard) down();
        ASSERT_EQ(items->data()[menuOf(slot, word)[W::selected]], textId);
        key(Key::FIRE);
    }
    // Lets the open question answer s_answer and the asker take the answer.
    static void answer(int32_t position) {
        s_answer = position;
        frames(4);
    }

    // The stored save record, empty when none.
    std::string storedRecord() { return readHost(appFolder() / "rms_tvsave.rms_1.rms"); }
    // A stored journey: the save buffer with the game-state word and the
    // options written as the record.
    static void storeJourney(int32_t options, int32_t scene) {
        cGame::s_options = options;
        cGame::s_gameState->data()[cGame::GameState::SCENE] = scene;
        cGame::saveAllSections();
        ASSERT_TRUE(cGame::writeSave());
    }

    // The sound engine for every sound, without its thread; each listed
    // sound loaded (not prefetched) and the sound option on.
    static void startSound(const std::vector<int32_t>& loaded) {
        if (ClassInitialiser init = classInitialiser(ClassId::TNLibPlayer)) init();
        P::setPlayerMaker(&sound_test::makeRecordingPlayer);
        P::initSound(cGame::SOUND_COUNT);
        ASSERT_TRUE(P::s_soundEnabled);
        java_lang_Thread* thread = __atomic_exchange_n(&P::s_soundThread, nullptr, __ATOMIC_ACQ_REL);
        if (thread != nullptr) thread->join();
        for (int32_t s : loaded) P::loadSound(byteArray("s"), 0, s, false);
        cGame::s_soundVolume = 100;
        cGame::s_options |= Bit::SOUND;
    }
    // The commands queued on the channel since the last call and not
    // replaced: "PLAY 2 loop", "PLAY 17", "STOP".
    static std::string commands(int32_t channel) {
        std::string out;
        IntArray* buffer = newIntArray(6);
        for (;;) {
            P::nextSoundCommand(channel, buffer);
            const int32_t* r = buffer->data();
            if (r[5] == 0) break;
            if (r[0] == 0) continue;  // replaced by a later command
            std::string item = r[0] == P::SOUND_CMD_PLAY   ? "PLAY " + std::to_string(r[1]) + (r[4] == 0 ? " loop" : "")
                               : r[0] == P::SOUND_CMD_STOP ? "STOP"
                                                           : std::to_string(r[0]);
            out += (out.empty() ? "" : " ") + item;
        }
        return out;
    }
    // The channel's player plays the sound, or has stopped (as the sound
    // thread would have left it).
    static void setPlaying(int32_t channel, int32_t sound, bool playing = true) {
        auto* player = newObject<sound_test::RecordingPlayer>(std::string("m"));
        player->m_state = playing ? PlayerState::kStarted : PlayerState::kPrefetched;
        P::s_channelPlayers->data()[channel] = player;
        P::s_channelSound->data()[channel] = sound;
        P::s_channelState->data()[channel] =
            playing ? P::SoundChannelState::PLAYING : P::SoundChannelState::READY;
    }

    static inline std::vector<int32_t> s_questions;  // text ids asked
    static inline int32_t s_answer = kNo;

    // The yes/no question: its menu takes the asked list and s_answer; it
    // closes in its first update on top, leaving its record in s_lastMenu.
    static void question(int32_t msg) {
        const int32_t slot = cGame::messageWord(msg, Message::target);
        switch (cGame::messageWord(msg, Message::code)) {
            case MessageCode::CREATE: {
                s_questions.push_back(cGame::screenWord(slot, Screen::widget));
                const int32_t list = cGame::screenWord(slot, Screen::widget2);
                const int32_t menu = cGame::allocMenuWidget();
                cGame::screenWord(slot, Screen::widget2) = menu;
                cGame::createMenuWidget(menu, list, cGame::MenuStyle::VERTICAL, 0, 0, 280, 200, 70, 3, 0, 3, 0xFFFF,
                                        0);
                break;
            }
            case MessageCode::UPDATE:
                if (cGame::isInputFor(msg)) {
                    cGame::menuRecord(cGame::screenWord(slot, Screen::widget2))[W::selected] = s_answer;
                    cGame::postMessage(MessageCode::CLOSE, slot, 0);
                }
                break;
            case MessageCode::DESTROY:
                cGame::freeMenuWidget(cGame::screenWord(slot, Screen::widget2));
                break;
            default:
                break;
        }
    }
};
