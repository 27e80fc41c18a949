// The hunting field's geometry (see Hunt.h): rectangle tests, line of
// sight, picking, the aim assist, flee points, placement, knock-back,
// covers, depth order and the aiming angle from the cosine table.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/minigames/Hunt.h"
#include "game/minigames/Minigame.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

// The one instance of the hunt's shared state. The three hunting sources reach it through their
// reference S, so a change made in one is seen by the others at once.
HuntStatics Hunt_statics;
// The five members named here are the player pointers that huntRelease() sets to null.
TV_STATIC_RUN(ClassId::cGame, Hunt_statics, &HuntStatics::s_huntAnimalPlayers, &HuntStatics::s_huntHunterPlayer,
              &HuntStatics::s_huntCrosshairPlayer, &HuntStatics::s_huntEffectPlayer, &HuntStatics::s_huntDestPlayer);

namespace {

using G = cGame;
using St = Hunt::State;
HuntStatics& S = Hunt_statics;

// Body size, foot offset and size, killed size of kinds 1 to 7.
struct KindSize {
    // In the table footY + footH equals h for each kind, so foot and body share their lower edge.
    // Kind 3 has 66 + 40 = 106. killed() has the lying sizes in its own switch with the same
    // numbers, so change both together.
    int32_t w, h, footY, footH, deadW, deadH;
};
constexpr KindSize kKinds[8] = {
    {0, 0, 0, 0, 0, 0},       {48, 44, 0, 44, 70, 56},   {62, 52, 0, 52, 70, 56},   {94, 106, 66, 40, 88, 76},
    {162, 140, 60, 80, 116, 116}, {128, 152, 92, 60, 116, 116}, {62, 52, 12, 40, 0, 0}, {60, 68, 28, 40, 30, 36},
};

// Cover slots' position ranges: x low, x width, y low, y width.
constexpr int32_t kCoverRange[3][4] = {{60, 20, 300, 100}, {340, 20, 140, 80}, {340, 20, 440, 80}};

// Random places drawn for a cover before it is left out (a generator that
// keeps repeating itself would otherwise hold the hunt's create forever).
constexpr int32_t kPlacementTries = 10000;

// Angles for the slopes 0/256 to 256/256. An exact diagonal needs index 256, hence 257 entries.
int32_t g_angleTable[257];
bool g_angleTableBuilt = false;

// The kind codes are those huntInit() writes into the draw list: 1 animal, 2 cover, and otherwise
// the hunter, for whom index is ignored.
const HuntRect& entryRect(int32_t kind, int32_t index) {
    if (kind == 1) return S.s_huntAnimalRect[index];
    if (kind == 2) return S.s_huntCoverRect[index];
    return S.s_huntHunter;
}

}  // namespace

bool Hunt::rectsOverlap(const HuntRect& a, const HuntRect& b) {
    // Edges that touch count as overlap: a box at x 10 with width 5 meets one at x 15. The sums
    // are made in 64 bits so that large coordinates cannot overflow.
    return int64_t(a.y) + a.h >= b.y && a.y <= int64_t(b.y) + b.h && int64_t(a.x) + a.w >= b.x &&
           a.x <= int64_t(b.x) + b.w;
}

// A box is left out of its own test by address, not by value. Pass the stored box itself to ask
// about a mover; a copy of it would be blocked by the original.
bool Hunt::huntIsBlocked(const HuntRect& r) {
    for (int32_t i = 0; i < ANIMALS; ++i) {
        const HuntRect& foot = S.s_huntAnimalFootRect[i];
        if (isLiving(i) && &foot != &r && rectsOverlap(r, foot)) return true;
    }
    for (int32_t j = 0; j < COVERS; ++j) {
        const HuntRect& c = S.s_huntCoverRect[j];
        // A cover counts once its state is set, which lets huntPlaceCovers() try places for a
        // cover that has none yet.
        if (S.s_huntCoverState[j] != NO_COVER && &c != &r && rectsOverlap(r, c)) return true;
    }
    return &r != &S.s_huntHunter && rectsOverlap(r, S.s_huntHunter);
}

