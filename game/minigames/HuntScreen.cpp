// The hunting screen (see Hunt.h): create, the tutorial, the play update
// (input, aiming, shooting, the hunter's actions, spawning, the end of
// play), the shot, drawing and destroy.
#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Hunt.h"
#include "game/minigames/Minigame.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"

namespace {

using G = cGame;
using M = Minigame;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SubState = Minigame::SubState;
using St = Hunt::State;
using Act = Hunt::Action;
using Aim = Hunt::Aim;
using T = Hunt::Tally;
HuntStatics& S = Hunt_statics;

constexpr int32_t W = Hunt::W, H = Hunt::H;
constexpr int32_t kLevelWord = GS::MINIGAME_LEVEL + Minigame::HUNTING_ID;
constexpr int32_t kMusic = 2;
constexpr int32_t kShotSound = 18;
// Indexed by s_tutorialStep before it is raised, so the tutorial has as many steps as there are
// boxes here.
constexpr int32_t kTutorialBoxes[3] = {0x105F, 0x1060, 0x1061};
constexpr int32_t kTutorialAnimalX = W / 2 - 160;
constexpr int32_t kTutorialAnimalY = H / 2 - 100;
// How long a shot is still accepted after the animal has slipped from under the crosshair. Without
// it a key pressed slightly late would send the hunter walking.
constexpr int32_t kAimLostMs = 337;
constexpr int32_t kHurtMs = 2000;
constexpr int32_t kCrosshairStep = 18;
// 12 on both axes is about 17 pixels along the diagonal, close to the 18 of a straight move.
constexpr int32_t kCrosshairDiagonal = 12;
constexpr int32_t kWalkSpeed = 12;
// huntCountKill() has the same limit as a plain 5; keep the two equal.
constexpr int32_t kSurvivalHurts = 5;

// Animations of sprite slot 11.
constexpr int32_t kDestination = 5;
constexpr int32_t kHiddenAnim = 6;
constexpr int32_t kHitEffect = 7;
constexpr int32_t kMissEffect = 8;
constexpr int32_t kCarcassAnim = 10;
// Frames of sprite slot 11.
constexpr int32_t kLowCoverFrame = 0;
constexpr int32_t kCoverBaseFrame = 9;
constexpr int32_t kTallCoverFrame = 12;
constexpr int32_t kPatchFrame = 15;
// Animations of the hunter (slot 13).
constexpr int32_t kWalkAway = 5;
constexpr int32_t kWalkToward = 6;
// The shot animations run from 7 to 11, one for each pose from 0 to 4, so a pose plus this value
// is its shot.
constexpr int32_t kShootFirst = 7;
constexpr int32_t kHurtAnim = 12;
constexpr int32_t kWonAnim = 13;
constexpr int32_t kLostAnim = 15;
// The tutorial's pointer over the crosshair, of the interface sprite.
constexpr int32_t kPointerAnim = 146;
// Five poses serve eight sectors: sectors 5 to 7 reuse poses 3 to 1 mirrored, so sector 6 is pose
// 2 turned to the left.
constexpr int32_t kPoseOfSector[8] = {0, 1, 2, 3, 4, 3, 2, 1};

int64_t now() { return G::now(); }


void put(TNLibPlayer* p, int32_t x, int32_t y) {
    if (p == nullptr) return;
    p->x = x;
    p->y = y;
}

void mirror(TNLibPlayer* p, bool on) {
    if (p != nullptr) p->flags = on ? 1 : 0;
}

// Size of the first frame of an animation of sprite slot 11; false without one.
bool crosshairSize(int32_t anim, int32_t& w, int32_t& h) {
    // On failure w and h are left as they were, so the crosshair keeps its previous size.
    ASprite* s = G::spriteAt(Hunt::FIELD_SLOT);
    if (s == nullptr || s->getAFrames(anim) < 1) return false;
    const int32_t f = s->getAnimFrame(anim, 0);
    w = s->getFrameWidth(f);
    h = s->getFrameHeight(f);
    return true;
}

bool fireReleased() { return G::isKeyReleased(Key::FIRE); }

// ---- the end of play -------------------------------------------------------------------

void end(int32_t result, int32_t characterAnim, int32_t action, bool cheer) {
    DebugPrintf("cGame.huntUpdate: the hunt at level %d ends with result %d", int(M::s_minigameLevel), int(result));
    M::setWord(GS::MINIGAME_RESULT, result);
    if (TNLibPlayer* c = M::s_minigameCharacter) {
        put(c, W / 2, H / 2);
        Hunt::loopAnim(c, characterAnim);
    }
    S.s_huntAction = action;
    M::s_minigameEndDelay = Hunt::END_DELAY;
    G::playSound(G::SOUND_CHANNEL_MUSIC, cheer ? M::SUCCESS_MUSIC : M::FAILURE_MUSIC, false);
}

// ---- the hunter's actions ---------------------------------------------------------------

void walkAnimation(const HuntRect& target) {
    TNLibPlayer* p = S.s_huntHunterPlayer;
    // The hunter has one walk animation up the screen and one down it; sideways movement is shown
    // by mirroring.
    Hunt::loopAnim(p, S.s_huntHunter.y < target.y ? kWalkToward : kWalkAway);
    mirror(p, target.x < S.s_huntHunter.x);
}

void hunterAction() {
    TNLibPlayer* p = S.s_huntHunterPlayer;
    const int32_t sector = S.s_huntAimSector;
    S.s_huntHunterSpeed = kWalkSpeed;
    switch (S.s_huntAction) {
        case Act::READY:
            // Lets a shot animation run to its end before the aiming pose returns. The poses, the
            // walk and the hurt animation are replaced at once.
            if (p != nullptr && (p->anim < kShootFirst || p->anim == kHurtAnim ||
                                 (p->anim <= kShootFirst + 4 && M::hasEnded(p)))) {
                Hunt::loopAnim(p, kPoseOfSector[sector]);
                mirror(p, sector >= 5);
            }
            break;
        case Act::WALK:
            Hunt::loopAnim(S.s_huntDestPlayer, kDestination);
            if (S.s_huntDestPlayer != nullptr) S.s_huntDestPlayer->update(G::s_frameTime);
            if (Hunt::huntMoveToward(-1, S.s_huntWalkTarget, S.s_huntHunterSpeed, true)) S.s_huntAction = Act::READY;
            else walkAnimation(S.s_huntWalkTarget);
            break;
        case Act::SHOOT:
            // The shot is decided in the same update in which aim() asked for it, while aim state,
            // range band and aimed animal still belong together. The action goes back to READY at
            // once; the animation plays on by itself.
            Hunt::huntResolveShot();
            M::restart(p, kPoseOfSector[sector] + kShootFirst, 1);
            G::playSound(G::SOUND_CHANNEL_MUSIC, kShotSound, false);
            mirror(p, sector >= 5);
            S.s_huntAction = Act::READY;
            break;
        case Act::FETCH: {
            const int32_t i = S.s_huntFetchedAnimal;
            // The body may have gone since the fetch was ordered, for the walk takes several
            // updates.
            if (i < 0 || i >= Hunt::ANIMALS || Hunt::stateOf(i) != St::KILLED) {
                S.s_huntAction = Act::READY;  // gone meanwhile
                break;
            }
            const HuntRect& body = S.s_huntAnimalRect[i];
            if (Hunt::huntMoveToward(-1, body, S.s_huntHunterSpeed, true)) {
                // Hands the body over to collected(), which flies it to the bag. The speed of 60
                // is its first step, before scaling.
                S.s_huntAnimalTimes[i][Hunt::Time::SETTLED] = 0;
                Hunt::word(i, Hunt::Word::SPEED) = 60;
                Hunt::word(i, Hunt::Word::STATE) = St::COLLECTED;
                S.s_huntAction = Act::READY;
            } else {
                walkAnimation(body);
            }
            break;
        }
        case Act::HURT:
            Hunt::loopAnim(p, kHurtAnim);
            if (M::s_minigameLevel == 6) {
                // huntSetKnockBack() leaves a target of the hunter's own size, and
                // huntMoveToward() counts overlap as arrival. Shrinking it to one pixel makes him
                // travel the distance.
                S.s_huntWalkTarget.w = S.s_huntWalkTarget.h = 1;
                const bool there = Hunt::huntMoveToward(-1, S.s_huntWalkTarget, kWalkSpeed, false) != 0;
                // On level 6 both must hold: the push is finished and the hurt time is over.
                // Elsewhere the time alone decides.
                if (there && now() - S.s_huntHurtTime > kHurtMs) {
                    S.s_huntHurt = false;
                    S.s_huntAction = Act::READY;
                }
            } else if (now() - S.s_huntHurtTime > kHurtMs) {
                S.s_huntHurt = false;
                S.s_huntAction = Act::READY;
            }
            break;
        case Act::WON:
        case Act::LOST: {
            const int32_t anim = S.s_huntAction == Act::WON ? kWonAnim : kLostAnim;
            if (p != nullptr && p->anim != anim) M::restart(p, anim, 1);
            else if (M::hasEnded(p)) M::s_minigameEndDelay = 1;
            break;
        }
        default: break;
    }
}

// ---- input and aiming --------------------------------------------------------------------

void moveCrosshair() {
    HuntRect& c = S.s_huntCrosshair;
    // A press puts the crosshair under the finger and skips the keys and the aim assist for this
    // update.
    if (G::s_pointerPressed) {
        c.x = G::s_pointerX;
        c.y = G::s_pointerY;
        G::clearPointerRelease();
        return;
    }
    auto held = [](int32_t k) { return G::isKeyHeld(k); };
    const bool up = held(Key::UP), down = held(Key::DOWN), left = held(Key::LEFT), right = held(Key::RIGHT);
    const int32_t d = kCrosshairDiagonal, s = kCrosshairStep;
    // The first match wins, so diagonals stand before the straight directions; with up and left
    // both held, the plain up case must not be reached.
    if (held(Key::NUM1) || (up && left)) c.x -= d, c.y -= d;
    else if (held(Key::NUM3) || (up && right)) c.x += d, c.y -= d;
    else if (held(Key::NUM7) || (down && left)) c.x -= d, c.y += d;
    else if (held(Key::NUM9) || (down && right)) c.x += d, c.y += d;
    else if (up) c.y -= s;
    else if (down) c.y += s;
    else if (left) c.x -= s;
    else if (right) c.x += s;
    else if (S.s_huntAssistAnimal >= 0) Hunt::huntPullCrosshair(S.s_huntAssistAnimal);
    if (S.s_pressedKey > 0) S.s_huntDrawListDirty = true;
}

// Closes all commands to the hunter while he is hurt and once the end of play has begun.
bool canAct() { return S.s_huntAction != Act::HURT && M::s_minigameEndDelay < 1; }

void aim() {
    const bool release = fireReleased() || G::s_pointerReleased;
    const int32_t band = S.s_huntRangeBand;
    int32_t anim = 0;
    switch (S.s_huntAimState) {
        case Aim::NONE:
            // With nothing under the crosshair a release means walk there. This needs play, so the
            // tutorial's hunter stays where he is.
            if (canAct() && release && Hunt::inPlay()) {
                S.s_huntAction = Act::WALK;
                HuntRect t = Hunt::placeWithoutOverlap(S.s_huntHunter, S.s_huntCrosshair.x, S.s_huntCrosshair.y);
                // placeWithoutOverlap() can move the goal down the screen; this keeps the hunter's
                // foot box above the lower edge.
                if (t.y > H - S.s_huntHunter.h) t.y = H - S.s_huntHunter.h - 2;
                S.s_huntWalkTarget = t;
                put(S.s_huntDestPlayer, t.x, t.y);
            }
            break;
        case Aim::LIVE:
            // A tall cover in between shows the hidden mark and skips the shot, so a release does
            // nothing here.
            if (!Hunt::huntHasLineOfSight(S.s_huntHunter, S.s_huntCrosshair)) {
                anim = kHiddenAnim;
                break;
            }
            // Aiming at the animal for the first time is what the tutorial's second step waits
            // for; tutorial() counts the timer down.
            if (M::s_tutorialStep == 1 && M::s_tutorialTimer <= 0) M::s_tutorialTimer = 250;
            // In the tutorial shots are accepted from step 2 on, after the box about them has been
            // opened. In play the step does not matter.
            if (release && !(M::s_tutorialStep < 2 && !Hunt::inPlay()) && canAct() && S.s_huntShotCooldown == 0) {
                S.s_huntAction = Act::SHOOT;
                S.s_huntShotCooldown = Hunt::COOLDOWN;
            }
            anim = band;
            break;
        case Aim::LOST:
            // Once the grace time is over the state falls to NONE, and from the next update a
            // release means walking again. A shot fired before that is a miss in
            // huntResolveShot().
            if (now() - S.s_huntAimLostTime > kAimLostMs) {
                S.s_huntAimState = Aim::NONE;
                S.s_huntAimLostTime = now();
            }
            if ((fireReleased() || G::s_pointerPressed) && canAct() && S.s_huntShotCooldown == 0) {
                S.s_huntAction = Act::SHOOT;
                S.s_huntShotCooldown = Hunt::COOLDOWN;
            }
            anim = band;
            break;
        case Aim::CARCASS:
            // Fetching waits while the tutorial is at step 2, so the body stays until the last box
            // has been shown.
            if ((fireReleased() || G::s_pointerPressed) && M::s_tutorialStep != 2 && canAct()) {
                const HuntRect& b = S.s_huntAnimalRect[S.s_huntAimedAnimal];
                S.s_huntWalkTarget.x = b.x;
                S.s_huntWalkTarget.y = b.y;
                S.s_huntAction = Act::FETCH;
                S.s_huntFetchedAnimal = S.s_huntAimedAnimal;
            }
            anim = kCarcassAnim;
            break;
        default: break;
    }
    S.s_huntCrosshairAnim = anim;
    TNLibPlayer* p = S.s_huntCrosshairPlayer;
    if (p != nullptr && (p->anim != anim || M::hasEnded(p))) M::restart(p, anim, 1);
    // The box takes the size of the animation shown, and huntPickAnimal() tests with that box on
    // the next update. The body mark leaves the size alone.
    if (anim != kCarcassAnim) crosshairSize(anim, S.s_huntCrosshair.w, S.s_huntCrosshair.h);
    for (TNLibPlayer* q : {p, M::s_minigameOverlay}) {
        put(q, S.s_huntCrosshair.x, S.s_huntCrosshair.y);
        if (q != nullptr) q->update(G::s_frameTime);
    }
}

void spawn() {
    if (!Hunt::inPlay() || !(M::s_minigameTimeLeft > 0 || !M::s_minigameTimed) || M::s_minigameEndDelay >= 1) return;
    // Counts updates, not time. huntInit() starts the count at 75, so the first update of play
    // already brings an animal.
    if (++S.s_huntSpawnTicks <= S.s_huntSpawnInterval) return;
    S.s_huntSpawnTicks = 0;
    for (int32_t i = 0; i < Hunt::ANIMALS; ++i) {
        if (Hunt::stateOf(i) != St::FREE) continue;
        Hunt::huntResetAnimal(i);
        Hunt::huntSpawnAnimal(i);
        // Level 5 speeds up with each arrival, from 75 over 73 and 71 to 69, where the test stops
        // it.
        if (M::s_minigameLevel == 5 && S.s_huntSpawnInterval > 70) S.s_huntSpawnInterval -= 2;
        return;
    }
}

}  // namespace

