// WinSocketClient, SocketConnectionImpl and the socket streams.
#include "platform/net/SocketConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <arpa/inet.h>

#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"
#include "wince/wince_shell.h"

// ---- WinSocketClient ----------------------------------------------------------------------

namespace {

// Moves bytes between the runtime's streams and a TCP socket. A SocketConnectionImpl parses its
// URL, then creates and connects one WinSocketClient, and the streams opened on it share that
// client, so closing the connection also closes the socket under them. Data passes through native
// vectors on its way to or from managed byte arrays. The count below, guarded by this lock,
// brackets the process's use of Winsock.
std::mutex g_clientLock;
int32_t g_clientCount = 0;

}  // namespace

int32_t WinSocketClient::liveClients() {
    std::lock_guard<std::mutex> lock(g_clientLock);
    return g_clientCount;
}

WinSocketClient::WinSocketClient() {
    std::lock_guard<std::mutex> lock(g_clientLock);
    // Only the step from 0 to 1 starts Winsock. The lock is held across the call, so a second
    // client built meanwhile waits until start-up has finished.
    if (g_clientCount++ == 0) {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    }
}

WinSocketClient::~WinSocketClient() {
    // The socket has to be closed while Winsock is still up, so this comes before the count drops
    // and WSACleanup may run.
    Close();
    std::lock_guard<std::mutex> lock(g_clientLock);
    if (--g_clientCount == 0) WSACleanup();
}

void WinSocketClient::showError(const char16_t* text, const char16_t* title, unsigned icon) {
    if (m_showErrors) MessageBoxW(nullptr, text, title, icon);
}

