// The byte formats of data packs, typed arrays, LZMA-packed entries and text
// packs: the constants that the engine's readers and the data builder share.
// No dependencies: the builder includes this header without the runtime.
//
// Data pack, little-endian. Part 0 is the resource named by the pack name:
//   u16 entry count E, u16 part count P (at least 1), u16 first entry of each
//   part (ascending, part 0's is 0), then part 0's offset table and entries.
// Part k (1 to P - 1) is the resource "<pack name><part suffix><k>", k in
// decimal: its offset table, then its entries. An offset table holds
// Ek + 1 u32 absolute positions within the part's own file; entry j spans
// offset[j] to offset[j + 1]. A non-empty entry starts with its type byte:
// 0 to 126 stored, 127 to 255 LZMA-packed with type t - 127. An entry whose
// two offsets are equal is empty (no type byte).
//
// Typed array: header byte h (bits 0-2 kind, bit 3 u16 length, bits 4-7
// stored width w), the length (u8 or u16 LE), the elements. Kind 0 bytes;
// 1 shorts (w 0: one sign-extended byte, else 16-bit LE); 2 ints (w 0: one
// sign-extended byte, w 1: 16-bit LE sign-extended, else 32-bit LE); 3 to 7
// a list whose elements are complete typed arrays.
//
// Packed entry payload: the 13-byte LZMA header (properties byte
// lc + 9 (lp + 5 pb), u32 dictionary size, u64 output size), then the stream.
//
// Text pack: u8 table, u32 count, count u32 end offsets (relative to the
// string bytes, ascending), the string bytes (no terminators).
#pragma once

#include <cstdint>

namespace packformat {

// ---- data packs ---------------------------------------------------------------
constexpr int32_t kMaxEntries = 32767;  // counts are read as signed 16-bit
constexpr int32_t kMaxParts = 32767;
constexpr int32_t kPackedTypeBase = 127;  // type bytes from here are packed
constexpr int32_t kMaxStoredType = 126;
constexpr int32_t kMaxPackedType = 255 - kPackedTypeBase;  // 128
// Offsets are u32 but read as signed ints: a part file stays below 2^31.
constexpr int64_t kMaxPartSize = 2147483647;

// ---- typed arrays -------------------------------------------------------------
constexpr int kKindBytes = 0;
constexpr int kKindShorts = 1;
constexpr int kKindInts = 2;
constexpr int kKindList = 3;  // 3 to 7 all read as lists
constexpr int kKindMask = 7;
constexpr int kWideLength = 8;  // header bit: the length is a u16
constexpr int kWidthShift = 4;
constexpr int32_t kMaxShortLength = 255;
constexpr int32_t kMaxLength = 65535;
// Arrays nest at most this many levels (the top array is level 1), so a
// list at this level is refused: a malformed entry cannot exhaust the native
// stack.
constexpr int kMaxDepth = 32;

// ---- LZMA-packed entries ------------------------------------------------------
constexpr int32_t kLzmaHeaderSize = 13;
constexpr int32_t kLzmaMaxProperties = 224;  // lc, lp, pb at most 8, 4, 4
// The output size must stay below 2^31 (a byte array's length).
constexpr int64_t kLzmaMaxOutput = 2147483647;

// ---- text packs and text ids --------------------------------------------------
constexpr int32_t kTextTableCount = 16;
constexpr int32_t kTextTableSize = 2048;  // strings kept per table
constexpr int32_t kTextIdShift = 11;      // text id = table << 11 | index
constexpr int32_t kTextIndexMask = 0x7FF;

// ---- string-pool entries ------------------------------------------------------
constexpr int32_t kPoolEmptyText = 14;
constexpr int32_t kPoolTextEncoding = 18;  // the encoding of the text packs
constexpr int32_t kPoolPartSuffix = 243;   // between a pack name and a part number

}  // namespace packformat
