// The operand stack of translated methods.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/OperandStack.h"
#include "tests/runtime/RuntimeFixture.h"

namespace {

// Pairs one slot's raw 64 bits with its tag, so a test can compare a whole stack in a single
// assertion. The literal tags in the expected lists are 0 for a primitive or null and 1 for a
// non-null reference.
struct Entry {
    uint64_t value;
    uint8_t tag;
    bool operator==(const Entry&) const = default;
};

// Slot indexes count down from the top, so the loop starts at depth() - 1, the base, and ends at
// 0. With three slots it reads 2, 1, 0. An empty stack starts at -1 and gives an empty vector.
std::vector<Entry> entries(const OperandStack& s) {
    std::vector<Entry> out;
    for (int32_t n = s.depth() - 1; n >= 0; --n) out.push_back({s.valueAt(n), s.tagAt(n)});
    return out;  // base first
}

// Gives the bits a slot should hold for this object; null gives 0, the same bits as the integer 0,
// which is why tests compare the tag as well.
uint64_t ref(const Object* o) { return reinterpret_cast<uintptr_t>(o); }

// Text of one report with an empty trace. Tests that expect two underflows concatenate it twice,
// so a missing or extra report fails too.
const char* const kUnderflow = "OperandStack underflow\nstacktrace:\n\n";

}  // namespace

class OperandStackTest : public RuntimeFixture {
protected:
    // An exception left pending by a test is dropped before the fixture's own teardown, so it
    // cannot reach the next test.
    void TearDown() override {
        clearPendingException();
        RuntimeFixture::TearDown();
    }
};


// Division truncates toward zero and the remainder takes the sign of the dividend: -7 / 2 is -3
// and leaves -1, since -3 * 2 - 1 = -7. INT32_MIN / -1 does not fit in 32 bits and must wrap to
// INT32_MIN with remainder 0; the plain C++ expression would be undefined.
TEST_F(OperandStackTest, DivisionAndRemainder) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    struct Case { int32_t a, b, quotient, remainder; bool raises; };
    const Case cases[] = {
        {7, -2, -3, 1, false},
        {-7, 2, -3, -1, false},
        {INT32_MIN, -1, INT32_MIN, 0, false},
        {7, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        s.pushInt(c.a);
        s.pushInt(c.b);
        s.idiv();
        // The quotient stays on the stack while the operands are pushed again, so irem leaves the
        // remainder at 0 and the quotient at 1. A zero divisor must still push a result, or the
        // depth would be wrong here.
        s.pushInt(c.a);
        s.pushInt(c.b);
        s.irem();
        EXPECT_EQ(s.depth(), 2);
        EXPECT_EQ(s.peek(0), c.remainder);
        EXPECT_EQ(s.peek(1), c.quotient);
        EXPECT_EQ(s.tagAt(0), OperandStack::kPrimitive);
        java_lang_Throwable* e = getPendingException();
        EXPECT_EQ(e != nullptr, c.raises);
        if (e != nullptr) {
            EXPECT_EQ(e->m_classId, ClassId::java_lang_ArithmeticException);
        }
        // Without this, the exception of a raising row would still be pending when a later row is
        // checked.
        clearPendingException();
        // Collapses both results into one slot, which the pop then removes, so each row starts on
        // an empty stack.
        s.replaceWithInt(0, 2);
        s.popInt();
    }
    s.pushInt(0b1100);
    s.pushInt(0b1010);
    s.iand();
    EXPECT_EQ(s.popInt(), 0b1000);
}

