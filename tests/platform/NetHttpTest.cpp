// Connection URLs, the HTTP client and HttpConnectionImpl against a loopback
// HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>

#include "platform/net/Connector.h"
#include "platform/net/HttpConnection.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/LoopbackServer.h"
#include "wince/wince_net.h"

namespace {

// Tests URL splitting, stored request headers, the connection object that Connector::open returns,
// and the wait indicator's thread. The connection tests open a URL on one server shared by the
// suite, take the HttpConnection interface from the object, and ask for a response, which is what
// sends the request. The server's request count and log show what went out; both run on across
// tests, so counts are compared with a value taken at the start. Runtime failures arrive as a
// pending exception beside a null or -1 result, and must be cleared before the next check.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A null string becomes the marker "(null)", so a missing value fails a comparison with readable
// output. The characters are copied by length, not up to a terminator.
std::string text(String* s) {
    if (s == nullptr) return "(null)";
    return narrow(std::u16string(s->m_chars, size_t(s->length())));
}

TEST(ParseConnectionURL, SplitsThePieces) {
    // Port 0 stands for no port in the URL. Digits count up to the first other character, so
    // "h:12ab" gives 12 and "h:" gives 0. The colon in "?time=12:30" lies after the host and must
    // not be taken for a port. The query keeps its question mark, while a missing path is an empty
    // string.
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* query;  // null: none
    } cases[] = {
        {"http://example.com:8080/a/b?x=1&y=2", "http", "example.com", 8080, "/a/b", "?x=1&y=2"},
        {"http://example.com/index.html", "http", "example.com", 0, "/index.html", nullptr},
        {"http://example.com", "http", "example.com", 0, "", nullptr},
        {"http://example.com/p?time=12:30", "http", "example.com", 0, "/p", "?time=12:30"},
        {"socket://10.0.0.1:5000", "socket", "10.0.0.1", 5000, "", nullptr},
        {"http://h:12ab/x", "http", "h", 12, "/x", nullptr},
        {"http://h:/x", "http", "h", 0, "/x", nullptr},
        {"http://h/?", "http", "h", 0, "/", "?"},
    };
    for (const Case& c : cases) {
        std::string url = c.url;
        ConnectionURL u;
        ASSERT_TRUE(ParseConnectionURL(std::u16string(url.begin(), url.end()), u)) << c.url;
        EXPECT_EQ(narrow(u.scheme), c.scheme) << c.url;
        EXPECT_EQ(narrow(u.host), c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(narrow(u.path), c.path) << c.url;
        EXPECT_EQ(u.query.has_value(), c.query != nullptr) << c.url;
        // The second test guards the dereference, since a failed EXPECT above does not end the
        // loop body.
        if (c.query != nullptr && u.query) {
            EXPECT_EQ(narrow(*u.query), c.query) << c.url;
        }
        EXPECT_FALSE(u.ref.has_value());
    }
    // Without a scheme the parse fails, although host and path could be told apart.
    ConnectionURL u;
    EXPECT_FALSE(ParseConnectionURL(u"example.com/x", u));
}

// Names match without regard to case, so the second call with "x-token" finds "one" already there
// and leaves it. An empty value reads back as no header, and a null name must do no harm to the
// entries present.
TEST(HttpClientHeaders, RequestHeadersKeepTheirFirstValue) {
    WinInetHttpClient client;
    client.setRequestHeader(u"X-Token", u"one");
    client.setRequestHeader(u"x-token", u"two");
    client.setRequestHeader(u"Empty", u"");
    client.setRequestHeader(nullptr, u"v");
    char16_t buffer[16] = {};
    ASSERT_TRUE(client.getRequestHeader(u"X-TOKEN", buffer, 16));
    EXPECT_EQ(std::u16string(buffer), u"one");
    EXPECT_FALSE(client.getRequestHeader(u"Empty", buffer, 16));
    // A null buffer or a size of 0 gives false even for a header that is set.
    EXPECT_FALSE(client.getRequestHeader(u"X-Token", nullptr, 16));
    EXPECT_FALSE(client.getRequestHeader(u"X-Token", buffer, 0));
}

// Fixture for the connection tests. Its server is built once for the suite and checked before each
// test, so a server that could not start stops the test at SetUp instead of showing up as odd
// responses.
class NetHttpTest : public RuntimeFixture {
protected:
    static void SetUpTestSuite() { server = new LoopbackServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(server->ok());
    }
    // The network switch outlives a test, so it is turned on again here in case an ASSERT left a
    // test early. The pending exception is dropped while the runtime is still up, before the base
    // class takes it down.
    void TearDown() override {
        clearPendingException();
        WinceSetNetworkAvailable(true);
        RuntimeFixture::TearDown();
    }

