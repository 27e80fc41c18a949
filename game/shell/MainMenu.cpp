// The main menu: the hub the start-up questions and every return to the
// menu lead to. After the start-up questions it first waits for a tap.
//
// Screen.subState: 0 the list, 1 waiting for the tap, 2 the exit question.
#include <cstdint>

#include "game/shell/Pomarq.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Type = cGame::ScreenType;
using Key = cGame::GameKey;
using W = cGame::MenuWidget;

constexpr int32_t kList = 0;
constexpr int32_t kWidth = 280;
constexpr int32_t kHeight = 410;
constexpr int32_t kRowHeight = 75;
constexpr int32_t kCentred = 3;
// Rows visible at once. The menu painter scrolls, with an arrow above and one below, when a menu
// has more items than rows.
constexpr int32_t kRows = 4;
constexpr int32_t kAllItems = 0xFFFF;

// Items by text id.
constexpr int32_t kContinue = 2059;
constexpr int32_t kNewJourney = 2060;
constexpr int32_t kNewJourneyLake = 2061;
constexpr int32_t kPromotion = 2062;
constexpr int32_t kOnline = 2064;
constexpr int32_t kOptions = 2065;
constexpr int32_t kMinigames = 2066;
constexpr int32_t kStatus = 2067;
constexpr int32_t kGuide = 2068;
constexpr int32_t kExit = 2069;
constexpr int32_t kLeaveQuestion = 2179;
constexpr int32_t kYes = 2054;
constexpr int32_t kTapPrompt = 2133;

constexpr int32_t kLakeScene = 17;
constexpr int32_t kOkAnim = 149;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kMoveSound = 17;
constexpr int32_t kConfirmSound = 32;
constexpr int32_t kTitleMusic = 0;
constexpr int32_t kPromptFont = 0;
constexpr int32_t kPromptPalette = 1;  // gold over the night sky and the tarn
constexpr int32_t kPromptRise = 74;        // above the bottom edge
constexpr int64_t kPromptBlinkBit = 512;   // ms: shown while this bit of the frame clock is set

constexpr int32_t kMenu = 0;
constexpr int32_t kWaitTap = 1;
constexpr int32_t kExitQuestion = 2;

