// Entity records of a location scene (the locations pack, entry 2n for scene
// n): a plain run of records, no count, no padding, little-endian. Each
// record is kind (u8), id, x, y (s16, pixels), then the fields its kind's
// option mask carries, in the order of the Option bits.
//
// Shared by the game's loader (LocationLoad.cpp), the data builder's level
// writer and tarnvale-data; plain C++, no runtime.
#pragma once

#include <cstddef>
#include <cstdint>

namespace entityrecord {

constexpr int kKindCount = 14;  // kinds 0 to 13
constexpr int kNone = 255;      // anim, location and event filter bytes: none

// Option bits, in the order their fields follow x and y.
struct Option {
    static constexpr uint16_t SIZE = 0x1;        // s16 width, s16 height
    static constexpr uint16_t SPRITE = 0x2;      // u8
    static constexpr uint16_t ANIM = 0x4;        // u8, 255 none
    static constexpr uint16_t VARIANTS = 0x8;    // u8
    static constexpr uint16_t TYPE = 0x10;       // u8
    static constexpr uint16_t GAP_MIN = 0x20;    // s16
    static constexpr uint16_t GAP_MAX = 0x40;    // s16
    static constexpr uint16_t SPEED = 0x80;      // s16
    static constexpr uint16_t TRIANGLE = 0x100;  // 6 x s16: x0, y0, x1, y1, x2, y2
    static constexpr uint16_t UNUSED = 0x400;    // u8, s16, s16: skipped
    static constexpr uint16_t FLAG = 0x800;      // u8: 1..32 set only bit v-1, 33..64 clear bit v-33
    static constexpr uint16_t PLACE = 0x1000;    // u8 location filter, 255 none
    static constexpr uint16_t EVENT = 0x2000;    // u8 event filter, 255 none
};

// The option mask of each kind.
constexpr uint16_t kKindOptions[kKindCount] = {0x1,   0x28FE, 0x816, 0x3896, 0x100, 0x2816, 0x816,
                                               0x110, 0x1,    0x816, 0x400,  0x8FE, 0x816,  0};

// One record as stored; fields the kind does not carry keep these values.
struct Record {
    int kind = 0;
    int id = 0;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int sprite = 0;
    int anim = kNone;
    int variants = 0;
    int type = 0;
    int gapMin = 0, gapMax = 0;
    int speed = 0;
    int triangle[6] = {};
    int flagByte = 0;
    int place = kNone;
    int event = kNone;
};

enum class Read {
    OK,
    ENDS_INSIDE,  // the entry ends inside the record
    BAD_KIND,     // a kind above 13
};

inline uint16_t optionsOf(int kind) { return kind >= 0 && kind < kKindCount ? kKindOptions[kind] : 0; }

// Bytes of a record of the kind: 7 + its options' fields.
inline size_t recordLength(int kind) {
    const uint16_t m = optionsOf(kind);
    size_t n = 7;
    if (m & Option::SIZE) n += 4;
    if (m & Option::SPRITE) n += 1;
    if (m & Option::ANIM) n += 1;
    if (m & Option::VARIANTS) n += 1;
    if (m & Option::TYPE) n += 1;
    if (m & Option::GAP_MIN) n += 2;
    if (m & Option::GAP_MAX) n += 2;
    if (m & Option::SPEED) n += 2;
    if (m & Option::TRIANGLE) n += 12;
    if (m & Option::UNUSED) n += 5;
    if (m & Option::FLAG) n += 1;
    if (m & Option::PLACE) n += 1;
    if (m & Option::EVENT) n += 1;
    return n;
}

// Reads the record at pos of an entry of `length` bytes. Only on OK is `out`
// filled and pos moved past the record; nothing is read past the entry.
inline Read readRecord(const uint8_t* bytes, size_t length, size_t& pos, Record& out) {
    if (pos >= length) return Read::ENDS_INSIDE;
    const int kind = bytes[pos];
    if (kind >= kKindCount) return Read::BAD_KIND;
    if (length - pos < recordLength(kind)) return Read::ENDS_INSIDE;
    size_t at = pos;
    auto u8 = [&] { return int(bytes[at++]); };
    auto s16 = [&] {
        const int v = int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8));
        at += 2;
        return v;
    };
    Record r;
    r.kind = u8();
    r.id = s16();
    r.x = s16();
    r.y = s16();
    const uint16_t m = kKindOptions[kind];
    if (m & Option::SIZE) {
        r.width = s16();
        r.height = s16();
    }
    if (m & Option::SPRITE) r.sprite = u8();
    if (m & Option::ANIM) r.anim = u8();
    if (m & Option::VARIANTS) r.variants = u8();
    if (m & Option::TYPE) r.type = u8();
    if (m & Option::GAP_MIN) r.gapMin = s16();
    if (m & Option::GAP_MAX) r.gapMax = s16();
    if (m & Option::SPEED) r.speed = s16();
    if (m & Option::TRIANGLE) {
        for (int& v : r.triangle) v = s16();
    }
    if (m & Option::UNUSED) at += 5;
    if (m & Option::FLAG) r.flagByte = u8();
    if (m & Option::PLACE) r.place = u8();
    if (m & Option::EVENT) r.event = u8();
    out = r;
    pos = at;
    return Read::OK;
}

}  // namespace entityrecord
