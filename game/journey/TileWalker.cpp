// The tile walker (kind 12): steered cell by cell over tile layer 0, it
// digs a walled path behind it, takes coins, is stunned by hazards and
// bumps into blocking cells; the camera follows it at its own speed.
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/cObject.h"

namespace {

using GS = cGame::GameState;
using Key = cGame::GameKey;
using State = cObject::State;

constexpr int32_t kFixed = 256;
// Positions are 8.8 fixed point, so dividing one by this gives its cell and multiplying a cell by
// it gives the cell's left or top edge.
constexpr int32_t kCellFixed = cObject::TILE_CELL * kFixed;
constexpr int32_t kFacingRight = 0x1;
constexpr int32_t kFacingUp = 0x2;
// The pointer's offset from the walker's player to its cell's top left.
constexpr int32_t kPointerDx = 50;
constexpr int32_t kPointerDy = 72;
constexpr int32_t kTileSlot = 120;
constexpr int32_t kPathEffect = 0;  // animation of the tile bank
// Walker animations.
constexpr int32_t kBumpSide = 55;
constexpr int32_t kBumpDown = 56;
constexpr int32_t kWalkSide = 58;
constexpr int32_t kWalkDown = 59;
constexpr int32_t kStandSide = 62;
constexpr int32_t kStandDown = 63;
constexpr int32_t kStandUp = 64;
constexpr int32_t kWalkUp = 65;
constexpr int32_t kBumpUp = 66;
constexpr int32_t kStunned = 67;
// Wall bits of a cell's mask.
constexpr int32_t kWallTop = 1;
// The bits run counter-clockwise from the top, so the opposite side lies two bits away and
// neighbouring bits share a corner. openTileEdge and updateTileCorners both calculate with this
// order.
constexpr int32_t kWallLeft = 2;
constexpr int32_t kWallBottom = 4;
constexpr int32_t kWallRight = 8;

IntArray* layer() { return TNLibPlayer::layerParams(0); }
// Without a layer both sizes are 0, so every bounds test fails and the walker can only turn on the
// spot.
int32_t columns() { return layer() != nullptr ? layer()->data()[TNLibPlayer::kLayerTilesWide] : 0; }
int32_t rows() { return layer() != nullptr ? layer()->data()[TNLibPlayer::kLayerTilesHigh] : 0; }

// The cell's byte in s_tileMapA, or null outside the grid or the map.
int8_t* cellOf(ByteArray* map, int32_t column, int32_t row) {
    const int32_t w = columns(), h = rows();
    if (map == nullptr || column < 0 || column >= w || row < 0 || row >= h) return nullptr;
    const int64_t i = int64_t(row) * w + column;
    return i < map->m_length ? &map->data()[i] : nullptr;
}

// Rows 0 to 2 and the cells outside the grid keep their tiles.
bool wallable(int32_t column, int32_t row) {
    return row >= cObject::TILE_WALL_ROW && cellOf(cGame::s_tileMapA, column, row) != nullptr;
}

// A dug cell holds its wall mask plus 1: 1 is open on all sides, 2 to 16 have at least one wall,
// and other values are not dug.
bool walled(int32_t a) { return a >= 2 && a <= 16; }

// Leaves an animation that is already set alone, so calling this repeatedly does not restart it;
// once() restarts it on each call.
void loop(TNLibPlayer* p, int32_t anim) {
    if (p != nullptr && p->anim != anim) p->setAnim(anim, -1);
}

void once(TNLibPlayer* p, int32_t anim) {
    if (p != nullptr) p->setAnim(anim, 1);
}

bool bumping(const TNLibPlayer* p) {
    return p != nullptr && (p->anim == kBumpSide || p->anim == kBumpDown || p->anim == kBumpUp) && !p->ended;
}

// The character's module-mapping set, where the bank has it: a bank without
// that set keeps drawing its own modules instead of none.
void mapToCharacter(ASprite* bank) {
    const int32_t set = cGame::gameStateWord(GS::CHARACTER);
    ObjectArray* sets = bank->moduleMappings;
    if (sets != nullptr && set >= 0 && set < sets->m_length && sets->data()[set] != nullptr) bank->setModuleMap(set);
}

void setUp(cObject* e) {
    cObject::createPlayer(e);
    // Another type of this kind gets only its player and the ACTIVE message; the walker's shared
    // statics stay untouched.
    if (e->type != cObject::TILE_WALKER_TYPE) {
        cGame::sendMessage(cGame::MessageCode::OBJECT, e->index, State::ACTIVE);
        return;
    }
    e->flags |= kFacingRight;
    cObject::s_walkerAxis = 0;
    cObject::s_tileWalkerIndex = e->index;
    loop(e->player, kStandSide);
    e->overlayPlayer = newObject<TNLibPlayer>(cGame::spriteAt(kTileSlot), 0, 0);
    if (ASprite* bank = cGame::spriteAt(e->spriteSlot)) mapToCharacter(bank);
    cGame::sendMessage(cGame::MessageCode::OBJECT, e->index, cObject::TILE_WALKER_STATE);
    cObject::s_walkerCellKind = cObject::TILE_PLAIN;
}

// The pointer held beside the walker steers it: a direction, or none.
enum Direction { NONE, LEFT, RIGHT, UP, DOWN };

// The larger offset picks the axis and a tie goes to the vertical: dx -20 with dy -20 gives UP. An
// offset from 0 to TILE_CELL - 1 on that axis is the walker's own cell and gives no direction.
// Keys and pointer are tested together, in the order left, right, up, down.
Direction input(const cObject* e) {
    int32_t dx = 0, dy = 0;
    const bool pointer = cGame::s_pointerPressed && e->player != nullptr;
    if (pointer) {
        dx = cGame::s_pointerX - e->player->x + kPointerDx;
        dy = cGame::s_pointerY - e->player->y + kPointerDy;
    }
    const bool across = pointer && cGame::abs(dx) > cGame::abs(dy);
    const bool along = pointer && !across;
    if (cGame::isKeyHeld(Key::LEFT) || (across && dx < 0)) return LEFT;
    if (cGame::isKeyHeld(Key::RIGHT) || (across && dx >= cObject::TILE_CELL)) return RIGHT;
    if (cGame::isKeyHeld(Key::UP) || (along && dy < 0)) return UP;
    if (cGame::isKeyHeld(Key::DOWN) || (along && dy >= cObject::TILE_CELL)) return DOWN;
    return NONE;
}

// The camera keeps the target cell in view and scrolls at the walker's speed.
void followWithCamera(cObject* walker, int32_t c, int32_t r) {
    cObject* cam = cObject::camera();
    if (cam == nullptr) return;
    // The view's size in whole cells.
    const int32_t w = cGame::s_screenWidth / cObject::TILE_CELL, h = cGame::s_screenHeight / cObject::TILE_CELL;
    const int32_t cx = cam->posX(cObject::POS_CURRENT), cy = cam->posY(cObject::POS_CURRENT);
    // Keeps one column free on either side of the target cell, two rows above it and one below.
    // With w = 10, c = 9 and the camera at 0, the target becomes column 9 + 2 - 10 = 1, which
    // shows columns 1 to 10.
    if ((c - 1) * kCellFixed < cx) cam->posX(cObject::POS_TARGET) = (c - 1) * kCellFixed;
    else if ((c + 2 - w) * kCellFixed > cx) cam->posX(cObject::POS_TARGET) = (c + 2 - w) * kCellFixed;
    if ((r - 2) * kCellFixed < cy) cam->posY(cObject::POS_TARGET) = (r - 2) * kCellFixed;
    else if ((r + 2 - h) * kCellFixed > cy) cam->posY(cObject::POS_TARGET) = (r + 2 - h) * kCellFixed;
    cObject::clampToSceneBounds(cam);
    const int32_t tx = cam->posX(cObject::POS_TARGET), ty = cam->posY(cObject::POS_TARGET);
    if (tx == cx && ty == cy) return;
    const bool alongX = walker->posX(cObject::POS_TARGET) != walker->posX(cObject::POS_CURRENT);
    const int64_t walkerSpan = alongX ? int64_t(walker->posX(cObject::POS_TARGET)) - walker->posX(cObject::POS_CURRENT)
                                      : int64_t(walker->posY(cObject::POS_TARGET)) - walker->posY(cObject::POS_CURRENT);
    const int64_t cameraSpan = alongX ? int64_t(tx) - cx : int64_t(ty) - cy;
    if (walkerSpan == 0) return;
    // Scales the walker's time by the ratio of the two distances, so a camera that has twice as
    // far to go takes twice as long. The product of time and an 8.8 distance is formed in 64 bits
    // to avoid overflow.
    const int64_t time = (int64_t(walker->moveTime) + cGame::s_frameTime) * cameraSpan / walkerSpan;
    cam->moveTime = cam->moveDuration = int32_t(time);
}

// A move one cell toward the direction: a turn at the grid's edge, a bump
// into a blocking cell, else the walk to the target cell.
void step(cObject* e, Direction d) {
    // Only the flag of the axis moved along changes; the other keeps its old value, so
    // s_walkerAxis must be read first to know which flag counts.
    const bool horizontal = d == LEFT || d == RIGHT;
    cObject::s_walkerAxis = horizontal ? 0 : 1;
    if (d == LEFT) e->flags &= ~kFacingRight;
    if (d == RIGHT) e->flags |= kFacingRight;
    if (d == UP) e->flags |= kFacingUp;
    if (d == DOWN) e->flags &= ~kFacingUp;
    const int32_t sx = d == LEFT ? -1 : d == RIGHT ? 1 : 0;
    const int32_t sy = d == UP ? -1 : d == DOWN ? 1 : 0;
    const int32_t c = e->posX(cObject::POS_CURRENT) / kCellFixed + sx;
    const int32_t r = e->posY(cObject::POS_CURRENT) / kCellFixed + sy;
    // The target does not change here, so no move starts. The plain kind replaces whatever an
    // earlier step stored.
    if (c < 0 || c >= columns() || r < cObject::TILE_FIRST_ROW || r >= rows()) {
        cObject::s_walkerCellKind = cObject::TILE_PLAIN;
        loop(e->player, horizontal ? kStandSide : d == UP ? kStandUp : kStandDown);
        return;
    }
    // Read before the cell is dug and kept until arrival, where enter() acts on it.
    const int32_t p = cObject::getTileCell(e, c, r);
    cObject::s_walkerCellKind = p;
    if (p == cObject::TILE_BLOCK) {
        // Played once, because updateWalker holds the walker until this animation has ended.
        once(e->player, horizontal ? kBumpSide : d == UP ? kBumpUp : kBumpDown);
        return;
    }
    e->posX(cObject::POS_TARGET) += sx * kCellFixed;
    e->posY(cObject::POS_TARGET) += sy * kCellFixed;
    if (TNLibPlayer* path = e->overlayPlayer) {
        // Clears the effect of the step before, then shows it only when the target cell is not
        // plain; enter() clears it on arrival.
        path->setAnim(-1, 0);
        if (p != cObject::TILE_PLAIN) path->setAnim(kPathEffect, -1);
    }
    // The time and the target must be set before the camera call, which derives its own time from
    // both.
    e->moveTime = e->moveDuration = cObject::TILE_MOVE_MS;
    loop(e->player, horizontal ? kWalkSide : d == UP ? kWalkUp : kWalkDown);
    followWithCamera(e, c, r);
}

// The walker has just entered the cell (c, r) from the side `from`.
void enter(cObject* e, int32_t c, int32_t r, int32_t from) {
    if (e->overlayPlayer != nullptr) e->overlayPlayer->setAnim(-1, 0);
    // Opens each dug neighbour's wall towards this cell and collects the matching side of this
    // one: opening the bottom (4) of the cell above returns 1, the top here. Undug neighbours
    // return 0, so the wall between stays.
    const int32_t e1 = cObject::openTileEdge(e, c, r - 1, kWallBottom, false);
    const int32_t e2 = cObject::openTileEdge(e, c - 1, r, kWallRight, false);
    const int32_t e3 = cObject::openTileEdge(e, c, r + 1, kWallTop, false);
    const int32_t e4 = cObject::openTileEdge(e, c + 1, r, kWallLeft, false);
    // Coming from the left into an undug cell with no other opening gives the mask ~2 & 15 = 13,
    // stored as 14.
    cObject::openTileEdge(e, c, r, e1 | e2 | e3 | e4 | from, true);
    // Runs after all the edges are final, since corners are derived from the masks. The diagonal
    // cells are included because their corners depend on this cell too.
    for (int32_t row = r - 1; row <= r + 1; ++row)
        for (int32_t column = c - 1; column <= c + 1; ++column) cObject::updateTileCorners(e, column, row);

    int32_t camX = 0, camY = 0;
    if (cObject* cam = cObject::camera()) {
        camX = cam->posX(cObject::POS_CURRENT);
        camY = cam->posY(cObject::POS_CURRENT);
    }
    // Centre of the cell in screen pixels, for the hook.
    const int32_t x = c * cObject::TILE_CELL - camX / kFixed + cObject::TILE_CELL / 2;
    const int32_t y = r * cObject::TILE_CELL - camY / kFixed + cObject::TILE_CELL / 2;
    const int32_t p = cObject::s_walkerCellKind;
    if (p != cObject::TILE_COIN && p != cObject::TILE_HAZARD) return;
    if (p == cObject::TILE_HAZARD) {
        loop(e->player, kStunned);
        IntArray* times = cGame::s_walkerStunTimes;
        const int32_t choice = cGame::gameStateWord(GS::START_CHOICE);
        // While this is 1 or more, updateWalker takes no new direction. A missing table or a
        // choice outside it means no stun.
        cGame::s_walkerStunTime =
            times != nullptr && choice >= 0 && choice < times->m_length ? times->data()[choice] : 0;
    }
    if (cGame::s_tileCellEnteredHook != nullptr) cGame::s_tileCellEnteredHook(p, x, y);
}

void updateWalker(cObject* e) {
    // The whole update is skipped during a bump, so no input is taken and no move advances.
    if (cObject::s_walkerCellKind == cObject::TILE_BLOCK && bumping(e->player)) return;
    if (cGame::s_walkerStunTime < 1 && e->moveTime < 1) {
        const Direction d = input(e);
        if (d != NONE) step(e, d);
    }
    // Taken after a possible step, so a move that starts and finishes within one long frame is
    // still seen as an arrival. The test below then holds once per move.
    const int32_t before = e->moveTime;
    cObject::updateCommon(e, 0);
    if (before > 0 && e->moveTime < 1) {
        // The wall on the side it came from.
        const int32_t from = cObject::s_walkerAxis == 0 ? ((e->flags & kFacingRight) != 0 ? kWallLeft : kWallRight)
                                                        : ((e->flags & kFacingUp) != 0 ? kWallBottom : kWallTop);
        // The cell comes from the target position, which is exact on arrival.
        enter(e, e->posX(cObject::POS_TARGET) / kCellFixed, e->posY(cObject::POS_TARGET) / kCellFixed, from);
    }
}

}  // namespace

