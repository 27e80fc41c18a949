// String: storage, constructors, queries, derived texts, number texts and
// the native-side helpers, against the rules this system settles (where they
// differ from the JDK's: compareTo counting the terminator, ASCII-only case
// rules, "%f" number texts).
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/StaticClass.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Pins down the runtime's String from its storage to its edge cases, in places by looking straight
// at m_chars, m_count and the array heap. Most tests build texts with str, call one group of
// methods and compare units, so embedded zeros and unpaired lengths count. The compaction test is
// the exception: it restarts the runtime with a small array heap, leaves holes in it and forces
// text blocks to move. Tests of bad arguments gather the log first and assert afterwards, checking
// both the neutral answer and that no exception stays pending.
class StringTest : public RuntimeFixture {};

// ---- storage -------------------------------------------------------------------

TEST_F(StringTest, TextsUpTo14UnitsLiveInlineLongerOnesInAnOwnedArrayHeapBlock) {
    // 14 and 15 sit on either side of the inline limit: with its terminator a text of 14 takes 15
    // units, and one more unit moves it to the array heap.
    for (int32_t n : {0, 1, 14, 15, 16, 40}) {
        SCOPED_TRACE(n);
        std::u16string text(size_t(n), u'x');
        for (int32_t i = 0; i < n; ++i) text[size_t(i)] = char16_t(u'a' + i % 26);
        String* s = str(text);
        // m_count includes the terminator while length() does not, so the empty text has m_count
        // 1.
        EXPECT_EQ(s->m_count, n + 1);
        EXPECT_EQ(s->length(), n);
        EXPECT_EQ(s->m_chars[n], 0) << "the stored terminating 0";
        EXPECT_EQ(units(s), text);
        bool inlineText = s->m_chars == s->m_inlineChars;
        EXPECT_EQ(inlineText, n <= 14);
        if (!inlineText) {
            MemoryManager* heap = app->m_arrayHeap;
            ASSERT_TRUE(heap->Contains(s->m_chars));
            EXPECT_GE(heap->GetSize(s->m_chars), int32_t((n + 1) * sizeof(char16_t)));
            // The block's owner must be the address of this String's m_chars field, since
            // compaction rewrites the pointer found there. A wrong owner would leave m_chars
            // pointing at the old place after a move.
            bool ownerIsField = false;
            heap->ForEachBlock([&](const MemoryManager::Block& b) {
                if (b.data == s->m_chars) ownerIsField = b.owner == reinterpret_cast<void**>(&s->m_chars);
            });
            EXPECT_TRUE(ownerIsField);
        }
    }
}

// Holds the static reference that keeps the compaction test's texts alive while the collector
// runs.
struct MovedTexts {
    Object* s_holder;
};
MovedTexts g_moved;
TV_STATIC_RUN(ClassId::test(9), g_moved, &MovedTexts::s_holder);

// Makes 40 units, well over the inline limit, starting at 0x100 + 3 * i. Neighbouring texts differ
// in every unit, so a block patched to the wrong owner shows up as a wrong text. For i = 2 the
// units run from 0x106 to 0x12D.
std::u16string longText(int i) {
    std::u16string t(40, u'-');
    for (size_t k = 0; k < t.size(); ++k) t[k] = char16_t(0x100 + i * 3 + int(k));
    return t;
}

// Fills most of the array heap with texts held by a static root, then drops
// every other one: the free space becomes holes. Answers how many were made.
__attribute__((noinline)) int fillHolderWithLongTexts(int capacity) {
    MemoryManager* heap = currentRuntime()->m_arrayHeap;
    ObjectArray* holder = newObjectArray(capacity);
    // Rooted before the loop, as the allocations below may start a collection that would otherwise
    // find the array unreachable.
    g_moved.s_holder = holder;
    int n = 0;
    // Stops at about 85 % of the heap, or at the capacity of the holder if that comes first; the
    // caller checks that it was the heap.
    while (n < capacity && heap->heapUsed() < heap->heapSize() / 100 * 85) {
        // Every third entry is a StringBuffer, so both classes that own text blocks are moved.
        // Readers of the holder must use the same i % 3 test to pick the cast.
        if (n % 3 == 0)
            holder->data()[n] = newObject<StringBuffer>(str(longText(n)));
        else
            holder->data()[n] = str(longText(n));
        ++n;
    }
    // Odd entries go and even ones stay. The survivors still include both classes: 0 and 6 are
    // buffers, 2 and 4 are Strings.
    for (int i = 1; i < n; i += 2) holder->data()[i] = nullptr;
    return n;
}

