// Scene actors: the table built from the leg entries, the actor kinds and the
// leg table; actors crossing the view and retiring; their height and drawing
// under another screen; leg entries added in position order with the next
// entry kept past every entry that had fired.
#include <string>
#include <vector>

#include "game/journey/Journey.h"
#include "tests/game/journey/TravelViewFixture.h"

namespace {

class SceneActorsTest : public TravelViewFixture {
protected:
    using SA = SceneActors;
    static constexpr int32_t kLocation = 1;
    static constexpr int32_t kCentre = 320;

    void SetUp() override {
        TravelViewFixture::SetUp();
        interfaceSprite(216, 100);  // 2 px per distance unit
        commonSprite();
        setWord(GS::CURRENT_LOCATION, kLocation);
        // Location 1 (key 11) is 30 units long with end style 1; location 2 is its child.
        legs({{0, 0, 0, 0, 10, 0, 0}, {30, 0, 0, 0, 11, 10, 1}, {40, 0, 0, 0, 12, 11, 2}});
        cGame::s_actorKinds = table(3, [](size_t k) {
            const int32_t rows[3][2] = {{100, 2}, {200, 3}, {200, 6}};
            return ints({rows[k][0], rows[k][1]});
        });
        cGame::s_legEntries = table(3, [](size_t) { return newObjectArray(0); });
        cGame::s_nextLegEntry = 0;
    }
    static void legs(const std::vector<std::vector<int32_t>>& rows) {
        cGame::s_legs = table(rows.size(), [&](size_t i) { return shorts(rows[i]); });
    }
    // A leg entry: position, type, actor key, height values [4] to [6].
    static ShortArray* entry(int32_t position, int32_t type, int32_t key, int32_t level = -1, int32_t low = 0,
                             int32_t high = 0) {
        return shorts({position, type, 0, key, level, low, high});
    }
    static void group(int32_t location, const std::vector<ShortArray*>& entries) {
        cGame::s_legEntries->data()[location] =
            table(entries.size(), [&](size_t i) -> Object* { return entries[i]; });
    }
    static ObjectArray* groupOf(int32_t location) {
        return static_cast<ObjectArray*>(cGame::s_legEntries->data()[location]);
    }
    static int32_t* row(int32_t i) { return static_cast<IntArray*>(SA::s_sceneActors->data()[i])->data(); }
    static TNLibPlayer* actorPlayer(int32_t i) {
        return static_cast<TNLibPlayer*>(SA::s_sceneActorPlayers->data()[i]);
    }
    // Travel d (8.8 units) as the travel step does: distance first, then the view.
    static void travel(int32_t d) {
        setWord(GS::LEG_DISTANCE, word(GS::LEG_DISTANCE) + d);
        Sky::scrollBackgroundLayers(d);
    }
};

TEST_F(SceneActorsTest, ActorsComeFromMatchingKindsThenThePosts) {
    struct Case {
        const char* what;
        int32_t childStyle;  // -1: no location has this one as parent
        int32_t ownStyle;
        int32_t startType, endType;
    } cases[] = {
        {"child style 0, own style 1", 0, 1, 6, 7},
        {"child style 1, own style 2", 1, 2, 7, 6},
        {"child style 2, own style 0", 2, 0, 6, 6},
        {"other styles leave type 0", 5, 9, 0, 0},
        {"no child: no start post", -1, 1, -1, 7},
    };
    group(kLocation, {entry(4, 3, 100), entry(6, 1, 100), entry(8, 3, 200), entry(9, 3, 999)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        legs({{0, 0, 0, 0, 10, 0, 0},
              {30, 0, 0, 0, 11, 10, c.ownStyle},
              {40, 0, 0, 0, 12, c.childStyle == -1 ? 99 : 11, c.childStyle}});
        SA::buildSceneActors();
        struct Row {
            int32_t entry, state, position, type;
        };
        std::vector<Row> expected = {
            {0, SA::ACTOR_ROADSIDE, 4 * 256, 2},  // entry 1 is no actor entry; entry 3's key has no kind
            {2, SA::ACTOR_ROADSIDE, 8 * 256, 3},
            {2, SA::ACTOR_FIXED, 8 * 256, 6},     // every matching kind makes an actor; type 6 stands fixed
        };
        if (c.startType != -1) expected.push_back({-1, SA::ACTOR_FIXED, 0, c.startType});
        expected.push_back({-1, SA::ACTOR_FIXED, 30 * 256, c.endType});
        expected.push_back({-1, SA::ACTOR_FIXED, 30 * 256, 8});
        for (int32_t i = 0; i < SA::MAX_ACTORS; ++i) {
            SCOPED_TRACE(i);
            if (i >= int32_t(expected.size())) {
                EXPECT_EQ(row(i)[SA::STATE], SA::ACTOR_NONE);
                EXPECT_EQ(actorPlayer(i), nullptr);
                continue;
            }
            const Row& e = expected[size_t(i)];
            EXPECT_EQ(row(i)[SA::ENTRY], e.entry);
            EXPECT_EQ(row(i)[SA::STATE], e.state);
            EXPECT_EQ(row(i)[SA::POSITION], e.position);
            EXPECT_EQ(row(i)[SA::TYPE], e.type);
            // Ahead of the party (at 0) by p units: 2p px left of the centre.
            EXPECT_EQ(row(i)[SA::X], (kCentre - 2 * e.position / 256) * 256);
            ASSERT_NE(actorPlayer(i), nullptr);
            EXPECT_EQ(actorPlayer(i)->sprite, cGame::spriteAt(Sky::COMMON_SLOT));
            EXPECT_EQ(actorPlayer(i)->anim, -1);
        }
    }
}

TEST_F(SceneActorsTest, DataBeyondTheTableOrWithoutTheSpriteIsHeldBack) {
    std::vector<ShortArray*> many;
    for (int32_t j = 0; j < 20; ++j) many.push_back(entry(j, 3, 100));
    group(kLocation, many);
    const std::string log = logOf([] {
        SA::buildSceneActors();
        SA::buildSceneActors();
    });
    EXPECT_NE(log.find("location 1 has more than 17 roadside actors"), std::string::npos) << log;
    EXPECT_EQ(log.find("roadside"), log.rfind("roadside"));
    for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(row(i)[SA::ENTRY], i);
    // The three posts still fit.
    EXPECT_EQ(row(17)[SA::TYPE], 6);
    EXPECT_EQ(row(18)[SA::TYPE], 7);
    EXPECT_EQ(row(19)[SA::TYPE], 8);

    // Without the common sprite the rows keep x 0 and get no player.
    putSprite(Sky::COMMON_SLOT, nullptr);
    group(kLocation, {entry(4, 3, 100)});
    SA::buildSceneActors();
    EXPECT_EQ(row(0)[SA::STATE], SA::ACTOR_ROADSIDE);
    EXPECT_EQ(row(0)[SA::X], 0);
    EXPECT_EQ(actorPlayer(0), nullptr);
    SA::updateSceneActorPositions(256);
    SA::paintSceneActors(400, 0);
}

TEST_F(SceneActorsTest, ActorsCrossTheCentreAtTheirDistanceAndRetireOncePassed) {
    group(kLocation, {entry(12, 3, 100)});
    setWord(GS::LEG_DISTANCE, 10 * 256);
    SA::buildSceneActors();
    const int32_t startPost = 1, endPost = 3;
    EXPECT_EQ(row(0)[SA::X] >> 8, kCentre - 4);
    bool centred = false;
    while (word(GS::LEG_DISTANCE) < 14 * 256) {
        travel(128);  // half a unit: 1 px
        const int32_t distance = word(GS::LEG_DISTANCE);
        SCOPED_TRACE(distance);
        if (distance <= 12 * 256) {
            EXPECT_EQ(row(0)[SA::STATE], SA::ACTOR_ROADSIDE);
            EXPECT_EQ(row(0)[SA::X], (kCentre - (12 * 256 - distance) / 128) * 256);
            EXPECT_EQ(actorPlayer(0)->anim, 2);
            centred |= row(0)[SA::X] >> 8 == kCentre;
        } else {
            EXPECT_EQ(row(0)[SA::STATE], SA::ACTOR_NONE);
        }
    }
    EXPECT_TRUE(centred);
    // A retired row no longer moves; the posts move on, off the view, and stay.
    const int32_t retiredX = row(0)[SA::X];
    for (int32_t i = 0; i < 200; ++i) travel(256);
    EXPECT_EQ(row(0)[SA::X], retiredX);
    for (int32_t post : {startPost, endPost}) {
        EXPECT_EQ(row(post)[SA::STATE], SA::ACTOR_FIXED);
        const int32_t behind = word(GS::LEG_DISTANCE) / 256 - row(post)[SA::POSITION] / 256;
        EXPECT_EQ(row(post)[SA::X], (kCentre + 2 * behind) * 256);
    }
    EXPECT_GT(row(startPost)[SA::X] >> 8, kWidth);
}

TEST_F(SceneActorsTest, ActorsStandAtTheirHeightAndHoldStillUnderAnotherScreen) {
    struct Case {
        const char* what;
        int32_t level, low, high;
        int32_t dy;
    } cases[] = {
        {"no level", -1, 0, 9, 0},
        {"no level whatever the range", -1, 5, 2, 0},
        {"below the range", 2, 4, 8, 20},
        {"above the range", 10, 4, 8, -20},
        {"inside the range", 6, 4, 8, 0},
        {"at its ends", 4, 4, 4, 0},
    };
    cGame::createMessageRing();
    constexpr int32_t kMsg = 0, kGameSlot = 2;
    cGame::messageWord(kMsg, cGame::Message::target) = kGameSlot;
    cGame::s_topScreen = kGameSlot;
    cGame::s_frameTime = 30;
    setWord(GS::LEG_DISTANCE, 12 * 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        group(kLocation, {entry(12, 3, 100, c.level, c.low, c.high), entry(200, 3, 100)});
        SA::buildSceneActors();
        SA::updateSceneActorPositions(0);  // the animations
        fill(canvas, 0);
        SA::paintSceneActors(400, kMsg);
        TNLibPlayer* p = actorPlayer(0);
        EXPECT_EQ(p->x, kCentre);
        EXPECT_EQ(p->y, 400 + c.dy);
        EXPECT_NE(pixel(canvas, kCentre, 400 + c.dy), 0);
        // Far ahead, left of the view: neither placed nor drawn.
        EXPECT_EQ(actorPlayer(1)->x, 0);
        EXPECT_FALSE(advanced(actorPlayer(1)));
    }

    // Covered by another screen: drawn where they stood, not advanced.
    TNLibPlayer* p = actorPlayer(0);
    EXPECT_TRUE(advanced(p));
    const int32_t frame = p->frame, time = p->time;
    SA::updateSceneActorPositions(10 * 256);
    cGame::s_topScreen = kGameSlot + 1;
    fill(canvas, 0);
    SA::paintSceneActors(300, kMsg);
    EXPECT_EQ(p->x, kCentre);
    EXPECT_EQ(p->y, 400);
    EXPECT_EQ(p->frame, frame);
    EXPECT_EQ(p->time, time);
    EXPECT_NE(pixel(canvas, kCentre, 400), 0);
    EXPECT_EQ(pixel(canvas, kCentre + 10, 300), 0);
}

TEST_F(SceneActorsTest, AddedEntriesAreSortedAndTheNextEntryFollowsTheFiredOnes) {
    struct Case {
        const char* what;
        int32_t location;
        std::vector<std::pair<int32_t, int32_t>> entries;  // position, label
        int32_t next;                                     // entries below it had fired
        std::pair<int32_t, int32_t> added;
        std::vector<int32_t> order;  // labels
        int32_t nextAfter;
    } cases[] = {
        {"ahead of the next entry", kLocation, {{2, 1}, {5, 2}, {9, 3}}, 1, {7, 4}, {1, 2, 4, 3}, 1},
        {"behind the next entry: passed", kLocation, {{2, 1}, {5, 2}, {9, 3}}, 1, {1, 4}, {4, 1, 2, 3}, 2},
        {"between fired entries: passed", kLocation, {{2, 1}, {5, 2}, {9, 3}}, 2, {3, 4}, {1, 4, 2, 3}, 3},
        {"none fired", kLocation, {{2, 1}, {5, 2}, {9, 3}}, 0, {1, 4}, {4, 1, 2, 3}, 0},
        {"all fired", kLocation, {{2, 1}, {5, 2}, {9, 3}}, 3, {12, 4}, {1, 2, 3, 4}, 3},
        // The exchange sort turns 5 a, 5 b, 3 c into c, b, a: b comes before a, which had fired.
        {"equal positions", kLocation, {{5, 1}, {5, 2}}, 1, {3, 3}, {3, 2, 1}, 3},
        {"equal positions, none fired", kLocation, {{5, 1}, {5, 2}}, 0, {3, 3}, {3, 2, 1}, 0},
        {"into an empty group", kLocation, {}, 0, {3, 1}, {1}, 0},
        {"another location's group", 2, {{2, 1}, {5, 2}, {9, 3}}, 1, {1, 4}, {4, 1, 2, 3}, 1},
    };
    registerJourney();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ShortArray*> entries;
        for (auto [position, label] : c.entries) entries.push_back(entry(position, 1, label));
        group(c.location, entries);
        cGame::s_nextLegEntry = c.next;
        SA::s_sceneActors = nullptr;
        // The engine's loading step reaches it through its hook.
        cGame::addSceneEntry(c.location, entry(c.added.first, 1, c.added.second));
        ObjectArray* g = groupOf(c.location);
        ASSERT_EQ(g->m_length, int32_t(c.order.size()));
        for (size_t k = 0; k < c.order.size(); ++k)
            EXPECT_EQ(static_cast<ShortArray*>(g->data()[k])->data()[3], c.order[k]) << k;
        EXPECT_EQ(cGame::s_nextLegEntry, c.nextAfter);
        // The actors are rebuilt for the current location.
        EXPECT_NE(SA::s_sceneActors, nullptr);
    }
    // Old entries keep their objects.
    ShortArray* kept = entry(4, 3, 100);
    group(kLocation, {kept});
    SA::addSceneEntry(kLocation, entry(2, 3, 200));
    EXPECT_EQ(groupOf(kLocation)->data()[1], kept);
    EXPECT_EQ(row(0)[SA::ENTRY], 0);
    EXPECT_EQ(row(0)[SA::TYPE], 3);  // the actors follow the new order

    // Nowhere to add: logged, nothing changes.
    ObjectArray* before = groupOf(kLocation);
    SA::addSceneEntry(7, entry(1, 1, 1));
    SA::addSceneEntry(kLocation, nullptr);
    EXPECT_EQ(groupOf(kLocation), before);
}

TEST_F(SceneActorsTest, SceneSetUpLaysOutTheRingTheActorsAndThePartyFigure) {
    group(kLocation, {entry(4, 3, 100)});
    cGame::s_hudPlayers = newObjectArray(41);
    TNLibPlayer* party = newObject<TNLibPlayer>();
    cGame::s_hudPlayers->data()[0] = party;
    SA::initScene();
    ASSERT_NE(Sky::s_backgroundElements, nullptr);
    EXPECT_EQ(static_cast<IntArray*>(Sky::s_backgroundElements->data()[0])->data()[Sky::ELEMENT_X], -100 * 256);
    EXPECT_EQ(row(0)[SA::POSITION], 4 * 256);
    EXPECT_EQ(party->sprite, cGame::spriteAt(Sky::COMMON_SLOT));
    EXPECT_EQ(party->anim, 1);
    // The first scroll gives every actor its animation.
    Sky::scrollBackgroundLayers(1);
    EXPECT_EQ(actorPlayer(0)->anim, 2);

    cGame::s_hudPlayers->data()[0] = nullptr;
    SA::initScene();
    EXPECT_EQ(row(0)[SA::POSITION], 4 * 256);
}

}  // namespace
