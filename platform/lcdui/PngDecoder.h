// PNG data into Images: the header scan, decoding through libpng from
// memory, and the conversion to the 16-bit pixel types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/Array.h"

class javax_microedition_lcdui_Image;

// What the header scan finds; every word is 0 until its chunk is seen.
struct ImageHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitDepth = 0;
    int32_t colourType = 0;  // 0 grey, 2 truecolour, 3 palette, 4 grey and alpha, 6 truecolour and alpha
    int32_t paletteEntries = 0;
    int32_t transparency = 0;  // a tRNS chunk is present
};

// libpng's I/O pointer: the PNG bytes and the read position.
struct PngSource {
    const uint8_t* data = nullptr;
    size_t position = 0;
    size_t size = 0;
};

// The largest side of a decoded image (the screen is 480 x 640); its
// pixels must also fit the array heap. Larger PNGs give an empty image.
constexpr int32_t kMaxImageSide = 4096;

// Scans the chunk list of the bytes from offset (big-endian; the signature
// is skipped unchecked) up to "IEND" or the end of the data. Returns 1.
int32_t DecodeImageHeader(ByteArray* bytes, int32_t offset, int32_t length, ImageHeader* header);

// Decodes size PNG bytes into dest, the image's pixels (pitch / 2 elements
// per row; the pad pixel of an odd width is left as it was). On any libpng
// error, or when the data's sizes are not the image's, nothing is written.
void DecodePNG(javax_microedition_lcdui_Image* image, const uint8_t* png, size_t size, uint16_t* dest);
