// The sprite table over packs the data builder writes: request sequences and
// batches, the module-mapping sets, released banks and the fonts.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/FontSupport.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/SpriteBankWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace {

using G = cGameEngine;
// Runs the sprite table against three packs built in memory and installed as resources: banks,
// module mappings and fonts. Requests are posted to a slot, where they wait in a state byte and a
// palette byte until a batch, or a direct call for one slot, carries them out and puts a bank in
// the slot or takes it away. The fixture rebuilds the packs for each test, and the tests call
// initSpriteTable to begin with an empty table. Bank widths and mapping values are derived from
// entry numbers, so a bank or set read from the wrong entry shows up as a wrong number.
constexpr int32_t kBanks = 60;  // entries of the sprite pack with a bank; one empty entry follows
// Must equal the sum of the sets in kMapped: 4 + 3 + 3 + 3 + 3 = 16.
constexpr int32_t kMapEntries = 16;

// Clears the empty flag along with setting the payload; a default PackEntry stands for an entry
// without data, as SetUp uses it at the end of the sprite pack.
databuild::PackEntry entryOf(std::vector<uint8_t> payload) {
    databuild::PackEntry e;
    e.empty = false;
    e.payload = std::move(payload);
    return e;
}

// Bank n: one module n + 1 pixels wide, one frame, four palettes.
std::vector<uint8_t> bank(int32_t n) {
    // The width is the bank's signature: bank 19 has a module 20 pixels wide, which
    // RequestSequences compares with the slot number.
    databuild::SpriteBank b;
    // Each pixel holds colour index 1, the one colour that differs between the palettes.
    b.modules.push_back({n + 1, 1, 0, 0, std::vector<uint8_t>(size_t(n + 1), 1)});
    b.frames.push_back({{{0, 0, 0, 0}}});
    // Colour 1 is an opaque grey that brightens with the palette: 0xFF202020 for palette 0 up to
    // 0xFF808080 for palette 3. Four palettes match the four mask bits a request can carry.
    for (uint32_t p = 0; p < 4; ++p) b.palettes.push_back({0x00FF00FF, 0xFF000000u | (p + 1) * 0x202020u});
    return databuild::writeSpriteBank(b, databuild::robustEncoding(b));
}

// The module-mapping sets of the table: slot, sets, first entry.
struct MappedSlot {
    int32_t slot, sets, firstEntry;
};
// The rows are not in entry order, but their ranges join without gaps: slot 10 takes entries 0-3,
// slot 1 takes 4-6, slot 13 takes 7-9, slot 41 takes 10-12 and slot 17 takes 13-15.
constexpr MappedSlot kMapped[] = {{10, 4, 0}, {17, 3, 13}, {1, 3, 4}, {13, 3, 7}, {41, 3, 10}};

