// Data packs (format in engine/PackFormat.h): a numbered list of entries over
// one or more part files, each entry stored or LZMA-packed behind its type
// byte.
//
// Source (".pack"), one line per entry, numbered from 0 without gaps; "#"
// starts a comment, a line "part" starts the next part file:
//   <n> empty                            no bytes, no type byte
//   <n> file <path>    [type <t>] [packed]   the file's bytes
//   <n> array <path>   [type <t>] [packed]   a typed-array source (.arr)
//   <n> text <path>    [type <t>] [packed]   a text source filling table n
//   <n> sprite <path>  [type <t>] [packed]   a sprite bank source (.json, SpriteSource.h)
//   <n> svg-png <path> [type <t>] [packed]   an SVG picture drawn as a PNG file
//   <n> cosine         [type <t>] [packed]   the 8.8 cosine table
//   <n> fonts <path>     [type <t>] [packed] entries n to n + 3: the character
//                                            map and three fonts (FontSource.h)
//   <n> tilelayer <path> [type <t>] [packed] entries n to n + 2: a tile layer's
//                                            header, map and second map (TileMapSource.h)
//   <n> tileprops <path> [type <t>] [packed] a tile set's properties
//   <n> modulemap <path> [type <t>] [packed] a module-mapping set (ModuleMapSource.h)
//   <n> scene <path>   [type <t>] [packed]   entity records of scene n / 2, n even (SceneSource.h)
//   <n> scripts <path> [type <t>] [packed]   entries n to n + 2: the instruction lengths
//                                            and the two script lists (ScriptSource.h)
//   <n>-<m> empty                        entries n to m, empty
// Paths are relative to the data folder. The type is 0 to 126 for a stored
// entry and 0 to 128 for a packed one (0 by default); a line that fills
// several entries gives each the same type and packing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/databuild/LzmaPacker.h"

namespace databuild {

struct PackEntry {
    bool empty = true;
    int type = 0;
    bool packed = false;
    std::vector<uint8_t> payload;  // before packing
};
using PackPart = std::vector<PackEntry>;

// The part files: [0] is the pack itself, [k] part k. DataBuildError for more
// than 32767 entries or parts, a part without entries (unless it is the only
// one), a type outside its range, a typed empty entry or a part file of 2^31
// bytes or more.
std::vector<std::vector<uint8_t>> writePack(const std::vector<PackPart>& parts, const LzmaOptions& lzma = {});

// What a pack source needs from the rest of the data.
struct PackSourceContext {
    std::filesystem::path dataDir;
    // The encoding the game decodes texts with (string-pool entry 18): text
    // entries need UTF-8.
    std::string textEncoding = "UTF-8";
};

// Reads a pack source and every source it names; DataBuildError naming the
// file and line of the fault.
std::vector<PackPart> readPackSource(const std::string& relative, const PackSourceContext& context);

// The cosine of angles 0 to 64 (256ths of a circle) in 8.8 fixed point.
std::vector<int32_t> cosineTable();

}  // namespace databuild
