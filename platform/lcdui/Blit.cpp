#include "platform/lcdui/Blit.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "wince/wince_pixels.h"

namespace {

template <size_t N>
constexpr std::array<uint8_t, N> expandTable() {
    std::array<uint8_t, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = uint8_t(i * 255 / (N - 1));
    return t;
}

// 5-bit to 6-bit: doubling, with 31 mapped to 63.
constexpr uint8_t widen5(uint32_t v) { return uint8_t(v == 31 ? 63 : v * 2); }

// d + ((s - d) * a) >> 8, with the shift of a negative product rounding
// toward minus infinity.
inline int32_t mix(int32_t d, int32_t s, int32_t a) { return d + (((s - d) * a) >> 8); }

inline uint16_t blend565(uint16_t d, int32_t sr, int32_t sg, int32_t sb, int32_t a) {
    int32_t r = mix(d >> 11, sr, a);
    int32_t g = mix((d >> 5) & 63, sg, a);
    int32_t b = mix(d & 31, sb, a);
    return uint16_t((r << 11) | (g << 5) | b);
}

// The shared walk: op(destination pixel, source element). Addresses are
// formed only for pixels that are written. Pixels are visited row by row in
// source order, so overlapping blocks read what earlier pixels wrote.
template <class Dst, class Src, class Op>
inline void walk(void* dst, const void* src, const BlitParams& p, Op op) {
    auto* dBase = static_cast<uint8_t*>(dst);
    auto* sBase = static_cast<const uint8_t*>(src);
    const ptrdiff_t step = p.dstPixelStep / ptrdiff_t(sizeof(Dst));
    for (int32_t y = 0; y < p.height; ++y) {
        Dst* d = reinterpret_cast<Dst*>(dBase + ptrdiff_t(y) * p.dstRowStep);
        const Src* s = reinterpret_cast<const Src*>(sBase + ptrdiff_t(y) * p.srcRowStep);
        if (step == 1) {
            for (int32_t x = 0; x < p.width; ++x) op(d[x], s[x]);
        } else {
            for (int32_t x = 0; x < p.width; ++x) op(d[x * step], s[x]);
        }
    }
}

// ---- 16-bit sources in every transform -------------------------------------------------------
//
// A pixel operation is new destination = op(destination, source). Its row
// form runs it over n contiguous pixels of non-overlapping rows, written so
// that the compiler can vectorise it. The driver below hands it contiguous
// destination runs: source rows as they are, reversed through a small buffer
// (mirrored rows), or turned in cache-sized tiles (the rotations).

struct CopyOp {
    static uint16_t pixel(uint16_t, uint16_t s) { return s; }
    [[gnu::always_inline]] static void row(uint16_t* __restrict d, const uint16_t* __restrict s, int32_t n) {
        std::memcpy(d, s, size_t(n) * 2);
    }
};

struct KeyOp {
    static uint16_t pixel(uint16_t d, uint16_t s) { return s == kColourKey565 ? d : s; }
    [[gnu::always_inline]] static void row(uint16_t* __restrict d, const uint16_t* __restrict s, int32_t n) {
        for (int32_t i = 0; i < n; ++i) d[i] = pixel(d[i], s[i]);
    }
};

// ARGB4444 over RGB565: every field d + ((s - d) * a) >> 8 with a = alpha x 17.
// The products fit 16 bits (|s - d| <= 63, a <= 255); alpha 0 leaves d.
struct Blend4444Op {
    static uint16_t pixel(uint16_t d, uint16_t s) {
        const int16_t a = int16_t((s >> 12) * 17);
        const int16_t dr = int16_t(d >> 11), dg = int16_t((d >> 5) & 63), db = int16_t(d & 31);
        const int16_t sr = int16_t((s >> 7) & 0x1E), sg = int16_t((s >> 2) & 0x3C), sb = int16_t((s << 1) & 0x1E);
        const int16_t r = int16_t(dr + (int16_t((sr - dr) * a) >> 8));
        const int16_t g = int16_t(dg + (int16_t((sg - dg) * a) >> 8));
        const int16_t b = int16_t(db + (int16_t((sb - db) * a) >> 8));
        return uint16_t((r << 11) | (g << 5) | b);
    }
    [[gnu::always_inline]] static void row(uint16_t* __restrict d, const uint16_t* __restrict s, int32_t n) {
        for (int32_t i = 0; i < n; ++i) d[i] = pixel(d[i], s[i]);
    }
};

// Side of the square tiles the rotations are turned in (2 KB of pixels).
constexpr int32_t kTile = 32;

#if defined(WINCE_PIXEL_CLONES)
// out[j * outStride + k] = rows[k][x + j] for j < 8, k < 16: rows k and
// k + 8 share a register, so each turned row is one 32-byte store.
__attribute__((target("avx2"), always_inline)) inline void transpose16x8(const uint16_t* const* rows, int32_t x,
                                                                        uint16_t* out, ptrdiff_t outStride) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + x))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i + 8] + x)), 1);
    __m256i c[8];
    WinceTranspose8x8Lanes(r, c);
    for (int j = 0; j < 8; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j * outStride), c[j]);
}

