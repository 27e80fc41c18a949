// StringBuffer: the growth rule, the texts that values insert, removal and
// the reports at the edges.
#include <cstdint>
#include <string>

#include "runtime/Exceptions.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Checks StringBuffer's contents and its fields m_capacity, m_length and m_chars, so a change in
// the growth rule fails here even when the text stays right. The tests run inside the runtime that
// RuntimeFixture starts, because the buffers are made with newObject. Expected texts are compared
// as UTF-16 units, which lets them hold a 0 in the middle. Calls with bad ranges run under a
// LogCapture, and the assertions follow once its text has been taken.
class StringBufferTest : public RuntimeFixture {};

TEST_F(StringBufferTest, GrowthDoublesOrTakesWhatTheInsertionNeeds) {
    StringBuffer* sb = newObject<StringBuffer>(16);
    for (int i = 1; i <= 17; ++i) {
        sb->append(char16_t(u'a' + i % 26));
        // The 16th append needs 17 units: 16 grows to 32.
        EXPECT_EQ(sb->m_capacity, i < 16 ? 16 : 32) << "after append " << i;
        // The unit after the text must be 0 after each append, including the one that moves the
        // text to a larger block.
        EXPECT_EQ(sb->m_chars[sb->m_length], 0);
    }

    StringBuffer* empty = newObject<StringBuffer>(0);
    EXPECT_EQ(empty->m_chars, nullptr);
    EXPECT_EQ(empty->m_capacity, 0);
    empty->append(str(u"abc"));
    EXPECT_EQ(empty->m_capacity, 4);  // length + count + 1; twice 0 is 0
    EXPECT_EQ(units(empty), u"abc");

    // A buffer made from a text has room for it and its terminator: 2 + 1 = 3. The next append
    // needs 4, and twice 3 is more, so the capacity becomes 6.
    StringBuffer* fromText = newObject<StringBuffer>(str(u"ab"));
    EXPECT_EQ(fromText->m_capacity, 3);
    fromText->append(u'c');
    EXPECT_EQ(fromText->m_capacity, 6);

    StringBuffer* negative = newObject<StringBuffer>(-5);
    EXPECT_EQ(negative->m_capacity, 0);

    StringBuffer* jump = newObject<StringBuffer>(4);
    jump->append(str(u"a text of twenty units"));
    EXPECT_EQ(jump->m_capacity, 23);  // straight to length + count + 1

    StringBuffer* ensured = newObject<StringBuffer>(10);
    ensured->ensureCapacity(5);
    EXPECT_EQ(ensured->m_capacity, 10);
    ensured->ensureCapacity(11);
    EXPECT_EQ(ensured->m_capacity, 20);
    ensured->ensureCapacity(50);
    EXPECT_EQ(ensured->m_capacity, 50);
}

TEST_F(StringBufferTest, AppendedTextsOfValues) {
    StringBuffer* sb = newObject<StringBuffer>(16);
    // The cast picks the String overload; a null appends the four units of "null".
    sb->append(static_cast<String*>(nullptr));
    sb->append(u'|')->append(true)->append(u'|')->append(false);
    sb->append(u'|')->append(int32_t(-7))->append(u'|')->append(2.0);
    sb->append(u'|')->append(int64_t(1) << 40)->append(u'|')->append(1.5f);
    sb->append(u'|')->append(static_cast<Object*>(nullptr));
    // As a plain int, 0x20AC would be appended as decimal digits; the char16_t type makes it one
    // unit.
    sb->append(u'|')->append(char16_t(0x20AC));
    EXPECT_EQ(units(sb), u"null|true|false|-7|2.000000|1099511627776|1.500000|null|\u20ac");

    // An object appends its toString; a String appends itself.
    StringBuffer* other = newObject<StringBuffer>(str(u"inner"));
    StringBuffer* withObject = newObject<StringBuffer>(16);
    withObject->append(static_cast<Object*>(other))->append(static_cast<Object*>(str(u"+s")));
    EXPECT_EQ(units(withObject), u"inner+s");

    StringBuffer* cText = newObject<StringBuffer>(str(u"[]"));
    // Bytes of a C text become units of the same value, so 0xE9 arrives as U+00E9 and is not
    // decoded as UTF-8.
    cText->insertCString(1, "\xe9t\xe9");
    EXPECT_EQ(units(cText), u"[\u00e9t\u00e9]");
}

