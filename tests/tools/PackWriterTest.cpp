/*
 * Checks the pack format from both ends: writePack turns a list of parts into one byte file per
 * part, readPackSource builds such a list from a text source, and DeviceRootBuilder stores the
 * part files as named resources. The writer's tests compare exact bytes or hand packed payloads to
 * liblzma, so they do not depend on a pack reader. The source tests share a temporary SourceFolder
 * and search the refusal for fragments, mainly its file and line.
 */
#include <gtest/gtest.h>

#include <lzma.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/TextPackWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;

namespace {

// Reads four bytes, low byte first; the caller makes sure that pos + 3 lies inside the buffer.
uint32_t u32At(const std::vector<uint8_t>& b, size_t pos) {
    return uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 | uint32_t(b[pos + 3]) << 24;
}

PackEntry stored(std::vector<uint8_t> payload, int type = 0) {
    PackEntry e;
    // A default PackEntry is an empty one, which the tests below rely on, so the flag has to be
    // cleared for an entry with a payload, even one of zero bytes.
    e.empty = false;
    e.type = type;
    e.payload = std::move(payload);
    return e;
}

PackEntry packed(std::vector<uint8_t> payload, int type = 0) {
    PackEntry e = stored(std::move(payload), type);
    e.packed = true;
    return e;
}

// liblzma's own decoding of a packed payload (the alone format).
std::vector<uint8_t> unpack(const std::vector<uint8_t>& packed, size_t size) {
    // One byte more than expected: a stream that decodes to too much then gives a longer result
    // and fails the comparison, instead of being cut to the right length.
    std::vector<uint8_t> out(size + 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    // UINT64_MAX lifts the decoder's memory limit.
    EXPECT_EQ(lzma_alone_decoder(&stream, UINT64_MAX), LZMA_OK);
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    // LZMA_OK is accepted too, because with a known size the decoder may have delivered the data
    // without reporting the end of the stream. The caller's comparison of the bytes decides.
    EXPECT_TRUE(ret == LZMA_STREAM_END || ret == LZMA_OK) << ret;
    // avail_out is what remains unused, so this keeps just the decoded bytes.
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    return out;
}

TEST(PackWriter, WritesHeaderOffsetTablesAndTypeBytes) {
    const std::vector<PackPart> parts = {
        {stored({'a', 'b'}), PackEntry{}},
        {stored({'c'}, 126)},
    };
    const auto files = writePack(parts);
    ASSERT_EQ(files.size(), 2u);
    // The header takes 8 bytes and the three offsets 12, so entry 0 starts at 20. Its type byte
    // and two payload bytes end at 23. The empty entry starts and ends there: it has no type byte
    // either.
    const std::vector<uint8_t> part0 = {
        3, 0, 2, 0, 0, 0, 2, 0,                  // entry count, part count, first entries 0 and 2
        20, 0, 0, 0, 23, 0, 0, 0, 23, 0, 0, 0,  // offsets: entry 0, entry 1 (empty), end
        0, 'a', 'b'};
    // Later parts have no header, only their own offsets, counted from the start of their own
    // file: two offsets take 8 bytes, and type and payload end at 10.
    const std::vector<uint8_t> part1 = {8, 0, 0, 0, 10, 0, 0, 0, 126, 'c'};
    EXPECT_EQ(files[0], part0);
    EXPECT_EQ(files[1], part1);
}

TEST(PackWriter, PackedEntriesCarryTheRealSizeAndUnpackWithLiblzma) {
    std::vector<uint8_t> repetitive;
    for (int i = 0; i < 100000; ++i) repetitive.push_back(uint8_t("tarnvale"[i % 8]));
    // No byte, one byte, and a long run of a repeated word that gives the compressor matches to
    // find.
    const std::vector<std::vector<uint8_t>> payloads = {{}, {42}, repetitive};
    for (const auto& payload : payloads) {
        const auto files = writePack({{packed(payload, 73)}});
        const std::vector<uint8_t>& f = files[0];
        // With one part the header is 2 + 2 + 2 = 6 bytes, so the entry's offset is at 6 and the
        // end offset at 10.
        const size_t start = u32At(f, 6);
        ASSERT_EQ(u32At(f, 10), f.size());
        // Packed types are written 127 higher: 73 + 127 = 200. Stored types stop at 126 so that
        // the two ranges do not meet, and packed ones at 128 because 128 + 127 = 255 fills the
        // byte.
        EXPECT_EQ(f[start], 200) << "type 73, packed";
        const std::vector<uint8_t> lzma(f.begin() + long(start) + 1, f.end());
        // The alone header: one properties byte, four bytes of dictionary size and eight of
        // uncompressed size.
        ASSERT_GE(lzma.size(), 13u);
        // The highest valid value is (4 * 5 + 4) * 9 + 8 = 224.
        EXPECT_LE(lzma[0], 224) << "properties";
        uint64_t size = 0;
        // Bytes 5 to 12 hold the size with the low byte first, so the loop runs from the top byte
        // down.
        for (int i = 12; i >= 5; --i) size = (size << 8) | lzma[size_t(i)];
        EXPECT_EQ(size, payload.size()) << "the size, not the unknown-size marker";
        EXPECT_EQ(unpack(lzma, payload.size()), payload);
    }
}

TEST(PackWriter, RefusesWhatTheReaderCannotRead) {
    struct Case {
        const char* what;
        std::vector<PackPart> parts;
        std::string expected;
    };
    // Keeps the default empty flag and sets only a type, which an entry without a type byte could
    // not carry.
    PackEntry typedEmpty;
    typedEmpty.type = 3;
    const std::vector<Case> cases = {
        {"no part", {}, "at least one part"},
        {"an empty part", {{stored({1})}, {}}, "part 1 has no entries"},
        {"stored type 127", {{stored({1}, 127)}}, "entry 0: type 127 is outside 0 to 126 (stored)"},
        {"packed type 129", {{packed({1}, 129)}}, "entry 0: type 129 is outside 0 to 128 (packed)"},
        {"a typed empty entry", {{typedEmpty}}, "an empty entry has no type"},
        {"too many entries", {PackPart(32768)}, "32768 entries, more than 32767"},
    };
    for (const Case& c : cases) {
        try {
            writePack(c.parts);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.what;
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A data folder with one source of each kind.
struct SourceFolder {
    // Must stay above data, which is initialized from dir.path().
    devicefmt::TempDir dir;
    fs::path data = dir.path() / "data";
    PackSourceContext context;

    SourceFolder() {
        context.dataDir = data;
        writeText(data / "raw.bin", "RAW");
        writeText(data / "a.arr", "list [ints [1 300] bytes [-1]]");
        writeText(data / "t.txt", "2049 = Yes\n");
    }
    // Rewrites p.pack for each case. The other sources and the context stay as the test last left
    // them, so changes to them carry over to later calls.
    std::string error(const std::string& pack) {
        writeText(data / "p.pack", pack);
        try {
            readPackSource("p.pack", context);
        } catch (const DataBuildError& e) {
            return e.what();
        }
        return "";
    }
};

TEST(PackWriter, ReadsEveryKindOfSource) {
    SourceFolder f;
    writeText(f.data / "p.pack",
              "# parts and entries\n"
              "0 file raw.bin type 5\n"
              "1 text t.txt packed   # table 1\n"
              "part\n"
              "2 empty\n"
              "3 array a.arr type 128 packed\n"
              "part\n"
              "4 cosine\n");
    const std::vector<PackPart> parts = readPackSource("p.pack", f.context);
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_EQ(parts[0].size(), 2u);
    ASSERT_EQ(parts[1].size(), 2u);
    ASSERT_EQ(parts[2].size(), 1u);
    EXPECT_EQ(parts[0][0].payload, devicefmt::bytesOf("RAW"));
    EXPECT_EQ(parts[0][0].type, 5);
    EXPECT_FALSE(parts[0][0].packed);
    // The text entry is number 1 of the pack, and that number is passed as its table. Entry
    // numbers run on across parts.
    EXPECT_EQ(parts[0][1].payload, writeTextPack(parseTextSource("2049 = Yes", "t", 1)));
    EXPECT_TRUE(parts[0][1].packed);
    EXPECT_TRUE(parts[1][0].empty);
    EXPECT_EQ(parts[1][1].payload, writeTypedArray(parseTypedArray("list [ints [1 300] bytes [-1]]", "a")));
    EXPECT_EQ(parts[1][1].type, 128);
    EXPECT_EQ(parts[2][0].payload, writeTypedArray(intArray(cosineTable())));

    const std::vector<int32_t> cosine = cosineTable();
    ASSERT_EQ(cosine.size(), 65u);
    // The table covers 0 to 90 degrees in 64 steps with both ends included, hence 65 values,
    // scaled by 256.
    EXPECT_EQ(cosine[0], 256);
    EXPECT_EQ(cosine[32], 181);  // 256 cos 45 degrees = 181.02
    EXPECT_EQ(cosine[64], 0);
}

// Every refusal names the source file and line of the fault.
TEST(PackWriter, SourceRefusalsNameTheFileAndLine) {
    SourceFolder f;
    std::string manyEmpty;
    for (int i = 0; i <= 32767; ++i) manyEmpty += std::to_string(i) + " empty\n";
    std::string sixteenTexts;
    for (int i = 0; i < 16; ++i) sixteenTexts += std::to_string(i) + " empty\n";
    sixteenTexts += "16 text t.txt\n";
    struct Case {
        std::string pack;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"0 empty\n2 empty", "p.pack:2: entry 2 where entry 1 comes next"},
        {"0 blob", "p.pack:1: unknown kind \"blob\""},
        {"zero empty", "p.pack:1: expected an entry number or \"part\""},
        {"0-2 file raw.bin", "p.pack:1: a range of entries is only for \"empty\""},
        {"3-1 empty", "p.pack:1: expected a range <n>-<m> of entries"},
        {"0-32767 empty", "p.pack:1: more than 32767 entries"},
        {"0", "p.pack:1: entry without a kind"},
        {"0 file", "p.pack:1: file needs a path"},
        {"0 file raw.bin type 127", "p.pack:1: type 127 needs a packed entry"},
        {"0 file raw.bin type 129 packed", "p.pack:1: type \"129\" is not 0 to 128"},
        {"0 file raw.bin zipped", "p.pack:1: unknown option \"zipped\""},
        {"0 empty packed", "p.pack:1: an empty entry takes no options"},
        {"part\n0 empty", "p.pack:1: part 0 has no entries"},
        {"0 empty\npart\n", "p.pack: the last part has no entries"},
        {"0 file none.bin", "p.pack:1: " + (f.data / "none.bin").string() + ": no such file"},
        {"0 file ../raw.bin", "p.pack:1: file path \"../raw.bin\" must not hold"},
        {"0 svg-png raw.bin", "p.pack:1: " + (f.data / "raw.bin").string() + ": not an SVG picture"},
        {manyEmpty, "p.pack:32768: more than 32767 entries"},
        {sixteenTexts, "p.pack:17: entry 16 fills text table 16"},
    };
    for (const Case& c : cases) {
        const std::string message = f.error(c.pack);
        // Only the start of the source is printed, as one of them has 32768 lines.
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.pack.substr(0, 40) << " gave \"" << message << "\"";
    }

    // Faults inside a named source name that source's line as well.
    writeText(f.data / "a.arr", "list [\n  bytes [128]\n]");
    EXPECT_NE(f.error("0 array a.arr").find("p.pack:1: " + (f.data / "a.arr").string() + ":2: value 128"),
              std::string::npos)
        << f.error("0 array a.arr");
    writeText(f.data / "t.txt", "2049 = Yes\n2049 = No\n");
    // The empty entry comes first so that the text is entry 1, the table that id 2049 belongs to.
    EXPECT_NE(f.error("0 empty\n1 text t.txt").find("p.pack:2: " + (f.data / "t.txt").string() + ":2: text id 2049 given twice"),
              std::string::npos);

    // Texts are written in UTF-8: the game must decode them so.
    writeText(f.data / "t.txt", "2049 = Yes\n");
    // The text source was restored just before, so the encoding is the one thing left to refuse.
    f.context.textEncoding = "SJIS";
    EXPECT_NE(f.error("0 empty\n1 text t.txt").find("p.pack:2: texts are written in UTF-8 but the game decodes them as \"SJIS\""),
              std::string::npos);
}

TEST(PackWriter, ArchivePacksGetOneResourcePerPartFile) {
    devicefmt::TempDir dir;
    const fs::path data = dir.path() / "data";
    writeText(data / "strings" / "pool.json",
              R"([{"index": 18, "value": "UTF-8", "role": "r"}, {"index": 243, "value": "-part", "role": "r"}])");
    writeText(data / "packs" / "raw.bin", "R");
    // Three parts with one entry each; the middle one holds only an empty entry, which still makes
    // a part file.
    writeText(data / "packs" / "p.pack", "0 file packs/raw.bin\npart\n1 empty\npart\n2 file packs/raw.bin type 9\n");
    writeText(data / "archive.json", R"({"resources": [{"name": "7", "source": "pack:packs/p.pack"}]})");
    const BuildResult result = DeviceRootBuilder(data, dir.path() / "device").build();
    // The archive lists one resource, and the build makes three of it, one per part.
    ASSERT_EQ(result.resources.size(), 3u);
    // A later part's name is the resource name, the suffix from pool entry 243 and the part
    // number: "7" + "-part" + "1".
    EXPECT_EQ(result.resources[1].name, "7-part1");
    EXPECT_EQ(result.resources[2].source, "pack:packs/p.pack part 2");

    const std::vector<uint8_t> file = devicefmt::readFile(result.archivePath);
    const auto part2 = devicefmt::findResource(file, u"7-part2");
    // Stops the test here if the resource is absent, since the next line dereferences it.
    ASSERT_TRUE(part2);
    // The layout of a later part again: offsets 8 and 10, the type byte 9 and the one payload
    // byte.
    EXPECT_EQ(*part2, (std::vector<uint8_t>{8, 0, 0, 0, 10, 0, 0, 0, 9, 'R'}));

    // Without a part suffix the part files would have no names.
    writeText(data / "strings" / "pool.json", R"([{"index": 18, "value": "UTF-8", "role": "r"}])");
    try {
        DeviceRootBuilder(data, dir.path() / "device").build();
        ADD_FAILURE() << "built a pack of three parts without a part suffix";
    } catch (const DataBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("string-pool entry 243 (the part suffix) is empty"), std::string::npos)
            << e.what();
    }
}

}  // namespace