    // Opens a path on the suite's server. A null result passes through the cast unchanged, so
    // callers can test for it.
    HttpConnectionImpl* open(const std::string& path) {
        Object* c = javax_microedition_io_Connector::open(newStringFromCString(server->url(path).c_str()), 1);
        return static_cast<HttpConnectionImpl*>(c);
    }
    // The connection is reached through its interface pointer, not by a cast from the object. The
    // argument must not be null, since it is dereferenced here.
    javax_microedition_io_HttpConnection* http(HttpConnectionImpl* c) {
        return static_cast<javax_microedition_io_HttpConnection*>(
            c->getInterface(ClassId::javax_microedition_io_HttpConnection));
    }
    static std::string readAll(java_io_InputStream* in) {
        std::string out;
        for (int b; (b = in->read()) != -1;) out += char(b);
        return out;
    }
    // Clears whatever is pending, even an exception of another class, so a second call reports a
    // new failure and not the old one.
    bool raisedIOException() {
        java_lang_Throwable* t = getPendingException();
        bool io = t != nullptr && t->m_classId == ClassId::java_io_IOException;
        clearPendingException();
        return io;
    }
    int requests() { return loopbackRequestCount(server->port()); }

    static LoopbackServer* server;
};
LoopbackServer* NetHttpTest::server = nullptr;

// Relies on /echo answering with the request text it received, one header per line, so the
// response body shows what was really sent.
TEST_F(NetHttpTest, TheServerSeesTheRequestAsSpecified) {
    HttpConnectionImpl* c = open("/echo/list?x=1:2");
    ASSERT_NE(c, nullptr);
    auto* h = http(c);
    h->setRequestProperty(newStringFromCString("Accept"), newStringFromCString("text/x-game"));
    h->setRequestProperty(newStringFromCString("X-Game"), newStringFromCString("Quill moor"));
    h->setRequestProperty(newStringFromCString("X-Code"), newStringFromCString("42"));
    // Opening the stream sends the request, so the properties have to be set before this point.
    java_io_InputStream* in = h->openInputStream();
    ASSERT_NE(in, nullptr);
    std::string seen = readAll(in);
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "GET /echo/list?x=1:2 HTTP/1.0");
    EXPECT_NE(seen.find("User-Agent: CeHttp\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Accept: text/x-game\n"), std::string::npos) << seen;
    // The Accept property goes out as the accepted type only, not again among the extra headers.
    size_t accepts = 0;
    // The leading newline ties the match to the start of a line, and at + 1 moves past the match
    // just counted.
    for (size_t at = seen.find("\nAccept:"); at != std::string::npos; at = seen.find("\nAccept:", at + 1)) ++accepts;
    EXPECT_EQ(accepts, 1u) << seen;
    // Extra headers one per line, in name order ignoring case.
    EXPECT_NE(seen.find("X-Code: 42\nX-Game: Quill moor\n"), std::string::npos) << seen;
    EXPECT_EQ(h->getResponseCode(), 200);
    EXPECT_EQ(text(h->getResponseMessage()), "OK");
    EXPECT_EQ(h->getLength(), int64_t(seen.size()));
}

// The status and reason can be read for failed responses too, without an exception. A stream is
// refused for 404 and for 299, and also for a 200 with nothing in it, so a null body in the table
// does not mean an error status.
TEST_F(NetHttpTest, ResponsesAndTheirFailures) {
    struct Case {
        const char* path;
        int status;
        const char* body;  // null: openInputStream raises
        const char* reason;
    } cases[] = {
        {"/plain", 200, "hello", "OK"},
        {"/status/404", 404, nullptr, "Not Found"},
        {"/nolength", 200, "streamed to the end", "OK"},
        {"/overlong", 200, "0123456789AB", "OK"},
        {"/empty", 200, nullptr, "OK"},
        {"/reason", 299, nullptr, "Very Fine Indeed"},
    };
    for (const Case& k : cases) {
        HttpConnectionImpl* c = open(k.path);
        auto* h = http(c);
        EXPECT_EQ(h->getResponseCode(), k.status) << k.path;
        EXPECT_EQ(text(h->getResponseMessage()), k.reason) << k.path;
        java_io_InputStream* in = h->openInputStream();
        if (k.body == nullptr) {
            EXPECT_EQ(in, nullptr) << k.path;
            // Also clears the exception, so the next case starts with none pending.
            EXPECT_TRUE(raisedIOException()) << k.path;
        } else {
            ASSERT_NE(in, nullptr) << k.path;
            EXPECT_EQ(in->m_classId, ClassId::java_io_ByteArrayInputStream);
            EXPECT_EQ(readAll(in), k.body) << k.path;
        }
        h->close();
    }
}

