// Helpers of the pixel loops, shared by the view's turn and the platform's
// blitters: the build switch for vector clones and 8 x 8 transpositions of
// 16-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A hot pixel loop marked so is built twice, for the base instruction set and
// for AVX2, and the loader picks the one the processor runs. Sanitizer builds
// keep the base version only, so that the tests there run it; so do Clang
// builds, whose picker is not found under the function's own name from
// another file.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && !defined(TV_ASAN) && \
    !defined(TV_TSAN)
#define WINCE_PIXEL_CLONES 1
#define WINCE_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define WINCE_PIXEL_LOOP
#endif

#if defined(WINCE_PIXEL_CLONES)
#include <immintrin.h>

// Both 128-bit halves of r[0..7] turned as 8 x 8 blocks of 16-bit pixels:
// element k of each half of c[j] is element j of that half of r[k].
__attribute__((target("avx2"), always_inline)) inline void WinceTranspose8x8Lanes(const __m256i* r, __m256i* c) {
    const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    c[0] = _mm256_unpacklo_epi64(b0, b4);
    c[1] = _mm256_unpackhi_epi64(b0, b4);
    c[2] = _mm256_unpacklo_epi64(b1, b5);
    c[3] = _mm256_unpackhi_epi64(b1, b5);
    c[4] = _mm256_unpacklo_epi64(b2, b6);
    c[5] = _mm256_unpackhi_epi64(b2, b6);
    c[6] = _mm256_unpacklo_epi64(b3, b7);
    c[7] = _mm256_unpackhi_epi64(b3, b7);
}
#endif

// out[j * outStride + k] = rows[k][j] for j, k < 8: the eight pixels of row k
// become column k. outStride may be negative.
[[gnu::always_inline]] inline void WinceTranspose8x8(const uint16_t* const* rows, uint16_t* out,
                                                     ptrdiff_t outStride) {
#if defined(__SSE2__)
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0]));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1]));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2]));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3]));
    const __m128i r4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[4]));
    const __m128i r5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[5]));
    const __m128i r6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[6]));
    const __m128i r7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[7]));
    const __m128i a0 = _mm_unpacklo_epi16(r0, r1), a1 = _mm_unpackhi_epi16(r0, r1);
    const __m128i a2 = _mm_unpacklo_epi16(r2, r3), a3 = _mm_unpackhi_epi16(r2, r3);
    const __m128i a4 = _mm_unpacklo_epi16(r4, r5), a5 = _mm_unpackhi_epi16(r4, r5);
    const __m128i a6 = _mm_unpacklo_epi16(r6, r7), a7 = _mm_unpackhi_epi16(r6, r7);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    auto store = [&](int j, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * outStride), v); };
    store(0, _mm_unpacklo_epi64(b0, b4));
    store(1, _mm_unpackhi_epi64(b0, b4));
    store(2, _mm_unpacklo_epi64(b1, b5));
    store(3, _mm_unpackhi_epi64(b1, b5));
    store(4, _mm_unpacklo_epi64(b2, b6));
    store(5, _mm_unpackhi_epi64(b2, b6));
    store(6, _mm_unpacklo_epi64(b3, b7));
    store(7, _mm_unpackhi_epi64(b3, b7));
#else
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) out[j * outStride + k] = rows[k][j];
#endif
}
