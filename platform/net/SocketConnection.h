// WinSocketClient (a thin TCP socket wrapper over Winsock),
// SocketConnectionImpl and its two streams.
//
// The client is shared between the connection and the streams opened on it,
// so a stream read after its connection was collected still finds its
// socket; the last holder deletes the client, and the last live client
// cleans Winsock up. A closed socket is never closed again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/Connector.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/ByteArrayOutputStream.h"
#include "wince/wince_net.h"

class WinSocketClient {
public:
    // The first live client starts Winsock (version 1.1).
    WinSocketClient();
    // Closes the socket when still open; the last client cleans Winsock up.
    virtual ~WinSocketClient();
    WinSocketClient(const WinSocketClient&) = delete;
    WinSocketClient& operator=(const WinSocketClient&) = delete;

    // A TCP socket; on failure a message box "WinSocketClient::Create Failed".
    virtual bool Create();
    // The host's first address by name, else as a dotted address; failures
    // are shown in message boxes.
    virtual bool Connect(const char* host, int32_t port);
    virtual bool Bind(int32_t port);
    // Accepts one connection into the client's socket (false for no client).
    virtual bool Accept(WinSocketClient* client);
    virtual bool Listen(int32_t backlog);
    // The count sent, or -1.
    virtual int32_t Send(const void* buffer, int32_t length, int32_t flags);
    virtual int32_t SendString(const char* text);
    // The count received, 0 at the peer's end, -1 on error.
    virtual int32_t Receive(void* buffer, int32_t length, int32_t flags);
    // One line without its CR and LF, at most size - 1 bytes and a 0; with
    // echo each received byte is sent back. Answers the stored count, or the
    // last receive's 0 or -1.
    virtual int32_t ReceiveLine(char* buffer, int32_t size, bool echo);
    virtual bool Shutdown(int32_t how);
    virtual bool Close();

    bool isOpen() const { return m_socket != INVALID_SOCKET; }
    void setShowErrors(bool show) { m_showErrors = show; }
    // Live clients (process-wide).
    static int32_t liveClients();

private:
    void showError(const char16_t* text, const char16_t* title, unsigned icon);

    SOCKET m_socket = INVALID_SOCKET;
    bool m_showErrors = true;
    std::u16string m_message;
};

// Received bytes read through the byte-array stream's position and count:
// read() refills the buffer (up to 1048576 bytes) only when it is used up;
// the bulk read serves what is buffered, else reads from the socket. A
// receive error raises java_io_IOException.
class SocketInputStream : public java_io_ByteArrayInputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_ByteArrayInputStream;
    static constexpr int32_t kBufferSize = 1048576;

    explicit SocketInputStream(std::shared_ptr<WinSocketClient> client);
    ~SocketInputStream() override;
    using java_io_ByteArrayInputStream::read;
    int32_t read(ByteArray* b, int32_t off, int32_t len) override;
    int32_t read() override;
    // The last slot: the client read from.
    virtual void setSocket(std::shared_ptr<WinSocketClient> client);
    TV_REFERENCE_FIELDS(SocketInputStream, buf)

private:
    std::shared_ptr<WinSocketClient> m_client;
};

// Bytes written go straight to the socket; a send error raises
// java_io_IOException. write(int) does nothing.
class SocketOutputStream : public java_io_ByteArrayOutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_ByteArrayOutputStream;

    explicit SocketOutputStream(std::shared_ptr<WinSocketClient> client);
    ~SocketOutputStream() override;
    using java_io_ByteArrayOutputStream::write;
    void write(int32_t b) override;
    void write(ByteArray* b, int32_t off, int32_t len) override;
    void write(ByteArray* b) override;
    virtual void setSocket(std::shared_ptr<WinSocketClient> client);
    TV_REFERENCE_FIELDS(SocketOutputStream, buf)

private:
    std::shared_ptr<WinSocketClient> m_client;
};

class javax_microedition_io_SocketConnection : public javax_microedition_io_InputConnection {
public:
    virtual void setSocketOption(int8_t option, int32_t value) = 0;
    virtual int32_t getSocketOption(int8_t option) = 0;
    virtual String* getLocalAddress() = 0;
    virtual int32_t getLocalPort() = 0;
    virtual String* getAddress() = 0;
    virtual int32_t getPort() = 0;

protected:
    ~javax_microedition_io_SocketConnection() = default;
};

class SocketConnectionImpl : public Object,
                             public javax_microedition_io_SocketConnection,
                             public javax_microedition_io_OutputConnection {
public:
    static constexpr uint16_t kClassId = ClassId::Object;

    // Stores the URL and its pieces, makes the client, creates and connects
    // the socket; the connection is returned whether or not it connected.
    SocketConnectionImpl(String* url, int32_t mode, bool timeouts);
    // Slot 0: close; the client goes with its last holder.
    ~SocketConnectionImpl() override;
    // Slot 5: the input-side word for 72, 78, 81, 82, the output word for 79.
    void* getInterface(int32_t interfaceId) override;
    TV_NO_REFERENCE_FIELDS(SocketConnectionImpl)

    static SocketConnectionImpl* make(String* url, int32_t mode, bool timeouts);

    void close() override;
    java_io_InputStream* openInputStream() override;
    java_io_DataInputStream* openDataInputStream() override;
    void setSocketOption(int8_t, int32_t) override {}
    int32_t getSocketOption(int8_t) override { return 0; }
    String* getLocalAddress() override { return nullptr; }
    int32_t getLocalPort() override { return 0; }
    String* getAddress() override { return nullptr; }
    int32_t getPort() override { return m_url.port; }

    java_io_OutputStream* openOutputStream() override;
    java_io_DataOutputStream* openDataOutputStream() override;

    WinSocketClient* client() { return m_client.get(); }

private:
    std::shared_ptr<WinSocketClient> m_client;
    std::u16string m_urlText;
    [[maybe_unused]] int32_t m_mode;
    [[maybe_unused]] bool m_timeouts;
    ConnectionURL m_url;
};