// Despite its name, getHeaderFieldInt returns the header's text here. The name is matched ignoring
// case, the first of two equal headers wins, and the value runs on past further colons, as in
// "a:b:c".
TEST_F(NetHttpTest, ResponseHeadersFirstWinsAndAbsentOnesRaise) {
    auto* h = http(open("/dup"));
    EXPECT_EQ(text(h->getHeaderFieldInt(newStringFromCString("x-dup"), 0)), "first");
    EXPECT_EQ(text(h->getHeaderFieldInt(newStringFromCString("X-Colons"), 0)), "a:b:c");
    // A header that is present but empty gives an empty string, not the null that text() would
    // show as "(null)".
    EXPECT_EQ(text(h->getHeaderFieldInt(newStringFromCString("X-Empty"), 0)), "");
    EXPECT_EQ(h->getType(), nullptr);  // no Content-Type
    EXPECT_TRUE(raisedIOException());
    // getHeaderField gives null even for a header that getHeaderFieldInt has just found.
    EXPECT_EQ(h->getHeaderField(newStringFromCString("X-Dup")), nullptr);

    auto* t = http(open("/text"));
    EXPECT_EQ(text(t->getType()), "text");
    EXPECT_EQ(t->getLength(), 4);  // the terminating 0 is not counted
    EXPECT_EQ(readAll(t->openInputStream()), "abcd");
}

// The response is kept after the first request, so repeated questions cost no traffic. Changing a
// property makes the kept response stale, and the next question sends again.
TEST_F(NetHttpTest, ARequestGoesOutOnceUntilItChanges) {
    int before = requests();
    auto* h = http(open("/echo/once"));
    EXPECT_EQ(requests(), before);  // opening sends nothing
    EXPECT_EQ(h->getResponseCode(), 200);
    EXPECT_EQ(h->getResponseCode(), 200);
    EXPECT_EQ(requests(), before + 1);
    h->setRequestProperty(newStringFromCString("X-More"), newStringFromCString("1"));
    EXPECT_EQ(h->getResponseCode(), 200);
    EXPECT_EQ(requests(), before + 2);


    auto* post = http(open("/echo/post"));
    post->setRequestMethod(newStringFromCString("POST"));
    EXPECT_EQ(text(post->getRequestMethod()), "POST");
    // With POST set nothing is sent: the code is -1, the stream is refused and the count stays at
    // before + 2.
    EXPECT_EQ(post->getResponseCode(), -1);
    EXPECT_EQ(post->openInputStream(), nullptr);
    EXPECT_TRUE(raisedIOException());
    EXPECT_EQ(requests(), before + 2);

    post->setRequestMethod(newStringFromCString("get"));
    EXPECT_EQ(post->getResponseCode(), 200);
    EXPECT_EQ(requests(), before + 3);
    // Equal positions mean that the last "GET " in the log begins this very request, so the method
    // given as "get" went out in capitals.
    EXPECT_EQ(loopbackServerLog(server->port()).rfind("GET /echo/post HTTP/1.0"), loopbackServerLog(server->port()).rfind("GET "));
}

