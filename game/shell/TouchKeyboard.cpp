// The on-screen letter keyboard: a grid of keys drawn with the pen's key
// pressed, and the letter a pen release lands on.
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

// The number of lines is fixed and the number of columns follows from the key count.
constexpr int32_t kLines = 4;
constexpr int32_t kHalfKey = 27;  // open area x - 27 < px < x + 28
constexpr int32_t kLetterFont = 2;
constexpr int32_t kLetterShift = 3;
constexpr int32_t kCentred = 3;

// A missing character list counts as no keys, so the paint and the hit test skip their loops.
int32_t keyCount() { return cGame::s_keyboardChars != nullptr ? cGame::s_keyboardChars->m_length : 0; }

// Rounds up so that the keys fit in four lines: 26 keys give 29 / 4 = 7 per line, with 5 on the
// last.
int32_t keysPerLine() { return (keyCount() + kLines - 1) / kLines; }

void keyCentre(int32_t i, int32_t y0, int32_t& x, int32_t& y) {
    const int32_t k = keysPerLine();
    x = UIINGAME::s_keyboardX + cGame::KEY_PITCH * (i % k);
    y = y0 + cGame::KEY_PITCH * (i / k);
}

bool onKey(int32_t px, int32_t py, int32_t x, int32_t y) {
    return px > x - kHalfKey && px < x + kHalfKey + 1 && py > y - kHalfKey && py < y + kHalfKey + 1;
}

// The pen while it is down, else the recorded release; false for neither.
bool pointerAt(int32_t& px, int32_t& py) {
    // A pen that is down wins over an older release. When neither is present, px and py are left
    // unchanged.
    if (cGame::s_pointerPressed) {
        px = cGame::s_pointerX;
        py = cGame::s_pointerY;
        return true;
    }
    if (cGame::s_pointerReleased) {
        px = cGame::s_releaseX;
        py = cGame::s_releaseY;
        return true;
    }
    return false;
}

}  // namespace

void cGame::paintTouchKeyboard(int32_t y0) {
    // Loads the interface sprite on demand; the request must precede processSpriteSlot, which
    // needs the sprite pack open.
    if (spriteAt(SPRITE_UI) == nullptr) {
        requestSprite(SPRITE_UI, SPRITE_REQ_LOAD, 0, 1);
        openPack(getStringConstant(PACK_SPRITES));
        processSpriteSlot(SPRITE_UI);
        closePack();
    }
    ASprite* ui = spriteAt(SPRITE_UI);
    ASprite* font = s_fonts != nullptr && s_fonts->m_length > kLetterFont
                        ? static_cast<ASprite*>(s_fonts->data()[kLetterFont])
                        : nullptr;
    int32_t px = 0, py = 0;
    const bool pointer = pointerAt(px, py);
    for (int32_t i = 0; i < keyCount(); ++i) {
        int32_t x, y;
        keyCentre(i, y0, x, y);
        const bool pressed = pointer && onKey(px, py, x, y);
        if (ui != nullptr)
            ui->paintFrame(s_graphics, pressed ? KEY_FRAME_PRESSED : KEY_FRAME, x - kHalfKey, y - kHalfKey, 0, 0, 0);
        if (font != nullptr) {
            font->drawString(s_graphics, String::valueOf(char16_t(s_keyboardChars->data()[i])), nullptr,
                             x - kLetterShift, y, kCentred, true);
        }
    }
}

// Returns the character of the key, not its index, or -1 when there is no release or it misses the
// keys. y0 must be the value used for painting. The release is not consumed here.
int32_t cGame::getKeyboardKeyAtPointer(int32_t y0) {
    int32_t px = 0, py = 0;
    if (!s_pointerReleased || !pointerAt(px, py)) return -1;
    for (int32_t i = 0; i < keyCount(); ++i) {
        int32_t x, y;
        keyCentre(i, y0, x, y);
        if (onKey(px, py, x, y)) return int8_t(s_keyboardChars->data()[i]);
    }
    return -1;
}
