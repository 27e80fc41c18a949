// The message box: one text over the screen that opened it, read page by
// page and closed by confirming the last page; no back key.
//
// Style 0 frames the text in a 320 x 120 box in the middle of the screen.
// Style 1 greys the screen and rolls the text up from y 360 between two
// black bands, 2 pixels an update (4 while DOWN is held), with an icon
// hanging below the text's end; it stops once the text has rolled past the
// top (offset text height + screen height - 120), the icon held in the
// middle. Both blink the prompt at the bottom.
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"

namespace {

using G = cGame;
using Screen = cGame::Screen;
using MessageCode = cGame::MessageCode;
using TB = cGame::TextBox;

constexpr int32_t kRolling = 1;  // the style; any other is plain
constexpr int32_t kBoxWidth = 320;
constexpr int32_t kBoxHeight = 120;
constexpr int32_t kRollY = 360;
constexpr int32_t kRollWidth = 500;
constexpr int32_t kWholeText = -1;    // text-box height: every line
constexpr int32_t kFont = 0;
constexpr int32_t kTextPalette = 1;   // the palette the layout measures in
constexpr int32_t kCentre = 3;
constexpr int32_t kBoxFrame = 182;    // interface sprite
constexpr int32_t kRollingState = 0;  // sub-states of style 1
constexpr int32_t kStopped = 1;
constexpr int32_t kRollStep = 2;
constexpr int32_t kFastRollStep = 4;
constexpr int32_t kBand = 120;  // the black bands of style 1
constexpr int32_t kVeil = int32_t(0xC07F7F7F);
constexpr int32_t kBlack = 0;
// The icon: HUD player 38 on the crest's sprite slot, hung 94 pixels above
// the text's end plus the crest's height.
constexpr int32_t kIconPlayer = 38;
constexpr int32_t kIconSlot = 123;
constexpr int32_t kIconAnim = 0;
constexpr int32_t kIconLift = 94;
constexpr int32_t kPromptText = 2133;
constexpr int32_t kPromptRise = 37;
constexpr int64_t kBlinkBit = 0x200;  // 512 ms shown, 512 ms hidden


int32_t* boxWords(int32_t box) {
    ObjectArray* boxes = G::s_textBoxes;
    if (box < 0 || boxes == nullptr || box >= boxes->m_length) return nullptr;
    auto* record = static_cast<IntArray*>(boxes->data()[box]);
    return record != nullptr && record->m_length >= G::TEXT_BOX_WORDS ? record->data() : nullptr;
}

// The icon's player; made (and kept in the HUD players) when the main game
// screen has not made it.
TNLibPlayer* iconPlayer() {
    ObjectArray* players = G::s_hudPlayers;
    if (players == nullptr || players->m_length <= kIconPlayer) return nullptr;
    Object* p = players->data()[kIconPlayer];
    if (p == nullptr || p->m_classId != ClassId::TNLibPlayer) {
        p = newObject<TNLibPlayer>();
        if (p == nullptr) return nullptr;
        players->data()[kIconPlayer] = p;
    }
    return static_cast<TNLibPlayer*>(p);
}

void setFontPalette(int32_t palette) {
    ObjectArray* fonts = G::s_fonts;
    if (fonts == nullptr || fonts->m_length <= kFont) return;
    if (auto* f = static_cast<ASprite*>(fonts->data()[kFont])) f->setCurrentPalette(palette);
}

void createScreen(int32_t slot) {
    int32_t textId = G::screenWord(slot, Screen::widget);
    if (textId == -1) textId = G::gameStateWord(G::GameState::MESSAGE_TEXT);
    const int32_t box = G::allocTextBox();
    G::screenWord(slot, Screen::widget) = box;
    G::s_messageBoxScroll = 0;
    if (box == -1) {
        DebugPrintf("cGame.handleMessageBoxScreen: no text box for text %d; the box closes unread", int(textId));
        return;
    }
    if (G::s_messageBoxStyle == kRolling) {
        G::setTextBox(box, textId, UIMSG::s_scrollBoxX, kRollY, kRollWidth, kWholeText, kFont, kTextPalette);
        if (TNLibPlayer* icon = iconPlayer()) G::setPlayer(icon, kIconSlot, kIconAnim, 0, 0);
        G::postMessage(MessageCode::SET_SUBSTATE, slot, kRollingState);
    } else {
        G::setTextBox(box, textId, UIMSG::s_boxX, UIMSG::s_boxY, kBoxWidth, kBoxHeight, kFont, kTextPalette);
    }
}

void updateScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t above = G::screenWord(slot, Screen::child);
        if (above >= 0 && G::screenWord(above, Screen::repaint) == G::REPAINT_ALL)
            G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
        G::clearPointerRelease();
        return;
    }
    const int32_t box = G::screenWord(slot, Screen::widget);
    // A box without its text has nothing to read: it closes as read.
    const int32_t result = box == -1 ? G::TEXT_BOX_CONFIRMED : G::updateTextBox(box);
    if (G::s_messageBoxStyle == kRolling && G::screenWord(slot, Screen::subState) == kRollingState) {
        const int32_t* w = boxWords(box);
        const int32_t end = (w != nullptr ? w[TB::HEIGHT] : 0) + G::s_screenHeight;
        if (G::s_messageBoxScroll < end) {
            G::s_messageBoxScroll += G::isKeyHeld(G::GameKey::DOWN) ? kFastRollStep : kRollStep;
            if (G::s_messageBoxScroll >= end - kBand) G::postMessage(MessageCode::SET_SUBSTATE, slot, kStopped);
        }
    }
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    if (result == G::TEXT_BOX_CONFIRMED) {
        G::s_collectionState = 0;
        G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, true);
        G::sendMessage(MessageCode::CLOSE, slot, 0);
    }
    G::clearPointerRelease();
}

