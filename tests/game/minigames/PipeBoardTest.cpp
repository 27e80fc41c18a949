// The pipe board: where the water goes from each piece and how it enters
// the next, the path test (bounded on a loop, the source entered from the
// top whatever flag a swapped piece brought), and play through the screen:
// the flow's timing by start choice and once the path is complete, coins
// counted when they land, a crack ending the game failed, a sink without a
// bottom opening, taps that pick, swap and put back, the cursor, and the
// practice level's tutorial.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/minigames/PipeBoard.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using Pipes = PipeBoard;
using C = PipeBoard::Cell;

// A board by symbols, row by row: | - 7 F J L the pieces, # a boulder, ?
// a random pipe; a trailing c puts a coin there, h a crack.
std::vector<int32_t> cellsOf(const std::vector<std::string>& rows) {
    std::vector<int32_t> cells;
    for (const std::string& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            const char c = row[i];
            int32_t k = 0;
            switch (c) {
                case '|': k = C::VERTICAL; break;
                case '-': k = C::HORIZONTAL; break;
                case '7': k = C::BOTTOM_LEFT; break;
                case 'F': k = C::BOTTOM_RIGHT; break;
                case 'J': k = C::TOP_LEFT; break;
                case 'L': k = C::TOP_RIGHT; break;
                case '#': k = C::BLOCKED; break;
                case '?': k = C::RANDOM; break;
                case 'c': cells.back() |= C::COIN; continue;
                case 'h': cells.back() |= C::HAZARD; continue;
                default: continue;
            }
            cells.push_back(k);
        }
    }
    return cells;
}

class PipeBoardTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        cGame::s_minigameParams = params(ints({14, 23, 24, 31}), ints({1, 2, 3, 4}), ints({0, 0, 0, 0, 0, 0, 0}),
                                         ints({0, 60, 60, 60, 60, 60, 60}));
    }
    // The board straight into s_pipeBoard: every cell movable, entered
    // through its first opening.
    static void setBoard(int32_t source, int32_t sink, const std::vector<std::string>& rows) {
        const std::vector<int32_t> cells = cellsOf(rows);
        ASSERT_EQ(cells.size(), 36u);
        Pipes::s_pipeBoard = newIntArray(Pipes::CELLS);
        for (int32_t c = 0; c < Pipes::CELLS; ++c) Pipes::s_pipeBoard->data()[c] = cells[c] | C::ENTRY_FIRST | C::MOVABLE;
        Pipes::s_pipeSource = source;
        Pipes::s_pipeSink = sink;
        Pipes::s_pipeHead = -1;
    }
    // Layouts of every level holding this board at level `level`.
    static void setLayout(int32_t level, int32_t sourceColumn, int32_t sinkColumn,
                          const std::vector<std::string>& rows) {
        const std::vector<int32_t> cells = cellsOf(rows);
        ASSERT_EQ(cells.size(), 36u);
        cGame::s_pipeLayouts = newIntArray(Pipes::LAYOUT_WORDS * Pipes::LEVELS);
        int32_t* l = cGame::s_pipeLayouts->data() + Pipes::LAYOUT_WORDS * level;
        l[0] = sourceColumn;
        l[1] = sinkColumn;
        for (int32_t c = 0; c < Pipes::CELLS; ++c) l[2 + c] = cells[c];
    }
    static int32_t cell(int32_t c) { return Pipes::s_pipeBoard->data()[c]; }
    static int32_t flag(int32_t c) { return cell(c) & C::ENTRY; }

    // The board at the level (from a script), in play.
    int32_t play(int32_t level, int32_t choice = 0) {
        word(GS::MINIGAME_LEVEL + M::PIPES_ID) = level;
        word(GS::START_CHOICE) = choice;
        const int32_t slot = openMinigame(Type::PIPES, false);
        key(Key::FIRE);
        EXPECT_TRUE(runTo(slot, M::SubState::PLAY));
        return slot;
    }
    static void press(int32_t k) {
        cGame::s_keys->data()[k] = 1;
        canvasFrame();
    }
    // A tap on the cell: the pointer down on it for a frame, then let go.
    static void tap(int32_t c) {
        cGame::s_pointerPressed = true;
        cGame::s_pointerX = Pipes::cellX(c) + 30;
        cGame::s_pointerY = Pipes::cellY(c) + 30;
        canvasFrame();
        cGame::s_pointerPressed = false;
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = cGame::s_pointerX;
        cGame::s_releaseY = cGame::s_pointerY;
        frame();
        cGame::clearPointerRelease();
    }
    // Frames until the head is the cell; -1 when it never gets there.
    static int framesUntilHead(int32_t c, int n = 200) {
        for (int k = 1; k <= n; ++k) {
            canvasFrame();
            if (Pipes::s_pipeHead == c) return k;
        }
        return -1;
    }
};

