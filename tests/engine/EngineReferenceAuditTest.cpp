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
};

class EngineReferenceAuditTest : public RuntimeFixture {};

TEST_F(EngineReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
