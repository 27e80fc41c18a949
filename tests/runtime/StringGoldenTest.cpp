// String operations where this system agrees with the JDK, against the
// golden file written by tools/golden/GoldenText.java.
#include <map>

#include "tests/golden/GoldenFile.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Replays recorded string operations and compares the runtime's String with the answers in the
// golden file. A line names an operation, then gives the subject text, the arguments and last the
// expected result. One loop picks the branch by name, and the count per name is checked at the
// end, so an operation that vanished from the file fails the test.
class StringGoldenTest : public RuntimeFixture {};

// A field that does not start with a number makes std::stol throw, which fails the test instead of
// comparing a made-up value.
int32_t number(const std::string& field) { return int32_t(std::stol(field)); }
bool flag(const std::string& field) { return field == "1"; }
String* text(const std::string& field) { return str(golden::units(field)); }

TEST_F(StringGoldenTest, AgreesWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("string_ops.txt");
    // Stops here on a missing or short file; with no lines the loop would check nothing.
    ASSERT_GT(lines.size(), 1000u) << "golden file missing";
    std::map<std::string, int> seen;
    for (const golden::Line& g : lines) {
        const std::string& op = g[0];
        ++seen[op];
        String* t = text(g[1]);
        if (op == "hashCode") {
            EXPECT_EQ(t->hashCode(), number(g[2])) << g.where();
        } else if (op == "equals") {
            EXPECT_EQ(t->equals(text(g[2])), flag(g[3])) << g.where();
        } else if (op == "indexOfChar") {
            EXPECT_EQ(t->indexOf(number(g[2]), number(g[3])), number(g[4])) << g.where();
        } else if (op == "lastIndexOfChar") {
            EXPECT_EQ(t->lastIndexOf(number(g[2]), number(g[3])), number(g[4])) << g.where();
        } else if (op == "indexOfString") {
            EXPECT_EQ(t->indexOf(text(g[2]), number(g[3])), number(g[4])) << g.where();
        } else if (op == "substring") {
            EXPECT_EQ(units(t->substring(number(g[2]), number(g[3]))), golden::units(g[4])) << g.where();
        } else if (op == "replace") {
            // The two units are stored as decimal numbers, so they are narrowed to char16_t after
            // parsing.
            String* r = t->replace(char16_t(number(g[2])), char16_t(number(g[3])));
            EXPECT_EQ(units(r), golden::units(g[4])) << g.where();
        } else if (op == "startsWith") {
            EXPECT_EQ(t->startsWith(text(g[2]), number(g[3])), flag(g[4])) << g.where();
        } else if (op == "endsWith") {
            EXPECT_EQ(t->endsWith(text(g[2])), flag(g[3])) << g.where();
        } else if (op == "regionMatches") {
            // Field order: ignore-case flag, offset in the subject, other text, offset in it,
            // length, expected flag.
            bool got = t->regionMatches(flag(g[2]), number(g[3]), text(g[4]), number(g[5]), number(g[6]));
            EXPECT_EQ(got, flag(g[7])) << g.where();
        } else if (op == "getChars") {
            CharArray* dst = newCharArray(number(g[4]));
            // The filler shows which units getChars left alone; the golden text contains the whole
            // destination, not just the copied part.
            for (int32_t i = 0; i < dst->m_length; ++i) dst->data()[i] = u'#';
            t->getChars(number(g[2]), number(g[3]), dst, number(g[5]));
            EXPECT_EQ(std::u16string(dst->data(), size_t(dst->m_length)), golden::units(g[6])) << g.where();
        } else {
            // A new operation in the file needs a branch here, or its lines fail.
            ADD_FAILURE() << "unknown case " << op << " at " << g.where();
        }
    }
    // Keep this list in step with the branches above; seen[op] answers 0 for a name that did not
    // occur.
    for (const char* op : {"hashCode", "equals", "indexOfChar", "lastIndexOfChar", "indexOfString",
                           "substring", "replace", "startsWith", "endsWith", "regionMatches", "getChars"})
        EXPECT_GT(seen[op], 0) << op;
}

}  // namespace
