// The new-game screen: the start choice with a description of the
// highlighted one; a saved journey is overwritten only after a yes.
//
// Screen.widget holds the start scene until CREATE, the description text
// box from then on; Screen.widget2 the choice list. Screen.subState: 0
// choosing, 2 the overwrite question.
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using W = cGame::MenuWidget;

constexpr int32_t kList = 2;
constexpr int32_t kStyle = G::MenuStyle::VERTICAL | G::MenuStyle::NO_SKIP;
constexpr int32_t kListRise = 190;  // the list's y below the description's
constexpr int32_t kWidth = 280;
constexpr int32_t kListHeight = 200;
constexpr int32_t kTextHeight = 410;
constexpr int32_t kRowHeight = 70;
constexpr int32_t kCentred = 3;
constexpr int32_t kFirstSelected = 1;
constexpr int32_t kRows = 3;
constexpr int32_t kAllItems = 0xFFFF;

// This value names the item itself, as setMenuItemEnabled expects it, while isMenuItemShown and
// W::selected work with row positions such as kLockedPosition. The two must not be swapped.
constexpr int32_t kLockedChoice = 2126;      // shown once a journey has been completed
constexpr int32_t kFirstDescription = 2127;  // + position
constexpr int32_t kLockedPosition = 2;
constexpr int32_t kUnlockedDescription = 2130;
constexpr int32_t kOverwriteQuestion = 2180;

constexpr int32_t kFont = 0;
constexpr int32_t kTextPalette = 1;
constexpr int32_t kTextAnchor = 1;
constexpr int32_t kInterfaceSlot = 19;
constexpr int32_t kPanelFrame = 124;
constexpr int32_t kOkAnim = 149;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kMoveSound = 17;

constexpr int32_t kChoosing = 0;
// askYesNo receives this number and update handles the answer under the same one, so the two uses
// have to stay equal.
constexpr int32_t kOverwriteAnswer = 2;

