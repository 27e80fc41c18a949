/*
 * Creates scene entities and keeps them reachable in two ways: by index in cGame::s_objects, and
 * in ascending z through the linked list headed by cGame::s_displayList. An entity from create
 * needs its z before addToDisplayList, which picks the list position from it and assigns the index
 * that setEntityOfType can then record. Lookups return null for a bad index or a foreign class, so
 * callers test the result. clearObjects resets table, list and type index together, since they
 * refer to the same entities.
 */
#include "game/journey/cObject.h"

#include "engine/TNLibPlayer.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

cObjectStatics cObject_statics;
TV_STATIC_RUN(ClassId::cObject, cObject_statics, &cObjectStatics::s_entityByType, &cObjectStatics::s_blockZones,
              &cObjectStatics::s_triggerZones, &cObjectStatics::s_walkerX, &cObjectStatics::s_walkerY);

namespace {

int32_t g_scratch[2];

IntArray* posRow(ObjectArray* pos, int32_t row) {
    if (pos == nullptr || row < 0 || row >= pos->m_length) return nullptr;
    return static_cast<IntArray*>(pos->data()[row]);
}

// Each failed lookup zeroes the scratch pair again, so a value written through an earlier scratch
// reference is not read back by the next caller. Only row is range-checked; word must be 0 or 1.
int32_t& posWord(ObjectArray* pos, int32_t row, int32_t word) {
    IntArray* r = posRow(pos, row);
    if (r == nullptr || r->m_length < 2) {
        g_scratch[0] = g_scratch[1] = 0;
        return g_scratch[word];
    }
    return r->data()[word];
}

cObject* asEntity(Object* o) {
    return o != nullptr && o->m_classId == ClassId::cObject ? static_cast<cObject*>(o) : nullptr;
}

}  // namespace

cObject::cObject() : Object(kClassId) {}

cObject* cObject::create(int32_t x, int32_t y) {
    cObject* e = newObject<cObject>();
    if (e == nullptr) return nullptr;
    const int32_t lengths[] = {4, 2};
    e->pos = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    // Pixels become 8.8 fixed point: x = 10 is stored as 2560. Row 3 (POS_PREVIOUS) is not written
    // here.
    for (int32_t row = POS_CURRENT; row <= POS_START; ++row) {
        e->posX(row) = x * 256;
        e->posY(row) = y * 256;
    }
    // Slot 0 counts as a held text box, so a zeroed field would make removeLabel or clearObjects
    // free a box this entity never took.
    e->labelSlot = -1;
    return e;
}

int32_t& cObject::posX(int32_t row) { return posWord(pos, row, 0); }
int32_t& cObject::posY(int32_t row) { return posWord(pos, row, 1); }

IntArray* cObject::segment(int32_t j) const {
    if (segments == nullptr || j < 0 || j >= segments->m_length) return nullptr;
    IntArray* s = static_cast<IntArray*>(segments->data()[j]);
    return s != nullptr && s->m_length >= 2 ? s : nullptr;
}

TNLibPlayer* cObject::segmentPlayer(int32_t j) const {
    if (segmentPlayers == nullptr || j < 0 || j >= segmentPlayers->m_length) return nullptr;
    Object* p = segmentPlayers->data()[j];
    return p != nullptr && p->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(p) : nullptr;
}

int32_t cObject::screenX(int32_t x) {
    cObject* c = camera();
    // The subtraction comes before the shift, so the fractions take part: x = 2560 with the camera
    // at 1000 gives 1560 >> 8 = 6, while shifting each first would give 10 - 3 = 7. With no camera
    // the origin is 0.
    return (x - (c != nullptr ? c->posX(POS_CURRENT) : 0)) >> 8;
}

int32_t cObject::screenY(int32_t y) {
    cObject* c = camera();
    return (y - (c != nullptr ? c->posY(POS_CURRENT) : 0)) >> 8;
}

// ---- object table and display list ---------------------------------------------------

bool cObject::addToDisplayList(cObject* entity) {
    ObjectArray* table = cGame::s_objects;
    if (entity == nullptr || table == nullptr || cGame::s_objectCount < 0 ||
        cGame::s_objectCount >= table->m_length) {
        DebugPrintf("cGame.addToDisplayList: object table full (%d); entity not added", int(cGame::s_objectCount));
        return false;
    }
    cObject* before = nullptr;
    cObject* after = firstInDisplayList();
    // Stops at the first z that is not smaller: adding z 3 to a list of 1, 3, 5 puts the entity
    // between 1 and the old 3. The entity must not be listed already, because its prev and next
    // are overwritten.
    while (after != nullptr && after->z < entity->z) {
        before = after;
        after = after->next;
    }
    entity->prev = before;
    entity->next = after;
    if (before != nullptr) before->next = entity;
    else cGame::s_displayList = entity;
    if (after != nullptr) after->prev = entity;

    entity->index = cGame::s_objectCount++;
    table->data()[entity->index] = entity;
    return true;
}

void cObject::clearObjects() {
    if (ObjectArray* table = cGame::s_objects; table != nullptr) {
        // Runs over the full table length, not just s_objectCount, so no slot keeps a reference to
        // an old entity.
        for (int32_t i = 0; i < table->m_length; ++i) {
            cObject* e = asEntity(table->data()[i]);
            if (e != nullptr && e->labelSlot >= 0) cGame::freeTextBox(e->labelSlot);
            table->data()[i] = nullptr;
        }
    }
    cGame::s_objectCount = 0;
    cGame::s_displayList = nullptr;
    // A type the next scene lacks must not name an entity of this one.
    if (IntArray* byType = s_entityByType; byType != nullptr) {
        for (int32_t t = 0; t < byType->m_length; ++t) byType->data()[t] = -1;
    }
}

