// LZMA decoding of packed entries: the engine's decoder (lzmaDecompress, the
// whole path a packed pack entry takes) against liblzma's decoder on the
// same entries in the same run. Throughput is output bytes per second (goal:
// the engine's at least 0.8 of liblzma's).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "tests/engine/LzmaSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like data: words and phrases repeated near and far.
Bytes textLike(size_t n) {
    // The fixed seed and plain rng() % n, with no standard distribution, give the same bytes on
    // every run.
    std::mt19937 rng(3);
    const char* words[] = {"the ", "river ", "ferry ", "at dusk ", "salt road ", "lantern ", "north gate ",
                           "copper ", "mill wheel ", "\n", "harbour ", "a ", "of ", "and "};
    Bytes b;
    while (b.size() < n) {
        // About one step in eight repeats earlier output. The 5000-byte floor keeps size - 200
        // from wrapping, and a copy of at most 127 bytes starts more than 200 before the end, so
        // it reads only bytes already there.
        if (rng() % 8 == 0 && b.size() > 5000) {
            size_t from = rng() % (b.size() - 200);
            size_t length = 8 + rng() % 120;
            for (size_t i = 0; i < length; ++i) b.push_back(b[from + i]);
        } else {
            const char* w = words[rng() % (sizeof words / sizeof *words)];
            b.insert(b.end(), w, w + std::strlen(w));
        }
    }
    // The last word or phrase may run past n; the cut makes the size exact, as the label states
    // it.
    b.resize(n);
    return b;
}

// Game-table-like binary: little-endian records with small fields, some
// noise, and palettised image rows.
Bytes binaryLike(size_t n) {
    std::mt19937 rng(4);
    Bytes b;
    while (b.size() < n) {
        switch (rng() % 3) {
            // Values 0 to 699 in two bytes, low first: 699 is 0x02BB, stored BB 02, so the high
            // byte stays at 2 or below.
            case 0:
                for (int i = 0; i < 64; ++i) {
                    uint32_t v = rng() % 700;
                    b.push_back(uint8_t(v));
                    b.push_back(uint8_t(v >> 8));
                }
                break;
            case 1:
                for (int i = 0; i < 96; ++i) b.push_back(uint8_t(rng() % 6 == 0 ? rng() : 7 + i / 16));
                break;
            default:
                for (int i = 0; i < 32; ++i) b.push_back(uint8_t(rng()));
                break;
        }
    }
    b.resize(n);
    return b;
}

// Members are initialised in declaration order, so the plain data must stay above the packed
// copies made from it.
struct Inputs {
    Bytes text = textLike(4 << 20);
    Bytes binary = binaryLike(2 << 20);
    Bytes textPacked = lzma_test::encodeAlone(text);
    Bytes binaryPacked = lzma_test::encodeAlone(binary);
    const Bytes& packed(int which) const { return which == 0 ? textPacked : binaryPacked; }
    size_t size(int which) const { return which == 0 ? text.size() : binary.size(); }
};

// Built on the first call, which both benchmarks make before their timed loops, so both decoders
// get the same packed bytes.
Inputs& inputs() {
    static Inputs in;
    return in;
}

RuntimeCore* runtime() {
    static RuntimeCore* app = [] {
        RuntimeProcess* impl = RuntimeProcess::getInstance();
        auto* a = RuntimeProcess::getInstance()->newRuntime();
        impl->setRuntime(a);
        impl->registerStartupThread();
        a->initRuntime(4 << 20, 96 << 20);
        return a;
    }();
    return app;
}

void label(benchmark::State& state, int which, size_t bytes, bool engine) {
    std::string text = which == 0 ? "text 4 MiB" : "binary 2 MiB";
    if (engine) text += which == 0 ? " vs BM_Lzma_Liblzma/0 goal 0.8" : " vs BM_Lzma_Liblzma/1 goal 0.8";
    state.SetLabel(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Lzma_Engine(benchmark::State& state) {
    runtime();  // the runtime the engine allocates from
    const int which = int(state.range(0));
    const Bytes& packed = inputs().packed(which);
    ByteArray* data = newByteArray(int32_t(packed.size()));
    std::memcpy(data->data(), packed.data(), packed.size());
    // The passes allocate while they reuse this array, so it is held as a root for the whole
    // function.
    RootHandle<ByteArray> held(data, "bench: packed data");
    for (auto _ : state) {
        // Decoding consumes the stream, so each pass makes a new one over the same array.
        auto* in = newObject<java_io_ByteArrayInputStream>(data);
        cGameEngine::lzmaDecompress(in, int32_t(packed.size()));
        // The result comes back in a static; null means failure, with the reason in s_lzmaError.
        // It is cleared after use so that this pass's output cannot meet the next pass's test.
        if (cGameEngine::s_lzmaOut == nullptr) {
            state.SkipWithError(cGameEngine::s_lzmaError);
            break;
        }
        benchmark::DoNotOptimize(cGameEngine::s_lzmaOut->data());
        cGameEngine::s_lzmaOut = nullptr;
    }
    label(state, which, inputs().size(which), true);
}

void BM_Lzma_Liblzma(benchmark::State& state) {
    const int which = int(state.range(0));
    const Bytes& packed = inputs().packed(which);
    // One buffer of exactly the unpacked size, allocated before the timing and overwritten by each
    // pass.
    Bytes out(inputs().size(which));
    for (auto _ : state) {
        if (!lzma_test::decodeAloneInto(packed, out.data(), out.size())) {
            state.SkipWithError("liblzma refused the entry");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    label(state, which, inputs().size(which), false);
}

// Arg 0 is the text and 1 the binary; they make the names /0 and /1 that the engine's labels refer
// to.
BENCHMARK(BM_Lzma_Engine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lzma_Liblzma)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
