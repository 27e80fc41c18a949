// The picture puzzle's pieces, tray, cursor and snap test (see Puzzle.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/Puzzle.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Image.h"
#include "runtime/StaticClass.h"

// Cuts a picture into pieces along the key colours of a mask, deals them into the tray, and moves,
// snaps and animates them. The index of a key colour is the index of its piece in the rows,
// images, transforms and scales, all shared through Puzzle_statics. Collecting the keys comes
// first, then measuring the rows, then building images and setup, which both read the measured
// boxes. During play the cursor is tracked, the hit tests find a piece, the snap test locks it,
// and the tray animation moves pieces from state to state.
PuzzleStatics Puzzle_statics;
// The names listed are the struct's eight pointer members; its integers and its bool are left out.
TV_STATIC_RUN(ClassId::cGame, Puzzle_statics, &PuzzleStatics::s_puzzleKeyColours, &PuzzleStatics::s_puzzlePieces,
              &PuzzleStatics::s_puzzlePieceImages, &PuzzleStatics::s_puzzlePieceTransform,
              &PuzzleStatics::s_puzzlePieceScale, &PuzzleStatics::s_puzzleTray, &PuzzleStatics::s_puzzleTrayImages,
              &PuzzleStatics::s_puzzleHandPlayer);

namespace {

using G = cGame;
using M = Minigame;
using Z = Puzzle;
using W = Puzzle::Piece;
using St = Puzzle::State;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using Image = javax_microedition_lcdui_Image;

constexpr int32_t kMagenta = int32_t(0xFFFF00FF);
// Colours are compared without their alpha byte wherever this mask is applied.
constexpr int32_t kRgbMask = 0xFFFFFF;
constexpr int32_t kTransparentWhite = 0x00FFFFFF;
// Upper bound for the random draws and the walk over the pieces, so neither can loop for ever when
// no piece fits.
constexpr int32_t kDrawLimit = 200;
constexpr int32_t kTrayPercent = 60;
constexpr int32_t kStartPercent = 5;
constexpr int32_t kTrayMargin = 125;
constexpr int32_t kSnapOffset = 8;
constexpr int32_t kSnapWindow = 21;
// The cursor: px/s (8.8) at the start, the growth per second and the limits.
constexpr int32_t kStartSpeed = 300 * 256;
constexpr int32_t kSpeedGrowth = 200 * 256;
constexpr int32_t kMaxSpeedX = 600 * 256;
constexpr int32_t kMaxSpeedY = 700 * 256;
constexpr int32_t kPointerMarginX = 91;
constexpr int32_t kPointerTopY = 90;
// The rotate button's pointer box.
constexpr int32_t kRotateLeft = 509, kRotateRight = 641, kRotateTop = 167, kRotateBottom = 299;

// Whole numbers to 8.8 fixed point; pixels() goes back and rounds to the nearest, halves upwards:
// 384 (1.5) gives 2 and -384 gives -1.
int32_t fixed(int32_t v) { return v * 256; }
int32_t pixels(int32_t v) { return (v + 128) >> 8; }

// A press, or a drag if asked for, takes precedence over a release. Without any of them the point
// is set to 0,0, so x and y are defined even for a caller that ignores the result.
bool pointerPoint(int32_t& x, int32_t& y, bool withDrag) {
    if (G::s_pointerPressed || (withDrag && G::s_pointerDragged)) {
        x = G::s_pointerX;
        y = G::s_pointerY;
        return true;
    }
    if (G::s_pointerReleased) {
        x = G::s_releaseX;
        y = G::s_releaseY;
        return true;
    }
    x = y = 0;
    return false;
}

// One axis of the cursor under key control.
int32_t keySpeed(int32_t speed, bool less, bool more, int32_t limit) {
    // The growth depends on the frame time, not on the frame count: a 50 ms frame adds 50 * 51200
    // / 1000 = 2560, which is 10 px/s. The 64-bit product keeps a long frame from overflowing.
    const int32_t growth = int32_t(int64_t(G::s_frameTime) * kSpeedGrowth / 1000);
    if (less) {
        // From rest or from the opposite direction the speed jumps straight to the start speed; it
        // grows from there in later frames. With both keys held, this direction wins.
        if (speed > -kStartSpeed) return -kStartSpeed;
        return speed > -limit ? std::max(speed - growth, -limit) : speed;
    }
    if (more) {
        if (speed < kStartSpeed) return kStartSpeed;
        return speed < limit ? std::min(speed + growth, limit) : speed;
    }
    // No key held stops the axis at once; there is no gliding.
    return 0;
}

Image* imageAt(ObjectArray* images, int32_t i) {
    return images != nullptr && i >= 0 && i < images->m_length ? static_cast<Image*>(images->data()[i]) : nullptr;
}

void setImage(ObjectArray* images, int32_t i, Image* img) {
    if (images != nullptr && i >= 0 && i < images->m_length) images->data()[i] = img;
}

int32_t trayPiece(int32_t slot) {
    IntArray* t = Z::s_puzzleTray;
    // An invalid slot reads like an empty one. The -1 can be passed on to row(), pieceImage() or
    // scaleOf(), which all accept it.
    return t != nullptr && slot >= 0 && slot < t->m_length ? t->data()[slot] : -1;
}

int32_t& scaleOf(int32_t piece) {
    static int32_t none = 0;
    IntArray* s = Z::s_puzzlePieceScale;
    return s != nullptr && piece >= 0 && piece < s->m_length ? s->data()[piece] : none;
}

}  // namespace

