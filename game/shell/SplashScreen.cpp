// The splash screen: the two logo pictures for 8000 ms of frame time while
// what every later screen needs is loaded and the saved data read, then the
// loading screen for the start-up question (or, for the local-only builds,
// the sound question). Its options are written when it goes.
#include <algorithm>

#include "engine/ASprite.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

constexpr int32_t kLogoSlot = 0;
constexpr int32_t kLogoPalettes = 1;
constexpr int32_t kShowTime = 8000;
constexpr int32_t kSecondLogoTime = 4000;  // the second logo from this much time left
constexpr int32_t kWhite = 0xFFFFFF;
// The text-pack entries loaded at start: the first, then these into the tables.
constexpr int32_t kFirstTextEntry = 1;
constexpr int32_t kLastTextEntry = 4;
// String-pool entries: the tested application property and its two values
// that keep the scores local.
constexpr int32_t kPoolLocalProperty = 0;
constexpr int32_t kPoolLocalValue = 60;
constexpr int32_t kPoolLocalValue2 = 197;

// Whether the application property asks for local scores only: its value
// is one of the two local-only texts.
bool isLocalOnlyBuild() {
    TvaleQLMR* midlet = TvaleQLMR_statics.s_instance;
    String* name = getStringConstant(kPoolLocalProperty);
    if (midlet == nullptr || name == nullptr) return false;
    String* value = midlet->getAppProperty(name);
    return value != nullptr &&
           (value->equals(getStringConstant(kPoolLocalValue)) || value->equals(getStringConstant(kPoolLocalValue2)));
}

// Opens the loading screen for the next screen: the sound question for a
// local-only build (which turns the online option on without asking), else
// the online question. While either screen cannot have a slot nothing
// changes and no slot stays taken; the next update tries again.
void openNextScreen() {
    const int32_t loading = cGame::allocScreen(cGame::ScreenType::LOADING);
    if (loading < 0) return;
    const bool localOnly = isLocalOnlyBuild();
    const int32_t next =
        cGame::allocScreen(localOnly ? cGame::ScreenType::SOUND_PROMPT : cGame::ScreenType::ONLINE_PROMPT);
    if (next < 0) {
        cGame::freeScreen(loading);
        return;
    }
    cGame::s_localScoresOnly = localOnly;
    if (localOnly) {
        cGame::s_options |= cGame::OptionBit::ONLINE;
        DebugPrintf("cGame.handleSplashScreen: application property %s keeps the scores local; "
                    "the online option is set",
                    String::toCString(getStringConstant(kPoolLocalProperty)).c_str());
    }
    cGame::postMessage(cGame::MessageCode::OPEN, loading, next);
}

void createSplash(int32_t slot) {
    cGame::requestSprite(kLogoSlot, cGame::SPRITE_REQ_LOAD, 0, kLogoPalettes);
    cGame::openPack(getStringConstant(cGame::PACK_SPRITES));
    cGame::processSpriteSlot(kLogoSlot);
    cGame::closePack();
    cGame::loadFonts();
    // The frame reports the failure; the game goes on without the rest.
    if (getPendingException() != nullptr) return;

    String* texts = getStringConstant(cGame::PACK_TEXTS);
    cGame::loadTextPack(texts, kFirstTextEntry);
    for (int32_t entry = kFirstTextEntry + 1; entry <= kLastTextEntry; ++entry) cGame::reloadTextPack(texts, entry);
    cGame::screenWord(slot, cGame::Screen::timer) = kShowTime;
    // The saved data; nothing stored gives a fresh record, written at once.
    cGame::readSave();
    cGame::loadAllSections();
    cGame::saveLoadSection(cGame::SaveSection::OPTIONS, cGame::SaveSection::LOAD);
    cGame::s_onlineResultPending = false;
}

void paintSplash(int32_t slot) {
    if (cGame::screenWord(slot, cGame::Screen::repaint) != cGame::REPAINT_ALL) return;
    javax_microedition_lcdui_Graphics* g = cGame::s_graphics;
    g->setColor(kWhite);
    g->fillRect(0, 0, cGame::s_screenWidth, cGame::s_screenHeight);
    // The logo's frames have their origin at their centre.
    if (ASprite* logo = cGame::spriteAt(kLogoSlot)) {
        const int32_t frame = cGame::screenWord(slot, cGame::Screen::timer) > kSecondLogoTime ? 0 : 1;
        logo->paintFrame(g, frame, cGame::s_screenWidth / 2, cGame::s_screenHeight / 2, 0, 0, 0);
    }
}

}  // namespace

void cGame::handleSplashScreen(int32_t msg) {
    const int32_t code = messageWord(msg, Message::code);
    const int32_t slot = messageWord(msg, Message::target);
    switch (code) {
        case MessageCode::CREATE:
            createSplash(slot);
            break;
        case MessageCode::ACTIVATE:
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE: {
            // Held at 0 while the next screen cannot open yet.
            int32_t& timer = screenWord(slot, Screen::timer);
            timer = std::max(0, timer - s_frameTime);
            if (timer == 0) openNextScreen();
            break;
        }
        case MessageCode::PAINT:
            paintSplash(slot);
            break;
        case MessageCode::DESTROY:
            saveLoadSection(SaveSection::OPTIONS, SaveSection::STORE);
            writeSave();
            requestSprite(kLogoSlot, SPRITE_REQ_UNLOAD, 0, kLogoPalettes);
            break;
        default:
            break;
    }
}