// A block of at least 8 x 16 in 16 x 8 steps; the last step of a row or
// column that does not fill one overlaps the step before and writes the same
// pixels again (source and destination never meet here).
__attribute__((target("avx2"))) void transposeBlockAvx2(const uint16_t* const* rows, int32_t x, int32_t width,
                                                       int32_t height, uint16_t* out, ptrdiff_t outStride) {
    for (int32_t j = 0; j < width; j += 8) {
        const int32_t j0 = std::min(j, width - 8);
        for (int32_t k = 0; k < height; k += 16) {
            const int32_t k0 = std::min(k, height - 16);
            transpose16x8(rows + k0, x + j0, out + j0 * outStride + k0, outStride);
        }
    }
}

bool haveAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// out[j * outStride + k] = rows[k][x + j] for j < width, k < height.
[[gnu::always_inline]] inline void transposeBlock(const uint16_t* const* rows, int32_t x, int32_t width,
                                                  int32_t height, uint16_t* out, ptrdiff_t outStride) {
    if (width < 8 || height < 8) {
        for (int32_t j = 0; j < width; ++j)
            for (int32_t k = 0; k < height; ++k) out[j * outStride + k] = rows[k][x + j];
        return;
    }
    // 8 x 8 blocks, the last of a row or column overlapping the one before.
    for (int32_t j = 0; j < width; j += 8) {
        const int32_t j0 = std::min(j, width - 8);
        for (int32_t k = 0; k < height; k += 8) {
            const int32_t k0 = std::min(k, height - 8);
            const uint16_t* block[8];
            for (int i = 0; i < 8; ++i) block[i] = rows[k0 + i] + x + j0;
            WinceTranspose8x8(block, out + j0 * outStride + k0, outStride);
        }
    }
}

// The same, straight into the destination: with AVX2 where the block holds
// a whole step. (The keyed and blended rows read the 8 x 8 steps' buffer
// faster.)
[[gnu::always_inline]] inline void transposeCopy(const uint16_t* const* rows, int32_t x, int32_t width,
                                                 int32_t height, uint16_t* out, ptrdiff_t outStride) {
#if defined(WINCE_PIXEL_CLONES)
    if (width >= 8 && height >= 16 && haveAvx2()) {
        transposeBlockAvx2(rows, x, width, height, out, outStride);
        return;
    }
#endif
    transposeBlock(rows, x, width, height, out, outStride);
}

// n source pixels into dst in reverse order.
[[gnu::always_inline]] inline void reverseRow(uint16_t* __restrict dst, const uint16_t* __restrict src, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 8 - i));
        v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
        v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
#endif
    for (; i < n; ++i) dst[i] = src[n - 1 - i];
}

