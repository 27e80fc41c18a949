// The travel view's tables on top of JourneyFixture: sprite banks whose
// frames have chosen widths, the interface sprite (the backdrop frame 9 and
// the ground tile 293) and the common sprite (background elements and actor
// animations), a 640 x 480 canvas, and java.util.Random's generator written
// out for the expected draws.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/shell/UILayout.h"
#include "platform/lcdui/Image.h"
#include "runtime/java/Random.h"
#include "tests/support/JdkRandom.h"
#include "tests/game/journey/JourneyFixture.h"

class TravelViewFixture : public JourneyFixture {
protected:
    static constexpr int32_t kSeed = 20261217;
    static constexpr int32_t kWidth = 640;
    static constexpr int32_t kHeight = 480;

    Image* canvas = nullptr;

    void SetUp() override {
        JourneyFixture::SetUp();
        cGame::s_screenWidth = kWidth;
        UIINGAME::s_screenHeight = kHeight;
        cGame::s_random = newObject<java_util_Random>(int64_t(kSeed));
        canvas = mutableImage(kWidth, kHeight);
        cGame::s_graphics = graphicsOn(canvas);
    }

    // A bank of `frames` frames, each drawing one 2 x 2 module at the
    // drawing point; frame f measures widths[f] (default 2) across. Animation
    // a shows frame a (one 66 ms frame). Palette p colours the module
    // 0xFF000000 | (p + 1) x 0x10 in red.
    static ASprite* framesBank(int32_t frames, const std::map<int32_t, int32_t>& widths, int32_t anims = 0,
                               int32_t palettes = 1) {
        Bytes b;
        b.u16(0).u32(sf::kFlagImageData | sf::kFlagHasImages);
        b.u16(1).u8(sf::kTypeImage).u8(2).u8(2);
        b.u16(frames);
        for (int32_t i = 0; i < frames; ++i) b.u8(0).u8(0).u8(0).u8(0);
        b.u16(frames);
        for (int32_t i = 0; i < frames; ++i) b.u8(1).u16(i);
        for (int32_t i = 0; i < frames; ++i) {
            auto w = widths.find(i);
            b.u8(0).u8(0).u8(w != widths.end() ? w->second : 2).u8(2);
        }
        b.u16(anims);
        for (int32_t a = 0; a < anims; ++a) b.u8(a).u8(1).u8(0).u8(0).u8(0);
        b.u16(anims);
        for (int32_t a = 0; a < anims; ++a) b.u8(1).u16(a);
        b.u16(sf::kPalette8888).u8(palettes).u8(2);
        for (int32_t p = 0; p < palettes; ++p) b.u32(sf::kTransparentARGB).u32(0xFF000000u | uint32_t(p + 1) << 20);
        b.u16(sf::kPixels8Bit).u16(4).raw({1, 1, 1, 1});
        return loadBank(b.b);
    }
    static int32_t word(int32_t i) { return cGame::s_gameState->data()[i]; }
    static void putSprite(int32_t slot, ASprite* s) { cGame::s_sprites->data()[slot] = s; }

    // Slot 19 with the backdrop frame w9 wide (the view scrolls w9 - 16 px
    // per 100 distance units) and the ground tile `ground` wide.
    static void interfaceSprite(int32_t w9, int32_t ground) {
        putSprite(Sky::INTERFACE_SLOT, framesBank(Sky::GROUND_FRAME + 1, {{Sky::BACKDROP_FRAME, w9},
                                                                          {Sky::GROUND_FRAME, ground}}));
    }
    // Slot 53: element frames 122 + k measure elementWidths[k]; animations
    // 0 to 9 for the actor types and the party figure.
    static ASprite* commonSprite(const std::vector<int32_t>& elementWidths = {20, 30, 40, 50, 60, 70, 80, 90, 100}) {
        std::map<int32_t, int32_t> widths;
        for (size_t k = 0; k < elementWidths.size(); ++k)
            widths[Sky::FIRST_ELEMENT_FRAME + int32_t(k)] = elementWidths[k];
        ASprite* s = framesBank(Sky::FIRST_ELEMENT_FRAME + 9, widths, 10);
        putSprite(Sky::COMMON_SLOT, s);
        return s;
    }

    static ShortArray* shorts(const std::vector<int32_t>& values) {
        ShortArray* a = newShortArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = int16_t(values[i]);
        return a;
    }
    static IntArray* ints(const std::vector<int32_t>& values) {
        IntArray* a = newIntArray(int32_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i) a->data()[i] = values[i];
        return a;
    }
    template <class Make>
    static ObjectArray* table(size_t n, Make make) {
        ObjectArray* t = newObjectArray(int32_t(n));
        for (size_t i = 0; i < n; ++i) t->data()[i] = make(i);
        return t;
    }
};
