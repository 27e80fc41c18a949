/*
 * Builds device roots from small data folders and from the project's own data, then decodes the
 * archive with the devicefmt readers and compares the result with the input. Fixture writes a
 * complete valid data folder on construction; a test overwrites one input at a time and builds
 * again over the same root. A refused build comes back from buildError as message text, so
 * refusals are checked by fragments of that text and by the archive keeping the bytes of an
 * earlier good build. The last test exercises writeFileAtomically on its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/AtomicFile.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/DeviceRootBuilder.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;

namespace {

std::string asText(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    return out;
}

// Keeps the nine permission bits and drops the file type. stat follows links, and when it fails
// the zeroed struct makes the result 0 after the failure is recorded.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// A small data folder: one generated resource of each kind and a copied file.
struct Fixture {
    // Must stay the first member: data and root are initialised from it in declaration order, and
    // its destructor removes everything beneath them.
    devicefmt::TempDir dir;
    fs::path data = dir.path() / "data";
    fs::path root = dir.path() / "device";

    Fixture() {
        writeText(data / "strings" / "pool.json",
                  R"([{"index": 0, "value": "Server", "role": "r"}, {"index": 2, "value": "caf\u00e9", "role": "r"}])");
        writeText(data / "app.jad.json", R"([{"name": "Server", "value": "http://127.0.0.1:8765/"}])");
        // The length is given because the first byte is zero; without it the string would end
        // there and the file would be empty.
        writeText(data / "packs" / "raw.bin", std::string("\x00\x01\x02", 3));
        writeArchiveList(R"([{"name": "constants.bin", "source": "generated:pool"},
                             {"name": "app.jad", "source": "generated:jad"},
                             {"name": "5", "source": "file:packs/raw.bin"}])");
    }
    // The text is spliced in as it stands, so a caller can also pass something other than an
    // array, as the "not a list" case does.
    void writeArchiveList(const std::string& resources) {
        writeText(data / "archive.json", R"({"resources": )" + resources + "}");
    }
    fs::path archive() const { return root / kAppFolder / kArchiveName; }
    // Returns an empty string when the build succeeds, in which no expected fragment can be found,
    // so an accepted fault fails the test. Exceptions of other types pass through to the test
    // framework.
    std::string buildError() const {
        try {
            DeviceRootBuilder(data, root).build();
        } catch (const DataBuildError& e) {
            return e.what();
        }
        return "";
    }
};

TEST(DeviceRootBuilder, BuildsTheProjectDataIntoARoot) {
    devicefmt::TempDir dir;
    const fs::path root = dir.path() / "device";
    const BuildResult result = DeviceRootBuilder(kProjectData, root).build();

    EXPECT_EQ(result.archivePath, root / "program files" / "tarnvale" / "quillmoor" / "data.bar");
    EXPECT_TRUE(fs::is_directory(root / "temp"));
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(root / "program files" / "tarnvale" / "quillmoor"), 0700u);
    const std::vector<uint8_t> file = devicefmt::readFile(result.archivePath);
    EXPECT_EQ(file.size(), result.archiveSize);

    const auto poolBytes = devicefmt::findResource(file, u"/constants.bin");
    ASSERT_TRUE(poolBytes);
    const std::vector<std::u16string> pool = devicefmt::readStringPool(*poolBytes);
    // Stops the test here on a short pool, because the fixed indices below, up to 177, are read
    // without a bounds check.
    ASSERT_GT(pool.size(), 328u);
    EXPECT_EQ(pool[14], u"");
    EXPECT_EQ(pool[170], u"\\");

    const auto jadBytes = devicefmt::findResource(file, u"app.jad");
    ASSERT_TRUE(jadBytes);
    const auto props = devicefmt::parseJad(*jadBytes);
    // Every property name the code reads from the pool has a value.
    for (int entry : {0, 1, 68, 76, 78, 79, 80, 83, 84, 177}) {
        // count is used instead of at so that one missing name is reported and the loop still
        // checks the rest.
        EXPECT_TRUE(props.count(asText(pool[entry]))) << "entry " << entry << " " << asText(pool[entry]);
    }
    EXPECT_EQ(props.at(asText(pool[0])), "http://127.0.0.1:8765/");

    // A second build replaces the archive and creates no folder.
    EXPECT_TRUE(DeviceRootBuilder(kProjectData, root).build().createdFolders.empty());
}

TEST(DeviceRootBuilder, PacksGeneratedAndCopiedResourcesInListOrder) {
    Fixture f;
    const BuildResult result = DeviceRootBuilder(f.data, f.root).build();
    ASSERT_EQ(result.resources.size(), 3u);
    EXPECT_EQ(result.resources[2].name, "5");
    EXPECT_EQ(result.resources[2].size, 3u);

    const std::vector<uint8_t> file = devicefmt::readFile(f.archive());
    const auto index = devicefmt::readArchiveIndex(file);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].name, u"constants.bin");
    EXPECT_EQ(index[1].name, u"app.jad");
    EXPECT_EQ(devicefmt::readStringPool(*devicefmt::findResource(file, u"constants.bin")),
              (std::vector<std::u16string>{u"Server", u"", u"caf\u00E9"}));
    // The capitals match "app.jad" because the lookup folds ASCII case; the next line does the
    // same for a leading slash.
    EXPECT_EQ(devicefmt::parseJad(*devicefmt::findResource(file, u"APP.JAD")).at("Server"), "http://127.0.0.1:8765/");
    EXPECT_EQ(*devicefmt::findResource(file, u"/5"), (std::vector<uint8_t>{0, 1, 2}));
}

TEST(DeviceRootBuilder, FaultyDataLeavesTheRootAsItWas) {
    Fixture f;
    DeviceRootBuilder(f.data, f.root).build();
    const std::vector<uint8_t> before = devicefmt::readFile(f.archive());

    struct Case {
        const char* what;
        std::string resources;
        std::string expected;
    };
    // Each row replaces the whole resource list. "a" and "A" clash because the lookup folds case
    // and takes the first match, so the second entry could not be reached.
    const std::vector<Case> cases = {
        {"unknown generator", R"([{"name": "x", "source": "generated:sprites"}])", "unknown generator \"sprites\""},
        {"unknown source", R"([{"name": "x", "source": "http://example"}])", "neither"},
        {"missing file", R"([{"name": "x", "source": "file:packs/none.bin"}])", "no such file"},
        {"a folder", R"([{"name": "x", "source": "file:packs"}])", "not a regular file"},
        {"leaving the data folder", R"([{"name": "x", "source": "file:../device/temp"}])", "\"..\""},
        {"absolute path", R"([{"name": "x", "source": "file:/etc/hostname"}])", "relative"},
        {"duplicate name", R"([{"name": "a", "source": "file:packs/raw.bin"},
                              {"name": "A", "source": "file:packs/raw.bin"}])", "same name as \"a\""},
        {"leading slash", R"([{"name": "/a", "source": "file:packs/raw.bin"}])", "leading \"/\""},
        {"row without source", R"([{"name": "a"}])", "needs \"name\" and \"source\""},
        {"not a list", R"({"name": "a"})", "\"resources\" array"},
    };
    for (const Case& c : cases) {
        f.writeArchiveList(c.resources);
        const std::string message = f.buildError();
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << " gave \"" << message << "\"";
        EXPECT_NE(message.find(".json"), std::string::npos) << c.what << ": names the source file: " << message;
    }

    // The last case left a faulty list behind; a valid one is needed so that the next errors come
    // from pool.json.
    f.writeArchiveList(R"([{"name": "constants.bin", "source": "generated:pool"}])");
    // The expected "row 0" is the position in the array, not the row's index value 1.
    writeText(f.data / "strings" / "pool.json", R"([{"index": 1, "value": "x"}])");
    EXPECT_NE(f.buildError().find("pool.json: row 0"), std::string::npos) << f.buildError();
    // Cut-off JSON has no rows to point at, so just the file name is expected in the message.
    writeText(f.data / "strings" / "pool.json", "[{\"index\": 1,");
    EXPECT_NE(f.buildError().find("pool.json"), std::string::npos) << f.buildError();
    fs::remove(f.data / "archive.json");
    EXPECT_NE(f.buildError().find("archive.json: no such file"), std::string::npos) << f.buildError();

    EXPECT_EQ(devicefmt::readFile(f.archive()), before);
    for (const auto& e : fs::directory_iterator(f.archive().parent_path())) {
        EXPECT_EQ(e.path().filename(), "data.bar") << "no temporary file is left";
    }
}

TEST(DeviceRootBuilder, RefusesAFileInThePlaceOfAFolder) {
    Fixture f;
    // A regular file now sits where the builder needs the first folder of the archive's path.
    writeText(f.root / "program files", "not a folder");
    EXPECT_NE(f.buildError().find("cannot create folder"), std::string::npos) << f.buildError();
}

TEST(AtomicFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    devicefmt::TempDir dir;
    const fs::path path = dir.path() / "data.bar";
    writeFileAtomically(path, devicefmt::bytesOf("old content"));
    writeFileAtomically(path, devicefmt::bytesOf("new"));
    EXPECT_EQ(devicefmt::readFile(path), devicefmt::bytesOf("new"));
    EXPECT_EQ(modeOf(path), 0644u);
    // Counts the folder's entries: a temporary file left beside data.bar would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A link in the file's place is replaced, not followed.
    const fs::path target = dir.path() / "elsewhere";
    writeFileAtomically(target, devicefmt::bytesOf("keep"));
    // The old file has to go first, since create_symlink fails when the path exists.
    fs::remove(path);
    fs::create_symlink(target, path);
    writeFileAtomically(path, devicefmt::bytesOf("new"));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(devicefmt::readFile(target), devicefmt::bytesOf("keep"));

    try {
        writeFileAtomically(dir.path() / "missing" / "data.bar", devicefmt::bytesOf("x"));
        // Reached when the write does not throw although its parent folder is absent; FAIL also
        // leaves the test.
        FAIL();
    } catch (const DataBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
}

}  // namespace
