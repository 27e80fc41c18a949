// The HUD's two small drawing routines: the selected frame of a menu whose
// list holds frames, and the column of bullets beside a text box.
#include "game/shell/HudDrawing.h"

#include "tests/game/shell/ShellFixture.h"
#include "tests/platform/PixelsFixture.h"
#include "tests/support/MarkerBank.h"

namespace {

using marker_bank::markerBank;
using marker_bank::markerColour;

// Draws onto a 640 by 480 canvas filled with 0xFFFF and checks the outcome by reading pixels back.
// The shell fixture sets up first, then the sprite table is built and s_graphics is pointed at the
// canvas. Each test then puts a marker bank into the sprite slot its routine draws from, so a
// drawn frame shows as one pixel of a known colour. The menu test goes through a real menu widget,
// the bullet test through a font whose metrics it changes.
class HudDrawingTest : public ShellFixture {
protected:
    static constexpr int32_t kBullet = 0;

    javax_microedition_lcdui_Image* canvas = nullptr;

    void SetUp() override {
        ShellFixture::SetUp();
        cGame::initSpriteTable();
        // Menu slots are static state, so all are released here and the allocation in the menu
        // test does not depend on what ran before.
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        canvas = javax_microedition_lcdui_Image::createImage(640, 480);
        cGame::s_graphics = newObject<javax_microedition_lcdui_Graphics>(canvas);
        PixelsFixture::fill(canvas, 0xFFFF);
    }

    int32_t bulletsInColumn(int32_t x) const {
        int32_t n = 0;
        // The comparison adds 1 or 0, and a marker is one pixel, so the sum is the number of
        // bullets.
        for (int32_t y = 0; y < 480; ++y) n += PixelsFixture::pixel(canvas, x, y) == markerColour(kBullet);
        return n;
    }
    // Font 1 with that line height and spacing.
    static void font(int32_t lineHeight, int32_t spacing) {
        ASprite* f = newObject<ASprite>();
        f->lineHeight = lineHeight;
        f->lineSpacing = spacing;
        cGame::s_fonts = newObjectArray(3);
        // Entries 0 and 2 stay null, which the check of a font that is not loaded relies on.
        cGame::s_fonts->data()[1] = f;
    }
};

TEST_F(HudDrawingTest, MenuIconsDrawTheSelectedEntrysFrameAtTheScreensCentre) {
    // Frame 7 shows marker 1 and frame 9 marker 2, so marker 2 on the canvas means list entry 1
    // was read and its value 9 used as the frame.
    cGame::s_sprites->data()[cGame::SPRITE_UI] = markerBank({{7, {1}}, {9, {2}}});
    cGame::s_menuItems = newObjectArray(6);
    ShortArray* list = newShortArray(2);
    list->data()[0] = 7;
    list->data()[1] = 9;
    cGame::s_menuItems->data()[5] = list;
    const int32_t menu = cGame::allocMenuWidget();
    ASSERT_GE(menu, 0);
    cGame::createMenuWidget(menu, 5, cGame::MenuStyle::HORIZONTAL, 0, 0, 100, 50, 50, 3, 1, 2, 0xFFFF, 0);
    HudDrawing::drawMenuIcons(menu, 17, 444);
    EXPECT_EQ(PixelsFixture::pixel(canvas, 320, 444), markerColour(2)) << "entry 1's frame, x as ever 320";
    EXPECT_EQ(PixelsFixture::countNot(canvas, 0xFFFF), 1);

    // Nothing selected, or no menu: nothing drawn.
    PixelsFixture::fill(canvas, 0xFFFF);
    cGame::menuRecord(menu)[cGame::MenuWidget::selected] = -1;
    HudDrawing::drawMenuIcons(menu, 320, 444);
    HudDrawing::drawMenuIcons(-1, 320, 444);
    EXPECT_EQ(PixelsFixture::countNot(canvas, 0xFFFF), 0);
}

TEST_F(HudDrawingTest, IconRowPutsABulletAtEveryLineStartAboveTheHeight) {
    cGame::s_sprites->data()[HudDrawing::BULLET_SLOT] = markerBank({{HudDrawing::BULLET_FRAME, {kBullet}}});
    struct Case {
        const char* name;
        int32_t lineHeight, spacing, height, bullets;
    };
    // Bullets sit at offsets 0, 20, 40 and so on while the offset is below the height: 41 still
    // admits 40, but 40 does not. In the last case rows 100 to 460 hold 19 bullets, and the next,
    // at 480, is off the canvas.
    const Case cases[] = {
        {"three lines of 20 (18 + 2)", 18, 2, 60, 3},
        {"a height just past two lines", 18, 2, 41, 3},
        {"a height of two lines exactly", 18, 2, 40, 2},
        {"a height not above the pitch: one bullet", 18, 2, 20, 1},
        {"a pitch of 0 draws nothing", 0, 0, 60, 0},
        {"a negative pitch draws nothing", 4, -9, 60, 0},
        {"a box taller than the screen ends below it", 18, 2, 2147483000, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelsFixture::fill(canvas, 0xFFFF);
        font(c.lineHeight, c.spacing);
        HudDrawing::drawIconRow(30, 100, c.height, 1);
        EXPECT_EQ(bulletsInColumn(30), c.bullets);
        if (c.bullets > 0) {
            EXPECT_EQ(PixelsFixture::pixel(canvas, 30, 100), markerColour(kBullet));
        }
    }
    // A font that is not loaded draws nothing.
    PixelsFixture::fill(canvas, 0xFFFF);
    // The font array is the one left by the last turn of the loop.
    HudDrawing::drawIconRow(30, 100, 60, 2);
    EXPECT_EQ(bulletsInColumn(30), 0);
}

}  // namespace
