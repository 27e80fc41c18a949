// Entity update: the timed move and its arrival flags, travel-driven and
// counter-scrolling steps against the reference layer, the limit and wrap of
// the x step, long frames, strips keeping their ring in both directions, the
// steered walker (acceleration, release, blocking zones, camera push,
// trigger zones starting scripts) and the label's countdown.
#include <array>

#include "runtime/String.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

using Key = cGame::GameKey;

// What the hooks installed in SetUp record. The hook lambdas capture nothing, so their records
// live in one file-level object, which SetUp empties before a test and the trigger test empties
// again before each case.
struct Calls {
    std::vector<int32_t> flags;       // script flag bits raised
    // One entry per hook call, so the order and the number of calls can both be checked.
    std::vector<bool> holds;          // cinematic hold set / cleared
    std::vector<int32_t> scripts;     // scripts started
    std::vector<int32_t> params;
    int32_t conversationsCleared = 0;
};
Calls g_calls;

// Puts the update of one entity under controlled inputs: keys, camera step, game words and frame
// time are set by hand, cObject::update runs, and the entity's fields or the hook records are
// compared with numbers worked out in advance. Positions are in 1/256 px. Row 0 of posX and posY
// is where the entity stands and row 1 its target or limit; strips and the walker also use row 3.
class EntityUpdateTest : public JourneyFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, since the lines below replace some of the state it
        // prepares.
        JourneyFixture::SetUp();
        g_calls = {};
        cGame::createMessageRing();
        registerJourney();
        cGame::s_keys = newByteArray(cGame::KEY_COUNT);
        // The camera margins, the one-screen wrap and the right edge of the view in the expected
        // values all rest on this width.
        cGame::s_screenWidth = 640;
        cGame::s_scriptCount = 0;
        // -1 means no cinematic; any running one would pause the label countdown.
        cGame::s_cinematic = -1;
        cGame::s_zoneId = -1;
        // A fixed seed keeps the random draws the same from run to run.
        cGame::s_random = newObject<java_util_Random>(int64_t(7));
        cObject::s_raiseScriptFlagHook = [](int32_t bit) { g_calls.flags.push_back(bit); };
        cObject::s_cinematicHoldHook = [](bool hold) { g_calls.holds.push_back(hold); };
        cObject::s_startScriptHook = [](int32_t script, int32_t param) {
            g_calls.scripts.push_back(script);
            g_calls.params.push_back(param);
        };
        cObject::s_clearConversationHook = [] { ++g_calls.conversationsCleared; };
        // A non-zero phase time, because type 4 layers stand still once it reaches 0.
        setWord(GS::PHASE_TIME, 1000);
    }
    // The hooks are statics that outlive the test, so they are cleared here or later tests would
    // still write into g_calls.
    void TearDown() override {
        cObject::s_raiseScriptFlagHook = nullptr;
        cObject::s_cinematicHoldHook = nullptr;
        cObject::s_startScriptHook = nullptr;
        cObject::s_clearConversationHook = nullptr;
        JourneyFixture::TearDown();
    }

    // States used here are 1 for held, 0 for up and -1 for released in this frame. Nothing in
    // these tests ages a state, so it stays until it is set again.
    static void setKey(int32_t key, int32_t state) { cGame::s_keys->data()[key] = int8_t(state); }
    static void clearKeys() {
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) setKey(k, 0);
    }
    // The reference layer: a listed entity of type 7 that is never updated.
    static void reference(int32_t speed) { entity(Kind::PASSIVE, cObject::Type::REFERENCE_LAYER, 0, 0)->speed = speed; }
    // The walker at (x, y) px with a player on a bank of seven animations.
    cObject* walker(int32_t x, int32_t y) {
        cObject* w = entity(Kind::WALKER, cObject::Type::WALKER, x, y, cObject::State::STEERED);
        w->player = player(bank({{0}, {0}, {0}, {0}, {0}, {0}, {0}}), 0);
        return w;
    }
    // Builds one short array per row. Blocking rows hold six numbers, the three corners of a
    // triangle as x, y pairs in px; trigger rows add a seventh, the type of the entity whose
    // script is started.
    static ObjectArray* zones(const std::vector<std::vector<int16_t>>& rows) {
        ObjectArray* a = newObjectArray(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            ShortArray* r = newShortArray(int32_t(rows[i].size()));
            for (size_t k = 0; k < rows[i].size(); ++k) r->data()[k] = rows[i][k];
            a->data()[i] = r;
        }
        return a;
    }
};