// Where the water leaves each piece by its entry flag, and the flag it
// gives the next piece by the way it comes in.
TEST_F(PipeBoardTest, NextCellByKindAndEntry) {
    struct Case {
        int32_t kind, entry;
        int32_t next, nextEntry;
    };
    // Cell 14 in the middle; above it (8) and below (20) vertical pipes,
    // left (13) and right (15) horizontal ones.
    const Case cases[] = {
        {C::VERTICAL, C::ENTRY_FIRST, 20, C::ENTRY_FIRST},       {C::VERTICAL, C::ENTRY_OTHER, 8, C::ENTRY_OTHER},
        {C::HORIZONTAL, C::ENTRY_FIRST, 15, C::ENTRY_FIRST},     {C::HORIZONTAL, C::ENTRY_OTHER, 13, C::ENTRY_OTHER},
        {C::BOTTOM_LEFT, C::ENTRY_FIRST, 13, C::ENTRY_OTHER},    {C::BOTTOM_LEFT, C::ENTRY_OTHER, 20, C::ENTRY_FIRST},
        {C::BOTTOM_RIGHT, C::ENTRY_FIRST, 15, C::ENTRY_FIRST},   {C::BOTTOM_RIGHT, C::ENTRY_OTHER, 20, C::ENTRY_FIRST},
        {C::TOP_LEFT, C::ENTRY_FIRST, 13, C::ENTRY_OTHER},       {C::TOP_LEFT, C::ENTRY_OTHER, 8, C::ENTRY_OTHER},
        {C::TOP_RIGHT, C::ENTRY_FIRST, 15, C::ENTRY_FIRST},      {C::TOP_RIGHT, C::ENTRY_OTHER, 8, C::ENTRY_OTHER},
        {C::BLOCKED, C::ENTRY_FIRST, 8, C::ENTRY_OTHER},  // any other kind: up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " entry " << c.entry);
        setBoard(0, 30, {"######", "##|###", "#-?-##", "##|###", "######", "######"});
        Pipes::s_pipeBoard->data()[14] = c.kind | c.entry | C::MOVABLE;
        EXPECT_EQ(Pipes::pipeNextCell(14), c.next);
        EXPECT_EQ(flag(c.next), c.nextEntry);
    }
}

