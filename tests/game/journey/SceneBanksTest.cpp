// The travel view's banks in the demo data: scene 0 loads in each scenery
// with every bank its records name, every animation its records and the
// party's animation rules ask for draws something, and the palettes the sky
// colour table and the party's looks select exist in their banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "tests/engine/EngineFixture.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/PackWriter.h"

namespace {

using GS = cGame::GameState;

constexpr int32_t kLocation = 1;
constexpr int32_t kWaymarkerPlace = 3;  // the place scene 0's waymarker is shown at
constexpr int32_t kLooks = 4;           // character and cart looks a palette mask can name

class SceneBanksTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        classInitialiser(ClassId::TNLibPlayer)();
        Sky_statics = {};
        freshSceneTables();
        cGame::s_screenWidth = 640;
        cGame::s_frameTime = 66;
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
        setPoolEntry(cGame::PACK_SPRITES, "0");
        setPoolEntry(cGame::PACK_MODULE_MAPS, "1");
        setPoolEntry(cGame::PACK_LOCATIONS, "3");
        setPoolEntry(cGame::PACK_GAMEDATA, "5");
        Resources resources;
        const databuild::PackSourceContext demo{data_files::kProjectData};
        for (const auto& [name, source] : {std::pair{"0", "packs/sprites.pack"}, {"1", "packs/modulemaps.pack"},
                                           {"3", "packs/locations.pack"}, {"5", "packs/gamedata.pack"}}) {
            addPack(resources, name, databuild::writePack(databuild::readPackSource(source, demo)));
        }
        installResources(resources);
        cGame::s_legs = newObjectArray(kLocation + 1);
        setWord(GS::CURRENT_LOCATION, kLocation);
    }
    void TearDown() override {
        cGame::s_legs = nullptr;
        cGame::s_objectMessageHook = nullptr;
        cGame::s_clearObjectsHook = nullptr;
        EngineFixture::TearDown();
    }

    static void setWord(int32_t i, int32_t v) { cGame::s_gameState->data()[i] = v; }

    // Scene 0 on a leg of the scenery that shows the waymarker, its sprites
    // loaded; the log of the load.
    std::string loadTravelView(int32_t scenery) {
        ShortArray* leg = newShortArray(6);
        leg->data()[3] = int16_t(scenery);
        leg->data()[4] = int16_t(kWaymarkerPlace);
        cGame::s_legs->data()[kLocation] = leg;
        return logOf([] {
            cObject::clearObjects();
            cObject::loadLocation(0);
            cGame::processSpriteRequests();
        });
    }

    // What is wrong with animation a of the slot's bank; empty when each of
    // its frames draws something.
    static std::string animFault(int32_t slot, int32_t a) {
        const std::string where = "slot " + std::to_string(slot) + " animation " + std::to_string(a);
        ASprite* s = cGame::spriteAt(slot);
        if (s == nullptr) return where + ": no bank";
        if (a < 0 || s->getAFrames(a) < 1) return where + ": no frames";
        for (int32_t k = 0; k < s->getAFrames(a); ++k) {
            const int32_t f = s->getAnimFrame(a, k);
            if (s->getFrameWidth(f) < 1 || s->getFrameHeight(f) < 1) return where + ": frame " + std::to_string(f) + " is empty";
        }
        return "";
    }

    // What is wrong with a glow played once: each frame but the last draws
    // something, and the last draws nothing, so that the glow goes out.
    static std::string glowFault(int32_t slot, int32_t a) {
        const std::string where = "slot " + std::to_string(slot) + " glow " + std::to_string(a);
        ASprite* s = cGame::spriteAt(slot);
        if (s == nullptr) return where + ": no bank";
        const int32_t n = s->getAFrames(a);
        if (a < 0 || n < 2) return where + ": fewer than two frames";
        for (int32_t k = 0; k < n; ++k) {
            const int32_t f = s->getAnimFrame(a, k);
            const bool draws = s->getFrameModuleCount(f) > 0;
            if (draws == (k == n - 1)) return where + ": frame " + std::to_string(k) + (draws ? " draws" : " is empty");
        }
        return "";
    }
};

