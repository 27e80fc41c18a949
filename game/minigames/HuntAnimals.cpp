// The hunting field's animals (see Hunt.h): reset, spawn, the state
// machine of each slot, the movement routine shared with the hunter, the
// hunter's hurt and the counting of collected animals.
#include <algorithm>
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/minigames/Hunt.h"
#include "game/minigames/Minigame.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using G = cGame;
using M = Minigame;
using St = Hunt::State;
using Wd = Hunt::Word;
using Tm = Hunt::Time;
HuntStatics& S = Hunt_statics;

constexpr int32_t W = Hunt::W, H = Hunt::H;
// Compared with now() against the slot's APPEARED stamp, so an animal shows its appear animation
// for 3000 of that clock's units before it enters the field.
constexpr int32_t kAppearMs = 3000;
constexpr int32_t kRestMs = 3000;
constexpr int32_t kSmallAlertMs = 1000;
constexpr int32_t kWatchMs = 2000;
// Level 6 gives up placing a newcomer after this many blocked draws, far sooner than the 10000
// draws that the other levels allow.
constexpr int32_t kLevel6Tries = 21;
constexpr int32_t kDrawTries = 10000;   // a generator that repeats itself ends a draw loop here
constexpr int32_t kBagSound = 15;
constexpr int32_t kEffectsChannel = 1;

// Animations of sprite slot 12.
constexpr int32_t kAppear = 33;

int64_t now() { return G::now(); }

int32_t level() { return M::s_minigameLevel; }

// Strict on all four sides: a box that touches an edge is not inside. A box that is neither inside
// nor offScreen() straddles an edge, so the two tests are not opposites.
bool insideScreen(const HuntRect& r) { return r.x > 0 && r.y > 0 && r.x + r.w < W && r.y + r.h < H; }
bool offScreen(const HuntRect& r) { return r.x + r.w < 0 || r.y + r.h < 0 || r.x > W || r.y > H; }

// One pixel in size, because huntMoveToward() ends a walk as soon as the mover's next box overlaps
// the target; a larger target would end it earlier.
HuntRect point(int32_t x, int32_t y) { return {x, y, 1, 1, 0, 0}; }

// Scales the slot's SPEED by the percentage of the start choice, and the integer division rounds
// down: SPEED 6 at 75 percent gives 450 / 100 = 4 pixels, at 125 percent 7.
int32_t step(int32_t i) {
    const int32_t c = M::startChoice();
    return S.s_huntSpeedPercent[c] * Hunt::word(i, Wd::SPEED) / 100;
}

// The animation of a pair by the heading: a while the target lies below.
void loopPair(int32_t i, int32_t a) { Hunt::loopAnim(Hunt::animalPlayer(i), S.s_huntAnimalHeading[i] > 0 ? a : a + 1); }

// Replaces the facing that huntUpdateAnimal() took from the target of the previous update. 1 means
// the hunter is to the right of the animal or at the same x.
void faceHunter(int32_t i) { S.s_huntAnimalFacing[i] = S.s_huntAnimalRect[i].x - S.s_huntHunter.x < 1 ? 1 : -1; }

// Draws until the point is clear of living animals, covers and the hunter. After kDrawTries more
// draws the last point is returned even if it is blocked, so callers get a point but no promise
// that it is free. A living animal's own foot box counts too, which keeps its next goal away from
// where it stands.
HuntRect randomFreePoint(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    HuntRect p = point(G::getRandom(x0, x1), G::getRandom(y0, y1));
    for (int32_t n = 0; n < kDrawTries && Hunt::huntIsBlocked(p); ++n) p = point(G::getRandom(x0, x1), G::getRandom(y0, y1));
    return p;
}

// ---- by state -------------------------------------------------------------------------

