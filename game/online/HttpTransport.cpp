// HTTP: one GET an exchange on a worker thread (see HttpTransport.h).
#include "game/online/HttpTransport.h"

#include <algorithm>
#include <string>

#include "game/online/Netlore.h"
#include "log/DebugPrintf.h"
#include "platform/net/Connector.h"
#include "platform/net/HttpConnection.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/ByteArrayOutputStream.h"
#include "runtime/java/InputStream.h"
#include "runtime/java/System.h"

// Fetches one address at a time on a worker thread and hands the body to the game thread as a
// string. sendRequest puts the address into a shared HttpExchange, queues it and starts a thread;
// run takes it from the queue and exchange fills in the body. The worker publishes the outcome by
// setting done, and the game thread picks it up in settle, which runs whenever isBusy, hasError or
// getResponse is called. Cancelling only raises the exchange's aborted flag and lets go of it, so
// an abandoned worker finishes on its own copy without touching a newer request.
HTTPStatics HTTP_statics;
TV_STATIC_RUN(ClassId::HTTP, HTTP_statics, &HTTPStatics::s_extraHeader);

namespace {

// String-pool entries: the debug lines, the address pieces and the request
// properties.
constexpr int32_t kPoolCharset = 18;
constexpr int32_t kPoolCancelLine = 115;
constexpr int32_t kPoolRequestLine = 116;
constexpr int32_t kPoolRequestQuery = 117;
constexpr int32_t kPoolRequestEnd = 118;
constexpr int32_t kPoolVersionKey = 119;
constexpr int32_t kPoolQueryKey = 120;
constexpr int32_t kPoolNoAddress = 121;
constexpr int32_t kPoolConnecting = 124;
constexpr int32_t kPoolClose = 125;
constexpr int32_t kPoolDone = 126;
constexpr int32_t kPoolMethod = 128;
constexpr int32_t kPoolAccept = 129;
constexpr int32_t kPoolAcceptValue = 130;
constexpr int32_t kPoolExtraHeader = 131;
constexpr int32_t kPoolCharsetStart = 132;
constexpr int32_t kPoolCharsetEnd = 133;
constexpr int32_t kPoolCharsetOwnEnd = 134;
constexpr int32_t kPoolAcceptCharset = 135;
constexpr int32_t kPoolReadingStatus = 146;
constexpr int32_t kPoolRead = 147;
constexpr int32_t kPoolBytes = 148;
constexpr int32_t kPoolResponse = 152;
constexpr int32_t kPoolByteCount = 154;
constexpr int32_t kPoolException = 155;
constexpr int32_t kPoolExtraHeaderValue = 156;
constexpr char16_t kVersion = u'1';

// Gives a copy by value; where its c_str() is passed to a log call, the temporary lives until that
// call returns.
std::string pool(int32_t entry) { return String::toCString(getStringConstant(entry)); }

// A null or dead string gives the word null, so the log calls always have characters to print.
std::string text(String* s) { return isLive(s) ? String::toCString(s) : std::string("null"); }

// The server part of an address (before the packed request), for the log.
std::string serverPart(const std::u16string& url) {
    // Cuts at the first query key. An empty key would match at position 0 and leave nothing, so it
    // counts as not found, and then the whole address is returned.
    const std::u16string key = unitsOf(getStringConstant(kPoolQueryKey));
    const size_t at = key.empty() ? std::u16string::npos : url.find(key);
    const std::u16string part = at == std::u16string::npos ? url : url.substr(0, at);
    return std::string(part.begin(), part.end());
}

// A pending exception of the worker's exchange: logged and cleared.
bool failedWithException() {
    // Called after the platform calls that may throw. A true result means the exception is already
    // gone, so the caller itself has to report the error and leave.
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return false;
    DebugPrintf("%s%s", pool(kPoolException).c_str(), isLive(e) ? text(e->message).c_str() : "");
    clearPendingException();
    return true;
}

// Closes the stream and the connection when the worker leaves its exchange,
// whatever way; exceptions while closing are dropped.
class ConnectionCloser {
public:
    // Both pointers stay null until set, so an early return closes just what has been opened by
    // then.
    void setConnection(javax_microedition_io_HttpConnection* c) { m_connection = c; }
    void setInput(java_io_InputStream* in) { m_input = in; }
    ~ConnectionCloser() {
        // Closing may raise an exception of its own. The one pending beforehand is remembered and
        // put back after the clearing, so a failure while closing neither escapes nor replaces it.
        java_lang_Throwable* pending = getPendingException();
        // The stream is closed before the connection it was opened from.
        if (m_input != nullptr) m_input->close();
        if (m_connection != nullptr) m_connection->close();
        clearPendingException();
        if (pending != nullptr) setPendingException(pending);
    }

private:
    javax_microedition_io_HttpConnection* m_connection = nullptr;
    java_io_InputStream* m_input = nullptr;
};

}  // namespace

