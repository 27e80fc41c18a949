// Tile layers, tile properties and module-mapping sets: the entries their
// sources give, and refusals that name the source line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ModuleMapSource.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/TileMapSource.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;

namespace {

// A tile bank of four frames (only its frame list is read) and a tile set
// over it.
const char* kTileSet =
    "bank art/bank.json\n"
    "tile none 5 -\n"
    "tile 0 8 .\n"
    "tile 1 4 ^\n"
    "tile 2-3 15\n";

// Writes a tile set and a map under a temporary data folder and turns a reader's refusal into its
// message. Each call of error overwrites both files, so one folder serves a whole table of cases.
class MapFolder {
public:
    MapFolder() { writeText(data / "art" / "bank.json", "{\"frames\": [{}, {}, {}, {}]}"); }
    // Read is called once both files are written; what it returns is dropped, since only the
    // refusal counts.
    template <typename Read>
    std::string error(const std::string& set, const std::string& map, Read read) {
        writeText(data / "maps" / "set.txt", set);
        writeText(data / "maps" / "m.txt", map);
        try {
            read();
        } catch (const DataBuildError& e) {
            return e.what();
        }
        // None of the expected fragments occurs in this text, so a source that is wrongly accepted
        // fails its case.
        return "(no error)";
    }
    // Must stay above data, whose initializer calls dir.path(): members are initialized in
    // declaration order.
    devicefmt::TempDir dir;
    fs::path data = dir.path() / "data";
};

TEST(TileMapSource, LayerEntriesAndPropertiesInTheLocationsPack) {
    MapFolder f;
    writeText(f.data / "maps" / "set.txt", kTileSet);
    // The blanks after the second row are not counted as cells, and the comment after it is not
    // taken for a third row.
    writeText(f.data / "maps" / "m.txt", "# a small map\ntiles maps/set.txt\nsize 3 2\nrows\n.^-\n-.^  \n# the end\n");
    // The range takes entries 0 to 45 and the layer 46 to 48, so the properties come at 49 and the
    // part holds 50 entries.
    writeText(f.data / "p.pack", "0-45 empty\n46 tilelayer maps/m.txt\n49 tileprops maps/set.txt\n");
    const std::vector<PackPart> parts = readPackSource("p.pack", {f.data});
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0].size(), 50u);
    for (size_t e = 0; e < 46; ++e) EXPECT_TRUE(parts[0][e].empty) << e;
    // Width 3 and height 2, each in two bytes, low byte first.
    EXPECT_EQ(parts[0][46].payload, (std::vector<uint8_t>{3, 0, 2, 0}));
    // The cells row by row: "." is tile 0, "^" tile 1 and "-" no tile, so ".^-" gives 0, 1,
    // kNoTile.
    EXPECT_EQ(parts[0][47].payload, (std::vector<uint8_t>{0, 1, kNoTile, kNoTile, 0, 1}));
    // One zero byte per cell, 3 x 2 = 6.
    EXPECT_EQ(parts[0][48].payload, std::vector<uint8_t>(6, 0));
    // Two properties a byte, the even tile in the high nibble; tile 255 is
    // the low nibble of the last byte.
    std::vector<uint8_t> props(128, 0);
    // Tile 0 has property 8 and tile 1 property 4: 8 * 16 + 4 = 0x84. Tiles 2 and 3 both have 15,
    // which fills the next byte.
    props[0] = 0x84;
    props[1] = 0xFF;
    props[127] = 0x05;
    EXPECT_EQ(parts[0][49].payload, props);

    // A tile layer fills three entries: the next line is entry 49.
    writeText(f.data / "p.pack", "0 tilelayer maps/m.txt\n1 empty\n");
    try {
        readPackSource("p.pack", {f.data});
        ADD_FAILURE() << "no error";
    } catch (const DataBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("p.pack:2: entry 1 where entry 3 comes next"), std::string::npos) << e.what();
    }
}

