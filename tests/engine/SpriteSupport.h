// Sprite banks written byte by byte for the tests, and a runtime with room
// for their images.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "tests/platform/PixelsFixture.h"

namespace sf = spriteformat;

// Little-endian bytes.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(int32_t v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(int32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(int32_t(v & 0xFFFF)).u16(int32_t(v >> 16)); }
    // s8, or s16 when wide.
    Bytes& val(int32_t v, bool wide) { return wide ? u16(v) : u8(v); }
    Bytes& raw(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

class SpriteFixture : public PixelsFixture {
protected:
    void SetUp() override {
        startRuntime(8 << 20, 32 << 20);
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
    }

    static ByteArray* byteArray(const std::vector<uint8_t>& bytes) {
        ByteArray* a = newByteArray(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i) a->data()[i] = int8_t(bytes[i]);
        return a;
    }
    static ASprite* loadBank(const std::vector<uint8_t>& bytes) {
        ASprite* s = newObject<ASprite>();
        s->load(byteArray(bytes), 0, 0xFFFFFF, true);
        return s;
    }
    // A bank of image modules (w, h each), no frames, and its image block:
    // palette tag, colours (already encoded), pixel format, per-module data.
    static std::vector<uint8_t> imageBank(const std::vector<std::pair<int32_t, int32_t>>& sizes, int32_t tag,
                                          int32_t colorCount, const std::vector<uint8_t>& palette, int32_t format,
                                          const std::vector<std::vector<uint8_t>>& data) {
        Bytes b;
        b.u16(0).u32(sf::kFlagImageData | sf::kFlagHasImages | sf::kFlagModuleSize16);
        b.u16(int32_t(sizes.size()));
        for (auto [w, h] : sizes) b.u8(sf::kTypeImage).u16(w).u16(h);
        b.u16(0).u16(0).u16(0).u16(0);  // frame-modules, frames, animation frames, animations
        b.u16(tag).u8(1).u8(colorCount & 0xFF).raw(palette).u16(format);
        for (const auto& d : data) b.u16(int32_t(d.size())).raw(d);
        return b.b;
    }
    static uint32_t argbAt(IntArray* a, int32_t i) { return uint32_t(a->data()[i]); }
};
