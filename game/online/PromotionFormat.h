// The promotion data resource: the byte format that the promotion module
// reads, the data builder writes and tarnvale-data prints. Plain C++, no
// runtime; every read is bounds-checked, so any bytes are safe to hand it.
//
// All integers are little-endian and unsigned:
//   u16 count, count x u32 offsets, then the chunk data. Chunk k (0 to
//   count - 2) runs from dataStart + offset[k] up to dataStart + offset[k+1],
//   dataStart = 2 + 4 x count; equal offsets make an empty (absent) chunk.
// Elements inside a chunk: u16; byte block (u16 length L, L bytes); image (a
// byte block holding a PNG); short text (a byte block, one character per
// byte); text list (u16 N, N short texts).
//
// Chunks: 0 header; 1 the text tables (one block per language); 2 the font
// (its image, then the glyph records); 3 the 14 shared images; 4 one image
// per promoted entry; 5 the keyed item's image, then one per language; 6 and
// 7 the row icons of name lists 0 and 1 (one fewer than names); 8 the
// base-link image, then optionally a second one; 9 the alternate item's
// image (alternate style only).
//
// Header: u16 (not read), short text label, text lists: languages, entry
// keys, names 0, names 1, names 2; u16 style (1 alternate); short text data
// kind (string-pool entry 73's text selects six-byte glyph records).
//
// Text block: u16 S (bytes that follow), u16 n (text bytes), n bytes, u16
// (not read), u16 m (texts), (m - 1) x u16 end offsets; text m - 1 ends at n.
//
// Font: image, u16 B (record bytes), u16 M (highest character), B / (R + 2)
// records of u16 character then R bytes: four-byte records x, y, width,
// height (bytes); six-byte records x, y (u16), width, height (bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace promoformat {

// String-pool entries the format depends on.
constexpr int32_t kPoolResourceName = 48;  // the resource's name
constexpr int32_t kPoolTextEncoding = 18;  // the texts' character encoding
constexpr int32_t kPoolSixByteKind = 73;   // data kind of six-byte glyph records

// Chunks.
constexpr int kChunkHeader = 0;
constexpr int kChunkTexts = 1;
constexpr int kChunkFont = 2;
constexpr int kChunkShared = 3;
constexpr int kChunkEntries = 4;
constexpr int kChunkKeyed = 5;
constexpr int kChunkList0Icons = 6;
constexpr int kChunkList1Icons = 7;
constexpr int kChunkBaseLink = 8;
constexpr int kChunkAlternate = 9;
constexpr int kChunkCount = 10;

constexpr int kSharedImages = 14;
constexpr int kNameLists = 3;
constexpr uint32_t kAlternateStyle = 1;  // only this value sets the style
constexpr int kFourByteRecord = 4;
constexpr int kSixByteRecord = 6;
constexpr uint32_t kMaxU16 = 65535;
constexpr uint32_t kBlank = 32;
constexpr uint32_t kSpacingFreeLineHeight = 13;  // no character spacing at this height

