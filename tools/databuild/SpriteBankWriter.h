// Sprite banks (format in engine/SpriteFormat.h): a bank held as plain tables
// of image modules, frames, animations and palettes, and its encoding.
#pragma once

#include <cstdint>
#include <vector>

namespace databuild {

struct SpriteModule {
    int width = 0;
    int height = 0;
    int sourceX = 0;  // place in the source picture
    int sourceY = 0;
    std::vector<uint8_t> pixels;  // palette indices, row by row, width x height
};

struct SpriteFrameModule {
    int module = 0;
    int x = 0;
    int y = 0;
    int flags = 0;  // flips and quarter turn
};

struct SpriteFrame {
    std::vector<SpriteFrameModule> modules;
};

struct SpriteAFrame {
    int frame = 0;
    int time = 1;  // 66 ms units
    int x = 0;
    int y = 0;
    int flags = 0;
};

struct SpriteAnimation {
    std::vector<SpriteAFrame> frames;
};

struct SpriteBank {
    std::vector<SpriteModule> modules;
    std::vector<SpriteFrame> frames;
    std::vector<SpriteAnimation> animations;
    // ARGB colours; every palette has the same length, index 0 is the
    // transparent key 0x00FF00FF.
    std::vector<std::vector<uint32_t>> palettes;
};

// The flags word and the pixel format a bank is written with.
struct SpriteEncoding {
    uint32_t flags = 0;
    uint16_t pixelFormat = 0;
};

// The profile the builder writes: 32-bit palette, u16 sizes, u32 data sizes,
// 16-bit offsets and stored frame rectangles, and of one byte a pixel and
// the byte runs the format whose pixel data is smaller.
SpriteEncoding robustEncoding(const SpriteBank& bank);

// The bank's bytes. DataBuildError naming the module, frame or animation
// when the bank breaks a limit of the format or of the chosen encoding (more
// than 256 modules, a module over 40000 pixels, 1024 frames or more, an
// opaque colour that RGB 5-6-5 turns into the transparent key, a value
// that does not fit its field). Encodings: every combination of the size,
// offset, rectangle and source-position flags; pixel formats one byte a
// pixel and the byte runs.
std::vector<uint8_t> writeSpriteBank(const SpriteBank& bank, const SpriteEncoding& encoding);

// The limits alone (as above, without the encoding's field widths).
void checkSpriteBank(const SpriteBank& bank);

// Bits the byte runs of a bank with count colours use for the index.
int runIndexBits(int colorCount);

// The frame's bounding box as the loader measures it: x, y, width, height of
// its modules' boxes drawn at (0, 0) without flags; (-1, -1, 1, 1) for a
// frame without modules.
void frameRect(const SpriteBank& bank, const SpriteFrame& frame, int rect[4]);

// True when RGB 5-6-5 truncation turns an opaque colour into 0xF81F.
bool becomesTransparentKey(uint32_t argb);

}  // namespace databuild
