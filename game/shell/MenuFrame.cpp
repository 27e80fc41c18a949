// The menu screens' background and the framed box behind an entity's name
// label, both built from sprite frames.
#include <algorithm>

#include "engine/ASprite.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/String.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;

// The menu background: slot 26 frames 0 (top) and 1 (body), the crest of
// slot 123, and the line of text 2181 at the bottom.
constexpr int32_t kBackgroundSlot = 26;
constexpr int32_t kBackgroundTop = 0;
constexpr int32_t kBackgroundBody = 1;
constexpr int32_t kCrestSlot = 123;
constexpr int32_t kCrestFrame = 0;
constexpr int32_t kFooterText = 2181;
constexpr int32_t kFooterFont = 0;
constexpr int32_t kFooterPalette = 1;
constexpr int32_t kHCenterBottom = 33;

// The label box: frames of the interface sprite.
constexpr int32_t kTail = 225;
constexpr int32_t kTopEdge = 226;
constexpr int32_t kBottomEdge = 227;
constexpr int32_t kRightEdge = 228;
constexpr int32_t kLeftEdge = 229;
constexpr int32_t kTopLeft = 230;
constexpr int32_t kTopRight = 231;
constexpr int32_t kBottomLeft = 232;
constexpr int32_t kBottomRight = 233;
constexpr int32_t kWhite = 0xFFFFFF;

void drawFrame(ASprite* sprite, Graphics* g, int32_t frame, int32_t x, int32_t y) {
    if (sprite != nullptr) sprite->paintFrame(g, frame, x, y, 0, 0, 0);
}

// One row of edge tiles of length `size` along [from, to]: the first tile's
// centre at from + size / 2, then one tile further each step while a whole
// tile still fits before `to`, then a last tile flush with `to`. Every step
// moves on by size or ends, so the row is bounded.
template <typename Draw>
void tileRow(int32_t from, int32_t to, int32_t size, Draw draw) {
    int32_t p = from + size / 2;
    do {
        draw(p);
        if (p + size / 2 + size < to) {
            p += size;
        } else if (p != to - size / 2) {
            p = to - size / 2;
        } else {
            break;
        }
    } while (p + size / 2 <= to);
}

}  // namespace

void cGame::drawMenuFrame() {
    Graphics* g = s_graphics;
    if (g == nullptr) return;
    const int32_t w = s_screenWidth, h = s_screenHeight;
    ASprite* background = spriteAt(kBackgroundSlot);
    drawFrame(background, g, kBackgroundTop, w / 2, 0);
    drawFrame(background, g, kBackgroundBody, w / 2, h / 2);
    drawFrame(spriteAt(kCrestSlot), g, kCrestFrame, w / 2, 0);
    if (String* footer = getString(kFooterText)) {
        drawFontString(kFooterFont, kFooterPalette, footer, w / 2, h - 1, kHCenterBottom);
    }
}

void cGame::drawLabelBox(Object* /*entity*/, int32_t cx, int32_t cy, int32_t width, int32_t height) {
    Graphics* g = s_graphics;
    if (g == nullptr) return;
    const int32_t w = s_screenWidth, h = s_screenHeight;
    const int32_t left = cx - (width >> 1), right = cx + (width >> 1);
    const int32_t top = cy - (height >> 1), bottom = cy + (height >> 1);
    if (right < 0 || left > w || bottom < 0 || top > h) return;

    setClip(g, 0, 0, w, h);
    g->setColor(kWhite);
    fillRect(g, left, top, width, height);

    ASprite* ui = spriteAt(SPRITE_UI);
    // A missing or empty tile frame measures 0; taken as 1 pixel the rows
    // still end.
    const int32_t tw = ui != nullptr ? std::max(1, ui->getFrameWidth(kTopEdge)) : 1;
    const int32_t th = ui != nullptr ? std::max(1, ui->getFrameHeight(kTopEdge)) : 1;
    const int32_t sw = ui != nullptr ? std::max(1, ui->getFrameWidth(kLeftEdge)) : 1;
    const int32_t sh = ui != nullptr ? std::max(1, ui->getFrameHeight(kLeftEdge)) : 1;

    if (ui != nullptr) {
        setClip(g, left, top - th, width, height + 2 * th);
        tileRow(left, right, tw, [&](int32_t p) {
            drawFrame(ui, g, kTopEdge, p, top);
            drawFrame(ui, g, kBottomEdge, p, bottom);
        });
        setClip(g, left - sw, top, width + 2 * sw, height);
        tileRow(top, bottom, sh, [&](int32_t p) {
            drawFrame(ui, g, kLeftEdge, left, p);
            drawFrame(ui, g, kRightEdge, right, p);
        });
    }

    setClip(g, 0, 0, w, h);
    drawFrame(ui, g, kTopLeft, left, top);
    drawFrame(ui, g, kTopRight, right, top);
    drawFrame(ui, g, kBottomLeft, left, bottom);
    drawFrame(ui, g, kBottomRight, right, bottom);
    drawFrame(ui, g, kTail, cx, bottom);
}
