/*
 * Turns a sprite bank held as plain tables into the bytes of the sprite format, and refuses banks
 * the format cannot hold. Writing begins with a check of the whole bank; the sections then follow
 * in a fixed order, from modules through frames and animations to the image data. The flags word
 * decides which optional fields appear and how wide sizes, offsets and data lengths are. Frames
 * and animations hold only a count and a first index into a flat table, so the loops that write a
 * table and its records must walk the bank in the same order.
 */
#include "tools/databuild/SpriteBankWriter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "engine/SpriteFormat.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LittleEndianWriter.h"

namespace databuild {

namespace sf = spriteformat;

namespace {

constexpr int kMaxModules = 256;     // the frame-module's module index is a byte
// An exclusive bound, unlike the other limits here: 1023 frames pass and 1024 are refused.
constexpr int kMaxFrames = 1024;     // animation frames name 10-bit frames
constexpr int kMaxCount = 32767;     // s16 counts and first indices
constexpr int kMaxPerRecord = 255;   // u8 frame-module and animation-frame counts

std::string hex32(uint32_t v) {
    // Two characters of prefix, eight digits and the terminating zero.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Both bounds are inclusive. The 64-bit parameters take ints and data sizes alike, so a value is
// tested before it is narrowed.
void checkRange(int64_t value, int64_t low, int64_t high, const std::string& what) {
    if (value < low || value > high) {
        throw DataBuildError(what + " " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
                             std::to_string(high));
    }
}

// Splits the pixels into runs of one index, each a byte with the run length less one above the
// index. With 5 colours bits is 3, so a run covers at most 32 pixels, and four pixels of index 2
// become (3 << 3) | 2 = 26. Runs may continue over the end of a row. An index must fit in bits,
// which the palette check in checkSpriteBank ensures; a larger one would spill into the length.
std::vector<uint8_t> encodePixels(const SpriteModule& m, uint16_t format, int bits) {
    if (format == sf::kPixels8Bit) return m.pixels;
    std::vector<uint8_t> out;
    // With 256 colours bits is 8 and the longest run is 1, so the output is as long as the input.
    const int maxRun = 1 << (8 - bits);
    const size_t n = m.pixels.size();
    for (size_t i = 0; i < n;) {
        const uint8_t index = m.pixels[i];
        size_t run = 1;
        while (i + run < n && run < size_t(maxRun) && m.pixels[i + run] == index) ++run;
        out.push_back(uint8_t(((run - 1) << bits) | index));
        i += run;
    }
    return out;
}

// Rectangle values: s8 / u8 fields, or 16-bit ones.
void putRectValue(LittleEndianWriter& out, int value, bool wide, bool isSize, const std::string& what) {
    // Offsets are signed and sizes unsigned: 200 fits an 8-bit width but not an 8-bit x. The range
    // is tested before the cast, which would otherwise drop the high bits silently.
    if (wide) {
        checkRange(value, isSize ? 0 : -32768, isSize ? 65535 : 32767, what);
        out.u16(uint16_t(value));
    } else {
        checkRange(value, isSize ? 0 : -128, isSize ? 255 : 127, what);
        out.u8(uint8_t(value));
    }
}

void putOffset(LittleEndianWriter& out, int value, bool wide, const std::string& what) {
    putRectValue(out, value, wide, false, what);
}

}  // namespace

// The smallest width that holds the indices 0 to colorCount - 1: 5 colours need 3 bits and 256
// need 8. A single colour needs 0, which leaves the whole byte to the run length.
int runIndexBits(int colorCount) {
    int bits = 0;
    while ((1 << bits) < colorCount) ++bits;
    return bits;
}

// Alpha 0 passes whatever the RGB, so the key entry 0x00FF00FF may stand in a palette. 0xFFF803F8
// shifts down to 31, 0, 31 and matches; 0xFFF804F8 keeps a green of 1 and does not.
bool becomesTransparentKey(uint32_t argb) {
    if ((argb >> 24) == 0) return false;
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)) == sf::kTransparent565;
}

