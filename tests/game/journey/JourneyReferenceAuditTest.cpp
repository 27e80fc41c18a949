// Every reference field of cObject and every reference static of the
// journey's runs keeps its referent alive: holding the only reference to a
// fresh probe it survives a collection, and once cleared the probe dies.
//
// Adding a slot is one line in kAudited.
#include "game/journey/CinematicShow.h"
#include "game/journey/AmbientPaths.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Conversation.h"
#include "game/journey/GameScreen.h"
#include "game/shell/Panels.h"
#include "game/journey/RandomEvents.h"
#include "game/journey/SceneActors.h"
#include "game/journey/ScriptMachine.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

// A reference that the collector does not visit fails late: the object is freed while the slot
// still points to it, and the error shows up somewhere else. Each entry therefore names one slot
// to be tested alone. A field entry also gives the expression that makes its owner, while a static
// entry gives a label and the place where the static is stored. The label need not match that
// place: several labelled cGame are stored in the statics of Sky, Panels or GameScreen. A new
// reference that gets no entry here is not tested by this audit.
const reference_audit::Slot kAudited[] = {
    TV_AUDIT_FIELD(cObject, player, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, overlayPlayer, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, markerPlayer, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, pos, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, labelText, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, prev, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, next, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, segments, newObject<cObject>()),
    TV_AUDIT_FIELD(cObject, segmentPlayers, newObject<cObject>()),
    TV_AUDIT_STATIC("cObject.s_entityByType", cObject_statics.s_entityByType),
    TV_AUDIT_STATIC("cObject.s_blockZones", cObject_statics.s_blockZones),
    TV_AUDIT_STATIC("cObject.s_triggerZones", cObject_statics.s_triggerZones),
    TV_AUDIT_STATIC("cObject.s_walkerX", cObject_statics.s_walkerX),
    TV_AUDIT_STATIC("cObject.s_walkerY", cObject_statics.s_walkerY),
    TV_AUDIT_STATIC("Cinematics.s_cinematicData", Cinematics_statics.s_cinematicData),
    TV_AUDIT_STATIC("Cinematics.s_cinematicTracks", Cinematics_statics.s_cinematicTracks),
    TV_AUDIT_STATIC("Cinematics.s_trackPos", Cinematics_statics.s_trackPos),
    TV_AUDIT_STATIC("Cinematics.s_trackTime", Cinematics_statics.s_trackTime),
    TV_AUDIT_STATIC("Cinematics.s_trackObject", Cinematics_statics.s_trackObject),
    TV_AUDIT_STATIC("Cinematics.s_trackKeysLeft", Cinematics_statics.s_trackKeysLeft),
    TV_AUDIT_STATIC("Cinematics.s_trackType", Cinematics_statics.s_trackType),
    TV_AUDIT_STATIC("Cinematics.s_trackParam", Cinematics_statics.s_trackParam),
    TV_AUDIT_STATIC("Cinematics.s_trackExtra", Cinematics_statics.s_trackExtra),
    TV_AUDIT_STATIC("RandomEvents.s_eventWeights", RandomEvents_statics.s_eventWeights),
    TV_AUDIT_STATIC("cGame.s_panels", Panels_statics.s_panels),
    TV_AUDIT_STATIC("cGame.s_weatherParticles", Sky_statics.s_weatherParticles),
    TV_AUDIT_STATIC("cGame.s_backgroundElements", Sky_statics.s_backgroundElements),
    TV_AUDIT_STATIC("cGame.s_sceneActors", SceneActors_statics.s_sceneActors),
    TV_AUDIT_STATIC("cGame.s_sceneActorPlayers", SceneActors_statics.s_sceneActorPlayers),
    TV_AUDIT_STATIC("cGame.s_showOrder", CinematicShow_statics.s_showOrder),
    TV_AUDIT_STATIC("cGame.s_scriptContexts", ScriptMachine_statics.s_scriptContexts),
    TV_AUDIT_STATIC("cGame.s_scriptTags", ScriptMachine_statics.s_scriptTags),
    TV_AUDIT_STATIC("cGame.s_ambientPathsUsed", AmbientPaths_statics.s_ambientPathsUsed),
    TV_AUDIT_STATIC("cGame.s_portraitPlayer", Conversation_statics.s_portraitPlayer),
    TV_AUDIT_STATIC("cGame.s_textEntry", Conversation_statics.s_textEntry),
    TV_AUDIT_STATIC("cGame.s_textEntryString", Conversation_statics.s_textEntryString),
    TV_AUDIT_STATIC("cGame.s_richTextIcons", Conversation_statics.s_richTextIcons),
    TV_AUDIT_STATIC("cGame.s_centreButtonPlayer", GameScreen_statics.s_centreButtonPlayer),
    TV_AUDIT_STATIC("cGame.s_centreButtonPlayer2", GameScreen_statics.s_centreButtonPlayer2),
};

// The bare runtime fixture is enough: field entries create their own owners, and statics are used
// where they are. No scene tables or game state are set up, so an entry must not depend on them.
class JourneyReferenceAuditTest : public RuntimeFixture {};

// One test goes through the whole table, so a new entry is covered without any further code. Both
// directions matter: a probe that dies too early means the slot is not traced, and one that
// survives clearing means something else still holds it, so its survival would prove nothing about
// the slot.
TEST_F(JourneyReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