// How the next piece takes the water: its entry flag by the way the water
// comes in, and the refusals: no facing opening, a boulder, a filled cell,
// the board's edges.
TEST_F(PipeBoardTest, NextCellEntryAndRefusals) {
    struct Case {
        const char* label;
        std::vector<std::string> rows;
        int32_t from, fromEntry;  // the cell the water leaves, and how it came in
        int32_t next, entry;
    };
    const int32_t first = C::ENTRY_FIRST, other = C::ENTRY_OTHER;
    const Case cases[] = {
        {"up into a bottom-left bend", {"######", "##7###", "##|###", "######", "######", "######"}, 14, other, 8, first},
        {"up into a bottom-right bend", {"######", "##F###", "##|###", "######", "######", "######"}, 14, other, 8, first},
        {"down into a top-left bend", {"######", "######", "##|###", "##J###", "######", "######"}, 14, first, 20, first},
        {"left into a top-right bend", {"######", "######", "#L-###", "######", "######", "######"}, 14, other, 13, other},
        {"right into a bottom-left bend", {"######", "######", "##-7##", "######", "######", "######"}, 14, first, 15, other},
        {"down into a pipe across", {"######", "######", "##|###", "##-###", "######", "######"}, 14, first, -1, 0},
        {"down into a boulder", {"######", "######", "##|###", "######", "######", "######"}, 14, first, -1, 0},
        {"up off the board", {"|#####", "######", "######", "######", "######", "######"}, 0, other, -1, 0},
        {"down off the board", {"######", "######", "######", "######", "######", "#|####"}, 31, first, -1, 0},
        {"left off its row", {"######", "-#####", "#####-", "######", "######", "######"}, 6, other, -1, 0},
        {"right off its row", {"######", "#####-", "-#####", "######", "######", "######"}, 11, first, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setBoard(0, 30, c.rows);
        Pipes::pipeSetCellBits(c.from, c.fromEntry, C::ENTRY);
        const int32_t before = c.next >= 0 ? cell(c.next) : 0;
        EXPECT_EQ(Pipes::pipeNextCell(c.from), c.next);
        if (c.next >= 0) {
            EXPECT_EQ(flag(c.next), c.entry);
            EXPECT_EQ(cell(c.next) & ~C::ENTRY, before & ~C::ENTRY) << "only the flag changes";
        }
    }
    // A filled cell refuses the water.
    setBoard(0, 30, {"######", "######", "##|###", "##|###", "######", "######"});
    Pipes::pipeSetCellBits(20, C::FILLED, C::STATE);
    EXPECT_EQ(Pipes::pipeNextCell(14), -1);
}

// A path that closes on itself ends the test (false) instead of going
// round for ever; so does a source without a top opening.
TEST_F(PipeBoardTest, TheTraceEndsOnALoop) {
    // The head in a ring of four bends (cells 7, 8, 14, 13).
    setBoard(1, 31, {"#|####", "#F7###", "#LJ###", "######", "######", "######"});
    Pipes::s_pipeHead = 7;
    Pipes::pipeSetCellBits(7, C::HEAD, C::STATE);
    EXPECT_FALSE(Pipes::pipeTraceFlow());
    // A source that is a bend without a top: no path, the ring not entered.
    setBoard(1, 31, {"#F7###", "#LJ###", "######", "######", "######", "#|####"});
    EXPECT_FALSE(Pipes::pipeTraceFlow());
    EXPECT_EQ(flag(2), C::ENTRY_FIRST) << "nothing traced";
}

// The source is entered from the top: a piece swapped in with the other
// flag (from an earlier trace) still leads down the column.
TEST_F(PipeBoardTest, TheSourceIsEnteredFromTheTopWhateverFlagItBrought) {
    setBoard(0, 30, {"|#####", "|#####", "|#####", "|#####", "|#####", "|#####"});
    Pipes::pipeSetCellBits(0, C::ENTRY_OTHER, C::ENTRY);
    EXPECT_TRUE(Pipes::pipeTraceFlow());
    EXPECT_EQ(flag(0), C::ENTRY_FIRST);
    // A sink that does not open downwards: the path is not complete.
    setBoard(0, 30, {"|#####", "|#####", "|#####", "|#####", "|#####", "J#####"});
    EXPECT_FALSE(Pipes::pipeTraceFlow());

    // In play: the flow that starts in a source holding the other flag goes down.
    setLayout(1, 0, 0, {"|#####", "|#####", "|#####", "|#####", "|#####", "|#####"});
    const int32_t slot = play(1);
    Pipes::pipeSetCellBits(0, C::ENTRY_OTHER, C::ENTRY);
    ASSERT_GT(framesUntilHead(0), 0);
    EXPECT_EQ(flag(0), C::ENTRY_FIRST);
    ASSERT_GT(framesUntilHead(6), 0) << "down, not off the top";
    EXPECT_EQ(sub(slot), M::SubState::PLAY);
}

// The water waits one cell time before it enters the source, then takes
// one cell time per cell: 4500, 3500 or 3000 ms by start choice (the first
// frame past it: 69, 54 or 46 frames of 66 ms). A swap that completes the
// path makes it 500 ms a cell from where it is, the first step after
// 250 ms, and stops the time and the input.
TEST_F(PipeBoardTest, FlowTimingByStartChoiceAndOnceThePathIsComplete) {
    for (auto [choice, frames] : {std::pair{0, 69}, std::pair{1, 54}, std::pair{2, 46}}) {
        SCOPED_TRACE(choice);
        resetScreens();
        setLayout(1, 0, 0, {"|#####", "|#####", "-|####", "|#####", "|#####", "|#####"});
        play(1, choice);
        EXPECT_EQ(framesUntilHead(0, 100) + 1, frames) << "the source (the first play frame counted)";
        EXPECT_EQ(framesUntilHead(6, 100), frames) << "the next cell";
        // Cells 12 and 13 swapped: the column is whole.
        const int64_t timeLeft = M::s_minigameTimeLeft;
        tap(12);
        tap(13);
        EXPECT_EQ(C::VERTICAL, Pipes::kindOf(12));
        EXPECT_EQ(Pipes::s_pipeCellTime, Pipes::FAST_CELL_MS);
        EXPECT_EQ(word(GS::MINIGAME_RESULT), M::PERFECT);
        EXPECT_EQ(M::s_minigameTimeLeft, timeLeft - 4 * 66) << "the taps' four frames, then the time stops";
        EXPECT_EQ(framesUntilHead(12), 4) << "250 ms + 4 frames passes 500";
        EXPECT_EQ(framesUntilHead(18), 8);
        EXPECT_EQ(M::s_minigameTimeLeft, timeLeft - 4 * 66);
        tap(30);
        EXPECT_EQ(Pipes::s_pipeSelected, -1) << "no input once the path is complete";
    }
}

// A coin on the path flies to the counter when the water reaches it and
// counts when it lands, 300 ms (5 frames) later: money by start choice.
TEST_F(PipeBoardTest, ACoinCountsWhenItLands) {
    for (auto [choice, money] : {std::pair{0, 30}, std::pair{2, 20}}) {
        SCOPED_TRACE(choice);
        resetScreens();
        word(GS::MONEY) = 100;
        setLayout(1, 0, 0, {"|#####", "|c#####", "|#####", "|#####", "|#####", "|#####"});
        play(1, choice);
        ASSERT_GT(framesUntilHead(6, 200), 0);
        EXPECT_EQ(M::s_flyingIconTime, 300);
        EXPECT_EQ(Pipes::pipeTestCellBits(6, C::EXTRA), 0) << "taken from the cell";
        for (int k = 0; k < 4; ++k) {
            canvasFrame();
            EXPECT_EQ(M::tally(14), 0) << "still flying, frame " << k;
        }
        canvasFrame();
        EXPECT_EQ(M::tally(14), 1);
        EXPECT_EQ(M::tally(23), money);
        EXPECT_EQ(word(GS::MONEY), 100 + money);
    }
}

// A crack on the path ends the game when the water reaches it: result 0
// even after a swap completed the path; the results page follows 1000 ms
// later with the seconds used.
TEST_F(PipeBoardTest, ACrackEndsTheGameFailed) {
    setLayout(1, 0, 0, {"|#####", "|#####", "-|####", "|h#####", "|#####", "|#####"});
    const int32_t slot = play(1);
    tap(12);
    tap(13);
    ASSERT_EQ(word(GS::MINIGAME_RESULT), M::PERFECT);
    ASSERT_GT(framesUntilHead(18, 200), 0);
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::FAILED);
    EXPECT_EQ(M::s_minigameEndDelay, M::END_DELAY_MS);
    EXPECT_EQ(M::s_minigameCharacter->anim, M::FAILURE_ANIM);
    EXPECT_EQ(M::s_flyingIconPlayer->anim, 30);
    EXPECT_EQ(M::s_flyingIconPlayer->y, Pipes::cellY(18)) << "at the top edge of a piece open downwards";
    const int32_t head = Pipes::s_pipeHead;
    int n = 0;
    while (sub(slot) != M::SubState::RESULTS && n < 40) {
        canvasFrame();
        ++n;
    }
    EXPECT_GE(n, 15);
    EXPECT_LE(n, 17);
    EXPECT_EQ(Pipes::s_pipeHead, head) << "the water stopped";
    EXPECT_EQ(M::tally(14), 0);
    EXPECT_GT(M::tally(M::Tally::SECONDS_USED), 0);
}

