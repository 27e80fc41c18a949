// WAVE files as the game's WAVE player reads them: the canonical 44-byte
// header ("RIFF", "WAVE", a 16-byte "fmt " chunk of 16-bit PCM, then "data"
// at byte 36 with the PCM from byte 44), little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace databuild {

// samples: interleaved 16-bit PCM of 1 or 2 channels. DataBuildError for
// another channel count, a sample count that is not a whole number of
// frames, a rate of 0 or PCM too large for the header's sizes.
std::vector<uint8_t> writeWave(const std::vector<int16_t>& samples, int channels, uint32_t rate);

}  // namespace databuild
