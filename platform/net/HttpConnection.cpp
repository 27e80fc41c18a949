// HttpConnectionImpl and its wait indicator.
#include "platform/net/HttpConnection.h"

#include <cstring>

#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"

// ---- wait indicator ---------------------------------------------------------------------

namespace {

// Implements a connection whose request goes out only when an answer is first needed, with a wait
// indicator animated on its own thread while the request blocks. The methods that read the answer
// call connect first; it sets m_sent after a request, and changing the method or a property clears
// it, so the next read sends again. What they return comes from the response stored in the client.
// The indicator publishes frames into one shared overlay under a lock, and
// currentWaitIndicatorFrame copies the current one out.
struct IndicatorStep {
    uint32_t colour;
    const char16_t* text;
};
// Each text is exactly 21 units long, the count that frame copies without checking.
constexpr IndicatorStep kSteps[5] = {
    {0xFFFFFF, u"    . . . . . . .    "},
    {0xFF0000, u"          .          "},
    {0xFF0000, u"        . . .        "},
    {0xFF0000, u"      . . . . .      "},
    {0xFF0000, u"    . . . . . . .    "},
};

// The frame on screen: the indicator that published last owns it.
std::mutex g_overlayLock;
// Only compared, never dereferenced.
const WaitIndicator* g_overlayOwner = nullptr;
WaitIndicatorFrame g_overlay;

void publish(const WaitIndicator* owner, const WaitIndicatorFrame& frame) {
    std::lock_guard<std::mutex> lock(g_overlayLock);
    g_overlayOwner = owner;
    g_overlay = frame;
}

void withdraw(const WaitIndicator* owner) {
    std::lock_guard<std::mutex> lock(g_overlayLock);
    // An indicator that no longer owns the overlay must not clear the frame of a newer one.
    if (g_overlayOwner == owner) g_overlayOwner = nullptr;
}

}  // namespace

bool currentWaitIndicatorFrame(WaitIndicatorFrame& out) {
    std::lock_guard<std::mutex> lock(g_overlayLock);
    if (g_overlayOwner == nullptr) return false;
    out = g_overlay;
    return true;
}

WaitIndicatorFrame WaitIndicator::frame(int n) const {
    WaitIndicatorFrame f;
    // The remainder of a negative n is negative in C++, so 5 is added before the second remainder:
    // -1 gives 4, and 6 gives 1.
    const IndicatorStep& step = kSteps[((n % 5) + 5) % 5];
    f.x = m_x;
    f.y = m_y;
    f.colour = step.colour;
    std::memcpy(f.text, step.text, 21 * sizeof(char16_t));
    f.text[21] = 0;
    return f;
}

bool WaitIndicator::start() {
    std::lock_guard<std::mutex> lock(m_lock);
    // A joinable thread has been started and not yet stopped; assigning over it would end the
    // program.
    if (m_thread.joinable()) return m_running;
    m_running = true;
    try {
        m_thread = std::thread(&WaitIndicator::run, this);
    } catch (const std::system_error&) {
        // The flag is taken back when no thread could be made. connect ignores the result, so the
        // request then runs without an indicator.
        m_running = false;
        return false;
    }
    return true;
}

void WaitIndicator::stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = false;
        // The thread is moved out under the lock but joined after it is released: run needs m_lock
        // to wake and finish, so joining with it held would deadlock. A second stop finds an empty
        // thread.
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) thread.join();
    withdraw(this);
}

bool WaitIndicator::running() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running;
}

void WaitIndicator::run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (int n = 0; m_running; ++n) {
        // Locks nest here as m_lock, then g_overlayLock. publish and withdraw do not take m_lock,
        // which keeps that order.
        publish(this, frame(n));
        // The wait releases m_lock, so stop can get in. The predicate ends the pause early on stop
        // and ignores spurious wake-ups.
        m_wake.wait_for(lock, std::chrono::milliseconds(kPauseMs), [this] { return !m_running; });
    }
    lock.unlock();
    withdraw(this);
}

// ---- HttpConnectionImpl -----------------------------------------------------------------

HttpConnectionImpl* HttpConnectionImpl::make(String* url, int32_t mode, bool timeouts) {
    return newObject<HttpConnectionImpl>(url, mode, timeouts);
}

HttpConnectionImpl::HttpConnectionImpl(String* url, int32_t mode, bool timeouts)
    : Object(kClassId), m_urlText(unitsOf(url)), m_mode(mode), m_timeouts(timeouts) {
    ParseConnectionURL(url, m_url);
    m_client = new WinInetHttpClient();
    // The result is not looked at here. After a failed Connect, SendByGet finds no server handle
    // and the status stays -1.
    m_client->Connect(m_urlText.c_str());
}

HttpConnectionImpl::~HttpConnectionImpl() {
    if (m_client != nullptr) {
        m_client->Close();
        delete m_client;
        m_client = nullptr;
    }
}

