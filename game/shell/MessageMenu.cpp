// The message menu: the shell's question, a text over a short list on the
// menu panel. It has no cancel: it closes only with a confirmed answer,
// which the freed menu leaves in s_lastMenu for the asking screen.
//
// Screen.widget and Screen.widget2 hold the text id and the list id until
// CREATE, the text box and the menu slot from then on (-1 for none).
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using G = cGame;
using Screen = cGame::Screen;
using MessageCode = cGame::MessageCode;
using W = cGame::MenuWidget;

constexpr int32_t kYesFirstText = 8193;  // the question whose default answer is yes
constexpr int32_t kEraseText = 2180;     // drawn over the menu background
constexpr int32_t kYes = 0;              // positions in the yes/no list
constexpr int32_t kNo = 1;
constexpr int32_t kWidth = 280;
constexpr int32_t kTextHeight = 205;
constexpr int32_t kPanelHeight = 410;
constexpr int32_t kMenuHeight = 102;
constexpr int32_t kRowHeight = 70;
constexpr int32_t kRows = 3;
constexpr int32_t kAllItems = 0xFFFF;
constexpr int32_t kFont = 0;
constexpr int32_t kTextPalette = 1;
constexpr int32_t kCentre = 3;
constexpr int32_t kPanelFrame = 124;  // interface sprite
constexpr int32_t kOkIcon = 149;
constexpr int32_t kMoveSound = 17;
constexpr int32_t kEffectsChannel = 1;

// A yes/no question starts on no unless its text is 8193, so confirming without a move gives the
// cautious answer. Other lists start at position 0, which createMenuWidget turns into -1 when the
// list is empty.
int32_t defaultSelection(int32_t list, int32_t textId) {
    if (list != G::YES_NO_LIST) return 0;
    return textId == kYesFirstText ? kYes : kNo;
}

// Reads the text id back from the box record, because the screen word that held it is overwritten
// at CREATE. A slot without a usable record gives -1, which matches neither 8193 nor 2180.
int32_t textIdOf(int32_t box) {
    ObjectArray* boxes = G::s_textBoxes;
    if (box < 0 || boxes == nullptr || box >= boxes->m_length) return -1;
    auto* record = static_cast<IntArray*>(boxes->data()[box]);
    return record != nullptr && record->m_length > G::TextBox::TEXT_ID ? record->data()[G::TextBox::TEXT_ID] : -1;
}

// Reports the close to the scripts and closes: a confirmed list through
// the ring, anything else at once.
void closeAnswered(int32_t slot, bool atOnce) {
    // The flag is set before either kind of close, so it already reads true when the close is
    // handled.
    G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, true);
    if (atOnce)
        G::sendMessage(MessageCode::CLOSE, slot, 0);
    else
        G::postMessage(MessageCode::CLOSE, slot, 0);
}

void createScreen(int32_t slot) {
    // Both ids must be read before the slots are stored, since the same two screen words carry
    // first the one and then the other.
    const int32_t textId = G::screenWord(slot, Screen::widget);
    const int32_t list = G::screenWord(slot, Screen::widget2);
    const int32_t box = textId != -1 ? G::allocTextBox() : -1;
    const int32_t menu = list != -1 ? G::allocMenuWidget() : -1;
    G::screenWord(slot, Screen::widget) = box;
    G::screenWord(slot, Screen::widget2) = menu;
    if ((textId != -1 && box == -1) || (list != -1 && menu == -1)) {
        // Half a question cannot be answered: without either widget the
        // first update closes it with the answer s_lastMenu holds (no).
        DebugPrintf("cGame.handleMessageMenuScreen: no widget slot for question %d (text box %d, menu %d); "
                    "answered no",
                    int(textId), int(box), int(menu));
        // Only the text box is given back. allocMenuWidget merely finds a slot whose list word is
        // -1, and createMenuWidget is what occupies it, so a menu slot found here is still free.
        G::freeTextBox(box);
        G::screenWord(slot, Screen::widget) = -1;
        G::screenWord(slot, Screen::widget2) = -1;
        return;
    }
    if (box != -1) {
        if (menu != -1) {
            G::setTextBox(box, textId, UIMSGMENU::s_textX, UIMSGMENU::s_textY, kWidth, kTextHeight, kFont,
                          kTextPalette);
        } else {
            // Without a list the text gets the whole panel, 410 high instead of 205, and
            // updateScreen closes the question through the text box.
            G::setTextBox(box, textId, UIMSGMENU::s_panelX, UIMSGMENU::s_panelY, kWidth, kPanelHeight, kFont,
                          kTextPalette);
            return;
        }
    }
    if (menu == -1) return;
    const bool underText = box != -1;
    // Anchor 3 makes x and y the centre: a 280 x 102 menu is moved 140 left and 51 up. Flags 0
    // leave the item mask in charge, and 0xFFFF shows positions 0 to 15. The style has no NO_WRAP,
    // so a move past either end comes round to the other.
    G::createMenuWidget(menu, list, G::MenuStyle::VERTICAL, underText ? UIMSGMENU::s_menuX : UIMSGMENU::s_panelX,
                        underText ? UIMSGMENU::s_menuY : UIMSGMENU::s_panelY, kWidth,
                        underText ? kMenuHeight : kPanelHeight, kRowHeight, kCentre, defaultSelection(list, textId),
                        kRows, kAllItems, 0);
}

void updateScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t above = G::screenWord(slot, Screen::child);
        // A repaint of the screen above is passed on to this one, so that both are drawn again
        // together.
        if (above >= 0 && G::screenWord(above, Screen::repaint) == G::REPAINT_ALL)
            G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    const int32_t box = G::screenWord(slot, Screen::widget);
    const int32_t menu = G::screenWord(slot, Screen::widget2);
    if (int32_t* m = G::menuRecord(menu)) {
        // While s_inputBlock is above 0 a yes/no selection returns to its default at every update,
        // so a move made meanwhile does not last.
        if (G::s_inputBlock > 0 && m[W::list] == G::YES_NO_LIST)
            m[W::selected] = defaultSelection(m[W::list], textIdOf(box));
        // The result is also 1 when the pen hits the row already selected, so the sound follows
        // the hit and not only a change. This call must come before the confirm test: a tap first
        // selects its row, then answers with it.
        if (G::updateMenuWidget(menu) != 0) {
            G::playSound(kEffectsChannel, kMoveSound, false);
            G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
        }
        if (G::s_zoneTapped || G::isKeyReleased(G::GameKey::SOFT_LEFT) || G::isKeyReleased(G::GameKey::FIRE))
            closeAnswered(slot, false);
    } else if (box == -1 || G::updateTextBox(box) == G::TEXT_BOX_CONFIRMED) {
        // Reached without a menu record. The test for box -1 comes first, so a question that got
        // no widgets closes here on its first update.
        closeAnswered(slot, true);
    }
    G::clearPointerRelease();
}

void paintScreen(int32_t slot) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    const int32_t box = G::screenWord(slot, Screen::widget);
    const int32_t menu = G::screenWord(slot, Screen::widget2);
    // The erase question covers the screen with the menu background first; the panel, text and
    // list are then drawn over it in that order.
    if (box != -1 && textIdOf(box) == kEraseText) G::drawMenuFrame();
    if (ASprite* ui = G::spriteAt(G::SPRITE_UI))
        ui->paintFrame(g, kPanelFrame, UIMSGMENU::s_panelX, UIMSGMENU::s_panelY, 0, 0, 0);
    if (box != -1) G::paintTextBox(box, kTextPalette, 0, 0, kCentre);
    if (menu != -1) G::drawMenuWidget(menu, 0, 0, false);
    G::screenWord(slot, Screen::repaint) = 0;
}

}  // namespace

// Leaves s_lastMenu as a freed menu would, without a question having been shown: every word -1
// except the list id and, for the yes/no list, selection 1. Other lists get selection -1, no
// answer.
void cGame::recordNoAnswer(int32_t listId) {
    IntArray* last = s_lastMenu;
    if (last == nullptr || last->m_length < MENU_WORDS) return;
    int32_t* m = last->data();
    for (int32_t w = 0; w < MENU_WORDS; ++w) m[w] = -1;
    m[W::list] = listId;
    m[W::selected] = listId == YES_NO_LIST ? kNo : -1;
}

void cGame::handleMessageMenuScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createScreen(slot);
            break;
        case MessageCode::ACTIVATE:
            setSoftKeys(kOkIcon, SOFT_KEY_NONE);
            setScriptFlag(ScriptFlag::SCREEN_CLOSED, false);
            setOverlayColor(int32_t(0xBB000000));
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(slot);
            break;
        case MessageCode::DESTROY:
            freeTextBox(screenWord(slot, Screen::widget));
            // Freeing copies the record to s_lastMenu, which is how the selection outlives the
            // screen. With -1 the call is skipped, so s_lastMenu keeps its earlier contents and no
            // missing slot is logged.
            if (screenWord(slot, Screen::widget2) != -1) freeMenuWidget(screenWord(slot, Screen::widget2));
            break;
        default:
            break;
    }
}