// Out of line, so the new array's plain pointer stays in this frame; the caller gets the hidden
// form and turns it back with reveal.
__attribute__((noinline)) uintptr_t allocateLargeBlock(int32_t units) {
    return collector_test::hide(newCharArray(units));
}

// Compaction moves the blocks of Strings and StringBuffers and patches their
// m_chars through the registered owner.
TEST_F(StringTest, CompactionMovesTextBlocksAndTheirOwnersFollow) {
    // SetUp has already started a runtime with the default heaps, so it is closed before the one
    // with a 64 KiB array heap starts. TearDown closes the second.
    stopRuntime();
    startRuntime(1 << 20, 64 * 1024);
    const int n = fillHolderWithLongTexts(1000);
    // If all 1000 entries had fitted, the heap would not be nearly full and the large request
    // below might succeed without moving a block.
    ASSERT_LT(n, 1000);
    auto* holder = static_cast<ObjectArray*>(g_moved.s_holder);
    // Reads m_chars afresh through the holder at each call, which is what lets the same lambda
    // give the addresses before and after the move.
    auto charsOf = [holder](int i) -> const void* {
        Object* o = holder->data()[i];
        return i % 3 == 0 ? static_cast<const void*>(static_cast<StringBuffer*>(o)->m_chars)
                          : static_cast<const void*>(static_cast<String*>(o)->m_chars);
    };
    // The old addresses are kept in hidden form, so this list does not look like a set of
    // references to the blocks.
    std::vector<uintptr_t> before;
    for (int i = 0; i < n; i += 2) before.push_back(collector_test::hide(charsOf(i)));
    // Clears leftovers of the filling from the stack before the allocation; a stale pointer there
    // could keep a dropped text alive and its hole closed.
    collector_test::scrubStack();
    // 40 % of the heap: more than the free tail, less than all the holes.
    CharArray* big = collector_test::reveal<CharArray>(
        allocateLargeBlock(app->m_arrayHeap->heapSize() / 100 * 40 / 2));
    // The request succeeding means the scattered holes were joined into one free range.
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(app->m_arrayHeap->Contains(big->m_data));

    int moved = 0;
    // The list holds even entries alone, so entry i is at i / 2: text 6 is before[3].
    for (int i = 0; i < n; i += 2)
        if (collector_test::hide(charsOf(i)) != before[size_t(i / 2)]) ++moved;
    // Without a moved block the text checks below would pass and prove nothing about patched
    // owners.
    EXPECT_GT(moved, 0) << "nothing had to move";
    for (int i = 0; i < n; i += 2) {
        SCOPED_TRACE(i);
        Object* o = holder->data()[i];
        if (i % 3 == 0) {
            auto* sb = static_cast<StringBuffer*>(o);
            EXPECT_EQ(units(sb), longText(i));
            // The append also tests growth after the move: 40 units plus one plus the terminator
            // need 42, more than the 41 the buffer was made with, so the text goes to a new block.
            sb->append(u'!');
            EXPECT_EQ(units(sb), longText(i) + u"!");
        } else {
            EXPECT_EQ(units(static_cast<String*>(o)), longText(i));
        }
    }
    // Check walks the heap's own structure after the moves and regrowth, and gives its reason
    // through why.
    const char* why = nullptr;
    EXPECT_TRUE(app->m_arrayHeap->Check(&why)) << why;
    // The static outlives the runtime that TearDown closes, so it must not keep a pointer into its
    // heaps.
    g_moved.s_holder = nullptr;
}

// ---- constructors -----------------------------------------------------------------