class SpriteTableTest : public EngineFixture {
protected:
    // Builds the packs in entry order, because the engine finds a bank, a mapping set or a font by
    // its position. The pool strings name the packs with a leading slash, while the resources are
    // added without one.
    void SetUp() override {
        EngineFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        setPoolEntry(G::PACK_SPRITES, "/spr");
        setPoolEntry(G::PACK_MODULE_MAPS, "/maps");
        setPoolEntry(G::PACK_FONTS, "/fnt");
        databuild::PackPart sprites, maps, fonts;
        for (int32_t n = 0; n < kBanks; ++n) sprites.push_back(entryOf(bank(n)));
        // Entry 60 exists but is empty, unlike entry 100, which lies past the end of the pack;
        // SplashLoadAndRefusedRequests relies on that difference.
        sprites.push_back(databuild::PackEntry{});
        // Entry e maps module 0 to 100 + e.
        for (int32_t e = 0; e < kMapEntries; ++e) maps.push_back(entryOf({0, 0, uint8_t(100 + e), 0}));
        // The character map has to be entry 0 of the font pack, with the three font banks behind
        // it as entries 1 to 3.
        databuild::TypedArraySource map;
        map.kind = databuild::TypedArraySource::Kind::Shorts;
        map.values = font_test::charMap();
        fonts.push_back(entryOf(databuild::writeTypedArray(map)));
        for (int32_t f = 0; f < 3; ++f) fonts.push_back(entryOf(font_test::fontBank()));
        Resources resources;
        addPack(resources, "spr", databuild::writePack({sprites}));
        addPack(resources, "maps", databuild::writePack({maps}));
        addPack(resources, "fnt", databuild::writePack({fonts}));
        installResources(resources);
    }
    // The cast undoes the sign of the stored byte: 0x84 would otherwise read as -124 and match no
    // expected state.
    static int32_t state(int32_t slot) { return uint8_t(G::s_spriteState->data()[slot]); }
    static int32_t palettes(int32_t slot) { return uint8_t(G::s_spritePalettes->data()[slot]); }
    // Every loaded bank of the mapping table holds its sets from the pack.
    static void expectMappingSets() {
        // Slots without a bank are skipped, so this can run after any batch, whichever slots that
        // batch touched.
        for (const MappedSlot& m : kMapped) {
            ASprite* s = G::spriteAt(m.slot);
            if (s == nullptr) continue;
            for (int32_t set = 0; set < m.sets; ++set) {
                auto* map = static_cast<ShortArray*>(s->moduleMappings->data()[set]);
                // A failed assertion here leaves this helper but not the calling test, so the
                // later steps of a sequence still run.
                ASSERT_NE(map, nullptr) << "slot " << m.slot << " set " << set;
                // For slot 41, set 2 the entry is 10 + 2 = 12, so module 0 must map to 112.
                EXPECT_EQ(map->data()[0], 100 + m.firstEntry + set) << "slot " << m.slot << " set " << set;
            }
        }
    }
};

