// The archive reader against archives written by the JDK's DataOutputStream
// (tools/fixtures/StorageFixtures.java), the resource streams' ends, and the
// demo device root built from data/.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/storage/File.h"
#include "platform/storage/ResourceInputStream.h"
#include "runtime/StaticClass.h"
#include "runtime/java/DataInputStream.h"
#include "tests/platform/StorageFixture.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/StringPoolWriter.h"

namespace {

using Resource = javax_microedition_io_ResourceInputStream;

// Aborts the test program when a body runs longer than the bound: a read
// that loops on a truncated archive must fail the run, not hang it.
class Watchdog {
public:
    // The thread sleeps on the condition until the destructor sets m_done or the bound runs out. A
    // read stuck in a loop cannot be interrupted from another thread, so aborting the process is
    // the way to end it.
    explicit Watchdog(std::chrono::seconds bound)
        : m_thread([this, bound] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cond.wait_for(lock, bound, [this] { return m_done; })) {
                  std::fprintf(stderr, "watchdog: a read did not end within %lld s\n",
                               static_cast<long long>(bound.count()));
                  std::abort();
              }
          }) {}
    // Sets the flag under the mutex, so the waiting thread either sees it in its predicate or is
    // woken by the notify. This also holds when the body ends before the thread has begun to wait.
    // The join must come last, since the thread uses the members until it returns.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    // Declared last because members are initialised in declaration order: the thread starts at
    // once and uses the mutex, the condition and the flag.
    std::thread m_thread;
};

class ArchiveTest : public StorageFixture {
protected:
    java_io_InputStream* resource(String* name) { return java_lang_Class::getResourceAsStream(name); }

    // The whole resource through read(byte[]), or "(null)".
    std::string contentOf(String* name) {
        java_io_InputStream* in = resource(name);
        if (in == nullptr) return "(null)";
        std::string out;
        ByteArray* buf = newByteArray(100);
        // Asking available() first keeps the loop from reading at the end, where read(byte[])
        // raises an EOFException. An empty resource thus gives "", distinct from "(null)". The
        // 3000 bytes of big.bin need at least 30 rounds with this buffer.
        while (in->available() > 0) {
            const int32_t n = in->read(buf);
            if (n <= 0) break;
            out.append(reinterpret_cast<const char*>(buf->data()), size_t(n));
        }
        EXPECT_EQ(takePending(), 0) << "no exception while data is left";
        return out;
    }

    // The bytes big.bin holds at positions from (inclusive) to to (exclusive). Byte i is i * 7 + 3
    // modulo 256: 3, 10, 17 and so on, with 255 at position 36 followed by 6. The pattern repeats
    // only after 256 bytes, so a read from a slightly wrong position shows up.
    static std::string bigContent(int from, int to) {
        std::string s;
        for (int i = from; i < to; ++i) s.push_back(char(i * 7 + 3));
        return s;
    }
};

