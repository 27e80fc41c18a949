// The client against the leaderboard server on loopback: every request as
// the server decodes it and what the client makes of the answer, the events
// of an exchange, the client id (its form, its store, when a new one is
// made) and the hostile answers it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game/online/HttpTransport.h"
#include "game/online/Netlore.h"
#include "game/shell/cGame.h"
#include "runtime/java/Vector.h"
#include "tests/game/online/LeaderboardServer.h"
#include "tests/game/online/OnlineFixture.h"
#include "tests/support/IdleMidlet.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGame = "TVQM-DEMO";
const std::regex kIdForm("[0-9a-y]{20}-?[0-9]{1,10}");

class ClientTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        server = std::make_unique<LeaderboardServer>(base / "board.sqlite");
        ASSERT_TRUE(server->ok());
    }
    void TearDown() override {
        OnlineFixture::TearDown();
        server.reset();
    }

    // A client of the server (its properties as app.jad would give them).
    Netlore* client(const std::string& address = "") {
        auto* midlet = newObject<IdleMIDlet>();
        const std::string jad = "Tarnvale-Server:" + (address.empty() ? server->url() : address) +
                                "\nTarnvale-Game-Code:" + kGame + "\n";
        midlet->parseJad(newStringFromCString(jad.c_str()));
        return newObject<Netlore>(midlet);
    }

    // Waits for the answer, then runs the parse.
    void answer(Netlore* c, void (Netlore::*parse)()) {
        ASSERT_TRUE(awaitIdle(c->transport));
        (c->*parse)();
    }

    // The last request the server decoded, the client id shown as ID.
    std::string lastRequest(Netlore* c) {
        std::string log = server->requests();
        if (!log.empty() && log.back() == '\n') log.pop_back();
        std::string line = log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
        const std::string id = text(c->clientId);
        for (size_t at; !id.empty() && (at = line.find(id)) != std::string::npos;) line.replace(at, id.size(), "ID");
        return line;
    }

    fs::path idRecord() const { return appFolder() / "rms_tvclient.rms_1.rms"; }

    std::unique_ptr<LeaderboardServer> server;
};

IntArray* ints(std::initializer_list<int32_t> values) {
    IntArray* a = newIntArray(int32_t(values.size()));
    int32_t i = 0;
    for (int32_t v : values) a->data()[i++] = v;
    return a;
}

// One player's visit, request by request: what the server decoded and what
// the client took from the answer.
TEST_F(ClientTest, EveryRequestReachesTheServerAsTextAndItsAnswerIsRead) {
    Netlore* c = client();
    ASSERT_NE(c->transport, nullptr);
    ASSERT_TRUE(std::regex_match(text(c->clientId), kIdForm)) << text(c->clientId);

    // A new player is asked for a name and a code.
    c->requestLogin(nullptr);
    EXPECT_EQ(c->getStatus(), Netlore::STATUS_BUSY);
    answer(c, &Netlore::parseLoginResponse);
    EXPECT_EQ(lastRequest(c), "op=login|game=TVQM-DEMO|name=|id=ID|");
    EXPECT_EQ(c->getStatus(), 25);
    EXPECT_FALSE(c->isLoggedIn());
    c->cleanup();

    c->setPlayerName(newStringFromCString("ALDA"));
    c->requestLogin(newStringFromCString("3791379137"));
    answer(c, &Netlore::parseLoginResponse);
    EXPECT_EQ(lastRequest(c), "op=login|game=TVQM-DEMO|name=ALDA|id=ID|extra=3791379137|");
    EXPECT_EQ(c->getStatus(), 0);
    EXPECT_TRUE(c->isLoggedIn());
    EXPECT_EQ(text(c->getPlayerName()), "ALDA");
    c->cleanup();

    c->beginScoreList();
    c->addScoreEntry(5120, 0, 1, ints({3}));
    c->addScoreEntry(5120, 4, 1, ints({0}));
    c->requestSubmitScores();
    answer(c, &Netlore::parseSubmitResponse);
    EXPECT_EQ(lastRequest(c),
              "op=submit|game=TVQM-DEMO|id=ID|board=0|count=1|score=5120|board=0|count=1|extra=1|value=3|"
              "board=4|count=1|score=5120|board=4|count=1|extra=1|value=0|");
    EXPECT_EQ(c->getStatus(), 0);
    EXPECT_EQ(c->lastRank, 1);
    c->cleanup();

    c->requestTopList(0, 20, 1, 1);
    answer(c, &Netlore::parseTopListResponse);
    EXPECT_EQ(lastRequest(c), "op=top|game=TVQM-DEMO|id=ID|rows=20|from=1|board=0|");
    EXPECT_EQ(c->getStatus(), 0);
    EXPECT_EQ(c->ownRank, 1);
    EXPECT_EQ(c->getOwnScore(), 5120);
    ASSERT_EQ(c->getRowCount(), 1);
    EXPECT_EQ(text(c->getRowName(0)), "ALDA");
    EXPECT_EQ(c->getRowRank(0), 1);
    EXPECT_EQ(c->getRowScore(0), 5120);
    ASSERT_NE(c->getRowExtras(0), nullptr);
    EXPECT_EQ(c->getRowExtras(0)->data()[0], 3);
    c->cleanup();

    c->requestNearList(4, 10, 1, 1);
    answer(c, &Netlore::parseNearListResponse);
    EXPECT_EQ(lastRequest(c), "op=near|game=TVQM-DEMO|id=ID|rows=10|from=1|board=4|");
    EXPECT_EQ(c->getRowCount(), 1);
    EXPECT_EQ(c->getRowScore(0), 5120);
    c->cleanup();

    // A better score: the answer names the previous best before the rank.
    c->beginScoreList();
    c->addScoreEntry(6000, 0, 1, ints({3}));
    c->requestSubmitScores();
    answer(c, &Netlore::parseSubmitResponse);
    EXPECT_EQ(c->lastRank, 1);
    c->cleanup();

    c->requestType8(7);
    answer(c, &Netlore::parseResponse8);
    EXPECT_EQ(lastRequest(c), "op=set|game=TVQM-DEMO|id=ID|value=7|");
    EXPECT_EQ(c->getStatus(), 0);
    c->cleanup();
    c->requestType9();
    answer(c, &Netlore::parseResponse9);
    EXPECT_EQ(lastRequest(c), "op=status|game=TVQM-DEMO|id=ID|");
    EXPECT_EQ(c->getStatus(), 0);

    // The server keeps what was sent.
    const std::string db = server->dump();
    EXPECT_NE(db.find("TVQM-DEMO board 0 ALDA 6000 3"), std::string::npos) << db;
    EXPECT_NE(db.find("TVQM-DEMO board 4 ALDA 5120 0"), std::string::npos) << db;
}