// The water that reaches a sink piece without a bottom opening is lost.
TEST_F(PipeBoardTest, ASinkThatDoesNotOpenDownwardsLoses) {
    setLayout(1, 0, 0, {"|#####", "|#####", "|#####", "|#####", "|#####", "J#####"});
    const int32_t slot = play(1, 2);
    ASSERT_TRUE(runTo(slot, M::SubState::RESULTS, 600));
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::FAILED);
    EXPECT_EQ(Pipes::s_pipeHead, 30);
}

// Taps: one picks a movable piece, a second swaps the two (each cell
// keeping its coin or crack), a tap on the picked piece puts it back; a
// cell the water holds is not picked. Each tap acts once.
TEST_F(PipeBoardTest, TapsPickSwapAndPutBack) {
    setLayout(1, 0, 0, {"|#####", "-c|####", "7#F###", "|#####", "|#####", "|#####"});
    play(1);
    tap(7);
    EXPECT_EQ(Pipes::s_pipeSelected, 7);
    tap(7);
    EXPECT_EQ(Pipes::s_pipeSelected, -1) << "put back";
    tap(6);
    tap(14);
    EXPECT_EQ(Pipes::s_pipeSelected, -1);
    EXPECT_EQ(Pipes::kindOf(6), C::BOTTOM_RIGHT);
    EXPECT_EQ(Pipes::kindOf(14), C::HORIZONTAL);
    EXPECT_EQ(Pipes::pipeTestCellBits(6, C::EXTRA), C::COIN) << "the coin stays in its cell";
    EXPECT_EQ(Pipes::pipeTestCellBits(14, C::EXTRA), 0);
    EXPECT_EQ(Pipes::s_pipeSwapTime, 500 - 66) << "sliding from the frame of the swap";
    // A tap on a boulder leaves the cursor where it was and acts there.
    tap(13);
    EXPECT_EQ(Pipes::s_pipeCursor, 14);
    EXPECT_EQ(Pipes::s_pipeSelected, 14);
    tap(14);
    ASSERT_GT(framesUntilHead(0, 100), 0);
    tap(0);
    EXPECT_EQ(Pipes::s_pipeSelected, -1) << "the water's cell";
}