// Both tests read the copy that update() takes from the screen word, so it must be stored before
// huntUpdate() runs. During INTRO and START both are false.
bool Hunt::inTutorial() { return S.s_huntSubState == SubState::TUTORIAL; }
bool Hunt::inPlay() { return S.s_huntSubState == SubState::PLAY; }

// Builds the whole hunt for the level chosen beforehand. The order matters: players exist before
// the slots are reset, beginLevel() comes before the level is read, and covers are placed before
// the hunter looks for a free spot.
void Hunt::huntInit() {
    if (ASprite* hunter = G::spriteAt(HUNTER_SLOT)) hunter->setModuleMap(M::word(GS::CHARACTER));
    const int32_t levelWord = M::word(kLevelWord);
    // The three start choices give 75, 100 and 125 percent, which step() applies to the animals.
    // Level 6 runs at 100 whatever the choice.
    for (int32_t c = 0; c < 3; ++c) S.s_huntSpeedPercent[c] = levelWord == 6 ? 100 : 75 + 25 * c;
    S.s_huntAnimalPlayers = newObjectArray(ANIMALS);
    for (int32_t i = 0; i < ANIMALS && S.s_huntAnimalPlayers != nullptr; ++i)
        S.s_huntAnimalPlayers->data()[i] = M::newPlayer(ANIMAL_SLOT, 1, 1);
    S.s_huntHunterPlayer = M::newPlayer(HUNTER_SLOT, 1, 1);
    S.s_huntCrosshairPlayer = M::newPlayer(FIELD_SLOT, 1, 1);
    S.s_huntEffectPlayer = M::newPlayer(FIELD_SLOT, 1, 1);
    S.s_huntDestPlayer = M::newPlayer(FIELD_SLOT, 1, 1);
    M::s_minigameOverlay = M::newPlayer(G::SPRITE_UI, 0, 0);
    M::newCharacter();
    put(M::s_minigameCharacter, W / 2, H / 2);
    M::s_resultPlayer = M::newPlayer(FIELD_SLOT, 0, 0);
    if (M::s_resultPlayer != nullptr) M::s_resultPlayer->setAnim(22, -1);
    M::applyTimeOfDay();
    S.s_huntSpawnInterval = 75;
    S.s_huntSpawnTicks = 75;
    M::s_tutorialStep = 0;
    M::s_tutorialTimer = 0;
    for (int32_t i = 0; i < ANIMALS; ++i) {
        std::fill(std::begin(S.s_huntAnimalState[i]), std::end(S.s_huntAnimalState[i]), 0);
        S.s_huntAnimalRect[i] = S.s_huntAnimalFootRect[i] = S.s_huntAnimalAimRect[i] = HuntRect{};
        S.s_huntAnimalFacing[i] = S.s_huntAnimalHeading[i] = 0;
        huntResetAnimal(i);
    }
    M::s_minigameMode = M::Mode::HUNTING;
    // The level, target, tallies, HUD flags, end delay and time limit.
    M::beginLevel(M::HUNTING_ID);
    S.s_huntShotFired = false;
    const int32_t level = M::s_minigameLevel;
    // The ground decides the kinds through kindForGround(): kind 2 up to level 2 and on level 5, a
    // mix of 4 and 2 on levels 3 and 4, kind 4 on level 6.
    S.s_huntGround = level <= 2 ? 0 : level <= 4 ? 2 : level == 5 ? 3 : 6;
    if (level == 0) {
        huntActivateAnimal(2, 0);
        // The tutorial's animal skips its entrance and rests in view from the start; resting()
        // holds it there while play has not begun.
        word(0, Word::STATE) = State::RESTING;
        huntPlaceAnimal(0, kTutorialAnimalX, kTutorialAnimalY);
    } else if (level == 6) {
        S.s_huntSpawnInterval = 70;
    }
    // huntPlaceCovers() passes over covers that already have a state, so the old ones must be
    // cleared first.
    for (int32_t& c : S.s_huntCoverState) c = NO_COVER;
    for (HuntRect& c : S.s_huntCoverRect) c = HuntRect{};
    for (HuntRect& p : S.s_huntPatches) p = HuntRect{};
    // A provisional place in the middle, which the covers avoid. The final place is drawn after
    // them.
    S.s_huntHunter = {W / 2, H / 2, 52, 10, 0, 0};
    huntPlaceCovers();
    // Stops at the first free place; if no draw is free, the last one stands.
    for (int32_t n = 0; n < 10000; ++n) {
        S.s_huntHunter.x = level == 0 ? G::getRandom(360, 440) : G::getRandom(260, 380);
        S.s_huntHunter.y = level == 0 ? G::getRandom(280, 360) : G::getRandom(180, 300);
        if (!huntIsBlocked(S.s_huntHunter)) break;
    }
    S.s_huntHunterSpeed = kWalkSpeed;
    S.s_huntAimedAnimal = -1;
    S.s_huntAssistAnimal = -2;
    S.s_huntFetchedAnimal = -1;
    S.s_huntAction = Action::READY;
    S.s_huntHurt = false;
    S.s_huntShotCooldown = 0;
    S.s_huntWalkTarget = {0, 0, 1, 1, 0, 0};
    int32_t w = 0, h = 0;
    crosshairSize(0, w, h);
    S.s_huntCrosshair = {(W - w) >> 1, (H - h) >> 1, w, h, 0, 0};
    S.s_huntAimState = Aim::NONE;
    S.s_huntAimLostTime = 0;
    S.s_huntCrosshairAnim = 0;
    S.s_huntBagRect = {20, 2, 20, 30, 0, 0};
    S.s_huntRangeBand = 0;
    S.s_huntAimSector = 2;
    // The list holds pairs of kind and index: ten animals, three covers and the hunter. Sorting
    // moves the pairs but keeps the set, so it is filled just once.
    for (int32_t e = 0; e < 10; ++e) S.s_huntDrawList[e][0] = 1, S.s_huntDrawList[e][1] = e;
    for (int32_t e = 0; e < 3; ++e) S.s_huntDrawList[10 + e][0] = 2, S.s_huntDrawList[10 + e][1] = e;
    S.s_huntDrawList[13][0] = 3;
    S.s_huntDrawList[13][1] = 0;
    S.s_huntDrawListDirty = true;
    put(S.s_huntHunterPlayer, S.s_huntHunter.x, S.s_huntHunter.y);
    Hunt::loopAnim(S.s_huntHunterPlayer, 2);
}

