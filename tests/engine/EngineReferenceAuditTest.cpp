// Every reference field of the engine's classes, and every reference static
// of its runs, keeps its referent alive: holding the only reference to a
// fresh probe it survives a collection, and once cleared the probe dies.
//
// Adding a slot is one line in kAudited.
#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "engine/TNLibPlayer.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

// Drives a single test from one table: each row names a reference slot, and the audit walks the
// rows. A field row gives the class, the member and an expression that makes a fresh owner,
// because a field can only be reached through a live object. A static row gives a label and the
// static itself, which has no owner and has to be reached as a root. The labels are plain text
// written by hand and need not match the storage: "cGame.s_sprites" stands for
// cGameEngine_statics.s_sprites. A wrong label compiles and only misleads whoever reads a failure.
const reference_audit::Slot kAudited[] = {
    TV_AUDIT_FIELD(TNLibPlayer, sprite, newObject<TNLibPlayer>()),
    TV_AUDIT_FIELD(ASprite, charMapBuckets, newObject<ASprite>()),
    TV_AUDIT_STATIC("ASprite.s_wrapBuffer", ASprite_textStatics.s_wrapBuffer),
    TV_AUDIT_STATIC("cGame.s_sprites", cGameEngine_statics.s_sprites),
    TV_AUDIT_STATIC("cGame.s_spriteState", cGameEngine_statics.s_spriteState),
    TV_AUDIT_STATIC("cGame.s_spritePalettes", cGameEngine_statics.s_spritePalettes),
    TV_AUDIT_STATIC("cGame.s_fonts", cGameEngine_statics.s_fonts),
    TV_AUDIT_STATIC("cGame.s_fontCharMap", cGameEngine_statics.s_fontCharMap),
    TV_AUDIT_STATIC("cGame.s_textBoxes", cGameEngine_statics.s_textBoxes),
    TV_AUDIT_STATIC("cGame.s_textBoxLines", cGameEngine_statics.s_textBoxLines),
    TV_AUDIT_STATIC("cGame.s_textBoxTexts", cGameEngine_statics.s_textBoxTexts),
    TV_AUDIT_STATIC("cGame.s_formatBuffer", cGameEngine_statics.s_formatBuffer),
    TV_AUDIT_STATIC("cGame.s_soundTypes", cGameEngine_statics.s_soundTypes),
    TV_AUDIT_STATIC("cGame.s_channelWatch", cGameEngine_statics.s_channelWatch),
    TV_AUDIT_STATIC("cGame.s_gameState", cGameEngine_statics.s_gameState),
    TV_AUDIT_STATIC("cGame.s_partyNames", cGameEngine_statics.s_partyNames),
    TV_AUDIT_STATIC("cGame.s_portraitSprite", cGameEngine_statics.s_portraitSprite),
    TV_AUDIT_STATIC("cGame.s_camera", cGameEngine_statics.s_camera),
    TV_AUDIT_STATIC("cGame.s_display", cGameEngine_statics.s_display),
    TV_AUDIT_STATIC("TNLibPlayer.s_channelPlayers", TNLibPlayer_soundStatics.s_channelPlayers),
    TV_AUDIT_STATIC("TNLibPlayer.s_channelSound", TNLibPlayer_soundStatics.s_channelSound),
    TV_AUDIT_STATIC("TNLibPlayer.s_channelPriority", TNLibPlayer_soundStatics.s_channelPriority),
    TV_AUDIT_STATIC("TNLibPlayer.s_channelState", TNLibPlayer_soundStatics.s_channelState),
    TV_AUDIT_STATIC("TNLibPlayer.s_soundData", TNLibPlayer_soundStatics.s_soundData),
    TV_AUDIT_STATIC("TNLibPlayer.s_soundType", TNLibPlayer_soundStatics.s_soundType),
    TV_AUDIT_STATIC("TNLibPlayer.s_soundPlayers", TNLibPlayer_soundStatics.s_soundPlayers),
    TV_AUDIT_STATIC("TNLibPlayer.s_cmdQueue", TNLibPlayer_soundStatics.s_cmdQueue),
    TV_AUDIT_STATIC("TNLibPlayer.s_cmdHead", TNLibPlayer_soundStatics.s_cmdHead),
    TV_AUDIT_STATIC("TNLibPlayer.s_cmdCount", TNLibPlayer_soundStatics.s_cmdCount),
    TV_AUDIT_STATIC("TNLibPlayer.s_cmdBuffer", TNLibPlayer_soundStatics.s_cmdBuffer),
    TV_AUDIT_STATIC("TNLibPlayer.s_soundThread", TNLibPlayer_soundStatics.s_soundThread),
    TV_AUDIT_STATIC("TNLibPlayer.s_soundRunnable", TNLibPlayer_soundStatics.s_soundRunnable),
    TV_AUDIT_STATIC("TNLibPlayer.s_soundLock", TNLibPlayer_soundStatics.s_soundLock),
    TV_AUDIT_STATIC("TNLibPlayer.s_channelLock", TNLibPlayer_soundStatics.s_channelLock),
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

// Adds nothing to RuntimeFixture but a suite name of its own, so the audit can be filtered and
// reported apart from other runtime tests. The runtime has to be up before the test body runs,
// since the owners and probes are objects on its heap and om() is handed to the audit.
class EngineReferenceAuditTest : public RuntimeFixture {};

// Both halves of the check are needed. Survival alone could pass for the wrong reason, for
// instance when something other than the slot still holds the probe; the probe's death after the
// slot is cleared rules that out. A slot the collector does not visit fails the first half. In a
// running game the same gap would free an object while the slot still points at it, and the next
// use would read freed memory.
TEST_F(EngineReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    // The table goes in whole, without a count, so a new row needs no second edit here. For a
    // field row the probe hangs on a chain of two links: the collector must reach the owner, and
    // the owner must report the member. For a static row there is one link, the static as a root.
    // Take s_fonts: while it holds the probe a collection must leave the probe alive, and after
    // the static is cleared the next collection must take it.
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
