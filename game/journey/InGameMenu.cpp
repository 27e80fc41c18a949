// The in-game menu of the main game screen: the pace menu of the travel
// view and the seven-item bar of the halted party.
#include <algorithm>
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/journey/GameScreen.h"
#include "game/journey/ScriptMachine.h"
#include "game/shell/cGame.h"

namespace {

using G = cGame;
using GS = cGame::GameState;
using GSc = GameScreen;
using Key = cGame::GameKey;
using W = cGame::MenuWidget;

// The mapping is its own inverse, so the same subtraction turns a pace into a row and a row into a
// pace: pace 1 is row 2, and row 2 is pace 1.
constexpr int32_t kFastest = 3;  // selection s stands for PACE 3 - s
// Both bases head a block of 49 animations, seven per icon: 10 to 58 for moves to the left and 59
// to 107 for moves to the right. The blocks abut, so changing one base or the number of items
// makes them overlap.
constexpr int32_t kRightFirstAnim = 59;
constexpr int32_t kLeftFirstAnim = 10;

int32_t word(int32_t i) { return G::gameStateWord(i); }

// Gives null for a missing table or an index outside it, and the entry itself may also be null, so
// callers test the result before using it.
TNLibPlayer* hud(int32_t i) {
    ObjectArray* a = G::s_hudPlayers;
    return a != nullptr && i >= 0 && i < a->m_length ? static_cast<TNLibPlayer*>(a->data()[i]) : nullptr;
}

void updatePaceMenu(int32_t slot) {
    int32_t* m = G::menuRecord(G::screenWord(slot, G::Screen::widget));
    if (m == nullptr || G::s_gameState == nullptr) return;
    // Both references write straight through to the game state and the menu record. A pace outside
    // 0 to 3 is only clamped for the highlight here; the stored pace stays as it is until the
    // player picks a row.
    int32_t& pace = G::s_gameState->data()[GS::PACE];
    int32_t& selected = m[W::selected];
    // The menu follows pace changes made by scripts and cinematics.
    if (pace != kFastest - selected) selected = std::clamp(kFastest - pace, 0, kFastest);
    bool changed;
    // A zone hit on a row selects it directly and skips the widget's own update for this pass. It
    // counts as a change even on the row already selected; the comparison below filters that out.
    if (G::s_zoneHitA >= 0 && G::s_zoneHitA < GSc::PACE_ITEMS) {
        selected = G::s_zoneHitA;
        changed = true;
    } else {
        changed = G::updateMenuWidget(G::screenWord(slot, G::Screen::widget)) != 0;
    }
    // With pace 1, a hit on row 0 gives pace 3 - 0 = 3. A selection beyond row 3 would come out
    // negative and is held at pace 0.
    if (changed && pace != kFastest - selected) {
        pace = std::max(kFastest - selected, 0);
        if (word(GS::SCENE) == GSc::SCENE_TRAVEL) G::s_soundFlags |= G::SOUND_FLAG_PACE_TEMPO;
    }
    G::clearPointerRelease();
}

// The page is handed over before the screen is allocated and pushed, so the journal finds it when
// it opens. A negative index means that no screen could be allocated, and nothing is pushed.
void pushJournal(int32_t page, int32_t mapMode) {
    if (G::s_setJournalPageHook != nullptr) G::s_setJournalPageHook(page, mapMode);
    else GSc::logMissing(2, "the journal's page");
    const int32_t journal = G::allocScreen(G::ScreenType::JOURNAL);
    if (journal >= 0) G::postMessage(G::MessageCode::PUSH, journal, 0);
}

// Items are recognised by their text number and not by their place in the bar, so the menu list
// can be reordered without touching this switch. Other texts do nothing.
void openBarItem(int32_t text) {
    switch (text) {
        case GSc::TEXT_ROUTE_MAP:
            pushJournal(0, 0);
            break;
        case GSc::TEXT_OBJECTIVES:
            pushJournal(1, -1);
            break;
        case GSc::TEXT_DIARY:
            pushJournal(2, -1);
            break;
        case GSc::TEXT_STATUS:
            pushJournal(3, -1);
            break;
        case GSc::TEXT_COLLECTION:
            pushJournal(4, -1);
            break;
        case GSc::TEXT_CAMP:
            ScriptMachine::startScript(GSc::CAMP_SCRIPT, 0);
            break;
        case GSc::TEXT_FORAGE:
            ScriptMachine::startScript(GSc::FORAGE_SCRIPT, 0);
            break;
        default:
            break;
    }
}

// Moving the bar waits for the frame's slide to end, but opening the selected item does not: the
// second half runs on each call.
void updateBarMenu(int32_t slot) {
    const int32_t menu = G::screenWord(slot, G::Screen::widget2);
    int32_t* m = G::menuRecord(menu);
    if (m == nullptr) return;
    TNLibPlayer* frame = hud(GSc::BAR_FRAME);
    // Input moves the bar only while its frame is not sliding; a frame whose
    // bank lacks the animation shows nothing and counts as idle.
    if (frame == nullptr || frame->sprite == nullptr || frame->getFrameCount() <= 0 || frame->isDone()) {
        if (G::updateMenuWidget(menu) != 0) {
            G::playSound(G::SOUND_CHANNEL_EFFECTS, GSc::LIST_SOUND, false);
            // A touched zone wins over a released key. Both are compared with the same key codes
            // below, so the zone numbers of the arrows must match them.
            const int32_t direction = G::s_zoneId != 0 ? G::s_zoneId : G::getReleasedKey();
            // Read after the widget update, so this is the new selection, which the icon
            // animations need.
            const int32_t s = m[W::selected];
            if (direction == Key::RIGHT || direction == Key::LEFT) {
                const bool right = direction == Key::RIGHT;
                if (frame != nullptr) frame->setAnim(right ? 2 : 1, 1);
                for (int32_t k = 0; k < GSc::BAR_ITEMS; ++k)
                    if (TNLibPlayer* icon = hud(GSc::FIRST_BAR_ICON + k)) icon->setAnim(GSc::barIconAnim(k, s, right), -1);
            }
        }
    }
    if (G::s_zoneId == GSc::ZONE_CENTRE || G::isKeyReleased(Key::FIRE)) {
        const ShortArray* items = G::menuList(m[W::list]);
        const int32_t s = m[W::selected];
        // The selection indexes the list of text numbers; the bounds test covers a menu whose list
        // is shorter than its selection.
        if (items != nullptr && s >= 0 && s < items->m_length) openBarItem(items->data()[s]);
    }
}

}  // namespace

