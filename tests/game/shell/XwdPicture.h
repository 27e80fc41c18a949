// An X window dump (what xwd writes) read as 8-bit RGB pixels: TrueColor
// or DirectColor Z pixmaps of 16, 24 or 32 bits per pixel, as an X server
// with a 16 or 24 bit screen dumps them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Picture.h"

namespace xwd {

// Header words, in file order (each a big-endian 32-bit word).
enum Word {
    HeaderSize, FileVersion, PixmapFormat, PixmapDepth, PixmapWidth, PixmapHeight, XOffset, ByteOrder,
    BitmapUnit, BitmapBitOrder, BitmapPad, BitsPerPixel, BytesPerLine, VisualClass, RedMask, GreenMask,
    BlueMask, BitsPerRgb, ColormapEntries, NColors, WordCount = 25
};
constexpr uint32_t kVersion = 7;
constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
constexpr size_t kColorSize = 12;  // one colour-map entry after the header

// The 0-255 value of the channel under mask.
inline uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t max = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255 / max);
}

// False with why set when the file is not a dump this reader takes.
inline bool read(const std::filesystem::path& path, Picture& picture, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < WordCount * 4) {
        why = "shorter than an XWD header";
        return false;
    }
    auto word = [&](size_t i) {
        const uint8_t* p = &bytes[i * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    const uint32_t bpp = word(BitsPerPixel), visual = word(VisualClass);
    if (word(FileVersion) != kVersion || word(PixmapFormat) != kZPixmap) {
        why = "not a version 7 Z pixmap dump";
        return false;
    }
    if ((visual != kTrueColor && visual != kDirectColor) || (bpp != 16 && bpp != 24 && bpp != 32)) {
        why = "visual class " + std::to_string(visual) + " at " + std::to_string(bpp) + " bits per pixel";
        return false;
    }
    const uint32_t width = word(PixmapWidth), height = word(PixmapHeight), stride = word(BytesPerLine);
    const size_t start = size_t(word(HeaderSize)) + size_t(word(NColors)) * kColorSize;
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || stride < width * (bpp / 8) ||
        start + size_t(stride) * height > bytes.size()) {
        why = "the pixels run past the file";
        return false;
    }
    const bool msbFirst = word(ByteOrder) != 0;
    const uint32_t masks[3] = {word(RedMask), word(GreenMask), word(BlueMask)};
    picture.width = int(width);
    picture.height = int(height);
    picture.rgb.assign(size_t(width) * height * 3, 0);
    const size_t n = bpp / 8;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[start + size_t(y) * stride + x * n];
            uint32_t pixel = 0;
            for (size_t k = 0; k < n; ++k) pixel |= uint32_t(p[msbFirst ? n - 1 - k : k]) << (8 * k);
            uint8_t* out = &picture.rgb[(size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) out[c] = channel(pixel, masks[c]);
        }
    }
    return true;
}

}  // namespace xwd
