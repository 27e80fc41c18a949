/*
 * Paints sprite frames into cGame::s_graphics, looking up sprites, fonts and menu data in cGame's
 * statics on each call and returning without painting when one is missing.
 */
#include "game/shell/HudDrawing.h"

#include <algorithm>

#include "engine/ASprite.h"
#include "game/shell/cGame.h"

void HudDrawing::drawMenuIcons(int32_t menu, int32_t /*x*/, int32_t y) {
    const int32_t* m = cGame::menuRecord(menu);
    ASprite* ui = cGame::spriteAt(cGame::SPRITE_UI);
    if (m == nullptr || ui == nullptr || cGame::s_graphics == nullptr) return;
    const ShortArray* items = cGame::menuList(m[cGame::MenuWidget::list]);
    const int32_t s = m[cGame::MenuWidget::selected];
    // The selection indexes the list directly, so a negative or too large one must stop here.
    if (items == nullptr || s < 0 || s >= items->m_length) return;
    ui->paintFrame(cGame::s_graphics, items->data()[s], cGame::s_screenWidth / 2, y, 0, 0, 0);
}

void HudDrawing::drawIconRow(int32_t x, int32_t y, int32_t height, int32_t font) {
    ObjectArray* fonts = cGame::s_fonts;
    if (fonts == nullptr || font < 0 || font >= fonts->m_length || fonts->data()[font] == nullptr) return;
    const auto* f = static_cast<const ASprite*>(fonts->data()[font]);
    const int32_t step = f->lineHeight + f->lineSpacing;
    ASprite* bullets = cGame::spriteAt(BULLET_SLOT);
    if (step <= 0 || bullets == nullptr || cGame::s_graphics == nullptr) return;
    // Bullets a line below the screen show nothing: a tall box ends there.
    const int64_t end = std::min<int64_t>(int64_t(y) + height, int64_t(cGame::s_screenHeight) + step);
    // With a pitch of 20, y 100 and height 50 give bullets at 100, 120 and 140. Counting in 64
    // bits keeps y + height from overflowing, and a height of 0 or less paints none.
    for (int64_t at = y; at < end; at += step)
        bullets->paintFrame(cGame::s_graphics, BULLET_FRAME, x, int32_t(at), 0, 0, 0);
}
