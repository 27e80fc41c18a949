// The picture puzzle (ScreenType::PUZZLE, minigame 8, level word 47): a
// picture cut into pieces by the key colours of a mask (frame 0 of bank 43:
// each piece painted in a colour of its own), dealt three at a time into a
// tray below the board, turned a quarter at a time and carried onto their
// places, where an unrotated piece locks when it comes close. Laying the
// last piece wins; the time running out loses. PuzzlePieces.cpp holds the
// pieces, the tray, the cursor and the snap test; PuzzleScreen.cpp the
// screen. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class TNLibPlayer;
class javax_microedition_lcdui_Image;

struct PuzzleStatics {
    int32_t s_puzzleWidth;           // the picture's and the board's size
    int32_t s_puzzleHeight;
    IntArray* s_puzzleKeyColours;    // the key colour of each piece (ARGB)
    ObjectArray* s_puzzlePieces;     // int[count][12]: PuzzlePiece rows
    ObjectArray* s_puzzlePieceImages;   // Image[count]: each piece at full size
    IntArray* s_puzzlePieceTransform;   // MIDP transform of each piece
    IntArray* s_puzzlePieceScale;       // tray image size, percent 8.8
    IntArray* s_puzzleTray;             // int[3]: the piece in each slot, -1 none
    ObjectArray* s_puzzleTrayImages;    // Image[3]
    int32_t s_puzzleBoardX;
    int32_t s_puzzleBoardY;
    int32_t s_puzzleTrayCellHeight;
    int32_t s_puzzleTrayY;
    int32_t s_puzzleHeldPiece;          // -1 none
    int32_t s_puzzleLift;               // the held piece is drawn this far up
    int32_t s_puzzleCursorX;            // 8.8
    int32_t s_puzzleCursorY;
    int32_t s_puzzleCursorSpeedX;       // 8.8 px/s
    int32_t s_puzzleCursorSpeedY;
    int32_t s_puzzleAreaLeft;
    int32_t s_puzzleAreaTop;
    int32_t s_puzzleAreaRight;
    int32_t s_puzzleAreaBottom;
    bool s_puzzleSnapped;               // the held piece has locked onto its home
    int32_t s_puzzlePullX;              // movement gathered while locked
    int32_t s_puzzlePullY;
    int32_t s_puzzleHeldWidth;
    TNLibPlayer* s_puzzleHandPlayer;    // the tutorial's pointing hand
};
extern PuzzleStatics Puzzle_statics;

class Puzzle {
public:
    // PuzzlePiece words.
    struct Piece {
        static constexpr int32_t MIN_X = 0;
        static constexpr int32_t MAX_X = 1;
        static constexpr int32_t MIN_Y = 2;
        static constexpr int32_t MAX_Y = 3;
        static constexpr int32_t X = 4;
        static constexpr int32_t Y = 5;
        static constexpr int32_t WIDTH = 6;    // one less than the image's
        static constexpr int32_t HEIGHT = 7;
        static constexpr int32_t OFFSET_X = 8;
        static constexpr int32_t OFFSET_Y = 9;
        static constexpr int32_t TIMER = 10;
        static constexpr int32_t STATE = 11;
        static constexpr int32_t WORDS = 12;
    };
    // PuzzlePieceState.
    struct State {
        static constexpr int32_t PLACED = 0;
        static constexpr int32_t IN_PLAY = 1;
        static constexpr int32_t NOT_DEALT = 2;
        static constexpr int32_t RETURNING = 3;
        static constexpr int32_t ARRIVING = 4;
        static constexpr int32_t JUST_PLACED = 5;
    };
    static constexpr int32_t MAX_PIECES = 32;
    static constexpr int32_t TRAY_SLOTS = 3;
    static constexpr int32_t MASK_SLOT = 43;
    // The pictures share the mask's bank: the common bank (53) has no
    // colours to spare for them.
    static constexpr int32_t PICTURE_SLOT = 43;
    static constexpr int32_t FIRST_PICTURE = 152;
    static constexpr int32_t PICTURES = 4;
    static constexpr int32_t BOARD_Y = 70;
    static constexpr int32_t RETURN_MS = 250;
    static constexpr int32_t ARRIVE_MS = 500;
    static constexpr int32_t PLACED_MS = 2000;
    static constexpr int32_t SNAP_SOUND = 22;
    static constexpr int32_t LEVEL_CAP = 3;

    // ---- the pieces (PuzzlePieces.cpp) ---------------------------------------------

