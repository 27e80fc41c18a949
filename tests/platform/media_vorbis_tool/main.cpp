// The Ogg Vorbis side of the media tests, in a process of its own:
// libvorbis and libvorbisfile export the same names as Tremor, so they
// never share a program with it.
//
//   media_vorbis_tool encode <pcm.raw> <out.ogg> <rate> <channels>
//       16-bit little-endian interleaved PCM to Ogg Vorbis (quality 0.6).
//   media_vorbis_tool decode <in.ogg> <pcm.raw>
//       Ogg Vorbis to 16-bit PCM with libvorbisfile.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writePages(std::FILE* out, ogg_stream_state& os, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        if (std::fwrite(page.header, 1, size_t(page.header_len), out) != size_t(page.header_len) ||
            std::fwrite(page.body, 1, size_t(page.body_len), out) != size_t(page.body_len))
            return false;
    }
    return true;
}

int encode(const char* rawPath, const char* oggPath, long rate, int channels) {
    const std::vector<char> raw = readFile(rawPath);
    const long frames = long(raw.size() / (2 * size_t(channels)));
    const int16_t* pcm = reinterpret_cast<const int16_t*>(raw.data());
    std::FILE* out = std::fopen(oggPath, "wb");
    if (out == nullptr) return 2;

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) return 3;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    bool ok = writePages(out, os, true);

    const long kBlock = 1024;
    for (long at = 0; ok; at += kBlock) {
        const long n = at < frames ? std::min(kBlock, frames - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(pcm[(at + i) * channels + c]) / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                ok = ok && writePages(out, os, false);
            }
        }
        if (n == 0) break;
    }
    ok = ok && writePages(out, os, true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 4;
}

int decode(const char* oggPath, const char* rawPath) {
    OggVorbis_File vf;
    if (ov_fopen(oggPath, &vf) != 0) return 2;
    std::FILE* out = std::fopen(rawPath, "wb");
    if (out == nullptr) return 2;
    char buffer[4096];
    int bitstream = 0;
    long got;
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0)
        std::fwrite(buffer, 1, size_t(got), out);
    ov_clear(&vf);
    return std::fclose(out) == 0 && got == 0 ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "encode") == 0)
        return encode(argv[2], argv[3], std::atol(argv[4]), std::atoi(argv[5]));
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    std::fprintf(stderr, "usage: media_vorbis_tool encode <pcm> <ogg> <rate> <channels> | decode <ogg> <pcm>\n");
    return 1;
}
