// The tile walker on a small fixture map (5 x 6 cells: two rows of sky, the
// grass, three rows of earth with a rock, a coin and a pool): its set-up,
// the walled path it digs (walls, shared walls opened on both sides, row 3's
// open top, grass never walled, the corner bits), the property nibbles and
// out-of-table values, turns at the grid's edge, the bump that holds input,
// pointer steering, hazards and coins reported to the minigame, and the
// camera following at the walker's speed.
#include <array>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "platform/lcdui/Graphics.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

using Key = cGame::GameKey;

constexpr int32_t kCols = 5, kRows = 6;
constexpr int32_t kSlot = 97;
constexpr int32_t kRock = 17, kCoin = 18, kPool = 19, kGravel = 21;

struct Entered {
    int32_t property, x, y;
};
std::vector<Entered> g_entered;

class TileWalkerTest : public JourneyFixture {
protected:
    void SetUp() override {
        JourneyFixture::SetUp();
        g_entered.clear();
        cGame::createMessageRing();
        registerJourney();
        cGame::s_keys = newByteArray(cGame::KEY_COUNT);
        cGame::s_screenWidth = 640;
        cGame::s_screenHeight = 480;
        cGame::s_walkerStunTime = 0;
        cGame::s_walkerStunTimes = ints({500, 1500, 3000});
        cGame::s_tileCellEnteredHook = [](int32_t p, int32_t x, int32_t y) { g_entered.push_back({p, x, y}); };
        // Every walker animation three frames long (198 ms).
        std::vector<std::vector<int32_t>> anims(68, {0, 1, 2});
        cGame::s_sprites->data()[kSlot] = bank(anims);
        cGame::s_sprites->data()[120] = standardBank();  // the path effect
        // Sky, grass, earth; a rock at (4, 3), gold at (0, 4), a pool at
        // (1, 5) and gravel at (4, 5).
        const int8_t map[kRows][kCols] = {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {1, 1, 1, 1, 1},
                                          {0, 0, 0, 0, kRock},  {kCoin, 0, 0, 0, 0},   {0, kPool, 0, 0, kGravel}};
        cGame::s_tileMapA = newByteArray(kCols * kRows);
        cGame::s_tileMapB = newByteArray(kCols * kRows);
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kCols; ++c) cGame::s_tileMapA->data()[r * kCols + c] = map[r][c];
        // Properties, two a byte, the even value high: 0 and 1 plain, 2 to 16
        // plain, 17 blocks, 18 a coin, 19 a hazard, 21 gravel (9).
        const uint8_t props[] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x84, 0x6F, 0x89};
        cGame::s_tileProps = newByteArray(int32_t(sizeof props));
        for (size_t i = 0; i < sizeof props; ++i) cGame::s_tileProps->data()[i] = int8_t(props[i]);
        ByteArray* header = newByteArray(4);
        header->data()[0] = kCols;
        header->data()[2] = kRows;
        TNLibPlayer::initLayers(640, 480, 100, 100);
        TNLibPlayer::setupLayer(0, header, cGame::s_tileMapA, cGame::s_tileMapB, nullptr, 0,
                                javax_microedition_lcdui_Graphics::TOP, false, false);
        cObjectEngine::s_sceneWidth = kCols * 100;
        cObjectEngine::s_sceneHeight = kRows * 100;
    }
    void TearDown() override {
        cGame::s_tileCellEnteredHook = nullptr;
        cGame::s_tileMapA = cGame::s_tileMapB = cGame::s_tileProps = nullptr;
        JourneyFixture::TearDown();
    }

    static IntArray* ints(std::initializer_list<int32_t> v) {
        IntArray* a = newIntArray(int32_t(v.size()));
        int32_t i = 0;
        for (int32_t x : v) a->data()[i++] = x;
        return a;
    }
    static int32_t cell(int32_t c, int32_t r) { return cGame::s_tileMapA->data()[r * kCols + c]; }
    static int32_t corners(int32_t c, int32_t r) { return uint8_t(cGame::s_tileMapB->data()[r * kCols + c]); }
    static void setKey(int32_t key, int32_t state) { cGame::s_keys->data()[key] = int8_t(state); }

    // The walker set up at cell (c, r), in state 4.
    cObject* walker(int32_t c, int32_t r) {
        cObject* w = entity(Kind::TILE_WALKER, cObject::TILE_WALKER_TYPE, c * 100 + 50, r * 100 + 72, 0);
        w->spriteSlot = kSlot;
        cObject::update(w);
        EXPECT_EQ(w->state, cObject::TILE_WALKER_STATE);
        return w;
    }
    static void frame(cObject* w) {
        cObject::update(w);
        cObject::animate(w);
    }
    // Holds the key for one update, then lets the walker finish the move.
    static void move(cObject* w, int32_t key) {
        setKey(key, 1);
        frame(w);
        setKey(key, 0);
        for (int i = 0; i < 20 && w->moveTime > 0; ++i) frame(w);
    }
    static std::pair<int32_t, int32_t> at(cObject* w) {
        return {w->posX(cObject::POS_CURRENT) / 25600, w->posY(cObject::POS_CURRENT) / 25600};
    }
};

