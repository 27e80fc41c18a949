// The stream bases and the byte-array streams: positions, ends, growth,
// copies, the base class's behaviour, the stream monitors, and the
// reference fields of every library stream and timer class.
#include <atomic>

#include "runtime/Monitor.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/ByteArrayOutputStream.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"
#include "runtime/java/PrintStream.h"
#include "runtime/java/Timer.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/StringTestSupport.h"
#include "tests/runtime/ThreadTestSupport.h"
#include "tests/runtime/java/LibraryTestSupport.h"

using namespace library_test;
using namespace text_test;

namespace {

using BAIS = java_io_ByteArrayInputStream;
using BAOS = java_io_ByteArrayOutputStream;

// Checks the in-memory streams and the stream base classes, first on one thread, then with a
// second thread contending for the stream's monitor, and last under forced collections. The early
// tests follow positions, buffer contents and pending exceptions from call to call, so their steps
// depend on order. The monitor test and the collection test are driven by tables: one pairs a call
// with a stream to make it on, the other pairs an object with one reference field to plant a
// referent in.
class StreamTest : public LibraryFixture {};

BAIS* inputOver(const std::vector<uint8_t>& bytes) { return newObject<BAIS>(byteArray(bytes)); }

TEST_F(StreamTest, ByteArrayInputStreamPositionsAndEnds) {
    // A region reaching past the array is cut to it.
    BAIS* region = newObject<BAIS>(byteArray({10, 11, 12, 13}), 2, 10);
    // count is the end position in the array, not the region's length: 2 + 10 is cut to the
    // array's 4, which leaves 4 - 2 = 2 bytes to read.
    EXPECT_EQ(region->count, 4);
    EXPECT_EQ(region->available(), 2);
    EXPECT_EQ(region->read(), 12);
    EXPECT_EQ(region->read(), 13);
    EXPECT_EQ(region->read(), -1);
    EXPECT_EQ(region->available(), 0);

    // Bytes come out unsigned; read into an array copies what is left.
    BAIS* in = inputOver({0xFF, 0x80, 3});
    ByteArray* b = newByteArray(5);
    // Asking for no bytes gives 0 while data is left, but -1 at the end, as shown below, so the
    // end is tested before the length.
    EXPECT_EQ(in->read(b, 0, 0), 0);
    EXPECT_EQ(in->read(), 0xFF);
    EXPECT_EQ(in->read(b, 1, 4), 2);
    // Two of the four requested bytes were left. They land from index 1 on, and the other slots
    // keep their zeros.
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{0, 0x80, 3, 0, 0}));
    EXPECT_EQ(in->read(b, 0, 0), -1);
    EXPECT_EQ(in->read(b), -1);

    // skip is cut to what is left; a negative count moves nothing.
    BAIS* s = inputOver({1, 2, 3, 4, 5});
    EXPECT_EQ(s->read(), 1);
    EXPECT_EQ(s->read(), 2);
    EXPECT_EQ(s->skip(-5), 0);
    EXPECT_EQ(s->available(), 3);
    EXPECT_EQ(s->skip(100), 3);
    EXPECT_EQ(s->read(), -1);

    // close leaves the stream readable.
    BAIS* c = inputOver({7});
    c->close();
    EXPECT_EQ(c->read(), 7);
}

TEST_F(StreamTest, MarkAndResetReturnToTheMarkedByte) {
    BAIS* in = inputOver({1, 2, 3, 4, 5});
    EXPECT_TRUE(in->markSupported());
    // A reset without an earlier mark is allowed and goes to the start.
    in->reset();  // the mark starts at the beginning
    EXPECT_EQ(in->read(), 1);
    EXPECT_EQ(in->read(), 2);
    // The read-ahead limit of 0 does not void the mark: two bytes are read after it and reset
    // still returns to byte 3.
    in->mark(0);
    EXPECT_EQ(in->read(), 3);
    EXPECT_EQ(in->read(), 4);
    in->reset();
    EXPECT_EQ(in->read(), 3);

    BAIS* region = newObject<BAIS>(byteArray({1, 2, 3, 4}), 2, 2);
    region->read();
    region->reset();
    EXPECT_EQ(region->read(), 3) << "the region's start is its first mark";
}

