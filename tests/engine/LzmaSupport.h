// liblzma as the reference for the engine's LZMA decoder: packed entries
// made as the data builder makes them (liblzma's "alone" encoder, the real
// size written over its unknown-size marker) and decoded with liblzma's own
// decoder.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <vector>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LzmaPacker.h"

namespace lzma_test {

// The 13-byte header and stream of data as the data builder packs it, or
// empty when liblzma refuses the options (it takes lc + lp <= 4 only).
inline std::vector<uint8_t> encodeAlone(const std::vector<uint8_t>& data, uint32_t lc = 3,
                                        uint32_t lp = 0, uint32_t pb = 2, uint32_t preset = 6) {
    try {
        return databuild::lzmaPack(data, {preset, lc, lp, pb});
    } catch (const databuild::DataBuildError&) {
        return {};
    }
}

// The output size a packed entry's header declares.
inline uint64_t declaredSize(const std::vector<uint8_t>& packed) {
    uint64_t size = 0;
    for (int i = 12; i >= 5 && packed.size() >= 13; --i) size = (size << 8) | packed[size_t(i)];
    return size;
}

// liblzma's decoding of a packed entry into out[0 .. size), false on any
// error or a short output.
inline bool decodeAloneInto(const std::vector<uint8_t>& packed, uint8_t* out, size_t size) {
    if (packed.size() < 13) return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) return false;
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = out;
    stream.avail_out = size;
    lzma_ret ret = lzma_code(&stream, LZMA_RUN);
    bool full = stream.avail_out == 0;
    lzma_end(&stream);
    return (ret == LZMA_OK || ret == LZMA_STREAM_END) && full;
}

// The same into a vector of the declared size.
inline bool decodeAlone(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    out.assign(size_t(declaredSize(packed)), 0);
    return decodeAloneInto(packed, out.data(), out.size());
}

}  // namespace lzma_test
