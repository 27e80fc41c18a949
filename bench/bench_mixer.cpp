// Cost of mixing one second of device output (44100 frames, pulled in
// 1024-frame stretches as the audio device does) with 16 voices playing
// endless loops: the time of one iteration is the share of a core that
// real-time playback takes. Arg 0: every voice at the device format; arg 1: a mixture of
// rates, sizes and channel counts that all need resampling.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "wince/wince_audio_mixer.h"

namespace {

using namespace wince_audio;

WAVEFORMATEX pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

struct Sound {
    std::unique_ptr<Voice> voice;
    std::vector<uint8_t> data;
    WAVEHDR header{};
};

void BM_MixOneSecondOf16Voices(benchmark::State& state) {
    const bool resampled = state.range(0) != 0;
    const WAVEFORMATEX formats[] = {pcm(2, 22050, 16), pcm(1, 22050, 16), pcm(1, 11025, 8), pcm(2, 48000, 16)};
    constexpr int kVoices = 16;
    std::vector<Sound> sounds(kVoices);
    Mixer mixer;
    for (int i = 0; i < kVoices; ++i) {
        const WAVEFORMATEX f = resampled ? formats[i % 4] : pcm(2, kDeviceRate, 16);
        Sound& s = sounds[i];
        s.voice = std::make_unique<Voice>(f);
        s.voice->setVolume(0x80008000u);
        s.data.resize(size_t(f.nAvgBytesPerSec) / 2 + f.nBlockAlign * i);  // about half a second each
        for (size_t b = 0; b < s.data.size(); ++b) s.data[b] = uint8_t(127 * std::sin(double(b) * (i + 1) / 50) + 128);
        s.header.lpData = reinterpret_cast<LPSTR>(s.data.data());
        s.header.dwBufferLength = DWORD(s.data.size());
        s.header.dwFlags = WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP;
        s.header.dwLoops = 0x7FFFFFFF;
        s.voice->write(&s.header);
        mixer.add(s.voice.get());
    }
    constexpr size_t kStretch = 1024;
    std::vector<int16_t> out(kStretch * kDeviceChannels);
    std::vector<Retired> done;
    for (auto _ : state) {
        for (size_t frames = 0; frames < kDeviceRate; frames += kStretch) {
            mixer.mix(out.data(), std::min<size_t>(kStretch, kDeviceRate - frames), done);
            benchmark::DoNotOptimize(out.data());
        }
        done.clear();
    }
}
BENCHMARK(BM_MixOneSecondOf16Voices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
