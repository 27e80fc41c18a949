// The main game screen.
#include "game/journey/GameScreen.h"

#include <algorithm>
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/journey/AmbientPaths.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Items.h"
#include "game/shell/Panels.h"
#include "game/journey/SceneActors.h"
#include "game/journey/ScriptMachine.h"
#include "game/journey/ScriptOpsStatics.h"
#include "game/journey/Sky.h"
#include "game/journey/TravelPaint.h"
#include "game/journey/TravelStep.h"
#include "game/journey/cObject.h"
#include "game/shell/UILayout.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

GameScreenStatics GameScreen_statics;
TV_STATIC_RUN(ClassId::cGame, GameScreen_statics, &GameScreenStatics::s_centreButtonPlayer,
              &GameScreenStatics::s_centreButtonPlayer2);

namespace {

using G = cGame;
using GS = cGame::GameState;
using GSc = GameScreen;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;

constexpr int32_t kPlainMask = 0xFFFF;
constexpr int32_t kCentred = 3;
constexpr int32_t kMenuWidth = 440;
constexpr int32_t kMenuHeight = 88;
constexpr int32_t kPaceMenuY = 480;
constexpr int32_t kBarMenuY = 445;
// Matches the 256 steps that updateKind3 divides a phase into, so each index it computes has a
// point.
constexpr int32_t kCurvePoints = 256;
constexpr int32_t kHudPiecesOnDestroy = 18;  // players 0 to 17 go with the screen
constexpr int32_t kLastStatusWord = 8;
constexpr int32_t kFirstStatusWord = 2;
// Snapshot rows start at status word 2, so a word's row is its index less 2.
constexpr int32_t kLegDistanceRow = GS::LEG_DISTANCE - kFirstStatusWord;
constexpr int32_t kHintRise = 37;
constexpr int32_t kBlinkBit = 512;
constexpr int32_t kHintFont = 0;
constexpr int32_t kHintPalette = 1;
constexpr int32_t kLabelPalette = 0;
constexpr int32_t kLabelRise = -70;
constexpr int32_t kTallLabelRise = -105;

// Panels and their parked offsets.
constexpr int32_t kStatusPanel = 0;
constexpr int32_t kScenePanel = 1;
constexpr int32_t kTopPanel = 2;
constexpr int32_t kDialoguePanel = 3;
constexpr int32_t kDescriptionPanel = 4;
constexpr int32_t kSidePanel = 5;
constexpr int32_t kBarPanel = 6;
constexpr int32_t kConditionPanel = 7;
constexpr int32_t kChancePanel = 8;
constexpr int32_t kSpareScenePanel = 9;
constexpr int32_t kDown = 170;
constexpr int32_t kUp = -170;
constexpr int32_t kConditionOut = -100;
constexpr int32_t kChanceOut = 100;

// HUD pieces: player, animation of the interface sprite, x, y.
struct Piece {
    int32_t player, anim, x, y;
};
constexpr Piece kPieces[] = {{4, 75, 345, 120}, {5, 69, 100, 34}, {6, 72, 545, 34}, {8, 75, 180, 72}, {7, 75, 465, 72}};

int32_t word(int32_t i) { return G::gameStateWord(i); }
// Writes are dropped when the state array is missing or the index lies outside it.
void setWord(int32_t i, int32_t v) {
    if (G::s_gameState != nullptr && i >= 0 && i < G::s_gameState->m_length) G::s_gameState->data()[i] = v;
}
int32_t scene() { return word(GS::SCENE); }
bool scriptsRun() { return G::s_scriptCount > 0; }
bool cinematicRuns() { return G::s_cinematic != -1; }
// Flags are added by bit number and are not cleared here, so raising one twice in a frame has the
// effect of once.
void raise(int32_t bit) { Cinematics::s_scriptFlags |= 1 << bit; }

TNLibPlayer* hud(int32_t i) {
    ObjectArray* a = G::s_hudPlayers;
    return a != nullptr && i >= 0 && i < a->m_length ? static_cast<TNLibPlayer*>(a->data()[i]) : nullptr;
}

// Starts a movement over SLIDE_MS, whereas placePanel puts the panel at its offset at once.
void slide(int32_t panel, int32_t target) { Panels::slidePanel(panel, target, Panels::SLIDE_MS); }
void placePanel(int32_t panel, int32_t offset) {
    if (IntArray* p = Panels::panel(panel)) p->data()[Panels::OFFSET] = offset;
}
int32_t panelOffset(int32_t panel) {
    IntArray* p = Panels::panel(panel);
    return p != nullptr ? p->data()[Panels::OFFSET] : 0;
}

void setSubState(int32_t slot, int32_t s) { G::sendMessage(MessageCode::SET_SUBSTATE, slot, s); }

// Players 2 and 3: the stock and reserve icons by fill and cap level.
int32_t fillIconAnim(int32_t valueWord, int32_t levelWord, int32_t firstRow) {
    // Levels 0, 1 and 2 give capacities of 150, 200 and 250. The value word is in 1/256 units,
    // hence the shift before the percentage is taken.
    const int32_t cap = (word(levelWord) + 3) * 50;
    const int32_t fill = cap > 0 ? (word(valueWord) >> 8) * 100 / cap : 0;
    // Below 35 percent q is 0, from 35 it is 1 and from 68 it is 2. A value of 75 at level 0 is 50
    // percent, so q = 48 / 33 = 1, and with first row 13 the animation is (13 - 1) * 3 + 0 = 36.
    const int32_t q = std::clamp((fill - 2) / 33, 0, 2);
    return (firstRow - q) * 3 + std::clamp(word(levelWord), 0, 2);
}

int32_t newMenu(int32_t list, int32_t style, int32_t x, int32_t y, int32_t items, int32_t mask) {
    const int32_t m = G::allocMenuWidget();
    if (m < 0) {
        DebugPrintf("cGame.handleGameScreen: no free menu slot for list %d", int(list));
        // The caller stores this -1 in its screen word, the same value create writes for having no
        // menu.
        return -1;
    }
    G::createMenuWidget(m, list, style, x, y, kMenuWidth, kMenuHeight, kMenuHeight, kCentred, 0, items, mask, 0);
    return m;
}

void createBarMenu(int32_t slot, int32_t mask) {
    // The bar menu belongs to widget2 and the pace menu to widget; halt and destroy rely on that
    // split.
    G::screenWord(slot, Screen::widget2) = newMenu(GSc::BAR_LIST, G::MenuStyle::HORIZONTAL, UIMENU::s_hudX, kBarMenuY,
                                                   GSc::BAR_ITEMS, mask);
}

void createBarPlayers() {
    // Adds the panel's present offset to its resting height. create parks the bar 170 pixels down
    // before this runs, so the players start at 445 + 170 = 615.
    const int32_t y = panelOffset(kBarPanel) + kBarMenuY;
    if (TNLibPlayer* frame = hud(GSc::BAR_FRAME)) {
        G::setPlayer(frame, GSc::BAR_SLOT, 0, UIMENU::s_hudX, y);
        frame->setAnim(1, 1);
    }
    for (int32_t k = 0; k < GSc::BAR_ITEMS; ++k)
        if (TNLibPlayer* icon = hud(GSc::FIRST_BAR_ICON + k)) G::setPlayer(icon, GSc::BAR_SLOT, 3 + k, UIMENU::s_hudX, y);
}

// A journey saved by a script continues in that script.
void startAutosaveScript() {
    // The number is used once and then reset to -1, so creating the screen again does not start
    // the script a second time.
    if (G::s_autosaveScript == -1) return;
    ScriptMachine::startScript(G::s_autosaveScript, 0);
    G::s_autosaveScript = -1;
}

int32_t legLength() {
    ObjectArray* legs = G::s_legs;
    const int32_t at = word(GS::CURRENT_LOCATION);
    // A missing or malformed row gives -1, so that the caller can tell it from a real length of 0.
    if (legs == nullptr || at < 0 || at >= legs->m_length) return -1;
    Object* row = legs->data()[at];
    if (row == nullptr || row->m_classId != ClassId::ShortArray) return -1;
    auto* r = static_cast<ShortArray*>(row);
    return r->m_length > 0 ? r->data()[0] : -1;
}

void setUpLocation(int32_t slot) {
    createBarMenu(slot, GSc::LOCATION_BAR_MASK);
    createBarPlayers();
    startAutosaveScript();
    Sky::applyTimeOfDay();
    const int32_t length = legLength();
    // LEG_DISTANCE is in 1/256 units. With a length of 30, a word of 8000 is 31 whole units and is
    // cut to 30 << 8 = 7680, while 7900 still counts as 30 and stays.
    if (length >= 0 && (word(GS::LEG_DISTANCE) >> 8) > length) {
        setWord(GS::LEG_DISTANCE, length << 8);
        if (IntArray* row = G::s_statusSnapshot != nullptr && kLegDistanceRow < G::s_statusSnapshot->m_length
                                ? static_cast<IntArray*>(G::s_statusSnapshot->data()[kLegDistanceRow])
                                : nullptr) {
            const int32_t n = std::min(row->m_length, G::SNAPSHOT_WORDS);
            // The snapshot row would otherwise still hold the distance from before the cut; it
            // takes the new value and its remaining words are zeroed.
            for (int32_t w = 0; w < n; ++w) row->data()[w] = w == 0 ? word(GS::LEG_DISTANCE) : 0;
        }
    }
}

void setUpTravel(int32_t slot) {
    // Fills the path on which updateKind3 places the sun and the moon, as 256 pairs of x and y in
    // pixels. A table that is too short is left as it is.
    if (ShortArray* curve = G::s_curvePoints; curve != nullptr && curve->m_length >= 2 * kCurvePoints) {
        for (int32_t t = 0; t < kCurvePoints; ++t) {
            G::bezierPoint(40, 270, 240, -60, 440, 270, t);
            // bezierPoint leaves its result in two shared variables, so both are copied before the
            // next call overwrites them.
            curve->data()[2 * t] = int16_t(G::s_bezierX);
            curve->data()[2 * t + 1] = int16_t(G::s_bezierY);
        }
    }
    G::screenWord(slot, Screen::widget) =
        newMenu(GSc::PACE_LIST, G::MenuStyle::HORIZONTAL | G::MenuStyle::NO_WRAP, UIMENU::s_bottomMenuX, kPaceMenuY,
                GSc::PACE_ITEMS, kPlainMask);
    createBarMenu(slot, kPlainMask);
    SceneActors::initScene();
    Sky::scrollBackgroundLayers(1);
    // At distance 0 of the leg the party stands at the location itself, which therefore counts as
    // visited before the objectives are updated below.
    if (word(GS::LEG_DISTANCE) == 0) {
        ScriptOps::markLocationVisited();
    }
    Sky::applyTimeOfDay();
    Items::updateObjectives();
    createBarPlayers();
    startAutosaveScript();
}

// Options are changed by read, load, change, store, write.
void storeOptions(int32_t clear, int32_t set) {
    G::readSave();
    G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::LOAD);
    // The change is made after the load, which would otherwise overwrite it. Bits are cleared
    // before others are set, so a bit named in both ends up set.
    G::s_options = (G::s_options & ~clear) | set;
    G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::STORE);
    G::writeSave();
}