// The union of the modules' boxes. A module index outside the bank makes at() throw
// std::out_of_range rather than a DataBuildError, so the bank should have passed checkSpriteBank
// first.
void frameRect(const SpriteBank& bank, const SpriteFrame& frame, int rect[4]) {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const SpriteFrameModule& fm : frame.modules) {
        const SpriteModule& m = bank.modules.at(size_t(fm.module));
        // A quarter turn swaps the sides: a 30 x 10 module covers 10 x 30. Flips leave the box
        // unchanged, so they are not looked at.
        const bool turned = (fm.flags & sf::kRotate90) != 0;
        const int w = turned ? m.height : m.width;
        const int h = turned ? m.width : m.height;
        minX = std::min(minX, fm.x);
        minY = std::min(minY, fm.y);
        maxX = std::max(maxX, fm.x + w);
        maxY = std::max(maxY, fm.y + h);
    }
    if (frame.modules.empty()) {
        // What the loader computes from the untouched bounds.
        rect[0] = rect[1] = -1;
        // In 32-bit wraparound INT_MIN less INT_MAX is 1, and the low 16 bits of INT_MAX read as
        // -1. The values are constants because the subtraction would overflow a signed int here.
        rect[2] = rect[3] = 1;
        return;
    }
    rect[0] = minX;
    rect[1] = minY;
    rect[2] = maxX - minX;
    rect[3] = maxY - minY;
}

// Throws at the first broken limit. The order matters: palettes are checked before the pixels that
// index them, and modules before the frames that name them. Offsets are left to the writer, as
// their range depends on the encoding.
void checkSpriteBank(const SpriteBank& bank) {
    if (bank.modules.size() > size_t(kMaxModules)) {
        throw DataBuildError(std::to_string(bank.modules.size()) + " modules, more than " + std::to_string(kMaxModules));
    }
    if (bank.frames.size() >= size_t(kMaxFrames)) {
        throw DataBuildError(std::to_string(bank.frames.size()) + " frames, the limit is " + std::to_string(kMaxFrames - 1));
    }
    if (bank.animations.size() > size_t(kMaxCount)) throw DataBuildError("more than 32767 animations");
    // The pixel check below reads palette 0, which this line guarantees for a bank that has
    // modules.
    if (bank.palettes.empty() && !bank.modules.empty()) throw DataBuildError("a bank with modules needs a palette");
    if (bank.palettes.size() > size_t(sf::kMaxPalettes)) {
        throw DataBuildError(std::to_string(bank.palettes.size()) + " palettes, more than " + std::to_string(sf::kMaxPalettes));
    }
    for (size_t p = 0; p < bank.palettes.size(); ++p) {
        const auto& palette = bank.palettes[p];
        const std::string where = "palette " + std::to_string(p) + ": ";
        if (palette.empty() || palette.size() > size_t(sf::kMaxColors)) {
            throw DataBuildError(where + std::to_string(palette.size()) + " colours (1 to 256)");
        }
        // Equal lengths let one pixel index be valid in every palette, so the pixels are compared
        // with palette 0 alone.
        if (palette.size() != bank.palettes[0].size()) throw DataBuildError(where + "not as long as palette 0");
        for (size_t i = 0; i < palette.size(); ++i) {
            if (becomesTransparentKey(palette[i])) {
                throw DataBuildError(where + "opaque colour " + hex32(palette[i]) + " (index " + std::to_string(i) +
                                     ") is the transparent key 0xF81F on a 16-bit screen");
            }
        }
    }
    for (size_t i = 0; i < bank.modules.size(); ++i) {
        const SpriteModule& m = bank.modules[i];
        const std::string where = "module " + std::to_string(i) + ": ";
        if (m.width < 0 || m.height < 0) throw DataBuildError(where + "negative size");
        // The product is taken in 64 bits because two large int sides could overflow an int.
        if (int64_t(m.width) * m.height > sf::kMaxModulePixels) {
            throw DataBuildError(where + std::to_string(m.width) + " x " + std::to_string(m.height) + " = " +
                                 std::to_string(int64_t(m.width) * m.height) + " pixels, more than " +
                                 std::to_string(sf::kMaxModulePixels));
        }
        if (m.pixels.size() != size_t(m.width) * size_t(m.height)) throw DataBuildError(where + "pixel count differs from its size");
        for (uint8_t index : m.pixels) {
            if (index >= bank.palettes[0].size()) {
                throw DataBuildError(where + "index " + std::to_string(index) + " beyond the palette's " +
                                     std::to_string(bank.palettes[0].size()) + " colours");
            }
        }
    }
    size_t frameModules = 0;
    for (size_t f = 0; f < bank.frames.size(); ++f) {
        const SpriteFrame& frame = bank.frames[f];
        const std::string where = "frame " + std::to_string(f) + ": ";
        if (frame.modules.size() > size_t(kMaxPerRecord)) {
            throw DataBuildError(where + std::to_string(frame.modules.size()) + " modules, more than 255");
        }
        for (const SpriteFrameModule& fm : frame.modules) {
            if (fm.module < 0 || size_t(fm.module) >= bank.modules.size()) {
                throw DataBuildError(where + "module " + std::to_string(fm.module) + " does not exist");
            }
            checkRange(fm.flags, 0, sf::kTransformMask, where + "flags");
        }
        frameModules += frame.modules.size();
    }
    // The sum is limited as well as each frame's count, since the frames' first indices run
    // through one table and are stored in 16 bits.
    if (frameModules > size_t(kMaxCount)) throw DataBuildError(std::to_string(frameModules) + " frame-modules, more than 32767");
    size_t aframes = 0;
    for (size_t a = 0; a < bank.animations.size(); ++a) {
        const SpriteAnimation& anim = bank.animations[a];
        const std::string where = "animation " + std::to_string(a) + ": ";
        if (anim.frames.size() > size_t(kMaxPerRecord)) {
            throw DataBuildError(where + std::to_string(anim.frames.size()) + " frames, more than 255");
        }
        for (const SpriteAFrame& af : anim.frames) {
            if (af.frame < 0 || size_t(af.frame) >= bank.frames.size()) {
                throw DataBuildError(where + "frame " + std::to_string(af.frame) + " does not exist");
            }
            checkRange(af.time, 0, 255, where + "time");
            checkRange(af.flags, 0, sf::kTransformMask, where + "flags");
        }
        aframes += anim.frames.size();
    }
    if (aframes > size_t(kMaxCount)) throw DataBuildError(std::to_string(aframes) + " animation frames, more than 32767");
}

