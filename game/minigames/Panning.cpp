// Gold panning (see Panning.h).
#include "game/minigames/Panning.h"

#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

// The references in Panning, such as Panning::s_panAngle, are bound to the fields of this object,
// so both spellings reach the same storage.
PanningStatics Panning_statics;
TV_STATIC_RUN(ClassId::cGame, Panning_statics);

namespace {

using G = cGame;
using M = Minigame;
using P = Panning;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SubState = Minigame::SubState;

// Zero in this word sends the start animation on to the tutorial; any other value goes straight to
// play.
constexpr int32_t kLevelWord = GS::MINIGAME_LEVEL + Minigame::PANNING_ID;
constexpr int32_t kPanY = 226;
constexpr int32_t kGaugeY = 390;
constexpr int32_t kNeedleLength = 102;
constexpr int32_t kButtonY = 240;
constexpr int32_t kLeftButtonX = 80;
constexpr int32_t kButtonArea = 150;
constexpr int32_t kButtonAreaY = 165;
constexpr int32_t kGrabHalf = 70;          // the nugget's touch square is 140 x 140
// The timer covers the hidden wait and the 2000 ms window together. A draw of 4000 keeps the
// nugget hidden for about 2000 ms, one of 6999 for about 5000 ms.
constexpr int32_t kEventMinMs = 4000;
constexpr int32_t kEventMaxMs = 7000;      // exclusive
constexpr int32_t kFlashMs = 500;
// Leaning this far for more than kSteepMs without a break brings a nugget at once, in the tutorial
// too.
constexpr int32_t kSteepDegrees = 50;
constexpr int32_t kSteepMs = 3000;
constexpr int32_t kLeanDegrees = 30;
constexpr int32_t kSteeperDegrees = 60;
constexpr int32_t kCharacterX = 240;
constexpr int32_t kCharacterY = 140;
constexpr int32_t kCharacterStartY = 170;
constexpr int32_t kOverlayY = 200;
constexpr int32_t kSkyHeight = 180;
constexpr int32_t kSceneTint = 111;
constexpr int32_t kOverlayTimerMs = 1500;  // after the first tutorial box
// Tally words: nuggets taken, money earned.
constexpr int32_t kNuggetTally = 14;
constexpr int32_t kMoneyTally = 23;
// Sounds: the river (looping, channel 0), the nugget taken (channel 1).
constexpr int32_t kRiverSound = 2;
constexpr int32_t kGrabSound = 30;
constexpr int32_t kEffects = 1;
// Tutorial: three boxes.
constexpr int32_t kTutorialText = 0x106A;
constexpr int32_t kTutorialBoxes = 3;
constexpr int32_t kTutorialPlayPosted = 2;  // Screen.step once play has been posted
// The pan (bank 41): animations.
constexpr int32_t kPanLevel = 8;
constexpr int32_t kPanLeft = 9;      // 10 steeper
constexpr int32_t kPanRight = 11;    // 12 steeper
constexpr int32_t kPanSpilled = 13;
constexpr int32_t kSparkleAnim = 14;
constexpr int32_t kPanGrab = 15;
constexpr int32_t kPanWon = 16;
// The character (bank 42): animations.
constexpr int32_t kCheer = 0;
constexpr int32_t kMissed = 8;
constexpr int32_t kLost = 2;
constexpr int32_t kOverlayGrab = 15;
// The gauge bank (113): frames and the nugget flash's animation.
constexpr int32_t kDialFrame = 0;
constexpr int32_t kNeedleFrame = 1;
constexpr int32_t kNeedleFlashFrame = 3;
constexpr int32_t kButtonDownFrame = 4;
constexpr int32_t kButtonUpFrame = 5;
constexpr int32_t kLeftArrowFrame = 6;
constexpr int32_t kRightArrowFrame = 7;
constexpr int32_t kNuggetFrame = 8;
constexpr int32_t kRiverFrame = 9;       // the stream and its banks below the sky
constexpr int32_t kFlashAnim = 3;
// Touch zones (list B): the two buttons, ids LEFT and RIGHT.
constexpr int32_t kZoneKind = 2;
constexpr int32_t kZoneDown = 2;
// The sky without the journey's colours.
constexpr int32_t kSkyTop = 0x6FA8D8;
constexpr int32_t kSkyBottom = 0xD8E8F0;

int32_t& sw(int32_t slot, int32_t w) { return G::screenWord(slot, w); }
// Zero counts as positive, so a pan at exactly 0 is treated as leaning right.
int32_t signOf(int32_t v) { return v < 0 ? -1 : 1; }
// Whole degrees of the tilt without its sign; callers multiply by signOf to get it back. Taking
// the magnitude before the shift cuts towards zero: -384, which is -1.5 degrees, gives 1, where
// shifting the negative value would give -2. The 64-bit step keeps the negation of the lowest
// int32 from overflowing.
int32_t whole(int32_t angle) { return (angle < 0 ? -int64_t(angle) : int64_t(angle)) >> 8; }
int32_t rightButtonX() { return UIMINIGAME_GOLD_PANNING::s_rightButtonX; }
// Both ends are excluded: a timer set to exactly WINDOW_MS shows nothing until the next update has
// counted it down.
bool windowOpen() { return P::s_panEventTimer > 0 && P::s_panEventTimer < P::WINDOW_MS; }

// Element i of row r of the drift table (game-data entry 37); 0 without one.
int32_t drift(int32_t r, int32_t i) {
    // The columns are phases. Row 0 holds the second of play at which a phase ends, row 1 the
    // drift rate in degrees, row 2 the ramp to that rate in ms before the pace percentage.
    Array* t = G::s_panningTable;
    if (t == nullptr || t->m_classId != ClassId::ObjectArray || r >= t->m_length) return 0;
    Object* row = static_cast<ObjectArray*>(t)->data()[r];
    if (row == nullptr || row->m_classId != ClassId::IntArray) return 0;
    IntArray* a = static_cast<IntArray*>(row);
    return i >= 0 && i < a->m_length ? a->data()[i] : 0;
}

int32_t phases() {
    Array* t = G::s_panningTable;
    if (t == nullptr || t->m_classId != ClassId::ObjectArray || t->m_length < 1) return 0;
    Object* row = static_cast<ObjectArray*>(t)->data()[0];
    return row != nullptr && row->m_classId == ClassId::IntArray ? static_cast<IntArray*>(row)->m_length : 0;
}

// Scales the drift's ramp time, so a lower value makes the drift build up sooner. Without an entry
// for the start choice the ramp stays as the table gives it.
int32_t pacePercent() {
    IntArray* pace = G::s_panPacePercent;
    const int32_t c = M::startChoice();
    return pace != nullptr && c < pace->m_length ? pace->data()[c] : 100;
}

// The pointer down on touch zone n of list B.
bool zoneDown(int32_t n) {
    ObjectArray* zones = G::s_touchZonesB;
    if (zones == nullptr || n >= G::s_zoneCountB || n >= zones->m_length) return false;
    Object* z = zones->data()[n];
    return z != nullptr && z->m_classId == ClassId::IntArray &&
           static_cast<IntArray*>(z)->data()[G::TouchZone::state] == kZoneDown;
}

// The pointer (down, else released) in the rectangle. A release that acts
// is consumed: one tap acts once.
bool pointerActs(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!G::isPointerInRect(x, y, w, h)) return false;
    // Nothing is cleared while the pointer is down, so a held button goes on pushing at each
    // update.
    if (!G::s_pointerPressed) G::clearPointerRelease();
    return true;
}