int32_t& word(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// Lays out the text for the highlighted row in the description box. It reads both widgets from the
// screen's words, so it has to run after create has stored them and again after each move of the
// selection. Without a box or a menu record it does nothing.
void setDescription(int32_t slot) {
    const int32_t box = word(slot, Screen::widget);
    const int32_t* m = G::menuRecord(word(slot, Screen::widget2));
    if (box < 0 || m == nullptr) return;
    // Positions 0 and 1 give texts 2127 and 2128. Position 2 gives 2129 while its item is not
    // shown as available, and 2130 once it is.
    const int32_t p = m[W::selected];
    const int32_t text = p == kLockedPosition && G::isMenuItemShown(m, p) ? kUnlockedDescription
                                                                          : kFirstDescription + p;
    G::setTextBoxEx(box, text, UIMENU::s_promptX, UIMENU::s_promptY, kWidth, kTextHeight, kFont, kTextPalette, false);
}

// Builds the list before the description, because setDescription reads the selected row and its
// shown state from the menu record.
void create(int32_t slot) {
    // Screen.widget is about to be reused for the text box, so the start scene has to be copied
    // out first. startJourney later passes this copy to openLoadingToGame.
    G::s_newGameScene = word(slot, Screen::widget);
    const int32_t menu = G::allocMenuWidget();
    word(slot, Screen::widget2) = menu;
    if (menu >= 0) {
        G::createMenuWidget(menu, kList, kStyle, UIMENU::s_promptX, UIMENU::s_promptY + kListRise, kWidth,
                            kListHeight, kRowHeight, kCentred, kFirstSelected, kRows, kAllItems, G::MENU_SHOW_ALL);
        // Until the COMPLETED bit is set, this item is disabled. That blocks confirming it in
        // update and also decides which text setDescription picks for position 2.
        if ((G::s_options & G::OptionBit::COMPLETED) == 0) G::setMenuItemEnabled(menu, kLockedChoice, false);
    }
    const int32_t box = G::allocTextBox();
    word(slot, Screen::widget) = box;
    // One of the two allocations may still have succeeded. Both results are already in the
    // screen's words, so destroy can release the one that was obtained.
    if (menu < 0 || box < 0) {
        // Without both there is nothing to choose: back to the menu.
        DebugPrintf("cGame.handleNewGameScreen: no free menu or text box (menu %d, text box %d); the screen closes",
                    int(menu), int(box));
        G::postMessage(MessageCode::CLOSE, slot, 0);
        return;
    }
    setDescription(slot);
}

// Replaces the save buffer, reloads every section from it and sets up the new game state before
// opening the loading scene. It is reached directly when no journey is saved, otherwise only after
// a yes.
void startJourney(int32_t slot) {
    G::newSaveBuffer();
    G::loadAllSections();
    G::initNewGameState();
    // An exception raised by the steps above stays pending for the caller, and the loading scene
    // is not opened on a half-built state.
    if (getPendingException() != nullptr) return;
    const int32_t* m = G::menuRecord(word(slot, Screen::widget2));
    // The start choice is stored as the row position, 0 to 2, not as the item's text number. It is
    // written after initNewGameState so that the initialisation cannot overwrite it, and only if
    // the state array is long enough to hold that index.
    if (G::s_gameState != nullptr && G::s_gameState->m_length > G::GameState::START_CHOICE && m != nullptr)
        G::s_gameState->data()[G::GameState::START_CHOICE] = m[W::selected];
    G::openLoadingToGame(G::s_newGameScene);
}

// Handles one pass of input. While the input belongs to another screen it only passes on repaint
// requests; otherwise the sub-state decides whether the list or the overwrite answer is handled.
void update(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t child = word(slot, Screen::child);
        // A child that asks for a full repaint makes this screen due for one too. paintScreen
        // returns early while the input is elsewhere and leaves the word set.
        if (child >= 0 && word(child, Screen::repaint) == G::REPAINT_ALL) word(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    const int32_t menu = word(slot, Screen::widget2);
    const int32_t* m = G::menuRecord(menu);
    if (m == nullptr) return;
    switch (word(slot, Screen::subState)) {
        case kChoosing:
            G::updateTextBox(word(slot, Screen::widget));
            // A nonzero result is treated as a moved selection: the description has to be laid out
            // again, or it would still describe the previous row.
            if (G::updateMenuWidget(menu) != 0) {
                G::playSound(kEffectsChannel, kMoveSound, false);
                setDescription(slot);
                word(slot, Screen::repaint) = G::REPAINT_ALL;
            }
            // The record is fetched again after updateMenuWidget, so the test below does not
            // depend on the pointer taken before it.
            m = G::menuRecord(menu);
            // A confirm on a locked row fails this test and falls through to the back check, so it
            // neither starts a journey nor asks a question. When confirm and back arrive in the
            // same pass on an available row, confirm wins.
            if (G::isMenuItemShown(m, m[W::selected]) &&
                (G::s_zoneTapped || G::isKeyReleased(Key::SOFT_LEFT) || G::isKeyReleased(Key::FIRE))) {
                if ((G::s_options & G::OptionBit::SAVED_GAME) != 0) {
                    word(slot, Screen::repaint) = G::REPAINT_ALL;
                    G::askYesNo(slot, kOverwriteAnswer, kOverwriteQuestion);
                } else {
                    startJourney(slot);
                }
            } else if (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT)) {
                G::postMessage(MessageCode::CLOSE, slot, 0);
            }
            break;
        case kOverwriteAnswer:
            // After a yes the sub-state is left alone, since the loading scene is opened next.
            // After a no it goes back to choosing by message, and the saved journey has not been
            // touched.
            if (G::answeredYes()) startJourney(slot);
            else G::postMessage(MessageCode::SET_SUBSTATE, slot, kChoosing);
            break;
        default:
            break;
    }
    // Each sub-state ends here, whether or not it used the release. The two early returns above
    // skip it.
    G::clearPointerRelease();
}

// Draws from back to front: frame, panel, list, description, soft keys. It does not test the
// repaint word itself, only clears it once everything is drawn.
void paintScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) return;
    G::drawMenuFrame();
    if (ASprite* ui = G::spriteAt(kInterfaceSlot); ui != nullptr && G::s_graphics != nullptr)
        ui->paintFrame(G::s_graphics, kPanelFrame, UIMENU::s_panelX, UIMENU::s_panelY, 0, 0, 0);
    const int32_t menu = word(slot, Screen::widget2);
    if (G::menuRecord(menu) != nullptr) G::drawMenuWidget(menu, 0, 0, false);
    const int32_t box = word(slot, Screen::widget);
    if (box >= 0) G::paintTextBox(box, kTextPalette, 0, 0, kTextAnchor);
    G::drawSoftKeys(0);
    word(slot, Screen::repaint) = 0;
}

// Also copes with a create that failed halfway: a negative text box or a menu without a record is
// skipped.
void destroy(int32_t slot) {
    const int32_t box = word(slot, Screen::widget);
    if (box >= 0) G::freeTextBox(box);
    const int32_t menu = word(slot, Screen::widget2);
    if (G::menuRecord(menu) != nullptr) G::freeMenuWidget(menu);
}

}  // namespace

// Entry point for the screen's messages. CREATE fills the widget words that UPDATE, PAINT and
// DESTROY rely on, and ACTIVATE sets the soft keys and requests a full repaint. Codes not listed
// are ignored.
void cGame::handleNewGameScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            create(slot);
            break;
        case MessageCode::ACTIVATE:
            setSoftKeys(kOkAnim, kBackAnim);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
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
