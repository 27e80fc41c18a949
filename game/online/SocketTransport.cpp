// TCP and its receiver (see SocketTransport.h).
#include "game/online/SocketTransport.h"

#include <cstring>
#include <string>

#include "game/online/Netlore.h"
#include "log/DebugPrintf.h"
#include "platform/net/Connector.h"
#include "platform/net/SocketConnection.h"
#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/InputStream.h"
#include "runtime/java/OutputStream.h"
#include "runtime/java/Vector.h"

namespace {

// String-pool entries: the text encoding, the debug lines and error texts.
constexpr int32_t kPoolCharset = 18;
constexpr int32_t kPoolCreated = 296;
constexpr int32_t kPoolDisconnect = 297;
constexpr int32_t kPoolConnecting = 298;
constexpr int32_t kPoolCannotConnect = 299;
constexpr int32_t kPoolOpeningOutput = 303;
constexpr int32_t kPoolNoOutput = 304;
constexpr int32_t kPoolOpeningInput = 305;
constexpr int32_t kPoolNoInput = 306;
constexpr int32_t kPoolConnected = 307;
constexpr int32_t kPoolSending = 308;
constexpr int32_t kPoolReceiverStarted = 317;
constexpr int32_t kPoolReceived = 318;
constexpr int64_t kEndWaitMs = 1;

std::string pool(int32_t entry) { return String::toCString(getStringConstant(entry)); }

// A null string gives the word "null", so log lines and error texts can be built without testing
// first.
std::string text(String* s) { return isLive(s) ? String::toCString(s) : std::string("null"); }

std::string decoded(ByteArray* bytes) {
    String* s = isLive(bytes) ? newObject<String>(bytes, getStringConstant(kPoolCharset)) : nullptr;
    return text(s);
}

// Runtime calls report failure through a pending exception, not a C++ throw. Call this straight
// after such a call: it tells whether one was pending and clears it, so that a later check does
// not see an old failure.
bool takeException() {
    if (getPendingException() == nullptr) return false;
    clearPendingException();
    return true;
}

// Waits, parked in sleeps, until the thread has ended.
void awaitEnd(java_lang_Thread* thread) {
    // A thread waiting for its own end would never return, so that case is skipped, as is a thread
    // that was never created.
    if (thread == nullptr || java_lang_Thread::currentThread() == thread) return;
    while (java_lang_Thread::isAlive(thread)) java_lang_Thread::sleep(kEndWaitMs);
}

}  // namespace

// ---- the receiver ----------------------------------------------------------------------

TCP_TCPRecv::TCP_TCPRecv(TCP* owner, java_io_InputStream* input, java_util_Vector* queue)
    : java_lang_Thread(kClassId, nullptr), input(input), queue(queue), owner(owner) {
    scratch = newByteArray(SCRATCH);
}

// The flag goes up before the thread exists, because TCP::run tests isRunning right after this
// returns and would leave its loop if the new thread had not been scheduled yet.
int32_t TCP_TCPRecv::start() {
    running.store(true);
    return java_lang_Thread::start();
}

// Makes one read from the stream and appends the result to the unread bytes. Whenever it cannot
// deliver more it clears running, which ends the loops in readByte and read.
void TCP_TCPRecv::fill() {
    if (!isLive(input) || !isLive(scratch)) {
        running.store(false);
        return;
    }
    const int32_t n = input->read(scratch, 0, scratch->m_length);
    if (takeException()) {
        // An exception counts as a failure: the flag is set before the report, so the listener
        // already sees it. A read that returns less than 1 just stops the receiver, with no FAILED
        // event.
        if (isLive(owner)) {
            owner->failed.store(true);
            owner->report(TransportEvent::FAILED);
        }
        running.store(false);
        return;
    }
    lastRead = n;
    if (n < 1) {
        running.store(false);
        return;
    }
    // Consumed bytes are dropped while joining: with 10 bytes buffered, position 7 and 5 new ones,
    // the new buffer holds 3 + 5 = 8 bytes and position returns to 0.
    const int32_t unread = isLive(buffer) ? buffer->m_length - position : 0;
    ByteArray* joined = newByteArray(unread + n);
    if (joined == nullptr) {
        running.store(false);
        return;
    }
    if (unread > 0) std::memcpy(joined->data(), buffer->data() + position, size_t(unread));
    std::memcpy(joined->data() + unread, scratch->data(), size_t(n));
    buffer = joined;
    position = 0;
}

// Gives the next byte as 0 to 255, or -1 once the receiver has stopped and the buffer is used up.
// Bytes already buffered are still handed out after running is cleared.
int32_t TCP_TCPRecv::readByte() {
    while (running.load() && (!isLive(buffer) || position >= buffer->m_length)) fill();
    if (!isLive(buffer) || position >= buffer->m_length) return -1;
    return uint8_t(buffer->data()[position++]);
}