TEST_F(EntityUpdateTest, TimedMoveLandsOnTheTargetAndReportsArrivalOnce) {
    cObject* e = entity(Kind::INTERACTIVE, 30, 0, 0);
    e->posX(1) = 200 * 256;
    e->posY(1) = 100 * 256;
    e->moveTime = 200;
    e->flags = Flag::REPORT_ARRIVAL | Flag::HOLDING | Flag::HIDE_ON_ARRIVAL;
    // (target - position) x 66 / 200, / 134, / 68, then the rest.
    const int32_t xs[] = {16896, 33792, 50688, 51200, 51200};
    const int32_t ys[] = {8448, 16896, 25344, 25600, 25600};
    for (int32_t f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        cObject::update(e);
        EXPECT_EQ(e->posX(0), xs[f]);
        EXPECT_EQ(e->posY(0), ys[f]);
        // The third frame leaves 200 - 3 x 66 = 2 ms, so arrival falls in the fourth (f = 3), and
        // the entity must stay visible until then.
        EXPECT_EQ(e->hidden(), f >= 3);
    }
    EXPECT_EQ(e->moveTime, 0);
    EXPECT_EQ(e->flags & (Flag::REPORT_ARRIVAL | Flag::HOLDING | Flag::HIDE_ON_ARRIVAL), 0);
    // Five updates but one report: the arrival clears the flags, so the fifth finds nothing left
    // to announce.
    EXPECT_EQ(g_calls.flags, std::vector<int32_t>{cObject::ENTITY_ARRIVED});
    // The hold is renewed in the three travelling frames and released once on arrival. The fifth
    // frame adds no entry.
    EXPECT_EQ(g_calls.holds, (std::vector<bool>{true, true, true, false}));
}

