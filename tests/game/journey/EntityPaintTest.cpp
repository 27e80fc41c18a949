// Entity painting: what each kind draws in its states, the overlay behind a
// figure, the tile walker's target marker, strip gaps, and the marker layer
// with the affliction counter.
#include "platform/lcdui/Image.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

// Paints single entities on a small canvas and judges them by pixel colours and counts.
// cObject::paint draws bodies, overlays and strips when called with 1, and the marker with its
// counter when called with 0. Players are put at their screen positions by hand, because animate
// is not run here and paint uses the positions it finds. The canvas is filled with 0 between
// paints, so the pixels left over belong to the last call.
class EntityPaintTest : public JourneyFixture {
protected:
    Image* canvas = nullptr;

    void SetUp() override {
        JourneyFixture::SetUp();
        canvas = mutableImage(64, 48);
        // paint takes no target and draws through this shared graphics object, so it has to point
        // at the canvas before the first paint.
        cGame::s_graphics = graphicsOn(canvas);
    }
    // A player standing at (x, y), in palette `palette`.
    static TNLibPlayer* standing(ASprite* s, int32_t x, int32_t y, int32_t palette = -1) {
        // Setting x and y directly does the work that animate would otherwise do.
        TNLibPlayer* p = player(s, 0);
        p->x = x;
        p->y = y;
        p->palette = palette;
        return p;
    }
    int32_t drawnPixels() { return countNot(canvas, 0); }
};

TEST_F(EntityPaintTest, EachKindDrawsItsBodyOnlyInItsDrawnStates) {
    // Painting and animating differ in their states: a new interactive object is placed by animate
    // but not drawn here. A walker of Kind::WALKER is drawn even when hidden and inactive, though
    // not when new.
    struct Case {
        const char* name;
        int32_t kind, type, state, flags;
        bool drawn;
    } cases[] = {
        {"figure", Kind::PARTY, 13, 1, 0, true},
        {"new figure", Kind::PARTY, 13, 0, 0, false},
        {"inactive figure", Kind::PARTY, 13, 3, 0, false},
        {"hidden figure", Kind::PARTY, 13, 1, Flag::HIDDEN, false},
        {"type 11 is never drawn", Kind::PARTY, cObject::Type::UNDRAWN, 1, 0, false},
        {"layer", Kind::LAYER, 5, 1, 0, true},
        {"inactive layer", Kind::LAYER, 5, 3, 0, false},
        {"object", Kind::INTERACTIVE, 30, 1, 0, true},
        {"new object", Kind::INTERACTIVE, 30, 0, 0, false},
        {"hidden object", Kind::INTERACTIVE, 30, 1, Flag::HIDDEN, false},
        {"hidden inactive walker", Kind::WALKER, 13, 3, Flag::HIDDEN, true},
        {"new walker", Kind::WALKER, 13, 0, 0, false},
        {"tile walker", Kind::TILE_WALKER, 40, 1, 0, true},
        {"tile walker in state 3", Kind::TILE_WALKER, 40, 3, 0, true},
        {"hidden tile walker", Kind::TILE_WALKER, 40, 1, Flag::HIDDEN, false},
        {"passive entity", Kind::PASSIVE, 40, 1, 0, false},
        {"camera", Kind::CAMERA, 40, 1, 0, false},
    };
    ASprite* s = standardBank();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        cObject* e = cObject::create(0, 0);
        e->kind = c.kind;
        e->type = c.type;
        e->state = c.state;
        e->flags = c.flags;
        e->player = standing(s, 10, 4);
        cObject::paint(e, 1);
        // The frame is 2 by 2 px, so a body drawn once leaves 4 pixels.
        EXPECT_EQ(drawnPixels(), c.drawn ? 4 : 0);
        if (c.drawn) { EXPECT_EQ(pixel(canvas, 10, 4), kRed); }
        fill(canvas, 0);
        cObject::paint(e, 0);
        EXPECT_EQ(drawnPixels(), 0) << "no marker player";
    }
}

TEST_F(EntityPaintTest, FigureOverlayLiesBehindTheFigure) {
    ASprite* s = standardBank();
    cObject* e = cObject::create(0, 0);
    e->kind = Kind::PARTY;
    e->type = 14;
    e->state = 1;
    e->player = standing(s, 10, 4, 0);
    // The figure covers (10, 4) to (11, 5) and the overlay (11, 5) to (12, 6). They share just
    // (11, 5), whose colour tells which was drawn last: palette 0 is red, palette 1 green.
    e->overlayPlayer = standing(s, 11, 5, 1);
    cObject::paint(e, 1);
    EXPECT_EQ(pixel(canvas, 10, 4), kRed);
    EXPECT_EQ(pixel(canvas, 11, 5), kRed) << "the figure covers the overlay";
    EXPECT_EQ(pixel(canvas, 12, 6), kGreen);
}

