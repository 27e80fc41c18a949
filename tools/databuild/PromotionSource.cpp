/*
 * Turns a line-based promotion source into PromotionData and packs that data into the chunked
 * binary form. readPromotionSource reads the statements in one pass, drawing SVG art to palette
 * PNGs as it meets it, then checks what the statements must add up to, rasterises the font and
 * makes a trial call of writePromotion. That order matters, because the font depends on characters
 * and a record size that may be given on later lines than the font itself. Pictures and font alike
 * go through writePalettePng, where palette entry 0 is the transparent one, and failures surface
 * as DataBuildError.
 */
#include "tools/databuild/PromotionSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <optional>
#include <set>

#include "engine/SpriteFormat.h"
#include "game/online/PromotionFormat.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/SpriteArt.h"

namespace fs = std::filesystem;

namespace databuild {

namespace pf = promoformat;

namespace {

constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 64;
// Printable ASCII, which readPromotionSource puts into the character set whether or not the source
// has a chars statement.
constexpr uint32_t kFirstAscii = 32;
constexpr uint32_t kLastAscii = 126;
// One below the 16-bit maximum, because a text block stores the highest id plus one as its slot
// count: id 65534 gives 65535, which still fits.
constexpr uint32_t kMaxTextId = 65534;
constexpr int kFourByteImageSide = 256;  // four-byte records hold byte coordinates
constexpr int kSixByteImageWidth = 1024;
constexpr uint32_t kDefaultInk = 0xFFFFFF;
// Sits at entry 0 of the font palette. Other colours are compared with it after reduction to 16
// bits, not as exact 24-bit values.
constexpr uint32_t kKeyColour = 0xFF00FF;

// Changes a to z alone and ignores the locale, so bytes of 0x80 and above pass through untouched.
std::string upperAscii(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    return s;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. 0xFF00FF becomes 0xF81F, and so does
// 0xFA02FC, which is why colours are compared in this form when looking for a clash with the key.
uint16_t rgb565(uint32_t rgb) {
    return uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

// ---- PNG ------------------------------------------------------------------------

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the vector that writePngRows hands to png_set_write_fn, so the PNG grows
    // in memory as libpng emits it.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// There is nothing to flush in memory, but a function must be given: with a null one libpng falls
// back to its default flush, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

// libpng does not allow an error handler to return. This one saves the message in the string that
// writePalettePng owns, then jumps back to the setjmp in writePngRows, which reports false.
[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message != nullptr ? message : "libpng error";
    png_longjmp(png, 1);
}

// Warnings are dropped, as they do not stop the picture from being written.
void pngWarning(png_structp, png_const_charp) {}

// ---- text -------------------------------------------------------------------------

// The Latin-1 bytes of UTF-8 text; false for a character beyond U+00FF or
// malformed UTF-8.
bool latin1Of(std::string_view utf8, std::string& out) {
    // On false the output keeps whatever was decoded before the bad character, so a caller should
    // use it only after a true result.
    out.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = uint8_t(utf8[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size() && (uint8_t(utf8[i + 1]) & 0xC0) == 0x80) {
            // Joins five bits of the lead byte with six of the next: C3 A9 gives 0xC0 | 0x29 =
            // 0xE9. A value under 0x80 is an overlong form and is refused, as is one above 0xFF,
            // which has no Latin-1 byte.
            const uint32_t v = uint32_t(c & 0x1F) << 6 | (uint8_t(utf8[i + 1]) & 0x3F);
            if (v < 0x80 || v > 0xFF) return false;
            out += char(v);
            // The second byte of the pair is used up here; the loop's own increment steps over the
            // first.
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Walks the text by lead byte and checks that the sequence is complete and its following bytes are
// continuation bytes. Sequences of one to three bytes pass; a four-byte lead, or a stray
// continuation byte, gives n = 0 and fails.
bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = uint8_t(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// Returns a view into the caller's buffer, so the result lives no longer than the text it was cut
// from.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ---- pictures -----------------------------------------------------------------------

class Pictures {
public:
    Pictures(fs::path dataDir, std::string file) : m_dataDir(std::move(dataDir)), m_file(std::move(file)) {}

    // "<svg>" or "<svg>#<id>", drawn and written as a palette PNG.
    std::vector<uint8_t> png(int line, std::string_view art) {
        const std::string text(art);
        const size_t hash = text.find('#');
        // Without a "#" the position is npos and substr yields the whole text, so the path is
        // complete and the id stays empty, which stands for the whole drawing.
        const std::string path = text.substr(0, hash);
        const std::string id = hash == std::string::npos ? std::string() : text.substr(hash + 1);
        // Called outside the try block because svg already turns its own failures into errors that
        // carry the source line.
        const SvgPicture& picture = svg(line, path);
        ArgbImage image;
        try {
            if (!id.empty() && !picture.hasElement(id)) throwAt(m_file, line, "no element \"" + id + "\" in " + path);
            image = picture.render(id);
            if (!id.empty()) {
                // An element is cut down to the box of its visible pixels, so the image's size
                // follows the element and not the canvas. An empty box would leave no picture to
                // write, hence the error.
                const PixelBox box = picture.inkBox(id);
                if (box.width == 0) throwAt(m_file, line, "element \"" + id + "\" of " + path + " draws nothing");
                image = ArgbImage{box.width, box.height, image.cut(box.x, box.y, box.width, box.height)};
            }
        } catch (const DataBuildError& e) {
            const std::string what = e.what();
            // Errors raised by throwAt inside this block already begin with the source file's name
            // and go on unchanged. The ones from the SVG code do not, so they are raised again
            // with the file and line in front.
            if (what.rfind(m_file + ":", 0) == 0) throw;
            throwAt(m_file, line, what);
        }
        // The picture is quantised as a single module with one palette, so its result is read from
        // element 0 of both the palettes and the indices.
        const QuantisedArt quantised = quantise({ModuleArt{image.width, image.height, false, {image.pixels}}}, 1);
        // Starts at 1 because entry 0 is the transparent entry of the written PNG; only visible
        // colours can clash with the key.
        for (size_t k = 1; k < quantised.palettes[0].size(); ++k) {
            if (rgb565(quantised.palettes[0][k]) == rgb565(kKeyColour)) {
                throwAt(m_file, line, text + ": a colour near magenta shows as the transparent key on a 16-bit screen");
            }
        }
        std::vector<uint8_t> bytes = writePalettePng(image.width, image.height, quantised.palettes[0], quantised.indices[0]);
        // writePromotion stores an image's length in 16 bits. Testing it here lets the message
        // name the art and its line, which the later check cannot do.
        if (bytes.size() > pf::kMaxU16) {
            throwAt(m_file, line, text + ": the picture takes " + std::to_string(bytes.size()) +
                                      " bytes as PNG; an image holds at most 65535");
        }
        return bytes;
    }

private:
    // Loads and parses a file the first time it is asked for and returns the kept picture
    // afterwards. The reference stays good while this object lives, since entries are not removed
    // from the map.
    const SvgPicture& svg(int line, const std::string& path) {
        auto found = m_svgs.find(path);
        if (found != m_svgs.end()) return *found->second;
        try {
            const fs::path full = dataFilePath(m_dataDir, path);
            const std::vector<uint8_t> bytes = readSourceFile(full);
            auto picture = std::make_unique<SvgPicture>(std::string(bytes.begin(), bytes.end()), full.string());
            return *m_svgs.emplace(path, std::move(picture)).first->second;
        } catch (const DataBuildError& e) {
            throwAt(m_file, line, e.what());
        }
    }

    fs::path m_dataDir;
    std::string m_file;
    // Keyed by the path without its "#id", so several elements drawn from one SVG share a single
    // parse.
    std::map<std::string, std::unique_ptr<SvgPicture>> m_svgs;
};

// ---- font -------------------------------------------------------------------------

struct FontSpec {
    // The line of the font statement. The font is built only after the whole source has been read,
    // so the line is kept for the errors makeFont reports.
    int line = 0;
    fs::path path;
    int size = 0;
    uint32_t ink = kDefaultInk;
    // No value means no shadow, which also makes the cells one pixel narrower and lower and leaves
    // the font palette with two entries.
    std::optional<uint32_t> shadow;
};

// Owns the FreeType library and one face, and releases them on every way out of makeFont,
// exceptions included.
class FreeType {
public:
    FreeType() {
        if (FT_Init_FreeType(&m_library) != 0) throw DataBuildError("FreeType cannot start");
    }
    ~FreeType() {
        // The face belongs to the library and has to be released before it.
        if (m_face != nullptr) FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would release the same handles a second time.
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
    // Opens the first face of the file. A width of 0 tells FreeType to use the height for both
    // directions. If setting the size fails the face is already open, and the destructor still
    // releases it.
    bool open(const fs::path& path, int size) {
        return FT_New_Face(m_library, path.c_str(), 0, &m_face) == 0 && FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(size)) == 0;
    }
    FT_Face face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Rasterises the characters into the font image and its glyph records.
void makeFont(const std::string& file, const FontSpec& spec, const std::set<uint32_t>& characters, PromotionData& out) {
    FreeType ft;
    std::error_code ec;
    if (!fs::is_regular_file(spec.path, ec) || !ft.open(spec.path, spec.size)) {
        throwAt(file, spec.line, "cannot read the font file " + spec.path.string());
    }
    FT_Face face = ft.face();
    const int shadow = spec.shadow ? 1 : 0;
    // FreeType measures in 1/64 pixel, and adding 63 before the shift rounds up so that no row is
    // lost: an ascender of 650 gives 713 >> 6 = 11. The descender is negative below the baseline,
    // so its sign is turned first.
    const int ascent = int((face->size->metrics.ascender + 63) >> 6);
    const int descent = int((-face->size->metrics.descender + 63) >> 6);
    // One height serves all the cells, with an extra row when there is a shadow, since the shadow
    // lies one pixel down and to the right.
    const int cellHeight = ascent + descent + shadow;
    struct Cell {
        uint32_t c;
        int width;
        int left, top;
        int bitmapWidth, bitmapHeight;
        std::vector<uint8_t> ink;
    };
    std::vector<Cell> cells;
    // The set is ordered, so cells, and later the glyph records, come out in ascending character
    // order.
    for (uint32_t c : characters) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
        if (index == 0 && c != kFirstAscii) continue;  // the font lacks it: no record, no width
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
            throwAt(file, spec.line, "FreeType cannot draw character " + std::to_string(c));
        }
        const FT_GlyphSlot slot = face->glyph;
        // The slot and its bitmap belong to the face and are overwritten by the next
        // FT_Load_Glyph, so the pixels are copied into the cell before the loop goes on.
        const FT_Bitmap& bm = slot->bitmap;
        Cell cell{c, 0, slot->bitmap_left, slot->bitmap_top, int(bm.width), int(bm.rows), {}};
        // Rounded to the nearest pixel: 420/64 is 6.56, and (420 + 32) >> 6 gives 7.
        const int advance = int((slot->advance.x + 32) >> 6);
        // A glyph that starts left of its origin is moved to the cell's edge, because a cell
        // cannot reach into its neighbour.
        cell.left = std::max(0, cell.left);
        // The wider of the advance and the drawn extent, so an overhanging glyph is not cut off.
        // With advance 7, left 1, a bitmap 5 wide and a shadow, this is max(7, 6) + 1 = 8.
        cell.width = std::max(advance, cell.left + cell.bitmapWidth) + shadow;
        cell.ink.assign(size_t(cell.bitmapWidth) * size_t(cell.bitmapHeight), 0);
        for (int y = 0; y < cell.bitmapHeight; ++y) {
            // Rows are pitch bytes apart, which may be more than the pixels need. The product is
            // signed because FreeType permits a negative pitch.
            const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            for (int x = 0; x < cell.bitmapWidth; ++x) {
                // Monochrome rows hold eight pixels a byte with the leftmost in the high bit: x =
                // 10 tests byte 1 with 0x80 >> 2 = 0x20. Any other mode is read as one byte a
                // pixel and split at the middle value.
                const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0 : row[x] >= 128;
                cell.ink[size_t(y) * size_t(cell.bitmapWidth) + size_t(x)] = on ? 1 : 0;
            }
        }
        // writePromotion stores a glyph's width and height in one byte each.
        if (cell.width > 255 || cellHeight > 255) throwAt(file, spec.line, "a glyph is over 255 pixels: the font is too large");
        cells.push_back(std::move(cell));
    }
    // Rows of cells, as wide as the record's coordinates allow.
    const int maxWidth = out.recordSize == pf::kFourByteRecord ? kFourByteImageSide : kSixByteImageWidth;
    // The image width starts at 1 because writePalettePng refuses a width of zero.
    int x = 0, y = 0, imageWidth = 1;
    std::vector<std::pair<int, int>> places;
    for (const Cell& cell : cells) {
        // A cell that would cross the limit opens a new row. At a limit of 256, a cell 8 wide fits
        // at x = 248 but wraps at x = 250. As a cell is at most 255 wide, the first one never
        // wraps and leaves an empty row.
        if (x + cell.width > maxWidth) {
            x = 0;
            y += cellHeight;
        }
        places.emplace_back(x, y);
        x += cell.width;
        imageWidth = std::max(imageWidth, x);
    }
    const int imageHeight = y + cellHeight;
    // In this form x and y are written as single bytes, so rows beyond 256 could not be addressed.
    if (out.recordSize == pf::kFourByteRecord && imageHeight > kFourByteImageSide) {
        throwAt(file, spec.line, "the glyphs need " + std::to_string(imageHeight) +
                                     " rows: four-byte records reach 256 (use glyphs 6, fewer chars or a smaller size)");
    }
    if (imageHeight > int(pf::kMaxU16)) throwAt(file, spec.line, "the font image is over 65535 rows");
    std::vector<uint8_t> pixels(size_t(imageWidth) * size_t(imageHeight), 0);
    out.glyphs.clear();
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const int cx = places[i].first, cy = places[i].second;
        // Sets a pixel given in the cell's own coordinates and drops anything outside the cell, so
        // a glyph reaching above or below the line cannot spill into the next one.
        auto put = [&](int px, int py, uint8_t v) {
            if (px < 0 || py < 0 || px >= cell.width || py >= cellHeight) return;
            uint8_t& p = pixels[size_t(cy + py) * size_t(imageWidth) + size_t(cx + px)];
            // Index 0 is background, 1 ink and 2 shadow. Ink replaces whatever is there while
            // shadow fills background only, so a letter's own shadow never covers its strokes.
            if (v == 1 || p == 0) p = v;
        };
        for (int gy = 0; gy < cell.bitmapHeight; ++gy) {
            for (int gx = 0; gx < cell.bitmapWidth; ++gx) {
                if (cell.ink[size_t(gy) * size_t(cell.bitmapWidth) + size_t(gx)] == 0) continue;
                // The bitmap's top is counted upwards from the baseline, which lies at row ascent
                // of the cell. With ascent 11 and top 8 the first bitmap row lands in row 3.
                const int px = cell.left + gx, py = ascent - cell.top + gy;
                if (shadow) put(px + 1, py + 1, 2);
                put(px, py, 1);
            }
        }
        out.glyphs.push_back({cell.c, uint32_t(cx), uint32_t(cy), uint32_t(cell.width), uint32_t(cellHeight)});
        out.highest = std::max(out.highest, cell.c);
    }
    // The order must match the indices written by put: key colour at 0, ink at 1, shadow at 2.
    // Entry 2 exists only when put can have used it.
    std::vector<uint32_t> palette = {0xFF000000u | kKeyColour, 0xFF000000u | spec.ink};
    if (shadow) palette.push_back(0xFF000000u | *spec.shadow);
    out.fontImage = writePalettePng(imageWidth, imageHeight, palette, pixels);
    if (out.fontImage.size() > pf::kMaxU16) throwAt(file, spec.line, "the font image is over 65535 bytes as PNG");
}

// ---- the statements ---------------------------------------------------------------

struct Parsed {
    // Grows as statements are read. The other members hold what the checks after the loop need:
    // which statements were seen, and on which line.
    PromotionData data;
    std::optional<FontSpec> font;
    std::set<uint32_t> characters;
    std::optional<fs::path> folder;
    // Maps a language code to its position in the language list. The texts, lines and images of
    // languages are added in step, so one index serves them all.
    std::map<std::string, size_t> languageIndex;
    std::vector<int> languageLines;
    std::vector<std::vector<uint8_t>> languageImages;  // per language, maybe empty
    std::vector<bool> languageHasImage;
    // One line number per shared image; 0 means that no statement has given it yet.
    std::vector<int> sharedLines;
    int keyedLine = 0, alternateLine = 0, styleLine = 0;
    // For lists 0 and 1, whether each name came with an icon. List 2 takes no icons and so has no
    // vector here.
    std::vector<bool> nameHasIcon[2];
    std::vector<int> nameLines[3];
};

uint32_t colourOf(const std::string& file, int line, std::string_view word) {
    int64_t value = 0;
    bool hex = false;
    // The length test demands all six digits, so 0xFF80 is refused although it is a number.
    if (word.size() != 8 || !parseInteger(word, value, hex) || !hex) {
        throwAt(file, line, "colour \"" + std::string(word) + "\" is not 0xrrggbb");
    }
    return uint32_t(value);
}

uint32_t charCode(const std::string& file, int line, std::string_view word) {
    int64_t value = 0;
    bool hex = false;
    // The digits after "U+" are handed on as a hexadecimal number: U+0041 is parsed as 0x0041 and
    // gives 65. The upper bound keeps the code within the 16 bits a glyph record has for it.
    if (word.size() < 3 || (word.substr(0, 2) != "U+" && word.substr(0, 2) != "u+") ||
        !parseInteger("0x" + std::string(word.substr(2)), value, hex) || value < 1 || value > 0xFFFF) {
        throwAt(file, line, "character \"" + std::string(word) + "\" is not U+0001 to U+FFFF");
    }
    return uint32_t(value);
}

// The text after the first "=" of the line, trimmed.
std::string_view afterEquals(const std::string& file, const SourceLine& line, const char* form) {
    // Only the first "=" separates, so the value may hold more of them: "a = b=c" yields "b=c".
    const size_t eq = line.text.find('=');
    if (eq == std::string_view::npos) throwAt(file, line.number, std::string("expected \"") + form + "\"");
    return trimmed(line.text.substr(eq + 1));
}

// The words before the first "=".
std::vector<std::string_view> wordsBeforeEquals(std::string_view text) {
    // Stopping at the "=" keeps the words of a name or text out of the count that the statement
    // checks rely on.
    return splitWords(text.substr(0, text.find('=')));
}

}  // namespace

namespace {

// The libpng calls, kept apart from anything with a destructor (libpng
// returns by longjmp on an error). False on an error.
bool writePngRows(png_structp png, png_infop info, std::vector<uint8_t>* out, int width, int height,
                  const png_color* colours, int colourCount, const uint8_t* indices) {
    // The alpha of palette entry 0. With a single value given to png_set_tRNS, the remaining
    // entries stay opaque.
    png_byte transparent = 0;
    // Has to come before the other libpng calls, since pngError jumps here. The second return,
    // with a nonzero value, ends the function with false.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, out, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, colourCount);
    png_set_tRNS(png, info, &transparent, 1, nullptr);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // At 8 bits a pixel a row is exactly width bytes of the index array, so rows are passed
    // straight from it without copying.
    for (int y = 0; y < height; ++y) png_write_row(png, indices + ptrdiff_t(y) * width);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> writePalettePng(int width, int height, const std::vector<uint32_t>& palette,
                                     const std::vector<uint8_t>& indices) {
    // These checks also protect the row loop, which reads width times height bytes from the index
    // array without looking at its size.
    if (width < 1 || height < 1 || palette.empty() || palette.size() > 256 ||
        indices.size() != size_t(width) * size_t(height)) {
        throw DataBuildError("a palette picture needs a size, 1 to 256 colours and one index a pixel");
    }
    std::vector<png_color> colours(palette.size());
    for (size_t k = 0; k < palette.size(); ++k) {
        // Takes red, green and blue from 0xAARRGGBB. The top byte is dropped, as transparency
        // depends on the entry's position alone.
        colours[k] = {png_byte(palette[k] >> 16), png_byte(palette[k] >> 8), png_byte(palette[k])};
    }
    std::vector<uint8_t> out;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = png != nullptr && info != nullptr &&
                         writePngRows(png, info, &out, width, height, colours.data(), int(colours.size()), indices.data());
    // Reached after success and failure alike, because writePngRows returns false instead of
    // throwing. The libpng structures are thus released before the error below is raised.
    png_destroy_write_struct(&png, &info);
    if (!written) throw DataBuildError("libpng cannot write the picture" + (error.empty() ? std::string() : ": " + error));
    return out;
}

std::vector<uint8_t> writePromotion(const PromotionData& data) {
    // Called before sizes and counts are narrowed to 16 bits, so that a value too large becomes an
    // error and not a wrapped number.
    auto checkU16 = [](size_t n, const std::string& what) {
        if (n > pf::kMaxU16) throw DataBuildError(what + " is " + std::to_string(n) + "; the format holds at most 65535");
    };
    // The basic unit of the format: a 16-bit length followed by that many bytes. Zero bytes are
    // allowed and leave just the length.
    auto block = [&](LittleEndianWriter& w, const std::string& bytes, const std::string& what) {
        checkU16(bytes.size(), what);
        w.u16(uint16_t(bytes.size()));
        w.bytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    auto image = [&](LittleEndianWriter& w, const std::vector<uint8_t>& png, const std::string& what) {
        block(w, std::string(png.begin(), png.end()), what + "'s PNG size");
    };
    // A 16-bit count followed by one block for each text.
    auto list = [&](LittleEndianWriter& w, const std::vector<std::string>& texts, const std::string& what) {
        checkU16(texts.size(), what + "'s length");
        w.u16(uint16_t(texts.size()));
        for (const std::string& t : texts) block(w, t, "a text of " + what);
    };
    // Chunks are built separately because the table in front of them needs their sizes. One that
    // is not filled stays in the table with length zero.
    std::vector<std::vector<uint8_t>> chunks(pf::kChunkCount);

    LittleEndianWriter header;
    // The fields have no tags, so their order here is the format itself and a reader must take
    // them in the same sequence.
    header.u16(uint16_t(data.first));
    block(header, data.label, "the label");
    list(header, data.languages, "the language list");
    list(header, data.keys, "the entry keys");
    for (int l = 0; l < pf::kNameLists; ++l) list(header, data.names[l], "name list " + std::to_string(l));
    header.u16(data.alternate ? uint16_t(pf::kAlternateStyle) : 0);
    block(header, data.dataKind, "the data kind");
    chunks[pf::kChunkHeader] = header.take();

    LittleEndianWriter texts;
    for (size_t l = 0; l < data.texts.size(); ++l) {
        const std::string what = "language " + std::to_string(l) + "'s text block";
        std::string bytes;
        std::vector<uint32_t> ends;
        // Slots run from 0 to the highest id in use; the map is ordered, so its last key is that
        // id.
        const uint32_t count = data.texts[l].empty() ? 0 : data.texts[l].rbegin()->first + 1;
        for (uint32_t id = 0; id < count; ++id) {
            const auto found = data.texts[l].find(id);
            // A missing id adds no bytes and repeats the previous end. Texts "ab" for id 0 and
            // "cde" for id 2 give five bytes and the ends 2, 2, 5.
            if (found != data.texts[l].end()) bytes += found->second;
            ends.push_back(uint32_t(bytes.size()));
        }
        checkU16(bytes.size(), what + "'s text bytes");
        // Passing this test also means the count fits 16 bits, since the byte total was checked
        // just before.
        if (count > bytes.size()) {
            throw DataBuildError(what + " has " + std::to_string(count) + " text slots but only " +
                                 std::to_string(bytes.size()) + " bytes of text: the game keeps one slot a byte");
        }
        LittleEndianWriter b;
        b.u16(uint16_t(bytes.size()));
        b.bytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        b.u16(0);
        b.u16(uint16_t(count));
        // The last end is left out because it equals the byte total already written; in the
        // example 2 and 2 are stored. Comparing k + 1 with the size also holds for a language
        // without texts, where size minus one would wrap round.
        for (size_t k = 0; k + 1 < ends.size(); ++k) b.u16(uint16_t(ends[k]));
        const std::vector<uint8_t> body = b.take();
        // The whole block needs its own check, as offsets count too: with texts it takes their
        // bytes, two more for each slot and four besides. 60000 bytes in 3000 slots make 66004 and
        // are refused.
        checkU16(body.size(), what + "'s size");
        texts.u16(uint16_t(body.size()));
        texts.bytes(body);
    }
    chunks[pf::kChunkTexts] = texts.take();

    LittleEndianWriter font;
    image(font, data.fontImage, "the font image");
    // The record size covers x, y, width and height; the two extra bytes are the character code in
    // front of them. It has to agree with what the loop below writes for each glyph.
    const size_t step = size_t(data.recordSize) + 2;
    checkU16(data.glyphs.size() * step, "the glyph records' size");
    checkU16(data.highest, "the highest character");
    // The table's length is given in bytes, not as a number of glyphs.
    font.u16(uint16_t(data.glyphs.size() * step));
    font.u16(uint16_t(data.highest));
    for (const PromotionData::GlyphRecord& g : data.glyphs) {
        font.u16(uint16_t(g.character));
        if (data.recordSize == pf::kSixByteRecord) {
            font.u16(uint16_t(g.x));
            font.u16(uint16_t(g.y));
        } else {
            font.u8(uint8_t(g.x));
            font.u8(uint8_t(g.y));
        }
        font.u8(uint8_t(g.width));
        font.u8(uint8_t(g.height));
    }
    chunks[pf::kChunkFont] = font.take();

    // Writes one length-prefixed block per image with no count in front. An empty shared image
    // still gets its zero length, so the images after it keep their positions.
    auto images = [&](int chunk, const std::vector<std::vector<uint8_t>>& pngs, const std::string& what) {
        LittleEndianWriter w;
        for (const auto& png : pngs) image(w, png, what);
        chunks[size_t(chunk)] = w.take();
    };
    images(pf::kChunkShared, data.shared, "a shared image");
    images(pf::kChunkEntries, data.entryImages, "an entry image");
    images(pf::kChunkKeyed, data.keyedImages, "a keyed-item or language image");
    images(pf::kChunkList0Icons, data.listIcons[0], "a row icon of list 0");
    images(pf::kChunkList1Icons, data.listIcons[1], "a row icon of list 1");
    images(pf::kChunkBaseLink, data.baseImages, "a base-link image");
    // Without an alternate image the chunk stays completely empty, instead of holding a block of
    // length zero.
    if (!data.alternateImage.empty()) images(pf::kChunkAlternate, {data.alternateImage}, "the alternate image");

    // The table: one offset more than chunks; chunk k ends where k + 1 starts.
    LittleEndianWriter out;
    out.u16(uint16_t(chunks.size() + 1));
    uint64_t offset = 0;
    for (const auto& c : chunks) {
        // Offsets count from the start of the chunk data, not of the file. Chunks of 10, 0 and 7
        // bytes give 0, 10, 10, 17, so an empty chunk shows as two equal offsets.
        out.u32(uint32_t(offset));
        offset += c.size();
    }
    out.u32(uint32_t(offset));
    for (const auto& c : chunks) out.bytes(c);
    return out.take();
}

PromotionData readPromotionSource(const std::string& relative, const PromotionContext& context) {
    const fs::path path = dataFilePath(context.dataDir, relative);
    const std::vector<uint8_t> bytes = readSourceFile(path);
    const std::string file = path.string();
    const std::string encoding = upperAscii(context.textEncoding);
    // Texts are copied byte for byte in UTF-8, so any other decoding in the game would garble
    // them. The name is compared without regard to case.
    if (encoding != "UTF-8" && encoding != "UTF8") {
        throw DataBuildError(file + ": texts are written in UTF-8 but the game decodes them as \"" +
                             context.textEncoding + "\" (string-pool entry 18)");
    }
    Parsed p;
    p.data.shared.resize(pf::kSharedImages);
    p.sharedLines.assign(pf::kSharedImages, 0);
    for (uint32_t c = kFirstAscii; c <= kLastAscii; ++c) p.characters.insert(c);
    // Lives for the whole pass, so an SVG used by several statements is read once.
    Pictures pictures(context.dataDir, file);
    bool haveStyle = false, haveGlyphs = false, haveLabel = false, haveBase = false;
    int glyphsLine = 0;

    for (const SourceLine& line : splitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        // With an "=" on the line, only the words before it are split and counted, and the
        // statement fetches the value itself.
        const bool hasEquals = line.text.find('=') != std::string_view::npos;
        const std::vector<std::string_view> words = hasEquals ? wordsBeforeEquals(line.text) : splitWords(line.text);
        if (words.empty()) continue;
        const std::string_view key = words[0];
        const int n = line.number;
        auto need = [&](bool ok, const char* form) {
            if (!ok) throwAt(file, n, std::string("expected \"") + form + "\"");
        };
        auto once = [&](bool& seen, const char* what) {
            if (seen) throwAt(file, n, std::string("a second ") + what);
            seen = true;
        };
        if (key == "label") {
            once(haveLabel, "label");
            // Cut from the raw line and not from the words, so inner spaces and any "=" stay part
            // of the label. The key is the first word, hence the first match.
            std::string_view rest = trimmed(line.text.substr(line.text.find("label") + 5));
            if (!latin1Of(rest, p.data.label)) throwAt(file, n, "the label holds a character beyond U+00FF");
        } else if (key == "style") {
            need(words.size() == 2 && !hasEquals && (words[1] == "default" || words[1] == "alternate"),
                 "style default|alternate");
            once(haveStyle, "style");
            p.data.alternate = words[1] == "alternate";
            p.styleLine = n;
        } else if (key == "glyphs") {
            need(words.size() == 2 && !hasEquals && (words[1] == "4" || words[1] == "6"), "glyphs 4|6");
            once(haveGlyphs, "glyphs statement");
            glyphsLine = n;
            p.data.recordSize = words[1] == "6" ? pf::kSixByteRecord : pf::kFourByteRecord;
        } else if (key == "folder") {
            need(words.size() == 2 && !hasEquals, "folder <path>");
            if (p.folder) throwAt(file, n, "a second folder");
            const fs::path folder(words[1]);
            try {
                // An absolute folder is taken as it stands; a relative one is resolved within the
                // data directory.
                p.folder = folder.is_absolute() ? folder : dataFilePath(context.dataDir, std::string(words[1]));
            } catch (const DataBuildError& e) {
                throwAt(file, n, e.what());
            }
        } else if (key == "font") {
            // Options come in pairs after the first four words, so a valid line has 4, 6 or more
            // words in steps of two. An odd count would leave an option without its colour.
            need(words.size() >= 4 && words.size() % 2 == 0 && words[2] == "size" && !hasEquals,
                 "font <file> size <px> [ink 0xrrggbb] [shadow 0xrrggbb]");
            if (p.font) throwAt(file, n, "a second font");
            FontSpec spec;
            spec.line = n;
            spec.size = decimalIn(file, n, words[3], kMinFontSize, kMaxFontSize, "pixel size");
            for (size_t i = 4; i + 1 < words.size(); i += 2) {
                if (words[i] == "ink") spec.ink = colourOf(file, n, words[i + 1]);
                else if (words[i] == "shadow") spec.shadow = colourOf(file, n, words[i + 1]);
                else throwAt(file, n, "unknown option \"" + std::string(words[i]) + "\" (ink, shadow)");
            }
            // A missing shadow is tested as 0, which reduces to 0 and so cannot match the key's
            // 0xF81F.
            for (uint32_t colour : {spec.ink, spec.shadow.value_or(0)}) {
                if (rgb565(colour) == rgb565(kKeyColour)) throwAt(file, n, "a colour near magenta shows as the transparent key");
            }
            const std::string name(words[1]);
            // The path is settled here, so a folder statement affects the font only when it stands
            // above it. Without one the name is looked up in the data directory.
            spec.path = p.folder ? *p.folder / name : fs::path();
            if (!p.folder) {
                try {
                    spec.path = dataFilePath(context.dataDir, name);
                } catch (const DataBuildError& e) {
                    throwAt(file, n, e.what());
                }
            }
            p.font = spec;
        } else if (key == "chars") {
            need(words.size() >= 2 && !hasEquals, "chars U+xxxx [U+xxxx-U+xxxx] ...");
            for (size_t i = 1; i < words.size(); ++i) {
                const size_t dash = words[i].find('-');
                const uint32_t a = charCode(file, n, words[i].substr(0, dash));
                // A single character is a range of one. Both ends are included, so U+0410-U+0412
                // adds three characters, and repeats merge in the set.
                const uint32_t b = dash == std::string_view::npos ? a : charCode(file, n, words[i].substr(dash + 1));
                if (b < a) throwAt(file, n, "range \"" + std::string(words[i]) + "\" runs backwards");
                for (uint32_t c = a; c <= b; ++c) p.characters.insert(c);
            }
        } else if (key == "language") {
            need((words.size() == 2 || (words.size() == 4 && words[2] == "image")) && !hasEquals,
                 "language <code> [image <art>]");
            std::string code;
            if (!latin1Of(words[1], code)) throwAt(file, n, "a language code holds a character beyond U+00FF");
            if (p.languageIndex.count(code) != 0) throwAt(file, n, "language \"" + code + "\" is given twice");
            // The size is read before the push, so it is the index the new language is about to
            // get.
            p.languageIndex[code] = p.data.languages.size();
            p.data.languages.push_back(code);
            p.data.texts.emplace_back();
            p.languageLines.push_back(n);
            p.languageHasImage.push_back(words.size() == 4);
            // A language without an image gets an empty entry, which keeps this list in step with
            // the languages.
            p.languageImages.push_back(words.size() == 4 ? pictures.png(n, words[3]) : std::vector<uint8_t>());
        } else if (key == "entry") {
            need(words.size() == 4 && words[2] == "image" && !hasEquals, "entry <key> image <art>");
            std::string k;
            if (!latin1Of(words[1], k)) throwAt(file, n, "an entry key holds a character beyond U+00FF");
            p.data.keys.push_back(k);
            // Nothing stored links keys to images except their order, so one of each is added per
            // statement.
            p.data.entryImages.push_back(pictures.png(n, words[3]));
        } else if (key == "name") {
            need(hasEquals && (words.size() == 2 || (words.size() == 4 && words[2] == "icon")),
                 "name <list> [icon <art>] = <name>");
            const int list = decimalIn(file, n, words[1], 0, pf::kNameLists - 1, "name list");
            std::string name;
            if (!latin1Of(afterEquals(file, line, "name <list> = <name>"), name)) {
                throwAt(file, n, "a name holds a character beyond U+00FF");
            }
            if (name.empty()) throwAt(file, n, "an empty name");
            p.data.names[list].push_back(name);
            p.nameLines[list].push_back(n);
            if (list < 2) {
                p.nameHasIcon[list].push_back(words.size() == 4);
                // Only icons that were given are added, without gaps. The check after the loop
                // makes sure that names lacking one come last, so icon i belongs to name i.
                if (words.size() == 4) p.data.listIcons[list].push_back(pictures.png(n, words[3]));
            } else if (words.size() == 4) {
                throwAt(file, n, "names of list 2 have no icons");
            }
        } else if (key == "shared") {
            need(words.size() == 3 && !hasEquals, "shared <0-13> <art>|empty");
            const int index = decimalIn(file, n, words[1], 0, pf::kSharedImages - 1, "shared image");
            if (p.sharedLines[size_t(index)] != 0) throwAt(file, n, "shared image " + std::to_string(index) + " is given twice");
            // Recorded for "empty" as well. That word leaves the image without bytes on purpose,
            // while a line of 0 means the statement was forgotten.
            p.sharedLines[size_t(index)] = n;
            if (words[2] != "empty") p.data.shared[size_t(index)] = pictures.png(n, words[2]);
        } else if (key == "keyed") {
            need(words.size() == 2 && !hasEquals, "keyed <art>");
            if (p.keyedLine != 0) throwAt(file, n, "a second keyed image");
            p.keyedLine = n;
            p.data.keyedImages.push_back(pictures.png(n, words[1]));
        } else if (key == "base") {
            need((words.size() == 2 || (words.size() == 4 && words[2] == "second")) && !hasEquals,
                 "base <art> [second <art>]");
            once(haveBase, "base image");
            p.data.baseImages.push_back(pictures.png(n, words[1]));
            if (words.size() == 4) p.data.baseImages.push_back(pictures.png(n, words[3]));
        } else if (key == "alternate") {
            need(words.size() == 2 && !hasEquals, "alternate <art>");
            if (p.alternateLine != 0) throwAt(file, n, "a second alternate image");
            p.alternateLine = n;
            p.data.alternateImage = pictures.png(n, words[1]);
        } else if (key == "text") {
            need(hasEquals && words.size() == 3, "text <code> <id> = <text>");
            std::string code;
            latin1Of(words[1], code);
            // Texts can refer only to languages declared further up, because their table is
            // created by the language statement.
            const auto found = p.languageIndex.find(code);
            if (found == p.languageIndex.end()) throwAt(file, n, "language \"" + std::string(words[1]) + "\" is not declared above");
            const uint32_t id = uint32_t(decimalIn(file, n, words[2], 0, int(kMaxTextId), "text id"));
            const std::string_view text = afterEquals(file, line, "text <code> <id> = <text>");
            if (!validUtf8(text)) throwAt(file, n, "the text is not UTF-8");
            auto& table = p.data.texts[found->second];
            if (table.count(id) != 0) throwAt(file, n, "text " + std::to_string(id) + " of \"" + code + "\" is given twice");
            // Stays in UTF-8, unlike the label, codes, keys and names, which are stored as
            // Latin-1.
            table[id] = std::string(text);
        } else {
            throwAt(file, n, "unknown statement \"" + std::string(key) +
                                 "\" (label, style, glyphs, folder, font, chars, language, entry, name, shared, keyed, "
                                 "base, alternate, text)");
        }
    }

    // What the statements must add up to.
    if (!p.font) throw DataBuildError(file + ": no font statement");
    if (p.data.languages.empty()) throw DataBuildError(file + ": no language statement");
    for (int k = 0; k < pf::kSharedImages; ++k) {
        if (p.sharedLines[size_t(k)] == 0) throw DataBuildError(file + ": shared image " + std::to_string(k) + " is missing");
    }
    for (int list = 0; list < 2; ++list) {
        const auto& icons = p.nameHasIcon[list];
        for (size_t i = 0; i < icons.size(); ++i) {
            const bool last = i + 1 == icons.size();
            // Equality is the error in both directions: a last name with an icon, or an earlier
            // one without. Three names must read icon, icon, none, and a list with one name takes
            // no icon.
            if (icons[i] == last) {
                throwAt(file, p.nameLines[list][i], last ? "the last name of a list has no icon (the shared image 11 serves)"
                                                         : "every name of lists 0 and 1 but the last needs an icon");
            }
        }
    }
    // Tested after the loop, so the keyed and language statements may come in either order.
    if (p.keyedLine != 0) {
        for (size_t l = 0; l < p.data.languages.size(); ++l) {
            if (!p.languageHasImage[l]) throwAt(file, p.languageLines[l], "with a keyed image every language needs an image");
            // The keyed image was added while reading, so the finished list holds it first and
            // then one image per language in language order.
            p.data.keyedImages.push_back(p.languageImages[l]);
        }
    } else {
        for (size_t l = 0; l < p.data.languages.size(); ++l) {
            if (p.languageHasImage[l]) throwAt(file, p.languageLines[l], "a language image needs the keyed image before it");
        }
    }
    // The style and the image must be given together or not at all. The error points at the one
    // statement that is present.
    if (p.data.alternate != (p.alternateLine != 0)) {
        throwAt(file, p.alternateLine != 0 ? p.alternateLine : p.styleLine,
                p.data.alternate ? "the alternate style needs an alternate image" : "an alternate image needs style alternate");
    }
    // The data kind goes into the header only with six-byte glyphs and comes from the context, not
    // from the source.
    if (p.data.recordSize == pf::kSixByteRecord) {
        if (context.sixByteKind.empty()) throwAt(file, glyphsLine, "six-byte glyphs need string-pool entry 73 (their data kind)");
        p.data.dataKind = context.sixByteKind;
    }
    for (size_t l = 0; l < p.data.languages.size(); ++l) {
        const auto& table = p.data.texts[l];
        size_t bytesOfText = 0;
        for (const auto& [id, text] : table) bytesOfText += text.size();
        const size_t count = table.empty() ? 0 : table.rbegin()->first + 1;
        // writePromotion tests this limit and the next one too, but it knows just a language's
        // number. Here the message can name the code and the line that declared it.
        if (bytesOfText > pf::kMaxU16) {
            throwAt(file, p.languageLines[l], "the texts of \"" + p.data.languages[l] + "\" take " +
                                                  std::to_string(bytesOfText) + " bytes; a block holds at most 65535");
        }
        // Ids 0 and 9 with four bytes of text between them need ten slots and are refused.
        // Numbering texts without large gaps avoids this.
        if (count > bytesOfText) {
            throwAt(file, p.languageLines[l], "the texts of \"" + p.data.languages[l] + "\" reach id " +
                                                  std::to_string(count - 1) + " with only " + std::to_string(bytesOfText) +
                                                  " bytes of text: the game keeps one slot a byte");
        }
    }
    // Waits until the loop is over because chars and glyphs statements may follow the font line,
    // and both shape the image.
    makeFont(file, *p.font, p.characters, p.data);
    try {
        // The packed bytes are thrown away; the call serves its checks, such as the full size of a
        // text block, which nothing above has tested.
        writePromotion(p.data);  // any remaining limit
    } catch (const DataBuildError& e) {
        throw DataBuildError(file + ": " + e.what());
    }
    return p.data;
}

}  // namespace databuild
