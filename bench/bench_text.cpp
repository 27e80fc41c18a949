// Text costs: String hashCode, concat and the UTF-8 decoder, each beside the
// same work on std::u16string or a plain loop in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/Encodings.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

// One runtime for the whole program; collections come as the heaps fill.
RuntimeCore* runtime() {
    // The initialiser runs on the first call only, so the first benchmark to ask starts the
    // runtime, before its timed loop; later calls get the same one.
    static RuntimeCore* app = [] {
        RuntimeProcess* impl = RuntimeProcess::getInstance();
        auto* a = RuntimeProcess::getInstance()->newRuntime();
        impl->setRuntime(a);
        impl->registerStartupThread();
        a->initRuntime();
        return a;
    }();
    return app;
}

std::u16string sampleText(size_t n) {
    std::u16string t(n, u'a');
    // Steps of 7 visit all 26 letters before repeating, and every eleventh unit is lifted above
    // 0xFF: index 0 gives 0x61 + 0xA0 = 0x101, index 1 plain 'h'. A non-empty sample therefore
    // never fits in one byte per character.
    for (size_t i = 0; i < n; ++i) t[i] = char16_t(u'a' + (i * 7) % 26 + (i % 11 == 0 ? 0xA0 : 0));
    return t;
}

String* stringOf(const std::u16string& t) {
    String* s = newObject<String>();
    s->initChars(t.data(), 0, int32_t(t.size()));
    return s;
}

void BM_StringHashCode(benchmark::State& state) {
    runtime();
    String* s = stringOf(sampleText(size_t(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(s->hashCode());
    // Two bytes per UTF-16 unit: 1024 units count as 2048 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_StringHashCode)->Arg(8)->Arg(64)->Arg(1024);

void BM_PlainLoopHash(benchmark::State& state) {
    const std::u16string t = sampleText(size_t(state.range(0)));
    for (auto _ : state) {
        uint32_t h = 0;
        // Java's String hash; unsigned arithmetic wraps modulo 2^32. "ab" gives 97 * 31 + 98 =
        // 3105.
        for (char16_t c : t) h = h * 31u + c;
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_PlainLoopHash)->Arg(8)->Arg(64)->Arg(1024);

void BM_StringConcat(benchmark::State& state) {
    runtime();
    const std::u16string t = sampleText(size_t(state.range(0)));
    for (auto _ : state) {
        // Both operands are built inside the timed loop, so the figure includes two String
        // constructions besides the concat; the std::u16string version copies its operands in the
        // loop too.
        String* a = stringOf(t);
        String* b = stringOf(t);
        benchmark::DoNotOptimize(a->concat(b));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_StringConcat)->Arg(6)->Arg(64)->Arg(1024);

void BM_StdU16StringConcat(benchmark::State& state) {
    const std::u16string t = sampleText(size_t(state.range(0)));
    for (auto _ : state) {
        std::u16string a = t;
        std::u16string b = t;
        std::u16string c = a + b;
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_StdU16StringConcat)->Arg(6)->Arg(64)->Arg(1024);

std::vector<uint8_t> utf8Sample(size_t n) {
    std::vector<uint8_t> bytes;
    // The size is tested only before a whole character is added, so no sequence is cut and the
    // result can run past n. Four characters take 7 bytes: n = 256 gives 36 rounds (252 bytes),
    // then 2 and 3 more, 257 in all.
    for (size_t i = 0; bytes.size() < n; ++i) {
        switch (i % 4) {
            case 0: bytes.insert(bytes.end(), {0xC3, 0xA9}); break;        // e acute
            case 1: bytes.insert(bytes.end(), {0xE2, 0x82, 0xAC}); break;  // euro sign
            default: bytes.push_back(uint8_t('a' + i % 26)); break;
        }
    }
    return bytes;
}

void BM_StringDecodeUtf8(benchmark::State& state) {
    runtime();
    const std::vector<uint8_t> sample = utf8Sample(size_t(state.range(0)));
    ByteArray* bytes = newByteArray(int32_t(sample.size()));
    for (size_t i = 0; i < sample.size(); ++i) bytes->data()[i] = int8_t(sample[i]);
    String* charset = newStringFromCString("UTF-8");
    for (auto _ : state) benchmark::DoNotOptimize(newObject<String>(bytes, charset));
    // Counts the encoded bytes really decoded, which can exceed the argument.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.size()));
}
BENCHMARK(BM_StringDecodeUtf8)->Arg(16)->Arg(256)->Arg(4096);

// The same byte rules into a std::u16string.
void BM_PlainLoopDecodeUtf8(benchmark::State& state) {
    const std::vector<uint8_t> sample = utf8Sample(size_t(state.range(0)));
    for (auto _ : state) {
        std::u16string out;
        // Each unit consumes at least one byte, so the byte count is enough room and push_back
        // never reallocates.
        out.reserve(sample.size());
        const int32_t n = int32_t(sample.size());
        for (int32_t p = 0; p < n;) {
            char16_t unit;
            // The decoder is told how many bytes remain, and its answer is the step to the next
            // sequence; the loop needs that step to be at least 1.
            p += decodeUtf8Char(sample.data() + p, n - p, &unit);
            out.push_back(unit);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.size()));
}
BENCHMARK(BM_PlainLoopDecodeUtf8)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