void Hunt::huntResolveShot() {
    const int32_t a = S.s_huntAimedAnimal;
    if (M::s_minigameLevel == 6) S.s_huntShotFired = true;
    M::addTally(T::SHOTS, 1);
    if (inPlay()) {
        for (int32_t i = 0; i < ANIMALS; ++i) {
            // A shot scares the other animals that walk or rest. On level 6 they are not sent away
            // but speed up on their way.
            if (i == a || (stateOf(i) != State::WALKING && stateOf(i) != State::RESTING)) continue;
            if (M::s_minigameLevel == 6) word(i, Word::SPEED) = 8;
            else word(i, Word::STATE) = State::FLEEING;
        }
    }
    TNLibPlayer* effect = S.s_huntEffectPlayer;
    // With no animal under the crosshair the shot counts in the tally and leaves a miss mark, but
    // nothing can be hit.
    if (S.s_huntAimState == Aim::NONE || S.s_huntAimState == Aim::LOST) {
        M::restart(effect, kMissEffect, 1);
        put(effect, S.s_huntCrosshair.x, S.s_huntCrosshair.y);
        return;
    }
    if (S.s_huntAimState != Aim::LIVE || a < 0 || a >= ANIMALS) return;
    const HuntRect& b = S.s_huntAnimalRect[a];
    const int32_t kind = word(a, Word::KIND);
    // Bands 0 to 3 give chances of 70, 80, 90 and 100. In the tutorial 101 lies above the highest
    // draw, so that shot hits.
    const int32_t chance = inTutorial() ? 101 : (S.s_huntRangeBand + 7) * 10;
    if (G::getRandom(0, 100) >= chance) {
        HuntRect square{0, 0, 80, 80, 0, 0};
        int32_t n = 0;
        // Looks for a spot near the body whose 80 pixel square does not touch it, so that the miss
        // mark is not drawn on the animal.
        do {
            square.x = G::getRandom(b.x - 40, b.x + b.w + 40);
            square.y = G::getRandom(b.y - 40, b.y + b.h + 40);
        } while (rectsOverlap(square, b) && ++n < 10000);
        M::restart(effect, kMissEffect, 1);
        put(effect, square.x, square.y);
        // A missed kind 4 turns on the hunter, with its watching time starting now, while the
        // other kinds flee.
        word(a, Word::STATE) = kind == 4 ? State::ALERT : State::FLEEING;
        if (kind == 4) S.s_huntAnimalTimes[a][Time::ALERTED] = now();
        return;
    }
    M::addTally(T::HITS, 1);
    // Kinds 1 and 2 go straight to 2, so one hit kills them. The others take two, and after the
    // first they are wounded, which halves the speed of their flight or charge.
    S.s_huntAnimalHits[a] = kind == 1 || kind == 2 ? 2 : S.s_huntAnimalHits[a] + 1;
    if (S.s_huntAnimalHits[a] == 1) {
        word(a, Word::STATE) = kind == 4 ? State::ALERT : State::FLEEING;
    } else {
        // Away from level 5 each kill makes the next arrivals rarer by 5 updates.
        if (M::s_minigameLevel != 5) S.s_huntSpawnInterval += 5;
        // Maps the kind to its place in the tally; -1 marks kinds that are not counted.
        static constexpr int32_t kKillTally[8] = {-1, 3, T::SMALL_KILLS, 4, T::BIG_KILLS, 6, -1, -1};
        if (kind >= 1 && kind <= 7 && kKillTally[kind] >= 0) M::addTally(kKillTally[kind], 1);
        word(a, Word::STATE) = State::KILLED;
        M::addTally(T::MEAT_KILLED, word(a, Word::MEAT));
    }
    const int32_t dy = G::getRandom(0, b.h);
    const int32_t dx = G::getRandom(0, b.w);
    M::restart(effect, kHitEffect, 1);
    put(effect, b.x + dx, b.y + dy);
}

