// The pause menu over the game screen or a minigame: resume, sound, status
// pages, and after a yes the main menu, quitting or leaving the minigame.
// Both sound channels are silent while it is open; resuming a minigame
// starts its music again.
//
// Screen.widget holds the list; Screen.subState: 0 the list, 2 the quit
// question, 3 the main-menu question, 4 the leave-minigame question.
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Type = cGame::ScreenType;
using Key = cGame::GameKey;
using W = cGame::MenuWidget;

constexpr int32_t kList = 4;
constexpr int32_t kWidth = 280;
constexpr int32_t kHeight = 410;
constexpr int32_t kRowHeight = 75;
constexpr int32_t kCentred = 3;
constexpr int32_t kRows = 4;
constexpr int32_t kAllItems = 0xFFFF;

constexpr int32_t kResume = 2115;
constexpr int32_t kSound = 2065;
constexpr int32_t kStatus = 2067;
constexpr int32_t kMainMenu = 2116;
constexpr int32_t kQuit = 2117;
constexpr int32_t kLeaveMinigame = 2118;
constexpr int32_t kLeaveQuestion = 2179;

constexpr int32_t kOkAnim = 149;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kMoveSound = 17;
constexpr int32_t kConfirmSound = 21;
constexpr int32_t kMinigameMusic = 2;
constexpr int32_t kDim = 0x30000000;

constexpr int32_t kChoosing = 0;
constexpr int32_t kQuitAnswer = 2;
constexpr int32_t kMainMenuAnswer = 3;
constexpr int32_t kLeaveAnswer = 4;

bool g_noLeaveLogged = false;