TEST_F(StringTest, ConstructorsCopyTheirSources) {
    CharArray* chars = newCharArray(5);
    // The 0 in the middle catches a constructor that treats the array as a C text, and 0x20AC one
    // that narrows units to bytes.
    const char16_t source[] = {u'h', 0x20AC, 0, u'o', u'!'};
    for (int i = 0; i < 5; ++i) chars->data()[i] = source[i];
    // Bytes widen without a sign: 0xE9 must become 0x00E9, not 0xFFE9.
    ByteArray* bytes = byteArray({0x41, 0xE9, 0x00, 0xFF});
    StringBuffer* sb = newObject<StringBuffer>(16);
    sb->append(str(u"buffered"));

    EXPECT_EQ(units(newObject<String>(chars)), std::u16string(source, 5));
    // The numbers are offset and count, not begin and end: 1 and 3 take the units 1 to 3.
    EXPECT_EQ(units(newObject<String>(chars, 1, 3)), std::u16string(source + 1, 3));
    EXPECT_EQ(units(newObject<String>(bytes)), std::u16string(u"A\u00e9\0\u00ff", 4));
    EXPECT_EQ(units(newObject<String>(bytes, 1, 2)), std::u16string(u"\u00e9\0", 2));
    EXPECT_EQ(units(newObject<String>(sb)), u"buffered");
    // Long enough to live outside the object, so a copy that shared its source's block would show
    // in the pointer comparison.
    String* original = str(u"a text longer than fourteen");
    String* copy = newObject<String>(original);
    EXPECT_EQ(units(copy), units(original));
    EXPECT_NE(copy->m_chars, original->m_chars);

    // Later changes to the sources do not reach the Strings.
    String* fromChars = newObject<String>(chars);
    String* fromBuffer = sb->toString();
    chars->data()[0] = u'X';
    sb->setCharAt(0, u'X');
    EXPECT_EQ(fromChars->m_chars[0], u'h');
    EXPECT_EQ(fromBuffer->m_chars[0], u'b');

    // valueOf(char[]) stops at the first 0; the region form does not.
    EXPECT_EQ(units(String::valueOf(chars)), u"X\u20ac");
    // The region starts on the 0 itself and still gives three units. The X written above is at
    // index 0 and lies outside it.
    EXPECT_EQ(units(String::valueOf(chars, 2, 3)), std::u16string(u"\0o!", 3));
    // The byte region up to its first 0 byte, or whole.
    EXPECT_EQ(units(newStringFromByteRegion(bytes, 0, 4)), u"A\u00e9");
    // A region that starts after the 0 byte is not affected by it; the search for a 0 begins at
    // the region's own start.
    EXPECT_EQ(units(newStringFromByteRegion(bytes, 3, 1)), u"\u00ff");
    EXPECT_EQ(units(newStringFromWide(u"wide")), u"wide");
    EXPECT_EQ(units(newStringFromCString("\xe9t\xe9")), u"\u00e9t\u00e9");
}

// ---- queries ------------------------------------------------------------------------

TEST_F(StringTest, CompareToCountsTheTerminatingZero) {
    struct Case { std::u16string a, b; int32_t expected; };
    // The answer is the difference of the first units that differ, with the terminator taking
    // part. For "ab" and "abc" the 0 after "ab" meets c, so 0 - 99 = -99, where the JDK would give
    // the length difference -1. The last row shows that an answer of 0 does not prove equal
    // lengths.
    const Case cases[] = {
        {u"ab", u"abc", -99}, {u"abc", u"ab", 99},  {u"abc", u"abd", -1}, {u"abc", u"abc", 0},
        {u"", u"", 0},        {u"", u"a", -97},     {u"\u20ac", u"a", 0x20AC - 0x61},
        {std::u16string(u"a\0", 2), u"a", 0},  // the extra 0 meets the terminator
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(c.a)->compareTo(str(c.b)), c.expected) << show(c.a) << " vs " << show(c.b);
}

TEST_F(StringTest, HashAndEquality) {
    EXPECT_EQ(str(u"")->hashCode(), 0);
    EXPECT_EQ(str(u"a")->hashCode(), 97);
    // 97 * 31 + 98 = 3105, the usual base 31 hash.
    EXPECT_EQ(str(u"ab")->hashCode(), 3105);

    String* s = str(u"same text");
    EXPECT_TRUE(s->equals(s));
    EXPECT_TRUE(s->equals(str(u"same text")));
    EXPECT_FALSE(s->equals(str(u"same texT")));
    EXPECT_FALSE(s->equals(str(u"same tex")));
    EXPECT_FALSE(s->equals(nullptr));
    EXPECT_FALSE(s->equals(newObject<StringBuffer>(s)));  // same units, another class
}