bool playing(const TNLibPlayer* p, int32_t anim) { return p != nullptr && p->anim == anim && !M::hasEnded(p); }

// Leaves a player alone that already has this animation, so it can be called at every update
// without setting the animation anew each time.
void loop(TNLibPlayer* p, int32_t anim) {
    if (p != nullptr && p->anim != anim) p->setAnim(anim, -1);
}

void once(TNLibPlayer* p, int32_t anim) { M::restart(p, anim, 1); }


// The overlay of play: the character's bank at its place, no animation.
void overlayForPlay() {
    // create gives the overlay the UI bank for the tutorial. It must change to the character's
    // bank before play, because grab starts kOverlayGrab on it.
    TNLibPlayer* o = M::s_minigameOverlay;
    if (o == nullptr) return;
    o->setSprite(G::spriteAt(M::CHARACTER_SLOT));
    M::hide(o);
    M::place(o, kCharacterX, kOverlayY);
}

// ---- create ------------------------------------------------------------------------------

void create(int32_t slot) {
    M::markMinigameLevelPlayed(kLevelWord);
    if (ASprite* pan = G::spriteAt(P::PAN_SLOT)) pan->setModuleMap(M::word(GS::CHARACTER));
    M::s_minigameMode = M::Mode::PANNING;
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    M::s_resultPlayer = M::newPlayer(P::GAUGE_SLOT, w / 2, kGaugeY);
    loop(M::s_resultPlayer, kFlashAnim);
    M::s_minigameMainPlayer = M::newPlayer(P::PAN_SLOT, w / 2, kPanY);
    loop(M::s_minigameMainPlayer, kPanLevel);
    M::newCharacter();
    M::place(M::s_minigameCharacter, kCharacterX, kCharacterStartY);
    M::s_minigameOverlay = M::newPlayer(G::SPRITE_UI, 0, 0);
    M::s_flyingIconPlayer = M::newPlayer(P::PAN_SLOT, w / 2, h / 2);
    // These statics outlive the screen, so values from an earlier game would carry over without
    // this reset.
    P::s_panAngle = P::s_panSpeed = P::s_panDriftRate = P::s_panPush = P::s_panInputSpeed = 0;
    P::s_panPhase = P::s_panElapsed = P::s_panDriftRamp = P::s_panPushRamp = 0;
    P::s_panSteepTime = P::s_panFlashTime = 0;
    // Zero or less means no event is pending, so the first update of play draws a waiting time.
    P::s_panEventTimer = -1;
    M::beginLevel(M::PANNING_ID);
    if (G::s_sceneTintHook != nullptr) G::s_sceneTintHook(kSceneTint);
    M::applyTimeOfDay();
    G::playSound(G::SOUND_CHANNEL_MUSIC, kRiverSound, true);
    M::postSubState(slot, SubState::INTRO);
}