// ---- pieces ---------------------------------------------------------------------------------

int32_t* Puzzle::row(int32_t piece) {
    ObjectArray* p = s_puzzlePieces;
    if (p == nullptr || piece < 0 || piece >= p->m_length) return nullptr;
    auto* r = static_cast<IntArray*>(p->data()[piece]);
    // Rows shorter than WORDS count as absent, so a non-null result can be indexed with any Piece
    // constant.
    return r != nullptr && r->m_length >= Piece::WORDS ? r->data() : nullptr;
}

int32_t Puzzle::word(int32_t piece, int32_t w) {
    const int32_t* r = row(piece);
    // The 0 for an absent piece equals State::PLACED, so such a piece is never taken for an
    // undealt one. The word index w itself is not checked.
    return r != nullptr ? r[w] : 0;
}

int32_t Puzzle::pieceCount() { return s_puzzlePieces != nullptr ? s_puzzlePieces->m_length : 0; }

Image* Puzzle::pieceImage(int32_t piece) { return imageAt(s_puzzlePieceImages, piece); }

bool Puzzle::containsColour(IntArray* colours, int32_t count, int32_t colour) {
    if (colours == nullptr) return false;
    for (int32_t i = 0; i < count && i < colours->m_length; ++i)
        if (((colours->data()[i] ^ colour) & kRgbMask) == 0) return true;
    return false;
}

void Puzzle::puzzleCollectKeyColours(IntArray* mask) {
    IntArray* list = newIntArray(MAX_PIECES);
    if (list == nullptr) return;
    // Unused entries hold magenta, and the search below runs over all MAX_PIECES entries rather
    // than count. That is how magenta is found as already known and never becomes a key.
    std::fill(list->data(), list->data() + MAX_PIECES, kMagenta);
    int32_t count = 0, before = kMagenta;
    const int32_t n = mask != nullptr ? mask->m_length : 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = mask->data()[i];
        const bool differs = ((c ^ before) & kRgbMask) != 0;
        // Updated before any skip, so a run of one colour is looked up just once, at its first
        // pixel, instead of searching the list for each pixel.
        before = c;
        if (!differs || c == 0 || containsColour(list, MAX_PIECES, c)) continue;
        if (count == MAX_PIECES) {
            DebugPrintf("cGame.puzzleCollectKeyColours: the mask holds more than %d key colours; the rest are not pieces",
                        int(MAX_PIECES));
            break;
        }
        list->data()[count++] = c;
    }
    // Trimmed to the number found; the order of first appearance in the mask becomes the numbering
    // of the pieces.
    s_puzzleKeyColours = newIntArray(count);
    if (s_puzzleKeyColours != nullptr) std::copy(list->data(), list->data() + count, s_puzzleKeyColours->data());
    M::s_puzzlePieceCount = count;
}