// Sets the value of the extra request header; exchange leaves that header out when this is null.
void HTTP::clinit() { s_extraHeader = getStringConstant(kPoolExtraHeaderValue); }

// Lets the runtime find the run method by interface id. The cast must come before the conversion
// to void*, because the Runnable part may lie at another address than the object; other ids give
// null.
void* HTTP::getInterface(int32_t interfaceId) {
    return interfaceId == ClassId::java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
}

// ---- the game thread -------------------------------------------------------------

void HTTP::sendRequest(String* address, String* query) {
    java_lang_System::gc();
    // The query is written to the log only when exchanges are logged; otherwise just its length
    // appears, 0 for a missing one.
    if (Netlore::s_logExchanges) {
        DebugPrintf("%s%s%s%s%s", pool(kPoolRequestLine).c_str(), text(address).c_str(),
                    pool(kPoolRequestQuery).c_str(), text(query).c_str(), pool(kPoolRequestEnd).c_str());
    } else {
        DebugPrintf("%s%s%s%d characters%s", pool(kPoolRequestLine).c_str(), text(address).c_str(),
                    pool(kPoolRequestQuery).c_str(), isLive(query) ? int(query->length()) : 0,
                    pool(kPoolRequestEnd).c_str());
    }
    // A request still running is given up for the new one. cancel sets the cancelled flag, so the
    // flags can be reset only after it.
    if (m_current != nullptr) cancel();
    cancelled = 0;
    error = 0;
    // Cleared up front, so that after a failure getResponse gives null and not the previous
    // answer; settle also relies on it to notice a string that could not be made.
    response = nullptr;

    StringBuffer* full = newObject<StringBuffer>(64);
    if (full == nullptr) return;
    // The pieces in order: address, query key, query, version key, version.
    full->append(address);
    full->append(getStringConstant(kPoolQueryKey));
    full->append(query);
    full->append(getStringConstant(kPoolVersionKey));
    full->append(kVersion);
    url = full->toString();

    // Owned jointly by the game thread and the worker, so either may let go first. Only the flags
    // are atomic; the other fields are handed over by the thread's start and by done.
    auto ex = std::make_shared<HttpExchange>();
    // The address as the platform takes it: its characters' low eight bits,
    // read in the text encoding (an ASCII address stays as it is).
    if (isLive(url)) {
        ByteArray* bytes = url->getBytes();
        String* decoded = bytes != nullptr ? newObject<String>(bytes, getStringConstant(kPoolCharset)) : nullptr;
        // Copied into plain units, so the worker does not depend on the url string, which cancel
        // and settle set to null. If the decoding fails the address is used as it is.
        ex->url = unitsOf(isLive(decoded) ? decoded : url);
    }
    m_current = ex;
    busy = 1;

    java_lang_Thread* thread = newObject<java_lang_Thread>(this);
    if (thread != nullptr) {
        // Queued before the thread starts, as run looks in the queue at once and would take an
        // empty one for a missing address.
        std::lock_guard<std::mutex> lock(m_startLock);
        m_starting.push_back(ex);
    }
    worker = thread;
    // Counted before the start, because a quick worker could otherwise lower the count before it
    // was raised. A failed start takes it back.
    if (thread != nullptr) s_runningWorkers.fetch_add(1);
    if (thread == nullptr || thread->start() < 0) {
        if (thread != nullptr) s_runningWorkers.fetch_sub(1);
        DebugPrintf("HTTP.sendRequest: no worker thread could be started; the request fails");
        std::lock_guard<std::mutex> lock(m_startLock);
        // Removed by identity, or the next worker would take this dead exchange from the front in
        // place of its own.
        m_starting.erase(std::remove(m_starting.begin(), m_starting.end(), ex), m_starting.end());
        // The failure goes the same way as a worker's: m_current stays set, and the next settle
        // finds it done and sets error.
        ex->failed = true;
        ex->done.store(true, std::memory_order_release);
    }
}

