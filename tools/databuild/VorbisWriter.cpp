/*
 * Checks the sample layout, then has the C encoder push the finished stream piece by piece through
 * a callback into a byte vector, and turns its error codes into DataBuildError.
 */
#include "tools/databuild/VorbisWriter.h"

#include <string>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/vorbis/VorbisEncode.h"

namespace databuild {

namespace {

constexpr int kSerial = 0x54560001;

// The context is the output vector of writeOggVorbis. Pieces arrive in stream order, so appending
// is enough.
int append(void* context, const unsigned char* bytes, long size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), bytes, bytes + size);
    return 0;
}

}  // namespace

std::vector<uint8_t> writeOggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t rate, float quality) {
    if (channels != 1 && channels != 2) throw DataBuildError("an Ogg Vorbis sound has 1 or 2 channels, not " + std::to_string(channels));
    if (samples.size() % size_t(channels) != 0) throw DataBuildError("the samples are not a whole number of frames");
    std::vector<uint8_t> out;
    const long frames = long(samples.size() / size_t(channels));
    const int result = tv_vorbis_encode(samples.data(), frames, channels, long(rate), quality, kSerial, append, &out);
    // The sink above always answers 0, so a result other than 0 can only mean that the encoder
    // refused the parameters, which is what the message says.
    if (result != 0) {
        throw DataBuildError("libvorbisenc cannot encode " + std::to_string(channels) + " channels at " +
                             std::to_string(rate) + " Hz, quality " + std::to_string(quality));
    }
    return out;
}

}  // namespace databuild
