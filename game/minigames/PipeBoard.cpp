// The pipe board (see PipeBoard.h).
#include "game/minigames/PipeBoard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"

// Runs a pipe puzzle as a screen driven by messages: create builds the board, update moves the
// sub-state along, paint draws it and destroy drops it. Each cell is one word that packs piece
// kind, entry side, state bits and an extra. During play a frame handles input first, then moves
// the water, then the flying icon, and last the extra in the water's cell. A swap traces the pipes
// at once, and a complete path speeds the water up and locks input. The water's position is just
// the head cell plus the time spent in it, and painting derives animation and offset from those
// two.
PipeBoardStatics PipeBoard_statics;
TV_STATIC_RUN(ClassId::cGame, PipeBoard_statics, &PipeBoardStatics::s_pipeBoard,
              &PipeBoardStatics::s_pipeCellPlayers, &PipeBoardStatics::s_pipeCursorPlayer,
              &PipeBoardStatics::s_pipeSelectPlayer, &PipeBoardStatics::s_pipeTopPlayer,
              &PipeBoardStatics::s_pipeBottomPlayer, &PipeBoardStatics::s_pipeDrainPlayer,
              &PipeBoardStatics::s_pipeHazardPlayer);

namespace {

using G = cGame;
using M = Minigame;
using P = PipeBoard;
using C = PipeBoard::Cell;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SubState = Minigame::SubState;

constexpr int32_t kLevelWord = GS::MINIGAME_LEVEL + Minigame::PIPES_ID;
constexpr int32_t kCharacterY = 253;
constexpr int32_t kHalf = P::CELL_SIZE / 2;
constexpr int32_t kSwapMs = 500;
constexpr int32_t kFastStartMs = 250;   // the first step after the path is complete
constexpr int32_t kCoinFlightMs = 300;
constexpr int32_t kHazardFlightMs = 1000;
constexpr int32_t kHazardShakeMs = 500;
constexpr int32_t kCoinTargetX = 106;
constexpr int32_t kCoinTargetY = 24;
constexpr int32_t kClipHeight = 506;
// Tally words: coins collected, money earned.
constexpr int32_t kCoinTally = 14;
constexpr int32_t kMoneyTally = 23;
// Sounds, on the effects channel.
constexpr int32_t kPathSound = 28;
constexpr int32_t kCursorSound = 29;
constexpr int32_t kSelectSound = 35;
constexpr int32_t kSwapSound = 36;
constexpr int32_t kEffects = 1;
// Tutorial: five texts, one after the other; the cells it lets the player
// act on before and from its fourth box.
constexpr int32_t kTutorialText = 0x1065;
constexpr int32_t kTutorialBoxes = 5;
constexpr int32_t kTutorialCell = 7;
constexpr int32_t kTutorialLaterCell = 6;
constexpr int32_t kTutorialLaterStep = 3;
constexpr int32_t kTutorialPlayPosted = 2;  // Screen.step once play has been posted
// Labels beside the inlet and the outlet (font 2).
constexpr int32_t kInletLabel = 0x239E;
constexpr int32_t kOutletLabel = 0x239F;
constexpr int32_t kLabelFont = 2;
constexpr int32_t kLabelPalette = 0;
constexpr int32_t kInletLabelY = 43;
constexpr int32_t kOutletLabelY = 463;
// Bank 44: frames and animations.
constexpr int32_t kBackgroundFrame = 0;
constexpr int32_t kCoinAnim = 11;
constexpr int32_t kCursorAnim = 12;
constexpr int32_t kStreamAnim = 23;
constexpr int32_t kHazardAnim = 29;
constexpr int32_t kHazardIconAnim = 30;
constexpr int32_t kSelectAnim = 31;
constexpr int32_t kBottomAnim = 32;
constexpr int32_t kTopAnim = 33;
constexpr int32_t kFilledShift = 8;     // a filled cell's water: the head's + 8
constexpr int32_t kDrainAnim = 118;     // interface sprite
constexpr int32_t kCellPlayers = 38;

// Directions the water travels, and their straight water animations.
enum Dir { UP, DOWN, LEFT, RIGHT, NONE };
// Indexed by Dir, in the order UP, DOWN, LEFT, RIGHT. NONE has no entry here, so a caller must
// rule it out before indexing.
constexpr int32_t kStraightAnim[] = {19, 15, 13, 17};

// Returns a reference, so an assignment through it writes the screen slot's own word.
int32_t& sw(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// A missing board or a cell outside it reads as 0. That kind has no openings and no MOVABLE bit,
// so such a cell carries no water and cannot be selected.
int32_t cellWord(int32_t c) {
    IntArray* b = P::s_pipeBoard;
    return b != nullptr && c >= 0 && c < b->m_length ? b->data()[c] : 0;
}

int32_t kind(int32_t word) { return word & C::KIND; }
// True only for exactly one kind bit that lies inside the side mask. With OPEN_TOP (0x31 = 1 + 16
// + 32), kind 16 passes while kind 2 fails because 2 & 0x31 is 0. RANDOM and BLOCKED are in none
// of the four side masks.
bool opens(int32_t k, int32_t sideMask) { return k != 0 && (k & sideMask) == k && (k & (k - 1)) == 0; }
bool blocked(int32_t c) { return kind(cellWord(c)) == C::BLOCKED; }
bool filled(int32_t c) { return (cellWord(c) & C::FILLED) != 0; }

// The direction out of a piece by its kind and entry flag.
Dir exitOf(int32_t k, int32_t flag) {
    // Every pipe has two openings, and the entry flag says which one the water used; the exit is
    // the other. A BOTTOM_LEFT piece entered first came in through the bottom, so it leaves LEFT;
    // otherwise it came in from the left and leaves DOWN.
    const bool first = flag == C::ENTRY_FIRST;
    switch (k) {
        case C::VERTICAL: return first ? DOWN : UP;
        case C::HORIZONTAL: return first ? RIGHT : LEFT;
        case C::BOTTOM_LEFT: return first ? LEFT : DOWN;
        case C::BOTTOM_RIGHT: return first ? RIGHT : DOWN;
        case C::TOP_LEFT: return first ? LEFT : UP;
        case C::TOP_RIGHT: return first ? RIGHT : UP;
        default: return UP;
    }
}

// The direction the water travels as it comes in.
Dir entryOf(int32_t k, int32_t flag) {
    // Gives the direction of travel, not the side: water that enters through the bottom travels
    // UP. Unlike exitOf, a word that is no pipe gives NONE, which waterAnim turns into "paint
    // nothing".
    const bool first = flag == C::ENTRY_FIRST;
    switch (k) {
        case C::VERTICAL: return first ? DOWN : UP;
        case C::HORIZONTAL: return first ? RIGHT : LEFT;
        case C::BOTTOM_LEFT: return first ? UP : RIGHT;
        case C::BOTTOM_RIGHT: return first ? UP : LEFT;
        case C::TOP_LEFT: return first ? DOWN : RIGHT;
        case C::TOP_RIGHT: return first ? DOWN : LEFT;
        default: return NONE;
    }
}

// The water animation of the middle third, by kind and entry flag.
int32_t turnAnim(int32_t k, int32_t flag) {
    // For the two straight kinds these are the same numbers as in kStraightAnim, so their
    // animation does not change between the thirds. Only bends have a separate one for the turn.
    const bool first = flag == C::ENTRY_FIRST;
    switch (k) {
        case C::VERTICAL: return first ? 15 : 19;
        case C::HORIZONTAL: return first ? 17 : 13;
        case C::BOTTOM_LEFT: return first ? 20 : 16;
        case C::BOTTOM_RIGHT: return first ? 18 : 14;
        case C::TOP_LEFT: return first ? 14 : 18;
        case C::TOP_RIGHT: return first ? 16 : 20;
        default: return -1;
    }
}

int32_t frameOf(int32_t k) {
    switch (k) {
        case C::VERTICAL: return 5;
        case C::HORIZONTAL: return 6;
        case C::BOTTOM_LEFT: return 1;
        case C::BOTTOM_RIGHT: return 4;
        case C::TOP_LEFT: return 2;
        case C::TOP_RIGHT: return 3;
        case C::BLOCKED: return 7;
        default: return -1;
    }
}

// The corner a bend leans to in the middle third.
void cornerOf(int32_t k, int32_t& dx, int32_t& dy) {
    constexpr int32_t kLean = 10;
    // Meant for the four bends only: any kind without a left or top opening in these tests falls
    // to the positive side. waterOffset handles straight pieces before it gets here.
    dx = k == C::TOP_LEFT || k == C::BOTTOM_LEFT ? -kLean : kLean;
    dy = k == C::TOP_LEFT || k == C::TOP_RIGHT ? -kLean : kLean;
}

// The index is the cell number, with INLET and OUTLET as the last two of the 38. Null comes back
// for a missing array or a bad index, and place accepts that.
TNLibPlayer* cellPlayer(int32_t i) {
    ObjectArray* players = P::s_pipeCellPlayers;
    return players != nullptr && i >= 0 && i < players->m_length ? static_cast<TNLibPlayer*>(players->data()[i])
                                                                  : nullptr;
}

// Centres the 360-pixel-wide board on the screen. Painting and pointer hits both go through this,
// so they stay in step.
int32_t x0() { return (G::s_screenWidth - P::COLUMNS * P::CELL_SIZE) / 2; }

bool onBoard(int32_t x, int32_t y) {
    return x >= x0() && x < x0() + P::COLUMNS * P::CELL_SIZE && y >= P::TOP && y < P::TOP + P::ROWS * P::CELL_SIZE;
}


void deselect(int32_t c) {
    // Called when water enters a cell. Without it a later act could swap a piece that already has
    // water in it, because act checks MOVABLE only on the second cell.
    if (P::s_pipeSelected == c) P::s_pipeSelected = -1;
}

// ---- create ------------------------------------------------------------------------------

void buildBoard(int32_t level) {
    IntArray* layouts = G::s_pipeLayouts;
    // A level takes 38 words: the source column, the sink column, then the 36 cells. Level 2
    // therefore starts at word 76.
    const int32_t base = P::LAYOUT_WORDS * level;
    const bool usable = layouts != nullptr && base + P::LAYOUT_WORDS <= layouts->m_length;
    if (!usable) DebugPrintf("cGame.handlePipesScreen: no layout for level %d; a board of random pipes", int(level));
    // Without a usable layout the source and sink columns are both 0 and each cell reads as
    // RANDOM, so the board can still be built.
    auto layout = [&](int32_t i) { return usable ? layouts->data()[base + i] : (i < 2 ? 0 : C::RANDOM); };
    P::s_pipeSource = std::clamp(layout(0), 0, P::COLUMNS - 1);
    // The sink is counted from the start of the bottom row, cell 30; column 2 gives cell 32.
    P::s_pipeSink = P::CELLS - P::COLUMNS + std::clamp(layout(1), 0, P::COLUMNS - 1);
    for (int32_t c = P::CELLS - 1; c >= 0; --c) {
        const int32_t v = layout(2 + c);
        int32_t k = v & C::KIND;
        // RANDOM is only a request in the layout. The shift yields a single kind bit, the form
        // that opens and the switches on kind expect.
        if (k == C::RANDOM) k = 1 << G::getRandom(0, 6);
        // Only the kind and the extra are taken from the layout word. Blocked cells get MOVABLE
        // too, which is why act has to test for them separately.
        P::s_pipeBoard->data()[c] = (v & C::EXTRA) | k | C::ENTRY_FIRST | C::MOVABLE;
    }
}

void create(int32_t slot) {
    M::markMinigameLevelPlayed(kLevelWord);
    P::s_pipeBoard = newIntArray(P::CELLS);
    IntArray* times = G::s_pipeCellTimes;
    // The start choice picks the time per cell; 4500 ms stands in when the table is missing or too
    // short.
    P::s_pipeCellTime = times != nullptr && M::startChoice() < times->m_length ? times->data()[M::startChoice()] : 4500;
    // Counting from 0 gives the player one full cell time before the water reaches the source,
    // since flow waits until this exceeds s_pipeCellTime.
    P::s_pipeFlowTime = 0;
    P::s_pipeCursor = 0;
    P::s_pipeSelected = -1;
    P::s_pipeHead = -1;
    // While this is 0 or less, painting does not look at s_pipeSwapFrom and s_pipeSwapTo, so those
    // two need no start value.
    P::s_pipeSwapTime = 0;
    const int32_t level = std::clamp(M::word(kLevelWord), 0, P::LEVELS - 1);
    if (P::s_pipeBoard != nullptr) buildBoard(level);
    M::s_minigameMode = M::Mode::PIPES;
    P::s_pipeCellPlayers = newObjectArray(kCellPlayers);
    for (int32_t i = 0; i < kCellPlayers && P::s_pipeCellPlayers != nullptr; ++i)
        P::s_pipeCellPlayers->data()[i] = M::newPlayer(P::SLOT, 0, 0);
    P::s_pipeCursorPlayer = M::newPlayer(P::SLOT, 0, 0);
    P::s_pipeSelectPlayer = M::newPlayer(P::SLOT, 0, 0);
    if (P::s_pipeCursorPlayer != nullptr) P::s_pipeCursorPlayer->setAnim(kCursorAnim, -1);
    if (P::s_pipeSelectPlayer != nullptr) P::s_pipeSelectPlayer->setAnim(kSelectAnim, -1);
    P::s_pipeTopPlayer = M::newPlayer(P::SLOT, G::s_screenWidth / 2, 0);
    P::s_pipeBottomPlayer = M::newPlayer(P::SLOT, G::s_screenWidth / 2, G::s_screenHeight);
    if (P::s_pipeTopPlayer != nullptr) P::s_pipeTopPlayer->setAnim(kTopAnim, -1);
    if (P::s_pipeBottomPlayer != nullptr) P::s_pipeBottomPlayer->setAnim(kBottomAnim, -1);
    P::s_pipeDrainPlayer = M::newPlayer(G::SPRITE_UI, 0, 0);
    if (P::s_pipeDrainPlayer != nullptr) P::s_pipeDrainPlayer->setAnim(kDrainAnim, -1);
    P::s_pipeHazardPlayer = M::newPlayer(P::SLOT, 0, 0);
    M::s_flyingIconPlayer = M::newPlayer(P::SLOT, 0, 0);
    M::s_minigameOverlay = M::newPlayer(G::SPRITE_UI, 0, 0);
    M::newCharacter();
    if (M::s_minigameCharacter != nullptr) {
        M::s_minigameCharacter->x = G::s_screenWidth / 2;
        M::s_minigameCharacter->y = kCharacterY;
    }
    M::applyTimeOfDay();
    M::beginLevel(M::PIPES_ID);
    M::postSubState(slot, SubState::INTRO);
}

// ---- play ----------------------------------------------------------------------------------

void endPlay(int32_t result) {
    // Any result other than FAILED gets the success animation.
    M::endPlay(result, result != M::FAILED ? M::SUCCESS_ANIM : M::FAILURE_ANIM, G::s_screenWidth / 2, kCharacterY,
               result != M::FAILED);
}

// The cursor's target for a key step; -1 when it cannot go there.
int32_t searchTarget(int32_t step) {
    // Steps over blocked cells to the first free one in the given direction, at most once round
    // the board.
    const int32_t from = P::s_pipeCursor;
    int32_t t = from;
    for (int32_t n = 0; n < P::CELLS; ++n) {
        const int32_t next = t + step;
        if (next < 0 || next >= P::CELLS) return -1;
        // A sideways step must stay in its row. From cell 5, step 1 reaches cell 6, whose row is 1
        // instead of 0, so the search gives up. Up and down steps need only the range check above.
        if ((step == 1 || step == -1) && next / P::COLUMNS != from / P::COLUMNS) return -1;
        if (!blocked(next)) return next;
        t = next;
    }
    return -1;
}

void moveCursor(int32_t step) {
    int32_t target = P::s_pipeCursor;
    if (G::s_pointerPressed && onBoard(G::s_pointerX, G::s_pointerY)) {
        // Row times six plus column. A press 130 pixels right of the board's left edge at y 200
        // gives row (200 - 73) / 60 = 2 and column 130 / 60 = 2, so cell 14. A blocked cell leaves
        // the target at the cursor, and nothing happens.
        const int32_t c = (G::s_pointerY - P::TOP) / P::CELL_SIZE * P::COLUMNS + (G::s_pointerX - x0()) / P::CELL_SIZE;
        if (!blocked(c)) target = c;
    } else if (step != 0) {
        target = searchTarget(step);
    }
    if (target == P::s_pipeCursor) return;
    G::playSound(kEffects, kCursorSound, false);
    // A key step with nowhere to go yields -1. That differs from the cursor, so the sound has
    // played, but the cursor stays where it is.
    if (target >= 0) P::s_pipeCursor = target;
}

void swap(int32_t s, int32_t c) {
    const int32_t ws = cellWord(s), wc = cellWord(c);
    // Everything but the extra changes places; coins and hazards belong to the cell. With a coin
    // at s, 0x11101 and 0x1102 become 0x11102 at s and 0x1101 at c. The board is dereferenced
    // directly: act reaches this only after cellWord has returned a MOVABLE bit, which a missing
    // board cannot give.
    P::s_pipeBoard->data()[s] = (wc & ~C::EXTRA) | (ws & C::EXTRA);
    P::s_pipeBoard->data()[c] = (ws & ~C::EXTRA) | (wc & C::EXTRA);
    P::s_pipeSwapTime = kSwapMs;
    P::s_pipeSwapFrom = s;
    P::s_pipeSwapTo = c;
    P::s_pipeSelected = -1;
    // The trace must follow both writes, as it reads the new board. It looks at pipes only, so a
    // path that crosses a hazard also counts as complete, and headExtras can still end the play
    // with FAILED.
    if (P::pipeTraceFlow()) {
        M::setWord(GS::MINIGAME_RESULT, M::PERFECT);
        // The fast time is also the sign that the path is complete: input refuses everything and
        // play stops the clock while it is set.
        P::s_pipeCellTime = P::FAST_CELL_MS;
        // Starting at 250 of 500 ms leaves the water about 250 ms in its present cell, or before
        // the source if it has not started.
        P::s_pipeFlowTime = kFastStartMs;
        M::restart(M::s_minigameCharacter, M::SUCCESS_ANIM, 1);
        G::playSound(kEffects, kPathSound, false);
    } else {
        G::playSound(kEffects, kSwapSound, false);
    }
}

void act(int32_t c) {
    // Acting on the selected cell again cancels the selection without a swap.
    if (c == P::s_pipeSelected) {
        P::s_pipeSelected = -1;
        G::playSound(kEffects, kSelectSound, false);
        return;
    }
    // flow clears the whole STATE field of a cell the water enters, MOVABLE included, so pieces
    // holding water are refused here.
    if ((cellWord(c) & C::MOVABLE) == 0 || blocked(c)) return;
    if (P::s_pipeSelected == -1) {
        P::s_pipeSelected = c;
        G::playSound(kEffects, kSelectSound, false);
    } else {
        swap(P::s_pipeSelected, c);
    }
}

void input(bool tutorial) {
    if (P::s_pipeCellTime == P::FAST_CELL_MS) return;
    int32_t step = 0;
    // Until the tutorial has opened its first box, direction keys do nothing; the pointer can
    // still move the cursor.
    if (!(tutorial && M::s_tutorialStep == 0)) {
        if (G::isKeyPressed(Key::UP)) step = -P::COLUMNS;
        else if (G::isKeyPressed(Key::DOWN)) step = P::COLUMNS;
        else if (G::isKeyPressed(Key::LEFT)) step = -1;
        else if (G::isKeyPressed(Key::RIGHT)) step = 1;
    }
    // Moving takes up the whole frame. A tap thus works in two parts: the press puts the cursor on
    // the cell, and the release, in a later frame, acts on it.
    if (step != 0 || G::s_pointerPressed) {
        moveCursor(step);
        return;
    }
    if (!G::isKeyPressed(Key::FIRE) && !G::s_pointerReleased) return;
    // The release is used up even if the tutorial then refuses the cell. What follows acts on the
    // cursor, not on the place of the release, so a tap on a blocked cell acts on wherever the
    // cursor already was.
    G::clearPointerRelease();
    const int32_t c = P::s_pipeCursor;
    // s_tutorialStep counts the boxes opened so far: below three only cell 7 responds, from three
    // on only cell 6.
    if (tutorial && c != (M::s_tutorialStep < kTutorialLaterStep ? kTutorialCell : kTutorialLaterCell)) return;
    act(c);
}

void flow() {
    if (P::s_pipeHead == -1) {
        // The comparison is strict, so a flow time set equal to the cell time does not trigger a
        // step.
        if (P::s_pipeFlowTime <= P::s_pipeCellTime) return;
        P::s_pipeFlowTime = 0;
        P::s_pipeHead = P::s_pipeSource;
        if (!opens(kind(cellWord(P::s_pipeSource)), C::OPEN_TOP)) {
            // Back to -1 so that headExtras, which runs later in the same frame, does not treat
            // the source as entered. With the flow time at the full cell time, the water is
            // painted at the end of the inlet.
            P::s_pipeHead = -1;
            P::s_pipeFlowTime = P::s_pipeCellTime;
            endPlay(M::FAILED);
            return;
        }
        // The water comes in from the top, whatever flag a swapped piece brought.
        P::pipeSetCellBits(P::s_pipeSource, C::HEAD | C::ENTRY_FIRST, C::STATE | C::ENTRY);
        deselect(P::s_pipeSource);
        return;
    }
    if (P::s_pipeFlowTime <= P::s_pipeCellTime) return;
    // Reaching the sink decides the game either way. Nothing lies below the bottom row to feed it,
    // so if the piece has a bottom opening, that is where the water leaves.
    if (P::s_pipeHead == P::s_pipeSink) {
        endPlay(opens(kind(cellWord(P::s_pipeSink)), C::OPEN_BOTTOM) ? M::PERFECT : M::FAILED);
        return;
    }
    // This also writes the entry flag of the next cell, so it is not a plain query.
    const int32_t n = P::pipeNextCell(P::s_pipeHead);
    if (n < 0) {
        endPlay(M::FAILED);
        return;
    }
    P::s_pipeFlowTime = 0;
    P::pipeSetCellBits(P::s_pipeHead, C::FILLED, C::STATE);
    // Clearing STATE takes away MOVABLE and so fixes the piece in place. ENTRY is left alone
    // because pipeNextCell has just set it.
    P::pipeSetCellBits(n, C::HEAD, C::STATE);
    P::s_pipeHead = n;
    deselect(n);
}

void flyIcon() {
    TNLibPlayer* icon = M::s_flyingIconPlayer;
    if (M::s_flyingIconTime <= 0) return;
    // Limiting the step to the time left makes the last frame land exactly on the target instead
    // of beyond it.
    const int32_t dt = std::min(G::s_frameTime, M::s_flyingIconTime);
    if (icon != nullptr) {
        // Each frame covers its share of the remaining way, which gives even speed. From x 406 to
        // 106 in 300 ms with 100 ms frames: -300 * 100 / 300 gives 306, then -200 * 100 / 200
        // gives 206, then 106. The division uses the time before it is reduced below.
        icon->x += (kCoinTargetX - icon->x) * dt / M::s_flyingIconTime;
        icon->y += (kCoinTargetY - icon->y) * dt / M::s_flyingIconTime;
    }
    M::s_flyingIconTime -= G::s_frameTime;
    // The coin counts only on landing; until then neither the tallies nor the money change.
    if (M::s_flyingIconTime > 0) return;
    IntArray* values = G::s_pipeCoinValue;
    const int32_t value = values != nullptr && M::startChoice() < values->m_length ? values->data()[M::startChoice()] : 0;
    M::addTally(kCoinTally, 1);
    M::addMoney(value);
    M::addTally(kMoneyTally, value);
}

void headExtras() {
    const int32_t head = P::s_pipeHead;
    // Before the water starts the head is -1 and there is nothing to collect.
    if (head < 0 || head >= P::CELLS) return;
    const int32_t w = cellWord(head);
    const int32_t cx = P::cellX(head) + kHalf, cy = P::cellY(head) + kHalf;
    TNLibPlayer* icon = M::s_flyingIconPlayer;
    if (w & C::COIN) {
        // The extra is removed on first contact. This runs every frame while the water is in the
        // cell, so a coin left in place would restart its flight each time. Removing it also lets
        // the water show, since pipePaintCell draws an extra instead of water.
        P::pipeSetCellBits(head, 0, C::EXTRA);
        if (icon != nullptr) {
            icon->setAnim(kCoinAnim, -1);
            icon->x = cx;
            icon->y = cy;
        }
        M::s_flyingIconTime = kCoinFlightMs;
    } else if (w & C::HAZARD) {
        P::pipeSetCellBits(head, 0, C::EXTRA);
        endPlay(M::FAILED);
        M::s_flyingIconTime = kHazardFlightMs;
        if ((G::s_options & G::OptionBit::VIBRATION) != 0) G::vibrate(kHazardShakeMs);
        const int32_t k = kind(w);
        int32_t x = cx, y = cy;
        // The first matching test wins. Vertical pieces and both bottom bends put the icon 30
        // pixels above the centre, top bends 30 below, and horizontal pieces 30 to the left.
        if (opens(k, C::OPEN_BOTTOM)) y -= kHalf;
        else if (opens(k, C::OPEN_TOP)) y += kHalf;
        else if (opens(k, C::OPEN_LEFT)) x -= kHalf;
        else x += kHalf;
        if (icon != nullptr) {
            icon->setAnim(kHazardIconAnim, -1);
            icon->x = x;
            icon->y = y;
        }
        if (TNLibPlayer* burst = P::s_pipeHazardPlayer) {
            burst->setAnim(kHazardAnim, -1);
            burst->x = cx;
            burst->y = cy;
        }
    }
}

void play(int32_t msg, int32_t slot, bool tutorial) {
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    // While the closing delay runs, input, water and icon all stand still. The results page is
    // posted in the frame in which the delay is used up.
    if (M::s_minigameEndDelay > 0) {
        M::s_minigameEndDelay -= G::s_frameTime;
        if (M::s_minigameEndDelay <= 0) {
            M::countSecondsUsed();
            M::hide(M::s_minigameCharacter);
            M::postSubState(slot, SubState::RESULTS);
        }
        return;
    }
    // In the tutorial neither the water nor the clock moves, but swaps work as in normal play.
    if (!tutorial) {
        P::s_pipeFlowTime += G::s_frameTime;
        if (P::s_pipeCellTime != P::FAST_CELL_MS) M::s_minigameTimeLeft -= G::s_frameTime;
    }
    input(tutorial);
    if (P::s_pipeSwapTime > 0) P::s_pipeSwapTime -= G::s_frameTime;
    // flow comes before headExtras so that an extra takes effect in the same frame in which the
    // water enters its cell.
    if (!tutorial) flow();
    flyIcon();
    headExtras();
    G::checkCheatCodes(msg);
    G::setSoftKeys(M::PAUSE_ANIM, -1);
}

void tutorial(int32_t msg, int32_t slot) {
    int32_t& step = sw(slot, Screen::step);
    // The screen's step word starts the tutorial once: 0 means not set up, 1 running, and the last
    // value that play has been posted.
    if (step == 0) {
        M::s_tutorialStep = 0;
        M::s_tutorialTimer = M::TUTORIAL_FIRST_MS;
        if (M::s_minigameOverlay != nullptr) M::s_minigameOverlay->setAnim(M::OVERLAY_ANIM, -1);
        step = 1;
    }
    if (M::s_tutorialTimer > 0) M::s_tutorialTimer -= G::s_frameTime;
    // The timer holds back only the first box, because nothing here winds it up again. After that
    // each pass through this function opens the next text until five have been shown.
    if (M::s_tutorialTimer <= 0 && M::s_tutorialStep < kTutorialBoxes) {
        G::openMessageBox(kTutorialText + M::s_tutorialStep, 0);
        ++M::s_tutorialStep;
    }
    // The step test keeps PLAY from being posted again if further frames arrive before the
    // sub-state changes.
    if (M::s_tutorialStep == kTutorialBoxes && step != kTutorialPlayPosted) {
        M::postSubState(slot, SubState::PLAY);
        step = kTutorialPlayPosted;
    }
    // The pointer shows the piece the tutorial speaks of.
    if (TNLibPlayer* pointer = M::s_minigameOverlay) {
        const int32_t c = M::s_tutorialStep < kTutorialLaterStep ? kTutorialCell : kTutorialLaterCell;
        pointer->x = P::cellX(c) + kHalf;
        pointer->y = P::cellY(c) + kHalf;
    }
    play(msg, slot, true);
}

void update(int32_t msg, int32_t slot) {
    // A screen above and a pause request come first; either one ends the update before any timer
    // or the water moves.
    if (M::followScreenAbove(msg, slot)) return;
    if (M::pauseRequested(slot)) return;
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    switch (sw(slot, Screen::subState)) {
        case SubState::INTRO:
            if (G::isKeyReleased(Key::FIRE) || G::s_pointerPressed) M::postSubState(slot, SubState::START);
            break;
        case SubState::START:
            M::updateStartAnimation(slot, G::s_screenWidth / 2, kCharacterY,
                                    M::word(kLevelWord) == 0 ? SubState::TUTORIAL : SubState::PLAY);
            break;
        case SubState::TUTORIAL: tutorial(msg, slot); break;
        case SubState::PLAY: play(msg, slot, false); break;
        case SubState::RESULTS: M::updateResultsPage(slot); break;
        default: break;
    }
}

// ---- paint ---------------------------------------------------------------------------------

bool inletFilled() { return (cellWord(P::s_pipeSource) & (C::HEAD | C::FILLED)) != 0; }

// The water's offset from the cell's centre at this point of the cell time.
void waterOffset(int32_t k, int32_t flag, int32_t& dx, int32_t& dy) {
    const int32_t t = P::s_pipeFlowTime, total = P::s_pipeCellTime;
    // Progress through the cell in pixels, 0 to 60. At 1500 of 4500 ms it is 20, so water
    // travelling DOWN is at -10 from the centre. The 64-bit product cannot overflow, and the clamp
    // covers the frame in which the flow time runs past the cell time.
    const int32_t p = total > 0 ? std::clamp(int32_t(int64_t(t) * P::CELL_SIZE / total), 0, P::CELL_SIZE)
                                : P::CELL_SIZE;
    auto along = [p](Dir d, int32_t& x, int32_t& y) {
        switch (d) {
            case DOWN: y = p - kHalf; break;
            case UP: y = kHalf - p; break;
            case RIGHT: x = p - kHalf; break;
            case LEFT: x = kHalf - p; break;
            default: break;
        }
    };
    dx = dy = 0;
    const Dir in = entryOf(k, flag), out = exitOf(k, flag);
    if (k == C::VERTICAL || k == C::HORIZONTAL) {
        along(in, dx, dy);
        return;
    }
    // A bend is run in thirds: along the entry direction, round the corner, along the exit
    // direction. A TOP_LEFT piece entered from the top, at 2250 of 4500 ms, has progress 30, so
    // both axes are 0 and the lean moves it to (-10, -10). At 3600 ms progress is 48 and the water
    // is at (-18, 0).
    const int32_t third = total / 3;
    if (t < third) {
        along(in, dx, dy);
    } else if (t > total - third) {
        along(out, dx, dy);
    } else {
        along(in, dx, dy);
        along(out, dx, dy);
        int32_t cx, cy;
        cornerOf(k, cx, cy);
        dx += cx;
        dy += cy;
    }
}

// The water animation of this point of the cell time.
int32_t waterAnim(int32_t k, int32_t flag) {
    const int32_t t = P::s_pipeFlowTime, total = P::s_pipeCellTime;
    // The thirds must be cut as in waterOffset, or the animation would not fit the position.
    // Filled cells use the head's clock as well, so their water moves in time with it.
    const int32_t third = total / 3;
    if (t < third) {
        const Dir in = entryOf(k, flag);
        return in == NONE ? -1 : kStraightAnim[in];
    }
    // No check for NONE is needed, since exitOf returns one of the four real directions for any
    // kind.
    if (t > total - third) return kStraightAnim[exitOf(k, flag)];
    return turnAnim(k, flag);
}

void place(TNLibPlayer* p, int32_t anim, int32_t x, int32_t y) {
    if (p == nullptr) return;
    p->setAnim(anim, -1);
    p->x = x;
    p->y = y;
    M::draw(p);
}

void drawLabel(int32_t cell, int32_t textId, int32_t y) {
    const int32_t left = P::cellX(cell);
    const bool leftHalf = cell % P::COLUMNS < P::COLUMNS / 2;
    // Puts the label on the side with more room. In columns 0 to 2 it starts 30 pixels past the
    // right edge of the 60-pixel cell, otherwise 30 pixels before the left edge.
    G::drawFontString(kLabelFont, kLabelPalette, G::getString(textId), leftHalf ? left + 90 : left - 30, y,
                      leftHalf ? 6 : 10);
}

void highlight(int32_t c) {
    // Cells the water has passed get no mark, even with the cursor on them.
    if (c < 0 || c >= P::CELLS || filled(c)) return;
    TNLibPlayer* p = c == P::s_pipeSelected ? P::s_pipeSelectPlayer : P::s_pipeCursorPlayer;
    if (p == nullptr) return;
    p->x = P::cellX(c) + kHalf;
    p->y = P::cellY(c) + kHalf;
    M::draw(p);
}

void paint(int32_t msg, int32_t slot) {
    int32_t& repaint = sw(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    // Paints only after an update has asked for it; the word is reset at the end, so a second
    // paint without an update does nothing.
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    const int32_t sub = sw(slot, Screen::subState);
    if (ASprite* board = G::spriteAt(P::SLOT)) board->paintFrame(g, kBackgroundFrame, w / 2, h / 2, 0, 0, 0);
    P::pipePaintCell(g, P::INLET, 0);
    P::pipePaintCell(g, P::OUTLET, 0);
    // The pieces of all cells go down before any water or extras, so a piece sliding across the
    // board in a swap cannot cover them.
    for (int32_t c = P::CELLS - 1; c >= 0; --c) P::pipePaintCell(g, c, 0);
    P::pipePaintCell(g, P::OUTLET, 1);
    for (int32_t c = 0; c < P::CELLS; ++c) P::pipePaintCell(g, c, 1);
    // The inlet comes after the other cells because it changes the clip and borrows the outlet's
    // player for the stream.
    P::pipePaintCell(g, P::INLET, 1);
    drawLabel(P::s_pipeSource, kInletLabel, kInletLabelY);
    drawLabel(P::s_pipeSink, kOutletLabel, kOutletLabelY);
    M::draw(P::s_pipeTopPlayer);
    M::draw(P::s_pipeBottomPlayer);
    M::paintTimeOfDayTint();
    highlight(P::s_pipeCursor);
    // highlight already shows the select mark when the cursor is on the selected cell, so this
    // avoids drawing it twice.
    if (P::s_pipeSelected != P::s_pipeCursor) highlight(P::s_pipeSelected);
    M::paintPage(slot, true);
    if (sub != SubState::INTRO && sub != SubState::RESULTS) {
        if (M::s_flyingIconTime > 0) {
            M::draw(P::s_pipeHazardPlayer);
            M::draw(M::s_flyingIconPlayer);
        }
        TNLibPlayer* overlay = M::s_minigameOverlay;
        if (sub == SubState::TUTORIAL && overlay != nullptr && overlay->anim != -1) M::draw(overlay);
    }
    TNLibPlayer* c = M::s_minigameCharacter;
    if (c != nullptr && c->anim != -1) M::draw(c);
    M::paintSoftKeys(msg);
    repaint = 0;
}

void destroy() {
    M::destroy();
    P::s_pipeBoard = nullptr;
    P::s_pipeCellPlayers = nullptr;
    P::s_pipeCursorPlayer = nullptr;
    P::s_pipeSelectPlayer = nullptr;
    P::s_pipeTopPlayer = nullptr;
    P::s_pipeBottomPlayer = nullptr;
    P::s_pipeDrainPlayer = nullptr;
    P::s_pipeHazardPlayer = nullptr;
    // The layout table goes with the board. It has to be loaded again before the next create,
    // which otherwise falls back to random pipes.
    G::s_pipeLayouts = nullptr;
    G::s_skyColorTable = nullptr;
}

}  // namespace

// ---- cells ---------------------------------------------------------------------------------

int32_t PipeBoard::cellX(int32_t cell) {
    // The inlet and the outlet take the column of the source and the sink, so both must be set
    // before this is asked for either of them.
    const int32_t column = cell == INLET ? s_pipeSource % COLUMNS : cell == OUTLET ? s_pipeSink % COLUMNS : cell % COLUMNS;
    return x0() + CELL_SIZE * column;
}

int32_t PipeBoard::cellY(int32_t cell) {
    // Rows -1 and 6 put the inlet at y 13 and the outlet at y 433, directly above and below the
    // board.
    const int32_t row = cell == INLET ? -1 : cell == OUTLET ? ROWS : cell / COLUMNS;
    return TOP + CELL_SIZE * row;
}

int32_t PipeBoard::kindOf(int32_t cell) { return kind(cellWord(cell)); }

void PipeBoard::pipeSetCellBits(int32_t cell, int32_t set, int32_t clear) {
    IntArray* b = s_pipeBoard;
    if (b == nullptr || cell < 0 || cell >= b->m_length) return;
    // Clearing comes first, so a caller can clear a whole field and set one of its bits in the
    // same call, as with STATE and HEAD.
    b->data()[cell] = (b->data()[cell] & ~clear) | set;
}

int32_t PipeBoard::pipeTestCellBits(int32_t cell, int32_t mask) { return cellWord(cell) & mask; }

int32_t PipeBoard::pipeNextCell(int32_t cell) {
    if (cell < 0 || cell >= CELLS) return -1;
    const int32_t w = cellWord(cell);
    const Dir d = exitOf(kind(w), w & C::ENTRY);
    int32_t n = -1, facing = 0;
    switch (d) {
        case UP:
            // The edge tests stop water from leaving the board or, sideways, from wrapping into
            // the next row. n then stays -1.
            if (cell >= COLUMNS) n = cell - COLUMNS;
            facing = C::OPEN_BOTTOM;
            break;
        case DOWN:
            if (cell < CELLS - COLUMNS) n = cell + COLUMNS;
            facing = C::OPEN_TOP;
            break;
        case LEFT:
            if (cell % COLUMNS != 0) n = cell - 1;
            facing = C::OPEN_RIGHT;
            break;
        case RIGHT:
            if (cell % COLUMNS != COLUMNS - 1) n = cell + 1;
            facing = C::OPEN_LEFT;
            break;
        default: break;
    }
    if (n < 0) return -1;
    const int32_t nw = cellWord(n);
    const int32_t k = kind(nw);
    // The neighbour needs an opening on the side that faces this cell. Going UP from cell 14 to
    // cell 8 needs OPEN_BOTTOM (0x0D): BOTTOM_RIGHT, 8, fits, HORIZONTAL, 2, does not. Filled
    // cells are refused, so the water cannot cross its own path.
    if ((nw & C::FILLED) != 0 || k == C::BLOCKED || !opens(k, facing)) return -1;
    // This must agree with entryOf: the flag is "first" exactly when the water travels in the
    // direction entryOf gives for ENTRY_FIRST.
    const bool first = (k == C::VERTICAL && d == DOWN) || (k == C::HORIZONTAL && d == RIGHT) ||
                       ((k == C::BOTTOM_LEFT || k == C::BOTTOM_RIGHT) && d == UP) ||
                       ((k == C::TOP_LEFT || k == C::TOP_RIGHT) && d == DOWN);
    pipeSetCellBits(n, first ? C::ENTRY_FIRST : C::ENTRY_OTHER, C::ENTRY);
    return n;
}

bool PipeBoard::pipeTraceFlow() {
    int32_t c = s_pipeHead;
    if (c < -1 || c >= CELLS) return false;
    if (c == -1) {
        c = s_pipeSource;
        if (!opens(kind(cellWord(c)), C::OPEN_TOP)) return false;
        // The trace needs an entry flag to find the exit, and a piece swapped into the source may
        // carry the other one. Flags written by a trace that fails do no harm to the flow, which
        // sets them again cell by cell.
        pipeSetCellBits(c, C::ENTRY_FIRST, C::ENTRY);
    }
    // One bit per cell; 36 cells do not fit in 32 bits.
    uint64_t passed = 0;
    for (int32_t steps = 0; c != s_pipeSink; ++steps) {
        if (steps >= CELLS || (passed & (uint64_t(1) << c)) != 0) return false;
        passed |= uint64_t(1) << c;
        c = pipeNextCell(c);
        if (c < 0) return false;
    }
    return opens(kind(cellWord(s_pipeSink)), C::OPEN_BOTTOM);
}

void PipeBoard::pipePaintCell(javax_microedition_lcdui_Graphics* g, int32_t cell, int32_t layer) {
    if (g == nullptr || cell < 0 || cell > OUTLET) return;
    // These defaults serve the inlet and the outlet, which are painted as vertical pieces with
    // water falling through.
    int32_t k = C::VERTICAL, flag = C::ENTRY_FIRST, extra = 0;
    bool full = false, head = false;
    if (cell < CELLS) {
        const int32_t w = cellWord(cell);
        k = kind(w);
        flag = w & C::ENTRY;
        extra = w & C::EXTRA;
        full = (w & C::FILLED) != 0;
        head = (w & C::HEAD) != 0;
    } else if (cell == INLET) {
        full = inletFilled();
        // Before the flow starts the inlet shows the moving water, so the player sees the waiting
        // time run out.
        head = !full && s_pipeHead == -1;
    }
    const int32_t x = cellX(cell), y = cellY(cell);
    const int32_t cx = x + kHalf, cy = y + kHalf;
    if (layer == 0) {
        int32_t px = cx, py = cy;
        if (s_pipeSwapTime > 0 && (cell == s_pipeSwapFrom || cell == s_pipeSwapTo)) {
            const int32_t other = cell == s_pipeSwapFrom ? s_pipeSwapTo : s_pipeSwapFrom;
            // After a swap each cell already holds its new piece, so the piece is drawn at the
            // other cell first and slides home. For neighbours 60 pixels apart with 250 of 500 ms
            // left, the shift is 30 pixels.
            px += (cellX(other) - x) * s_pipeSwapTime / kSwapMs;
            py += (cellY(other) - y) * s_pipeSwapTime / kSwapMs;
        }
        const int32_t frame = frameOf(k);
        ASprite* board = G::spriteAt(SLOT);
        if (board != nullptr && frame >= 0) board->paintFrame(g, frame, px, py, 0, 0, 0);
        if (cell == OUTLET && s_pipeDrainPlayer != nullptr) {
            s_pipeDrainPlayer->x = px;
            s_pipeDrainPlayer->y = py;
            M::draw(s_pipeDrainPlayer);
        }
        return;
    }
    TNLibPlayer* p = cellPlayer(cell);
    // Extras sit at the cell's own centre even during a slide, because a swap leaves them in
    // place. They are drawn instead of the water.
    if (extra & C::HAZARD) {
        place(p, kHazardAnim, cx, cy);
        return;
    }
    if (extra & C::COIN) {
        place(p, kCoinAnim, cx, cy);
        return;
    }
    if (!full && !head) return;
    const int32_t anim = waterAnim(k, flag);
    if (anim < 0) return;
    int32_t dx, dy;
    waterOffset(k, flag, dx, dy);
    const int32_t shift = full ? kFilledShift : 0;
    if (cell != INLET) {
        place(p, anim + shift, cx + dx, cy + dy);
        return;
    }
    // The inlet and the stream falling into it from above the screen.
    G::setClip(g, x, y - CELL_SIZE, CELL_SIZE, 2 * CELL_SIZE);
    place(p, anim + shift, cx + dx, cy + dy);
    // The outlet is neither full nor head, so it draws no water itself and its player is free to
    // carry the stream, one cell above the inlet's water.
    place(cellPlayer(OUTLET), kStreamAnim, cx + dx, cy + dy - CELL_SIZE);
    // Opens the clip again; otherwise all later drawing would be cut to the inlet's two cells.
    G::setClip(g, 0, 0, G::s_screenWidth, kClipHeight);
}

const char* PipeBoard::checkLayouts(IntArray* layouts) {
    // The returned text lives in this one buffer: the caller must not free it, and the next
    // problem found overwrites it.
    static char problem[120];
    if (layouts == nullptr || layouts->m_length < LAYOUT_WORDS * LEVELS) {
        std::snprintf(problem, sizeof problem, "the pipe layouts hold %d words, not %d (%d levels of %d)",
                      layouts != nullptr ? int(layouts->m_length) : 0, int(LAYOUT_WORDS * LEVELS), int(LEVELS),
                      int(LAYOUT_WORDS));
        return problem;
    }
    for (int32_t level = 0; level < LEVELS; ++level) {
        const int32_t* l = layouts->data() + LAYOUT_WORDS * level;
        if (l[0] < 0 || l[0] >= COLUMNS || l[1] < 0 || l[1] >= COLUMNS) {
            std::snprintf(problem, sizeof problem, "pipe layout %d: source %d or sink %d is not a column 0 to 5",
                          int(level), int(l[0]), int(l[1]));
            return problem;
        }
        for (int32_t c = 0; c < CELLS; ++c) {
            const int32_t k = l[2 + c] & C::KIND;
            // A cell may hold only a kind, a coin and a hazard, and the kind must have a frame or
            // be RANDOM. 0x10001, a vertical piece with a coin, passes; 3 has two kind bits and is
            // refused, as is an empty 0.
            if ((l[2 + c] & ~(C::KIND | C::COIN | C::HAZARD)) != 0 || (frameOf(k) < 0 && k != C::RANDOM)) {
                std::snprintf(problem, sizeof problem, "pipe layout %d: cell %d holds %d, not a piece", int(level),
                              int(c), int(l[2 + c]));
                return problem;
            }
        }
    }
    return nullptr;
}

void PipeBoard::handlePipesScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE: create(slot); break;
        case MessageCode::ACTIVATE: M::activate(slot); break;
        case MessageCode::UPDATE: update(msg, slot); break;
        case MessageCode::PAINT: paint(msg, slot); break;
        case MessageCode::DEACTIVATE:
            // The two flags are added to the word, leaving its other bits as they are.
            G::s_scriptFlags |= (1 << ScriptFlag::CINEMATIC_ENDED) | (1 << ScriptFlag::GAME_LOADED);
            break;
        case MessageCode::DESTROY: destroy(); break;
        default: break;
    }
}