// ---- play ---------------------------------------------------------------------------------

void grab() {
    // Closes the window at once, so one nugget cannot be taken twice; in play the next update
    // draws a new wait.
    P::s_panEventTimer = 0;
    P::s_panFlashTime = kFlashMs;
    once(M::s_minigameCharacter, kCheer);
    once(M::s_minigameOverlay, kOverlayGrab);
    M::addTally(kNuggetTally, 1);
    const int32_t money = M::param(M::Params::MONEY, M::s_minigameLevel);
    M::addMoney(money);
    M::addTally(kMoneyTally, money);
    // updatePlay leaves this animation running and holds back the end by time until it is over.
    once(M::s_minigameMainPlayer, kPanGrab);
    G::playSound(kEffects, kGrabSound, false);
}

// Runs one event at a time: a random wait, then the window, then a grab or a miss. The tutorial
// draws no random events, so its nuggets come from a steep lean in updatePlay.
void nuggetEvents(bool tutorial) {
    if (P::s_panEventTimer <= 0) {
        if (tutorial) return;
        P::s_panEventTimer = G::getRandom(kEventMinMs, kEventMaxMs);
        if (TNLibPlayer* sparkle = M::s_flyingIconPlayer) sparkle->setAnim(kSparkleAnim, -1);
        return;
    }
    P::s_panEventTimer -= G::s_frameTime;
    if (P::s_panEventTimer >= P::WINDOW_MS) return;
    int32_t x, y;
    // The angle has not moved yet in this update, so the touch square lies around the tip as last
    // worked out for painting.
    P::needleTip(whole(P::s_panAngle) * signOf(P::s_panAngle), x, y);
    M::place(M::s_resultPlayer, x, y);
    // Tested before the timer's end, so a grab in the window's last update still counts. The
    // square is centred on the tip, 70 pixels to each side.
    if (G::isKeyHeld(Key::FIRE) || pointerActs(x - kGrabHalf, y - kGrabHalf, 2 * kGrabHalf, 2 * kGrabHalf)) {
        grab();
    } else if (P::s_panEventTimer <= 0) {
        once(M::s_minigameCharacter, kMissed);
    }
}