cObject* cObject::objectAt(int32_t index) {
    ObjectArray* table = cGame::s_objects;
    if (table == nullptr || index < 0 || index >= table->m_length || index >= cGame::s_objectCount) return nullptr;
    return asEntity(table->data()[index]);
}

cObject* cObject::firstInDisplayList() { return asEntity(cGame::s_displayList); }

cObject* cObject::camera() { return asEntity(cGame::s_camera); }

cObject* cObject::entityOfType(int32_t type) {
    IntArray* byType = s_entityByType;
    if (byType == nullptr || type < 0 || type >= byType->m_length) return nullptr;
    cObject* e = objectAt(byType->data()[type]);
    // The table stores bare indices that setEntityOfType does not check, so the entity found must
    // still carry the requested type.
    return e != nullptr && e->type == type ? e : nullptr;
}

void cObject::setEntityOfType(int32_t type, int32_t index) {
    if (type < 0 || type >= TYPE_COUNT) return;
    if (s_entityByType == nullptr) {
        s_entityByType = newIntArray(TYPE_COUNT);
        if (s_entityByType == nullptr) return;
        // Index 0 is a real entity, so without this fill every unrecorded type would point at it.
        for (int32_t t = 0; t < TYPE_COUNT; ++t) s_entityByType->data()[t] = -1;
    }
    s_entityByType->data()[type] = index;
}

// ---- state messages -----------------------------------------------------------------------

void cObject::setStateMessage(int32_t index, int32_t state) {
    cObject* e = objectAt(index);
    if (e == nullptr) {
        DebugPrintf("cObject.handleMessage: no entity at index %d", int(index));
        return;
    }
    e->state = state;
    e->stateTime = 0;
}

void cObject::handleMessage(cObject* entity, int32_t code, int32_t param) {
    if (entity == nullptr || code != cGame::MessageCode::OBJECT) return;
    entity->state = param;
    entity->stateTime = 0;
}

// ---- geometry ------------------------------------------------------------------------------

void cObject::clampToSceneBounds(cObject* entity) {
    if (entity == nullptr || s_sceneWidth == 0 || s_sceneHeight == 0) return;
    int32_t& tx = entity->posX(POS_TARGET);
    int32_t& ty = entity->posY(POS_TARGET);
    // s_sceneX and s_sceneY are already 8.8 while the sizes are pixels, hence the factor 256 on
    // sizes only. With origin 0, scene width 1000 and view width 640, a target of 400 px would end
    // at 1040, so it is pulled back to 360 px. The far edge is tested last and therefore wins over
    // the near one.
    if (tx < s_sceneX) tx = s_sceneX;
    if (ty < s_sceneY) ty = s_sceneY;
    if (tx + s_viewWidth * 256 > s_sceneX + s_sceneWidth * 256) tx = s_sceneX + (s_sceneWidth - s_viewWidth) * 256;
    if (ty + s_viewHeight * 256 > s_sceneY + s_sceneHeight * 256)
        ty = s_sceneY + (s_sceneHeight - s_viewHeight) * 256;
}

int32_t cObject::findZone(int32_t x, int32_t y, ObjectArray* zones, int32_t count) {
    if (zones == nullptr) return -1;
    const int64_t px = x >> 8, py = y >> 8;
    if (count > zones->m_length) count = zones->m_length;
    for (int32_t i = 0; i < count; ++i) {
        Object* row = zones->data()[i];
        if (row == nullptr || row->m_classId != ClassId::ShortArray) continue;
        ShortArray* v = static_cast<ShortArray*>(row);
        // Six words are enough for the three corners; longer rows, such as trigger zones with a
        // type in word 6, pass too.
        if (v->m_length < 6) continue;
        // The point is inside when the cross product is positive for all three edges, the last
        // running from corner 2 back to corner 0. For (0,0), (10,0), (0,10) and the point (2,3)
        // they are 30, 50 and 20. The point (5,0) gives 0 on the first edge and is rejected.
        bool inside = true;
        for (int32_t k = 0; k < 3 && inside; ++k) {
            const int64_t xk = v->data()[2 * k], yk = v->data()[2 * k + 1];
            const int32_t n = (k + 1) % 3;
            const int64_t xn = v->data()[2 * n], yn = v->data()[2 * n + 1];
            // 64 bits: far points must not wrap into a wrong sign.
            inside = (xn - xk) * (py - yn) - (yn - yk) * (px - xn) > 0;
        }
        if (inside) return i;
    }
    return -1;
}

// ---- name labels ----------------------------------------------------------------------------

bool cObject::showLabel(String* text, int32_t time) {
    int32_t slot = labelSlot;
    // A box already held is reused, so relabelling takes no second one. On failure the label
    // fields stay untouched.
    if (slot < 0) slot = cGame::allocTextBox();
    if (slot < 0) {
        DebugPrintf("cObject.showLabel: no free text box; label of entity %d not shown", int(id));
        return false;
    }
    labelSlot = slot;
    labelText = text;
    labelTime = time;
    cGame::layoutTextBox(slot, text, 0, 0, 10, 10, 1, 0, false);
    return true;
}

void cObject::removeLabel() {
    if (labelSlot >= 0) cGame::freeTextBox(labelSlot);
    // Resetting the slot makes a repeated call free nothing.
    labelSlot = -1;
    labelTime = -1;
}