// Builds the screen in dependent steps: players and panels first, then the menus and actors of the
// current scene, then one pass over the entities, and last the fade and the sub-state. The scene's
// set-up reads panel offsets, so the parking has to come before it.
void create(int32_t slot) {
    // The tempo flag starts cleared; activate sets it again in the travel scene, and so does halt.
    G::s_soundFlags &= ~G::SOUND_FLAG_PACE_TEMPO;
    Sky::s_overlayColor = 0;
    G::s_hudPlayers = newObjectArray(GSc::HUD_PLAYERS);
    if (G::s_hudPlayers != nullptr)
        for (int32_t i = 0; i < GSc::HUD_PLAYERS; ++i) G::s_hudPlayers->data()[i] = newObject<TNLibPlayer>();
    AmbientPaths::resetPathState();
    Panels::initPanels();

    if (TNLibPlayer* p = hud(1)) {
        p->setSprite(G::spriteAt(G::SPRITE_UI));
        p->x = 0;
        p->y = 0;
    }
    for (const Piece& piece : kPieces)
        if (TNLibPlayer* p = hud(piece.player)) G::setPlayer(p, G::SPRITE_UI, piece.anim, piece.x, piece.y);
    // These two players are created once and survive destroy; they are merely set up again for
    // each new screen.
    if (GSc::s_centreButtonPlayer == nullptr) {
        GSc::s_centreButtonPlayer = newObject<TNLibPlayer>();
        GSc::s_centreButtonPlayer2 = newObject<TNLibPlayer>();
    }
    if (GSc::s_centreButtonPlayer != nullptr && GSc::s_centreButtonPlayer2 != nullptr) {
        G::setPlayer(GSc::s_centreButtonPlayer, G::SPRITE_UI, GSc::CENTRE_BUTTON_ANIM, G::s_screenWidth / 2,
                     UIINGAME::s_barButtonY);
        G::setPlayer(GSc::s_centreButtonPlayer2, G::SPRITE_UI, GSc::CENTRE_BUTTON_ANIM_2, G::s_screenWidth / 2,
                     UIINGAME::s_barButtonY);
    }
    if (TNLibPlayer* p = hud(GSc::STOCK_ICON))
        G::setPlayer(p, G::SPRITE_UI, fillIconAnim(GS::STOCK_SHOWN, GS::STOCK_CAP_LEVEL, 13), 0, 0);
    if (TNLibPlayer* p = hud(GSc::RESERVE_ICON))
        G::setPlayer(p, G::SPRITE_UI, fillIconAnim(GS::TRAVEL_RESERVE, GS::RESERVE_CAP_LEVEL, 17), 0, 0);

    // The panels start parked so that activate has somewhere to slide them in from. The bar's
    // offset also has to be set before createBarPlayers reads it.
    placePanel(kDialoguePanel, kDown);
    placePanel(kDescriptionPanel, kUp);
    placePanel(kSidePanel, 0);
    placePanel(kSpareScenePanel, 0);
    placePanel(kBarPanel, kDown);
    placePanel(kConditionPanel, kConditionOut);
    placePanel(kChancePanel, kChanceOut);

    // Set before the scene branches, since some scenes create no menus and destroy goes through
    // both words in any case.
    G::screenWord(slot, Screen::widget) = -1;
    G::screenWord(slot, Screen::widget2) = -1;
    const int32_t s = scene();
    if (s == GSc::SCENE_TRAVEL) {
        setUpTravel(slot);
    } else if (s == GSc::SCENE_CAMP) {
        // The camp is forced to NIGHT 0, and this has to happen before applyTimeOfDay runs.
        setWord(GS::NIGHT, 0);
        // The start clears every flag; the script that entered the camp
        // waits for the load the loading screen has already reported.
        const bool loaded = (Cinematics::s_scriptFlags >> ScriptFlag::GAME_LOADED & 1) != 0;
        ScriptMachine::startScript(GSc::ENTER_CAMP_SCRIPT, 0);
        if (loaded) raise(ScriptFlag::GAME_LOADED);
        Sky::applyTimeOfDay();
    } else if (s >= 1 && s <= GSc::LAST_LOCATION_SCENE) {
        setUpLocation(slot);
    } else if (s == GSc::SCENE_PLAIN) {
        Sky::applyTimeOfDay();
    } else if (s == GSc::SCENE_END) {
        // The finished journey is no longer offered as a saved game. The first save further down
        // is bound to the travel scene and so cannot set the bit again here.
        storeOptions(G::OptionBit::SAVED_GAME, G::OptionBit::COMPLETED);
    }

    // Must precede the entity pass, because the steered walker stops or moves according to this
    // mode.
    setWord(GS::MAIN_MODE, GSc::MODE_PLAY);
    // Gives each entity its first step before the first paint, so those in state NEW have their
    // players and strips by then.
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        cObject::update(e);
        cObject::animate(e);
    }
    // A new journey reaching the travel view is saved once.
    if ((G::s_options & G::OptionBit::SAVED_GAME) == 0 && s == GSc::SCENE_TRAVEL) {
        G::readSave();
        G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::LOAD);
        // Cleared before the sections are saved, so no script is marked for continuing at that
        // point.
        G::s_autosaveScript = -1;
        // Set before saving so that the saved options carry the bit and this block is not entered
        // again for the same journey.
        G::s_options |= G::OptionBit::SAVED_GAME;
        G::saveAllSections();
        G::writeSave();
    }
    // A minigame the scripts open from here returns to the journey.
    G::s_minigameFromMenu = false;
    G::playPhaseMusic();
    GSc::s_overlayFadeTime = GSc::OPEN_FROM_BLACK_MS;
    G::postMessage(MessageCode::SET_SUBSTATE, slot, GSc::TRAVEL);
}

