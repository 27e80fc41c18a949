// Ogg Vorbis files made with libvorbisenc (variable bit rate), for the
// game's Ogg player.
#pragma once

#include <cstdint>
#include <vector>

namespace databuild {

// The quality the sounds are encoded at (-0.1 to 1.0).
constexpr float kVorbisQuality = 0.4f;

// samples: interleaved 16-bit PCM of 1 or 2 channels. The stream's serial
// number is fixed, so the same PCM always gives the same bytes. A decoder
// gives back exactly the frames given. DataBuildError when the encoder
// refuses the format, or for a sample count that is not a whole number of
// frames.
std::vector<uint8_t> writeOggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                                    float quality = kVorbisQuality);

}  // namespace databuild