// The cursor: LEFT in column 0 stays (its sound still plays), DOWN jumps
// over boulders to the next free cell of the column and stays when only
// boulders follow; RIGHT stays in its row.
TEST_F(PipeBoardTest, TheCursorMovesOverBoulders) {
    startSound({29});
    setLayout(1, 0, 0, {"|-----", "#|####", "|-####", "#|####", "######", "#|####"});
    play(1);
    commands(1);
    struct Step {
        int32_t key;
        int32_t cursor;
    };
    const Step steps[] = {{Key::LEFT, 0},  {Key::DOWN, 12}, {Key::DOWN, 12}, {Key::RIGHT, 13},
                          {Key::UP, 7},    {Key::UP, 1},    {Key::RIGHT, 2}, {Key::RIGHT, 3},
                          {Key::RIGHT, 4}, {Key::RIGHT, 5}, {Key::RIGHT, 5}};
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(Pipes::s_pipeCursor, s.cursor) << "key " << s.key;
        EXPECT_EQ(commands(1), "PLAY 29") << "key " << s.key;
        setPlaying(1, 29, false);
    }
}

// The practice level's tutorial: the pointer shows, the first box opens
// 500 ms in and each of the other four as soon as the one before is
// closed; the water and the time stand still meanwhile. Before the first
// box the cursor keys do nothing and FIRE acts only on cell 7. Play
// follows the fifth box.
TEST_F(PipeBoardTest, TheTutorialsBoxesFollowOneAnother) {
    registerRecorder(Type::MESSAGE_BOX);  // keeps its text id in Screen.widget
    setLayout(0, 0, 0, {"|#####", "-|####", "|#####", "|#####", "|#####", "|#####"});
    word(GS::MINIGAME_LEVEL + M::PIPES_ID) = 0;
    const int32_t slot = openMinigame(Type::PIPES, false);
    key(Key::FIRE);
    ASSERT_TRUE(runTo(slot, M::SubState::TUTORIAL));
    const int64_t timeLeft = M::s_minigameTimeLeft;
    EXPECT_EQ(M::s_minigameOverlay->anim, M::OVERLAY_ANIM);
    press(Key::RIGHT);
    EXPECT_EQ(Pipes::s_pipeCursor, 0) << "no cursor key before the first box";
    Pipes::s_pipeCursor = 6;
    press(Key::FIRE);
    EXPECT_EQ(Pipes::s_pipeSelected, -1) << "FIRE on cell 6";
    Pipes::s_pipeCursor = 7;
    press(Key::FIRE);
    EXPECT_EQ(Pipes::s_pipeSelected, 7) << "FIRE on cell 7";
    int n = 3;
    while (topType() != Type::MESSAGE_BOX && n < 20) {
        canvasFrame();
        ++n;
    }
    EXPECT_EQ(n, 500 / 66 + 1) << "frames of 66 ms until the first box";
    for (int32_t box = 0; box < 5; ++box) {
        SCOPED_TRACE(box);
        ASSERT_EQ(topType(), Type::MESSAGE_BOX);
        EXPECT_EQ(cGame::screenWord(cGame::s_topScreen, Screen::widget), 0x1065 + box);
        EXPECT_EQ(Pipes::s_pipeHead, -1);
        EXPECT_EQ(Pipes::s_pipeFlowTime, 0);
        EXPECT_EQ(M::s_minigameTimeLeft, timeLeft);
        frames(3);
        EXPECT_EQ(topType(), Type::MESSAGE_BOX) << "the box waits to be closed";
        cGame::sendMessage(MessageCode::CLOSE, cGame::s_topScreen, 0);
        canvasFrame();
    }
    EXPECT_EQ(topType(), Type::PIPES);
    EXPECT_EQ(sub(slot), M::SubState::PLAY);
    EXPECT_EQ(Pipes::s_pipeSelected, 7);
    ASSERT_GT(framesUntilHead(0, 100), 0) << "the water starts in play";
}

// Leaving the screen for another over it raises script flags 0 and 3.
TEST_F(PipeBoardTest, DeactivateRaisesTheScriptFlags) {
    setLayout(1, 0, 0, {"|#####", "|#####", "|#####", "|#####", "|#####", "|#####"});
    const int32_t slot = play(1);
    cGame::s_scriptFlags = 0;
    cGame::sendMessage(MessageCode::DEACTIVATE, slot, 0);
    EXPECT_EQ(cGame::s_scriptFlags, 9);
}

}  // namespace