void appearing(int32_t i) {
    // The box waits out of sight at the spawn place while huntUpdateAnimals() shows the sprite at
    // the screen's edge.
    HuntRect& b = S.s_huntAnimalRect[i];
    if (now() - S.s_huntAnimalTimes[i][Tm::APPEARED] <= kAppearMs) {
        Hunt::loopAnim(Hunt::animalPlayer(i), kAppear);
        return;
    }
    if (TNLibPlayer* p = Hunt::animalPlayer(i)) p->flags = 0;
    // On level 5 the animal skips walking and goes straight to ALERT, where kinds other than 4 run
    // at the hunter.
    Hunt::word(i, Wd::STATE) = level() == 5 ? St::ALERT : St::WALKING;
    // Brings the box from its spawn place to 10 pixels outside the same edge, so that it enters
    // soon. A body 62 wide that waited at x -100 goes to -72, and its right side is then at -10.
    const int32_t x = b.x < 0 ? -10 - b.w : b.x > W ? W + 10 : 0;
    // Goes through huntPlaceAnimal() because the foot and aim boxes have to move with the body.
    Hunt::huntPlaceAnimal(i, x, b.y);
}

void walking(int32_t i) {
    const int32_t kind = Hunt::word(i, Wd::KIND);
    // huntResolveShot() raises the flag and a collision with the hunter lowers it in
    // huntMoveToward(), so on level 6 kind 4 runs at 8 between those two events and walks at 4
    // otherwise.
    const bool rushing = level() == 6 && S.s_huntShotFired;
    if (kind == 4) Hunt::word(i, Wd::SPEED) = rushing ? 8 : 4;
    const int32_t arrived = Hunt::huntMoveToward(i, S.s_huntAnimalTarget[i], step(i), true);
    if (!arrived) {
        loopPair(i, kind == 4 ? (rushing ? 18 : 20) : 0);
    } else if (Hunt::word(i, Wd::RESTS) < 1) {
        Hunt::huntResetAnimal(i);
        return;
    } else {
        S.s_huntAnimalTimes[i][Tm::RESTED] = now();
        Hunt::word(i, Wd::STATE) = St::RESTING;
    }
    // Frees an animal on its last leg as soon as it is out of sight, without waiting for the flee
    // point. The test for 0 rests matters: newcomers also start off the screen, but with at least
    // one rest left.
    if (Hunt::word(i, Wd::RESTS) == 0 && offScreen(S.s_huntAnimalRect[i])) Hunt::huntResetAnimal(i);
}

void resting(int32_t i) {
    // Outside play the clock of slot 0 is started again on each update, so the tutorial's animal
    // keeps resting until the hunter shoots it or play begins.
    if (!Hunt::inPlay() && i == 0) S.s_huntAnimalTimes[i][Tm::RESTED] = now();
    if (now() - S.s_huntAnimalTimes[i][Tm::RESTED] > kRestMs) {
        const HuntRect& b = S.s_huntAnimalRect[i];
        // Uses up one rest. When the last is gone the animal heads for a corner outside the
        // screen, otherwise for another free point in the field. With RESTS 2 it walks once more,
        // rests, and then leaves.
        if (--Hunt::word(i, Wd::RESTS) < 1) S.s_huntAnimalTarget[i] = Hunt::huntFleePoint(b);
        else S.s_huntAnimalTarget[i] = randomFreePoint(0, W - b.w, 0, H - b.h);
        Hunt::word(i, Wd::STATE) = St::WALKING;
        return;
    }
    loopPair(i, Hunt::word(i, Wd::KIND) == 4 ? 22 : 2);
}

