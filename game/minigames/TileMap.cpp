// The tile map (see TileMap.h).
#include "game/minigames/TileMap.h"

#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/PipeBoard.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

// Runs the tile map screen from its messages: create sets up the level, update steps one frame,
// paint draws it when the repaint word asks, and destroy drops the references. The walker and the
// scene are reached through hooks, and the walker reports back through cellEntered. A coin pays
// its money at once but raises the score only when flyCoin ends its flight. play compares that
// score with the coin total taken in create, and an end delay then leads to the results page. The
// sub-state sits in the screen's words and changes by posting, so handlers are chosen afresh on
// each update.
TileMapStatics TileMap_statics;
TV_STATIC_RUN(ClassId::cGame, TileMap_statics, &TileMapStatics::s_hazardPlayer);

namespace {

using G = cGame;
using M = Minigame;
using T = TileMap;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SubState = Minigame::SubState;

// The level words lie side by side in order of minigame id, so id 9 gives word 48.
constexpr int32_t kLevelWord = GS::MINIGAME_LEVEL + Minigame::TILE_MAP_ID;
// Height of the gradient in pixels; paint fills the rest of the screen from this row down with one
// flat colour, so both calls must use the same value.
constexpr int32_t kSkyHeight = 150;
// Tally words: coins taken, money earned.
constexpr int32_t kCoinTally = 14;
constexpr int32_t kMoneyTally = 23;
// Sounds: the burrow (looping, channel 0), a coin (channel 1).
constexpr int32_t kBurrowSound = 2;
constexpr int32_t kCoinSound = 30;
// Coins sound on a channel of their own, so that taking one does not cut off the burrow loop on
// channel 0.
constexpr int32_t kEffects = 1;
constexpr int32_t kTutorialText = 0x1075;
constexpr int32_t kTutorialBoxes = 2;
constexpr int32_t kTutorialPlayPosted = 2;  // Screen.step once play has been posted
// The walker's end animations.
constexpr int32_t kWalkerWon = 60;
constexpr int32_t kWalkerLost = 61;
constexpr int32_t kStunVibrationMs = 500;
constexpr int32_t kHazardAnim = 0;
// Corner k of a cell: its transform (0 top-left as drawn, 2 flipped
// vertically, 3 both ways, 1 horizontally).
constexpr int32_t kCornerFlags[4] = {0, 2, 3, 1};
// The sky without the journey's colours.
constexpr int32_t kSkyTop = 0x6FA8D8;
constexpr int32_t kSkyBottom = 0xD8E8F0;

// Returns a reference, so callers can keep it and write the screen's word through it, as tutorial
// does with its step.
int32_t& sw(int32_t slot, int32_t w) { return G::screenWord(slot, w); }


// Finds the row of time limits, one entry a level. The length and the class are both checked
// before the cast, so a short table or a row of another type gives null and create leaves the
// times alone.
IntArray* timeRow() {
    ObjectArray* params = G::s_minigameParams;
    if (params == nullptr || params->m_length <= M::Params::TIME) return nullptr;
    Object* row = params->data()[M::Params::TIME];
    return row != nullptr && row->m_classId == ClassId::IntArray ? static_cast<IntArray*>(row) : nullptr;
}

// Counts over the whole map and not just the view. The cells are signed bytes, hence the int8_t on
// the tile being looked for. Without a map the count is 0.
int32_t countCoins() {
    ByteArray* map = G::s_tileMapA;
    if (map == nullptr) return 0;
    return int32_t(std::count(map->data(), map->data() + map->m_length, int8_t(T::COIN_TILE)));
}

// The missing hook is logged once only, since this is called on nearly every frame; the static
// flag outlives the level.
void stepScene(bool update, bool animate) {
    static bool logged = false;
    if (G::s_tileSceneStepHook != nullptr) G::s_tileSceneStepHook(update, animate);
    else if (!logged) {
        logged = true;
        DebugPrintf("cGame.handleTileMapScreen: no scene hook; the walker stands still");
    }
}

// A coin or a hazard cell entered by the walker (cGame::s_tileCellEnteredHook).
void cellEntered(int32_t property, int32_t x, int32_t y) {
    if (property == T::COIN_PROPERTY) {
        if (TNLibPlayer* icon = M::s_flyingIconPlayer) {
            icon->setSprite(G::spriteAt(G::SPRITE_UI));
            icon->setAnim(T::FLYING_COIN_ANIM, -1);
            M::place(icon, x, y);
        }
        // Set even when there is no icon player: the flight time alone drives the counting in
        // flyCoin, and the icon is only its picture.
        M::s_flyingIconTime = T::FLIGHT_MS;
        // The money is booked here on entry, while the coin tally and the score wait for the end
        // of the flight.
        const int32_t money = M::param(M::Params::MONEY, M::s_minigameLevel);
        M::addMoney(money);
        M::addTally(kMoneyTally, money);
        G::playSound(kEffects, kCoinSound, false);
    } else if (property == T::HAZARD_PROPERTY) {
        if (TNLibPlayer* splash = T::s_hazardPlayer) {
            // Plays the animation once from its start; paint hides the player when it has ended.
            // The stun itself is not set here.
            M::restart(splash, kHazardAnim, 1);
            M::place(splash, x, y);
        }
    }
}

// ---- create ------------------------------------------------------------------------------

void create(int32_t slot) {
    M::markMinigameLevelPlayed(kLevelWord);
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    M::newCharacter();
    M::place(M::s_minigameCharacter, w / 2, h / 2);
    M::s_flyingIconPlayer = M::newPlayer(G::SPRITE_UI, 0, 0);
    T::s_hazardPlayer = M::newPlayer(T::HAZARD_SLOT, 0, 0);
    // The coin animation lives in PipeBoard's static, not in one of this class. tileMapPaint draws
    // this one player on each visible coin cell, and destroy must clear it there.
    PipeBoard::s_pipeHazardPlayer = M::newPlayer(T::TILE_SLOT, 0, 0);
    if (TNLibPlayer* coin = PipeBoard::s_pipeHazardPlayer) coin->setAnim(T::COIN_ANIM, -1);
    M::s_minigameMode = M::Mode::TILE_MAP;
    // The start choice's bonus, in place in the level's row.
    const int32_t level = std::clamp(M::word(kLevelWord), 0, std::max(M::levelCount(M::TILE_MAP_ID) - 1, 0));
    IntArray* times = timeRow();
    IntArray* bonus = G::s_tileMapTimeBonus;
    const int32_t choice = M::startChoice();
    // The level was clamped to the table's range, with an upper bound of at least 0 because
    // std::clamp needs its bounds in order. The row is changed before beginLevel runs. With a
    // bonus of 10, a limit of 30 s becomes 40, and 0 stays 0.
    if (times != nullptr && level < times->m_length && bonus != nullptr && choice < bonus->m_length)
        times->data()[level] = T::timeWithBonus(times->data()[level], bonus->data()[choice]);
    M::beginLevel(M::TILE_MAP_ID);
    G::s_walkerStunTime = 0;
    M::postSubState(slot, SubState::INTRO);
    M::applyTimeOfDay();
    M::setWord(GS::PACE, 0);
    stepScene(true, true);
    G::playSound(G::SOUND_CHANNEL_MUSIC, kBurrowSound, true);
    // Counted after the first scene step, from the map as it stands then. play compares the score
    // with this number to tell a perfect game, so it has to stay fixed while coins are taken.
    T::s_tileTargetCount = countCoins();
    DebugPrintf("cGame.handleTileMapScreen: level %d, %d coins, target %d, %d s", int(M::s_minigameLevel),
                int(T::s_tileTargetCount), int(M::s_minigameTarget), int(M::s_minigameTimeLimit / 1000));
}

// ---- update ---------------------------------------------------------------------------------

void endOfPlay(int32_t result) {
    // The animations of the character and the walker follow the score against the target, while
    // the last argument of endPlay follows the result passed in.
    const bool reached = M::s_minigameScore >= M::s_minigameTarget;
    M::endPlay(result, reached ? M::SUCCESS_ANIM : M::FAILURE_ANIM, G::s_screenWidth / 2, G::s_screenHeight / 2,
               result != M::FAILED);
    if (G::s_tileWalkerPlayerHook != nullptr) M::restart(G::s_tileWalkerPlayerHook(), reached ? kWalkerWon : kWalkerLost, 1);
    DebugPrintf("cGame.handleTileMapScreen: %d coins of %d (target %d), result %d", int(M::s_minigameScore),
                int(T::s_tileTargetCount), int(M::s_minigameTarget), int(result));
}

// Sub-states 1 and 3: the end delay, then in play the clock and the end.
void play(int32_t msg, int32_t slot, bool tutorial) {
    // While a delay is left, nothing else in this method runs: no clock, no result, no pause key.
    // With 40 ms left and a 50 ms frame it drops to -10, and the results are posted in that same
    // frame.
    if (M::s_minigameEndDelay > 0) {
        M::s_minigameEndDelay -= G::s_frameTime;
        if (M::s_minigameEndDelay < 1) {
            M::raiseLevel(kLevelWord, T::LEVEL_CAP);
            M::countSecondsUsed();
            M::hide(M::s_minigameCharacter);
            M::postSubState(slot, SubState::RESULTS);
        }
        return;
    }
    // The tutorial shares the end delay and the keys below, but its time does not count and it
    // writes no result.
    if (!tutorial) {
        M::s_minigameTimeLeft -= G::s_frameTime;
        const int32_t score = M::s_minigameScore;
        // The full count is tested first, as it would often pass the target test too. With 12
        // coins and a target of 8, a score of 12 is PERFECT, 9 is REACHED and 7 is FAILED.
        const int32_t result = score == T::s_tileTargetCount ? M::PERFECT
                               : score >= M::s_minigameTarget ? M::REACHED
                                                               : M::FAILED;
        // Written on every frame of play, so until the end the word holds the result the player
        // would get now.
        M::setWord(GS::MINIGAME_RESULT, result);
        // An untimed level can end here only by its last coin; the clock counts down there too but
        // is ignored.
        if (score == T::s_tileTargetCount || (M::s_minigameTimed && M::s_minigameTimeLeft <= 0)) endOfPlay(result);
    }
    G::checkCheatCodes(msg);
    M::showPauseKey();
}

void tutorial(int32_t msg, int32_t slot) {
    // The step is kept in the screen's word between frames: 0 on first entry, 1 while the boxes
    // are being opened, 2 once play has been posted. The last value keeps the post from being
    // repeated.
    int32_t& step = sw(slot, Screen::step);
    if (step == 0) {
        M::s_tutorialStep = 0;
        M::s_tutorialTimer = M::TUTORIAL_FIRST_MS;
        step = 1;
    }
    if (M::s_tutorialTimer > 0) M::s_tutorialTimer -= G::s_frameTime;
    // The timer is set only once, so it delays just the first box. The boxes use consecutive
    // texts, 0x1075 and 0x1076.
    if (M::s_tutorialTimer <= 0 && M::s_tutorialStep < kTutorialBoxes) {
        G::openMessageBox(kTutorialText + M::s_tutorialStep, 0);
        ++M::s_tutorialStep;
    }
    // On top again after the last box: play.
    if (M::s_tutorialStep == kTutorialBoxes && step != kTutorialPlayPosted) {
        M::postSubState(slot, SubState::PLAY);
        step = kTutorialPlayPosted;
    }
    play(msg, slot, true);
}

// The coin flies to the HUD's counter and counts when it arrives.
void flyCoin() {
    if (M::s_flyingIconTime < 1) return;
    TNLibPlayer* icon = M::s_flyingIconPlayer;
    // The step is capped at the time left, so the icon cannot overshoot: with 20 ms left and a 50
    // ms frame the fraction is 20/20 and it lands exactly on the counter.
    const int32_t dt = std::min(G::s_frameTime, M::s_flyingIconTime);
    if (icon != nullptr) {
        // Moving by the share of the time left gives a steady speed. From x 6 to 106 with 250 ms
        // left, a 50 ms frame moves 100 * 50 / 250 = 20; the next moves 80 * 50 / 200 = 20 again.
        icon->y += (T::COIN_TARGET_Y - icon->y) * dt / M::s_flyingIconTime;
        icon->x += (T::COIN_TARGET_X - icon->x) * dt / M::s_flyingIconTime;
    }
    M::s_flyingIconTime -= G::s_frameTime;
    if (M::s_flyingIconTime >= 1) return;
    M::hide(icon);
    // update runs play before flyCoin, so a coin landing now is first seen by play on the next
    // frame.
    ++M::s_minigameScore;
    M::addTally(kCoinTally, 1);
}

void update(int32_t msg, int32_t slot) {
    // Both early returns skip the whole frame: no repaint is asked for, and the scene, the stun
    // time and a flying coin stand still.
    if (M::followScreenAbove(msg, slot)) return;
    if (M::pauseRequested(slot)) return;
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    const int32_t sub = sw(slot, Screen::subState);
    switch (sub) {
        case SubState::INTRO:
            if (G::getReleasedKey() > Key::NONE || G::isTapReleased()) M::postSubState(slot, SubState::START);
            // Cleared on each intro frame, so the tap that leaves the intro is not read a second
            // time by the next sub-state.
            G::clearPointerRelease();
            break;
        case SubState::START:
            // A level word of 0 leads through the tutorial; any other value goes straight to play.
            M::updateStartAnimation(slot, G::s_screenWidth / 2, G::s_screenHeight / 2,
                                    M::word(kLevelWord) != 0 ? SubState::PLAY : SubState::TUTORIAL);
            break;
        case SubState::TUTORIAL: tutorial(msg, slot); break;
        case SubState::PLAY: play(msg, slot, false); break;
        case SubState::RESULTS:
            if (M::updateResultsPage(slot)) return;
            break;
        default: return;
    }
    // The walker moves only in play, when it is not stunned and the end delay is not running. sub
    // was read before the switch, so a sub-state posted in this frame does not count yet.
    const bool moving = G::s_walkerStunTime < 1 && sub == SubState::PLAY && M::s_minigameEndDelay <= 0;
    stepScene(moving, sub != SubState::RESULTS);
    // Lowered after the scene step and before the vibration test: a stun of 40 ms still holds the
    // walker for this 50 ms frame but no longer vibrates.
    G::s_walkerStunTime -= G::s_frameTime;
    if (G::s_walkerStunTime > 0 && (G::s_options & G::OptionBit::VIBRATION) != 0) G::vibrate(kStunVibrationMs);
    flyCoin();
}

// ---- paint ---------------------------------------------------------------------------------

void paintMapCallback() { T::tileMapPaint(); }

void paint(int32_t msg, int32_t slot) {
    int32_t& repaint = sw(slot, Screen::repaint);
    // update sets the word on the frames it runs and the end of this method clears it, so one
    // update is painted once.
    if (repaint != G::REPAINT_ALL || G::s_graphics == nullptr) return;
    const int32_t sub = sw(slot, Screen::subState);
    int32_t top = kSkyTop, bottom = kSkyBottom;
    // The hook gets both colours to overwrite; without it the constants stay. The lower one is
    // used again for the fill below.
    if (G::s_skyColorsHook != nullptr) G::s_skyColorsHook(top, bottom);
    G::fillGradient(0, 0, G::s_screenWidth, kSkyHeight, top, bottom);
    // Below the gradient the sky's lower colour, so that cells without a
    // tile never show the last frame.
    G::s_graphics->setColor(bottom);
    G::s_graphics->fillRect(0, kSkyHeight, G::s_screenWidth, G::s_screenHeight - kSkyHeight);
    // The tiles are drawn through the callback, so they come at the place in the scene's painting
    // that the hook gives them. Without the hook neither is drawn.
    if (G::s_tileScenePaintHook != nullptr) G::s_tileScenePaintHook(&paintMapCallback);
    M::paintTimeOfDayTint();
    if (sub != SubState::INTRO && sub != SubState::RESULTS) M::paintSoftKeys(msg);
    M::paintPage(slot, true);
    TNLibPlayer* c = M::s_minigameCharacter;
    if (c != nullptr && c->anim != -1) M::draw(c);
    if (M::s_flyingIconTime > 0) M::draw(M::s_flyingIconPlayer);
    // An animation of -1 means there is nothing to show. A splash that has ended is hidden here,
    // in paint, and is then skipped until cellEntered restarts it.
    if (TNLibPlayer* splash = T::s_hazardPlayer; splash != nullptr && splash->anim != -1) {
        if (M::hasEnded(splash)) M::hide(splash);
        else M::draw(splash);
    }
    repaint = 0;
}

void destroy() {
    // The shared teardown goes first; after it the statics are cleared, including the two maps in
    // cGame and the player in PipeBoard, so that nothing of this level is found by later code.
    M::destroy();
    G::s_tileMapA = nullptr;
    G::s_tileMapB = nullptr;
    PipeBoard::s_pipeHazardPlayer = nullptr;
    T::s_hazardPlayer = nullptr;
    G::s_skyColorTable = nullptr;
    G::s_walkerStunTime = 0;
}

}  // namespace

