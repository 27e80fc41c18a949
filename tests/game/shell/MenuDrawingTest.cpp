// Painting menus: the rows, arrows, panel, disabled ornaments, labels and the
// badge, the touch zones a menu adds for the top screen, and the button
// painter's release flash.
//
// The interface bank built here marks what is drawn: each frame the menu
// uses is one pixel of its own colour (row buttons 20 pixels above the row's
// centre, so the label does not cover it).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "game/shell/Pomarq.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/SpriteBankWriter.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

using W = cGame::MenuWidget;
using TouchZone = cGame::TouchZone;
using Style = cGame::MenuStyle;
using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr int32_t kType = cGame::ScreenType::OPTIONS;
constexpr int32_t kRowMarkY = -20;

// The markers: name, ARGB in the bank, the RGB 5-6-5 pixel drawn.
struct Marker {
    const char* name;
    uint32_t argb;
    uint16_t pixel;
};
const Marker kMarkers[] = {
    {"row", 0xFF0000FF, 0x001F},     {"ROW", 0xFFFFFF00, 0xFFE0},      // animation 158 frames 0, 1
    {"up", 0xFF00FFFF, 0x07FF},      {"UP", 0xFF808080, 0x8410},       // 159
    {"down", 0xFF800000, 0x8000},    {"DOWN", 0xFF008000, 0x0400},     // 160
    {"panel", 0xFF000080, 0x0010},   {"ornament", 0xFF808000, 0x8400},  // frames 124, 290
};

// Frames 1 to 6 are the animations' frames, 124 the panel (its pixel 150 to
// the left of its origin), 290 the ornament.
std::vector<uint8_t> interfaceBank() {
    databuild::SpriteBank bank;
    bank.palettes.push_back({0x00FF00FF});
    for (const Marker& m : kMarkers) bank.palettes[0].push_back(m.argb);
    for (uint8_t c = 1; c <= 8; ++c) bank.modules.push_back({1, 1, 0, 0, {c}});
    bank.frames.resize(291);
    for (int f = 1; f <= 6; ++f) bank.frames[f].modules.push_back({f - 1, 0, f <= 2 ? kRowMarkY : 0, 0});
    bank.frames[124].modules.push_back({6, -150, 0, 0});
    bank.frames[290].modules.push_back({7, 0, 0, 0});
    bank.animations.resize(161);
    bank.animations[158].frames = {{1}, {2}};
    bank.animations[159].frames = {{3}, {4}};
    bank.animations[160].frames = {{5}, {6}};
    return databuild::writeSpriteBank(bank, databuild::robustEncoding(bank));
}

class MenuDrawingTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        cGame::initSpriteTable();
        ASprite* ui = newObject<ASprite>();
        ui->load(font_test::byteArrayOf(interfaceBank()), 0, 0xFFFFFF, true);
        cGame::s_sprites->data()[cGame::SPRITE_UI] = ui;
        font = font_test::loadFont();
        cGame::s_fonts->data()[0] = font;
        image = Image::createImage(640, 480);
        cGame::s_graphics = newObject<Graphics>(image);

        databuild::TextTable texts{1, {}};
        const std::map<int32_t, std::string> byId = {{2054, "abc"},   {2055, "cab"}, {2062, "a b"}, {2065, "bb"},
                                                     {2119, "sound"}, {2120, "buzz"}, {2122, "W"},  {2123, "WW"}};
        for (const auto& [id, text] : byId) texts.texts[id & 2047] = text;
        ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(texts))), 1);
        setPoolEntry(175, " _ ");

        // Lists 0 and 3: six and three items; 1 and 4 hold the option items.
        cGame::s_menuItems = newObjectArray(5);
        cGame::s_menuItems->data()[0] = shorts({2054, 2055, 2062, 2054, 2055, 2054});
        cGame::s_menuItems->data()[1] = shorts({2119, 2120});
        cGame::s_menuItems->data()[2] = shorts({});
        cGame::s_menuItems->data()[3] = shorts({2054, 2055, 2054});
        cGame::s_menuItems->data()[4] = shorts({2065});
        for (int32_t slot = 0; slot < cGame::MENU_SLOTS; ++slot) cGame::freeMenuWidget(slot);
        cGame::s_options = 0;
        Pomarq::s_drawNewBadgeHook = nullptr;
        cGame::s_newBadgeImage = nullptr;
    }
    void TearDown() override {
        cGame::s_graphics = nullptr;
        cGame::s_newBadgeImage = nullptr;
        Pomarq::s_drawNewBadgeHook = nullptr;
        ShellFixture::TearDown();
    }

    static ShortArray* shorts(std::vector<int16_t> values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }
    static int32_t* zone(ObjectArray* list, int32_t n) { return static_cast<IntArray*>(list->data()[n])->data(); }
    static int32_t& menuWord(int32_t w) { return static_cast<IntArray*>(cGame::s_menus->data()[0])->data()[w]; }

    // A menu of the list in slot 0: 300 x 240 at (170, 100), rows 48 apart,
    // so its centre column is x 320 and its rows are centred on y 220.
    static void createMenu(int32_t list, int32_t rows, int32_t mask, int32_t flags = 0, int32_t selected = 0) {
        cGame::createMenuWidget(0, list, Style::VERTICAL, 170, 100, 300, 240, 48, 0, selected, rows, mask, flags);
    }

    // Screens of kType in slots 0 .. depth - 1; in every frame the top one
    // updates the menu and screen `painter` paints it.
    void openScreens(int32_t depth, int32_t painter, bool panel = false) {
        openStack(depth, kType);
        s_onMessage = [this, painter, panel](int32_t msg) {
            const int32_t code = cGame::messageWord(msg, Message::code);
            const int32_t slot = cGame::messageWord(msg, Message::target);
            if (code == MessageCode::UPDATE && cGame::isInputFor(msg)) cGame::updateMenuWidget(0);
            if (code == MessageCode::PAINT && slot == painter) {
                PixelsFixture::fill(image, 0);
                cGame::drawMenuWidget(0, 0, 0, panel);
            }
        };
    }
    // One frame as the frame body runs it: the zone pass, then the screens.
    static void runFrame() {
        cGame::updateTouchZones();
        frame();
    }

    std::string markerAt(int32_t x, int32_t y) const {
        const uint16_t p = PixelsFixture::pixel(image, x, y);
        for (const Marker& m : kMarkers) {
            if (m.pixel == p) return m.name;
        }
        return p == 0 ? "" : "?";
    }
    int32_t countMarker(const std::string& name) const {
        int32_t n = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) n += markerAt(x, y) == name;
        return n;
    }
    // The row buttons from the top: their marker at (320, y - 20) for every
    // y from 0 down; "" where none is drawn.
    std::vector<std::string> rowButtons(const std::vector<int32_t>& ys) const {
        std::vector<std::string> out;
        for (int32_t y : ys) out.push_back(markerAt(320, y + kRowMarkY));
        return out;
    }
    static std::vector<int32_t> zoneRow(ObjectArray* list, int32_t n) {
        const int32_t* z = zone(list, n);
        return {z[TouchZone::id], z[TouchZone::x], z[TouchZone::y], z[TouchZone::width], z[TouchZone::height],
                z[TouchZone::link], z[TouchZone::kind]};
    }

    ASprite* font = nullptr;
    Image* image = nullptr;
};