// The soft keys of the frame: hidden while a cinematic plays with a script
// and while scripts hold the game (MAIN_MODE 3 leaves them as they are);
// halted, pause and resume; otherwise pause and, in the travel view and
// the locations, halt.
void showSoftKeys(int32_t slot) {
    // The order of the tests matters: scripts take precedence over the halted state, so a running
    // script hides the keys even while the journey is halted, unless the mode is MODE_BAR.
    if (cinematicRuns() && scriptsRun()) {
        G::setSoftKeys(-1, -1);
    } else if (scriptsRun()) {
        if (word(GS::MAIN_MODE) != GSc::MODE_BAR) G::setSoftKeys(-1, -1);
    } else if (G::screenWord(slot, Screen::subState) == GSc::HALTED) {
        G::setSoftKeys(GSc::PAUSE_ICON, GSc::RESUME_ICON);
    } else {
        const int32_t s = scene();
        // updateTravel halts only when this halt icon is showing, so the scene range here also
        // decides where halting is possible.
        G::setSoftKeys(GSc::PAUSE_ICON, s >= 0 && s <= GSc::LAST_LOCATION_SCENE ? GSc::HALT_ICON : -1);
    }
}

// Brings keys and panels in line with the sub-state, which may be TRAVEL or HALTED when the screen
// comes back to the top.
void activate(int32_t slot) {
    showSoftKeys(slot);
    const int32_t sub = G::screenWord(slot, Screen::subState);
    // While scripts run, the condition and chance panels move out, and the dialogue, description,
    // top, side and bar panels stay as the script has left them.
    if (scriptsRun()) {
        slide(kChancePanel, kChanceOut);
        slide(kConditionPanel, kConditionOut);
        if (sub == GSc::TRAVEL && word(GS::MAIN_MODE) != GSc::MODE_SCRIPTED) {
            slide(kScenePanel, 0);
            slide(kStatusPanel, 0);
        }
    } else {
        placePanel(kDialoguePanel, kDown);
        placePanel(kDescriptionPanel, 0);
        slide(kStatusPanel, 0);
        slide(kTopPanel, 0);
        slide(kSidePanel, 0);
        // The bar and the scene panel share the bottom of the screen, so one slides in as the
        // other slides out; halt and resume make the same exchange.
        if (sub == GSc::HALTED) {
            slide(kBarPanel, 0);
            slide(kScenePanel, kDown);
        } else if (sub == GSc::TRAVEL) {
            slide(kBarPanel, kDown);
            slide(kScenePanel, 0);
        }
    }
    if (scene() == GSc::SCENE_TRAVEL) G::s_soundFlags |= G::SOUND_FLAG_PACE_TEMPO;
    // Keys pressed while another screen was on top must not act here.
    G::clearKeys();
    G::s_musicCheckTime = 0;
}

