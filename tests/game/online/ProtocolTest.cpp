// The protocol's pieces as tables: packing a request text, splitting an
// answer into fields, reading numbers, and the names a request may carry.
#include <gtest/gtest.h>

#include <string>

#include "game/online/Netlore.h"
#include "tests/game/online/OnlineFixture.h"

namespace {

class ProtocolTest : public OnlineFixture {};

TEST_F(ProtocolTest, EncodeCharCoversTheAlphabetAndMapsTheRestToDash) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    for (int v = 0; v < 63; ++v) EXPECT_EQ(Netlore::encodeChar(v), char16_t(alphabet[size_t(v)])) << v;
    for (int v : {63, 64, -1, 1000}) EXPECT_EQ(Netlore::encodeChar(v), u'-') << v;
}

TEST_F(ProtocolTest, EncodeRequestPacksSixBitsACharacter) {
    struct Case {
        const char16_t* text;
        const char* packed;
    } cases[] = {
        {u"", ""},
        {u"a", "Hb"},          // groups 33 and 1
        {u"abc", "Hj2y"},      // groups 33, 9, 54, 24
        {u"abcd", "Hj2yKb"},   // four bytes: ceil(32 / 6) = 6 characters
        {u"\u00E9", "Pb"},     // bit 7 cleared: packs as 0x69 ("i")
        {u"i", "Pb"},
        {u"\u0161", "Hb"},     // only the low eight bits count: 0x61
        {u"|", "8b"},
        {u"\x7F\x7F\x7F", "-93F"},
    };
    for (const Case& c : cases) {
        String* packed = Netlore::encodeRequest(newStringFromWide(c.text));
        EXPECT_EQ(text(packed), c.packed) << text(newStringFromWide(c.text));
    }
}

TEST_F(ProtocolTest, GetFieldSplitsAtSeparatorsAfterIndexZero) {
    String* empty = getStringConstant(14);
    struct Case {
        const char* answer;
        int index;
        const char* field;  // null: missing; "=" the shared empty text
    } cases[] = {
        {"TVLB|11|1|OK|0|ALDA", 0, "TVLB"},
        {"TVLB|11|1|OK|0|ALDA", 5, "ALDA"},      // the last field runs to the end
        {"TVLB|11|1|OK|0|ALDA", 6, nullptr},     // missing
        {"a|b|c|d|e", 4, "e"},                   // five fields: field 4 to the end,
        {"a|b|c|d|e", 5, nullptr},               // field 5 missing
        {"a||c", 1, "="},                        // empty: pool entry 14 itself
        {"a|b|", 2, "="},                        // a separator at the end
        {"|x|y", 0, "|x"},                       // a separator at index 0 does not separate
        {"|x|y", 1, "y"},
        {"", 0, "="},
        {"", 1, nullptr},
        {"single", 0, "single"},
        {"single", 1, nullptr},
        {"a|b", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " #" + std::to_string(c.index));
        String* field = Netlore::getField(newStringFromCString(c.answer), c.index);
        if (c.field == nullptr) {
            EXPECT_EQ(field, nullptr);
        } else if (std::string(c.field) == "=") {
            EXPECT_EQ(field, empty);
        } else {
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(text(field), c.field);
        }
    }
    EXPECT_EQ(Netlore::getField(nullptr, 0), nullptr);
}

TEST_F(ProtocolTest, NumbersAreReadLeniently) {
    struct Case {
        const char* field;
        int32_t value;
    } cases[] = {
        {"42", 42},         {"-7", -7},         {"+5", 5},           {"  12", 12},
        {"3x", 3},          {"x3", 0},          {"", 0},             {"-", 0},
        {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483648", INT32_MIN},
        {"99999999999999999999", 2147483647}, {"-99999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(Netlore::readNumber(newStringFromCString(c.field)), c.value) << c.field;
    EXPECT_EQ(Netlore::readNumber(nullptr), 0);
}

TEST_F(ProtocolTest, NamesSentKeepOnlyTheNameEntryAlphabet) {
    struct Case {
        const char* name;
        const char* sent;
    } cases[] = {
        {"ALDA", "ALDA"},
        {"Alda", "ALDA"},
        {"A|id=x", "AIDX"},              // no key can be injected
        {"B_7", "B_7"},
        {"", ""},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOP"},  // cut to 16
    };
    for (const Case& c : cases) EXPECT_EQ(text(Netlore::sendableName(newStringFromCString(c.name))), c.sent);
}

}  // namespace
