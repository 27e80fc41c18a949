/*
 * Reads a text map and the tile set it names and produces the byte blocks of a map layer, plus a
 * packed table of tile properties. Both readers go line by line and track what they have seen,
 * because later statements depend on earlier ones: tiles need the bank's frame count, and rows
 * need the tile set and the size. readTileLayer calls readTileSet itself, then translates each
 * character of a row through tileOf into a tile number. Faults in a nested file are thrown again
 * with the file and line that referred to it.
 */
#include "tools/databuild/TileMapSource.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/JsonText.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/SourceText.h"

namespace fs = std::filesystem;

namespace databuild {

namespace {

constexpr int kMaxProperty = 15;
constexpr int kMaxSide = 32767;  // the header's sizes are s16

std::string_view textOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Frames of a sprite-bank source: the length of its "frames" list.
int bankFrameCount(const fs::path& path) {
    const std::vector<uint8_t> bytes = readSourceFile(path);
    try {
        const nlohmann::json root = parseJsonSource(textOf(bytes), path.string());
        const auto frames = root.find("frames");
        // A bank without a frames list counts as 0 frames, and then each numbered tile is refused
        // as outside the bank.
        return frames != root.end() && frames->is_array() ? int(frames->size()) : 0;
    } catch (const nlohmann::json::exception& e) {
        throw DataBuildError(path.string() + ": " + e.what());
    }
}

}  // namespace

TileSet readTileSet(const std::string& relative, const fs::path& dataDir) {
    const fs::path path = dataFilePath(dataDir, relative);
    const std::string file = path.string();
    const std::vector<uint8_t> bytes = readSourceFile(path);
    TileSet set;
    set.file = file;
    bool haveBank = false;
    bool named[256] = {};
    for (const SourceLine& line : splitLines(textOf(bytes))) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        if (words[0] == "bank") {
            if (words.size() != 2) throwAt(file, line.number, "expected \"bank <path>\"");
            if (haveBank) throwAt(file, line.number, "a second bank");
            try {
                set.tileCount = bankFrameCount(dataFilePath(dataDir, std::string(words[1])));
            } catch (const DataBuildError& e) {
                throwAt(file, line.number, e.what());
            }
            haveBank = true;
        } else if (words[0] == "tile") {
            if (words.size() < 3 || words.size() > 4) throwAt(file, line.number, "expected \"tile <n>[-<m>] <property> [<character>]\"");
            if (!haveBank) throwAt(file, line.number, "the bank comes before the tiles");
            // The word "none" leaves both ends at kNoTile, so the loop below runs once and sets
            // the property of cells without a tile.
            int first = kNoTile, last = kNoTile;
            if (words[1] != "none") {
                // The search starts at 1 so that a leading minus stays in the first number. "3-7"
                // splits into 3 and 7; without a dash the whole word is the first number.
                const size_t dash = words[1].find('-', 1);
                first = decimalIn(file, line.number, words[1].substr(0, dash), 0, kNoTile - 1, "tile");
                // The first tile is the lower limit here, so a reversed range such as 7-3 is an
                // error.
                last = dash == std::string_view::npos ? first : decimalIn(file, line.number, words[1].substr(dash + 1), first, kNoTile - 1, "last tile");
                if (last >= set.tileCount) {
                    throwAt(file, line.number, "tile " + std::to_string(last) + " is not a frame of the tile bank (" +
                                                   std::to_string(set.tileCount) + " frames)");
                }
            }
            const int property = decimalIn(file, line.number, words[2], 0, kMaxProperty, "property");
            for (int t = first; t <= last; ++t) {
                if (named[t]) throwAt(file, line.number, "tile " + (t == kNoTile ? std::string("none") : std::to_string(t)) + " a second time");
                named[t] = true;
                set.property[t] = property;
            }
            if (words.size() == 4) {
                const std::string_view c = words[3];
                if (first != last) throwAt(file, line.number, "a range of tiles has no map character");
                if (c.size() != 1 || c[0] < 33 || c[0] > 126) throwAt(file, line.number, "map character \"" + std::string(c) + "\" is not one of ASCII 33 to 126");
                // A negative entry marks a character that is still free; readTileLayer uses the
                // same sign to find unknown cells.
                if (set.tileOf[int(c[0])] >= 0) throwAt(file, line.number, "map character '" + std::string(c) + "' a second time");
                set.tileOf[int(c[0])] = first;
            } else if (first == kNoTile) {
                throwAt(file, line.number, "cells without a tile need a map character");
            }
        } else {
            throwAt(file, line.number, "unknown statement \"" + std::string(words[0]) + "\" (bank, tile)");
        }
    }
    if (!haveBank) throw DataBuildError(file + ": no bank");
    return set;
}