bool pauseRequested() { return G::isSoftKeyTapped(1) || G::isKeyReleased(Key::SOFT_LEFT); }
bool rightRequested() { return G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT); }

void pushPauseMenu() {
    const int32_t pause = G::allocScreen(G::ScreenType::PAUSE_MENU);
    // Without a free screen slot nothing is pushed, but the zones are reset all the same and the
    // callers still end their update.
    if (pause >= 0) G::postMessage(MessageCode::PUSH, pause, 0);
    G::resetTouchZones();
}

// A tap or FIRE during a skippable cinematic starts the skip.
void trySkip(int32_t slot, int32_t resume) {
    // The LETTERBOX flag marks a cinematic that may be skipped; paint shows the skip hint under
    // the same flag.
    if ((Cinematics::s_cinematicFlags & CinematicFlag::LETTERBOX) == 0) return;
    if (!G::isTapReleased() && !G::isKeyReleased(Key::FIRE)) return;
    Cinematics::s_cinematicFlags |= CinematicFlag::HOLD;
    Cinematics::s_flashTime = GSc::FLASH_MS;
    Cinematics::s_flashValue = 1;
    // A skip can begin in TRAVEL or in HALTED. The return state is kept across the closing and
    // opening phases, and update goes back to it at the end.
    GSc::s_resumeSubState = resume;
    setSubState(slot, GSc::SKIP_CLOSING);
}