// The expected travel step is speed x dt x pace x 10240 / (reference speed x 1000), less the
// camera's step times speed / reference speed. At equal speeds, 66 ms and pace 1 that is 675.84,
// cut to 675; pace 2 gives 1351. With speed 50 against 100, a camera step of 512 moves the layer
// by -256. Counter-scrolling gives 675 at pace 2 and loses the camera step unscaled: 675 - 300 =
// 375.
TEST_F(EntityUpdateTest, ScrollingStepsFollowPaceReferenceAndCamera) {
    struct Case {
        const char* name;
        int32_t type, flags, speed, s7, pace, cameraDx, scripts, phaseTime, dt;
        int32_t dx;
    } cases[] = {
        {"pace 0 stands", 5, Flag::TRAVEL, 100, 100, 0, 0, 0, 1000, 66, 0},
        {"pace 1", 5, Flag::TRAVEL, 100, 100, 1, 0, 0, 1000, 66, 675},
        {"pace 2", 5, Flag::TRAVEL, 100, 100, 2, 0, 0, 1000, 66, 1351},
        {"pace 3", 5, Flag::TRAVEL, 100, 100, 3, 0, 0, 1000, 66, 2027},
        {"pace 0 against the camera", 5, Flag::TRAVEL, 50, 100, 0, 512, 0, 1000, 66, -256},
        {"pace 2 with the camera", 5, Flag::TRAVEL, 50, 100, 2, -256, 0, 1000, 66, 675 + 128},
        {"type 1 ignores pace", 1, Flag::TRAVEL, 100, 100, 3, 0, 0, 1000, 66, 675},
        {"type 4 held by a script", 4, Flag::TRAVEL, 100, 100, 3, 0, 1, 1000, 66, 0},
        {"type 4 held at phase end", 4, Flag::TRAVEL, 100, 100, 3, 0, 0, 0, 66, 0},
        {"counter-scrolling", 5, Flag::COUNTER_SCROLL, 100, 100, 2, 0, 0, 1000, 66, 675},
        {"counter-scrolling with the camera", 5, Flag::COUNTER_SCROLL, 100, 100, 2, 300, 0, 1000, 66, 375},
        {"frozen", 5, Flag::FROZEN, 100, 100, 2, 300, 0, 1000, 66, 0},
        {"reference speed 0", 5, Flag::TRAVEL, 100, 0, 2, 300, 0, 1000, 66, 0},
        {"counter-scrolling, reference speed 0", 5, Flag::COUNTER_SCROLL, 100, 0, 2, 300, 0, 1000, 66, 0},
        // 224 x 1000 x 3 x 10240 does not fit 32 bits.
        {"1000 ms frame", 5, Flag::TRAVEL, 224, 224, 3, 0, 0, 1000, 1000, 30720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases must not see each other's camera or reference layer, so the list is emptied and
        // both are added anew.
        cObject::clearObjects();
        cameraAt(0, 0)->dx = c.cameraDx;
        reference(c.s7);
        cObject* e = entity(Kind::LAYER, c.type, 1000, 50);
        e->flags = c.flags;
        e->speed = c.speed;
        setWord(GS::PACE, c.pace);
        setWord(GS::PHASE_TIME, c.phaseTime);
        cGame::s_scriptCount = c.scripts;
        cGame::s_frameTime = c.dt;
        cObject::update(e);
        EXPECT_EQ(e->dx, c.dx);
        // The stored dx must be the distance really covered, and y must stay as it was.
        EXPECT_EQ(e->posX(0), 1000 * 256 + c.dx);
        EXPECT_EQ(e->posY(0), 50 * 256);
    }
}

// A wrapping layer may move at most one screen, 640 x 256 = 163840, in a frame. A non-wrapping
// entity is stopped only by a limit lying in its direction of travel: with the limit 1000 ahead, a
// step of 3000 becomes 1000, while a limit behind it changes nothing. Standing exactly on the
// limit counts as having reached it, so the step is 0.
TEST_F(EntityUpdateTest, XStepStopsAtTheLimitAheadAndWrapsAScreenOnInBothDirections) {
    const int32_t screen = 640 * 256;
    struct Case {
        const char* name;
        int32_t kind;        // LAYER wraps, INTERACTIVE does not
        int32_t limitOffset; // row-1 x - row-0 x
        int32_t step;        // raw step
        int32_t dx;
    } cases[] = {
        {"wrap right", Kind::LAYER, 0, 1000, 1000},
        {"wrap left", Kind::LAYER, 0, -1000, -1000},
        {"wrap right stops a screen on", Kind::LAYER, 0, screen + 5000, screen},
        {"wrap left stops a screen back", Kind::LAYER, 0, -screen - 5000, -screen},
        {"wrap without a step", Kind::LAYER, 0, 0, 0},
        {"limit ahead on the right", Kind::INTERACTIVE, 1000, 3000, 1000},
        {"limit ahead on the left", Kind::INTERACTIVE, -1000, -3000, -1000},
        {"limit not reached", Kind::INTERACTIVE, 5000, 3000, 3000},
        {"limit behind, moving right", Kind::INTERACTIVE, -1000, 3000, 3000},
        {"limit behind, moving left", Kind::INTERACTIVE, 1000, -3000, -3000},
        {"standing on the limit", Kind::INTERACTIVE, 0, 3000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        // At pace 0 the raw step is minus the camera's step scaled by speed / S7 = 1.
        cameraAt(0, 0)->dx = -c.step;
        reference(100);
        setWord(GS::PACE, 0);
        cObject* e = entity(c.kind, 5, 1000, 0);
        e->flags = Flag::TRAVEL;
        e->speed = 100;
        // Moves only row 1, so the offset is the signed distance from the entity to its limit.
        e->posX(1) += c.limitOffset;
        cObject::update(e);
        EXPECT_EQ(e->dx, c.dx);
        EXPECT_EQ(e->posX(0), 1000 * 256 + c.dx);
    }
}

TEST_F(EntityUpdateTest, TimedMoveOverALongFrameDoesNotOverflow) {
    cObject* e = entity(Kind::INTERACTIVE, 30, 0, 0);
    // The distance is 2^30, and multiplying it by the 1000 ms frame needs more than 32 bits. Half
    // of the 2000 ms pass, so the entity must cover 2^29 and stand at 0 with 1000 ms left.
    e->posX(0) = -(1 << 29);
    e->posX(1) = 1 << 29;
    e->moveTime = 2000;
    cGame::s_frameTime = 1000;
    cObject::update(e);
    EXPECT_EQ(e->posX(0), 0);
    EXPECT_EQ(e->moveTime, 1000);
}

// Segments are 1 px wide (2 px frames less 1); a 10 px view needs a ring
// that keeps recycling as the strip scrolls 100 px either way.
TEST_F(EntityUpdateTest, StripsKeepTheirRingSpanningTheViewInBothDirections) {
    // Set before the strip's first update, which lays out the ring for this width.
    cObject::s_viewWidth = 10;
    cGame::s_sprites->data()[5] = standardBank();
    for (int32_t direction : {-1, 1}) {
        SCOPED_TRACE(direction);
        cObject::clearObjects();
        cObject* cam = cameraAt(0, 0);
        reference(100);
        setWord(GS::PACE, 0);
        cObject* e = entity(Kind::STRIP, 5, 0, 0, cObject::State::NEW);
        e->spriteSlot = 5;
        e->anim = 0;
        // Segments may show animations 0 to 2, which is the range checked on the tail below.
        e->variants = 3;
        e->flags = Flag::TRAVEL;
        e->speed = 100;
        // The first update takes the strip out of NEW and builds its ring; only then does the
        // camera start to move, so scrolling begins from a complete ring.
        cObject::update(e);
        ASSERT_EQ(e->state, cObject::State::ACTIVE);
        // With pace 0 and equal speeds, the strip shifts by exactly 1 px, or 256, per frame in the
        // given direction.
        cam->dx = -direction * 256;
        int32_t headMoves = 0;
        for (int32_t f = 0; f < 100; ++f) {
            SCOPED_TRACE(f);
            const int32_t head = e->stripHead;
            cObject::update(e);
            // Counts the frames in which the head index changed, to prove that segments were
            // recycled at all; without it, a strip that never moved could meet the span checks.
            headMoves += e->stripHead != head;
            int32_t span = 0;
            // Walks the ring from head to tail, wrapping at STRIP_SEGMENTS. The exit sits after
            // the addition so that the tail's width is counted too, also when head and tail are
            // the same segment.
            for (int32_t j = e->stripHead;; j = (j + 1) % cObject::STRIP_SEGMENTS) {
                span += e->segment(j)->data()[1] * 256;
                if (j == e->stripTail) break;
            }
            // Rows 0 and 3 are the left and right ends of the strip. They must differ by the
            // summed segment widths, and the two checks after this one require them to cover the
            // view from 0 to 10 px, so no gap shows at either edge.
            EXPECT_EQ(e->posX(3) - e->posX(0), span);
            EXPECT_LE(e->posX(0), 0);
            EXPECT_GE(e->posX(3), 10 * 256);
            const int32_t tail = e->segment(e->stripTail)->data()[0];
            EXPECT_TRUE(tail >= 0 && tail < 3);
        }
        EXPECT_GT(headMoves, 20);
    }
}

// One walker goes through all the steps in order, so each expected speed builds on the one before.
// A start gives 150 at once and each further frame adds 3 up to 224; release drops to 0 without
// slowing down, and a change of direction starts again at 150 the other way.
TEST_F(EntityUpdateTest, WalkerAcceleratesReleasesAndTurns) {
    struct Step {
        const char* name;
        int32_t key;   // held this frame; NONE for none
        int32_t zone;  // touch zone held (0 left, 1 right), -1 none
        int32_t speed, anim;
        bool mirrored;
    };
    std::vector<Step> steps;
    // 25 frames from 150 to 222. The gait changes at 175 and 200: 174 still plays animation 2, 177
    // plays 4 and 201 plays 6.
    for (int32_t s = 150; s <= 222; s += 3)
        steps.push_back({"right", Key::RIGHT, -1, s, s < 175 ? 2 : s < 200 ? 4 : 6, true});
    // 222 + 3 would be 225, so this frame shows the cut to 224.
    steps.push_back({"right at the cap", Key::RIGHT, -1, 224, 6, true});
    steps.push_back({"right stays capped", Key::RIGHT, -1, 224, 6, true});
    // The walker keeps facing right when it stops: MIRRORED changes with a new direction, not with
    // release.
    steps.push_back({"released", Key::NONE, -1, 0, 0, true});
    steps.push_back({"touch right", Key::NONE, 1, 150, 2, true});
    steps.push_back({"left after right", Key::LEFT, -1, -150, 2, false});
    steps.push_back({"left", Key::LEFT, -1, -153, 2, false});
    steps.push_back({"touch left wins over right", Key::RIGHT, 0, -156, 2, false});

    cameraAt(0, 0);
    cObject* w = walker(320, 240);
    // Allocates the rows along with the outer array, because the loop below writes into zones 0
    // and 1 directly.
    cGame::s_touchZonesB = static_cast<ObjectArray*>(
        newMultiArray("[[I", 2, std::array<int32_t, 2>{cGame::ZONE_COUNT, cGame::ZONE_WORDS}.data()));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        clearKeys();
        if (s.key != Key::NONE) setKey(s.key, 1);
        for (int32_t z = 0; z < 2; ++z) {
            IntArray* zone = static_cast<IntArray*>(cGame::s_touchZonesB->data()[z]);
            // State 2 stands for a held touch zone. The other zone is reset to 0, so no touch
            // carries over from the previous step.
            zone->data()[cGame::TouchZone::state] = z == s.zone ? 2 : 0;
        }
        const int32_t x = w->posX(0);
        cObject::update(w);
        EXPECT_EQ(w->speed, s.speed);
        EXPECT_EQ(w->player->anim, s.anim);
        EXPECT_EQ((w->flags & Flag::MIRRORED) != 0, s.mirrored);
        // The division truncates toward zero, so both directions step equally far: speed 150 gives
        // 2534 and -150 gives -2534.
        EXPECT_EQ(w->posX(0), x + s.speed * 256 * 66 / 1000);
        EXPECT_EQ(w->posX(1), w->posX(0));
    }
}

// The two cases differ in what happens to the speed. A running script leaves it at 180 and merely
// keeps the walker in place, while mode 2 also stops it and returns it to animation 0. RIGHT is
// held throughout, so standing still is not for want of input.
TEST_F(EntityUpdateTest, WalkerIsNotSteeredInMode2OrWhileAScriptRuns) {
    cameraAt(0, 0);
    cObject* w = walker(320, 240);
    w->speed = 180;
    setKey(Key::RIGHT, 1);
    cGame::s_scriptCount = 1;
    cObject::update(w);
    EXPECT_EQ(w->speed, 180);
    EXPECT_EQ(w->posX(0), 320 * 256);

    cGame::s_scriptCount = 0;
    setWord(GS::MAIN_MODE, 2);
    cObject::update(w);
    EXPECT_EQ(w->speed, 0);
    EXPECT_EQ(w->player->anim, 0);
    EXPECT_EQ(w->posX(0), 320 * 256);
}

TEST_F(EntityUpdateTest, BlockingTriangleHoldsTheWalkerButNotItsAnimation) {
    cameraAt(0, 0);
    cObject* w = walker(320, 240);
    // Marker values that no real step from here would produce. They show whether row 3 was
    // written.
    w->posX(3) = 1;
    w->posY(3) = 2;
    // The first step is 2534 / 256, about 9.9 px, and would end near x 330. At y 240 the triangle
    // spans x 325 to 395, so the walker starts outside and the step would take it inside.
    cObject::s_blockZones = zones({{325, 100, 400, 250, 325, 400}});
    cObject::s_blockZoneCount = 1;
    setKey(Key::RIGHT, 1);
    cObject::update(w);
    // Speed and animation change although the step is refused, so the walker walks on the spot
    // against the obstacle.
    EXPECT_EQ(w->speed, 150);
    EXPECT_EQ(w->player->anim, 2);
    EXPECT_EQ(w->posX(0), 320 * 256);
    EXPECT_EQ(w->posX(1), 320 * 256);
    // Row 3 is left alone by a blocked step.
    EXPECT_EQ(w->posX(3), 1);
    EXPECT_EQ(w->posY(3), 2);

    // Walking away from the triangle is free.
    clearKeys();
    setKey(Key::LEFT, 1);
    cObject::update(w);
    // A free step stores the position it started from in row 3, so the old x appears here while
    // row 0 has moved on.
    EXPECT_EQ(w->posX(3), 320 * 256);
    EXPECT_LT(w->posX(0), 320 * 256);
}

// The camera is aimed so that the walker keeps 250 px from either side of the 640 px view: at 1150
// the target is 1150 - 250 = 900, at 500 it is 500 - 390 = 110. The scene then limits the target,
// for width 700 to at most 700 - 640 = 60. A walker still outside that view is put on its edge, so
// 800 becomes 60 + 640 = 700. A scene width of 0 means no limits.
TEST_F(EntityUpdateTest, CameraTargetKeepsTheWalkerInsideItsMarginsAndTheScene) {
    struct Case {
        const char* name;
        int32_t cameraX, walkerX;  // px
        int32_t sceneX, sceneWidth;
        int32_t targetX, walkerAfter;
    } cases[] = {
        {"inside the margins", 0, 320, 0, 0, 0, 320},
        {"150 px from the left edge", 1000, 1150, 0, 0, 900, 1150},
        {"left push clamped by the scene", 1000, 1150, 1000, 2000, 1000, 1150},
        {"left of the clamped view", 1000, 990, 1000, 2000, 1000, 1000},
        {"right push", 0, 500, 0, 0, 110, 500},
        {"right push clamped by the scene", 0, 500, 0, 700, 60, 500},
        {"right of the clamped view", 0, 800, 0, 700, 60, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cObject::s_sceneX = c.sceneX * 256;
        cObject::s_sceneWidth = c.sceneWidth;
        cObject::s_sceneHeight = c.sceneWidth != 0 ? 480 : 0;
        cObject* cam = cameraAt(c.cameraX, 0);
        cObject* w = walker(c.walkerX, 240);
        cObject::update(w);
        // Only the target row is checked: the camera gets a timed move of 60 ms and would travel
        // there in its own update.
        EXPECT_EQ(cam->posX(1), c.targetX * 256);
        EXPECT_EQ(w->posX(0), c.walkerAfter * 256);
        EXPECT_EQ(w->posX(1), c.walkerAfter * 256);
        EXPECT_EQ(cam->moveTime, 60);
        EXPECT_EQ(cam->moveDuration, 60);
    }
}

// Standing in the zone only remembers the entity's type, 30, in s_triggerEntity. Releasing fire or
// using the action zone then starts its script and resets the value to -1. Without a script the
// type stays remembered and nothing starts; outside the triangle there is nothing to trigger.
TEST_F(EntityUpdateTest, FireInATriggerZoneStartsTheEntitysScript) {
    struct Case {
        const char* name;
        int32_t walkerX;  // px; the zone spans x 100 to 200
        int32_t scriptId;
        bool fire, actionZone;
        int32_t triggerAfter;
        bool started;
    } cases[] = {
        {"standing in the zone", 150, 12, false, false, 30, false},
        {"fire released", 150, 12, true, false, -1, true},
        {"action button", 150, 12, false, true, -1, true},
        {"no script", 150, -1, true, false, 30, false},
        {"outside the zone", 300, 12, true, false, -1, false},
    };
    setWord(GS::SCENE, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        g_calls = {};
        clearKeys();
        // Cleared so that a non-null array afterwards proves this case stored the walker's
        // position.
        cObject::s_walkerX = nullptr;
        cObject::s_walkerY = nullptr;
        cameraAt(0, 0);
        cObject* w = walker(c.walkerX, 240);
        w->speed = 0;
        cObject* target = entity(Kind::INTERACTIVE, 30, 160, 240);
        target->scriptId = c.scriptId;
        cObject::s_triggerZones = zones({{100, 100, 200, 250, 100, 400, 30}});
        cObject::s_triggerZoneCount = 1;
        // Fire acts on release, hence -1 and not 1.
        if (c.fire) setKey(Key::FIRE, -1);
        cGame::s_zoneId = c.actionZone ? cObject::ACTION_ZONE : -1;
        cObject::update(w);
        EXPECT_EQ(cObject::s_triggerEntity, c.triggerAfter);
        if (c.started) {
            EXPECT_EQ(g_calls.scripts, std::vector<int32_t>{12});
            EXPECT_EQ(g_calls.params, std::vector<int32_t>{0});
            EXPECT_EQ(g_calls.conversationsCleared, 1);
            EXPECT_EQ(w->player->anim, 0);
            ASSERT_NE(cObject::s_walkerX, nullptr);
            // The position is kept per scene, at the index of the scene number, 4 here.
            EXPECT_EQ(cObject::s_walkerX->data()[4], c.walkerX * 256);
            EXPECT_EQ(cObject::s_walkerY->data()[4], 240 * 256);
        } else {
            EXPECT_TRUE(g_calls.scripts.empty());
            EXPECT_EQ(g_calls.conversationsCleared, 0);
        }
    }
}

// A 66 ms frame takes 100 to 34. A label already at 0 is removed by the next update, which sets
// its time and slot to -1; LABEL_HOLD is never counted down.
TEST_F(EntityUpdateTest, LabelsCountDownUnlessHeldAndSitAboveTheEntity) {
    struct Case {
        const char* name;
        int32_t time, cinematic;
        int32_t timeAfter;
        bool kept;
    } cases[] = {
        {"counting down", 100, -1, 34, true},
        {"paused by a cinematic", 100, 3, 100, true},
        {"held", cObject::LABEL_HOLD, -1, cObject::LABEL_HOLD, true},
        {"run out", 0, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cameraAt(100, 50);
        cObject* e = entity(Kind::PASSIVE, 30, 200, 150);
        ASSERT_TRUE(e->showLabel(newStringFromCString("Mira"), c.time));
        const int32_t slot = e->labelSlot;
        // Set after showLabel and taken back after the update, so it affects the countdown of this
        // one update only.
        cGame::s_cinematic = c.cinematic;
        cObject::update(e);
        cGame::s_cinematic = -1;
        EXPECT_EQ(e->labelTime, c.timeAfter);
        EXPECT_EQ(e->labelSlot, c.kept ? slot : -1);
        if (c.kept) {
            const int32_t* box = static_cast<IntArray*>(cGame::s_textBoxes->data()[slot])->data();
            // The entity is at y 150 and the camera at 50, so it stands at 100 on the screen. The
            // box centre is half its height and 30 px more above that.
            EXPECT_EQ(box[cGame::TextBox::Y], 100 - (box[cGame::TextBox::HEIGHT] >> 1) - 30);
        } else {
            // The next allocation must return the same slot, which shows that the text box was
            // really given back.
            EXPECT_EQ(cGame::allocTextBox(), slot);
        }
    }
}

TEST_F(EntityUpdateTest, LabelBoxesAreWiderInScene17) {
    // Scenes 16 and 18 are included to show that the wider box belongs to 17 alone and is not a
    // threshold.
    const struct {
        int32_t scene, width;
    } cases[] = {{0, 86}, {16, 86}, {17, 100}, {18, 86}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        cObject::clearObjects();
        cameraAt(100, 50);
        setWord(GS::SCENE, c.scene);
        cObject* e = entity(Kind::PASSIVE, 30, 200, 150);
        ASSERT_TRUE(e->showLabel(newStringFromCString("Mira"), cObject::LABEL_HOLD));
        cObject::update(e);
        const int32_t* box = static_cast<IntArray*>(cGame::s_textBoxes->data()[e->labelSlot])->data();
        EXPECT_EQ(box[cGame::TextBox::WIDTH], c.width);
        EXPECT_EQ(box[cGame::TextBox::X], 100) << "centred over the entity";
    }
    setWord(GS::SCENE, 0);
}

// One update per case. Strips of type 1 follow the night word in both directions; those of type 8
// follow the weather, but only with sprite slot 52. A member word of 2 turns the member's figure
// or object inactive, and 1 leaves the figure active with a marker.
TEST_F(EntityUpdateTest, StateStepsFollowNightWeatherAndMemberState) {
    using S = cObject::State;
    struct Case {
        const char* name;
        int32_t kind, type, slot, state;
        int32_t night, weather, member;  // member: state of the entity's party word
        int32_t stateAfter;
    } cases[] = {
        {"camera starts", Kind::CAMERA, 40, 0, S::NEW, 0, 0, -1, S::ACTIVE},
        {"night strip by night", Kind::STRIP, 1, 0, S::ACTIVE, 1, 0, -1, S::ACTIVE},
        {"night strip at dawn", Kind::STRIP, 1, 0, S::ACTIVE, 0, 0, -1, S::INACTIVE},
        {"night strip at dusk", Kind::STRIP, 1, 0, S::INACTIVE, 1, 0, -1, S::ACTIVE},
        {"rain strip when the rain stops", Kind::STRIP, 8, 52, S::ACTIVE, 0, 0, -1, S::INACTIVE},
        {"rain strip when it rains", Kind::STRIP, 8, 52, S::INACTIVE, 0, 1, -1, S::ACTIVE},
        {"rain strip of another bank", Kind::STRIP, 8, 3, S::ACTIVE, 0, 0, -1, S::ACTIVE},
        {"figure starts", Kind::PARTY, 14, 0, S::NEW, 0, 0, -1, S::ACTIVE},
        {"figure lost", Kind::PARTY, 14, 0, S::ACTIVE, 0, 0, 2, S::INACTIVE},
        {"afflicted figure", Kind::PARTY, 14, 0, S::ACTIVE, 0, 0, 1, S::ACTIVE},
        {"lost member's object", Kind::INTERACTIVE, 14, 0, S::NEW, 0, 0, 2, S::INACTIVE},
        {"object starts", Kind::INTERACTIVE, 30, 0, S::NEW, 0, 0, -1, S::ACTIVE},
        {"walker starts steered", Kind::WALKER, 13, 0, S::NEW, 0, 0, -1, S::STEERED},
        {"watcher starts", Kind::WALKER, 20, 0, S::NEW, 0, 0, -1, S::ACTIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cameraAt(0, 0);
        cObject* e = entity(c.kind, c.type, 10, 10, c.state);
        e->spriteSlot = c.slot;
        // A value other than -1, so that the walker check below can see the start step clear it.
        e->scriptId = 5;
        setWord(GS::NIGHT, c.night);
        setWord(GS::WEATHER, c.weather);
        // Entities of type 14 read the second party word, hence the + 1.
        setWord(GS::MEMBER_STATE + 1, c.member);
        cObject::update(e);
        EXPECT_EQ(e->state, c.stateAfter);
        if (c.kind == Kind::WALKER) { EXPECT_EQ(e->scriptId, -1); }
        // The marker player exists for state 1 and for no other state tried here.
        if (c.kind == Kind::PARTY) { EXPECT_EQ(e->markerPlayer != nullptr, c.member == 1); }
    }
}

// Phase time counts down, and the curve point is phase time x 256 / phase length, with length 0
// for the day and 1 for the night. The sun at 501 of 1000 gives 128, and so does the moon at 301
// of 600. At 3 the result is 0, and point 0 hides the body.
TEST_F(EntityUpdateTest, SkyBodiesFollowTheCurveByPhaseTime) {
    cGame::s_phaseLengths = newShortArray(3);
    cGame::s_phaseLengths->data()[0] = 1000;
    cGame::s_phaseLengths->data()[1] = 600;
    cGame::s_curvePoints = newShortArray(512);
    // The table holds x, y pairs. With y twice x, a mix-up of the coordinates or a wrong index
    // shows in the result.
    for (int32_t c = 0; c < 256; ++c) {
        cGame::s_curvePoints->data()[2 * c] = int16_t(c);
        cGame::s_curvePoints->data()[2 * c + 1] = int16_t(2 * c);
    }
    struct Case {
        const char* name;
        int32_t type, night, phaseTime;
        bool hidden;
        int32_t point;  // curve point when shown
    } cases[] = {
        {"sun at the start of the day", cObject::Type::SUN, 0, 999, false, 255},
        {"sun at mid-day", cObject::Type::SUN, 0, 501, false, 128},
        {"sun at the end of the day", cObject::Type::SUN, 0, 3, true, 0},
        {"sun at night", cObject::Type::SUN, 1, 300, true, 0},
        {"moon at night", cObject::Type::MOON, 1, 301, false, 128},
        {"moon by day", cObject::Type::MOON, 0, 300, true, 0},
        {"night layer by day", 0, 0, 300, true, 0},
        {"night layer at night", 0, 1, 300, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::clearObjects();
        cameraAt(0, 0);
        cObject* e = entity(Kind::LAYER, c.type, 7, 9);
        // Starts hidden, so the visible cases pass only if the update itself clears the flag.
        e->flags = Flag::HIDDEN;
        setWord(GS::NIGHT, c.night);
        setWord(GS::PHASE_TIME, c.phaseTime);
        cObject::update(e);
        EXPECT_EQ(e->hidden(), c.hidden);
        if (c.point >= 0 && !c.hidden) {
            EXPECT_EQ(e->posX(0), c.point * 256);
            EXPECT_EQ(e->posY(0), 2 * c.point * 256);
        }
    }

    // A phase length of 0 hides the body instead of dividing by it.
    cGame::s_phaseLengths->data()[0] = 0;
    cObject::clearObjects();
    // Unlike in the loop, HIDDEN is not set here, so the update has to hide the sun itself.
    cObject* sun = entity(Kind::LAYER, cObject::Type::SUN, 7, 9);
    setWord(GS::NIGHT, 0);
    cObject::update(sun);
    EXPECT_TRUE(sun->hidden());
}

}  // namespace
