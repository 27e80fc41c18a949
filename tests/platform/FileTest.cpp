/*
 * Runs the File class against a host folder tree: device paths with backslashes go in, and the
 * answers are checked against what lies on the host under root. The tests either let File create
 * something and read it back from the host, or write a host file first and open it through File.
 * Streams hold a position and an operating system descriptor, so the tests also follow where
 * reads, skips and resets leave the position and when the descriptor is given back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/storage/File.h"
#include "runtime/java/Vector.h"
#include "tests/platform/StorageFixture.h"
#include "tests/runtime/CollectorTestSupport.h"

namespace {

using File = javax_microedition_io_File;

// The iterator itself holds a descriptor on the folder while it counts, so the number is one too
// high in each call. Only the difference between two calls means something.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Opens streams and drops them; nothing of them stays in a live frame.
__attribute__((noinline)) void openAndDrop(int count) {
    // Each round opens two streams, so 20 rounds hold 40 descriptors. The first path must already
    // exist, while openWrite makes its own file. A failed ASSERT leaves only this helper, and the
    // caller runs on.
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(File::openRead(File::make(newStringFromCString("\\temp\\kept.bin"))), nullptr);
        ASSERT_NE(File::openWrite(File::make(newStringFromCString("\\temp\\written.bin"))), nullptr);
    }
}

class FileTest : public StorageFixture {
protected:
    File* file(const char* path) { return File::make(str(path)); }

    // The content is written before opening because the stream measures its size at that moment.
    // Pass path in lower case: File lower-cases device paths, while the host file gets the name as
    // given.
    NativeFileInputStream* openWith(const char* path, const std::string& content) {
        writeHost(root / "temp" / path, content);
        return File::openRead(file((std::string("\\temp\\") + path).c_str()));
    }
};

TEST_F(FileTest, PathIsLowerCasedInAsciiOnly) {
    // U+00C4 has a lower-case form but keeps its value, while the B and C after it change.
    File* f = File::make(wide(u"\\Program Files\\\u00C4BC\\X.Y_Z"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(units(f->path), u"\\program files\\\u00C4bc\\x.y_z");
    EXPECT_EQ(f->m_classId, ClassId::javax_microedition_io_File);
}

TEST_F(FileTest, FoldersAreDevicePathsMadeAnewAtEveryCall) {
    EXPECT_EQ(units(File::getProgramFilesFolder()), u"\\Program Files");
    EXPECT_EQ(units(File::getAppFolder()), u"\\Program Files\\Tarnvale\\Quillmoor");
    EXPECT_EQ(units(File::getArchivePath()), u"\\Program Files\\Tarnvale\\Quillmoor\\data.bar");
    // This compares object addresses, not text: two calls must give two String objects.
    EXPECT_NE(File::getAppFolder(), File::getAppFolder());
}

TEST_F(FileTest, CreateExistsSizeAndOpenWrite) {
    File* f = file("\\Temp\\Made.BIN");
    EXPECT_FALSE(File::exists(f));
    EXPECT_EQ(File::size(f), 0) << "a missing file measures 0";
    ASSERT_TRUE(File::create(f));
    EXPECT_TRUE(File::exists(f));
    EXPECT_TRUE(std::filesystem::exists(root / "temp" / "made.bin"));

    NativeFileOutputStream* out = File::openWrite(f);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->m_classId, ClassId::java_io_OutputStream);
    // 0x141 & 0xFF is 0x41, the letter A. The next call takes two bytes from offset 1 of xyz, so
    // the file ends up as Ayz! with 4 bytes.
    out->write(int32_t(0x141));  // the low 8 bits
    out->write(byteArray("xyz"), 1, 2);
    out->write(byteArray("!"));
    out->close();
    // A second close must do no harm.
    out->close();
    EXPECT_EQ(readHost(root / "temp" / "made.bin"), "Ayz!");
    EXPECT_EQ(File::size(f), 4);

    ASSERT_TRUE(File::create(f)) << "create empties an existing file";
    EXPECT_TRUE(File::exists(f));
    EXPECT_EQ(File::size(f), 0);

    writeHost(root / "temp" / "made.bin", "old content");
    out = File::openWrite(f);
    ASSERT_NE(out, nullptr);
    out->flush();
    EXPECT_EQ(readHost(root / "temp" / "made.bin"), "") << "openWrite empties before the first write";
    out->close();

    // Neither create nor openWrite makes missing parent folders.
    EXPECT_FALSE(File::create(file("\\temp\\no\\such\\folder")));
    EXPECT_EQ(File::openWrite(file("\\no\\such\\folder\\x")), nullptr);
    EXPECT_EQ(File::openRead(file("\\temp\\missing")), nullptr);
    EXPECT_EQ(File::readWholeFile(file("\\temp\\missing")), nullptr);
}

TEST_F(FileTest, StaticPathFormsMakeAFileOfThePath) {
    EXPECT_TRUE(File::createFile(str("\\TEMP\\S.txt")));
    EXPECT_TRUE(File::fileExists(str("\\temp\\s.TXT")));
    EXPECT_FALSE(File::fileExists(str("\\temp\\t.txt")));
    NativeFileInputStream* in = File::openForRead(str("\\Temp\\S.Txt"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->m_classId, ClassId::java_io_InputStream);
    EXPECT_EQ(in->available(), 0);
}

TEST_F(FileTest, PathsThatCannotBeNarrowedNameNoFile) {
    writeHost(root / "temp" / "a", "x");
    writeHost(root / "temp" / "ab", "x");
    EXPECT_TRUE(File::fileExists(str("\\temp\\a")));
    // The NUL sits at index 7 of 9 units. A name cut there would be \temp\a and a name with the
    // NUL dropped would be \temp\ab; both exist, so either mistake would answer true.
    const char16_t withNul[] = {u'\\', u't', u'e', u'm', u'p', u'\\', u'a', 0, u'b'};
    String* nulPath = newObject<String>();
    nulPath->initChars(withNul, 0, 9);
    EXPECT_FALSE(File::fileExists(nulPath)) << "a NUL never cuts the name short";
    EXPECT_FALSE(File::fileExists(wide(u"\\temp\\\u0161")));  // low byte 0x61 'a'
    // The low byte of U+0162 is 0x62, so plain truncation would create a file named b.
    EXPECT_FALSE(File::createFile(wide(u"\\temp\\\u0162")));
    EXPECT_FALSE(std::filesystem::exists(root / "temp" / "b"));
    // The path leads back to the existing file a, yet a path with a parent step is refused.
    EXPECT_FALSE(File::fileExists(str("\\temp\\..\\temp\\a")));
    EXPECT_FALSE(File::fileExists(nullptr));
}

TEST_F(FileTest, InputStreamEndsWithZeroFromArrayReadsAndMinusOneFromRead) {
    NativeFileInputStream* in = openWith("r.bin", "abcdef");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->m_size, 6);
    ByteArray* buf = newByteArray(4);
    // Counts of zero or less answer 0 and leave the position alone, so the next read still starts
    // at a.
    EXPECT_EQ(in->read(buf, 0, 0), 0);
    EXPECT_EQ(in->read(buf, 0, -3), 0);
    EXPECT_EQ(in->read(buf, 1, 3), 3);
    EXPECT_EQ(bytes(buf).substr(1), "abc");
    EXPECT_EQ(in->available(), 3);
    EXPECT_EQ(in->read(), 'd');
    // The array has room for 4 bytes but only 2 are left; the answer is the count really read.
    EXPECT_EQ(in->read(buf), 2);
    EXPECT_EQ(bytes(buf).substr(0, 2), "ef");
    EXPECT_EQ(in->available(), 0);
    EXPECT_EQ(in->read(buf, 0, 4), 0) << "0 at the end, not -1";
    EXPECT_EQ(in->read(buf), 0);
    EXPECT_EQ(in->read(), -1);
    in->close();
    in->close();
    EXPECT_EQ(in->read(), -1) << "a closed stream reads nothing";
    EXPECT_EQ(in->read(buf), 0);
}

TEST_F(FileTest, SkipMarkAndReset) {
    NativeFileInputStream* in = openWith("s.bin", "0123456789");
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->markSupported());
    const struct {
        int64_t n;
        int64_t answer;
        int32_t availableAfter;
    } steps[] = {
        {0, 0, 10}, {-5, -5, 10}, {3, 3, 7}, {-1, -1, 7}, {2, 2, 5},
    };
    // The steps share one stream, so their order matters. A negative skip answers its own argument
    // without moving, and the positive ones add up to 3 + 2 = 5, which is why the next byte is 5.
    for (const auto& s : steps) {
        EXPECT_EQ(in->skip(s.n), s.answer) << s.n;
        EXPECT_EQ(in->available(), s.availableAfter) << s.n;
    }
    EXPECT_EQ(in->read(), '5');
    // The mark is set at position 6. Its limit of 0 has no effect: the reset still works after
    // skipping 3 bytes, and again after skipping far past the end.
    in->mark(0);
    EXPECT_EQ(in->skip(3), 3);
    EXPECT_EQ(in->available(), 1);
    in->reset();
    EXPECT_EQ(in->available(), 4) << "available grows again by the distance moved back";
    EXPECT_EQ(in->read(), '6');
    EXPECT_EQ(in->skip(100), 100) << "never clamped";
    EXPECT_EQ(in->read(), -1);
    in->reset();
    EXPECT_EQ(in->read(), '6');
}

TEST_F(FileTest, ReadAllCollectsUntilNothingIsAvailable) {
    std::string content;
    for (int i = 0; i < 1300; ++i) content.push_back(char('a' + i % 26));
    NativeFileInputStream* in = openWith("all.bin", content);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(bytes(File::readAll(in)), content);
    EXPECT_EQ(in->available(), 0) << "read to the end, not closed";
    EXPECT_EQ(in->read(), -1);

    NativeFileInputStream* empty = openWith("empty.bin", "");
    // An empty stream gives an array of length 0, whereas a null stream gives null.
    ByteArray* none = File::readAll(empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_length, 0);
    EXPECT_EQ(File::readAll(nullptr), nullptr);
    EXPECT_EQ(bytes(File::readWholeFile(file("\\temp\\ALL.bin"))), content);
}

TEST_F(FileTest, ReadAllStopsWhenAReadAnswersNothing) {
    // The length was measured at opening; the file then shrinks, so
    // available stays above 0 while reads answer 0.
    NativeFileInputStream* in = openWith("shrink.bin", std::string(40000, 'q'));
    // A loop that watched available alone would never end here, and an array sized from the
    // measured length would carry 39300 bytes too many.
    ASSERT_NE(in, nullptr);
    std::filesystem::resize_file(root / "temp" / "shrink.bin", 700);
    ByteArray* all = File::readAll(in);
    EXPECT_EQ(bytes(all), std::string(700, 'q'));
    EXPECT_GT(in->available(), 0);
}

TEST_F(FileTest, TheCollectorClosesDroppedStreams) {
    writeHost(root / "temp" / "kept.bin", "k");
    const int before = openDescriptors();
    openAndDrop(20);
    EXPECT_GE(openDescriptors(), before + 40);
    // The stack is scrubbed before collecting, so that pointer values left over from the finished
    // call do not count as references to the streams.
    collector_test::scrubStack();
    ASSERT_TRUE(collector_test::collectNow(om()));
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileTest, ListIsAlwaysEmptyAndSpaceIsUnbounded) {
    // The folder really holds a file, so the empty list is not just the truth about an empty
    // folder.
    writeHost(appFolder() / "rms_a.rms", "");
    java_util_Vector* v = File::list(File::make(File::getAppFolder()));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size(), 0);
    EXPECT_NE(File::list(nullptr), v) << "a new Vector each time";
    EXPECT_EQ(File::getAvailableSize(), 2147483647);
}

}  // namespace
