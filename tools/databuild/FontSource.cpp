/*
 * Turns a line-based font description into three sprite banks and one character map, and
 * serialises them as pack entries. The text is parsed into specs first; each font is then opened
 * in FreeType, its glyphs are copied out as coverage values, reduced to a few levels and stored as
 * indexed modules placed by frames. Frame numbers follow the shared character list, which is why
 * one map fits every bank. Module pixels and palettes must use the same level count, as an index
 * encodes a pair of levels. Errors about a statement carry its line number, so the specs remember
 * where they came from.
 */
#include "tools/databuild/FontSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "engine/SpriteFormat.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace fs = std::filesystem;

namespace databuild {

namespace sf = spriteformat;

namespace {

constexpr int kDefaultBuckets = 64;
constexpr int kMaxBuckets = 1024;
constexpr int kDefaultLevels = 5;
constexpr int kMaxLevels = 16;  // levels x levels colours fill a palette
constexpr int kMinSize = 4;
constexpr int kMaxSize = 255;
constexpr int kMaxShadow = 4;
constexpr int kMaxOutline = 2;
constexpr int kMaxSpacing = 32;
constexpr int kMinPalettes = 3;  // the screens draw text in palettes 0, 1 and 2
constexpr int kFirstExtraChar = 0x100;
constexpr int kLastExtraChar = 0x7FFF;  // the map's shorts stay positive

// Builds its table by including FreeType's error list with the FT_ERROR macros redefined, so the
// texts match the headers compiled against. The include guard has to be undefined first, or the
// second inclusion would expand to nothing.
std::string freetypeError(FT_Error error) {
    struct Text {
        int code;
        const char* text;
    };
#undef FTERRORS_H_
#define FT_ERROR_START_LIST static const Text kTexts[] = {
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_END_LIST {0, nullptr}};
#include FT_ERRORS_H
    // The end is recognised by the null text and not by code 0, because 0 is also FreeType's code
    // for success.
    for (const Text* t = kTexts; t->text != nullptr; ++t) {
        if (t->code == error) return t->text;
    }
    return "FreeType error " + std::to_string(error);
}

// Gives "U+0041 'A'" for 65 and plain "U+2014" for 8212. The space and everything outside
// printable ASCII get no quoted form.
std::string charName(int c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    std::string name = text;
    if (c > 32 && c < 127) name += std::string(" '") + char(c) + "'";
    return name;
}

// One font statement with its defaults. The line is kept for errors found only while rasterising,
// long after parsing. Spacing changes the metrics frame alone, while shadow and outline enlarge
// the glyph modules.
struct FontSpec {
    int line = 0;
    fs::path file;
    int size = 0;
    enum class Hinting { Normal, Light, None } hinting = Hinting::Light;
    bool antialias = true;
    int shadowX = 0, shadowY = 0;
    int outline = 0;
    int spacing = 1;
};

// The name in the statement is not stored: a palette is known by its position. Without a shadow
// colour, shadow levels add nothing to the blend.
struct PaletteSpec {
    int line = 0;
    uint32_t text = 0;
    std::optional<uint32_t> shadow;
};

struct Source {
    std::string file;
    std::optional<fs::path> folder;
    int buckets = kDefaultBuckets;
    int levels = kDefaultLevels;
    // A set, so overlapping ranges collapse and the characters come out in ascending order, which
    // the frame order relies on.
    std::set<int> extraChars;
    std::vector<FontSpec> fonts;
    std::vector<PaletteSpec> palettes;
};

// Requiring eight characters forces all six digits to be written. The result is opaque: 0x102030
// becomes 0xFF102030.
uint32_t colourOf(const std::string& file, int line, std::string_view word) {
    int64_t value = 0;
    bool hex = false;
    if (word.size() != 8 || !parseInteger(word, value, hex) || !hex) {
        throwAt(file, line, "colour \"" + std::string(word) + "\" is not 0xrrggbb");
    }
    return 0xFF000000u | uint32_t(value);
}

// Swaps the "U+" for "0x" so that parseInteger can read the digits: "U+2014" gives 8212. Codes
// below U+0100 are refused, so an extra character can never duplicate one of the fixed list in
// readFontSource.
int charCode(const std::string& file, int line, std::string_view word) {
    int64_t value = 0;
    bool hex = false;
    if (word.size() < 3 || (word.substr(0, 2) != "U+" && word.substr(0, 2) != "u+") ||
        !parseInteger("0x" + std::string(word.substr(2)), value, hex) || value < kFirstExtraChar || value > kLastExtraChar) {
        throwAt(file, line, "character \"" + std::string(word) + "\" is not U+0100 to U+7FFF");
    }
    return int(value);
}

// Reads the statements in one pass. Counts that can be exceeded are checked as each line arrives,
// counts that can fall short only after the last line. A repeated buckets or levels line replaces
// the earlier value.
Source parseSource(std::string_view text, const std::string& file, const fs::path& dataDir) {
    Source src;
    src.file = file;
    for (const SourceLine& line : splitLines(text)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        const std::string_view key = words[0];
        auto need = [&](size_t n, const char* form) {
            if (words.size() != n) throwAt(file, line.number, std::string("expected \"") + form + "\"");
        };
        if (key == "folder") {
            need(2, "folder <path>");
            if (src.folder) throwAt(file, line.number, "a second folder");
            const fs::path folder(words[1]);
            try {
                // The path helper's error knows no source line, so it is caught and thrown again
                // with one.
                src.folder = folder.is_absolute() ? folder : dataFilePath(dataDir, std::string(words[1]));
            } catch (const DataBuildError& e) {
                throwAt(file, line.number, e.what());
            }
        } else if (key == "buckets") {
            need(2, "buckets <n>");
            src.buckets = decimalIn(file, line.number, words[1], 1, kMaxBuckets, "bucket count");
        } else if (key == "levels") {
            need(2, "levels <n>");
            src.levels = decimalIn(file, line.number, words[1], 2, kMaxLevels, "level count");
        } else if (key == "chars") {
            if (words.size() < 2) throwAt(file, line.number, "expected \"chars U+xxxx [U+xxxx-U+xxxx] ...\"");
            for (size_t i = 1; i < words.size(); ++i) {
                const size_t dash = words[i].find('-');
                // With no dash, substr(0, npos) is the whole word, so a single character is
                // handled as a range of one.
                const int first = charCode(file, line.number, words[i].substr(0, dash));
                const int last = dash == std::string_view::npos ? first : charCode(file, line.number, words[i].substr(dash + 1));
                if (last < first) throwAt(file, line.number, "range \"" + std::string(words[i]) + "\" runs backwards");
                for (int c = first; c <= last; ++c) src.extraChars.insert(c);
            }
        } else if (key == "font") {
            if (src.fonts.size() == size_t(kFontCount)) throwAt(file, line.number, "more than " + std::to_string(kFontCount) + " fonts");
            if (words.size() < 4 || words[2] != "size") throwAt(file, line.number, "expected \"font <file> size <px> ...\"");
            FontSpec font;
            font.line = line.number;
            try {
                // The path is resolved here, so a folder statement acts only on the fonts below
                // it. Levels, buckets and chars are used after parsing and may stand anywhere.
                font.file = dataFilePath(src.folder ? *src.folder : dataDir, std::string(words[1]));
            } catch (const DataBuildError& e) {
                throwAt(file, line.number, e.what());
            }
            font.size = decimalIn(file, line.number, words[3], kMinSize, kMaxSize, "pixel size");
            // Options come in any order, and each branch steps i over the values it uses. An
            // option with too few words after it matches no branch and ends in the last one, whose
            // message lists the forms.
            for (size_t i = 4; i < words.size(); ++i) {
                const std::string_view option = words[i];
                const bool hasValue = i + 1 < words.size();
                if (option == "hinting" && hasValue) {
                    const std::string_view v = words[++i];
                    if (v == "normal") font.hinting = FontSpec::Hinting::Normal;
                    else if (v == "light") font.hinting = FontSpec::Hinting::Light;
                    else if (v == "none") font.hinting = FontSpec::Hinting::None;
                    else throwAt(file, line.number, "hinting \"" + std::string(v) + "\" is not normal, light or none");
                } else if (option == "antialias" && hasValue) {
                    const std::string_view v = words[++i];
                    if (v != "on" && v != "off") throwAt(file, line.number, "antialias \"" + std::string(v) + "\" is not on or off");
                    font.antialias = v == "on";
                } else if (option == "shadow" && i + 2 < words.size()) {
                    font.shadowX = decimalIn(file, line.number, words[++i], 0, kMaxShadow, "shadow offset");
                    font.shadowY = decimalIn(file, line.number, words[++i], 0, kMaxShadow, "shadow offset");
                } else if (option == "outline" && hasValue) {
                    font.outline = decimalIn(file, line.number, words[++i], 0, kMaxOutline, "outline");
                } else if (option == "spacing" && hasValue) {
                    font.spacing = decimalIn(file, line.number, words[++i], 0, kMaxSpacing, "line spacing");
                } else {
                    throwAt(file, line.number, "unknown option \"" + std::string(option) +
                                                   "\" (hinting <h>, antialias on|off, shadow <dx> <dy>, outline <px>, spacing <px>)");
                }
            }
            src.fonts.push_back(font);
        } else if (key == "palette") {
            if (src.palettes.size() == size_t(sf::kMaxPalettes)) {
                throwAt(file, line.number, "more than " + std::to_string(sf::kMaxPalettes) + " palettes");
            }
            if ((words.size() != 4 && words.size() != 6) || words[2] != "text" || (words.size() == 6 && words[4] != "shadow")) {
                throwAt(file, line.number, "expected \"palette <name> text 0xrrggbb [shadow 0xrrggbb]\"");
            }
            PaletteSpec palette;
            palette.line = line.number;
            palette.text = colourOf(file, line.number, words[3]);
            if (words.size() == 6) palette.shadow = colourOf(file, line.number, words[5]);
            src.palettes.push_back(palette);
        } else {
            throwAt(file, line.number, "unknown statement \"" + std::string(key) + "\" (folder, buckets, levels, chars, font, palette)");
        }
    }
    // A fourth font was already refused in the loop, so this catches too few.
    if (src.fonts.size() != size_t(kFontCount)) {
        throw DataBuildError(file + ": " + std::to_string(src.fonts.size()) + " fonts, the pack holds " + std::to_string(kFontCount));
    }
    if (src.palettes.size() < size_t(kMinPalettes)) {
        throw DataBuildError(file + ": " + std::to_string(src.palettes.size()) + " palettes, the screens use palettes 0 to " +
                             std::to_string(kMinPalettes - 1));
    }
    return src;
}

// ---- rasterising ---------------------------------------------------------------

// A glyph's coverage (0 to 255) row by row, its place from the pen on the
// baseline (left, and top upwards) and its advance.
struct Coverage {
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> values;
    // Looks at raw coverage, before rounding to levels. A space has no such pixel and so needs no
    // module.
    bool inked() const {
        return std::any_of(values.begin(), values.end(), [](uint8_t v) { return v != 0; });
    }
};

// Owns the library handle. Copying is disabled because two owners would release it twice. It must
// outlive every FontFace made from it.
class FreeTypeLibrary {
public:
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&m_library) != 0) throw DataBuildError("FreeType cannot start");
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(m_library); }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    FT_Library get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

