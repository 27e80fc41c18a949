// The fonts pack: refusals that name the source line, the character map, the
// demo pack read back by the independent reader (sprite_reader.py), and the
// glyphs placed against FreeType's own drawing of a line.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/FontSource.h"
#include "tools/databuild/PackWriter.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;

namespace {

// Located beside this source through __FILE__, so the source tree must still be there when the
// test runs.
const fs::path kReader = fs::path(__FILE__).parent_path() / "sprite_reader.py";
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Exactly the three fonts a pack holds. Cases drop the first line with substr after the first
// newline and put their own in its place, which keeps the count at three and leaves the tested
// fault as the one that is reported.
const std::string kFonts =
    "font DejaVuSans.ttf size 12\n"
    "font DejaVuSans.ttf size 16\n"
    "font DejaVuSans-Bold.ttf size 22\n";
// Three palettes, the number the screens use. Cutting at the last "palette" leaves two, and
// appending a line adds a fourth.
const std::string kPalettes =
    "palette light text 0xffffff shadow 0x000000\n"
    "palette gold text 0xf0c040\n"
    "palette dark text 0x000000\n";

// A data folder whose fonts/ holds the DejaVu files and a broken one.
class FontFolder {
public:
    FontFolder() {
        fs::create_directories(data / "fonts");
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) fs::create_symlink(kDejaVu / name, data / "fonts" / name);
        writeText(data / "fonts" / "bad.ttf", "this is no TrueType file\n");
    }
    // Overwrites fonts.txt and leaves it in place, so later steps can read the same source again.
    // A source that is accepted gives "(no error)", which contains none of the expected fragments.
    std::string error(const std::string& source) {
        writeText(data / "fonts" / "fonts.txt", source);
        try {
            readFontSource("fonts/fonts.txt", data);
        } catch (const DataBuildError& e) {
            return e.what();
        }
        return "(no error)";
    }
    // Declared before data, which is built from its path.
    devicefmt::TempDir dir;
    fs::path data = dir.path() / "data";
};

