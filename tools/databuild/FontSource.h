// Sprite fonts rasterised from TrueType files with FreeType: the three font
// banks of the fonts pack and the character map they share.
//
// Source (".txt"), one statement a line; "#" starts a comment:
//   folder <path>            where the font files are: an absolute folder
//                            (the system's fonts) or one under the data
//                            folder; without it font files are data paths
//   buckets <n>              character map buckets, 1 to 1024 (64)
//   levels <n>               coverage levels of the anti-aliased edges, 2 to 16 (5)
//   chars U+2014 U+2018-U+201D ...
//                            characters beyond Latin-1 (U+0100 to U+7FFF)
//   font <file> size <px> [hinting normal|light|none] [antialias on|off]
//        [shadow <dx> <dy>] [outline <px>] [spacing <px>]
//                            fonts 0, 1 and 2 in this order; pixel size 4 to
//                            255, shadow offsets 0 to 4 (0 0: none), an
//                            outline of 0 to 2 pixels (the shadow spread
//                            round the glyph on every side, then moved by
//                            the offset), line spacing 0 to 32 (light, on,
//                            0 0, 0, 1)
//   palette <name> text 0xrrggbb [shadow 0xrrggbb]
//                            palettes 0, 1, ... of every font (3 to 16)
//
// Every font has the same frames, so one character map serves all three:
// frame 0 the metrics frame, frame 1 the fallback glyph (an empty box, drawn
// for a character the map lacks), then one frame per character in ascending
// order: the space, 33 to 126, 160 to 255, then the chars lines'. Frame-module
// 0 of every frame places module 0 (0 x 0 pixels, drawing nothing): in frame
// 0 at y = -top, -top + line height and -top + line height + spacing (three
// frame-modules), in a glyph frame at x = the advance. A glyph's picture is
// its second frame-module, placed at its bearing from the baseline, which is
// y = 0. A character the font file lacks gets a copy of the fallback frame.
//
// A glyph's picture takes in its shadow: it starts the outline's width left
// of and above the glyph's own pixels.
//
// Palette indices stand for a pair of coverage levels (text c, shadow s):
// index c x levels + s, 0 the transparent key; each palette blends its text
// colour over its shadow colour with those coverages as alpha.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/databuild/SpriteBankWriter.h"

namespace databuild {

constexpr int kFontCount = 3;
constexpr int kFontMetricsFrame = 0;
constexpr int kFontFallbackFrame = 1;
constexpr int kFontFirstCharFrame = 2;

struct FontSet {
    std::vector<int32_t> charMap;  // the character map's shorts
    std::vector<SpriteBank> banks;  // fonts 0, 1, 2
    std::vector<int> characters;    // the characters of frames 2, 3, ...
};

// Reads the source and rasterises its fonts. DataBuildError "<file>:<line>:
// ..." naming the statement at fault: a font file FreeType cannot read, a
// glyph over the module size limit, a bank beyond the format's limits, a
// palette colour a 16-bit screen shows as the transparent key.
FontSet readFontSource(const std::string& relative, const std::filesystem::path& dataDir);

// The fonts pack's entries: [0] the character map as a typed array of
// shorts (the bucket count B, the first pair (character, frame) of each
// bucket, then groups of bucket, count and further pairs), [1] to [3] the
// banks.
std::vector<std::vector<uint8_t>> fontPackEntries(const FontSet& fonts);

// The character map of the (character, frame) pairs in B buckets
// (bucket = character mod B); an empty bucket's first pair names a
// character of the next bucket, so it never matches.
std::vector<int32_t> charMapArray(const std::vector<std::pair<int, int>>& pairs, int buckets);

}  // namespace databuild
