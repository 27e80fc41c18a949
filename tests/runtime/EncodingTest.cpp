// Charsets: how names are recognised, the byte rules of the UTF-8 and SJIS
// decoders and of the modified-UTF-8 encoder, and the shared scratch buffer.
#include <string>
#include <vector>

#include "runtime/Encodings.h"
#include "runtime/Exceptions.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Feeds short byte sequences and texts through the String constructors and getBytes and compares
// the units or bytes that come out. The charset travels as a String holding its name; with a null
// or absent one, decoding takes the eight-bit form. Bad input is logged and shows only in the
// result, an empty string or a null array.
class EncodingTest : public RuntimeFixture {};

using Bytes = std::vector<uint8_t>;

// The charset is handed on unchecked, so a test can pass null or an unknown name and see what the
// constructor makes of it.
String* decode(const Bytes& bytes, String* charset) {
    return newObject<String>(byteArray(bytes), charset);
}

TEST_F(EncodingTest, CharsetNamesSelectTheDecoder) {
    // Each decoder reads these bytes its own way.
    const Bytes probe = {0x82, 0xA0, 0xC3, 0xA9};
    // 0x82 and 0xA0 are continuation bytes without a lead, so each gives U+FFFD; 0xC3 0xA9 is (3
    // << 6) | 0x29 = 0xE9.
    const std::u16string asUtf8 = u"\ufffd\ufffd\u00e9";
    const std::u16string as8Bit = u"\u0082\u00a0\u00c3\u00a9";
    // 0x82 is a lead byte and takes 0xA0 with it into one unit; 0xC3 and 0xA9 are single-byte
    // codes.
    const std::u16string asSjis = u"\u82a0\u00c3\u00a9";
    struct Case { const char16_t* name; std::u16string expected; };
    // A leading part such as "U", "ISO" or "S" is enough, but extra characters are not ignored:
    // "ISO-8859-15" matches nothing.
    const Case cases[] = {
        {u"UTF-8", asUtf8}, {u"utf-8", asUtf8}, {u"UTF8", asUtf8}, {u"uTf8", asUtf8},
        {u"UTF", asUtf8},   {u"", asUtf8},      {u"U", asUtf8},
        {u"ISO-8859-1", as8Bit}, {u"ISO", as8Bit}, {u"I", as8Bit},
        {u"iso-8859-1", u""},  // case matters here: not recognised
        {u"SJIS", asSjis}, {u"S", asSjis}, {u"sjis", u""},
        {u"UTF-16", u""}, {u"ISO-8859-15", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(units(decode(probe, newStringFromWide(c.name))), c.expected)
            << "charset " << show(c.name);
    EXPECT_EQ(units(decode(probe, nullptr)), as8Bit);
    EXPECT_EQ(units(newObject<String>(byteArray(probe))), as8Bit);
    // Offset 1 and length 2 select just the lead byte and its trail byte.
    EXPECT_EQ(units(newObject<String>(byteArray({0x41, 0x82, 0xA0, 0x42}), 1, 2,
                                      newStringFromCString("SJIS"))),
              u"\u82a0");
}

TEST_F(EncodingTest, Utf8DecodingRules) {
    String* utf8 = newStringFromCString("UTF-8");
    struct Case { Bytes bytes; std::u16string expected; };
    // A sequence cut by the end gives one U+FFFD for all its bytes, so 41 E2 82 is two units, not
    // three. The overlong E0 81 81 is (1 << 6) | 1 = 0x41.
    const Case cases[] = {
        {{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"A\u00e9\u20ac"},
        {{0xC0, 0x80}, std::u16string(1, u'\0')},
        {{0x00}, std::u16string(1, u'\0')},
        {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, u"\xd83d\xde00"},  // surrogates, each on its own
        {{0xE0, 0x81, 0x81}, u"\u0041"},                          // overlong, not tested
        {{0xC3, 0x29}, u"\u00e9"},                                // continuation bits not tested
        // Choices of this system: a byte that cannot begin a character
        // gives U+FFFD; so does a sequence cut by the end.
        {{0x80, 0x41}, u"\ufffdA"},
        {{0xBF, 0xF0, 0xFF}, u"\ufffd\ufffd\ufffd"},
        {{0x41, 0xE2, 0x82}, u"A\ufffd"},
        {{0x41, 0xC3}, u"A\ufffd"},
        {{}, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(units(decode(c.bytes, utf8)), c.expected) << show(c.expected);

    // A region is read alone: the sequence running past it is cut.
    ByteArray* bytes = byteArray({0x41, 0xE2, 0x82, 0xAC, 0x42});
    EXPECT_EQ(units(newObject<String>(bytes, 0, 3, utf8)), u"A\ufffd");
    EXPECT_EQ(units(newObject<String>(bytes, 1, 3, utf8)), u"\u20ac");
}

TEST_F(EncodingTest, SjisUnitsHoldTheCodesThemselves) {
    String* sjis = newStringFromCString("SJIS");
    struct Case { Bytes bytes; std::u16string expected; };
    // 0x80, 0x9F, 0xE0 and 0xFF each begin a pair that becomes (lead << 8) | trail, while 0xA0 and
    // 0xDF stand alone. Nothing is mapped to Unicode, so code that compares decoded text has to
    // use these codes.
    const Case cases[] = {
        {{0x82, 0xA0, 0x41, 0xB1}, u"\u82a0A\u00b1"},
        {{0x80, 0x41, 0x9F, 0xFC, 0xE0, 0x40, 0xFF, 0xFF}, u"\u8041\u9ffc\ue040\uffff"},
        {{0xA0, 0xDF, 0x7F}, u"\u00a0\u00df\u007f"},
        {{0x41, 0x82}, u"A\u0082"},  // a lead byte at the end stands alone
    };
    for (const Case& c : cases) EXPECT_EQ(units(decode(c.bytes, sjis)), c.expected) << show(c.expected);
}

TEST_F(EncodingTest, ModifiedUtf8EncodingAndTheEightBitForms) {
    struct Case { std::u16string text; Bytes expected; };
    // The texts sit on the size limits: one byte up to 0x7F, two up to 0x7FF, three above. U+0000
    // takes two bytes, so encoded text holds no zero byte, and a surrogate pair takes six.
    const Case cases[] = {
        {u"\u0041\u07ff\u0800", {0x41, 0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
        {std::u16string(1, u'\0'), {0xC0, 0x80}},
        {u"\u007f\u0080\uffff", {0x7F, 0xC2, 0x80, 0xEF, 0xBF, 0xBF}},
        {u"\xd83d\xde00", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {u"", {}},
    };
    for (const char* name : {"UTF-8", "utf8", "UTF", ""}) {
        for (const Case& c : cases) {
            ByteArray* bytes = str(c.text)->getBytes(newStringFromCString(name));
            ASSERT_NE(bytes, nullptr) << name;
            EXPECT_EQ(bytesOf(bytes), c.expected) << name << " " << show(c.text);
        }
    }
    String* e = str(u"\u00e9");
    // A name that decodes need not encode: these give null, and the eight-bit form is reached
    // through getBytes without an argument.
    EXPECT_EQ(e->getBytes(newStringFromCString("ISO-8859-1")), nullptr);
    EXPECT_EQ(e->getBytes(newStringFromCString("SJIS")), nullptr);
    EXPECT_EQ(e->getBytes(newStringFromCString("UTF-16")), nullptr);
    EXPECT_EQ(bytesOf(e->getBytes()), Bytes{0xE9});
    // The length is passed because the text begins with U+0000, which would end a terminated
    // string.
    EXPECT_EQ(modifiedUtf8Size(u"\u0000\u0001\u0800", 3), 2 + 1 + 3);
}

TEST_F(EncodingTest, TheScratchBufferGrowsStaysGrownAndIsARoot) {
    String* utf8 = newStringFromCString("UTF-8");
    Bytes longText;
    for (int i = 0; i < 300; ++i) longText.push_back(uint8_t('a' + i % 26));
    String* first = decode(longText, utf8);
    EXPECT_EQ(first->length(), 300);
    StringBuffer* scratch = app->m_scratchBuffer;
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(String::sharedBuffer(), scratch);
    EXPECT_GT(scratch->m_capacity, 256);
    int32_t grown = scratch->m_capacity;

    // A short text after the long one must not pick up the old tail of the buffer.
    EXPECT_EQ(units(decode({0x68, 0x69}, utf8)), u"hi");
    EXPECT_EQ(scratch->m_capacity, grown);

    // Held by the Application alone, it survives a collection.
    collector_test::scrubStack();
    collector_test::collectNow(om());
    EXPECT_EQ(app->m_scratchBuffer->m_classId, ClassId::StringBuffer);
    EXPECT_EQ(units(decode({0xC3, 0xA9}, newStringFromCString("utf8"))), u"\u00e9");
}

TEST_F(EncodingTest, BadInputIsReportedAndGivesAnEmptyString) {
    LogCapture log;
    // The cast gives the null a type, so that the overload taking a ByteArray is chosen.
    String* fromNull = newObject<String>(static_cast<ByteArray*>(nullptr), newStringFromCString("UTF-8"));
    String* unknown = decode({0x41}, newStringFromCString("EBCDIC"));
    ByteArray* noName = str(u"x")->getBytes(static_cast<String*>(nullptr));
    std::string out = log.text();
    EXPECT_EQ(fromNull->length(), 0);
    EXPECT_EQ(unknown->length(), 0);
    EXPECT_EQ(noName, nullptr);
    EXPECT_NE(out.find("NullPointer"), std::string::npos);
    EXPECT_NE(out.find("unsupported charset \"EBCDIC\""), std::string::npos);
    EXPECT_EQ(getPendingException(), nullptr);
}

}  // namespace