TEST(FontSource, RefusalsNameTheSourceLine) {
    FontFolder f;
    struct Case {
        const char* name;
        std::string source;
        // Every fragment must occur in the message; their order is not checked.
        std::vector<std::string> expected;
    };
    const std::string folder = "folder fonts\n";
    const std::vector<Case> cases = {
        {"not a font file", folder + "font bad.ttf size 12\n" + kFonts.substr(kFonts.find('\n') + 1) + kPalettes,
         {"fonts.txt:2: cannot read the font file", "bad.ttf: unknown file format"}},
        {"missing font file", folder + "font none.ttf size 12\n" + kFonts.substr(kFonts.find('\n') + 1) + kPalettes,
         {"fonts.txt:2: no font file", "none.ttf"}},
        {"glyph beyond a module", folder + "font DejaVuSans.ttf size 255\n" + kFonts.substr(kFonts.find('\n') + 1) + kPalettes,
         {"fonts.txt:2: glyph U+", "pixels, more than 40000 a module"}},
        {"more than 256 modules", folder + "chars U+0100-U+017F\n" + kFonts + kPalettes, {"fonts.txt:3: ", "modules, more than 256"}},
        {"colour that is the transparent key", folder + kFonts + kPalettes + "palette pink text 0xff00ff\n",
         {"fonts.txt:8: colour 0x", "FF00FF is the transparent key"}},
        {"two palettes", folder + kFonts + kPalettes.substr(0, kPalettes.rfind("palette")), {"fonts.txt: 2 palettes, the screens use palettes 0 to 2"}},
        {"a fourth font", folder + kFonts + "font DejaVuSans.ttf size 10\n" + kPalettes, {"fonts.txt:5: more than 3 fonts"}},
        {"two fonts", folder + kFonts.substr(kFonts.find('\n') + 1) + kPalettes, {"fonts.txt: 2 fonts, the pack holds 3"}},
        {"a Latin-1 character in chars", folder + "chars U+00E9\n" + kFonts + kPalettes, {"fonts.txt:2: character \"U+00E9\" is not U+0100 to U+7FFF"}},
        {"unknown option", folder + "font DejaVuSans.ttf size 12 bold\n" + kFonts.substr(kFonts.find('\n') + 1) + kPalettes,
         {"fonts.txt:2: unknown option \"bold\""}},
        {"outline too wide", folder + "font DejaVuSans.ttf size 12 outline 3\n" + kFonts.substr(kFonts.find('\n') + 1) + kPalettes,
         {"fonts.txt:2: ", "outline"}},
        {"colour written with #", folder + kFonts + "palette light text #ffffff\n", {"fonts.txt:5: expected \"palette <name> text 0xrrggbb"}},
    };
    for (const Case& c : cases) {
        const std::string error = f.error(c.source);
        for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
    }

    // Inside a pack source the pack's line comes first.
    f.error(folder + "font bad.ttf size 12\n" + kFonts.substr(kFonts.find('\n') + 1) + kPalettes);
    writeText(f.data / "packs" / "fonts.pack", "0 fonts fonts/fonts.txt\n");
    try {
        readPackSource("packs/fonts.pack", {f.data});
        ADD_FAILURE() << "no error";
    } catch (const DataBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("fonts.pack:1: "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fonts.txt:2: cannot read the font file"), std::string::npos) << e.what();
    }
}

// The lookup the game does: bucket c mod B, its first pair, then the pairs
// its groups added; 1 (the fallback) when the character is not there.
int lookUp(const std::vector<int32_t>& map, int c) {
    // The array is the bucket count B, then B pairs of character and frame, then groups. A group
    // is a bucket number, a pair count n and n pairs.
    const int buckets = map[0];
    const int b = c % buckets;
    if (map[size_t(1 + 2 * b)] == c) return map[size_t(2 + 2 * b)];
    // Starts after the B fixed pairs and steps over a whole group, 2 + 2n values. For character 12
    // in the small map below, bucket 0 holds 4, so the group at index 9 is searched: 8 does not
    // match, then 12 at index 13 gives frame 14.
    for (size_t i = size_t(1 + 2 * buckets); i < map.size(); i += 2 + 2 * size_t(map[i + 1])) {
        if (map[i] != b) continue;
        for (int k = 0; k < map[i + 1]; ++k) {
            if (map[i + 2 + 2 * size_t(k)] == c) return map[i + 3 + 2 * size_t(k)];
        }
    }
    return kFontFallbackFrame;
}

TEST(FontSource, CharacterMapFindsEveryCharacterInAnyBucketCount) {
    // Bucket 2 of 4 stays empty; bucket 0 has a group of two more pairs.
    const std::vector<std::pair<int, int>> small = {{4, 10}, {5, 11}, {7, 12}, {8, 13}, {12, 14}};
    // The empty bucket 2 is filled with character 3 and the fallback frame 1. Since 3 mod 4 is 3,
    // no lookup of character 3 ever lands there, so the filler cannot be mistaken for an entry.
    EXPECT_EQ(charMapArray(small, 4), (std::vector<int32_t>{4, 4, 10, 5, 11, 3, 1, 7, 12, 0, 2, 8, 13, 12, 14}));
    // 2, 6 and 10 fall in the empty bucket; 0 and 16 fall in bucket 0 and must run through its
    // group without a match.
    for (int c : {2, 6, 10, 0, 16}) EXPECT_EQ(lookUp(charMapArray(small, 4), c), kFontFallbackFrame) << c;

    std::vector<std::pair<int, int>> latin;
    for (int c = 32; c < 256; ++c) latin.emplace_back(c, c - 30);
    latin.emplace_back(0x20AC, 300);
    // One bucket forces a single long group, while 1024 leaves most buckets empty. There 0x20AC,
    // 8364, falls in bucket 172 together with character 172, so a collision is still covered.
    for (int buckets : {1, 4, 64, 1024}) {
        const std::vector<int32_t> map = charMapArray(latin, buckets);
        for (const auto& [c, frame] : latin) EXPECT_EQ(lookUp(map, c), frame) << c << " in " << buckets << " buckets";
        EXPECT_EQ(lookUp(map, 0x4E00), kFontFallbackFrame) << buckets;
    }
}

// ---- the demo fonts through the independent reader ------------------------------

struct ReaderRun {
    // The exit status, or -1 when the command did not end by a normal exit.
    int code;
    std::string out;
};

// Standard output and error both go to the out file, so a failed run returns its error text.
// arguments is inserted unquoted, and callers quote the paths in it themselves.
ReaderRun python(const std::string& arguments, const fs::path& out) {
    const std::string command = std::string("'") + TV_IMAGING_PYTHON + "' '" + kReader.string() + "' " + arguments + " >'" +
                                out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out)};
}

