// Pending exceptions, handler tables, stack traces, runtime error reports and
// the division helpers.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/Vector.h"
#include "tests/runtime/RuntimeFixture.h"

namespace {

// Drives exceptions through the steps a method takes: a throw makes one pending for the thread,
// checkPendingException records the site where it was noticed, and findExceptionHandler searches a
// table for that site and returns the index of the matching entry, or -1. The check has to come
// before the search, which uses the recorded site. A match clears the pending exception; a miss
// leaves it for the caller. Further tests cover trace text, division, separate threads and
// throwing with a full object heap.
std::string text(String* s) {
    if (s == nullptr) return "<null>";
    std::string out;
    // Units are narrowed to char, which is enough for the ASCII texts compared here.
    for (int32_t i = 0; i < s->length(); ++i) out += char(s->m_chars[i]);
    return out;
}

// An exception class with an interface word (none of the library's have one).
class RunnableException : public java_lang_Throwable {
public:
    explicit RunnableException(uint16_t id) : java_lang_Throwable(id) {}
    // The caller gets the address of the word, which is non-null although m_runnable itself holds
    // null.
    void* getInterface(int32_t id) override {
        return id == ClassId::java_lang_Runnable ? &m_runnable : nullptr;
    }
    void* m_runnable = nullptr;
    // The list repeats the inherited message and stackTrace; m_runnable is left out because it is
    // no Object pointer.
    TV_REFERENCE_FIELDS(RunnableException, message, stackTrace)
};

// Each table must finish with this entry: findExceptionHandler receives a bare pointer without a
// length and stops at class id 0.
constexpr ExceptionHandlerEntry kEnd = {0, 0, 0};

}  // namespace

class ExceptionTest : public RuntimeFixture {
protected:
    // Clears before the base class tears down, so a test that ends with an exception pending, by
    // intent or through a failed ASSERT, leaves none for the next one.
    void TearDown() override {
        clearPendingException();
        RuntimeFixture::TearDown();
    }
};

TEST_F(ExceptionTest, HandlerTables) {
    using Table = std::vector<ExceptionHandlerEntry>;
    struct Case {
        const char* what;
        uint16_t thrown;
        int32_t site;
        Table table;
        int32_t expected;
    };
    // An entry holds a class id, a first site and an end site that is excluded, so {35, 0, 1}
    // covers site 0 alone. Class and range must both fit, and the first such entry wins. In "range
    // picks the entry", site 3 lies outside 0 to 2 but inside 2 to 4, which gives index 1.
    const std::vector<Case> cases = {
        {"subclass in range", ClassId::java_io_EOFException, 0, {{35, 0, 1}, kEnd}, 0},
        {"end site is outside", ClassId::java_io_EOFException, 1, {{35, 0, 1}, kEnd}, -1},
        {"parent walk", ClassId::java_util_EmptyStackException, 0, {{48, 0, 5}, kEnd}, 0},
        {"first matching entry", ClassId::java_util_EmptyStackException, 2,
         {{22, 0, 5}, {48, 0, 5}, {35, 0, 5}, kEnd}, 1},
        {"range picks the entry", ClassId::java_io_IOException, 3,
         {{35, 0, 2}, {22, 2, 4}, kEnd}, 1},
        {"error is no exception", ClassId::java_lang_Error, 0, {{35, 0, 9}, kEnd}, -1},
        {"throwable catches all", ClassId::java_lang_Error, 0, {{52, 0, 9}, kEnd}, 0},
        {"only the end word", ClassId::java_lang_Exception, 0, {kEnd}, -1},
        {"class id 0 ends the table", ClassId::java_lang_Exception, 0, {kEnd, {35, 0, 9}}, -1},
    };
    for (const Case& c : cases) {
        throwNew(c.thrown);
        java_lang_Throwable* thrown = getPendingException();
        ASSERT_NE(thrown, nullptr);
        ASSERT_TRUE(checkPendingException(c.site));
        EXPECT_EQ(getExceptionSite(), c.site);
        EXPECT_EQ(findExceptionHandler(c.table.data()), c.expected) << c.what;
        EXPECT_EQ(getPendingException(), c.expected < 0 ? thrown : nullptr) << c.what;
        // Needed after a miss, which leaves the exception pending; the next case should start with
        // none.
        clearPendingException();
    }
}

