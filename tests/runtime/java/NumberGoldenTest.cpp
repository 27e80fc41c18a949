// Integer, Long and Math where they agree with the JDK, against the golden
// file written by tools/golden/GoldenText.java.
#include <cmath>
#include <cstring>
#include <map>

#include "runtime/java/Integer.h"
#include "runtime/java/Math.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Replays recorded calls through the runtime's Integer, Long and Math functions and compares each
// result with the one stored beside the arguments. The first field of a line picks the function,
// the next fields are its arguments and the last is the expected result. Small converters turn the
// text fields into argument types. The test also counts the lines per operation, so a kind of case
// that vanished from the data fails just as a wrong result does.
class NumberGoldenTest : public RuntimeFixture {};

// Each char becomes one UTF-16 unit, which is right only while the golden fields are plain ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
int32_t i32(const std::string& s) { return int32_t(std::stol(s)); }
int64_t i64(const std::string& s) { return int64_t(std::stoll(s)); }
// Doubles travel as the hex digits of their 64 bits, so no decimal rounding comes between the two
// sides: "3ff0000000000000" becomes 1.0.
double fromBits(const std::string& hex) {
    uint64_t bits = std::stoull(hex, nullptr, 16);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TEST_F(NumberGoldenTest, AgreesWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("numbers.txt");
    // With no lines the loop below would check nothing, so a short file ends the test here.
    ASSERT_GT(lines.size(), 1000u) << "golden file missing";
    using M = java_lang_Math;
    std::map<std::string, int> seen;
    for (const golden::Line& g : lines) {
        const std::string& op = g[0];
        ++seen[op];
        if (op == "intToString") {
            EXPECT_EQ(units(java_lang_Integer::toString(i32(g[1]))), wide(g[2])) << g.where();
        } else if (op == "intToHexString") {
            EXPECT_EQ(units(java_lang_Integer::toHexString(i32(g[1]))), wide(g[2])) << g.where();
        } else if (op == "intToBinaryString") {
            EXPECT_EQ(units(java_lang_Integer::toBinaryString(i32(g[1]))), wide(g[2])) << g.where();
        } else if (op == "parseInt") {
            EXPECT_EQ(java_lang_Integer::parseInt(str(wide(g[1]))), i32(g[2])) << g.where();
        } else if (op == "absInt") {
            EXPECT_EQ(M::abs(i32(g[1])), i32(g[2])) << g.where();
        } else if (op == "longToString") {
            EXPECT_EQ(units(java_lang_Long::toString(i64(g[1]))), wide(g[2])) << g.where();
        } else if (op == "parseLong") {
            EXPECT_EQ(java_lang_Long::parseLong(str(wide(g[1]))), i64(g[2])) << g.where();
        } else if (op == "absLong") {
            EXPECT_EQ(M::abs(i64(g[1])), i64(g[2])) << g.where();
        } else if (op == "minInt") {
            EXPECT_EQ(M::min(i32(g[1]), i32(g[2])), i32(g[3])) << g.where();
        } else if (op == "maxInt") {
            EXPECT_EQ(M::max(i32(g[1]), i32(g[2])), i32(g[3])) << g.where();
        } else if (op == "minLong") {
            EXPECT_EQ(M::min(i64(g[1]), i64(g[2])), i64(g[3])) << g.where();
        } else if (op == "maxLong") {
            EXPECT_EQ(M::max(i64(g[1]), i64(g[2])), i64(g[3])) << g.where();
        } else if (op == "sqrt") {
            double got = M::sqrt(fromBits(g[1]));
            double expected = fromBits(g[2]);
            // One NaN is as good as another, whatever its bits. Other results are compared as
            // bytes, because == would take -0.0 for 0.0.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(got)) << g.where();
            else
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << g.where() << " got " << got;
        } else {
            ADD_FAILURE() << "unknown case " << op << " at " << g.where();
        }
    }
    // Looking up an operation that had no line inserts a count of 0, which fails here.
    for (const char* op : {"intToString", "intToHexString", "intToBinaryString", "parseInt", "absInt",
                           "longToString", "parseLong", "absLong", "minInt", "maxInt", "minLong",
                           "maxLong", "sqrt"})
        EXPECT_GT(seen[op], 0) << op;
}

}  // namespace