void Hunt::huntCheckEnd() {
    const int32_t level = M::s_minigameLevel;
    if (level == 5 && M::tally(T::HURTS) >= kSurvivalHurts) {
        end(M::FAILED, M::FAILURE_ANIM, Act::LOST, false);
        return;
    }
    // Survival is won by lasting out the time, never by a score.
    if (level != 6 && level != 5 && M::s_minigameScore >= M::s_minigameTarget && M::s_minigameEndDelay < 1) {
        end(M::PERFECT, M::SUCCESS_ANIM, Act::WON, true);
        return;
    }
    if (!M::s_minigameTimed || M::s_minigameTimeLeft > 0 || M::s_minigameEndDelay >= 1) return;
    const int32_t score = M::s_minigameScore, target = M::s_minigameTarget;
    if (level == 6) {
        // Level 6 has no target: one animal is enough to pass and four give the best result.
        if (score == 0) end(M::FAILED, M::FAILURE_ANIM, Act::LOST, false);
        else end(score >= 4 ? M::PERFECT : M::REACHED, M::SUCCESS_ANIM, Act::WON, true);
    } else if (level == 5) {
        if (M::tally(T::HURTS) < kSurvivalHurts) end(M::PERFECT, M::SUCCESS_ANIM, Act::WON, true);
        else end(M::FAILED, M::FAILURE_ANIM, Act::LOST, false);
    } else if (score >= target) {
        end(M::PERFECT, M::SUCCESS_ANIM, Act::WON, true);
    } else if (score > target >> 1) {
        end(M::REACHED, M::FAILURE_ANIM, Act::WON, false);
    } else {
        end(M::FAILED, M::FAILURE_ANIM, Act::LOST, false);
    }
}