TEST_F(SceneBanksTest, TravelViewLoadsInEachSceneryWithEveryAnimationItsRecordsAndPartyRulesAskFor) {
    // The slots scene 0's records name in each scenery: hills, ground,
    // waymarker, sky bodies, then the walker, the elder, the companions in
    // their three looks and the cart.
    const int32_t sceneSlots[3][10] = {{8, 111, 68, 73, 1, 2, 3, 4, 27, 10},
                                       {63, 112, 60, 59, 1, 2, 3, 4, 27, 10},
                                       {56, 21, 6, 74, 1, 2, 3, 4, 27, 10}};
    for (int32_t scenery = 0; scenery < 3; ++scenery) {
        SCOPED_TRACE("scenery " + std::to_string(scenery));
        setWord(GS::SCENERY, scenery);
        const std::string log = loadTravelView(scenery);
        EXPECT_EQ(log.find("has no bank"), std::string::npos) << log;
        EXPECT_EQ(log.find("not the kind"), std::string::npos) << log;

        std::set<int32_t> slots;
        std::set<std::string> faults;
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
            if (e->spriteSlot == 0) continue;
            slots.insert(e->spriteSlot);
            EXPECT_NE(e->state, cObject::State::INACTIVE) << "entity " << e->id << " filtered";
            // A strip draws one of its variants in each segment.
            const int32_t variants = e->kind == cObject::Kind::STRIP ? std::max(e->variants, 1) : 1;
            for (int32_t v = 0; v < variants; ++v) faults.insert(animFault(e->spriteSlot, e->anim + v));
        }
        for (int32_t slot : sceneSlots[scenery]) EXPECT_TRUE(slots.count(slot)) << "slot " << slot;
        EXPECT_EQ(cObject::s_sceneTint, sceneSlots[scenery][1]);

        // The party's animations: every pace, in health and afflicted, by day,
        // at night and at nightfall with the lantern's glow, which goes out on
        // its last frame (the overlay stays until a later day); the cart whole
        // and damaged.
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
            if (e->kind != cObject::Kind::PARTY) continue;
            cObject::createPlayer(e);
            ASSERT_NE(e->player, nullptr) << "entity " << e->id;
            e->overlayPlayer = newObject<TNLibPlayer>(cGame::spriteAt(e->spriteSlot), 0, 0);
            for (int32_t pace = 0; pace < 4; ++pace)
                for (int32_t afflicted = 0; afflicted < 2; ++afflicted)
                    for (int32_t night = 0; night < 2; ++night)
                        for (int32_t blend : {0, 1000}) {
                            setWord(GS::PACE, pace);
                            setWord(GS::MEMBER_STATE + e->type - cObject::Type::WALKER, afflicted ? 0 : -1);
                            setWord(GS::DAMAGED, afflicted);
                            setWord(GS::NIGHT, night);
                            Sky::s_skyBlendTime = blend;
                            e->overlayPlayer->setAnim(-1, -1);
                            cObject::updatePartyAnim(e);
                            faults.insert(animFault(e->spriteSlot, e->player->anim));
                            if (e->overlayPlayer->anim != -1)
                                faults.insert(glowFault(e->spriteSlot, e->overlayPlayer->anim));
                        }
            setWord(GS::MEMBER_STATE + e->type - cObject::Type::WALKER, -1);
            setWord(GS::DAMAGED, 0);
        }
        // The marker over an afflicted member, one for each of its states.
        cGame::requestSprite(cObject::MARKER_SLOT, cGame::SPRITE_REQ_LOAD, 0, 1);
        logOf([] { cGame::processSpriteRequests(); });
        for (int32_t state : {0, 1}) faults.insert(animFault(cObject::MARKER_SLOT, state));
        faults.erase("");
        EXPECT_TRUE(faults.empty()) << [&] {
            std::string all;
            for (const std::string& f : faults) all += f + "\n";
            return all;
        }();
    }
}