void pushInput(bool tutorial) {
    // A push fades by the frame time, so it lasts roughly 260 ms after release. While the input is
    // held the code below sets it back to full strength at each update, and the ramp goes on
    // growing.
    if (P::s_panPush != 0) {
        const int32_t old = P::s_panPush;
        P::s_panPush -= signOf(old) * G::s_frameTime;
        if (P::s_panPushRamp < P::PUSH_RAMP_MS)
            P::s_panPushRamp = std::min(P::s_panPushRamp + G::s_frameTime, P::PUSH_RAMP_MS);
        // Fading past zero flips the sign and makes the xor negative: 10 less a 16 ms frame is -6.
        // Push and ramp are then cleared, so the pan is not pushed the other way and the next
        // press builds up from nothing.
        if ((P::s_panPush ^ old) <= 0) P::s_panPush = P::s_panPushRamp = 0;
    }
    // Input waits until the third box has been opened, but a push still fades above.
    if (tutorial && M::s_tutorialStep < kTutorialBoxes) return;
    if (G::isKeyHeld(Key::LEFT) || pointerActs(5, kButtonAreaY, kButtonArea, kButtonArea) || zoneDown(0))
        P::s_panPush = -P::PUSH;
    else if (G::isKeyHeld(Key::RIGHT) ||
             pointerActs(rightButtonX() - kButtonArea / 2, kButtonAreaY, kButtonArea, kButtonArea) || zoneDown(1))
        P::s_panPush = P::PUSH;
}

// Sets this update's speed from the push, adds the drift, then moves the angle. The test for
// crossing level adds the push's whole speed to the angle, not the share for this frame, so the
// drift can restart before the pan gets there: -512 with speed 600 already counts as crossed.
void speedAndDrift(bool tutorial) {
    int32_t v;
    // The speed grows in step with the ramp: 150 of 300 ms gives 10240, half of FULL_INPUT_SPEED.
    // After the push ends, the subtraction keeps the larger half, so 5 becomes 3 and 1 stays 1.
    if (P::s_panPush != 0)
        v = int32_t(int64_t(signOf(P::s_panPush)) * P::s_panPushRamp * P::FULL_INPUT_SPEED / P::PUSH_RAMP_MS);
    else
        v = P::s_panInputSpeed - P::s_panInputSpeed / 2;
    // Kept apart from s_panSpeed, to which the drift is added below. The halving in later updates
    // then acts on the push's share alone.
    P::s_panInputSpeed = v;
    P::s_panSpeed = v;
    // A level pan always starts to fall to one side.
    for (int32_t tries = 0; P::s_panAngle == 0 && P::s_panSpeed == 0; ++tries)
        P::s_panSpeed = tries < 16 ? G::getRandom(-1, 2) : 1;

    // Moves on by at most one phase per update, and the last phase lasts to the end. Elapsed time
    // does not count in the tutorial, which therefore stays in phase 0.
    if (P::s_panElapsed > drift(0, P::s_panPhase) * 1000 && P::s_panPhase < phases() - 1) ++P::s_panPhase;
    // Carried across level: the drift starts again on the new side.
    if (((P::s_panAngle + P::s_panSpeed) ^ P::s_panAngle) < 0) P::s_panDriftRate = P::s_panDriftRamp = 0;
    // A ramp of 2000 ms at 50 percent becomes 1000 ms. The target is turned into 8.8 degrees, so a
    // rate of 10 becomes 2560.
    const int32_t limit = int32_t(int64_t(drift(2, P::s_panPhase)) * pacePercent() / 100);
    const int32_t target = drift(1, P::s_panPhase) * 256;
    if (P::s_panDriftRamp < limit) P::s_panDriftRamp += G::s_frameTime;
    // Closes the gap by the frame's share of the time left, which gives a straight climb. With
    // limit 1000, target 900 and frames of 100 ms, the rate goes 100, 200 and so on up to 900. The
    // test also keeps the divisor above zero.
    if (P::s_panDriftRamp < limit) {
        P::s_panDriftRate +=
            int32_t(int64_t(target - P::s_panDriftRate) * G::s_frameTime / (limit - P::s_panDriftRamp));
    } else {
        // The ramp does not restart with a new phase, so if the new limit is no longer than the
        // time already counted, the rate jumps straight to the new target.
        P::s_panDriftRamp = limit;
        P::s_panDriftRate = target;
    }
    // Drift acts the way the pan leans, so the further side always gains unless the player pushes
    // back.
    P::s_panSpeed += signOf(P::s_panAngle) * P::s_panDriftRate;
    // Holds the pan still until the first tutorial box has been opened.
    if (tutorial && M::s_tutorialStep == 0) P::s_panSpeed = 0;
    // A 50 ms frame at speed 20480 adds 512, which is 2 degrees. The product is taken in 64 bits
    // before the division.
    P::s_panAngle += int32_t(int64_t(G::s_frameTime) * P::s_panSpeed / 2000);
}

