// The blitters: pixel loops that copy, key or blend a block of source pixels
// into 16-bit target pixels. One loop per source format serves every
// transform: the caller picks the first destination pixel and signed steps.
#pragma once

#include <array>
#include <cstdint>

// Steps are in bytes. Every blitter walks height rows of width pixels: the
// destination advances by dstPixelStep per pixel and starts each row
// dstRowStep after the previous row's start; the source reads its elements
// in order and starts each row srcRowStep after the previous one.
// (The steps are 32-bit here so that no image width or scan length can
// overflow them.)
struct BlitParams {
    int32_t width = 0;
    int32_t height = 0;
    int32_t unused = 0;
    int32_t srcRowStep = 0;
    int32_t dstPixelStep = 2;
    int32_t dstRowStep = 0;
    const uint16_t* palette = nullptr;  // the paletted blitters' 16-bit colours
};

constexpr uint16_t kColourKey565 = 0xF81F;

// 16-bit source: copy; copy unless 0xF81F; ARGB4444 blended.
void Blit16(void* dst, const void* src, const BlitParams& p);
void Blit16Key(void* dst, const void* src, const BlitParams& p);
void Blit4444Blend(void* dst, const void* src, const BlitParams& p);

// 32-bit ARGB source.
void BlitARGBTo565(void* dst, const void* src, const BlitParams& p);
void BlitARGBTo565Key(void* dst, const void* src, const BlitParams& p);  // skips 0x0000F81F
void BlitARGBTo565Blend(void* dst, const void* src, const BlitParams& p);
void BlitARGBTo4444(void* dst, const void* src, const BlitParams& p);

// Paletted sources (8-bit indices; 4-bit indices two per byte, high nibble
// first, each row starting on a byte): palette lookup, skipping 0xF81F.
void BlitPalette8Key(void* dst, const void* src, const BlitParams& p);
void BlitPalette4Key(void* dst, const void* src, const BlitParams& p);

// Display words: RGB565 to 32-bit 0x00RRGGBB and 18-bit 6-6-6, and back.
// The 32-bit destinations step by their own 4 bytes per pixel.
void Blit565To888(void* dst, const void* src, const BlitParams& p);
void Blit565To666(void* dst, const void* src, const BlitParams& p);
void Blit666To565(void* dst, const void* src, const BlitParams& p);

// Channel expansions: floor(v * 255 / 31) and floor(v * 255 / 63).
extern const std::array<uint8_t, 32> kExpand5;
extern const std::array<uint8_t, 64> kExpand6;

// RGB565 by truncation of a 24-bit colour (the top byte is ignored).
constexpr uint16_t RGB888ToRGB565(uint32_t rgb) {
    return uint16_t(((rgb >> 8) & 0xF800u) | ((rgb >> 5) & 0x07E0u) | ((rgb >> 3) & 0x001Fu));
}
