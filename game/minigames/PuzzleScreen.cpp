// The picture puzzle's screen (see Puzzle.h).
#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Puzzle.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"

namespace {

using G = cGame;
using M = Minigame;
using Z = Puzzle;
using W = Puzzle::Piece;
using St = Puzzle::State;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SubState = Minigame::SubState;
using Image = javax_microedition_lcdui_Image;

// Runs a picture puzzle as a screen driven by messages. Creation cuts a randomly drawn picture
// along a mask into pieces, gives each a rotation and deals a tray; updates then lead through
// intro, start animation, tutorial or play, and results. In play the tray moves first, then
// input() picks, turns, lays or returns a piece, and moveCursor() carries the held one along.
// These steps and paint share the held piece's index, the snapped flag and a cursor kept in 256ths
// of a pixel. Piece rows hold centres in whole pixels, so each crossing between the two units
// needs a shift by 8.
constexpr int32_t kLevelWord = GS::MINIGAME_LEVEL + Minigame::PUZZLE_ID;
constexpr int32_t kEffects = 1;
constexpr int32_t kRotateZoneId = 6;
constexpr int32_t kRotateX = 508, kRotateY = 166, kRotateSize = 134;
// The centre of the touch zone above: 508 + 134 / 2 = 575 and 166 + 134 / 2 = 233. The button is
// painted by its centre but touched by its corner, so both pairs have to change together.
constexpr int32_t kRotateCentreX = 575, kRotateCentreY = 233;
constexpr int32_t kZoneKind = 2;
constexpr int32_t kZoneDown = 2;
// layHeldPiece() adds one here for each piece laid, and the tutorial waits for this tally to leave
// zero.
constexpr int32_t kPlacedTally = 15;
constexpr int32_t kWinAnim = 12;
constexpr int32_t kHandAnim = 146;
constexpr int32_t kHintText = 0x247E;
constexpr int32_t kTutorialText = 0x1073;
constexpr int32_t kTutorialSlot = 1;
// The summed pull has to exceed this, so 47 px still holds the piece and 48 px moves it. The sum
// runs over several updates, and moves in opposite directions cancel out.
constexpr int32_t kPullLimit = 47;
constexpr int32_t kPullStep = 21;
constexpr int32_t kPullRightCursor = 29;
constexpr int32_t kLiftExtra = 40;
constexpr int32_t kVeil = 0x30000000;
// Bank 43 frames: the mask, the cursor holding and free, the board's frame,
// the rotate button and pressed; interface frame 348 the tray band.
constexpr int32_t kMaskFrame = 0;
constexpr int32_t kCursorHeldFrame = 1;
constexpr int32_t kCursorFrame = 2;
constexpr int32_t kBoardFrame = 3;
constexpr int32_t kRotateFrame = 4;
constexpr int32_t kRotateDownFrame = 5;
constexpr int32_t kTrayFrame = 348;
constexpr int32_t kTopLeft = 20;

// Returns a reference, so callers both read the screen's word and write it through this.
int32_t& sw(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// Gives 0, the upright position, for a missing table or for an index outside it, such as the -1
// that means no piece.
int32_t transformOf(int32_t piece) {
    IntArray* t = Z::s_puzzlePieceTransform;
    return t != nullptr && piece >= 0 && piece < t->m_length ? t->data()[piece] : 0;
}

// In the lcdui numbering 5 and 6 are the turns by 90 and 270 degrees, which swap width and height;
// 3 is the half turn, which keeps them.
bool quarterTurned(int32_t transform) { return transform == 5 || transform == 6; }

// Looks at entry 0 alone, because paint() registers a single zone on this screen, the rotate
// button.
bool rotateZoneDown() {
    ObjectArray* zones = G::s_touchZonesB;
    if (zones == nullptr || G::s_zoneCountB < 1) return false;
    auto* z = static_cast<IntArray*>(zones->data()[0]);
    return z != nullptr && z->m_length > G::TouchZone::state && z->data()[G::TouchZone::state] == kZoneDown;
}

// The piece number in a tray slot, or -1 for a slot outside the tray. The -1 can go straight on to
// transformOf(), which accepts it.
int32_t trayPiece(int32_t slot) {
    IntArray* t = Z::s_puzzleTray;
    return t != nullptr && slot >= 0 && slot < t->m_length ? t->data()[slot] : -1;
}

Image* trayImage(int32_t slot) {
    ObjectArray* t = Z::s_puzzleTrayImages;
    return t != nullptr && slot >= 0 && slot < t->m_length ? static_cast<Image*>(t->data()[slot]) : nullptr;
}

void lose() {
    M::endPlay(M::FAILED, M::FAILURE_ANIM, G::s_screenWidth / 2, G::s_screenHeight / 2, false);
}

// ---- create ------------------------------------------------------------------------------

void buildPieces() {
    // The shared state is reset ahead of the mask check below, so the early return there still
    // leaves nothing held, nothing snapped and both counts at zero.
    Z::s_puzzleHeldPiece = -1;
    Z::s_puzzleSnapped = false;
    Z::s_puzzlePullX = Z::s_puzzlePullY = 0;
    Z::s_puzzleLift = 0;
    Z::s_puzzleCursorSpeedX = Z::s_puzzleCursorSpeedY = 0;
    M::s_puzzlePlacedCount = 0;
    M::s_puzzlePieceCount = 0;
    Z::puzzleResetDragArea();
    ASprite* maskBank = G::spriteAt(Z::MASK_SLOT);
    const int32_t w = maskBank != nullptr ? maskBank->getFrameWidth(kMaskFrame) : 0;
    const int32_t h = maskBank != nullptr ? maskBank->getFrameHeight(kMaskFrame) : 0;
    Z::s_puzzleWidth = w;
    Z::s_puzzleHeight = h;
    // Centres the board: on a screen 640 wide a mask 300 wide starts at 320 - 150 = 170.
    Z::s_puzzleBoardX = G::s_screenWidth / 2 - w / 2;
    Z::s_puzzleBoardY = Z::BOARD_Y;
    // Returns before the piece arrays are made. After a release() the piece table is then still
    // null, which play() tests for.
    if (w <= 0 || h <= 0) {
        DebugPrintf("cGame.handlePuzzleScreen: the mask (bank %d, frame 0) is %d x %d; no pieces", int(Z::MASK_SLOT),
                    int(w), int(h));
        return;
    }
    IntArray* mask = maskBank->renderFrameRGB(kMaskFrame, nullptr, w, h);
    // Has to run before the count is read on the next line, since the count was set to zero above
    // and sizes both the piece table and the transform table.
    Z::puzzleCollectKeyColours(mask);
    const int32_t count = M::s_puzzlePieceCount;
    Z::s_puzzlePieces = newObjectArray(count);
    for (int32_t i = 0; i < count && Z::s_puzzlePieces != nullptr; ++i)
        Z::s_puzzlePieces->data()[i] = newIntArray(W::WORDS);
    Z::puzzleMeasurePieces(mask, w, h);
    const int32_t frame = Z::FIRST_PICTURE + G::getRandom(0, Z::PICTURES);
    ASprite* pictures = G::spriteAt(Z::PICTURE_SLOT);
    IntArray* picture = nullptr;
    if (pictures != nullptr) {
        const int32_t fw = pictures->getFrameWidth(frame), fh = pictures->getFrameHeight(frame);
        picture = pictures->renderFrameRGB(frame, nullptr, fw, fh);
        // Picture and mask are handed on with one common width and height, so a picture of another
        // size is scaled to the mask's first. The size test keeps an empty frame out of the
        // scaling.
        if (picture != nullptr && (fw != w || fh != h) && fw > 0 && fh > 0)
            picture = G::scalePixels(picture, fw, fh, w, h);
    }
    Z::s_puzzlePieceImages = Z::puzzleBuildPieceImages(picture, mask, w, h);
    // Each piece draws its own entry from the rotation table. Without a table, or with an empty
    // one, the pieces all start upright at 0.
    Z::s_puzzlePieceTransform = newIntArray(count);
    IntArray* rotations = G::s_puzzleRotations;
    for (int32_t i = 0; i < count && Z::s_puzzlePieceTransform != nullptr; ++i)
        Z::s_puzzlePieceTransform->data()[i] =
            rotations != nullptr && rotations->m_length > 0 ? rotations->data()[G::getRandom(0, rotations->m_length)] : 0;
    // Setup is skipped when no piece images could be built; the log line below still reports the
    // counts.
    if (Z::s_puzzlePieceImages != nullptr) Z::puzzleSetup();
    DebugPrintf("cGame.handlePuzzleScreen: picture %d cut into %d pieces, %d laid before play", int(frame),
                int(count), int(M::s_puzzlePlacedCount));
}

void create(int32_t slot) {
    M::markMinigameLevelPlayed(kLevelWord);
    buildPieces();
    // The cursor is held in 256ths of a pixel: the middle of a 640 px screen is 320 * 256 = 81920.
    Z::s_puzzleCursorX = G::s_screenWidth / 2 * 256;
    Z::s_puzzleCursorY = G::s_screenHeight / 2 * 256;
    M::s_minigameMode = M::Mode::PUZZLE;
    M::newCharacter();
    if (TNLibPlayer* c = M::s_minigameCharacter) {
        c->x = G::s_screenWidth / 2;
        c->y = G::s_screenHeight / 2;
    }
    M::s_minigameOverlay = M::newPlayer(G::SPRITE_UI, 0, 0);
    Z::s_puzzleHandPlayer = M::newPlayer(G::SPRITE_UI, 0, 0);
    M::beginLevel(M::PUZZLE_ID);
    M::postSubState(slot, SubState::INTRO);
}

// ---- play ---------------------------------------------------------------------------------

void layHeldPiece() {
    // Copied to a local because the index is needed for the slot lookup, while the shared one is
    // cleared at the end.
    const int32_t piece = Z::s_puzzleHeldPiece;
    int32_t* r = Z::row(piece);
    if (r != nullptr) {
        ++M::s_puzzlePlacedCount;
        r[W::X] += 8;
        r[W::Y] += 8;
        // Moves the piece from the tray's drawing pass to the board's: paintPieces() draws
        // JUST_PLACED and PLACED pieces beneath the veil.
        r[W::STATE] = St::JUST_PLACED;
        r[W::TIMER] = Z::PLACED_MS;
        M::addTally(kPlacedTally, 1);
        // The slot is looked up before the refill, which can give it to another piece.
        const int32_t slot = Z::puzzleSlotOf(piece);
        // Dropping the image makes paintPieces() skip the slot if no new piece is dealt into it.
        if (ObjectArray* images = Z::s_puzzleTrayImages; images != nullptr && slot >= 0) images->data()[slot] = nullptr;
        const bool dealt = Z::puzzleFillTraySlot(slot);
        Z::puzzleLayoutTraySlot(slot);
        // An undealt slot alone is not the end, as other slots may still hold pieces. The game is
        // won when nothing was dealt and the whole tray is empty.
        if (!dealt && Z::puzzleIsTrayEmpty()) {
            M::endPlay(M::PERFECT, kWinAnim, G::s_screenWidth / 2, G::s_screenHeight / 2, true);
            DebugPrintf("cGame.handlePuzzleScreen: the last piece is laid");
        }
    }
    // Cleared even when the piece had no row, so that the snapped flag cannot pass to the next
    // piece picked up.
    Z::s_puzzleSnapped = false;
    Z::s_puzzleHeldPiece = -1;
}

// Reached from input() only while the piece is not snapped, which is why the snapped flag is left
// alone here.
void sendBack() {
    const int32_t piece = Z::s_puzzleHeldPiece;
    int32_t* r = Z::row(piece);
    const int32_t slot = Z::puzzleSlotOf(piece);
    if (r != nullptr) {
        // A piece already at its slot's position is in play at once; any other is marked RETURNING
        // with a timer for its way back.
        if (r[W::X] == Z::puzzleTraySlotX(slot) && r[W::Y] == Z::puzzleTraySlotY()) {
            r[W::STATE] = St::IN_PLAY;
        } else {
            r[W::STATE] = St::RETURNING;
            r[W::TIMER] = Z::RETURN_MS;
            Z::puzzleScaleTrayImage(slot, 100 * 256);
        }
    }
    Z::s_puzzleHeldPiece = -1;
    G::playSound(kEffects, Z::SNAP_SOUND, false);
}

// The input of the update: turning, picking, laying and sending back.
void input(bool tutorial) {
    const int32_t k = G::getReleasedKey();
    const int32_t held = Z::s_puzzleHeldPiece;
    // The rotate button and its key come before all other input and end the step, so a tap on the
    // button cannot also pick up, lay or return a piece.
    if (G::s_zoneId == kRotateZoneId || k == Key::NUM0) {
        if (held >= 0 && Z::s_puzzlePieceTransform != nullptr) {
            int32_t& t = Z::s_puzzlePieceTransform->data()[held];
            // One quarter turn per tap: 0, 5, 3, 6 and back to 0, that is upright, 90, 180, 270
            // degrees and upright again.
            t = t == 0 ? 5 : t == 5 ? 3 : t == 3 ? 6 : 0;
            // Only an upright piece can snap. Turning back to 0 tries the fit on the spot, without
            // waiting for a move, while a turn to any other value unlocks the piece.
            if (t == 0) {
                if (Z::puzzleTrySnap(held)) Z::s_puzzleSnapped = true;
            } else {
                Z::s_puzzleSnapped = false;
            }
            G::s_pointerPressed = false;
        }
        return;
    }
    if (held < 0) {
        if (!G::s_pointerReleased && k != Key::FIRE) return;
        int32_t piece = Z::puzzlePieceAtCursor();
        // The tutorial accepts just the piece its marker stands on. Any other becomes -1, which
        // leaves the hand empty and makes no sound.
        if (tutorial && piece != trayPiece(kTutorialSlot)) piece = -1;
        Z::s_puzzleHeldPiece = piece;
        if (piece >= 0) G::playSound(kEffects, Z::SNAP_SOUND, false);
        return;
    }
    if (Z::s_puzzleSnapped) {
        layHeldPiece();
        return;
    }
    // A release that ended a drag keeps the piece held; a tap on the tray sends it back.
    if (G::s_pointerReleased && !G::s_releaseEndedDrag && Z::puzzleTraySlotAtPointer() != -1) sendBack();
}

// Undoes the step: the cursor and the held piece back where they were.
void undo(int32_t* r, int32_t cx, int32_t cy, int32_t px, int32_t py) {
    // cx and cy are in 256ths of a pixel, px and py in whole pixels, as the cursor and the piece
    // rows store them.
    Z::s_puzzleCursorX = cx;
    Z::s_puzzleCursorY = cy;
    r[W::X] = px;
    r[W::Y] = py;
}

// A locked piece pulled far enough comes off, 21 px towards the pull.
void pull(int32_t* r) {
    // The row's X and Y are the piece's centre, so half its size gives the edges for the screen
    // tests below.
    const int32_t hw = r[W::WIDTH] / 2, hh = r[W::HEIGHT] / 2;
    if (std::abs(Z::s_puzzlePullX) > kPullLimit) {
        // A step that would reach the screen's edge is refused. With a centre at 600, half width
        // 20 and a screen of 640, 600 + 20 + 21 = 641 fails, and the piece stays snapped.
        if (Z::s_puzzlePullX > 0 && r[W::X] + hw + kPullStep < G::s_screenWidth) {
            r[W::X] += kPullStep;
            Z::s_puzzleCursorX += kPullRightCursor * 256;
            Z::s_puzzleSnapped = false;
        } else if (Z::s_puzzlePullX < 0 && r[W::X] - hw - kPullStep > 0) {
            r[W::X] -= kPullStep;
            Z::s_puzzleCursorX -= kPullStep * 256;
            Z::s_puzzleSnapped = false;
        }
        // The sums start again even after a refused step. Clearing both also means the vertical
        // test below fails in the same call, so a diagonal pull moves the piece along X alone.
        Z::s_puzzlePullX = Z::s_puzzlePullY = 0;
    }
    if (std::abs(Z::s_puzzlePullY) > kPullLimit) {
        if (Z::s_puzzlePullY > 0 && r[W::Y] + hh + kPullStep < G::s_screenHeight) {
            r[W::Y] += kPullStep;
            Z::s_puzzleCursorY += kPullStep * 256;
            Z::s_puzzleSnapped = false;
        } else if (Z::s_puzzlePullY < 0 && r[W::Y] - hh - kPullStep > 0) {
            r[W::Y] -= kPullStep;
            Z::s_puzzleCursorY -= kPullStep * 256;
            Z::s_puzzleSnapped = false;
        }
        Z::s_puzzlePullX = Z::s_puzzlePullY = 0;
    }
}

// Lets puzzleTrackPointer() move the cursor, then moves the held piece by the same distance in
// whole pixels. The old positions are kept so that the whole step can be taken back when it leaves
// the drag area or when the piece is locked.
void moveCursor(bool tutorial) {
    const int32_t held = Z::s_puzzleHeldPiece;
    int32_t* r = Z::row(held);
    int32_t cx = Z::s_puzzleCursorX;
    const int32_t cy = Z::s_puzzleCursorY;
    int32_t px = 0, py = 0;
    if (r != nullptr) {
        px = r[W::X];
        py = r[W::Y];
        // The move is measured from no further left than half the piece's width. With a piece 60
        // wide, a cursor going from 20 to 40 px counts from 30, so the piece moves 10 px.
        cx = std::max(cx, r[W::WIDTH] / 2 * 256);
        Z::s_puzzleHeldWidth = r[W::WIDTH];
    }
    // The cursor stands still until the tutorial's first message has been opened.
    if (!(tutorial && M::s_tutorialStep == 0)) Z::puzzleTrackPointer();
    // Adding 128 before the shift rounds to the nearest pixel: a move of 300 / 256 gives 1 and one
    // of 400 / 256 gives 2.
    const int32_t dx = (Z::s_puzzleCursorX - cx + 128) >> 8;
    const int32_t dy = (Z::s_puzzleCursorY - cy + 128) >> 8;
    // With nothing held, the cursor's own move is all there is to do.
    if (r == nullptr) return;
    r[W::X] += dx;
    r[W::Y] += dy;
    const int32_t hw = r[W::WIDTH] / 2, hh = r[W::HEIGHT] / 2;
    // The left and top bounds belong to the area, the right and bottom ones do not. Crossing any
    // of them cancels both axes, so the piece does not slide along an edge.
    if (r[W::X] - hw < Z::s_puzzleAreaLeft || r[W::X] + hw >= Z::s_puzzleAreaRight ||
        r[W::Y] - hh < Z::s_puzzleAreaTop || r[W::Y] + hh >= Z::s_puzzleAreaBottom) {
        undo(r, cx, cy, px, py);
        return;
    }
    // A fit is tried after an actual move of an upright piece; standing still or being turned
    // leaves the snapped state as it is.
    if ((dx == 0 && dy == 0) || transformOf(held) != 0) return;
    if (!Z::s_puzzleSnapped) {
        if (Z::puzzleTrySnap(held)) Z::s_puzzleSnapped = true;
        return;
    }
    // A locked piece does not follow the cursor. The move goes into the pull sums, then cursor and
    // piece are put back, and pull() must come last because it steps from that restored position.
    Z::s_puzzlePullX += dx;
    Z::s_puzzlePullY += dy;
    undo(r, cx, cy, px, py);
    pull(r);
}

// Counts down the pause after the end of play, and posts the results page in the update where it
// runs out.
void endDelay(int32_t slot) {
    M::s_minigameEndDelay -= G::s_frameTime;
    if (M::s_minigameEndDelay > 0) return;
    M::countSecondsUsed();
    M::raiseLevel(kLevelWord, Z::LEVEL_CAP, true);
    M::postSubState(slot, SubState::RESULTS);
}

void play(int32_t msg, int32_t slot, bool tutorial) {
    M::showPauseKey();
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    // The tutorial costs no playing time.
    if (!tutorial) M::s_minigameTimeLeft -= G::s_frameTime;
    // No pieces (a mask without a size) ends the puzzle at once, as time up does.
    if ((M::s_minigameTimeLeft <= 0 || Z::s_puzzlePieces == nullptr) && M::s_minigameEndDelay <= 0) lose();
    // While the end delay runs, neither the tray, the input nor the cursor is handled.
    if (M::s_minigameEndDelay > 0) {
        endDelay(slot);
        return;
    }
    Z::puzzleAnimateTray();
    input(tutorial);
    // Tested again because input() may just have laid the last piece and ended the game.
    if (M::s_minigameEndDelay <= 0) moveCursor(tutorial);
    G::checkCheatCodes(msg);
}

// Adds the lessons on top of play(), which runs in each tutorial update with the clock stopped.
// The lessons advance from waiting, to picking up the marked piece, to laying it.
void tutorial(int32_t msg, int32_t slot) {
    int32_t& step = sw(slot, Screen::step);
    // The screen's step word is 0 on the first update of this sub-state, so the lesson counter and
    // its timer are set once.
    if (step == 0) {
        M::s_tutorialStep = 0;
        M::s_tutorialTimer = M::TUTORIAL_FIRST_MS;
        step = 1;
    }
    TNLibPlayer* overlay = M::s_minigameOverlay;
    TNLibPlayer* hand = Z::s_puzzleHandPlayer;
    const int32_t piece = trayPiece(kTutorialSlot);
    if (M::s_tutorialTimer > 0) {
        M::s_tutorialTimer -= G::s_frameTime;
    } else if (M::s_tutorialStep == 0) {
        G::openMessageBox(kTutorialText, 0);
        M::s_tutorialStep = 1;
        if (overlay != nullptr) {
            overlay->setAnim(M::OVERLAY_ANIM, -1);
            // The marker stands on the tray piece to be picked up; in the next lesson it moves to
            // that piece's home on the board.
            overlay->x = Z::word(piece, W::X);
            overlay->y = Z::word(piece, W::Y);
        }
        if (hand != nullptr) hand->setAnim(kHandAnim, -1);
    } else if (M::s_tutorialStep == 1 && Z::s_puzzleHeldPiece >= 0) {
        G::openMessageBox(kTutorialText + 1, 0);
        M::s_tutorialStep = 2;
        M::hide(hand);
        if (overlay != nullptr) {
            overlay->x = Z::puzzlePieceHomeX(Z::s_puzzleHeldPiece);
            overlay->y = Z::puzzlePieceHomeY(Z::s_puzzleHeldPiece);
        }
    } else if (M::s_tutorialStep == 2 && M::tally(kPlacedTally) > 0 && step != 2) {
        M::postSubState(slot, SubState::PLAY);
        M::hide(overlay);
        // The value 2 keeps the change to PLAY from being posted again if another tutorial update
        // comes before it takes effect.
        step = 2;
    }
    // During the picking lesson the hand follows the cursor, rounded to whole pixels and drawn 10
    // px higher.
    if (M::s_tutorialStep == 1 && hand != nullptr) {
        hand->x = (Z::s_puzzleCursorX + 128) >> 8;
        hand->y = ((Z::s_puzzleCursorY + 128) >> 8) - 10;
    }
    play(msg, slot, true);
}

void update(int32_t msg, int32_t slot) {
    if (M::followScreenAbove(msg, slot)) return;
    if (M::pauseRequested(slot)) return;
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    switch (sw(slot, Screen::subState)) {
        case SubState::INTRO:
            if (G::isKeyReleased(Key::FIRE) || G::isTapReleased()) M::postSubState(slot, SubState::START);
            break;
        case SubState::START:
            // A level word of 0 leads through the tutorial first; otherwise the start animation
            // goes straight to play.
            M::updateStartAnimation(slot, G::s_screenWidth / 2, G::s_screenHeight / 2,
                                    M::word(kLevelWord) == 0 ? SubState::TUTORIAL : SubState::PLAY);
            break;
        case SubState::TUTORIAL: tutorial(msg, slot); break;
        case SubState::PLAY: play(msg, slot, false); break;
        case SubState::RESULTS: M::updateResultsPage(slot); break;
        default: break;
    }
    if (M::s_minigameEndDelay <= 0) G::clearPointerRelease();
}

// ---- paint ---------------------------------------------------------------------------------

void background(javax_microedition_lcdui_Graphics* g) {
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight, d = h / 2 - 60;
    for (int32_t i = 0; i <= h / 2; ++i) {
        int32_t c = 0x007BAB;
        // The outer bands stay at 0x007BAB, whose parts 0, 123 and 171 are where the gradient
        // begins. A line past 60 also implies h / 2 > 60, so d is above zero wherever it divides.
        if (i > 60) {
            const int32_t red = 80 * (i - 60) / d, green = 123 + 76 * (i - 60) / d, blue = 171 + 54 * (i - 60) / d;
            c = (red << 16) | (green << 8) | blue;
        }
        g->setColor(c);
        g->drawLine(0, i, w, i);
        g->drawLine(0, h - i, w, h - i);
    }
}

// The piece's image at (cx, cy) as centre, turned by its transform.
void drawCentred(Image* img, int32_t transform, int32_t cx, int32_t cy, int32_t w, int32_t h) {
    if (img == nullptr) return;
    // The source region keeps its own size; only the area on screen swaps. A 40 x 60 image at
    // (100, 100) turned by 5 covers 60 x 40 and so starts at (70, 80).
    const int32_t dw = quarterTurned(transform) ? h : w, dh = quarterTurned(transform) ? w : h;
    G::drawImageRegion(img, 0, 0, w, h, transform, cx - dw / 2, cy - dh / 2, kTopLeft);
}

// The order of drawing is the order of depth: laid pieces, the veil over the board that dims them,
// the tray, and last the held piece above everything.
void paintPieces(javax_microedition_lcdui_Graphics* g) {
    const int32_t count = Z::pieceCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* r = Z::row(i);
        if (r == nullptr || i == Z::s_puzzleHeldPiece) continue;
        if (r[W::STATE] != St::PLACED && r[W::STATE] != St::JUST_PLACED) continue;
        G::drawImageRegion(Z::pieceImage(i), 0, 0, r[W::WIDTH] + 1, r[W::HEIGHT] + 1, 0,
                           r[W::X] + r[W::OFFSET_X] - r[W::WIDTH] / 2, r[W::Y] + r[W::OFFSET_Y] - r[W::HEIGHT] / 2,
                           kTopLeft);
    }
    G::makeTranslucentTile(kVeil);
    G::fillTranslucentRect(g, Z::s_puzzleBoardX, Z::s_puzzleBoardY, Z::s_puzzleWidth, Z::s_puzzleHeight);
    for (int32_t s = 0; s < Z::TRAY_SLOTS; ++s) {
        const int32_t piece = trayPiece(s);
        Image* img = trayImage(s);
        const int32_t* r = Z::row(piece);
        if (img == nullptr || r == nullptr || piece == Z::s_puzzleHeldPiece) continue;
        // The size is taken from the tray image and not from the row, because tray images can be
        // scaled.
        drawCentred(img, transformOf(piece), r[W::X] + r[W::OFFSET_X], r[W::Y] + r[W::OFFSET_Y], img->getWidth(),
                    img->getHeight());
    }
    if (const int32_t* r = Z::row(Z::s_puzzleHeldPiece)) {
        // A free piece is drawn above its real position: at a height of 60 the lift is 30 + 40 =
        // 70, which leaves its lower edge 40 px above that position. A snapped piece drops to a
        // lift of 0 and shows in place.
        Z::s_puzzleLift = Z::s_puzzleSnapped ? 0 : r[W::HEIGHT] / 2 + kLiftExtra;
        drawCentred(Z::pieceImage(Z::s_puzzleHeldPiece), transformOf(Z::s_puzzleHeldPiece), r[W::X],
                    r[W::Y] - Z::s_puzzleLift, r[W::WIDTH], r[W::HEIGHT]);
    }
}

void paint(int32_t msg, int32_t slot) {
    int32_t& repaint = sw(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    // Draws only after an update has asked for a full repaint; the flag is cleared at the end, so
    // a further paint without an update does nothing.
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    const int32_t sub = sw(slot, Screen::subState);
    const bool top = G::isInputFor(msg);
    background(g);
    ASprite* bank = G::spriteAt(Z::MASK_SLOT);
    if (bank != nullptr) bank->paintFrame(g, kBoardFrame, G::s_screenWidth / 2, UIMINIGAME_PUZZLE::s_layoutY, 0, 0, 0);
    if (ASprite* ui = G::spriteAt(G::SPRITE_UI)) ui->paintFrame(g, kTrayFrame, 0, Z::s_puzzleTrayY, 0, 0, 0);
    if (bank != nullptr)
        bank->paintFrame(g, rotateZoneDown() ? kRotateDownFrame : kRotateFrame, kRotateCentreX, kRotateCentreY, 0, 0, 0);
    // The touch zones are rebuilt when marked dirty and only while this screen receives input, so
    // a covered screen does not replace the zones of the one above.
    if (G::s_zonesDirtyB && top) {
        ObjectArray* zones = G::s_touchZonesB;
        int32_t n = G::clearTouchZones(zones, G::s_zoneCountB);
        n = G::addTouchZone(zones, n, kZoneKind, kRotateX, kRotateY, kRotateSize, kRotateSize, kRotateZoneId);
        G::s_zoneCountB = n;
        G::s_zonesDirtyB = false;
    }
    paintPieces(g);
    if (top && (sub == SubState::TUTORIAL || sub == SubState::PLAY) && Z::s_puzzleHeldPiece >= 0)
        G::drawFontString(M::PAGE_FONT, 0, G::getString(kHintText), G::s_screenWidth / 2, UIGAME::s_leftSoftKeyY, 33);
    if (bank != nullptr) {
        // Both cursor frames are placed by the size of the free one, so the origin does not shift
        // when a piece is picked up.
        const int32_t cw = bank->getFrameWidth(kCursorFrame), ch = bank->getFrameHeight(kCursorFrame);
        bank->paintFrame(g, Z::s_puzzleHeldPiece >= 0 ? kCursorHeldFrame : kCursorFrame,
                         ((Z::s_puzzleCursorX + 128) >> 8) - cw / 2, ((Z::s_puzzleCursorY + 128) >> 8) - ch / 2, 0, 0,
                         0);
    }
    for (TNLibPlayer* p : {M::s_minigameCharacter, M::s_minigameOverlay, Z::s_puzzleHandPlayer})
        if (p != nullptr && p->anim != -1) M::draw(p);
    M::paintPage(slot, true);
    M::paintSoftKeys(msg);
    repaint = 0;
}

}  // namespace

// Clears the static references, which would otherwise keep the arrays and images reachable after
// the screen is gone. Null tables also make the accessors above fall back to their defaults.
void Puzzle::release() {
    s_puzzleKeyColours = nullptr;
    s_puzzlePieces = nullptr;
    s_puzzlePieceImages = nullptr;
    s_puzzlePieceTransform = nullptr;
    s_puzzlePieceScale = nullptr;
    s_puzzleTray = nullptr;
    s_puzzleTrayImages = nullptr;
    s_puzzleHandPlayer = nullptr;
    s_puzzleHeldPiece = -1;
}

// Reads the target screen's slot and the code from the message and passes both on. Destruction
// runs the shared minigame cleanup first, then the puzzle's own.
void Puzzle::handlePuzzleScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE: create(slot); break;
        case MessageCode::ACTIVATE: M::activate(slot); break;
        case MessageCode::UPDATE: update(msg, slot); break;
        case MessageCode::PAINT: paint(msg, slot); break;
        case MessageCode::DESTROY:
            M::destroy();
            release();
            break;
        default: break;
    }
}