std::vector<uint8_t> tilePropertyEntry(const TileSet& tiles) {
    std::vector<uint8_t> out(128);
    // Two tiles share a byte, the even one in the high half. Property 5 for tile 6 and 10 for tile
    // 7 make byte 3 equal 5A hex. The limit kMaxProperty keeps a value inside its half.
    for (int t = 0; t < 256; ++t) out[size_t(t / 2)] |= uint8_t(t % 2 == 0 ? tiles.property[t] << 4 : tiles.property[t]);
    return out;
}

std::vector<std::vector<uint8_t>> readTileLayer(const std::string& relative, const fs::path& dataDir) {
    const fs::path path = dataFilePath(dataDir, relative);
    const std::string file = path.string();
    const std::vector<uint8_t> bytes = readSourceFile(path);
    const std::vector<SourceLine> lines = splitLines(textOf(bytes));

    std::optional<TileSet> tiles;
    int width = 0, height = 0;
    std::vector<uint8_t> map;
    int sizeLine = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        if (words[0] == "tiles") {
            if (words.size() != 2) throwAt(file, line.number, "expected \"tiles <path>\"");
            if (tiles) throwAt(file, line.number, "a second tile set");
            try {
                tiles = readTileSet(std::string(words[1]), dataDir);
            } catch (const DataBuildError& e) {
                throwAt(file, line.number, e.what());
            }
        } else if (words[0] == "size") {
            if (words.size() != 3) throwAt(file, line.number, "expected \"size <width> <height>\"");
            // sizeLine is both the place to name in later errors and the sign that a size was
            // read; 0 means none yet.
            if (sizeLine != 0) throwAt(file, line.number, "a second size");
            width = decimalIn(file, line.number, words[1], 1, kMaxSide, "width");
            height = decimalIn(file, line.number, words[2], 1, kMaxSide, "height");
            sizeLine = line.number;
        } else if (words[0] == "rows") {
            if (words.size() != 1) throwAt(file, line.number, "\"rows\" takes nothing after it");
            if (!tiles || sizeLine == 0) throwAt(file, line.number, "the tile set and the size come before the rows");
            // Width and height are at least 1, so a map that was read is never empty and its
            // contents can serve as the flag.
            if (!map.empty()) throwAt(file, line.number, "a second map");
            // Checked before the loop below, which takes lines without testing for the end. A
            // blank line counts as a row here, but fails the width test if the loop reaches it.
            if (lines.size() - i - 1 < size_t(height)) {
                throwAt(file, line.number, std::to_string(lines.size() - i - 1) + " rows follow, the size (line " +
                                               std::to_string(sizeLine) + ") says " + std::to_string(height));
            }
            map.reserve(size_t(width) * size_t(height));
            for (int row = 0; row < height; ++row) {
                // This moves the outer loop's index as well, so map rows are not read again as
                // statements and parsing goes on after the last row.
                const SourceLine& r = lines[++i];
                // Only blanks at the end are dropped. One at the start stays a cell and is
                // refused, since readTileSet accepts no blank as a map character.
                std::string_view cells = r.text;
                while (!cells.empty() && (cells.back() == ' ' || cells.back() == '\t')) cells.remove_suffix(1);
                if (cells.size() != size_t(width)) {
                    throwAt(file, r.number, "row " + std::to_string(row) + " has " + std::to_string(cells.size()) +
                                                " cells, the size (line " + std::to_string(sizeLine) + ") says " + std::to_string(width));
                }
                for (size_t col = 0; col < cells.size(); ++col) {
                    const unsigned char c = static_cast<unsigned char>(cells[col]);
                    // Bytes from 128 up skip the table and count as unknown.
                    const int tile = c < 128 ? tiles->tileOf[c] : -1;
                    if (tile < 0) {
                        throwAt(file, r.number, "column " + std::to_string(col) + ": " + quoteName(std::string(1, char(c))) +
                                                    " is not a map character of " + tiles->file);
                    }
                    map.push_back(uint8_t(tile));
                }
            }
        } else {
            throwAt(file, line.number, "unknown statement \"" + std::string(words[0]) + "\" (tiles, size, rows)");
        }
    }
    if (map.empty()) throw DataBuildError(file + ": no rows");

    LittleEndianWriter header;
    header.u16(uint16_t(width));
    header.u16(uint16_t(height));
    // Three blocks: the size as two little-endian 16-bit values (width 300 is 2C 01), one tile
    // byte per cell row by row, and a block as long as the map filled with zeros.
    return {header.take(), map, std::vector<uint8_t>(map.size(), 0)};
}

}  // namespace databuild
