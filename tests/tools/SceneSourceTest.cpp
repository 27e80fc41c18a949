// Scene sources: the entity records they write, read back as the game reads
// them and printed in the same form, and the refusals that name the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/journey/EntityRecord.h"
#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/SceneSource.h"

using namespace databuild;
using namespace data_files;
namespace er = entityrecord;

namespace {

// Walks the bytes record by record. `readRecord` moves `pos` on, so the loop ends when the last
// record stops exactly at the end of the data. `EXPECT_EQ` does not leave the function, so the
// break after a failure keeps the loop from retrying a place it cannot get past. `HasFailure`
// covers the whole running test, so an earlier failure also cuts the list short.
std::vector<er::Record> readBack(const std::vector<uint8_t>& bytes) {
    std::vector<er::Record> out;
    size_t pos = 0;
    while (pos < bytes.size()) {
        er::Record r;
        EXPECT_EQ(er::readRecord(bytes.data(), bytes.size(), pos, r), er::Read::OK) << "at byte " << pos;
        if (::testing::Test::HasFailure()) break;
        out.push_back(r);
    }
    return out;
}

// Turns the outcome of a parse into text: the message of a `DataBuildError`, or "(no error)",
// which accepting tests compare with. Other exceptions pass through and fail the test. The scene
// number matters because some trigger types count differently from scene to scene.
std::string errorOf(const std::string& text, int scene = 3) {
    try {
        parseSceneSource(text, "s.txt", scene);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "(no error)";
}

// The source mixes spellings on purpose: a kind by number, `anim none` and a trailing comment do
// not survive printing. The round trip is therefore judged on the bytes and not on the text.
TEST(SceneSource, EveryKindWritesItsBytesAndReadsBackToTheSameSource) {
    const std::string source =
        "camera 1 0 0 size 640 480\n"
        "8 2 -16 8 size 2000 480   # bounds by number\n"
        "strip 3 -32768 32767 sprite 111 anim 2 variants 3 type 4 gap -5 40 speed -7 event 4\n"
        "party 4 1 2 sprite 3 anim none type 15 flags 0x8\n"
        "layer 5 1 2 sprite 73 anim 1 type 2 speed 3 clear 0x8 place 7 event 0\n"
        "block 6 0 0 triangle 100 100 200 100 100 200\n"
        "object 7 1 2 sprite 5 type 21 flags 0x80000000\n"
        "walker 8 900 380 sprite 1 type 13\n"
        "trigger 9 0 0 type 21 triangle -1 2 3 4 5 600\n"
        "passive 10 0 0 sprite 40 type 22 flags 0x1\n"
        "ignored 11 0 0\n"
        "counter-strip 12 0 0 sprite 40 anim 0 variants 2 type 4 gap 0 0 speed 1\n"
        "tile-walker 13 0 0 sprite 1 type 23\n"
        "plain 14 5 6\n";
    const std::vector<er::Record> parsed = parseSceneSource(source, "s.txt", 3);
    const std::vector<uint8_t> bytes = writeSceneRecords(parsed);
    // Records have a fixed length per kind, so the total must be the plain sum, with nothing
    // between or after them.
    size_t expected = 0;
    for (const er::Record& r : parsed) expected += er::recordLength(r.kind);
    // For the camera the bytes are the kind in one byte, then id, x, y, width and height as 16-bit
    // little-endian words: 640 is 0x0280, written 0x80, 2, and 480 is 0x01E0, written 0xE0, 1.
    // That makes 11 bytes.
    EXPECT_EQ(bytes.size(), expected);
    // The first record byte for byte; the unused block of kind 10 is zeros.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 11),
              (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1}));