void HTTP::cancel() {
    if (m_current != nullptr) {
        DebugPrintf("%s", pool(kPoolCancelLine).c_str());
        // Does not wait for the worker. It sees the flag at its next check, while reset drops only
        // the game thread's share, so the exchange lives until the worker is through with it.
        m_current->aborted.store(true);
        m_current.reset();
    }
    // Set even when nothing was running. The last response is kept here; cleanup is the call that
    // drops it as well.
    cancelled = 1;
    busy = 0;
    worker = nullptr;
    url = nullptr;
}

void HTTP::cleanup() {
    cancel();
    response = nullptr;
}

void HTTP::settle() {
    // The acquire load pairs with the worker's release store: once done reads true, failed and
    // body are complete and can be read without a lock.
    if (m_current == nullptr || !m_current->done.load(std::memory_order_acquire)) return;
    // The move empties m_current, so each exchange is settled once and later calls return at the
    // test above.
    std::shared_ptr<HttpExchange> ex = std::move(m_current);
    if (ex->failed) {
        error = 1;
    } else {
        // The string is made here and not on the worker, so response is only ever written by the
        // game thread's methods.
        const int32_t n = int32_t(ex->body.size());
        ByteArray* bytes = newByteArray(n);
        if (bytes != nullptr) {
            std::copy(ex->body.begin(), ex->body.end(), reinterpret_cast<uint8_t*>(bytes->data()));
            response = newObject<String>(bytes, getStringConstant(kPoolCharset));
        }
        // Judged by whether the string could be made, not by its length; response was null since
        // sendRequest.
        error = response != nullptr ? 0 : 1;
    }
    busy = 0;
    worker = nullptr;
    url = nullptr;
}

bool HTTP::isBusy() {
    // Settles first, so polling this is enough to bring in a finished exchange. It turns false in
    // the very call that stores the response.
    settle();
    return m_current != nullptr;
}

bool HTTP::hasError() {
    settle();
    return error != 0;
}

String* HTTP::getResponse() {
    settle();
    // Null while an exchange is running and also after a failed one; hasError tells the two apart.
    return m_current != nullptr ? nullptr : response;
}

// ---- the worker ------------------------------------------------------------------

std::shared_ptr<HttpExchange> HTTP::takeStarted() {
    // Exchanges leave in the order they were queued. Each started thread has queued exactly one,
    // so each worker finds one even when an abandoned worker is also just starting.
    std::lock_guard<std::mutex> lock(m_startLock);
    if (m_starting.empty()) return nullptr;
    std::shared_ptr<HttpExchange> ex = std::move(m_starting.front());
    m_starting.pop_front();
    return ex;
}

void HTTP::report(HttpExchange& ex, int32_t event) {
    // An abandoned exchange tells nobody but that it is over.
    if (ex.aborted.load() && event != TransportEvent::FINISHED) return;
    // Runs on the worker thread, so the listener's handleEvent is called there and not on the game
    // thread. The local copy keeps the check and the call on the same object.
    if (Netlore* l = listener; isLive(l)) l->handleEvent(event, nullptr);
}

