// LZMA-packed entries: liblzma's "alone" encoder (the 13-byte header of
// properties, dictionary size and 64-bit size, then the stream), with the real
// size written over the unknown-size marker so the reader knows how much to
// unpack.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace databuild {

struct LzmaOptions {
    uint32_t preset = 6;
    // Literal context and position bits; lc + lp at most 4 (liblzma's limit).
    uint32_t lc = 3;
    uint32_t lp = 0;
    uint32_t pb = 2;
};

// Throws DataBuildError for data of 2^31 bytes or more (the reader's limit)
// and for options liblzma refuses.
std::vector<uint8_t> lzmaPack(std::span<const uint8_t> data, const LzmaOptions& options = {});

}  // namespace databuild