// Tall covers alone hide a target. Low ones still stop movement in huntIsBlocked().
bool Hunt::huntIsClearOfCovers(const HuntRect& r) {
    for (int32_t j = 0; j < COVERS; ++j)
        if (S.s_huntCoverState[j] == TALL_COVER && rectsOverlap(r, S.s_huntCoverRect[j])) return false;
    return true;
}

bool Hunt::huntHasLineOfSight(const HuntRect& a, const HuntRect& b) {
    if (inTutorial()) return true;
    // Walks 256 small probes from the middle of a to the middle of b. The second control point
    // equals the end point, so the curve is a straight line, and one probe that touches a tall
    // cover ends the search.
    const int32_t x0 = a.x + (a.w >> 1), y0 = a.y + (a.h >> 1);
    const int32_t x1 = b.x + (b.w >> 1), y1 = b.y + (b.h >> 1);
    HuntRect probe{0, 0, 2, 2, 0, 0};
    for (int32_t t = 0; t < 256; ++t) {
        G::bezierPoint(x0, y0, x1, y1, x1, y1, t);
        probe.x = G::s_bezierX;
        probe.y = G::s_bezierY;
        if (!huntIsClearOfCovers(probe)) return false;
    }
    return true;
}

// Mode 0 finds what the crosshair covers, bodies included, by the body box. Other modes use the
// larger aim box of living animals for the aim assist. Returns -1 when r covers the hunter instead
// and -2 over nothing, so callers must test for a negative value.
int32_t Hunt::huntPickAnimal(const HuntRect& r, int32_t mode) {
    int32_t choice = -1;
    for (int32_t k = 0; k < ANIMALS; ++k) {
        const int32_t state = stateOf(k);
        const bool candidate = mode == 0 ? state >= St::WALKING && state <= St::KILLED && rectsOverlap(S.s_huntAnimalRect[k], r)
                                         : isLiving(k) && rectsOverlap(S.s_huntAnimalAimRect[k], r);
        if (!candidate) continue;
        // Of several candidates the one whose foot box lies lower on the screen wins, as it is
        // drawn in front. A dead choice gives way to a living animal wherever that stands.
        if (choice < 0 || S.s_huntAnimalFootRect[k].y > S.s_huntAnimalFootRect[choice].y ||
            (stateOf(choice) == St::KILLED && state != St::KILLED))
            choice = k;
    }
    if (choice >= 0) return choice;
    return rectsOverlap(r, S.s_huntHunter) ? -1 : -2;
}

void Hunt::huntPullCrosshair(int32_t i) {
    if (i < 0 || i >= ANIMALS) return;
    const HuntRect& b = S.s_huntAnimalRect[i];
    const int32_t cx = b.x + (b.w >> 1), cy = b.y + (b.h >> 1);
    // Moves 10 pixels per call and takes the last stretch in one go, so it does not swing about
    // the goal: from 100 toward 125 it goes 110, 120, 125.
    auto pull = [](int32_t& v, int32_t to) {
        if (v <= to - 11) v += 10;
        else if (v < to) v = to;
        else if (v >= to + 11) v -= 10;
        else if (v > to) v = to;
    };
    pull(S.s_huntCrosshair.x, cx);
    pull(S.s_huntCrosshair.y, cy);
}

HuntRect Hunt::huntFleePoint(const HuntRect& r) {
    const int32_t hx = S.s_huntHunter.x, hy = S.s_huntHunter.y;
    HuntRect p{0, 0, 1, 1, 0, 0};
    // Picks the corner 100 pixels outside the field on the animal's side of the hunter: an animal
    // left of and above him leaves at the top left.
    if (r.x < hx && r.y < hy) p.x = -100, p.y = -100;
    else if (r.x > hx && r.y > hy) p.x = W + 100, p.y = H + 100;
    else if (r.x > hx && r.y < hy) p.x = W + 100, p.y = -100;
    else if (r.x < hx && r.y > hy) p.x = -100, p.y = H + 100;
    return p;
}