// The remainder is the icon's distance from the selection, counted round the bar; adding BAR_ITEMS
// first keeps it from going negative. For k = 2, s = 5 and a move to the right: (2 - 5 + 7) % 7 =
// 4, plus 14, plus 59, gives animation 77.
int32_t GameScreen::barIconAnim(int32_t k, int32_t s, bool right) {
    return (k - s + BAR_ITEMS) % BAR_ITEMS + BAR_ITEMS * k + (right ? kRightFirstAnim : kLeftFirstAnim);
}

// Both menus stay still during a cinematic, in the scripted and bar modes and outside the location
// scenes. The screen's sub-state then picks the menu: the pace menu also needs the travel scene,
// while the bar works in any location scene.
void GameScreen::updateMainScreenMenu(int32_t msg) {
    if (G::s_cinematic != -1) return;
    const int32_t mode = word(GS::MAIN_MODE);
    if (mode == MODE_SCRIPTED || mode == MODE_BAR) return;
    const int32_t scene = word(GS::SCENE);
    if (scene < 0 || scene > LAST_LOCATION_SCENE) return;
    const int32_t slot = G::messageWord(msg, G::Message::target);
    const int32_t sub = G::screenWord(slot, G::Screen::subState);
    if (scene == SCENE_TRAVEL && sub == TRAVEL) updatePaceMenu(slot);
    if (sub == HALTED) updateBarMenu(slot);
}
