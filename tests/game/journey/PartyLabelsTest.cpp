// The party's name tags in the demo data: in every scene that holds the
// party, whatever each member's state (well or afflicted, which raises the
// tag; the camp by the tarn only sees a new journey's party, all well),
// pace and time of day, and whichever frame each figure shows, no two tags
// overlap. The tags are laid out by the entities' own update with the
// demo's fonts and its tallest name, and raised as the game screen draws
// them; a tag's box takes in its edge tiles and the tail below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/GameScreen.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "runtime/String.h"
#include "tests/engine/EngineFixture.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/PackWriter.h"

namespace {

using GS = cGame::GameState;

// Every scene whose records hold the party, and whether a member can be
// afflicted there.
constexpr struct {
    int32_t scene;
    bool afflictions;
} kScenes[] = {{0, true}, {17, false}, {21, true}};
constexpr int32_t kNameLists[] = {21, 22, 23};
constexpr int32_t kEdgeFrame = 226;  // a top edge tile: it reaches outside the box's line
constexpr int32_t kTailFrame = 225;
constexpr int32_t kMembers = 5;

struct Box {
    int32_t left, top, right, bottom;
    bool meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

class PartyLabelsTest : public EngineFixture {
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
        setPoolEntry(cGame::PACK_FONTS, "2");
        setPoolEntry(cGame::PACK_LOCATIONS, "3");
        setPoolEntry(cGame::PACK_TEXTS, "4");
        setPoolEntry(cGame::PACK_GAMEDATA, "5");
        Resources resources;
        const databuild::PackSourceContext demo{data_files::kProjectData};
        for (const auto& [name, source] :
             {std::pair{"0", "packs/sprites.pack"}, {"1", "packs/modulemaps.pack"}, {"2", "packs/fonts.pack"},
              {"3", "packs/locations.pack"}, {"4", "packs/texts.pack"}, {"5", "packs/gamedata.pack"}}) {
            addPack(resources, name, databuild::writePack(databuild::readPackSource(source, demo)));
        }
        installResources(resources);
        cGame::loadFonts();
        String* texts = getStringConstant(cGame::PACK_TEXTS);
        cGame::loadTextPack(texts, 1);
        cGame::reloadTextPack(texts, 2);
        cGame::s_legs = newObjectArray(2);
        cGame::s_legs->data()[1] = newShortArray(6);
        setWord(GS::CURRENT_LOCATION, 1);
    }
    void TearDown() override {
        cGame::s_legs = nullptr;
        EngineFixture::TearDown();
    }

    static void setWord(int32_t i, int32_t v) { cGame::s_gameState->data()[i] = v; }

    // The demo's name that lays out tallest in a tag, and how tall.
    static String* tallestName() {
        cGame::openPack(getStringConstant(cGame::PACK_GAMEDATA));
        std::vector<int32_t> ids;
        for (int32_t entry : kNameLists) {
            Array* list = cGame::readPackArray(entry);
            if (list == nullptr || list->m_classId != ClassId::ShortArray) continue;
            const auto* names = static_cast<ShortArray*>(list);
            for (int32_t i = 0; i < names->m_length; ++i) ids.push_back(names->data()[i]);
        }
        cGame::closePack();
        String* tallest = nullptr;
        int32_t height = -1;
        const int32_t slot = cGame::allocTextBox();
        for (int32_t id : ids) {
            String* name = cGame::getString(id);
            cGame::layoutTextBox(slot, name, 0, 0, 86, -1, 1, 0, false);
            const int32_t h = static_cast<IntArray*>(cGame::s_textBoxes->data()[slot])->data()[cGame::TextBox::HEIGHT];
            if (h > height) tallest = name, height = h;
        }
        cGame::freeTextBox(slot);
        return tallest;
    }
};

TEST_F(PartyLabelsTest, NoTwoNameTagsOfThePartyMeetInAnySceneStateOrFrame) {
    ASSERT_EQ(getPendingException(), nullptr);
    String* name = tallestName();
    ASSERT_NE(name, nullptr);
    for (const auto& [scene, afflictions] : kScenes) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        setWord(GS::SCENE, scene);
        logOf([scene = scene] {
            cObject::clearObjects();
            cObject::loadLocation(scene);
            cGame::requestSprite(cGame::SPRITE_UI, cGame::SPRITE_REQ_LOAD, 0, 1);
            cGame::processSpriteRequests();
        });
        ASprite* ui = cGame::spriteAt(cGame::SPRITE_UI);
        ASSERT_NE(ui, nullptr);
        const int32_t edge = ui->getFrameHeight(kEdgeFrame), tail = ui->getFrameHeight(kTailFrame);
        ASSERT_GT(edge, 0);

        std::vector<cObject*> party;
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
            if (!e->isPartyMember()) continue;
            party.push_back(e);
            cObject::update(e);  // its players
            e->labelSlot = cGame::allocTextBox();
            e->labelText = name;
            e->labelTime = 20000;
        }
        ASSERT_EQ(party.size(), size_t(kMembers));

        int32_t checked = 0;
        for (int32_t afflicted = 0; afflicted < (afflictions ? 1 << kMembers : 1); ++afflicted)
            for (int32_t pace = 0; pace < 4; ++pace)
                for (int32_t night = 0; night < 2; ++night) {
                    setWord(GS::PACE, pace);
                    setWord(GS::NIGHT, night);
                    for (int32_t m = 0; m < kMembers; ++m) setWord(GS::MEMBER_STATE + m, (afflicted >> m) & 1 ? 0 : -1);
                    // Each figure's every frame of what it shows; the others
                    // at their first frame.
                    for (cObject* moved : party) {
                        for (cObject* e : party) {
                            cObject::updatePartyAnim(e);
                            e->player->setFrame(0);
                        }
                        const int32_t frames = moved->player->sprite->getAFrames(moved->player->anim);
                        for (int32_t k = 0; k < frames; ++k) {
                            moved->player->setFrame(k);
                            std::vector<std::pair<Box, int32_t>> boxes;
                            for (cObject* e : party) {
                                cObject::update(e);
                                const int32_t* b = static_cast<IntArray*>(cGame::s_textBoxes->data()[e->labelSlot])->data();
                                const int32_t x = b[cGame::TextBox::X], w = b[cGame::TextBox::WIDTH], h = b[cGame::TextBox::HEIGHT];
                                const int32_t y = b[cGame::TextBox::Y] + GameScreen::labelRise(e);
                                boxes.push_back({{x - w / 2 - edge, y - h / 2 - edge, x + w / 2 + edge, y + h / 2 + edge + tail},
                                                 e->type});
                            }
                            for (size_t i = 0; i < boxes.size(); ++i)
                                for (size_t j = i + 1; j < boxes.size(); ++j)
                                    ASSERT_FALSE(boxes[i].first.meets(boxes[j].first))
                                        << "the tags of members " << boxes[i].second << " and " << boxes[j].second
                                        << " meet; afflicted mask " << afflicted << ", pace " << pace << ", night " << night;
                            ++checked;
                        }
                    }
                }
        EXPECT_GT(checked, 0);
    }
}

}  // namespace