TEST_F(TileWalkerTest, SetUpMakesTheWalkerAndSendsOtherKind12EntitiesToState1) {
    cObject* other = entity(Kind::TILE_WALKER, 40, 0, 0, 0);
    cObject::update(other);
    EXPECT_EQ(other->state, cObject::State::ACTIVE);
    cObject* w = walker(2, 2);
    EXPECT_EQ(cObject::s_tileWalkerIndex, w->index);
    EXPECT_EQ(w->flags & 1, 1);  // facing right
    EXPECT_EQ(cObject::s_walkerAxis, 0);
    EXPECT_EQ(cObject::s_walkerCellKind, cObject::TILE_PLAIN);
    ASSERT_NE(w->player, nullptr);
    EXPECT_EQ(w->player->anim, 62);
    ASSERT_NE(w->overlayPlayer, nullptr);
    EXPECT_EQ(w->overlayPlayer->anim, -1);
}

// Down into row 3, right, down, left: a 2 x 2 room. Each fresh cell is
// walled on every side but the one it was entered from (row 3 keeps its
// top open); entering next to visited cells opens the shared walls on both
// sides. Masks: 1 top, 2 left, 4 bottom, 8 right; a cell's value is mask + 1.
TEST_F(TileWalkerTest, TheWalkerDigsAWalledPath) {
    cObject* w = walker(2, 2);
    cGame::s_tileMapB->data()[3 * kCols + 3] = 0x05;  // bits 0 to 3 are kept
    struct Step {
        int32_t key;
        std::vector<std::vector<int32_t>> cells;  // column, row, value, corner bits
    };
    const Step steps[] = {
        {Key::DOWN, {{2, 3, 1 + 2 + 4 + 8, 0}, {2, 2, 1, 0}}},
        {Key::RIGHT, {{2, 3, 1 + 2 + 4, 0}, {3, 3, 1 + 4 + 8, 0x05}}},
        // (3, 3) opens its bottom; its bottom-left corner faces the earth at (2, 4).
        {Key::DOWN, {{3, 3, 1 + 8, 0x25}, {3, 4, 1 + 2 + 4 + 8, 0}}},
        // (2, 4) between (2, 3) above and (3, 4) on its right: the room's
        // inner walls are gone and so is the corner.
        {Key::LEFT, {{2, 3, 1 + 2, 0}, {3, 3, 1 + 8, 0x05}, {3, 4, 1 + 4 + 8, 0}, {2, 4, 1 + 2 + 4, 0}}},
    };
    for (const Step& s : steps) {
        move(w, s.key);
        for (const auto& c : s.cells) {
            SCOPED_TRACE(testing::Message() << "key " << s.key << " cell " << c[0] << "," << c[1]);
            EXPECT_EQ(cell(c[0], c[1]), c[2]);
            EXPECT_EQ(corners(c[0], c[1]), c[3]);
        }
    }
    EXPECT_EQ(at(w), std::make_pair(2, 4));
    // Grass and sky are never touched.
    for (int32_t c = 0; c < kCols; ++c) {
        EXPECT_EQ(cell(c, 2), 1);
        EXPECT_EQ(cell(c, 1), -1);
    }
}

