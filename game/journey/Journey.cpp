/*
 * Joins the journey's parts to the shell and to one another by storing function pointers in their
 * hooks. The parts can thus call each other without including one another's headers; this is the
 * one place that knows them all. Small adapters above the registration fit a part's function to
 * the hook's signature or guard its arguments. They keep no state of their own and work on the
 * display list, the cinematic and script flags and the sky colours held by the parts.
 */
#include "game/journey/Journey.h"

#include "game/journey/AmbientPaths.h"
#include "game/journey/CinematicShow.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Conversation.h"
#include "game/journey/GameScreen.h"
#include "game/journey/Items.h"
#include "game/journey/RandomEvents.h"
#include "game/journey/SceneActors.h"
#include "game/journey/ScriptMachine.h"
#include "game/journey/Sky.h"
#include "game/journey/TravelPaint.h"
#include "game/journey/cObject.h"

namespace {

// Without a camera, or with an object of another class, x and y keep what the caller put in them,
// so the caller must set them beforehand. The class test is what makes the cast valid.
void cameraOrigin(Object* camera, int32_t& x, int32_t& y) {
    if (camera == nullptr || camera->m_classId != ClassId::cObject) return;
    cObject* c = static_cast<cObject*>(camera);
    x = c->posX(cObject::POS_CURRENT);
    y = c->posY(cObject::POS_CURRENT);
}

// The entity update's reports to the cinematic player and the scripts.
void holdCinematic(bool hold) {
    // Only the HOLD bit changes; the other cinematic flags may be in use at the same time and must
    // survive.
    if (hold)
        Cinematics::s_cinematicFlags |= CinematicFlag::HOLD;
    else
        Cinematics::s_cinematicFlags &= ~CinematicFlag::HOLD;
}

void raiseScriptFlag(int32_t bit) {
    // A shift by a negative count or by 32 and more is undefined, so such bits are ignored. The
    // unsigned 1 lets bit 31 be raised without signed overflow.
    if (bit >= 0 && bit < 32) Cinematics::s_scriptFlags |= int32_t(1u << bit);
}

// The script start of the entities and the random events, which do not use
// the new context's index.
void startScript(int32_t script, int32_t param) { ScriptMachine::startScript(script, param); }

// The tile map's scene, in display order.
void stepTileScene(bool update, bool animate) {
    // Each entity is updated and animated before the next one is reached, so later entities see
    // the new state of earlier ones. The link is read after both calls, so a change they make to
    // it is followed.
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        if (update) cObject::update(e);
        if (animate) cObject::animate(e);
    }
}

// The map is painted when the walk reaches the reference layer, just before that entity itself.
// Entities earlier in the list therefore lie under the map and later ones over it.
void paintTileScene(void (*paintMap)()) {
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
        if (e->type == cObject::Type::REFERENCE_LAYER && paintMap != nullptr) paintMap();
        cObject::paint(e, 1);
    }
}

// The stored index may be stale or unset, so the kind is checked before the player is handed out;
// callers get null when there is no tile walker.
TNLibPlayer* tileWalkerPlayer() {
    cObject* walker = cObject::objectAt(cObject::s_tileWalkerIndex);
    return walker != nullptr && walker->kind == cObject::Kind::TILE_WALKER ? walker->player : nullptr;
}

}  // namespace

// A hook left out here does not stop the program but changes its rules: without the region test
// objectives close only at their deadline, and without the event filter a location keeps the
// entities of every event.
void registerJourney() {
    cGame::s_objectMessageHook = &cObject::setStateMessage;
    cGame::s_clearObjectsHook = &cObject::clearObjects;
    cGame::s_cameraOrigin = &cameraOrigin;
    cGame::s_loadLocationHook = &cObject::loadLocation;
    cObject::s_loadCinematicsHook = &Cinematics::loadCinematics;
    cObject::s_cinematicHoldHook = &holdCinematic;
    cObject::s_raiseScriptFlagHook = &raiseScriptFlag;
    // Cinematics drive entities through the same update as the tile scene, so a change to
    // cObject::update reaches both.
    Cinematics::s_entityUpdateHook = &cObject::update;
    cObject::s_legAllowsEventHook = &RandomEvents::legAllowsEvent;
    cGame::setScreenHandler(cGame::ScreenType::CINEMATIC_SHOW, &CinematicShow::handleCinematicShow);
    cGame::s_startCinematicHook = &Cinematics::startCinematic;
    cGame::s_addSceneEntryHook = &SceneActors::addSceneEntry;
    Sky::joinClassInitialiser();
    cObject::s_startScriptHook = &startScript;
    cGame::s_resetScriptContextsHook = &ScriptMachine::resetScriptContexts;
    Items::s_hasLeftRegionHook = &AmbientPaths::hasLeftRegion;
    cGame::setScreenHandler(cGame::ScreenType::CONVERSATION, &Conversation::handleConversation);
    cObject::s_clearConversationHook = &Conversation::clearConversation;
    ScriptMachine::s_scrollBackgroundHook = &Sky::scrollBackgroundLayers;
    cGame::setScreenHandler(cGame::ScreenType::GAME, &GameScreen::handleGameScreen);
    cGame::s_startScriptHook = &startScript;
    // The lambdas here capture nothing, which lets them convert to the plain function pointers the
    // hooks hold.
    cGame::s_sceneTintHook = [](int32_t slot) { cObject::s_sceneTint = slot; };
    cGame::s_applyTimeOfDayHook = &Sky::applyTimeOfDay;
    cGame::s_overlayColorHook = [] { return Sky::s_overlayColor; };
    // Both colours are read in one call, so the shell gets a matching pair.
    cGame::s_skyColorsHook = [](int32_t& top, int32_t& bottom) {
        top = Sky::s_skyColorTop;
        bottom = Sky::s_skyColorBottom;
    };
    cGame::s_applyItemEffectHook = &Items::applyItemEffect;
    cGame::s_paintTravelStatusHook = &TravelPaint::paintTravelStatus;
    cGame::s_updateObjectivesHook = &Items::updateObjectives;
    cGame::s_tileSceneStepHook = &stepTileScene;
    cGame::s_tileScenePaintHook = &paintTileScene;
    cGame::s_tileWalkerPlayerHook = &tileWalkerPlayer;
}