void halt(int32_t slot) {
    // With pace 0 the scrolling that depends on the pace stops. resume does not write the pace, so
    // it stays at 0 until something else sets it.
    setWord(GS::PACE, 0);
    if (scene() == GSc::SCENE_TRAVEL) G::s_soundFlags |= G::SOUND_FLAG_PACE_TEMPO;
    slide(kBarPanel, 0);
    slide(kScenePanel, kDown);
    G::playSound(G::SOUND_CHANNEL_EFFECTS, GSc::HALT_SOUND, false);
    raise(ScriptFlag::HALT);
    // In bar mode the mode itself must survive the halt, so just the selection moves to item 5 and
    // the icons are redrawn to match. Otherwise the mode becomes MODE_HALTED.
    if (word(GS::MAIN_MODE) == GSc::MODE_BAR) {
        if (int32_t* bar = G::menuRecord(G::screenWord(slot, Screen::widget2))) bar[G::MenuWidget::selected] = 5;
        for (int32_t k = 0; k < GSc::BAR_ITEMS; ++k)
            if (TNLibPlayer* icon = hud(GSc::FIRST_BAR_ICON + k)) icon->setAnim(GSc::barIconAnim(k, 5, false), -1);
    } else {
        setWord(GS::MAIN_MODE, GSc::MODE_HALTED);
    }
    setSubState(slot, GSc::HALTED);
    G::setSoftKeys(GSc::PAUSE_ICON, GSc::RESUME_ICON);
}

void resume(int32_t slot) {
    slide(kScenePanel, 0);
    slide(kBarPanel, kDown);
    G::playSound(G::SOUND_CHANNEL_EFFECTS, GSc::HALT_SOUND, false);
    setWord(GS::MAIN_MODE, GSc::MODE_PLAY);
    setSubState(slot, GSc::TRAVEL);
}