TEST_F(TileWalkerTest, OpenTileEdgeAndCorners) {
    struct Case {
        const char* name;
        int32_t c, r, before, bits;
        bool make;
        int32_t after, result;
    };
    const Case cases[] = {
        {"fresh cell walled but the open side", 1, 4, 0, 2, true, 14, 0},
        {"fresh cell in row 3 keeps its top", 1, 3, 0, 0, true, 15, 0},
        {"fresh cell without make", 1, 4, 0, 2, false, 0, 0},
        {"value 1 never walled", 1, 4, 1, 0, true, 1, 0},
        {"a coin cell becomes a tunnel", 1, 4, kCoin, 8, true, 8, 0},
        {"neighbour's bottom wall opens: the top of the next", 1, 4, 16, 4, false, 12, 1},
        {"neighbour's right wall: the left of the next", 1, 4, 16, 8, false, 8, 2},
        {"neighbour's top wall: the bottom of the next", 1, 4, 16, 1, false, 15, 4},
        {"neighbour's left wall: the right of the next", 1, 4, 16, 2, false, 14, 8},
        {"no such wall", 1, 4, 1 + 2, 4, false, 3, 0},
        {"row 2 untouched", 1, 2, 16, 4, true, 16, 0},
        {"outside the grid", -1, 4, 0, 4, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool inside = k.c >= 0;
        if (inside) cGame::s_tileMapA->data()[k.r * kCols + k.c] = int8_t(k.before);
        EXPECT_EQ(cObject::openTileEdge(nullptr, k.c, k.r, k.bits, k.make), k.result);
        if (inside) {
            EXPECT_EQ(cell(k.c, k.r), k.after);
        }
    }
    // Corners: bit 4 top-left, 5 bottom-left, 6 bottom-right, 7 top-right,
    // each where both sides are open and the diagonal cell (row 3 or below)
    // is not a tunnel. An open cell at (2, 4) among earth has all four.
    for (auto [c, r] : {std::pair{1, 3}, {3, 3}, {1, 5}, {3, 5}, {1, 4}}) cGame::s_tileMapA->data()[r * kCols + c] = 0;
    cGame::s_tileMapA->data()[4 * kCols + 2] = 1;
    cObject::updateTileCorners(nullptr, 2, 4);
    EXPECT_EQ(corners(2, 4), 0xF0);
    // A tunnel up-left takes the top-left; a wall on the right (mask 8) the
    // bottom-right and the top-right.
    cGame::s_tileMapA->data()[3 * kCols + 1] = 5;
    cGame::s_tileMapA->data()[4 * kCols + 2] = 1 + 8;
    cObject::updateTileCorners(nullptr, 2, 4);
    EXPECT_EQ(corners(2, 4), 0x20);
    // Row 3's diagonals above lie in the grass: only the bottom corners.
    cGame::s_tileMapA->data()[3 * kCols + 2] = 1;
    cGame::s_tileMapA->data()[4 * kCols + 2] = 0;
    cObject::updateTileCorners(nullptr, 2, 3);
    EXPECT_EQ(corners(2, 3), 0x60);
}

// Properties two a byte, the even value in the high nibble; a value past
// the table, or -1, blocks.
TEST_F(TileWalkerTest, PropertiesOfTileValues) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 8}, {kRock, 4}, {kCoin, 6}, {kPool, 15}, {kGravel, 9},
                                                 {16, 8}, {-1, 4}, {22, 4}, {120, 4}};
    for (auto [value, property] : cases) {
        SCOPED_TRACE(value);
        cGame::s_tileMapA->data()[4 * kCols + 3] = int8_t(value);
        EXPECT_EQ(cObject::getTileCell(nullptr, 3, 4), property);
    }
}

