// Synthesises a score (SoundScore.h) to 16-bit PCM at the wave-out layer's
// mixing rate, so the sounds play without resampling.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/databuild/SoundScore.h"

namespace databuild {

constexpr uint32_t kSoundRate = 44100;
// The longest sound, in seconds.
constexpr int kMaxSoundSeconds = 10;
// The loudest sample, of full scale: lossy coding may overshoot a little.
constexpr int kMaxPeakPercent = 90;

struct SoundPcm {
    int channels = 1;
    bool loop = false;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return samples.size() / size_t(channels); }
};

// Each note is an oscillator under its instrument's envelope, started at the
// note's place in its voice; the voices are added up. A looping tune lasts
// exactly as long as its longest voice, and sound past its end is added in at
// its start. DataBuildError naming the file (and the line of the note that
// passes the limit) for a sound longer than kMaxSoundSeconds, and naming
// the file and the time for a mix louder than kMaxPeakPercent.
SoundPcm synthesize(const Score& score);

}  // namespace databuild