// Sub-state 0. False when the pause menu was pushed (the update ends).
bool updateTravel(int32_t msg, int32_t slot) {
    // Input flags are raised before the travel step so that it can already act on them in this
    // frame. In the talk scene a tap anywhere counts as the action.
    if (G::isKeyReleased(Key::FIRE) || G::s_zoneId == GSc::ZONE_CENTRE ||
        (scene() == GSc::SCENE_TALK && G::isTapReleased()))
        raise(ScriptFlag::ACTION);
    if (G::isKeyReleased(Key::LEFT)) raise(ScriptFlag::LEFT);
    if (G::isKeyReleased(Key::RIGHT)) raise(ScriptFlag::RIGHT);

    TravelStep::updateTravel(msg);

    // A skip needs both a cinematic and a script. The ambient paths advance only while no script
    // runs.
    if (cinematicRuns() && scriptsRun()) {
        trySkip(slot, GSc::TRAVEL);
    } else if (!scriptsRun()) {
        AmbientPaths::advancePathStep();
    }
    showSoftKeys(slot);
    // Raised after the travel step, so that step sees it in the next frame at the earliest, unlike
    // the flags above.
    if (G::getReleasedKey() != Key::NONE) raise(ScriptFlag::KEY_RELEASED);

    if (G::screenWord(slot, Screen::subState) != GSc::TRAVEL) return true;  // the skip began
    // Scripts lock out pausing and halting, except in bar mode where the player is using the bar.
    if (scriptsRun() && word(GS::MAIN_MODE) != GSc::MODE_BAR) return true;
    if (pauseRequested()) {
        pushPauseMenu();
        return false;
    }
    // The right key halts just when its icon is the halt icon, since the same key can carry
    // another meaning or none.
    if (rightRequested() && G::s_softKeyRight == G::SOFT_KEY_ICON && G::s_softKeyRightIcon != nullptr &&
        G::s_softKeyRightIcon->anim == GSc::HALT_ICON) {
        halt(slot);
        if (G::s_zonesDirtyB && G::isInputFor(msg)) GSc::addHudMenuZones();
    }
    return true;
}

// Sub-state 3. False when the pause menu was pushed.
bool updateHalted(int32_t msg, int32_t slot) {
    // Scripts go on while the journey is halted, and one of them may start a cinematic, which is
    // why the skip test follows.
    ScriptMachine::runScripts(msg);
    if (cinematicRuns() && scriptsRun()) {
        trySkip(slot, GSc::HALTED);
        G::setSoftKeys(-1, -1);
        return true;
    }
    if (pauseRequested()) {
        pushPauseMenu();
        return false;
    }
    if (rightRequested()) {
        resume(slot);
        if (G::s_zonesDirtyA && G::isInputFor(msg) && scene() == GSc::SCENE_TRAVEL) {
            GSc::addPaceZones();
            if (G::s_zonesDirtyB) GSc::addSceneActionZone();
        }
    }
    showSoftKeys(slot);
    return true;
}