TEST_F(OperandStackTest, TagsFollowNullness) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    String* str = newStringFromCString("x");
    s.pushRef(nullptr);
    s.pushRef(str);
    s.pushInt(-1);
    s.pushStringConstant(14);
    // Null gets tag 0 although it was pushed as a reference. The int -1 is sign-extended over the
    // full 64 bits, and the string constant must be the very object getStringConstant returns.
    EXPECT_EQ(entries(s), (std::vector<Entry>{{0, 0}, {ref(str), 1}, {uint64_t(-1), 0},
                                              {ref(getStringConstant(14)), 1}}));

    // Element loads: a null element is a tag 0.
    ObjectArray* refs = newObjectArray(2);
    refs->data()[1] = str;
    s.pushRef(refs);
    s.pushInt(0);
    // Consumes the array and the index and pushes the element. The first load reads the untouched
    // element 0, the second reads str, so they end up at slots 1 and 0.
    s.loadRefElement();
    s.pushRef(refs);
    s.pushInt(1);
    s.loadRefElement();
    EXPECT_EQ(s.tagAt(1), OperandStack::kPrimitive);
    EXPECT_EQ(s.valueAt(1), 0u);
    EXPECT_EQ(s.tagAt(0), OperandStack::kReference);
    EXPECT_EQ(s.valueAt(0), ref(str));

    // The top three slots become one null, so the tag must drop to primitive. The next call
    // overwrites that single slot, and its tag must rise again.
    s.replaceWithRef(nullptr, 3);
    EXPECT_EQ(s.tagAt(0), OperandStack::kPrimitive);
    s.replaceWithRef(str, 1);
    EXPECT_EQ(s.tagAt(0), OperandStack::kReference);
}

TEST_F(OperandStackTest, PeekOfALongAnswersTheWholeValue) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    s.pushInt(-5);
    // The low half has its top bit set, so joining the halves after sign-extending it would spoil
    // the upper half. A long fills two slots, which puts the int at index 2.
    s.pushLong(0x123456789ABCDEF0ll);
    EXPECT_EQ(s.depth(), 3);
    EXPECT_EQ(s.tagAt(0), OperandStack::kWide);
    EXPECT_EQ(s.tagAt(1), OperandStack::kWide);
    EXPECT_EQ(uint32_t(s.valueAt(1)), 0x9ABCDEF0u);  // low half in the lower slot
    EXPECT_EQ(s.peek(0), 0x123456789ABCDEF0ll);
    EXPECT_EQ(s.peek(2), -5);
    EXPECT_EQ(s.popLong(), 0x123456789ABCDEF0ll);
    s.pushLong(-2);
    EXPECT_EQ(s.peek(0), -2);

    testing::internal::CaptureStdout();
    // Three slots are in use, so 3 is one past the base and -1 is above the top. Each bad index
    // logs once and answers 0.
    EXPECT_EQ(s.peek(3), 0);
    EXPECT_EQ(s.peek(-1), 0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, std::string(kUnderflow) + kUnderflow);
}

TEST_F(OperandStackTest, Duplication) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    String* str = newStringFromCString("x");
    s.pushInt(1);
    s.pushRef(str);
    s.pushInt(3);
    // Copies the top two slots beneath the third: 1, str, 3 becomes str, 3, 1, str, 3. Tags have
    // to move with their values, or the collector would misjudge the copies.
    s.dup2X1();
    EXPECT_EQ(entries(s),
              (std::vector<Entry>{{ref(str), 1}, {3, 0}, {1, 0}, {ref(str), 1}, {3, 0}}));
    // Folds all five slots into the single value 9, so the dup2 case starts from a known base.
    s.replaceWithInt(9, 5);
    s.pushInt(8);
    s.dup2();
    EXPECT_EQ(entries(s), (std::vector<Entry>{{9, 0}, {8, 0}, {9, 0}, {8, 0}}));
}

