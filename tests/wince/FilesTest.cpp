/*
 * Drives the device file layer through its device-style calls and then checks the result on the
 * host. A fresh device root is set up for each test inside a new temporary folder, and the tests
 * open, rename and delete files by backslash paths in mixed case. They then look at the same files
 * with std::filesystem and plain streams, which bypass the layer, so an error in its path mapping
 * cannot hide itself. Space beside the root, but inside the temporary folder, holds the files that
 * must stay untouched.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "wince/wince.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a check against "" does not prove that
// the file exists.
std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is flushed and closed on return, so a device call made
// next sees the whole text. The path skips the mapper, so callers must spell names in lower case
// for device calls to find them.
void writeHostFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class DeviceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tv-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        // The root sits one level below base, which lets tests place files outside the root that
        // TearDown still removes.
        root = base / "device";
        ASSERT_TRUE(WinceSetDeviceRoot(root.c_str()));
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path base;
    fs::path root;
};

TEST_F(DeviceFiles, RootAndItsFoldersArePrivate) {
    // The empty entry stands for the root itself, since root / "" names the same folder. Nothing
    // in the fixture creates these folders, so setting the root must have done it.
    for (const char* folder : {"", "program files", "program files/tarnvale",
                               "program files/tarnvale/quillmoor", "temp"}) {
        struct stat st;
        ASSERT_EQ(::stat((root / folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(WinceDeviceRoot(), root.string());
    EXPECT_FALSE(WinceSetDeviceRoot("relative/root"));
    EXPECT_FALSE(WinceSetDeviceRoot("/"));
    EXPECT_EQ(WinceDeviceRoot(), root.string()) << "a refused root leaves the old one";
}

TEST_F(DeviceFiles, MapperJoinsFoldedComponentsUnderTheRoot) {
    // Either separator works, a leading one is optional, and upper case folds to lower. Dots are
    // refused as whole components "." and "..", but pass inside a longer name such as "a..b" or
    // "...x".
    const struct {
        const char* device;
        const char* host;  // relative to the root
    } cases[] = {
        {"\\Program Files\\Tarnvale\\Quillmoor\\data.bar", "program files/tarnvale/quillmoor/data.bar"},
        {"/Program Files/TARNVALE/quillmoor/Data.Bar", "program files/tarnvale/quillmoor/data.bar"},
        {"\\temp/Sound1.OGG", "temp/sound1.ogg"},
        {"log.txt", "log.txt"},
        {"\\a..b\\...x\\.hidden", "a..b/...x/.hidden"},
        {"\\store~1@_x.rms", "store~1@_x.rms"},
    };
    for (const auto& c : cases) {
        std::string host;
        ASSERT_TRUE(WinceMapPath(c.device, host)) << c.device;
        EXPECT_EQ(host, (root / c.host).string()) << c.device;
    }
    std::string host;
    // A lone separator is the root, without a trailing slash on the host path.
    ASSERT_TRUE(WinceMapPath("\\", host));
    EXPECT_EQ(host, root.string());
}

TEST_F(DeviceFiles, MapperRefusesDotsEmptyComponentsControlAndEightBitBytes) {
    // One separator and MAX_PATH letters make MAX_PATH + 1 characters, while each character by
    // itself is acceptable.
    const std::string tooLong = "\\" + std::string(MAX_PATH, 'a');
    // The literal holding \x1b is split in two because a hex escape takes in as many hex digits as
    // follow, and "b" is one.
    const char* refused[] = {
        "",
        "..",
        "\\..",
        "\\temp\\..\\..\\etc\\passwd",
        "/temp/../x",
        ".",
        "\\.\\temp",
        "\\temp\\.",
        "\\temp\\\\x",
        "//temp",
        "\\temp\\",
        "\\temp\\a\tb",
        "\\temp\\a\nb",
        "\\temp\\a\x1b" "b",
        "\\temp\\a\x7f",
        "\\temp\\caf\xc3\xa9",
        "\\temp\\\x80",
        "\\temp\\\xff",
        tooLong.c_str(),
    };
    for (const char* path : refused) {
        std::string host;
        // Cleared so that EINVAL left by the previous path cannot satisfy the check.
        errno = 0;
        EXPECT_FALSE(WinceMapPath(path, host)) << path;
        EXPECT_EQ(errno, EINVAL) << path;
        errno = 0;
        EXPECT_EQ(ce::fopen(path, "wb"), nullptr) << path;
        EXPECT_EQ(errno, EINVAL) << path;
    }

    // Wide paths: a unit of 0x80 or above is refused, never narrowed.
    const char16_t* wideRefused[] = {u"\\temp\\caf\u00e9", u"\\temp\\\u0141", u"\\temp\\\u0100a", u"\\..\\x"};
    // Cutting units to eight bits would make harmless-looking names: 0x0141 would become 0x41, the
    // letter A, and 0x0100 would become 0, ending the path early.
    for (const char16_t* path : wideRefused) {
        std::string host;
        EXPECT_FALSE(WinceMapPathW(path, host));
        EXPECT_EQ(_wfopen(path, u"wb"), nullptr);
    }
    std::string host;
    ASSERT_TRUE(WinceMapPathW(u"\\TEMP\\x.TXT", host));
    EXPECT_EQ(host, (root / "temp/x.txt").string());
}

TEST_F(DeviceFiles, NothingMapsOutsideTheRoot) {
    // Random paths over an alphabet rich in separators and dots.
    const char alphabet[] = {'\\', '/', '.', '.', 'a', 'B', ' ', '~', '\x01', '\x80', ':'};
    // The fixed seed and plain modulo give the same paths on every run, so a failure can be
    // repeated.
    std::mt19937 rng(1234);
    // The trailing slash matters: without it a sibling folder such as "device2" would count as
    // lying under "device".
    const std::string prefix = root.string() + "/";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string path;
        const int len = 1 + int(rng() % 12);
        for (int k = 0; k < len; ++k) path.push_back(alphabet[rng() % sizeof(alphabet)]);
        std::string host;
        // A refusal is a fine outcome here; the checks below concern paths that were accepted.
        if (!WinceMapPath(path.c_str(), host)) continue;
        ++accepted;
        ASSERT_TRUE(host == root.string() || host.starts_with(prefix)) << path;
        const fs::path rel = fs::path(host).lexically_relative(root);
        for (const fs::path& part : rel) {
            ASSERT_NE(part, "..") << path;
        }
        // Normalising would change a path that held ".", ".." or a doubled slash, so equality
        // shows that none is left.
        ASSERT_EQ(fs::path(host).lexically_normal(), fs::path(host)) << path << " -> " << host;
    }
    // Without this the test would also pass if the mapper refused everything.
    EXPECT_GT(accepted, 100) << "the alphabet also makes acceptable paths";
}

TEST_F(DeviceFiles, FilesAreReachedByAnyCaseAndStoredLowerCase) {
    FILE* f = ce::fopen("\\Temp\\Mixed.TXT", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("hello", 1, 5, f), 5u);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_TRUE(fs::exists(root / "temp" / "mixed.txt"));

    f = _wfopen(u"\\TEMP\\MIXED.txt", u"rb");
    ASSERT_NE(f, nullptr);
    // Eight zeroed bytes for five read, so the text stays terminated for the string comparison.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
    EXPECT_STREQ(buf, "hello");
    std::fclose(f);

    struct stat st;
    ASSERT_EQ(::stat((root / "temp" / "mixed.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "new files are private";
}

TEST_F(DeviceFiles, ModesCreateTruncateAppendAndRefuseNonsense) {
    FILE* f = ce::fopen("\\temp\\m.bin", "rb");
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(errno, ENOENT);

    writeHostFile(root / "temp" / "m.bin", "0123456789");
    f = ce::fopen("\\temp\\m.bin", "wb+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fseek(f, 0, SEEK_END), 0);
    // The ten digits are gone, so the end of the file is at offset 0.
    EXPECT_EQ(std::ftell(f), 0) << "wb+ empties the file";
    std::fputs("ab", f);
    std::fclose(f);

    f = ce::fopen("\\temp\\m.bin", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("cd", f);
    std::fclose(f);
    EXPECT_EQ(readHostFile(root / "temp" / "m.bin"), "abcd");

    // The modes include a doubled letter, a doubled plus and one without r, w or a. Some begin
    // with a valid "w", so the mode must be judged whole before the file is opened, or the file
    // would be emptied first.
    for (const char* mode : {"", "x", "rw", "rbb", "r++", "wbt", "b"}) {
        errno = 0;
        EXPECT_EQ(ce::fopen("\\temp\\m.bin", mode), nullptr) << mode;
        EXPECT_EQ(errno, EINVAL) << mode;
    }
    EXPECT_EQ(readHostFile(root / "temp" / "m.bin"), "abcd") << "a refused mode touches nothing";
}

TEST_F(DeviceFiles, OnlyRegularFilesOpen) {
    EXPECT_EQ(ce::fopen("\\temp", "rb"), nullptr);
    EXPECT_EQ(ce::fopen("\\", "rb"), nullptr);
    EXPECT_EQ(ce::fopen("\\temp", "wb"), nullptr);
    // Opening a FIFO normally waits for the other end, and no one holds it here. Both directions
    // must therefore be refused without waiting.
    ASSERT_EQ(::mkfifo((root / "temp" / "fifo").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ce::fopen("\\temp\\fifo", "rb"), nullptr);
    EXPECT_EQ(ce::fopen("\\temp\\fifo", "wb"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "a FIFO never blocks";
}

TEST_F(DeviceFiles, LinksPlantedInTheRootAreNotFollowedForWrites) {
    const fs::path outside = base / "outside";
    fs::create_directory(outside);
    writeHostFile(outside / "target", "precious");
    fs::create_symlink(outside / "target", root / "temp" / "link.txt");
    fs::create_directory_symlink(outside, root / "temp" / "linkdir");

    // The link is tried as the last component, where ELOOP is expected, and as a folder on the
    // way, both to an existing file and to a new name that would be created outside.
    for (const char* mode : {"wb", "wb+", "a", "r+b", "w"}) {
        errno = 0;
        EXPECT_EQ(ce::fopen("\\temp\\link.txt", mode), nullptr) << mode;
        EXPECT_EQ(errno, ELOOP) << mode;
        EXPECT_EQ(ce::fopen("\\temp\\LinkDir\\target", mode), nullptr) << mode;
        EXPECT_EQ(ce::fopen("\\temp\\linkdir\\new", mode), nullptr) << mode;
    }
    EXPECT_EQ(_wfopen(u"\\temp\\link.txt", u"w"), nullptr);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The refused reopen must leave the stream open, since the test closes it itself afterwards.
    EXPECT_EQ(_wfreopen(u"\\temp\\link.txt", u"w+", stream), nullptr);
    std::fclose(stream);
    EXPECT_FALSE(CreateDirectoryW(u"\\temp\\linkdir\\sub", nullptr));
    EXPECT_FALSE(DeleteFileW(u"\\temp\\linkdir\\target"));

    // Renaming over a link replaces the link, not what it points to.
    writeHostFile(root / "temp" / "fresh", "new");
    EXPECT_EQ(ce::rename("\\temp\\fresh", "\\temp\\link.txt"), 0);
    EXPECT_FALSE(fs::is_symlink(root / "temp" / "link.txt"));
    EXPECT_EQ(readHostFile(root / "temp" / "link.txt"), "new");

    EXPECT_EQ(readHostFile(outside / "target"), "precious");
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_FALSE(fs::exists(outside / "sub"));
}

TEST_F(DeviceFiles, HardLinksPlantedInTheRootAreNeverWritten) {
    const fs::path outside = base / "outside";
    writeHostFile(outside, "precious");
    fs::create_hard_link(outside, root / "temp" / "hard.txt");

    // A hard link looks like an ordinary file, and what gives it away is its link count, hence
    // EMLINK.
    for (const char* mode : {"wb", "wb+", "w", "a", "ab+", "r+", "r+b"}) {
        errno = 0;
        EXPECT_EQ(ce::fopen("\\temp\\hard.txt", mode), nullptr) << mode;
        EXPECT_EQ(errno, EMLINK) << mode;
        // Read back after each mode, because a "w" open that truncated before it looked at the
        // link count would fail and still have destroyed the data.
        EXPECT_EQ(readHostFile(outside), "precious") << mode << ": not even emptied";
    }
    EXPECT_EQ(_wfopen(u"\\temp\\hard.txt", u"w"), nullptr);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(_wfreopen(u"\\temp\\hard.txt", u"w+", stream), nullptr);
    std::fclose(stream);

    FILE* f = ce::fopen("\\temp\\hard.txt", "rb");
    ASSERT_NE(f, nullptr) << "reads may reach it";
    std::fclose(f);

    // Replacing the name leaves the other name's file alone.
    writeHostFile(root / "temp" / "fresh", "new");
    EXPECT_EQ(ce::rename("\\temp\\fresh", "\\temp\\hard.txt"), 0);
    EXPECT_EQ(readHostFile(root / "temp" / "hard.txt"), "new");
    // After the rename this name belongs to the fresh file, which has one link, so writing is
    // allowed again.
    f = ce::fopen("\\temp\\hard.txt", "wb");
    ASSERT_NE(f, nullptr) << "a file of one name is written as before";
    std::fclose(f);
    EXPECT_EQ(readHostFile(root / "temp" / "hard.txt"), "");
    EXPECT_EQ(readHostFile(outside), "precious");
}

TEST_F(DeviceFiles, RenameReplacesMoveRefusesAnExistingTarget) {
    writeHostFile(root / "temp" / "a", "A");
    writeHostFile(root / "temp" / "b", "B");
    // The move fails because the target exists and leaves both files alone; the rename below then
    // replaces the same target.
    EXPECT_FALSE(MoveFileW(u"\\temp\\a", u"\\temp\\b"));
    EXPECT_EQ(readHostFile(root / "temp" / "b"), "B");
    EXPECT_EQ(ce::rename("\\temp\\A", "\\TEMP\\B"), 0);
    EXPECT_EQ(readHostFile(root / "temp" / "b"), "A");
    EXPECT_FALSE(fs::exists(root / "temp" / "a"));
    EXPECT_TRUE(MoveFileW(u"\\temp\\b", u"\\temp\\c"));
    EXPECT_EQ(readHostFile(root / "temp" / "c"), "A");
    EXPECT_NE(ce::rename("\\temp\\missing", "\\temp\\c"), 0);
    EXPECT_NE(ce::rename("\\temp\\c", "\\temp\\..\\c"), 0);
}

TEST_F(DeviceFiles, FoldersAndDeletion) {
    EXPECT_TRUE(CreateDirectoryW(u"\\Temp\\Sub", nullptr));
    EXPECT_TRUE(fs::is_directory(root / "temp" / "sub"));
    EXPECT_FALSE(CreateDirectoryW(u"\\temp\\sub", nullptr)) << "exists already";
    EXPECT_FALSE(CreateDirectoryW(u"\\temp\\no\\deeper", nullptr)) << "one folder at a time";

    writeHostFile(root / "temp" / "sub" / "f", "x");
    EXPECT_TRUE(DeleteFileW(u"\\temp\\SUB\\F"));
    EXPECT_FALSE(fs::exists(root / "temp" / "sub" / "f"));
    EXPECT_FALSE(DeleteFileW(u"\\temp\\sub\\f"));
    writeHostFile(root / "temp" / "g", "x");
    EXPECT_EQ(_wremove(u"\\temp\\g"), 0);
    EXPECT_NE(ce::remove("\\temp\\g"), 0);
}

TEST_F(DeviceFiles, ReopenedStreamWritesTheLogFile) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    writeHostFile(root / "log.txt", "old log that is longer");
    ASSERT_EQ(_wfreopen(u"\\Log.txt", u"w+", stream), stream);
    std::fputs("line 1\n", stream);
    std::fflush(stream);
    EXPECT_EQ(readHostFile(root / "log.txt"), "line 1\n");
    EXPECT_EQ(_commit(_fileno(stream)), 0);

    EXPECT_EQ(_wfreopen(u"\\no\\such\\folder\\log.txt", u"w+", stream), nullptr);
    // Standard freopen closes the old stream even when it fails. Here the log must go on after the
    // first line, so the callers' stream stays usable.
    std::fputs("line 2\n", stream);
    std::fflush(stream);
    EXPECT_EQ(readHostFile(root / "log.txt"), "line 1\nline 2\n") << "a failed reopen keeps the stream";
    std::fclose(stream);
}

TEST_F(DeviceFiles, ProgramFilesFolderIsTheDevicePath) {
    WCHAR buffer[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_EQ(std::u16string(buffer), u"\\Program Files");
    // Another folder id and a null buffer both give failure.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, buffer, 5, FALSE));
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, nullptr, CSIDL_PROGRAM_FILES, FALSE));
}

}  // namespace