    const std::vector<er::Record> read = readBack(bytes);
    // Has to be an ASSERT: the checks below index into `read`.
    ASSERT_EQ(read.size(), parsed.size());
    const std::string printed = formatSceneSource(read);
    EXPECT_EQ(writeSceneRecords(parseSceneSource(printed, "printed", 3)), bytes);
    // `anim none` is the default and is left out of the printed line.
    EXPECT_NE(printed.find("party 4 1 2 sprite 3 type 15 flags 0x8\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("layer 5 1 2 sprite 73 anim 1 type 2 speed 3 clear 0x8 place 7 event 0\n"), std::string::npos);
    EXPECT_NE(printed.find("object 7 1 2 sprite 5 type 21 flags 0x80000000\n"), std::string::npos);
    // Kind 8 was given by number and comes back under its name.
    EXPECT_NE(printed.find("bounds 2 -16 8 size 2000 480\n"), std::string::npos);
    // The lowest 16-bit value keeps its sign through the bytes.
    EXPECT_EQ(read[2].x, -32768);
    EXPECT_EQ(read[2].anim, 2);
    EXPECT_EQ(read[3].anim, er::kNone);
    // One byte holds both the bit and what to do with it. `flags 0x8` is bit 3 and is stored as 3
    // + 1 = 4; `clear 0x8` adds 32 and gives 36; `flags 0x80000000` is bit 31 and gives 32, the
    // last value before the clearing ones.
    EXPECT_EQ(read[3].flagByte, 4);
    EXPECT_EQ(read[4].flagByte, 36);
    EXPECT_EQ(read[6].flagByte, 32);
}

// Each limit is tried one step beyond its end. The accepted scene after the loop has 20 triggers,
// 30 blocks and 350 plain lines, 400 in all, so triggers and blocks do not use up the 350
// entities.
TEST(SceneSource, RefusesWhatTheRecordsOrTheSceneCannotHold) {
    auto lines = [](const std::string& line, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += line + "\n";
        return out;
    };
    const std::string trigger = "trigger 1 0 0 type 21 triangle 0 0 1 0 0 1";
    // `error` is a part of the message, not all of it, and `scene` may be left out.
    struct Case {
        std::string text;
        std::string error;
        int scene = 3;
    } cases[] = {
        {"14 1 0 0", "s.txt:1: kind \"14\" is not 0 to 13 or a kind name (camera, strip"},
        {"-1 1 0 0", "s.txt:1: kind \"-1\" is not 0 to 13"},
        {"tree 1 0 0", "s.txt:1: kind \"tree\" is not 0 to 13"},
        {"plain 1 0", "s.txt:1: expected \"<kind> <id> <x> <y> [<field> <value>...]\""},
        {"\nplain 1 32768 0", "s.txt:2: x \"32768\" is not -32768 to 32767"},
        {"plain 70000 0 0", "s.txt:1: id \"70000\" is not -32768 to 32767"},
        {"camera 1 0 0 size 640 480 sprite 3", "s.txt:1: kind camera (0) carries no sprite"},
        {"trigger 1 0 0 type 2 triangle 0 0 1 0 0 1 flags 0x1", "s.txt:1: kind trigger (7) carries no flags"},
        {"camera 1 0 0", "s.txt:1: kind camera (0) needs its size"},
        {"block 1 0 0", "s.txt:1: kind block (4) needs its triangle"},
        {"camera 1 0 0 size 640 -1", "s.txt:1: height \"-1\" is not 0 to 32767"},
        {"party 1 0 0 sprite 124", "s.txt:1: sprite slot \"124\" is not 0 to 123"},
        {"party 1 0 0 type 53", "s.txt:1: type \"53\" is not 0 to 52"},
        {"party 1 0 0 anim 255", "s.txt:1: animation \"255\" is not 0 to 254"},
        {"strip 1 0 0 gap 1", "s.txt:1: gap takes 2 values"},
        {"strip 1 0 0 speed 40000", "s.txt:1: speed \"40000\" is not -32768 to 32767"},
        {"party 1 0 0 flags 0x3", "s.txt:1: flags \"0x3\" is not one flag bit"},
        {"party 1 0 0 flags 0x100000000", "s.txt:1: flags \"0x100000000\" is not one flag bit"},
        {"party 1 0 0 flags 0x8 clear 0x1", "s.txt:1: flags and clear share one byte"},
        {"party 1 0 0 type 1 type 2", "s.txt:1: type a second time"},
        {"party 1 0 0 colour 2", "s.txt:1: unknown field \"colour\""},
        {"layer 1 0 0 place 255", "s.txt:1: place \"255\" is not 0 to 254"},
        {"walker 1 0 0 type 13\ncamera 2 0 0 size 640 480",
         "s.txt:2: the walker (line 1) is centred with the camera and bounds read before it"},
        {lines("block 1 0 0 triangle 0 0 1 0 0 1", 31), "s.txt:31: more than 30 blocking triangles"},
        {lines(trigger, 21), "s.txt:21: more than 20 trigger triangles"},
        {lines(trigger, 20) + "trigger 2 0 0 type 29 triangle 0 0 1 0 0 1", "s.txt:21: more than 20 trigger triangles"},
        {lines("plain 1 0 0", 351), "s.txt:351: more than 350 entities in the scene"},
    };
    for (const Case& c : cases) {
        // The source is cut to 60 characters in the failure text because some cases run to
        // hundreds of lines.
        const std::string error = errorOf(c.text, c.scene);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text.substr(0, 60) << "\n  gave: " << error;
    }
    // What the tables hold exactly is accepted: uncounted triggers take a row
    // without counting (type 27 only in scene 9).
    EXPECT_EQ(errorOf(lines(trigger, 20) + lines("block 1 0 0 triangle 0 0 1 0 0 1", 30) + lines("plain 1 0 0", 350)),
              "(no error)");
    // 24 triggers pass because only the 19 of type 21 count. With 20 counted, even one of type 29
    // is refused, as the case above shows, so the order of the lines matters.
    EXPECT_EQ(errorOf(lines("trigger 1 0 0 type 29 triangle 0 0 1 0 0 1", 5) + lines(trigger, 19)), "(no error)");
    EXPECT_EQ(errorOf(lines("trigger 1 0 0 type 27 triangle 0 0 1 0 0 1", 5) + lines(trigger, 19), 9), "(no error)");
    EXPECT_NE(errorOf(lines("trigger 1 0 0 type 27 triangle 0 0 1 0 0 1", 5) + lines(trigger, 19), 4).find("s.txt:21:"),
              std::string::npos);
}

TEST(SceneSource, PackEntriesOfScenesAreEvenAndNameTheirLine) {
    devicefmt::TempDir dir;
    const auto data = dir.path() / "data";
    // The second line is faulty too, yet the first read below must report the odd entry, so that
    // refusal comes before any fault inside the scene.
    writeText(data / "scenes" / "s.txt", "camera 1 0 0 size 640 480\nplain 2 0 0 sprite 3\n");
    writeText(data / "packs" / "p.pack", "0 empty\n1 scene scenes/s.txt\n");
    std::string error;
    try {
        readPackSource("packs/p.pack", {data});
    } catch (const DataBuildError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("p.pack:2: scene records go in an even entry (2n for scene n), not 1"), std::string::npos) << error;

    // Entry 0 is even, so now the scene's own fault comes out, with the pack line in front of the
    // scene line.
    writeText(data / "packs" / "p.pack", "0 scene scenes/s.txt\n");
    error.clear();
    try {
        readPackSource("packs/p.pack", {data});
    } catch (const DataBuildError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("p.pack:1: "), std::string::npos) << error;
    EXPECT_NE(error.find("s.txt:2: kind plain (13) carries no sprite"), std::string::npos) << error;
}

TEST(SceneSource, TheDemoSceneIsEntryZeroOfTheLocationsPack) {
    const std::vector<PackPart> parts = readPackSource("packs/locations.pack", {kProjectData});
    // A reference into `parts`, which has to outlive it.
    const std::vector<uint8_t>& entry = parts[0][0].payload;
    const std::vector<er::Record> records = readBack(entry);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].kind, 0);  // the camera first
    // The file is parsed as scene 0, since entry 2n belongs to scene n. Printing both sides
    // removes comments and spelling from the comparison.
    EXPECT_EQ(formatSceneSource(records), formatSceneSource(parseSceneSource(readText(kProjectData / "scenes" / "scene0.txt"), "scene0", 0)));
}

}  // namespace
