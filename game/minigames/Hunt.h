// The hunting minigame (ScreenType::HUNTING, minigame 0, level word 39): a
// crosshair moves over one fixed 640 x 480 field with the hunter, up to ten
// animals, three covers and two ground patches. FIRE on a visible animal
// shoots, on the ground sends the hunter walking, on a carcass sends him to
// fetch it; fetched animals fly to the bag and score. Big game charges.
//
// HuntField.cpp holds the field's geometry (rectangle tests, sight, picking,
// placement, the aiming angle, depth order), HuntAnimals.cpp the animals and
// the movement routine, HuntScreen.cpp the screen. Game thread only; the
// statics live from the screen's create to its destroy.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class TNLibPlayer;

// A field rectangle: x, y the top-left corner, w, h the size; slideX and
// slideY remember a sliding direction (-1, 0, +1) of the rectangles that
// huntMoveToward moves. A point target is 1 x 1.
struct HuntRect {
    int32_t x = 0, y = 0, w = 0, h = 0, slideX = 0, slideY = 0;
};

struct HuntStatics {
    // Managed: the players.
    ObjectArray* s_huntAnimalPlayers;   // 10 players of sprite slot 12
    TNLibPlayer* s_huntHunterPlayer;    // slot 13
    TNLibPlayer* s_huntCrosshairPlayer; // slot 11
    TNLibPlayer* s_huntEffectPlayer;    // slot 11: a hit or a miss
    TNLibPlayer* s_huntDestPlayer;      // slot 11: where the hunter walks

    HuntRect s_huntHunter;             // the hunter's feet, 52 x 10
    HuntRect s_huntCrosshair;
    HuntRect s_huntWalkTarget;
    HuntRect s_huntBagRect;
    HuntRect s_huntCoverRect[3];
    int32_t s_huntCoverState[3];       // -1 none, 0 tall, 1 low
    HuntRect s_huntPatches[2];
    int32_t s_huntAnimalState[10][9];  // HuntAnimal rows
    HuntRect s_huntAnimalRect[10];     // body: drawn, shot, depth-sorted
    HuntRect s_huntAnimalFootRect[10]; // collides and moves
    HuntRect s_huntAnimalAimRect[10];  // the body grown by a sixth a side
    HuntRect s_huntAnimalTarget[10];
    int64_t s_huntAnimalTimes[10][4];  // appeared, rest began, alerted, settled
    int32_t s_huntAnimalHits[10];
    int32_t s_huntAnimalFacing[10];    // +1 target to the right (mirrored)
    int32_t s_huntAnimalHeading[10];   // +1 target below
    int32_t s_huntDrawList[14][2];     // {kind, index}: 1 animal, 2 cover, 3 hunter
    bool s_huntDrawListDirty;
    int32_t s_huntSpeedPercent[3];

    int32_t s_huntAction;
    int32_t s_huntAimState;
    int32_t s_huntAimedAnimal;
    int32_t s_huntAssistAnimal;
    int32_t s_huntFetchedAnimal;
    int64_t s_huntAimLostTime;
    int32_t s_huntCrosshairAnim;
    int64_t s_huntShotCooldown;
    bool s_huntHurt;
    int64_t s_huntHurtTime;
    int32_t s_huntHunterSpeed;
    int32_t s_huntSpawnTicks;
    int32_t s_huntSpawnInterval;
    bool s_huntShotFired;
    int32_t s_huntGround;
    int32_t s_pressedKey;
    int32_t s_huntSubState;            // the screen's sub-state, for the tutorial's rules
    int32_t s_huntRangeBand;
    int32_t s_huntAimSector;
};
extern HuntStatics Hunt_statics;

class Hunt {
public:
    static constexpr int32_t W = 640;
    static constexpr int32_t H = 480;
    static constexpr int32_t ANIMALS = 10;
    static constexpr int32_t COVERS = 3;
    static constexpr int32_t PATCHES = 2;
    static constexpr int32_t DRAW_ENTRIES = 14;
    static constexpr int32_t LEVEL_CAP = 4;
    static constexpr int32_t END_DELAY = 30;   // updates
    static constexpr int32_t COOLDOWN = 15;    // updates
    static constexpr int32_t FIELD_SLOT = 11;
    static constexpr int32_t ANIMAL_SLOT = 12;
    static constexpr int32_t HUNTER_SLOT = 13;

    // Cover kinds.
    static constexpr int32_t NO_COVER = -1;
    static constexpr int32_t TALL_COVER = 0;
    static constexpr int32_t LOW_COVER = 1;