// Owns one opened face, set to the pixel size of its spec. Closing it needs the library still
// running, so it lives inside buildFont while the library belongs to the caller.
class FontFace {
public:
    FontFace(FT_Library library, const FontSpec& spec, const std::string& file) {
        const std::string path = spec.file.string();
        std::error_code ec;
        // The error_code form does not throw on a failed lookup, so a missing or unreadable path
        // also ends in an error with the source line.
        if (!fs::is_regular_file(spec.file, ec)) throwAt(file, spec.line, "no font file " + path);
        FT_Error error = FT_New_Face(library, path.c_str(), 0, &m_face);
        // A width of 0 tells FreeType to use the same value as the height.
        if (error == 0) error = FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(spec.size));
        if (error != 0) throwAt(file, spec.line, "cannot read the font file " + path + ": " + freetypeError(error));
    }
    ~FontFace() {
        if (m_face != nullptr) FT_Done_Face(m_face);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    FT_Face get() const { return m_face; }

private:
    FT_Face m_face = nullptr;
};

// FT_LOAD_RENDER makes loading a glyph also rasterise it. Without antialiasing, normal and light
// hinting both use the mono target, so the two settings then give the same result.
int32_t loadFlags(const FontSpec& font) {
    int32_t flags = FT_LOAD_RENDER;
    switch (font.hinting) {
        case FontSpec::Hinting::Normal: flags |= font.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO; break;
        case FontSpec::Hinting::Light: flags |= font.antialias ? FT_LOAD_TARGET_LIGHT : FT_LOAD_TARGET_MONO; break;
        case FontSpec::Hinting::None: flags |= FT_LOAD_NO_HINTING; break;
    }
    if (!font.antialias) flags |= FT_LOAD_MONOCHROME;
    return flags;
}

