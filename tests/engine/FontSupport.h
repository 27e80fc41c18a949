// A small font bank for the text tests, written with the data builder's
// sprite-bank writer, and a way to read drawn text back from an image.
//
// Metrics frame 0: top offset 8, line height 10, line spacing 3 (pitch 13).
// Glyphs are solid blocks 6 rows high at the line's top, one column narrower
// than their advance; the underscore is one row at the line box's bottom.
//
//   frame  character        advance  block
//   1      (missing)        7        6 wide
//   2      'a'              3        2
//   3      'b'              4        3
//   4      'c'              5        4
//   5      space            2        -
//   6      '_'              3        3 wide, 1 row (row 7)
//   7      'W'              9        8
//   8      (icon, code 2)   6        5
//
// Palettes: 0 white, 1 red, 2 green. Character map: 4 buckets, 'W' and '_'
// added to bucket 3 by a group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "platform/lcdui/Image.h"
#include "tests/platform/PixelsFixture.h"
#include "tools/databuild/SpriteBankWriter.h"

namespace font_test {

constexpr int32_t kTop = 8, kLineHeight = 10, kLineSpacing = 3, kPitch = 13;
constexpr int32_t kGlyphRows = 6, kUnderlineRow = 7;
constexpr int32_t kFrameCount = 9;

inline std::vector<uint8_t> fontBank() {
    databuild::SpriteBank bank;
    auto block = [&](int w, int h) {
        bank.modules.push_back({w, h, 0, 0, std::vector<uint8_t>(size_t(w * h), 1)});
        return int(bank.modules.size()) - 1;
    };
    bank.modules.push_back({1, 1, 0, 0, {0}});  // 0: draws nothing
    // Frame 0: the metrics.
    bank.frames.push_back({{{0, 0, -kTop, 0}, {0, 0, kLineHeight - kTop, 0}, {0, 0, kLineHeight + kLineSpacing - kTop, 0}}});
    struct Glyph {
        int advance, width, height, y;
    };
    const Glyph glyphs[] = {{7, 6, kGlyphRows, -kTop}, {3, 2, kGlyphRows, -kTop}, {4, 3, kGlyphRows, -kTop},
                            {5, 4, kGlyphRows, -kTop}, {2, 0, 0, 0},           {3, 3, 1, kUnderlineRow - kTop},
                            {9, 8, kGlyphRows, -kTop}, {6, 5, kGlyphRows, -kTop}};
    for (const Glyph& g : glyphs) {
        databuild::SpriteFrame frame{{{0, g.advance, 0, 0}}};
        if (g.width > 0) frame.modules.push_back({block(g.width, g.height), 0, g.y, 0});
        bank.frames.push_back(frame);
    }
    bank.palettes = {{0x00FF00FF, 0xFFFFFFFF}, {0x00FF00FF, 0xFFFF0000}, {0x00FF00FF, 0xFF00FF00}};
    return databuild::writeSpriteBank(bank, databuild::robustEncoding(bank));
}

// [0] B, B first pairs, then groups (bucket, count, pairs).
inline std::vector<int32_t> charMap() { return {4, ' ', 5, 'a', 2, 'b', 3, 'c', 4, 3, 2, '_', 6, 'W', 7}; }

inline ShortArray* shortArray(const std::vector<int32_t>& values) {
    ShortArray* a = newShortArray(int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int16_t(values[i]);
    return a;
}

inline ByteArray* byteArrayOf(const std::vector<uint8_t>& bytes) {
    ByteArray* a = newByteArray(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) a->data()[i] = int8_t(bytes[i]);
    return a;
}

inline ASprite* loadFont() {
    ASprite* font = newObject<ASprite>();
    font->load(byteArrayOf(fontBank()), 0, 0xFFFFFF, true);
    font->setCharMap(shortArray(charMap()));
    return font;
}

// One image row as text: '.' background, 'w' white, 'r' red, 'g' green,
// '?' anything else.
inline std::string rowText(javax_microedition_lcdui_Image* image, int32_t y, int32_t from = 0, int32_t to = -1) {
    if (to < 0) to = image->m_width;
    std::string out;
    for (int32_t x = from; x < to; ++x) {
        const uint16_t p = PixelsFixture::pixel(image, x, y);
        out += p == 0 ? '.' : p == 0xFFFF ? 'w' : p == 0xF800 ? 'r' : p == 0x07E0 ? 'g' : '?';
    }
    return out;
}

// The row without its trailing background.
inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of('.') + 1);
    return s;
}

}  // namespace font_test