    // HuntAnimalState.
    struct State {
        static constexpr int32_t FREE = 0;
        static constexpr int32_t APPEARING = 1;
        static constexpr int32_t WALKING = 2;
        static constexpr int32_t RESTING = 3;
        static constexpr int32_t ALERT = 4;
        static constexpr int32_t FLEEING = 5;
        static constexpr int32_t KILLED = 6;
        static constexpr int32_t COLLECTED = 7;
    };
    // Words of a state row.
    struct Word {
        static constexpr int32_t KIND = 0;
        static constexpr int32_t STATE = 1;
        static constexpr int32_t MEAT = 3;
        static constexpr int32_t SPEED = 4;
        static constexpr int32_t RESTS = 6;
        static constexpr int32_t BEFORE_ALERT = 8;
    };
    // Time stamps of an animal.
    struct Time {
        static constexpr int32_t APPEARED = 0;
        static constexpr int32_t RESTED = 1;
        static constexpr int32_t ALERTED = 2;
        static constexpr int32_t SETTLED = 3;
    };
    // HuntAction.
    struct Action {
        static constexpr int32_t READY = 0;
        static constexpr int32_t WALK = 1;
        static constexpr int32_t SHOOT = 2;
        static constexpr int32_t FETCH = 3;
        static constexpr int32_t HURT = 4;
        static constexpr int32_t WON = 5;
        static constexpr int32_t LOST = 6;
    };
    // HuntAimState.
    struct Aim {
        static constexpr int32_t NONE = 0;
        static constexpr int32_t LIVE = 2;
        static constexpr int32_t LOST = 3;
        static constexpr int32_t CARCASS = 4;
    };
    // Tally words of the hunt.
    struct Tally {
        static constexpr int32_t SHOTS = 0;
        static constexpr int32_t HITS = 1;
        static constexpr int32_t SMALL_KILLS = 2;
        static constexpr int32_t BIG_KILLS = 5;
        static constexpr int32_t HIT_RATE = 7;
        static constexpr int32_t MEAT_KILLED = 8;
        static constexpr int32_t HURTS = 9;
        static constexpr int32_t MEAT_COLLECTED = 10;
    };

    // ---- the field (HuntField.cpp) ------------------------------------------------------

    static bool rectsOverlap(const HuntRect& a, const HuntRect& b);
    static bool huntIsBlocked(const HuntRect& r);
    static bool huntIsClearOfCovers(const HuntRect& r);
    static bool huntHasLineOfSight(const HuntRect& a, const HuntRect& b);
    static int32_t huntPickAnimal(const HuntRect& r, int32_t mode);
    static void huntPullCrosshair(int32_t i);
    static HuntRect huntFleePoint(const HuntRect& r);
    static HuntRect placeWithoutOverlap(const HuntRect& ref, int32_t x, int32_t y);
    static void huntSetKnockBack(const HuntRect& r);
    static bool huntCompareDepth(int32_t ka, int32_t ia, int32_t kb, int32_t ib);
    static void huntSortDrawList();
    static void huntPlaceCovers();
    static HuntRect huntMakeCoverRect(int32_t kind, int32_t x, int32_t y);
    static void huntPlaceAnimal(int32_t i, int32_t x, int32_t y);
    static void huntMoveBy(int32_t i, int32_t dx, int32_t dy);
    static int32_t vectorAngle(int32_t dx, int32_t dy);
    static int32_t slopeOfAngle(int32_t a);
    static int32_t angleOfSlopeInRange(int32_t lo, int32_t hi, int32_t v);
    static int32_t searchVectorAngle(int32_t dx, int32_t dy);
    static void huntRelease();
    // The range band (0 far to 3 near) and the aim sector (0 up, 2 right, 4
    // down, 6 left) of a vector from the hunter.
    static int32_t rangeBand(int32_t dx, int32_t dy);
    static int32_t aimSector(int32_t angle);

    // ---- the animals (HuntAnimals.cpp) --------------------------------------------------

    static void huntResetAnimal(int32_t i);
    static void huntActivateAnimal(int32_t kind, int32_t i);
    static void huntSpawnAnimal(int32_t i);
    static void huntUpdateAnimals();
    static void huntUpdateAnimal(int32_t i);
    static int32_t huntMoveToward(int32_t i, const HuntRect& target, int32_t step, bool collide);
    static void huntHunterHit();
    static void huntCountKill(int32_t i);
    // The kind a spawn on the level's ground takes for the draw r (0 to 99).
    static int32_t kindForGround(int32_t ground, int32_t r);
    static int32_t& word(int32_t i, int32_t w) { return Hunt_statics.s_huntAnimalState[i][w]; }
    static int32_t stateOf(int32_t i) { return Hunt_statics.s_huntAnimalState[i][Word::STATE]; }
    static bool isLiving(int32_t i) { return stateOf(i) >= State::WALKING && stateOf(i) <= State::FLEEING; }
    static TNLibPlayer* animalPlayer(int32_t i);
    // Loops the animation, from its start unless it already loops.
    static void loopAnim(TNLibPlayer* p, int32_t anim);

    // ---- the screen (HuntScreen.cpp) ----------------------------------------------------

    static void handleHuntingScreen(int32_t msg);
    static void huntInit();
    static void huntUpdate(int32_t slot);
    // The shot of this update at the aimed slot, in the range band.
    static void huntResolveShot();
    // The end rules of the play update (steps 14 to 16).
    static void huntCheckEnd();
    static void huntPaint();
    static void huntPaintBackground();
    static void huntPaintCooldownBar();
    // In the tutorial (sub-state 1), where covers hide nothing and animals notice nothing.
    static bool inTutorial();
    static bool inPlay();
};
