// tarnvale-data as a program: the demo data built into a device root, then
// listed and printed through the game's own readers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/ArchiveWriter.h"
#include "tools/databuild/CinematicSource.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/SceneSource.h"
#include "tools/databuild/ScriptSource.h"
#include "tools/databuild/SoundPack.h"
#include "tools/databuild/TextPackWriter.h"
#include "tools/databuild/TileMapSource.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;

namespace {

// What one run of the program left: its exit status and the full text of its two output streams,
// kept apart so that a test can require one of them to be empty.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Each test gets its own temporary folder with a freshly built device root. The build runs inside
// the test program, while the tool runs as a separate process and sees only the files. The build's
// result and the sources in kProjectData are what its output is judged against.
class DataTool : public ::testing::Test {
protected:
    void SetUp() override { result = DeviceRootBuilder(kProjectData, root).build(); }

    // The arguments reach the shell as they are, so a caller must quote paths itself. Every run
    // overwrites the same two files, which is why their text is read into the Outcome at once.
    Outcome run(const std::string& arguments) {
        const fs::path out = dir.path() / "out.txt";
        const fs::path err = dir.path() / "err.txt";
        const std::string command = std::string("'") + TARNVALE_DATA + "' " + arguments + " >'" + out.string() +
                                    "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        // system returns a wait status, not the exit code. When the shell did not end normally the
        // code is -1, which no test expects.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out), readText(err)};
    }
    // Options stand before the command word, and the quotes keep a root path with spaces in one
    // piece.
    std::string onRoot(const std::string& command) { return "--root '" + root.string() + "' " + command; }