void endOfPlay(bool timeUp) {
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    // Reaching the target decides success, even after a spill. Spilling then gives REACHED, while
    // lasting until the time is up gives PERFECT.
    const bool reached = M::s_minigameScore >= M::s_minigameTarget;
    if (reached) {
        const int32_t result = timeUp ? M::PERFECT : M::REACHED;
        M::endPlay(result, M::SUCCESS_ANIM, w / 2, h / 2, true);
        if (TNLibPlayer* c = M::s_minigameCharacter) c->setAnim(M::SUCCESS_ANIM, -1);
        M::hide(M::s_minigameOverlay);
        if (TNLibPlayer* pan = M::s_minigameMainPlayer) pan->setAnim(kPanWon, -1);
    } else {
        // Ends an open window and the needle's flash, since updatePlay no longer counts them down
        // during the end delay.
        P::s_panEventTimer = 0;
        P::s_panFlashTime = 0;
        TNLibPlayer* c = M::s_minigameCharacter;
        const int32_t cx = c != nullptr ? c->x : kCharacterX, cy = c != nullptr ? c->y : kCharacterY;
        M::endPlay(M::FAILED, kLost, cx, cy, false);
        once(M::s_minigameMainPlayer, kPanSpilled);
    }
    DebugPrintf("cGame.handlePanningScreen: %s with %d nuggets of %d", timeUp ? "time up" : "spilled",
                int(M::s_minigameScore), int(M::s_minigameTarget));
}

// ---- tutorial -----------------------------------------------------------------------------

void tutorial(int32_t msg, int32_t slot) {
    // The slot's step word goes from 0 (not set up) to 1 (running) to kTutorialPlayPosted. The
    // last value keeps PLAY from being posted again if another tutorial update comes first.
    int32_t& step = sw(slot, Screen::step);
    if (step == 0) {
        M::s_tutorialStep = 0;
        M::s_tutorialTimer = M::TUTORIAL_FIRST_MS;
        step = 1;
    }
    // On top again after the third box: play.
    if (M::s_tutorialStep == kTutorialBoxes && step != kTutorialPlayPosted) {
        overlayForPlay();
        M::postSubState(slot, SubState::PLAY);
        step = kTutorialPlayPosted;
    }
    if (M::s_tutorialTimer > 0) M::s_tutorialTimer -= G::s_frameTime;
    // The first box waits TUTORIAL_FIRST_MS and the second kOverlayTimerMs after it. The timer is
    // not set again after that, so the third opens at the first tutorial update after the second.
    // Text ids run from 0x106A to 0x106C.
    if (M::s_tutorialTimer <= 0 && M::s_tutorialStep < kTutorialBoxes) {
        G::openMessageBox(kTutorialText + M::s_tutorialStep, 0);
        if (++M::s_tutorialStep == 1) M::s_tutorialTimer = kOverlayTimerMs;
    }
    TNLibPlayer* o = M::s_minigameOverlay;
    // Starts the overlay once, while it has no animation; paint keeps it at the needle's tip
    // during the tutorial.
    if (M::s_tutorialStep == 1 && o != nullptr && o->anim == -1) o->setAnim(M::OVERLAY_ANIM, -1);
    P::updatePlay(msg, slot, true);
}

// ---- update ---------------------------------------------------------------------------------

void update(int32_t msg, int32_t slot) {
    if (M::followScreenAbove(msg, slot)) return;
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    switch (sw(slot, Screen::subState)) {
        case SubState::INTRO:
            if (G::isKeyReleased(Key::FIRE) || G::isTapReleased()) M::postSubState(slot, SubState::START);
            // Clears the tap that ended the intro, so the next sub-state does not act on it as
            // well.
            G::clearPointerRelease();
            return;
        case SubState::START:
            if (M::updateStartAnimation(slot, G::s_screenWidth / 2, G::s_screenHeight / 2,
                                        M::word(kLevelWord) != 0 ? SubState::PLAY : SubState::TUTORIAL)) {
                M::place(M::s_minigameCharacter, kCharacterX, kCharacterY);
                // When the tutorial comes first, the overlay keeps its UI bank and is changed at
                // the tutorial's end instead.
                if (M::word(kLevelWord) != 0) overlayForPlay();
            }
            return;
        case SubState::TUTORIAL: tutorial(msg, slot); break;
        case SubState::PLAY: P::updatePlay(msg, slot, false); break;
        case SubState::RESULTS: M::updateResultsPage(slot); return;
        default: return;
    }
    // Reached from the tutorial and play; the other sub-states have returned above, so no pause is
    // asked for there.
    M::pauseRequested(slot);
}