// Handles one frame. Input and the skip sequence run only for the topmost screen; cinematics,
// entities, weather and panels then advance even under most other screens.
void update(int32_t msg, int32_t slot) {
    const bool onTop = G::isInputFor(msg);
    const int32_t above = G::screenWord(slot, Screen::child);
    const bool hasAbove = !onTop && above >= 0 && above < G::SCREEN_SLOTS;
    if (!onTop) {
        // A screen above that repaints fully would cover stale content, so this one is painted
        // again beneath it.
        if (hasAbove && G::screenWord(above, Screen::repaint) == G::REPAINT_ALL)
            G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    } else {
        // The timer is counted down only while positive, so FLASH_ENDED is raised once per flash,
        // in the frame it runs out.
        if (Cinematics::s_flashTime > 0) {
            Cinematics::s_flashTime -= G::s_frameTime;
            if (Cinematics::s_flashTime <= 0) raise(ScriptFlag::FLASH_ENDED);
        }
        bool goOn = true;
        switch (G::screenWord(slot, Screen::subState)) {
            case GSc::TRAVEL:
                goOn = updateTravel(msg, slot);
                break;
            case GSc::SKIP_CLOSING:
                Cinematics::s_cinematicFlags |= CinematicFlag::HOLD;
                // Once the bars have closed, FAST_FORWARD is set on each frame until the cinematic
                // is over. Then the timer restarts with value 0, and the bars open again.
                if (Cinematics::s_flashTime <= 0) {
                    Cinematics::s_cinematicFlags =
                        (Cinematics::s_cinematicFlags & ~CinematicFlag::HOLD) | CinematicFlag::FAST_FORWARD;
                    if (!cinematicRuns()) {
                        Cinematics::s_flashTime = GSc::FLASH_MS;
                        Cinematics::s_flashValue = 0;
                        setSubState(slot, GSc::SKIP_OPENING);
                    }
                }
                break;
            case GSc::SKIP_OPENING:
                if (Cinematics::s_flashTime <= 0) {
                    setSubState(slot, GSc::s_resumeSubState);
                    // The end of the cinematic is reported after the bars have opened, when the
                    // sub-state from before the skip is already requested.
                    raise(ScriptFlag::CINEMATIC_ENDED);
                }
                break;
            case GSc::HALTED:
                goOn = updateHalted(msg, slot);
                break;
            default:
                break;
        }
        // With the pause menu just pushed, the world must not move on in this frame; the release
        // is cleared so that the menu does not take the same tap.
        if (!goOn) {
            G::clearPointerRelease();
            return;
        }
        // The hidden sequences first: the pace menu takes every tap's release.
        G::checkCheatCodes(msg);
        GSc::updateMainScreenMenu(msg);
        G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    }
    G::clearPointerRelease();

    const int32_t aboveType = hasAbove ? G::screenWord(above, Screen::type) : 0;
    // Under the pause menu the whole world stands still: cinematic, entities, weather, status
    // words, panels and the music check. The music mood alone is updated.
    if (aboveType == G::ScreenType::PAUSE_MENU) {
        G::updateMusicMood();
        return;
    }
    // Runs before the entities so that targets a cinematic sets now are already used by this
    // frame's moves.
    Cinematics::updateCinematic();
    // Beneath any screen other than the figure choice and the cinematic show, entities keep
    // animating but do not move.
    const bool steer = onTop || aboveType == G::ScreenType::FIGURE_CHOICE || aboveType == G::ScreenType::CINEMATIC_SHOW;
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        if (steer) cObject::update(e);
        cObject::animate(e);
    }
    Sky::updateWeather();
    for (int32_t w = kFirstStatusWord; w <= kLastStatusWord; ++w) Panels::updateHudStatus(w, 1);
    for (int32_t p = 0; p < Panels::PANEL_COUNT; ++p) Panels::updatePanels(p);
    G::s_musicCheckTime += G::s_frameTime;
    // Looks at the music channel at intervals and starts the phase music when the channel has gone
    // silent.
    if (G::s_musicCheckTime > GSc::MUSIC_CHECK_MS) {
        G::s_musicCheckTime = 0;
        if (!TNLibPlayer::isChannelPlaying(G::SOUND_CHANNEL_MUSIC)) G::playPhaseMusic();
    }
    G::updateMusicMood();
}

void paintLabels() {
    ObjectArray* boxes = G::s_textBoxes;
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        if (e->labelSlot < 0 || boxes == nullptr || e->labelSlot >= boxes->m_length) continue;
        auto* r = static_cast<IntArray*>(boxes->data()[e->labelSlot]);
        if (r == nullptr || r->m_length < G::TEXT_BOX_WORDS) continue;
        const int32_t* box = r->data();
        // The same rise goes to the box and to its text, so the two stay together.
        const int32_t d = GSc::labelRise(e);
        G::drawLabelBox(e, box[G::TextBox::X], box[G::TextBox::Y] + d, box[G::TextBox::WIDTH],
                        box[G::TextBox::HEIGHT]);
        G::paintTextBox(e->labelSlot, kLabelPalette, 0, d, kCentred);
    }
}

void paintBlackBars() {
    const int32_t t = Cinematics::s_flashTime;
    // With value 1 the bars stay closed after the time runs out, which hides the picture while a
    // skipped cinematic is fast-forwarded.
    if (t <= 0 && Cinematics::s_flashValue != 1) return;
    const int32_t H = UIINGAME::s_screenHeight;
    const int32_t passed = GSc::FLASH_MS - std::max(t, 0);
    // Value 1 closes and any other value opens. With a flash of 400 ms, a height of 320 and 100 ms
    // left, 300 ms have passed: closing gives h = 240, two bars of 120; opening gives 80, two bars
    // of 40.
    const int32_t h = Cinematics::s_flashValue == 1 ? std::min(passed * H / GSc::FLASH_MS, H)
                                                    : std::max(H - passed * H / GSc::FLASH_MS, 0);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    g->setColor(0);
    g->fillRect(0, 0, UIINGAME::s_screenWidth, h / 2);
    g->fillRect(0, H - h / 2, UIINGAME::s_screenWidth, h / 2);
}

