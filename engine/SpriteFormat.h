// The byte format of sprite banks: the constants that the engine's loader
// and the data builder share. No dependencies: the builder includes this
// header without the runtime. Every multi-byte value is little-endian.
//
// Header: 2 bytes not read, u32 format flags, then five sections in order
// (modules, frame-modules, frames, animation frames, animations), then the
// optional image data block. Each section starts with an s16 count (the
// frames section: after its optional extra rectangles); a count below 1 ends
// the section after those two bytes.
//
// Module record: type byte, then by type:
//   colour u32 (ARGB)                       types 255 254 252 251 250 249
//   x, y in the source picture u16 each     type 0 with kFlagModuleSourceXY
//   width, height u8 each (u16 with kFlagModuleSize16)
//                                           types 0 255 254 253 252 251
//   start angle, arc angle s16 each         types 252 251
//   x1, y1, x2, y2 s16 each (corners 2 and 3 relative to corner 1)
//                                           types 250 249
// Frame-module record: u8 module, x and y s8 each (s16 with kFlagOffsets16),
//   u8 flags.
// Frames section: with kFlagExtraRects an s16 count R and 4R values (s8, or
//   s16 with kFlagOffsets16); s16 frame count F; per frame u8 frame-module
//   count, s16 first frame-module, with kFlagExtraRects an s8 count; then,
//   unless kFlagNoFrameRects, 4F values x, y, width, height (s8 / s16 as the
//   extra rectangles).
// Animation-frame record: u8 frame low byte, u8 time (66 ms units), x and y
//   s8 each (s16 with kFlagAFrameOffsets16), u8 flags (bits 0-3 transform,
//   bits 6-7 frame index bits 8-9).
// Animation record: u8 animation-frame count, s16 first animation frame.
// Image data block (kFlagImageData, at least one module): u16 palette tag,
//   u8 palette count (at most 16), u8 colours per palette (0 = 256), the
//   palettes (4 bytes a colour for kPalette8888, 2 bytes for the other three
//   tags, none for an unknown tag), u16 pixel format, then per module a data
//   size (u32 with kFlagDataSize32, else s16) and that many bytes.
#pragma once

#include <cstdint>

namespace spriteformat {

// ---- header -------------------------------------------------------------------
constexpr int32_t kFlagsOffset = 2;    // u32 format flags
constexpr int32_t kSectionsOffset = 6;  // the modules section starts here

// ---- format flags ---------------------------------------------------------------
constexpr uint32_t kFlagHasImages = 0x08;         // with kFlagImageData: images drawable
constexpr uint32_t kFlagModuleSize16 = 0x10;      // module width, height u16
constexpr uint32_t kFlagModuleSourceXY = 0x20;    // image modules carry source x, y
constexpr uint32_t kFlagDataSize32 = 0x80;        // module data sizes u32
constexpr uint32_t kFlagOffsets16 = 0x400;        // frame-module offsets, frame rects s16
constexpr uint32_t kFlagNoFrameRects = 0x1000;    // frame rects computed by the loader
constexpr uint32_t kFlagExtraRects = 0x8000;      // frames section carries extra rects
constexpr uint32_t kFlagAFrameOffsets16 = 0x40000;  // animation-frame offsets s16
constexpr uint32_t kFlagImageData = 0x01000000;   // an image data block follows

// ---- module type bytes as stored ---------------------------------------------------
constexpr uint8_t kTypeImage = 0;
constexpr uint8_t kTypeRect = 255;
constexpr uint8_t kTypeFillRect = 254;
constexpr uint8_t kTypeEmptyBox = 253;
constexpr uint8_t kTypeArc = 252;
constexpr uint8_t kTypeFillArc = 251;
constexpr uint8_t kTypeTriangle = 250;
constexpr uint8_t kTypeFillTriangle = 249;

// ---- module types after loading ---------------------------------------------------
constexpr int kModuleImage = 0;
constexpr int kModuleRect = 1;
constexpr int kModuleFillRect = 2;
constexpr int kModuleArc = 3;
constexpr int kModuleFillArc = 4;
constexpr int kModuleEmptyBox = 5;
constexpr int kModuleTriangle = 6;
constexpr int kModuleFillTriangle = 7;

// ---- transform flags (frame-modules, animation frames, transformRGB) -----------
constexpr int kFlipX = 1;
constexpr int kFlipY = 2;
constexpr int kRotate90 = 4;          // clockwise, applied after the flips
constexpr int kTransformMask = 7;
constexpr int kFrameModuleNested = 0x10;  // the entry names a nested frame
constexpr int kAFrameIndexHighShift = 6;  // flags bits 6-7 -> frame bits 8-9
constexpr int kAFrameIndexHighMask = 0xC0;

// ---- image data block -------------------------------------------------------------
constexpr uint16_t kPalette8888 = 0x8888;  // u32 ARGB
constexpr uint16_t kPalette4444 = 0x4444;  // u16 ARGB 4-4-4-4
constexpr uint16_t kPalette5515 = 0x5515;  // u16 alpha bit 15, RGB 5-5-5
constexpr uint16_t kPalette6505 = 0x6505;  // u16 RGB 5-6-5, 0xF81F transparent
constexpr uint16_t kTransparent565 = 0xF81F;
constexpr uint32_t kTransparentARGB = 0x00FF00FF;

constexpr uint16_t kPixels1Bit = 0x0200;    // 8 pixels a byte, bit 7 first
constexpr uint16_t kPixels2Bit = 0x0400;    // 4 pixels a byte, bits 7-6 first
constexpr uint16_t kPixels4Bit = 0x1600;    // 2 pixels a byte, high nibble first
constexpr uint16_t kPixels8Bit = 0x5602;    // one index byte a pixel
constexpr uint16_t kPixelsPackedRuns = 0x64F0;  // index & mask, run (byte >> bits) + 1
constexpr uint16_t kPixelsRle127 = 0x27F1;  // b < 128 a pixel; else b - 128 of the next
constexpr uint16_t kPixelsRleSigned = 0x56F2;  // c >= 0 run of next; c < 0 c + 128 literals
constexpr uint16_t kPixelsAlphaRle = 0xA256;   // colour pass then alpha pass
constexpr uint16_t kPixelsA640 = 0xA640;       // bits and mask set, no coding
constexpr uint8_t kAlphaRunMarker = 254;       // alpha pass: count, alpha follow

// ---- limits ---------------------------------------------------------------------
constexpr int32_t kMaxPalettes = 16;
constexpr int32_t kMaxColors = 256;
constexpr int32_t kMaxModuleMappings = 16;
constexpr int32_t kMaxModulePixels = 40000;   // the decode and transform buffers
constexpr int32_t kMaxDataSize16 = 32767;     // s16 module data size
constexpr int32_t kCacheKeyModuleMask = 0x3FF;  // ring key: module | palette << 10
constexpr int32_t kCacheKeyPaletteShift = 10;
constexpr int32_t kFrameTimeMs = 66;          // animation-frame time unit

}  // namespace spriteformat