// The glyph of character c; nullopt when the font file has none.
std::optional<Coverage> renderGlyph(FT_Face face, int c, const FontSpec& font, const std::string& file) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    // Index 0 is FreeType's "missing glyph". Returning nothing here lets buildFont put its own box
    // in place of the font file's.
    if (index == 0) return std::nullopt;
    const FT_Error error = FT_Load_Glyph(face, index, loadFlags(font));
    if (error != 0) throwAt(file, font.line, "glyph " + charName(c) + ": " + freetypeError(error));
    // The slot belongs to the face and is overwritten by the next load, so the pixels are copied
    // into out.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Coverage out;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // The advance is in 1/64 pixel, and adding 32 rounds to the nearest: 470 gives 7 and 490 gives
    // 8.
    out.advance = int((slot->advance.x + 32) >> 6);
    // The row arithmetic below counts down from the top row and needs a positive pitch. Empty
    // bitmaps, such as a space, are let through since no row is read.
    if (out.width > 0 && out.height > 0 && bitmap.pitch <= 0) {
        throwAt(file, font.line, "glyph " + charName(c) + ": a bitmap stored bottom up");
    }
    out.values.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch and not by width, as FreeType may pad them.
        const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < out.width; ++x) {
            uint8_t v = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is byte 1,
                // mask 0x20.
                v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1) {
                v = uint8_t(row[x] * 255 / (bitmap.num_grays - 1));
            } else {
                throwAt(file, font.line, "glyph " + charName(c) + ": FreeType gave pixel mode " +
                                             std::to_string(int(bitmap.pixel_mode)));
            }
            out.values[size_t(y) * size_t(out.width) + size_t(x)] = v;
        }
    }
    return out;
}

