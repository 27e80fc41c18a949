// Entity animation: each kind's placement relative to the camera, mirroring
// and advance; strips with their emptied segments; parallax; the highlight
// of interactive objects; the marker above party figures; the party
// animation choice.
#include "tests/game/journey/JourneyFixture.h"

namespace {

// Places entities in world coordinates, runs cObject::animate on them and reads the result from
// their players. A new player starts at x -99, so a player still there was passed over, while a
// placed one holds screen coordinates. Animation looks up other entities, such as the walker or
// the reference layer, and shared words such as the scene and the weather, so cases that depend on
// these set them anew. The last test calls cObject::updatePartyAnim directly, as it is about the
// choice of animation and not the position.
class EntityAnimateTest : public JourneyFixture {};

TEST_F(EntityAnimateTest, EachKindPlacesAndAdvancesItsMainPlayerInItsStates) {
    // With the camera at (100, 50) an entity at (130, 70) lands on (30, 20), whereas sun and moon
    // keep (130, 70). State 0 stops a figure but not an interactive object, and a walker of
    // Kind::WALKER is placed even when hidden and inactive. Rows that are not placed carry 0 as a
    // filler for x and y.
    struct Case {
        const char* name;
        int32_t kind, type, state, flags;
        bool placed;
        int32_t x, y;  // screen position when placed
        bool mirrored;
    } cases[] = {
        {"figure", Kind::PARTY, 13, 1, 0, true, 30, 20, false},
        {"new figure", Kind::PARTY, 13, 0, 0, false, 0, 0, false},
        {"inactive figure", Kind::PARTY, 13, 3, 0, false, 0, 0, false},
        {"hidden figure", Kind::PARTY, 13, 1, Flag::HIDDEN, false, 0, 0, false},
        {"layer in the travel view", Kind::LAYER, 5, 1, 0, true, 30, 20, false},
        {"mirrored layer", Kind::LAYER, 5, 1, Flag::MIRRORED, true, 30, 20, true},
        {"hidden layer", Kind::LAYER, 5, 1, Flag::HIDDEN, false, 0, 0, false},
        {"sun in screen space", Kind::LAYER, 2, 1, 0, true, 130, 70, false},
        {"moon in screen space", Kind::LAYER, 3, 1, 0, true, 130, 70, false},
        {"new object", Kind::INTERACTIVE, 30, 0, 0, true, 30, 20, false},
        {"inactive object", Kind::INTERACTIVE, 30, 3, 0, false, 0, 0, false},
        {"hidden object", Kind::INTERACTIVE, 30, 1, Flag::HIDDEN, false, 0, 0, false},
        {"hidden inactive walker", Kind::WALKER, 13, 3, Flag::HIDDEN | Flag::MIRRORED, true, 30, 20, true},
        {"steered walker", Kind::WALKER, 13, 2, 0, true, 30, 20, false},
        {"tile walker", Kind::TILE_WALKER, 40, 1, Flag::MIRRORED, true, 30, 20, true},
        {"hidden tile walker", Kind::TILE_WALKER, 40, 1, Flag::HIDDEN, false, 0, 0, false},
        {"passive entity", Kind::PASSIVE, 40, 1, 0, false, 0, 0, false},
        {"camera", Kind::CAMERA, 40, 1, 0, false, 0, 0, false},
    };
    ASprite* s = standardBank();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cameraAt(100, 50);
        cObject* e = entity(c.kind, c.type, 130, 70, c.state);
        e->flags = c.flags;
        // A fresh player for each case, so the position and frame of the case before cannot pass
        // for a result.
        e->player = player(s, 0);
        cObject::animate(e);
        if (c.placed) {
            EXPECT_EQ(e->player->x, c.x);
            EXPECT_EQ(e->player->y, c.y);
            EXPECT_TRUE(advanced(e->player));
            // Bit 0 of the player's flags mirrors the picture; it has to follow the entity's
            // MIRRORED flag.
            EXPECT_EQ(e->player->flags & 1, c.mirrored ? 1 : 0);
        } else {
            // Being passed over means both things: the position is untouched and the animation has
            // not moved on.
            EXPECT_EQ(e->player->x, -99);
            EXPECT_FALSE(advanced(e->player));
        }
    }
}

