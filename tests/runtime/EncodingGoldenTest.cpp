// The modified-UTF-8 codec against the JDK's DataOutputStream.writeUTF (the
// bytes after the length) and DataInputStream.readUTF on well-formed input.
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

// Runs each golden line through the string codec in one direction: writeUTF lines turn units into
// bytes with getBytes, readUTF lines turn bytes into units with the decoding String constructor,
// and the result is compared with the line's third field. The two counters make the test fail if
// either kind of line is missing.
class EncodingGoldenTest : public RuntimeFixture {};

TEST_F(EncodingGoldenTest, AgreesWithTheJdkWriteUtfAndReadUtf) {
    std::vector<golden::Line> lines = golden::read("modified_utf8.txt");
    ASSERT_GT(lines.size(), 500u) << "golden file missing";
    String* charset = newStringFromCString("UTF-8");
    int writes = 0, reads = 0;
    for (const golden::Line& line : lines) {
        if (line[0] == "writeUTF") {
            ++writes;
            ByteArray* bytes = str(golden::units(line[1]))->getBytes(charset);
            ASSERT_NE(bytes, nullptr) << line.where();
            EXPECT_EQ(bytesOf(bytes), golden::bytes(line[2])) << line.where();
        } else if (line[0] == "readUTF") {
            ++reads;
            String* s = newObject<String>(byteArray(golden::bytes(line[1])), charset);
            EXPECT_EQ(units(s), golden::units(line[2])) << line.where();
        } else {
            // An unknown tag fails the test but does not end the loop, so one run lists them all.
            ADD_FAILURE() << "unknown case " << line[0] << " at " << line.where();
        }
    }
    EXPECT_GT(writes, 0);
    EXPECT_GT(reads, 0);
}

}  // namespace
