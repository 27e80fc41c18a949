// The typed-array reader and the little-endian stream readers.
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "platform/storage/File.h"
#include "tests/engine/EngineFixture.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace {

using G = cGameEngine;

// Takes the head by value, so the caller's bytes stay as they are while the copy grows by count
// bytes.
std::vector<uint8_t> repeated(std::vector<uint8_t> head, size_t count, uint8_t value) {
    head.insert(head.end(), count, value);
    return head;
}

class TypedArrayTest : public EngineFixture {};

// The stream is left right after the bytes read: consumed counts them, and
// a failed array leaves no exception behind.
TEST_F(TypedArrayTest, ReadsEveryKindWidthAndLength) {
    std::vector<uint8_t> deep;
    // Each round adds the header of a list with one element, outermost first. With the int array
    // inside, that makes 32 levels, the deepest nesting that is still read.
    for (int i = 0; i < 31; ++i) deep.insert(deep.end(), {0x03, 1});
    deep.insert(deep.end(), {0x02, 1, 9});
    std::string deepText = "int[9]";
    for (int i = 0; i < 31; ++i) deepText = "[" + deepText + "]";
    std::vector<uint8_t> tooDeep;
    // Here the reader gives up after 32 list headers of two bytes, which is why 64 of the 80 bytes
    // count as consumed.
    for (int i = 0; i < 40; ++i) tooDeep.insert(tooDeep.end(), {0x03, 1});

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string array;
        int32_t consumed;
    };
    // The low three bits of the first byte are the kind: 0 bytes, 1 shorts, 2 ints, 3 or 7 a list.
    // Bit 0x08 makes the length two bytes long. The upper half is the element width: 0 is one
    // byte, 1 two, 2 and 15 four, and bytes ignore it. So 0x19 starts shorts with a u16 length and
    // two-byte elements.
    const std::vector<Case> cases = {
        {"ints of one byte", {0x02, 3, 0xFF, 0x01, 0x80}, "int[-1,1,-128]", 5},
        {"ints of two bytes", {0x12, 3, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80}, "int[-1,1,-32768]", 8},
        {"ints of four bytes", {0x22, 2, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}, "int[305419896,-1]", 10},
        {"ints of width 15", {0xF2, 1, 0x01, 0x00, 0x00, 0x80}, "int[-2147483647]", 6},
        {"bytes", {0x00, 3, 0xFF, 0x01, 0x80}, "byte[-1,1,-128]", 5},
        {"bytes of any width", {0x70, 2, 0x05, 0x06}, "byte[5,6]", 4},
        {"shorts of one byte", {0x01, 3, 0xFF, 0x01, 0x80}, "short[-1,1,-128]", 5},
        {"shorts with a u16 length", {0x19, 3, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12}, "short[-1,-32768,4660]", 9},
        {"empty ints", {0x02, 0}, "int[]", 2},
        {"a list", {0x03, 2, 0x02, 1, 0x05, 0x00, 2, 0x07, 0x08}, "[int[5],byte[7,8]]", 9},
        {"kind 7 is a list", {0x07, 1, 0x00, 0}, "[byte[]]", 4},
        {"bytes after the array stay", {0x02, 1, 0x05, 0xAA, 0xBB}, "int[5]", 3},
        {"31 nested lists", deep, deepText, int32_t(deep.size())},
        {"a truncated child", {0x03, 3, 0x02, 1, 0x05, 0x02, 4, 0x01, 0x02}, "null", 9},
        {"a truncated array", {0x02, 5, 0x01, 0x02}, "null", 4},
        {"a truncated u16 length", {0x0A, 5}, "null", 2},
        {"a truncated two-byte element", {0x11, 2, 0x01, 0x02, 0x03}, "null", 5},
        {"a header alone", {0x02}, "null", 1},
        {"nothing", {}, "null", 0},
        {"lists 40 deep", tooDeep, "null", 64},
    };
    for (const Case& c : cases) {
        java_io_ByteArrayInputStream* in = streamOf(c.bytes);
        // The counter keeps adding up over calls, so it is set to 0 before each array.
        G::s_bytesRead = 0;
        EXPECT_EQ(describe(G::readArray(in)), c.array) << c.what;
        EXPECT_EQ(G::s_bytesRead, c.consumed) << c.what;
        // The counter and the stream's own position must agree, also after a failure. One
        // truncated child makes the whole list null, but the bytes read up to there stay consumed.
        EXPECT_EQ(in->pos, c.consumed) << c.what;
        EXPECT_EQ(getPendingException(), nullptr) << c.what;
    }

    // The length bytes 2C 01 give 300, more than a one-byte length can express.
    const std::vector<uint8_t> wide = repeated({0x08, 0x2C, 0x01}, 300, 7);
    Array* a = G::readArray(streamOf(wide));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_classId, ClassId::ByteArray);
    EXPECT_EQ(a->m_length, 300);
    EXPECT_EQ(static_cast<ByteArray*>(a)->data()[299], 7);
}

