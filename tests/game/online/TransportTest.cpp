// The transports on loopback: HTTP's cancel and replace (a slow old answer
// never becomes the new one, and the game thread never waits for an old
// exchange), and the socket transport's frames in both directions. Run
// under ThreadSanitizer too (make tsan).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "game/online/HttpTransport.h"
#include "game/online/Netlore.h"
#include "game/online/SocketTransport.h"
#include "runtime/java/Vector.h"
#include "tests/game/online/LeaderboardServer.h"
#include "tests/game/online/OnlineFixture.h"
#include "tests/support/IdleMidlet.h"

namespace {

class TransportTest : public OnlineFixture {
protected:
    Netlore* client(LeaderboardServer& server) {
        auto* midlet = newObject<IdleMIDlet>();
        const std::string jad = "Tarnvale-Server:" + server.url() + "\nTarnvale-Game-Code:TVQM-DEMO\n";
        midlet->parseJad(newStringFromCString(jad.c_str()));
        return newObject<Netlore>(midlet);
    }
    // Logs the client in as name and puts score on board 1 and score * 2 on board 2.
    void seed(Netlore* c, const char* name, int32_t score) {
        c->setPlayerName(newStringFromCString(name));
        c->requestLogin(newStringFromCString("2345678901"));
        ASSERT_TRUE(awaitIdle(c->transport));
        c->parseLoginResponse();
        ASSERT_EQ(c->getStatus(), 0);
        c->cleanup();
        c->beginScoreList();
        IntArray* extras = newIntArray(1);
        c->addScoreEntry(score, 1, 1, extras);
        c->addScoreEntry(score * 2, 2, 1, extras);
        c->requestSubmitScores();
        ASSERT_TRUE(awaitIdle(c->transport));
        c->parseSubmitResponse();
        ASSERT_EQ(c->getStatus(), 0);
        c->cleanup();
    }
    static int inFlight(LeaderboardServer& server) { return std::atoi(server.get("/_inflight").c_str()); }
};

TEST_F(TransportTest, AReplacedExchangeNeverGivesTheNewOneItsAnswer) {
    LeaderboardServer server(base / "board.sqlite");
    ASSERT_TRUE(server.ok());
    Netlore* c = client(server);
    seed(c, "CARA", 100);

    // Board 1's answer comes late (0 to 57 ms, by turns): whenever it comes,
    // the rows shown are board 2's.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        server.clearFaults();
        server.fault("op=top&board=1&delay=" + std::to_string(round * 3));
        c->requestTopList(1, 20, 1, 1);
        for (int k = 0; k < round % 4; ++k) java_lang_Thread::sleep(1);
        c->requestTopList(2, 20, 1, 1);
        ASSERT_TRUE(awaitIdle(c->transport));
        c->parseTopListResponse();
        ASSERT_EQ(c->getStatus(), 0);
        ASSERT_EQ(c->getRowCount(), 1);
        EXPECT_EQ(c->getRowScore(0), 200);
        // Once every worker has ended the answer is still board 2's.
        ASSERT_TRUE(awaitWorkers());
        c->parseTopListResponse();
        EXPECT_EQ(c->getRowScore(0), 200);
        c->cleanup();
    }
}

// The server holds board 1's request; board 2's request is answered and read
// while that one is still held: the game thread waited for no old worker.
TEST_F(TransportTest, TheGameThreadNeverWaitsForAnOldExchange) {
    LeaderboardServer server(base / "board.sqlite");
    ASSERT_TRUE(server.ok());
    Netlore* c = client(server);
    seed(c, "DARA", 100);
    server.fault("op=top&board=1&delay=4000");
    c->requestTopList(1, 20, 1, 1);
    while (inFlight(server) == 0) java_lang_Thread::sleep(1);
    EXPECT_EQ(c->getStatus(), Netlore::STATUS_BUSY);
    c->requestTopList(2, 20, 1, 1);
    EXPECT_EQ(c->getStatus(), Netlore::STATUS_BUSY);
    ASSERT_TRUE(awaitIdle(c->transport));
    c->parseTopListResponse();
    EXPECT_EQ(c->getRowScore(0), 200);
    EXPECT_EQ(inFlight(server), 1);  // board 1's request is still held
    // The abandoned worker ends on its own, without a word to the transport.
    ASSERT_TRUE(awaitWorkers());
    EXPECT_FALSE(c->transport->isBusy());
    EXPECT_FALSE(c->transport->hasError());
    EXPECT_EQ(c->getRowScore(0), 200);
}

// A cancel while the answer is held: the transport is idle at once, keeps no
// answer, and its worker ends without telling anything but that it is over.
TEST_F(TransportTest, ACancelLeavesTheTransportIdleAtOnce) {
    LeaderboardServer server(base / "board.sqlite");
    ASSERT_TRUE(server.ok());
    Netlore* c = client(server);
    server.fault("op=status&delay=4000");
    c->requestType9();
    while (inFlight(server) == 0) java_lang_Thread::sleep(1);
    const int32_t before = c->messageCount;
    c->cleanup();
    EXPECT_FALSE(c->transport->isBusy());
    EXPECT_EQ(c->transport->getResponse(), nullptr);
    ASSERT_TRUE(awaitWorkers());
    EXPECT_EQ(c->messageCount, before + 1);
    EXPECT_EQ(static_cast<NetloreMessage*>(c->messages->lastElement())->type, TransportEvent::FINISHED);
    c->parseResponse9();
    EXPECT_EQ(c->status, Netlore::STATUS_PENDING);
}

