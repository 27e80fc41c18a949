// The loading screen: every large screen is entered through it. It frees
// what the screens before it held, runs the target's step function once per
// update under a progress bar and a tip, then opens the target: at once for
// the start-up questions, after a tap or the fire key for the others.
//
// A step that fails does not leave the player on a bar that never moves: a
// message box names what is missing, and once it is read the game goes back
// to the main menu through a new loading screen, or ends when the failed
// target was a start-up question or the main menu itself.
#include <algorithm>
#include <string>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using Screen = cGame::Screen;
using MessageCode = cGame::MessageCode;
using Type = cGame::ScreenType;

// Sprite slots: the portrait the conversations leave, the bar's animation.
constexpr int32_t kPortraitSlot = 25;
constexpr int32_t kPortraitPalettes = 15;
constexpr int32_t kBarAnim = 1;
constexpr int32_t kMirrored = 1;
// Frames of the interface sprite: background, the bar's filling, its frame.
constexpr int32_t kBackgroundFrame = 126;
constexpr int32_t kFillFrame = 127;
constexpr int32_t kOverFrame = 128;
constexpr int32_t kFillClipHeight = 100;
// Texts.
constexpr int32_t kTitleText = 2182;
constexpr int32_t kFirstTip = 2249;
constexpr int32_t kTipsEnd = 2290;  // past the last tip
constexpr int32_t kPromptText = 2133;
constexpr int32_t kFailedText = 2300;
// Text boxes: the title in the large font, the tip in the small one.
constexpr int32_t kTitleY = 120;
constexpr int32_t kBoxWidth = 450;
constexpr int32_t kBoxHeight = 230;
constexpr int32_t kTitleFont = 2;
constexpr int32_t kTipFont = 0;
constexpr int32_t kPalette = 1;
constexpr int32_t kHCentre = 1;
constexpr int32_t kCentre = 3;
constexpr int32_t kPromptY = 420;
constexpr int64_t kBlinkBit = 0x200;  // 512 ms shown, 512 ms hidden
// Sub-states: loading; a step failed and the message box says so. In the
// second, Screen.step: 0 the box shows its bare text, 1 it names the
// problem, 2 the way out has been taken.
constexpr int32_t kLoading = 0;
constexpr int32_t kFailed = 1;
constexpr int32_t kNamed = 1;
constexpr int32_t kLeft = 2;

bool isStartupQuestion(int32_t type) { return type == Type::ONLINE_PROMPT || type == Type::SOUND_PROMPT; }

int32_t targetSlot(int32_t slot) { return G::screenWord(slot, Screen::arg); }
// 0 once the target's slot has been given up.
int32_t targetType(int32_t slot) {
    const int32_t target = targetSlot(slot);
    return target >= 0 ? G::screenWord(target, Screen::type) : 0;
}

int32_t newTip() {
    const int32_t box = G::allocTextBox();
    if (box != -1) {
        G::setTextBox(box, G::getRandom(kFirstTip, kTipsEnd), G::s_screenWidth / 2, UIINGAME::s_loadingTextY,
                      kBoxWidth, kBoxHeight, kTipFont, kPalette);
    }
    return box;
}

