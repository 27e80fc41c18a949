// Location loading: each kind's record read into an entity, the sprite slots
// and palettes the records request, the filters, the zone tables, the kept
// walker position with the camera, the loader's order of work, and entries
// that are cut short or damaged.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/PackFormat.h"
#include "game/journey/EntityRecord.h"
#include "game/journey/Journey.h"
#include "game/journey/cObject.h"
#include "runtime/StaticClass.h"
#include "tests/engine/EngineFixture.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tools/databuild/PackWriter.h"

namespace {

using GS = cGame::GameState;
using Kind = cObject::Kind;
using Flag = cObject::Flag;

// Little-endian record bytes.
struct Rec {
    std::vector<uint8_t> b;
    // The header common to all kinds is 7 bytes: one for the kind, then two each for id, x and y.
    // The calls chained after it append what the kind adds.
    explicit Rec(int kind, int id = 1, int x = 0, int y = 0) { u8(kind).s16(id).s16(x).s16(y); }
    Rec& u8(int v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    // Low byte first. Negative values come out in two's complement, so -4 is written as FC FF.
    Rec& s16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Six coordinates, three corners as x and y, add 12 bytes; with the header, a blocking
    // triangle has 19.
    Rec& tri(std::initializer_list<int> v) {
        for (int k : v) s16(k);
        return *this;
    }
};

// Nothing separates the records. The reader finds the next one only by the length that belongs to
// the kind, so one wrong length would shift everything after it.
std::vector<uint8_t> join(const std::vector<Rec>& records) {
    std::vector<uint8_t> out;
    for (const Rec& r : records) out.insert(out.end(), r.b.begin(), r.b.end());
    return out;
}

class LocationLoadTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The base fixture has to come first because the tables below are allocated in its
        // runtime, and freshSceneTables has to precede setWord because it creates the game state.
        LocationLoad_statics = {};
        freshSceneTables();
        cGame::s_screenWidth = 640;
        setPoolEntry(cGame::PACK_LOCATIONS, "3");
        // Location 2: scenery 2, place keys 3 and 9.
        setLeg(2, {0, 0, 0, 2, 3, 9});
        setWord(GS::CURRENT_LOCATION, 2);
    }
    void TearDown() override {
        // These hooks are plain static pointers, some of them to lambdas that work on a test's own
        // data, so none may stay set for the next test.
        cObject::s_loadCinematicsHook = nullptr;
        cObject::s_legAllowsEventHook = nullptr;
        cGame::s_loadLocationHook = nullptr;
        cGame::s_objectMessageHook = nullptr;
        cGame::s_clearObjectsHook = nullptr;
        cGame::s_cameraOrigin = nullptr;
        EngineFixture::TearDown();
    }

    static void setWord(int32_t i, int32_t v) { cGame::s_gameState->data()[i] = v; }
    static void setLeg(int32_t location, const std::vector<int16_t>& row) {
        // The table is made on first use with room for locations 0 to 7; the index is not checked
        // here. A second call for a location replaces its row.
        if (cGame::s_legs == nullptr) cGame::s_legs = newObjectArray(8);
        ShortArray* r = newShortArray(int32_t(row.size()));
        for (size_t k = 0; k < row.size(); ++k) r->data()[k] = row[k];
        cGame::s_legs->data()[location] = r;
    }

    // Reads every record of the bytes as the loader does; the entities read.
    std::vector<cObject*> readAll(const std::vector<uint8_t>& bytes) {
        ByteArray* entry = byteArray(std::string(bytes.begin(), bytes.end()));
        std::vector<cObject*> out;
        // The read position is shared state: initFromLevelData starts from it and moves it on. It
        // is reset here, and after a refused record it stays where that record begins, which tests
        // can then check.
        cObject::s_readPos = 0;
        while (cObject::s_readPos < entry->m_length) {
            // Each record gets an entity of its own, even a zone or bounds record that is not
            // listed afterwards, so the result can be longer than the object table.
            cObject* e = newObject<cObject>();
            if (!cObject::initFromLevelData(e, entry)) break;
            out.push_back(e);
        }
        return out;
    }
    // Null stands for a refused record as well as for bytes that hold more than one.
    cObject* readOne(const Rec& r) {
        std::vector<cObject*> all = readAll(r.b);
        return all.size() == 1 ? all[0] : nullptr;
    }

