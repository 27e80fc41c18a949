/*
 * Checks the text table tool: parseTextSource reads "<text id> = <text>" lines into a TextTable
 * for a given table number, and writeTextPack packs that table into bytes. Table 1 takes the ids
 * 2048 to 4095, and the text of id 2048 is found under key 0. Faults in the source come from the
 * parser as DataBuildError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/TextPackWriter.h"

using namespace databuild;

namespace {

TEST(TextPackWriter, WritesTableCountEndOffsetsAndBytes) {
    const TextTable table = parseTextSource("# table 1\n2050 = bc\n\n2048 = a\n", "t.txt", 1);
    // The table number is one byte, the count and the end offsets are little-endian u32. The
    // highest id, 2050, makes three slots with ends 1, 1 and 3: slot 1 has no line, so its end
    // repeats the one before it.
    const std::vector<uint8_t> expected = {1,  3, 0, 0, 0,  1, 0, 0, 0,  1, 0, 0, 0,  3, 0, 0, 0,  'a', 'b', 'c'};
    EXPECT_EQ(writeTextPack(table), expected);
    EXPECT_EQ(writeTextPack(parseTextSource("# no texts\n", "t.txt", 2)), (std::vector<uint8_t>{2, 0, 0, 0, 0}));
}

TEST(TextPackWriter, EscapesAndFontCodes) {
    struct Case {
        std::string line;
        std::string text;
    };
    // Blanks around a text are dropped, so wanted ones are written \x20. Font codes such as \1 and
    // \^ keep their backslash, and only the first "=" splits the line. The literal "\x05" "five"
    // is in two pieces because "f" would be read as another hex digit.
    const std::vector<Case> cases = {
        {"2048 =   plain text  ", "plain text"},
        {"2048 = \\x20padded\\x20", " padded "},
        {"2048 = two\\nlines", "two\nlines"},
        {"2048 = a \\\\ b", "a \\ b"},
        {"2048 = \\1red \\^bold\\^ \\_under", "\\1red \\^bold\\^ \\_under"},
        {"2048 = \\x01\\x05five", "\x01\x05" "five"},
        {"2048 = caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"2048 = a = b", "a = b"},
        {"2048 =", ""},
    };
    for (const Case& c : cases) {
        const TextTable table = parseTextSource(c.line, "t.txt", 1);
        ASSERT_EQ(table.texts.size(), 1u) << c.line;
        EXPECT_EQ(table.texts.at(0), c.text) << c.line;
        // The printed form reads back as the same text.
        const TextTable again = parseTextSource("2048 = " + escapeText(c.text), "t.txt", 1);
        EXPECT_EQ(again.texts.at(0), c.text) << escapeText(c.text);
    }
}

TEST(TextPackWriter, RefusalsNameTheFileAndLine) {
    struct Case {
        std::string source;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"2048 = a\n4096 = b", "t.txt:2: text id 4096 is not in table 1 (2048 to 4095)"},
        {"2049 = a\n\n2049 = b", "t.txt:3: text id 2049 given twice"},
        {"\nYes", "t.txt:2: expected \"<text id> = <text>\""},
        {"0x800 = a", "t.txt:1: \"0x800\" is not a decimal text id"},
        {"2048 = smile \xF0\x9F\x98\x80", "t.txt:1: a character above U+FFFF"},
        {"2048 = bad \xC3(", "t.txt:1:"},
        {"2048 = \\q", "t.txt:1: unknown escape \\q"},
        {"2048 = \\x4", "t.txt:1: \\x needs two hexadecimal digits"},
        {"2048 = ends \\", "t.txt:1: a backslash ends the text"},
    };
    for (const Case& c : cases) {
        try {
            parseTextSource(c.source, "t.txt", 1);
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