// One update of the hunt. The order carries the data: the crosshair moves, then picks its animal,
// which sets the aim state; aim() turns that into an action, hunterAction() carries it out, and
// the animals answer to it in the same update.
void Hunt::huntUpdate(int32_t slot) {
    S.s_pressedKey = G::getReleasedKey();
    // Uses the crosshair before it moves, so the pull in moveCrosshair() goes toward the animal it
    // was near on the last update.
    S.s_huntAssistAnimal = huntPickAnimal(S.s_huntCrosshair, 1);
    // A hurt overrides a walk, fetch or shot that was under way.
    if (S.s_huntHurt) {
        S.s_huntAction = Action::HURT;
    } else if (S.s_huntAction != Action::HURT && M::s_minigameEndDelay < 1 && (inPlay() || M::s_tutorialStep > 0)) {
        moveCrosshair();
    }
    // The crosshair stays within the screen.
    HuntRect& c = S.s_huntCrosshair;
    // Limits the box before it is used for picking, whether keys, pointer or assist moved it.
    c.x = std::max(c.x, 0);
    c.y = std::max(c.y, 0);
    if (c.y + c.h > G::s_screenHeight) c.y = G::s_screenHeight - c.h;
    if (c.x + c.w > G::s_screenWidth) c.x = G::s_screenWidth - c.w;
    S.s_huntAimedAnimal = huntPickAnimal(c, 0);
    const int32_t picked = S.s_huntAimedAnimal;
    if (picked < 0) {
        // Losing an animal passes through LOST, which keeps the shot open for a moment; aim() ends
        // that state by time. A body or empty ground goes to NONE directly.
        if (S.s_huntAimState == Aim::LIVE) {
            S.s_huntAimState = Aim::LOST;
            S.s_huntAimLostTime = now();
        } else if (S.s_huntAimState != Aim::LOST) {
            S.s_huntAimState = Aim::NONE;
        }
    } else {
        S.s_huntAimState = stateOf(picked) == State::KILLED ? Aim::CARCASS : Aim::LIVE;
    }
    const int32_t dx = c.x - S.s_huntHunter.x, dy = c.y - S.s_huntHunter.y;
    S.s_huntRangeBand = rangeBand(dx, dy);
    S.s_huntAimSector = aimSector(vectorAngle(dx, dy));
    // Counted in updates, like the spawn interval.
    if (S.s_huntShotCooldown > 0) --S.s_huntShotCooldown;
    aim();
    hunterAction();
    if (S.s_huntEffectPlayer != nullptr) S.s_huntEffectPlayer->update(G::s_frameTime);
    put(S.s_huntHunterPlayer, S.s_huntHunter.x, S.s_huntHunter.y);
    if (S.s_huntHunterPlayer != nullptr) S.s_huntHunterPlayer->update(G::s_frameTime);
    huntUpdateAnimals();
    // Also catches a delay that hunterAction() has just cut to 1, so the results follow in this
    // update.
    if (M::s_minigameEndDelay > 0 && --M::s_minigameEndDelay == 0) {
        IntArray* t = M::s_minigameTally;
        if (t != nullptr) {
            int32_t* v = t->data();
            v[T::MEAT_COLLECTED] = std::min(v[T::MEAT_COLLECTED], 100);
            // A whole percentage, rounded down: 2 hits of 3 shots give 66. No shots give 0 without
            // dividing.
            v[T::HIT_RATE] = v[T::SHOTS] == 0 ? 0 : int32_t(int64_t(v[T::HITS]) * 100 / v[T::SHOTS]);
        }
        M::raiseLevel(kLevelWord, LEVEL_CAP);
        M::postSubState(slot, SubState::RESULTS);
        // Play is over: its end is not judged again before the results page comes.
        return;
    }
    spawn();
    if (inPlay()) huntCheckEnd();
    // Taken off after the end check, so time that runs out here is judged on the next update. The
    // clock stands still once the end has begun.
    if (inPlay() && M::s_minigameEndDelay < 1) M::s_minigameTimeLeft -= G::s_frameTime;
}