// What the builder writes, the reader gives back, in every stored width.
TEST_F(TypedArrayTest, ReadsWhatTheBuilderWrites) {
    std::string many = "shorts [";
    // The values run 0, 0, 1, -1, 2, -2 and so on up to 32767, because the division rounds toward
    // zero. All fit a short, and 65535 of them are the most a u16 length can count.
    for (int i = 0; i < 65535; ++i) many += " " + std::to_string(i % 2 == 0 ? i / 2 : -i / 2);
    many += "]";
    // The values lie on both sides of the width limits: -129 and 128 no longer fit one byte, and
    // -32769 and 32768 no longer fit two.
    const std::vector<std::string> sources = {
        "ints [-2147483648 -32769 -32768 -129 -128 127 128 32767 32768 2147483647]",
        "ints [-128 127]",
        "ints [-32768 32767]",
        "shorts [-32768 -129 -128 127 128 32767]",
        "shorts [-1 0 1]",
        "bytes [-128 0 127]",
        "list [list [] list [shorts [1] list [bytes [2]]] ints []]",
        many,
    };
    for (const std::string& source : sources) {
        const databuild::TypedArraySource parsed = databuild::parseTypedArray(source, "a.arr");
        // The expected text straight from the parsed source.
        auto text = [&](auto&& self, const databuild::TypedArraySource& s) -> std::string {
            using K = databuild::TypedArraySource::Kind;
            if (s.kind == K::List) {
                std::string out = "[";
                // A lambda has no name for itself inside its own body, so it receives itself as
                // self and can descend into nested lists.
                for (size_t i = 0; i < s.elements.size(); ++i) out += (i ? "," : "") + self(self, s.elements[i]);
                return out + "]";
            }
            std::string out = s.kind == K::Bytes ? "byte[" : s.kind == K::Shorts ? "short[" : "int[";
            for (size_t i = 0; i < s.values.size(); ++i) out += (i ? "," : "") + std::to_string(s.values[i]);
            return out + "]";
        };
        const std::string expected = text(text, parsed);
        // The text built from the source has to use the same format as describe. Only the first 60
        // characters of the source are shown on failure, because the long one has 65535 numbers.
        EXPECT_EQ(describe(G::readArray(streamOf(databuild::writeTypedArray(parsed)))), expected)
            << source.substr(0, 60);
    }
}

TEST_F(TypedArrayTest, LittleEndianReadersStopAtTheEnd) {
    // The first three reads take 2 + 4 + 2 = 8 of the nine bytes, which leaves a single byte for
    // the next int.
    java_io_ByteArrayInputStream* in = streamOf({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF});
    G::s_bytesRead = 0;
    EXPECT_EQ(G::readShortLE(in), 0x1234);
    EXPECT_EQ(G::readIntLE(in), 0x12345678);
    // The short comes back unsigned: FF FF is 65535, not -1.
    EXPECT_EQ(G::readShortLE(in), 0xFFFF);
    EXPECT_EQ(G::s_bytesRead, 8);
    // The failed read gives 0 and raises the exception, but it has used up the last byte, so the
    // count ends at 9. The readByte after it finds nothing, reports -1 without an exception and
    // does not count.
    EXPECT_EQ(G::readIntLE(in), 0);
    EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
    EXPECT_EQ(G::readByte(in), -1);
    EXPECT_EQ(getPendingException(), nullptr);
    EXPECT_EQ(G::s_bytesRead, 9);

    // readFully stops at the end of a byte-array stream (-1) and of a file
    // stream, whose read answers 0 there, with java_io_EOFException.
    writeHost(root / "temp" / "three.bin", "abc");
    // Both streams hold the same three bytes, so one set of checks covers the two ways of
    // reporting the end.
    std::vector<java_io_InputStream*> streams = {streamOf({'a', 'b', 'c'}),
                                                 javax_microedition_io_File::openForRead(str("\\temp\\three.bin"))};
    for (java_io_InputStream* stream : streams) {
        ASSERT_NE(stream, nullptr);
        ByteArray* dst = newByteArray(8);
        G::s_bytesRead = 0;
        // Five bytes are asked for at offset 1, but only three exist. They stay in the array and
        // are counted although the call ends with an exception.
        EXPECT_EQ(G::readFully(stream, dst, 1, 5), 3);
        EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
        EXPECT_EQ(G::s_bytesRead, 3);
        // Byte 0 lies before the offset and must still be 0. The explicit length of 4 is needed
        // because the expected text begins with a zero byte.
        EXPECT_EQ(bytes(dst).substr(0, 4), std::string("\0abc", 4));
    }
}

}  // namespace
