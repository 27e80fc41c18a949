// The Ogg Vorbis side of the media tests, in a process of its own:
// libvorbis and libvorbisfile export the same names as Tremor, so they
// never share a program with it.
//
//   media_vorbis_tool encode <pcm.raw> <out.ogg> <rate> <channels>
//       16-bit little-endian interleaved PCM to Ogg Vorbis (quality 0.6), with
//       the data builder's encoder.
//   media_vorbis_tool decode <in.ogg> <pcm.raw>
//       Ogg Vorbis to 16-bit PCM with libvorbisfile.
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/databuild/vorbis/VorbisEncode.h"

namespace {

std::vector<char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int writeTo(void* context, const unsigned char* bytes, long size) {
    return std::fwrite(bytes, 1, size_t(size), static_cast<std::FILE*>(context)) == size_t(size) ? 0 : 1;
}

int encode(const char* rawPath, const char* oggPath, long rate, int channels) {
    const std::vector<char> raw = readFile(rawPath);
    const long frames = long(raw.size() / (2 * size_t(channels)));
    const int16_t* pcm = reinterpret_cast<const int16_t*>(raw.data());
    std::FILE* out = std::fopen(oggPath, "wb");
    if (out == nullptr) return 2;
    const int encoded = tv_vorbis_encode(pcm, frames, channels, rate, 0.6f, 1, writeTo, out);
    const bool closed = std::fclose(out) == 0;
    if (encoded == 1) return 3;
    return encoded == 0 && closed ? 0 : 4;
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
