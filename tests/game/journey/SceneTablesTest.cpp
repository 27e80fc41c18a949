// The scene's tables: the zone search, the camera clamp, the display list and
// the object table, releasing a scene, the type table, name labels and the
// state message.
#include <string>

#include "runtime/String.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

// Checks the static tables cObject shares across a scene: zones, camera bounds, the object table
// with its display list, the type table and the text boxes that labels borrow. Entities enter
// through addToDisplayList, which fills the table in insertion order and links the list in z
// order, and clearObjects undoes both along with the labels. The scene bounds and tables are
// static, so a test sets the values it depends on. The helpers build zone tables and strings and
// turn the display list into a string of ids for comparison.
class SceneTablesTest : public JourneyFixture {
protected:
    // Each row becomes seven shorts: the six values given are x and y of three corners in whole
    // pixels, and the seventh stays as newShortArray left it. A row of more than seven values
    // would write past the array.
    static ObjectArray* zones(const std::vector<std::vector<int32_t>>& rows) {
        ObjectArray* table = newObjectArray(int32_t(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            ShortArray* r = newShortArray(7);
            for (size_t k = 0; k < rows[i].size(); ++k) r->data()[k] = int16_t(rows[i][k]);
            table->data()[i] = r;
        }
        return table;
    }
    // Walking forward also checks that each successor points back, so comparing the order tests
    // both link directions. The head's own prev is not covered here.
    static std::string listOrder() {
        std::string out;
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
            if (e->next != nullptr) { EXPECT_EQ(e->next->prev, e); }
            out += std::to_string(e->id) + " ";
        }
        return out;
    }
    static String* text(const char* s) { return newStringFromCString(s); }
};

// Zone corners are whole pixels while the point is 8.8, so the scales have to be matched inside
// findZone. The slanted edge of tri is x + y = 300, which puts (150, 150) exactly on it and
// therefore outside.
TEST_F(SceneTablesTest, FindZoneNeedsThePointStrictlyInsideAClockwiseTriangle) {
    const std::vector<int32_t> tri = {100, 100, 200, 100, 100, 200};
    // The same three corners as tri in the opposite winding, so only the order of the corners can
    // make the result differ.
    const std::vector<int32_t> swapped = {100, 100, 100, 200, 200, 100};
    // All three corners lie on x = y, so the triangle has no area and no point can be strictly
    // inside.
    const std::vector<int32_t> line = {100, 100, 150, 150, 200, 200};
    const std::vector<int32_t> far = {300, 300, 400, 300, 300, 400};
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> zones;
        // The count is separate from the table's length: 1 with two rows hides the second zone,
        // and 5 with one row must not read past the table.
        int32_t count, x, y;  // x, y in 8.8
        // Index of the first zone that contains the point, or -1 for none.
        int32_t expected;
    } cases[] = {
        {"inside", {tri}, 1, 120 * 256, 120 * 256, 0},
        {"inside with a fraction", {tri}, 1, 120 * 256 + 255, 120 * 256 + 255, 0},
        {"on the left edge", {tri}, 1, 100 * 256, 150 * 256, -1},
        {"on the top edge", {tri}, 1, 150 * 256, 100 * 256, -1},
        {"on the slanted edge", {tri}, 1, 150 * 256, 150 * 256, -1},
        {"at a vertex", {tri}, 1, 200 * 256, 100 * 256, -1},
        {"outside", {tri}, 1, 250 * 256, 250 * 256, -1},
        {"vertices reversed", {swapped}, 1, 120 * 256, 120 * 256, -1},
        {"degenerate", {line}, 1, 150 * 256, 150 * 256, -1},
        {"second zone", {tri, far}, 2, 320 * 256, 320 * 256, 1},
        {"first of two that contain it", {tri, tri}, 2, 120 * 256, 120 * 256, 0},
        {"beyond the count", {tri, far}, 1, 320 * 256, 320 * 256, -1},
        {"count above the table", {far}, 5, 320 * 256, 320 * 256, 0},
        {"negative point", {tri}, 1, -120 * 256, -120 * 256, -1},
        {"very far point", {tri}, 1, INT32_MAX, INT32_MAX, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cObject::findZone(c.x, c.y, zones(c.zones), c.count), c.expected);
    }
    // A null table gives -1 even though the count claims three zones.
    EXPECT_EQ(cObject::findZone(120 * 256, 120 * 256, nullptr, 3), -1);
}