// The reference layer's speed divides the camera's x; without one (or with
// speed 0) the layer moves with the camera instead of trapping.
TEST_F(EntityAnimateTest, ParallaxLayersScaleTheCameraByTheReferenceLayer) {
    // At half the reference speed the camera counts 100 * 2 / 4 = 50, so x is 130 - 50 = 80. In
    // the other rows the full 100 is taken off, which gives 30.
    struct Case {
        const char* name;
        int32_t scene, referenceSpeed;
        bool reference;
        int32_t x;
    } cases[] = {
        {"travel view ignores the speeds", 0, 4, true, 30},
        {"half the reference speed", 1, 4, true, 80},
        {"reference speed 0", 1, 0, true, 30},
        {"no reference layer", 1, 4, false, 30},
    };
    ASprite* s = standardBank();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        setWord(GS::SCENE, c.scene);
        cameraAt(100, 50);
        // The reference layer is recognised by its type; leaving the entity out gives the case
        // without one.
        if (c.reference) entity(Kind::LAYER, cObject::Type::REFERENCE_LAYER, 0, 0)->speed = c.referenceSpeed;
        cObject* e = entity(Kind::LAYER, 5, 130, 70);
        e->speed = 2;
        e->player = player(s, 0);
        cObject::animate(e);
        EXPECT_EQ(e->player->x, c.x);
        // The camera's y is not scaled in any of the cases: 70 - 50 = 20.
        EXPECT_EQ(e->player->y, 20);
    }
}

// The entity stands at x 200. A walker at 100 is to its left and has it mirrored; one at 300 has
// it unmirrored.
TEST_F(EntityAnimateTest, WatchingEntitiesFaceTheWalker) {
    ASprite* s = standardBank();
    for (int32_t kind : {Kind::LAYER, Kind::INTERACTIVE}) {
        for (auto [walkerX, mirrored] : {std::pair{100, 1}, std::pair{300, 0}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " walker at " << walkerX);
            cObject::clearObjects();
            cameraAt(0, 0);
            entity(Kind::WALKER, cObject::Type::WALKER, walkerX, 0, 2);
            cObject* e = entity(kind, 30, 200, 0);
            // Starts with the opposite of the expected mirroring, so an entity that ignores the
            // walker fails in both directions.
            e->flags = Flag::WATCH_WALKER | (mirrored ? 0 : Flag::MIRRORED);
            e->player = player(s, 0);
            cObject::animate(e);
            EXPECT_EQ(e->player->flags & 1, mirrored);
        }
    }
}

TEST_F(EntityAnimateTest, ObjectsHighlightWhileTheWalkerStandsInTheirZone) {
    ASprite* s = standardBank();
    cameraAt(0, 0);
    cObject* e = entity(Kind::INTERACTIVE, 30, 10, 10);
    e->anim = 1;
    e->player = player(s, 1);
    // The trigger word is compared with the entity's type, here 30. A match switches from the
    // entity's own animation 1 to the next one, 2.
    cObject::s_triggerEntity = 30;
    cObject::animate(e);
    EXPECT_EQ(e->player->anim, 2);
    // Moved on by hand, so a restart of the highlight would show as a return to the first frame.
    e->player->setFrame(2);
    cObject::animate(e);
    EXPECT_EQ(e->player->frame, 2) << "the running highlight is not restarted";
    // Another entity's zone ends the highlight and brings the entity's own animation back.
    cObject::s_triggerEntity = 31;
    cObject::animate(e);
    EXPECT_EQ(e->player->anim, 1);
    EXPECT_EQ(e->player->loops, -2) << "looping forever";
}

TEST_F(EntityAnimateTest, PartyMarkerSitsOnTopOfTheFigureOnlyWithTheMarkerBank) {
    ASprite* figure = bank({{0}});
    ASprite* markerBank = bank({{0}, {0}});
    // The marker is raised if its player uses the bank in this slot, so the same bank must be put
    // here and given to the player.
    cGame::s_sprites->data()[cObject::MARKER_SLOT] = markerBank;
    cameraAt(100, 50);
    cObject* e = entity(Kind::PARTY, 14, 130, 70);
    e->player = player(figure, 0);
    e->overlayPlayer = player(figure, 0);
    e->markerPlayer = player(markerBank, 1);
    cObject::animate(e);
    EXPECT_EQ(e->overlayPlayer->x, 30);
    EXPECT_EQ(e->overlayPlayer->y, 20);
    EXPECT_TRUE(advanced(e->overlayPlayer));
    EXPECT_EQ(e->markerPlayer->x, 30);
    // 70 - 50 = 20, less the frame height of 2, is 18.
    EXPECT_EQ(e->markerPlayer->y, 18) << "raised by the figure's frame height";
    EXPECT_TRUE(advanced(e->markerPlayer));

    // A marker player with a different bank stays level with the figure, at 20.
    e->markerPlayer = player(figure, 0);
    cObject::animate(e);
    EXPECT_EQ(e->markerPlayer->y, 20);
}