TEST_F(OperandStackTest, Tests) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    IntArray* ints = newIntArray(1);
    s.pushInt(4);
    s.pushInt(4);
    EXPECT_FALSE(s.popCompareNotEqual());
    s.pushRef(ints);
    s.pushRef(nullptr);
    // The comparison works on references as well as ints, and takes two slots either way.
    EXPECT_TRUE(s.popCompareNotEqual());
    s.pushInt(0);
    EXPECT_FALSE(s.popTest());
    s.pushRef(ints);
    EXPECT_TRUE(s.popTest());

    s.pushRef(ints);
    s.pushInt(7);
    testing::internal::CaptureStdout();
    // Takes the value on top and the reference beneath it; the result follows the value, and the
    // reference is only checked for null. The one NullPointer in the log therefore belongs to the
    // second call.
    EXPECT_TRUE(s.popTestWithNullCheck());
    s.pushRef(nullptr);
    s.pushInt(0);
    EXPECT_FALSE(s.popTestWithNullCheck());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "NullPointer\nstacktrace:\n\n");
    EXPECT_EQ(s.depth(), 0);

    OperandStack::Value out = 0;
    s.pushRef(ints);
    s.pushRef(ints);
    s.popRefChecked(out);
    EXPECT_EQ(out, ref(ints));
    s.pushRef(ints);
    s.pushInt(5);
    // The result is the top slot, here the number 5, while the array beneath it is consumed. The
    // depth check proves that both slots went.
    s.popRefCheckedCopy(out);
    EXPECT_EQ(out, 5u);
    EXPECT_EQ(s.depth(), 0);
}

TEST_F(OperandStackTest, ElementOperations) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    IntArray* ints = newIntArray(2);
    ObjectArray* refs = newObjectArray(2);
    CharArray* chars = newCharArray(2);
    ByteArray* bytes = newByteArray(1);
    String* str = newStringFromCString("x");
    bytes->data()[0] = -1;

    s.pushRef(ints); s.pushInt(1); s.pushInt(-9); s.storeIntElement();
    // The int store also serves object arrays, so it has to tell the array kinds apart at run
    // time.
    s.pushRef(refs); s.pushInt(0); s.pushRef(str); s.storeIntElement();
    s.pushRef(chars); s.pushInt(1); s.pushInt(0xFFFF); s.storeCharElement();
    EXPECT_EQ(ints->data()[1], -9);
    EXPECT_EQ(refs->data()[0], str);
    EXPECT_EQ(chars->data()[1], 0xFFFF);
    EXPECT_EQ(s.depth(), 0);

    s.pushRef(ints); s.pushInt(1); s.loadIntElement();
    s.pushRef(chars); s.pushInt(1); s.loadCharElement();
    // Reads the same 0xFFFF as the line before, but sign-extended: -1 instead of 65535.
    s.pushRef(chars); s.pushInt(1); s.loadShortElement();
    s.pushRef(bytes); s.pushInt(0); s.loadByteElement();
    s.pushRef(refs); s.arrayLength();
    EXPECT_EQ(entries(s), (std::vector<Entry>{{uint64_t(-9), 0}, {65535, 0}, {uint64_t(-1), 0},
                                              {uint64_t(-1), 0}, {2, 0}}));
    s.replaceWithInt(0, 5);
    s.popInt();

    // A number stored into an object array would become a bogus reference.
    testing::internal::CaptureStdout();
    s.pushRef(refs); s.pushInt(1); s.pushInt(1234); s.storeIntElement();
    // The length of null is reported and still pushes 0, which the final pop reads.
    s.pushRef(nullptr); s.arrayLength();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refs->data()[1], nullptr);
    EXPECT_EQ(log, "check cast\nstacktrace:\n\nNullPointer\nstacktrace:\n\n");
    EXPECT_EQ(s.popInt(), 0);
}