TEST_F(ExceptionTest, InterfaceWordMatches) {
    // The object carries the id of java_lang_Exception, the same as the plain exception thrown
    // below that finds no handler. The match therefore comes from getInterface and not from the
    // class id.
    auto* e = newObjectOfClass<RunnableException>(ClassId::java_lang_Exception);
    ASSERT_NE(e, nullptr);
    const ExceptionHandlerEntry table[] = {{ClassId::java_lang_Runnable, 0, 1}, kEnd};
    setPendingException(e);
    checkPendingException(0);
    EXPECT_EQ(findExceptionHandler(table), 0);

    throwNew(ClassId::java_lang_Exception);  // no interface word
    checkPendingException(0);
    EXPECT_EQ(findExceptionHandler(table), -1);
}

TEST_F(ExceptionTest, NothingPendingLeavesTheSite) {
    throwNew(ClassId::java_lang_Exception);
    checkPendingException(5);
    clearPendingException();
    // With nothing pending, 9 is not stored and the site stays 5. The site is therefore meaningful
    // only after a check that returned true.
    EXPECT_FALSE(checkPendingException(9));
    EXPECT_EQ(getExceptionSite(), 5);
    const ExceptionHandlerEntry table[] = {{35, 0, 99}, kEnd};
    // Site 5 lies within 0 to 99, so the -1 comes from there being nothing pending, not from the
    // range.
    EXPECT_EQ(findExceptionHandler(table), -1);
}

namespace {

// A method whose handler covers sites 0 and 1 and throws again from its
// catch block at site 2.
int32_t innerMethod(std::vector<std::string>& trace) {
    static const ExceptionHandlerEntry table[] = {{ClassId::java_lang_Exception, 0, 2}, kEnd};
    throwNew(ClassId::java_io_IOException);
    if (checkPendingException(0)) {
        if (findExceptionHandler(table) == 0) {
            trace.push_back("inner caught");
            // The match has already cleared the first exception, so this throw replaces nothing.
            throwNew(ClassId::java_lang_IllegalStateException);
            // Site 2 is the excluded end of the range 0 to 2, so the method's own table does not
            // catch its second exception, which is still pending on return.
            if (checkPendingException(2) && findExceptionHandler(table) < 0) {
                trace.push_back("inner passes it on");
                return 0;
            }
        }
    }
    return 1;
}

}  // namespace

TEST_F(ExceptionTest, AThrowInsideAHandlerGoesOutward) {
    static const ExceptionHandlerEntry outer[] = {
        {ClassId::java_lang_RuntimeException, 3, 4}, kEnd};
    std::vector<std::string> trace;
    innerMethod(trace);
    // The caller records its own site 3 over the inner site 2; its table covers only site 3, so
    // without this step the lookup would miss.
    ASSERT_TRUE(checkPendingException(3));
    java_lang_Throwable* e = getPendingException();
    EXPECT_EQ(e->m_classId, ClassId::java_lang_IllegalStateException);
    EXPECT_EQ(findExceptionHandler(outer), 0);
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"inner caught", "inner passes it on"}));
}

