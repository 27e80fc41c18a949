// The promotion data's source: what the builder refuses (naming the file and
// the line), what it writes (read back with the format's own readers), and
// tarnvale-data printing the demo's resource.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/online/PromotionFormat.h"
#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/PromotionSource.h"

using namespace databuild;
namespace fs = std::filesystem;
namespace pf = promoformat;
using namespace data_files;

namespace {

// A data folder with a picture sheet (three elements) and a source.
class PromoFolder {
public:
    // Element a is 20 x 10 pixels and b is 30 x 30. The pink one is there for the refusal of
    // colours near magenta.
    PromoFolder() {
        writeText(data / "art" / "p.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'>"
                  "<rect id='a' x='0' y='0' width='20' height='10' fill='#336699'/>"
                  "<rect id='b' x='20' y='0' width='30' height='30' fill='#996633'/>"
                  "<rect id='pink' x='0' y='30' width='4' height='4' fill='#ff00ff'/></svg>");
    }
    // Overwrites p.txt on each call and always reads with UTF-8 as the text encoding; a test of
    // another encoding has to call readPromotionSource itself.
    PromotionData read(const std::string& source, const std::string& sixByteKind = "G6") {
        writeText(data / "promo" / "p.txt", source);
        return readPromotionSource("promo/p.txt", {data, "UTF-8", sixByteKind});
    }
    std::string error(const std::string& source, const std::string& sixByteKind = "G6") {
        try {
            read(source, sixByteKind);
        } catch (const DataBuildError& e) {
            return e.what();
        }
        // No expected fragment occurs in this text, so a source that is wrongly accepted fails its
        // case.
        return "(no error)";
    }
    // Must stay above data, which is initialized from dir.path().
    devicefmt::TempDir dir;
    fs::path data = dir.path() / "data";
};

// The 14 shared-image lines, each slot given once as the reader demands: 0 to 3 are empty, 4 to 13
// show element a.
std::string shared() {
    std::string out;
    for (int k = 0; k < 14; ++k) out += "shared " + std::to_string(k) + (k < 4 ? " empty\n" : " art/p.svg#a\n");
    return out;
}

// A complete source; cases add to it or replace a line of it.
const std::string kHead =
    "label Demo\n"                                                              // 1
    "folder /usr/share/fonts/truetype/dejavu\n"                                 // 2
    "font DejaVuSans-Bold.ttf size 12\n"                                        // 3
    "language en\n"                                                             // 4
    "entry one image art/p.svg#b\n"                                             // 5
    "name 0 icon art/p.svg#a = First\n"                                         // 6
    "name 0 = Last\n";                                                          // 7
const std::string kTexts = "text en 0 = The first page\ntext en 1 = Next\n";  // after the shared lines

std::string source(const std::string& extra = "") { return kHead + shared() + kTexts + extra; }

// Counts lines from 1; the line must exist in the text. To drop a statement, the cases put a
// comment in its place, which keeps the numbers of the lines after it.
std::string replaceLine(std::string text, int line, const std::string& with) {
    size_t at = 0;
    // Each round moves to the character after the next line end, so after line - 1 rounds at is
    // the start of the wanted line.
    for (int l = 1; l < line; ++l) at = text.find('\n', at) + 1;
    // The line end itself is not replaced, so the number of lines stays the same.
    return text.replace(at, text.find('\n', at) - at, with);
}

// Cuts everything from the first text line on. The case without a language needs this: a text of
// an undeclared language would be refused first, with another message.
std::string withoutTexts(const std::string& text) { return text.substr(0, text.find("text en")); }

TEST(PromotionSource, WritesWhatTheFormatsReadersReadBack) {
    PromoFolder f;
    // The position found in kHead holds for the whole source too, because kHead is its beginning.
    // The language gets an image since a keyed image requires one for every language.
    const PromotionData d = f.read(source("name 1 = Only\nname 2 = Other\nkeyed art/p.svg#b\nbase art/p.svg#b\n")
                                       .replace(kHead.find("language en"), 11, "language en image art/p.svg#a"));
    const std::vector<uint8_t> bytes = writePromotion(d);
    pf::ChunkTable table;
    // The later checks take their ranges from this table, so the test stops if it cannot be read.
    ASSERT_EQ(pf::readTable(bytes.data(), bytes.size(), table), pf::TableFault::NONE);
    EXPECT_EQ(table.chunkCount(), size_t(pf::kChunkCount));
    size_t at = 0, length = 0;
    // range sets the chunk's start and length within the whole resource; both variables are reused
    // for each chunk that follows.
    ASSERT_TRUE(table.range(pf::kChunkHeader, at, length));
    pf::Header h;
    ASSERT_TRUE(pf::readHeader(bytes.data() + at, length, h));
    EXPECT_EQ(h.label, "Demo");
    EXPECT_EQ(h.languages, std::vector<std::string>({"en"}));
    EXPECT_EQ(h.keys, std::vector<std::string>({"one"}));
    // The names keep their source order within each list, and the icon of "First" is not part of
    // its name.
    EXPECT_EQ(h.names[0], std::vector<std::string>({"First", "Last"}));
    EXPECT_EQ(h.names[1], std::vector<std::string>({"Only"}));
    EXPECT_EQ(h.names[2], std::vector<std::string>({"Other"}));
    EXPECT_EQ(h.style, 0u);
    EXPECT_EQ(h.dataKind, "");
    ASSERT_TRUE(table.range(pf::kChunkTexts, at, length));
    pf::TextBlock block;
    ASSERT_EQ(pf::readTextBlock(bytes.data() + at, length, 0, block), pf::TextFault::NONE);
    // One end per slot: texts 0 and 1 give two.
    ASSERT_EQ(block.ends.size(), 2u);
    // bytesAt counts from the start of the chunk, so the chunk's own start is added. Text 0 begins
    // at the first text byte, which makes its end also its length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + at + block.bytesAt, block.ends[0]), "The first page");
    ASSERT_TRUE(table.range(pf::kChunkFont, at, length));
    size_t imageAt = 0, imageLength = 0;
    pf::GlyphTable glyphs;
    // The 4 is the size of a glyph record, and it has to be the size the font was written with.
    ASSERT_TRUE(pf::readFont(bytes.data() + at, length, 4, imageAt, imageLength, glyphs));
    // Without a "chars" statement the font ends at 126, the last printable ASCII character.
    EXPECT_EQ(glyphs.highest, 126u);
    const pf::Glyph blank = pf::glyphOf(glyphs.bytes.data(), glyphs.bytes.size(), 4, pf::kBlank);
    const pf::Glyph m = pf::glyphOf(glyphs.bytes.data(), glyphs.bytes.size(), 4, 'M');
    EXPECT_GT(blank.height, 10u);
    EXPECT_EQ(m.height, blank.height) << "one line height";
    EXPECT_GT(m.width, blank.width);
    // Pictures cut to their element's pixels; the keyed item's, then the language's.
    ASSERT_TRUE(table.range(pf::kChunkKeyed, at, length));
    pf::Reader r(bytes.data() + at, length);
    size_t png = 0, pngLength = 0;
    // Both calls fill the same variables, because only the presence of two picture blocks is
    // checked, not their pixels.
    ASSERT_TRUE(r.block(png, pngLength) && r.block(png, pngLength));
    // Nothing may follow the second picture.
    EXPECT_EQ(r.pos(), length);
    // The source has no alternate image, so the chunk gives no range.
    EXPECT_FALSE(table.range(pf::kChunkAlternate, at, length));
}

TEST(PromotionSource, SixByteGlyphsAndTheAlternateStyle) {
    PromoFolder f;
    const PromotionData d = f.read(replaceLine(source("alternate art/p.svg#a\nglyphs 6\nchars U+00E9\n"), 1,
                                               "style alternate"));
    EXPECT_TRUE(d.alternate);
    EXPECT_EQ(d.recordSize, 6);
    EXPECT_EQ(d.dataKind, "G6");
    // "chars" extends the font beyond ASCII, and the highest character follows it.
    EXPECT_EQ(d.highest, 0xE9u);
    EXPECT_FALSE(d.alternateImage.empty());
}

TEST(PromotionSource, RefusalsNameTheSourceLine) {
    PromoFolder f;
    struct Case {
        const char* name;
        std::string source;
        const char* sixByteKind;
        // Each fragment must be found. Several are used where the message holds a path or a number
        // in between.
        std::vector<std::string> expected;
    };
    const std::string file = "promo/p.txt";
    // Three kinds of place are named: the faulty line, an earlier line whose statement turns out
    // incomplete once the rest is known (p.txt:4 for a language image), and just the file when a
    // statement is missing altogether. In the case with text 90, the texts have 14 + 4 + 1 = 19
    // bytes, too few for the 91 slots from 0 to 90.
    const std::vector<Case> cases = {
        {"unknown statement", source("colour red\n"), "G6", {"p.txt:24: unknown statement \"colour\""}},
        {"style", replaceLine(source(), 1, "style bright"), "G6", {"p.txt:1: expected \"style default|alternate\""}},
        {"glyphs", source("glyphs 5\n"), "G6", {"p.txt:24: expected \"glyphs 4|6\""}},
        {"second font", source("font DejaVuSans.ttf size 12\n"), "G6", {"p.txt:24: a second font"}},
        {"font size", replaceLine(source(), 3, "font DejaVuSans.ttf size 65"), "G6", {"p.txt:3: pixel size \"65\" is not 6 to 64"}},
        {"font colour", replaceLine(source(), 3, "font DejaVuSans.ttf size 12 ink red"), "G6", {"p.txt:3: colour \"red\""}},
        {"magenta ink", replaceLine(source(), 3, "font DejaVuSans.ttf size 12 ink 0xfe03fc"), "G6",
         {"p.txt:3: a colour near magenta"}},
        {"no font file", replaceLine(source(), 3, "font None.ttf size 12"), "G6", {"p.txt:3: cannot read the font file"}},
        {"no font", replaceLine(source(), 3, "# none"), "G6", {"p.txt: no font statement"}},
        {"language twice", source("language en\n"), "G6", {"p.txt:24: language \"en\" is given twice"}},
        {"language code", source("language \xe2\x82\xac\n"), "G6", {"p.txt:24: a language code holds a character beyond U+00FF"}},
        {"no language", withoutTexts(replaceLine(source(), 4, "# none")), "G6", {"p.txt: no language statement"}},
        {"entry form", source("entry two\n"), "G6", {"p.txt:24: expected \"entry <key> image <art>\""}},
        {"name list", source("name 3 = X\n"), "G6", {"p.txt:24: name list \"3\" is not 0 to 2"}},
        {"empty name", source("name 1 =\n"), "G6", {"p.txt:24: an empty name"}},
        {"list 2 icon", source("name 2 icon art/p.svg#a = X\n"), "G6", {"p.txt:24: names of list 2 have no icons"}},
        {"last name with icon", replaceLine(source(), 7, "name 0 icon art/p.svg#a = Last"), "G6",
         {"p.txt:7: the last name of a list has no icon"}},
        {"name without icon", replaceLine(source(), 6, "name 0 = First"), "G6",
         {"p.txt:6: every name of lists 0 and 1 but the last needs an icon"}},
        {"shared index", source("shared 14 empty\n"), "G6", {"p.txt:24: shared image \"14\" is not 0 to 13"}},
        {"shared twice", source("shared 3 empty\n"), "G6", {"p.txt:24: shared image 3 is given twice"}},
        {"shared missing", replaceLine(source(), 10, "# none"), "G6", {"p.txt: shared image 2 is missing"}},
        {"no element", replaceLine(source(), 5, "entry one image art/p.svg#c"), "G6", {"p.txt:5: no element \"c\" in art/p.svg"}},
        {"no picture", replaceLine(source(), 5, "entry one image art/none.svg"), "G6", {"p.txt:5:", "none.svg: no such file"}},
        {"magenta picture", replaceLine(source(), 5, "entry one image art/p.svg#pink"), "G6",
         {"p.txt:5: art/p.svg#pink: a colour near magenta"}},
        {"keyed without language images", source("keyed art/p.svg#a\n"), "G6",
         {"p.txt:4: with a keyed image every language needs an image"}},
        {"language image without keyed", replaceLine(source(), 4, "language en image art/p.svg#a"), "G6",
         {"p.txt:4: a language image needs the keyed image"}},
        {"alternate without style", source("alternate art/p.svg#a\n"), "G6",
         {"p.txt:24: an alternate image needs style alternate"}},
        {"style without alternate", replaceLine(source(), 1, "style alternate"), "G6",
         {"p.txt:1: the alternate style needs an alternate image"}},
        {"text of another language", source("text de 2 = x\n"), "G6", {"p.txt:24: language \"de\" is not declared above"}},
        {"text id", source("text en 65535 = x\n"), "G6", {"p.txt:24: text id \"65535\" is not 0 to 65534"}},
        {"text twice", source("text en 1 = again\n"), "G6", {"p.txt:24: text 1 of \"en\" is given twice"}},
        {"text not UTF-8", source("text en 2 = \xff\n"), "G6", {"p.txt:24: the text is not UTF-8"}},
        {"more slots than bytes", source("text en 90 = x\n"), "G6",
         {"p.txt:4: the texts of \"en\" reach id 90 with only 19 bytes of text"}},
        {"four-byte font too large", replaceLine(source("chars U+00A0-U+02FF\n"), 3, "font DejaVuSans-Bold.ttf size 30"),
         "G6", {"p.txt:3: the glyphs need", "four-byte records reach 256"}},
        {"six bytes without their kind", source("glyphs 6\n"), "", {"p.txt:24: six-byte glyphs need string-pool entry 73"}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure below, whose own message shows only the error text.
        SCOPED_TRACE(c.name);
        const std::string error = f.error(c.source, c.sixByteKind);
        for (const std::string& part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    EXPECT_NE(f.error(source(), "G6"), "x");
    // Written directly because f.read fixes the encoding at UTF-8. The source is the complete one,
    // so the encoding is what gets refused.
    writeText(f.data / "promo" / "p.txt", source());
    try {
        readPromotionSource("promo/p.txt", {f.data, "Latin-1", "G6"});
        ADD_FAILURE() << "a text encoding other than UTF-8 is refused";
    } catch (const DataBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("texts are written in UTF-8"), std::string::npos) << e.what();
    }
}

TEST(PromotionSource, TheWriterRefusesWhatItsFieldsCannotHold) {
    PromotionData d;
    // More than 65535, the most that a two-byte length can count.
    d.label = std::string(70000, 'x');
    EXPECT_THROW(writePromotion(d), DataBuildError);
    // The label is made short again so that the next refusal can only come from the texts.
    d.label = "x";
    d.texts = {{{0, "a"}, {1, "b"}, {5, "c"}}};  // six slots, three bytes
    EXPECT_THROW(writePromotion(d), DataBuildError);
    // One slot with six bytes is accepted, and so is data that has no pictures or font set.
    d.texts = {{{0, "abcdef"}}};
    EXPECT_NO_THROW(writePromotion(d));
}

// tarnvale-data prints the demo's promotion resource in its source's form.
TEST(PromotionSource, TarnvaleDataPrintsTheDemoResource) {
    devicefmt::TempDir dir;
    // Builds from the project's real data, so this test also depends on the demo source and its
    // texts.
    DeviceRootBuilder(kProjectData, dir.path() / "device").build();
    const fs::path out = dir.path() / "out.txt";
    // The paths are quoted for the shell, and error output goes to the same file so that a failure
    // message can show it.
    const std::string command = std::string("'") + TARNVALE_DATA + "' --root '" + (dir.path() / "device").string() +
                                "' promo > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // Read before the status is checked, because the check prints it on failure.
    const std::string printed = readText(out);
    // The value from system is a wait status: the exit code may be taken from it only after
    // WIFEXITED has confirmed a normal exit.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    const std::string demo = readText(kProjectData / "promo" / "promo.txt");
    // The last fragment has no line end, so the printed line may go on after the size.
    for (const char* line : {"label Tarnvale\n", "style default\n", "glyphs 4\n", "language en\n", "entry guide\n",
                             "name 0 = The road\n", "name 1 = Home page\n", "text en 5 = Visit the Tarnvale home page\n",
                             "# chunk 3 shared 10: 320 x 64"}) {
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    }
    // Every text line of the source comes back as written.
    size_t at = 0;
    // Matching the line end before "text " finds it only at the start of a line, not inside
    // another statement.
    while ((at = demo.find("\ntext ", at)) != std::string::npos) {
        // Starts after the matched line end and takes the line with its own closing one. A printed
        // line that merely begins like the source line therefore does not count.
        const std::string line = demo.substr(at + 1, demo.find('\n', at + 1) - at);
        EXPECT_NE(printed.find(line), std::string::npos) << line;
        // Steps past the matched line end only. The one that closes this line is still ahead, so a
        // text line directly below is found too.
        ++at;
    }
}

}  // namespace