// The table pairs near misses with hits: names one character too short or too long, a second
// slash, and a backslash in place of a slash. For the duplicated name the earlier entry wins,
// unlike duplicate lines in app.jad.
TEST_F(ArchiveTest, LookupsFoldAsciiCaseAndSkipOneLeadingSlash) {
    installArchive(fixture("archive_main.bar"));
    const struct {
        const char16_t* name;
        const char* content;
    } cases[] = {
        {u"constants.bin", "CONST"},
        {u"/constants.bin", "CONST"},
        {u"CONSTANTS.BIN", "CONST"},
        {u"/Constants.Bin", "CONST"},
        {u"constants.bi", "(null)"},
        {u"constants.binx", "(null)"},
        {u"//constants.bin", "(null)"},
        {u"ab", "AB"},
        {u"/AB", "AB"},
        {u"abc", "ABC"},
        {u"a", "(null)"},
        {u"abcd", "(null)"},
        {u"dup.txt", "first"},
        {u"DUP.TXT", "first"},
        {u"empty.bin", ""},
        {u"donn\u00e9es/\u00e9t\u00e9.txt", "summer"},
        {u"/DONN\u00e9ES/\u00e9T\u00e9.TXT", "summer"},
        {u"DONN\u00c9ES/\u00c9T\u00c9.TXT", "(null)"},  // only ASCII letters fold
        {u"\u00c9lan.txt", "upper"},
        {u"\u00e9lan.txt", "lower"},
        {u"\u00c9LAN.TXT", "upper"},
        {u"smile\U0001F600.bin", "smile"},
        {u"data/pack_1.bin", "pack"},
        {u"/DATA/PACK_1.BIN", "pack"},
        {u"data\\pack_1.bin", "(null)"},
        {u"", "(null)"},
        {u"/", "(null)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contentOf(wide(c.name)), c.content) << std::string(String::toCString(wide(c.name)));
    }
    // A zero character in the middle is part of the name. The string is built with an explicit
    // length of 8, since a zero-terminated literal would end after "nul".
    const char16_t nulName[] = {u'n', u'u', u'l', 0, u'n', u'a', u'm', u'e'};
    String* withNul = newObject<String>();
    withNul->initChars(nulName, 0, 8);
    EXPECT_EQ(contentOf(withNul), "nul");
    EXPECT_EQ(contentOf(str("big.bin")), bigContent(0, 3000));

    auto& statics = javax_microedition_io_ResourceInputStream_statics;
    ASSERT_NE(statics.s_archivePath, nullptr);
    EXPECT_EQ(units(statics.s_archivePath->path), u"\\program files\\tarnvale\\quillmoor\\data.bar");
    EXPECT_EQ(statics.s_entryNames->m_length, 13);
    EXPECT_EQ(java_lang_Class::getResourceAsStream(nullptr), nullptr);
}

TEST_F(ArchiveTest, CountZeroFindsNothing) {
    installArchive(fixture("archive_empty.bar"));
    for (const char* name : {"ghost.bin", "/ghost.bin", "constants.bin", ""})
        EXPECT_EQ(resource(str(name)), nullptr) << name;
}

// At the end the two kinds of read differ: read() answers -1 without an exception, while the array
// forms answer 0 and leave an EOFException pending. With a resource of size zero the stream is in
// that state from the start.
TEST_F(ArchiveTest, ResourceOfSizeZero) {
    installArchive(fixture("archive_main.bar"));
    java_io_InputStream* in = resource(str("empty.bin"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->m_classId, ClassId::javax_microedition_io_ResourceInputStream);
    EXPECT_EQ(in->available(), 0);
    EXPECT_EQ(in->read(), -1);
    ByteArray* buf = newByteArray(4);
    EXPECT_EQ(in->read(buf, 0, 4), 0);
    EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
    EXPECT_EQ(in->read(buf), 0);
    EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
    EXPECT_EQ(in->skip(10), 0);
}

TEST_F(ArchiveTest, OverAskingSkippingAndTheEnd) {
    installArchive(fixture("archive_main.bar"));
    java_io_InputStream* in = resource(str("/big.bin"));
    ASSERT_NE(in, nullptr);
    ByteArray* buf = newByteArray(5000);
    // Position and rest are tracked through the test: 100 bytes read leave 2900, one more byte and
    // a skip of 899 bring the position to 1000, and 2000 are left for the oversized read.
    EXPECT_EQ(in->read(buf, 10, 100), 100);
    EXPECT_EQ(bytes(buf).substr(10, 100), bigContent(0, 100));
    EXPECT_EQ(in->skip(-50), 0) << "a negative skip moves nothing";
    EXPECT_EQ(in->skip(0), 0);
    EXPECT_EQ(in->available(), 2900);
    // read() answers 0 to 255, but char may be signed. Byte 100 is 703 modulo 256 = 191, which
    // would compare as -65 without the cast.
    EXPECT_EQ(in->read(), uint8_t(bigContent(100, 101)[0]));
    EXPECT_EQ(in->skip(899), 899);
    EXPECT_EQ(in->available(), 2000);
    EXPECT_EQ(in->read(buf, 0, 5000), 2000) << "never past the resource's end";
    EXPECT_EQ(bytes(buf).substr(0, 2000), bigContent(1000, 3000));
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(in->read(buf, 0, 1), 0);
    EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
    EXPECT_EQ(in->read(), -1);

    // A new stream begins at the resource's first byte, although the earlier one has been read to
    // its end.
    java_io_InputStream* again = resource(str("big.bin"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->skip(2990), 2990);
    EXPECT_EQ(again->skip(1000), 10) << "a skip past the end stops at the end";
    EXPECT_EQ(again->available(), 0);
    EXPECT_EQ(again->read(), -1);
}

TEST_F(ArchiveTest, TwoStreamsOnOneResourceReadIndependently) {
    installArchive(fixture("archive_main.bar"));
    java_io_InputStream* a = resource(str("big.bin"));
    java_io_InputStream* b = resource(str("BIG.BIN"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    const std::string expected = bigContent(0, 3000);
    std::string fromA, fromB;
    // The reads interleave, b taking one byte for every two of a. If the streams shared a
    // position, both results would have gaps; instead b has exactly the first 1500 bytes at the
    // end.
    for (int i = 0; i < 3000; ++i) {
        fromA.push_back(char(a->read()));
        if (i % 2 == 0) fromB.push_back(char(b->read()));
    }
    EXPECT_EQ(fromA, expected);
    EXPECT_EQ(fromB, expected.substr(0, 1500));
    a->close();
    EXPECT_EQ(b->read(), uint8_t(expected[1500])) << "closing one leaves the other open";
}

TEST_F(ArchiveTest, MarkAndResetBringThePositionBack) {
    installArchive(fixture("archive_main.bar"));
    java_io_InputStream* in = resource(str("big.bin"));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->markSupported());
    in->skip(10);
    // The read limit of 0 does not bind: the reset still works after 501 further bytes and returns
    // to position 10, with 2990 left.
    in->mark(0);
    const int first = in->read();
    in->skip(500);
    in->reset();
    EXPECT_EQ(in->available(), 2990);
    EXPECT_EQ(in->read(), first);
}

TEST_F(ArchiveTest, DataInputOverAResourceThatEndsEarly) {
    installArchive(fixture("archive_main.bar"));
    auto* in = newObject<java_io_DataInputStream>(resource(str("abc")));
    ByteArray* buf = newByteArray(10);
    // The resource holds the three bytes "ABC", so a request for ten cannot be met and must raise
    // the exception instead of returning a short result.
    in->readFully(buf, 0, 10);
    EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
}

TEST_F(ArchiveTest, TruncatedArchivesFailWithinATimeBound) {
    const std::string whole = readHost(fixture("archive_main.bar"));
    const size_t bigOffset = whole.find(bigContent(0, 40));  // big.bin's bytes come first
    ASSERT_NE(bigOffset, std::string::npos);
    // Entry 0 ("constants.bin") ends at byte 25, entry 1 at 37, entry 3 at 67.
    const struct {
        size_t length;
        // An entry counts as kept only if the cut leaves it whole. A length of 30 lies between 25
        // and 37 and keeps entry 0; 0x40 is 64, short of 67, and keeps entries 0 to 2. The last
        // cut leaves the whole index and the first 1000 bytes of big.bin.
        int entriesKept;
    } cuts[] = {{1, 0}, {2, 0}, {30, 1}, {0x40, 3}, {bigOffset + 1000, 13}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.length);
        stopRuntime();
        writeHost(appFolder() / "data.bar", whole.substr(0, cut.length));
        startRuntime(1 << 20, 4 << 20, storage_test::storagePool());
        // Lives for one pass of the loop, so each cut has its own 20 seconds.
        Watchdog watchdog(std::chrono::seconds(20));

        // The first lookup of a runtime loads the index, so its log line has to be captured here;
        // the stream itself does not matter.
        const std::string log = logOf([&] { (void)resource(str("constants.bin")); });
        auto& statics = javax_microedition_io_ResourceInputStream_statics;
        int kept = 0;
        // Names that were not read stay null in the array, so the non-null ones are counted
        // instead of using its length.
        for (int32_t i = 0; i < statics.s_entryNames->m_length; ++i) kept += statics.s_entryNames->data()[i] != nullptr;
        EXPECT_EQ(kept, cut.entriesKept);
        EXPECT_EQ(log.find("loadArchiveIndex") != std::string::npos, cut.entriesKept < 13) << log;
        EXPECT_EQ(takePending(), 0);

        java_io_InputStream* big = resource(str("big.bin"));
        if (cut.entriesKept < 13) {
            EXPECT_EQ(big, nullptr);
            continue;
        }
        ASSERT_NE(big, nullptr);
        ByteArray* buf = newByteArray(3000);
        int32_t total = 0;
        // The bound on the rounds ends the loop even if read() kept answering positive counts. A
        // count that comes with a pending exception is not added, so the total holds only bytes
        // delivered without one.
        for (int i = 0; i < 10000; ++i) {
            const int32_t n = big->read(buf);
            if (n <= 0 || getPendingException() != nullptr) break;
            total += n;
        }
        EXPECT_EQ(total, 1000);
        EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
        auto* data = newObject<java_io_DataInputStream>(resource(str("big.bin")));
        data->readFully(buf, 0, 3000);
        EXPECT_EQ(takePending(), ClassId::java_io_EOFException);

        java_io_InputStream* cutOff = resource(str("ab"));  // indexed, its bytes lost
        ASSERT_NE(cutOff, nullptr);
        // The size comes from the index, so available() still promises 2 bytes. The loss shows
        // only when they are read.
        EXPECT_EQ(cutOff->available(), 2);
        EXPECT_EQ(cutOff->read(buf), 0);
        EXPECT_EQ(takePending(), ClassId::java_io_EOFException);
    }
}

TEST_F(ArchiveTest, MissingArchiveLeavesAnEmptyIndexLoadedOnce) {
    const std::string log = logOf([&] { EXPECT_EQ(resource(str("/constants.bin")), nullptr); });
    EXPECT_NE(log.find("loadArchiveIndex: cannot open \\program files\\tarnvale\\quillmoor\\data.bar"),
              std::string::npos)
        << log;
    EXPECT_EQ(takePending(), 0);
    // The archive now exists, but the runtime was not restarted and the empty index from the first
    // lookup stays in use.
    installArchive(fixture("archive_main.bar"));
    EXPECT_EQ(resource(str("/constants.bin")), nullptr) << "a failed load is not tried again";
}

TEST_F(ArchiveTest, StartUpFailsWithoutTheArchive) {
    // No archive was installed, so init() has to report failure through its result and the log,
    // with neither a string pool nor a pending exception left behind.
    const std::string log = logOf([&] { EXPECT_FALSE(app->m_staticClass->init()); });
    EXPECT_NE(log.find("loadArchiveIndex: cannot open"), std::string::npos) << log;
    EXPECT_NE(log.find("/constants.bin not found"), std::string::npos) << log;
    EXPECT_EQ(app->m_staticClass->m_stringPool, nullptr);
    EXPECT_EQ(takePending(), 0);
}

// At start-up the index is read before the string pool exists: the
// exceptions of its reads go without their default message, and the log
// holds the index's own line, with no report before it.
TEST_F(ArchiveTest, ADamagedIndexAtStartUpLogsOnlyItsOwnLine) {
    const std::string whole = readHost(fixture("archive_main.bar"));
    const struct {
        size_t length;
        // One byte is too short for the entry count. Seven bytes hold the count of 13 but end
        // inside entry 0.
        const char* line;
    } cuts[] = {{1, "has no valid entry count"}, {7, "ends after 0 of 13 entries"}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.length);
        stopRuntime();
        writeHost(appFolder() / "data.bar", whole.substr(0, cut.length));
        startRuntime(1 << 20, 4 << 20, storage_test::storagePool());
        const std::string log = logOf([&] { EXPECT_FALSE(app->m_staticClass->init()); });
        const size_t at = log.find("loadArchiveIndex");
        ASSERT_NE(at, std::string::npos) << log;
        // Searching backwards for a line break from the index's message and finding none proves
        // that the message stands on the log's first line.
        EXPECT_EQ(log.rfind('\n', at), std::string::npos) << "nothing before the index's line\n" << log;
        EXPECT_NE(log.find(cut.line), std::string::npos) << log;
        EXPECT_EQ(log.find("NullPointer"), std::string::npos) << log;
        EXPECT_EQ(takePending(), 0);
    }
}

// The ending ".bar" selects the device's file system before the archive. The rest of the path
// matches in any case, as "/Temp/Extra.bar" opens temp/extra.bar, but the ending itself must be
// lower case.
TEST_F(ArchiveTest, NamesEndingInBarAreFilesFirst) {
    installArchive(fixture("archive_main.bar"));
    writeHost(root / "temp" / "extra.bar", "outside the archive");
    java_io_InputStream* in = resource(str("/Temp/Extra.bar"));
    ASSERT_NE(in, nullptr);
    // The class tells the two sources apart: archive entries come as a ResourceInputStream.
    EXPECT_EQ(in->m_classId, ClassId::java_io_InputStream) << "a file stream over the whole file";
    EXPECT_EQ(bytes(javax_microedition_io_File::readAll(in)), "outside the archive");
    EXPECT_EQ(resource(str("/temp/EXTRA.BAR")), nullptr) << "\".bar\" in exact case only; not in the archive";
    EXPECT_EQ(resource(str("/temp/missing.bar")), nullptr);
}

TEST_F(ArchiveTest, DemoDeviceRootLoadsThePoolAtStartUp) {
    const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    // The device root must be complete before init(), which reads the pool from the archive.
    databuild::DeviceRootBuilder(data, root).build();

    ASSERT_TRUE(app->m_staticClass->init());
    std::ifstream in(data / "strings" / "pool.json");
    const std::vector<std::string> expected = databuild::readPoolSource(nlohmann::json::parse(in));
    ObjectArray* pool = app->m_staticClass->m_stringPool;
    ASSERT_NE(pool, nullptr);
    // Fatal on a mismatch, because the loop uses the source's indices to fetch constants from the
    // pool.
    ASSERT_EQ(pool->m_length, int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        String* s = getStringConstant(int32_t(i));
        ASSERT_NE(s, nullptr) << i;
        const ByteArray* utf8 = s->getBytesUTF8();
        EXPECT_EQ(bytes(const_cast<ByteArray*>(utf8)), expected[i]) << "entry " << i;
    }
    EXPECT_EQ(units(getStringConstant(14)), u"");
    // The loop compares the pool with its own source and would accept a reordering of that source.
    // These fixed indices would fail if entries moved.
    EXPECT_EQ(units(getStringConstant(170)), u"\\");
}

}  // namespace
