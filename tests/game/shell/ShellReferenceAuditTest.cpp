// Every reference static of the shell's runs keeps its referent alive:
// holding the only reference to a fresh probe it survives a collection, and
// once cleared the probe dies.
//
// Adding a slot is one line in kAudited.
#include "game/shell/cGame.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

// Lists the shell's reference statics and hands them to a shared check that tries each one with a
// probe object. The collector frees whatever it cannot reach, so a static it does not scan would
// be left pointing at freed memory as soon as nothing else held the object. Each entry pairs a
// readable name with the field inside cGame_statics. The list is written by hand: a reference
// static that is not entered here goes unchecked while the test still passes, so a new one needs
// its line when the field is added. Plain numbers and flags hold no object and do not belong in
// it.
const reference_audit::Slot kAudited[] = {
    TV_AUDIT_STATIC("cGame.s_canvas", cGame_statics.s_canvas),
    TV_AUDIT_STATIC("cGame.s_midlet", cGame_statics.s_midlet),
    TV_AUDIT_STATIC("cGame.s_hudPlayers", cGame_statics.s_hudPlayers),
    TV_AUDIT_STATIC("cGame.s_displayList", cGame_statics.s_displayList),
    TV_AUDIT_STATIC("cGame.s_objects", cGame_statics.s_objects),
    TV_AUDIT_STATIC("cGame.s_deviceGraphics", cGame_statics.s_deviceGraphics),
    TV_AUDIT_STATIC("cGame.s_paintGraphics", cGame_statics.s_paintGraphics),
    TV_AUDIT_STATIC("cGame.s_screens", cGame_statics.s_screens),
    TV_AUDIT_STATIC("cGame.s_msgRing", cGame_statics.s_msgRing),
    TV_AUDIT_STATIC("cGame.s_keys", cGame_statics.s_keys),
    TV_AUDIT_STATIC("cGame.s_keysLive", cGame_statics.s_keysLive),
    TV_AUDIT_STATIC("cGame.s_keyMap", cGame_statics.s_keyMap),
    TV_AUDIT_STATIC("cGame.s_keyMapActions", cGame_statics.s_keyMapActions),
    TV_AUDIT_STATIC("cGame.s_touchZonesA", cGame_statics.s_touchZonesA),
    TV_AUDIT_STATIC("cGame.s_touchZonesB", cGame_statics.s_touchZonesB),
    TV_AUDIT_STATIC("cGame.s_menus", cGame_statics.s_menus),
    TV_AUDIT_STATIC("cGame.s_lastMenu", cGame_statics.s_lastMenu),
    TV_AUDIT_STATIC("cGame.s_keyboardChars", cGame_statics.s_keyboardChars),
    TV_AUDIT_STATIC("cGame.s_daysPerMonth", cGame_statics.s_daysPerMonth),
    TV_AUDIT_STATIC("cGame.s_legLink", cGame_statics.s_legLink),
    TV_AUDIT_STATIC("cGame.s_curvePoints", cGame_statics.s_curvePoints),
    TV_AUDIT_STATIC("cGame.s_saveBuffer", cGame_statics.s_saveBuffer),
    TV_AUDIT_STATIC("cGame.s_minigameBasePlayed", cGame_statics.s_minigameBasePlayed),
    TV_AUDIT_STATIC("cGame.s_minigameBaseLevels", cGame_statics.s_minigameBaseLevels),
    TV_AUDIT_STATIC("cGame.s_minigameExtraPlayed", cGame_statics.s_minigameExtraPlayed),
    TV_AUDIT_STATIC("cGame.s_minigameExtraLevels", cGame_statics.s_minigameExtraLevels),
    TV_AUDIT_STATIC("cGame.s_resultsTable", cGame_statics.s_resultsTable),
    TV_AUDIT_STATIC("cGame.s_resultsNames", cGame_statics.s_resultsNames),
    TV_AUDIT_STATIC("cGame.s_scoreLabels", cGame_statics.s_scoreLabels),
    TV_AUDIT_STATIC("cGame.s_keySequence1", cGame_statics.s_keySequence1),
    TV_AUDIT_STATIC("cGame.s_keySequence2", cGame_statics.s_keySequence2),
    TV_AUDIT_STATIC("cGame.s_keySequence3", cGame_statics.s_keySequence3),
    TV_AUDIT_STATIC("cGame.s_keySequence4", cGame_statics.s_keySequence4),
    TV_AUDIT_STATIC("cGame.s_pipeCoinValue", cGame_statics.s_pipeCoinValue),
    TV_AUDIT_STATIC("cGame.s_sequenceStepTimes", cGame_statics.s_sequenceStepTimes),
    TV_AUDIT_STATIC("cGame.s_puzzleRotations", cGame_statics.s_puzzleRotations),
    TV_AUDIT_STATIC("cGame.s_pipeCellTimes", cGame_statics.s_pipeCellTimes),
    TV_AUDIT_STATIC("cGame.s_panPacePercent", cGame_statics.s_panPacePercent),
    TV_AUDIT_STATIC("cGame.s_tileMapTimeBonus", cGame_statics.s_tileMapTimeBonus),
    TV_AUDIT_STATIC("cGame.s_walkerStunTimes", cGame_statics.s_walkerStunTimes),
    TV_AUDIT_STATIC("cGame.s_onlineConnectText", cGame_statics.s_onlineConnectText),
    TV_AUDIT_STATIC("cGame.s_onlineMenuItems", cGame_statics.s_onlineMenuItems),
    TV_AUDIT_STATIC("cGame.s_onlineChoiceItems", cGame_statics.s_onlineChoiceItems),
    TV_AUDIT_STATIC("cGame.s_onlineListItems", cGame_statics.s_onlineListItems),
    TV_AUDIT_STATIC("cGame.s_nameEntryBuffer", cGame_statics.s_nameEntryBuffer),
    TV_AUDIT_STATIC("cGame.s_multiTapChars", cGame_statics.s_multiTapChars),
    TV_AUDIT_STATIC("cGame.s_eventCooldowns", cGame_statics.s_eventCooldowns),
    TV_AUDIT_STATIC("cGame.s_journal", cGame_statics.s_journal),
    TV_AUDIT_STATIC("cGame.s_visited", cGame_statics.s_visited),
    TV_AUDIT_STATIC("cGame.s_objectives", cGame_statics.s_objectives),
    TV_AUDIT_STATIC("cGame.s_statusSnapshot", cGame_statics.s_statusSnapshot),
    TV_AUDIT_STATIC("cGame.s_softKeyLeftIcon", cGame_statics.s_softKeyLeftIcon),
    TV_AUDIT_STATIC("cGame.s_softKeyRightIcon", cGame_statics.s_softKeyRightIcon),
    TV_AUDIT_STATIC("cGame.s_recordStore", cGame_statics.s_recordStore),
    TV_AUDIT_STATIC("cGame.s_saveProblemFile", cGame_statics.s_saveProblemFile),
    TV_AUDIT_STATIC("cGame.s_loadingPlayer", cGame_statics.s_loadingPlayer),
};

// Built on RuntimeFixture and not on ShellFixture: the probes need a running object manager, but
// none of the shell's tables. The ring, the screen table and the key arrays that ShellFixture
// makes would only fill slots the check wants for its probes.
class ShellReferenceAuditTest : public RuntimeFixture {};

// Both halves are needed. Survival alone proves little, because something else might be holding
// the probe; its death once the slot is cleared shows that the slot was what kept it alive. A
// static that is never scanned fails the first half, and a probe held from elsewhere fails the
// second.
TEST_F(ShellReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    // om() is the fixture's object manager, the one whose collections the probes have to survive.
    // The array is passed whole, so a new entry needs no change here.
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