// The fallback glyph: an empty box as high as the capitals, half a size
// wide, its sides one pixel thick (two from size 20).
Coverage fallbackGlyph(int size, int capHeight) {
    Coverage box;
    // At least 3 pixels each way leaves a hole inside a one-pixel frame. For size 12 and capitals
    // 9 high the box is 6 x 9 with an advance of 8, one empty column on either side.
    box.width = std::max(3, size / 2);
    box.height = std::max(3, capHeight);
    box.left = 1;
    // The top equals the height, so the box stands on the baseline.
    box.top = box.height;
    box.advance = box.width + 2;
    const int stroke = size >= 20 ? 2 : 1;
    box.values.resize(size_t(box.width) * size_t(box.height));
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const bool edge = x < stroke || y < stroke || x >= box.width - stroke || y >= box.height - stroke;
            box.values[size_t(y) * size_t(box.width) + size_t(x)] = edge ? 255 : 0;
        }
    }
    return box;
}

// The glyph's module: text coverage c over shadow coverage s (the glyph
// spread by the outline r on every side, then moved by the shadow offset),
// index c x levels + s. The module starts r pixels left of and above the
// glyph's own pixels.
SpriteModule glyphModule(const Coverage& g, int levels, int dx, int dy, int r) {
    SpriteModule m;
    // The outline adds r on both sides, the offset only right and below, as offsets are never
    // negative. A 7 x 9 glyph with outline 1 and shadow 1 1 becomes 10 x 12.
    m.width = g.width + 2 * r + dx;
    m.height = g.height + 2 * r + dy;
    // Rounds coverage to the nearest level; with 5 levels, 31 gives 0, 32 gives 1 and 255 gives 4.
    // Points outside the glyph count as 0, so callers may pass coordinates beyond its edges.
    auto level = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
        return (g.values[size_t(y) * size_t(g.width) + size_t(x)] * (levels - 1) + 127) / 255;
    };
    // Takes the strongest level in the square of 2r + 1 pixels round the point; with r = 0 that is
    // the point itself.
    auto spread = [&](int x, int y) {
        int most = 0;
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i) most = std::max(most, level(x + i, y + j));
        return most;
    };
    // With no offset and no outline the shadow would lie exactly under the text and, in a palette
    // with a shadow colour, thicken the soft edges: level 2 of 0 to 4 would blend to alpha 0.75 in
    // place of 0.5. It is therefore left out.
    const bool shadow = dx != 0 || dy != 0 || r != 0;
    m.pixels.resize(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            const int gx = x - r, gy = y - r;  // in the glyph's own pixels
            const int s = shadow ? spread(gx - dx, gy - dy) : 0;
            // With 5 levels, full text over full shadow is 4 x 5 + 4 = 24 and shadow alone is 4.
            // At 16 levels the largest index is 255, which still fits the byte.
            m.pixels[size_t(y) * size_t(m.width) + size_t(x)] = uint8_t(level(gx, gy) * levels + s);
        }
    }
    return m;
}

