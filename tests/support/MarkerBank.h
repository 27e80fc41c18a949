// A sprite bank of markers, for tests that ask where a painter put which
// frame: each named frame draws one pixel of its own colour at an offset
// from the drawing point, and each animation shows a list of frames (one
// 66 ms step each). markerColour (k) is the colour of the k-th marker (k
// from 0) as a 16-bit screen shows it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/ASprite.h"
#include "runtime/Object.h"
#include "tests/engine/FontSupport.h"
#include "tools/databuild/SpriteBankWriter.h"

namespace marker_bank {

struct Marker {
    int32_t colour;  // k: markerColour (k)
    int32_t dx = 0, dy = 0;
};

// Red in steps of 8, blue 0: exact in RGB 5-6-5 and never the key.
inline uint16_t markerColour(int32_t k) { return uint16_t(((k + 1) & 31) << 11); }

inline ASprite* markerBank(const std::map<int32_t, Marker>& frames,
                           const std::map<int32_t, std::vector<int32_t>>& anims = {}) {
    databuild::SpriteBank bank;
    bank.palettes.push_back({0x00FF00FF});
    for (int32_t k = 0; k < 31; ++k) bank.palettes[0].push_back(0xFF000000u | uint32_t(8 * (k + 1)) << 16);
    for (int32_t k = 0; k < 31; ++k) bank.modules.push_back({1, 1, 0, 0, {uint8_t(k + 1)}});
    int32_t frameCount = 1;
    for (const auto& [f, m] : frames) frameCount = std::max(frameCount, f + 1);
    bank.frames.resize(size_t(frameCount));
    for (const auto& [f, m] : frames) bank.frames[size_t(f)].modules.push_back({m.colour, m.dx, m.dy, 0});
    int32_t animCount = 0;
    for (const auto& [a, list] : anims) animCount = std::max(animCount, a + 1);
    bank.animations.resize(size_t(animCount));
    for (const auto& [a, list] : anims)
        for (int32_t f : list) bank.animations[size_t(a)].frames.push_back({f});
    ASprite* s = newObject<ASprite>();
    s->load(font_test::byteArrayOf(databuild::writeSpriteBank(bank, databuild::robustEncoding(bank))), 0, 0xFFFFFF,
            true);
    return s;
}

}  // namespace marker_bank