void Puzzle::puzzleMeasurePieces(IntArray* mask, int32_t width, int32_t height) {
    const int32_t count = pieceCount();
    for (int32_t i = 0; i < count; ++i) {
        if (int32_t* r = row(i)) {
            // Start values beyond both ends, so the first matching pixel replaces them. A piece
            // whose key is not met keeps MAX_X below MIN_X, which puzzleBuildPieceImages takes as
            // having no image.
            r[Piece::MIN_X] = width + 1;
            r[Piece::MAX_X] = -1;
            r[Piece::MIN_Y] = height + 1;
            r[Piece::MAX_Y] = -1;
        }
    }
    // The product is formed in 64 bits so that large sizes cannot wrap and pass the length test.
    if (mask == nullptr || s_puzzleKeyColours == nullptr || int64_t(width) * height > mask->m_length) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t c = mask->data()[y * width + x];
            for (int32_t i = 0; i < count && i < s_puzzleKeyColours->m_length; ++i) {
                if (((s_puzzleKeyColours->data()[i] ^ c) & kRgbMask) != 0) continue;
                int32_t* r = row(i);
                if (r == nullptr) break;
                r[Piece::MIN_X] = std::min(r[Piece::MIN_X], x);
                r[Piece::MAX_X] = std::max(r[Piece::MAX_X], x);
                r[Piece::MIN_Y] = std::min(r[Piece::MIN_Y], y);
                r[Piece::MAX_Y] = std::max(r[Piece::MAX_Y], y);
                // The collected keys differ from one another, so a pixel belongs to one piece at
                // most and the search can end.
                break;
            }
        }
    }
}

ObjectArray* Puzzle::puzzleBuildPieceImages(IntArray* picture, IntArray* mask, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || picture == nullptr || mask == nullptr ||
        int64_t(width) * height > std::min(picture->m_length, mask->m_length))
        return nullptr;
    const int32_t count = pieceCount();
    ObjectArray* images = newObjectArray(count);
    if (images == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* r = row(i);
        if (r == nullptr || r[Piece::MAX_X] < r[Piece::MIN_X]) continue;
        const int32_t x0 = r[Piece::MIN_X], y0 = r[Piece::MIN_Y];
        // The bounds are inclusive, hence the + 1: columns 40 to 59 make an image 20 wide, while
        // the WIDTH word of that piece is 19.
        const int32_t w1 = r[Piece::MAX_X] - x0 + 1, h1 = r[Piece::MAX_Y] - y0 + 1;
        IntArray* pixels = newIntArray(w1 * h1);
        if (pixels == nullptr) continue;
        const int32_t key = s_puzzleKeyColours->data()[i];
        for (int32_t y = 0; y < h1; ++y) {
            for (int32_t x = 0; x < w1; ++x) {
                const int32_t at = (y0 + y) * width + x0 + x;
                const int32_t p = picture->data()[at];
                const bool inside = mask->data()[at] == key;
                // Pixels of neighbouring pieces inside the box, and magenta ones of the picture,
                // get alpha 0; the true passed to createRGBImage below makes the alpha count.
                pixels->data()[y * w1 + x] = inside && p != kMagenta ? p : kTransparentWhite;
            }
        }
        images->data()[i] = Image::createRGBImage(pixels, w1, h1, true);
    }
    return images;
}

// ---- setup and dealing ----------------------------------------------------------------------

void Puzzle::puzzleInitPiece(int32_t piece) {
    int32_t* r = row(piece);
    if (r == nullptr) return;
    r[Piece::X] = r[Piece::Y] = -1;
    // Needs the bounds from puzzleMeasurePieces. X and Y are the piece's centre and stay at -1
    // until it is dealt or placed.
    r[Piece::WIDTH] = r[Piece::MAX_X] - r[Piece::MIN_X];
    r[Piece::HEIGHT] = r[Piece::MAX_Y] - r[Piece::MIN_Y];
    r[Piece::OFFSET_X] = r[Piece::OFFSET_Y] = 0;
    scaleOf(piece) = fixed(kStartPercent);
    r[Piece::TIMER] = 0;
    r[Piece::STATE] = State::NOT_DEALT;
}

void Puzzle::puzzleComputeTraySizes() {
    int32_t tallest = 0;
    for (int32_t i = 0; i < pieceCount(); ++i) {
        // The height at its final tray size: a HEIGHT of 100 at 60 percent counts as 60 pixels.
        // The tallest piece sets the cell height for all slots.
        const int32_t h = G::fixedDiv(G::fixedMul(fixed(kTrayPercent), fixed(word(i, Piece::HEIGHT))), fixed(100));
        tallest = std::max(tallest, pixels(h));
    }
    s_puzzleTrayCellHeight = tallest;
}