// Whether the bytes the block reads and the bytes it writes may meet.
bool blocksMeet(const uint8_t* d, const uint8_t* s, const BlitParams& p) {
    const ptrdiff_t dx = ptrdiff_t(p.width - 1) * p.dstPixelStep, dy = ptrdiff_t(p.height - 1) * p.dstRowStep;
    const ptrdiff_t sy = ptrdiff_t(p.height - 1) * p.srcRowStep;
    const uint8_t* dLow = d + std::min<ptrdiff_t>(dx, 0) + std::min<ptrdiff_t>(dy, 0);
    const uint8_t* dHigh = d + std::max<ptrdiff_t>(dx, 0) + std::max<ptrdiff_t>(dy, 0) + 2;
    const uint8_t* sLow = s + std::min<ptrdiff_t>(sy, 0);
    const uint8_t* sHigh = s + std::max<ptrdiff_t>(sy, 0) + ptrdiff_t(p.width) * 2;
    return dLow < sHigh && sLow < dHigh;
}

template <class Op>
[[gnu::always_inline]] inline void blit16(void* dst, const void* src, const BlitParams& p) {
    if (p.width <= 0 || p.height <= 0) return;
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(src);
    const int32_t ps = p.dstPixelStep, rs = p.dstRowStep;
    const bool rows = (ps == 2 || ps == -2) && std::abs(int64_t(rs)) >= int64_t(p.width) * 2;
    const bool turned = (rs == 2 || rs == -2) && std::abs(int64_t(ps)) >= int64_t(p.height) * 2 && ps % 2 == 0;
    if ((!rows && !turned) || blocksMeet(d, s, p)) {
        walk<uint16_t, uint16_t>(dst, src, p, [](uint16_t& dp, uint16_t sp) { dp = Op::pixel(dp, sp); });
        return;
    }
    if (ps == 2) {
        for (int32_t y = 0; y < p.height; ++y)
            Op::row(reinterpret_cast<uint16_t*>(d + ptrdiff_t(y) * rs),
                    reinterpret_cast<const uint16_t*>(s + ptrdiff_t(y) * p.srcRowStep), p.width);
        return;
    }
    uint16_t buffer[kTile * kTile];
    if (ps == -2) {
        // Mirrored rows: the row's last pixel lands at the lowest address.
        for (int32_t y = 0; y < p.height; ++y) {
            auto* out = reinterpret_cast<uint16_t*>(d + ptrdiff_t(y) * rs) - (p.width - 1);
            auto* in = reinterpret_cast<const uint16_t*>(s + ptrdiff_t(y) * p.srcRowStep);
            if constexpr (std::is_same_v<Op, CopyOp>) {
                reverseRow(out, in, p.width);
                continue;
            }
            for (int32_t x = 0; x < p.width; x += kTile * kTile) {
                const int32_t n = std::min(kTile * kTile, p.width - x);
                reverseRow(buffer, in + (p.width - x - n), n);
                Op::row(out + x, buffer, n);
            }
        }
        return;
    }
    // Turned: source row y becomes a destination column, source column x a
    // destination row. In each tile the source rows are taken in the order of
    // rising destination addresses, so every tile column is one run.
    const ptrdiff_t columnStep = ps / 2;
    for (int32_t y0 = 0; y0 < p.height; y0 += kTile) {
        const int32_t th = std::min(kTile, p.height - y0);
        const int32_t lowRow = rs > 0 ? y0 : y0 + th - 1;
        const uint16_t* in[kTile];
        for (int32_t k = 0; k < th; ++k)
            in[k] = reinterpret_cast<const uint16_t*>(s + ptrdiff_t(rs > 0 ? y0 + k : y0 + th - 1 - k) * p.srcRowStep);
        uint16_t* runs = reinterpret_cast<uint16_t*>(d + ptrdiff_t(lowRow) * rs);
        for (int32_t x0 = 0; x0 < p.width; x0 += kTile) {
            const int32_t tw = std::min(kTile, p.width - x0);
            uint16_t* first = runs + ptrdiff_t(x0) * columnStep;
            if constexpr (std::is_same_v<Op, CopyOp>) {
                transposeCopy(in, x0, tw, th, first, columnStep);
            } else {
                transposeBlock(in, x0, tw, th, buffer, kTile);
                if (th == kTile) {  // a constant length: straight vector code
                    for (int32_t j = 0; j < tw; ++j) Op::row(first + j * columnStep, buffer + j * kTile, kTile);
                } else {
                    for (int32_t j = 0; j < tw; ++j) Op::row(first + j * columnStep, buffer + j * kTile, th);
                }
            }
        }
    }
}

}  // namespace

