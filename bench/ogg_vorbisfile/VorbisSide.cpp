// The libvorbis side of bench_ogg, built as a shared object that the bench
// loads with dlopen (RTLD_LOCAL | RTLD_DEEPBIND): libvorbis and
// libvorbisfile export the same names as Tremor, which the bench links.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/OggMemory.h"

namespace {


void pages(std::vector<uint8_t>& out, ogg_stream_state& os, bool flush) {
    ogg_page page;
    // pageout gives a page only once enough data has gathered, while flush forces out whatever is
    // waiting. The page points into the stream's own memory, so it is copied before the next call.
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

}  // namespace

// Interleaved 16-bit PCM to Ogg Vorbis (quality 0.4) in a malloc'ed block;
// its size, or 0.
extern "C" size_t tvOggEncode(const int16_t* pcm, size_t frames, int channels, long rate, uint8_t** out) {
    std::vector<uint8_t> ogg;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return 0;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&os, &h0);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    // Flushing here makes the audio start on a fresh page, as the Vorbis mapping to Ogg requires.
    pages(ogg, os, true);
    for (size_t at = 0;; at += 1024) {
        // 2500 frames go in as 1024, 1024 and 452; the fourth pass has n = 0 and ends the stream.
        const size_t n = at < frames ? std::min<size_t>(1024, frames - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            // Splits the interleaved samples into one float plane per channel, scaled to -1 up to
            // just under 1: 16384 becomes 0.5.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[(at + i) * channels + c] / 32768.0f;
        }
        // A count of 0 tells the encoder that the input is over. The loop below must still run
        // after that to collect the last blocks, so the exit test comes after it.
        vorbis_analysis_wrote(&vd, int(n));
        // Blocks overlap and vary in size, so one chunk may yield none or several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                pages(ogg, os, false);
            }
        }
        if (n == 0) break;
    }
    pages(ogg, os, true);
    // The block and the DSP state refer to vi, so vi is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    *out = static_cast<uint8_t*>(std::malloc(ogg.size()));
    if (*out == nullptr) return 0;
    std::memcpy(*out, ogg.data(), ogg.size());
    return ogg.size();
}

// Decodes the whole stream with libvorbisfile to 16-bit PCM; the bytes made.
extern "C" size_t tvOggDecodeVorbisfile(const uint8_t* data, size_t size) {
    OggMemory m{data, size, 0};
    OggVorbis_File vf;
    // Without a close callback ov_clear leaves the data alone; it stays the caller's.
    const ov_callbacks callbacks{OggMemory::read, OggMemory::seek<ogg_int64_t>, nullptr, OggMemory::tell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return 0;
    // Each read overwrites the last one, as only the byte count is kept.
    static char buffer[4096];
    size_t total = 0;
    int bitstream = 0;
    // ov_read answers 0 at the end and a negative value on an error; both end the loop, so an
    // error leaves the total reached so far.
    long got;
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0) total += size_t(got);
    ov_clear(&vf);
    return total;
}