inline uint32_t u16At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t u32At(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads elements from a run of bytes; a read that would pass its end fails
// and leaves the position where it was.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, size_t pos = 0) : m_data(data), m_size(size), m_pos(pos) {}

    size_t pos() const { return m_pos; }
    size_t size() const { return m_size; }
    bool u16(uint32_t& value) {
        if (m_size - std::min(m_pos, m_size) < 2) return false;
        value = u16At(m_data + m_pos);
        m_pos += 2;
        return true;
    }
    // A byte block: where its bytes start and how many there are.
    bool block(size_t& offset, size_t& length) {
        const size_t at = m_pos;
        uint32_t n = 0;
        if (!u16(n) || m_size - m_pos < n) {
            m_pos = at;
            return false;
        }
        offset = m_pos;
        length = n;
        m_pos += n;
        return true;
    }
    bool skip(size_t n) {
        if (m_size - std::min(m_pos, m_size) < n) return false;
        m_pos += n;
        return true;
    }
    bool text(std::string& out) {
        size_t offset = 0, length = 0;
        if (!block(offset, length)) return false;
        out.assign(reinterpret_cast<const char*>(m_data) + offset, length);
        return true;
    }
    bool textList(std::vector<std::string>& out) {
        const size_t at = m_pos;
        uint32_t n = 0;
        out.clear();
        bool ok = u16(n);
        for (uint32_t i = 0; ok && i < n; ++i) {
            out.emplace_back();
            ok = text(out.back());
        }
        if (!ok) m_pos = at;
        return ok;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

// ---- the chunk table ----------------------------------------------------------

enum class TableFault { NONE, SHORT, DESCENDING, OUTSIDE };

inline const char* faultText(TableFault f) {
    switch (f) {
        case TableFault::NONE: return "none";
        case TableFault::SHORT: return "the resource ends inside its offset table";
        case TableFault::DESCENDING: return "the chunk offsets are not ascending";
        case TableFault::OUTSIDE: return "a chunk ends beyond the resource";
    }
    return "?";
}

inline size_t dataStart(size_t count) { return 2 + 4 * count; }

// Offsets ascending (equal ones allowed) and every chunk inside a resource
// of fileSize bytes.
inline TableFault checkOffsets(const uint32_t* offsets, size_t count, uint64_t fileSize) {
    if (fileSize < dataStart(count)) return TableFault::SHORT;
    for (size_t k = 1; k < count; ++k) {
        if (offsets[k] < offsets[k - 1]) return TableFault::DESCENDING;
    }
    if (count > 0 && dataStart(count) + uint64_t(offsets[count - 1]) > fileSize) return TableFault::OUTSIDE;
    return TableFault::NONE;
}

struct ChunkTable {
    std::vector<uint32_t> offsets;
    size_t chunkCount() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    // Chunk k's place in the resource; false when it is absent (out of range
    // or empty).
    bool range(int k, size_t& begin, size_t& length) const {
        if (k < 0 || size_t(k) >= chunkCount() || offsets[size_t(k)] == offsets[size_t(k) + 1]) return false;
        begin = dataStart(offsets.size()) + offsets[size_t(k)];
        length = offsets[size_t(k) + 1] - offsets[size_t(k)];
        return true;
    }
};

inline TableFault readTable(const uint8_t* data, size_t size, ChunkTable& table) {
    table.offsets.clear();
    if (size < 2) return TableFault::SHORT;
    const size_t count = u16At(data);
    if (size < dataStart(count)) return TableFault::SHORT;
    for (size_t k = 0; k < count; ++k) table.offsets.push_back(u32At(data + 2 + 4 * k));
    const TableFault f = checkOffsets(table.offsets.data(), count, size);
    if (f != TableFault::NONE) table.offsets.clear();
    return f;
}

// ---- header ---------------------------------------------------------------------

struct Header {
    uint32_t first = 0;
    std::string label;
    std::vector<std::string> languages;
    std::vector<std::string> keys;
    std::vector<std::string> names[kNameLists];
    uint32_t style = 0;
    std::string dataKind;
};

inline bool readHeader(const uint8_t* chunk, size_t size, Header& h) {
    Reader r(chunk, size);
    return r.u16(h.first) && r.text(h.label) && r.textList(h.languages) && r.textList(h.keys) &&
           r.textList(h.names[0]) && r.textList(h.names[1]) && r.textList(h.names[2]) && r.u16(h.style) &&
           r.text(h.dataKind);
}

// ---- text tables ------------------------------------------------------------------

// The selected language's texts: the bytes of text k are
// [bytesAt + begin(k), bytesAt + end(k)).
struct TextBlock {
    size_t bytesAt = 0;
    uint32_t byteCount = 0;  // n: also the number of text slots
    std::vector<uint32_t> ends;  // one per text, the last being n
    uint32_t begin(size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
};

enum class TextFault { NONE, MISSING_BLOCK, BLOCK_OUTSIDE, BYTES_OUTSIDE, TOO_MANY_TEXTS, ENDS_OUT_OF_ORDER };

inline const char* faultText(TextFault f) {
    switch (f) {
        case TextFault::NONE: return "none";
        case TextFault::MISSING_BLOCK: return "the text table has no block for the language";
        case TextFault::BLOCK_OUTSIDE: return "a text block ends beyond its chunk";
        case TextFault::BYTES_OUTSIDE: return "a text block's fields end beyond the block";
        case TextFault::TOO_MANY_TEXTS: return "a text block has more texts than slots";
        case TextFault::ENDS_OUT_OF_ORDER: return "a text ends before the one ahead of it or past the text bytes";
    }
    return "?";
}

// Skips the blocks of the languages before `language` by their sizes and
// reads the selected one; every count and end offset is checked.
inline TextFault readTextBlock(const uint8_t* chunk, size_t size, size_t language, TextBlock& out) {
    Reader r(chunk, size);
    for (size_t l = 0; l < language; ++l) {
        uint32_t s = 0;
        if (!r.u16(s)) return TextFault::MISSING_BLOCK;
        if (!r.skip(s)) return TextFault::BLOCK_OUTSIDE;
    }
    uint32_t s = 0;
    if (!r.u16(s)) return TextFault::MISSING_BLOCK;
    if (r.size() - r.pos() < s) return TextFault::BLOCK_OUTSIDE;
    Reader b(chunk, r.pos() + s, r.pos());
    uint32_t n = 0, ignored = 0, m = 0;
    if (!b.u16(n)) return TextFault::BYTES_OUTSIDE;
    out.bytesAt = b.pos();
    out.byteCount = n;
    if (!b.skip(n) || !b.u16(ignored) || !b.u16(m)) return TextFault::BYTES_OUTSIDE;
    if (m > n) return TextFault::TOO_MANY_TEXTS;
    out.ends.clear();
    uint32_t previous = 0;
    for (uint32_t k = 0; k + 1 < m; ++k) {
        uint32_t end = 0;
        if (!b.u16(end)) return TextFault::BYTES_OUTSIDE;
        if (end < previous || end > n) return TextFault::ENDS_OUT_OF_ORDER;
        out.ends.push_back(end);
        previous = end;
    }
    if (m > 0) out.ends.push_back(n);
    return TextFault::NONE;
}

// ---- font -------------------------------------------------------------------------

struct Glyph {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The glyph table: recordSize bytes per character 0 to highest, zero where
// the data has no record.
struct GlyphTable {
    int recordSize = kFourByteRecord;
    uint32_t highest = 0;
    std::vector<uint8_t> bytes;
};

inline Glyph glyphOf(const uint8_t* table, size_t tableSize, int recordSize, uint32_t c) {
    Glyph g;
    const size_t at = size_t(recordSize) * c;
    if (recordSize <= 0 || at + size_t(recordSize) > tableSize) return g;  // beyond the font: no width
    const uint8_t* p = table + at;
    if (recordSize == kSixByteRecord) {
        g = {u16At(p), u16At(p + 2), p[4], p[5]};
    } else {
        g = {p[0], p[1], p[2], p[3]};
    }
    return g;
}

// The font chunk's image block and glyph table. Records past the highest
// character are skipped; records past the stated byte count are not read.
inline bool readFont(const uint8_t* chunk, size_t size, int recordSize, size_t& imageAt, size_t& imageLength,
                     GlyphTable& table) {
    Reader r(chunk, size);
    uint32_t b = 0, m = 0;
    if (!r.block(imageAt, imageLength) || !r.u16(b) || !r.u16(m)) return false;
    if (r.size() - r.pos() < b) return false;
    table.recordSize = recordSize;
    table.highest = m;
    table.bytes.assign(size_t(recordSize) * (size_t(m) + 1), 0);
    const size_t step = size_t(recordSize) + 2;
    const size_t records = b / step;
    for (size_t i = 0; i < records; ++i) {
        const uint8_t* p = chunk + r.pos() + i * step;
        const uint32_t c = u16At(p);
        if (c > m) continue;
        for (int k = 0; k < recordSize; ++k) table.bytes[size_t(recordSize) * c + size_t(k)] = p[2 + k];
    }
    return true;
}

// ---- PNG palettes -----------------------------------------------------------------

inline uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes rgb into palette entry `index` of the PNG in png[0, length) and
// mends the palette chunk's CRC. False, with nothing written, when there is
// no "PLTE" chunk whose length field, data and CRC all lie inside, or the
// entry lies beyond its palette.
inline bool recolourPalette(uint8_t* png, size_t length, uint32_t index, uint32_t rgb) {
    size_t p = 0;
    bool found = false;
    for (; p + 4 <= length; ++p) {
        if (png[p] == 'P' && png[p + 1] == 'L' && png[p + 2] == 'T' && png[p + 3] == 'E') {
            found = true;
            break;
        }
    }
    if (!found || p < 4) return false;
    const uint64_t d = uint64_t(png[p - 4]) << 24 | uint64_t(png[p - 3]) << 16 | uint64_t(png[p - 2]) << 8 | png[p - 1];
    if (uint64_t(p) + 4 + d + 4 > length) return false;
    if (3 * uint64_t(index) + 3 > d) return false;
    uint8_t* entry = png + p + 4 + 3 * size_t(index);
    entry[0] = uint8_t(rgb >> 16);
    entry[1] = uint8_t(rgb >> 8);
    entry[2] = uint8_t(rgb);
    const uint32_t crc = crc32(png + p, size_t(d) + 4);
    uint8_t* out = png + p + 4 + size_t(d);
    out[0] = uint8_t(crc >> 24);
    out[1] = uint8_t(crc >> 16);
    out[2] = uint8_t(crc >> 8);
    out[3] = uint8_t(crc);
    return true;
}

}  // namespace promoformat
