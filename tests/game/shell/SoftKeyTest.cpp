// The soft keys: texts in the bottom corners, icons chosen by animation or
// by text id, the pressed frame while the pen is held, and the clip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "game/shell/UILayout.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/StaticClass.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/SpriteBankWriter.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// Text ids of table 1: 2050 = "ab" (also an icon's id), 2060 = "cab".
constexpr int32_t kTextAb = 2050;
constexpr int32_t kTextCab = 2060;

// The icon bank: every icon frame a 20 x 20 block 5 to 24 pixels right of
// the corner and 11 to 30 pixels above it, each frame in its own colour.
struct Icon {
    int32_t anim;
    uint32_t released, pressed;  // ARGB
};
const Icon kIcons[] = {{149, 0xFFFF0000, 0xFF00FF00},
                       {120, 0xFF0000FF, 0xFFFFFF00},
                       {155, 0xFF00FFFF, 0xFFFFFFFF},
                       {172, 0xFF808080, 0xFF800000}};

uint16_t rgb565(uint32_t argb) {
    return uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

std::vector<uint8_t> iconBank() {
    databuild::SpriteBank bank;
    bank.palettes.push_back({0x00FF00FF});
    bank.animations.resize(173);
    for (const Icon& icon : kIcons) {
        auto& anim = bank.animations[size_t(icon.anim)];
        for (uint32_t colour : {icon.released, icon.pressed}) {
            bank.palettes[0].push_back(colour);
            const int m = int(bank.modules.size());
            bank.modules.push_back({20, 20, 0, 0, std::vector<uint8_t>(400, uint8_t(bank.palettes[0].size() - 1))});
            bank.frames.push_back({{{m, 5, -30, 0}}});
            anim.frames.push_back({int(bank.frames.size()) - 1, 1, 0, 0, 0});
        }
    }
    return databuild::writeSpriteBank(bank, databuild::robustEncoding(bank));
}

class SoftKeyTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        classInitialiser(ClassId::UIGAME)();
        cGame::initSpriteTable();
        cGame::s_fonts->data()[0] = font_test::loadFont();
        ASprite* icons = newObject<ASprite>();
        icons->load(font_test::byteArrayOf(iconBank()), 0, 0xFFFFFF, true);
        cGame::s_sprites->data()[cGame::SPRITE_UI] = icons;
        databuild::TextTable t;
        t.table = 1;
        t.texts[kTextAb & 0x7FF] = "ab";
        t.texts[kTextCab & 0x7FF] = "cab";
        ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(t))), 1);
        image = Image::createImage(640, 480);
        cGame::s_graphics = newObject<Graphics>(image);
        cGame::createSoftKeyPlayers();
    }

    // The bounding box of the lit pixels inside [x0, x1) x [y0, y1), as
    // "left,top..right,bottom"; "" when nothing is lit.
    std::string litBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        int32_t l = x1, t = y1, r = -1, b = -1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (PixelsFixture::pixel(image, x, y) != 0) {
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
                }
        if (r < 0) return "";
        return std::to_string(l) + "," + std::to_string(t) + ".." + std::to_string(r) + "," + std::to_string(b);
    }
    void draw(int32_t touch, int32_t dy = 0) {
        PixelsFixture::fill(image, 0);
        cGame::s_softKeyTouch = touch;
        cGame::drawSoftKeys(dy);
    }
    uint16_t at(int32_t x, int32_t y) const { return PixelsFixture::pixel(image, x, y); }
    // The colour inside the left and right icon blocks.
    uint16_t leftIcon() const { return at(14, 460); }
    uint16_t rightIcon() const { return at(625, 460); }

    Image* image = nullptr;
};