TEST_F(NetHttpTest, ThePiecesOfTheUrlAreReported) {
    HttpConnectionImpl* c = open("/a/b?q=1");
    auto* h = http(c);
    EXPECT_EQ(text(h->getURL()), server->url("/a/b?q=1"));
    EXPECT_EQ(text(h->getProtocol()), "http");
    EXPECT_EQ(text(h->getHost()), "127.0.0.1");
    EXPECT_EQ(text(h->getFile()), "/a/b");
    EXPECT_EQ(text(h->getQuery()), "?q=1");
    EXPECT_EQ(h->getRef(), nullptr);
    EXPECT_EQ(h->getPort(), server->port());
    // The content interface is the same pointer as the HTTP one, so both views share one
    // connection. An interface the object does not offer, such as SocketConnection below, is
    // answered with null.
    EXPECT_EQ(c->getInterface(ClassId::javax_microedition_io_ContentConnection), static_cast<void*>(h));
    EXPECT_NE(c->getInterface(ClassId::javax_microedition_io_OutputConnection), nullptr);
    EXPECT_EQ(c->getInterface(ClassId::javax_microedition_io_SocketConnection), nullptr);
    EXPECT_EQ(c->m_classId, ClassId::Object);
    EXPECT_EQ(javax_microedition_io_Connector::open(newStringFromCString("ftp://host/x")), nullptr);
}

// One clock covers three failures in turn: network off, connection refused and a server that does
// not answer. Each must give -1 as the code, and together they must stay below ten seconds.
TEST_F(NetHttpTest, FailureRoadsEndWithinTheTimeOuts) {
    auto start = std::chrono::steady_clock::now();
    WinceSetNetworkAvailable(false);
    auto* down = http(open("/echo"));
    EXPECT_EQ(down->getResponseCode(), -1);
    EXPECT_EQ(down->openInputStream(), nullptr);
    EXPECT_TRUE(raisedIOException());
    WinceSetNetworkAvailable(true);

    // A port nobody listens on: the server's port after it has stopped.
    int port;
    {
        LoopbackServer gone;
        port = gone.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    auto* refused = http(static_cast<HttpConnectionImpl*>(
        javax_microedition_io_Connector::open(newStringFromCString(url.c_str()))));
    EXPECT_EQ(refused->getResponseCode(), -1);
    EXPECT_EQ(refused->getResponseMessage(), nullptr);
    EXPECT_TRUE(raisedIOException());

    WinInetHttpClient::setTimeouts(1000, 700);
    auto* stalled = http(open("/stall"));
    EXPECT_EQ(stalled->getResponseCode(), -1);
    // The time-outs are static and so hold for later clients as well. They are put back at once,
    // or the following tests would run with the short ones.
    WinInetHttpClient::setTimeouts(kWinceDefaultConnectTimeout, kWinceDefaultTotalTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The data connection is taken by opening, before a request is made, and given back by close()
// without waiting for the collector.
TEST_F(NetHttpTest, ClosedConnectionsReleaseTheirDataConnection) {
    int before = WinceConnMgrOpenCount();
    HttpConnectionImpl* c = open("/plain");
    EXPECT_EQ(WinceConnMgrOpenCount(), before + 1);
    http(c)->close();
    EXPECT_EQ(WinceConnMgrOpenCount(), before);
}

TEST(WaitIndicator, StepsThroughItsFramesUntilStopped) {
    WaitIndicator indicator(WaitIndicator::kX, WaitIndicator::kY);
    const char16_t* texts[] = {u"    . . . . . . .    ", u"          .          ", u"        . . .        ",
                               u"      . . . . .      ", u"    . . . . . . .    "};
    // Six steps over five texts, so n = 5 must wrap to the first text and its own colour,
    // 0xFFFFFF; the other four use 0xFF0000.
    for (int n = 0; n < 6; ++n) {
        WaitIndicatorFrame f = indicator.frame(n);
        EXPECT_EQ(f.x, 75);
        EXPECT_EQ(f.y, 240);
        EXPECT_EQ(std::u16string(f.text), texts[n % 5]);
        EXPECT_EQ(f.colour, n % 5 == 0 ? 0xFFFFFFu : 0xFF0000u);
    }
    WaitIndicatorFrame shown;
    EXPECT_FALSE(currentWaitIndicatorFrame(shown));
    ASSERT_TRUE(indicator.start());
    // The frame is published by the indicator's thread, so it may not be there when start()
    // returns. The loop allows 100 waits of 5 ms, about half a second.
    for (int i = 0; i < 100 && !currentWaitIndicatorFrame(shown); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(currentWaitIndicatorFrame(shown));
    EXPECT_EQ(shown.x, 75);
    auto start = std::chrono::steady_clock::now();
    indicator.stop();  // wakes the thread from its pause
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_FALSE(indicator.running());
    // Stopping also withdraws the shown frame, so nothing is left to be drawn.
    EXPECT_FALSE(currentWaitIndicatorFrame(shown));
}

}  // namespace