// A limit of 0 or less means untimed and passes unchanged. The floor of 1 keeps a large negative
// bonus from turning a timed level into an untimed one: 20 with -25 gives 1, not -5.
int32_t TileMap::timeWithBonus(int32_t seconds, int32_t bonus) {
    if (seconds <= 0) return seconds;
    return std::max(1, seconds + bonus);
}

void TileMap::tileMapPaint() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    ASprite* tiles = G::spriteAt(TILE_SLOT);
    IntArray* layer = TNLibPlayer::layerParams(0);
    ByteArray* a = G::s_tileMapA;
    ByteArray* b = G::s_tileMapB;
    if (g == nullptr || tiles == nullptr || layer == nullptr || a == nullptr || b == nullptr) return;
    const int32_t tw = tiles->getFrameWidth(0), th = tiles->getFrameHeight(0);
    if (tw < 1 || th < 1) return;
    int32_t cx = 0, cy = 0;
    if (G::s_cameraOrigin != nullptr && G::s_camera != nullptr) G::s_cameraOrigin(G::s_camera, cx, cy);
    // The camera's place has 8 fraction bits: 25600 becomes pixel 100.
    cx >>= 8;
    cy >>= 8;
    TNLibPlayer* coin = PipeBoard::s_pipeHazardPlayer;
    // Advanced once a paint and not once a coin, so the animation's speed does not depend on how
    // many coins are in view, and they all show the same frame.
    if (coin != nullptr) coin->update(G::s_frameTime);
    const int32_t columns = layer->data()[TNLibPlayer::kLayerTilesWide];
    const int32_t rows = layer->data()[TNLibPlayer::kLayerTilesHigh];
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    // First row and column in view. With the camera at 100 and tiles 32 wide, drawing starts at
    // column 3 with x = 96 - 100 = -4, a partly visible tile. The floor of 0 covers a camera left
    // of or above the map.
    const int32_t r0 = std::max(cy / th, 0), c0 = std::max(cx / tw, 0);
    for (int32_t r = r0, y = r0 * th - cy; y < h && r < rows; ++r, y += th) {
        for (int32_t c = c0, x = c0 * tw - cx; x < w && c < columns; ++c, x += tw) {
            // The index is formed in 64 bits so that a large layer cannot overflow it, and it is
            // checked against both maps, which may be shorter than the layer says.
            const int64_t i = int64_t(r) * columns + c;
            if (i >= a->m_length || i >= b->m_length) continue;
            const int32_t v = a->data()[i];
            // -1 marks an empty cell. Other negative bytes are frames above 127: -56 & 0xFF is
            // frame 200.
            if (v == -1) continue;
            tiles->paintFrame(g, v & 0xFF, x, y, 0, 0, 0);
            // The upper four bits of the second map say which corners are walled, bit k for corner
            // k. A byte of 0x50 gives 5, so corners 0 and 2, top left and bottom right.
            const int32_t corners = uint8_t(b->data()[i]) >> 4;
            for (int32_t k = 0; k < 4; ++k) {
                if ((corners & (1 << k)) == 0) continue;
                // The anchor moves to the cell's matching edge: corner 1 gets y + th, corner 2
                // both offsets, corner 3 x + tw.
                tiles->paintFrame(g, CORNER_FRAME, x + (k >= 2 ? tw : 0), y + (k == 1 || k == 2 ? th : 0),
                                  kCornerFlags[k], 0, 0);
            }
            // The coin goes over the tile and corners just painted. The one shared player is moved
            // to each cell in turn, so it must be rendered before the next place.
            if (v == COIN_TILE && coin != nullptr) {
                M::place(coin, x, y);
                coin->render();
            }
        }
    }
}

// cellEntered is private to this file, so the hook set here is the only way the walker's reports
// reach it; without it coins would neither pay nor count.
void TileMap::registerScreen() {
    G::setScreenHandler(G::ScreenType::TILE_MAP, &handleTileMapScreen);
    G::s_tileCellEnteredHook = &cellEntered;
}

void TileMap::handleTileMapScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE: create(slot); break;
        case MessageCode::ACTIVATE: M::activate(slot); break;
        case MessageCode::UPDATE: update(msg, slot); break;
        case MessageCode::PAINT: paint(msg, slot); break;
        case MessageCode::DESTROY: destroy(); break;
        default: break;
    }
}