// A name taken by another player: error 5 proposes a free one (field 6).
TEST_F(ClientTest, ATakenNameGetsAProposalAndOnlyItsCodeTakesItOver) {
    Netlore* first = client();
    first->setPlayerName(newStringFromCString("BRAN"));
    first->requestLogin(newStringFromCString("2222222222"));
    answer(first, &Netlore::parseLoginResponse);
    ASSERT_EQ(first->getStatus(), 0);

    // A second installation: its own id (the first one's store is removed).
    fs::remove(idRecord());
    fs::remove(appFolder() / "rms_tvclient.rms");
    Netlore* second = client();
    ASSERT_NE(text(second->clientId), text(first->clientId));
    second->setPlayerName(newStringFromCString("BRAN"));
    second->requestLogin(nullptr);
    answer(second, &Netlore::parseLoginResponse);
    EXPECT_EQ(second->getStatus(), 5);
    EXPECT_EQ(text(second->getPlayerName()), "BRAN2");
    EXPECT_FALSE(second->isLoggedIn());
    second->cleanup();

    second->setPlayerName(newStringFromCString("BRAN"));
    second->requestLogin(newStringFromCString("3333333333"));
    answer(second, &Netlore::parseLoginResponse);
    EXPECT_EQ(second->getStatus(), 2);
    second->cleanup();
    second->requestLogin(newStringFromCString("2222222222"));
    answer(second, &Netlore::parseLoginResponse);
    EXPECT_EQ(second->getStatus(), 0);
    EXPECT_EQ(text(second->getPlayerName()), "BRAN");
}