void createScreen(int32_t slot) {
    for (int32_t box = 0; box < G::TEXT_BOX_COUNT; ++box) G::freeTextBox(box);
    G::stopSound(0);
    G::stopSound(1);
    G::requestSprite(kPortraitSlot, G::SPRITE_REQ_UNLOAD, 0, kPortraitPalettes);
    G::processSpriteSlot(kPortraitSlot);
    G::s_portraitSprite = G::releaseSprite(G::s_portraitSprite);
    G::requestSprite(G::SPRITE_UI, G::SPRITE_REQ_LOAD, 0, 1);
    G::requestSprite(G::SPRITE_COMMON, G::SPRITE_REQ_LOAD, 0, 1);
    G::processSpriteRequests();

    G::s_loadingPlayer = newObject<TNLibPlayer>();
    if (G::s_loadingPlayer != nullptr) {
        G::setPlayer(G::s_loadingPlayer, G::SPRITE_COMMON, kBarAnim, UIINGAME::s_loadingBarX,
                     UIINGAME::s_loadingAnimY);
        G::s_loadingPlayer->flags = kMirrored;
    }
    G::s_loadDone = false;
    G::s_loadStep = 0;
    // Only the sound question opens the main menu in its tap-to-continue state.
    G::s_menuFromStartup = false;
    G::s_loadingTitleBox = G::allocTextBox();
    G::setTextBox(G::s_loadingTitleBox, kTitleText, G::s_screenWidth / 2, kTitleY, kBoxWidth, kBoxHeight,
                  kTitleFont, kPalette);
    G::screenWord(slot, Screen::widget2) = -1;

    const int32_t type = targetType(slot);
    G::s_loadSteps = G::loadTargetOf(type).steps;
    if (type == Type::MAIN_MENU || type == Type::MINIGAME_MENU) G::s_titleMusicStarted = false;
    if (G::s_loadSteps == 0) {
        DebugPrintf("cGame.handleLoadingScreen: screen type %d does not load in steps; it opens when asked",
                    int(type));
    }
    if (!isStartupQuestion(type)) G::screenWord(slot, Screen::widget2) = newTip();
}

// The failure: the message box over this screen.
void reportFailure(int32_t slot) {
    DebugPrintf("cGame.handleLoadingScreen: loading screen type %d stopped at step %d: %s", int(targetType(slot)),
                int(G::s_loadStep), G::s_loadProblem);
    G::postMessage(MessageCode::SET_SUBSTATE, slot, kFailed);
    G::openMessageBox(kFailedText, 0);
}

// Puts what is missing into the text of the message box above (once).
void nameTheProblem(int32_t slot) {
    int32_t& step = G::screenWord(slot, Screen::step);
    const int32_t box = G::screenWord(slot, Screen::child);
    if (step != 0 || box < 0 || G::screenWord(box, Screen::type) != Type::MESSAGE_BOX) return;
    step = kNamed;
    const int32_t textBox = G::screenWord(box, Screen::widget);
    if (textBox < 0 || textBox >= G::TEXT_BOX_COUNT || G::s_textBoxes == nullptr) return;
    auto* record = static_cast<IntArray*>(G::s_textBoxes->data()[textBox]);
    if (record == nullptr || record->m_length < G::TEXT_BOX_WORDS) return;
    // Without the text pack the box has no text of its own: the problem
    // line stands alone.
    String* own = G::getString(kFailedText);
    std::string text = own != nullptr ? String::toCString(own) : std::string();
    if (G::s_loadProblem[0] != '\0') text = text.empty() ? G::s_loadProblem : text + "\n" + G::s_loadProblem;
    if (text.empty()) return;
    String* s = newStringFromCString(text.c_str());
    if (s == nullptr) return;
    const int32_t* w = record->data();
    G::layoutTextBox(textBox, s, w[G::TextBox::X], w[G::TextBox::Y], w[G::TextBox::WIDTH], w[G::TextBox::HEIGHT],
                     w[G::TextBox::FONT], 1, false);
}

// The box has been read: back to the main menu, or out of the game when
// there is no menu to go back to.
void leaveAfterFailure(int32_t slot) {
    const int32_t type = targetType(slot);
    G::freeScreen(targetSlot(slot));
    G::screenWord(slot, Screen::arg) = -1;
    if (isStartupQuestion(type) || type == Type::MAIN_MENU) {
        G::postMessage(MessageCode::OPEN, G::allocScreen(Type::EXIT), -1);
        return;
    }
    const int32_t loading = G::allocScreen(Type::LOADING);
    const int32_t menu = G::allocScreen(Type::MAIN_MENU);
    if (loading == -1 || menu == -1) {
        G::freeScreen(loading);
        G::freeScreen(menu);
        G::postMessage(MessageCode::OPEN, G::allocScreen(Type::EXIT), -1);
        return;
    }
    G::postMessage(MessageCode::OPEN, loading, menu);
}

