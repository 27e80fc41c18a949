// HttpConnectionImpl: javax_microedition_io_HttpConnection over one
// WinInetHttpClient, and the wait indicator shown while a request runs.
//
// Only GET goes out. A request is sent at most once until the method or a
// request property changes; the whole body arrives in memory and is read
// through a java_io_ByteArrayInputStream.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/net/Connector.h"
#include "platform/net/HttpClient.h"
#include "runtime/Object.h"

class javax_microedition_io_HttpConnection : public javax_microedition_io_ContentConnection {
public:
    virtual String* getURL() = 0;
    virtual String* getProtocol() = 0;
    virtual String* getHost() = 0;
    virtual String* getFile() = 0;
    virtual String* getRef() = 0;
    virtual String* getQuery() = 0;
    virtual int32_t getPort() = 0;
    virtual String* getRequestMethod() = 0;
    virtual void setRequestMethod(String* method) = 0;
    virtual String* getRequestProperty(String* key) = 0;
    virtual void setRequestProperty(String* key, String* value) = 0;
    virtual int32_t getResponseCode() = 0;
    virtual String* getResponseMessage() = 0;
    virtual int64_t getExpiration() = 0;
    virtual int64_t getDate() = 0;
    virtual int64_t getLastModified() = 0;
    virtual String* getHeaderField(String* name) = 0;
    virtual String* getHeaderFieldInt(String* name, int32_t def) = 0;
    virtual int64_t getHeaderFieldDate(String* name, int64_t def) = 0;
    virtual String* getHeaderField(int32_t index) = 0;
    virtual String* getHeaderFieldKey(int32_t index) = 0;

protected:
    ~javax_microedition_io_HttpConnection() = default;
};

// One frame of the wait indicator as the shell draws it over the screen.
struct WaitIndicatorFrame {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t colour = 0;     // 0x00RRGGBB
    char16_t text[22] = {};  // 21 characters and a 0
};

// The frame the shell should draw now, or false when no request is running.
bool currentWaitIndicatorFrame(WaitIndicatorFrame& out);

// The dots while a request runs: a plain system thread (not in the thread
// table, touching no managed object) steps through five frames every 300 ms
// and publishes the current one. stop() wakes and joins it, so the thread
// never outlives the record.
class WaitIndicator {
public:
    static constexpr int32_t kX = 75;
    static constexpr int32_t kY = 240;
    static constexpr int kPauseMs = 300;

    WaitIndicator(int32_t x, int32_t y) : m_x(x), m_y(y) {}
    ~WaitIndicator() { stop(); }
    WaitIndicator(const WaitIndicator&) = delete;
    WaitIndicator& operator=(const WaitIndicator&) = delete;

    // Starts the thread (once); false when it could not be started.
    bool start();
    void stop();
    bool running();
    // The frame n (0 to 4, taken modulo 5) at this indicator's place.
    WaitIndicatorFrame frame(int n) const;

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_running = false;
    int32_t m_x;
    int32_t m_y;
    std::thread m_thread;
};

class HttpConnectionImpl : public Object,
                           public javax_microedition_io_HttpConnection,
                           public javax_microedition_io_OutputConnection {
public:
    static constexpr uint16_t kClassId = ClassId::Object;
    static constexpr int32_t kMaxResponseMessage = 1024;
    static constexpr int32_t kMaxHeaderValue = 8192;

    // Stores the URL and its pieces, method "GET", then connects the client;
    // a failed connect is seen later as status -1.
    HttpConnectionImpl(String* url, int32_t mode, bool timeouts);
    // Slot 0: close, then the client is deleted.
    ~HttpConnectionImpl() override;
    // Slot 5: the input-side word for 72, 75, 77, 78, the output word for 79.
    void* getInterface(int32_t interfaceId) override;
    // Slot 6: sends the request unless it went out unchanged already, or the
    // method is not GET (ignoring ASCII case).
    virtual void connect();
    TV_NO_REFERENCE_FIELDS(HttpConnectionImpl)

    // A new connection, or null when the object heap has no room.
    static HttpConnectionImpl* make(String* url, int32_t mode, bool timeouts);

    // ---- the HttpConnection table ----
    void close() override;
    // Status 200 with a body: the body as a ByteArrayInputStream; anything
    // else raises java_io_IOException.
    java_io_InputStream* openInputStream() override;
    java_io_DataInputStream* openDataInputStream() override;
    String* getType() override;
    String* getEncoding() override { return nullptr; }
    int64_t getLength() override;
    String* getURL() override;
    String* getProtocol() override;
    String* getHost() override;
    String* getFile() override;
    String* getRef() override { return nullptr; }
    String* getQuery() override;
    int32_t getPort() override { return m_url.port; }
    String* getRequestMethod() override;
    void setRequestMethod(String* method) override;
    String* getRequestProperty(String*) override { return nullptr; }
    void setRequestProperty(String* key, String* value) override;
    int32_t getResponseCode() override;
    String* getResponseMessage() override;
    int64_t getExpiration() override { return 0; }
    int64_t getDate() override { return 0; }
    int64_t getLastModified() override { return 0; }
    String* getHeaderField(String*) override { return nullptr; }
    String* getHeaderFieldInt(String* name, int32_t def) override;
    int64_t getHeaderFieldDate(String*, int64_t) override { return 0; }
    String* getHeaderField(int32_t) override { return nullptr; }
    String* getHeaderFieldKey(int32_t) override { return nullptr; }

    // ---- the OutputConnection table ----
    // Null: nothing is written to an HTTP connection.
    java_io_OutputStream* openOutputStream() override { return nullptr; }
    // A data stream over no stream: each write is reported ("NullPointer")
    // and writes nothing.
    java_io_DataOutputStream* openDataOutputStream() override;

    WinInetHttpClient* client() { return m_client; }
    bool sent() const { return m_sent; }
    // A flag another thread may raise to end the request under way: the
    // request then fails (status -1). Set by the thread that uses the
    // connection, before the request is sent; the flag must outlive it.
    void setAbortFlag(const std::atomic<bool>* flag) {
        if (m_client != nullptr) m_client->setAbortFlag(flag);
    }

private:
    WinInetHttpClient* m_client = nullptr;
    std::u16string m_urlText;
    [[maybe_unused]] int32_t m_mode;
    [[maybe_unused]] bool m_timeouts;
    ConnectionURL m_url;
    std::u16string m_method = u"GET";
    bool m_sent = false;
};