TEST_F(EntityPaintTest, TileWalkerDrawsItsTargetMarkerOnlyWithAnAnimation) {
    ASprite* s = standardBank();
    cObject* e = cObject::create(0, 0);
    e->kind = Kind::TILE_WALKER;
    e->state = 1;
    e->player = standing(s, 10, 4);
    e->overlayPlayer = standing(s, 30, 4);
    cObject::paint(e, 1);
    EXPECT_EQ(pixel(canvas, 30, 4), kRed);
    fill(canvas, 0);
    // Animation -1 leaves the overlay player in place with nothing to show; the 4 pixels counted
    // below are the walker's own.
    e->overlayPlayer->setAnim(-1, -1);
    cObject::paint(e, 1);
    EXPECT_EQ(pixel(canvas, 30, 4), 0);
    EXPECT_EQ(drawnPixels(), 4);
}

TEST_F(EntityPaintTest, StripDrawsVisibleSegmentsAndLeavesGapsForEmptyOnes) {
    ASprite* s = standardBank();
    cObject* e = entity(Kind::STRIP, 20, -30, 0);
    makeStrip(e, s, {{0, 20}, {0, 10}, {-1, 10}, {0, 10}, {0, 10}, {0, 30}});
    // Left ends: -30 (skipped), -10, 0 (empty), 10, 20, 30 (beyond a 25 px view).
    cObject::s_viewWidth = 25;
    const int32_t xs[] = {-30, -10, 0, 10, 20, 30};
    for (int32_t j = 0; j < 6; ++j) {
        // Each left end is the sum of the widths before it, from -30 on. The 2 px shift sets the
        // picture inside its segment.
        e->segmentPlayer(j)->x = xs[j] + 2;
        e->segmentPlayer(j)->y = 8;
    }
    cObject::paint(e, 1);
    EXPECT_EQ(pixel(canvas, 12, 8), kRed);
    EXPECT_EQ(pixel(canvas, 22, 8), kRed);
    EXPECT_EQ(pixel(canvas, 2, 8), 0) << "the empty segment";
    EXPECT_EQ(pixel(canvas, 32, 8), 0) << "beyond the view";
    // Two segments of 4 pixels each, those beginning at 10 and 20.
    EXPECT_EQ(drawnPixels(), 8) << "and the skipped one left of the screen";

    fill(canvas, 0);
    e->type = cObject::Type::UNDRAWN;
    cObject::paint(e, 1);
    EXPECT_EQ(drawnPixels(), 0);
}

TEST_F(EntityPaintTest, MarkerLayerShowsAnAfflictedMembersCounterAboveTheMarker) {
    ASprite* s = standardBank();
    cGame::s_fonts->data()[2] = font_test::loadFont();
    setWord(GS::CONDITION_TIME, 3);
    // The counter goes with member values 0 and 1. A well (-1) or lost (2) member has the marker
    // alone, and a hidden or inactive one has neither.
    struct Case {
        const char* name;
        int32_t type, member, state, flags;
        bool marker, counter;
    } cases[] = {
        {"afflicted member", 14, 1, 1, 0, true, true},
        {"member in the first affliction", 13, 0, 1, 0, true, true},
        {"well member", 14, -1, 1, 0, true, false},
        {"lost member", 14, 2, 1, 0, true, false},
        {"another type", 19, 1, 1, 0, true, false},
        {"hidden member", 14, 1, 1, Flag::HIDDEN, false, false},
        {"inactive member", 14, 1, 3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) setWord(GS::MEMBER_STATE + m, -1);
        // Type 14 writes word 1. Type 19 owns no member word, so its value 1 is left unused.
        if (c.type <= 17) setWord(GS::MEMBER_STATE + c.type - 13, c.member);
        cObject* e = cObject::create(0, 0);
        e->kind = Kind::PARTY;
        e->type = c.type;
        e->state = c.state;
        e->flags = c.flags;
        e->player = standing(s, 0, 0);
        e->markerPlayer = standing(s, 30, 40);
        cObject::paint(e, 0);
        EXPECT_EQ(pixel(canvas, 30, 40), c.marker ? kRed : 0);
        // The counter: text whose bottom is 16 px above the marker, centred on it.
        int32_t above = 0, left = 64, right = -1;
        // Finds the extent of what is drawn in rows 0 to 23. The figure stands at (0, 0), so a
        // count of 0 also shows that this layer leaves the body out.
        for (int32_t y = 0; y < 40 - 16; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if (pixel(canvas, x, y) != 0) {
                    ++above;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_EQ(above > 0, c.counter);
        // The middle of the text may be up to 4 px off the marker's x of 30, which leaves room for
        // glyph widths and rounding.
        if (c.counter) { EXPECT_LE(std::abs((left + right) / 2 - 30), 4); }
        // Rows 24 to 39, the gap between counter and marker, must stay empty.
        for (int32_t y = 40 - 16; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(pixel(canvas, x, y), 0) << x << ", " << y;
        // The body layer draws the figure, never the marker.
        fill(canvas, 0);
        cObject::paint(e, 1);
        EXPECT_EQ(pixel(canvas, 30, 40), 0);
    }
}

}  // namespace