TEST_F(StreamTest, ByteArrayOutputStreamGrowthAndCopies) {
    BAOS* out = newObject<BAOS>();
    ASSERT_EQ(out->buf->m_length, 32);
    for (int i = 0; i < 32; ++i) out->write(i);
    EXPECT_EQ(out->buf->m_length, 32);
    out->write(32);
    EXPECT_EQ(out->buf->m_length, 64) << "doubled on the 33rd byte";
    EXPECT_EQ(out->size(), 33);

    BAOS* big = newObject<BAOS>();
    ByteArray* hundred = newByteArray(100);
    for (int i = 0; i < 100; ++i) hundred->data()[i] = int8_t(i);
    big->write(hundred, 0, 100);
    // Doubling 32 gives 64, too small for 100 bytes, so the buffer takes exactly the size needed.
    EXPECT_EQ(big->buf->m_length, 100) << "one write larger than the doubled buffer";
    big->write(hundred, 0, 0);
    EXPECT_EQ(big->size(), 100);
    big->write(hundred, 98, 2);
    // The buffer was full at 100, so two more bytes double it. They go to indexes 100 and 101, the
    // second being the source's last byte, 99.
    EXPECT_EQ(big->buf->m_length, 200);
    EXPECT_EQ(uint8_t(big->buf->data()[101]), 99);

    // Every toByteArray is a copy, also after close with the buffer full.
    BAOS* full = newObject<BAOS>(3);
    full->write(byteArray({1, 2, 3}), 0, 3);
    ByteArray* first = full->toByteArray();
    ByteArray* second = full->toByteArray();
    EXPECT_NE(first, second);
    full->close();
    ByteArray* closedCopy = full->toByteArray();
    EXPECT_NE(closedCopy, full->buf);
    EXPECT_EQ(bytesOf(closedCopy), (std::vector<uint8_t>{1, 2, 3}));
    full->write(4);  // writes go on after close
    full->reset();
    EXPECT_EQ(full->size(), 0);
    // After reset this byte overwrites the start of the buffer, so a result sharing that memory
    // would now begin with 9.
    full->write(9);
    EXPECT_EQ(bytesOf(closedCopy), (std::vector<uint8_t>{1, 2, 3})) << "a copy is not overwritten";
    EXPECT_EQ(bytesOf(full->toByteArray()), (std::vector<uint8_t>{9}));

    BAOS* text = newObject<BAOS>();
    text->write(0x41);
    text->write(0xE9);
    // Each byte becomes the character with the same number; 0xE9 is not read as the start of a
    // UTF-8 sequence.
    EXPECT_EQ(units(text->toString()), (std::u16string{0x41, 0xE9}));

    // The constructor leaves an exception pending, yet the object exists and has a buffer that can
    // grow, so the later write works.
    BAOS* negative = newObject<BAOS>(-1);
    EXPECT_EQ(takePending(), "IllegalArgumentException");
    negative->write(5);
    EXPECT_EQ(bytesOf(negative->toByteArray()), (std::vector<uint8_t>{5}));
}