// ---- drawing ------------------------------------------------------------------------------

void Hunt::huntPaintBackground() {
    ASprite* s = G::spriteAt(FIELD_SLOT);
    if (s == nullptr || G::s_graphics == nullptr) return;
    // Backgrounds come in pairs of frames, so the next one is painted over the first. Weather 2
    // takes precedence over the scenery.
    const int32_t first = M::word(GS::WEATHER) == 2 ? 44 : M::word(GS::SCENERY) == 1 ? 42 : 40;
    s->paintFrame(G::s_graphics, first, W / 2, H / 2, 0, 0, 0);
    s->paintFrame(G::s_graphics, first + 1, W / 2, H / 2, 0, 0, 0);
}

void Hunt::huntPaintCooldownBar() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    const int64_t c = S.s_huntShotCooldown;
    if (g == nullptr || c <= 0) return;
    const HuntRect& h = S.s_huntHunter;
    g->setColor(0);
    g->fillRect(h.x, h.y, 32, 4);
    g->setColor(255, 0, 0);
    // The red part grows by 2 pixels per update as the cooldown falls: nothing right after the
    // shot, and at 1 left it is (COOLDOWN - 1) * 2 wide.
    g->fillRect(h.x + 1, h.y + 1, int32_t(COOLDOWN - c) * 2, 2);
}

