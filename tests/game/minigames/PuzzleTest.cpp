// The picture puzzle: key colours and boxes from small masks (scan order,
// magenta and transparent black left out, opaque black kept, at most 32),
// pre-placing and dealing by start choice, the slot centres, the arrival
// and return curves, the snap window's edges, and through the screen: a
// locked piece pulled off, a drag's release kept apart from a tap, and a
// mask without a size ending the puzzle at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/minigames/Puzzle.h"
#include "tests/support/ScreenshotRun.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using Z = Puzzle;
using PW = Puzzle::Piece;
using PS = Puzzle::State;

constexpr int32_t kMagenta = int32_t(0xFFFF00FF);
constexpr int32_t kRed = int32_t(0xFFFF0000);
constexpr int32_t kGreen = int32_t(0xFF00FF00);
constexpr int32_t kBlue = int32_t(0xFF0000FF);

class PuzzleTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        cGame::s_minigameParams = params(ints({15, 24, 31}), ints({1, 2, 3}), ints({0, 0, 0, 0}), ints({150, 120, 100, 80}));
    }
    void TearDown() override {
        Z::release();
        MinigameFixture::TearDown();
    }
    static IntArray* pixels(const std::vector<int32_t>& v) {
        IntArray* a = newIntArray(int32_t(v.size()));
        for (size_t i = 0; i < v.size(); ++i) a->data()[i] = v[i];
        return a;
    }
    // The pieces of a w x h mask: key colours, rows and boxes.
    static void cut(const std::vector<int32_t>& mask, int32_t w, int32_t h) {
        IntArray* m = pixels(mask);
        Z::puzzleCollectKeyColours(m);
        Z::s_puzzlePieces = newObjectArray(M::s_puzzlePieceCount);
        for (int32_t i = 0; i < M::s_puzzlePieceCount; ++i) Z::s_puzzlePieces->data()[i] = newIntArray(PW::WORDS);
        Z::puzzleMeasurePieces(m, w, h);
        Z::s_puzzlePieceImages = Z::puzzleBuildPieceImages(m, m, w, h);
        Z::s_puzzlePieceTransform = newIntArray(M::s_puzzlePieceCount);
        Z::s_puzzleBoardX = 140;
        Z::s_puzzleBoardY = 70;
    }
    // n pieces side by side, each 10 x 20.
    static void strip(int32_t n) {
        std::vector<int32_t> mask;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 10 * n; ++x) mask.push_back(int32_t(0xFF000000) | (x / 10 + 1) * 0x050301);
        cut(mask, 10 * n, 20);
    }
    static int32_t placed() {
        int32_t n = 0;
        for (int32_t i = 0; i < Z::pieceCount(); ++i) n += Z::word(i, PW::STATE) == PS::PLACED ? 1 : 0;
        return n;
    }
};

