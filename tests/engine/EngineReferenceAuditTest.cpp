// Every reference field of the engine's classes, and every reference static
// of its runs, keeps its referent alive: holding the only reference to a
// fresh probe it survives a collection, and once cleared the probe dies.
//
// Adding a slot is one line in kAudited.
#include "engine/GameEngine.h"
#include "engine/TNLibPlayer.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

const reference_audit::Slot kAudited[] = {
    TV_AUDIT_FIELD(TNLibPlayer, sprite, newObject<TNLibPlayer>()),
    TV_AUDIT_STATIC("TNLibPlayer.s_layerView", TNLibPlayer_layers.s_layerView),
    TV_AUDIT_STATIC("TNLibPlayer.s_layerParams", TNLibPlayer_layers.s_layerParams),
    TV_AUDIT_STATIC("TNLibPlayer.s_layerMaps", TNLibPlayer_layers.s_layerMaps),
    TV_AUDIT_STATIC("cGame.s_tileMapA", cGameEngine_statics.s_tileMapA),
    TV_AUDIT_STATIC("cGame.s_tileMapB", cGameEngine_statics.s_tileMapB),
    TV_AUDIT_STATIC("cGame.s_tileProps", cGameEngine_statics.s_tileProps),
    TV_AUDIT_STATIC("cGame.s_newBadgeImage", cGameEngine_statics.s_newBadgeImage),
    TV_AUDIT_STATIC("cGame.s_menuItems", cGameEngine_statics.s_menuItems),
    TV_AUDIT_STATIC("cGame.s_nameList0", cGameEngine_statics.s_nameList0),
    TV_AUDIT_STATIC("cGame.s_nameList1", cGameEngine_statics.s_nameList1),
    TV_AUDIT_STATIC("cGame.s_nameList2", cGameEngine_statics.s_nameList2),
    TV_AUDIT_STATIC("cGame.s_phaseLengths", cGameEngine_statics.s_phaseLengths),
    TV_AUDIT_STATIC("cGame.s_scripts", cGameEngine_statics.s_scripts),
    TV_AUDIT_STATIC("cGame.s_opcodeLengths", cGameEngine_statics.s_opcodeLengths),
    TV_AUDIT_STATIC("cGame.s_eventConditions", cGameEngine_statics.s_eventConditions),
    TV_AUDIT_STATIC("cGame.s_weatherTables", cGameEngine_statics.s_weatherTables),
    TV_AUDIT_STATIC("cGame.s_weatherColors", cGameEngine_statics.s_weatherColors),
    TV_AUDIT_STATIC("cGame.s_speedBands", cGameEngine_statics.s_speedBands),
    TV_AUDIT_STATIC("cGame.s_stockRates", cGameEngine_statics.s_stockRates),
    TV_AUDIT_STATIC("cGame.s_reserveRates", cGameEngine_statics.s_reserveRates),
    TV_AUDIT_STATIC("cGame.s_conditionRates", cGameEngine_statics.s_conditionRates),
    TV_AUDIT_STATIC("cGame.s_actorKinds", cGameEngine_statics.s_actorKinds),
    TV_AUDIT_STATIC("cGame.s_pathSteps", cGameEngine_statics.s_pathSteps),
    TV_AUDIT_STATIC("cGame.s_pathConditions", cGameEngine_statics.s_pathConditions),
    TV_AUDIT_STATIC("cGame.s_objectiveDefs", cGameEngine_statics.s_objectiveDefs),
    TV_AUDIT_STATIC("cGame.s_skyColorTable", cGameEngine_statics.s_skyColorTable),
    TV_AUDIT_STATIC("cGame.s_itemTable", cGameEngine_statics.s_itemTable),
    TV_AUDIT_STATIC("cGame.s_catalogueSurcharge", cGameEngine_statics.s_catalogueSurcharge),
    TV_AUDIT_STATIC("cGame.s_catalogueGroups", cGameEngine_statics.s_catalogueGroups),
    TV_AUDIT_STATIC("cGame.s_mapMarkerTable", cGameEngine_statics.s_mapMarkerTable),
    TV_AUDIT_STATIC("cGame.s_mapPanelItems", cGameEngine_statics.s_mapPanelItems),
    TV_AUDIT_STATIC("cGame.s_chanceTable", cGameEngine_statics.s_chanceTable),
    TV_AUDIT_STATIC("cGame.s_legs", cGameEngine_statics.s_legs),
    TV_AUDIT_STATIC("cGame.s_locationTexts", cGameEngine_statics.s_locationTexts),
    TV_AUDIT_STATIC("cGame.s_legEventFilter", cGameEngine_statics.s_legEventFilter),
    TV_AUDIT_STATIC("cGame.s_legEntries", cGameEngine_statics.s_legEntries),
    TV_AUDIT_STATIC("cGame.s_addedLegEntries", cGameEngine_statics.s_addedLegEntries),
    TV_AUDIT_STATIC("cGame.s_conversation", cGameEngine_statics.s_conversation),
    TV_AUDIT_STATIC("cGame.s_choices", cGameEngine_statics.s_choices),
    TV_AUDIT_STATIC("cGame.s_minigameParams", cGameEngine_statics.s_minigameParams),
    TV_AUDIT_STATIC("cGame.s_pipeLayouts", cGameEngine_statics.s_pipeLayouts),
    TV_AUDIT_STATIC("cGame.s_panningTable", cGameEngine_statics.s_panningTable),
};

class EngineReferenceAuditTest : public RuntimeFixture {};

TEST_F(EngineReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