// Gathers exactly n bytes, however many reads that takes, or returns null if the receiver stops
// first; a partial message is never returned. For n = 0 the result is an empty array, not null, so
// empty messages are queued too.
ByteArray* TCP_TCPRecv::read(int32_t n) {
    auto unread = [&] { return isLive(buffer) ? buffer->m_length - position : 0; };
    while (running.load() && unread() < n) fill();
    if (unread() < n) return nullptr;
    ByteArray* message = newByteArray(n);
    if (message == nullptr) return nullptr;
    if (n > 0) std::memcpy(message->data(), buffer->data() + position, size_t(n));
    position += n;
    return message;
}

void TCP_TCPRecv::run() {
    buffer = newByteArray(0);
    position = 0;
    DebugPrintf("%s", pool(kPoolReceiverStarted).c_str());
    bool queued = false;
    while (running.load()) {
        // The report for a queued message waits until here, after the queue's monitor is released
        // and the message is logged. There is one report per message.
        if (queued && isLive(owner)) owner->report(TransportEvent::RECEIVED);
        queued = false;
        const int32_t length = readByte();
        if (length < 0) break;
        ByteArray* message = read(length);
        if (message == nullptr) break;
        if (isLive(queue)) {
            monitorEnter(queue);
            queue->addElement(message);
            monitorExit(queue);
            queued = true;
        }
        DebugPrintf("%s%d %s", pool(kPoolReceived).c_str(), int(length), decoded(message).c_str());
    }
    // Reached with queued still set when running was cleared from outside after the last message
    // was added; without this the listener would not hear of that message.
    if (queued && isLive(owner)) owner->report(TransportEvent::RECEIVED);
    running.store(false);
}

// ---- the transport -----------------------------------------------------------------------

TCP::TCP(String* address) : java_lang_Thread(kClassId, nullptr), address(address) {
    receiveQueue = newObject<java_util_Vector>(QUEUE_CAPACITY);
    sendQueue = newObject<java_util_Vector>(QUEUE_CAPACITY);
    DebugPrintf("%s", pool(kPoolCreated).c_str());
}

// Runs on the calling thread, so handleEvent is entered from both the receiver's thread and the
// transport's. The listener is copied once, so the test and the call use the same pointer.
void TCP::report(int32_t event) {
    if (Netlore* l = listener; isLive(l)) l->handleEvent(event, nullptr);
}

// Records the error text and the flag before reporting, so the listener can read both. It closes
// nothing; run does that afterwards.
void TCP::fail(int32_t poolEntry) {
    errorText = newStringFromCString((pool(poolEntry) + text(address)).c_str());
    failed.store(true);
    DebugPrintf("%s", text(errorText).c_str());
    report(TransportEvent::FAILED);
}

// Never waits for room: a full queue gives false and the message is not taken. The length limit
// matters because sendNext writes the length as a single byte.
bool TCP::send(ByteArray* message) {
    if (!isLive(message) || message->m_length > MAX_MESSAGE || !isLive(sendQueue)) return false;
    monitorEnter(sendQueue);
    const bool room = sendQueue->size() < QUEUE_CAPACITY;
    if (room) {
        sendQueue->addElement(message);
        Object::notify(sendQueue, 1);
    }
    monitorExit(sendQueue);
    return room;
}

// Takes the oldest message, or returns null at once when none is waiting.
ByteArray* TCP::receive() {
    if (!isLive(receiveQueue)) return nullptr;
    monitorEnter(receiveQueue);
    ByteArray* message = nullptr;
    if (receiveQueue->size() > 0) {
        message = static_cast<ByteArray*>(receiveQueue->elementAt(0));
        receiveQueue->removeElementAt(0);
    }
    monitorExit(receiveQueue);
    return message;
}

// One message off the send queue, framed and written; false when the write failed.
bool TCP::sendNext() {
    monitorEnter(sendQueue);
    ByteArray* message = nullptr;
    if (sendQueue->size() > 0) {
        message = static_cast<ByteArray*>(sendQueue->elementAt(0));
        sendQueue->removeElementAt(0);
    } else {
        // The wait is bounded, so an idle transport returns to run's loop and tests connected and
        // the receiver again. A message that arrives meanwhile is sent by the next call.
        Object::wait(sendQueue, SEND_WAIT_MS);
    }
    monitorExit(sendQueue);
    if (!isLive(message)) return true;
    DebugPrintf("%s", pool(kPoolSending).c_str());
    ByteArray* frame = newByteArray(message->m_length + 1);
    if (frame == nullptr) return false;
    // A frame is one length byte, then the message: 3 bytes travel as 4. The signed cast keeps the
    // bit pattern, so a length of 200 is stored as -56 and readByte's unsigned cast turns it back
    // into 200.
    frame->data()[0] = int8_t(message->m_length);
    if (message->m_length > 0) std::memcpy(frame->data() + 1, message->data(), size_t(message->m_length));
    output->write(frame, 0, frame->m_length);
    if (takeException()) return false;
    DebugPrintf("TCP.run: sent %d %s", int(message->m_length), decoded(message).c_str());
    return true;
}

