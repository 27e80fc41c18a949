/*
 * Checks the format and size first, then writes the fixed header and the samples front to back in
 * one go, so both size fields are computed before any PCM is written.
 */
#include "tools/databuild/WaveWriter.h"

#include <string>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LittleEndianWriter.h"

namespace databuild {

std::vector<uint8_t> writeWave(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    if (channels != 1 && channels != 2) throw DataBuildError("a WAVE sound has 1 or 2 channels, not " + std::to_string(channels));
    if (rate == 0) throw DataBuildError("a WAVE sound needs a sample rate");
    if (samples.size() % size_t(channels) != 0) throw DataBuildError("the samples are not a whole number of frames");
    // The RIFF size counts what follows it: 4 bytes "WAVE", 24 for the format chunk and 8 for the
    // data chunk's header make 36, plus the PCM. The sum must fit 32 bits.
    constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36;
    const uint64_t dataBytes = uint64_t(samples.size()) * 2;
    if (dataBytes > kMaxData) throw DataBuildError("the PCM is too large for a WAVE header");
    // Bytes per frame: 2 for mono, 4 for stereo.
    const uint16_t blockAlign = uint16_t(channels * 2);

    LittleEndianWriter out;
    const uint8_t riff[] = {'R', 'I', 'F', 'F'};
    const uint8_t waveFmt[] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const uint8_t data[] = {'d', 'a', 't', 'a'};
    out.bytes(riff);
    out.u32(uint32_t(36 + dataBytes));
    out.bytes(waveFmt);
    out.u32(16);
    out.u16(1);  // PCM
    out.u16(uint16_t(channels));
    out.u32(rate);
    out.u32(rate * blockAlign);
    out.u16(blockAlign);
    out.u16(16);
    out.bytes(data);
    // Samples take two bytes each, so this size is even and the chunk needs no pad byte.
    out.u32(uint32_t(dataBytes));
    for (int16_t s : samples) out.u16(uint16_t(s));
    return out.take();
}

}  // namespace databuild