// ---- paint ---------------------------------------------------------------------------------

void addZones() {
    ObjectArray* zones = G::s_touchZonesB;
    int32_t n = G::clearTouchZones(zones, G::s_zoneCountB);
    // The order matters: zoneDown(0) is read as left and zoneDown(1) as right. The area from 5 to
    // 155 across and 165 to 315 down is centred on the button drawn at 80, 240, and pushInput
    // tests the same rectangles.
    n = G::addTouchZone(zones, n, kZoneKind, 5, kButtonAreaY, kButtonArea, kButtonArea, Key::LEFT);
    n = G::addTouchZone(zones, n, kZoneKind, rightButtonX() - kButtonArea / 2, kButtonAreaY, kButtonArea,
                        kButtonArea, Key::RIGHT);
    G::s_zoneCountB = n;
    G::s_zonesDirtyB = false;
}

void paint(int32_t msg, int32_t slot) {
    int32_t& repaint = sw(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    // update asks for the repaint and the end of this method clears it, so a second paint without
    // an update between draws nothing.
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    const int32_t w = G::s_screenWidth;
    const int32_t sub = sw(slot, Screen::subState);
    int32_t top = kSkyTop, bottom = kSkyBottom;
    if (G::s_skyColorsHook != nullptr) G::s_skyColorsHook(top, bottom);
    G::fillGradient(0, 0, w, kSkyHeight, top, bottom);
    ASprite* gauge = G::spriteAt(P::GAUGE_SLOT);
    if (gauge != nullptr) gauge->paintFrame(g, kRiverFrame, 0, kSkyHeight, 0, 0, 0);
    M::draw(M::s_minigameMainPlayer);
    const bool window = windowOpen();
    if (window) M::draw(M::s_flyingIconPlayer);
    // Drawn after the river, pan and sparkle but before the gauge and buttons, which therefore
    // stay untinted.
    M::paintTimeOfDayTint();
    if (gauge != nullptr) {
        gauge->paintFrame(g, kDialFrame, w / 2, kGaugeY, 0, 0, 0);
        gauge->paintFrame(g, zoneDown(0) ? kButtonDownFrame : kButtonUpFrame, kLeftButtonX, kButtonY, 0, 0, 0);
        gauge->paintFrame(g, zoneDown(1) ? kButtonDownFrame : kButtonUpFrame, rightButtonX(), kButtonY, 0, 0, 0);
        gauge->paintFrame(g, kLeftArrowFrame, kLeftButtonX, kButtonY, 0, 0, 0);
        gauge->paintFrame(g, kRightArrowFrame, rightButtonX(), kButtonY, 0, 0, 0);
    }
    if (G::s_zonesDirtyB && G::isInputFor(msg)) addZones();
    int32_t tx, ty;
    P::needleTip(whole(P::s_panAngle) * signOf(P::s_panAngle), tx, ty);
    // Alternates every 100 ms of the frame clock for as long as the flash time lasts.
    const bool flash = P::s_panFlashTime > 0 && G::s_frameClock % 200 < 100;
    if (gauge != nullptr) gauge->paintFrame(g, flash ? kNeedleFlashFrame : kNeedleFrame, tx, ty, 0, 0, 0);
    TNLibPlayer* o = M::s_minigameOverlay;
    TNLibPlayer* c = M::s_minigameCharacter;
    if (o != nullptr && o->anim != -1) {
        if (sub == SubState::TUTORIAL) {
            M::place(o, tx, ty);
        } else if (c == nullptr || c->anim != kCheer || M::hasEnded(c) || M::hasEnded(o)) {
            M::hide(o);
        }
        M::draw(o);
    }
    if (window) {
        if (gauge != nullptr) gauge->paintFrame(g, kNuggetFrame, tx, ty, 0, 0, 0);
        M::place(M::s_resultPlayer, tx, ty);
    }
    M::paintPage(slot, true);
    if (sub != SubState::INTRO && sub != SubState::RESULTS) {
        // The nugget's flash takes the character's place while the window is open.
        if (window) {
            M::draw(M::s_resultPlayer);
        } else if (c != nullptr && c->anim != -1) {
            if (M::hasEnded(c)) M::hide(c);
            else M::draw(c);
        }
    }
    M::paintSoftKeys(msg);
    repaint = 0;
}

void destroy() {
    M::destroy();
    // Without this table drift and phases read 0, so no old rates can reach a later game.
    G::s_panningTable = nullptr;
    G::s_skyColorTable = nullptr;
}

}  // namespace