void HTTP::run() {
    std::shared_ptr<HttpExchange> ex = takeStarted();
    // Ends as a failed exchange but sends no FINISHED event; the game thread learns of it by
    // polling. The worker count is lowered here too, as on the normal way out.
    if (ex == nullptr || ex->url.empty()) {
        DebugPrintf("%s", pool(kPoolNoAddress).c_str());
        if (ex != nullptr) {
            ex->failed = true;
            ex->done.store(true, std::memory_order_release);
        }
        s_runningWorkers.fetch_sub(1);
        return;
    }
    // The full address, with its query, is logged only when exchanges are logged; otherwise just
    // the part before the query key.
    DebugPrintf("%s%s%s", pool(kPoolConnecting).c_str(),
                Netlore::s_logExchanges ? std::string(ex->url.begin(), ex->url.end()).c_str()
                                        : serverPart(ex->url).c_str(),
                pool(kPoolClose).c_str());
    const bool ok = exchange(*ex);
    ex->failed = !ok;
    DebugPrintf("%s", pool(kPoolDone).c_str());
    // Must come after failed and body are written: from here on the game thread may read them, so
    // the worker no longer changes either.
    ex->done.store(true, std::memory_order_release);
    // Sent after done is set, so a game thread woken by this event already finds the exchange
    // finished. It goes out for an abandoned exchange too.
    report(*ex, TransportEvent::FINISHED);
    java_lang_System::gc();
    s_runningWorkers.fetch_sub(1);
}

