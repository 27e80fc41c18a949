// The pipe board (ScreenType::PIPES, minigame 6, level word 45): water runs
// from a source above a 6 x 6 board of pipe pieces, one cell per fixed time,
// to a drain below it. The player swaps movable pieces in its way; the game
// is won when the water leaves through the drain, lost in a dead end or on a
// hazard. Coins on the path add money. The level is never raised here (the
// scripts set it and, in words 80 to 82, the scene to go back to for result
// 2, 1 and 0). The life cycle is the framework's. Game thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class TNLibPlayer;
class javax_microedition_lcdui_Graphics;

struct PipeBoardStatics {
    IntArray* s_pipeBoard;         // int[36]: a PipeCell word per cell
    int32_t s_pipeSource;          // a cell of the top row
    int32_t s_pipeSink;            // a cell of the bottom row
    int32_t s_pipeHead;            // the cell the water is in, -1 before the flow starts
    int32_t s_pipeFlowTime;        // ms the water has spent in the head (before: since play began)
    int32_t s_pipeCellTime;        // ms per cell; 500 once the path is complete
    int32_t s_pipeCursor;
    int32_t s_pipeSelected;        // -1 none
    int32_t s_pipeSwapTime;        // ms of the swap slide left
    int32_t s_pipeSwapFrom;
    int32_t s_pipeSwapTo;
    ObjectArray* s_pipeCellPlayers;     // 38 players of bank 44: cells, 36 the inlet, 37 the stream
    TNLibPlayer* s_pipeCursorPlayer;
    TNLibPlayer* s_pipeSelectPlayer;
    TNLibPlayer* s_pipeTopPlayer;
    TNLibPlayer* s_pipeBottomPlayer;
    TNLibPlayer* s_pipeDrainPlayer;
    TNLibPlayer* s_pipeHazardPlayer;
};
extern PipeBoardStatics PipeBoard_statics;

class PipeBoard {
public:
    static constexpr int32_t COLUMNS = 6;
    static constexpr int32_t ROWS = 6;
    static constexpr int32_t CELLS = 36;
    static constexpr int32_t INLET = 36;       // pipePaintCell's source inlet
    static constexpr int32_t OUTLET = 37;      // and sink outlet
    static constexpr int32_t CELL_SIZE = 60;
    static constexpr int32_t TOP = 73;
    static constexpr int32_t LAYOUT_WORDS = 38;  // per level
    static constexpr int32_t LEVELS = 7;
    static constexpr int32_t SLOT = 44;          // the board's bank
    static constexpr int32_t FAST_CELL_MS = 500; // once the path is complete

    // PipeCell fields.
    struct Cell {
        static constexpr int32_t KIND = 0xFF;
        static constexpr int32_t VERTICAL = 1;     // top and bottom open
        static constexpr int32_t HORIZONTAL = 2;   // left and right
        static constexpr int32_t BOTTOM_LEFT = 4;
        static constexpr int32_t BOTTOM_RIGHT = 8;
        static constexpr int32_t TOP_LEFT = 16;
        static constexpr int32_t TOP_RIGHT = 32;
        static constexpr int32_t RANDOM = 64;      // in a layout: a random pipe
        static constexpr int32_t BLOCKED = 128;
        static constexpr int32_t ENTRY = 0xF00;
        static constexpr int32_t ENTRY_FIRST = 0x100;   // through the first opening
        static constexpr int32_t ENTRY_OTHER = 0x200;
        static constexpr int32_t STATE = 0xF000;
        static constexpr int32_t MOVABLE = 0x1000;
        static constexpr int32_t HEAD = 0x2000;
        static constexpr int32_t FILLED = 0x4000;
        static constexpr int32_t EXTRA = 0xF0000;
        static constexpr int32_t COIN = 0x10000;
        static constexpr int32_t HAZARD = 0x20000;
        // Kinds with an opening on each side.
        static constexpr int32_t OPEN_TOP = 0x31;
        static constexpr int32_t OPEN_BOTTOM = 0x0D;
        static constexpr int32_t OPEN_LEFT = 0x16;
        static constexpr int32_t OPEN_RIGHT = 0x2A;
    };

    static void handlePipesScreen(int32_t msg);

    // board[cell] with the clear bits removed and the set bits added.
    static void pipeSetCellBits(int32_t cell, int32_t set, int32_t clear);
    static int32_t pipeTestCellBits(int32_t cell, int32_t mask);
    // The cell the water goes to from this one, with that cell's entry flag
    // set; -1 when the pipe leads nowhere.
    static int32_t pipeNextCell(int32_t cell);
    // The pipes lead from the head (or the source before the flow starts)
    // to the sink, and the sink piece opens downwards. The trace sets the
    // entry flags on its way; it stops after 36 steps or on a cell it has
    // passed, and a source without a top opening has no path.
    static bool pipeTraceFlow();
    // One cell (0 to 35, INLET, OUTLET) on one layer (0 pieces, 1 water and extras).
    static void pipePaintCell(javax_microedition_lcdui_Graphics* g, int32_t cell, int32_t layer);

    // The layout problem of the loaded tables, or null when they hold every
    // level the board needs (the loading step refuses the others).
    static const char* checkLayouts(IntArray* layouts);
    // Place of a cell (0 to 35) and of the inlet and the outlet.
    static int32_t cellX(int32_t cell);
    static int32_t cellY(int32_t cell);
    // The kind of a board cell (0 outside the board).
    static int32_t kindOf(int32_t cell);

    static inline IntArray*& s_pipeBoard = PipeBoard_statics.s_pipeBoard;
    static inline int32_t& s_pipeSource = PipeBoard_statics.s_pipeSource;
    static inline int32_t& s_pipeSink = PipeBoard_statics.s_pipeSink;
    static inline int32_t& s_pipeHead = PipeBoard_statics.s_pipeHead;
    static inline int32_t& s_pipeFlowTime = PipeBoard_statics.s_pipeFlowTime;
    static inline int32_t& s_pipeCellTime = PipeBoard_statics.s_pipeCellTime;
    static inline int32_t& s_pipeCursor = PipeBoard_statics.s_pipeCursor;
    static inline int32_t& s_pipeSelected = PipeBoard_statics.s_pipeSelected;
    static inline int32_t& s_pipeSwapTime = PipeBoard_statics.s_pipeSwapTime;
    static inline int32_t& s_pipeSwapFrom = PipeBoard_statics.s_pipeSwapFrom;
    static inline int32_t& s_pipeSwapTo = PipeBoard_statics.s_pipeSwapTo;
    static inline ObjectArray*& s_pipeCellPlayers = PipeBoard_statics.s_pipeCellPlayers;
    static inline TNLibPlayer*& s_pipeCursorPlayer = PipeBoard_statics.s_pipeCursorPlayer;
    static inline TNLibPlayer*& s_pipeSelectPlayer = PipeBoard_statics.s_pipeSelectPlayer;
    static inline TNLibPlayer*& s_pipeTopPlayer = PipeBoard_statics.s_pipeTopPlayer;
    static inline TNLibPlayer*& s_pipeBottomPlayer = PipeBoard_statics.s_pipeBottomPlayer;
    static inline TNLibPlayer*& s_pipeDrainPlayer = PipeBoard_statics.s_pipeDrainPlayer;
    static inline TNLibPlayer*& s_pipeHazardPlayer = PipeBoard_statics.s_pipeHazardPlayer;
};
