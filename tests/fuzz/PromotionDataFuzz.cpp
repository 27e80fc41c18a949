// libFuzzer target: the promotion data resource's readers on any bytes never
// read past the resource or a chunk, and what they answer lies inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/online/PromotionFormat.h"

namespace pf = promoformat;

// Only a table that reads without fault leads on to the chunks; each chunk then goes through every
// reader, whatever it holds. A refusal just moves on, while an accepted result that breaks its
// bounds aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the resource's size, so that the sanitizer sees any read past it.
    std::vector<uint8_t> resource(data, data + size);
    pf::ChunkTable table;
    if (pf::readTable(resource.data(), resource.size(), table) != pf::TableFault::NONE) return 0;
    // Asks one index below zero and the count itself too: with 4 chunks, k runs from -1 to 4. The
    // cast keeps the comparison signed, so that -1 can enter the loop.
    for (int k = -1; k <= int(table.chunkCount()); ++k) {
        size_t begin = 0, length = 0;
        if (!table.range(k, begin, length)) continue;
        if (begin + length > resource.size()) std::abort();
        // In its own allocation, a read past the chunk can't land unnoticed in its neighbour's
        // bytes.
        std::vector<uint8_t> chunk(resource.begin() + long(begin), resource.begin() + long(begin + length));
        pf::Header header;
        pf::readHeader(chunk.data(), chunk.size(), header);
        for (size_t language = 0; language < 3; ++language) {
            pf::TextBlock block;
            if (pf::readTextBlock(chunk.data(), chunk.size(), language, block) != pf::TextFault::NONE) continue;
            if (block.bytesAt + block.byteCount > chunk.size() || block.ends.size() > block.byteCount) std::abort();
            for (size_t t = 0; t < block.ends.size(); ++t) {
                if (block.begin(t) > block.ends[t] || block.ends[t] > block.byteCount) std::abort();
            }
        }
        for (int recordSize : {pf::kFourByteRecord, pf::kSixByteRecord}) {
            size_t imageAt = 0, imageLength = 0;
            pf::GlyphTable glyphs;
            if (!pf::readFont(chunk.data(), chunk.size(), recordSize, imageAt, imageLength, glyphs)) continue;
            if (imageAt + imageLength > chunk.size()) std::abort();
            // Steps through 0, 97 and so on to 69937, so codes above 65535 are looked up as well.
            for (uint32_t c = 0; c < 70000; c += 97) pf::glyphOf(glyphs.bytes.data(), glyphs.bytes.size(), recordSize, c);
        }
        pf::Reader images(chunk.data(), chunk.size());
        size_t at = 0, n = 0;
        while (images.block(at, n)) {
            if (at + n > chunk.size()) std::abort();
            std::vector<uint8_t> png(chunk.begin() + long(at), chunk.begin() + long(at + n));
            pf::recolourPalette(png.data(), png.size(), 1, 0x00B4EF);
        }
        // Comes last, since recolouring may change the chunk that the readers above take as input.
        pf::recolourPalette(chunk.data(), chunk.size(), 0, 0xFF0000);
    }
    return 0;
}
