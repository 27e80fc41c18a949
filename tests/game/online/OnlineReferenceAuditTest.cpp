// Every reference field and static of the online library (the leaderboard
// client, its transports and screen; the promotion module) keeps its
// referent alive: holding the only reference to a fresh probe it survives a
// collection, and once cleared the probe dies. (One file of the program
// includes the audit.)
//
// Adding a slot is one line in a list.
#include "game/online/HttpTransport.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/online/PomarqModule.h"
#include "game/online/SocketTransport.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

// Each field entry names the class, the field and an expression that builds an object to hold it;
// a static entry needs no holder and gives a label and the static itself. The holders are built
// from null arguments: a Netlore made with a null midlet has no transport, so no server is needed.
// TCP and TCP_TCPRecv both have an input, and each needs its own line because the entry belongs to
// the class. A reference field added to one of these classes goes unchecked until it is listed
// here.
const reference_audit::Slot kLeaderboard[] = {
    TV_AUDIT_FIELD(Netlore, transport, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, rowNames, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, rowRanks, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, rowScores, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, rowExtras, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, ownExtras, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, pendingScores, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, serverUrl, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, playerName, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, clientId, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, playerCode, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, waiters, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(Netlore, messages, newObject<Netlore>(nullptr)),
    TV_AUDIT_FIELD(NetloreMessage, data, newObject<NetloreMessage>(0, nullptr)),
    TV_AUDIT_FIELD(HTTP, worker, newObject<HTTP>()),
    TV_AUDIT_FIELD(HTTP, url, newObject<HTTP>()),
    TV_AUDIT_FIELD(HTTP, response, newObject<HTTP>()),
    TV_AUDIT_FIELD(HTTP, listener, newObject<HTTP>()),
    TV_AUDIT_FIELD(TCP, errorText, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, receiver, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, receiveQueue, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, sendQueue, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, address, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, connection, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, input, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, output, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP, listener, newObject<TCP>(nullptr)),
    TV_AUDIT_FIELD(TCP_TCPRecv, input, newObject<TCP_TCPRecv>(nullptr, nullptr, nullptr)),
    TV_AUDIT_FIELD(TCP_TCPRecv, queue, newObject<TCP_TCPRecv>(nullptr, nullptr, nullptr)),
    TV_AUDIT_FIELD(TCP_TCPRecv, scratch, newObject<TCP_TCPRecv>(nullptr, nullptr, nullptr)),
    TV_AUDIT_FIELD(TCP_TCPRecv, buffer, newObject<TCP_TCPRecv>(nullptr, nullptr, nullptr)),
    TV_AUDIT_FIELD(TCP_TCPRecv, owner, newObject<TCP_TCPRecv>(nullptr, nullptr, nullptr)),
    TV_AUDIT_STATIC("Netlore.s_gameCode", Netlore_statics.s_gameCode),
    TV_AUDIT_STATIC("Netlore.s_headerValue", Netlore_statics.s_headerValue),
    TV_AUDIT_STATIC("HTTP.s_extraHeader", HTTP_statics.s_extraHeader),
    TV_AUDIT_STATIC("cGame.s_netlore", OnlineScreen_statics.s_netlore),
    TV_AUDIT_STATIC("cGame.s_onlineScores", OnlineScreen_statics.s_onlineScores),
    TV_AUDIT_STATIC("cGame.s_submitted", OnlineScreen_statics.s_submitted),
};

// Statics only, so no line builds a holder object. The labels are typed by hand: renaming a member
// of PomarqModule_statics stops its line from compiling, but the string beside it stays as it was
// and has to be changed too. The lines are sorted with capitals before small letters, so
// s_listTextIds comes before s_listener; keeping that order makes a missing or doubled slot easy
// to see.
const reference_audit::Slot kPromotion[] = {
    TV_AUDIT_STATIC("Pomarq.s_backCommand", PomarqModule_statics.s_backCommand),
    TV_AUDIT_STATIC("Pomarq.s_baseLink", PomarqModule_statics.s_baseLink),
    TV_AUDIT_STATIC("Pomarq.s_baseLinkImage", PomarqModule_statics.s_baseLinkImage),
    TV_AUDIT_STATIC("Pomarq.s_chunkOffsets", PomarqModule_statics.s_chunkOffsets),
    TV_AUDIT_STATIC("Pomarq.s_dataKind", PomarqModule_statics.s_dataKind),
    TV_AUDIT_STATIC("Pomarq.s_display", PomarqModule_statics.s_display),
    TV_AUDIT_STATIC("Pomarq.s_fontImages", PomarqModule_statics.s_fontImages),
    TV_AUDIT_STATIC("Pomarq.s_glyphs", PomarqModule_statics.s_glyphs),
    TV_AUDIT_STATIC("Pomarq.s_itemEnabled", PomarqModule_statics.s_itemEnabled),
    TV_AUDIT_STATIC("Pomarq.s_itemImages", PomarqModule_statics.s_itemImages),
    TV_AUDIT_STATIC("Pomarq.s_itemKind", PomarqModule_statics.s_itemKind),
    TV_AUDIT_STATIC("Pomarq.s_itemLinks", PomarqModule_statics.s_itemLinks),
    TV_AUDIT_STATIC("Pomarq.s_label", PomarqModule_statics.s_label),
    TV_AUDIT_STATIC("Pomarq.s_languageImage", PomarqModule_statics.s_languageImage),
    TV_AUDIT_STATIC("Pomarq.s_languages", PomarqModule_statics.s_languages),
    TV_AUDIT_STATIC("Pomarq.s_lineBreaks", PomarqModule_statics.s_lineBreaks),
    TV_AUDIT_STATIC("Pomarq.s_lineWidths", PomarqModule_statics.s_lineWidths),
    TV_AUDIT_STATIC("Pomarq.s_linkLock", PomarqModule_statics.s_linkLock),
    TV_AUDIT_STATIC("Pomarq.s_linkTemplate", PomarqModule_statics.s_linkTemplate),
    TV_AUDIT_STATIC("Pomarq.s_listIcons", PomarqModule_statics.s_listIcons),
    TV_AUDIT_STATIC("Pomarq.s_listLength", PomarqModule_statics.s_listLength),
    TV_AUDIT_STATIC("Pomarq.s_listLinks", PomarqModule_statics.s_listLinks),
    TV_AUDIT_STATIC("Pomarq.s_listNameIndex", PomarqModule_statics.s_listNameIndex),
    TV_AUDIT_STATIC("Pomarq.s_listNames", PomarqModule_statics.s_listNames),
    TV_AUDIT_STATIC("Pomarq.s_listTextIds", PomarqModule_statics.s_listTextIds),
    TV_AUDIT_STATIC("Pomarq.s_listener", PomarqModule_statics.s_listener),
    TV_AUDIT_STATIC("Pomarq.s_loadingLabel", PomarqModule_statics.s_loadingLabel),
    TV_AUDIT_STATIC("Pomarq.s_midlet", PomarqModule_statics.s_midlet),
    TV_AUDIT_STATIC("Pomarq.s_notice", PomarqModule_statics.s_notice),
    TV_AUDIT_STATIC("Pomarq.s_okCommand", PomarqModule_statics.s_okCommand),
    TV_AUDIT_STATIC("Pomarq.s_openingLink", PomarqModule_statics.s_openingLink),
    TV_AUDIT_STATIC("Pomarq.s_owner", PomarqModule_statics.s_owner),
    TV_AUDIT_STATIC("Pomarq.s_pendingLink", PomarqModule_statics.s_pendingLink),
    TV_AUDIT_STATIC("Pomarq.s_selectBox", PomarqModule_statics.s_selectBox),
    TV_AUDIT_STATIC("Pomarq.s_sharedImages", PomarqModule_statics.s_sharedImages),
    TV_AUDIT_STATIC("Pomarq.s_texts", PomarqModule_statics.s_texts),
    TV_AUDIT_STATIC("Pomarq.s_worker", PomarqModule_statics.s_worker),
};

// Derives from RuntimeFixture and not from OnlineFixture, so OnlineFixture's SetUp, which loads
// pool.json and calls the clinit methods, does not run. The holder expressions in kLeaderboard
// must therefore work without that preparation.
class OnlineReferenceAuditTest : public RuntimeFixture {};

// A field the collector does not follow would leave its object pointing at freed memory: rowNames
// could be collected while the Netlore that shows the rows is still in use. Playing the game may
// not reveal this, since it needs a collection at the wrong moment.
TEST_F(OnlineReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    // The array is passed without a count, so a new line in the table needs no change here.
    // Clearing the slot matters as much as filling it: a probe that something else also kept alive
    // would survive the collection even if the slot were ignored.
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kLeaderboard);
}

// A separate class gives the promotion module its own suite name. Both tests have the same test
// name, and GoogleTest builds a class from suite and test name, so sharing one fixture would
// define that class twice.
class PromotionReferenceAuditTest : public RuntimeFixture {};

// Statics outlive the objects of a single test, so a referent lost here would leave a stale
// pointer for whatever code reads the static next.
TEST_F(PromotionReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    // The same helper serves both tables because field and static entries share the type Slot.
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kPromotion);
}

}  // namespace