// An exchange reports RESPONSE_OK, three DATA and FINISHED; the queue keeps
// the last ten events.
TEST_F(ClientTest, TheEventQueueKeepsTheLastTenEvents) {
    Netlore* c = client();
    auto types = [&] {
        std::vector<int> t;
        for (int32_t i = 0; i < c->messages->size(); ++i)
            t.push_back(static_cast<NetloreMessage*>(c->messages->elementAt(i))->type);
        return t;
    };
    c->requestType9();
    ASSERT_TRUE(awaitWorkers());
    EXPECT_EQ(types(), (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(c->messageCount, 5);
    c->cleanup();
    c->requestType9();
    ASSERT_TRUE(awaitWorkers());
    c->requestType9();
    ASSERT_TRUE(awaitWorkers());
    EXPECT_EQ(c->messageCount, 10);
    EXPECT_EQ(types(), (std::vector<int>{1, 2, 2, 2, 3, 1, 2, 2, 2, 3}));
    server->fault("status=404&once=1");
    c->requestType9();
    ASSERT_TRUE(awaitWorkers());
    EXPECT_EQ(c->messageCount, 10);
    EXPECT_EQ(types(), (std::vector<int>{2, 2, 3, 1, 2, 2, 2, 3, 0, 3}));
}

// What a fresh installation makes, what a second start reads, and what a
// damaged or unreadable store leaves: no new id over an old one.
TEST_F(ClientTest, TheClientIdIsMadeOnceKeptAndNeverReplacedOverAStore) {
    Netlore* first = client();
    const std::string id = text(first->clientId);
    ASSERT_TRUE(std::regex_match(id, kIdForm)) << id;
    EXPECT_EQ(readHost(idRecord()), id);

    Netlore* again = client();
    EXPECT_EQ(text(again->clientId), id);
    EXPECT_EQ(readHost(idRecord()), id);

    // Two ids made one after the other differ in their random symbols.
    EXPECT_NE(text(Netlore::makeClientId()).substr(0, 20), text(Netlore::makeClientId()).substr(0, 20));

    struct Case {
        const char* name;
        const char* record;  // null: the record's file is gone, the index names it
    } damaged[] = {
        {"not an id", "hello"},
        {"a symbol out of the alphabet", "0123456789abcdefghiz1234"},
        {"no uptime", "0123456789abcdefghij"},
        {"unreadable", nullptr},
    };
    for (const Case& d : damaged) {
        SCOPED_TRACE(d.name);
        if (d.record != nullptr) {
            writeHost(idRecord(), d.record);
        } else {
            fs::remove(idRecord());
        }
        Netlore* c = client();
        EXPECT_EQ(c->clientId, nullptr);
        EXPECT_EQ(fs::exists(idRecord()), d.record != nullptr);
        if (d.record != nullptr) {
            EXPECT_EQ(readHost(idRecord()), d.record);
        }
        // Nothing is sent without an id: the request fails at once.
        const std::string before = server->requests();
        c->requestTopList(0, 1, 1, 1);
        EXPECT_EQ(c->getStatus(), Netlore::STATUS_FAILED);
        EXPECT_EQ(server->requests(), before);
    }

    // Only a store that does not exist is made anew.
    fs::remove(idRecord());
    fs::remove(appFolder() / "rms_tvclient.rms");
    Netlore* fresh = client();
    ASSERT_TRUE(std::regex_match(text(fresh->clientId), kIdForm));
    EXPECT_NE(text(fresh->clientId), id);
}

// Answers a hostile or broken server gives: none is shown as rows.
TEST_F(ClientTest, HostileAnswersAreRefused) {
    struct Case {
        const char* name;
        const char* fault;
        int32_t status;    // getStatus after the parse
        int32_t rowCount;  // getRowCount after the parse
    } cases[] = {
        {"more rows than asked", "rows=21", Netlore::STATUS_FAILED, -1},
        {"a body over 64 KiB", "rows=4000", Netlore::STATUS_FAILED, -1},
        {"a bad tag", "tag=XXLB", Netlore::STATUS_PENDING, -1},
        {"status 500", "status=500", Netlore::STATUS_FAILED, -1},
        {"status 404", "status=404", Netlore::STATUS_FAILED, -1},
        {"an error code", "error=17", 17, -1},
        {"a cut body", "cut=10", Netlore::STATUS_PENDING, -1},
        {"exactly the rows asked", "rows=20", 0, 20},
    };
    Netlore* c = client();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server->clearFaults();
        server->fault(std::string("op=top&") + k.fault);
        c->requestTopList(0, 20, 1, 1);
        answer(c, &Netlore::parseTopListResponse);
        EXPECT_EQ(c->getStatus(), k.status);
        EXPECT_EQ(c->getRowCount(), k.rowCount);
        c->cleanup();
    }
}

// An https address goes over TLS with the server's certificate checked: a
// server whose certificate nobody vouches for is not talked to.
TEST_F(ClientTest, AnHttpsServerMustHaveATrustedCertificate) {
    const fs::path cert = base / "cert.pem", key = base / "key.pem";
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
        " -keyout '" + key.string() + "' -out '" + cert.string() + "' > /dev/null 2>&1";
    int made;
    {
        SafeRegion region;
        made = std::system(make.c_str());
    }
    if (made != 0) GTEST_SKIP() << "no openssl to make a certificate";
    LeaderboardServer tls(base / "tls.sqlite", {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ASSERT_TRUE(tls.ok());
    Netlore* c = client("https://127.0.0.1:" + std::to_string(tls.port()) + "/");
    c->requestType9();
    answer(c, &Netlore::parseResponse9);
    EXPECT_EQ(c->getStatus(), Netlore::STATUS_FAILED);
    // The server itself answers a client that trusts its certificate.
    const std::string trusting = std::string("'") + TV_SERVER_PYTHON +
                                 "' -c \"import ssl, urllib.request; urllib.request.urlopen('https://127.0.0.1:" +
                                 std::to_string(tls.port()) + "/_log', context=ssl.create_default_context(cafile='" +
                                 cert.string() + "'))\" > /dev/null 2>&1";
    SafeRegion region;
    EXPECT_EQ(std::system(trusting.c_str()), 0);
}

// Without a server address (a client made without properties) every request
// fails at once, and nothing waits.
TEST_F(ClientTest, AClientWithoutServerFailsEveryRequestAtOnce) {
    Netlore* c = newObject<Netlore>(nullptr);
    EXPECT_EQ(c->transport, nullptr);
    c->requestLogin(nullptr);
    EXPECT_EQ(c->getStatus(), Netlore::STATUS_FAILED);
    c->parseLoginResponse();
    EXPECT_FALSE(c->isLoggedIn());
    EXPECT_EQ(c->getRowCount(), -1);
    EXPECT_EQ(c->getRowScore(0), Netlore::NO_VALUE);
    EXPECT_EQ(c->getRowName(-1), nullptr);
}

}  // namespace