void TCP::run() {
    DebugPrintf("%s%s", pool(kPoolConnecting).c_str(), text(address).c_str());
    connection = javax_microedition_io_Connector::open(address);
    // The result is not needed: a failed open shows as a missing connection below. The exception
    // must still be cleared, or the check after openOutputStream would find it.
    takeException();
    auto* out = isLive(connection) ? static_cast<javax_microedition_io_OutputConnection*>(
                                         connection->getInterface(ClassId::javax_microedition_io_OutputConnection))
                                   : nullptr;
    auto* in = isLive(connection) ? static_cast<javax_microedition_io_InputConnection*>(
                                        connection->getInterface(ClassId::javax_microedition_io_InputConnection))
                                  : nullptr;
    if (out == nullptr || in == nullptr) {
        fail(kPoolCannotConnect);
        closeAll();
        return;
    }
    DebugPrintf("%s", pool(kPoolOpeningOutput).c_str());
    output = out->openOutputStream();
    if (takeException() || !isLive(output)) {
        fail(kPoolNoOutput);
        closeAll();
        return;
    }
    DebugPrintf("%s", pool(kPoolOpeningInput).c_str());
    input = in->openInputStream();
    if (takeException() || !isLive(input)) {
        fail(kPoolNoInput);
        closeAll();
        return;
    }
    connected.store(true);
    DebugPrintf("%s", pool(kPoolConnected).c_str());
    receiver = newObject<TCP_TCPRecv>(this, input, receiveQueue);
    if (receiver == nullptr || receiver->start() < 0) {
        fail(kPoolNoInput);
        // Clearing connected also keeps the loop below from touching a null receiver, since its
        // condition tests connected first.
        connected.store(false);
    }
    while (connected.load() && receiver->isRunning()) {
        if (!sendNext()) {
            failed.store(true);
            report(TransportEvent::FAILED);
            connected.store(false);
        }
    }
    connected.store(false);
    // On this thread disconnect waits for the receiver and closes everything, so CLOSED comes
    // after the streams are gone. It also follows a FAILED from the loop, whereas the early
    // returns above report FAILED alone.
    disconnect();
    report(TransportEvent::CLOSED);
}

void TCP::disconnect() {
    DebugPrintf("%s", pool(kPoolDisconnect).c_str());
    connected.store(false);
    if (receiver != nullptr) receiver->setRunning(false);
    // Wakes a read or write under way on either thread.
    auto* socket = dynamic_cast<SocketConnectionImpl*>(connection);
    if (socket != nullptr && socket->client() != nullptr) socket->client()->Shutdown(SD_BOTH);
    if (isLive(sendQueue)) {
        monitorEnter(sendQueue);
        // Ends a wait in sendNext early, so the transport's thread sees the cleared flag without
        // sitting out the timeout.
        Object::notify(sendQueue, -1);
        monitorExit(sendQueue);
    }
    if (java_lang_Thread::currentThread() == this || !java_lang_Thread::isAlive(this)) {
        // The receiver must have ended before the streams it reads from are closed and dropped.
        awaitEnd(receiver);
        closeAll();
    } else {
        // The transport's own thread ends its loop and closes.
        awaitEnd(this);
    }
}

void TCP::closeAll() {
    // Closing may raise exceptions of its own. They are discarded, and one that was pending on
    // entry is put back for the caller.
    java_lang_Throwable* pending = getPendingException();
    if (isLive(input)) input->close();
    if (isLive(output)) output->close();
    auto* in = isLive(connection) ? static_cast<javax_microedition_io_InputConnection*>(
                                        connection->getInterface(ClassId::javax_microedition_io_InputConnection))
                                  : nullptr;
    if (in != nullptr) in->close();
    clearPendingException();
    if (pending != nullptr) setPendingException(pending);
    // With the fields null, a second call finds nothing to close and only empties the queues
    // again.
    input = nullptr;
    output = nullptr;
    connection = nullptr;
    for (java_util_Vector* q : {sendQueue, receiveQueue}) {
        if (!isLive(q)) continue;
        monitorEnter(q);
        // Messages not yet sent or fetched are lost here, so receive returns null after a close.
        q->removeAllElements();
        monitorExit(q);
    }
}