// Every byte the server sent is kept, zero bytes at the end of a read
// included.
TEST_F(TransportTest, TheBodyKeepsEveryByte) {
    LeaderboardServer server(base / "board.sqlite", {"--fault", "op=status&zeros=100"});
    ASSERT_TRUE(server.ok());
    Netlore* c = client(server);
    c->requestType9();
    ASSERT_TRUE(awaitIdle(c->transport));
    String* body = c->transport->getResponse();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->length(), 100);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(body->m_chars[i], i % 16 == 15 ? u'\0' : char16_t(u'a' + i % 26)) << i;
    }
}

// ---- the socket transport ------------------------------------------------------------

// A loopback peer on a plain thread (it never touches the runtime): it
// records the bytes it receives until it has `expect` of them (or the
// connection ends), sends its reply, and closes once the other side has.
class Peer {
public:
    Peer(size_t expect, std::string reply) : m_expect(expect), m_reply(std::move(reply)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~Peer() {
        join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    // Once the peer has closed: what it received.
    std::string received() {
        join();
        return m_received;
    }

private:
    void join() {
        SafeRegion region;
        if (m_thread.joinable()) m_thread.join();
    }
    void serve() {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) return;
        char buffer[512];
        ssize_t n = 1;
        while (m_received.size() < m_expect && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            m_received.append(buffer, size_t(n));
        (void)!::write(fd, m_reply.data(), m_reply.size());
        while (n > 0) n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
    }

    size_t m_expect;
    std::string m_reply;
    int m_listen = -1;
    int m_port = 0;
    std::string m_received;
    std::thread m_thread;
};

std::string framed(const std::string& message) { return std::string(1, char(message.size())) + message; }

TEST_F(TransportTest, TheSocketTransportFramesMessagesBothWays) {
    const std::string longest(255, 'x');
    Peer peer(framed("hello").size() + framed("").size() + framed(longest).size(),
              framed("HELLO") + framed("") + framed(longest) + framed("tail"));
    const std::string address = "socket://127.0.0.1:" + std::to_string(peer.port());
    auto* tcp = newObject<TCP>(newStringFromCString(address.c_str()));
    ASSERT_NE(tcp, nullptr);
    Netlore* listener = newObject<Netlore>(nullptr);
    tcp->setListener(listener);
    auto bytes = [](const std::string& s) {
        ByteArray* a = newByteArray(int32_t(s.size()));
        for (size_t i = 0; i < s.size(); ++i) a->data()[i] = int8_t(s[i]);
        return a;
    };
    EXPECT_TRUE(tcp->send(bytes("hello")));
    EXPECT_TRUE(tcp->send(bytes("")));
    EXPECT_TRUE(tcp->send(bytes(longest)));
    EXPECT_FALSE(tcp->send(bytes(longest + "y")));  // over 255 bytes
    ASSERT_GE(tcp->start(), 0);

    std::vector<std::string> got;
    for (int waited = 0; got.size() < 4 && waited < 20000; ++waited) {
        if (ByteArray* m = tcp->receive()) {
            got.emplace_back(reinterpret_cast<const char*>(m->data()), size_t(m->m_length));
        } else {
            java_lang_Thread::sleep(1);
        }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"HELLO", "", longest, "tail"}));

    // A disconnect from this thread: both threads end, the transport is
    // closed once, and the peer sees the end.
    tcp->disconnect();
    EXPECT_FALSE(java_lang_Thread::isAlive(tcp));
    EXPECT_EQ(peer.received(), framed("hello") + framed("") + framed(longest));
    EXPECT_FALSE(tcp->connected.load());
    EXPECT_EQ(tcp->connection, nullptr);
    std::vector<int> events;
    for (int32_t i = 0; i < listener->messages->size(); ++i)
        events.push_back(static_cast<NetloreMessage*>(listener->messages->elementAt(i))->type);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), TransportEvent::CLOSED);
    EXPECT_NE(std::find(events.begin(), events.end(), TransportEvent::RECEIVED), events.end());
}

// A disconnect while both threads wait (nothing to send, nothing coming):
// both end.
TEST_F(TransportTest, ADisconnectEndsBothSocketThreads) {
    Peer peer(1 << 20, "");  // reads until the connection goes
    const std::string address = "socket://127.0.0.1:" + std::to_string(peer.port());
    auto* tcp = newObject<TCP>(newStringFromCString(address.c_str()));
    ASSERT_GE(tcp->start(), 0);
    while (!tcp->connected.load()) java_lang_Thread::sleep(1);
    tcp->disconnect();
    EXPECT_FALSE(java_lang_Thread::isAlive(tcp));
    EXPECT_FALSE(tcp->receiver != nullptr && java_lang_Thread::isAlive(tcp->receiver));
    EXPECT_EQ(tcp->connection, nullptr);
    EXPECT_EQ(peer.received(), "");
}

}  // namespace