void cObject::updateKind12(cObject* e) {
    if (e->state == State::NEW) setUp(e);
    else if (e->state == TILE_WALKER_STATE) updateWalker(e);
}

// Each property byte holds the kinds of two tiles, the even one in the high half: tile 5 reads the
// low half of byte 2. Tile 0xFF, a missing table and a tile beyond it all count as blocking.
int32_t cObject::getTileCell(cObject*, int32_t column, int32_t row) {
    const int32_t v = TNLibPlayer::getLayerTile(0, column, row);
    ByteArray* props = cGame::s_tileProps;
    if (v == 0xFF || props == nullptr || v / 2 >= props->m_length) return TILE_BLOCK;
    // Unsigned, because a byte of 0x80 or more would otherwise give a negative kind after the
    // shift.
    const int32_t b = uint8_t(props->data()[v / 2]);
    return v % 2 == 0 ? b >> 4 : b & 0xF;
}

// Removes the given walls from a dug cell and returns the opposite side's bit, or 0 if nothing
// changed. The return value is meaningful for a single bit only. With make, an undug cell is
// created with walls everywhere but at bits.
int32_t cObject::openTileEdge(cObject*, int32_t column, int32_t row, int32_t bits, bool make) {
    if (!wallable(column, row)) return 0;
    int8_t* cell = cellOf(cGame::s_tileMapA, column, row);
    const int32_t a = *cell;
    if (walled(a)) {
        const int32_t m = a - 1;
        if ((m & bits) == 0) return 0;
        *cell = int8_t((m & ~bits) + 1);
        return bits < 4 ? bits * 4 : bits / 4;
    }
    // A value of 1 is already fully open; without this test it would be given walls again.
    if (make && a != 1) {
        const int32_t open = bits | (row == TILE_WALL_ROW ? kWallTop : 0);
        *cell = int8_t((~open & 15) + 1);
    }
    return 0;
}