    // The locations pack: entry n holds entries[n].
    void installLocations(const std::vector<std::vector<uint8_t>>& entries) {
        // Everything goes into a single part. An empty vector still takes up a number, so the
        // entries after it keep their places; scene n uses entry 2n for its records and 2n + 1 for
        // its cinematics.
        databuild::PackPart part;
        for (const auto& bytes : entries) {
            databuild::PackEntry e;
            e.empty = bytes.empty();
            e.payload = bytes;
            part.push_back(e);
        }
        Resources resources;
        addPack(resources, "3", databuild::writePack({part}));
        installResources(resources);
    }

    // The pending request of a slot: 0 none, 1 load, 2 unload; and its palettes.
    static int32_t requestOf(int32_t slot) {
        // The state is a signed byte; without the cast its top bit would spread into the int. The
        // request bits count only while the pending bit is set.
        const int32_t state = uint8_t(cGame::s_spriteState->data()[slot]);
        return (state & cGame::SPRITE_PENDING) ? state & cGame::SPRITE_REQ_MASK : 0;
    }
    static int32_t palettesOf(int32_t slot) {
        // The palettes form a bit mask in the upper part of the byte: result 1 means palette 0 and
        // result 4 means palette 2.
        return uint8_t(cGame::s_spritePalettes->data()[slot]) >> cGame::SPRITE_PALETTES;
    }
    // Overwrites the whole byte, so the slot counts as loaded with no request pending.
    static void markLoaded(int32_t slot) { cGame::s_spriteState->data()[slot] = int8_t(cGame::SPRITE_LOADED); }

    static std::vector<int32_t> listIds() {
        std::vector<int32_t> ids;
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) ids.push_back(e->id);
        return ids;
    }
    // Returns the whole stored row, whether or not the zone count includes it.
    static std::vector<int32_t> zoneRow(ObjectArray* table, int32_t row) {
        ShortArray* r = static_cast<ShortArray*>(table->data()[row]);
        return std::vector<int32_t>(r->data(), r->data() + r->m_length);
    }
};