// Runs tables of steps: each step performs one operation, then compares the named slot's state
// byte, palette byte, bank and current palette with the expected values. Later steps depend on
// what earlier ones left in the table, so their order within a scenario matters.
TEST_F(SpriteTableTest, RequestSequences) {
    // Check performs nothing and exists to look at a slot other than the one the previous step
    // named.
    enum Op { Request, Batch, UnloadAll, WipeSets, Check };
    // The slot's bank against the one seen when the slot was last named.
    enum class Bank { None, New, Same };
    // The low two bits of the state hold the request, 4 marks a loaded bank and 0x80 is set in
    // each nonzero state listed here. The palette byte holds the requested mask in its high nibble
    // and the built mask in its low one. The current palette ends at the highest bit of the mask:
    // mask 3 gives palette 1 and mask 4 gives palette 2.
    struct Step {
        Op op;
        int32_t slot, request, mask;
        int32_t state, palettes;
        Bank bank;
        int32_t palette;  // the bank's current palette
    };
    auto R = [](int32_t slot, int32_t request, int32_t mask, int32_t st, int32_t pal, Bank b, int32_t p) {
        return Step{Request, slot, request, mask, st, pal, b, p};
    };
    auto B = [](int32_t slot, int32_t st, int32_t pal, Bank b, int32_t p) { return Step{Batch, slot, 0, 0, st, pal, b, p}; };
    auto C = [](Op op, int32_t slot, int32_t st, int32_t pal, Bank b, int32_t p) { return Step{op, slot, 0, 0, st, pal, b, p}; };
    const Bank None = Bank::None, New = Bank::New, Same = Bank::Same;
    struct Scenario {
        const char* label;
        std::vector<Step> steps;
    };
    // Slot 5 shows the cycle: a load with mask 3 gives 0x81 and 0x30, and the batch turns them
    // into 0x84 and 0x03. An unload gives 0x86 and 0x10, with the bank still present, and the next
    // batch clears both bytes and the slot. Asking again for a mask that is already built changes
    // nothing, as slot 19 shows.
    const Scenario scenarios[] = {
        {"mask 1 twice loads once; mask 2 later reprocesses it",
         {R(19, 1, 1, 0x81, 0x10, None, 0), R(19, 1, 1, 0x81, 0x10, None, 0), B(19, 0x84, 0x01, New, 0),
          R(19, 1, 1, 0x84, 0x01, Same, 0), B(19, 0x84, 0x01, Same, 0), R(19, 1, 2, 0x85, 0x20, Same, 0),
          B(19, 0x84, 0x02, Same, 1), R(19, 1, 1, 0x85, 0x10, Same, 1), B(19, 0x84, 0x01, Same, 0)}},
        {"unloading one palette of two releases the bank; a new request is pending anew",
         {R(5, 1, 3, 0x81, 0x30, None, 0), B(5, 0x84, 0x03, New, 1), R(5, 2, 1, 0x86, 0x10, Same, 1),
          B(5, 0, 0, None, 0), R(5, 2, 1, 0, 0, None, 0), B(5, 0, 0, None, 0), R(5, 1, 1, 0x81, 0x10, None, 0),
          B(5, 0x84, 0x01, New, 0)}},
        {"a load posted over a pending unload replaces it",
         {R(7, 1, 1, 0x81, 0x10, None, 0), B(7, 0x84, 0x01, New, 0), R(7, 2, 1, 0x86, 0x10, Same, 0),
          R(7, 1, 1, 0x85, 0x10, Same, 0), B(7, 0x84, 0x01, Same, 0)}},
        {"an unload while the first load is pending is ignored",
         {R(8, 1, 4, 0x81, 0x40, None, 0), R(8, 2, 4, 0x81, 0x40, None, 0), B(8, 0x84, 0x04, New, 2)}},
        {"requests 0 and 3 are stored and ignored, larger ones refused; masks keep bits 0-3",
         {R(9, 3, 1, 0x83, 0x10, None, 0), B(9, 0x83, 0x10, None, 0), R(9, 5, 1, 0x83, 0x10, None, 0),
          R(9, 0, 2, 0x80, 0x20, None, 0), B(9, 0x80, 0x20, None, 0), R(9, 1, 0x31, 0x81, 0x10, None, 0),
          B(9, 0x84, 0x01, New, 0)}},
        {"the mapping sets are filled after every batch",
         {R(10, 1, 1, 0x81, 0x10, None, 0), R(41, 1, 1, 0x81, 0x10, None, 0), B(10, 0x84, 0x01, New, 0),
          C(WipeSets, 10, 0x84, 0x01, Same, 0), R(3, 1, 1, 0x81, 0x10, None, 0), B(3, 0x84, 0x01, New, 0),
          C(Check, 10, 0x84, 0x01, Same, 0)}},
        {"unloadAllSprites keeps slots 19 and 53",
         {R(19, 1, 1, 0x81, 0x10, None, 0), R(53, 1, 2, 0x81, 0x20, None, 0), R(14, 1, 1, 0x81, 0x10, None, 0),
          R(0, 1, 1, 0x81, 0x10, None, 0), B(0, 0x84, 0x01, New, 0), C(UnloadAll, 14, 0x86, 0xF0, New, 0),
          C(Check, 19, 0x84, 0x01, New, 0), C(Check, 53, 0x84, 0x02, New, 1), B(14, 0, 0, None, 0),
          C(Check, 0, 0, 0, None, 0), C(Check, 19, 0x84, 0x01, Same, 0), C(Check, 53, 0x84, 0x02, Same, 1)}},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.label);
        // A fresh table for each scenario; the first steps expect slots without a bank even where
        // an earlier scenario loaded the same slot.
        G::initSpriteTable();
        // A slot not yet named reads as null here, so Bank::New accepts whatever bank it holds the
        // first time.
        std::map<int32_t, ASprite*> seen;
        for (size_t i = 0; i < sc.steps.size(); ++i) {
            const Step& s = sc.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << " slot " << s.slot);
            switch (s.op) {
                case Request: G::requestSprite(s.slot, s.request, 0, s.mask); break;
                case Batch:
                    G::processSpriteRequests();
                    // -1 means that no slot is being loaded.
                    EXPECT_EQ(G::s_spriteLoading, -1);
                    expectMappingSets();
                    break;
                case UnloadAll: G::unloadAllSprites(); break;
                case WipeSets:
                    // Needs the slot's bank to be loaded. The following batch loads slot 3 alone,
                    // so the sets of slot 10 come back only if the batch fills the mappings of
                    // banks it did not load itself.
                    for (int32_t set = 0; set < 4; ++set) G::spriteAt(s.slot)->moduleMappings->data()[set] = nullptr;
                    break;
                case Check: break;
            }
            EXPECT_EQ(state(s.slot), s.state);
            EXPECT_EQ(palettes(s.slot), s.palettes);
            ASprite* sprite = G::spriteAt(s.slot);
            switch (s.bank) {
                case Bank::None: EXPECT_EQ(sprite, nullptr); break;
                case Bank::New:
                    ASSERT_NE(sprite, nullptr);
                    EXPECT_NE(sprite, seen[s.slot]);
                    EXPECT_EQ(sprite->moduleWidth(0), s.slot + 1) << "the slot's own pack entry";
                    EXPECT_EQ(sprite->cacheSlot, G::CACHE_SPRITES);
                    break;
                case Bank::Same:
                    ASSERT_NE(sprite, nullptr);
                    EXPECT_EQ(sprite, seen[s.slot]);
                    break;
            }
            if (sprite != nullptr) {
                // The palette column counts only while a bank exists; steps that expect none carry
                // a 0 that is not compared.
                EXPECT_EQ(sprite->currentPalette, s.palette);
            }
            // Recorded after the comparisons, and also when null, so a bank loaded again after a
            // release counts as new.
            seen[s.slot] = sprite;
        }
    }
}