void Puzzle::puzzlePreplacePieces() {
    const int32_t count = pieceCount();
    const int32_t choice = M::word(GS::START_CHOICE);
    // How many pieces are left for the player. With 12 pieces, choice 2 places none in advance,
    // choice 1 places 6 and any other choice 8. With fewer pieces than keep the target is negative
    // and the loop does not run.
    const int32_t keep = choice == 2 ? count : choice == 1 ? 6 : 4;
    M::s_puzzlePlacedCount = 0;
    // Draws that hit an already placed piece are wasted, so the limit can end the loop with fewer
    // pieces placed than aimed for.
    for (int32_t draws = 0; draws < kDrawLimit && M::s_puzzlePlacedCount < count - keep; ++draws) {
        const int32_t i = G::getRandom(0, count);
        int32_t* r = row(i);
        if (r == nullptr || r[Piece::STATE] == State::PLACED) continue;
        r[Piece::X] = puzzlePieceHomeX(i);
        r[Piece::Y] = puzzlePieceHomeY(i);
        if (s_puzzlePieceTransform != nullptr) s_puzzlePieceTransform->data()[i] = 0;
        r[Piece::STATE] = State::PLACED;
        ++M::s_puzzlePlacedCount;
    }
}

void Puzzle::puzzleSetup() {
    const int32_t count = pieceCount();
    // Allocated before the pieces are initialised, because puzzleInitPiece writes their start
    // scale into it. The rows must be measured and the board position set by now, since
    // pre-placing computes home positions.
    s_puzzlePieceScale = newIntArray(count);
    for (int32_t i = 0; i < count; ++i) puzzleInitPiece(i);
    puzzleComputeTraySizes();
    puzzlePreplacePieces();
    // Leaves 30 pixels below the cell: a screen 640 high with a cell of 60 puts the tray at 550.
    s_puzzleTrayY = G::s_screenHeight - s_puzzleTrayCellHeight - 30;
    DebugPrintf("cGame.puzzleSetup: the tray's slots at y %d", int(puzzleTraySlotY()));
    s_puzzleTray = newIntArray(TRAY_SLOTS);
    s_puzzleTrayImages = newObjectArray(TRAY_SLOTS);
    for (int32_t s = 0; s < TRAY_SLOTS && s_puzzleTray != nullptr; ++s) {
        s_puzzleTray->data()[s] = -1;
        // Dealing comes after pre-placing, so placed pieces are no longer candidates, and before
        // the layout, which reads the piece from the slot. If nothing was left, the slot is -1 and
        // the layout does nothing.
        puzzleFillTraySlot(s);
        puzzleLayoutTraySlot(s);
    }
}

bool Puzzle::puzzleFillTraySlot(int32_t slot) {
    IntArray* tray = s_puzzleTray;
    if (tray == nullptr || slot < 0 || slot >= tray->m_length) return false;
    const int32_t count = pieceCount();
    int32_t undealt = 0, last = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (word(i, Piece::STATE) == State::NOT_DEALT) {
            ++undealt;
            last = i;
        }
    }
    if (undealt == 0) {
        tray->data()[slot] = -1;
        return false;
    }
    int32_t piece = last;
    // A random start, then a walk forward with wrap-around to the next undealt piece: with 1 and 4
    // undealt out of 5, a draw of 2 steps over 3 and takes 4. A single remaining piece needs no
    // draw.
    if (undealt > 1) {
        piece = G::getRandom(0, count);
        for (int32_t steps = 0; steps < kDrawLimit && word(piece, Piece::STATE) != State::NOT_DEALT; ++steps)
            piece = (piece + 1) % count;
        if (word(piece, Piece::STATE) != State::NOT_DEALT) piece = last;
    }
    tray->data()[slot] = piece;
    int32_t* r = row(piece);
    // Leaving NOT_DEALT here keeps the piece from being dealt into a second slot. It cannot be
    // picked up until puzzleAnimateTray has run the timer down.
    r[Piece::STATE] = State::ARRIVING;
    r[Piece::TIMER] = ARRIVE_MS;
    // With start choice 0 pieces arrive upright; otherwise the transform already stored is kept.
    if (M::word(GS::START_CHOICE) == 0 && s_puzzlePieceTransform != nullptr) s_puzzlePieceTransform->data()[piece] = 0;
    DebugPrintf("cGame.puzzleFillTraySlot: piece %d into slot %d, home %d %d, height %d", int(piece), int(slot),
                int(puzzlePieceHomeX(piece)), int(puzzlePieceHomeY(piece)), int(r[Piece::HEIGHT]));
    return true;
}

