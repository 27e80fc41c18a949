// The two soft keys: a text, an animated icon of the interface sprite, or nothing.
#include <cstdint>

#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"

namespace {

constexpr int32_t kMirrored = 1;  // player transform flags
constexpr int32_t kBandHeight = 105;
constexpr int32_t kLeftTextX = 20;
constexpr int32_t kFont = 0;
constexpr int32_t kPalette = 1;
constexpr int32_t kLeftBottom = 4 | 32;   // LEFT | BOTTOM
constexpr int32_t kRightBottom = 8 | 32;  // RIGHT | BOTTOM
constexpr int32_t kLeftHeld = 8;          // s_softKeyTouch bits
constexpr int32_t kRightHeld = 16;
// The left key is drawn only while this bit is set; the right key has no such condition.
constexpr int32_t kLeftTested = 64;

// Text ids that stand for icons, and their animations.
struct IconText {
    int32_t textId;
    int32_t anim;
};
constexpr IconText kLeftIcons[] = {{2057, 149}};
constexpr IconText kRightIcons[] = {{2050, 120}, {2058, 155}, {2173, 172}};

// Answers -1 for a text without an icon, which setKey takes as an empty key. Such a text is not
// drawn as words instead.
template <size_t N>
int32_t iconFor(const IconText (&table)[N], int32_t textId) {
    for (const IconText& i : table) {
        if (i.textId == textId) return i.anim;
    }
    return -1;
}

// Binds a key's player to the animation; the key word becomes -2, or -1
// for animation -1.
void setKey(int32_t& key, TNLibPlayer* player, int32_t anim, bool mirrored, const char* side) {
    if (anim == -1) {
        key = cGame::SOFT_KEY_NONE;
        return;
    }
    if (player == nullptr) {
        DebugPrintf("cGame.setSoftKeys: no %s icon player; the key stays empty", side);
        key = cGame::SOFT_KEY_NONE;
        return;
    }
    // Bound at position 0, 0 for now; drawKey sets the real place before each render.
    cGame::setPlayer(player, cGame::SPRITE_UI, anim, 0, 0);
    if (mirrored) player->flags = kMirrored;
    key = cGame::SOFT_KEY_ICON;
}

void drawKey(int32_t key, TNLibPlayer* player, bool held, int32_t textX, int32_t textY, int32_t anchor,
             int32_t iconX, int32_t iconY) {
    // A key word of 0 or more is a text id. setKey stores only the two negative values, so a text
    // key has to be written to the word directly.
    if (key >= 0) {
        cGame::drawFontString(kFont, kPalette, cGame::getString(key), textX, textY, anchor);
    } else if (key == cGame::SOFT_KEY_ICON && player != nullptr && player->sprite != nullptr) {
        // The icon's animation serves as two pictures: frame 0 at rest, frame 1 while the key is
        // held.
        player->setFrame(held ? 1 : 0);
        player->x = iconX;
        player->y = iconY;
        player->render();
    }
}

}  // namespace

void cGame::createSoftKeyPlayers() {
    s_softKeyLeftIcon = newObject<TNLibPlayer>();
    s_softKeyRightIcon = newObject<TNLibPlayer>();
    // Not fatal: setKey and drawKey both test for a missing player.
    if (s_softKeyLeftIcon == nullptr || s_softKeyRightIcon == nullptr)
        DebugPrintf("cGame.createSoftKeyPlayers: no room for the icon players; icons stay hidden");
}

void cGame::setSoftKeys(int32_t leftAnim, int32_t rightAnim) {
    setKey(s_softKeyLeft, s_softKeyLeftIcon, leftAnim, false, "left");
    setKey(s_softKeyRight, s_softKeyRightIcon, rightAnim, true, "right");
}

void cGame::setSoftKeysByText(int32_t leftText, int32_t rightText) {
    // Texts 2057 and 2050 give animations 149 and 120. Each side has its own table, so 2057 on the
    // right leaves that key empty.
    setSoftKeys(iconFor(kLeftIcons, leftText), iconFor(kRightIcons, rightText));
}

void cGame::drawSoftKeys(int32_t dy) {
    javax_microedition_lcdui_Graphics* g = s_graphics;
    if (g == nullptr) return;
    const int32_t w = s_screenWidth;
    const int32_t h = s_screenHeight;
    const int32_t clipX = g->getClipX(), clipY = g->getClipY();
    const int32_t clipW = g->getClipWidth(), clipH = g->getClipHeight();
    // The band stays in place while dy moves the keys: at height 320 it covers rows 215 to 319,
    // and with dy 10 the icons' y is 330, so parts below the screen are cut off.
    g->setClip(0, h - kBandHeight, w, kBandHeight);
    // A touch word of 72 (64 + 8) draws the left key as held, 64 alone draws it at rest, and 8
    // alone does not draw it.
    if (s_softKeyTouch & kLeftTested) {
        drawKey(s_softKeyLeft, s_softKeyLeftIcon, (s_softKeyTouch & kLeftHeld) != 0, kLeftTextX,
                UIGAME::s_leftSoftKeyY + dy, kLeftBottom, 0, h + dy);
    }
    drawKey(s_softKeyRight, s_softKeyRightIcon, (s_softKeyTouch & kRightHeld) != 0, UIGAME::s_rightSoftKeyX,
            UIGAME::s_rightSoftKeyY + dy, kRightBottom, w, h + dy);
    // The caller's clip is put back, so later drawing is not confined to the band.
    g->setClip(clipX, clipY, clipW, clipH);
}