TEST_F(ExceptionTest, ThrowableMessagesAndReplacement) {
    java_lang_Throwable* plain = newThrowable(ClassId::java_lang_Exception);
    ASSERT_NE(plain, nullptr);
    // These compare pointers: the message has to be the constant itself, not an equal copy, and
    // toString returns that same object without adding a class name.
    EXPECT_EQ(plain->message, getStringConstant(14));
    EXPECT_EQ(plain->toString(), getStringConstant(14));
    // Creating a throwable fills in no trace. setPendingException does that, as the check of
    // withMessage's trace below shows.
    EXPECT_EQ(plain->stackTrace, nullptr);

    String* m = newStringFromCString("bad thing");
    java_lang_Throwable* withMessage = newThrowable(ClassId::java_io_IOException, m);
    EXPECT_EQ(withMessage->getMessage(), m);
    EXPECT_EQ(withMessage->toString(), m);

    java_lang_Throwable* bounds = newArrayIndexOutOfBounds(-17);
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->m_classId, ClassId::java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_EQ(text(bounds->message), "pool292-17");
    EXPECT_TRUE(instanceOf(bounds, ClassId::java_lang_IndexOutOfBoundsException));

    setPendingException(plain);
    // A second throw replaces the first, which is not linked to the new one.
    setPendingException(withMessage);
    EXPECT_EQ(getPendingException(), withMessage);
    EXPECT_EQ(text(withMessage->stackTrace), "stacktrace:\n");

    // A null throw is reported and changes nothing.
    testing::internal::CaptureStdout();
    setPendingException(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NullPointer\nstacktrace:\n\n");
    EXPECT_EQ(getPendingException(), withMessage);
}

TEST_F(ExceptionTest, StackTraceTextListsMethodNamesInnermostFirst) {
    PushMethodName("outer()");
    PushMethodName("inner()");
    throwNew(ClassId::java_lang_Exception);
    EXPECT_EQ(text(getPendingException()->stackTrace), "stacktrace:\ninner()\nouter()\n");

    testing::internal::CaptureStdout();
    // The report consists of the message on its own line, the trace text and one more newline.
    reportRuntimeError("drawRegion x_src");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "drawRegion x_src\nstacktrace:\ninner()\nouter()\n\n");
    PopMethodName();
    PopMethodName();
    PopMethodName();  // one too many: stays empty
    EXPECT_EQ(text(app->getStackTrace()), "stacktrace:\n");

    // Deeper than the 256 stored names: counted, not stored, still paired.
    static const std::string longName(60, 'm');
    for (int i = 0; i < 300; ++i) PushMethodName(longName.c_str());
    String* deep = app->getStackTrace();
    // The header "stacktrace:" with its newline takes 12 units and each stored name 60 letters and
    // a newline, so the length is 12 + 256 * 61 = 15628.
    EXPECT_EQ(deep->length(), int32_t(12 + 256 * 61));  // no fixed 512-byte limit
    testing::internal::CaptureStdout();
    reportRuntimeError();
    std::string log = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    // Restarting one character further on cannot count a name twice, because the newline after
    // each name breaks up any overlapping match.
    for (size_t at = log.find(longName); at != std::string::npos;
         at = log.find(longName, at + 1))
        ++lines;
    EXPECT_EQ(lines, 256u);
    // All 300 pops are needed, since pushes past the limit count too: 256 pops would leave a depth
    // of 44.
    for (int i = 0; i < 300; ++i) PopMethodName();
    EXPECT_EQ(text(app->getStackTrace()), "stacktrace:\n");
}