// The other scenes the demo journey enters: the camp by the tarn (17, the
// lake road's start) and the journey's end (21). Each loads every bank its
// records name, each record's animation draws something, and the party
// stands there: the walker, the elder, three companions and the cart.
TEST_F(SceneBanksTest, TheCampAndTheEndSceneLoadWithEveryAnimationTheirRecordsName) {
    const struct {
        int32_t scene;
        std::set<int32_t> slots;
    } scenes[] = {{17, {8, 31, 1, 2, 3, 4, 27, 10}}, {21, {56, 21, 6, 1, 2, 3, 4, 27, 10}}};
    for (const auto& c : scenes) {
        SCOPED_TRACE("scene " + std::to_string(c.scene));
        bool loaded = false;
        const std::string log = logOf([&] {
            cObject::clearObjects();
            loaded = cObject::loadLocation(c.scene);
            cGame::processSpriteRequests();
        });
        EXPECT_TRUE(loaded);
        EXPECT_EQ(log.find("has no bank"), std::string::npos) << log;
        std::set<int32_t> slots, party;
        std::set<std::string> faults;
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
            if (e->spriteSlot == 0) continue;
            slots.insert(e->spriteSlot);
            if (e->kind == cObject::Kind::PARTY) party.insert(e->type);
            faults.insert(animFault(e->spriteSlot, e->anim));
        }
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(party, (std::set<int32_t>{13, 14, 15, 16, 17, cObject::Type::WAGON}));
        faults.erase("");
        EXPECT_TRUE(faults.empty()) << *faults.begin();
    }
}

TEST_F(SceneBanksTest, SkyRowsAndLooksNamePalettesTheirBanksHold) {
    setWord(GS::SCENERY, 0);
    loadTravelView(0);
    for (int32_t slot : {112, 21, 20}) cGame::requestSprite(slot, cGame::SPRITE_REQ_LOAD, 0, 1);
    logOf([] { cGame::processSpriteRequests(); });

    cGame::openPack(getStringConstant(cGame::PACK_GAMEDATA));
    Array* table = cGame::readPackArray(28);
    cGame::closePack();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_classId, ClassId::ObjectArray);
    ObjectArray* rows = static_cast<ObjectArray*>(table);
    ASSERT_EQ(rows->m_length, 12);

    ASprite* sky = cGame::spriteAt(Sky::SKY_SLOT);
    const bool skyBank = sky != nullptr && sky->getFrameCount() > 0;
    for (int32_t r = 0; r < rows->m_length; ++r) {
        SCOPED_TRACE("sky row " + std::to_string(r));
        ASSERT_NE(rows->data()[r], nullptr);
        ASSERT_EQ(rows->data()[r]->m_classId, ClassId::IntArray);
        IntArray* row = static_cast<IntArray*>(rows->data()[r]);
        ASSERT_EQ(row->m_length, 5);
        const int32_t ground = row->data()[4];
        // The ground of each scenery; the fells' steady row adds 6.
        for (const auto& [slot, palette] : {std::pair{111, ground}, {112, ground}, {112, ground + 6}, {21, ground}}) {
            ASSERT_NE(cGame::spriteAt(slot), nullptr) << "slot " << slot;
            EXPECT_GE(palette, 0);
            EXPECT_LT(palette, cGame::spriteAt(slot)->paletteCount) << "slot " << slot;
        }
        // Slot 20 has no bank: its palette stays 0.
        if (skyBank) EXPECT_LT(row->data()[1], sky->paletteCount);
        else EXPECT_EQ(row->data()[1], 0);
    }
    // The character's and the cart's looks are palettes their loads can ask for.
    for (int32_t slot : {1, 10}) {
        ASSERT_NE(cGame::spriteAt(slot), nullptr);
        EXPECT_GE(cGame::spriteAt(slot)->paletteCount, kLooks) << "slot " << slot;
    }
}

}  // namespace
