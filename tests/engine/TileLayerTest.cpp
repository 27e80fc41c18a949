// Tile layers: origin clamping, the bottom anchor, tile lookups inside and
// outside the map, headers and maps that cannot make a layer, and loading a
// layer from a pack with the camera.
#include <string>
#include <utility>
#include <vector>

#include "engine/ObjectEngine.h"
#include "engine/TNLibPlayer.h"
#include "runtime/StaticClass.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/SpriteSupport.h"
#include "tools/databuild/PackWriter.h"

namespace {

using G = cGameEngine;
using P = TNLibPlayer;

// Fixture for the layer tests. A test first calls initLayers, which creates the layer tables, then
// fills a layer with setup, and reads the result back through word, origin and mapOf, which look
// directly into the static tables of TNLibPlayer.
class TileLayerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The static state of the player and sprite classes has to be initialised before a test
        // touches it. s_gcOnLoad is cleared after clinit so that clinit cannot overwrite the
        // setting.
        classInitialiser(ClassId::TNLibPlayer)();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        G::s_screenWidth = 640;
        G::s_screenHeight = 480;
    }
    void TearDown() override {
        // The camera hook is a static that outlives the test, so it is cleared here and later
        // tests start without testCamera.
        G::s_cameraOrigin = nullptr;
        EngineFixture::TearDown();
    }

    static bool logged(const std::string& log, const std::string& line) {
        // The newline makes the match end where the log line ends: "no layer 4" does not match a
        // line that says "no layer 40". Text in front of the match is allowed.
        return log.find(line + "\n") != std::string::npos;
    }
    // A layer header is its width and then its height in tiles, two bytes each, low byte first:
    // 100 x 60 is 64 00 3C 00.
    static std::vector<uint8_t> header(int32_t w, int32_t h) { return Bytes().u16(w).u16(h).b; }
    static ByteArray* array(const std::vector<uint8_t>& bytes) {
        ByteArray* a = newByteArray(int32_t(bytes.size()));
        // Elements are signed, so a tile number above 127 is stored as a negative byte: 200
        // becomes -56.
        for (size_t i = 0; i < bytes.size(); ++i) a->data()[i] = int8_t(bytes[i]);
        return a;
    }
    // A map of w x h tiles, cell i holding (i * 7) & 0xFF.
    static std::vector<uint8_t> map(int32_t w, int32_t h) {
        std::vector<uint8_t> m(size_t(w * h));
        // Neighbouring cells differ by 7, and because 7 is odd no value repeats within 256
        // consecutive cells. A lookup that is off by a column therefore gives a wrong tile.
        for (size_t i = 0; i < m.size(); ++i) m[i] = uint8_t(i * 7);
        return m;
    }
    static void setup(int32_t layer, int32_t w, int32_t h, int32_t anchor = 16, bool wrapX = false,
                      bool wrapY = false) {
        // One array serves as both maps, which is enough for tests that look only at sizes,
        // origins and tiles of the first map.
        ByteArray* cells = array(map(w, h));
        P::setupLayer(layer, array(header(w, h)), cells, cells, nullptr, layer, anchor, wrapX, wrapY);
    }
    static int32_t word(int32_t layer, int32_t i) {
        IntArray* p = P::layerParams(layer);
        // The value -99 marks a layer without parameters. None of the tests expects it as a real
        // value, so a missing layer fails the comparison and cannot pass as 0.
        return p == nullptr ? -99 : p->data()[i];
    }
    static std::pair<int32_t, int32_t> origin(int32_t layer) {
        return {word(layer, P::kLayerOriginX), word(layer, P::kLayerOriginY)};
    }
    static Object* mapOf(int32_t layer, int32_t which) {
        // Each layer has its own array of maps, with the first map at 0 and the second at 1. The
        // object itself is returned so that tests can check identity, not just equal contents.
        auto* maps = static_cast<ObjectArray*>(P::s_layerMaps->data()[layer]);
        return maps->data()[which];
    }
    // A tile bank whose frame 0 is tileW x tileH.
    static ASprite* tileBank(int32_t tileW, int32_t tileH) {
        Bytes b;
        // The tile size is written twice, here as single bytes and again as the last two 16-bit
        // values two rows below. The byte form limits both sides to 255 pixels.
        b.u16(0).u32(sf::kFlagOffsets16).u16(1).u8(sf::kTypeImage).u8(tileW).u8(tileH);
        b.u16(1).u8(0).u16(0).u16(0).u8(0);
        b.u16(1).u8(1).u16(0).u16(0).u16(0).u16(tileW).u16(tileH);
        b.u16(0).u16(0);
        ASprite* s = newObject<ASprite>();
        s->load(array(b.b), 0, 0xFFFFFF, true);
        return s;
    }
};