TEST_F(StreamTest, BaseInputStreamBuildsOnRead) {
    // read(b, off, len), read(b), skip and the defaults come from read().
    auto* in = newObject<FailingInputStream>(std::vector<uint8_t>{1, 2, 3, 4, 5}, size_t(99),
                                             ClassId::java_io_IOException);
    ByteArray* b = newByteArray(3);
    EXPECT_EQ(in->read(b), 3);
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{1, 2, 3}));
    // Three of the five bytes are gone, so a skip of 10 reports the 2 it could pass over.
    EXPECT_EQ(in->skip(10), 2);
    EXPECT_EQ(in->read(b, 0, 3), -1);
    EXPECT_EQ(in->skip(-1), 0);
    EXPECT_EQ(in->available(), 0);
    EXPECT_FALSE(in->markSupported());
    in->mark(10);
    in->reset();
    in->close();

    // An IOException after the first byte ends the read with what came;
    // before it, the read fails with the exception pending.
    auto* late = newObject<FailingInputStream>(std::vector<uint8_t>{1, 2, 3}, size_t(2),
                                               ClassId::java_io_IOException);
    // Two bytes arrive before the failure. The count is returned and the exception is dropped, so
    // the caller meets the failure only on its next read.
    EXPECT_EQ(late->read(b, 0, 3), 2);
    EXPECT_EQ(takePending(), "");
    EXPECT_EQ(late->read(b, 0, 3), -1);
    EXPECT_EQ(takePending(), "IOException");

    // Any other exception stays pending.
    auto* other = newObject<FailingInputStream>(std::vector<uint8_t>{1, 2}, size_t(1),
                                                ClassId::java_lang_RuntimeException);
    other->read(b, 0, 3);
    EXPECT_EQ(takePending(), "RuntimeException");

    // The output base writes byte by byte and stops at a pending exception.
    auto* out = newObject<CountingOutputStream>(2);
    // The qualified name calls the base class's array write directly, whatever the derived class
    // may define.
    out->java_io_OutputStream::write(byteArray({1, 2, 3}), 0, 3);
    // Three bytes were given but only two calls made: the third is not tried once an exception is
    // pending.
    EXPECT_EQ(out->byteCalls, 2);
    EXPECT_EQ(takePending(), "IOException");
}

TEST_F(StreamTest, RegionsOutsideTheArrayAreReportedAndCut) {
    testing::internal::CaptureStdout();
    BAIS* in = inputOver({1, 2, 3});
    ByteArray* b = newByteArray(2);
    // Starting at index 1 of a two-byte array leaves room for one byte, so the request for 5 is
    // cut to 1.
    EXPECT_EQ(in->read(b, 1, 5), 1);
    EXPECT_EQ(uint8_t(b->data()[1]), 1);
    // The cast picks the array overload. A null array reads nothing and raises nothing.
    EXPECT_EQ(in->read(static_cast<ByteArray*>(nullptr), 0, 1), 0);
    BAOS* out = newObject<BAOS>();
    // An offset of -1 and a length of 9 shrink to the two bytes that exist, and the write goes on
    // with those.
    out->write(byteArray({1, 2}), -1, 9);
    EXPECT_EQ(out->size(), 2);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ByteArrayInputStream.read OOB"), std::string::npos) << log;
    EXPECT_NE(log.find("ByteArrayOutputStream.write OOB"), std::string::npos) << log;
    EXPECT_EQ(takePending(), "");
}

// The synchronised methods wait while another thread holds the stream's
// monitor; mark, size and markSupported do not.
struct MonitorCase {
    const char* name;
    // True when the call must wait for the monitor, false when it must finish while another thread
    // holds it.
    bool synchronised;
    void (*call)(Object* stream);
    // Makes a new stream for each case, since the calls change or close the stream they run on.
    Object* (*make)();
};

// Shared by the test and its worker. It lives in the loop body below, so the worker must be
// finished before the iteration ends; done is atomic because both threads touch it.
struct Blocked {
    Object* stream;
    void (*call)(Object*);
    std::atomic<bool> done{false};
};