TEST_F(ExceptionTest, Division) {
    struct Case { int32_t a, b, quotient, remainder; bool raises; };
    // Quotients round toward zero and a remainder takes the sign of the dividend: -7 is 2 * -3 -
    // 1. INT_MIN / -1 does not fit in 32 bits and wraps to INT_MIN; a plain C++ division would be
    // undefined there. A zero divisor returns 0 and raises.
    const Case cases[] = {
        {7, -2, -3, 1, false},
        {-7, 2, -3, -1, false},
        {-7, -2, 3, -1, false},
        {INT_MIN, -1, INT_MIN, 0, false},
        {INT_MAX, 1, INT_MAX, 0, false},
        {5, 0, 0, 0, true},
        {0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(javaDiv(c.a, c.b), c.quotient) << c.a << "/" << c.b;
        java_lang_Throwable* e = getPendingException();
        EXPECT_EQ(e != nullptr, c.raises);
        if (e != nullptr) {
            EXPECT_EQ(e->m_classId, ClassId::java_lang_ArithmeticException);
        }
        // Cleared between the two calls, so that an exception seen after javaRem is its own and
        // not left over from javaDiv.
        clearPendingException();
        EXPECT_EQ(javaRem(c.a, c.b), c.remainder) << c.a << "%" << c.b;
        EXPECT_EQ(getPendingException() != nullptr, c.raises);
        clearPendingException();

        // The dividend is widened first, so INT_MIN / -1 is 2147483648 here and does not wrap. The
        // test for zero keeps the expected value itself from dividing by zero.
        EXPECT_EQ(javaDiv64(c.a, c.b), c.b == 0 ? 0 : int64_t(c.a) / c.b);
        clearPendingException();
    }
    // The 64-bit helpers have the same overflow at their own minimum, which the 32-bit cases above
    // cannot reach.
    EXPECT_EQ(javaDiv64(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(javaRem64(INT64_MIN, -1), 0);
    EXPECT_EQ(javaRem64(-7, 2), -1);
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(javaRem64(1, 0), 0);
    EXPECT_NE(getPendingException(), nullptr);
}

TEST_F(ExceptionTest, PendingExceptionBelongsToTheThrowingThread) {
    throwNew(ClassId::java_lang_Exception);
    checkPendingException(4);
    java_lang_Throwable* mine = getPendingException();
    ASSERT_NE(mine, nullptr);

    // The three results start with the values the test does not expect, so it fails if the thread
    // never writes them.
    bool otherSees = true;
    bool otherChecks = true;
    const java_lang_Throwable* otherState = mine;
    std::thread other([&] {
        otherSees = getPendingException() != nullptr;
        otherChecks = checkPendingException(9);
        otherState = currentThreadState().pendingException;
    });
    // The results are plain variables; the join makes the thread's writes visible before they are
    // read.
    other.join();
    EXPECT_FALSE(otherSees);
    EXPECT_FALSE(otherChecks);
    EXPECT_EQ(otherState, nullptr);
    EXPECT_EQ(getPendingException(), mine);
    EXPECT_EQ(getExceptionSite(), 4);
}

TEST_F(ExceptionTest, ThrowWithoutRoomForTheTraceStillThrows) {
    stopRuntime();
    // A 256 KiB object heap fills quickly, while the 4 MiB array heap has room for the 200000
    // elements of the holding array.
    startRuntime(256 << 10, 4 << 20);
    // Created before the filling, because afterwards there is no room for it.
    java_lang_Throwable* e = newThrowable(ClassId::java_lang_Exception);
    ASSERT_NE(e, nullptr);
    // Fill the object heap with objects reachable from a root word.
    ObjectArray* keep = newObjectArray(200000);
    // The handle keeps the array, and through it each stored object, reachable, so a collection
    // during the loop cannot make room again.
    RootHandle<ObjectArray> held(keep, "test: the filling objects");
    testing::internal::CaptureStdout();
    for (int32_t i = 0; i < keep->m_length; ++i) {
        PlainObject* o = newObjectOfClass<PlainObject>(ClassId::java_util_Date);
        // A null result means the heap is full; the array's length is only an upper bound for the
        // loop.
        if (o == nullptr) break;
        keep->data()[i] = o;
    }
    setPendingException(e);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(getPendingException(), e);
    // The throw stands although its trace could not be made, so code that reads stackTrace must
    // accept null even on a thrown exception.
    EXPECT_EQ(e->stackTrace, nullptr);
}

// With the object heap full, each raising operation still leaves an
// exception of its class pending (the class's reserved instance), and
// handlers catch it by class.
TEST_F(ExceptionTest, AFullObjectHeapStillThrowsAnExceptionOfTheRightClass) {
    stopRuntime();
    startRuntime(256 << 10, 4 << 20);
    // Only two bytes back the stream, so the four-byte readInt below runs past the end. Stream,
    // vector and message are all made while objects still fit.
    auto* in = newObject<java_io_DataInputStream>(newObject<java_io_ByteArrayInputStream>(newByteArray(2)));
    auto* vector = newObject<java_util_Vector>();
    String* message = newStringFromCString("no room");
    ASSERT_TRUE(in != nullptr && vector != nullptr && message != nullptr);
    ObjectArray* keep = newObjectArray(200000);
    RootHandle<ObjectArray> held(keep, "test: the filling objects");
    testing::internal::CaptureStdout();
    for (int32_t i = 0; i < keep->m_length; ++i) {
        PlainObject* o = newObjectOfClass<PlainObject>(ClassId::java_util_Date);
        if (o == nullptr) break;
        keep->data()[i] = o;
    }
    testing::internal::GetCapturedStdout();

    // The expected index shows which branch of the class tree matched: entry 0 takes the
    // arithmetic and index exceptions, entry 1 the I/O exception and its end-of-file subclass.
    const ExceptionHandlerEntry table[] = {
        {ClassId::java_lang_RuntimeException, 0, 1}, {ClassId::java_io_IOException, 0, 1}, kEnd};
    struct Case {
        const char* what;
        std::function<void()> raise;
        uint16_t classId;
        int32_t handler;
    };
    const Case cases[] = {
        {"throwNew with a message", [&] { throwNew(ClassId::java_io_IOException, message); },
         ClassId::java_io_IOException, 1},
        {"readInt past the end", [&] { EXPECT_EQ(in->readInt(), 0); }, ClassId::java_io_EOFException, 1},
        {"division by zero", [] { EXPECT_EQ(javaDiv(1, 0), 0); }, ClassId::java_lang_ArithmeticException, 0},
        {"Vector index", [&] { EXPECT_EQ(vector->elementAt(3), nullptr); },
         ClassId::java_lang_ArrayIndexOutOfBoundsException, 0},
        {"the same class again", [] { throwNew(ClassId::java_lang_ArithmeticException); },
         ClassId::java_lang_ArithmeticException, 0},
    };
    for (const Case& c : cases) {
        c.raise();
        java_lang_Throwable* pending = getPendingException();
        ASSERT_NE(pending, nullptr) << c.what;
        // The pointer comparison proves that nothing new was allocated. There is one reserved
        // instance per class, so a later throw of the same class yields the same object, and a
        // reference kept from an earlier throw sees its changes.
        EXPECT_EQ(pending, app->m_reservedExceptions[c.classId]) << c.what;
        EXPECT_EQ(pending->m_classId, c.classId) << c.what;
        ASSERT_TRUE(checkPendingException(0));
        EXPECT_EQ(findExceptionHandler(table), c.handler) << c.what;
        clearPendingException();
    }
    // The reserved instance takes over the message of the throw and still holds it after the
    // pending exception was cleared.
    EXPECT_EQ(app->m_reservedExceptions[ClassId::java_io_IOException]->message, message);
    // The text stands without an index behind it, unlike the "pool292-17" of an exception made
    // while there was room.
    EXPECT_EQ(text(app->m_reservedExceptions[ClassId::java_lang_ArrayIndexOutOfBoundsException]->message),
              "pool292");
}

// Uses no fixture, so the handler has to work without a runtime started for it. Throwing is what
// ends the failed allocation: operator new calls a new-handler that returns again and again.
TEST(OutOfStoreTest, PrintsAndRaisesTheAllocationFailure) {
    testing::internal::CaptureStdout();
    EXPECT_THROW(outOfStoreHandler(), std::bad_alloc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Operator new failed: out of store.\n");
}
