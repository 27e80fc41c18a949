// The promotion data resource (format: game/online/PromotionFormat.h), made
// from a readable source: its texts, its pages' names and links' keys, its
// font rasterised from a TrueType file and its pictures drawn from SVG.
//
// Source, one statement a line; a word starting with "#" starts a comment
// (not after "=", where the rest of the line is the text):
//   label <text>                      the header's label (rest of the line)
//   style default|alternate           alternate: black pages, an orange select
//                                     box and the alternate item's page
//   glyphs 4|6                        glyph records of four or six bytes (six
//                                     write string-pool entry 73 as data kind)
//   folder <path>                     where font files are (absolute, or under
//                                     the data folder); else they are data paths
//   font <file> size <px> [ink 0xrrggbb] [shadow 0xrrggbb]
//                                     the module's font (one), 6 to 64 pixels,
//                                     rasterised without anti-aliasing; the ink
//                                     is palette entry 1 (the one recoloured),
//                                     a shadow one pixel right and down entry 2
//   chars U+00A0-U+00FF ...           characters beyond 32 to 126 (to U+FFFF)
//   language <code> [image <art>]     the languages, in order (code: Latin-1)
//   entry <key> image <art>           the promoted entries, in order
//   name <list> [icon <art>] = <name> a name of list 0, 1 or 2, in order; every
//                                     name of lists 0 and 1 but the last has an
//                                     icon, the others none
//   shared <0-13> <art>|empty         the 14 shared images (each once)
//   keyed <art>                       the keyed-link item's image (then every
//                                     language needs an image)
//   base <art> [second <art>]         the base-link item's image(s)
//   alternate <art>                   the alternate item's image (alternate style)
//   text <code> <id> = <text>         text slot id (0 to 65534) of a language;
//                                     the text is stored as written (UTF-8)
// <art> is an SVG file under the data folder drawn whole at its own size, or
// "<file>#<id>": one element of it, cut to the pixels it draws. Pictures are
// written as palette PNGs (index 0 the transparent key) of at most 65535
// bytes.
//
// Every limit of the format is checked; a fault names the file and line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace databuild {

// Everything the resource holds; images are whole PNG files (an empty one is
// written as an empty byte block).
struct PromotionData {
    uint32_t first = 0;  // the header's first word
    std::string label;
    bool alternate = false;
    int recordSize = 4;  // 4 or 6
    std::string dataKind;
    std::vector<std::string> languages;
    std::vector<std::string> keys;
    std::vector<std::string> names[3];
    // Per language: text id -> bytes.
    std::vector<std::map<uint32_t, std::string>> texts;
    std::vector<uint8_t> fontImage;
    struct GlyphRecord {
        uint32_t character, x, y, width, height;
    };
    std::vector<GlyphRecord> glyphs;
    uint32_t highest = 0;
    std::vector<std::vector<uint8_t>> shared;  // 14
    std::vector<std::vector<uint8_t>> entryImages;
    std::vector<std::vector<uint8_t>> keyedImages;  // the keyed item's, then one per language
    std::vector<std::vector<uint8_t>> listIcons[2];
    std::vector<std::vector<uint8_t>> baseImages;  // one, or two
    std::vector<uint8_t> alternateImage;
};

// The resource's bytes; DataBuildError for a block, list or table beyond the
// format's u16 fields.
std::vector<uint8_t> writePromotion(const PromotionData& data);

// A palette PNG (8 bits an index). Entry 0 of the palette is fully
// transparent; the other entries are opaque RGB (the alpha byte is ignored).
std::vector<uint8_t> writePalettePng(int width, int height, const std::vector<uint32_t>& palette,
                                     const std::vector<uint8_t>& indices);

struct PromotionContext {
    std::filesystem::path dataDir;
    std::string textEncoding;  // string-pool entry 18
    std::string sixByteKind;   // string-pool entry 73
};

// Reads the source (a path under the data folder) and makes its data.
PromotionData readPromotionSource(const std::string& relative, const PromotionContext& context);

}  // namespace databuild