TEST_F(StreamTest, SynchronisedMethodsHoldTheStreamMonitor) {
    static const MonitorCase cases[] = {
        {"BAIS.read()", true, [](Object* s) { static_cast<BAIS*>(s)->read(); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAIS.read(b,off,len)", true,
         [](Object* s) { static_cast<BAIS*>(s)->read(newByteArray(2), 0, 2); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAIS.skip", true, [](Object* s) { static_cast<BAIS*>(s)->skip(1); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAIS.available", true, [](Object* s) { static_cast<BAIS*>(s)->available(); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAIS.reset", true, [](Object* s) { static_cast<BAIS*>(s)->reset(); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAIS.close", true, [](Object* s) { static_cast<BAIS*>(s)->close(); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAIS.mark", false, [](Object* s) { static_cast<BAIS*>(s)->mark(0); },
         [] { return static_cast<Object*>(inputOver({1, 2, 3})); }},
        {"BAOS.write(int)", true, [](Object* s) { static_cast<BAOS*>(s)->write(1); },
         [] { return static_cast<Object*>(newObject<BAOS>()); }},
        {"BAOS.write(b,off,len)", true,
         [](Object* s) { static_cast<BAOS*>(s)->write(newByteArray(2), 0, 2); },
         [] { return static_cast<Object*>(newObject<BAOS>()); }},
        {"BAOS.toByteArray", true, [](Object* s) { static_cast<BAOS*>(s)->toByteArray(); },
         [] { return static_cast<Object*>(newObject<BAOS>()); }},
        {"BAOS.reset", true, [](Object* s) { static_cast<BAOS*>(s)->reset(); },
         [] { return static_cast<Object*>(newObject<BAOS>()); }},
        {"BAOS.close", true, [](Object* s) { static_cast<BAOS*>(s)->close(); },
         [] { return static_cast<Object*>(newObject<BAOS>()); }},
        {"BAOS.size", false, [](Object* s) { static_cast<BAOS*>(s)->size(); },
         [] { return static_cast<Object*>(newObject<BAOS>()); }},
        {"DataInputStream.mark", true, [](Object* s) { static_cast<java_io_DataInputStream*>(s)->mark(0); },
         [] { return static_cast<Object*>(newObject<java_io_DataInputStream>(inputOver({1}))); }},
        {"DataInputStream.reset", true,
         [](Object* s) { static_cast<java_io_DataInputStream*>(s)->reset(); },
         [] { return static_cast<Object*>(newObject<java_io_DataInputStream>(inputOver({1}))); }},
    };
    // A monitor that is never released would hang the test, so the watchdog limits the time for
    // all cases together.
    thread_test::Watchdog watchdog("stream monitor cases", std::chrono::seconds(60));
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Blocked blocked;
        blocked.stream = c.make();
        blocked.call = c.call;
        // Taken before the worker starts; otherwise its call could slip through first and prove
        // nothing.
        monitorEnter(blocked.stream);
        auto* worker = newObject<thread_test::TestThread>(
            [](thread_test::TestThread* self) {
                Blocked* b = self->as<Blocked>();
                b->call(b->stream);
                b->done = true;
            },
            &blocked);
        ASSERT_GE(worker->start(), 0);
        if (c.synchronised) {
            // An unsynchronised call would normally finish well within these 30 ms, so done still
            // being false means that the worker is waiting.
            java_lang_Thread::sleep(30);
            EXPECT_FALSE(blocked.done) << "ran while another thread held the monitor";
        } else {
            // The monitor is still held at this point, so finishing now proves that the call does
            // not need it.
            EXPECT_TRUE(thread_test::waitFor([&] { return blocked.done.load(); }));
        }
        monitorExit(blocked.stream);
        EXPECT_TRUE(thread_test::waitFor([&] { return blocked.done.load(); }));
        // done is set before the thread has fully ended, so this also waits for the thread itself,
        // which was given the address of blocked.
        EXPECT_TRUE(thread_test::waitFor([&] { return !java_lang_Thread::isAlive(worker); }));
    }
}

// Every reference field of the library's stream and timer classes keeps
// its referent alive through a collection.
using namespace collector_test;

// A single rooted slot for the object under test. What hangs below it is reachable only through
// that object's fields.
struct AuditStatics {
    Object* s_outer;
};
AuditStatics g_audit;
TV_STATIC_RUN(ClassId::test(7), g_audit, &AuditStatics::s_outer);

// An empty run makes the task a class that can be instantiated. Its reference list names lock, the
// field the audit fills.
class AuditTask : public java_util_TimerTask {
public:
    void run() override {}
    TV_REFERENCE_FIELDS(AuditTask, lock)
};

// One row per field: how to build the owner, and how to store an object in that field or clear it.
struct AuditedField {
    const char* name;
    Object* (*make)();
    void (*set)(Object* outer, Object* referent);
};

// The cast stores a Probe in a field declared with another type, so nothing may be called through
// the field while it holds one. The collector only needs the reference.
#define AUDITED(Cls, field, makeExpr)                                                     \
    AuditedField {                                                                        \
        #Cls "." #field, []() -> Object* { return makeExpr; },                            \
            [](Object* outer, Object* referent) {                                         \
                static_cast<Cls*>(outer)->field =                                         \
                    reinterpret_cast<decltype(static_cast<Cls*>(outer)->field)>(referent); \
            }                                                                             \
    }

// A timer whose thread ends at once; its fields stay.
Object* cancelledTimer() {
    java_util_Timer* timer = newObject<java_util_Timer>();
    timer->cancel();
    return timer;
}

// Kept out of line so that the raw pointers live in a frame that is gone on return; the caller
// gets only the hidden address.
__attribute__((noinline)) uintptr_t plantReferent(const AuditedField& f) {
    Object* outer = f.make();
    // The owner is rooted before the referent is created. After that the field is the only
    // intended path to the referent.
    g_audit.s_outer = outer;
    Probe* referent = newObject<Probe>();
    referent->payload = 77;
    f.set(outer, referent);
    return hide(referent);
}

// The destroy log is asked first, and && stops there if the object is gone, so freed memory is not
// read. The payload of 77 shows that the memory was not reused.
__attribute__((noinline)) bool referentIntact(uintptr_t hidden) {
    Probe* p = reveal<Probe>(hidden);
    return !destroyLog().contains(hidden) && p->m_classId == Probe::kClassId && p->payload == 77;
}

__attribute__((noinline)) void clearReferent(const AuditedField& f) {
    // Only the field changes while the owner stays rooted, so a later loss of the referent can be
    // put down to the field.
    f.set(g_audit.s_outer, nullptr);
}

TEST_F(StreamTest, ReferenceFieldsKeepTheirReferentsAlive) {
    // Owners that wrap another object are built around null, since only the field's slot matters
    // and the referent is stored afterwards.
    static const AuditedField fields[] = {
        AUDITED(BAIS, buf, newObject<BAIS>(newByteArray(1))),
        AUDITED(BAOS, buf, newObject<BAOS>()),
        AUDITED(java_io_DataInputStream, in, newObject<java_io_DataInputStream>(nullptr)),
        AUDITED(java_io_DataOutputStream, out, newObject<java_io_DataOutputStream>(nullptr)),
        AUDITED(java_io_PrintStream, out, newObject<java_io_PrintStream>(nullptr)),
        AUDITED(AuditTask, lock, newObject<AuditTask>()),
        AUDITED(java_util_TaskQueue, queue, newObject<java_util_TaskQueue>()),
        AUDITED(java_util_TimerThread, queue, newObject<java_util_TimerThread>(nullptr)),
        AUDITED(java_util_TimerThread, target, newObject<java_util_TimerThread>(nullptr)),
        AUDITED(java_util_Timer, queue, cancelledTimer()),
        AUDITED(java_util_Timer, thread, cancelledTimer()),
    };
    for (const AuditedField& f : fields) {
        SCOPED_TRACE(f.name);
        // A freed address can be used again, so entries from the previous field must not count for
        // this one.
        destroyLog().reset();
        uintptr_t referent = plantReferent(f);
        // Clears leftovers of earlier calls from the stack, which could otherwise pass for
        // references to the referent.
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        EXPECT_TRUE(referentIntact(referent));
        clearReferent(f);
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        // The counter-check: once the field is cleared the referent must go. If it stayed,
        // something else was holding it, and its survival above proved nothing about the field.
        EXPECT_TRUE(destroyLog().contains(referent));
        g_audit.s_outer = nullptr;
    }
    // The cancelled timers' threads end by themselves.
    EXPECT_TRUE(thread_test::waitFor([] { return java_lang_Thread::activeCount() == 1; }));
}

}  // namespace