TEST_F(PuzzleTest, KeyColoursInScanOrder) {
    struct Case {
        const char* label;
        std::vector<int32_t> mask;
        std::vector<int32_t> keys;
    };
    const Case cases[] = {
        {"magenta between", {kMagenta, kRed, kMagenta, kGreen, kRed}, {kRed, kGreen}},
        {"transparent black out, opaque black in", {0, kBlue, 0, kGreen, int32_t(0xFF000000)}, {kBlue, kGreen, int32_t(0xFF000000)}},
        {"alpha does not make a colour", {kRed, int32_t(0x80FF0000), kGreen, int32_t(0x40FF0000)}, {kRed, kGreen}},
        {"magenta of any alpha is no key", {int32_t(0x10FF00FF), kBlue}, {kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Z::puzzleCollectKeyColours(pixels(c.mask));
        ASSERT_EQ(M::s_puzzlePieceCount, int32_t(c.keys.size()));
        for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(Z::s_puzzleKeyColours->data()[i], c.keys[i]);
    }
    // More than 32 colours: the first 32 are the pieces.
    std::vector<int32_t> many;
    for (int32_t i = 1; i <= 40; ++i) many.push_back(int32_t(0xFF000000) | i);
    Z::puzzleCollectKeyColours(pixels(many));
    EXPECT_EQ(M::s_puzzlePieceCount, 32);
    EXPECT_EQ(Z::s_puzzleKeyColours->data()[31], int32_t(0xFF000000) | 32);
}

// Boxes hold each piece's pixels, tabs included; words 6 and 7 are one
// less than the size.
TEST_F(PuzzleTest, BoxesAndSizes) {
    const int32_t r = kRed, g = kGreen, m = kMagenta;
    cut({r, r, g, g,   //
         r, g, g, m,   //
         m, r, g, g},  //
        4, 3);
    ASSERT_EQ(M::s_puzzlePieceCount, 2);
    const int32_t red[] = {0, 1, 0, 2}, green[] = {1, 3, 0, 2};
    for (int32_t w = 0; w < 4; ++w) {
        EXPECT_EQ(Z::word(0, w), red[w]);
        EXPECT_EQ(Z::word(1, w), green[w]);
    }
    Z::puzzleInitPiece(1);
    EXPECT_EQ(Z::word(1, PW::WIDTH), 2);
    EXPECT_EQ(Z::word(1, PW::HEIGHT), 2);
    EXPECT_EQ(Z::word(1, PW::STATE), PS::NOT_DEALT);
    EXPECT_EQ(Z::puzzlePieceHomeX(1), 140 + 1 + 1);
    EXPECT_EQ(Z::puzzlePieceHomeY(1), 70 + 0 + 1);
}

// Pieces kept for play by start choice (all, 6, 4), the rest laid before
// play; dealt pieces come unrotated at start choice 0; with two pieces left
// the third slot stays empty.
TEST_F(PuzzleTest, PreplacingAndDealingByStartChoice) {
    struct Case {
        int32_t pieces, choice, placed;
    };
    const Case cases[] = {{10, 2, 0}, {10, 1, 4}, {10, 0, 6}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pieces << " pieces, start choice " << c.choice);
        word(GS::START_CHOICE) = c.choice;
        strip(c.pieces);
        for (int32_t i = 0; i < c.pieces; ++i) Z::s_puzzlePieceTransform->data()[i] = 5;
        Z::puzzleSetup();
        EXPECT_EQ(M::s_puzzlePlacedCount, c.placed);
        EXPECT_EQ(placed(), c.placed);
        for (int32_t s = 0; s < Z::TRAY_SLOTS; ++s) {
            const int32_t p = Z::s_puzzleTray->data()[s];
            ASSERT_GE(p, 0);
            EXPECT_EQ(Z::word(p, PW::STATE), PS::ARRIVING);
            EXPECT_EQ(Z::s_puzzlePieceTransform->data()[p], c.choice == 0 ? 0 : 5);
            EXPECT_EQ(Z::word(p, PW::X), Z::puzzleTraySlotX(s));
        }
    }
    word(GS::START_CHOICE) = 2;
    strip(2);
    Z::puzzleSetup();
    EXPECT_EQ(Z::s_puzzleTray->data()[2], -1);
    EXPECT_FALSE(Z::puzzleFillTraySlot(2));
    EXPECT_EQ(Z::puzzleTraySlotX(0), 190);
    EXPECT_EQ(Z::puzzleTraySlotX(1), 320);
    EXPECT_EQ(Z::puzzleTraySlotX(2), 450);
    EXPECT_EQ(Z::s_puzzleTrayCellHeight, 11);  // 19 at 60 %
    EXPECT_EQ(Z::s_puzzleTrayY, 480 - 11 - 30);
}

// Arriving grows a piece from 5 % to 60 % over 500 ms; returning flies it
// back in a straight line while it shrinks from 100 % to 60 % over 250 ms.
TEST_F(PuzzleTest, ArrivalAndReturnCurves) {
    word(GS::START_CHOICE) = 2;
    strip(3);
    Z::puzzleSetup();
    const int32_t p = Z::s_puzzleTray->data()[0];
    cGame::s_frameTime = 250;
    Z::puzzleAnimateTray();
    EXPECT_EQ(Z::s_puzzlePieceScale->data()[p], 32 * 256 + 128);  // 32.5 %
    Z::puzzleAnimateTray();
    EXPECT_EQ(Z::s_puzzlePieceScale->data()[p], 60 * 256);
    EXPECT_EQ(Z::word(p, PW::STATE), PS::IN_PLAY);

    int32_t* r = Z::row(p);
    r[PW::X] = 90;
    r[PW::Y] = 105;
    r[PW::STATE] = PS::RETURNING;
    r[PW::TIMER] = Z::RETURN_MS;
    cGame::s_frameTime = 125;
    Z::puzzleAnimateTray();
    EXPECT_EQ(Z::s_puzzlePieceScale->data()[p], 80 * 256);
    EXPECT_EQ(r[PW::OFFSET_X], (190 - 90) / 2);
    EXPECT_EQ(r[PW::OFFSET_Y], (Z::puzzleTraySlotY() - 105) / 2);
    Z::puzzleAnimateTray();
    EXPECT_EQ(r[PW::STATE], PS::IN_PLAY);
    EXPECT_EQ(r[PW::X], 190);
    EXPECT_EQ(r[PW::OFFSET_X], 0);
    EXPECT_EQ(Z::s_puzzlePieceScale->data()[p], 60 * 256);
}

// The window around home + 8: 20 px either way locks, 21 does not, on
// either axis; a lock puts the piece 8 px up-left of home and moves the
// cursor with it.
TEST_F(PuzzleTest, SnapWindowEdges) {
    strip(2);
    for (int32_t i = 0; i < 2; ++i) Z::puzzleInitPiece(i);
    struct Case {
        int32_t dx, dy;  // the drawn top-left's distance from the home top-left
        bool snaps;
    };
    const Case cases[] = {{28, 8, true}, {29, 8, false}, {-12, 8, true}, {-13, 8, false},
                          {8, 28, true}, {8, 29, false}, {8, -12, true}, {8, -13, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        int32_t* r = Z::row(1);
        Z::s_puzzleLift = 40;
        r[PW::X] = 140 + 10 + c.dx + r[PW::WIDTH] / 2;
        r[PW::Y] = 70 + c.dy + r[PW::HEIGHT] / 2 + 40;
        Z::s_puzzleCursorX = 300 * 256;
        Z::s_puzzleCursorY = 200 * 256;
        const int32_t x = r[PW::X], y = r[PW::Y];
        EXPECT_EQ(Z::puzzleTrySnap(1), c.snaps);
        if (c.snaps) {
            EXPECT_EQ(r[PW::X], Z::puzzlePieceHomeX(1) - 8);
            EXPECT_EQ(r[PW::Y], Z::puzzlePieceHomeY(1) - 8);
            EXPECT_EQ(Z::s_puzzleCursorX, (300 + r[PW::X] - x) * 256);
            EXPECT_EQ(Z::s_puzzleCursorY, (200 + r[PW::Y] - y) * 256);
            EXPECT_EQ(Z::s_puzzleLift, 0);
        } else {
            EXPECT_EQ(r[PW::X], x);
            EXPECT_EQ(Z::s_puzzleLift, 40);
        }
    }
}

class PuzzleScreenTest : public PuzzleTest {
protected:
    // The puzzle at level 1 in play on a strip of three pieces (the test's
    // banks hold no mask), every piece at rest in the tray.
    int32_t play() {
        word(GS::MINIGAME_LEVEL + M::PUZZLE_ID) = 1;
        word(GS::START_CHOICE) = 2;
        const int32_t slot = openMinigame(Type::PUZZLE, false);
        strip(3);
        Z::puzzleSetup();
        cGame::s_frameTime = 500;
        Z::puzzleAnimateTray();
        cGame::s_frameTime = 66;
        key(Key::FIRE);
        EXPECT_TRUE(runTo(slot, M::SubState::PLAY));
        return slot;
    }
    static void hold(int32_t slot) {
        const int32_t p = Z::s_puzzleTray->data()[slot];
        Z::s_puzzleHeldPiece = p;
        Z::s_puzzleCursorX = Z::word(p, PW::X) * 256;
        Z::s_puzzleCursorY = Z::word(p, PW::Y) * 256;
    }
};

// With no mask to cut, the puzzle ends at its first update of play, lost.
TEST_F(PuzzleScreenTest, AMaskWithoutASizeEndsThePuzzle) {
    word(GS::MINIGAME_LEVEL + M::PUZZLE_ID) = 1;
    const int32_t slot = openMinigame(Type::PUZZLE, false);
    EXPECT_EQ(Z::s_puzzlePieces, nullptr);
    key(Key::FIRE);
    ASSERT_TRUE(runTo(slot, M::SubState::PLAY));
    canvasFrame();
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::FAILED);
    EXPECT_GT(M::s_minigameEndDelay, 0);
    EXPECT_TRUE(runTo(slot, M::SubState::RESULTS, 20));
}

// A release that ends a drag over the tray keeps the piece held; a tap on
// its slot sends it back to rest.
TEST_F(PuzzleScreenTest, ADragsReleaseIsNoTap) {
    play();
    hold(0);
    for (bool dragged : {true, false}) {
        SCOPED_TRACE(dragged ? "a drag's release" : "a tap");
        cGame::s_pointerReleased = true;
        cGame::s_releaseEndedDrag = dragged;
        cGame::s_releaseX = Z::puzzleTraySlotX(0);
        cGame::s_releaseY = Z::puzzleTraySlotY();
        frame();
        EXPECT_EQ(Z::s_puzzleHeldPiece, dragged ? Z::s_puzzleTray->data()[0] : -1);
        EXPECT_FALSE(cGame::s_pointerReleased);
    }
}

// A turn that brings a piece near home upright locks it; a drag of more
// than 47 px down in the same update pulls it off 21 px.
TEST_F(PuzzleScreenTest, ALockedPieceIsPulledOff) {
    play();
    hold(1);
    const int32_t p = Z::s_puzzleHeldPiece;
    int32_t* r = Z::row(p);
    Z::s_puzzlePieceTransform->data()[p] = 6;
    r[PW::X] = Z::puzzlePieceHomeX(p) - 8;
    r[PW::Y] = Z::puzzlePieceHomeY(p) - 8 + Z::s_puzzleLift;
    Z::s_puzzleCursorX = 300 * 256;
    Z::s_puzzleCursorY = 200 * 256;
    cGame::s_pointerDragged = true;
    cGame::s_pointerX = 300;
    cGame::s_pointerY = 260;
    key(Key::NUM0);
    cGame::s_pointerDragged = false;
    EXPECT_EQ(Z::s_puzzlePieceTransform->data()[p], 0);
    EXPECT_FALSE(Z::s_puzzleSnapped);
    EXPECT_EQ(r[PW::Y], Z::puzzlePieceHomeY(p) - 8 + 21);
    EXPECT_EQ(Z::s_puzzleCursorY, (200 + 21) * 256);
    EXPECT_EQ(Z::s_puzzlePullY, 0);
}

// The demo mask (bank 43, frame 0) drawn by tarnvale-data: its pieces as
// the game cuts them, and as a reader of our own in Python and PIL finds
// them in the same picture.
TEST_F(PuzzleTest, TheDemoMaskReadIndependently) {
    if (std::string(TV_IMAGING_PYTHON).empty()) GTEST_SKIP() << "no python3 with PIL";
    ScreenshotRun r("puzzle-mask");
    const std::string mask = (r.dir() / "mask.png").string();
    const std::string draw = std::string("'") + TARNVALE_DATA + "' --root '" + (r.dir() / "root").string() +
                             "' frame 0 43 0 '" + mask + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(draw.c_str()), 0);
    Picture picture;
    ASSERT_TRUE(readPng(mask, picture));
    std::vector<int32_t> argb;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) argb.push_back(int32_t(0xFF000000u | picture.at(x, y)));
    cut(argb, picture.width, picture.height);
    std::ostringstream ours;
    for (int32_t i = 0; i < M::s_puzzlePieceCount; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%06x %d %d %d %d\n", unsigned(Z::s_puzzleKeyColours->data()[i]) & 0xFFFFFFu,
                      int(Z::word(i, PW::MIN_X)), int(Z::word(i, PW::MAX_X)), int(Z::word(i, PW::MIN_Y)),
                      int(Z::word(i, PW::MAX_Y)));
        ours << line;
    }
    const std::string listed = (r.dir() / "pieces.txt").string();
    const std::string read = std::string("'") + TV_IMAGING_PYTHON + "' '" + TV_PUZZLE_MASK_READER + "' '" + mask +
                             "' > '" + listed + "'";
    ASSERT_EQ(std::system(read.c_str()), 0);
    std::stringstream theirs;
    theirs << std::ifstream(listed).rdbuf();
    EXPECT_EQ(M::s_puzzlePieceCount, 12);
    EXPECT_EQ(ours.str(), theirs.str());
}

}  // namespace