void* HttpConnectionImpl::getInterface(int32_t interfaceId) {
    switch (interfaceId) {
        case ClassId::javax_microedition_io_Connection:
        case ClassId::javax_microedition_io_ContentConnection:
        case ClassId::javax_microedition_io_HttpConnection:
        case ClassId::javax_microedition_io_InputConnection:
            // The two interface sides lie at different addresses in the object, so the pointer is
            // converted to the right side before it becomes void*.
            return static_cast<javax_microedition_io_HttpConnection*>(this);
        case ClassId::javax_microedition_io_OutputConnection:
            return static_cast<javax_microedition_io_OutputConnection*>(this);
        default:
            return nullptr;
    }
}

void HttpConnectionImpl::connect() {
    if (m_sent) return;
    // Setting bit 0x20 lowers an ASCII letter ('G' 0x47 becomes 0x67), so "GET" and "get" both
    // pass. For another method nothing is sent and m_sent stays false.
    if (m_method.size() != 3 || (m_method[0] | 0x20) != u'g' || (m_method[1] | 0x20) != u'e' ||
        (m_method[2] | 0x20) != u't')
        return;
    WaitIndicator indicator(WaitIndicator::kX, WaitIndicator::kY);
    indicator.start();
    m_client->SendByGet(m_url.path.c_str(), m_url.query ? m_url.query->c_str() : nullptr);
    indicator.stop();
    // Set after a failed request too, so the getters that follow report that failure and do not
    // send again.
    m_sent = true;
}

void HttpConnectionImpl::close() {
    // The client object itself stays until the destructor, so later getters can still call it;
    // they find status -1 and length 0.
    if (m_client != nullptr) m_client->Close();
}

java_io_InputStream* HttpConnectionImpl::openInputStream() {
    connect();
    int32_t length = m_client->getContentLength();
    // An empty body with status 200 also ends in the exception.
    if (m_client->getStatusCode() != 200 || length <= 0) {
        throwIOException();
        return nullptr;
    }
    ByteArray* body = newByteArray(length);
    if (body == nullptr) return nullptr;
    // The array has exactly the client's content length, which satisfies getContent's size test.
    m_client->getContent(reinterpret_cast<uint8_t*>(body->data()), length);
    return newObject<java_io_ByteArrayInputStream>(body);
}

java_io_DataInputStream* HttpConnectionImpl::openDataInputStream() {
    java_io_InputStream* in = openInputStream();
    if (in == nullptr) return nullptr;
    return newObject<java_io_DataInputStream>(in);
}

java_io_DataOutputStream* HttpConnectionImpl::openDataOutputStream() {
    return newObject<java_io_DataOutputStream>(openOutputStream());
}

// The lookup ignores ASCII case, so this finds "Content-Type". An answer without that header makes
// java_io_IOException pending.
String* HttpConnectionImpl::getType() { return getHeaderFieldInt(newStringFromCString("content-type"), 0); }

int64_t HttpConnectionImpl::getLength() {
    connect();
    // The number of body bytes received, not the Content-Length header.
    return m_client->getContentLength();
}

String* HttpConnectionImpl::getURL() { return newStringFromUnits(m_urlText); }
String* HttpConnectionImpl::getProtocol() { return newStringFromCString("http"); }
String* HttpConnectionImpl::getHost() { return newStringFromUnits(m_url.host); }
String* HttpConnectionImpl::getFile() { return newStringFromUnits(m_url.path); }
String* HttpConnectionImpl::getQuery() { return m_url.query ? newStringFromUnits(*m_url.query) : nullptr; }
String* HttpConnectionImpl::getRequestMethod() { return newStringFromUnits(m_method); }

void HttpConnectionImpl::setRequestMethod(String* method) {
    // A null method becomes empty text, which connect does not send.
    m_method = unitsOf(method);
    m_sent = false;
}

void HttpConnectionImpl::setRequestProperty(String* key, String* value) {
    m_sent = false;
    if (!isLive(key) || !isLive(value)) return;
    // The client keeps the first value of a name, so setting a key twice does not replace it.
    m_client->setRequestHeader(unitsOf(key).c_str(), unitsOf(value).c_str());
}

int32_t HttpConnectionImpl::getResponseCode() {
    connect();
    return m_client->getStatusCode();
}

String* HttpConnectionImpl::getResponseMessage() {
    connect();
    // Cut to kMaxResponseMessage units. A failed request leaves the text empty and so ends in the
    // exception below.
    std::u16string text = m_client->statusText().substr(0, kMaxResponseMessage);
    if (text.empty()) {
        throwIOException();
        return nullptr;
    }
    return newStringFromUnits(text);
}

// Answers the header's text, not a number; the second argument has no effect.
String* HttpConnectionImpl::getHeaderFieldInt(String* name, int32_t) {
    connect();
    if (!isLive(name)) {
        throwIOException();
        return nullptr;
    }
    const HeaderMap& headers = m_client->responseHeaders();
    auto it = headers.find(unitsOf(name));
    if (it == headers.end()) {
        throwIOException();
        return nullptr;
    }
    return newStringFromUnits(it->second.substr(0, kMaxHeaderValue));
}