    // Key colours from the mask's ARGB pixels in rows: each pixel differing
    // in its low 24 bits from the one before it (the first from magenta),
    // not 0, and new is appended; magenta never is. More than 32 stop the
    // collection at 32 (logged).
    static void puzzleCollectKeyColours(IntArray* mask);
    static bool containsColour(IntArray* colours, int32_t count, int32_t colour);
    // Words 0 to 3 of every piece from the w x h mask.
    static void puzzleMeasurePieces(IntArray* mask, int32_t width, int32_t height);
    // The pieces of the picture (w x h ARGB, magenta transparent) cut by
    // the mask: an image per piece, opaque where the mask holds its key.
    static ObjectArray* puzzleBuildPieceImages(IntArray* picture, IntArray* mask, int32_t width, int32_t height);
    // Initialises pieces, tray sizes, pre-placed pieces and the three slots.
    static void puzzleSetup();
    static void puzzleInitPiece(int32_t piece);
    static void puzzleComputeTraySizes();
    static void puzzlePreplacePieces();
    // Deals an undealt piece into the slot; false when none was left.
    static bool puzzleFillTraySlot(int32_t slot);
    static void puzzleLayoutTraySlot(int32_t slot);
    static int32_t puzzleTraySlotX(int32_t slot);
    static int32_t puzzleTraySlotY();
    static int32_t puzzlePieceHomeX(int32_t piece);
    static int32_t puzzlePieceHomeY(int32_t piece);
    static bool puzzleIsTrayEmpty();
    static int32_t puzzlePieceAtCursor();
    // The piece in the tray slot under the pointer, 100 for the held
    // piece's own slot, -1 none.
    static int32_t puzzleTraySlotAtPointer();
    static void puzzleResetDragArea();
    // Moves the cursor by keys or the pointer for one frame.
    static void puzzleTrackPointer();
    // Locks the held piece onto its home when close enough; true then.
    static bool puzzleTrySnap(int32_t piece);
    // One frame of the arriving, returning and just-placed animations.
    static void puzzleAnimateTray();
    // The slot's image: its piece at p percent (8.8) of its size; at 100 %
    // the full piece.
    static void puzzleScaleTrayImage(int32_t slot, int32_t percent);
    // The slot holding the piece, -1 none.
    static int32_t puzzleSlotOf(int32_t piece);

    // Word w of piece i (0 outside), and a reference for writing.
    static int32_t word(int32_t piece, int32_t w);
    static int32_t* row(int32_t piece);
    static int32_t pieceCount();
    static javax_microedition_lcdui_Image* pieceImage(int32_t piece);

    // ---- the screen (PuzzleScreen.cpp) -------------------------------------------------

    static void handlePuzzleScreen(int32_t msg);
    // Drops every table and image of the puzzle.
    static void release();

    static inline int32_t& s_puzzleWidth = Puzzle_statics.s_puzzleWidth;
    static inline int32_t& s_puzzleHeight = Puzzle_statics.s_puzzleHeight;
    static inline IntArray*& s_puzzleKeyColours = Puzzle_statics.s_puzzleKeyColours;
    static inline ObjectArray*& s_puzzlePieces = Puzzle_statics.s_puzzlePieces;
    static inline ObjectArray*& s_puzzlePieceImages = Puzzle_statics.s_puzzlePieceImages;
    static inline IntArray*& s_puzzlePieceTransform = Puzzle_statics.s_puzzlePieceTransform;
    static inline IntArray*& s_puzzlePieceScale = Puzzle_statics.s_puzzlePieceScale;
    static inline IntArray*& s_puzzleTray = Puzzle_statics.s_puzzleTray;
    static inline ObjectArray*& s_puzzleTrayImages = Puzzle_statics.s_puzzleTrayImages;
    static inline int32_t& s_puzzleBoardX = Puzzle_statics.s_puzzleBoardX;
    static inline int32_t& s_puzzleBoardY = Puzzle_statics.s_puzzleBoardY;
    static inline int32_t& s_puzzleTrayCellHeight = Puzzle_statics.s_puzzleTrayCellHeight;
    static inline int32_t& s_puzzleTrayY = Puzzle_statics.s_puzzleTrayY;
    static inline int32_t& s_puzzleHeldPiece = Puzzle_statics.s_puzzleHeldPiece;
    static inline int32_t& s_puzzleLift = Puzzle_statics.s_puzzleLift;
    static inline int32_t& s_puzzleCursorX = Puzzle_statics.s_puzzleCursorX;
    static inline int32_t& s_puzzleCursorY = Puzzle_statics.s_puzzleCursorY;
    static inline int32_t& s_puzzleCursorSpeedX = Puzzle_statics.s_puzzleCursorSpeedX;
    static inline int32_t& s_puzzleCursorSpeedY = Puzzle_statics.s_puzzleCursorSpeedY;
    static inline int32_t& s_puzzleAreaLeft = Puzzle_statics.s_puzzleAreaLeft;
    static inline int32_t& s_puzzleAreaTop = Puzzle_statics.s_puzzleAreaTop;
    static inline int32_t& s_puzzleAreaRight = Puzzle_statics.s_puzzleAreaRight;
    static inline int32_t& s_puzzleAreaBottom = Puzzle_statics.s_puzzleAreaBottom;
    static inline bool& s_puzzleSnapped = Puzzle_statics.s_puzzleSnapped;
    static inline int32_t& s_puzzlePullX = Puzzle_statics.s_puzzlePullX;
    static inline int32_t& s_puzzlePullY = Puzzle_statics.s_puzzlePullY;
    static inline int32_t& s_puzzleHeldWidth = Puzzle_statics.s_puzzleHeldWidth;
    static inline TNLibPlayer*& s_puzzleHandPlayer = Puzzle_statics.s_puzzleHandPlayer;
};