bool HTTP::exchange(HttpExchange& ex) {
    // The flag is tested again around each step that may take long. An abandoned exchange returns
    // false with no error event, and the closer still closes whatever is open.
    if (ex.aborted.load()) return false;
    ConnectionCloser closer;
    Object* opened = javax_microedition_io_Connector::open(newStringFromUnits(ex.url),
                                                            javax_microedition_io_Connector::READ_WRITE);
    if (failedWithException()) {
        report(ex, TransportEvent::ERROR);
        return false;
    }
    // The opened object is asked for its HTTP interface, since an address of another kind may open
    // as a different connection; that case ends as an error.
    auto* connection = isLive(opened) ? static_cast<javax_microedition_io_HttpConnection*>(
                                            opened->getInterface(ClassId::javax_microedition_io_HttpConnection))
                                      : nullptr;
    if (connection == nullptr) {
        DebugPrintf("HTTP.run: the address gives no HTTP connection");
        report(ex, TransportEvent::ERROR);
        return false;
    }
    closer.setConnection(connection);
    // The connection keeps only a pointer to the flag. It stays valid during the exchange because
    // run holds a share of ex until this method has returned.
    if (auto* impl = dynamic_cast<HttpConnectionImpl*>(opened)) impl->setAbortFlag(&ex.aborted);
    if (ex.aborted.load()) return false;

    connection->setRequestMethod(getStringConstant(kPoolMethod));
    connection->setRequestProperty(getStringConstant(kPoolAccept), getStringConstant(kPoolAcceptValue));
    if (s_extraHeader != nullptr) connection->setRequestProperty(getStringConstant(kPoolExtraHeader), s_extraHeader);
    StringBuffer* charset = newObject<StringBuffer>(32);
    // The accepted charset is either the configured header value with its own ending or the pool's
    // charset between its start and end pieces. Without room for the buffer the header is left out
    // and the request goes on.
    if (charset != nullptr) {
        if (Netlore::s_useHeaderValue) {
            charset->append(Netlore::s_headerValue);
            charset->append(getStringConstant(kPoolCharsetOwnEnd));
        } else {
            charset->append(getStringConstant(kPoolCharsetStart));
            charset->append(getStringConstant(kPoolCharset));
            charset->append(getStringConstant(kPoolCharsetEnd));
        }
        connection->setRequestProperty(getStringConstant(kPoolAcceptCharset), charset->toString());
    }
    // One test covers all the setters above.
    if (failedWithException()) {
        report(ex, TransportEvent::ERROR);
        return false;
    }

    if (ex.aborted.load()) return false;
    DebugPrintf("%s", pool(kPoolReadingStatus).c_str());
    const int32_t status = connection->getResponseCode();
    // Tested before the status, so that a cancelled request is not logged as a failed one.
    if (ex.aborted.load()) return false;
    // Only 200 counts as success; redirects and other 2xx codes such as 204 fail as well.
    if (failedWithException() || status != 200) {
        DebugPrintf("HTTP.run: status %d; the exchange fails", int(status));
        report(ex, TransportEvent::ERROR);
        return false;
    }
    report(ex, TransportEvent::RESPONSE_OK);
    const int64_t length = connection->getLength();
    // Refuses a body announced as too long before reading any of it. An unknown length is reported
    // as -1 and passes, which is why the loop below checks the running size too.
    if (length > MAX_BODY) {
        DebugPrintf("HTTP.run: a body of %lld bytes is over %d; the exchange fails", static_cast<long long>(length),
                    int(MAX_BODY));
        report(ex, TransportEvent::ERROR);
        return false;
    }
    if (ex.aborted.load()) return false;
    java_io_InputStream* input = connection->openInputStream();
    if (failedWithException() || !isLive(input)) {
        report(ex, TransportEvent::ERROR);
        return false;
    }
    closer.setInput(input);
    // DATA is sent three times in a good exchange: with the stream open, with the body read and
    // with the body stored. It carries no bytes.
    report(ex, TransportEvent::DATA);
    java_lang_Thread::yield();

    auto* collector = newObject<java_io_ByteArrayOutputStream>();
    ByteArray* chunk = newByteArray(CHUNK);
    if (collector == nullptr || chunk == nullptr) {
        DebugPrintf("HTTP.run: no room for the body; the exchange fails");
        report(ex, TransportEvent::ERROR);
        return false;
    }
    for (;;) {
        if (ex.aborted.load()) return false;
        const int32_t n = input->read(chunk, 0, CHUNK);
        if (failedWithException()) {
            report(ex, TransportEvent::ERROR);
            return false;
        }
        // A negative count is the end of the stream; a count of 0 simply reads again.
        if (n < 0) break;
        // Tested before the write, so the collector never grows past the limit; a body of exactly
        // MAX_BODY bytes is still accepted.
        if (collector->size() + n > MAX_BODY) {
            DebugPrintf("HTTP.run: the body runs over %d bytes; the exchange fails", int(MAX_BODY));
            report(ex, TransportEvent::ERROR);
            return false;
        }
        if (Netlore::s_logExchanges)
            DebugPrintf("%s%d%s", pool(kPoolRead).c_str(), int(n), pool(kPoolBytes).c_str());
        // Only the n bytes just read are taken, because the chunk is reused and still holds older
        // bytes behind them.
        collector->write(chunk, 0, n);
    }
    report(ex, TransportEvent::DATA);
    ByteArray* body = collector->toByteArray();
    if (body == nullptr) {
        report(ex, TransportEvent::ERROR);
        return false;
    }
    if (Netlore::s_logExchanges) {
        // Decoded for the log alone; the string the game gets is made later in settle.
        String* bodyText = newObject<String>(body, getStringConstant(kPoolCharset));
        DebugPrintf("%s%s%s", pool(kPoolResponse).c_str(), text(bodyText).c_str(), pool(kPoolClose).c_str());
    }
    DebugPrintf("%s%d%s", pool(kPoolByteCount).c_str(), int(body->m_length), pool(kPoolClose).c_str());
    if (ex.aborted.load()) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(body->data());
    // Copied out of the runtime's array into the exchange's own storage, which is what settle
    // reads on the other thread. An exchange abandoned just before this keeps an empty body.
    ex.body.assign(bytes, bytes + body->m_length);
    report(ex, TransportEvent::DATA);
    return true;
}
