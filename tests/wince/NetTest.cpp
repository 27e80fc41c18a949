// The network and shell calls of the layer against a loopback HTTP server,
// loopback sockets and a recording browser.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "tests/support/LoopbackServer.h"
#include "wince/wince_files.h"
#include "wince/wince_net.h"
#include "wince/wince_shell.h"

namespace {

// Turns each char into one unit without decoding, which is right for the ASCII text used here.
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Goes by the count and not by a terminator, and keeps the low byte of each unit.
std::string narrow(const char16_t* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += char(s[i]);
    return out;
}

// An unused loopback port: bound, then released.
int freePort() {
    // The address is zeroed, so port 0 is requested and the system picks a port; getsockname then
    // reports which. Nothing listens there once the socket is closed, so a connection to it is
    // refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is held in network byte order and must be converted before use as a plain number.
    return ntohs(a.sin_port);
}

// One loopback server serves the whole suite, while each test gets its own root handle. Tests
// mostly leave their connection and request handles open, and TearDown closes the root handle they
// were made from.
class WinInetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new LoopbackServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // Fails here with a clear cause if the server did not start, before a request is tried.
        ASSERT_TRUE(server->ok());
        internet = InternetOpenW(u"CeHttp", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(internet, nullptr);
    }
    void TearDown() override { InternetCloseHandle(internet); }

    // Makes a new connection for each request and returns the request alone. The connection handle
    // is not kept, so it stays open until the root handle is closed. accept, when given, is an
    // array ended by a null entry.
    HINTERNET request(int port, const char16_t* object, LPCWSTR* accept = nullptr) {
        HINTERNET c = InternetConnectW(internet, u"127.0.0.1", INTERNET_PORT(port), u"", u"",
                                       INTERNET_SERVICE_HTTP, 0, 0);
        if (c == nullptr) return nullptr;
        return HttpOpenRequestW(c, u"GET", object, u"HTTP/1.0", nullptr, accept,
                                INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0);
    }

    // Asks how much is ready and reads that much, until nothing is left. A failed query or read
    // also ends the loop, so the caller gets the bytes received so far and no error.
    static std::string body(HINTERNET r) {
        std::string out;
        DWORD available = 0;
        while (InternetQueryDataAvailable(r, &available, 0, 0) && available > 0) {
            std::string chunk(available, '\0');
            DWORD read = 0;
            if (!InternetReadFile(r, chunk.data(), available, &read) || read == 0) break;
            // A read may return fewer bytes than were announced, so only those counted in read are
            // appended.
            out.append(chunk, 0, read);
        }
        return out;
    }

    static LoopbackServer* server;
    HINTERNET internet = nullptr;
};
LoopbackServer* WinInetTest::server = nullptr;