// The furthest target is scene size minus view size: 2000 - 640 = 1360, so 1500 is pulled back to
// 1360. When the view is wider than the scene the far edge wins, 500 - 640 = -140. A zero width or
// height turns the clamp off for both axes.
TEST_F(SceneTablesTest, ClampKeepsTheViewInsideTheSceneBounds) {
    struct Case {
        const char* name;
        int32_t sceneW, sceneH, viewW, viewH;
        int32_t tx, ty;  // 8.8
        int32_t ex, ey;
    } cases[] = {
        {"left of the scene", 2000, 480, 640, 480, -5 * 256, 0, 0, 0},
        {"past the right edge", 2000, 480, 640, 480, 1500 * 256, 0, 1360 * 256, 0},
        {"inside", 2000, 480, 640, 480, 500 * 256, 0, 500 * 256, 0},
        {"above and below", 2000, 600, 640, 480, 0, -3 * 256, 0, 0},
        {"below the bottom", 2000, 600, 640, 480, 0, 200 * 256, 0, 120 * 256},
        {"no width: no clamp", 0, 480, 640, 480, -5 * 256, -7 * 256, -5 * 256, -7 * 256},
        {"no height: no clamp", 2000, 0, 640, 480, 1500 * 256, 0, 1500 * 256, 0},
        {"view wider than the scene ends at the far edge", 500, 480, 640, 480, 100 * 256, 0, -140 * 256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cObject::s_sceneX = 0;
        cObject::s_sceneY = 0;
        cObject::s_sceneWidth = c.sceneW;
        cObject::s_sceneHeight = c.sceneH;
        cObject::s_viewWidth = c.viewW;
        cObject::s_viewHeight = c.viewH;
        cObject* cam = cObject::create(0, 0);
        cam->posX(cObject::POS_TARGET) = c.tx;
        cam->posY(cObject::POS_TARGET) = c.ty;
        cObject::clampToSceneBounds(cam);
        EXPECT_EQ(cam->posX(cObject::POS_TARGET), c.ex);
        EXPECT_EQ(cam->posY(cObject::POS_TARGET), c.ey);
        EXPECT_EQ(cam->posX(cObject::POS_CURRENT), 0) << "only the target moves";
    }
    // The origin is 8.8 but the sizes are whole pixels. The view is still 640 by 480 from the last
    // case, so x may range from 100 to 1460 and a camera created to the left of that lands on 100.
    cObject::s_sceneX = 100 * 256;
    cObject::s_sceneWidth = 2000;
    cObject::s_sceneHeight = 480;
    cObject* cam = cObject::create(50, 0);
    cObject::clampToSceneBounds(cam);
    EXPECT_EQ(cam->posX(cObject::POS_TARGET), 100 * 256) << "the bounds' own corner";
}

TEST_F(SceneTablesTest, DisplayListKeepsKeyOrderAndPutsANewEqualKeyFirst) {
    // The key must be set before the insertion, because addToDisplayList places the entity by its
    // z at that moment.
    auto add = [](int32_t id, int32_t z) {
        cObject* e = cObject::create(0, 0);
        e->id = id;
        e->z = z;
        EXPECT_TRUE(cObject::addToDisplayList(e));
        return e;
    };
    // Kept to check later that the old head's prev is relinked when 14 goes in front of it.
    cObject* a = add(10, 0);
    add(11, 1);
    add(12, 2);
    EXPECT_EQ(listOrder(), "10 11 12 ");
    add(13, 1);
    EXPECT_EQ(listOrder(), "10 13 11 12 ") << "before the entity with the equal key";
    add(14, -1);
    EXPECT_EQ(listOrder(), "14 10 13 11 12 ");
    add(15, 9);
    EXPECT_EQ(listOrder(), "14 10 13 11 12 15 ");
    // The head's prev is the one link that listOrder does not check.
    EXPECT_EQ(cObject::firstInDisplayList()->prev, nullptr);
    EXPECT_EQ(a->prev->id, 14);
    // The table keeps the order of insertion.
    ASSERT_EQ(cGame::s_objectCount, 6);
    // Ids were given out in insertion order, so slot i must hold id 10 + i whatever its z.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cObject::objectAt(i)->id, 10 + i);
        EXPECT_EQ(cObject::objectAt(i)->index, i);
    }
}