// At the grid's edges and toward rows 0 and 1 the walker only turns.
TEST_F(TileWalkerTest, MovesOffTheGridOnlyTurn) {
    struct Case {
        int32_t c, r, key, anim, facing;
    };
    const Case cases[] = {{0, 2, Key::LEFT, 62, 0}, {4, 2, Key::RIGHT, 62, 1}, {2, 2, Key::UP, 64, 3},
                          {2, 5, Key::DOWN, 63, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key);
        cObject::clearObjects();
        cObject* w = walker(k.c, k.r);
        cObject::s_walkerCellKind = cObject::TILE_HAZARD;
        setKey(k.key, 1);
        frame(w);
        setKey(k.key, 0);
        EXPECT_EQ(at(w), std::make_pair(k.c, k.r));
        EXPECT_EQ(w->moveTime, 0);
        EXPECT_EQ(w->player->anim, k.anim);
        EXPECT_EQ(w->flags & 3, k.facing);
        EXPECT_EQ(cObject::s_walkerCellKind, cObject::TILE_PLAIN);
    }
}

// Rock bumps: the walker stays, and input waits until the bump has played.
TEST_F(TileWalkerTest, ABumpHoldsInputUntilItEnds) {
    cObject* w = walker(3, 2);
    move(w, Key::DOWN);
    ASSERT_EQ(at(w), std::make_pair(3, 3));
    setKey(Key::RIGHT, 1);
    frame(w);
    EXPECT_EQ(w->player->anim, 55);
    EXPECT_EQ(cObject::s_walkerCellKind, cObject::TILE_BLOCK);
    setKey(Key::RIGHT, 0);
    setKey(Key::LEFT, 1);
    frame(w);
    frame(w);
    EXPECT_EQ(w->player->anim, 55);
    EXPECT_EQ(w->moveTime, 0);
    for (int i = 0; i < 3; ++i) frame(w);
    EXPECT_EQ(w->player->anim, 58);
    EXPECT_EQ(w->flags & 1, 0);
    EXPECT_EQ(at(w), std::make_pair(3, 3));
    EXPECT_GT(w->moveTime, 0);
}