void paint(int32_t msg, int32_t slot) {
    // Paints on request only; update asks again in each frame it finishes on top, and the last
    // line here clears the request.
    if (G::screenWord(slot, Screen::repaint) != G::REPAINT_ALL) return;
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    G::fillGradient(0, 0, G::s_screenWidth, GSc::SKY_ROWS, Sky::s_skyColorTop, Sky::s_skyColorBottom);
    G::setClip(g, 0, 0, G::s_screenWidth, G::s_screenHeight);

    // Entities are painted in two passes with the weather between them, so rain or snow covers
    // those of pass 1 and lies behind those of pass 0.
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) cObject::paint(e, 1);
    const int32_t s = scene();
    if ((s >= 0 && s <= GSc::SCENE_PLAIN) || s == GSc::SCENE_CAMP) Sky::paintWeather();
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) cObject::paint(e, 0);
    paintLabels();
    GSc::paintGameScreen(msg);

    // These free players advance and draw here only while this is the top screen, so they vanish
    // under another one.
    if (G::isInputFor(msg)) {
        for (int32_t i : {GSc::FREE_PLAYER_1, GSc::FREE_PLAYER_2}) {
            TNLibPlayer* p = hud(i);
            if (p == nullptr || p->anim == -1) continue;
            p->update(G::s_frameTime);
            p->render();
        }
    }
    // The bit is set for 512 units of the frame clock and clear for the next 512, which makes the
    // hints blink evenly.
    const bool blink = (G::s_frameClock & kBlinkBit) != 0;
    // The skip hint takes precedence: during its dark half the talk hint is not shown in its
    // place.
    if ((Cinematics::s_cinematicFlags & CinematicFlag::LETTERBOX) != 0 && cinematicRuns() && scriptsRun()) {
        if (blink)
            G::drawFontString(kHintFont, kHintPalette, getStringConstant(GSc::SKIP_HINT), G::s_screenWidth / 2,
                              G::s_screenHeight - kHintRise, kCentred);
    } else if (s == GSc::SCENE_TALK && blink) {
        G::drawFontString(kHintFont, kHintPalette, G::getString(GSc::TALK_HINT), G::s_screenWidth / 2,
                          G::s_screenHeight - kHintRise, kCentred);
    }
    // The bars come last because they must cover everything else, hints included.
    paintBlackBars();
    G::screenWord(slot, Screen::repaint) = 0;
}

void destroy(int32_t slot) {
    G::stopSound(G::SOUND_CHANNEL_MUSIC);
    G::stopSound(G::SOUND_CHANNEL_EFFECTS);
    for (int32_t w : {Screen::widget, Screen::widget2}) {
        // A reference to the screen word, so the -1 below is stored in the screen and a freed menu
        // cannot be reached again through it.
        int32_t& menu = G::screenWord(slot, w);
        if (G::menuRecord(menu) != nullptr) G::freeMenuWidget(menu);
        menu = -1;
    }
    cObject::clearObjects();
    // Only players 0 to 17 are released; those with higher numbers stay in the array after the
    // screen has gone.
    if (ObjectArray* players = G::s_hudPlayers)
        for (int32_t i = 0; i < std::min(kHudPiecesOnDestroy, players->m_length); ++i) players->data()[i] = nullptr;
    // Leaving the camp takes a new status snapshot, and this is done while the scene word still
    // names the camp.
    if (scene() == GSc::SCENE_CAMP) G::snapshotStatus();
}

}  // namespace

// Gives the vertical shift in pixels for a label, negative meaning up. The camp's fixed types are
// tested first; after that, members in state 0 or 1 get the rise, the same states in which
// updateKind2 shows a marker with them.
int32_t GameScreen::labelRise(const cObject* e) {
    if (scene() == SCENE_CAMP) {
        if (e->type == 14 || e->type == 16) return kLabelRise;
        if (e->type == 17) return kTallLabelRise;
    }
    if (e->isPartyMember()) {
        const int32_t state = word(GS::MEMBER_STATE + e->type - cObject::Type::WALKER);
        if (state == 0 || state == 1) return kLabelRise;
    }
    return 0;
}

// Logs each missing thing once, using one bit of a 32-bit mask per thing, so bit must lie between
// 0 and 31 and callers should not share a number.
void GameScreen::logMissing(int32_t bit, const char* what) {
    const uint32_t mask = 1u << bit;
    if (GameScreen_statics.s_missingLogged & mask) return;
    GameScreen_statics.s_missingLogged |= mask;
    DebugPrintf("cGame.handleGameScreen: %s is not available; skipped", what);
}

// Entry point for the messages sent to this screen; the target word gives the screen slot in which
// the sub-state and both menus are kept. CREATE builds what the other messages use, UPDATE
// requests the repaint that PAINT carries out, and DESTROY releases the menus, entities and most
// players.
void GameScreen::handleGameScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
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
            paint(msg, slot);
            break;
        case MessageCode::DEACTIVATE:
            // Removes this screen's soft keys on leaving; activate sets them again when it
            // returns.
            G::setSoftKeysByText(-1, -1);
            break;
        case MessageCode::DESTROY:
            destroy(slot);
            break;
        default:
            break;
    }
}
