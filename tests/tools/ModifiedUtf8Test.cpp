/*
 * Checks both directions of the text conversion: utf8ToUtf16 reads strict UTF-8 sources into
 * UTF-16 units, and encodeModifiedUtf8 writes such units in the modified form that Java's readUTF
 * expects. Encoded bytes are compared with literals and also read back through devicefmt::Reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ModifiedUtf8.h"

using namespace databuild;

namespace {

struct EncodeCase {
    const char* what;
    std::u16string units;
    std::string bytes;
};

TEST(ModifiedUtf8, EncodesEachUnitOnItsOwn) {
    // Strings with a zero unit are built with an explicit length, because a plain literal would
    // end at the zero. Lone surrogates are built from a number, as a literal cannot name them.
    const std::vector<EncodeCase> cases = {
        {"empty", u"", ""},
        {"ASCII", u"Az~\x7F", "Az~\x7F"},
        {"U+0000 takes two bytes", std::u16string(1, u'\0'), "\xC0\x80"},
        {"U+0080, lowest 2-byte", u"\u0080", "\xC2\x80"},
        {"U+00E9", u"\u00E9", "\xC3\xA9"},
        {"U+07FF, highest 2-byte", u"\u07FF", "\xDF\xBF"},
        {"U+0800, lowest 3-byte", u"\u0800", "\xE0\xA0\x80"},
        {"U+FFFF", u"\uFFFF", "\xEF\xBF\xBF"},
        {"lone high surrogate", std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDFFF)), "\xED\xBF\xBF"},
        {"U+1F600 as a pair, two 3-byte sequences", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {"mixed", std::u16string(u"a\0\u00E9\u20AC", 4), "a\xC0\x80\xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        const std::string encoded = encodeModifiedUtf8(c.units);
        EXPECT_EQ(encoded, c.bytes) << c.what;
        // The length is computed separately from the encoding, so the two must agree for each
        // case.
        EXPECT_EQ(modifiedUtf8Length(c.units), c.bytes.size()) << c.what;
        // readUTF gives the units back.
        std::vector<uint8_t> framed(2 + encoded.size());
        // readUTF expects the byte count first, in two bytes with the high byte in front.
        framed[0] = uint8_t(encoded.size() >> 8);
        framed[1] = uint8_t(encoded.size());
        std::copy(encoded.begin(), encoded.end(), framed.begin() + 2);
        devicefmt::Reader in(framed);
        EXPECT_EQ(in.readUTF(), c.units) << c.what;
    }
}

TEST(ModifiedUtf8, DecodesUtf8SourcesToUtf16) {
    EXPECT_EQ(utf8ToUtf16("plain"), u"plain");
    EXPECT_EQ(utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(utf8ToUtf16("\xC3\xA9\xE2\x82\xAC"), u"\u00E9\u20AC");
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(utf8ToUtf16("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
}

TEST(ModifiedUtf8, RefusesMalformedUtf8) {
    // C0 80 is what the encoder writes for U+0000, yet as a source it is overlong and refused. The
    // last literal is split because "\xC3A" would be read as one hex escape.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"stray continuation byte", "a\x80"},
        {"truncated 2-byte form", "\xC3"},
        {"truncated 3-byte form", "\xE2\x82"},
        {"overlong U+0000", "\xC0\x80"},
        {"overlong 3-byte", "\xE0\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid lead byte", "\xFF"},
        {"ASCII where a continuation belongs", "\xC3" "A"},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_THROW(utf8ToUtf16(bytes), DataBuildError) << what;
    }
    try {
        utf8ToUtf16("ok\xC3");
        FAIL();
    } catch (const DataBuildError& e) {
        // Offsets count from 0: "ok" fills bytes 0 and 1, so the cut-off sequence starts at byte
        // 2.
        EXPECT_NE(std::string(e.what()).find("byte 2"), std::string::npos) << e.what();
    }
}

}  // namespace