// The pointer held down steers by where it lies from the walker's cell
// (0 to 99 on both axes): the longer axis decides, inside the cell nothing.
TEST_F(TileWalkerTest, PointerSteering) {
    struct Case {
        int32_t dx, dy;  // from the cell's top left
        int32_t c, r;    // the cell moved to from (2, 3)
    };
    const Case cases[] = {{-60, 50, 1, 3},  {150, 50, 3, 3}, {50, 150, 2, 4},   {50, -80, 2, 2},
                          {50, 50, 2, 3},   {99, 99, 2, 3},  {80, 20, 2, 3},    {-40, 40, 2, 3},
                          {130, -120, 3, 3}, {-100, 100, 2, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
        cObject::clearObjects();
        cGame::s_tileMapA->data()[3 * kCols + 2] = 0;
        cObject* w = walker(2, 3);
        cObject::animate(w);  // places the player at the cell's x 50, y 72
        cGame::s_pointerPressed = true;
        cGame::s_pointerX = w->player->x - 50 + k.dx;
        cGame::s_pointerY = w->player->y - 72 + k.dy;
        frame(w);
        cGame::s_pointerPressed = false;
        for (int i = 0; i < 20 && w->moveTime > 0; ++i) frame(w);
        EXPECT_EQ(at(w), std::make_pair(k.c, k.r));
    }
}

// Entering a pool stuns for the start choice's time and plays the stunned
// loop; a coin and a pool are reported with the cell's centre on screen.
TEST_F(TileWalkerTest, HazardsStunAndCoinsAreReported) {
    cameraAt(0, 100);
    for (int32_t choice : {0, 1, 2}) {
        SCOPED_TRACE(choice);
        g_entered.clear();
        cGame::s_walkerStunTime = 0;
        setWord(GS::START_CHOICE, choice);
        cObject* w = walker(1, 4);
        move(w, Key::DOWN);
        const std::array<int32_t, 3> stun = {500, 1500, 3000};
        EXPECT_EQ(cGame::s_walkerStunTime, stun[size_t(choice)]);
        EXPECT_EQ(w->player->anim, 67);
        ASSERT_EQ(g_entered.size(), 1u);
        EXPECT_EQ(g_entered[0].property, cObject::TILE_HAZARD);
        EXPECT_EQ(g_entered[0].x, 150);
        EXPECT_EQ(g_entered[0].y, 550 - 100);
        cObject::clearObjects();
        cameraAt(0, 100);
        cGame::s_tileMapA->data()[5 * kCols + 1] = kPool;
    }
    cGame::s_walkerStunTime = 0;
    g_entered.clear();
    cObject* w = walker(1, 4);
    move(w, Key::LEFT);
    ASSERT_EQ(g_entered.size(), 1u);
    EXPECT_EQ(g_entered[0].property, cObject::TILE_COIN);
    EXPECT_EQ(cell(0, 4), 1 + 1 + 2 + 4);  // the coin is dug out: walled top, left, bottom
    // Gravel plays the path effect while moving; plain earth does not.
    move(w, Key::RIGHT);
    w->posX(cObject::POS_CURRENT) = w->posX(cObject::POS_TARGET) = 350 * 256;
    w->posY(cObject::POS_CURRENT) = w->posY(cObject::POS_TARGET) = 472 * 256;
    setKey(Key::DOWN, 1);
    frame(w);
    setKey(Key::DOWN, 0);
    EXPECT_EQ(w->overlayPlayer->anim, -1);
    for (int i = 0; i < 20 && w->moveTime > 0; ++i) frame(w);
    setKey(Key::RIGHT, 1);
    frame(w);
    setKey(Key::RIGHT, 0);
    EXPECT_EQ(w->overlayPlayer->anim, 0);
    for (int i = 0; i < 20 && w->moveTime > 0; ++i) frame(w);
    EXPECT_EQ(w->overlayPlayer->anim, -1);
}

// The camera's target keeps the target cell one column in from the left,
// two from the right, and on the view's third row; it moves over the
// walker's move time plus a frame, scaled by the distances.
TEST_F(TileWalkerTest, TheCameraFollowsAtTheWalkersSpeed) {
    cObjectEngine::s_sceneWidth = 2000;
    cObjectEngine::s_sceneHeight = 1500;
    struct Case {
        int32_t camX, camY, c, r, key;
        int32_t targetX, targetY, moveTime;
    };
    const Case cases[] = {
        // Down from (2, 3) to row 4: the view's third row is row 4 - 2.
        {0, 0, 2, 3, Key::DOWN, 0, 200, (500 + 66) * 200 / 100},
        // Left from (2, 3) to column 1: its left neighbour column 0 leads the view.
        {200, 100, 2, 3, Key::LEFT, 0, 100, (500 + 66) * 200 / 100},
        // Right from (4, 3) to column 5: column 5 + 2 - 6 = 1.
        {0, 100, 4, 3, Key::RIGHT, 100, 100, (500 + 66) * 100 / 100},
        // Inside the view already: the camera stays.
        {0, 100, 2, 3, Key::RIGHT, 0, 100, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key);
        cObject::clearObjects();
        cObject* cam = cameraAt(k.camX, k.camY);
        cGame::s_tileMapA = newByteArray(20 * 15);
        ByteArray* header = newByteArray(4);
        header->data()[0] = 20;
        header->data()[2] = 15;
        TNLibPlayer::setupLayer(0, header, cGame::s_tileMapA, cGame::s_tileMapA, nullptr, 0,
                                javax_microedition_lcdui_Graphics::TOP, false, false);
        cObject* w = walker(k.c, k.r);
        setKey(k.key, 1);
        cObject::update(w);
        setKey(k.key, 0);
        EXPECT_EQ(cam->posX(cObject::POS_TARGET), k.targetX * 256);
        EXPECT_EQ(cam->posY(cObject::POS_TARGET), k.targetY * 256);
        EXPECT_EQ(cam->moveTime, k.moveTime);
    }
}

}  // namespace