// Puts two banks into one image cache and checks when their entries go: the portrait, held outside
// the table, loses its entries at once, while the table's bank keeps its own until the batch runs.
TEST_F(SpriteTableTest, ReleasedBanksLeaveNoCacheEntries) {
    G::initSpriteTable();
    G::s_gameState = newIntArray(G::GameState::COUNT);
    G::s_gameState->data()[G::GameState::CHARACTER] = 1;
    Image* image = Image::createImage(80, 4);
    Graphics* g = newObject<Graphics>(image);
    // A table bank and the portrait, both drawn into cache slot 0.
    G::requestSprite(12, G::SPRITE_REQ_LOAD, 0, 3);
    G::processSpriteRequests();
    ASprite* tableBank = G::spriteAt(12);
    ASSERT_NE(tableBank, nullptr);
    // Painting is what creates the cache entry; loading alone is not counted on for it.
    tableBank->paintFrame(g, 0, 0, 0, 0, 0, 0);
    ASprite* portrait = newObject<ASprite>();
    portrait->load(font_test::byteArrayOf(bank(30)), 0, 0xFFFFFF, true);
    // Loaded directly instead of through the table, so it needs its cache allocated here, in the
    // same cache slot as the table banks, to share their ring.
    portrait->allocImageCache(G::CACHE_SPRITES);
    portrait->setCurrentPalette(1);
    portrait->paintFrame(g, 0, 0, 2, 0, 0, 0);
    G::s_portraitSprite = portrait;
    // Counts by owner pointer, so the question can still be asked after the bank has been
    // released.
    auto entriesOf = [](ASprite* s) {
        auto* owners = static_cast<ObjectArray*>(ASprite::s_cacheImages->data()[G::CACHE_SPRITES]);
        return std::count(owners->data(), owners->data() + owners->m_length, s);
    };
    ASSERT_EQ(entriesOf(tableBank), 1);
    ASSERT_EQ(entriesOf(portrait), 1);
    G::unloadAllSprites();
    EXPECT_EQ(G::s_portraitSprite, nullptr);
    EXPECT_EQ(entriesOf(portrait), 0);
    EXPECT_EQ(portrait->imageCache, nullptr);
    EXPECT_EQ(entriesOf(tableBank), 1) << "the table's unload waits for the batch";
    G::processSpriteRequests();
    EXPECT_EQ(entriesOf(tableBank), 0);
    EXPECT_EQ(tableBank->imageCache, nullptr);
    auto* keys = static_cast<ShortArray*>(ASprite::s_cacheKeys->data()[G::CACHE_SPRITES]);
    // These two banks were the only ones painted, so once both are gone each key must be back at
    // -1, the mark of a free entry.
    EXPECT_EQ(std::count(keys->data(), keys->data() + keys->m_length, int16_t(-1)), keys->m_length);
    EXPECT_EQ(G::releaseSprite(nullptr), nullptr);
}

