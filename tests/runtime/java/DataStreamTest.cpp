// The data streams against the JDK (tools/golden/GoldenDataStreams.java),
// their end-of-data and failure rules, and PrintStream.
#include <map>

#include "runtime/String.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/ByteArrayOutputStream.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"
#include "runtime/java/PrintStream.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/StringTestSupport.h"
#include "tests/runtime/java/LibraryTestSupport.h"

using namespace library_test;
using namespace text_test;

namespace {

using DIS = java_io_DataInputStream;
using DOS = java_io_DataOutputStream;

// Drives the data streams and PrintStream over in-memory streams and over streams that misbehave
// on purpose, then compares bytes, values and failures with golden files and hand-written tables.
// Golden lines pass through runWrite and runRead, which build fresh streams, choose the call by
// the op's name and turn its outcome into text. A Java exception is pending state in the runtime
// here, so a failing call returns normally. takePending must therefore be asked after each
// operation, and since it also clears the state, a failure does not leak into the next case.
class DataStreamTest : public LibraryFixture {};

// An empty vector becomes "." instead of an empty text; otherwise each byte gives two lower-case
// digits, so {1, 255} becomes "01ff".
std::string hexOf(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return ".";
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Four digits for each UTF-16 unit, so 'A' gives "0041" and a surrogate pair gives eight digits.
// An empty text becomes "." as in hexOf.
std::string unitsHex(const std::u16string& units) {
    if (units.empty()) return ".";
    std::string out;
    char four[5];
    for (char16_t u : units) {
        std::snprintf(four, sizeof four, "%04x", unsigned(u));
        out += four;
    }
    return out;
}

// For tests that need only the reader. A test that also inspects the source afterwards builds the
// two streams itself.
DIS* dataInput(const std::vector<uint8_t>& bytes) {
    return newObject<DIS>(newObject<java_io_ByteArrayInputStream>(byteArray(bytes)));
}

// Runs a write op of the golden file; the written bytes or the exception's
// name, a colon and the bytes written before it.
std::string runWrite(const std::string& op, const std::string& arg) {
    auto* bytes = newObject<java_io_ByteArrayOutputStream>();
    DOS* out = newObject<DOS>(bytes);
    // Only "1" counts as true. The numeric ops pass the whole parsed number on, so cutting it down
    // to a byte, short or char is left to the stream under test.
    if (op == "writeBoolean") out->writeBoolean(arg == "1");
    else if (op == "writeByte") out->writeByte(int32_t(std::stol(arg)));
    else if (op == "writeShort") out->writeShort(int32_t(std::stol(arg)));
    else if (op == "writeChar") out->writeChar(int32_t(std::stol(arg)));
    else if (op == "writeInt") out->writeInt(int32_t(std::stol(arg)));
    else if (op == "writeLong") out->writeLong(int64_t(std::stoll(arg)));
    else if (op == "writeChars") out->writeChars(str(golden::units(arg)));
    else if (op == "writeUTF") out->writeUTF(str(golden::units(arg)));
    else return "unknown op " + op;
    // The bytes are collected whether or not the op failed. A failure before the first byte
    // therefore reads as the exception's name followed by ":.", because hexOf writes "." for no
    // bytes.
    std::string written = hexOf(bytesOf(bytes->toByteArray()));
    std::string pending = takePending();
    return pending.empty() ? written : pending + ":" + written;
}

// Runs a read op of the golden file: the result and the bytes left.
std::pair<std::string, int32_t> runRead(const std::string& op, const std::string& arg,
                                        const std::string& input) {
    // The source keeps its own pointer because the bytes left are asked of it, not of the data
    // stream, once the read is over.
    auto* source = newObject<java_io_ByteArrayInputStream>(byteArray(golden::bytes(input)));
    DIS* in = newObject<DIS>(source);
    std::string result;
    if (op == "readBoolean") result = in->readBoolean() ? "1" : "0";
    else if (op == "readByte") result = std::to_string(in->readByte());
    else if (op == "readUnsignedByte") result = std::to_string(in->readUnsignedByte());
    else if (op == "readShort") result = std::to_string(in->readShort());
    else if (op == "readUnsignedShort") result = std::to_string(in->readUnsignedShort());
    else if (op == "readChar") result = std::to_string(int(in->readChar()));
    else if (op == "readInt") result = std::to_string(in->readInt());
    else if (op == "readLong") result = std::to_string(in->readLong());
    else if (op == "readUTF") result = unitsHex(units(in->readUTF()));
    else if (op == "readFully") {
        // For readFully the argument is the length of the array to fill, not a value.
        ByteArray* b = newByteArray(int32_t(std::stol(arg)));
        in->readFully(b);
        result = hexOf(bytesOf(b));
    } else if (op == "skipBytes") result = std::to_string(in->skipBytes(int32_t(std::stol(arg))));
    else result = "unknown op " + op;
    // The return value of a failed read means nothing, so the exception's name replaces it. The
    // count of bytes left is reported in both cases, which pins how much a failing read consumed.
    std::string pending = takePending();
    return {pending.empty() ? result : pending, source->available()};
}

TEST_F(DataStreamTest, AgreesWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("data_streams.txt");
    // Without a floor on the line count, an empty list would skip the loop and its comparisons.
    ASSERT_GT(lines.size(), 1000u) << "golden file missing";
    std::map<std::string, int> seen;
    for (const golden::Line& g : lines) {
        // Fields of a write line: op, argument, expected outcome. A read line has op, argument,
        // input bytes in hex, expected outcome and the number of bytes left.
        if (g[0] == "write") {
            ++seen[g[1]];
            EXPECT_EQ(runWrite(g[1], g[2]), g[3]) << g.where() << " " << g[1] << " " << g[2];
        } else if (g[0] == "read") {
            ++seen[g[1]];
            auto [result, left] = runRead(g[1], g[2], g[3]);
            EXPECT_EQ(result, g[4]) << g.where() << " " << g[1] << " " << g[3];
            EXPECT_EQ(left, std::stoi(g[5])) << g.where() << " bytes left after " << g[1];
        } else if (g[0] == "writeUTFLong") {
            ++seen[g[0]];
            // The text is one unit repeated: the first field is the unit in hex and the second the
            // count in decimal, so "41" and "3" make "AAA".
            std::u16string text(size_t(std::stoul(g[2])), char16_t(std::stoul(g[1], nullptr, 16)));
            auto* bytes = newObject<java_io_ByteArrayOutputStream>();
            newObject<DOS>(bytes)->writeUTF(str(text));
            std::vector<uint8_t> data = bytesOf(bytes->toByteArray());
            std::string pending = takePending();
            // Long texts are compared by total size and their first three bytes, which are the two
            // length bytes and the first byte of the body. "AAA" would give "5:000341". The slice
            // needs a text of at least one unit. On failure the size shows how much was written
            // before the exception.
            std::string result = pending.empty()
                                     ? std::to_string(data.size()) + ":" +
                                           hexOf(std::vector<uint8_t>(data.begin(), data.begin() + 3))
                                     : pending + ":" + std::to_string(data.size());
            EXPECT_EQ(result, g[3]) << g.where();
        } else {
            ADD_FAILURE() << g.where() << ": unknown line kind " << g[0];
        }
    }
    // Looking up an op that no line used creates a zero entry, so an op dropped from the golden
    // file fails here instead of going untested.
    for (const char* op : {"writeBoolean", "writeByte", "writeShort", "writeChar", "writeInt",
                           "writeLong", "writeChars", "writeUTF", "writeUTFLong", "readBoolean",
                           "readByte", "readUnsignedByte", "readShort", "readUnsignedShort",
                           "readChar", "readInt", "readLong", "readUTF", "readFully", "skipBytes"})
        EXPECT_GT(seen[op], 0) << op << " missing from the golden file";
}

// The modified-UTF-8 cases of the text classes' golden file, through a
// stream both ways.
TEST_F(DataStreamTest, UtfRoundTripsTheTextGoldenFile) {
    std::vector<golden::Line> lines = golden::read("modified_utf8.txt");
    ASSERT_GT(lines.size(), 100u) << "golden file missing";
    for (const golden::Line& g : lines) {
        if (g[0] == "writeUTF") {
            auto* bytes = newObject<java_io_ByteArrayOutputStream>();
            newObject<DOS>(bytes)->writeUTF(str(golden::units(g[1])));
            std::vector<uint8_t> data = bytesOf(bytes->toByteArray());
            // An ASSERT rather than an EXPECT, because the next line slices from the third byte
            // on.
            ASSERT_GE(data.size(), 2u);
            // The golden field holds only the encoded body, so the two length bytes that writeUTF
            // puts in front are cut off.
            EXPECT_EQ(hexOf(std::vector<uint8_t>(data.begin() + 2, data.end())), g[2]) << g.where();
            EXPECT_EQ(units(dataInput(data)->readUTF()), golden::units(g[1])) << g.where();
        } else if (g[0] == "readUTF") {
            std::vector<uint8_t> body = golden::bytes(g[1]);
            // readUTF expects the body's length first, high byte before low byte: a body of 300
            // bytes gets 0x01, 0x2C. Two bytes can announce at most 65535.
            std::vector<uint8_t> framed{uint8_t(body.size() >> 8), uint8_t(body.size())};
            framed.insert(framed.end(), body.begin(), body.end());
            EXPECT_EQ(units(dataInput(framed)->readUTF()), golden::units(g[2])) << g.where();
        }
        // Asked once for each line, so an unexpected exception is reported at the line that raised
        // it.
        EXPECT_EQ(takePending(), "") << g.where();
    }
}

// A wrapped stream that answers 0 at its end (as file streams do) ends
// every reader with EOFException instead of spinning.
TEST_F(DataStreamTest, ZeroLengthReadIsTheEndOfTheData) {
    struct Case {
        const char* op;
        std::vector<uint8_t> data;
        void (*read)(DIS* in);
    };
    // Each input ends before the read is satisfied; "readUTF cut", for example, announces 5 bytes
    // and holds 2. Only region reads meet the 0, since the stream's single-byte read() answers -1
    // at its end.
    const Case cases[] = {
        {"readFully 10 of 4", {1, 2, 3, 4}, [](DIS* in) { in->readFully(newByteArray(10)); }},
        {"readFully of none", {}, [](DIS* in) { in->readFully(newByteArray(1), 0, 1); }},
        {"readUTF cut", {0, 5, 'a', 'b'}, [](DIS* in) { in->readUTF(); }},
        {"readInt of 3", {1, 2, 3}, [](DIS* in) { in->readInt(); }},
        {"readLong of 7", {0, 0, 0, 0, 0, 0, 0}, [](DIS* in) { in->readLong(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        auto* source = newObject<ZeroAtEndStream>(c.data);
        c.read(newObject<DIS>(source));
        EXPECT_EQ(takePending(), "EOFException");
        // The exception alone does not prove the point: past kCallLimit the stream answers -1, so
        // a spinning reader could still end with EOFException. The call count tells the two apart.
        // One byte comes per region read, so 4 bytes and the end need about 5 calls.
        EXPECT_LT(source->calls, 20) << "the reader kept asking a stream at its end";
    }
    // A readFully that gets its bytes in several short reads completes.
    auto* slow = newObject<ZeroAtEndStream>(std::vector<uint8_t>{5, 6, 7});
    ByteArray* b = newByteArray(3);
    // Each region read delivers one byte, so readFully must move its offset by the count returned
    // and ask again until all three are in.
    newObject<DIS>(slow)->readFully(b);
    EXPECT_EQ(takePending(), "");
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{5, 6, 7}));
}

TEST_F(DataStreamTest, WrappedStreamFailuresStayPending) {
    // An IOException of the wrapped stream ends the read; it is not EOF.
    auto* failing = newObject<FailingInputStream>(std::vector<uint8_t>{1, 2, 3, 4}, size_t(2),
                                                  ClassId::java_io_IOException);
    DIS* in = newObject<DIS>(failing);
    in->readInt();
    EXPECT_EQ(takePending(), "IOException");
    // Bytes 1 and 2 arrive and the third call raises. A fourth call would mean readInt went on
    // reading with an exception pending.
    EXPECT_EQ(failing->calls, 3) << "stops at the failing byte";

    // Writes stop at the first byte after which an exception is pending.
    auto* sink = newObject<CountingOutputStream>(2);
    DOS* out = newObject<DOS>(sink);
    // The sink counts from 1 and fails on its second byte: 0x01 is kept, 0x02 raises, and 0x03 and
    // 0x04 must not be offered.
    out->writeInt(0x01020304);
    EXPECT_EQ(takePending(), "IOException");
    EXPECT_EQ(sink->byteCalls, 2);
    EXPECT_EQ(sink->bytes, (std::vector<uint8_t>{1}));

    // A text costs one call on the wrapped stream each way.
    auto* counted = newObject<CountingOutputStream>();
    newObject<DOS>(counted)->writeUTF(str(u"h\u00e9llo"));
    EXPECT_EQ(counted->regionCalls, 1);
    EXPECT_EQ(counted->byteCalls, 0);
    // The length counts encoded bytes, not characters: the five characters take 6 bytes because
    // U+00E9 becomes C3 A9.
    EXPECT_EQ(counted->bytes, (std::vector<uint8_t>{0, 6, 'h', 0xC3, 0xA9, 'l', 'l', 'o'}));

    // The passed-on operations reach the wrapped stream.
    DOS* passing = newObject<DOS>(counted);
    // The sink is the one writeUTF used, so a flush count of 1 also shows that neither writeUTF
    // nor close flushes it.
    passing->flush();
    passing->close();
    EXPECT_EQ(counted->flushCalls, 1);
    EXPECT_EQ(counted->closeCalls, 1);
}

TEST_F(DataStreamTest, InputOperationsPassOnToTheWrappedStream) {
    auto* source = newObject<java_io_ByteArrayInputStream>(byteArray({1, 2, 3, 4, 5, 6}));
    DIS* in = newObject<DIS>(source);
    EXPECT_TRUE(in->markSupported());
    EXPECT_EQ(in->available(), 6);
    EXPECT_EQ(in->read(), 1);
    // The mark is set at position 1. Two bytes are read past it although the limit given is 0, and
    // reset must still return there.
    in->mark(0);
    ByteArray* b = newByteArray(2);
    EXPECT_EQ(in->read(b), 2);
    EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{2, 3}));
    in->reset();
    EXPECT_EQ(in->skip(1), 1);
    // After reset to position 1, skip(1) passes the 2, so this read puts the 3 at index 1 and
    // leaves the source at position 3.
    EXPECT_EQ(in->read(b, 1, 1), 1);
    EXPECT_EQ(uint8_t(b->data()[1]), 3) << "reset went back to the mark";
    EXPECT_EQ(source->pos, 3);
}

TEST_F(DataStreamTest, PrintStreamBytes) {
    struct Case {
        const char* what;
        void (*print)(java_io_PrintStream* p);
        std::vector<uint8_t> bytes;
    };
    // The casts on nullptr choose the overload. Characters keep their low 8 bits, so U+20AC
    // becomes 0xAC, and println ends with the single byte 10.
    const Case cases[] = {
        {"print(String): low 8 bits", [](java_io_PrintStream* p) { p->print(str(u"A\u00e9\u20ac")); },
         {'A', 0xE9, 0xAC}},
        {"print(null String)", [](java_io_PrintStream* p) { p->print(static_cast<String*>(nullptr)); },
         {'n', 'u', 'l', 'l'}},
        {"print(null Object)", [](java_io_PrintStream* p) { p->print(static_cast<Object*>(nullptr)); },
         {'n', 'u', 'l', 'l'}},
        {"print(Object): its toString",
         [](java_io_PrintStream* p) {
             // This stream's toString gives its contents as text, so one 'x' is the whole expected
             // output.
             auto* b = newObject<java_io_ByteArrayOutputStream>();
             b->write('x');
             p->print(static_cast<Object*>(b));
         },
         {'x'}},
        {"print(char)", [](java_io_PrintStream* p) { p->print(char16_t(0x141)); }, {0x41}},
        {"print(char[])",
         [](java_io_PrintStream* p) {
             CharArray* chars = newCharArray(3);
             chars->data()[0] = u'a';
             chars->data()[1] = 0x1FF;
             // A zero character is data, not a terminator, and must come out as a byte.
             chars->data()[2] = 0;
             p->print(chars);
         },
         {'a', 0xFF, 0}},
        {"print(boolean)",
         [](java_io_PrintStream* p) {
             p->print(true);
             p->print(false);
         },
         {'t', 'r', 'u', 'e', 'f', 'a', 'l', 's', 'e'}},
        {"print(int)", [](java_io_PrintStream* p) { p->print(int32_t(-15)); }, {'-', '1', '5'}},
        {"print(long)", [](java_io_PrintStream* p) { p->print(int64_t(5000000000LL)); },
         {'5', '0', '0', '0', '0', '0', '0', '0', '0', '0'}},
        {"println()", [](java_io_PrintStream* p) { p->println(); }, {10}},
        {"println forms",
         [](java_io_PrintStream* p) {
             p->println(str(u"a"));
             p->println(static_cast<Object*>(nullptr));
             p->println(char16_t(u'c'));
             p->println(true);
             p->println(int32_t(7));
         },
         {'a', 10, 'n', 'u', 'l', 'l', 10, 'c', 10, 't', 'r', 'u', 'e', 10, '7', 10}},
        {"write forms", [](java_io_PrintStream* p) {
             // write(int) keeps the low 8 bits, and the region form starts at offset 1, leaving
             // out the first element.
             p->write(0x1FF);
             p->write(byteArray({1, 2, 3}), 1, 2);
             p->write(byteArray({9}));
         },
         {0xFF, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        auto* bytes = newObject<java_io_ByteArrayOutputStream>();
        auto* p = newObject<java_io_PrintStream>(bytes);
        c.print(p);
        // Nothing flushes before this, so bytes held back by the PrintStream would show up as
        // missing.
        EXPECT_EQ(bytesOf(bytes->toByteArray()), c.bytes) << c.what;
        EXPECT_EQ(takePending(), "") << c.what;
        EXPECT_FALSE(p->checkError());
    }
}

TEST_F(DataStreamTest, PrintStreamDropsIOExceptionsOnly) {
    auto* failing = newObject<CountingOutputStream>(1, ClassId::java_io_IOException);
    auto* p = newObject<java_io_PrintStream>(failing);
    p->print(char16_t(u'a'));
    EXPECT_EQ(takePending(), "") << "an IOException is caught and dropped";
    // The sink fails only on its first byte, so this println meets a working sink and checks that
    // the PrintStream stays usable.
    p->println(int32_t(1));
    EXPECT_EQ(takePending(), "");
    // A dropped failure is not remembered: checkError still answers false.
    EXPECT_FALSE(p->checkError());

    auto* eof = newObject<CountingOutputStream>(1, ClassId::java_io_EOFException);
    newObject<java_io_PrintStream>(eof)->print(char16_t(u'a'));
    EXPECT_EQ(takePending(), "") << "subclasses of IOException too";

    // This case also proves that print(char) reaches the failing single-byte write; otherwise the
    // two empty results above could come from a failure that never happened.
    auto* other = newObject<CountingOutputStream>(1, ClassId::java_lang_RuntimeException);
    newObject<java_io_PrintStream>(other)->print(char16_t(u'a'));
    EXPECT_EQ(takePending(), "RuntimeException");
}

}  // namespace