void Panning::needleTip(int32_t degrees, int32_t& x, int32_t& y) {
    // Zero degrees points straight up and positive angles lean right. The cosine is scaled by 256,
    // so 0 gives the screen's middle at y 288 (390 - 102), and 90 gives 102 pixels to the right at
    // y 390.
    const int32_t q = degrees * G::s_angleUnits / 360;
    x = G::s_screenWidth / 2 + ((kNeedleLength * G::cos(G::s_angle90 - q)) >> 8);
    y = kGaugeY - ((kNeedleLength * G::cos(q)) >> 8);
}

void Panning::updatePlay(int32_t msg, int32_t slot, bool tutorial) {
    M::showPauseKey();
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    // Once play has ended, this countdown is all that runs. When it is used up, the level and the
    // seconds are settled before the results page is posted.
    if (M::s_minigameEndDelay > 0) {
        M::s_minigameEndDelay -= G::s_frameTime;
        if (M::s_minigameEndDelay < 1) {
            M::raiseLevel(kLevelWord, LEVEL_CAP);
            M::countSecondsUsed();
            M::postSubState(slot, SubState::RESULTS);
        }
        return;
    }
    if (s_panFlashTime > 0) s_panFlashTime -= G::s_frameTime;
    // Events come before the push and the movement, so a grab is judged by the old angle. The
    // steep and spill tests below need the new one.
    nuggetEvents(tutorial);
    pushInput(tutorial);
    speedAndDrift(tutorial);

    if (whole(s_panAngle) < kSteepDegrees) s_panSteepTime = 0;
    else s_panSteepTime += G::s_frameTime;
    // Leaves an open window alone, but cuts short a hidden wait. The nugget shows from the next
    // update, once the timer has dropped below WINDOW_MS.
    if ((s_panEventTimer <= 0 || s_panEventTimer > WINDOW_MS) && s_panSteepTime > kSteepMs) {
        s_panEventTimer = WINDOW_MS;
        s_panSteepTime = 0;
    }

    M::s_minigameScore = M::tally(kNuggetTally);
    M::setWord(GS::MINIGAME_RESULT, M::s_minigameScore >= M::s_minigameTarget ? M::REACHED : M::FAILED);

    TNLibPlayer* pan = M::s_minigameMainPlayer;
    const bool grabbing = playing(pan, kPanGrab);
    bool spilled = false;
    const int32_t degrees = whole(s_panAngle);
    if (degrees >= SPILL_DEGREES) {
        // The tutorial cannot be lost: the angle is held at 90 degrees, 23040 in 8.8, on the side
        // it leans to.
        if (tutorial) s_panAngle = signOf(s_panAngle) * SPILL_DEGREES * 256;
        else spilled = true;
    } else if (!grabbing) {
        const bool left = s_panAngle < 0;
        loop(pan, degrees < kLeanDegrees     ? kPanLevel
                  : degrees < kSteeperDegrees ? (left ? kPanLeft : kPanRight)
                                              : (left ? kPanLeft + 1 : kPanRight + 1));
    }
    // Waits for a running grab animation; a spill does not.
    const bool timeUp = !grabbing && M::s_minigameTimed && M::s_minigameTimeLeft <= 0;
    // If both happen in the same update, it counts as a spill.
    if (spilled || (timeUp && !tutorial)) endOfPlay(!spilled);
    if (!tutorial) {
        // Counted after the end test, so the last update's time is judged in the next one.
        s_panElapsed += G::s_frameTime;
        M::s_minigameTimeLeft -= G::s_frameTime;
    }
    G::checkCheatCodes(msg);
}

void Panning::handlePanningScreen(int32_t msg) {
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
