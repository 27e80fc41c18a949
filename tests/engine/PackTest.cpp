// The pack reader over packs that the data builder writes: part files,
// stored and packed entries, typed arrays, and damaged packs.
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "tests/engine/EngineFixture.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace fs = std::filesystem;

namespace {

using G = cGameEngine;

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i * 7 + seed) ^ (i >> 5));
    return bytes;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeFile(const fs::path& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// What each entry of the fixture pack holds.
struct Expected {
    std::vector<uint8_t> bytes;  // the payload, unpacked
    int type = 0;
    bool packed = false;
    std::string array;  // describe() of the typed array, for array entries
};

class PackTest : public EngineFixture {
protected:
    // The fixture pack "pk": three parts written by the builder from sources,
    // with empty entries and the type bytes 0, 126, 127 and 200.
    void SetUp() override {
        EngineFixture::SetUp();
        const fs::path data = base / "data";
        const std::string arr = "list [ints [1 -300 70000] bytes [5] shorts []]";
        const std::string arr2 = "list [shorts [7 -7] list [ints [2147483647]]]";
        writeFile(data / "e0.bin", "entry zero");
        writeFile(data / "e2.bin", pattern(1000, 2));
        writeFile(data / "arr.arr", arr);
        writeFile(data / "raw.bin", "RAW ENTRY");
        writeFile(data / "big.bin", pattern(70000, 5));
        writeFile(data / "e7.bin", "seventh entry, packed with type 73");
        writeFile(data / "e8.bin", pattern(300, 8));
        writeFile(data / "arr2.arr", arr2);
        writeFile(data / "pk.pack",
                  "0 file e0.bin\n"
                  "1 empty\n"
                  "2 file e2.bin type 126\n"
                  "3 array arr.arr\n"
                  "4 file raw.bin\n"
                  "part\n"
                  "5 file big.bin packed\n"
                  "6 empty\n"
                  "7 file e7.bin packed type 73\n"
                  "part\n"
                  "8 file e8.bin type 5\n"
                  "9 empty\n"
                  "10 array arr2.arr packed\n");
        databuild::PackSourceContext context;
        context.dataDir = data;
        files = databuild::writePack(databuild::readPackSource("pk.pack", context));
        ASSERT_EQ(files.size(), 3u);
        auto entry = [](std::vector<uint8_t> bytes, int type = 0, bool packed = false, std::string array = "") {
            return Expected{std::move(bytes), type, packed, std::move(array)};
        };
        const std::string seventh = "seventh entry, packed with type 73";
        expected = {
            entry({'e', 'n', 't', 'r', 'y', ' ', 'z', 'e', 'r', 'o'}),
            entry({}),
            entry(pattern(1000, 2), 126),
            entry(databuild::writeTypedArray(databuild::parseTypedArray(arr, "arr")), 0, false,
                  "[int[1,-300,70000],byte[5],short[]]"),
            entry({'R', 'A', 'W', ' ', 'E', 'N', 'T', 'R', 'Y'}),
            entry(pattern(70000, 5), 0, true),
            entry({}),
            entry(std::vector<uint8_t>(seventh.begin(), seventh.end()), 73, true),
            entry(pattern(300, 8), 5),
            entry({}),
            entry(databuild::writeTypedArray(databuild::parseTypedArray(arr2, "arr2")), 0, true,
                  "[short[7,-7],[int[2147483647]]]"),
        };
        // Beside it: "mp" without its last part file, and "cut" whose parts 0
        // and 1 end inside their last entries.
        Resources resources;
        addPack(resources, "pk", files);
        resources.emplace_back("mp", files[0]);
        resources.emplace_back("mp_1", files[1]);
        std::vector<std::vector<uint8_t>> cut = files;
        cut[0].resize(cut[0].size() - 5);
        cut[1].resize(offset(1, 2) + 20);
        addPack(resources, "cut", cut);
        installResources(resources);
    }

    // Offset j of part k's table in the fixture's part files.
    uint32_t offset(size_t k, size_t j) const {
        const std::vector<uint8_t>& f = files[k];
        const size_t at = (k == 0 ? 4 + 2 * files.size() : 0) + 4 * j;
        return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
    }

    // Reads entry n (as an array when asArray) and checks it against the fixture.
    void check(int n, bool asArray) {
        SCOPED_TRACE("entry " + std::to_string(n) + (asArray ? " as an array" : ""));
        const Expected& e = expected[size_t(n)];
        if (asArray) {
            EXPECT_EQ(describe(G::readPackArray(n)), e.array);
        } else {
            ByteArray* bytes = G::readPackEntry(n);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(bytesOf(bytes), e.bytes);
        }
        if (!e.bytes.empty()) {
            EXPECT_EQ(G::s_packEntryType, e.type);
            EXPECT_EQ(G::s_packEntryPacked, e.packed);
        }
    }

    std::vector<std::vector<uint8_t>> files;
    std::vector<Expected> expected;
};

TEST_F(PackTest, ReadsEveryEntryInAnyOrderAndAfterReopening) {
    // On the stack, so the collector sees it.
    String* name = str("/pk");
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
        {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {7, 2, 9, 0, 10, 5, 3, 4, 8, 1, 6, 2, 2, 10, 0, 3},
    };
    G::openPack(name);
    ASSERT_EQ(G::s_packEntryCount, 11);
    ASSERT_EQ(G::s_packPartCount, 3);
    for (const std::vector<int>& order : orders) {
        for (size_t i = 0; i < order.size(); ++i) {
            const int n = order[i];
            check(n, !expected[size_t(n)].array.empty() && i % 2 == 1);
        }
        // Closed, the pack stays current; opening it again reads nothing.
        G::closePack();
        EXPECT_EQ(G::s_packStream, nullptr);
        EXPECT_EQ(G::s_packPos, 0);
        EXPECT_EQ(G::s_packName, name);
        G::openPack(str("/pk"));
        EXPECT_EQ(G::s_packStream, nullptr);
        EXPECT_EQ(G::s_packName, name);
    }
}

TEST_F(PackTest, TypeBytesAndEmptyEntries) {
    // On the stack, so the collector sees it.
    String* name = str("/pk");
    G::openPack(name);
    struct Case {
        int entry;
        int32_t length;
        int type;
        bool packed;
    };
    // Payload lengths follow from the part files: offsets minus the type byte.
    const std::vector<Case> cases = {{0, 10, 0, false}, {2, 1000, 126, false}, {8, 300, 5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(G::seekPackEntry(c.entry), c.length) << c.entry;
        EXPECT_EQ(G::s_packEntryType, c.type) << c.entry;
        EXPECT_EQ(G::s_packEntryPacked, c.packed) << c.entry;
    }
    for (int packedEntry : {5, 7}) {
        EXPECT_GT(G::seekPackEntry(packedEntry), 13);
        EXPECT_TRUE(G::s_packEntryPacked);
        EXPECT_EQ(G::s_packEntryType, expected[size_t(packedEntry)].type);
    }
    for (int empty : {1, 6, 9}) {
        EXPECT_EQ(G::seekPackEntry(empty), 0) << empty;
        EXPECT_FALSE(G::s_packEntryPacked);
        ByteArray* bytes = G::readPackEntry(empty);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes->m_length, 0);
        const std::string log = logOf([&] { EXPECT_EQ(G::readPackArray(empty), nullptr); });
        EXPECT_NE(log.find("cGame.readPackArray: entry " + std::to_string(empty) + " of pack \"/pk\" is empty"),
                  std::string::npos)
            << log;
    }
}

// A stored typed array is parsed straight from the part's stream: the
// position counts its bytes, so the raw entry after it reads on without a
// reopen.
TEST_F(PackTest, StoredArrayThenRawEntryKeepThePosition) {
    // On the stack, so the collector sees it.
    String* name = str("/pk");
    G::openPack(name);
    EXPECT_EQ(describe(G::readPackArray(3)), expected[3].array);
    EXPECT_EQ(G::s_packPos, G::s_packOffsets->data()[4]);
    java_io_InputStream* stream = G::s_packStream;
    EXPECT_EQ(bytesOf(G::readPackEntry(4)), expected[4].bytes);
    EXPECT_EQ(G::s_packStream, stream) << "no reopen";
    EXPECT_EQ(G::s_packPos, G::s_packOffsets->data()[5]);

    // Backwards within the part reopens its file and reads up to the entry.
    EXPECT_EQ(describe(G::readPackArray(3)), expected[3].array);
    EXPECT_NE(G::s_packStream, stream);
    EXPECT_EQ(G::s_packPos, G::s_packOffsets->data()[4]);
}

// A packed typed array is unpacked where the one seek left the stream.
TEST_F(PackTest, PackedArrayIsFoundWithOneSeek) {
    // On the stack, so the collector sees it.
    String* name = str("/pk");
    G::openPack(name);
    check(8, false);
    java_io_InputStream* stream = G::s_packStream;
    EXPECT_EQ(describe(G::readPackArray(10)), expected[10].array);
    EXPECT_EQ(G::s_packStream, stream) << "no reopen";
    EXPECT_EQ(G::s_packPos, G::s_packOffsets->data()[3]);
    EXPECT_EQ(G::s_packPart, 2);

    // Part 0 while part 2 is current: part 0 and its header are read again.
    check(2, false);
    EXPECT_EQ(G::s_packPart, 0);
    EXPECT_EQ(G::s_packEntryCount, 11);
}

TEST_F(PackTest, MissingPacksPartsAndEntriesReadAsNull) {
    // On the stack, so the collector sees it.
    String* name = str("/pk");
    std::string log = logOf([&] {
        G::openPack(str("/none"));
        EXPECT_EQ(G::s_packName, nullptr);
        EXPECT_EQ(G::readPackEntry(0), nullptr);
    });
    EXPECT_NE(log.find("cGame.openPack: no pack \"/none\""), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.seekPackEntry: no pack is open"), std::string::npos) << log;

    log = logOf([&] {
        G::openPack(name);
        EXPECT_EQ(G::readPackEntry(11), nullptr);
        EXPECT_EQ(G::readPackEntry(-1), nullptr);
        EXPECT_EQ(G::readPackArray(11), nullptr);
    });
    EXPECT_NE(log.find("pack \"/pk\" has no entry 11"), std::string::npos) << log;
    EXPECT_NE(log.find("pack \"/pk\" has no entry -1"), std::string::npos) << log;

    // Without its last part file the other parts still read.
    log = logOf([&] {
        G::openPack(str("mp"));
        EXPECT_EQ(G::readPackEntry(8), nullptr);
        check(7, false);
        check(0, false);
        EXPECT_EQ(G::readPackArray(10), nullptr);
    });
    EXPECT_NE(log.find("pack \"mp\" has no part 2"), std::string::npos) << log;
}

// Truncated and damaged part files end the entry with a failure: no loop, no
// read outside a buffer, and the other entries still read.
TEST_F(PackTest, DamagedPartsEndTheEntry) {
    std::string log = logOf([&] {
        G::openPack(str("cut"));
        EXPECT_EQ(G::readPackEntry(7), nullptr);
        check(5, false);
        EXPECT_EQ(G::readPackEntry(4), nullptr);  // the last 5 bytes are gone
        check(2, false);
        check(8, false);
    });
    EXPECT_NE(log.find("cGame.readPackEntry: pack \"cut\" entry 7 cannot be unpacked"), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.readPackEntry: pack \"cut\" ends inside entry 4"), std::string::npos) << log;

    // A ".bar" name is read as a file, whose stream answers 0 at its end;
    // this one ends inside the typed array of entry 3.
    std::vector<uint8_t> shortFile = files[0];
    shortFile.resize(offset(0, 3) + 3);
    writeFile(root / "temp" / "cut.bar", shortFile);
    log = logOf([&] {
        G::openPack(str("\\temp\\cut.bar"));
        ASSERT_NE(G::s_packName, nullptr);
        EXPECT_EQ(G::readPackArray(3), nullptr);
        EXPECT_EQ(G::s_packPos, int32_t(shortFile.size())) << "right after what was read";
        EXPECT_EQ(G::readPackEntry(4), nullptr);
        check(0, false);
    });
    EXPECT_NE(log.find("entry 3 of pack \"\\temp\\cut.bar\" is not a complete typed array"), std::string::npos)
        << log;
    EXPECT_NE(log.find("ends before entry 4"), std::string::npos) << log;
}

TEST_F(PackTest, MalformedPacksAreRefused) {
    using databuild::PackEntry;
    auto storedEntry = [](std::vector<uint8_t> payload) {
        PackEntry e;
        e.empty = false;
        e.payload = std::move(payload);
        return e;
    };
    // An array whose header claims five ints where two follow, then "xyz".
    std::vector<std::vector<uint8_t>> runsPast =
        databuild::writePack({{storedEntry({0x02, 5, 1, 2}), storedEntry({'x', 'y', 'z'})}});
    // A packed entry whose properties byte is above 224.
    PackEntry packedEntry = storedEntry({1, 2, 3});
    packedEntry.packed = true;
    std::vector<std::vector<uint8_t>> badLzma = databuild::writePack({{packedEntry}});
    badLzma[0][15] = 225;  // after the header, the table and the type byte
    std::vector<uint8_t> noParts = runsPast[0];
    noParts[2] = 0;  // part count 0
    std::vector<uint8_t> descending = runsPast[0];
    descending[10] = 0xFF;  // offset[1] above offset[2]
    Resources resources = {{"past", runsPast[0]}, {"lzma", badLzma[0]}, {"noparts", noParts}, {"desc", descending}};
    installResources(resources);

    std::string log = logOf([&] {
        G::openPack(str("past"));
        EXPECT_EQ(G::readPackArray(0), nullptr);
        EXPECT_EQ(bytesOf(G::readPackEntry(1)), (std::vector<uint8_t>{'x', 'y', 'z'}));
        EXPECT_EQ(bytesOf(G::readPackEntry(0)), (std::vector<uint8_t>{0x02, 5, 1, 2}));
    });
    EXPECT_NE(log.find("the array of entry 0 of pack \"past\" runs past the entry"), std::string::npos) << log;

    log = logOf([&] {
        G::openPack(str("lzma"));
        EXPECT_EQ(G::readPackEntry(0), nullptr);
        EXPECT_EQ(G::readPackArray(0), nullptr);
    });
    EXPECT_NE(log.find("cGame.readPackEntry: pack \"lzma\" entry 0 cannot be unpacked"), std::string::npos) << log;
    EXPECT_NE(log.find("cGame.readPackArray: pack \"lzma\" entry 0 cannot be unpacked"), std::string::npos) << log;

    log = logOf([&] {
        G::openPack(str("noparts"));
        EXPECT_EQ(G::s_packName, nullptr);
        G::openPack(str("desc"));
        EXPECT_EQ(G::s_packName, nullptr);
        EXPECT_EQ(G::readPackEntry(0), nullptr);
    });
    EXPECT_NE(log.find("pack \"noparts\" has no valid header"), std::string::npos) << log;
    EXPECT_NE(log.find("offset table of part 0 of pack \"desc\" is not ascending"), std::string::npos) << log;
}

// Random damage anywhere in the part files (header, offset tables, type
// bytes, packed streams, typed arrays): every read ends, inside the buffers.
TEST_F(PackTest, RandomDamageNeverReadsOutside) {
    // On the stack, so the collector sees it.
    String* name = str("/pk");
    std::mt19937 random(1234);
    auto install = [&](const std::vector<std::vector<uint8_t>>& parts) {
        Resources resources;
        addPack(resources, "pk", files);
        addPack(resources, "rnd", parts);
        installResources(resources);  // same names and sizes: the loaded index stays right
    };
    install(files);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::vector<uint8_t>> parts = files;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) {
            std::vector<uint8_t>& part = parts[random() % parts.size()];
            // Mostly the first bytes, where the tables are.
            const size_t at = random() % 2 == 0 ? random() % std::min<size_t>(part.size(), 64) : random() % part.size();
            part[at] = uint8_t(random());
        }
        install(parts);
        logOf([&] {
            G::openPack(name);
            G::openPack(str("rnd"));
            for (int n = -1; n <= 12; ++n) {
                G::readPackEntry(n);
                G::readPackArray(n);
            }
            G::readPackEntry(0);
            G::closePack();
        });
        ASSERT_EQ(getPendingException(), nullptr) << "round " << round;
    }
}

}  // namespace