void updateScreen(int32_t msg, int32_t slot) {
    if (G::screenWord(slot, Screen::subState) == kFailed) {
        if (G::isInputFor(msg)) {
            if (G::screenWord(slot, Screen::step) != kLeft) leaveAfterFailure(slot);
            G::screenWord(slot, Screen::step) = kLeft;
        } else {
            nameTheProblem(slot);
            const int32_t above = G::screenWord(slot, Screen::child);
            if (above >= 0 && G::screenWord(above, Screen::repaint) == G::REPAINT_ALL)
                G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
        }
        G::clearPointerRelease();
        return;
    }
    const int32_t type = targetType(slot);
    const G::LoadTarget target = G::loadTargetOf(type);
    G::s_loadDone = false;
    const int32_t result = target.step != nullptr ? target.step(G::screenWord(slot, Screen::widget))
                                                  : G::LOAD_STEP_PENDING;
    if (getPendingException() != nullptr) return;
    if (result == G::LOAD_STEP_FAILED) {
        reportFailure(slot);
        G::clearPointerRelease();
        return;
    }
    if (G::s_loadDone) ++G::s_loadStep;
    if (G::s_loadStep >= G::s_loadSteps) {
        const bool goOn = isStartupQuestion(type) ||
                          (G::isInputFor(msg) && (G::isTapReleased() || G::isKeyReleased(G::GameKey::FIRE)));
        if (goOn) {
            // The tap or key that opens the target is spent here.
            G::clearKeys();
            if (type == Type::GAME) G::s_scriptFlags |= 1 << ScriptFlag::GAME_LOADED;
            G::postMessage(MessageCode::OPEN, targetSlot(slot), -1);
        }
    }
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    G::clearPointerRelease();
}

// Width of the bar's filled part: the share of the steps done, never more
// than the whole frame.
int32_t filledWidth(int32_t frameWidth) {
    if (G::s_loadSteps <= 0) return frameWidth;
    return std::clamp(G::s_loadStep * frameWidth / G::s_loadSteps, 0, frameWidth);
}

void paintScreen(int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    ASprite* ui = G::spriteAt(G::SPRITE_UI);
    G::setClip(g, 0, 0, w, h);
    if (ui != nullptr) ui->paintFrame(g, kBackgroundFrame, w / 2, h / 2, 0, 0, 0);
    G::paintTextBox(G::s_loadingTitleBox, kPalette, 0, 0, kHCentre);
    G::paintTextBox(G::screenWord(slot, Screen::widget2), kPalette, 0, 0, kHCentre);

    const int32_t filled = filledWidth(ui != nullptr ? ui->getFrameWidth(kFillFrame) : 0);
    if (ui != nullptr) {
        G::setClip(g, UIINGAME::s_loadingBarX, UIINGAME::s_loadingBarY, filled, kFillClipHeight);
        ui->paintFrame(g, kFillFrame, w / 2, h / 2, 0, 0, 0);
        G::setClip(g, 0, 0, w, h);
    }
    if (TNLibPlayer* runner = G::s_loadingPlayer) {
        runner->x = UIINGAME::s_loadingBarX + filled;
        runner->y = UIINGAME::s_loadingProgressY;
        // Without its bank the bar runs without the animation.
        if (runner->sprite != nullptr) {
            runner->update(G::s_frameTime);
            runner->render();
        }
    }
    if (ui != nullptr) ui->paintFrame(g, kOverFrame, w / 2, h / 2, 0, 0, 0);

    const bool complete = G::s_loadStep >= G::s_loadSteps;
    if (complete && G::screenWord(slot, Screen::subState) == kLoading && !isStartupQuestion(targetType(slot)) &&
        (G::s_frameClock & kBlinkBit) != 0) {
        G::drawFontString(kTipFont, kPalette, G::getString(kPromptText), w / 2, kPromptY, kCentre);
    }
    repaint = 0;
}

}  // namespace

void cGame::handleLoadingScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createScreen(slot);
            break;
        case MessageCode::ACTIVATE:
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(slot);
            break;
        case MessageCode::DESTROY:
            s_loadDone = false;
            s_loadStep = 0;
            s_loadSteps = 0;
            freeTextBox(s_loadingTitleBox);
            freeTextBox(screenWord(slot, Screen::widget2));
            s_loadingTitleBox = -1;
            screenWord(slot, Screen::widget2) = -1;
            break;
        default:
            break;
    }
}