TEST_F(LocationLoadTest, EachKindReadsItsFieldsAndLength) {
    setWord(GS::SCENE, 15);  // no scenery slots, no place filter
    struct Case {
        const char* name;
        Rec record;
        // The full length with the header. It is compared with the record's own bytes, with the
        // length table and with the distance the reader moved.
        size_t length;
        // Zones, scene bounds and the ignored kind are read to their end but take no place in the
        // object table.
        bool listed;
        int32_t flags, anim, sprite;
        std::function<void(cObject*)> more;
    } cases[] = {
        {"camera", Rec(0, 5, 10, 20).s16(640).s16(480), 11, true, 0, -1, 0,
         [](cObject* e) {
             // Positions are kept in 8.8, so 10 px becomes 2560, while the view size stays in
             // pixels.
             EXPECT_EQ(cGame::s_camera, e);
             EXPECT_EQ(cObject::s_viewWidth, 640);
             EXPECT_EQ(cObject::s_viewHeight, 480);
             EXPECT_EQ(e->posX(cObject::POS_START), 10 * 256);
             EXPECT_EQ(e->posY(cObject::POS_TARGET), 20 * 256);
         }},
        {"strip", Rec(1, 6, -4, 300).u8(40).u8(2).u8(3).u8(4).s16(10).s16(30).s16(-7).u8(0).u8(255), 19, true,
         Flag::TRAVEL, 2, 40,
         [](cObject* e) {
             // Distinct values in neighbouring bytes show up a swapped field. The negative speed
             // and x check that the 16-bit values keep their sign.
             EXPECT_EQ(e->variants, 3);
             EXPECT_EQ(e->type, 4);
             EXPECT_EQ(e->gapMin, 10);
             EXPECT_EQ(e->gapMax, 30);
             EXPECT_EQ(e->speed, -7);
             EXPECT_EQ(e->posX(cObject::POS_CURRENT), -4 * 256);
             EXPECT_EQ(cObject::entityOfType(4), e);
         }},
        {"party, anim 255 is none", Rec(2).u8(40).u8(255).u8(14).u8(0), 11, true, Flag::TRAVEL, -1, 40, nullptr},
        {"layer hidden", Rec(3).u8(40).u8(1).u8(5).s16(3).u8(0).u8(255).u8(255), 15, true,
         Flag::TRAVEL | Flag::HIDDEN, 1, 40, nullptr},
        {"layer, flag byte 36 shows it", Rec(3).u8(40).u8(1).u8(5).s16(3).u8(36).u8(255).u8(255), 15, true,
         Flag::TRAVEL, 1, 40, nullptr},
        {"blocking triangle", Rec(4).tri({1, 2, 3, 4, 5, 6}), 19, false, 0, -1, 0,
         [](cObject*) {
             EXPECT_EQ(cObject::s_blockZoneCount, 1);
             EXPECT_EQ(zoneRow(cObject::s_blockZones, 0), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
         }},
        {"interactive", Rec(5).u8(40).u8(0).u8(21).u8(0).u8(255), 12, true, 0, 0, 40, nullptr},
        {"watcher", Rec(6).u8(40).u8(0).u8(20).u8(14), 11, true, Flag::WATCH_WALKER, 0, 40, nullptr},
        {"trigger triangle", Rec(7).u8(21).tri({-1, 2, 3, 4, 5, 600}), 20, false, 0, -1, 0,
         [](cObject*) {
             // The type byte comes before the corners in the record but is stored after them, as
             // the seventh value of the row.
             EXPECT_EQ(cObject::s_triggerZoneCount, 1);
             EXPECT_EQ(zoneRow(cObject::s_triggerZones, 0), (std::vector<int32_t>{-1, 2, 3, 4, 5, 600, 21}));
         }},
        {"scene bounds", Rec(8, 1, 16, 8).s16(2000).s16(480), 11, false, 0, -1, 0,
         [](cObject*) {
             // The origin is scaled by 256 but the size is not. The view width must still be 0,
             // because only the camera sets it.
             EXPECT_EQ(cObject::s_sceneX, 16 * 256);
             EXPECT_EQ(cObject::s_sceneY, 8 * 256);
             EXPECT_EQ(cObject::s_sceneWidth, 2000);
             EXPECT_EQ(cObject::s_sceneHeight, 480);
             EXPECT_EQ(cObject::s_viewWidth, 0);
         }},
        {"passive, flag byte 4 is exactly hidden", Rec(9).u8(40).u8(0).u8(22).u8(4), 11, true, Flag::HIDDEN, 0, 40,
         nullptr},
        {"passive, flag byte 0 changes nothing", Rec(9).u8(40).u8(0).u8(22).u8(0), 11, true, 0, 0, 40, nullptr},
        {"passive, flag byte 65 changes nothing", Rec(9).u8(40).u8(0).u8(22).u8(65), 11, true, 0, 0, 40, nullptr},
        {"ignored", Rec(10).u8(9).s16(9).s16(9), 12, false, 0, -1, 0, nullptr},
        {"counter strip", Rec(11).u8(40).u8(0).u8(2).u8(4).s16(0).s16(0).s16(1).u8(0), 18, true,
         Flag::COUNTER_SCROLL, 0, 40, nullptr},
        {"tile walker", Rec(12).u8(40).u8(0).u8(23).u8(1), 11, true, Flag::MIRRORED, 0, 40, nullptr},
        {"plain", Rec(13, 7), 7, true, 0, -1, 0, [](cObject* e) { EXPECT_EQ(cObject::entityOfType(0), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        // Wiping the statics brings the zone counts, the view size and the entities by type back
        // to empty. The bounds case depends on it, as the camera case has already set a view width
        // of 640.
        cObject_statics = {};
        cObjectEngine_statics = {};
        EXPECT_EQ(entityrecord::recordLength(c.record.b[0]), c.length);
        // Guards the test table itself: a record written with a wrong number of bytes would make
        // the checks below meaningless.
        ASSERT_EQ(c.record.b.size(), c.length);
        cObject* e = readOne(c.record);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(size_t(cObject::s_readPos), c.length);
        EXPECT_EQ(cGame::s_objectCount, c.listed ? 1 : 0);
        EXPECT_EQ(e->flags, c.flags);
        EXPECT_EQ(e->anim, c.anim);
        EXPECT_EQ(e->spriteSlot, c.sprite);
        EXPECT_EQ(e->labelSlot, -1);
        EXPECT_EQ(e->state, cObject::State::NEW);
        if (c.more) c.more(e);
    }
}

TEST_F(LocationLoadTest, SpriteSlotsAndPalettesFollowSceneryCharacterAndLooks) {
    struct Case {
        const char* name;
        int32_t scene, scenery, slot, type;
        // The palettes are a bit mask, so 2 means palette 1. The tint changes only for ground
        // records, where it equals the slot that was chosen.
        int32_t expectedSlot, palettes, tint;
    } cases[] = {
        {"ground, scenery 2 on the travel view", 0, 2, 111, 30, 21, 1, 21},
        {"ground, scenery 1", 3, 1, 111, 30, 112, 1, 112},
        {"ground, scenery 0", 20, 0, 111, 30, 111, 1, 111},
        {"ground in scene 15 stays", 15, 2, 111, 30, 111, 1, 111},
        {"slot 8, scenery 1", 0, 1, 8, 30, 63, 1, 111},
        {"slot 8, scenery 2", 22, 2, 8, 30, 56, 1, 111},
        {"slot 68, scenery 2 palette 1", 0, 2, 68, 30, 6, 1, 111},
        {"slot 73, scenery 1", 0, 1, 73, 30, 59, 1, 111},
        {"slot 65, scenery 1 palette 2", 0, 1, 65, 30, 65, 2, 111},
        {"slot 65, scenery 2", 0, 2, 65, 30, 67, 1, 111},
        {"slot 65, scenery 3 unchanged", 0, 3, 65, 30, 65, 1, 111},
        {"type-19 bank by its choice", 15, 0, 10, 19, 10, 1 << 2, 111},
        {"character bank by the character", 15, 0, 1, 13, 1, 1 << 3, 111},
        {"companion, look 0", 15, 0, 3, 15, 3, 1, 111},
        {"companion, look 1", 15, 0, 3, 16, 4, 1, 111},
        {"companion, look 2", 15, 0, 3, 17, 27, 1, 111},
        {"not a companion", 15, 0, 3, 14, 3, 1, 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cGame::initSpriteTable();
        // Starting from the plain ground slot, 111, makes it visible which records leave the tint
        // alone.
        cObject::s_sceneTint = cObject::SCENERY_SLOT;
        setWord(GS::SCENE, c.scene);
        setWord(GS::SCENERY, c.scenery);
        // Both choices appear as a palette bit of the bank: choice 2 gives 1 << 2 for type 19, and
        // character 3 gives 1 << 3 for the character bank.
        setWord(GS::TYPE19_CHOICE, 2);
        setWord(GS::CHARACTER, 3);
        // Types 15, 16 and 17 each read their own look word. Looks 0, 1 and 2 turn slot 3 into 3,
        // 4 and 27; type 14 is outside that range and keeps 3.
        setWord(GS::COMPANION_LOOK, 0);
        setWord(GS::COMPANION_LOOK + 1, 1);
        setWord(GS::COMPANION_LOOK + 2, 2);
        cObject* e = readOne(Rec(Kind::PASSIVE).u8(c.slot).u8(0).u8(c.type).u8(0));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->spriteSlot, c.expectedSlot);
        EXPECT_EQ(requestOf(c.expectedSlot), cGame::SPRITE_REQ_LOAD);
        EXPECT_EQ(palettesOf(c.expectedSlot), c.palettes);
        EXPECT_EQ(cObject::s_sceneTint, c.tint);
    }
}

TEST_F(LocationLoadTest, FilteredEntitiesStartInactiveAndUnloadTheirBank) {
    // Location 2's leg row names places 3 and 9.
    std::vector<int32_t> askedScripts;
    bool allow = true;
    // The game's hook is a plain function pointer and cannot capture anything, so it forwards to
    // this static function object, which can reach the locals of the test.
    static std::function<bool(int32_t, int32_t)> hook;
    hook = [&](int32_t location, int32_t script) {
        EXPECT_EQ(location, 2);
        askedScripts.push_back(script);
        return allow;
    };
    cObject::s_legAllowsEventHook = [](int32_t l, int32_t s) { return hook(l, s); };
    struct Case {
        const char* name;
        // 255 switches a filter off. Place 7 is not in the leg row, which names 3 and 9, and the
        // place filter works only on the travel view, so scene 5 lets place 7 pass.
        int32_t scene, place, event;
        bool allowEvent, filtered;
    } cases[] = {
        {"place not on the leg", 0, 7, 255, true, true},
        {"place 3 on the leg", 0, 3, 255, true, false},
        {"place 9 on the leg", 0, 9, 255, true, false},
        {"no place filter", 0, 255, 255, true, false},
        {"place filter outside the travel view", 5, 7, 255, true, false},
        {"event not allowed", 5, 255, 4, false, true},
        {"event allowed", 5, 255, 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cGame::initSpriteTable();
        // The bank begins as loaded, so a filtered record has something to unload.
        markLoaded(40);
        askedScripts.clear();
        allow = c.allowEvent;
        setWord(GS::SCENE, c.scene);
        cObject* e = readOne(Rec(Kind::LAYER).u8(40).u8(0).u8(5).s16(0).u8(0).u8(c.place).u8(c.event));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->state, c.filtered ? cObject::State::INACTIVE : cObject::State::NEW);
        EXPECT_EQ(requestOf(40), c.filtered ? cGame::SPRITE_REQ_UNLOAD : cGame::SPRITE_REQ_LOAD);
        // An unload names all four palettes (15), while a load names just palette 0 (1).
        EXPECT_EQ(palettesOf(40), c.filtered ? 15 : 1);
        EXPECT_EQ(cGame::s_objectCount, 1);  // listed all the same
        // Event e asks about script 262 + e, so event 4 asks about 266. With 255 the hook must not
        // be called at all.
        EXPECT_EQ(askedScripts, c.event == 255 ? std::vector<int32_t>{} : std::vector<int32_t>{262 + c.event});
    }
    // The function holds references to locals of this test and is static, so it has to be emptied
    // before they go out of scope.
    hook = nullptr;
}

TEST_F(LocationLoadTest, AFilteredRecordKeepsASlotAnotherRecordOfTheSceneLoads) {
    // Place 3 is on the leg and place 7 is not. The first two records share slot 40, and the third
    // has slot 41 to itself.
    const Rec kept = Rec(Kind::LAYER, 1).u8(40).u8(0).u8(5).s16(0).u8(0).u8(3).u8(255);
    const Rec filtered = Rec(Kind::LAYER, 2).u8(40).u8(0).u8(6).s16(0).u8(0).u8(7).u8(255);
    const Rec filteredAlone = Rec(Kind::LAYER, 3).u8(41).u8(0).u8(7).s16(0).u8(0).u8(7).u8(255);
    // Both orders are tried because a plain rule that the last request wins would unload slot 40
    // in the first order, although the kept record still needs it.
    for (const auto& records : {std::vector<Rec>{kept, filtered, filteredAlone}, std::vector<Rec>{filtered, filteredAlone, kept}}) {
        cObject::clearObjects();
        cGame::initSpriteTable();
        markLoaded(40);
        markLoaded(41);
        installLocations({join(records)});
        // Loaded as a whole scene instead of record by record, since the answer for a slot depends
        // on all records that use it.
        cObject::loadLocation(0);
        EXPECT_EQ(cGame::s_objectCount, 3);
        EXPECT_EQ(requestOf(40), cGame::SPRITE_REQ_LOAD);
        EXPECT_EQ(requestOf(41), cGame::SPRITE_REQ_UNLOAD);
    }
}

TEST_F(LocationLoadTest, TriggerRowsOfType29OrType27InScene9DoNotCount) {
    // The first coordinate serves as a mark that tells which record a row came from.
    auto trigger = [](int type, int x) { return Rec(Kind::TRIGGER_ZONE).u8(type).tri({x, 0, 10, 0, 0, 10}); };
    setWord(GS::SCENE, 9);
    // A row that does not count is written and then overwritten by the next one. Type 29 goes to
    // row 0 and 21 replaces it; 27, which scene 9 leaves out, goes to row 1 and 22 replaces it.
    readAll(join({trigger(29, 1), trigger(21, 2), trigger(27, 3), trigger(22, 4)}));
    EXPECT_EQ(cObject::s_triggerZoneCount, 2);
    EXPECT_EQ(zoneRow(cObject::s_triggerZones, 0)[0], 2);
    EXPECT_EQ(zoneRow(cObject::s_triggerZones, 1), (std::vector<int32_t>{4, 0, 10, 0, 0, 10, 22}));

    cObject_statics = {};
    setWord(GS::SCENE, 3);
    // Outside scene 9 type 27 counts and takes row 0. Type 29 is still left uncounted, in the row
    // just past the count.
    readAll(join({trigger(27, 3), trigger(29, 1)}));
    EXPECT_EQ(cObject::s_triggerZoneCount, 1);
    EXPECT_EQ(zoneRow(cObject::s_triggerZones, 1)[6], 29);  // written, not counted

    // Full tables refuse further rows; the records after them are still read.
    cObject_statics = {};
    std::vector<Rec> many;
    // Row 19 is the last trigger row, so the final two of these 22 are refused. The plain record
    // at the very end shows that refusing a row does not end the reading.
    for (int i = 0; i < 22; ++i) many.push_back(trigger(21, i));
    for (int i = 0; i < 31; ++i) many.push_back(Rec(Kind::BLOCK_ZONE).tri({i, 0, 10, 0, 0, 10}));
    many.push_back(Rec(Kind::PLAIN, 77));
    const std::string log = logOf([&] { readAll(join(many)); });
    EXPECT_EQ(cObject::s_triggerZoneCount, cObject::TRIGGER_ZONES);
    EXPECT_EQ(cObject::s_blockZoneCount, cObject::BLOCK_ZONES);
    EXPECT_EQ(zoneRow(cObject::s_triggerZones, 19)[0], 19);
    EXPECT_NE(log.find("trigger triangle 1 refused (table full)"), std::string::npos);
    EXPECT_NE(log.find("blocking triangle 1 refused (table full)"), std::string::npos);
    EXPECT_EQ(listIds(), std::vector<int32_t>{77});
}

TEST_F(LocationLoadTest, KeptWalkerPositionIsRestoredOnceAndTheCameraCentredAndClamped) {
    const std::vector<uint8_t> scene = join({
        Rec(Kind::CAMERA, 1).s16(640).s16(480),
        Rec(Kind::SCENE_BOUNDS, 2, 0, 0).s16(2000).s16(480),
        Rec(Kind::WALKER, 3, 1000, 380).u8(1).u8(0).u8(13).u8(0),
    });
    // Scene 4 reads entry 8, twice its number. Entry 9 would hold its cinematics and is empty.
    installLocations({{}, {}, {}, {}, {}, {}, {}, {}, scene, {}});
    // Objects are cleared before each load, but the kept positions remain, and those are what
    // carries over between the steps.
    auto load = [&] {
        cObject::clearObjects();
        cObject::loadLocation(4);
        cObject* walker = cObject::entityOfType(13);
        EXPECT_NE(walker, nullptr);
        return walker;
    };
    // The camera is centred by taking half the view, 320, from the walker's x, then held within 0
    // and 2000 - 640 = 1360. Walker 900 gives 580; 100 would give -220 and becomes 0; 1900 would
    // give 1580 and becomes 1360.
    struct Step {
        const char* name;
        int32_t keptX, keptY;  // px, 0 none
        int32_t walkerX, cameraX;
    } steps[] = {
        {"first load makes the tables", 900, 380, 1000, 680},
        {"nothing kept: the record position", 0, 0, 1000, 680},
        {"kept position", 900, 300, 900, 580},
        {"kept position is used once", 0, 0, 1000, 680},
        {"near the left edge", 100, 300, 100, 0},
        {"near the right edge", 1900, 300, 1900, 1360},
        {"kept x without y", 500, 0, 1000, 680},
    };
    bool first = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The tables do not exist before the first load, so the first step's kept position is not
        // written and the walker stands at the record's 1000.
        if (!first) {
            cObject::s_walkerX->data()[4] = s.keptX * 256;
            cObject::s_walkerY->data()[4] = s.keptY * 256;
        }
        cObject* walker = load();
        ASSERT_NE(walker, nullptr);
        ASSERT_NE(cObject::s_walkerX, nullptr);
        // All three position rows must agree; a row left at the record's place would give the
        // walker somewhere to go as soon as the scene starts.
        for (int32_t row = 0; row <= 2; ++row) EXPECT_EQ(walker->posX(row), s.walkerX * 256);
        // Zero means nothing is kept, and both coordinates are needed: a kept x of 500 with y 0 is
        // passed over, and the walker stays at 1000, 380.
        EXPECT_EQ(walker->posY(cObject::POS_CURRENT), (first || s.keptY == 0 || s.keptX == 0 ? 380 : s.keptY) * 256);
        EXPECT_EQ(walker->speed, 0);
        cObject* camera = cObject::camera();
        EXPECT_EQ(camera->posX(cObject::POS_CURRENT), s.cameraX * 256);
        EXPECT_EQ(camera->posX(cObject::POS_TARGET), s.cameraX * 256);
        EXPECT_EQ(camera->posY(cObject::POS_CURRENT), 0);
        // Using a kept position erases it, which is why the step after it finds the walker back at
        // the record's place.
        if (!first && s.keptY != 0 && s.keptX != 0) {
            EXPECT_EQ(cObject::s_walkerX->data()[4], 0);
            EXPECT_EQ(cObject::s_walkerY->data()[4], 0);
        }
        first = false;
    }
}

TEST_F(LocationLoadTest, LoadLocationResetsTheSceneReadsItsEntriesAndHandsOnTheCinematics) {
    // Static because the hook below is a lambda without captures; they are reset by hand for the
    // same reason.
    static std::vector<uint8_t> handed;
    static int calls = 0;
    handed.clear();
    calls = 0;
    cObject::s_loadCinematicsHook = [](ByteArray* stream) {
        ++calls;
        handed = stream == nullptr ? std::vector<uint8_t>{} : bytesOf(stream);
    };
    const std::vector<uint8_t> scene1 = join({Rec(Kind::CAMERA, 1).s16(320).s16(240), Rec(Kind::PLAIN, 2),
                                              Rec(Kind::PASSIVE, 3).u8(111).u8(0).u8(8).u8(0)});
    // Entries come in pairs, records first and cinematics second: 0 and 1 belong to scene 0, 2 and
    // 3 to scene 1, while 4 is the empty records entry of scene 2.
    installLocations({join({Rec(Kind::BLOCK_ZONE).tri({0, 0, 1, 0, 0, 1}), Rec(Kind::SCENE_BOUNDS).s16(9).s16(9)}),
                      {},
                      scene1,
                      {7, 8, 9},
                      {}});
    setWord(GS::SCENERY, 0);
    EXPECT_TRUE(cObject::loadLocation(0));
    EXPECT_EQ(cObject::s_blockZoneCount, 1);
    EXPECT_EQ(cObject::s_sceneWidth, 9);
    // The hook is called even when the scene has no cinematics, so the receiver also learns that
    // there are none.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(handed.empty());

    cObject::clearObjects();
    // A value left over from an earlier scene; loading has to put it back to -1.
    cObject::s_triggerEntity = 4;
    EXPECT_TRUE(cObject::loadLocation(1));
    EXPECT_EQ(cGame::gameStateWord(GS::SCENE), 1);
    EXPECT_EQ(cGame::gameStateWord(GS::SCENERY), 2);  // value 3 of location 2's row
    // The scenery has to be set before the records are read: the ground record's slot 111 becomes
    // 21 only for scenery 2, as the tint shows.
    EXPECT_EQ(cObject::s_sceneTint, 21);
    EXPECT_EQ(cObject::s_triggerEntity, -1);
    // Scene 0 had one triangle and a width of 9. Scene 1 brings neither, so these zeros prove that
    // the loader resets them.
    EXPECT_EQ(cObject::s_blockZoneCount, 0);
    EXPECT_EQ(cObject::s_sceneWidth, 0);
    EXPECT_EQ(cObject::s_viewWidth, 320);
    EXPECT_EQ(listIds(), (std::vector<int32_t>{1, 2, 3}));
    // The depth follows the order of the records: the third object has z 2.
    EXPECT_EQ(cObject::objectAt(2)->z, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(handed, (std::vector<uint8_t>{7, 8, 9}));

    // Scenes that keep their scenery, and scenes outside the tables.
    setWord(GS::SCENERY, 1);
    cObject::clearObjects();
    // Scenes without data answer so: no entry, an empty entry, no such scene.
    EXPECT_FALSE(cObject::loadLocation(18));  // no entry: logged, no entities
    // Scene 18 leaves the scenery word alone, so the 1 stays, although the leg row of location 2
    // says 2.
    EXPECT_EQ(cGame::gameStateWord(GS::SCENERY), 1);
    EXPECT_EQ(cGame::s_objectCount, 0);
    EXPECT_FALSE(cObject::loadLocation(2));
    EXPECT_EQ(cGame::s_objectCount, 0);
    EXPECT_FALSE(cObject::loadLocation(18));
    const std::string log = logOf([] { EXPECT_FALSE(cObject::loadLocation(23)); });
    EXPECT_NE(log.find("cGame.loadLocation: scene 23 is not 0 to 22; nothing loaded"), std::string::npos);
    // A scene number outside the range is refused before the scene word is written, so the word
    // still names the last accepted one.
    EXPECT_EQ(cGame::gameStateWord(GS::SCENE), 18);

    // Once the journey is registered, a call through cGame reaches the same loader and the three
    // objects of scene 1 appear.
    registerJourney();
    cObject::clearObjects();
    cGame::loadLocation(1);
    EXPECT_EQ(cGame::s_objectCount, 3);
}

TEST_F(LocationLoadTest, ReadingStopsAtARecordCutShortOrAnUnknownKind) {
    const Rec plain = Rec(Kind::PLAIN, 5);
    const Rec party = Rec(Kind::PARTY, 6).u8(40).u8(0).u8(14).u8(0);
    std::vector<uint8_t> cut = join({plain, party});
    // 7 bytes of the plain record and 11 of the party record, less one, leave 17. The second
    // record starts at byte 7, where reading has to stop.
    cut.pop_back();
    // The length of an unknown kind is not known, so the plain record behind it cannot be found
    // and must not be listed.
    std::vector<uint8_t> badKind = join({plain, Rec(14, 9), plain});
    std::vector<uint8_t> oneByte = join({plain});
    // A single byte that names a valid kind but has no room for even the header behind it.
    oneByte.push_back(2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> ids;
        // The read position stays at the start of the refused record instead of moving past it.
        int32_t stopsAt;
        const char* logged;
    } cases[] = {
        {"record cut short", cut, {5}, 7, "the entry (17 bytes) ends inside the record at byte 7"},
        {"kind 14", badKind, {5}, 7, "kind 14 at byte 7 is not 0 to 13; the rest of the entry is skipped"},
        {"one byte left", oneByte, {5}, 7, "the entry (8 bytes) ends inside the record at byte 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        const std::string log = logOf([&] { readAll(c.bytes); });
        // The refused record must not leave a half-read entity in the list, so the first record's
        // id 5 stands alone.
        EXPECT_EQ(listIds(), c.ids);
        EXPECT_EQ(cObject::s_readPos, c.stopsAt);
        EXPECT_NE(log.find(std::string("cObject.initFromLevelData: ") + c.logged), std::string::npos) << log;
    }
}

TEST_F(LocationLoadTest, DamagedEntriesNeverReadOutsideOrOverfillTheTables) {
    // Every kind once, a walker with a camera, and both zone kinds.
    std::vector<uint8_t> base = join({
        Rec(0).s16(640).s16(480), Rec(8).s16(2000).s16(480),
        Rec(1).u8(40).u8(2).u8(3).u8(4).s16(10).s16(30).s16(7).u8(0).u8(255),
        Rec(2).u8(3).u8(255).u8(15).u8(4), Rec(3).u8(111).u8(1).u8(5).s16(3).u8(36).u8(7).u8(255),
        Rec(4).tri({1, 2, 3, 4, 5, 6}), Rec(5).u8(68).u8(0).u8(21).u8(0).u8(255),
        Rec(6, 3, 300, 380).u8(1).u8(0).u8(13).u8(0), Rec(7).u8(29).tri({-1, 2, 3, 4, 5, 600}),
        Rec(9).u8(10).u8(0).u8(22).u8(4), Rec(10).u8(9).s16(9).s16(9),
        Rec(11).u8(65).u8(0).u8(2).u8(4).s16(0).s16(0).s16(1).u8(60), Rec(12).u8(1).u8(0).u8(23).u8(1), Rec(13),
    });
    // The fixed seed makes each run use the same damage, so a failing round can be repeated.
    std::mt19937 random(4321);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = base;
        const int flips = 1 + int(random() % 6);
        // Any byte may be hit, including kinds, slots and coordinates, so records can change kind
        // and shift where all later ones begin.
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = uint8_t(random());
        // About one round in three is also cut at a random place, possibly down to nothing at all.
        if (random() % 3 == 0) bytes.resize(random() % bytes.size());
        // Repeated, so that full tables are reached too.
        std::vector<uint8_t> entry;
        // Up to 40 copies bring up to 40 blocking triangles, more than the 31 that already
        // overfill that table in the test above.
        for (int k = 0, n = 1 + int(random() % 40); k < n; ++k) entry.insert(entry.end(), bytes.begin(), bytes.end());
        cObject::clearObjects();
        // Only the position and the counts start over; other statics keep what earlier damaged
        // rounds left in them, which the reader has to bear as well.
        cObject_statics.s_readPos = 0;
        cObject_statics.s_blockZoneCount = cObject_statics.s_triggerZoneCount = 0;
        // Scenes 0 to 22 are the valid range. The scene changes the filters, the scenery slots and
        // the counting of triggers, so the damage meets those branches too.
        setWord(GS::SCENE, int32_t(random() % 23));
        // The log is captured and dropped, as refused records would otherwise fill the test
        // output.
        logOf([&] { readAll(entry); });
        // ASSERT ends the test at the first bad round, and the message names it.
        ASSERT_LE(size_t(cObject::s_readPos), entry.size()) << "round " << round;
        ASSERT_LE(cGame::s_objectCount, cObject::OBJECT_SLOTS);
        ASSERT_LE(cObject::s_blockZoneCount, cObject::BLOCK_ZONES);
        ASSERT_LE(cObject::s_triggerZoneCount, cObject::TRIGGER_ZONES);
        // An exception left pending would count as a failure even with all counts in range:
        // damaged data has to be refused, not answered with an exception.
        ASSERT_EQ(getPendingException(), nullptr);
    }
}

}  // namespace
