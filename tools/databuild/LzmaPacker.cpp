/*
 * Compresses a block in one pass with liblzma and returns the header and stream as one buffer. The
 * input size is checked first, the preset supplies the encoder settings, and the caller's lc, lp
 * and pb then replace the preset's.
 */
#include "tools/databuild/LzmaPacker.h"

#include <lzma.h>

#include <string>

#include "engine/PackFormat.h"
#include "tools/databuild/DataBuildError.h"

namespace databuild {

std::vector<uint8_t> lzmaPack(std::span<const uint8_t> data, const LzmaOptions& options) {
    if (data.size() > uint64_t(packformat::kLzmaMaxOutput)) {
        throw DataBuildError("cannot pack " + std::to_string(data.size()) + " bytes: the reader unpacks less than 2^31");
    }
    lzma_options_lzma lzmaOptions;
    if (lzma_lzma_preset(&lzmaOptions, options.preset)) {
        throw DataBuildError("LZMA preset " + std::to_string(options.preset) + " is not supported");
    }
    lzmaOptions.lc = options.lc;
    lzmaOptions.lp = options.lp;
    lzmaOptions.pb = options.pb;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &lzmaOptions) != LZMA_OK) {
        throw DataBuildError("LZMA options lc " + std::to_string(options.lc) + ", lp " + std::to_string(options.lp) +
                             ", pb " + std::to_string(options.pb) + " are not supported");
    }
    // A first guess with room for data that does not shrink; the loop below doubles it when it is
    // too small.
    std::vector<uint8_t> out(data.size() + data.size() / 2 + 4096);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret ret;
    while ((ret = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK) {
        const size_t used = out.size() - stream.avail_out;
        out.resize(out.size() * 2);
        // Resizing may move the buffer, so the encoder is pointed at the new storage, just past
        // the bytes already written.
        stream.next_out = out.data() + used;
        stream.avail_out = out.size() - used;
    }
    // Taken before lzma_end, while the stream still describes the output.
    const size_t size = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END) throw DataBuildError("the LZMA encoder failed (code " + std::to_string(int(ret)) + ")");
    out.resize(size);
    // Bytes 5 to 12: the output size, little-endian, over the unknown-size marker.
    const uint64_t length = data.size();
    for (int i = 0; i < 8; ++i) out[5 + i] = uint8_t(length >> (8 * i));
    return out;
}

}  // namespace databuild