bool WinSocketClient::Create() {
    Close();
    m_socket = ce::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET) {
        showError(u"", u"WinSocketClient::Create Failed", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool WinSocketClient::Connect(const char* host, int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is cut to 16 bits and put in network byte order: 80 goes out as the bytes 0x00
    // 0x50, and 65616 would also become 80.
    address.sin_port = htons(uint16_t(port));
    if (hostent* entry = host != nullptr ? ce::gethostbyname(host) : nullptr;
        entry != nullptr && entry->h_addr_list[0] != nullptr) {
        address.sin_family = sa_family_t(entry->h_addrtype);
        std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof address.sin_addr);
    } else {
        uint32_t numeric = ce::inet_addr(host);
        if (numeric == INADDR_NONE) {
            showError(u"", u"WinSocketClient::Connect-> Invalid address", MB_OK | MB_ICONERROR);
            return false;
        }
        address.sin_addr.s_addr = numeric;
    }
    if (ce::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Read at once, before another call can replace the last error. The text shows it in hex
        // and decimal: 10061 gives "Unable to connect: 274D / 10061".
        int error = WSAGetLastError();
        char text[64];
        std::snprintf(text, sizeof text, "Unable to connect: %X / %d", unsigned(error), error);
        m_message.assign(text, text + std::strlen(text));
        showError(m_message.c_str(), u"WinSocketClient::Connect", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool WinSocketClient::Bind(int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(uint16_t(port));
    return ce::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool WinSocketClient::Accept(WinSocketClient* client) {
    if (client == nullptr) return false;
    SOCKET s = ce::accept(m_socket, nullptr, nullptr);
    if (s == INVALID_SOCKET) return false;
    // The receiving client gives up its old socket only after the accept has succeeded, so a
    // failed accept leaves it as it was. From here on that client owns the new socket.
    client->Close();
    client->m_socket = s;
    return true;
}

bool WinSocketClient::Listen(int32_t backlog) { return ce::listen(m_socket, backlog) == 0; }

int32_t WinSocketClient::Send(const void* buffer, int32_t length, int32_t flags) {
    return ce::send(m_socket, static_cast<const char*>(buffer), length, flags);
}

int32_t WinSocketClient::SendString(const char* text) {
    return text != nullptr ? Send(text, int32_t(std::strlen(text)), 0) : -1;
}

int32_t WinSocketClient::Receive(void* buffer, int32_t length, int32_t flags) {
    return ce::recv(m_socket, static_cast<char*>(buffer), length, flags);
}

int32_t WinSocketClient::ReceiveLine(char* buffer, int32_t size, bool echo) {
    if (buffer == nullptr || size <= 0) return -1;
    int32_t stored = 0;
    for (;;) {
        char c;
        // Reading one byte at a time leaves everything after the line feed in the socket for the
        // next receive.
        int32_t n = Receive(&c, 1, 0);
        if (n <= 0) {
            // With nothing stored the buffer is left untouched, without a terminator. If bytes
            // were stored before the end or error, they are returned as a final line.
            if (stored == 0) return n;
            break;
        }
        if (echo) Send(&c, 1, 0);
        if (c == '\n') break;
        // One byte is kept free for the terminator. Excess bytes are still read but dropped: with
        // size 4, "abcdef" and a line feed store "abc" and answer 3.
        if (c != '\r' && stored < size - 1) buffer[stored++] = c;
    }
    buffer[stored] = 0;
    return stored;
}

bool WinSocketClient::Shutdown(int32_t how) { return ce::shutdown(m_socket, how) == 0; }

bool WinSocketClient::Close() {
    if (m_socket == INVALID_SOCKET) return false;
    SOCKET s = m_socket;
    // Cleared before closesocket, so even after a failed close a second call returns false and
    // cannot hit a handle value that has since been reused.
    m_socket = INVALID_SOCKET;
    return closesocket(s) == 0;
}

// ---- socket streams ----------------------------------------------------------------------

SocketInputStream::SocketInputStream(std::shared_ptr<WinSocketClient> client)
    : java_io_ByteArrayInputStream(newByteArray(0)), m_client(std::move(client)) {}

SocketInputStream::~SocketInputStream() = default;

void SocketInputStream::setSocket(std::shared_ptr<WinSocketClient> client) { m_client = std::move(client); }

int32_t SocketInputStream::read() {
    if (pos < count) return java_io_ByteArrayInputStream::read();
    if (!m_client) return -1;
    // The socket writes into native memory: the array heap may move while
    // the receive waits.
    std::vector<char> received(kBufferSize);
    int32_t n = m_client->Receive(received.data(), kBufferSize, 0);
    if (n < 0) {
        throwIOException();
        return -1;
    }
    if (n == 0) return -1;
    // The constructor supplies a zero-length array, so the first refill allocates the full-sized
    // one and later refills reuse it.
    if (!isLive(buf) || buf->m_length < kBufferSize) {
        ByteArray* fresh = newByteArray(kBufferSize);
        if (fresh == nullptr) return -1;
        buf = fresh;
    }
    std::memcpy(buf->data(), received.data(), size_t(n));
    pos = 0;
    markPosition = 0;
    // The end is set to the bytes received, not the array's length, so leftovers of an earlier,
    // longer chunk are not served. After 5 bytes arrive, pos is 0 and count 5.
    count = n;
    return java_io_ByteArrayInputStream::read();
}

int32_t SocketInputStream::read(ByteArray* b, int32_t off, int32_t len) {
    // Buffered bytes arrived earlier and must go out first. This call then does no receive, even
    // if fewer than len bytes are buffered.
    if (pos < count) return java_io_ByteArrayInputStream::read(b, off, len);
    if (!checkByteRegion("SocketInputStream.read", b, off, len)) return -1;
    if (len == 0) return 0;
    if (!m_client) return -1;
    // One receive asks for at most kBufferSize bytes, so a len of 3000000 yields 1048576 at most,
    // and callers must expect short reads.
    std::vector<char> received(size_t(std::min(len, kBufferSize)));
    int32_t n = m_client->Receive(received.data(), int32_t(received.size()), 0);
    if (n < 0) {
        throwIOException();
        return -1;
    }
    if (n == 0) return -1;
    // The array's address is taken only now, after the wait. These bytes bypass buf, so pos and
    // count stay unchanged.
    std::memcpy(b->data() + off, received.data(), size_t(n));
    return n;
}

SocketOutputStream::SocketOutputStream(std::shared_ptr<WinSocketClient> client)
    : java_io_ByteArrayOutputStream(), m_client(std::move(client)) {}

SocketOutputStream::~SocketOutputStream() = default;

void SocketOutputStream::setSocket(std::shared_ptr<WinSocketClient> client) { m_client = std::move(client); }

void SocketOutputStream::write(int32_t) {}

void SocketOutputStream::write(ByteArray* b, int32_t off, int32_t len) {
    if (!checkByteRegion("SocketOutputStream.write", b, off, len) || len == 0) return;
    // A native copy: the array heap may move while the send waits.
    std::vector<char> bytes(b->data() + off, b->data() + off + len);
    int32_t sent = 0;
    while (sent < len) {
        // A send may take only part of the data, so the loop goes on from there: if 4 of 10 bytes
        // go out, the next call starts at offset 4 with 6 left. A missing client counts as a send
        // error.
        int32_t n = m_client ? m_client->Send(bytes.data() + sent, len - sent, 0) : -1;
        if (n < 0) {
            throwIOException();
            return;
        }
        sent += n;
    }
}

void SocketOutputStream::write(ByteArray* b) {
    if (!isLive(b)) {
        reportRuntimeError("NullPointer");
        return;
    }
    write(b, 0, b->m_length);
}

// ---- SocketConnectionImpl -------------------------------------------------------------------

SocketConnectionImpl* SocketConnectionImpl::make(String* url, int32_t mode, bool timeouts) {
    return newObject<SocketConnectionImpl>(url, mode, timeouts);
}

SocketConnectionImpl::SocketConnectionImpl(String* url, int32_t mode, bool timeouts)
    : Object(kClassId), m_urlText(unitsOf(url)), m_mode(mode), m_timeouts(timeouts) {
    ParseConnectionURL(url, m_url);
    m_client = std::make_shared<WinSocketClient>();
    std::string host;
    for (char16_t c : m_url.host) host += char(c);  // narrowed to 8 bits
    // Connect runs only on a socket that was created. Either failure shows its message box from
    // inside this constructor, since a new client has error display switched on.
    if (m_client->Create()) m_client->Connect(host.c_str(), m_url.port);
}

SocketConnectionImpl::~SocketConnectionImpl() { close(); }

void* SocketConnectionImpl::getInterface(int32_t interfaceId) {
    switch (interfaceId) {
        case ClassId::javax_microedition_io_Connection:
        case ClassId::javax_microedition_io_InputConnection:
        case ClassId::javax_microedition_io_SocketConnection:
        case ClassId::javax_microedition_io_StreamConnection:
            // Each interface base sits at its own address within the object, so the cast must come
            // before the conversion to void*. The caller has to convert back to the same interface
            // type.
            return static_cast<javax_microedition_io_SocketConnection*>(this);
        case ClassId::javax_microedition_io_OutputConnection:
            return static_cast<javax_microedition_io_OutputConnection*>(this);
        default:
            return nullptr;
    }
}

void SocketConnectionImpl::close() {
    // Only the socket is closed. The client object is kept, so streams holding it still have a
    // valid pointer, and repeated calls do nothing more.
    if (m_client) m_client->Close();
}

java_io_InputStream* SocketConnectionImpl::openInputStream() {
    return newObject<SocketInputStream>(m_client);
}

java_io_DataInputStream* SocketConnectionImpl::openDataInputStream() {
    java_io_InputStream* in = openInputStream();
    return in != nullptr ? newObject<java_io_DataInputStream>(in) : nullptr;
}

java_io_OutputStream* SocketConnectionImpl::openOutputStream() {
    return newObject<SocketOutputStream>(m_client);
}

java_io_DataOutputStream* SocketConnectionImpl::openDataOutputStream() {
    java_io_OutputStream* out = openOutputStream();
    return out != nullptr ? newObject<java_io_DataOutputStream>(out) : nullptr;
}
