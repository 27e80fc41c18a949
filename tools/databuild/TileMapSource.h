// Tile layers of the locations pack: a tile set (tile numbers, their
// properties and the characters that stand for them) and maps drawn as rows
// of those characters.
//
// Tile set (".txt"), one statement a line; "#" starts a comment:
//   bank <path>                       the tile bank's source (a sprite bank,
//                                     SpriteSource.h): tile numbers stay
//                                     below its frame count
//   tile <n>[-<m>] <property> [<c>]   tile numbers 0 to 254 with their
//                                     property (0 to 15) and, for one tile,
//                                     the map character (ASCII 33 to 126)
//   tile none <property> <c>          cells without a tile (byte 255)
//
// Map (".txt"):
//   tiles <path>                      the tile set
//   size <width> <height>             in tiles, 1 to 32767 each
//   rows                              then exactly height lines of width
//                                     characters (blanks at the end dropped)
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace databuild {

constexpr uint8_t kNoTile = 255;

struct TileSet {
    std::string file;
    int tileCount = 0;            // frames of the tile bank
    int property[256] = {};       // per tile byte
    int tileOf[128];              // per map character: the tile byte, or -1
    TileSet() { std::fill(std::begin(tileOf), std::end(tileOf), -1); }
};

TileSet readTileSet(const std::string& relative, const std::filesystem::path& dataDir);

// The tile-property entry: two 4-bit properties a byte, the high nibble for
// the even tile number, for all 256 tile bytes.
std::vector<uint8_t> tilePropertyEntry(const TileSet& tiles);

// The three entries of a tile layer: the header (width and height, s16
// little-endian each), the tile map (width x height bytes, row by row) and
// the second map (the same shape, all zero: its bits are the game's to set).
// DataBuildError "<file>:<line>: ..." for a map whose rows do not match its
// size or hold a character the tile set lacks.
std::vector<std::vector<uint8_t>> readTileLayer(const std::string& relative, const std::filesystem::path& dataDir);

}  // namespace databuild
