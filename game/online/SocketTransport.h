// TCP: a persistent socket connection for the online client, as a second
// transport beside HTTP. The game creates none; it is kept complete and is
// tested against a loopback peer.
//
// Two threads: TCP.run connects, then sends what send() queued; its
// receiver, TCP_TCPRecv, reads messages and queues them for receive().
// Framing, both ways: one unsigned length byte (0 to 255), then that many
// bytes. Events to the listener: FAILED, RECEIVED, CLOSED.
//
// disconnect() may come from any thread: it stops the receiver, shuts the
// socket down (which wakes a read or write under way) and waits until both
// threads have ended; the streams and the connection are closed by the
// transport's own thread once its receiver has ended, so no thread closes
// what another one still uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Thread.h"

class Netlore;
class String;
class TCP;
class java_io_InputStream;
class java_io_OutputStream;
class java_util_Vector;

class TCP_TCPRecv : public java_lang_Thread {
public:
    static constexpr uint16_t kClassId = ClassId::TCP_TCPRecv;
    static constexpr int32_t SCRATCH = 256;

    TCP_TCPRecv(TCP* owner, java_io_InputStream* input, java_util_Vector* queue);
    TV_REFERENCE_FIELDS(TCP_TCPRecv, target, input, queue, scratch, buffer, owner)

    // Slot 6: running := true, then the thread starts.
    int32_t start() override;
    void run() override;
    void setRunning(bool on) { running.store(on); }
    bool isRunning() const { return running.load(); }

    // Reads what the stream delivers and appends it to the unread input; a
    // read of nothing stops the thread, a failed one also tells the owner.
    void fill();
    // The next byte (0 to 255); -1 once stopped with nothing unread.
    int32_t readByte();
    // The next n bytes; null when the thread stopped first.
    ByteArray* read(int32_t n);

    java_io_InputStream* input = nullptr;
    java_util_Vector* queue = nullptr;  // shared with the owner
    std::atomic<bool> running{false};
    ByteArray* scratch = nullptr;
    int32_t lastRead = 0;
    int32_t position = 0;
    ByteArray* buffer = nullptr;  // unread input from position on
    TCP* owner = nullptr;
};

class TCP : public java_lang_Thread {
public:
    static constexpr uint16_t kClassId = ClassId::TCP;
    static constexpr int32_t QUEUE_CAPACITY = 10;
    static constexpr int32_t MAX_MESSAGE = 255;
    static constexpr int64_t SEND_WAIT_MS = 50;  // the sender's wait for a message

    // address: a "socket://host:port" address.
    explicit TCP(String* address);
    TV_REFERENCE_FIELDS(TCP, target, errorText, receiver, receiveQueue, sendQueue, address, connection, input,
                        output, listener)

    void run() override;
    // Slot 8.
    virtual void setListener(Netlore* l) { listener = l; }
    Netlore* getListener() { return listener; }
    // Slot 9.
    virtual void disconnect();

    // Queues a message of at most MAX_MESSAGE bytes; false for a longer one
    // or when the queue is full.
    bool send(ByteArray* message);
    // The oldest received message, taken off the queue; null when none.
    ByteArray* receive();

    void report(int32_t event);

    std::atomic<bool> connected{false};
    std::atomic<bool> failed{false};
    String* errorText = nullptr;
    TCP_TCPRecv* receiver = nullptr;
    java_util_Vector* receiveQueue = nullptr;
    java_util_Vector* sendQueue = nullptr;
    String* address = nullptr;
    Object* connection = nullptr;
    java_io_InputStream* input = nullptr;
    java_io_OutputStream* output = nullptr;
    Netlore* listener = nullptr;

private:
    void fail(int32_t poolEntry);
    void closeAll();
    bool sendNext();
};
