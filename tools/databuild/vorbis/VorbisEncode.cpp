// libvorbisenc's analysis loop: PCM in blocks, packets into Ogg pages.
#include "tools/databuild/vorbis/VorbisEncode.h"

#include <vorbis/vorbisenc.h>

namespace {

// Hands the stream's finished pages (every page buffered when flush is set)
// to the sink; false when it refuses.
bool emitPages(ogg_stream_state* os, bool flush, TvVorbisSink sink, void* context) {
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
        if (sink(context, page.header, page.header_len) != 0 || sink(context, page.body, page.body_len) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int tv_vorbis_encode(const int16_t* pcm, long frames, int channels, long rate, float quality, int serial,
                                TvVorbisSink sink, void* context) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (channels < 1 || frames < 0 || vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return 1;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    // The three header packets, each on a page of its own before the audio.
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    bool ok = emitPages(&os, true, sink, context);

    const long kBlock = 1024;
    for (long at = 0; ok; at += kBlock) {
        const long n = at < frames ? (frames - at < kBlock ? frames - at : kBlock) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) buffer[c][i] = float(pcm[(at + i) * channels + c]) / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end of the stream
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (ok && vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                ok = emitPages(&os, false, sink, context);
            }
        }
        if (n == 0) break;
    }
    ok = ok && emitPages(&os, true, sink, context);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok ? 0 : 2;
}