void Puzzle::puzzleLayoutTraySlot(int32_t slot) {
    int32_t* r = row(trayPiece(slot));
    if (r == nullptr) return;
    r[Piece::X] = puzzleTraySlotX(slot);
    r[Piece::Y] = puzzleTraySlotY();
}

int32_t Puzzle::puzzleTraySlotX(int32_t slot) {
    const int32_t c = (G::s_screenWidth - 2 * kTrayMargin) / TRAY_SLOTS;
    // The centre of the slot's column: on a screen 800 wide the columns are 550 / 3 = 183 wide,
    // and slot 1 lies at 183 + 91 + 125 = 399.
    return c * slot + c / 2 + kTrayMargin;
}

int32_t Puzzle::puzzleTraySlotY() { return s_puzzleTrayY + s_puzzleTrayCellHeight / 2 + 8; }

int32_t Puzzle::puzzlePieceHomeX(int32_t piece) {
    // The centre of the piece's box on the board, matching the X word: board at 100, MIN_X 40 and
    // WIDTH 19 give 100 + 40 + 9 = 149.
    return s_puzzleBoardX + word(piece, Piece::MIN_X) + word(piece, Piece::WIDTH) / 2;
}

int32_t Puzzle::puzzlePieceHomeY(int32_t piece) {
    return s_puzzleBoardY + word(piece, Piece::MIN_Y) + word(piece, Piece::HEIGHT) / 2;
}

bool Puzzle::puzzleIsTrayEmpty() {
    for (int32_t s = 0; s < TRAY_SLOTS; ++s)
        if (trayPiece(s) != -1) return false;
    return true;
}

// Passing -1 finds the first empty slot, since empty slots hold that value.
int32_t Puzzle::puzzleSlotOf(int32_t piece) {
    for (int32_t s = 0; s < TRAY_SLOTS; ++s)
        if (trayPiece(s) == piece) return s;
    return -1;
}

// ---- hit tests and the cursor ---------------------------------------------------------------

int32_t Puzzle::puzzlePieceAtCursor() {
    const int32_t x = pixels(s_puzzleCursorX), y = pixels(s_puzzleCursorY);
    for (int32_t i = 0; i < pieceCount(); ++i) {
        const int32_t* r = row(i);
        if (r == nullptr || r[Piece::STATE] != State::IN_PLAY) continue;
        // Tests the full-size, unturned box around the centre, not the outline of the piece. Where
        // boxes overlap, the lowest index wins.
        const int32_t hw = r[Piece::WIDTH] / 2, hh = r[Piece::HEIGHT] / 2;
        if (x >= r[Piece::X] - hw && x <= r[Piece::X] + hw && y >= r[Piece::Y] - hh && y <= r[Piece::Y] + hh) return i;
    }
    return -1;
}

int32_t Puzzle::puzzleTraySlotAtPointer() {
    int32_t x, y;
    pointerPoint(x, y, false);
    for (int32_t s = 0; s < TRAY_SLOTS; ++s) {
        const int32_t piece = trayPiece(s);
        Image* img = imageAt(s_puzzleTrayImages, s);
        if (piece < 0 || img == nullptr || word(piece, Piece::STATE) != State::IN_PLAY) continue;
        const int32_t hw = img->getWidth() / 2, hh = img->getHeight() / 2;
        const int32_t cx = puzzleTraySlotX(s), cy = puzzleTraySlotY();
        // The result is a piece index, not a slot number. 100 cannot be mistaken for one because
        // at most MAX_PIECES keys are collected. The box tested is that of the scaled tray image.
        if (x >= cx - hw && x <= cx + hw && y >= cy - hh && y <= cy + hh) return piece == s_puzzleHeldPiece ? 100 : piece;
    }
    return -1;
}