// The cast keeps the low byte after the shift: 0xFF102030 shifted by 8 gives 0x20.
uint8_t channel(uint32_t colour, int shift) { return uint8_t(colour >> shift); }

// The palette of text colour over shadow colour for every pair of levels.
std::vector<uint32_t> fontPalette(const PaletteSpec& p, int levels) {
    // Starts all transparent, so pairs skipped below need no entry of their own.
    std::vector<uint32_t> colours(size_t(levels) * size_t(levels), sf::kTransparentARGB);
    for (int ci = 0; ci < levels; ++ci) {
        for (int si = 0; si < levels; ++si) {
            const double c = double(ci) / (levels - 1);
            // The shadow shows only through what the text leaves uncovered. With 5 levels, text 2
            // and shadow 2 give c = 0.5, s = 0.25 and alpha 0.75; full text hides the shadow
            // completely.
            const double s = p.shadow ? double(si) / (levels - 1) * (1.0 - c) : 0.0;
            const double alpha = c + s;
            // Skipping zero alpha also avoids dividing by it below. It applies to index 0 and, in
            // a palette without a shadow colour, to every index with text level 0.
            if (alpha <= 0.0) continue;
            uint32_t colour = uint32_t(alpha * 255.0 + 0.5) << 24;
            for (int shift : {16, 8, 0}) {
                // Dividing by alpha gives the plain colour, not one already multiplied by its
                // alpha.
                const double mixed = (channel(p.text, shift) * c + (p.shadow ? channel(*p.shadow, shift) * s : 0.0)) / alpha;
                colour |= uint32_t(std::min(255.0, mixed + 0.5)) << shift;
            }
            colours[size_t(ci) * size_t(levels) + size_t(si)] = colour;
        }
    }
    return colours;
}

