// "tilemap": a tile layer (its header, tile map and second map in three
// entries from FIRST on) printed as rows of tile numbers, "-" for a cell
// without a tile (255).
#include <cstdint>
#include <string>

#include "engine/GameEngine.h"
#include "runtime/Array.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

// Prints a tile layer as two grids of numbers, taken from three consecutive pack entries: a
// four-byte header with the width and height, then two maps of one byte per cell. printTileMap
// checks the header and both map lengths before it prints anything. printRows relies on that,
// since it indexes width times height cells without looking at the array's length.
void printRows(const ByteArray* map, int32_t width, int32_t height, std::FILE* out) {
    const uint8_t* cells = reinterpret_cast<const uint8_t*>(map->data());
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            // Cells are stored row by row: in a map 40 wide, row 2, column 5 is byte 85. The
            // unsigned view keeps tile numbers above 127 from turning negative.
            const uint8_t v = cells[size_t(row) * size_t(width) + size_t(col)];
            if (v == 255) std::fputs(col == 0 ? "  -" : "   -", out);
            else std::fprintf(out, col == 0 ? "%3d" : " %3d", int(v));
        }
        std::fputc('\n', out);
    }
}

int printTileMap(const std::vector<std::string>& arguments, std::FILE* out) {
    int first = 0;
    if (!parseEntry(arguments[1], first)) return 2;
    // The layer also needs first + 2, which this limit keeps at or below 32767.
    if (first > 32765) {
        std::fprintf(stderr, "tarnvale-data: a tile layer takes entries %d to %d\n", first, first + 2);
        return 2;
    }
    cGameEngine::openPack(makeString(arguments[0]));
    ByteArray* maps[3] = {};
    for (int k = 0; k < 3; ++k) maps[k] = cGameEngine::readPackEntry(first + k);
    cGameEngine::closePack();
    if (maps[0] == nullptr || maps[0]->m_length != 4) {
        std::fprintf(stderr, "tarnvale-data: entry %d holds no tile layer header (4 bytes)\n", first);
        return 1;
    }
    const uint8_t* h = reinterpret_cast<const uint8_t*>(maps[0]->data());
    // Both sizes are little-endian signed shorts: bytes 0x2C 0x01 give 300, and 0xFF 0xFF gives
    // -1, which is refused below.
    const int32_t width = int16_t(h[0] | h[1] << 8), height = int16_t(h[2] | h[3] << 8);
    const int64_t cells = int64_t(width) * height;
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "tarnvale-data: the header of entry %d gives %d x %d tiles\n", first, int(width), int(height));
        return 1;
    }
    for (int k = 1; k < 3; ++k) {
        // Each map must have exactly one byte per cell, so a 40 x 30 layer needs 1200 bytes. A
        // missing map is reported as 0 bytes.
        if (maps[k] == nullptr || maps[k]->m_length != cells) {
            std::fprintf(stderr, "tarnvale-data: entry %d holds %d bytes, not %d x %d\n", first + k,
                         maps[k] == nullptr ? 0 : int(maps[k]->m_length), int(width), int(height));
            return 1;
        }
    }
    std::fprintf(out, "%d x %d tiles\ntile map (entry %d):\n", int(width), int(height), first + 1);
    printRows(maps[1], width, height, out);
    std::fprintf(out, "second map (entry %d):\n", first + 2);
    printRows(maps[2], width, height, out);
    return 0;
}

}  // namespace

TV_DATA_COMMAND(g_tilemap, "tilemap", "PACK FIRST", "a tile layer's maps (entries FIRST to FIRST + 2) as tile numbers", 2,
                printTileMap);

}  // namespace datatool