TEST_F(StringTest, EqualsIgnoreCaseMapsAsciiLettersOnly) {
    struct Case { std::u16string a, b; bool expected; };
    // The units @ and [ border A to Z, and ` and { border a to z, so they catch a range that is
    // one too wide. @ and ` are 0x20 apart like a letter pair, yet must stay different.
    const Case cases[] = {
        {u"ab", u"ABC", false},      {u"Ab", u"aB", true},   {u"\u00e9", u"\u00c9", false},
        {u"@[`{", u"@[`{", true},    {u"@", u"`", false},    {u"", u"", true},
        {u"Z", u"z", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(c.a)->equalsIgnoreCase(str(c.b)), c.expected) << show(c.a) << " / " << show(c.b);
    EXPECT_FALSE(str(u"x")->equalsIgnoreCase(nullptr));
}

TEST_F(StringTest, RegionMatchesWithAsciiCaseRules) {
    String* t = str(u"Hello World");
    // Offset 1 skips the x, so "World" is compared with "World".
    EXPECT_TRUE(t->regionMatches(false, 6, str(u"xWorld"), 1, 5));
    EXPECT_FALSE(t->regionMatches(false, 6, str(u"world"), 0, 5));
    EXPECT_TRUE(t->regionMatches(true, 6, str(u"wORLD"), 0, 5));
    EXPECT_FALSE(t->regionMatches(true, 0, str(u"\u00e9"), 0, 1));
    EXPECT_FALSE(str(u"\u00e9")->regionMatches(true, 0, str(u"\u00c9"), 0, 1));
    // Offsets that do not fit answer false and are not cut: -1 here, and below 8 + 4 = 12 passes
    // the length 11.
    EXPECT_FALSE(t->regionMatches(false, -1, t, 0, 1));
    EXPECT_FALSE(t->regionMatches(false, 8, t, 0, 4));  // passes the end
    // An empty region at the very end still matches, because 11 + 0 does not pass the length.
    EXPECT_TRUE(t->regionMatches(false, 11, t, 0, 0));
}

TEST_F(StringTest, SearchesAndPrefixes) {
    String* abc = str(u"abc");
    struct Case { int32_t got, expected; const char* what; };
    // An empty text is found at the start position, with a negative start taken as 0, up to and
    // including the length 3; from 4 on the answer is -1. The value 'a' + 0x10000 would match if
    // it were narrowed to a unit first. lastIndexOf(0) shows that the stored terminator is not
    // searched.
    const Case cases[] = {
        {abc->indexOf(str(u""), 2), 2, "indexOf(\"\", 2)"},
        {abc->indexOf(str(u""), 3), 3, "indexOf(\"\", 3)"},
        {abc->indexOf(str(u""), 4), -1, "indexOf(\"\", 4)"},
        {abc->indexOf(str(u""), -7), 0, "indexOf(\"\", -7)"},
        {abc->indexOf(int32_t(u'c'), -5), 2, "indexOf('c', -5)"},
        {abc->indexOf(int32_t(u'a'), 3), -1, "indexOf('a', 3)"},
        {abc->indexOf(int32_t(u'a') + 0x10000, 0), -1, "indexOf of a value beyond a unit"},
        {abc->lastIndexOf(0), -1, "lastIndexOf(0)"},
        {abc->lastIndexOf(int32_t(u'a'), -1), -1, "lastIndexOf('a', -1)"},
        {abc->lastIndexOf(int32_t(u'c'), 99), 2, "lastIndexOf('c', 99)"},
        {abc->indexOf(str(u"bc"), 0), 1, "indexOf(\"bc\")"},
        {abc->indexOf(str(u"bc"), 2), -1, "indexOf(\"bc\", 2)"},
        {abc->indexOf(str(u"c"), 1), 2, "indexOf(\"c\", 1)"},
        {abc->indexOf(str(u"abcd"), 0), -1, "indexOf of a longer text"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_TRUE(abc->startsWith(str(u"ab")));
    EXPECT_TRUE(abc->startsWith(str(u"")));
    // A null prefix answers false in both overloads.
    EXPECT_FALSE(abc->startsWith(nullptr));
    EXPECT_FALSE(abc->startsWith(nullptr, 1));
    EXPECT_TRUE(abc->startsWith(str(u"c"), 2));
    // Position 3 is the end of the text, where no unit is left to meet the c.
    EXPECT_FALSE(abc->startsWith(str(u"c"), 3));
    EXPECT_TRUE(abc->endsWith(str(u"bc")));
    EXPECT_TRUE(abc->endsWith(str(u"")));
    EXPECT_FALSE(abc->endsWith(str(u"abcd")));
}

TEST_F(StringTest, GetCharsAndToCharArray) {
    String* s = str(u"0123456789abcdef");
    CharArray* dst = newCharArray(6);
    // Units 3 to 5 land at 2 to 4, leaving the fresh array's zeros around them.
    s->getChars(3, 6, dst, 2);
    // The literal is split so that its second \0 does not join the following digits into one octal
    // escape.
    EXPECT_EQ(std::u16string(dst->data(), 6), std::u16string(u"\0\0" u"345\0", 6));
    s->getChars(5, 5, dst, 0);  // an empty range copies nothing
    // A begin above the end copies nothing either; the untouched 0 at index 0 confirms both calls.
    s->getChars(7, 4, dst, 0);
    EXPECT_EQ(dst->data()[0], 0);

    // The array has the length of the text, without the terminator; an empty text gives an empty
    // array, not null.
    CharArray* all = s->toCharArray();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::u16string(all->data(), size_t(all->m_length)), units(s));
    EXPECT_EQ(str(u"")->toCharArray()->m_length, 0);
}

// ---- derived texts -------------------------------------------------------------------

TEST_F(StringTest, DerivedTextsAndWhichOnesAnswerTheSameObject) {
    String* abc = str(u"abc");
    // With nothing to replace, the same object comes back, so callers may not take the result for
    // a fresh copy.
    EXPECT_EQ(abc->replace(u'x', u'y'), abc);
    EXPECT_EQ(abc->replace(u'a', u'a'), abc);
    EXPECT_EQ(units(abc->replace(u'b', 0x20AC)), u"a\u20acc");
    // Unlike replace, toLowerCase makes a new String even when no letter changes; trim below does
    // the same.
    String* lower = abc->toLowerCase();
    EXPECT_NE(lower, abc);
    EXPECT_TRUE(lower->equals(abc));
    EXPECT_EQ(abc->concat(str(u"")), abc);
    // 3 + 13 = 16 units: two inline texts join into one that needs a block of its own.
    EXPECT_EQ(units(abc->concat(str(u"defghijklmnop"))), u"abcdefghijklmnop");
    EXPECT_EQ(abc->toString(), abc);

    EXPECT_EQ(units(str(u"MiXeD \u00c9\u00e9 Zz@[")->toLowerCase()), u"mixed \u00c9\u00e9 zz@[");
    EXPECT_EQ(units(str(u"MiXeD \u00c9\u00e9 Zz`{")->toUpperCase()), u"MIXED \u00c9\u00e9 ZZ`{");

    EXPECT_EQ(units(str(u"  \tx \n")->trim()), u"x");
    // A text of nothing but spaces trims to a new empty String.
    String* spaces = str(u"   ");
    String* trimmed = spaces->trim();
    EXPECT_EQ(trimmed->length(), 0);
    EXPECT_NE(trimmed, spaces);
    String* plain = str(u"plain");
    EXPECT_NE(plain->trim(), plain);
    // trim cuts units up to 0x20 at both ends, including 0 and 0x1F, and keeps the space between a
    // and b. The literal is split so that the a does not become part of the hex escape.
    EXPECT_EQ(units(str(std::u16string(u"\0\x1f" u"a b\x20", 6))->trim()), u"a b");

    String* s = str(u"substring source");
    EXPECT_EQ(units(s->substring(3, 9)), u"string");
    EXPECT_EQ(units(s->substring(10)), u"source");
    EXPECT_EQ(s->substring(4, 4)->length(), 0);

    // getBytes keeps the low byte of a unit, so U+0141 gives 0x41, the same byte as A, and cannot
    // be turned back.
    ByteArray* bytes = str(u"\u0141\u00e9A")->getBytes();
    EXPECT_EQ(bytesOf(bytes), (std::vector<uint8_t>{0x41, 0xE9, 0x41}));
}

// ---- texts of values ------------------------------------------------------------------

TEST_F(StringTest, NumberBooleanAndCharTexts) {
    struct Case { String* got; std::u16string expected; };
    // Floating values are written with six decimals and no exponent. 2.5e-7 therefore rounds to
    // zero, while 2.5000001e-6 lies just over the half and rounds up to 0.000003. The sign is kept
    // on zero and on a NaN. The casts choose the overload, since a bare literal could pick another
    // type.
    const Case cases[] = {
        {String::valueOf(int32_t(-42)), u"-42"},
        {String::valueOf(int32_t(INT32_MIN)), u"-2147483648"},
        {String::valueOf(int64_t(5000000000)), u"5000000000"},
        {String::valueOf(int64_t(-5000000000)), u"-5000000000"},
        {String::valueOf(INT64_MIN), u"-9223372036854775808"},
        {String::valueOf(1.5f), u"1.500000"},
        {String::valueOf(-0.25), u"-0.250000"},
        {String::valueOf(0.1f), u"0.100000"},  // the float widened: 0.100000001490116...
        {String::valueOf(2.5e-7), u"0.000000"},
        {String::valueOf(2.5000001e-6), u"0.000003"},
        {String::valueOf(1e20), u"100000000000000000000.000000"},
        {String::valueOf(-0.0), u"-0.000000"},
        {String::valueOf(std::numeric_limits<double>::infinity()), u"inf"},
        {String::valueOf(-std::numeric_limits<double>::quiet_NaN()), u"-nan"},
        {String::valueOf(true), u"true"},
        {String::valueOf(false), u"false"},
        {String::valueOf(char16_t(0x20AC)), u"\u20ac"},
        {String::valueOf(char16_t(0)), std::u16string(1, u'\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(units(c.got), c.expected) << show(c.expected);

    // The largest double: 309 digits, a point and six decimals.
    String* max = String::valueOf(DBL_MAX);
    // 309 + 1 + 6 = 316, and the minus sign of -DBL_MAX makes 317, so a number buffer must hold at
    // least that many units besides any terminator.
    EXPECT_EQ(max->length(), 316);
    EXPECT_EQ(units(max).substr(0, 6), u"179769");
    EXPECT_EQ(units(max).substr(309), u".000000");
    EXPECT_EQ(String::valueOf(-DBL_MAX)->length(), 317);
}

// ---- native side ------------------------------------------------------------------------

TEST_F(StringTest, CStringMatchingAcceptsTheNameOrABeginningOfIt) {
    struct Case { std::u16string text; const char* name; bool exact, ignoringCase; };
    // The text may be shorter than the name but not longer: "UTF" and even the empty text match
    // "UTF-8", "UTF-8x" does not. A stored 0 counts as a unit, so "a\0" is too long for "a".
    // Ignoring case again covers ASCII letters alone, so 0xC9 and 0xE9 stay different.
    const Case cases[] = {
        {u"UTF-8", "UTF-8", true, true},   {u"UTF", "UTF-8", true, true},
        {u"", "anything", true, true},     {u"", "", true, true},
        {u"UTF-8x", "UTF-8", false, false}, {u"utf-8", "UTF-8", false, true},
        {u"\u0155", "U", false, false},    // the unit, not its low byte, meets the byte
        {u"\u00e9", "\xe9", true, true},   {u"\u00c9", "\xe9", false, false},
        {std::u16string(u"a\0", 2), "a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String::equalsCString(str(c.text), c.name), c.exact) << show(c.text) << " / " << c.name;
        EXPECT_EQ(String::equalsIgnoreCaseCString(str(c.text), c.name), c.ignoringCase)
            << show(c.text) << " / " << c.name;
    }
}

TEST_F(StringTest, ToCStringIsANativeCopyThatOutlivesCollections) {
    String* s = str(u"file\u0141name.txt and more");
    std::string text = String::toCString(s);
    // U+0141 is narrowed to its low byte 0x41, hence the A in the expected text.
    EXPECT_STREQ(text.c_str(), "fileAname.txt and more");
    for (int i = 0; i < 2000; ++i) str(u"garbage that fills the heaps up");
    // 2000 texts of 31 units take about 128000 bytes, far less than the 2 MiB array heap, so the
    // collection is requested here rather than left to the allocations.
    collector_test::collectNow(om());
    EXPECT_STREQ(text.c_str(), "fileAname.txt and more");
    // A unit whose low byte is 0 ends the C text.
    EXPECT_STREQ(String::toCString(str(u"ab\u0100cd")).c_str(), "ab");
}

TEST_F(StringTest, NullArgumentsAreReportedAndAnsweredNeutrally) {
    String* s = str(u"text");
    LogCapture log;
    s->getChars(0, 2, nullptr, 0);
    // The cast picks the char[] constructor; the object is still made and holds an empty text.
    String* fromNull = newObject<String>(static_cast<CharArray*>(nullptr));
    int32_t compared = s->compareTo(nullptr);
    String* concatenated = s->concat(nullptr);
    std::string cText = String::toCString(nullptr);
    std::string out = log.text();
    EXPECT_EQ(fromNull->length(), 0);
    // A 0 from compareTo(nullptr) is the neutral answer after the report and does not mean that
    // the two are equal.
    EXPECT_EQ(compared, 0);
    EXPECT_EQ(concatenated, s);
    EXPECT_TRUE(cText.empty());
    EXPECT_NE(out.find("NullPointer"), std::string::npos);
    EXPECT_NE(out.find("stacktrace:"), std::string::npos);
    // The report leaves nothing pending, so the code that made the call runs on as if it had
    // succeeded.
    EXPECT_EQ(getPendingException(), nullptr);
}

TEST_F(StringTest, RangesOutsideTheTextAreReportedAndCut) {
    String* abc = str(u"abc");
    CharArray* dst = newCharArray(2);
    CharArray* chars = newCharArray(3);
    LogCapture log;
    // The end is cut from 10 to 3, which leaves "bc"; a begin above the end gives an empty text.
    String* cut = abc->substring(1, 10);
    String* backwards = abc->substring(2, 1);
    // The copy is cut to the room in the destination, so the first two units arrive and nothing is
    // written past it.
    abc->getChars(0, 3, dst, 0);  // only two fit
    // Offset 2 and count 5 would reach 7; the array ends at 3, so one unit remains.
    String* region = newObject<String>(chars, 2, 5);
    std::string out = log.text();
    EXPECT_EQ(units(cut), u"bc");
    EXPECT_EQ(backwards->length(), 0);
    EXPECT_EQ(std::u16string(dst->data(), 2), u"ab");
    EXPECT_EQ(region->length(), 1);
    EXPECT_NE(out.find("substring OOB"), std::string::npos);
    EXPECT_NE(out.find("getChars OOB"), std::string::npos);
    EXPECT_EQ(getPendingException(), nullptr);
}

// Range arguments at the limits of int: each end is cut to the text (or
// array) on its own, and nothing overflows between the two.
TEST_F(StringTest, RangeEndsAtTheLimitsOfIntAreCutOneByOne) {
    constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    // Sources are made anew for each row, so a delete or insert in one row cannot change the text
    // the next one sees.
    auto abc = [] { return str(u"abc"); };
    auto buffer = [] { return newObject<StringBuffer>(str(u"abc")); };
    auto chars = [] {
        CharArray* a = newCharArray(3);
        // Copies the three units without the literal's terminator, for which the array has no
        // room.
        std::memcpy(a->data(), u"abc", 3 * sizeof(char16_t));
        return a;
    };
    // The four units of a destination array after a getChars into it.
    auto copied = [](auto copy) {
        CharArray* dst = newCharArray(4);
        // The dashes show exactly which places a copy wrote, and that a rejected one wrote none.
        std::fill(dst->data(), dst->data() + 4, u'-');
        copy(dst);
        return std::u16string(dst->data(), 4);
    };
    // Turns numeric and boolean answers into text so that searches fit the same table; false
    // becomes "0".
    auto number = [](int32_t n) {
        std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    struct Case {
        const char* what;
        // Stored as a function, so the call happens in the loop under that row's own LogCapture
        // and not while the table is built.
        std::function<std::u16string()> run;
        std::u16string expected;
        bool reported;
    };
    // A char[] range of -1 with count 3 covers -1 to 2 and is cut to 0 to 2, giving "ab". INT_MIN
    // with count INT_MAX ends at -1, before the text, so nothing is left. For 1 with count INT_MAX
    // the sum does not fit in an int, yet the answer must be "bc". With getChars from INT_MIN to
    // place 0, unit 0 would belong at 2^31, so no unit is copied. Searches and matches answer
    // without a report, even with extreme positions.
    const Case cases[] = {
        {"substring(INT_MIN, INT_MAX)", [&] { return units(abc()->substring(lo, hi)); }, u"abc", true},
        {"substring(-5, 3)", [&] { return units(abc()->substring(-5, 3)); }, u"abc", true},
        {"substring(INT_MIN, 2)", [&] { return units(abc()->substring(lo, 2)); }, u"ab", true},
        {"substring(1, INT_MAX)", [&] { return units(abc()->substring(1, hi)); }, u"bc", true},
        {"substring(INT_MAX, INT_MIN)", [&] { return units(abc()->substring(hi, lo)); }, u"", true},
        {"substring(INT_MIN)", [&] { return units(abc()->substring(lo)); }, u"abc", true},
        {"substring(INT_MAX)", [&] { return units(abc()->substring(hi)); }, u"", true},
        {"substring(0, 3)", [&] { return units(abc()->substring(0, 3)); }, u"abc", false},
        {"String(char[], -1, 3)", [&] { return units(newObject<String>(chars(), -1, 3)); }, u"ab", true},
        {"String(char[], 1, INT_MAX)", [&] { return units(newObject<String>(chars(), 1, hi)); }, u"bc", true},
        {"String(char[], INT_MIN, INT_MAX) lies before the text",
         [&] { return units(newObject<String>(chars(), lo, hi)); }, u"", true},
        {"String(byte[], INT_MAX, INT_MAX)",
         [&] { return units(newObject<String>(byteArray({'a', 'b'}), hi, hi)); }, u"", true},
        {"getChars(0, INT_MAX)", [&] { return copied([&](CharArray* d) { abc()->getChars(0, hi, d, 0); }); },
         u"abc-", true},
        {"getChars(INT_MIN, INT_MAX) places unit 0 far outside",
         [&] { return copied([&](CharArray* d) { abc()->getChars(lo, hi, d, 0); }); }, u"----", true},
        {"StringBuffer.getChars(1, INT_MAX, at INT_MIN)",
         [&] { return copied([&](CharArray* d) { buffer()->getChars(1, hi, d, lo); }); }, u"----", true},
        {"StringBuffer.delete(INT_MIN, INT_MAX)", [&] { return units(buffer()->delete_(lo, hi)); }, u"", true},
        {"StringBuffer.delete(-5, 2)", [&] { return units(buffer()->delete_(-5, 2)); }, u"c", true},
        {"StringBuffer.insert(INT_MIN)", [&] { return units(buffer()->insert(lo, u'!')); }, u"!abc", true},
        {"StringBuffer.insert(INT_MAX)", [&] { return units(buffer()->insert(hi, u'!')); }, u"abc!", true},
        {"indexOf(c, INT_MIN)", [&] { return number(abc()->indexOf(int32_t(u'c'), lo)); }, u"2", false},
        {"indexOf(bc, INT_MAX)", [&] { return number(abc()->indexOf(str(u"bc"), hi)); }, u"-1", false},
        {"lastIndexOf(a, INT_MAX)", [&] { return number(abc()->lastIndexOf(int32_t(u'a'), hi)); }, u"0", false},
        {"startsWith(c, INT_MAX)", [&] { return number(abc()->startsWith(str(u"c"), hi)); }, u"0", false},
        {"regionMatches(INT_MAX, len INT_MAX)",
         [&] { return number(abc()->regionMatches(false, hi, abc(), 0, hi)); }, u"0", false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::u16string result = c.run();
        // Tested both ways: a cut range must be reported, and a valid call or a search must stay
        // silent.
        const bool reported = log.text().find(" OOB") != std::string::npos;
        EXPECT_EQ(show(result), show(c.expected)) << c.what;
        EXPECT_EQ(reported, c.reported) << c.what;
        EXPECT_EQ(getPendingException(), nullptr) << c.what;
    }
}

}  // namespace