// On an axis that does not wrap, a negative request becomes 0 and a request above layer size minus
// view size becomes that difference. For 100 tiles of 16 pixels in a 640-pixel view the limit is
// 1600 - 640 = 960.
TEST_F(TileLayerTest, OriginStaysInsideTheLayer) {
    struct Case {
        const char* what;
        int32_t w, h, tileW, tileH;
        bool wrapX, wrapY;
        int32_t x, y, ox, oy;
    };
    // A layer narrower than the view has a negative limit: 20 * 16 - 640 = -320. A request of 0
    // lies above it and becomes -320, while -20 is caught as negative first and becomes 0.
    const Case cases[] = {
        {"as large as the view: always 0, 0", 40, 30, 16, 16, false, false, 100, 50, 0, 0},
        {"as large as the view, negative", 40, 30, 16, 16, false, false, -5, -7, 0, 0},
        {"as large as the view, far out", 40, 30, 16, 16, false, false, 5000, 5000, 0, 0},
        {"wide: past the right edge, above the top", 100, 60, 16, 16, false, false, 1200, -20, 960, 0},
        {"wide: inside", 100, 60, 16, 16, false, false, 300, 200, 300, 200},
        {"wide: exactly at the far edges", 100, 60, 16, 16, false, false, 960, 480, 960, 480},
        {"tiles that are not square", 100, 60, 16, 8, false, false, 2000, 2000, 960, 0},
        {"narrow: aligned to the view's far edge", 20, 10, 16, 16, false, false, 0, 10, -320, -320},
        {"narrow: a negative request stays 0", 20, 10, 16, 16, false, false, -20, -1, 0, 0},
        {"wrapping axes are not clamped", 100, 60, 16, 16, true, true, 1200, -20, 1200, -20},
        {"only x wraps", 100, 60, 16, 16, true, false, -40, 900, -40, 480},
        {"extreme requests do not overflow", 100, 60, 16, 16, false, false, INT32_MAX, INT32_MIN, 960, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tile size belongs to the tables, not to a layer, so the tables are made anew for
        // each case before the layer is set up.
        P::initLayers(640, 480, c.tileW, c.tileH);
        setup(0, c.w, c.h, 16, c.wrapX, c.wrapY);
        EXPECT_EQ(word(0, P::kLayerTilesWide), c.w);
        EXPECT_EQ(word(0, P::kLayerTilesHigh), c.h);
        EXPECT_EQ(word(0, P::kLayerWidth), c.w * c.tileW);
        EXPECT_EQ(word(0, P::kLayerHeight), c.h * c.tileH);
        // The flags 16 and 32 mean that x and y are clamped, so wrapping leaves them out. They are
        // separate from the anchor argument, which also takes 16 or 32 but shows up only as flag
        // 8.
        EXPECT_EQ(word(0, P::kLayerFlags), (c.wrapX ? 0 : 16) | (c.wrapY ? 0 : 32));
        P::setLayerOrigin(0, c.x, c.y);
        EXPECT_EQ(origin(0), std::pair(c.ox, c.oy));
    }
}

// With flag 8 a y position is turned round as layer height - view height - y. Here that is 960 -
// 480 - y, so 0 gives 480 and 100 gives 380.
TEST_F(TileLayerTest, BottomAnchoredLayerCountsFromItsBottom) {
    P::initLayers(640, 480, 16, 16);
    setup(0, 100, 60, 32);  // 1600 x 960
    EXPECT_EQ(word(0, P::kLayerFlags), 8 | 16 | 32);
    EXPECT_EQ(P::flipLayerY(0, 0), 480);
    EXPECT_EQ(P::flipLayerY(0, 100), 380);
    P::setLayerOrigin(0, 0, 0);
    EXPECT_EQ(origin(0), std::pair(0, 480));
    // The flip comes before the clamping: 480 - 600 = -120, which is negative and becomes 0.
    P::setLayerOrigin(0, 0, 600);  // stored -120, clamped
    EXPECT_EQ(origin(0), std::pair(0, 0));
    // Rows count up from the last one.
    const std::vector<uint8_t> cells = map(100, 60);
    // Row 0 is the last stored row, so the cell is 59 * 100 + 3 = 5903 with the value 105. Counted
    // from the top it would be cell 3 with the value 21.
    EXPECT_EQ(P::getLayerTile(0, 3, 0), cells[59 * 100 + 3]);
    EXPECT_EQ(P::getLayerTile(0, 3, 59), cells[3]);

    // The anchor can be switched on a finished layer. Only the flag changes, and both the y flip
    // and the row order follow it at once.
    P::setLayerFlag(0, 8, false);
    EXPECT_EQ(word(0, P::kLayerFlags), 16 | 32);
    EXPECT_EQ(P::flipLayerY(0, 100), 100);
    EXPECT_EQ(P::getLayerTile(0, 3, 0), cells[3]);
    P::setLayerFlag(0, 8, true);
    EXPECT_EQ(P::flipLayerY(0, 100), 380);
    EXPECT_EQ(P::flipLayerY(1, 100), 100);  // an unset layer
}

TEST_F(TileLayerTest, TileLookupsStayInsideTheMap) {
    EXPECT_EQ(P::getLayerTile(0, 0, 0), 0);  // no tables yet
    P::initLayers(640, 480, 16, 16);
    std::vector<uint8_t> cells = map(40, 30);
    // Cell 83 is column 3 of row 2, as 2 * 40 + 3 = 83. The value is above 127 to show that the
    // stored signed byte comes back as 200 and not as -56.
    cells[83] = 200;
    ByteArray* a = array(cells);
    P::setupLayer(0, array({0x28, 0x00, 0x1E, 0x00}), a, a, nullptr, 0, 16, false, false);
    struct Case {
        int32_t layer, column, row, tile;
    };
    // Column and row must each be checked, not just the final index. Column 40 of row 0 is index
    // 40, which lies inside the array and holds 24, yet the answer has to be 0.
    const Case cases[] = {
        {0, 3, 2, 200},   // byte 83, unsigned
        {0, 0, 0, cells[0]},
        {0, 39, 0, cells[39]},
        {0, 0, 1, cells[40]},
        {0, 39, 29, cells[1199]},
        {0, 40, 0, 0},  // would be row 1's first cell
        {0, -1, 1, 0},  // would be row 0's last cell
        {0, 0, 30, 0},
        {0, 0, -1, 0},
        {1, 0, 0, 0},   // unset layer
        {4, 0, 0, 0},   // beyond the tables
        {-1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::getLayerTile(c.layer, c.column, c.row), c.tile) << c.layer << " " << c.column << "," << c.row;
    }
}

// A layer is accepted only with a header of at least four bytes, sizes that are not negative, and
// two maps of at least width times height cells. Longer headers and maps are fine, and so is a
// layer of 0 x 0.
TEST_F(TileLayerTest, HeadersAndMapsThatCannotMakeALayerAreRefused) {
    const std::string size = "TNLibPlayer.setupLayer: layer 0 has a size of ";
    const std::string noHeader = "TNLibPlayer.setupLayer: layer 0 has no 4-byte header";
    const std::string shortMaps = "TNLibPlayer.setupLayer: the maps of layer 0 are shorter than 5 x 3 tiles";
    struct Case {
        const char* what;
        std::vector<uint8_t> header;  // empty: null
        int32_t mapLength, secondLength;  // -1: null
        std::string refusal;  // the log line; empty when accepted
    };
    // The sizes are read as signed 16-bit values, so 00 80 is -32768 and FF FF is -1. A layer of 5
    // x 3 needs 15 cells, which makes 14 the longest map that is too short.
    const Case cases[] = {
        {"a whole layer", {5, 0, 3, 0}, 15, 15, ""},
        {"a longer header", {5, 0, 3, 0, 9}, 15, 20, ""},
        {"an empty layer", {0, 0, 0, 0}, 0, 0, ""},
        {"width 0x8000 reads -32768", {0x00, 0x80, 3, 0}, 15, 15, size + "-32768 x 3 tiles"},
        {"negative height", {5, 0, 0xFF, 0xFF}, 15, 15, size + "5 x -1 tiles"},
        {"a 3-byte header", {5, 0, 3}, 15, 15, noHeader},
        {"no header", {}, 15, 15, noHeader},
        {"a short map", {5, 0, 3, 0}, 14, 15, shortMaps},
        {"a short second map", {5, 0, 3, 0}, 15, 14, shortMaps},
        {"no map", {5, 0, 3, 0}, -1, 15, shortMaps},
        {"no second map", {5, 0, 3, 0}, 15, -1, shortMaps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P::initLayers(640, 480, 16, 16);
        setup(0, 40, 30);  // refusing replaces what was there
        // A length of 0 gives an empty array and -1 gives null. The two maps are filled with 9 and
        // 4, so a lookup that returns 9 shows that the first map was read.
        ByteArray* first = c.mapLength < 0 ? nullptr : array(std::vector<uint8_t>(size_t(c.mapLength), 9));
        ByteArray* second = c.secondLength < 0 ? nullptr : array(std::vector<uint8_t>(size_t(c.secondLength), 4));
        const std::string log = logOf([&] {
            P::setupLayer(0, c.header.empty() ? nullptr : array(c.header), first, second, nullptr, 0, 16, false,
                          false);
        });
        const bool accepted = c.refusal.empty();
        if (accepted) EXPECT_EQ(log, "");
        else EXPECT_TRUE(logged(log, c.refusal)) << log;
        // The low bytes alone give the size here, because the accepted headers stay below 256
        // tiles.
        const int32_t w = accepted ? c.header[0] : 0, h = accepted ? c.header[2] : 0;
        EXPECT_EQ(word(0, P::kLayerTilesWide), w);
        EXPECT_EQ(word(0, P::kLayerTilesHigh), h);
        EXPECT_EQ(word(0, P::kLayerWidth), w * 16);
        EXPECT_EQ(word(0, P::kLayerHeight), h * 16);
        // The layer keeps the very arrays it was given. After a refusal both are null, so no map
        // of the earlier 40 x 30 layer remains reachable.
        EXPECT_EQ(mapOf(0, 0), accepted ? first : nullptr);
        EXPECT_EQ(mapOf(0, 1), accepted ? second : nullptr);
        // The accepted 0 x 0 layer has no cells, so its lookup gives 0 like that of a refused one.
        EXPECT_EQ(P::getLayerTile(0, 0, 0), accepted && w > 0 ? 9 : 0);
    }
}

TEST_F(TileLayerTest, LayersNeedTheTables) {
    // Before initLayers nothing is set up and nothing fails.
    const std::string log = logOf([&] {
        setup(0, 5, 3);
        P::setLayerOrigin(0, 10, 10);
        P::setLayerFlag(0, 8, true);
        P::resetLayer(0, true);
    });
    EXPECT_FALSE(P::s_layersReady);
    EXPECT_EQ(P::s_layerParams, nullptr);
    EXPECT_TRUE(logged(log, "TNLibPlayer.setLayerOrigin: no layer 0")) << log;

    P::initLayers(320, 240, 8, 12);
    ASSERT_TRUE(P::s_layersReady);
    const int32_t* view = P::s_layerView->data();
    // The view words hold the width and height of the view first, then the tile width at index 2
    // and the tile height at index 5. The rest start at 0.
    EXPECT_EQ(std::vector<int32_t>(view, view + P::s_layerView->m_length),
              (std::vector<int32_t>{320, 240, 8, 0, 0, 12, 0, 0}));
    // There are four layers, so 3 is the last valid number and 4 the first that is refused.
    EXPECT_EQ(P::s_layerParams->m_length, 4);
    setup(3, 5, 3);
    // The layer is 40 x 36 pixels in a 320 x 240 view, so this request is clamped to -280, -204.
    // The origin is thus not 0 when resetLayer has to clear it.
    P::setLayerOrigin(3, 1, 1);
    EXPECT_EQ(word(3, P::kLayerTilesWide), 5);
    EXPECT_TRUE(logged(logOf([&] { setup(4, 5, 3); }), "TNLibPlayer.setupLayer: no layer 4"));
    P::resetLayer(3, false);
    EXPECT_EQ(word(3, P::kLayerTilesWide), 0);
    EXPECT_EQ(origin(3), std::pair(0, 0));
    EXPECT_EQ(mapOf(3, 0), nullptr);
}

// The camera of the loading tests: 8.8 fixed point.
int32_t g_cameraX, g_cameraY, g_cameraCalls;
void testCamera(Object*, int32_t& x, int32_t& y) {
    x = g_cameraX;
    y = g_cameraY;
    ++g_cameraCalls;
}

TEST_F(TileLayerTest, LoadTileLayerReadsThePackAndScrollsToTheCamera) {
    // Entries 0 to 2: a 50 x 70 layer; 3: tile properties; 4: a 3-byte
    // header, 5 and 6 its maps.
    const std::vector<uint8_t> cells = map(50, 70);
    std::vector<uint8_t> second(cells.size(), 5);
    const std::vector<uint8_t> props = {0x12, 0x34, 0x56};
    std::vector<databuild::PackPart> parts(1);
    // All seven entries go into the single part of the pack, in the order that gives them their
    // numbers. Entries 5 and 6 repeat the bytes of 1 and 2, so the maps read are the same
    // whichever header is used.
    for (const auto& bytes : {header(50, 70), cells, second, props, std::vector<uint8_t>{5, 0, 3}, cells, second}) {
        databuild::PackEntry e;
        e.empty = false;
        e.payload = bytes;
        parts[0].push_back(e);
    }
    Resources resources;
    addPack(resources, "loc", databuild::writePack(parts));
    installResources(resources);
    G::openPack(str("/loc"));
    G::s_sprites = newObjectArray(G::SPRITE_SLOT_COUNT);
    // Only slot 120 holds a bank, and slot 121 stays null for the case with an empty slot. The
    // size comes from the bank's 16 x 8 tiles: 50 * 16 = 800 and 70 * 8 = 560.
    G::s_sprites->data()[120] = tileBank(16, 8);  // 800 x 560 pixels

    struct Case {
        const char* what;
        bool hook, camera;
        int32_t slot, first, cameraX, cameraY;
        int32_t ox, oy, width, height;
        const char* logLine;  // expected in the log, or null for an empty log
    };
    // The camera's y of 200 << 8 | 0x80 is 200.5 pixels, well past the limit of 560 - 480 = 80.
    // With an empty slot the layer is 0 pixels large, so the limits are -640 and -480, and the
    // request of 0, 0 ends there.
    const Case cases[] = {
        {"the camera scrolls, clamped", true, true, 120, 0, 100 << 8, 200 << 8 | 0x80, 100, 80, 800, 560, nullptr},
        {"no camera: 0, 0", true, false, 120, 0, 100 << 8, 200 << 8, 0, 0, 800, 560, nullptr},
        {"no hook: 0, 0", false, true, 120, 0, 100 << 8, 200 << 8, 0, 0, 800, 560,
         "cGame.loadTileLayer: no camera hook; origin 0, 0"},
        {"an empty sprite slot: tiles of 0 pixels", true, true, 121, 0, 0, 0, -640, -480, 0, 0,
         "cGame.loadTileLayer: sprite slot 121 is empty"},
        {"a refused header: no layer, nothing clamped", true, true, 120, 4, 0, 0, 0, 0, 0, 0,
         "TNLibPlayer.setupLayer: layer 1 has no 4-byte header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G::s_cameraOrigin = c.hook ? testCamera : nullptr;
        G::s_camera = c.camera ? newObjectOfClass<PlainObject>(ClassId::Object) : nullptr;
        g_cameraX = c.cameraX;
        g_cameraY = c.cameraY;
        g_cameraCalls = 0;
        // The tables start with 16 x 16 tiles, so a layer height of 560 shows that the load took
        // the tile height of 8 from the sprite bank.
        P::initLayers(640, 480, 16, 16);
        setup(0, 40, 30);  // dropped by the load
        // The arguments are the layer, the entry of its header with the two maps right after it,
        // the entry of the tile properties, and the sprite slot.
        const std::string log = logOf([&] { G::loadTileLayer(1, c.first, 3, c.slot); });
        if (c.logLine == nullptr) EXPECT_EQ(log, "");
        else EXPECT_TRUE(logged(log, c.logLine)) << log;
        // The hook needs both itself and a camera object, and is then asked exactly once, even
        // when the header is refused.
        EXPECT_EQ(g_cameraCalls, c.hook && c.camera ? 1 : 0);
        EXPECT_EQ(origin(1), std::pair(c.ox, c.oy));
        EXPECT_EQ(word(1, P::kLayerWidth), c.width);
        EXPECT_EQ(word(1, P::kLayerHeight), c.height);
        // Loading layer 1 also clears layer 0, since the load starts from fresh layers.
        EXPECT_EQ(word(0, P::kLayerTilesWide), 0);
        EXPECT_EQ(cObjectEngine::s_sceneX, 0);
        EXPECT_EQ(cObjectEngine::s_sceneY, 0);
        // The scene takes the pixel size of the layer and starts at 0, 0, wherever the camera is.
        EXPECT_EQ(cObjectEngine::s_sceneWidth, c.width);
        EXPECT_EQ(cObjectEngine::s_sceneHeight, c.height);
        // The maps and properties are read and kept even when the header is refused, so these
        // checks hold for every case.
        EXPECT_EQ(bytesOf(G::s_tileMapA), cells);
        EXPECT_EQ(bytesOf(G::s_tileMapB), second);
        EXPECT_EQ(bytesOf(G::s_tileProps), props);
        if (c.first == 0) {
            EXPECT_EQ(word(1, P::kLayerTilesWide), 50);
            EXPECT_EQ(word(1, P::kLayerTilesHigh), 70);
            EXPECT_EQ(mapOf(1, 0), G::s_tileMapA);
            // The cell is 3 * 50 + 7 = 157 with the value 75, the low byte of 157 * 7 = 1099.
            EXPECT_EQ(P::getLayerTile(1, 7, 3), cells[3 * 50 + 7]);
        }
    }
}

}  // namespace