TEST(FontsPack, DemoFontsReadBackIndependently) {
    if (std::string(TV_IMAGING_PYTHON).empty()) GTEST_SKIP() << "no python3 with PIL (scripts/install-deps.sh installs python3-pil)";
    devicefmt::TempDir dir;
    const auto files = writePack(readPackSource("packs/fonts.pack", {kProjectData}));
    ASSERT_EQ(files.size(), 1u);
    const fs::path pack = dir.path() / "fonts.pack";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the reader starts.
    std::ofstream(pack, std::ios::binary).write(reinterpret_cast<const char*>(files[0].data()), std::streamsize(files[0].size()));
    const ReaderRun run = python("font '" + pack.string() + "'", dir.path() / "out.json");
    // Must stop here on failure: the output would then be an error text, and parsing it as JSON
    // would throw.
    ASSERT_EQ(run.code, 0) << run.out;
    const nlohmann::json summary = nlohmann::json::parse(run.out);

    // Maps a character code, written as a decimal string key, to its frame number.
    const nlohmann::json& chars = summary["chars"];
    EXPECT_EQ(summary["missing"], kFontFallbackFrame);
    int previousLineHeight = 0;
    for (int font = 0; font < kFontCount; ++font) {
        const nlohmann::json& f = summary["fonts"][size_t(font)];
        SCOPED_TRACE("font " + std::to_string(font));
        EXPECT_EQ(f["frames"], summary["fonts"][0]["frames"]) << "one character map for all fonts";
        EXPECT_GE(f["palettes"].get<int>(), 3);
        const int top = f["top"], lineHeight = f["line_height"];
        EXPECT_GT(top, 0);
        EXPECT_GT(lineHeight, top);
        EXPECT_GE(f["spacing"].get<int>(), 0);
        EXPECT_GT(lineHeight, previousLineHeight) << "small, body and title text grow";
        previousLineHeight = lineHeight;
        for (const auto& box : f["ink_boxes"]) {
            // A box's y counts from the baseline with up as negative, so ink has to lie between
            // -top and lineHeight - top. Outside that it would run into a neighbouring line of
            // text.
            EXPECT_GE(box[1].get<int>(), -top) << box;
            EXPECT_LE(box[1].get<int>() + box[3].get<int>(), lineHeight - top) << box;
        }
        // The fallback is a drawn box; the space only moves the pen.
        EXPECT_TRUE(f["inked"][kFontFallbackFrame].get<bool>());
        const int space = chars["32"];
        EXPECT_FALSE(f["inked"][size_t(space)].get<bool>());
        EXPECT_GT(f["space_width"].get<int>(), 0);
        for (int c = 33; c < 256; ++c) {
            // 127 to 159 are control codes, for which no glyph is required.
            if (c > 126 && c < 160) continue;
            const int frame = chars[std::to_string(c)];
            EXPECT_GE(frame, kFontFirstCharFrame) << c;
            EXPECT_GT(f["advances"][size_t(frame)].get<int>(), 0) << c;
            // U+00A0 is the no-break space.
            EXPECT_EQ(f["inked"][size_t(frame)].get<bool>(), c != 0xA0) << c;
        }
    }
}

// ---- glyph placement against FreeType's own drawing ------------------------------