void paintRolling(int32_t box) {
    const int32_t* w = boxWords(box);
    if (w == nullptr) return;
    const int32_t width = G::s_screenWidth, height = G::s_screenHeight;
    const int32_t textHeight = w[TB::HEIGHT], boxX = w[TB::X], boxY = w[TB::Y];
    G::drawOverlay(0, 0, width, height);
    G::paintTextBox(box, 0, 0, textHeight / 2 - G::s_messageBoxScroll, kCentre);
    ASprite* crest = G::spriteAt(kIconSlot);
    int32_t end = textHeight - G::s_messageBoxScroll + boxY + (crest != nullptr ? crest->getFrameHeight(0) : 0);
    if (end < height / 2) end = height / 2;
    if (TNLibPlayer* icon = iconPlayer()) {
        icon->x = boxX;
        icon->y = end - kIconLift;
        // Without the crest's bank there is no icon to draw.
        if (icon->sprite != nullptr) {
            icon->update(G::s_frameTime);
            icon->render();
        }
    }
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    g->setColor(kBlack);
    G::fillRect(g, 0, 0, width, kBand);
    G::fillRect(g, 0, height - kBand, width, kBand);
}

void paintScreen(int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    G::setClip(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
    const int32_t box = G::screenWord(slot, Screen::widget);
    if (G::s_messageBoxStyle == kRolling) {
        paintRolling(box);
    } else if (const int32_t* w = boxWords(box)) {
        if (ASprite* ui = G::spriteAt(G::SPRITE_UI)) ui->paintFrame(g, kBoxFrame, w[TB::X], w[TB::Y], 0, 0, 0);
        G::paintTextBox(box, 1, 0, 0, kCentre);
    }
    setFontPalette(1);
    if ((G::s_frameClock & kBlinkBit) != 0) {
        G::drawFontString(kFont, 1, G::getString(kPromptText), G::s_screenWidth / 2,
                          G::s_screenHeight - kPromptRise, kCentre);
    }
    repaint = 0;
}

}  // namespace

void cGame::handleMessageBoxScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createScreen(slot);
            break;
        case MessageCode::ACTIVATE:
            if (s_messageBoxStyle == kRolling) setOverlayColor(kVeil);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(slot);
            break;
        case MessageCode::DEACTIVATE:
            clearKeys();
            break;
        case MessageCode::DESTROY:
            freeTextBox(screenWord(slot, Screen::widget));
            break;
        default:
            break;
    }
}
