// Decoding a minute of stereo Ogg Vorbis (44100 Hz): Tremor, as the Ogg
// player uses it, against libvorbisfile in the same run (goal: Tremor's
// rate at least 0.7 of libvorbisfile's). libvorbisfile lives
// in a shared object loaded with dlopen (RTLD_LOCAL | RTLD_DEEPBIND), so its
// ov_* and vorbis_* names never meet Tremor's; it also encodes the input.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/OggMemory.h"

namespace {

using EncodeFn = size_t (*)(const int16_t*, size_t, int, long, uint8_t**);
using DecodeFn = size_t (*)(const uint8_t*, size_t);

struct VorbisSide {
    EncodeFn encode = nullptr;
    DecodeFn decode = nullptr;
    std::vector<uint8_t> minute;  // the encoded input

    VorbisSide() {
        void* so = dlopen(OGG_VORBISFILE_SIDE, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (so == nullptr) {
            std::fprintf(stderr, "bench_ogg: %s\n", dlerror());
            return;
        }
        encode = reinterpret_cast<EncodeFn>(dlsym(so, "tvOggEncode"));
        decode = reinterpret_cast<DecodeFn>(dlsym(so, "tvOggDecodeVorbisfile"));
        if (encode == nullptr || decode == nullptr) return;
        // A minute of two drifting tones with some noise: music-like work for the coder.
        constexpr size_t kFrames = 60 * 44100;
        std::vector<int16_t> pcm(kFrames * 2);
        uint32_t x = 1;
        for (size_t i = 0; i < kFrames; ++i) {
            const double t = double(i) / 44100.0;
            for (int c = 0; c < 2; ++c) {
                x = x * 1664525u + 1013904223u;
                const double f = (c == 0 ? 220.0 : 330.0) * (1.0 + 0.5 * std::sin(t * 0.3));
                pcm[2 * i + c] = int16_t(9000.0 * std::sin(2 * M_PI * f * t) + double(int16_t(x >> 16)) / 64.0);
            }
        }
        uint8_t* data = nullptr;
        const size_t n = encode(pcm.data(), kFrames, 2, 44100, &data);
        minute.assign(data, data + n);
        std::free(data);
    }
};

VorbisSide& side() {
    static VorbisSide s;
    return s;
}


size_t decodeTremor(const std::vector<uint8_t>& ogg) {
    OggMemory m{ogg.data(), ogg.size(), 0};
    OggVorbis_File vf;
    const ov_callbacks callbacks{OggMemory::read, OggMemory::seek<ogg_int64_t>, nullptr, OggMemory::tell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) return 0;
    static char buffer[4096];
    size_t total = 0;
    int bitstream = 0;
    long got;
    while ((got = ov_read(&vf, buffer, sizeof buffer, &bitstream)) > 0) total += size_t(got);
    ov_clear(&vf);
    return total;
}

// Bytes are PCM bytes decoded; times_realtime is how many minutes of sound
// one second of decoding gives (not a ratio to a reference).
void report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["pcm_MB"] = double(bytes) / 1e6;
    state.counters["times_realtime"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeMinute_Tremor(benchmark::State& state) {
    VorbisSide& s = side();
    if (s.minute.empty()) {
        state.SkipWithError("no input: the libvorbis side did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = decodeTremor(s.minute));
    report(state, bytes);
    state.SetLabel("vs BM_DecodeMinute_Vorbisfile goal 0.7");
}

void BM_DecodeMinute_Vorbisfile(benchmark::State& state) {
    VorbisSide& s = side();
    if (s.minute.empty()) {
        state.SkipWithError("no input: the libvorbis side did not load");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = s.decode(s.minute.data(), s.minute.size()));
    report(state, bytes);
}

BENCHMARK(BM_DecodeMinute_Tremor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMinute_Vorbisfile)->Unit(benchmark::kMillisecond);

}  // namespace