void alert(int32_t i, const HuntRect& box) {
    const int32_t kind = Hunt::word(i, Wd::KIND);
    const int64_t since = now() - S.s_huntAnimalTimes[i][Tm::ALERTED];
    // On level 5 kinds other than 4 attack at once, with no time spent watching. After reaching
    // the hunter they flee, whether or not this contact counted as a new hurt.
    if (kind != 4 && level() == 5) {
        Hunt::word(i, Wd::SPEED) = 8;
        faceHunter(i);
        S.s_huntAnimalTarget[i] = S.s_huntHunter;
        if (Hunt::huntMoveToward(i, S.s_huntAnimalTarget[i], step(i), true)) {
            // A hurt hunter is not hurt again until s_huntHurt is cleared, so two animals that
            // arrive together cost one hurt.
            if (!S.s_huntHurt) Hunt::huntHunterHit();
            Hunt::word(i, Wd::STATE) = St::FLEEING;
        }
        loopPair(i, 0);
    } else if (kind != 4) {
        loopPair(i, 2);
        // Elsewhere these kinds stand still for a second after noticing the hunter and then run
        // away.
        if (since > kSmallAlertMs) Hunt::word(i, Wd::STATE) = St::FLEEING;
    } else if (since <= kWatchMs) {
        // While kind 4 is still watching, a hunter who steps out of the box calls the alert off
        // and the animal takes up the state it had before. The box is 120 pixels wider on each
        // side here, against 80 when resting, so a hunter at the edge of notice does not make it
        // flicker.
        if (Hunt::rectsOverlap(box, S.s_huntHunter)) loopPair(i, 24);
        else Hunt::word(i, Wd::STATE) = Hunt::word(i, Wd::BEFORE_ALERT);
    } else {
        // The charge: a wounded animal comes at half the speed of an unhurt one. The target is
        // taken anew from the hunter on each update, so the animal follows him.
        Hunt::word(i, Wd::SPEED) = S.s_huntAnimalHits[i] > 0 ? 4 : 8;
        faceHunter(i);
        S.s_huntAnimalTarget[i] = S.s_huntHunter;
        if (Hunt::huntMoveToward(i, S.s_huntAnimalTarget[i], step(i), true)) {
            if (!S.s_huntHurt) {
                Hunt::huntHunterHit();
                // huntSetKnockBack() starts from the walk target and changes just the axes on
                // which the boxes are apart. Setting the hunter's own place first keeps an old
                // walk goal from leaking into the other axis.
                S.s_huntWalkTarget.x = S.s_huntHunter.x;
                S.s_huntWalkTarget.y = S.s_huntHunter.y;
                Hunt::huntSetKnockBack(S.s_huntAnimalFootRect[i]);
            }
            Hunt::word(i, Wd::STATE) = St::FLEEING;
        }
        loopPair(i, 18);
    }
}

void fleeing(int32_t i) {
    Hunt::word(i, Wd::SPEED) = S.s_huntAnimalHits[i] > 0 ? 4 : 8;
    // Worked out again on each update, so the escape corner changes if the hunter moves to another
    // side of the animal.
    S.s_huntAnimalTarget[i] = Hunt::huntFleePoint(S.s_huntAnimalRect[i]);
    if (Hunt::huntMoveToward(i, S.s_huntAnimalTarget[i], step(i), true) || offScreen(S.s_huntAnimalRect[i])) {
        Hunt::huntResetAnimal(i);
        return;
    }
    loopPair(i, Hunt::word(i, Wd::KIND) == 4 ? 20 : 0);
}