HuntRect Hunt::placeWithoutOverlap(const HuntRect& ref, int32_t x, int32_t y) {
    HuntRect r{x, y, ref.w, ref.h, 0, 0};
    // The direction is fixed by the starting half and leads toward the middle first, 2 pixels per
    // axis. r is a copy, so the mover's own stored box is an obstacle as well, and a goal on top
    // of the hunter is pushed off him.
    const int32_t sx = x < W / 2 ? 2 : -2, sy = y < H / 2 ? 2 : -2;
    // Every obstacle lies within the field's reach: the walk always leaves them.
    for (int32_t n = 0; n < 4 * (W + H) && huntIsBlocked(r); ++n) {
        r.x += sx;
        r.y += sy;
    }
    return r;
}

void Hunt::huntSetKnockBack(const HuntRect& r) {
    // Other levels have no knock-back, and the walk target stays as the caller left it.
    if (Minigame::s_minigameLevel != 6) return;
    const HuntRect& h = S.s_huntHunter;
    HuntRect t = S.s_huntWalkTarget;
    // The goal lies 60 pixels away from the side the attacker came from. With the hunter at x 300
    // and 52 wide, an attacker on the right gives 240 and one on the left 412. An axis on which
    // the boxes overlap keeps its value.
    if (r.x > h.x + h.w) t.x = h.x - 60;
    else if (r.x + r.w < h.x) t.x = h.x + h.w + 60;
    if (r.y > h.y + h.h) t.y = h.y - 60;
    else if (r.y + r.h < h.y) t.y = h.y + h.h + 60;
    t.x = std::clamp(t.x, 0, W - (h.w >> 1));
    t.y = std::clamp(t.y, 0, H - (h.h >> 1));
    S.s_huntWalkTarget = placeWithoutOverlap(h, t.x, t.y);
}

bool Hunt::huntCompareDepth(int32_t ka, int32_t ia, int32_t kb, int32_t ib) {
    const HuntRect& a = entryRect(ka, ia);
    const HuntRect& b = entryRect(kb, ib);
    // True when a reaches lower on the screen than b, which means that a has to be drawn after b.
    return b.y + b.h < a.y + a.h;
}

void Hunt::huntSortDrawList() {
    auto& list = S.s_huntDrawList;
    // Swaps out-of-order pairs until the list runs from the highest lower edge to the lowest, so
    // nearer things cover those behind them.
    for (int32_t a = 0; a < DRAW_ENTRIES; ++a)
        for (int32_t b = a + 1; b < DRAW_ENTRIES; ++b)
            if (huntCompareDepth(list[a][0], list[a][1], list[b][0], list[b][1])) std::swap(list[a], list[b]);
    S.s_huntDrawListDirty = false;
}

HuntRect Hunt::huntMakeCoverRect(int32_t kind, int32_t x, int32_t y) {
    if (kind == TALL_COVER) return {x, y, 100, 48, 0, 0};
    if (kind == LOW_COVER) return {x, y, 108, 44, 0, 0};
    return {x, y, 0, 0, 0, 0};
}

