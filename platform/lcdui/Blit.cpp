#include "platform/lcdui/Blit.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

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
// formed only for pixels that are written.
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

}  // namespace

const std::array<uint8_t, 32> kExpand5 = expandTable<32>();
const std::array<uint8_t, 64> kExpand6 = expandTable<64>();

void Blit16(void* dst, const void* src, const BlitParams& p) {
    if (p.dstPixelStep == 2 && p.width > 0) {
        // Rows that do not overlap their source are copied whole.
        const size_t bytes = size_t(p.width) * 2;
        for (int32_t y = 0; y < p.height; ++y) {
            auto* dRow = static_cast<uint8_t*>(dst) + ptrdiff_t(y) * p.dstRowStep;
            auto* sRow = static_cast<const uint8_t*>(src) + ptrdiff_t(y) * p.srcRowStep;
            if (dRow + bytes <= sRow || sRow + bytes <= dRow) {
                std::memcpy(dRow, sRow, bytes);
            } else {
                auto* d = reinterpret_cast<uint16_t*>(dRow);
                auto* s = reinterpret_cast<const uint16_t*>(sRow);
                for (int32_t x = 0; x < p.width; ++x) d[x] = s[x];
            }
        }
        return;
    }
    walk<uint16_t, uint16_t>(dst, src, p, [](uint16_t& d, uint16_t s) { d = s; });
}

void Blit16Key(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint16_t>(dst, src, p, [](uint16_t& d, uint16_t s) {
        if (s != kColourKey565) d = s;
    });
}

void Blit4444Blend(void* dst, const void* src, const BlitParams& p) {
    walk<uint16_t, uint16_t>(dst, src, p, [](uint16_t& d, uint16_t s) {
        int32_t a = (s >> 12) * 17;
        if (a == 0) return;
        d = blend565(d, ((s >> 8) & 15) << 1, ((s >> 4) & 15) << 2, (s & 15) << 1, a);
    });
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
