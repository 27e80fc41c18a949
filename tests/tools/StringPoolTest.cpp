/*
 * Checks the string pool on its way from JSON source to bytes. readPoolSource places the values of
 * the rows in a list by index, writeStringPool packs such a list as big-endian counts, lengths and
 * encoded text, and a device-side reader turns the bytes back into UTF-16. Faults must come as a
 * DataBuildError whose message points at the row, key or entry, so the tests search the message
 * for a fragment. The last test runs the whole chain on the pool file in the source tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ModifiedUtf8.h"
#include "tools/databuild/StringPoolWriter.h"

using namespace databuild;
using nlohmann::json;

namespace {

// Catches only DataBuildError, so another exception type escapes and fails the calling test.
std::string errorOf(const json& table) {
    try {
        readPoolSource(table);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "";
}

TEST(StringPool, SmallPoolHasExactBytes) {
    // The explicit length of 1 is needed for U+0000, since a plain literal would end at its first
    // NUL. The u16 length counts encoded bytes, not characters: 3 for "hé", and 2 for U+0000,
    // which is written as C0 80.
    const std::vector<uint8_t> bytes = writeStringPool({"", "\\", "h\xC3\xA9", std::string("\0", 1)});
    const std::vector<uint8_t> expected = {
        0, 0, 0, 4,                 // count
        0, 0,                       // ""
        0, 1, '\\',                 // "\"
        0, 3, 'h', 0xC3, 0xA9,      // "hé"
        0, 2, 0xC0, 0x80,           // U+0000
    };
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(writeStringPool({}), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(StringPool, SourceFillsGapsWithEmptyEntries) {
    const json table = json::parse(R"([
        {"index": 3, "value": "three", "role": "r"},
        {"index": 0, "value": "zero", "role": "r"},
        {"index": 1, "value": "", "role": "r"}
    ])");
    // The highest index sets the size, so index 3 gives four entries, and the order of the rows
    // does not matter. No row names index 2, so that entry is filled in.
    EXPECT_EQ(readPoolSource(table), (std::vector<std::string>{"zero", "", "", "three"}));
    EXPECT_TRUE(readPoolSource(json::array()).empty());
}

TEST(StringPool, SourceFaultsAreNamed) {
    // Rows are numbered from 0, which is why the second use of index 5 is reported at row 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"index": 0})", "array"},
        {R"([[0, "a"]])", "row 0: not an object"},
        {R"([{"index": 0, "value": "a"}])", "\"role\""},
        {R"([{"index": 0, "value": "a", "role": ""}])", "\"role\""},
        {R"([{"index": "0", "value": "a", "role": "r"}])", "\"index\""},
        {R"([{"index": 1.5, "value": "a", "role": "r"}])", "\"index\""},
        {R"([{"index": -1, "value": "a", "role": "r"}])", "outside"},
        {R"([{"index": 65536, "value": "a", "role": "r"}])", "outside"},
        {R"([{"index": 2, "value": 7, "role": "r"}])", "index 2: \"value\""},
        {R"([{"index": 2, "value": "a", "role": "r", "note": "x"}])", "unknown key \"note\""},
        {R"([{"index": 5, "value": "a", "role": "r"}, {"index": 5, "value": "b", "role": "r"}])",
         "row 1: index 5 appears twice"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string message = errorOf(json::parse(text));
        EXPECT_NE(message.find(expected), std::string::npos) << text << " gave \"" << message << "\"";
    }
}

TEST(StringPool, RefusesEntriesTheReaderCannotHold) {
    // 65535 bytes is the most a u16 length holds; 21845 three-byte units fill it.
    std::string longest;
    for (int i = 0; i < 21845; ++i) longest += "\xE2\x82\xAC";
    // The 4 bytes are the pool's count and the 2 bytes the entry's length field.
    EXPECT_EQ(writeStringPool({longest}).size(), 4u + 2u + 65535u);
    try {
        // One more byte makes 65536. The good entry in front shows that the message counts entries
        // from 0.
        writeStringPool({"ok", longest + "x"});
        FAIL();
    } catch (const DataBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("entry 1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("65536"), std::string::npos) << e.what();
    }
    // C3 opens a two-byte UTF-8 sequence, and the string ends before the second byte.
    EXPECT_THROW(writeStringPool({"bad \xC3"}), DataBuildError);
}

// The project's pool: it loads, holds the fixed texts, and every entry
// survives writing and reading back.
TEST(StringPool, ProjectPoolLoadsAndRoundTrips) {
    // The three parent steps go from this source file to tests/tools, to tests and to the root of
    // the tree, so moving this file changes the path.
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "strings" / "pool.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    const json table = json::parse(in);
    const std::vector<std::string> values = readPoolSource(table);
    // This must stop the test, because the fixed indexes below use operator[], which does not
    // check its range.
    ASSERT_GT(values.size(), 328u);
    EXPECT_EQ(values[14], "");
    EXPECT_EQ(values[170], "\\");
    EXPECT_EQ(values[267], "{");
    EXPECT_EQ(values[61], "=");
    EXPECT_EQ(values[268], ", ");
    EXPECT_EQ(values[269], "}");
    EXPECT_EQ(values[128], "GET");

    const std::vector<std::u16string> back = devicefmt::readStringPool(writeStringPool(values));
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i], utf8ToUtf16(values[i])) << "entry " << i;
    }
}

}  // namespace