TEST_F(MenuDrawingTest, RowsArrowsAndZonesOfTheTopScreen) {
    struct Case {
        const char* name;
        int32_t list, rows, mask, firstRow;
        std::vector<int32_t> rowYs;       // centres of the rows drawn
        bool arrows;
        int32_t downArrowY;               // top of the down arrow's zone
    };
    const std::vector<Case> cases = {
        {"six items in four rows", 0, 4, 0x3F, 0, {148, 196, 244, 292}, true, 320},
        {"three items in four rows", 3, 4, 0x7, 0, {172, 220, 268}, false, 0},
        {"the rows stop at the end of the list", 0, 4, 0x3F, 4, {148, 196}, true, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGame::createMessageRing();
        cGame::initScreens();
        cGame::resetPointer();
        createMenu(c.list, c.rows, c.mask, 0, c.firstRow);
        menuWord(W::firstRow) = c.firstRow;
        openScreens(1, 0, true);
        runFrame();

        // One list-A zone per drawn row, both lists clean afterwards.
        ASSERT_EQ(cGame::s_zoneCountA, int32_t(c.rowYs.size()));
        for (size_t r = 0; r < c.rowYs.size(); ++r) {
            EXPECT_EQ(zoneRow(cGame::s_touchZonesA, int32_t(r)),
                      (std::vector<int32_t>{-1, 180, c.rowYs[r] - 24, 280, 48, 158, 1}));
        }
        EXPECT_FALSE(cGame::s_zonesDirtyA);
        std::vector<std::string> buttons(c.rowYs.size(), "row");
        buttons[0] = "ROW";  // the selected row is highlighted
        EXPECT_EQ(rowButtons(c.rowYs), buttons);
        EXPECT_EQ(countMarker("row") + countMarker("ROW"), int32_t(c.rowYs.size()));
        EXPECT_EQ(markerAt(170, 220), "panel");

        if (c.arrows) {
            ASSERT_EQ(cGame::s_zoneCountB, 2);
            EXPECT_EQ(zoneRow(cGame::s_touchZonesB, 0), (std::vector<int32_t>{1, 297, 80, 46, 42, 159, 0}));
            EXPECT_EQ(zoneRow(cGame::s_touchZonesB, 1), (std::vector<int32_t>{2, 297, c.downArrowY, 46, 42, 160, 0}));
            EXPECT_FALSE(cGame::s_zonesDirtyB);
            EXPECT_EQ(markerAt(320, 120), "up");
            EXPECT_EQ(markerAt(320, c.downArrowY), "down");
        } else {
            EXPECT_EQ(cGame::s_zoneCountB, 0);
            EXPECT_TRUE(cGame::s_zonesDirtyB);
            EXPECT_EQ(countMarker("up") + countMarker("down"), 0);
        }

        // Later frames add nothing more.
        runFrame();
        EXPECT_EQ(cGame::s_zoneCountA, int32_t(c.rowYs.size()));
        EXPECT_EQ(cGame::s_zoneCountB, c.arrows ? 2 : 0);
    }
}

// Taps reach the menu through the zones it added: a row is selected while
// the pen is on it, and the lower arrow moves the selection one item down
// once its release has been painted.
TEST_F(MenuDrawingTest, TapsOnRowsAndArrowsReachTheMenu) {
    createMenu(0, 4, 0x3F);
    openScreens(1, 0);
    runFrame();
    auto selected = [] { return menuWord(W::selected); };

    cGame::pressPointer(480 - 244, 320);  // on row 2
    runFrame();
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(rowButtons({148, 196, 244, 292}), (std::vector<std::string>{"row", "row", "ROW", "row"}));
    cGame::releasePointer(480 - 244, 320);
    runFrame();
    cGame::clearPointerRelease();

    cGame::pressPointer(480 - 340, 320);  // on the down arrow
    runFrame();
    EXPECT_EQ(markerAt(320, 320), "DOWN");
    cGame::releasePointer(480 - 340, 320);
    runFrame();  // released on it: painted, then ready to deliver
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(zone(cGame::s_touchZonesB, 1)[TouchZone::state], 7);
    cGame::clearPointerRelease();
    runFrame();
    EXPECT_EQ(selected(), 3);
}

// A screen below the top one neither adds zones nor reads or marks the top
// screen's; its buttons are drawn idle, the selected row highlighted.
TEST_F(MenuDrawingTest, AScreenBelowTheTopAddsNoZones) {
    createMenu(0, 4, 0x3F, 0, 1);
    openScreens(2, 0);
    cGame::s_zoneCountA = cGame::addTouchZoneEx(cGame::s_touchZonesA, 0, 1, 0, 0, 10, 10, -1, 159);
    cGame::s_zoneCountA = cGame::addTouchZoneEx(cGame::s_touchZonesA, 1, 1, 0, 20, 10, 10, -1, 159);
    runFrame();
    EXPECT_EQ(cGame::s_zoneCountA, 2);
    EXPECT_EQ(cGame::s_zoneCountB, 0);
    EXPECT_TRUE(cGame::s_zonesDirtyA);
    EXPECT_TRUE(cGame::s_zonesDirtyB);
    EXPECT_EQ(zone(cGame::s_touchZonesA, 1)[TouchZone::state], 0);
    EXPECT_EQ(rowButtons({148, 196, 244, 292}), (std::vector<std::string>{"row", "ROW", "row", "row"}));
    EXPECT_EQ(markerAt(320, 120), "up");
    EXPECT_EQ(markerAt(320, 320), "down");
}

// With every item shown, a masked item is drawn between two ornaments 30
// pixels beside its label, and a tap on its row selects it.
TEST_F(MenuDrawingTest, DisabledItemsHaveOrnamentsAndCanBeTapped) {
    createMenu(3, 4, 0x5, cGame::MENU_SHOW_ALL);
    openScreens(1, 0);
    runFrame();
    // Row 1 (y 220) shows "CAB": three missing glyphs of advance 7, half width 10.
    EXPECT_EQ(countMarker("ornament"), 2);
    EXPECT_EQ(markerAt(320 - 10 - 30, 220), "ornament");
    EXPECT_EQ(markerAt(320 + 10 + 30, 220), "ornament");

    cGame::pressPointer(480 - 220, 320);
    runFrame();
    EXPECT_EQ(menuWord(W::selected), 1);
}

// The label drawn is the upper-case text, with the sound and vibration
// states after the separator in the option lists; the promotion item of the
// main list is drawn with palette 2.
TEST_F(MenuDrawingTest, LabelsShowTheOptionStates) {
    struct Case {
        const char* name;
        int32_t list, position;  // the item: the menu's only shown one, in its one row (y 220)
        int32_t options;
        const char* label;
        int32_t palette;
    };
    const std::vector<Case> cases = {
        {"pause sound on", 4, 0, cGame::OptionBit::SOUND, "SOUND _ W", 1},
        {"pause sound off", 4, 0, cGame::OptionBit::VIBRATION, "SOUND _ WW", 1},
        {"options sound on", 1, 0, cGame::OptionBit::SOUND, "SOUND _ W", 1},
        {"options sound off", 1, 0, 0, "SOUND _ WW", 1},
        {"options vibration on", 1, 1, cGame::OptionBit::VIBRATION, "BUZZ _ W", 1},
        {"options vibration off", 1, 1, cGame::OptionBit::SOUND, "BUZZ _ WW", 1},
        {"a plain item", 0, 0, 0, "ABC", 1},
        {"the promotion item of the main list", 0, 2, 0, "A B", 2},
    };
    Image* expected = Image::createImage(640, 480);
    Graphics* expectedGraphics = newObject<Graphics>(expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGame::s_options = c.options;
        font->setCurrentPalette(0);
        createMenu(c.list, 1, 1 << c.position, 0, c.position);
        PixelsFixture::fill(image, 0);
        cGame::drawMenuWidget(0, 0, 0, false);
        EXPECT_EQ(font->currentPalette, 0) << "the font's palette is put back";

        PixelsFixture::fill(expected, 0);
        font->setCurrentPalette(c.palette);
        font->drawString(expectedGraphics, str(c.label), nullptr, 320, 221, 3, false);
        std::string drawn, wanted;
        for (int32_t y = 205; y < 235; ++y) {
            drawn += font_test::rowText(image, y, 181, 460) + "\n";
            wanted += font_test::rowText(expected, y, 181, 460) + "\n";
        }
        ASSERT_NE(wanted.find(c.palette == 2 ? 'g' : 'r'), std::string::npos);
        EXPECT_EQ(drawn, wanted);
    }
}

TEST_F(MenuDrawingTest, TheButtonPainterFlashesAReleasedButton) {
    struct Case {
        int32_t state, kind;
        const char* drawn;
        int32_t next;
    };
    const std::vector<Case> cases = {
        {0, 1, "row", 0}, {1, 1, "ROW", 1}, {2, 1, "ROW", 2}, {3, 1, "row", 4}, {3, 0, "row", 7}, {3, 2, "row", 7},
        {4, 1, "ROW", 5}, {5, 1, "row", 6}, {6, 1, "ROW", 7}, {7, 1, "", 7},    {9, 1, "", 9},
    };
    IntArray* z = newIntArray(cGame::ZONE_WORDS);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " kind " + std::to_string(c.kind));
        z->data()[TouchZone::link] = 158;
        z->data()[TouchZone::kind] = c.kind;
        z->data()[TouchZone::state] = c.state;
        PixelsFixture::fill(image, 0);
        cGame::drawBlinkIcon(z, 100, 100);
        EXPECT_EQ(markerAt(100, 100 + kRowMarkY), c.drawn);
        EXPECT_EQ(z->data()[TouchZone::state], c.next);
    }
    // A cleared zone draws nothing and stays as it is; a missing one is logged.
    z->data()[TouchZone::link] = -1;
    z->data()[TouchZone::state] = 3;
    PixelsFixture::fill(image, 0);
    cGame::drawBlinkIcon(z, 100, 100);
    EXPECT_EQ(z->data()[TouchZone::state], 3);
    setPoolEntry(218, "no button zone");
    const std::string log = logOf([] { cGame::drawBlinkIcon(nullptr, 100, 100); });
    EXPECT_NE(log.find("no button zone"), std::string::npos);
    EXPECT_EQ(PixelsFixture::countNot(image, 0), 0);
}