// Renders all glyphs before building any frame, because the metrics frame comes first and depends
// on the tallest and deepest of them. The frames follow the order of chars.
SpriteBank buildFont(const Source& src, const FontSpec& font, const std::vector<int>& chars, FT_Library library) {
    const FontFace face(library, font, src.file);
    std::vector<std::optional<Coverage>> glyphs;  // nullopt: the font file lacks it
    glyphs.reserve(chars.size());
    for (int c : chars) glyphs.push_back(renderGlyph(face.get(), c, font, src.file));

    const std::optional<Coverage> capital = renderGlyph(face.get(), 'H', font, src.file);
    // The height of 'H' stands for that of the capitals. A font without one falls back to three
    // quarters of the size, 12 for size 16.
    const Coverage fallback = fallbackGlyph(font.size, capital ? capital->top : font.size * 3 / 4);

    // The line box holds every glyph and its shadow.
    const int r = font.outline;
    const FT_Size_Metrics& metrics = face.get()->size->metrics;
    // Both metrics are in 1/64 pixel and are rounded up so no part of a row is lost: an ascender
    // of 700 gives 11. The descender is negative below the baseline, hence the sign change: -200
    // gives 4.
    int ascent = int((metrics.ascender + 63) >> 6);
    int descent = int((-metrics.descender + 63) >> 6);
    auto holdInLine = [&](const Coverage& g) {
        if (g.width == 0 || g.height == 0) return;
        ascent = std::max(ascent, g.top + r);
        // The bottom edge of the finished module, measured down from the baseline. A glyph 12 high
        // with top 9, outline 1 and a shadow 1 down reaches 5 pixels below it.
        descent = std::max(descent, g.height + r + font.shadowY - g.top);
    };
    holdInLine(fallback);
    for (const auto& g : glyphs) {
        if (g) holdInLine(*g);
    }

    SpriteBank bank;
    bank.modules.push_back({});  // module 0: no pixels, marks places only
    // Finds modules by size and pixels, so characters with identical pictures share one. Sharing
    // is within a bank only.
    std::map<std::tuple<int, int, std::vector<uint8_t>>, int> known;
    auto moduleOf = [&](const Coverage& g, const std::string& name) {
        const int w = g.width + 2 * r + font.shadowX, h = g.height + 2 * r + font.shadowY;
        // Checked before the module is made, with a 64-bit product so that a large size cannot
        // overflow.
        if (int64_t(w) * h > sf::kMaxModulePixels) {
            throwAt(src.file, font.line, name + " is " + std::to_string(w) + " x " + std::to_string(h) +
                                             " pixels, more than " + std::to_string(sf::kMaxModulePixels) +
                                             " a module (a smaller size)");
        }
        SpriteModule m = glyphModule(g, src.levels, font.shadowX, font.shadowY, r);
        // The key copies the pixels, so it has to be made before m is moved into the bank.
        const auto key = std::make_tuple(m.width, m.height, m.pixels);
        const auto found = known.find(key);
        if (found != known.end()) return found->second;
        bank.modules.push_back(std::move(m));
        known.emplace(key, int(bank.modules.size() - 1));
        return int(bank.modules.size() - 1);
    };
    auto glyphFrame = [&](const Coverage& g, const std::string& name) {
        SpriteFrame frame;
        frame.modules.push_back({0, g.advance, 0, 0});
        // y grows downwards, so a glyph with top 9 and outline 1 is placed at y = -10. Subtracting
        // the outline puts the glyph's own pixels back at their bearing.
        if (g.inked()) frame.modules.push_back({moduleOf(g, name), g.left - r, -g.top - r, 0});
        return frame;
    };

    SpriteFrame metricsFrame;
    // With ascent 11, descent 4 and spacing 1 the places are -11, 4 and 5; measured from the
    // first, that is a line height of 15 and a line step of 16.
    metricsFrame.modules = {{0, 0, -ascent, 0}, {0, 0, descent, 0}, {0, 0, descent + font.spacing, 0}};
    // The push order fixes the frame numbers: metrics 0, fallback 1, characters from 2. It must
    // agree with the kFont constants that readFontSource uses for the map.
    bank.frames.push_back(metricsFrame);
    bank.frames.push_back(glyphFrame(fallback, "the fallback glyph"));
    for (size_t i = 0; i < chars.size(); ++i) {
        // A missing character's frame refers to the fallback's module, so it adds a frame but no
        // pixels.
        bank.frames.push_back(glyphs[i] ? glyphFrame(*glyphs[i], "glyph " + charName(chars[i])) : bank.frames[kFontFallbackFrame]);
    }
    for (const PaletteSpec& p : src.palettes) {
        bank.palettes.push_back(fontPalette(p, src.levels));
        for (uint32_t colour : bank.palettes.back()) {
            if (becomesTransparentKey(colour)) {
                // Room for "0x", eight digits and the closing zero.
                char hex[11];
                std::snprintf(hex, sizeof hex, "0x%08X", colour);
                throwAt(src.file, p.line, std::string("colour ") + hex + " is the transparent key 0xF81F on a 16-bit screen");
            }
        }
    }
    try {
        checkSpriteBank(bank);
    } catch (const DataBuildError& e) {
        throwAt(src.file, font.line, e.what());
    }
    return bank;
}

}  // namespace