// Coverage levels of a line of text, pixel by pixel, the baseline at y = top
// and the pen from x = 0; overlapping glyphs keep the higher level.
struct LevelGrid {
    int width, height;
    std::vector<int> levels;
    LevelGrid(int w, int h) : width(w), height(h), levels(size_t(w) * size_t(h), 0) {}
    // The assertion returns from put on failure, so a pixel outside the grid is reported and not
    // written.
    void put(int x, int y, int level) {
        ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << ", " << y;
        int& v = levels[size_t(y) * size_t(width) + size_t(x)];
        v = std::max(v, level);
    }
};

// FreeType's line, with the glyphs turned into 8-bit coverage by FreeType.
LevelGrid freetypeLine(const fs::path& ttf, int size, int32_t loadFlags, const std::u16string& text, int levels, int top, int width,
                       int height, int shift) {
    LevelGrid grid(width, height);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, ttf.c_str(), 0, &face), 0);
    // A width of 0 means the same as the height.
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)), 0);
    FT_Bitmap gray;
    // Conversion needs an initialised target. The same bitmap is reused for each glyph and
    // released once after the loop.
    FT_Bitmap_Init(&gray);
    int pen = 0;
    for (char16_t c : text) {
        EXPECT_EQ(FT_Load_Char(face, c, loadFlags | FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = face->glyph;
        EXPECT_EQ(FT_Bitmap_Convert(library, &slot->bitmap, &gray, 1), 0);
        // A converted one-bit glyph holds 0 and 1, so two grays make the scaling below yield 0 or
        // 255; with 256 grays the value stays as it is.
        const int grays = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? 2 : slot->bitmap.num_grays;
        for (int v = 0; v < int(gray.rows); ++v) {
            for (int u = 0; u < int(gray.width); ++u) {
                const int coverage = gray.buffer[v * gray.pitch + u] * 255 / (grays - 1);
                // Rounds to the nearest level. With 5 levels, coverage 31 gives 251 / 255 = 0,
                // coverage 32 gives 255 / 255 = 1 and 255 gives 4.
                const int level = (coverage * (levels - 1) + 127) / 255;
                // bitmap_top counts upwards from the baseline while grid rows count downwards,
                // hence the subtraction. shift moves the whole drawing right and down, which
                // yields the expected drop shadow.
                if (level > 0) grid.put(pen + slot->bitmap_left + u + shift, top - slot->bitmap_top + v + shift, level);
            }
        }
        // The advance is in 1/64 pixel; adding 32 before the shift rounds it to a whole pixel, so
        // 500 becomes 532 >> 6 = 8.
        pen += int((slot->advance.x + 32) >> 6);
    }
    // The bitmap and the face are released before the library they were made with.
    FT_Bitmap_Done(library, &gray);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return grid;
}

// The same line from a font bank: the frame of each character through the
// character map, its picture at the frame-module's place, the pen moved by
// the advance (the x of frame-module 0). shadow picks the shadow's level
// from each palette index instead of the text's.
LevelGrid bankLine(const FontSet& fonts, int font, const std::u16string& text, int levels, int top, int width, int height, bool shadow) {
    LevelGrid grid(width, height);
    const SpriteBank& bank = fonts.banks[size_t(font)];
    int pen = 0;
    for (char16_t c : text) {
        const SpriteFrame& frame = bank.frames.at(size_t(lookUp(fonts.charMap, c)));
        // Starts at 1 because frame-module 0 carries the advance and is not drawn.
        for (size_t k = 1; k < frame.modules.size(); ++k) {
            const SpriteFrameModule& fm = frame.modules[k];
            const SpriteModule& m = bank.modules.at(size_t(fm.module));
            for (int v = 0; v < m.height; ++v) {
                for (int u = 0; u < m.width; ++u) {
                    const int index = m.pixels[size_t(v) * size_t(m.width) + size_t(u)];
                    // A palette index combines both levels as text * levels + shadow: with 5
                    // levels, index 13 is text level 2 and shadow level 3.
                    const int level = shadow ? index % levels : index / levels;
                    if (level > 0) grid.put(pen + fm.x + u, top + fm.y + v, level);
                }
            }
        }
        pen += frame.modules.at(0).x;
    }
    return grid;
}

// The grid with every level spread to its neighbours r pixels away (an
// outline's shadow).
LevelGrid spread(const LevelGrid& g, int r) {
    // A separate grid is written while g is read, so a level that has been spread is not spread a
    // second time.
    LevelGrid out(g.width, g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i) {
                    const int u = x + i, v = y + j;
                    if (u < 0 || v < 0 || u >= g.width || v >= g.height) continue;
                    // Takes the highest level in the square of side 2r + 1 around the pixel,
                    // diagonals included; positions beyond the grid's edge are skipped.
                    int& level = out.levels[size_t(y) * size_t(g.width) + size_t(x)];
                    level = std::max(level, g.levels[size_t(v) * size_t(g.width) + size_t(u)]);
                }
    return out;
}

TEST(FontSource, GlyphsSitWhereFreeTypeDrawsThem) {
    FontFolder f;
    // Font 0 in one-bit pixels with full hinting, font 1 anti-aliased with a
    // shadow one pixel down and right, font 2 with an outline of one pixel.
    f.error("folder fonts\nlevels 5\n"
            "font DejaVuSans.ttf size 13 hinting normal antialias off\n"
            "font DejaVuSans.ttf size 16 hinting light shadow 1 1\n"
            "font DejaVuSans.ttf size 16 hinting light outline 1\n" +
            kPalettes);
    // The result of error above is ignored, as it is called to write fonts.txt. A refused source
    // throws again here and fails the test.
    const FontSet fonts = readFontSource("fonts/fonts.txt", f.data);
    // The leading space keeps the outline of the first glyph on the line.
    const std::u16string text = u" Wavy jig, \u00C5ngstr\u00F6m 42!";
    struct Case {
        int font;
        int size;
        int32_t flags;
        int shadow;
        int outline;
    };
    // Size and load flags must match the font lines above, or the two drawings differ through
    // hinting alone.
    for (const Case& c : {Case{0, 13, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME, 0, 0},
                          Case{1, 16, FT_LOAD_TARGET_LIGHT, 1, 0}, Case{2, 16, FT_LOAD_TARGET_LIGHT, 0, 1}}) {
        SCOPED_TRACE("font " + std::to_string(c.font));
        const SpriteFrame& metrics = fonts.banks[size_t(c.font)].frames[kFontMetricsFrame];
        // Module 0's y is the top of the line as a negative offset from the baseline, and module
        // 1's y lies on the same scale. Adding top turns it into a grid row, with two more rows
        // below.
        const int top = -metrics.modules[0].y, height = metrics.modules[1].y + top + 2;
        // 208 or 256 pixels for the 23 characters; if the text outgrew this, put would report the
        // pixels that fall outside.
        const int width = 16 * c.size;
        const LevelGrid expected = freetypeLine(kDejaVu / "DejaVuSans.ttf", c.size, c.flags, text, 5, top, width, height, 0);
        EXPECT_EQ(bankLine(fonts, c.font, text, 5, top, width, height, false).levels, expected.levels);
        if (c.outline != 0) {
            // An outline has no drawing by FreeType to compare with, so the expected shadow is the
            // text's own grid spread by the outline width.
            EXPECT_EQ(bankLine(fonts, c.font, text, 5, top, width, height, true).levels,
                      spread(expected, c.outline).levels);
        }
        if (c.shadow == 0) continue;
        // The same line drawn once more, moved by the shadow's offset, gives the levels expected
        // in the shadow part of each palette index.
        const LevelGrid shadow = freetypeLine(kDejaVu / "DejaVuSans.ttf", c.size, c.flags, text, 5, top, width, height, c.shadow);
        EXPECT_EQ(bankLine(fonts, c.font, text, 5, top, width, height, true).levels, shadow.levels);
    }
}

}  // namespace
