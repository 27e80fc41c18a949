/*
 * Checks the typed array tool: parseTypedArray reads a text form, a kind followed by values in
 * brackets, and writeTypedArray turns the result into compact little-endian bytes. A list holds
 * whole arrays, each written with its own header. One test pins the bytes, the other the messages
 * of the DataBuildError that the parser throws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/TypedArrayWriter.h"

using namespace databuild;

namespace {

std::vector<uint8_t> written(const std::string& source) { return writeTypedArray(parseTypedArray(source, "a.arr")); }

std::vector<uint8_t> repeated(std::vector<uint8_t> head, size_t count, uint8_t value) {
    head.insert(head.end(), count, value);
    return head;
}

// Builds sources around the length limits of 255 and 65535 elements.
std::string manyValues(size_t count) {
    std::string s = "bytes [";
    for (size_t i = 0; i < count; ++i) s += " 7";
    return s + "]";
}

// The header's width and length fields follow the values: the smallest
// stored width that holds every value of the array, a u16 length only
// above 255 elements.
TEST(TypedArrayWriter, StoresTheSmallestWidthAndLength) {
    struct Case {
        std::string source;
        std::vector<uint8_t> bytes;
    };
    // In the first byte the low bits give the kind (0 bytes, 1 shorts, 2 ints, 3 list), 0x10 and
    // 0x20 mark two-byte and four-byte elements, and 0x08 a u16 length. In "shorts [128 -32768]"
    // neither value fits a signed byte, so both take two. 0xFFFF is read as the bit pattern of -1
    // and shrinks to one byte.
    const std::vector<Case> cases = {
        {"bytes [1 -1 127 -128]", {0x00, 4, 0x01, 0xFF, 0x7F, 0x80}},
        {"shorts [1 -128 127]", {0x01, 3, 0x01, 0x80, 0x7F}},
        {"shorts [128 -32768]", {0x11, 2, 0x80, 0x00, 0x00, 0x80}},
        {"shorts [0xFFFF]", {0x01, 1, 0xFF}},
        {"ints [1 2]", {0x02, 2, 0x01, 0x02}},
        {"ints [-129]", {0x12, 1, 0x7F, 0xFF}},
        {"ints [32768]", {0x22, 1, 0x00, 0x80, 0x00, 0x00}},
        {"ints [0xFF00FF00]", {0x22, 1, 0x00, 0xFF, 0x00, 0xFF}},
        {"ints [-2147483648 2147483647]", {0x22, 2, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"ints []", {0x02, 0}},
        {"list [ints [5] bytes [] list []]", {0x03, 3, 0x02, 1, 5, 0x00, 0, 0x03, 0}},
        {"# a comment\nlist[\n  shorts[300]# after\n]\n", {0x03, 1, 0x11, 1, 0x2C, 0x01}},
        {manyValues(255), repeated({0x00, 0xFF}, 255, 7)},
        {manyValues(256), repeated({0x08, 0x00, 0x01}, 256, 7)},
        {manyValues(65535), repeated({0x08, 0xFF, 0xFF}, 65535, 7)},
    };
    for (const Case& c : cases) {
        // The source is cut to 60 characters so that a failing case of 65535 elements does not
        // flood the log.
        EXPECT_EQ(written(c.source), c.bytes) << c.source.substr(0, 60);
    }
}

// Every refusal names the file and the line of the fault.
TEST(TypedArrayWriter, RefusalsNameTheFileAndLine) {
    std::string deep;
    for (int i = 0; i < 32; ++i) deep += "list [\n";
    struct Case {
        std::string source;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"bytes [1\n 2\n 128]", "a.arr:3: value 128 does not fit a byte (-128 to 127)"},
        {"shorts [40000]", "a.arr:1: value 40000 does not fit a short"},
        {"ints [0x100000000]", "a.arr:1: value 0x100000000 does not fit an int"},
        {"ints [2147483648]", "a.arr:1: value 2147483648 does not fit an int"},
        {"ints [1 two]", "a.arr:1: \"two\" is not a number"},
        {"\nfloats [1]", "a.arr:2: unknown kind \"floats\""},
        {"ints 1 2", "a.arr:1: \"[\" must follow the kind"},
        {"list [\nints [1]", "a.arr:1: array without its closing \"]\""},
        {"ints [1] ints [2]", "a.arr:1: text after the array"},
        {"# nothing\n", "a.arr:1: no typed array"},
        {manyValues(65536), "a.arr:1: more than 65535 elements"},
        {deep, "a.arr:32: arrays nested more than 32 levels deep"},
    };
    for (const Case& c : cases) {
        try {
            parseTypedArray(c.source, "a.arr");
            ADD_FAILURE() << "accepted: " << c.source.substr(0, 60);
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