void Hunt::huntPaint() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    ASprite* field = G::spriteAt(FIELD_SLOT);
    // Sorting is skipped while nothing has moved; movement and spawning set the flag.
    if (S.s_huntDrawListDirty) huntSortDrawList();
    auto frameAtFoot = [&](int32_t frame, const HuntRect& r) {
        // Frames are anchored at the middle of the lower edge, the same point the animals' sprites
        // use.
        if (field != nullptr && g != nullptr) field->paintFrame(g, frame, r.x + (r.w >> 1), r.y + r.h, 0, 0, 0);
    };
    for (const HuntRect& p : S.s_huntPatches)
        if (p.w != 0) frameAtFoot(kPatchFrame, p);  // none on level 6
    // The bases of tall covers lie flat, so they are painted before the sorted list and the
    // figures walk over them.
    for (int32_t j = 0; j < COVERS; ++j)
        if (S.s_huntCoverState[j] == TALL_COVER) frameAtFoot(kCoverBaseFrame, S.s_huntCoverRect[j]);
    for (const auto& e : S.s_huntDrawList) {
        if (e[0] == 1) {
            const int32_t state = stateOf(e[1]);
            TNLibPlayer* p = animalPlayer(e[1]);
            if (state != State::FREE && state != 8 && p != nullptr && p->sprite != nullptr) p->render();
        } else if (e[0] == 2) {
            const int32_t kind = S.s_huntCoverState[e[1]];
            if (kind != NO_COVER) frameAtFoot(kind == TALL_COVER ? kTallCoverFrame : kLowCoverFrame, S.s_huntCoverRect[e[1]]);
        } else if (TNLibPlayer* p = S.s_huntHunterPlayer; p != nullptr && p->sprite != nullptr) {
            p->render();
        }
    }
    M::paintTimeOfDayTint();
    auto render = [](TNLibPlayer* p) {
        if (p != nullptr && p->sprite != nullptr && p->anim >= 0) p->render();
    };
    // Painted after the tint, as are the crosshair and the effect, so the time of day does not
    // darken them.
    if (S.s_huntAction == Action::WALK) render(S.s_huntDestPlayer);
    if (M::s_minigameEndDelay < 1) {
        render(S.s_huntCrosshairPlayer);
        render(M::s_minigameOverlay);
    }
    if (!M::hasEnded(S.s_huntEffectPlayer)) render(S.s_huntEffectPlayer);
    if (TNLibPlayer* ch = M::s_minigameCharacter; ch != nullptr && ch->anim >= 0) M::draw(ch);
    huntPaintCooldownBar();
}