TEST_F(EntityAnimateTest, TileWalkerMarksItsTargetOnlyWhileMoving) {
    ASprite* s = standardBank();
    cameraAt(100, 50);
    cObject* e = entity(Kind::TILE_WALKER, 40, 130, 70);
    // Positions are kept in 1/256 px, so the target is pixel (150, 60), or (50, 10) on the screen.
    e->posX(cObject::POS_TARGET) = 150 * 256;
    e->posY(cObject::POS_TARGET) = 60 * 256;
    e->player = player(s, 0);
    e->overlayPlayer = player(s, 0);
    cObject::animate(e);
    EXPECT_EQ(e->overlayPlayer->x, -99);
    // A move time other than 0 is what makes the walker count as moving; until then the overlay
    // keeps -99.
    e->moveTime = 66;
    cObject::animate(e);
    EXPECT_EQ(e->overlayPlayer->x, 50);
    EXPECT_EQ(e->overlayPlayer->y, 10);
    EXPECT_TRUE(advanced(e->overlayPlayer));
}

// Ring: 0 (anim 0, 40 px) left of the screen; 1 (anim 1, 30 px) starting
// 10 px left of it; 2 (anim 2, 700 px); 3 (anim 0) starting right of the
// 640 px view. Anim 1 shows frame 1 first (x offset 4), anim 2 frame 2.
TEST_F(EntityAnimateTest, StripsPlaceVisibleSegmentsAndEmptyThoseLeavingByFlag) {
    // In anims, -1 stands for a segment that has been emptied. The segments begin at -50, -10, 20
    // and 720: the emptying flags touch segment 1 at the left end and segment 3 at the right, but
    // not segment 0, which is skipped altogether.
    struct Case {
        const char* name;
        int32_t type, flags, weather;
        bool advancing;
        std::vector<int32_t> anims;  // segment animations afterwards
    } cases[] = {
        {"plain strip", 20, 0, 0, true, {0, 1, 2, 0}},
        {"emptying right end", 20, Flag::EMPTY_RIGHT, 0, true, {0, 1, 2, -1}},
        {"emptying left end", 20, Flag::EMPTY_LEFT, 0, true, {0, -1, 2, 0}},
        {"empty strip", 20, Flag::EMPTY_STRIP, 0, true, {0, -1, 2, -1}},
        {"rain in clear weather stands still", cObject::Type::RAIN, 0, 0, false, {0, 1, 2, 0}},
        {"rain in its weather", cObject::Type::RAIN, 0, 1, true, {0, 1, 2, 0}},
        {"snow in rain stands still", cObject::Type::SNOW, 0, 1, false, {0, 1, 2, 0}},
    };
    ASprite* s = standardBank();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        setWord(GS::WEATHER, c.weather);
        cameraAt(0, 50);
        cObject* e = entity(Kind::STRIP, c.type, -50, 70);
        // MIRRORED is set in each case to show that a weather strip standing still is placed
        // without being mirrored.
        e->flags = c.flags | Flag::MIRRORED;
        makeStrip(e, s, {{0, 40}, {1, 30}, {2, 700}, {0, 30}});
        // Segment 1's frame lies left of the screen: its only frame is frame 1
        // at x offset 4, 2 px wide, placed at 10 px left of the screen.
        cObject::animate(e);
        for (size_t j = 0; j < c.anims.size(); ++j)
            EXPECT_EQ(e->segment(int32_t(j))->data()[0], c.anims[j]) << "segment " << j;
        TNLibPlayer* seg1 = e->segmentPlayer(1);
        // An emptied segment has no placement worth checking.
        if (c.anims[1] != -1) {
            EXPECT_EQ(seg1->x, -10 - 4);
            EXPECT_EQ(seg1->y, 20);
            EXPECT_EQ(advanced(seg1), c.advancing);
            EXPECT_EQ(seg1->flags & 1, c.advancing ? 1 : 0);
        }
        // The segment begins at 20 and its first frame has an x offset of 8, so the player goes to
        // 12.
        EXPECT_EQ(e->segmentPlayer(2)->x, 20 - 8);
        // Rain and snow also place the segment left of the screen, at -50, where other strips
        // leave it at -99.
        const bool weatherStrip = c.type == cObject::Type::RAIN || c.type == cObject::Type::SNOW;
        EXPECT_EQ(e->segmentPlayer(0)->x, weatherStrip ? -50 : -99) << "left of the screen: skipped";
        EXPECT_EQ(e->segmentPlayer(3)->x, -99) << "right of the view: the walk stops";
    }
}