void Puzzle::puzzleResetDragArea() {
    s_puzzleAreaLeft = 1;
    s_puzzleAreaTop = 1;
    s_puzzleAreaRight = G::s_screenWidth - 1;
    s_puzzleAreaBottom = G::s_screenHeight - 1;
}

void Puzzle::puzzleTrackPointer() {
    // The speeds on entry decide which axis may move: one already moving by keys holds the other
    // at speed 0, and the result does not depend on X being updated first.
    const int32_t vx0 = s_puzzleCursorSpeedX, vy0 = s_puzzleCursorSpeedY;
    int32_t px, py;
    const bool any = pointerPoint(px, py, true);
    const bool onRotate = any && px >= kRotateLeft && px <= kRotateRight && py >= kRotateTop && py <= kRotateBottom;
    const int32_t ft = G::s_frameTime;
    // X follows the pointer on a press alone, while Y below also follows drags and releases. The
    // rotate button's box is left out so that tapping it does not carry the cursor there.
    if (G::s_pointerPressed && !onRotate && px >= kPointerMarginX && px < G::s_screenWidth - 90) {
        s_puzzleCursorX = fixed(px);
    } else {
        s_puzzleCursorSpeedX =
            vy0 != 0 ? 0 : keySpeed(s_puzzleCursorSpeedX, G::isKeyHeld(Key::LEFT), G::isKeyHeld(Key::RIGHT), kMaxSpeedX);
        // Speed is per second, frame time in milliseconds: 20 ms at 300 px/s adds 20 * 76800 /
        // 1000 = 1536, or 6 pixels.
        s_puzzleCursorX += int32_t(int64_t(ft) * s_puzzleCursorSpeedX / 1000);
    }
    if (vx0 != 0) {
        s_puzzleCursorSpeedY = 0;
    } else if (any && py > kPointerTopY && !onRotate) {
        s_puzzleCursorY = fixed(py);
    } else {
        s_puzzleCursorSpeedY = keySpeed(s_puzzleCursorSpeedY, G::isKeyHeld(Key::UP), G::isKeyHeld(Key::DOWN), kMaxSpeedY);
        s_puzzleCursorY += int32_t(int64_t(ft) * s_puzzleCursorSpeedY / 1000);
    }
    // The area must be set beforehand, with left not above right and top not above bottom, as
    // std::clamp requires.
    s_puzzleCursorX = std::clamp(s_puzzleCursorX, fixed(s_puzzleAreaLeft), fixed(s_puzzleAreaRight));
    s_puzzleCursorY = std::clamp(s_puzzleCursorY, fixed(s_puzzleAreaTop), fixed(s_puzzleAreaBottom));
}

bool Puzzle::puzzleTrySnap(int32_t piece) {
    int32_t* r = row(piece);
    if (r == nullptr) return false;
    // The comparison uses the piece's top left corner, the vertical one as drawn, with the lift
    // taken off. Neither the transform nor the state is looked at here.
    const int32_t dl = r[Piece::X] - r[Piece::WIDTH] / 2;
    const int32_t dt = r[Piece::Y] - r[Piece::HEIGHT] / 2 - s_puzzleLift;
    // With offset 8 and window 21, a corner from 12 pixels before to 28 pixels past its home
    // passes, on both axes.
    if (std::abs(dl - s_puzzleBoardX - r[Piece::MIN_X] - kSnapOffset) >= kSnapWindow ||
        std::abs(dt - s_puzzleBoardY - r[Piece::MIN_Y] - kSnapOffset) >= kSnapWindow)
        return false;
    const int32_t nx = puzzlePieceHomeX(piece) - kSnapOffset, ny = puzzlePieceHomeY(piece) - kSnapOffset;
    // The cursor moves by the same distance as the piece, so their relative position is kept. This
    // has to happen before X and Y are overwritten.
    s_puzzleCursorX += fixed(nx - r[Piece::X]);
    s_puzzleCursorY += fixed(ny - r[Piece::Y]);
    r[Piece::X] = nx;
    r[Piece::Y] = ny;
    s_puzzleLift = 0;
    G::playSound(1, SNAP_SOUND, false);
    return true;
}

// ---- tray animations --------------------------------------------------------------------------

