// "promo": the promotion data resource read as the game reads it (the
// archive's stream, the format's bounds-checked readers, the platform's PNG
// decoder) and printed in the form of its source: the header, the glyph
// records, the images' sizes and every language's texts.
#include <cstdint>
#include <string>
#include <vector>

#include "game/online/PromotionFormat.h"
#include "platform/lcdui/Image.h"
#include "platform/storage/ResourceInputStream.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "tools/datatool/DataTool.h"

namespace datatool {

namespace {

namespace pf = promoformat;
using Image = javax_microedition_lcdui_Image;

// Loads the whole resource into one byte vector and then walks it chunk by chunk, with nothing
// read from the archive after that. printPromotion checks the chunk table first, then the header,
// because the header's data kind sets the glyph record size and its language list drives the text
// loop. A bad table or header ends the command, while damage in the font, an image chunk or a text
// block is reported and the rest is still printed with exit code 1. Chunk offsets count from the
// start of the vector, and offsets inside a chunk need the chunk's begin added.
std::vector<uint8_t> readResource(String* name) {
    std::vector<uint8_t> bytes;
    java_io_InputStream* in = java_lang_Class::getResourceAsStream(name);
    if (in == nullptr || getPendingException() != nullptr) return bytes;
    // A negative value ends the stream. A pending exception ends the loop as well, and the bytes
    // gathered so far are returned.
    for (int32_t b = in->read(); b >= 0 && getPendingException() == nullptr; b = in->read()) bytes.push_back(uint8_t(b));
    in->close();
    clearPendingException();
    return bytes;
}

// The size of the PNG in bytes[at, at + length) as the game decodes it.
std::string pictureSize(const std::vector<uint8_t>& bytes, size_t at, size_t length) {
    // An empty block is reported as such and never reaches the decoder.
    if (length == 0) return "empty";
    ByteArray* copy = newByteArray(int32_t(length));
    if (copy == nullptr) return "?";
    // The decoder takes a runtime byte array, whose elements are signed, so the slice is copied
    // byte by byte.
    for (size_t i = 0; i < length; ++i) copy->data()[i] = int8_t(bytes[at + i]);
    Image* image = Image::createImage(copy, 0, int32_t(length));
    // A picture that fails to decode must not leave its exception pending for the next runtime
    // call. The null image alone marks the failure.
    clearPendingException();
    if (image == nullptr) return "?";
    return std::to_string(image->getWidth()) + " x " + std::to_string(image->getHeight()) + " (" +
           std::to_string(length) + " bytes)";
}

// Every image of chunk k: "<what> <n>: <size>"; false when one reads past the chunk.
bool printImages(std::FILE* out, const std::vector<uint8_t>& bytes, const pf::ChunkTable& table, int k,
                 const char* what) {
    size_t begin = 0, length = 0;
    // An absent chunk is not an error: it gets a line of its own and leaves the exit code alone.
    if (!table.range(k, begin, length)) {
        std::fprintf(out, "# chunk %d (%s): absent\n", k, what);
        return true;
    }
    pf::Reader r(bytes.data() + begin, length);
    // No image count is read. Blocks are taken until the reader stands at the end of the chunk, so
    // leftover bytes that do not form a block count as damage.
    for (int n = 0; r.pos() < length; ++n) {
        size_t at = 0, size = 0;
        if (!r.block(at, size)) {
            std::fprintf(stderr, "tarnvale-data: chunk %d: image %d reads past the chunk\n", k, n);
            return false;
        }
        // The reader counts from the start of the chunk and pictureSize from the start of the
        // file, hence begin + at.
        std::fprintf(out, "# chunk %d %s %d: %s\n", k, what, n, pictureSize(bytes, begin + at, size).c_str());
    }
    return true;
}

int printPromotion(const std::vector<std::string>&, std::FILE* out) {
    String* name = getStringConstant(pf::kPoolResourceName);
    const std::vector<uint8_t> bytes = readResource(name);
    if (bytes.empty()) {
        std::fprintf(stderr, "tarnvale-data: no promotion data resource %s\n", toUtf8(name).c_str());
        return 1;
    }
    pf::ChunkTable table;
    const pf::TableFault fault = pf::readTable(bytes.data(), bytes.size(), table);
    if (fault != pf::TableFault::NONE) {
        std::fprintf(stderr, "tarnvale-data: %s\n", pf::faultText(fault));
        return 1;
    }
    std::fprintf(out, "# %s: %zu bytes, %zu chunks\n", toUtf8(name).c_str(), bytes.size(), table.chunkCount());
    size_t begin = 0, length = 0;
    pf::Header h;
    // The range call must come first, as it fills begin and length for readHeader. Both variables
    // are reused for the font and text chunks further down.
    if (!table.range(pf::kChunkHeader, begin, length) || !pf::readHeader(bytes.data() + begin, length, h)) {
        std::fprintf(stderr, "tarnvale-data: the header chunk is missing or damaged\n");
        return 1;
    }
    // A data kind equal to the pool string selects six-byte glyph records, and any other kind
    // means four-byte ones. The wrong size would shift every glyph after the first.
    const bool six = toUtf8(getStringConstant(pf::kPoolSixByteKind)) == h.dataKind;
    std::fprintf(out, "label %s\nstyle %s\nglyphs %d\n", h.label.c_str(),
                 h.style == pf::kAlternateStyle ? "alternate" : "default", six ? pf::kSixByteRecord : pf::kFourByteRecord);
    for (const std::string& l : h.languages) std::fprintf(out, "language %s\n", l.c_str());
    for (const std::string& k : h.keys) std::fprintf(out, "entry %s\n", k.c_str());
    for (int l = 0; l < pf::kNameLists; ++l) {
        for (const std::string& n : h.names[l]) std::fprintf(out, "name %d = %s\n", l, n.c_str());
    }
    int code = 0;
    if (table.range(pf::kChunkFont, begin, length)) {
        size_t imageAt = 0, imageLength = 0;
        pf::GlyphTable glyphs;
        const int recordSize = six ? pf::kSixByteRecord : pf::kFourByteRecord;
        if (pf::readFont(bytes.data() + begin, length, recordSize, imageAt, imageLength, glyphs)) {
            // The line height is taken from the record of the blank character.
            const pf::Glyph blank = pf::glyphOf(glyphs.bytes.data(), glyphs.bytes.size(), recordSize, pf::kBlank);
            std::fprintf(out, "# font image %s, characters to %u, line height %u\n",
                         pictureSize(bytes, begin + imageAt, imageLength).c_str(), glyphs.highest, blank.height);
            // The highest character is included. Characters whose width and height are both zero
            // print no line.
            for (uint32_t c = 0; c <= glyphs.highest; ++c) {
                const pf::Glyph g = pf::glyphOf(glyphs.bytes.data(), glyphs.bytes.size(), recordSize, c);
                if (g.width != 0 || g.height != 0) {
                    std::fprintf(out, "# glyph U+%04X at %u %u, %u x %u\n", c, g.x, g.y, g.width, g.height);
                }
            }
        } else {
            std::fprintf(stderr, "tarnvale-data: the font chunk is damaged\n");
            code = 1;
        }
    }
    const struct {
        int chunk;
        const char* what;
    } kImageChunks[] = {{pf::kChunkShared, "shared"},           {pf::kChunkEntries, "entry"},
                        {pf::kChunkKeyed, "keyed/language"},   {pf::kChunkList0Icons, "list-0 icon"},
                        {pf::kChunkList1Icons, "list-1 icon"}, {pf::kChunkBaseLink, "base"},
                        {pf::kChunkAlternate, "alternate"}};
    // A damaged chunk sets the exit code, but the chunks after it are still printed.
    for (const auto& c : kImageChunks) {
        if (!printImages(out, bytes, table, c.chunk, c.what)) code = 1;
    }
    if (table.range(pf::kChunkTexts, begin, length)) {
        // The position of a language in the header is also the number of its text block, so a
        // block that cannot be read is skipped without shifting the others.
        for (size_t l = 0; l < h.languages.size(); ++l) {
            pf::TextBlock block;
            const pf::TextFault f = pf::readTextBlock(bytes.data() + begin, length, l, block);
            if (f != pf::TextFault::NONE) {
                std::fprintf(stderr, "tarnvale-data: language %s: %s\n", h.languages[l].c_str(), pf::faultText(f));
                code = 1;
                continue;
            }
            for (size_t k = 0; k < block.ends.size(); ++k) {
                const uint32_t from = block.begin(k), to = block.ends[k];
                // Empty texts print no line, so the numbers in the output may have gaps. The
                // number is the text's position in the block, not a running count.
                if (from == to) continue;
                // Three offsets add up to the text's place in the file. With begin 100, bytesAt
                // 20, from 5 and to 9, the text is the 4 bytes at 125.
                const std::string text(reinterpret_cast<const char*>(bytes.data()) + begin + block.bytesAt + from, to - from);
                std::fprintf(out, "text %s %zu = %s\n", h.languages[l].c_str(), k, text.c_str());
            }
        }
    }
    return code;
}

}  // namespace

TV_DATA_COMMAND(g_promo, "promo", "", "the promotion data: header, glyphs, image sizes and texts in source form", 0,
                printPromotion);

}  // namespace datatool
