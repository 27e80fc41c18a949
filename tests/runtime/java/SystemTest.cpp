// System and Runtime: array copies, properties, the standard streams, the
// collection window and the clocks.
#include <ctime>

#include "runtime/java/Hashtable.h"
#include "runtime/java/PrintStream.h"
#include "runtime/java/Runtime.h"
#include "runtime/java/System.h"
#include "tests/runtime/StringTestSupport.h"
#include "tests/runtime/java/LibraryTestSupport.h"
#include "wince/wince.h"

using namespace library_test;
using namespace text_test;

namespace {

using System = java_lang_System;

class SystemTest : public LibraryFixture {
protected:
    // Sets the clock again from its present reading at rate 1 before the base fixture tears down.
    // A jump made by a test is not undone: the tick count goes on from where the test left it.
    void TearDown() override {
        WinceSetClock(GetTickCount(), 1);
        LibraryFixture::TearDown();
    }
};

// Builds an array by asking make for the list's length and storing the values in order. Callers
// name E themselves, so a mixed list such as {1.5, -2.25, 9} compiles as doubles, where deduction
// would refuse it.
template <class A, class E>
A* arrayOf(std::initializer_list<E> values, A* (*make)(int32_t)) {
    A* a = make(int32_t(values.size()));
    int i = 0;
    for (E v : values) a->data()[i++] = v;
    return a;
}

// Copies the m_length elements into a vector, so that a whole array is compared and printed at
// once. The element type comes from what data() points to, so one helper serves int32_t, double,
// int16_t and int64_t arrays.
template <class A>
auto elements(A* a) {
    return std::vector<std::remove_pointer_t<decltype(a->data())>>(a->data(), a->data() + a->m_length);
}

TEST_F(SystemTest, ArraycopyMovesOneBlockOfTheSourceWidth) {
    // Within one array the move allows overlap, both ways.
    IntArray* ints = arrayOf<IntArray, int32_t>({1, 2, 3, 4}, newIntArray);
    // The ranges overlap to the right. Copying element by element from the front would overwrite 2
    // before reading it and give {1, 1, 1, 1}.
    System::arraycopy(ints, 0, ints, 1, 3);
    EXPECT_EQ(elements(ints), (std::vector<int32_t>{1, 1, 2, 3}));
    // The same overlap to the left, starting from {1, 1, 2, 3}. Here a copy from the back would
    // spread the 3 and give {3, 3, 3, 3}, so both directions have to work.
    System::arraycopy(ints, 1, ints, 0, 3);
    EXPECT_EQ(elements(ints), (std::vector<int32_t>{1, 2, 3, 3}));

    DoubleArray* from = arrayOf<DoubleArray, double>({1.5, -2.25, 9}, newDoubleArray);
    DoubleArray* to = newDoubleArray(3);
    // Positions and count are in elements, not bytes: two doubles move and the third element of
    // the new array keeps its initial 0.
    System::arraycopy(from, 1, to, 0, 2);
    EXPECT_EQ(elements(to), (std::vector<double>{-2.25, 9, 0}));

    ByteArray* bytes = byteArray({1, 2, 3, 4, 5});
    System::arraycopy(bytes, 2, bytes, 0, 3);
    EXPECT_EQ(bytesOf(bytes), (std::vector<uint8_t>{3, 4, 5, 4, 5}));

    ShortArray* shorts = arrayOf<ShortArray, int16_t>({-1, 7}, newShortArray);
    ShortArray* shortsTo = newShortArray(2);
    System::arraycopy(shorts, 0, shortsTo, 0, 2);
    EXPECT_EQ(elements(shortsTo), (std::vector<int16_t>{-1, 7}));

    // The value 1 << 40 does not fit in 32 bits, so a move with a narrower element width would
    // lose it.
    Long64Array* longs = arrayOf<Long64Array, int64_t>({int64_t(1) << 40, -3}, newLong64Array);
    Long64Array* longsTo = newLong64Array(3);
    System::arraycopy(longs, 0, longsTo, 1, 2);
    EXPECT_EQ(elements(longsTo), (std::vector<int64_t>{0, int64_t(1) << 40, -3}));

    ObjectArray* objects = newObjectArray(2);
    objects->data()[0] = str(u"x");
    ObjectArray* objectsTo = newObjectArray(2);
    System::arraycopy(objects, 0, objectsTo, 1, 1);
    // References are compared, not text: the copy has to hold the same String object as the
    // source.
    EXPECT_EQ(objectsTo->data()[1], objects->data()[0]);
    EXPECT_EQ(objectsTo->data()[0], nullptr);

    // A count of 0 looks at nothing, null arrays included.
    testing::internal::CaptureStdout();
    // Both arrays are null and both positions are out of range, so the silence on standard output
    // shows that the count of 0 is decided before other checks.
    System::arraycopy(nullptr, 5, nullptr, -1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SystemTest, ArraycopyOutsideTheArraysCopiesNothing) {
    struct Case {
        const char* what;
        int32_t srcPos, dstPos, count;
    };
    // Both arrays have 4 elements and each row breaks one limit. For the source end, position 2
    // plus count 3 gives 5, one past the length; the destination row does the same on the other
    // side.
    const Case cases[] = {
        {"source end", 2, 0, 3}, {"destination end", 0, 2, 3}, {"negative source", -1, 0, 1},
        {"negative destination", 0, -1, 1}, {"negative count", 0, 0, -1},
    };
    for (const Case& c : cases) {
        IntArray* src = arrayOf<IntArray, int32_t>({1, 2, 3, 4}, newIntArray);
        // A new destination of zeros for each case, so even a partial copy of the nonzero source
        // would show.
        IntArray* dst = newIntArray(4);
        testing::internal::CaptureStdout();
        System::arraycopy(src, c.srcPos, dst, c.dstPos, c.count);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("arraycopy OOB"), std::string::npos) << c.what;
        EXPECT_EQ(elements(dst), (std::vector<int32_t>{0, 0, 0, 0})) << c.what;
    }
    testing::internal::CaptureStdout();
    // With a count of 1 the null source does matter, and the log then names the null pointer
    // instead of the bounds.
    System::arraycopy(nullptr, 0, newIntArray(1), 0, 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("NullPointer"), std::string::npos);
}

TEST_F(SystemTest, PropertiesNeverAnswerNull) {
    // Runs the class initialiser directly, because the next lines read the statics without calling
    // a method of System first.
    java_lang_System_clinit();
    ASSERT_NE(java_lang_System_statics.s_properties, nullptr);
    EXPECT_EQ(java_lang_System_statics.s_properties->size(), 1);
    struct Case {
        std::u16string key;
        std::u16string value;
    };
    // A key that begins microedition.media.version is answered with that property's value, while
    // one extra character at the end is enough to miss. Callers get the fixed text for a miss, so
    // testing the answer for null tells them nothing.
    const Case cases[] = {
        {u"microedition.media.version", u"1.0"},
        {u"microedition", u"1.0"},  // a beginning of the name
        {u"", u"1.0"},              // the empty beginning
        {u"microedition.platform", u"Tarnvale"},
        {u"microedition.platformX", u"PROPERTY VALUE EMPTY"},
        {u"microedition.media.versionX", u"PROPERTY VALUE EMPTY"},
        {u"user.home", u"PROPERTY VALUE EMPTY"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units(System::getProperty(str(c.key))), c.value) << show(c.key);
    EXPECT_EQ(units(System::getProperty(nullptr)), u"PROPERTY VALUE EMPTY");
    // Compares references: the answer is the pool's own string object, not a new string with equal
    // text.
    EXPECT_EQ(System::getProperty(str(u"microedition.platform")), getStringConstant(320));
    EXPECT_EQ(takePending(), "");
}

TEST_F(SystemTest, StandardStreamsDiscardEverything) {
    java_lang_System_clinit();
    java_io_PrintStream* out = java_lang_System_statics.s_out;
    ASSERT_NE(out, nullptr);
    // Both streams are one object, so whatever is done to out, closing included, is done to err as
    // well.
    EXPECT_EQ(java_lang_System_statics.s_err, out);
    EXPECT_EQ(out->out->m_classId, ClassId::java_io_ConsoleOutputStream);
    testing::internal::CaptureStdout();
    // Text, a number and a byte range go through different methods; all must leave standard output
    // untouched and raise nothing.
    out->println(str(u"debug text"));
    out->print(int32_t(42));
    out->write(byteArray({1, 2}), 0, 2);
    out->flush();
    out->close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(takePending(), "");
}

TEST_F(SystemTest, GcCollectsOnceWithinTwoSeconds) {
    // The forced collection opens the two-second window, so the count is read after it. Otherwise
    // the first System::gc() below could collect by right and the comparison would fail.
    ASSERT_TRUE(om()->gc(GcFlags::kForced));
    uint64_t before = om()->collections();
    System::gc();
    EXPECT_EQ(om()->collections(), before) << "within 2000 ms of the last collection";
    // 2500 ms is past the 2000 ms window, so the next call collects. That collection opens a new
    // window, which is why the call after it leaves the count at before + 1.
    WinceSetClock(GetTickCount() + 2500, 1);
    System::gc();
    EXPECT_EQ(om()->collections(), before + 1);
    System::gc();
    EXPECT_EQ(om()->collections(), before + 1);
}

TEST_F(SystemTest, Clocks) {
    // The tick count widened without sign: never negative across the wrap.
    WinceSetClock(0xFFFFFFF0u, 1);
    // The clock stands 16 ms before the 32-bit wrap. Widened with sign, 0xFFFFFFF0 would read as
    // -16; the upper bound also needs this reading to happen within those 16 ms.
    int64_t beforeWrap = System::currentTimeMillis();
    EXPECT_GE(beforeWrap, int64_t(0xFFFFFFF0u));
    EXPECT_LE(beforeWrap, int64_t(0xFFFFFFFFu));
    // 40 ms is more than the 16 left, so the count has restarted near 24. The bound of 10000
    // leaves room for a slow host.
    Sleep(40);
    int64_t afterWrap = System::currentTimeMillis();
    EXPECT_GE(afterWrap, 0);
    EXPECT_LT(afterWrap, 10000);

    int64_t wall = System::wallClockMillis();
    // The wall clock has whole seconds only, so its millisecond part is 0; the comparison with the
    // host's time allows 5 seconds.
    EXPECT_EQ(wall % 1000, 0);
    EXPECT_NEAR(double(wall), double(std::time(nullptr)) * 1000, 5000.0);
}

TEST_F(SystemTest, RuntimeObjectAndMemory) {
    // Has to come before the initialiser call below, which creates the object.
    EXPECT_EQ(java_lang_Runtime::getRuntime(), nullptr) << "made by the class initialiser";
    java_lang_Runtime_clinit();
    java_lang_Runtime* runtime = java_lang_Runtime::getRuntime();
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->m_classId, ClassId::java_lang_Runtime);
    // The call returns and the test goes on: exit does not end the process here.
    runtime->exit(0);
    runtime->gc();
    EXPECT_GT(java_lang_Runtime::totalMemory(), 0);
    EXPECT_GE(java_lang_Runtime::freeMemory(), 0);
    EXPECT_LE(java_lang_Runtime::freeMemory(), java_lang_Runtime::totalMemory());
}

}  // namespace