TEST_F(EntityAnimateTest, InactiveOrHiddenStripsAreNotAnimated) {
    ASprite* s = standardBank();
    cameraAt(0, 0);
    // The pairs are state and flags: new, inactive, and active but hidden.
    for (auto [state, flags] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{1, Flag::HIDDEN}}) {
        cObject* e = entity(Kind::COUNTER_STRIP, 20, 0, 0, state);
        e->flags = flags | Flag::EMPTY_STRIP;
        // Segment 1 begins at 700, beyond the 640 px view, so EMPTY_STRIP would turn it to -1 if
        // the strip were walked at all.
        makeStrip(e, s, {{0, 700}, {1, 30}});
        cObject::animate(e);
        EXPECT_EQ(e->segmentPlayer(0)->x, -99);
        EXPECT_EQ(e->segment(1)->data()[0], 1);
    }
}

TEST_F(EntityAnimateTest, PartyAnimationFollowsPaceHealthAndNight) {
    // A member value of -1 is well, 0 and 1 are afflicted and 2 is lost. By day the animation is
    // twice the pace, plus one for a member who is not well or a damaged wagon: pace 2 gives 4 or
    // 5. At night the well leader has animation 30, unless the sky is still blending.
    struct Case {
        const char* name;
        int32_t type, pace, member, night, blend, damaged;
        bool overlay;
        int32_t anim, loops, overlayAnim;
    } cases[] = {
        {"well at pace 2", 13, 2, -1, 0, 0, 0, false, 4, -2, -1},
        {"afflicted at pace 2", 13, 2, 0, 0, 0, 0, false, 5, -2, -1},
        {"well at pace 0", 15, 0, -1, 0, 0, 0, false, 0, -2, -1},
        {"afflicted at pace 0", 15, 0, 1, 0, 0, 0, false, 1, -2, -1},
        {"lost member", 16, 3, 2, 0, 0, 0, false, 7, -2, -1},
        {"leader at night", 13, 1, -1, 1, 0, 0, false, 30, -2, -1},
        {"other member at night", 14, 1, -1, 1, 0, 0, false, 2, -2, -1},
        {"afflicted leader at night", 13, 1, 0, 1, 0, 0, false, 3, -2, -1},
        {"leader during the evening blend", 13, 1, -1, 1, 500, 0, false, 2, -2, -1},
        {"evening blend with an overlay", 14, 2, -1, 1, 500, 0, true, 13, 0, 11},
        {"morning blend with an overlay", 14, 2, -1, 0, 500, 0, true, 4, -2, 0},
        {"wagon", 19, 1, -1, 0, 0, 1, false, 3, -2, -1},
        {"other type", 5, 3, -1, 1, 0, 1, false, 6, -2, -1},
    };
    // Forty animations of one frame each, so that index 30, the highest expected here, exists.
    ASprite* s = bank(std::vector<std::vector<int32_t>>(40, std::vector<int32_t>{0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setWord(GS::PACE, c.pace);
        setWord(GS::NIGHT, c.night);
        setWord(GS::DAMAGED, c.damaged);
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
        // Types 13 to 17 own the member words 0 to 4, so type 16 writes word 3. Types 19 and 5
        // have none, and all words stay at -1 for them.
        if (c.type >= 13 && c.type <= 17) setWord(GS::MEMBER_STATE + c.type - 13, c.member);
        // A time other than 0 means that the sky is blending; the night word tells evening (1)
        // from morning (0).
        Sky::s_skyBlendTime = c.blend;
        cObject* e = cObject::create(0, 0);
        e->type = c.type;
        e->player = player(s, 0);
        if (c.overlay) e->overlayPlayer = player(s, 0);
        cObject::updatePartyAnim(e);
        EXPECT_EQ(e->player->anim, c.anim);
        EXPECT_EQ(e->player->loops, c.loops);
        if (c.overlay) { EXPECT_EQ(e->overlayPlayer->anim, c.overlayAnim); }
    }
}

}  // namespace