TEST_F(SceneTablesTest, AFullObjectTableRefusesTheEntity) {
    for (int32_t i = 0; i < cObject::OBJECT_SLOTS; ++i) entity(Kind::PASSIVE, 1, 0, 0);
    cObject* extra = cObject::create(0, 0);
    extra->z = 1000;
    EXPECT_FALSE(cObject::addToDisplayList(extra));
    EXPECT_EQ(cGame::s_objectCount, cObject::OBJECT_SLOTS);
    // Walking the list as well as reading the counter shows that the refused entity was not linked
    // in either.
    int32_t listed = 0;
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) ++listed;
    EXPECT_EQ(listed, cObject::OBJECT_SLOTS);
}

TEST_F(SceneTablesTest, ClearObjectsFreesLabelsAndEmptiesTheScene) {
    cObject* a = entity(Kind::PARTY, 13, 0, 0);
    cObject* b = entity(Kind::PARTY, 14, 0, 0);
    entity(Kind::LAYER, 7, 0, 0);
    // One held label and one timed label, since clearing has to free both sorts.
    ASSERT_TRUE(a->showLabel(text("Ann"), cObject::LABEL_HOLD));
    ASSERT_TRUE(b->showLabel(text("Bo"), 500));
    ASSERT_NE(a->labelSlot, b->labelSlot);
    // Copied now because releasing a label resets labelSlot to -1.
    const int32_t slotA = a->labelSlot, slotB = b->labelSlot;
    // A slot held by some screen stays.
    const int32_t screenSlot = cGame::allocTextBox();
    cGame::layoutTextBox(screenSlot, text("menu"), 0, 0, 10, 10, 1, 0, false);

    cObject::clearObjects();

    EXPECT_EQ(cGame::s_textBoxTexts->data()[slotA], nullptr);
    EXPECT_EQ(cGame::s_textBoxTexts->data()[slotB], nullptr);
    EXPECT_NE(cGame::s_textBoxTexts->data()[screenSlot], nullptr);
    EXPECT_EQ(cGame::s_objectCount, 0);
    EXPECT_EQ(cGame::s_displayList, nullptr);
    // An empty object slot is null, while an empty type entry is -1, because 0 is a valid entity
    // index.
    for (int32_t i = 0; i < cObject::OBJECT_SLOTS; ++i) ASSERT_EQ(cGame::s_objects->data()[i], nullptr);
    for (int32_t t = 0; t < cObject::TYPE_COUNT; ++t) ASSERT_EQ(cObject::s_entityByType->data()[t], -1);
}

// A type the new scene lacks must not resolve to an entity of the old one,
// nor to whatever entity now holds the old index.
TEST_F(SceneTablesTest, TypeTableNeverNamesAnEntityOfAnotherScene) {
    entity(Kind::PASSIVE, 4, 0, 0);
    // This layer takes index 1, the index that the second entity of the next scene gets again.
    cObject* oldLayer = entity(Kind::LAYER, 7, 0, 0);
    EXPECT_EQ(cObject::entityOfType(7), oldLayer);

    cObject::clearObjects();
    entity(Kind::PASSIVE, 5, 0, 0);
    cObject* second = entity(Kind::PASSIVE, 6, 0, 0);
    EXPECT_EQ(second->index, oldLayer->index);
    EXPECT_EQ(cObject::entityOfType(7), nullptr);
    EXPECT_EQ(cObject::entityOfType(6), second);

    // Even a stale entry is checked against the entity's type.
    cObject::s_entityByType->data()[7] = second->index;
    EXPECT_EQ(cObject::entityOfType(7), nullptr);
    // Only two entities exist, so index 349 has none behind it and must resolve to null.
    cObject::s_entityByType->data()[7] = 349;
    EXPECT_EQ(cObject::entityOfType(7), nullptr);
    // The values just outside either end of the type table: the setter must ignore them and the
    // lookup must return null.
    for (int32_t bad : {-1, cObject::TYPE_COUNT}) {
        cObject::setEntityOfType(bad, 0);
        EXPECT_EQ(cObject::entityOfType(bad), nullptr);
    }
}