// ---- the handler ---------------------------------------------------------------------------

namespace {

void tutorial(int32_t slot) {
    int32_t& step = G::screenWord(slot, Screen::step);
    // Runs once, on the first update in this substate, and starts the wait for the first message
    // box.
    if (step == 0) {
        M::s_tutorialStep = 0;
        M::s_tutorialTimer = M::TUTORIAL_FIRST_MS;
        ++step;
    }
    if (M::s_tutorialStep == 1) {
        Hunt::loopAnim(M::s_minigameOverlay, kPointerAnim);
    }
    if (M::s_tutorialTimer > 0) {
        M::s_tutorialTimer -= G::s_frameTime;
        // Each step waits for its timer. Step 0 starts by itself, step 1 when aim() finds an
        // animal in sight, step 2 when killed() sees it dead. The third box also ends the tutorial
        // and asks for play.
        if (M::s_tutorialTimer <= 0 && M::s_tutorialStep < 3) {
            G::openMessageBox(kTutorialBoxes[M::s_tutorialStep], 0);
            if (++M::s_tutorialStep == 2) M::hide(M::s_minigameOverlay);
            if (M::s_tutorialStep == 3) M::postSubState(slot, SubState::PLAY);
        }
    }
}

void update(int32_t msg, int32_t slot) {
    if (M::followScreenAbove(msg, slot)) return;
    const int32_t sub = G::screenWord(slot, Screen::subState);
    // Stored before anything else runs, since inTutorial() and inPlay() answer from it.
    S.s_huntSubState = sub;
    if ((sub == SubState::TUTORIAL || sub == SubState::PLAY) && M::pauseRequested(slot)) return;
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    switch (sub) {
        case SubState::INTRO:
            if (fireReleased() || G::isTapReleased()) M::postSubState(slot, SubState::START);
            break;
        case SubState::START:
            M::showPauseKey();
            // The field runs behind the start animation while the screen's step is still 0.
            // Neither play nor tutorial holds then, so nothing spawns and the clock stands.
            if (G::screenWord(slot, Screen::step) == 0) Hunt::huntUpdate(slot);
            M::updateStartAnimation(slot, W / 2, H / 2, M::s_minigameLevel != 0 ? SubState::PLAY : SubState::TUTORIAL);
            break;
        case SubState::TUTORIAL:
            M::showPauseKey();
            tutorial(slot);
            Hunt::huntUpdate(slot);
            G::checkCheatCodes(msg);
            break;
        case SubState::PLAY:
            Hunt::huntUpdate(slot);
            M::showPauseKey();
            G::checkCheatCodes(msg);
            break;
        case SubState::RESULTS:
            M::updateResultsPage(slot);
            break;
        default: break;
    }
    // A release is used up by the update that saw it; otherwise the next one could walk or shoot a
    // second time.
    G::clearPointerRelease();
}

void paint(int32_t msg, int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    // Paints just when an update has asked for it, and clears the request at the end, so a second
    // paint message without an update does nothing.
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    g->setColor(0);
    g->fillRect(0, 0, W, H);
    Hunt::huntPaintBackground();
    Hunt::huntPaint();
    M::paintPage(slot, true);
    M::paintSoftKeys(msg);
    repaint = 0;
}

}  // namespace

void Hunt::handleHuntingScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE:
            // The level must be chosen before huntInit(), which builds field, animals and speeds
            // from it.
            M::chooseMinigameLevel(kLevelWord);
            M::markMinigameLevelPlayed(kLevelWord);
            // Set before huntInit() so that a substate left from an earlier hunt does not answer
            // inPlay() or inTutorial() meanwhile.
            S.s_huntSubState = SubState::INTRO;
            huntInit();
            G::playSound(G::SOUND_CHANNEL_MUSIC, kMusic, true);
            M::postSubState(slot, SubState::INTRO);
            break;
        case MessageCode::ACTIVATE: M::activate(slot); break;
        case MessageCode::UPDATE: update(msg, slot); break;
        case MessageCode::PAINT: paint(msg, slot); break;
        case MessageCode::DESTROY:
            M::destroy();
            huntRelease();
            break;
        default: break;
    }
}