void killed(int32_t i) {
    const int32_t kind = Hunt::word(i, Wd::KIND);
    // w and h are the size of the body once it lies; the three animations are for falling, lying,
    // and lying under the crosshair.
    int32_t w = 0, h = 0, dying = -1, lying = -1, aimed = -1;
    switch (kind) {
        case 1:
        case 2: w = 70, h = 56, dying = 35, lying = 47, aimed = 50; break;
        case 3: w = 88, h = 76, dying = 36, lying = 46, aimed = 49; break;
        case 4:
        case 5: w = 116, h = 116, dying = 37, lying = 45, aimed = 48; break;
        case 7: w = 30, h = 36, dying = 42, lying = 42, aimed = 42; break;
        default: break;
    }
    // Killing the tutorial's animal starts the wait for the third message box, which tutorial()
    // counts down. The timer test keeps later updates from starting the wait again while it runs.
    if ((kind == 1 || kind == 2) && M::s_tutorialStep == 2 && M::s_tutorialTimer <= 0) M::s_tutorialTimer = 500;
    TNLibPlayer* p = Hunt::animalPlayer(i);
    // SETTLED is 0 while the animal falls and holds a time afterwards, so this branch runs for a
    // body that already lies. It changes the animation as the crosshair comes and goes.
    if (S.s_huntAnimalTimes[i][Tm::SETTLED] != 0) {
        const int32_t anim = S.s_huntAimedAnimal == i ? aimed : lying;
        if (p != nullptr && (p->anim != anim || M::hasEnded(p))) M::restart(p, anim, 1);
        return;
    }
    // Starts the fall once: with any of the three animations already running the player is left
    // alone, or the fall would begin again on each update and never end.
    if (p != nullptr && p->anim != dying && p->anim != lying && p->anim != aimed) M::restart(p, dying, 1);
    if (!M::hasEnded(p)) return;
    S.s_huntAnimalTimes[i][Tm::SETTLED] = now();
    HuntRect& b = S.s_huntAnimalRect[i];
    // The box shrinks to the lying body when the fall is over, and is then pushed back onto the
    // screen so that the crosshair and the hunter can still reach it.
    b.w = w;
    b.h = h;
    if (!insideScreen(b)) {
        if (b.x < 0) b.x = 0;
        if (b.x + b.w > W) b.x = W - b.w;
        if (b.y < 0) b.y = 0;
        if (b.y + b.h > H) b.y = H - b.h;
    }
}

void collected(int32_t i) {
    // The step is taken before SPEED grows, so the body starts at the 60 set by the hunter's fetch
    // and gains one per update on its flight to the bag.
    const int32_t s = step(i);
    ++Hunt::word(i, Wd::SPEED);
    // Moves without collision, since the way to the bag's corner may cross covers and other
    // animals.
    if (!Hunt::huntMoveToward(i, S.s_huntBagRect, s, false)) return;
    G::playSound(kEffectsChannel, kBagSound, false);
    M::addTally(Hunt::Tally::MEAT_COLLECTED, Hunt::word(i, Wd::MEAT));
    S.s_huntAnimalRect[i].x = -100;
    S.s_huntAnimalRect[i].y = -100;
    // Must come before the slot is reused, because the count reads KIND. The score therefore grows
    // when a body reaches the bag, not when the shot hits.
    Hunt::huntCountKill(i);
    Hunt::word(i, Wd::STATE) = St::FREE;
}

}  // namespace

// Meant to be called on each update: a player that already loops this animation is left alone, so
// the animation is not set again. A different animation or a run with a finite loop count is
// replaced.
void Hunt::loopAnim(TNLibPlayer* p, int32_t anim) {
    if (p != nullptr && (p->anim != anim || p->loops >= 0)) {
        p->ended = true;
        p->setAnim(anim, -1);
    }
}

// Returns null for a missing array or an index outside it, so callers test the result before using
// it.
TNLibPlayer* Hunt::animalPlayer(int32_t i) {
    ObjectArray* players = S.s_huntAnimalPlayers;
    return players != nullptr && i >= 0 && i < players->m_length ? static_cast<TNLibPlayer*>(players->data()[i])
                                                                  : nullptr;
}

// r decides just on ground 2, where values below 70 give kind 4 and the rest kind 2. huntInit()
// chooses grounds 0, 2, 3 and 6; on those the outcome is kind 2, a mix, kind 2 and kind 4.
int32_t Hunt::kindForGround(int32_t ground, int32_t r) {
    switch (ground) {
        case 0:
        case 3: return 2;
        case 2: return r < 70 ? 4 : 2;
        case 6: return 4;
        case 1: return 1;
        case 4: return 3;
        case 5: return 5;
        case 7: return 6;
        default: return 2;
    }
}

