// The options screen: sound, vibration and erasing the saved journey (after
// a yes). The options are read from the save record when it opens; every
// confirm stores them and writes the record, and closing writes it again.
//
// Screen.widget holds the list; Screen.subState: 0 the list, 2 the erase
// question.
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using W = cGame::MenuWidget;
using Bit = cGame::OptionBit;

constexpr int32_t kList = 1;
constexpr int32_t kWidth = 280;
constexpr int32_t kHeight = 410;
constexpr int32_t kRowHeight = 75;
constexpr int32_t kCentred = 3;
constexpr int32_t kRows = 4;
constexpr int32_t kAllItems = 0xFFFF;

// These are the values held in the menu's list, not row positions. update translates the selected
// row into one of them before calling confirm.
constexpr int32_t kSound = 2119;
constexpr int32_t kVibration = 2120;
constexpr int32_t kErase = 2121;
constexpr int32_t kEraseQuestion = 2180;

constexpr int32_t kOkAnim = 149;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kMoveSound = 17;
constexpr int32_t kSoundOnSound = 30;
constexpr int32_t kQuestionSound = 32;
// Every sound this screen plays has to be listed here, because create loads only these.
constexpr int32_t kSounds[] = {kQuestionSound, kSoundOnSound, kMoveSound};
constexpr int32_t kVibrateMs = 500;

constexpr int32_t kChoosing = 0;
constexpr int32_t kEraseAnswer = 2;

int32_t& word(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// The order matters: the options go into the save buffer first, then the buffer is written.
// Reversed, the record would lag one change behind.
void storeAndWrite() {
    G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::STORE);
    G::writeSave();
}

// Prepares sounds, list and options in that order. Only a missing menu closes the screen; a
// missing sound does not.
void create(int32_t slot) {
    for (int32_t sound : kSounds) {
        // Sounds that are already loaded are skipped, so opening the screen again does not load
        // them a second time.
        if (TNLibPlayer::isSoundLoaded(sound)) continue;
        G::loadSoundFromPack(getStringConstant(G::PACK_SOUNDS), sound, true);
        // The screen works without a sound that cannot be loaded.
        if (getPendingException() != nullptr) {
            DebugPrintf("cGame.handleOptionsScreen: sound %d cannot be loaded; it stays silent", int(sound));
            // The exception must be cleared here, or the check for the next sound would see it and
            // report a failure that was not its own.
            clearPendingException();
        }
    }
    const int32_t menu = G::allocMenuWidget();
    word(slot, Screen::widget) = menu;
    if (menu < 0) {
        DebugPrintf("cGame.handleOptionsScreen: no free menu; the screen closes");
        G::postMessage(MessageCode::CLOSE, slot, 0);
    } else {
        G::createMenuWidget(menu, kList, G::MenuStyle::VERTICAL, UIMENU::s_panelX, UIMENU::s_panelY, kWidth, kHeight,
                            kRowHeight, kCentred, 0, kRows, kAllItems, 0);
        G::setMenuItemEnabled(menu, kVibration, false);
    }
    // A record that cannot be read is kept as it is; the options then
    // come from the fresh buffer readSave made, which keeps them.
    G::readSave();
    // Has to follow readSave, since the section is read from the buffer that call leaves behind.
    // It also runs when no menu was free, because destroy stores s_options in any case and should
    // not store values that were never loaded.
    G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::LOAD);
}

// Decides whether erasing is offered. It relies on create having loaded the options, as it tests
// SAVED_GAME.
void activate(int32_t slot) {
    const int32_t menu = word(slot, Screen::widget);
    if (G::menuRecord(menu) != nullptr) {
        const int32_t parent = word(slot, Screen::parent);
        // The erase row is disabled in two cases: the screen was opened from the pause menu, or
        // there is no saved journey. Nothing here enables it again.
        const bool overPause = parent >= 0 && word(parent, Screen::type) == G::ScreenType::PAUSE_MENU;
        if (overPause || (G::s_options & Bit::SAVED_GAME) == 0) G::setMenuItemEnabled(menu, kErase, false);
    }
    G::setSoftKeys(kOkAnim, kBackAnim);
    word(slot, Screen::repaint) = G::REPAINT_ALL;
}