void Puzzle::puzzleScaleTrayImage(int32_t slot, int32_t percent) {
    const int32_t piece = trayPiece(slot);
    Image* img = pieceImage(piece);
    if (img == nullptr) {
        // Clears the slot's image when its piece is gone, so the previous one is not left showing.
        setImage(s_puzzleTrayImages, slot, nullptr);
        return;
    }
    const int32_t w = word(piece, Piece::WIDTH), h = word(piece, Piece::HEIGHT);
    // Rounded to whole pixels: a WIDTH of 79 at 60 percent is 47.4 and gives 47.
    const int32_t nw = pixels(G::fixedDiv(G::fixedMul(percent, fixed(w)), fixed(100)));
    const int32_t nh = pixels(G::fixedDiv(G::fixedMul(percent, fixed(h)), fixed(100)));
    setImage(s_puzzleTrayImages, slot, G::scaleImage(img, w, h, nw, nh));
}

void Puzzle::puzzleAnimateTray() {
    const int32_t t = G::s_frameTime;
    for (int32_t s = 0; s < TRAY_SLOTS; ++s) {
        const int32_t piece = trayPiece(s);
        int32_t* r = row(piece);
        if (r == nullptr || r[Piece::STATE] != State::ARRIVING) continue;
        r[Piece::TIMER] -= t;
        if (r[Piece::TIMER] > 0) {
            // Grows evenly from 5 to 60 percent: with 250 of 500 ms left it is 5 + 55 / 2 = 32.5
            // percent.
            scaleOf(piece) = fixed(kStartPercent) +
                             G::fixedMul(fixed(kTrayPercent - kStartPercent),
                                         G::fixedDiv(fixed(ARRIVE_MS - r[Piece::TIMER]), fixed(ARRIVE_MS)));
        } else {
            r[Piece::TIMER] = 0;
            scaleOf(piece) = fixed(kTrayPercent);
            // From here on both hit tests can find the piece.
            r[Piece::STATE] = State::IN_PLAY;
        }
        puzzleScaleTrayImage(s, scaleOf(piece));
    }
    // Goes over the pieces instead of the slots, so a just-placed piece is timed whether or not a
    // slot still holds it.
    for (int32_t i = 0; i < pieceCount(); ++i) {
        int32_t* r = row(i);
        if (r == nullptr) continue;
        if (r[Piece::STATE] == State::JUST_PLACED) {
            r[Piece::TIMER] -= t;
            if (r[Piece::TIMER] <= 0) {
                r[Piece::TIMER] = 0;
                r[Piece::STATE] = State::PLACED;
            }
            continue;
        }
        if (r[Piece::STATE] != State::RETURNING) continue;
        r[Piece::TIMER] -= t;
        // A returning piece is expected to be still entered in its slot; that entry tells where it
        // flies to.
        const int32_t s = puzzleSlotOf(i);
        const int32_t sx = puzzleTraySlotX(s), sy = puzzleTraySlotY();
        if (r[Piece::TIMER] > 0) {
            const int32_t gone = RETURN_MS - r[Piece::TIMER];
            // X and Y stay at the point of release and the offset grows towards the slot: released
            // at 316 for a slot at 216, with 100 of 250 ms left, it is -100 * 150 / 250 = -60.
            r[Piece::OFFSET_X] = (sx - r[Piece::X]) * gone / RETURN_MS;
            r[Piece::OFFSET_Y] = (sy - r[Piece::Y]) * gone / RETURN_MS;
            // Shrinks from 100 to 60 percent; with 100 ms left it is 76. The 40 is the rest up to
            // 100, so it has to change along with kTrayPercent.
            scaleOf(i) = fixed(kTrayPercent) + fixed(40) * r[Piece::TIMER] / RETURN_MS;
        } else {
            r[Piece::OFFSET_X] = r[Piece::OFFSET_Y] = 0;
            r[Piece::TIMER] = 0;
            r[Piece::STATE] = State::IN_PLAY;
            // Makes the slot the real position now that the offset is back to 0; without it the
            // piece would jump back to where it was released.
            puzzleLayoutTraySlot(s);
            scaleOf(i) = fixed(kTrayPercent);
        }
        puzzleScaleTrayImage(s, scaleOf(i));
    }
}