// Returns a reference, so an assignment through it writes straight into the screen's own record.
int32_t& word(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// Availability is tested first, so the entries are not counted while the promotion is unavailable.
bool promotionHasNews() { return Pomarq::s_isAvailable && Pomarq::countNewEntries() > 0; }

// A slot of the type with the message posted to it; a type without a slot
// (no handler yet, or every slot taken) leaves the menu as it is.
void openScreen(int32_t type, int32_t code, int32_t param) {
    const int32_t slot = G::allocScreen(type);
    if (slot < 0) {
        DebugPrintf("cGame.handleMainMenuScreen: no slot for screen type %d; the menu stays", int(type));
        return;
    }
    G::postMessage(code, slot, param);
}

// Clears the continued flag before asking for a slot, so it stays false even when the new-game
// screen cannot open. The scene is 0 for the ordinary journey and 17 for the lake one.
void pushNewGame(int32_t scene) {
    G::s_continuedGame = false;
    const int32_t slot = G::allocScreen(Type::NEW_GAME);
    if (slot < 0) {
        DebugPrintf("cGame.handleMainMenuScreen: no slot for the new-game screen; the menu stays");
        return;
    }
    // The scene travels in the new screen's widget word, because the message parameter is just 0.
    // It is written before the push is posted, so it is in place when the screen is created.
    word(slot, Screen::widget) = scene;
    G::postMessage(MessageCode::PUSH, slot, 0);
}

// Order matters here: the save must read as LOADED before the sections are loaded, and the scene
// to open is taken from the game state only after that. On failure the continued flag is left
// untouched.
void continueJourney(int32_t slot) {
    // A record that cannot be read leaves nothing to continue: a journey
    // built from a fresh buffer would not be the saved one.
    if (G::readSave() != G::SaveRead::LOADED) {
        DebugPrintf("cGame.handleMainMenuScreen: the saved journey cannot be read; nothing continued");
        // The item follows the saved-game bit as it stands after the failed read, by the same test
        // as in activate().
        G::setMenuItemEnabled(word(slot, Screen::widget), kContinue, (G::s_options & G::OptionBit::SAVED_GAME) != 0);
        return;
    }
    G::s_continuedGame = true;
    G::loadAllSections();
    G::snapshotStatus();
    G::openLoadingToGame(G::gameStateWord(G::GameState::SCENE));
}

// Items are matched by text id, not by row, so moving an entry within its list does not change
// what it does. An id without a case does nothing.
void act(int32_t slot, int32_t item) {
    switch (item) {
        case kContinue:
            continueJourney(slot);
            break;
        case kNewJourney:
            pushNewGame(0);
            break;
        case kNewJourneyLake:
            pushNewGame(kLakeScene);
            break;
        case kPromotion:
            openScreen(Type::PROMOTION, MessageCode::OPEN, -1);
            break;
        case kOnline:
            openScreen(Type::ONLINE, MessageCode::OPEN, -1);
            break;
        case kOptions:
            openScreen(Type::OPTIONS, MessageCode::PUSH, 0);
            break;
        case kMinigames:
            openScreen(Type::MINIGAME_MENU, MessageCode::OPEN, -1);
            break;
        case kStatus:
            openScreen(Type::STATUS_PAGES, MessageCode::PUSH, 0);
            break;
        case kGuide:
            openScreen(Type::PAGED_TEXT, MessageCode::PUSH, -1);
            break;
        case kExit:
            // Only opens the question. The answer is picked up in update(), in the kExitQuestion
            // state, once this screen has the input again.
            G::askYesNo(slot, kExitQuestion, kLeaveQuestion);
            break;
        default:
            break;
    }
}

void create(int32_t slot) {
    if (G::s_resetScriptContextsHook != nullptr) G::s_resetScriptContextsHook();
    const int32_t menu = G::allocMenuWidget();
    word(slot, Screen::widget) = menu;
    // Comes before the items are set up, since promotionHasNews() reads Pomarq's state further
    // down.
    Pomarq::initialize(TvaleQLMR_statics.s_instance, G::s_canvas, G::s_screenWidth, G::s_screenHeight, nullptr);
    // The screen carries on without a menu: the later uses of the widget check for a missing
    // record first, so the tap prompt and the music still work.
    if (menu < 0) {
        DebugPrintf("cGame.handleMainMenuScreen: no free menu; the main menu shows no items");
    } else {
        G::createMenuWidget(menu, kList, G::MenuStyle::VERTICAL, UIMENU::s_panelX, UIMENU::s_panelY, kWidth, kHeight,
                            kRowHeight, kCentred, 0, kRows, kAllItems, 0);
        G::setMenuItemEnabled(menu, kPromotion, promotionHasNews());
        if ((G::s_options & G::OptionBit::ONLINE) == 0) G::setMenuItemEnabled(menu, kOnline, false);
    }
    // The loading screen clears this flag when its target is the main menu or the minigame menu,
    // so the title music starts again after such a load and not on other creations.
    if (!G::s_titleMusicStarted) {
        G::playSound(G::SOUND_CHANNEL_MUSIC, kTitleMusic, false);
        G::s_titleMusicStarted = true;
    }
    // The start-up flag is good for one creation: it is read here and cleared at once, so the next
    // menu opens straight on its list.
    const int32_t subState = G::s_menuFromStartup ? kWaitTap : kMenu;
    G::s_menuFromStartup = false;
    G::sendMessage(MessageCode::SET_SUBSTATE, slot, subState);
}

// Runs whenever the menu is activated: the selection goes back to the top, and the continue item
// is tested again because the saved-game bit may have changed meanwhile.
void activate(int32_t slot) {
    const int32_t menu = word(slot, Screen::widget);
    if (int32_t* m = G::menuRecord(menu)) {
        m[W::selected] = 0;
        m[W::firstRow] = 0;
        G::setMenuItemEnabled(menu, kContinue, (G::s_options & G::OptionBit::SAVED_GAME) != 0);
    }
    G::setSoftKeys(kOkAnim, -1);
    word(slot, Screen::repaint) = G::REPAINT_ALL;
}

// A tap counts here only if it hit a touch zone. The tap prompt is laxer and accepts a release
// anywhere.
bool confirmed() {
    return G::s_zoneTapped || G::isKeyReleased(Key::SOFT_LEFT) || G::isKeyReleased(Key::FIRE);
}

void update(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t child = word(slot, Screen::child);
        // The screen above is painted over this one, so when it asks for a full repaint this one
        // has to be redrawn beneath it.
        if (child >= 0 && word(child, Screen::repaint) == G::REPAINT_ALL) word(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    // Takes precedence over every sub-state. The flag is not cleared here, so while it stays set
    // the list does not react.
    if (G::s_onlineResultPending) {
        // A journey's result waits for submission.
        openScreen(Type::ONLINE, MessageCode::OPEN, -1);
        return;
    }
    switch (word(slot, Screen::subState)) {
        case kMenu: {
            const int32_t menu = word(slot, Screen::widget);
            // Runs before the confirm test, so a selection it has just changed is the one acted
            // on.
            if (G::updateMenuWidget(menu) != 0) G::playSound(kEffectsChannel, kMoveSound, false);
            if (confirmed()) {
                G::playSound(kEffectsChannel, kConfirmSound, false);
                if (const int32_t* m = G::menuRecord(menu)) {
                    ShortArray* items = G::menuList(m[W::list]);
                    const int32_t p = m[W::selected];
                    // The selection is a position in the whole list, not a visible row. If the
                    // entry there is 2069, act() asks the exit question; a position outside the
                    // list is ignored.
                    if (items != nullptr && p >= 0 && p < items->m_length) act(slot, items->data()[p]);
                }
            }
            break;
        }
        case kWaitTap:
            if (G::isTapReleased() || G::isKeyReleased(Key::FIRE))
                G::postMessage(MessageCode::SET_SUBSTATE, slot, kMenu);
            break;
        case kExitQuestion:
            if (G::answeredYes()) {
                const int32_t exit = G::allocScreen(Type::EXIT);
                if (exit >= 0) {
                    // Leaves the sub-state as it is, since the game is on its way out. A "no", or
                    // a missing slot, falls through to the list instead.
                    G::sendMessage(MessageCode::OPEN, exit, -1);
                    break;
                }
                DebugPrintf("cGame.handleMainMenuScreen: no slot for the exit screen; the menu stays");
            }
            G::postMessage(MessageCode::SET_SUBSTATE, slot, kMenu);
            break;
        default:
            break;
    }
    // Spends the release, so the tap that dismissed the prompt is not read again by the list on
    // the next update.
    G::clearPointerRelease();
    // Requested on every update with input, because the prompt blinks with the clock and painting
    // a button also advances its press animation.
    word(slot, Screen::repaint) = G::REPAINT_ALL;
}

void paintScreen(int32_t slot) {
    if (word(slot, Screen::repaint) != G::REPAINT_ALL) return;
    G::drawMenuFrame();
    if (word(slot, Screen::subState) == kWaitTap) {
        // At a clock of 600 the bit is set and the prompt shows; at 1100 (1024 + 76) it is clear
        // and the prompt is hidden.
        if ((G::s_frameClock & kPromptBlinkBit) != 0) {
            G::drawFontString(kPromptFont, kPromptPalette, G::getString(kTapPrompt), G::s_screenWidth / 2,
                              G::s_screenHeight - kPromptRise, kCentred);
        }
    } else {
        const int32_t menu = word(slot, Screen::widget);
        if (G::menuRecord(menu) != nullptr) G::drawMenuWidget(menu, 0, 0, true);
        G::drawSoftKeys(0);
    }
    word(slot, Screen::repaint) = 0;
}

}  // namespace

// Fills the last-menu record with -1 before asking, so an answer left from an earlier question
// cannot pass for this one. The caller handles subState and reads the result with answeredYes().
void cGame::askYesNo(int32_t slot, int32_t subState, int32_t textId) {
    if (s_lastMenu != nullptr) {
        for (int32_t w = 0; w < s_lastMenu->m_length; ++w) s_lastMenu->data()[w] = -1;
    }
    postMessage(MessageCode::SET_SUBSTATE, slot, subState);
    openMessageMenu(textId, YES_NO_QUESTION_LIST);
}

// True only if the last menu was the yes/no list and its selected entry is the text 2054. A record
// still holding -1 fails the list test, so a question closed without an answer counts as no.
bool cGame::answeredYes() {
    if (s_lastMenu == nullptr || s_lastMenu->m_length < MENU_WORDS) return false;
    const int32_t* m = s_lastMenu->data();
    if (m[W::list] != YES_NO_QUESTION_LIST) return false;
    ShortArray* items = menuList(YES_NO_QUESTION_LIST);
    const int32_t p = m[W::selected];
    return items != nullptr && p >= 0 && p < items->m_length && items->data()[p] == kYes;
}

void cGame::handleMainMenuScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            create(slot);
            break;
        case MessageCode::ACTIVATE:
            activate(slot);
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(slot);
            break;
        case MessageCode::DESTROY: {
            const int32_t menu = screenWord(slot, Screen::widget);
            // The widget word is negative when create() found no free menu, and then there is
            // nothing to free.
            if (menuRecord(menu) != nullptr) freeMenuWidget(menu);
            break;
        }
        default:
            break;
    }
}