int32_t& word(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// With no parent the type is 0. create, leaveMinigame and destroy go by this type to tell what the
// menu was opened over.
int32_t typeBelow(int32_t slot) {
    const int32_t parent = word(slot, Screen::parent);
    return parent >= 0 ? word(parent, Screen::type) : 0;
}

void create(int32_t slot) {
    const int32_t menu = G::allocMenuWidget();
    // Stored even when negative: update, paintScreen and destroy each ask menuRecord before they
    // use the widget.
    word(slot, Screen::widget) = menu;
    if (menu < 0) {
        DebugPrintf("cGame.handlePauseMenuScreen: no free menu; the pause menu shows no items");
    } else {
        G::createMenuWidget(menu, kList, G::MenuStyle::VERTICAL, UIMENU::s_pauseMenuX, UIMENU::s_pauseMenuY, kWidth,
                            kHeight, kRowHeight, kCentred, 0, kRows, kAllItems, 0);
        // Over the game screen itself there is no minigame to leave, so that item is switched off.
        if (typeBelow(slot) == Type::GAME) G::setMenuItemEnabled(menu, kLeaveMinigame, false);
    }
    // The music's number has to be read before the two stops below; destroy passes it to
    // reloadSound. It is -1 when sound is disabled or the channel table is null.
    G::s_pauseMenuMusic = TNLibPlayer::s_soundEnabled && TNLibPlayer::s_channelSound != nullptr
                              ? TNLibPlayer::getChannelSound(G::SOUND_CHANNEL_MUSIC)
                              : -1;
    G::stopSound(G::SOUND_CHANNEL_MUSIC);
    G::stopSound(G::SOUND_CHANNEL_EFFECTS);
    // Resume and the right soft key set this to true. If the menu goes away without either,
    // destroy starts no music.
    G::s_pauseMenuResume = false;
}

// Needs two screen slots, one for the loading screen and one for the main menu it is opened with.
// Both are taken before the message goes out, so a failure can still be undone.
void openMainMenu() {
    const int32_t loading = G::allocScreen(Type::LOADING);
    const int32_t menu = G::allocScreen(Type::MAIN_MENU);
    if (loading < 0 || menu < 0) {
        DebugPrintf("cGame.handlePauseMenuScreen: no slot for the loading screen or the main menu (%d, %d); "
                    "the pause menu stays",
                    int(loading), int(menu));
        // Whichever slot was obtained is given back; otherwise each failed try would use one up.
        if (loading >= 0) G::freeScreen(loading);
        if (menu >= 0) G::freeScreen(menu);
        return;
    }
    G::postMessage(MessageCode::OPEN, loading, menu);
}

void leaveMinigame(int32_t slot) {
    const int32_t below = typeBelow(slot);
    // The result is zeroed before the hook runs, except over the tile map and panning screens,
    // where the word is left as it stands.
    if (below != Type::TILE_MAP && below != Type::PANNING && G::s_gameState != nullptr &&
        G::s_gameState->m_length > G::GameState::MINIGAME_RESULT)
        G::s_gameState->data()[G::GameState::MINIGAME_RESULT] = 0;
    if (G::s_leaveMinigameHook != nullptr) {
        G::s_leaveMinigameHook(word(slot, Screen::parent));
    } else if (!g_noLeaveLogged) {
        g_noLeaveLogged = true;
        DebugPrintf("cGame.handlePauseMenuScreen: no minigames; the minigame is not left");
    }
}

void confirm(int32_t slot, int32_t item) {
    // The sound item is left out because its tone depends on the new setting: switching on plays
    // it after the bit is set, switching off plays none.
    if (item != kSound) G::playSound(kEffectsChannel, kConfirmSound, false);
    switch (item) {
        case kResume:
            G::s_pauseMenuResume = true;
            G::postMessage(MessageCode::CLOSE, slot, 0);
            break;
        case kSound:
            if ((G::s_options & G::OptionBit::SOUND) != 0) {
                G::s_options &= ~G::OptionBit::SOUND;
                G::stopSound(G::SOUND_CHANNEL_MUSIC);
                G::stopSound(G::SOUND_CHANNEL_EFFECTS);
            } else {
                G::s_options |= G::OptionBit::SOUND;
                G::playSound(kEffectsChannel, kConfirmSound, false);
            }
            break;
        case kStatus: {
            const int32_t status = G::allocScreen(Type::STATUS_PAGES);
            if (status >= 0) G::postMessage(MessageCode::PUSH, status, 0);
            break;
        }
        case kMainMenu:
            // The second argument names the question: update runs answer when subState holds that
            // value, and answer picks the action by it.
            G::askYesNo(slot, kMainMenuAnswer, kLeaveQuestion);
            break;
        case kQuit:
            G::askYesNo(slot, kQuitAnswer, kLeaveQuestion);
            break;
        case kLeaveMinigame:
            G::askYesNo(slot, kLeaveAnswer, kLeaveQuestion);
            break;
        default:
            break;
    }
}

// A no returns to the list. After a yes, the main-menu and leave branches do their work and then
// also reach the SET_SUBSTATE at the end, whether or not they succeeded, so a failed one leaves
// the list usable.
void answer(int32_t slot, int32_t subState) {
    if (!G::answeredYes()) {
        G::postMessage(MessageCode::SET_SUBSTATE, slot, kChoosing);
        return;
    }
    switch (subState) {
        case kQuitAnswer: {
            const int32_t exit = G::allocScreen(Type::EXIT);
            if (exit >= 0) {
                // This is the one yes that returns early: once the exit screen is opened, no
                // sub-state message for this slot follows.
                G::sendMessage(MessageCode::OPEN, exit, -1);
                return;
            }
            DebugPrintf("cGame.handlePauseMenuScreen: no slot for the exit screen; the pause menu stays");
            break;
        }
        case kMainMenuAnswer:
            openMainMenu();
            break;
        case kLeaveAnswer:
            leaveMinigame(slot);
            break;
        default:
            break;
    }
    // Whatever did not leave returns to the list.
    G::postMessage(MessageCode::SET_SUBSTATE, slot, kChoosing);
}

void update(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t child = word(slot, Screen::child);
        // A full repaint asked for by the screen above is passed on to this one; without input
        // this is all that update does.
        if (child >= 0 && word(child, Screen::repaint) == G::REPAINT_ALL) word(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    const int32_t subState = word(slot, Screen::subState);
    const int32_t menu = word(slot, Screen::widget);
    if (subState == kChoosing && G::menuRecord(menu) != nullptr) {
        if (G::updateMenuWidget(menu) != 0) G::playSound(kEffectsChannel, kMoveSound, false);
        if (G::s_zoneTapped || G::isKeyReleased(Key::SOFT_LEFT) || G::isKeyReleased(Key::FIRE)) {
            const int32_t* m = G::menuRecord(menu);
            ShortArray* items = G::menuList(m[W::list]);
            const int32_t p = m[W::selected];
            // The selected word is a position in the list, not an item id. A missing list or a
            // position out of range becomes -1, which confirm answers with its sound and no
            // action.
            confirm(slot, items != nullptr && p >= 0 && p < items->m_length ? items->data()[p] : -1);
        } else if (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT)) {
            G::s_pauseMenuResume = true;
            G::postMessage(MessageCode::CLOSE, slot, 0);
        }
    } else if (subState == kQuitAnswer || subState == kMainMenuAnswer || subState == kLeaveAnswer) {
        answer(slot, subState);
    }
    // Runs after the tests above, which need the release; left in place, the same tap could be
    // acted on again in the next update.
    G::clearPointerRelease();
    word(slot, Screen::repaint) = G::REPAINT_ALL;
}

void paintScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg) || word(slot, Screen::repaint) != G::REPAINT_ALL) return;
    G::setOverlayColor(kDim);
    G::drawOverlay(0, 0, G::s_screenWidth, G::s_screenHeight);
    const int32_t menu = word(slot, Screen::widget);
    if (G::menuRecord(menu) != nullptr) G::drawMenuWidget(menu, 0, 0, true);
    G::drawSoftKeys(0);
    word(slot, Screen::repaint) = 0;
}

void destroy(int32_t slot) {
    G::reloadSound(G::s_pauseMenuMusic);
    // The music restarts only with a minigame below and the resume flag set. An override of 3 or 4
    // is itself the sound number; other values fall back to kMinigameMusic.
    if (G::s_pauseMenuResume && G::isMinigameScreen(typeBelow(slot))) {
        const int32_t override = G::s_musicOverride;
        if (override == 3 || override == 4) G::playSound(G::SOUND_CHANNEL_MUSIC, override, false);
        else G::playSound(G::SOUND_CHANNEL_MUSIC, kMinigameMusic, true);
    }
    const int32_t menu = word(slot, Screen::widget);
    if (G::menuRecord(menu) != nullptr) G::freeMenuWidget(menu);
}

}  // namespace

void cGame::handlePauseMenuScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            create(slot);
            break;
        case MessageCode::ACTIVATE:
            setSoftKeys(kOkAnim, kBackAnim);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::DEACTIVATE:
            setSoftKeys(-1, -1);
            // Drops the keys so that a press meant for this menu is not seen by the screen that
            // comes next.
            clearKeys();
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(msg, slot);
            break;
        case MessageCode::DESTROY:
            destroy(slot);
            break;
        default:
            break;
    }
}
