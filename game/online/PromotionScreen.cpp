/*
 * Runs the promotion module inside the message-driven screen framework. registerPromotion installs
 * the handler and the shell's hooks; after that CREATE enters the module, UPDATE hands it one
 * action and PAINT draws it. The module's state is static in PomarqModule, while the slot's
 * subState word records only whether the way back has been posted. DEACTIVATE and ACTIVATE work as
 * a pair: the first parks a load in progress, the second takes it up again.
 */
#include "game/online/PromotionScreen.h"

#include "game/online/PomarqModule.h"
#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

namespace {

using G = cGame;
using P = PomarqModule;
using MessageCode = cGame::MessageCode;
using Message = cGame::Message;
using Screen = cGame::Screen;
using Type = cGame::ScreenType;
using Key = cGame::GameKey;
using Action = PomarqModule::Action;

constexpr int32_t kBrowsing = 0;
constexpr int32_t kLeft = 1;  // the way back is posted

void resetPen() {
    Pomarq::s_pointerAction = true;
    Pomarq::s_action = 0;
    Pomarq::s_pointerHover = 0;
}

// Back to the main menu through the loading screen; false when no slot is
// free (tried again at the next update).
bool openMainMenu() {
    const int32_t loading = G::allocScreen(Type::LOADING);
    const int32_t menu = G::allocScreen(Type::MAIN_MENU);
    if (loading < 0 || menu < 0) {
        // Both slots are requested before either is tested, so a half success must be undone: with
        // loading 3 and menu -1, slot 3 is freed here, and repeated tries use up no slots.
        DebugPrintf("cGame.handlePromotionScreen: no slot for the loading screen or the main menu (%d, %d)",
                    int(loading), int(menu));
        if (loading >= 0) G::freeScreen(loading);
        if (menu >= 0) G::freeScreen(menu);
        return false;
    }
    G::postMessage(MessageCode::OPEN, loading, menu);
    return true;
}

void update(int32_t msg, int32_t slot) {
    // Once OPEN is posted, further updates to this slot must do nothing, or each would allocate
    // two more screens.
    if (!G::isInputFor(msg) || G::screenWord(slot, Screen::subState) == kLeft) return;
    if (!P::handleAction(PromotionScreen::actionOfKey(G::getReleasedKey()))) return;
    // Marked as left only on success; otherwise subState stays kBrowsing and the next update gets
    // past the check above.
    if (openMainMenu()) G::screenWord(slot, Screen::subState) = kLeft;
    G::clearPointerRelease();
}

}  // namespace

int32_t PromotionScreen::actionOfKey(int32_t key) {
    switch (key) {
        case Key::UP: return Action::UP;
        case Key::DOWN: return Action::DOWN;
        case Key::LEFT: return Action::LEFT;
        case Key::RIGHT: return Action::RIGHT;
        case Key::FIRE:
        case Key::SOFT_LEFT: return Action::SELECT;
        case Key::SOFT_RIGHT: return Action::BACK;
        default: return Action::NONE;
    }
}

void PromotionScreen::handlePromotionScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, Message::target);
    switch (G::messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            G::stopSound(G::SOUND_CHANNEL_MUSIC);
            G::stopSound(G::SOUND_CHANNEL_EFFECTS);
            G::screenWord(slot, Screen::subState) = kBrowsing;
            P::enter(getStringConstant(LOADING_LABEL), LANGUAGE);
            break;
        case MessageCode::ACTIVATE:
            if (P::s_state == P::State::PAUSED) {
                P::s_loadStage = -1;
                P::s_state = P::s_stateBeforePause;
            }
            // Drops keys released before the screen became active, so that the first update does
            // not take one as an action.
            G::clearKeys();
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            P::paint(G::s_graphics);
            break;
        case MessageCode::DEACTIVATE:
            // Only a load is parked; in any other state the module keeps its state, and ACTIVATE
            // then just clears the keys.
            if (P::s_state == P::State::LOADING) {
                P::s_stateBeforePause = P::State::LOADING;
                P::s_state = P::State::PAUSED;
            }
            resetPen();
            break;
        default:
            break;
    }
}

void registerPromotion() {
    G::setScreenHandler(Type::PROMOTION, &PromotionScreen::handlePromotionScreen);
    Pomarq::s_initializeHook = &P::initialize;
    Pomarq::s_hitTestHook = &P::hitTest;
    Pomarq::s_countNewEntriesHook = &P::countNewEntries;
    Pomarq::s_drawNewBadgeHook = &P::drawNewBadge;
}
