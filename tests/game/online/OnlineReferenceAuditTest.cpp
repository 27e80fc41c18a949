// Every reference field of the online client's classes and every reference
// static of their runs keeps its referent alive: holding the only reference
// to a fresh probe it survives a collection, and once cleared the probe dies.
//
// Adding a slot is one line in kAudited.
#include "game/online/HttpTransport.h"
#include "game/online/Netlore.h"
#include "game/online/OnlineScreen.h"
#include "game/online/SocketTransport.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/ReferenceAudit.h"

namespace {

const reference_audit::Slot kAudited[] = {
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

class OnlineReferenceAuditTest : public RuntimeFixture {};

TEST_F(OnlineReferenceAuditTest, EveryReferenceKeepsItsReferentAlive) {
    reference_audit::expectEverySlotKeepsItsReferentAlive(om(), kAudited);
}

}  // namespace
