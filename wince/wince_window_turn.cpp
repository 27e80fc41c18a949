// The view of the device screen: RGB565 widened to 0x00RRGGBB and, unless
// portrait, turned back by 90 degrees in cache-sized tiles.
#include "wince/wince_pixels.h"
#include "wince/wince_internal.h"

namespace {

using namespace wince_window_detail;

// Channels widened by floor(v x 255 / 31) and floor(v x 255 / 63), which
// (v x 1053) >> 7 and (v x 4145) >> 10 give exactly for every 5-bit and
// 6-bit v; the loop vectorises.
[[gnu::always_inline]] inline void widenRow(const uint16_t* __restrict in, uint32_t* __restrict out, int n) {
    for (int i = 0; i < n; ++i) {
        const uint16_t v = in[i];
        const uint16_t r = uint16_t(uint16_t(v >> 11) * 1053) >> 7;
        const uint16_t g = uint16_t((uint32_t((v >> 5) & 63) * 4145) >> 10);
        const uint16_t b = uint16_t(uint16_t(v & 31) * 1053) >> 7;
        out[i] = uint32_t(r) << 16 | uint16_t(g << 8 | b);
    }
}

// View pixel (x, y) is device pixel (479 - y, x): a view row is a device
// column read downwards. The view is made in tiles of 64 x 32 pixels, whose
// device pixels are 64 rows of one cache line each.
constexpr int kTileX = 64, kTileY = 32;
static_assert(kScreenHeight % kTileX == 0 && kScreenWidth % kTileY == 0);

// Each tile turned in 8 x 8 blocks into a buffer in view order, then widened.
void turnBack(const uint16_t* frame, uint32_t* out, ptrdiff_t outPitch) {
    uint16_t tile[kTileY][kTileX];
    for (int y0 = 0; y0 < kScreenWidth; y0 += kTileY)
        for (int x0 = 0; x0 < kScreenHeight; x0 += kTileX) {
            for (int by = 0; by < kTileY; by += 8)
                for (int bx = 0; bx < kTileX; bx += 8) {
                    // Device rows x0+bx.., columns 472-(y0+by).. : column j is view row by+7-j.
                    const uint16_t* rows[8];
                    for (int i = 0; i < 8; ++i)
                        rows[i] = frame + size_t(x0 + bx + i) * kScreenWidth + (kScreenWidth - 8 - y0 - by);
                    WinceTranspose8x8(rows, &tile[by + 7][bx], -kTileX);
                }
            for (int y = 0; y < kTileY; ++y) widenRow(tile[y], out + (y0 + y) * outPitch + x0, kTileX);
        }
}

#if defined(WINCE_PIXEL_CLONES)
// Eight pixels of device row low in the low half, of row high in the high half.
__attribute__((target("avx2"), always_inline)) inline __m256i twoRows(const uint16_t* in, int low, int high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + low * kScreenWidth))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + high * kScreenWidth)), 1);
}

// With AVX2 the frame is turned in bands of 16 device rows, which lie one
// after the other in memory (the next band is fetched while one is turned):
// each step turns 16 rows x 8 columns in the two halves of the registers and
// writes 16 widened pixels into each of 8 view rows, whose lines for the
// next step are fetched for writing (a no-op on processors without that
// prefetch). The bands are placed so that those 16 pixels are one whole
// cache line of the view wherever it starts (when its rows are whole lines
// apart); a band that does not fit that grid at either end overlaps its
// neighbour and writes the same pixels again.
__attribute__((target("avx2,prfchw"))) void turnBackAvx2(const uint16_t* frame, uint32_t* out, ptrdiff_t outPitch) {
    constexpr int kBand = 16, kBandLines = kBand * kScreenWidth * 2 / 64, kSteps = kScreenWidth / 8;
    constexpr int kFetchesPerStep = (kBandLines + kSteps - 1) / kSteps;
    const __m256i k5 = _mm256_set1_epi16(1053), k6 = _mm256_set1_epi16(4145);
    const __m256i m5 = _mm256_set1_epi16(0x3E00), m6 = _mm256_set1_epi16(0x0FC0);
    int bands[kScreenHeight / kBand + 2];
    int count = 0;
    const bool lined = (uintptr_t(out) & 3) == 0 && outPitch % kBand == 0;
    const int first = lined ? int(kBand - (uintptr_t(out) / 4) % kBand) % kBand : 0;
    if (first != 0) bands[count++] = 0;
    int start = first;
    for (; start + kBand <= kScreenHeight; start += kBand) bands[count++] = start;
    if (start < kScreenHeight) bands[count++] = kScreenHeight - kBand;
    for (int b = 0; b < count; ++b) {
        const int x = bands[b];
        const char* next = b + 1 < count ? reinterpret_cast<const char*>(frame + size_t(bands[b + 1]) * kScreenWidth)
                                         : nullptr;
        int fetched = next != nullptr ? 0 : kBandLines;
        for (int y = 0; y < kScreenWidth; y += 8) {
            for (int i = 0; i < kFetchesPerStep && fetched < kBandLines; ++i, ++fetched)
                _mm_prefetch(next + size_t(fetched) * 64, _MM_HINT_T0);
            if (y + 16 <= kScreenWidth)
                for (int j = 0; j < 8; ++j) __builtin_prefetch(out + (y + 8 + j) * outPitch + x, 1, 3);
            // Device rows x..x+15, columns 472-y..479-y: column j is view row y+7-j.
            // The low halves of the registers take rows 0-3 and 8-11 of the band, the
            // high halves rows 4-7 and 12-15, so that the widened pixels come out in
            // order: [0-3 | 4-7] and [8-11 | 12-15].
            const uint16_t* in = frame + size_t(x) * kScreenWidth + (kScreenWidth - 8 - y);
            const __m256i r[8] = {twoRows(in, 0, 4),  twoRows(in, 1, 5),  twoRows(in, 2, 6),  twoRows(in, 3, 7),
                                  twoRows(in, 8, 12), twoRows(in, 9, 13), twoRows(in, 10, 14), twoRows(in, 11, 15)};
            __m256i c[8];
            WinceTranspose8x8Lanes(r, c);
            uint32_t* row = out + (y + 7) * outPitch + x;
            for (int j = 0; j < 8; ++j, row -= outPitch) {
                const __m256i v = c[j];
                // Each channel moved to bit 9 (green to bit 6), multiplied, high half kept.
                const __m256i red = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_srli_epi16(v, 2), m5), k5);
                const __m256i green = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 1), m6), k6);
                const __m256i blue = _mm256_mulhi_epu16(_mm256_and_si256(_mm256_slli_epi16(v, 9), m5), k5);
                const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(green, 8), blue);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_unpacklo_epi16(gb, red));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 8), _mm256_unpackhi_epi16(gb, red));
            }
        }
    }
}
#endif

WINCE_PIXEL_LOOP void widenRows(const uint16_t* frame, uint32_t* out, ptrdiff_t outPitch) {
    for (int y = 0; y < kScreenHeight; ++y) widenRow(frame + size_t(y) * kScreenWidth, out + y * outPitch, kScreenWidth);
}

}  // namespace

namespace wince_window_detail {

void turnFrame(const uint16_t* frame, bool portrait, uint32_t* out, ptrdiff_t outPitch) {
    if (portrait) {
        widenRows(frame, out, outPitch);
        return;
    }
#if defined(WINCE_PIXEL_CLONES)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        turnBackAvx2(frame, out, outPitch);
        return;
    }
#endif
    turnBack(frame, out, outPitch);
}

}  // namespace wince_window_detail