TEST_F(OperandStackTest, TypeTestsAndThrow) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    java_lang_Throwable* e = newThrowable(ClassId::java_util_EmptyStackException);
    String* str = newStringFromCString("x");

    s.pushRef(e);
    s.instanceOf(ClassId::java_lang_RuntimeException);
    // Null is an instance of nothing, not even of Object, so 0 is expected.
    s.pushRef(nullptr);
    s.instanceOf(ClassId::Object);
    s.pushRef(str);
    s.instanceOf(ClassId::java_lang_Throwable);
    EXPECT_EQ(entries(s), (std::vector<Entry>{{1, 0}, {0, 0}, {0, 0}}));
    s.replaceWithInt(0, 3);
    s.popInt();

    struct Cast { Object* o; int32_t id; bool logs; };
    const Cast casts[] = {
        {nullptr, ClassId::java_lang_Throwable, false},
        {e, ClassId::java_lang_Exception, false},
        {str, ClassId::java_lang_Throwable, true},
    };
    for (const Cast& c : casts) {
        s.pushRef(c.o);
        testing::internal::CaptureStdout();
        s.checkCast(c.id);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, c.logs ? "check cast\nstacktrace:\n\n" : "");
        EXPECT_EQ(s.depth(), 1);
        EXPECT_EQ(s.valueAt(0), ref(c.o));  // the reference stays either way
        s.popRef();
    }

    s.pushRef(e);
    s.athrow();
    EXPECT_EQ(s.depth(), 0);
    EXPECT_EQ(getPendingException(), e);
    EXPECT_NE(e->stackTrace, nullptr);
    // The String throw below must leave nothing pending, which could not be told if e were still
    // set.
    clearPendingException();

    testing::internal::CaptureStdout();
    s.pushRef(str);
    s.athrow();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(log, "check cast\nstacktrace:\n\n");
}

TEST_F(OperandStackTest, MultiANewArrayTakesTheFirstDimensionDeepest) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    // A marker below the dimensions: finding 99 under the result shows that just the two counts
    // were consumed.
    s.pushInt(99);
    s.pushInt(2);
    s.pushInt(3);
    s.multiANewArray("[[I", 2);
    ASSERT_EQ(s.depth(), 2);
    EXPECT_EQ(s.tagAt(0), OperandStack::kReference);
    auto* grid = reinterpret_cast<ObjectArray*>(uintptr_t(s.valueAt(0)));
    ASSERT_EQ(grid->m_classId, ClassId::ObjectArray);
    EXPECT_EQ(grid->m_length, 2);
    auto* row = static_cast<Array*>(grid->data()[1]);
    EXPECT_EQ(row->m_classId, ClassId::IntArray);
    EXPECT_EQ(row->m_length, 3);
    EXPECT_EQ(s.peek(1), 99);

    s.pushInt(4);
    // With one dimension given for a two-level type, only the outer array is allocated and its
    // four rows stay null.
    s.multiANewArray("[[J", 1);
    auto* outer = reinterpret_cast<ObjectArray*>(uintptr_t(s.valueAt(0)));
    EXPECT_EQ(outer->m_length, 4);
    EXPECT_EQ(outer->data()[3], nullptr);
}

TEST_F(OperandStackTest, CapacityAndUnderflowAreReported) {
    OperandStackStorage<2> small;
    OperandStack t = small.stack();
    testing::internal::CaptureStdout();
    t.pushInt(1);
    t.pushInt(2);
    // The third push exceeds the capacity of 2 and is dropped, so 2 is still on top.
    t.pushInt(3);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.depth(), 2);
    EXPECT_EQ(log, "OperandStack overflow\nstacktrace:\n\n");
    EXPECT_EQ(t.popInt(), 2);
    testing::internal::CaptureStdout();
    // One operand is left where two are needed. Over this call and both pops, exactly two
    // underflows must be logged.
    t.idiv();
    t.popInt();
    t.popInt();
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(t.depth(), 0);
    EXPECT_EQ(log, std::string(kUnderflow) + kUnderflow);
}

TEST_F(OperandStackTest, Dump) {
    OperandStackStorage<16> area;  // in the frame, where the collector looks
    OperandStack s = area.stack();
    String* str = newStringFromCString("x");
    s.pushInt(-1);
    s.pushRef(str);
    s.pushRef(nullptr);
    testing::internal::CaptureStdout();
    s.dump();
    std::string log = testing::internal::GetCapturedStdout();
    char expected[256];
    // Slots are listed from the top down, numbered from -1. Null and primitives have no class to
    // name and show a question mark.
    std::snprintf(expected, sizeof expected,
                  "OperandStack dump:\n\t-1 value=0x0 class=?\n\t-2 value=0x%lx class=String\n"
                  "\t-3 value=0xffffffff class=?\n",
                  static_cast<unsigned long>(ref(str)));
    EXPECT_EQ(log, expected);
}