    // Must stay declared before root: members are initialised in this order, and root is made from
    // this folder's path.
    devicefmt::TempDir dir;
    fs::path root = dir.path() / "device";
    BuildResult result;
};

TEST_F(DataTool, ListsTheArchiveAndThePacks) {
    const Outcome list = run(onRoot("list"));
    ASSERT_EQ(list.code, 0) << list.err;
    for (const BuiltResource& r : result.resources) {
        // The line break before and the space after make the whole name match at the start of a
        // line, so a name that is part of another does not pass for it.
        EXPECT_NE(list.out.find("\n" + r.name + " "), std::string::npos) << r.name << " in\n" << list.out;
    }

    // The text pack: entry k fills table k; 0 is empty.
    const Outcome pack = run(onRoot("pack /4"));
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_NE(pack.out.find("5 entries in 1 parts"), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("     0     0          0     - empty"), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("     1     0"), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("packed"), std::string::npos) << pack.out;
}

TEST_F(DataTool, PrintsTheMathTablesAsJson) {
    const Outcome cosine = run(onRoot("array 31 0"));
    ASSERT_EQ(cosine.code, 0) << cosine.err;
    std::string expected = "[";
    // The text is longer than "[" once a number is in it, so the comma goes before every number
    // but the first.
    for (int32_t v : cosineTable()) expected += (expected.size() > 1 ? ", " : "") + std::to_string(v);
    EXPECT_EQ(cosine.out, expected + "]\n");

    // The second table, and the same through --archive.
    const Outcome second = run("--archive '" + result.archivePath.string() + "' array /31 1");
    ASSERT_EQ(second.code, 0) << second.err;
    // Here the pack is written "/31", above "31": both spellings must be accepted.
    EXPECT_TRUE(second.out.starts_with("[0, 1, 1, 2,")) << second.out;
    EXPECT_TRUE(second.out.ends_with(", 32]\n")) << second.out;
}

// The printed tables read back as their sources: the texts came through the
// archive, the LZMA decoder, the text-pack reader and getString unchanged.
TEST_F(DataTool, PrintsTextTablesAsTheirSourcesWriteThem) {
    for (int table : {1, 2, 4}) {
        const fs::path source = kProjectData / "texts" / ("table" + std::to_string(table) + ".txt");
        const Outcome texts = run(onRoot("text 4 " + std::to_string(table)));
        ASSERT_EQ(texts.code, 0) << texts.err;
        // Both sides go through the same parser, so comments and layout in the source file make no
        // difference.
        EXPECT_EQ(parseTextSource(texts.out, "output", table).texts,
                  parseTextSource(readText(source), source.string(), table).texts)
            << texts.out;
    }
    // One line is checked literally, since a comparison of parsed texts does not show how the tool
    // writes them.
    EXPECT_NE(run(onRoot("text 4 1")).out.find("\n2054 = Yes\n"), std::string::npos);
}

// The sound pack through the pack reader: every listed sound with its
// content type and a length read from its own header; the others empty.
TEST_F(DataTool, ListsTheSoundsWithTheirContentTypes) {
    const SoundList list = readSoundList(kProjectData);
    const Outcome types = run(onRoot("soundtypes"));
    ASSERT_EQ(types.code, 0) << types.err;
    std::string expected;
    for (size_t i = 0; i < list.contentTypes.size(); ++i) expected += std::to_string(i) + " " + list.contentTypes[i] + "\n";
    EXPECT_EQ(types.out, expected);

    const Outcome sounds = run(onRoot("sounds"));
    ASSERT_EQ(sounds.code, 0) << sounds.err;
    std::istringstream lines(sounds.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "sound pack /6: 38 entries");
    std::getline(lines, line);
    // The listed sounds by id, null where the list has none. The pointers lead into list.sounds,
    // so list must stay unchanged while they are used.
    std::vector<const ListedSound*> byId(kSoundCount, nullptr);
    for (const ListedSound& s : list.sounds) byId[size_t(s.id)] = &s;
    // The id is tested before a line is read, so the loop does not swallow a line after the last
    // sound; the check below would find it.
    for (int id = 0; id < kSoundCount && std::getline(lines, line); ++id) {
        std::istringstream words(line);
        int sound = -1;
        std::string type, content, bytes, seconds;
        words >> sound >> type >> content >> bytes >> seconds;
        EXPECT_EQ(sound, id) << line;
        // The row of an id without a sound has "empty" as its third word, and its type and length
        // are not looked at.
        if (byId[size_t(id)] == nullptr) {
            EXPECT_EQ(content, "empty") << line;
            continue;
        }
        EXPECT_EQ(type, std::to_string(list.typeOf(*byId[size_t(id)]))) << line;
        EXPECT_EQ(content, contentTypeOf(byId[size_t(id)]->format)) << line;
        // atof gives 0 for text that is no number, so a missing length fails here as well.
        EXPECT_GT(std::atof(seconds.c_str()), 0.0) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;

    // An archive without the content types lists nothing.
    ArchiveWriter archive;
    // A well-formed archive with another resource in it, so the commands fail for the missing
    // content types and not for an unreadable file.
    archive.add("constants.bin", generators().at("pool")(kProjectData));
    const std::vector<uint8_t> bar = archive.build();
    const fs::path barPath = dir.path() / "pool-only.bar";
    // The stream is a temporary: it is closed at the end of this statement, and the file is
    // complete before the tool opens it.
    std::ofstream(barPath, std::ios::binary).write(reinterpret_cast<const char*>(bar.data()), std::streamsize(bar.size()));
    for (const char* command : {"sounds", "soundtypes"}) {
        const Outcome missing = run("--archive '" + barPath.string() + "' " + command);
        EXPECT_EQ(missing.code, 1) << command;
        EXPECT_EQ(missing.out, "") << command;
        EXPECT_NE(missing.err.find("no resource /soundtypes.bin"), std::string::npos) << missing.err;
    }
}

// The demo tile maps came through the archive and the pack reader as their
// sources draw them; the second maps are all zero.
TEST_F(DataTool, PrintsTheTileMapAsItsSourceDrawsIt) {
    const TileSet tiles = readTileSet("maps/tileset.txt", kProjectData);
    // Map m of the tile-map scene's levels in entries 46 + 3m to 48 + 3m.
    for (int m = 0; m < 10; ++m) {
        SCOPED_TRACE(m);
        // Three entries belong to a map: the header, the tile map and the second map. For m = 2
        // they are 52, 53 and 54; the command takes the first, and the printed headings name the
        // other two.
        const int first = 46 + 3 * m;
        const Outcome printed = run(onRoot("tilemap 3 " + std::to_string(first)));
        ASSERT_EQ(printed.code, 0) << printed.err;
        std::istringstream source(readText(kProjectData / "maps" / ("burrow" + std::to_string(m) + ".txt")));
        std::vector<std::string> rows;
        bool inRows = false;
        for (std::string line; std::getline(source, line);) {
            // Tested before inRows is updated, so the "rows" line itself is not taken as a row.
            // Blank lines and those starting with "#" are left out after it.
            if (inRows && !line.empty() && line[0] != '#') rows.push_back(line);
            inRows = inRows || line == "rows";
        }
        // Ends the test here if no row was found, as rows[0] is used for the width below.
        ASSERT_FALSE(rows.empty());
        // Right-aligns a value in three columns, with a space before it except at the start of a
        // row: "7" becomes two spaces and 7 there, three spaces and 7 elsewhere. A value may have
        // at most three characters, or the unsigned subtraction wraps.
        auto cell = [](const std::string& value, bool first) { return std::string(first ? 0 : 1, ' ') + std::string(3 - value.size(), ' ') + value; };
        std::string map, zeros;
        for (const std::string& row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                const int tile = tiles.tileOf[int(row[i])];
                // A negative entry stops the test with the row that holds the character. kNoTile
                // passes and is expected as "-".
                ASSERT_GE(tile, 0) << row;
                map += cell(tile == kNoTile ? "-" : std::to_string(tile), i == 0);
                zeros += cell("0", i == 0);
            }
            map += "\n";
            zeros += "\n";
        }
        // The size is the first row's length by the number of rows, so the header entry is checked
        // against the drawing too.
        EXPECT_EQ(printed.out, std::to_string(rows[0].size()) + " x " + std::to_string(rows.size()) + " tiles\ntile map (entry " +
                                   std::to_string(first + 1) + "):\n" + map + "second map (entry " + std::to_string(first + 2) +
                                   "):\n" + zeros);
    }
}

TEST_F(DataTool, PrintsTheDemoCinematicsInTheirSourceForm) {
    const Outcome printed = run(onRoot("cinematic 3 45"));
    ASSERT_EQ(printed.code, 0) << printed.err;
    // The printed text is turned back into a stream and compared with the one made from the source
    // file, so comments and spacing there do not matter.
    EXPECT_EQ(writeCinematics(printed.out, "printed"), readCinematicSource("cinematics/scene22.txt", kProjectData))
        << printed.out;
}

TEST_F(DataTool, PrintsASceneInTheFormOfItsSource) {
    const Outcome printed = run(onRoot("scene 3 0"));
    ASSERT_EQ(printed.code, 0) << printed.err;
    // The source is parsed and formatted again, which gives the tool's exact layout to compare
    // with, whatever the layout of the file.
    EXPECT_EQ(printed.out, formatSceneSource(parseSceneSource(readText(kProjectData / "scenes" / "scene0.txt"), "scene0", 0)));
    // With the start position 0, rfind can match only at the beginning, so this tests what the
    // output starts with.
    EXPECT_EQ(printed.out.rfind("camera 1 0 0 size 640 480\n", 0), 0u);  // the camera first
}

// The scripts as the game reads them: the same text as the source set prints,
// and assembled again the same three entries.
TEST_F(DataTool, PrintsTheDemoScriptsInTheirSourceForm) {
    const Outcome printed = run(onRoot("scripts 5"));
    ASSERT_EQ(printed.code, 0) << printed.err;
    const ScriptSet demo = readScriptSource("scripts/scripts.txt", kProjectData);
    EXPECT_EQ(printed.out, printScripts(demo));
    // The equal text above does not show that it can be assembled; here it is, and must give the
    // same pack entries as the source set.
    EXPECT_EQ(scriptPackEntries(assembleScripts(printed.out, "printed", kProjectData)), scriptPackEntries(demo)) << printed.out;
}

TEST_F(DataTool, FailuresExitWithTheLogAndNoOutput) {
    struct Case {
        std::string arguments;
        int code;
        std::string err;
    };
    // Status 1 is for data that is absent or of the wrong kind, status 2 for a command line that
    // cannot be carried out. Entry 46 is the header of the first tile map, so reading it as
    // cinematics runs out inside a track. The tile layer at 32766 would need three entries, up to
    // 32768, and counts as a wrong argument.
    const std::vector<Case> cases = {
        {onRoot("array 4 0"), 1, "entry 0 of pack \"4\" is empty"},
        {onRoot("array 4 9"), 1, "pack \"4\" has no entry 9"},
        {onRoot("pack 99"), 1, "no pack \"99\""},
        {onRoot("text 4 0"), 1, "fills no text table"},
        {onRoot("tilemap 3 36"), 1, "entry 36 holds no tile layer header"},
        {onRoot("cinematic 3 43"), 1, "entry 43 holds no cinematics"},
        {onRoot("cinematic 3 46"), 1, "entry 46: offset 4: the stream ends inside a track header"},
        {onRoot("scene 3 99"), 1, "pack \"3\" has no entry 99"},
        {onRoot("scripts 3"), 1, "entry 5 is not an array of bytes"},
        {onRoot("tilemap 3 32766"), 2, "a tile layer takes entries 32766 to 32768"},
        {onRoot("array 31 x"), 2, "\"x\" is not an entry number"},
        {onRoot("array 31"), 2, "wrong arguments"},
        {onRoot("sprites"), 2, "unknown command"},
        {"--root '" + (dir.path() / "none").string() + "' list", 1, "no data archive"},
        {"--archive '" + (dir.path() / "none.bar").string() + "' list", 1, "no archive file"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments;
        // Nothing may be printed before the failure, so a caller who redirects the output never
        // gets half a listing.
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.arguments << ":\n" << r.err;
    }
}

}  // namespace