// The badge beside the promotion item is the promotion module's to draw:
// each promotion row hands it the badge 3 pixels after the label's right end,
// vertically centred on the row; without the module nothing is drawn.
struct BadgeCall {
    int calls = 0;
    int32_t x = 0, y = 0, anchor = 0;
    Image* badge = nullptr;
};
BadgeCall g_badgeCall;

TEST_F(MenuDrawingTest, TheNewBadgeIsTheModulesToDraw) {
    Image* badge = Image::createImage(4, 4);
    PixelsFixture::fill(badge, 0xFFFF);
    cGame::s_newBadgeImage = badge;
    // "A B" is 7 + 2 + 7 wide: the badge starts 3 pixels after its right end.
    createMenu(0, 1, 1 << 2, 0, 2);
    PixelsFixture::fill(image, 0);
    cGame::drawMenuWidget(0, 0, 0, false);
    EXPECT_NE(PixelsFixture::pixel(image, 320 + 8 + 3 + 1, 220), 0xFFFF);
    EXPECT_EQ(Pomarq::drawNewBadge(cGame::s_graphics, badge, 0, 0, 0), 0) << "no module: no badge";

    g_badgeCall = {};
    Pomarq::s_drawNewBadgeHook = [](Graphics* g, Image* b, int32_t x, int32_t y, int32_t anchor) {
        g_badgeCall = {g_badgeCall.calls + 1, x, y, anchor, b};
        g->drawImage(b, x, y, anchor);
        return true;
    };
    PixelsFixture::fill(image, 0);
    cGame::drawMenuWidget(0, 0, 0, false);
    EXPECT_EQ(g_badgeCall.calls, 1);
    EXPECT_EQ(g_badgeCall.badge, badge);
    EXPECT_EQ(g_badgeCall.x, 320 + 8 + 3);
    EXPECT_EQ(g_badgeCall.anchor, Graphics::VCENTER | Graphics::LEFT);
    EXPECT_EQ(PixelsFixture::pixel(image, 320 + 8 + 3, g_badgeCall.y), 0xFFFF);
    EXPECT_EQ(Pomarq::drawNewBadge(cGame::s_graphics, badge, 0, 0, 0), 1);

    // No badge image: the module is not asked.
    cGame::s_newBadgeImage = nullptr;
    cGame::drawMenuWidget(0, 0, 0, false);
    EXPECT_EQ(g_badgeCall.calls, 2) << "the direct call above only";
}

}  // namespace