TEST(TileMapSource, RefusalsNameTheSourceLine) {
    MapFolder f;
    const std::string head = "tiles maps/set.txt\nsize 3 2\nrows\n";
    struct Case {
        const char* name;
        std::string set;
        std::string map;
        // Each fragment must appear. A fault in the set is reached through the map's "tiles" line,
        // so one case looks for both places in the message.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"short row", kTileSet, head + ".^\n...\n", {"m.txt:4: row 0 has 2 cells, the size (line 2) says 3"}},
        {"long row", kTileSet, head + "...\n....\n", {"m.txt:5: row 1 has 4 cells, the size (line 2) says 3"}},
        {"rows missing", kTileSet, head + "...\n", {"m.txt:3: 1 rows follow, the size (line 2) says 2"}},
        {"character not in the set", kTileSet, head + "...\n.x.\n", {"m.txt:5: column 1: \"x\" is not a map character of"}},
        {"size beyond 16 bits", kTileSet, "tiles maps/set.txt\nsize 32768 1\n", {"m.txt:2: width \"32768\" is not 1 to 32767"}},
        {"rows before the size", kTileSet, "tiles maps/set.txt\nrows\n", {"m.txt:2: the tile set and the size come before the rows"}},
        {"no rows", kTileSet, "tiles maps/set.txt\nsize 3 2\n", {"m.txt: no rows"}},
        {"tile beyond the bank's frames", std::string(kTileSet) + "tile 4 8 x\n", head + "...\n...\n",
         {"m.txt:1: ", "set.txt:6: tile 4 is not a frame of the tile bank (4 frames)"}},
        {"tile range beyond the bank's frames", "bank art/bank.json\ntile 2-9 8\n", head, {"set.txt:2: tile 9 is not a frame"}},
        {"tile 255 by number", "bank art/bank.json\ntile 255 8 x\n", head, {"set.txt:2: tile \"255\" is not 0 to 254"}},
        {"character twice", "bank art/bank.json\ntile 0 8 .\ntile 1 8 .\n", head, {"set.txt:3: map character '.' a second time"}},
        {"tile twice", std::string(kTileSet) + "tile 1 8 x\n", head, {"set.txt:6: tile 1 a second time"}},
        {"property beyond 4 bits", "bank art/bank.json\ntile 0 16 .\n", head, {"set.txt:2: property \"16\" is not 0 to 15"}},
        {"range with a character", "bank art/bank.json\ntile 0-1 8 .\n", head, {"set.txt:2: a range of tiles has no map character"}},
        {"tiles before the bank", "tile 0 8 .\n", head, {"set.txt:1: the bank comes before the tiles"}},
    };
    for (const Case& c : cases) {
        const std::string error = f.error(c.set, c.map, [&] { readTileLayer("maps/m.txt", f.data); });
        for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ModuleMapSource, RecordsAndRefusals) {
    MapFolder f;
    writeText(f.data / "maps" / "m.txt", "# swaps\n5 9\n\n200 3   # the last\n");
    // Each line gives two 16-bit values, low byte first, though the source accepts no number above
    // 255. Blank lines and comments, even behind a pair, add nothing.
    EXPECT_EQ(readModuleMap("maps/m.txt", f.data), (std::vector<uint8_t>{5, 0, 9, 0, 200, 0, 3, 0}));
    writeText(f.data / "maps" / "m.txt", "# the identity\n");
    // A map without pairs is valid and gives no bytes at all.
    EXPECT_TRUE(readModuleMap("maps/m.txt", f.data).empty());

    struct Case {
        std::string map;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"5 9\n256 1\n", "m.txt:2: module \"256\" is not 0 to 255"},
        {"5 -1\n", "m.txt:1: replacement \"-1\" is not 0 to 255"},
        {"5 9\n5 7\n", "m.txt:2: module 5 is mapped on line 1 already"},
        {"5\n", "m.txt:1: expected \"<module> <replacement>\""},
    };
    for (const Case& c : cases) {
        // The reader is given m.txt alone, so the content of the set file plays no part here.
        const std::string error = f.error("", c.map, [&] { readModuleMap("maps/m.txt", f.data); });
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.map << ": " << error;
    }
}

}  // namespace
