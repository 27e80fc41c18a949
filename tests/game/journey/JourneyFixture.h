// A runtime with the tables scene entities use: the object table, the text
// boxes, the sprite table, a game state, a 66 ms frame and a 640 x 480 view.
// Entities are made and listed in z order by `entity`; `bank` writes a
// small sprite bank whose frame f draws a 2 x 2 square at (4f, 0) in
// colour 1 (red, green, blue in palettes 0, 1, 2).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/TNLibPlayer.h"
#include "game/journey/Journey.h"
#include "game/journey/SceneActors.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "runtime/StaticClass.h"
#include "tests/engine/SpriteSupport.h"

// Empty scene tables: the entities' statics, the sprite table, the text
// boxes, an empty object table and display list, no camera, a zero game state.
inline void freshSceneTables() {
    cObject_statics = {};
    cObjectEngine_statics = {};
    cGame::initSpriteTable();
    cGame::initTextBoxes();
    cGame::s_objects = newObjectArray(cObject::OBJECT_SLOTS);
    cGame::s_objectCount = 0;
    cGame::s_displayList = nullptr;
    cGame::s_camera = nullptr;
    cGame::s_gameState = newIntArray(cGame::GameState::COUNT);
}

class JourneyFixture : public SpriteFixture {
protected:
    using GS = cGame::GameState;
    using Kind = cObject::Kind;
    using Flag = cObject::Flag;

    static constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0;

    void SetUp() override {
        SpriteFixture::SetUp();
        classInitialiser(ClassId::TNLibPlayer)();
        Sky_statics = {};
        SceneActors_statics = {};
        freshSceneTables();
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
        cGame::s_frameTime = 66;
        cObject::s_viewWidth = 640;
        cObject::s_viewHeight = 480;
    }

    void TearDown() override {
        cGame::s_objectMessageHook = nullptr;
        cGame::s_clearObjectsHook = nullptr;
        cGame::s_cameraOrigin = nullptr;
        SpriteFixture::TearDown();
    }

    static void setWord(int32_t i, int32_t v) { cGame::s_gameState->data()[i] = v; }

    // A listed entity at (x, y) px with key = the entity count, recorded as
    // the entity of its type.
    static cObject* entity(int32_t kind, int32_t type, int32_t x, int32_t y, int32_t state = 1) {
        cObject* e = cObject::create(x, y);
        e->kind = kind;
        e->type = type;
        e->state = state;
        e->z = cGame::s_objectCount;
        EXPECT_TRUE(cObject::addToDisplayList(e));
        cObject::setEntityOfType(type, e->index);
        return e;
    }
    static cObject* cameraAt(int32_t x, int32_t y) {
        cObject* c = entity(Kind::CAMERA, 0, x, y);
        cGame::s_camera = c;
        return c;
    }

    // Animation a shows the frames anims[a], each 1 x 66 ms.
    static ASprite* bank(const std::vector<std::vector<int32_t>>& anims) {
        int32_t f = 1;
        for (const auto& a : anims)
            for (int32_t frame : a) f = std::max(f, frame + 1);
        Bytes b;
        b.u16(0).u32(sf::kFlagImageData | sf::kFlagHasImages);
        b.u16(1).u8(sf::kTypeImage).u8(2).u8(2);
        b.u16(f);
        for (int32_t i = 0; i < f; ++i) b.u8(0).u8(4 * i).u8(0).u8(0);
        b.u16(f);
        for (int32_t i = 0; i < f; ++i) b.u8(1).u16(i);
        for (int32_t i = 0; i < f; ++i) b.u8(4 * i).u8(0).u8(2).u8(2);
        int32_t total = 0;
        for (const auto& a : anims) total += int32_t(a.size());
        b.u16(total);
        for (const auto& a : anims)
            for (int32_t frame : a) b.u8(frame).u8(1).u8(0).u8(0).u8(0);
        b.u16(int32_t(anims.size()));
        int32_t first = 0;
        for (const auto& a : anims) {
            b.u8(int32_t(a.size())).u16(first);
            first += int32_t(a.size());
        }
        b.u16(sf::kPalette8888).u8(3).u8(2);
        for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) b.u32(sf::kTransparentARGB).u32(colour);
        b.u16(sf::kPixels8Bit).u16(4).raw({1, 1, 1, 1});
        return loadBank(b.b);
    }
    // Three animations of three frames: 0 = 0,1,2; 1 = 1,2,0; 2 = 2,0,1.
    static ASprite* standardBank() { return bank({{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}); }

    // A player on the bank looping anim, at the sentinel position (-99, -99).
    static TNLibPlayer* player(ASprite* s, int32_t anim) {
        TNLibPlayer* p = newObject<TNLibPlayer>(s, -99, -99);
        p->setAnim(anim, -1);
        return p;
    }
    static bool advanced(const TNLibPlayer* p) { return p->frame != 0 || p->time != 0; }

    // A strip ring: segment i = (anims[i], widths[i]), each with a player on
    // the bank; head 0, tail the last.
    static void makeStrip(cObject* e, ASprite* s, const std::vector<std::pair<int32_t, int32_t>>& segs) {
        const int32_t lengths[] = {cObject::STRIP_SEGMENTS, 2};
        e->segments = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
        e->segmentPlayers = newObjectArray(cObject::STRIP_SEGMENTS);
        for (int32_t j = 0; j < cObject::STRIP_SEGMENTS; ++j) {
            const bool used = j < int32_t(segs.size());
            const int32_t anim = used ? segs[size_t(j)].first : -1;
            e->segment(j)->data()[0] = anim;
            e->segment(j)->data()[1] = used ? segs[size_t(j)].second : 0;
            e->segmentPlayers->data()[j] = player(s, anim);
        }
        e->stripHead = 0;
        e->stripTail = int32_t(segs.size()) - 1;
    }
};