void Hunt::huntPlaceCovers() {
    // Level 6 keeps an open field: covers stay at NO_COVER and the patches at zero width, which
    // huntPaint() skips.
    if (Minigame::s_minigameLevel == 6) return;
    for (int32_t j = 0; j < COVERS; ++j) {
        if (S.s_huntCoverState[j] != NO_COVER) continue;
        const int32_t kind = G::getRandom(0, 2);
        const int32_t* range = kCoverRange[j];
        // The cover is not counted until it has its place: it must not block itself.
        int32_t tries = 0;
        do {
            S.s_huntCoverRect[j] = huntMakeCoverRect(kind, G::getRandom(range[0], range[0] + range[1]),
                                                     G::getRandom(range[2], range[2] + range[3]));
        } while (huntIsBlocked(S.s_huntCoverRect[j]) && ++tries < kPlacementTries);
        // The counter rises after blocked draws alone, so it reaches the limit just when no draw
        // fitted. The state then stays NO_COVER and the cover is neither an obstacle nor painted.
        if (tries == kPlacementTries) {
            DebugPrintf("cGame.huntPlaceCovers: no free place for cover %d; the field has none there", int(j));
            continue;
        }
        S.s_huntCoverState[j] = kind;
    }
    // Patches are painted but are no obstacle, so a patch that found no free place simply keeps
    // its last draw.
    for (HuntRect& p : S.s_huntPatches) {
        int32_t tries = 0;
        do {
            p = {G::getRandom(120, 360), G::getRandom(120, 520), 80, 44, 0, 0};
        } while (huntIsBlocked(p) && ++tries < kPlacementTries);
    }
}

// Sets the three boxes of a slot from the upper left corner of its body. KIND must be set first;
// without a kind from 1 to 7 the old sizes stay and the foot box does not move.
void Hunt::huntPlaceAnimal(int32_t i, int32_t x, int32_t y) {
    HuntRect& b = S.s_huntAnimalRect[i];
    HuntRect& f = S.s_huntAnimalFootRect[i];
    const int32_t kind = word(i, Word::KIND);
    b.x = x;
    b.y = y;
    if (kind >= 1 && kind <= 7) {
        const KindSize& k = kKinds[kind];
        b.w = k.w;
        b.h = k.h;
        f.x = x;
        f.y = y + k.footY;
        f.w = k.w;
        f.h = k.footH;
    }
    // Larger than the body by a sixth on each side: a body of 62 by 52 gets an aim box of 82 by
    // 69, starting 10 pixels further left and 8 higher.
    S.s_huntAnimalAimRect[i] = {b.x - b.w / 6, b.y - b.h / 6, b.w + b.w / 3, b.h + b.h / 3, 0, 0};
}

void Hunt::huntMoveBy(int32_t i, int32_t dx, int32_t dy) {
    if (i < 0) {
        S.s_huntHunter.x += dx;
        S.s_huntHunter.y += dy;
        return;
    }
    // The three boxes move by the same amount, which keeps the offsets set by huntPlaceAnimal().
    for (HuntRect* r : {&S.s_huntAnimalFootRect[i], &S.s_huntAnimalRect[i], &S.s_huntAnimalAimRect[i]}) {
        r->x += dx;
        r->y += dy;
    }
}

// ---- the aiming angle -----------------------------------------------------------------

int32_t Hunt::slopeOfAngle(int32_t a) {
    // Angles count 256 to the full circle, so cos(64 - a) is the sine and the result is the
    // tangent times 256. Angle 32 gives 256. A zero cosine stands for a vertical line and gives
    // the largest value.
    const int32_t c = G::cos(a);
    if (c == 0) return INT_MAX;
    return int32_t((int64_t(G::cos(64 - a)) << 8) / c);
}

int32_t Hunt::angleOfSlopeInRange(int32_t lo, int32_t hi, int32_t v) {
    // Looks for the step of one angle unit that holds slope v. The ranges passed by
    // searchVectorAngle() each touch 64 or 192, so a slope too steep for any step becomes straight
    // down or straight up.
    for (int32_t a = lo; a < hi; ++a)
        if (slopeOfAngle(a) <= v && v < slopeOfAngle(a + 1)) return a;
    if (lo == 64 || hi == 64) return 64;
    if (lo == 192 || hi == 192) return 192;
    return 0;
}

