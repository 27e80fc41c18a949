#include "game/journey/Journey.h"

#include "game/journey/cObject.h"
#include "runtime/StaticClass.h"

JourneyStatics Journey_statics;
TV_STATIC_RUN(ClassId::cGame, Journey_statics);

namespace {

void cameraOrigin(Object* camera, int32_t& x, int32_t& y) {
    if (camera == nullptr || camera->m_classId != ClassId::cObject) return;
    cObject* c = static_cast<cObject*>(camera);
    x = c->posX(cObject::POS_CURRENT);
    y = c->posY(cObject::POS_CURRENT);
}

}  // namespace

void registerJourney() {
    cGame::s_objectMessageHook = &cObject::setStateMessage;
    cGame::s_clearObjectsHook = &cObject::clearObjects;
    cGame::s_cameraOrigin = &cameraOrigin;
    cGame::s_loadLocationHook = &cObject::loadLocation;
}