SpriteEncoding robustEncoding(const SpriteBank& bank) {
    SpriteEncoding e;
    // Neither the source position flag nor the one that drops frame rectangles is set, so the
    // rectangles are stored and sourceX and sourceY are not.
    e.flags = sf::kFlagHasImages | sf::kFlagModuleSize16 | sf::kFlagDataSize32 | sf::kFlagOffsets16 |
              sf::kFlagAFrameOffsets16 | sf::kFlagImageData;
    // A bank without palettes has no modules to measure; 8 merely keeps the calculation defined.
    const int bits = bank.palettes.empty() ? 8 : runIndexBits(int(bank.palettes[0].size()));
    size_t raw = 0, runs = 0;
    for (const SpriteModule& m : bank.modules) {
        raw += m.pixels.size();
        runs += encodePixels(m, sf::kPixelsPackedRuns, bits).size();
    }
    // A tie goes to one byte a pixel, which is also the result for a bank without pixels.
    e.pixelFormat = runs < raw ? sf::kPixelsPackedRuns : sf::kPixels8Bit;
    return e;
}

std::vector<uint8_t> writeSpriteBank(const SpriteBank& bank, const SpriteEncoding& encoding) {
    // The casts of counts, module indices, flags and times below rely on this check; only values
    // whose width depends on the encoding are tested again while writing.
    checkSpriteBank(bank);
    const uint32_t flags = encoding.flags;
    if (encoding.pixelFormat != sf::kPixels8Bit && encoding.pixelFormat != sf::kPixelsPackedRuns) {
        throw DataBuildError("pixel format " + hex32(encoding.pixelFormat) + " is not written (0x5602 or 0x64F0)");
    }
    if (!bank.modules.empty() && !(flags & sf::kFlagImageData)) throw DataBuildError("image modules need the image data flag");
    const bool size16 = flags & sf::kFlagModuleSize16;
    const bool offsets16 = flags & sf::kFlagOffsets16;
    const bool aframeOffsets16 = flags & sf::kFlagAFrameOffsets16;

    LittleEndianWriter out;
    out.u16(0);
    out.u32(flags);

    // Modules.
    out.u16(uint16_t(bank.modules.size()));
    for (size_t i = 0; i < bank.modules.size(); ++i) {
        const SpriteModule& m = bank.modules[i];
        const std::string where = "module " + std::to_string(i) + ": ";
        out.u8(sf::kTypeImage);
        if (flags & sf::kFlagModuleSourceXY) {
            checkRange(m.sourceX, 0, 65535, where + "source x");
            checkRange(m.sourceY, 0, 65535, where + "source y");
            out.u16(uint16_t(m.sourceX));
            out.u16(uint16_t(m.sourceY));
        }
        putRectValue(out, m.width, size16, true, where + "width");
        putRectValue(out, m.height, size16, true, where + "height");
    }

    // Frame-modules.
    size_t frameModules = 0;
    for (const SpriteFrame& f : bank.frames) frameModules += f.modules.size();
    out.u16(uint16_t(frameModules));
    for (size_t f = 0; f < bank.frames.size(); ++f) {
        for (const SpriteFrameModule& fm : bank.frames[f].modules) {
            const std::string where = "frame " + std::to_string(f) + ": offset";
            out.u8(uint8_t(fm.module));
            putOffset(out, fm.x, offsets16, where);
            putOffset(out, fm.y, offsets16, where);
            out.u8(uint8_t(fm.flags));
        }
    }

    // Frames: no extra rectangles, but their fields when the flag asks.
    if (flags & sf::kFlagExtraRects) out.u16(0);
    out.u16(uint16_t(bank.frames.size()));
    // The first index is a running sum: frames of 3, 0 and 2 modules get 0, 3 and 3. An empty
    // frame thus shares its first index with the next one.
    size_t first = 0;
    for (const SpriteFrame& f : bank.frames) {
        out.u8(uint8_t(f.modules.size()));
        out.u16(uint16_t(first));
        if (flags & sf::kFlagExtraRects) out.u8(0);
        first += f.modules.size();
    }
    // Rectangles follow all the frame records as a block of their own and use the width chosen for
    // frame-module offsets. The third and fourth values are sizes, hence k >= 2.
    if (!(flags & sf::kFlagNoFrameRects)) {
        for (size_t f = 0; f < bank.frames.size(); ++f) {
            int rect[4];
            frameRect(bank, bank.frames[f], rect);
            const std::string where = "frame " + std::to_string(f) + ": rectangle";
            for (int k = 0; k < 4; ++k) putRectValue(out, rect[k], offsets16, k >= 2, where);
        }
    }

    // Animation frames and animations.
    size_t aframes = 0;
    for (const SpriteAnimation& a : bank.animations) aframes += a.frames.size();
    out.u16(uint16_t(aframes));
    for (size_t a = 0; a < bank.animations.size(); ++a) {
        for (const SpriteAFrame& af : bank.animations[a].frames) {
            const std::string where = "animation " + std::to_string(a) + ": offset";
            // Only the low byte of the frame number goes here; its upper two bits join the flags
            // byte below. Frame 600 is 0x258, so 0x58 is written here and 2 there.
            out.u8(uint8_t(af.frame));
            out.u8(uint8_t(af.time));
            putOffset(out, af.x, aframeOffsets16, where);
            putOffset(out, af.y, aframeOffsets16, where);
            out.u8(uint8_t(af.flags | (af.frame >> 8) << sf::kAFrameIndexHighShift));
        }
    }
    out.u16(uint16_t(bank.animations.size()));
    first = 0;
    for (const SpriteAnimation& a : bank.animations) {
        out.u8(uint8_t(a.frames.size()));
        out.u16(uint16_t(first));
        first += a.frames.size();
    }

    // Image data.
    if ((flags & sf::kFlagImageData) && !bank.modules.empty()) {
        const size_t colors = bank.palettes[0].size();
        out.u16(sf::kPalette8888);
        out.u8(uint8_t(bank.palettes.size()));
        // 256 does not fit in a byte and is written as 0, which no real palette can mean because
        // empty ones are refused.
        out.u8(uint8_t(colors == 256 ? 0 : colors));
        for (const auto& palette : bank.palettes) {
            for (uint32_t c : palette) out.u32(c);
        }
        out.u16(encoding.pixelFormat);
        // The index width is not stored; it follows from the colour count written above, so both
        // must come from the same palette length.
        const int bits = runIndexBits(int(colors));
        for (size_t i = 0; i < bank.modules.size(); ++i) {
            const std::vector<uint8_t> data = encodePixels(bank.modules[i], encoding.pixelFormat, bits);
            if (flags & sf::kFlagDataSize32) {
                out.u32(uint32_t(data.size()));
            } else {
                // Tested on the encoded size, so a module too large as plain bytes may still fit
                // as runs.
                checkRange(int64_t(data.size()), 0, sf::kMaxDataSize16, "module " + std::to_string(i) + ": data size");
                out.u16(uint16_t(data.size()));
            }
            out.bytes(data);
        }
    }
    return out.take();
}

}  // namespace databuild