TEST_F(WinInetTest, SendsTheRequestAsGivenAndServesTheResponse) {
    LPCWSTR accept[] = {u"application/octet-stream", nullptr};
    HINTERNET r = request(server->port(), u"/echo/a/b?x=1:2", accept);
    ASSERT_NE(r, nullptr);
    const std::u16string extra = u"A: 1\r\nB: two words\r\n";
    ASSERT_TRUE(HttpSendRequestW(r, extra.c_str(), DWORD(extra.size()), nullptr, 0));

    // The body of /echo is the request as the server saw it, with its lines ended by a bare
    // newline.
    std::string seen = body(r);
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "GET /echo/a/b?x=1:2 HTTP/1.0");
    // The agent name is the one given to InternetOpenW in SetUp.
    EXPECT_NE(seen.find("User-Agent: CeHttp\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Accept: application/octet-stream\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Pragma: no-cache\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("A: 1\nB: two words\n"), std::string::npos) << seen;

    // Without accept types no Accept header goes out.
    HINTERNET plain = request(server->port(), u"/echo");
    ASSERT_TRUE(HttpSendRequestW(plain, nullptr, 0, nullptr, 0));
    EXPECT_EQ(body(plain).find("Accept"), std::string::npos);
}

TEST_F(WinInetTest, HeaderQueriesFollowTheInsufficientBufferProtocol) {
    HINTERNET r = request(server->port(), u"/reason");
    ASSERT_TRUE(HttpSendRequestW(r, nullptr, 0, nullptr, 0));
    const std::string expected = "HTTP/1.0 299 Very Fine Indeed\r\n";

    // Sizes are counted in bytes, so 4 is the room of the two-unit array.
    DWORD size = 4;
    char16_t small[2];
    EXPECT_FALSE(HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, small, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(size, 4u);
    // The size reported on failure includes the terminator, so half of it is the number of units
    // needed.
    std::u16string wide(size / 2, u'\0');
    DWORD wideSize = size;
    ASSERT_TRUE(HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, wide.data(), &wideSize, nullptr));
    EXPECT_EQ(wideSize, size - 2);  // bytes without the terminating 0
    std::string raw = narrow(wide.data(), wideSize / 2);
    EXPECT_EQ(raw.substr(0, expected.size()), expected);
    EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");

    // A null buffer of size 0 is a plain question for the size. The narrow form needs one byte
    // where the wide one needs two, hence size / 2.
    DWORD narrowSize = 0;
    EXPECT_FALSE(HttpQueryInfoA(r, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &narrowSize, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(narrowSize, size / 2);
    std::string bytes(narrowSize, '\0');
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_RAW_HEADERS_CRLF, bytes.data(), &narrowSize, nullptr));
    // The string was made with room for the terminator, so it goes through c_str() to drop it
    // before comparing.
    EXPECT_EQ(std::string(bytes.c_str()), raw);

    char text[64];
    DWORD textSize = sizeof text;
    ASSERT_TRUE(HttpQueryInfoA(r, HTTP_QUERY_STATUS_TEXT, text, &textSize, nullptr));
    // The reason phrase comes without the protocol version or the status code.
    EXPECT_STREQ(text, "Very Fine Indeed");
}

TEST_F(WinInetTest, BodiesAreReadToTheEndOfTheConnection) {
    struct Case {
        const char16_t* path;
        const char* body;
    } cases[] = {
        {u"/nolength", "streamed to the end"},
        {u"/overlong", "0123456789AB"},
        {u"/empty", ""},
    };
    for (const Case& c : cases) {
        HINTERNET r = request(server->port(), c.path);
        ASSERT_TRUE(HttpSendRequestW(r, nullptr, 0, nullptr, 0));
        EXPECT_EQ(body(r), c.body);
    }
}

// Requests made one after the other on one connection: each goes out with
// its own headers only, a failed one leaves the next unharmed, and long
// bodies arrive whole.
TEST_F(WinInetTest, RequestsOnOneConnectionCarryNothingOver) {
    HINTERNET c = InternetConnectW(internet, u"127.0.0.1", INTERNET_PORT(server->port()), u"", u"",
                                   INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(c, nullptr);
    // Sends one request on the shared connection and closes it before the next. A failure returns
    // "(failed)", so it cannot be mistaken for an empty body.
    auto send = [&](const char16_t* object, LPCWSTR* accept, const std::u16string& extra, DWORD flags,
                    const char16_t* verb = u"GET") {
        HINTERNET r = HttpOpenRequestW(c, verb, object, u"HTTP/1.0", nullptr, accept, flags, 0);
        EXPECT_NE(r, nullptr);
        bool sent = HttpSendRequestW(r, extra.empty() ? nullptr : extra.c_str(), DWORD(extra.size()), nullptr, 0);
        std::string got = sent ? body(r) : "(failed)";
        InternetCloseHandle(r);
        return got;
    };
    LPCWSTR accept[] = {u"text/x-game", nullptr};
    std::string first = send(u"/echo/1", accept, u"A: 1\r\n", INTERNET_FLAG_PRAGMA_NOCACHE, u"POST");
    EXPECT_EQ(first.substr(0, first.find('\n')), "POST /echo/1 HTTP/1.0");
    EXPECT_NE(first.find("Accept: text/x-game\n"), std::string::npos) << first;
    EXPECT_NE(first.find("A: 1\n"), std::string::npos) << first;
    std::string second = send(u"/echo/2", nullptr, u"", 0);
    EXPECT_EQ(second.substr(0, second.find('\n')), "GET /echo/2 HTTP/1.0");
    EXPECT_EQ(second.find("Accept"), std::string::npos) << second;
    EXPECT_EQ(second.find("A: 1"), std::string::npos) << second;
    EXPECT_EQ(second.find("Pragma"), std::string::npos) << second;

    DWORD shortWait = 300;
    // Set on the connection, so the request made from it afterwards takes over the 300 ms limit
    // and gives up on the stalled answer.
    ASSERT_TRUE(InternetSetOptionW(c, INTERNET_OPTION_RECEIVE_TIMEOUT, &shortWait, sizeof shortWait));
    EXPECT_EQ(send(u"/stall", nullptr, u"", 0), "(failed)");
    // The limit has to be raised again before the long bodies below, which come from the same
    // connection.
    DWORD longWait = kWinceDefaultTotalTimeout;
    ASSERT_TRUE(InternetSetOptionW(c, INTERNET_OPTION_RECEIVE_TIMEOUT, &longWait, sizeof longWait));
    EXPECT_EQ(send(u"/overlong", nullptr, u"", 0), "0123456789AB");
    for (int size : {1, 300000, 70000}) {
        std::string want;
        // The pattern repeats every 251 bytes, out of step with usual buffer sizes. Losing a block
        // of 4096 bytes would shift it by 80 and be noticed. It also contains zero bytes, so a
        // body must be handled by length.
        for (int i = 0; i < size; ++i) want += char(i % 251);
        EXPECT_EQ(send(widen("/bytes/" + std::to_string(size)).c_str(), nullptr, u"", 0), want) << size;
    }
    EXPECT_TRUE(InternetCloseHandle(c));
}

TEST_F(WinInetTest, FailuresEndWithinTheirTimeOuts) {
    // Measured from before both failures, so the refused connection and the stalled answer
    // together must stay under 5 seconds.
    auto start = std::chrono::steady_clock::now();
    HINTERNET refused = request(freePort(), u"/");
    EXPECT_FALSE(HttpSendRequestW(refused, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);

    DWORD shortWait = 500;
    // This time the limit is set on the root handle, and it must reach a request whose connection
    // is opened later.
    ASSERT_TRUE(InternetSetOptionW(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &shortWait, sizeof shortWait));
    HINTERNET stalled = request(server->port(), u"/stall");
    EXPECT_FALSE(HttpSendRequestW(stalled, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Another thread's flag ends a transfer that waits for a stalled server (its
// time-out is far off); raised before the send, nothing goes out.
TEST_F(WinInetTest, AnAbortFlagEndsTheTransferUnderWay) {
    std::atomic<bool> abort{false};
    HINTERNET stalled = request(server->port(), u"/stall");
    ASSERT_TRUE(WinceSetRequestAbortFlag(stalled, &abort));
    // Taken before the sender starts, because the loop below waits for the count to change. The
    // flag is then raised once the request has reached the server, and not before it was sent.
    const int before = loopbackRequestCount(server->port());
    // Starts as TRUE, the opposite of the expected result, so the check cannot pass unless the
    // thread stored its outcome.
    BOOL sent = TRUE;
    DWORD error = 0;
    std::thread sender([&] {
        sent = HttpSendRequestW(stalled, nullptr, 0, nullptr, 0);
        // The last error belongs to the calling thread in Windows, so it is read on the thread
        // that sent the request.
        error = GetLastError();
    });
    while (loopbackRequestCount(server->port()) == before) std::this_thread::yield();
    abort = true;
    // Joining first makes the results written by the other thread ready to read.
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(error, ERROR_INTERNET_CONNECTION_ABORTED);

    HINTERNET early = request(server->port(), u"/echo");
    // The flag is still raised from above, so this request starts out aborted and the server's
    // count must not move.
    ASSERT_TRUE(WinceSetRequestAbortFlag(early, &abort));
    const int seen = loopbackRequestCount(server->port());
    EXPECT_FALSE(HttpSendRequestW(early, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
    EXPECT_EQ(loopbackRequestCount(server->port()), seen);
    // The root handle is no request, so it takes no flag.
    EXPECT_FALSE(WinceSetRequestAbortFlag(internet, &abort));
}

TEST_F(WinInetTest, ClosingAHandleClosesTheHandlesMadeFromIt) {
    HINTERNET c = InternetConnectW(internet, u"127.0.0.1", INTERNET_PORT(server->port()), u"", u"",
                                   INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET r = HttpOpenRequestW(c, u"GET", u"/", u"HTTP/1.0", nullptr, nullptr, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(InternetCloseHandle(c));
    // The request was made from the closed connection and went with it, so its own handle is now
    // invalid for sending and for closing.
    EXPECT_FALSE(HttpSendRequestW(r, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetCloseHandle(r));
    // A handle of the wrong kind is refused.
    EXPECT_EQ(HttpOpenRequestW(internet, u"GET", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // A request line cannot be split.
    HINTERNET c2 = InternetConnectW(internet, u"127.0.0.1", 80, u"", u"", INTERNET_SERVICE_HTTP, 0, 0);
    // A space would end the target early in the request line, and a line break would start a
    // header of the caller's choosing. Both are refused when the request is made, before a
    // connection is needed.
    EXPECT_EQ(HttpOpenRequestW(c2, u"GET", u"/a b", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(HttpOpenRequestW(c2, u"GET", u"/a\r\nX: y", nullptr, nullptr, nullptr, 0, 0), nullptr);
}

TEST(WinInetCrackUrl, SplitsTheComponents) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        INTERNET_SCHEME scheme;
        const char* path;
        const char* extra;
    } cases[] = {
        {"http://example.com:8080/a/b?q=1", "example.com", 8080, INTERNET_SCHEME_HTTP, "/a/b", "?q=1"},
        {"https://example.com/x", "example.com", 443, INTERNET_SCHEME_HTTPS, "/x", ""},
        {"http://user:pw@host", "host", 80, INTERNET_SCHEME_HTTP, "", ""},
        {"HTTP://h/p?a=b:c", "h", 80, INTERNET_SCHEME_HTTP, "/p", "?a=b:c"},
    };
    // Without a port in the URL the scheme decides: 80 for http and 443 for https. User and
    // password are left out of the host, a missing path stays empty, and the colon in "?a=b:c" is
    // not taken for a port.
    for (const Case& c : cases) {
        std::u16string url = widen(c.url);
        char16_t host[64], path[64], extra[64];
        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        // Each length goes in as the buffer's room and comes back as the length of the text, which
        // is what narrow() uses below.
        parts.dwHostNameLength = 64;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 64;
        parts.lpszExtraInfo = extra;
        parts.dwExtraInfoLength = 64;
        ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 0, 0, &parts)) << c.url;
        EXPECT_EQ(narrow(host, parts.dwHostNameLength), c.host) << c.url;
        EXPECT_EQ(parts.nPort, c.port) << c.url;
        EXPECT_EQ(parts.nScheme, c.scheme) << c.url;
        EXPECT_EQ(narrow(path, parts.dwUrlPathLength), c.path) << c.url;
        EXPECT_EQ(narrow(extra, parts.dwExtraInfoLength), c.extra) << c.url;
    }
    // No buffers are set, so the failure can only come from the URL.
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    EXPECT_FALSE(InternetCrackUrlW(u"no-scheme", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    char16_t tiny[3];
    // "longhost" has eight characters and cannot fit in three units, so the call reports the short
    // buffer and does not cut the name.
    parts.lpszHostName = tiny;
    parts.dwHostNameLength = 3;
    EXPECT_FALSE(InternetCrackUrlW(u"http://longhost/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(ConnectionManager, EstablishesUnlessTheNetworkIsDown) {
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof info;
    info.guidDestNet = IID_DestNetInternet;
    HANDLE connection = nullptr;
    DWORD status = 0;
    // Counts are compared with this starting value, so the test does not depend on what ran before
    // it.
    int before = WinceConnMgrOpenCount();
    ASSERT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status), S_OK);
    EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
    EXPECT_EQ(WinceConnMgrOpenCount(), before + 1);
    EXPECT_EQ(ConnMgrReleaseConnection(connection, 30), S_OK);
    // A second release is refused, and the count below shows that it was not lowered twice.
    EXPECT_EQ(ConnMgrReleaseConnection(connection, 30), E_INVALIDARG);
    EXPECT_EQ(WinceConnMgrOpenCount(), before);

    // The switch is shared by the whole process, so it has to be turned on again before the test
    // ends.
    WinceSetNetworkAvailable(false);
    GUID network{};
    EXPECT_NE(ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status), S_OK);
    // The variable still held the released handle, so null shows that a failed attempt clears it.
    EXPECT_EQ(connection, nullptr);
    EXPECT_NE(status, CONNMGR_STATUS_CONNECTED);
    EXPECT_NE(ConnMgrMapURL(u"http://example.com/", &network, nullptr), S_OK);
    WinceSetNetworkAvailable(true);
    EXPECT_EQ(ConnMgrMapURL(u"http://example.com/", &network, nullptr), S_OK);
    EXPECT_TRUE(network == IID_DestNetInternet);
}

TEST(Winsock, StartupIsCountedAndGuardsEveryCall) {
    // Later checks assume a start from zero, so a test that left a startup without its cleanup
    // would fail here.
    ASSERT_EQ(WinceWinsockStartCount(), 0);
    EXPECT_EQ(ce::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    // A refused version is not counted. The two accepted ones bring the count to 2, one cleanup
    // leaves 1 and sockets still work, the next leaves 0, and a third is an error.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    SOCKET s = ce::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WinceWinsockStartCount(), 0);
}

TEST(Winsock, EchoesOverLoopbackAndSurvivesAClosedPeer) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    SOCKET listener = ce::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, so the system chooses one at bind. getsockname then writes it into the
    // same struct, which the client uses to connect.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ce::inet_addr("127.0.0.1");
    ASSERT_EQ(ce::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(ce::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(int(listener), reinterpret_cast<sockaddr*>(&a), &len);

    // Waits in accept until the client connects, sends back what it receives, and ends when recv
    // returns 0 or an error.
    std::thread echo([listener] {
        SOCKET peer = ce::accept(listener, nullptr, nullptr);
        char buf[256];
        int n;
        while ((n = ce::recv(peer, buf, sizeof buf, 0)) > 0) ce::send(peer, buf, n, 0);
        closesocket(peer);
    });

    hostent* host = ce::gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    SOCKET s = ce::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(ce::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(ce::send(s, "ping\n", 5, 0), 5);
    char reply[8] = {};
    int got = 0;
    // TCP may deliver the five bytes in pieces, so reading goes on until they are complete. The
    // zeroed rest of the buffer ends the string.
    while (got < 5) {
        int n = ce::recv(s, reply + got, 5 - got, 0);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_STREQ(reply, "ping\n");
    // Closing the sending side is what makes the echo thread's recv return 0. Joining before it
    // would wait for ever.
    EXPECT_EQ(ce::shutdown(s, SD_SEND), 0);
    echo.join();
    // The other side has closed its socket, which is seen as an orderly end of data.
    EXPECT_EQ(ce::recv(s, reply, sizeof reply, 0), 0);
    // Sending to a peer that has gone raises no signal: an error comes back.
    int result = 0;
    // The first send can still succeed, because the system learns that the peer is gone from the
    // reply to it. A later one then fails.
    for (int i = 0; i < 10 && result != SOCKET_ERROR; ++i) result = ce::send(s, "x", 1, 0);
    EXPECT_EQ(result, SOCKET_ERROR);

    sockaddr_in closed = a;
    // Same loopback address, but a port where nothing listens.
    closed.sin_port = htons(uint16_t(freePort()));
    SOCKET s2 = ce::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(ce::connect(s2, reinterpret_cast<sockaddr*>(&closed), sizeof closed), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    // The .invalid domain is reserved and does not resolve.
    EXPECT_EQ(ce::gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(ce::inet_addr("not an address"), INADDR_NONE);
    closesocket(s2);
    closesocket(s);
    closesocket(listener);
    WSACleanup();
}

// ---- shell ----------------------------------------------------------------------------------

int g_presented = 0;
// Answers IDYES only if the button type, caption and text arrived as passed. The mask keeps the
// low four bits, which hold the button set, apart from icon flags. A wrong argument gives
// IDCANCEL, which the test does not expect.
int presentYes(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++g_presented;
    return (type & 0xF) == MB_YESNO && caption[0] == u'T' && text[0] == u'Q' ? IDYES : IDCANCEL;
}

TEST(MessageBox, AnswersFromTheHostOrThePresenter) {
    // With no answer set and no presenter, a yes/no question is answered with no.
    EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"T", MB_YESNO | MB_ICONQUESTION), IDNO);
    WinceSetMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"T", MB_YESNO), IDYES);
    // The stored IDYES does not suit a box with a single OK button, so IDOK comes back. Null text
    // and caption are accepted.
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK | MB_ICONERROR), IDOK);
    // Set to the opposite of what the presenter returns, so IDYES below can only have come from
    // the presenter.
    WinceSetMessageBoxAnswer(IDNO);
    WinceSetMessageBoxPresenter(presentYes);
    EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"T", MB_YESNO), IDYES);
    EXPECT_EQ(g_presented, 1);
    // The presenter is global and would otherwise answer boxes in later tests.
    WinceSetMessageBoxPresenter(nullptr);
}

TEST(MainWindow, MinimisesAndComesBack) {
    HWND w = WinceMainWindow();
    ASSERT_EQ(GetForegroundWindow(), w);
    EXPECT_TRUE(ShowWindow(w, SW_MINIMIZE));
    // A minimised window is no longer in the foreground, and bringing it forward also restores it.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(SetForegroundWindow(w));
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(ShowWindow(nullptr, SW_MINIMIZE));
}

// Gives each test a new device root and a small script that stands in for a browser. The shell
// starts out headless, so links go to a file unless a test turns that off.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tv-browser-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        ASSERT_TRUE(WinceSetDeviceRoot((base / "device").c_str()));
        // A browser that records its arguments, one per line.
        script = base / "browser.sh";
        // The script writes the number of arguments and then each one to a temporary name, and
        // renames it at the end. The result file thus appears complete, and a test can wait for it
        // to exist. It needs the execute permission set below.
        std::ofstream(script) << "#!/bin/sh\necho \"$#\" > \"$0.args.tmp\"\nfor a in \"$@\"; do echo \"$a\" >> \"$0.args.tmp\"; done\n"
                                 "mv \"$0.args.tmp\" \"$0.args\"\n";
        ::chmod(script.c_str(), 0700);
    }
    void TearDown() override {
        // Both settings outlive the test, so they are put back before the folder with the script
        // goes away.
        WinceSetShellHeadless(true);
        WinceSetBrowserCommand(nullptr);
        std::filesystem::remove_all(base);
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static BOOL open(const char16_t* url, const char16_t* app = u"iexplore") {
        // CreateProcessW takes a writable command line, so the literal is copied into a string
        // first.
        std::u16string line = url;
        return CreateProcessW(app, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    }
    std::filesystem::path base, script;
};

TEST_F(BrowserTest, RefusesWhatIsNotAPlainWebLink) {
    // These hold a space, a tab, a non-ASCII letter, an empty host, other schemes and a leading
    // dash, which a program could take for an option.
    for (const char16_t* url : {u"http://a b/", u"ftp://host/", u"file:///etc/passwd", u"http://x/\ty",
                                u"javascript:alert(1)", u"http://", u"http://x/\u00e9", u"-http://x/"}) {
        EXPECT_FALSE(open(url));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // Here the link is fine and the program name is not, which gives a different error.
    EXPECT_FALSE(open(u"http://x/", u"cmd"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A refused link must not even create the list.
    EXPECT_FALSE(std::filesystem::exists(base / "device" / "opened-links.txt"));
}

TEST_F(BrowserTest, HeadlessAppendsTheLinks) {
    ASSERT_TRUE(open(u"http://example.com/a?b=c;d"));
    ASSERT_TRUE(open(u"HTTPS://example.com/$(x)"));
    // Links are appended one per line as given: the scheme keeps its case and characters special
    // to a shell stay plain text.
    EXPECT_EQ(read(base / "device" / "opened-links.txt"), "http://example.com/a?b=c;d\nHTTPS://example.com/$(x)\n");
}

TEST_F(BrowserTest, StartsTheBrowserWithTheLinkAsItsOneArgument) {
    WinceSetShellHeadless(false);
    WinceSetBrowserCommand(script.c_str());
    // A shell would split or run parts of this link. A count of 1 and the unchanged text show that
    // it reached the program directly, as one argument.
    ASSERT_TRUE(open(u"https://example.com/p?a=1&b='2'|$(id);`x`"));
    auto args = std::filesystem::path(script.string() + ".args");
    // The browser runs on its own after CreateProcessW returns, so its result is awaited for up to
    // 200 times 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(args); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read(args), "1\nhttps://example.com/p?a=1&b='2'|$(id);`x`\n");
    // A program that cannot be started must be reported by the call itself.
    WinceSetBrowserCommand("/nonexistent/opener");
    EXPECT_FALSE(open(u"http://example.com/"));
}

}  // namespace