// The array holds the bucket count, then one pair per bucket at index 1 + 2b, then the groups of
// further pairs. Characters must not be negative and the count must be at least 1, since the
// remainder is used as an index. Pairs keep their input order within a bucket.
std::vector<int32_t> charMapArray(const std::vector<std::pair<int, int>>& pairs, int buckets) {
    std::vector<std::vector<std::pair<int, int>>> byBucket(size_t(std::max(buckets, 1)));
    for (const auto& pair : pairs) byBucket[size_t(pair.first % buckets)].push_back(pair);
    std::vector<int32_t> out = {buckets};
    for (int b = 0; b < buckets; ++b) {
        const auto& bucket = byBucket[size_t(b)];
        if (bucket.empty()) {
            // Bucket 5 of 64, when empty, names character 6, which belongs to bucket 6. The last
            // bucket wraps round to 0.
            out.push_back((b + 1) % buckets);
            out.push_back(kFontFallbackFrame);
        } else {
            out.push_back(bucket[0].first);
            out.push_back(bucket[0].second);
        }
    }
    // With 64 buckets and only the fixed characters, bucket 33 has 33 (frame 3) as its first pair
    // and the group 33, 3, 97, 67, 161, 98, 225, 162. Buckets with fewer than two pairs write no
    // group.
    for (int b = 0; b < buckets; ++b) {
        const auto& bucket = byBucket[size_t(b)];
        if (bucket.size() < 2) continue;
        out.push_back(b);
        out.push_back(int32_t(bucket.size() - 1));
        for (size_t i = 1; i < bucket.size(); ++i) {
            out.push_back(bucket[i].first);
            out.push_back(bucket[i].second);
        }
    }
    return out;
}

FontSet readFontSource(const std::string& relative, const fs::path& dataDir) {
    const fs::path path = dataFilePath(dataDir, relative);
    const std::vector<uint8_t> bytes = readSourceFile(path);
    const Source src = parseSource(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string(), dataDir);

    FontSet out;
    // The fixed part is 191 characters, leaving out the control codes 127 to 159. Extra characters
    // start at U+0100, so the whole list stays ascending and free of duplicates.
    out.characters.push_back(' ');
    for (int c = 33; c <= 126; ++c) out.characters.push_back(c);
    for (int c = 160; c <= 255; ++c) out.characters.push_back(c);
    out.characters.insert(out.characters.end(), src.extraChars.begin(), src.extraChars.end());

    // Declared before the fonts are built and shared by all of them; each face is closed before
    // buildFont returns.
    const FreeTypeLibrary library;
    for (const FontSpec& font : src.fonts) out.banks.push_back(buildFont(src, font, out.characters, library.get()));

    std::vector<std::pair<int, int>> pairs;
    // Position i in the list becomes frame i + 2, matching the order in buildFont. Even with every
    // permitted extra character the last frame is 32704, which still fits a positive short.
    for (size_t i = 0; i < out.characters.size(); ++i) pairs.emplace_back(out.characters[i], kFontFirstCharFrame + int(i));
    out.charMap = charMapArray(pairs, src.buckets);
    return out;
}

std::vector<std::vector<uint8_t>> fontPackEntries(const FontSet& fonts) {
    TypedArraySource map;
    map.kind = TypedArraySource::Kind::Shorts;
    map.values = fonts.charMap;
    std::vector<std::vector<uint8_t>> entries = {writeTypedArray(map)};
    // The map has to stay the first entry with the banks after it in font order. The encoding is
    // chosen for each bank separately.
    for (const SpriteBank& bank : fonts.banks) entries.push_back(writeSpriteBank(bank, robustEncoding(bank)));
    return entries;
}

}  // namespace databuild
