// The on-screen letter keyboard: the grid's layout, the pressed look under
// the pen and the letter reported on release only.
//
// The interface bank here draws frame 372 (a key at rest) and 373 (pressed)
// as one pixel of its own colour at the frame's reference point.
#include <gtest/gtest.h>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/SpriteBankWriter.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int32_t kY0 = 65;
constexpr int32_t kKeyboardX = 155;
// These are the bank's palette entries 1 and 2 reduced to RGB565: 0xFF0000FF keeps its five blue
// bits as 0x001F, and 0xFFFFFF00 becomes 0xFFE0.
constexpr uint16_t kRest = 0x001F;     // blue
constexpr uint16_t kPressed = 0xFFE0;  // yellow

std::vector<uint8_t> keyBank() {
    databuild::SpriteBank bank;
    bank.palettes.push_back({0x00FF00FF, 0xFF0000FF, 0xFFFFFF00});
    for (uint8_t c = 1; c <= 2; ++c) bank.modules.push_back({1, 1, 0, 0, {c}});
    // Resizing to 374 makes 372 and 373 valid indices. The other frames get no modules.
    bank.frames.resize(374);
    bank.frames[372].modules.push_back({0, 0, 0, 0});
    bank.frames[373].modules.push_back({1, 0, 0, 0});
    return databuild::writeSpriteBank(bank, databuild::robustEncoding(bank));
}

// Pen state is written straight into cGame's fields, so these tests cover the keyboard alone,
// without the portrait conversion or the touch-zone pass.
class TouchKeyboardTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        // The sprite table must exist before the test bank can take its SPRITE_UI slot below.
        cGame::initSpriteTable();
        ASprite* ui = newObject<ASprite>();
        ui->load(font_test::byteArrayOf(keyBank()), 0, 0xFFFFFF, true);
        cGame::s_sprites->data()[cGame::SPRITE_UI] = ui;
        image = Image::createImage(640, 480);
        cGame::s_graphics = newObject<Graphics>(image);
        UIINGAME::s_keyboardX = kKeyboardX;
    }
    void TearDown() override {
        cGame::s_graphics = nullptr;
        ShellFixture::TearDown();
    }

    // Centre of key i as the grid places it: 7 keys a line, 55 px apart.
    static int32_t keyX(int32_t i) { return kKeyboardX + 55 * (i % 7); }
    static int32_t keyY(int32_t i) { return kY0 + 55 * (i / 7); }

    static void press(int32_t x, int32_t y) {
        cGame::s_pointerPressed = true;
        cGame::s_pointerX = x;
        cGame::s_pointerY = y;
    }
    // The pen's last position in s_pointerX and s_pointerY is left as it was; only the release
    // position is new.
    static void release(int32_t x, int32_t y) {
        cGame::s_pointerPressed = false;
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = x;
        cGame::s_releaseY = y;
    }
    // The look of every key's reference pixel, as a string of '.' (rest)
    // and '#' (pressed); '?' for anything else.
    std::string looks() {
        // Clearing first keeps an earlier paint from passing for this one: a key that is not drawn
        // reads 0 and gives '?'.
        PixelsFixture::fill(image, 0);
        cGame::paintTouchKeyboard(kY0);
        std::string s;
        for (int32_t i = 0; i < 26; ++i) {
            // A key's frame is placed 27 px left of and above its centre, so key 0, centred at
            // (155, 65), is sampled at (128, 38).
            const uint16_t p = PixelsFixture::pixel(image, keyX(i) - 27, keyY(i) - 27);
            s += p == kRest ? '.' : p == kPressed ? '#' : '?';
        }
        return s;
    }

    Image* image = nullptr;
};

TEST_F(TouchKeyboardTest, ReleaseReportsTheLetterUnderIt) {
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t letter;
    };
    const Case cases[] = {
        {"A at its centre", keyX(0), keyY(0), 'A'},
        {"G ends the first line", keyX(6), keyY(6), 'G'},
        {"H starts the second line, 55 px below A", kKeyboardX, kY0 + 55, 'H'},
        {"Z is the fifth key of the fourth line", kKeyboardX + 4 * 55, kY0 + 3 * 55, 'Z'},
        {"the area's left edge is open", keyX(2) - 27, keyY(2), -1},
        {"one inside the left edge", keyX(2) - 26, keyY(2), 'C'},
        {"one inside the right edge", keyX(2) + 27, keyY(2), 'C'},
        {"the border column between C and D", keyX(2) + 28, keyY(2), -1},
        {"below the grid", keyX(0), kY0 + 4 * 55, -1},
        {"after Z on its line", keyX(26), keyY(25), -1},
    };
    for (const Case& c : cases) {
        release(c.x, c.y);
        EXPECT_EQ(cGame::getKeyboardKeyAtPointer(kY0), c.letter) << c.name;
    }
}

TEST_F(TouchKeyboardTest, APressShowsTheKeyAndReportsNothingUntilItsRelease) {
    EXPECT_EQ(looks(), std::string(26, '.'));

    press(keyX(2), keyY(2));
    EXPECT_EQ(cGame::getKeyboardKeyAtPointer(kY0), -1);
    EXPECT_EQ(looks(), "..#.......................");

    release(keyX(2), keyY(2));
    // Painting does not use up the release: the key still looks pressed, and the letter can still
    // be read afterwards.
    EXPECT_EQ(looks(), "..#.......................");
    EXPECT_EQ(cGame::getKeyboardKeyAtPointer(kY0), 'C');

    // Dropping the release ends both the letter and the pressed look, so a caller that leaves it
    // in place would read the same letter again.
    cGame::clearPointerRelease();
    EXPECT_EQ(cGame::getKeyboardKeyAtPointer(kY0), -1);
    EXPECT_EQ(looks(), std::string(26, '.'));
}

}  // namespace