TEST_F(SceneTablesTest, LabelsTakeOneSlotAndAreNotShownWithoutAFreeSlot) {
    cObject* e = entity(Kind::PARTY, 13, 0, 0);
    ASSERT_TRUE(e->showLabel(text("Ann"), 300));
    const int32_t slot = e->labelSlot;
    EXPECT_GE(slot, 0);
    EXPECT_EQ(e->labelTime, 300);
    EXPECT_NE(cGame::s_textBoxTexts->data()[slot], nullptr);
    // Showing a label over an existing one replaces the text in place, so repeated labels cannot
    // use up the boxes.
    ASSERT_TRUE(e->showLabel(text("Ann again"), cObject::LABEL_HOLD));
    EXPECT_EQ(e->labelSlot, slot) << "the entity keeps its slot";
    e->removeLabel();
    EXPECT_EQ(e->labelSlot, -1);
    EXPECT_EQ(e->labelTime, -1);
    EXPECT_EQ(cGame::s_textBoxTexts->data()[slot], nullptr);

    // Every slot taken: the label is not shown and no box changes.
    for (int32_t s = 0; s < cGame::TEXT_BOX_COUNT; ++s)
        cGame::layoutTextBox(s, text("busy"), 0, 0, 10, 10, 1, 0, false);
    // A box counts as taken once it holds a text. The pointers are saved to show that the refused
    // label replaced none of them.
    std::vector<Object*> before(cGame::s_textBoxTexts->data(), cGame::s_textBoxTexts->data() + cGame::TEXT_BOX_COUNT);
    cObject* f = entity(Kind::PARTY, 14, 0, 0);
    EXPECT_FALSE(f->showLabel(text("Bo"), 300));
    EXPECT_EQ(f->labelSlot, -1);
    EXPECT_EQ(f->labelText, nullptr);
    for (int32_t s = 0; s < cGame::TEXT_BOX_COUNT; ++s) EXPECT_EQ(cGame::s_textBoxTexts->data()[s], before[size_t(s)]);
    // The refused entity has slot -1, so clearing the scene must leave all the boxes, which it
    // never owned, as they are.
    cObject::clearObjects();
    for (int32_t s = 0; s < cGame::TEXT_BOX_COUNT; ++s) EXPECT_NE(cGame::s_textBoxTexts->data()[s], nullptr);
}

TEST_F(SceneTablesTest, StateMessageSetsTheStateAndClearsItsTime) {
    registerJourney();
    cGame::createMessageRing();
    // Takes index 0, so the message below has to find its entity by a nonzero index.
    entity(Kind::PASSIVE, 1, 0, 0);
    cObject* e = entity(Kind::PARTY, 13, 0, 0);
    e->stateTime = 900;
    cGame::sendMessage(cGame::MessageCode::OBJECT, e->index, cObject::State::INACTIVE);
    EXPECT_EQ(e->state, cObject::State::INACTIVE);
    EXPECT_EQ(e->stateTime, 0);
    cGame::sendMessage(cGame::MessageCode::OBJECT, 200, 1);  // no entity there: logged only

    cObject::handleMessage(e, cGame::MessageCode::OBJECT, 1);
    EXPECT_EQ(e->state, 1);
    // A nonzero time, so that a wrong reset by the UPDATE message would show.
    e->stateTime = 5;
    cObject::handleMessage(e, cGame::MessageCode::UPDATE, 3);
    EXPECT_EQ(e->state, 1);
    EXPECT_EQ(e->stateTime, 5);

    // The engine's loading step clears the scene through the hook.
    cGame::clearObjects();
    EXPECT_EQ(cGame::s_objectCount, 0);
}

}  // namespace
