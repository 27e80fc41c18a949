// SocketConnectionImpl, its streams and WinSocketClient over loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/SocketConnection.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"
#include "tests/runtime/RuntimeFixture.h"
#include "wince/wince_shell.h"

namespace {

// A loopback listener whose first connection runs the given service.
class EchoPeer {
public:
    // The port is left at 0 for the system to choose a free one, and getsockname reads it back for
    // port(). Listening starts before the constructor returns, so a client may connect at once
    // even if the thread has not reached accept.
    template <class Fn>
    explicit EchoPeer(Fn service) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, service] {
            int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer >= 0) {
                service(peer);
                ::close(peer);
            }
        });
    }
    // The shutdown wakes a thread still waiting in accept, which then gets a negative descriptor
    // and skips the service. A service already running must end by itself, normally because the
    // client closed, or the join waits. The listener is closed after the join, when the thread no
    // longer uses it.
    ~EchoPeer() {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Sends back what arrives until the peer closes or recv fails. MSG_NOSIGNAL keeps a send to a
// closed connection from ending the test process with SIGPIPE.
void echoAll(int peer) {
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(peer, buf, sizeof buf, 0)) > 0) ::send(peer, buf, size_t(n), MSG_NOSIGNAL);
}

class NetSocketTest : public RuntimeFixture {
protected:
    void TearDown() override {
        clearPendingException();
        RuntimeFixture::TearDown();
    }
    SocketConnectionImpl* open(const std::string& url) {
        return static_cast<SocketConnectionImpl*>(
            javax_microedition_io_Connector::open(newStringFromCString(url.c_str())));
    }
};

// Both streams work on the connection's one client, so closing the connection makes reads and
// writes on them fail, even though the stream objects still exist.
TEST_F(NetSocketTest, EchoesThroughTheDataStreams) {
    EchoPeer peer(echoAll);
    SocketConnectionImpl* c = open("socket://127.0.0.1:" + std::to_string(peer.port()));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->client()->isOpen());
    EXPECT_EQ(c->getPort(), peer.port());
    auto* output = static_cast<javax_microedition_io_OutputConnection*>(
        c->getInterface(ClassId::javax_microedition_io_OutputConnection));
    auto* input = static_cast<javax_microedition_io_SocketConnection*>(
        c->getInterface(ClassId::javax_microedition_io_StreamConnection));
    ASSERT_NE(output, nullptr);
    ASSERT_NE(input, nullptr);
    java_io_OutputStream* out = output->openOutputStream();
    java_io_InputStream* in = input->openInputStream();
    EXPECT_EQ(out->m_classId, ClassId::java_io_ByteArrayOutputStream);
    EXPECT_EQ(in->m_classId, ClassId::java_io_ByteArrayInputStream);

    ByteArray* message = newByteArray(6);
    std::memcpy(message->data(), "abcdef", 6);
    out->write(message, 1, 4);  // "bcde"
    out->write(int32_t('z'));   // write(int) sends nothing
    out->write(message);        // "abcdef"
    std::string got;
    // Ten bytes are due, 4 from the partial write and 6 from the whole one. A byte sent for 'z'
    // would shift the text and fail the comparison below.
    while (got.size() < 10) {
        int b = in->read();
        ASSERT_NE(b, -1);
        got += char(b);
    }
    EXPECT_EQ(got, "bcdeabcdef");
    EXPECT_EQ(in->available(), 0);

    // The bulk read goes to the socket once the buffer is used up.
    out->write(message, 0, 3);
    ByteArray* into = newByteArray(8);
    int32_t n = 0;
    // A read may return fewer bytes than asked for, so it is repeated at offset n until the three
    // have come.
    while (n < 3) {
        int32_t r = in->read(into, n, 8 - n);
        ASSERT_GT(r, 0);
        n += r;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(into->data()), 3), "abc");

    input->close();
    EXPECT_FALSE(c->client()->isOpen());
    // The -1 alone looks like the end of the stream; the pending IOException marks it as a
    // failure.
    EXPECT_EQ(in->read(), -1);
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->m_classId, ClassId::java_io_IOException);
    // Without this the check after the write would be met by the exception from the read.
    clearPendingException();
    out->write(message);
    EXPECT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->m_classId, ClassId::java_io_IOException);
}

// Clients share one Winsock start: the first raises the count to 1, the second leaves it there,
// and it falls to 0 when the last one goes. The test needs to begin with no client alive.
TEST_F(NetSocketTest, TheLastClientCleansWinsockUp) {
    EXPECT_EQ(WinceWinsockStartCount(), 0);
    {
        auto a = std::make_unique<WinSocketClient>();
        EXPECT_EQ(WinceWinsockStartCount(), 1);
        auto b = std::make_unique<WinSocketClient>();
        EXPECT_EQ(WinceWinsockStartCount(), 1);
        EXPECT_EQ(WinSocketClient::liveClients(), 2);
        a.reset();
        EXPECT_EQ(WinceWinsockStartCount(), 1);
    }
    EXPECT_EQ(WinceWinsockStartCount(), 0);
}

TEST_F(NetSocketTest, ConnectFailuresAreShownAndTheObjectStillReturned) {
    WinSocketClient client;
    ASSERT_TRUE(client.Create());
    EXPECT_FALSE(client.Connect("256.1.2.3.invalid", 1));
    // A dotted address connects through inet_addr.
    EchoPeer peer(echoAll);
    // The same client connects after the failed attempt above, without a new Create().
    EXPECT_TRUE(client.Connect("127.0.0.1", peer.port()));
    // The peer is destroyed before the client, being declared later, and its destructor waits for
    // echoAll. Closing here ends that loop.
    EXPECT_TRUE(client.Close());
    EXPECT_FALSE(client.Close()) << "a closed socket is not closed again";

    // A refused connection still yields an object that knows its port, so a non-null result does
    // not mean connected.
    SocketConnectionImpl* c = open("socket://127.0.0.1:1");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getPort(), 1);
}

// The line comes in two pieces and is longer than the buffer. With 8 bytes, "hello w" is stored
// and "orld" is dropped up to the line end; "next" is ended by the peer's shutdown, and then 0
// reports that nothing is left.
TEST_F(NetSocketTest, ReceiveLineStoresTheLineAndEchoes) {
    std::string echoed;
    {
        EchoPeer peer([&echoed](int fd) {
            ::send(fd, "hello wor", 9, 0);
            ::send(fd, "ld\r\nnext", 8, 0);
            ::shutdown(fd, SHUT_WR);
            char buf[64];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) echoed.append(buf, size_t(n));
        });
        WinSocketClient client;
        ASSERT_TRUE(client.Create());
        ASSERT_TRUE(client.Connect("127.0.0.1", peer.port()));
        char line[8];
        EXPECT_EQ(client.ReceiveLine(line, sizeof line, true), 7);
        EXPECT_STREQ(line, "hello w");  // cut at size - 1
        EXPECT_EQ(client.ReceiveLine(line, sizeof line, true), 4);
        EXPECT_STREQ(line, "next");
        EXPECT_EQ(client.ReceiveLine(line, sizeof line, true), 0);
        // Closing ends the peer's receive loop. The peer's destructor then joins the thread, so
        // echoed is complete when it is read after the block. It holds the dropped characters and
        // the line end too.
        client.Close();
    }
    EXPECT_EQ(echoed, "hello world\r\nnext");
}

}  // namespace