void cObject::updateTileCorners(cObject*, int32_t column, int32_t row) {
    if (!wallable(column, row)) return;
    int8_t* corners = cellOf(cGame::s_tileMapB, column, row);
    if (corners == nullptr) return;
    // The low half of the byte is kept; the corner bits in the high half are rebuilt from nothing.
    int32_t b = uint8_t(*corners) & 0x0F;
    const int32_t a = *cellOf(cGame::s_tileMapA, column, row);
    if (a >= 1 && a <= 15) {
        const int32_t m = a - 1;
        for (int32_t k = 0; k < 4; ++k) {
            // Corner k lies between sides k and k + 1. For k = 1 these are left and bottom (mask
            // 6), the diagonal is the cell below left, and the bit set is 0x20.
            const int32_t sides = (1 << k) | (1 << ((k + 1) % 4));
            if ((m & sides) != 0) continue;
            const int32_t dc = column + (k < 2 ? -1 : 1);
            const int32_t dr = row + (k == 0 || k == 3 ? -1 : 1);
            if (dr < TILE_WALL_ROW) continue;
            const int8_t* diagonal = cellOf(cGame::s_tileMapA, dc, dr);
            // A corner is marked where both sides are open but the diagonal cell is undug or
            // walled all round.
            if (diagonal != nullptr && !(*diagonal >= 1 && *diagonal <= 15)) b |= 1 << (k + 4);
        }
    }
    *corners = int8_t(b);
}
