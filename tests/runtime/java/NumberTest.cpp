// The number classes: the atoi parse rule and its edges, the texts of
// numbers, the wrapper objects and their exceptions.
#include <cmath>
#include <limits>
#include <string>

#include "runtime/Exceptions.h"
#include "runtime/java/Boolean.h"
#include "runtime/java/Byte.h"
#include "runtime/java/Double.h"
#include "runtime/java/Integer.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Feeds hand-picked edge values to the number classes and checks results, object state, log output
// and the pending exception. The fixture first starts the runtime with an enlarged string pool,
// because some texts are compared with pool entries as objects, not by their characters. An
// exception does not unwind the C++ stack here: the failing call returns a value and leaves the
// exception pending, so a test must read and clear it before the next call that may raise.
class NumberTest : public RuntimeFixture {
protected:
    // Pool entries the wrappers' texts come from.
    void SetUp() override {
        std::vector<std::string> pool = defaultPool();
        // Indexes 0 to 329 become valid, enough for the highest one set below, 328. Entries added
        // by the resize are empty.
        pool.resize(330, "");
        pool[321] = "<float>";
        pool[327] = "true";
        pool[328] = "false";
        startRuntime(1 << 20, 2 << 20, pool);
    }
};

// Leading white space is skipped, one sign is taken, and digits are read up to the first other
// character. Text without a digit at that point gives 0 and no exception: "+-3" stops at the
// second sign, and "0x1A" stops at the x after reading 0.
TEST_F(NumberTest, ParseIntReadsLikeAtoi) {
    struct Case { std::u16string text; int32_t expected; };
    const Case cases[] = {
        {u"42", 42},          {u"-17", -17},        {u"+5", 5},         {u"  12abc", 12},
        {u"abc", 0},          {u"", 0},             {u"-", 0},          {u"+-3", 0},
        {u"\t\n\v\f\r 7", 7}, {u"0x1A", 0},         {u"007", 7},        {u"1 2", 1},
        {u"2147483647", 2147483647},  {u"-2147483648", INT32_MIN},
        // Beyond the range: the nearer bound.
        {u"2147483648", INT32_MAX},   {u"-2147483649", INT32_MIN},
        {u"99999999999999999999999", INT32_MAX},
        // The text is narrowed to its low bytes first: U+0131 reads as "1",
        // U+0120 as a space; a unit whose low byte is 0 ends the text.
        {u"\u0131\u0132", 12}, {u"\u01209", 9}, {u"4\u01005", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(java_lang_Integer::parseInt(str(c.text)), c.expected) << show(c.text);
    // The value needs more than 32 bits, so a parse that went through int32_t would show. The next
    // two lines check the lower bound with trailing text, and a value one above the upper bound,
    // which is held at INT64_MAX.
    EXPECT_EQ(java_lang_Long::parseLong(str(u"5000000000")), 5000000000LL);
    EXPECT_EQ(java_lang_Long::parseLong(str(u" -9223372036854775808x")), INT64_MIN);
    EXPECT_EQ(java_lang_Long::parseLong(str(u"9223372036854775808")), INT64_MAX);
}

// A radix other than 10 is logged but has no effect on the reading: "ff" has no decimal digit and
// gives 0, and "10" gives 10 rather than 16 or 2.
TEST_F(NumberTest, AnotherRadixIsReportedAndReadInDecimal) {
    LogCapture log;
    int32_t ff = java_lang_Integer::parseInt(str(u"ff"), 16);
    int32_t ten = java_lang_Integer::parseInt(str(u"10"), 16);
    int64_t longTen = java_lang_Long::parseLong(str(u"10"), 2);
    std::string out = log.text();
    EXPECT_EQ(ff, 0);
    EXPECT_EQ(ten, 10);
    EXPECT_EQ(longTen, 10);
    size_t first = out.find("base == 10");
    ASSERT_NE(first, std::string::npos);
    // Searching again from one past the first hit proves that at least two of the calls were
    // reported, not just one.
    EXPECT_NE(out.find("base == 10", first + 1), std::string::npos);
    EXPECT_NE(out.find("stacktrace:"), std::string::npos);

    LogCapture quiet;
    // Passing 10 explicitly must stay silent, so the report depends on the value and not on which
    // overload is called.
    java_lang_Integer::parseInt(str(u"10"), 10);
    EXPECT_EQ(quiet.text().find("base == 10"), std::string::npos);
}

TEST_F(NumberTest, TextsOfIntegers) {
    // Negative values are written as their unsigned 32-bit pattern, hence eight digits for -1.
    // Leading zeros are dropped, but zero itself keeps one digit.
    EXPECT_EQ(units(java_lang_Integer::toHexString(-1)), u"ffffffff");
    EXPECT_EQ(units(java_lang_Integer::toHexString(255)), u"ff");
    EXPECT_EQ(units(java_lang_Integer::toHexString(0)), u"0");
    EXPECT_EQ(units(java_lang_Integer::toBinaryString(5)), u"101");
    EXPECT_EQ(units(java_lang_Integer::toBinaryString(0)), u"0");
    EXPECT_EQ(units(java_lang_Integer::toBinaryString(INT32_MIN)), u"1" + std::u16string(31, u'0'));
    EXPECT_EQ(units(java_lang_Integer::toDecimalString(-305)), u"-305");
    // INT32_MIN has no positive counterpart in 32 bits, so a conversion that simply negated the
    // value first would fail on this one.
    EXPECT_EQ(units(java_lang_Integer::toString(INT32_MIN)), u"-2147483648");
    EXPECT_EQ(units(java_lang_Long::toString(-5000000000LL)), u"-5000000000");
}

// Equality needs the same class and the same value, so two separate objects holding 300 are equal
// while a Long holding 300 is not.
TEST_F(NumberTest, IntegerAndLongObjects) {
    auto* a = newObject<java_lang_Integer>(300);
    auto* b = newObject<java_lang_Integer>(300);
    EXPECT_TRUE(a->equals(b));
    EXPECT_EQ(a->hashCode(), b->hashCode());
    EXPECT_EQ(a->hashCode(), 300);
    EXPECT_FALSE(a->equals(newObject<java_lang_Integer>(301)));
    EXPECT_FALSE(a->equals(newObject<java_lang_Long>(300)));
    EXPECT_FALSE(a->equals(nullptr));
    // 300 is 0x12C and its low byte 0x2C is 44. In the same way 0x18000 on the next line keeps
    // 0x8000, which is -32768 as a short.
    EXPECT_EQ(a->byteValue(), int8_t(44));
    EXPECT_EQ(newObject<java_lang_Integer>(0x18000)->shortValue(), int16_t(-32768));
    EXPECT_EQ(newObject<java_lang_Integer>(-2)->longValue(), -2);
    EXPECT_EQ(units(a->toString()), u"300");

    EXPECT_EQ(java_lang_Integer::valueOf(str(u" 77 "))->value, 77);
    // Null text gives an object holding 0, not a null result.
    EXPECT_EQ(java_lang_Integer::valueOf(nullptr)->value, 0);

    auto* l = newObject<java_lang_Long>(0x123456789LL);
    EXPECT_TRUE(l->equals(newObject<java_lang_Long>(0x123456789LL)));
    EXPECT_FALSE(l->equals(newObject<java_lang_Long>(0x23456789LL)));  // same low 32 bits
    // The hash is the low 32 bits alone. Folding in the high half, as the JDK does, would give
    // 0x23456788.
    EXPECT_EQ(l->hashCode(), 0x23456789);
    EXPECT_EQ(units(l->toString()), u"4886718345");
}

TEST_F(NumberTest, BooleanObjectsFromTheClassInitialiser) {
    // Both statics are null until the class initialiser has run, so code that uses them depends on
    // that call having come first.
    EXPECT_EQ(java_lang_Boolean_statics.s_TRUE, nullptr);
    java_lang_Boolean_clinit();
    java_lang_Boolean* t = java_lang_Boolean_statics.s_TRUE;
    java_lang_Boolean* f = java_lang_Boolean_statics.s_FALSE;
    ASSERT_NE(t, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(t->booleanValue());
    EXPECT_FALSE(f->booleanValue());
    EXPECT_EQ(t->hashCode(), 1);
    EXPECT_EQ(f->hashCode(), 0);
    // The argument is a new object, so this passes only if equals compares the values and not the
    // addresses.
    EXPECT_TRUE(t->equals(newObject<java_lang_Boolean>(true)));
    EXPECT_FALSE(t->equals(f));
    // The result is the pool's String object itself, not a copy with the same characters.
    EXPECT_EQ(t->toString(), getStringConstant(327));
    EXPECT_EQ(f->toString(), getStringConstant(328));
    // Statics are roots: both survive a collection.
    om()->gc(GcFlags::kForced);
    EXPECT_EQ(java_lang_Boolean_statics.s_TRUE->m_classId, ClassId::java_lang_Boolean);
}

TEST_F(NumberTest, ParseByteRaisesForValuesOutsideAByte) {
    EXPECT_EQ(java_lang_Byte::parseByte(str(u"-128")), -128);
    EXPECT_EQ(java_lang_Byte::parseByte(str(u"127"), 10), 127);
    EXPECT_EQ(getPendingException(), nullptr);

    // The call returns 0 when it raises, and 0 is also a valid parse, so a caller can tell the two
    // apart only by the pending exception.
    EXPECT_EQ(java_lang_Byte::parseByte(str(u"128"), 10), 0);
    java_lang_Throwable* e = getPendingException();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_classId, ClassId::java_lang_NumberFormatException);
    EXPECT_EQ(e->getMessage(), getStringConstant(14));
    // Left pending, this exception would satisfy the check after the next call even if that call
    // raised nothing.
    clearPendingException();

    EXPECT_EQ(java_lang_Byte::parseByte(str(u"-129")), 0);
    ASSERT_NE(getPendingException(), nullptr);
    clearPendingException();

    auto* b = newObject<java_lang_Byte>(int8_t(-5));
    EXPECT_TRUE(b->equals(newObject<java_lang_Byte>(int8_t(-5))));
    EXPECT_FALSE(b->equals(newObject<java_lang_Integer>(-5)));
    EXPECT_EQ(b->hashCode(), -5);
    EXPECT_EQ(units(b->toString()), u"-5");
}

TEST_F(NumberTest, DoubleAndFloatObjects) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double v; bool isNaN, isInfinite; };
    const Case cases[] = {{inf, false, true}, {-inf, false, true}, {nan, true, false}, {1.5, false, false}};
    for (const Case& c : cases) {
        auto* d = newObject<java_lang_Double>(c.v);
        EXPECT_EQ(d->isNaN(), c.isNaN) << c.v;
        EXPECT_EQ(d->isInfinite(), c.isInfinite) << c.v;
    }

    auto* d = newObject<java_lang_Double>(-300.75);
    EXPECT_EQ(d->intValue(), -300);
    EXPECT_EQ(d->shortValue(), -300);
    // The value is first cut to -300, and of that the low byte 0xD4 is kept, which reads as -44.
    EXPECT_EQ(d->byteValue(), int8_t(-300));
    EXPECT_EQ(d->longValue(), -300);
    EXPECT_EQ(d->floatValue(), -300.75f);
    // The text has six decimals, as printf's %f writes it, and not the shortest form that Java
    // would give.
    EXPECT_EQ(units(d->toString()), u"-300.750000");
    // Truncation out of range: NaN gives 0, others their nearer bound.
    EXPECT_EQ(newObject<java_lang_Double>(nan)->intValue(), 0);
    EXPECT_EQ(newObject<java_lang_Double>(1e10)->intValue(), INT32_MAX);
    EXPECT_EQ(newObject<java_lang_Double>(-1e30)->longValue(), INT64_MIN);
    EXPECT_FALSE(d->equals(newObject<java_lang_Double>(-300.75)));  // identity

    // Like the integer parse, this skips leading space and ignores whatever follows the number.
    EXPECT_EQ(java_lang_Double::parseDouble(str(u" 2.5e3xyz")), 2500.0);
    EXPECT_EQ(java_lang_Double::valueOf(str(u"-0.125"))->value, -0.125);
    LogCapture log;
    // Null text is logged and still yields an object, holding 0.0.
    java_lang_Double* zero = java_lang_Double::valueOf(nullptr);
    EXPECT_NE(log.text().find("java_lang_Double::valueOf(): param0 is NULL, returning 0.0 Double."),
              std::string::npos);
    EXPECT_EQ(zero->value, 0.0);

    auto* f = newObject<java_lang_Float>(2.75f);
    EXPECT_EQ(f->value, 2.0f);  // stored as an integer value
    EXPECT_EQ(f->intValue(), 2);
    EXPECT_TRUE(newObject<java_lang_Float>(0.0f)->equals(newObject<java_lang_Float>(-0.0f)));
    EXPECT_FALSE(f->equals(newObject<java_lang_Float>(3.0f)));
    auto* floatNaN = newObject<java_lang_Float>(2.0f);
    // The NaN is written straight into the field because the constructor keeps only an integer
    // value. A NaN differs from itself, so equals is false even for the same object.
    floatNaN->value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(floatNaN->equals(floatNaN));
    // The text is pool entry 321 and not the digits of the value.
    EXPECT_EQ(f->toString(), getStringConstant(321));
}

}  // namespace