void Hunt::huntResetAnimal(int32_t i) {
    // The loop leaves out words 4 and 7. SPEED gets a working value right after, because
    // huntMoveToward() takes a step of 0 as already arrived.
    for (int32_t w : {0, 1, 2, 3, 5, 6, 8}) word(i, w) = 0;
    word(i, Word::SPEED) = 6;
    for (int64_t& t : S.s_huntAnimalTimes[i]) t = 0;
    S.s_huntAnimalTarget[i] = point(0, 0);
    S.s_huntAnimalHits[i] = 0;
    if (TNLibPlayer* p = animalPlayer(i)) {
        // Moves the sprite out of view, while the slot's boxes keep their last values until
        // huntPlaceAnimal() writes new ones.
        p->x = -50;
        p->y = 0;
        p->update(G::s_frameTime);
    }
}

// Has to run before huntPlaceAnimal(), which looks up the body size by KIND. The three clocks
// start together, so no state begins with a stale time. A kind outside 1 to 7 leaves KIND as it
// was.
void Hunt::huntActivateAnimal(int32_t kind, int32_t i) {
    const int64_t t = now();
    S.s_huntAnimalTimes[i][Time::APPEARED] = S.s_huntAnimalTimes[i][Time::RESTED] = S.s_huntAnimalTimes[i][Time::ALERTED] = t;
    word(i, Word::STATE) = State::APPEARING;
    if (kind >= 1 && kind <= 7) word(i, Word::KIND) = kind;
}

void Hunt::huntSpawnAnimal(int32_t i) {
    S.s_huntDrawListDirty = true;
    const int32_t r = G::getRandom(0, 100);
    huntActivateAnimal(kindForGround(S.s_huntGround, r), i);
    int32_t x = 0, y = 0;
    if (level() == 6) {
        bool placed = false;
        // Newcomers on level 6 enter from the right, near the top. The foot box is tested in
        // place, so the slot does not block itself.
        for (int32_t n = 0; n < kLevel6Tries && !placed; ++n) {
            x = W + 100;
            y = 50 + G::getRandom(0, 50);
            huntPlaceAnimal(i, x, y);
            placed = !huntIsBlocked(S.s_huntAnimalFootRect[i]);
        }
        if (!placed) return;
    } else {
        int32_t n = 0;
        do {
            x = G::getRandom(0, 2) == 0 ? -100 : W + 100;
            y = G::getRandom(60, 420);
            // The draw is repeated with the animal really placed there, because the test needs its
            // foot box at the new spot. After kDrawTries blocked draws the last place stands.
            huntPlaceAnimal(i, x, y);
        } while (huntIsBlocked(S.s_huntAnimalFootRect[i]) && ++n < kDrawTries);
    }
    const int32_t c = G::getRandom(0, 100);
    if (level() == 6) {
        // Level 6 animals cross the whole field from right to left, ending 200 pixels lower than
        // they entered.
        S.s_huntAnimalTarget[i] = point(-200, y + 200);
        word(i, Word::RESTS) = 1;
    } else if (c < 30) {
        // Draws below 30 send the animal straight across and out on the other side: x -100 gets
        // the target W + 100, and the reverse. Its one rest is then spent out of sight.
        S.s_huntAnimalTarget[i] = point(x < 1 ? W + 100 : -100, G::getRandom(0, H));
        word(i, Word::RESTS) = 1;
    } else {
        word(i, Word::RESTS) = G::getRandom(1, 3);
        const HuntRect& b = S.s_huntAnimalRect[i];
        const HuntRect p = randomFreePoint(40, W - b.w - 40, 40, H - b.h - 40);
        // The free point was tested as a single pixel. This moves it on until the animal's whole
        // foot box fits there.
        S.s_huntAnimalTarget[i] = placeWithoutOverlap(S.s_huntAnimalFootRect[i], p.x, p.y);
    }
    S.s_huntAnimalFacing[i] = x < 1 ? 1 : -1;
    S.s_huntAnimalHeading[i] = y % 2 == 0 ? -1 : 1;
}