TEST_F(SoftKeyTest, TextsSitInTheBottomCorners) {
    struct Case {
        const char* label;
        int32_t left, right, touch, dy;
        std::string leftBox, rightBox;
    };
    // "ab" is 7 pixels wide (its last column blank), "cab" 12; glyph blocks
    // are the top 6 rows of a 10-row line.
    const Case cases[] = {
        {"right only: left untested", kTextAb, kTextCab, 0, 0, "", "618,460..628,465"},
        {"left tested", kTextAb, kTextCab, 64, 0, "20,465..25,470", "618,460..628,465"},
        {"moved down", kTextAb, kTextAb, 64, 4, "20,469..25,474", "623,464..628,469"},
        {"no keys", -1, -1, 64, 0, "", ""},
        {"moved above the band", kTextAb, kTextAb, 64, -120, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cGame::s_softKeyLeft = c.left;
        cGame::s_softKeyRight = c.right;
        draw(c.touch, c.dy);
        EXPECT_EQ(litBox(0, 0, 320, 480), c.leftBox);
        EXPECT_EQ(litBox(320, 0, 640, 480), c.rightBox);
    }
    // Font 0 in palette 1 (red).
    cGame::s_softKeyRight = kTextAb;
    draw(0);
    EXPECT_EQ(at(623, 460), rgb565(0xFFFF0000));
}

TEST_F(SoftKeyTest, IconsByAnimationAndByTextId) {
    const uint16_t none = 0;
    struct Case {
        const char* label;
        bool byText;
        int32_t left, right;
        int32_t leftKey, rightKey;
        uint16_t leftColour, rightColour;
    };
    const Case cases[] = {
        {"animations", false, 149, 120, -2, -2, rgb565(0xFFFF0000), rgb565(0xFF0000FF)},
        {"2057 and 2050", true, 2057, 2050, -2, -2, rgb565(0xFFFF0000), rgb565(0xFF0000FF)},
        {"-1 and 2058", true, -1, 2058, -1, -2, none, rgb565(0xFF00FFFF)},
        {"2173 on the right", true, 2057, 2173, -2, -2, rgb565(0xFFFF0000), rgb565(0xFF808080)},
        {"right ids are not left icons", true, 2050, 9999, -1, -1, none, none},
        {"any animation on the left", false, 172, -1, -2, -1, rgb565(0xFF808080), none},
        {"none", false, -1, -1, -1, -1, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cGame::s_softKeyLeft = 7;
        cGame::s_softKeyRight = 7;
        if (c.byText) cGame::setSoftKeysByText(c.left, c.right);
        else cGame::setSoftKeys(c.left, c.right);
        EXPECT_EQ(cGame::s_softKeyLeft, c.leftKey);
        EXPECT_EQ(cGame::s_softKeyRight, c.rightKey);
        draw(64);
        EXPECT_EQ(leftIcon(), c.leftColour);
        EXPECT_EQ(rightIcon(), c.rightColour);
    }
    // The right icon is mirrored into its corner; the left one is drawn
    // only when the left area was tested.
    cGame::setSoftKeys(149, 120);
    EXPECT_EQ(cGame::s_softKeyRightIcon->flags, 1);
    EXPECT_EQ(cGame::s_softKeyLeftIcon->flags, 0);
    draw(64);
    EXPECT_EQ(litBox(320, 0, 640, 480), "615,450..634,469");
    EXPECT_EQ(litBox(0, 0, 320, 480), "5,450..24,469");
    draw(0);
    EXPECT_EQ(litBox(0, 0, 320, 480), "");
}

TEST_F(SoftKeyTest, HeldPenShowsThePressedFrameUntilRelease) {
    cGame::setSoftKeys(149, 120);
    // Bits 8 and 16: the pen is on the left or right area.
    draw(64 | 8);
    EXPECT_EQ(leftIcon(), rgb565(0xFF00FF00));
    EXPECT_EQ(rightIcon(), rgb565(0xFF0000FF));
    draw(64 | 16);
    EXPECT_EQ(leftIcon(), rgb565(0xFFFF0000));
    EXPECT_EQ(rightIcon(), rgb565(0xFFFFFF00));

    // The pen held on the bottom-right area, then lifted there (portrait
    // position of game point (600, 440)).
    cGame::s_softKeyTouch = 0;
    cGame::pressPointer(480 - 440, 600);
    EXPECT_FALSE(cGame::isSoftKeyTapped(2));
    cGame::drawSoftKeys(0);
    EXPECT_EQ(rightIcon(), rgb565(0xFFFFFF00));
    cGame::releasePointer(480 - 440, 600);
    EXPECT_TRUE(cGame::isSoftKeyTapped(2));
    PixelsFixture::fill(image, 0);
    cGame::drawSoftKeys(0);
    EXPECT_EQ(rightIcon(), rgb565(0xFF0000FF));
    // The frame is chosen, never advanced.
    EXPECT_EQ(cGame::s_softKeyRightIcon->frame, 0);
}

TEST_F(SoftKeyTest, ClipIsRestoredAndTheBandLimitsTheKeys) {
    auto* g = cGame::s_graphics;
    g->setClip(10, 20, 300, 200);
    cGame::s_softKeyRight = kTextAb;
    cGame::setSoftKeys(149, -1);
    draw(64);
    EXPECT_EQ(std::vector<int32_t>({g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()}),
              std::vector<int32_t>({10, 20, 300, 200}));
    // Drawn although the screen's clip left the corners out.
    EXPECT_EQ(leftIcon(), rgb565(0xFFFF0000));
    // An icon moved up to straddle the band's top edge (y 375) is cut there.
    draw(64, -80);
    EXPECT_EQ(litBox(0, 0, 320, 480), "5,375..24,389");
}

TEST_F(SoftKeyTest, PlayersComeFromTheLoadingStepsHook) {
    // Both keys start empty (0 would be a text id).
    EXPECT_EQ(cGame::s_softKeyLeft, -1);
    EXPECT_EQ(cGame::s_softKeyRight, -1);
    ASSERT_EQ(cGame::s_createSoftKeyPlayersHook, &cGame::createSoftKeyPlayers);
    cGame::s_softKeyLeftIcon = nullptr;
    cGame::s_softKeyRightIcon = nullptr;
    cGameEngine::createSoftKeyPlayers();
    for (TNLibPlayer* p : {cGame::s_softKeyLeftIcon, cGame::s_softKeyRightIcon}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->sprite, nullptr);
        EXPECT_EQ(p->anim, -1);
        EXPECT_TRUE(p->ended);
    }
    EXPECT_NE(cGame::s_softKeyLeftIcon, cGame::s_softKeyRightIcon);

    // Without the interface bank the icons are set but draw nothing, quietly.
    cGame::s_sprites->data()[cGame::SPRITE_UI] = nullptr;
    cGame::setSoftKeys(149, 120);
    EXPECT_EQ(cGame::s_softKeyLeft, -2);
    draw(64);
    EXPECT_EQ(litBox(0, 0, 640, 480), "");
    EXPECT_EQ(getPendingException(), nullptr);

    // Without players an icon key stays empty.
    cGame::s_softKeyLeftIcon = nullptr;
    cGame::s_softKeyRightIcon = nullptr;
    cGame::setSoftKeys(149, 120);
    EXPECT_EQ(cGame::s_softKeyLeft, -1);
    EXPECT_EQ(cGame::s_softKeyRight, -1);
}

}  // namespace