// Covers the calls outside the normal batch: no table yet, a single slot processed by hand, slot
// numbers out of range, and pack entries that are missing or empty.
TEST_F(SpriteTableTest, SplashLoadAndRefusedRequests) {
    // Before the table exists nothing is posted, and a batch ends idle.
    std::string log = logOf([] {
        G::requestSprite(1, G::SPRITE_REQ_LOAD, 0, 1);
        // A planted value, so that the -1 checked below proves the batch resets it even without a
        // table.
        G::s_spriteLoading = 4;
        G::processSpriteRequests();
    });
    EXPECT_EQ(G::s_spriteLoading, -1);
    EXPECT_NE(log.find("cGame.requestSprite: there is no sprite table"), std::string::npos) << log;
    G::initSpriteTable();
    // The splash screen's immediate load.
    G::requestSprite(0, G::SPRITE_REQ_LOAD, 128, 1);
    // Processing one slot directly reads from the pack that is already open, so the call stands
    // between openPack and closePack.
    G::openPack(getStringConstant(G::PACK_SPRITES));
    G::processSpriteSlot(0);
    G::closePack();
    EXPECT_EQ(state(0), 0x84);
    ASSERT_NE(G::spriteAt(0), nullptr);
    EXPECT_EQ(G::s_spriteLoading, -1);
    log = logOf([] {
        // The first number past the table, 124, and -1 probe both ends of the range.
        G::requestSprite(G::SPRITE_SLOT_COUNT, G::SPRITE_REQ_LOAD, 0, 1);
        G::requestSprite(-1, G::SPRITE_REQ_LOAD, 0, 1);
        G::processSpriteSlot(200);
        // An entry the pack does not have, and an empty one: the slot holds
        // an empty bank; only the missing entry is told.
        G::requestSprite(100, G::SPRITE_REQ_LOAD, 0, 1);
        G::requestSprite(kBanks, G::SPRITE_REQ_LOAD, 0, 1);
        G::processSpriteRequests();
    });
    EXPECT_NE(log.find("cGame.requestSprite: slot 124 is outside the sprite table"), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.requestSprite: slot -1 is outside the sprite table"), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.processSpriteSlot: slot 200 is outside the sprite table"), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.processSpriteSlot: slot 100 has no bank"), std::string::npos) << log;
    // Slot 60 must stay silent, since its entry exists and is merely empty.
    EXPECT_EQ(log.find("cGame.processSpriteSlot: slot 60"), std::string::npos) << log;
    EXPECT_EQ(log.find("malformed"), std::string::npos) << log;
    for (int32_t slot : {100, kBanks}) {
        ASSERT_NE(G::spriteAt(slot), nullptr);
        EXPECT_EQ(G::spriteAt(slot)->getFrameCount(), 0);
    }
}

// Checks that loadFonts reads the map and the banks and builds the images of each palette up
// front, leaving nothing to be built while painting.
TEST_F(SpriteTableTest, LoadFontsBuildsEveryPalette) {
    G::initSpriteTable();
    G::loadFonts();
    EXPECT_EQ(describe(G::s_fontCharMap).rfind("short[4,", 0), 0u) << describe(G::s_fontCharMap);
    // A null stream shows that the font pack was closed again.
    EXPECT_EQ(G::s_packStream, nullptr);
    for (int32_t f = 0; f < G::FONT_COUNT; ++f) {
        SCOPED_TRACE(f);
        auto* font = static_cast<ASprite*>(G::s_fonts->data()[f]);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->cacheSlot, G::CACHE_FONTS);
        EXPECT_EQ(font->getCharFrame('W'), 7);
        // Font 2 ends with a spacing of 2 although all three banks are the same data, so loadFonts
        // sets it after loading.
        EXPECT_EQ(font->lineSpacing, f == 2 ? 2 : font_test::kLineSpacing);
        ASSERT_EQ(font->paletteCount, 3);
        for (int32_t p = 0; p < font->paletteCount; ++p) {
            // The cache is indexed by palette first and module second.
            auto* images = static_cast<ObjectArray*>(font->imageCache->data()[p]);
            ASSERT_NE(images, nullptr) << p;
            for (int32_t m = 0; m < font->moduleCount; ++m) EXPECT_NE(images->data()[m], nullptr) << p << " " << m;
        }
    }
    // Built at load, so none went through the fonts' ring.
    auto* owners = static_cast<ObjectArray*>(ASprite::s_cacheImages->data()[G::CACHE_FONTS]);
    EXPECT_EQ(std::count(owners->data(), owners->data() + owners->m_length, nullptr), owners->m_length);
}

}  // namespace