int32_t Hunt::searchVectorAngle(int32_t dx, int32_t dy) {
    // Screen y grows downward, so 64 points down and 192 up. The case must come first, because the
    // slope divides by dx.
    if (dx == 0) return dy > 0 ? 64 : dy < 0 ? 192 : 0;
    const int32_t v = int32_t(int64_t(256) * dy / dx);
    if (dx > 0) {
        if (dy > 0) return angleOfSlopeInRange(0, 64, v);
        if (dy == 0) return 0;
        return angleOfSlopeInRange(192, 256, v);
    }
    if (dy == 0) return 128;
    return dy < 0 ? angleOfSlopeInRange(128, 192, v) : angleOfSlopeInRange(64, 128, v);
}

int32_t Hunt::vectorAngle(int32_t dx, int32_t dy) {
    if (!g_angleTableBuilt) {
        // With dx fixed at 256 the slope equals k, so each entry is the angle of one slope from
        // flat to diagonal. Steeper directions and the other quadrants are mirrored from these
        // below.
        for (int32_t k = 0; k <= G::s_scale; ++k) g_angleTable[k] = searchVectorAngle(256, k);
        // Without a cosine table (logged by cos) the table is built again on the next use.
        g_angleTableBuilt = G::s_cosTable != nullptr;
    }
    // Covers the zero vector too, which gives 0; after this the larger side is at least 1 and can
    // be divided by.
    if (dx == 0) return dy > 0 ? 64 : dy < 0 ? 192 : 0;
    const int64_t a = dx < 0 ? -int64_t(dx) : dx, b = dy < 0 ? -int64_t(dy) : dy;
    const bool wide = a >= b;
    // Divides the shorter side by the longer, so the index stays within 0 to 256. For dx -10 and
    // dy 10 the index is 256, whose entry is 32, and the result is 128 - 32 = 96, down and to the
    // left.
    const int32_t q = g_angleTable[int32_t(256 * (wide ? b : a) / (wide ? a : b))];
    if (dx > 0) {
        if (dy >= 0) return wide ? q : 64 - q;
        return wide ? 256 - q : 192 + q;
    }
    if (dy >= 0) return wide ? 128 - q : 64 + q;
    return wide ? 128 + q : 192 - q;
}

int32_t Hunt::rangeBand(int32_t dx, int32_t dy) {
    // Compares squares to avoid a root: the limits are 360, 260 and 160 pixels. An offset of 200
    // by 100 gives 50000, which is band 2. A higher band is nearer, and huntResolveShot() makes
    // hits likelier with it.
    const int64_t d2 = int64_t(dx) * dx + int64_t(dy) * dy;
    if (d2 > 129600) return 0;
    if (d2 > 67600) return 1;
    if (d2 > 25600) return 2;
    return 3;
}

int32_t Hunt::aimSector(int32_t a) {
    // Eight sectors of 32 units, each centred on a multiple of 32. The one around 0 wraps, taking
    // 241 to 255 and 0 to 16. Sector 2 is right, 4 down, 6 left and 0 up.
    if (a < 17 || a > 240) return 2;
    if (a <= 48) return 3;
    if (a <= 80) return 4;
    if (a <= 112) return 5;
    if (a <= 144) return 6;
    if (a <= 176) return 7;
    if (a <= 208) return 0;
    return 1;
}

void Hunt::huntRelease() {
    S.s_huntAnimalPlayers = nullptr;
    S.s_huntHunterPlayer = nullptr;
    S.s_huntCrosshairPlayer = nullptr;
    S.s_huntEffectPlayer = nullptr;
    S.s_huntDestPlayer = nullptr;
    // Clearing the slot words and covers along with the pointers leaves no animal state behind for
    // the next hunt.
    for (auto& row : S.s_huntAnimalState) std::fill(std::begin(row), std::end(row), 0);
    for (int32_t& c : S.s_huntCoverState) c = NO_COVER;
    G::s_minigameParams = nullptr;
    G::s_skyColorTable = nullptr;
}
