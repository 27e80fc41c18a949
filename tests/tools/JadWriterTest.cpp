/*
 * Checks writeJad by comparing its bytes with a literal text and then parsing them back with
 * devicefmt::parseJad, so writer and reader are held to one format. The refusal cases go through
 * writeError, which turns a DataBuildError into its message. The last test covers readJadSource,
 * the step that turns JSON rows into the JadProperty list that writeJad takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/JadWriter.h"

using namespace databuild;
using nlohmann::json;

namespace {

// A list that is accepted comes back as text without the expected fragment, so the caller's search
// fails the case.
std::string writeError(const std::vector<JadProperty>& properties) {
    try {
        writeJad(properties);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "";
}

TEST(JadWriter, OneCrLfLinePerPropertyInOrder) {
    // The Latin value goes in as UTF-8, the two bytes C3 A9, and must come out as the single byte
    // E9.
    const std::vector<uint8_t> bytes = writeJad({
        {"MIDlet-Version", "1.0.0"},
        {"Server", "http://127.0.0.1:8765/"},
        {"Empty", ""},
        {"Latin", "caf\xC3\xA9"},
    });
    const std::string expected =
        "MIDlet-Version: 1.0.0\r\n"
        "Server: http://127.0.0.1:8765/\r\n"
        "Empty: \r\n"
        "Latin: caf\xE9\r\n";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    EXPECT_TRUE(writeJad({}).empty());

    const auto props = devicefmt::parseJad(bytes);
    EXPECT_EQ(props.size(), 4u);
    EXPECT_EQ(props.at("Server"), "http://127.0.0.1:8765/") << "the value keeps its own \":\"";
    EXPECT_EQ(props.at("Empty"), "");
    EXPECT_EQ(props.at("Latin"), "caf\xE9") << "one byte per character";
}

TEST(JadWriter, RefusesWhatTheReaderWouldChange) {
    const std::vector<std::pair<std::vector<JadProperty>, std::string>> cases = {
        {{{"", "v"}}, "empty name"},
        {{{"A:B", "v"}}, "\":\""},
        {{{"A B", "v"}}, "blank"},
        {{{"A\tB", "v"}}, "blank"},
        {{{"A", "line\nbreak"}}, "control"},
        {{{"A", "cr\r"}}, "control"},
        {{{"A", " lead"}}, "blank"},
        {{{"A", "trail "}}, "blank"},
        {{{"A", "\xE2\x82\xAC"}}, "U+00FF"},
        {{{"\xE2\x82\xAC", "v"}}, "U+00FF"},
        {{{"A", "bad\xC3"}}, "malformed UTF-8"},
        {{{"A", "1"}, {"B", "2"}, {"A", "3"}}, "\"A\": given twice"},
    };
    for (const auto& [properties, expected] : cases) {
        const std::string message = writeError(properties);
        EXPECT_NE(message.find(expected), std::string::npos)
            << properties.back().name << " gave \"" << message << "\"";
    }
}

TEST(JadWriter, SourceRowsAreChecked) {
    const auto properties = readJadSource(json::parse(R"([
        {"name": "A", "value": "1", "use": "where it is read"},
        {"name": "B", "value": "2"}
    ])"));
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[1].name, "B");
    EXPECT_EQ(properties[1].value, "2");

    // Refused in turn: an object instead of an array, a row that is no object, a row without a
    // value, a number as value, and an unknown key. The "use" key above is accepted.
    for (const char* bad : {R"({"A": "1"})", R"(["A: 1"])", R"([{"name": "A"}])", R"([{"name": "A", "value": 1}])",
                            R"([{"name": "A", "value": "1", "comment": "x"}])"}) {
        EXPECT_THROW(readJadSource(json::parse(bad)), DataBuildError) << bad;
    }
}

}  // namespace