// Applies the chosen item and then saves, whatever the item was. Each toggle changes only its own
// bit in s_options, so the other flags, SAVED_GAME among them, are kept.
void confirm(int32_t slot, int32_t item) {
    switch (item) {
        case kSound:
            if ((G::s_options & Bit::SOUND) != 0) {
                G::s_options &= ~Bit::SOUND;
                // Turning sound off also stops what is already playing on both channels; clearing
                // the bit is not relied on to do that.
                G::stopSound(G::SOUND_CHANNEL_MUSIC);
                G::stopSound(G::SOUND_CHANNEL_EFFECTS);
            } else {
                G::s_options |= Bit::SOUND;
                // The bit is set before this call, so the sound that confirms the change is
                // requested with sound already on.
                G::playSound(kEffectsChannel, kSoundOnSound, false);
            }
            break;
        case kVibration:
            if ((G::s_options & Bit::VIBRATION) != 0) {
                G::s_options &= ~Bit::VIBRATION;
            } else {
                G::s_options |= Bit::VIBRATION;
                G::vibrate(kVibrateMs);
            }
            break;
        case kErase:
            // Nothing is erased yet. The answer comes back to update under kEraseAnswer, and only
            // a yes there replaces the buffer.
            G::askYesNo(slot, kEraseAnswer, kEraseQuestion);
            G::playSound(kEffectsChannel, kQuestionSound, false);
            break;
        default:
            break;
    }
    // Reached for the erase question and for an unknown item such as -1 as well; those simply
    // write the current options again.
    storeAndWrite();
}

void update(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t child = word(slot, Screen::child);
        if (child >= 0 && word(child, Screen::repaint) == G::REPAINT_ALL) word(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    const int32_t menu = word(slot, Screen::widget);
    switch (word(slot, Screen::subState)) {
        case kChoosing:
            // Leaves the switch rather than the function, so the pointer release is still cleared
            // when there is no menu.
            if (G::menuRecord(menu) == nullptr) break;
            if (G::updateMenuWidget(menu) != 0) {
                G::playSound(kEffectsChannel, kMoveSound, false);
                word(slot, Screen::repaint) = G::REPAINT_ALL;
            }
            if (G::s_zoneTapped || G::isKeyReleased(Key::FIRE) || G::isKeyReleased(Key::SOFT_LEFT)) {
                word(slot, Screen::repaint) = G::REPAINT_ALL;
                const int32_t* m = G::menuRecord(menu);
                ShortArray* items = G::menuList(m[W::list]);
                const int32_t p = m[W::selected];
                // Turns the row position into the item value stored in the list. A missing list or
                // a position outside it becomes -1, which matches no case in confirm.
                confirm(slot, items != nullptr && p >= 0 && p < items->m_length ? items->data()[p] : -1);
            } else if (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT)) {
                G::postMessage(MessageCode::CLOSE, slot, 0);
            }
            break;
        case kEraseAnswer:
            if (G::answeredYes()) {
                // A yes swaps in a new save buffer and reloads all sections from it. This branch
                // does not call writeSave itself; the next storeAndWrite does, at the latest when
                // destroy runs.
                G::newSaveBuffer();
                G::loadAllSections();
                // The flag is tested after loadAllSections, so the row is disabled according to
                // the reloaded options and not the earlier ones.
                if (G::menuRecord(menu) != nullptr && (G::s_options & Bit::SAVED_GAME) == 0)
                    G::setMenuItemEnabled(menu, kErase, false);
            }
            // Yes and no both lead back to the list, and the full repaint removes the question
            // from the display.
            G::postMessage(MessageCode::SET_SUBSTATE, slot, kChoosing);
            word(slot, Screen::repaint) = G::REPAINT_ALL;
            break;
        default:
            break;
    }
    G::clearPointerRelease();
}

// Fills the whole screen with black before drawing the list, so nothing from the previous picture
// or the question remains. Without input or a graphics object it returns and the repaint word
// stays set.
void paintScreen(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg) || G::s_graphics == nullptr) return;
    G::s_graphics->setColor(0);
    G::s_graphics->fillRect(0, 0, G::s_screenWidth, G::s_screenHeight);
    const int32_t menu = word(slot, Screen::widget);
    if (G::menuRecord(menu) != nullptr) G::drawMenuWidget(menu, 0, 0, true);
    G::drawSoftKeys(0);
    word(slot, Screen::repaint) = 0;
}

// Saves even if nothing was changed, and before the menu check, so the options are written also
// when create found no free menu.
void destroy(int32_t slot) {
    storeAndWrite();
    const int32_t menu = word(slot, Screen::widget);
    if (G::menuRecord(menu) != nullptr) G::freeMenuWidget(menu);
}

}  // namespace

// Entry point for the screen's messages. CREATE has to come before ACTIVATE, which looks up the
// menu and tests the options loaded there; DESTROY writes the options a last time and frees the
// menu.
void cGame::handleOptionsScreen(int32_t msg) {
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
            paintScreen(msg, slot);
            break;
        case MessageCode::DESTROY:
            destroy(slot);
            break;
        default:
            break;
    }
}