void Hunt::huntUpdateAnimals() {
    for (int32_t i = 0; i < ANIMALS; ++i) {
        // Free slots are skipped, and their players are not moved.
        if (stateOf(i) == State::FREE) continue;
        huntUpdateAnimal(i);
        TNLibPlayer* p = animalPlayer(i);
        if (p == nullptr) continue;
        const HuntRect& b = S.s_huntAnimalRect[i];
        // Read again because the update above may have freed the slot or changed its state.
        const int32_t state = stateOf(i);
        if (state == State::APPEARING) {
            // While the box waits about 100 pixels outside, the sprite is pinned to the edge of
            // that side, mirrored on the left.
            p->x = b.x < 0 ? 0 : W;
            p->y = b.y;
            p->flags = b.x < 0 ? 1 : 0;
        } else {
            // The sprite's anchor is the middle of the body's lower edge, so x gets half the width
            // and y the full height added.
            p->x = b.x + (b.w >> 1);
            p->y = b.y + b.h;
            // A killed animal keeps the mirroring it had when it fell, although its target may lie
            // on the other side.
            if (state != State::FREE && state != State::KILLED) p->flags = S.s_huntAnimalFacing[i] > 0 ? 1 : 0;
        }
        p->update(G::s_frameTime);
    }
}

void Hunt::huntUpdateAnimal(int32_t i) {
    const int32_t state = stateOf(i);
    if (state == State::FREE) return;
    const HuntRect& b = S.s_huntAnimalRect[i];
    // How far the animal notices the hunter: 80 pixels around the body at rest, 120 when walking
    // or alert. Other states get the bare body box.
    const int32_t d = state == State::RESTING ? 80 : state == State::WALKING || state == State::ALERT ? 120 : 0;
    const HuntRect box{b.x - d, b.y - d, b.w + 2 * d, b.h + 2 * d, 0, 0};
    // Alert starts from walking or resting and needs the whole body on the screen, so an animal
    // that is still entering does not react. The tutorial and level 6 are left out.
    if (!inTutorial() && level() != 6 && (state == State::WALKING || state == State::RESTING) && insideScreen(b) &&
        rectsOverlap(box, S.s_huntHunter)) {
        S.s_huntAnimalTimes[i][Time::ALERTED] = now();
        word(i, Word::BEFORE_ALERT) = state;
        word(i, Word::STATE) = State::ALERT;
    }
    const HuntRect& t = S.s_huntAnimalTarget[i];
    // Set before the state's own routine runs, which may turn the animal toward the hunter
    // instead.
    S.s_huntAnimalFacing[i] = b.x < t.x ? 1 : -1;
    S.s_huntAnimalHeading[i] = b.y < t.y ? 1 : -1;
    switch (stateOf(i)) {
        case State::APPEARING: appearing(i); break;
        case State::WALKING: walking(i); break;
        case State::RESTING: resting(i); break;
        case State::ALERT: alert(i, box); break;
        case State::FLEEING: fleeing(i); break;
        case State::KILLED: killed(i); break;
        case State::COLLECTED: collected(i); break;
        default: break;
    }
}