const std::array<uint8_t, 32> kExpand5 = expandTable<32>();
const std::array<uint8_t, 64> kExpand6 = expandTable<64>();

WINCE_PIXEL_LOOP void Blit16(void* dst, const void* src, const BlitParams& p) { blit16<CopyOp>(dst, src, p); }

WINCE_PIXEL_LOOP void Blit16Key(void* dst, const void* src, const BlitParams& p) { blit16<KeyOp>(dst, src, p); }

WINCE_PIXEL_LOOP void Blit4444Blend(void* dst, const void* src, const BlitParams& p) {
    blit16<Blend4444Op>(dst, src, p);
}

void BlitARGBTo565(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint32_t>(dst, src, p, [](uint16_t& d, uint32_t s) { d = RGB888ToRGB565(s); });
}

void BlitARGBTo565Key(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint32_t>(dst, src, p, [](uint16_t& d, uint32_t s) {
        if (s != kColourKey565) d = RGB888ToRGB565(s);
    });
}

void BlitARGBTo565Blend(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint32_t>(dst, src, p, [](uint16_t& d, uint32_t s) {
        int32_t a = int32_t(s >> 24);
        if (a == 255) {
            d = RGB888ToRGB565(s);
        } else if (a != 0) {
            d = blend565(d, int32_t((s >> 19) & 31), int32_t((s >> 10) & 63), int32_t((s >> 3) & 31), a);
        }
    });
}

void BlitARGBTo4444(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint32_t>(dst, src, p, [](uint16_t& d, uint32_t s) {
        d = uint16_t(((s >> 16) & 0xF000u) | ((s >> 12) & 0x0F00u) | ((s >> 8) & 0x00F0u) | ((s >> 4) & 0x000Fu));
    });
}

void BlitPalette8Key(void* dst, const void* src, const BlitParams& p) {
    const uint16_t* palette = p.palette;
    if (palette == nullptr) return;
    walk<uint16_t, uint8_t>(dst, src, p, [palette](uint16_t& d, uint8_t i) {
        uint16_t c = palette[i];
        if (c != kColourKey565) d = c;
    });
}

void BlitPalette4Key(void* dst, const void* src, const BlitParams& p) {
    if (p.palette == nullptr || p.width <= 0) return;
    // Each source row is expanded into a scratch row of colours, kept and
    // reused while it is large enough.
    thread_local std::vector<uint16_t> scratch;
    if (scratch.size() < size_t(p.width)) scratch.resize(size_t(p.width));
    BlitParams row = p;
    row.height = 1;
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* sRow = static_cast<const uint8_t*>(src) + ptrdiff_t(y) * p.srcRowStep;
        for (int32_t x = 0; x < p.width; ++x) {
            uint8_t byte = sRow[x >> 1];
            scratch[size_t(x)] = p.palette[(x & 1) ? (byte & 15) : (byte >> 4)];
        }
        Blit16Key(static_cast<uint8_t*>(dst) + ptrdiff_t(y) * p.dstRowStep, scratch.data(), row);
    }
}

void Blit565To888(void* dst, const void* src, const BlitParams& p) {
    walk<uint32_t, uint16_t>(dst, src, p, [](uint32_t& d, uint16_t s) {
        d = uint32_t(kExpand5[s >> 11]) << 16 | uint32_t(kExpand6[(s >> 5) & 63]) << 8 | kExpand5[s & 31];
    });
}

void Blit565To666(void* dst, const void* src, const BlitParams& p) {
    walk<uint32_t, uint16_t>(dst, src, p, [](uint32_t& d, uint16_t s) {
        d = uint32_t(widen5(s >> 11)) << 12 | uint32_t((s >> 5) & 63) << 6 | widen5(s & 31);
    });
}

void Blit666To565(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint32_t>(dst, src, p, [](uint16_t& d, uint32_t s) {
        d = uint16_t(((s >> 13) & 31) << 11 | ((s >> 6) & 63) << 5 | ((s >> 1) & 31));
    });
}