TEST_F(StringBufferTest, InsertDeleteReverse) {
    StringBuffer* sb = newObject<StringBuffer>(str(u"abc"));
    sb->insert(0, str(u"xy"));
    EXPECT_EQ(units(sb), u"xyabc");
    // The second position counts in the text already changed: "xyabc42" first, then the dash at 2.
    sb->insert(5, int32_t(42))->insert(2, u'-');
    EXPECT_EQ(units(sb), u"xy-abc42");

    StringBuffer* d = newObject<StringBuffer>(str(u"abcdef"));
    // The end is cut from 100 to the length 6, and the terminator moves down to index 1.
    d->delete_(1, 100);
    EXPECT_EQ(units(d), u"a");
    EXPECT_EQ(d->m_chars[1], 0);
    d->delete_(3, 2);  // start above the cut end: nothing
    EXPECT_EQ(units(d), u"a");
    d->deleteCharAt(0);
    EXPECT_EQ(d->length(), 0);

    StringBuffer* middle = newObject<StringBuffer>(str(u"0123456789"));
    // Deleting 2 to 5 leaves "0156789", whose unit 5 is the 8.
    middle->delete_(2, 5)->deleteCharAt(5);
    EXPECT_EQ(units(middle), u"015679");

    StringBuffer* r = newObject<StringBuffer>(str(u"a\u20ac\u0141z"));
    r->reverse();
    EXPECT_EQ(units(r), u"z\u0141\u20aca");
}

TEST_F(StringBufferTest, SetLengthKeepsWhatTheBufferHeld) {
    StringBuffer* sb = newObject<StringBuffer>(str(u"abc"));
    sb->setLength(1);
    EXPECT_EQ(units(sb->toString()), u"a");
    sb->setLength(3);
    // The 0 written by the first call stays; the c was never cleared.
    EXPECT_EQ(units(sb->toString()), std::u16string(u"a\0c", 3));

    // Length 5 passes capacity 4, and doubling gives 8. For 20, twice 8 is too little, so the
    // capacity becomes exactly 20. The units gained read as 0.
    StringBuffer* grow = newObject<StringBuffer>(4);
    grow->setLength(5);
    EXPECT_EQ(grow->m_capacity, 8);
    EXPECT_EQ(grow->length(), 5);
    grow->setLength(20);
    EXPECT_EQ(grow->m_capacity, 20);
    EXPECT_EQ(units(grow->toString()), std::u16string(20, u'\0'));
}

TEST_F(StringBufferTest, ToStringCopiesTheUnits) {
    StringBuffer* sb = newObject<StringBuffer>(16);
    sb->append(str(u"a text that does not fit inline"));
    String* s = sb->toString();
    sb->setCharAt(0, u'A');
    EXPECT_EQ(units(s), u"a text that does not fit inline");
    EXPECT_NE(static_cast<const void*>(s->m_chars), static_cast<const void*>(sb->m_chars));
}

TEST_F(StringBufferTest, OutOfRangeAccessIsReportedAndChangesNothing) {
    StringBuffer* sb = newObject<StringBuffer>(str(u"abc"));
    LogCapture log;
    // An index equal to the length is already out of range for setCharAt, while insert takes a
    // position past the end as an append.
    sb->setCharAt(3, u'x');
    sb->setCharAt(-1, u'x');
    char16_t read = sb->charAt(5);
    sb->getChars(0, 2, nullptr, 0);
    sb->insert(9, u'!');  // cut to the end
    std::string out = log.text();
    EXPECT_EQ(units(sb), u"abc!");
    EXPECT_EQ(read, 0);
    EXPECT_NE(out.find("setCharAt OOB"), std::string::npos);
    EXPECT_NE(out.find("charAt OOB"), std::string::npos);
    EXPECT_NE(out.find("NullPointer"), std::string::npos);
    EXPECT_NE(out.find("stacktrace:"), std::string::npos);
    // The errors are logged and not left pending, so later calls start without an exception.
    EXPECT_EQ(getPendingException(), nullptr);

    sb->setCharAt(1, u'B');
    EXPECT_EQ(sb->charAt(1), u'B');
    CharArray* dst = newCharArray(3);
    sb->getChars(1, 4, dst, 0);
    EXPECT_EQ(std::u16string(dst->data(), 3), u"Bc!");
}

}  // namespace