// Takes one step toward target for slot i, or for the hunter when i is negative. Returns 1 on
// arrival, without moving, and 0 while under way. Animals are steered by their foot box, and the
// body and aim boxes follow through huntMoveBy().
int32_t Hunt::huntMoveToward(int32_t i, const HuntRect& target, int32_t stepPx, bool collide) {
    S.s_huntDrawListDirty = true;
    HuntRect& r = i < 0 ? S.s_huntHunter : S.s_huntAnimalFootRect[i];
    if (stepPx == 0) return 1;  // a speed of nothing never moves: counted as there
    const int32_t dx = target.x - r.x, dy = target.y - r.y;
    // The number of steps left on the longer axis. With dx 100, dy 30 and a step of 12 the
    // quotients are 8 and 2, so n is 8 and this step is 12 by 3. When both distances are shorter
    // than one step n is 0, which counts as arrived and avoids dividing by zero.
    const int32_t n = std::max(std::abs(dx / stepPx), std::abs(dy / stepPx));
    if (n == 0) return 1;
    const int32_t sx = dx / n, sy = dy / n;
    auto moved = [&r](int32_t mx, int32_t my) { return HuntRect{r.x + mx, r.y + my, r.w, r.h, 0, 0}; };
    if (rectsOverlap(moved(sx, sy), target)) return 1;
    if (!collide) {
        huntMoveBy(i, sx, sy);
        return 0;
    }
    // On level 6 a rushing kind 4 would otherwise just be stopped by the hunter as an obstacle.
    // The contact is turned into a hurt here, and lowering the flag ends the rush.
    if (level() == 6 && i >= 0 && word(i, Word::KIND) == 4 && S.s_huntShotFired && !S.s_huntHurt &&
        rectsOverlap(moved(sx, sy), S.s_huntHunter)) {
        huntHunterHit();
        S.s_huntShotFired = false;
        huntSetKnockBack(r);
    }
    // The trial positions are tested with r itself moved, so that r is left
    // out of the test by identity; it is put back after each.
    auto blockedAt = [&r](int32_t mx, int32_t my) {
        r.x += mx;
        r.y += my;
        const bool blocked = huntIsBlocked(r);
        r.x -= mx;
        r.y -= my;
        return blocked;
    };
    // Three trials: the step along x alone, the full step, and the step along y alone. They choose
    // whether to go straight or to slide along the obstacle.
    const bool xBlocked = blockedAt(sx, 0), dBlocked = blockedAt(sx, sy), yBlocked = blockedAt(0, sy);
    const int32_t sgnX = dx > 0 ? 1 : -1, sgnY = dy > 0 ? 1 : -1;
    int32_t along = 0;  // 1 along x, 2 along y
    if (xBlocked) {
        along = 2;
        // The slide direction is stored in the mover's box and kept over the following updates, so
        // it goes round an obstacle instead of turning back and forth. If y is blocked toward the
        // target as well, the slide goes away from it.
        if (r.slideY == 0) r.slideY = yBlocked ? -sgnY : sgnY;
    } else if (dBlocked) {
        along = 1;
        if (r.slideX == 0) r.slideX = sgnX;
    } else if (yBlocked) {
        along = 1;
        r.slideX = sgnX;
    } else {
        // With a clear path the stored directions are dropped, so the next obstacle gets a fresh
        // choice.
        r.slideX = r.slideY = 0;
    }
    // A mover that slid past the edge is turned back toward its target.
    if (offScreen(r)) {
        r.slideY = sgnY;
        r.slideX = sgnX;
    }
    if (along == 1) huntMoveBy(i, r.slideX != 0 ? r.slideX * stepPx : (dx >= 0 ? stepPx : -stepPx), 0);
    else if (along == 2) huntMoveBy(i, 0, r.slideY != 0 ? r.slideY * stepPx : (dy >= 0 ? stepPx : -stepPx));
    else huntMoveBy(i, sx, sy);
    return 0;
}

// Callers test s_huntHurt first, so a hurt in progress is not tallied twice. The flag makes
// huntUpdate() put the hunter in the HURT action, which ends 2000 ms after the time stored here at
// the earliest.
void Hunt::huntHunterHit() {
    M::addTally(Tally::HURTS, 1);
    G::vibrateIfEnabled(500);
    S.s_huntHurt = true;
    S.s_huntHurtTime = now();
}

void Hunt::huntCountKill(int32_t i) {
    const int32_t kind = word(i, Word::KIND);
    // Which animals score depends on the level: kinds 1 and 2 up to level 2, kind 4 on levels 3, 4
    // and 6. Level 5 keeps no score here; with five hurts it ends the time.
    switch (level()) {
        case 0:
        case 1:
        case 2:
            if (kind == 1 || kind == 2) ++M::s_minigameScore;
            break;
        case 3:
        case 4:
        case 6:
            if (kind == 4) ++M::s_minigameScore;
            break;
        case 5:
            if (M::tally(Tally::HURTS) >= 5) M::s_minigameTimeLeft = 0;
            break;
        default: break;
    }
}
