// The builder's font banks in the engine: the advance marks (frame-module 0,
// a module of 0 x 0 pixels) build no image and draw nothing; a glyph draws
// only inside its picture.
#include <algorithm>
#include <filesystem>

#include "tests/engine/SpriteSupport.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/FontSource.h"

using namespace data_files;

namespace {

// The bank built from the project's own font source is tested here, so a change to fonts.txt can
// change what these checks see.
class FontBankTest : public SpriteFixture {};

TEST_F(FontBankTest, AdvanceMarksDrawNothingAndGlyphsStayInTheirPictures) {
    const databuild::FontSet fonts = databuild::readFontSource("fonts/fonts.txt", kProjectData);
    const auto entries = databuild::fontPackEntries(fonts);
    const int32_t font = 1;
    const databuild::SpriteBank& bank = fonts.banks[font];
    ASprite::initModuleCache(1, 100);
    // Pack entries run one ahead of the bank index: the bank of font 1 is entry 2.
    ASprite* s = loadBank(entries[1 + font]);
    s->allocImageCache(1);
    // Module 0 is built once for each palette while the log is captured. An attempt to create an
    // image from its 0 x 0 pixels would leave createRGBImage in that log.
    const std::string log = logOf([&] {
        for (int32_t p = 0; p < s->paletteCount; ++p) s->buildModuleImage(p, 0, -1, -1);
    });
    EXPECT_EQ(log.find("createRGBImage"), std::string::npos) << log;

    constexpr int32_t kSize = 64, kX = 20, kY = 40;
    constexpr uint16_t kBackground = 0x0841;
    auto frameOf = [&](int c) {
        // The frame number comes from the character's place in the list, so a character tested
        // below has to be listed in fonts.characters.
        const auto at = std::find(fonts.characters.begin(), fonts.characters.end(), c);
        return databuild::kFontFirstCharFrame + int32_t(at - fonts.characters.begin());
    };
    for (int c : {int(' '), 0xA0, int('l'), int('W'), int('j'), 0xC5}) {
        SCOPED_TRACE(c);
        const int32_t frame = frameOf(c);
        for (int32_t p = 0; p < s->paletteCount; ++p) {
            s->setCurrentPalette(p);
            Image* image = mutableImage(kSize, kSize);
            fill(image, kBackground);
            s->paintFrame(graphicsOn(image), frame, kX, kY, 0, 0, 0);
            // A single module is the advance mark alone, as a space has, so the image must keep
            // its background everywhere.
            const auto& fms = bank.frames[size_t(frame)].modules;
            if (fms.size() == 1) {
                EXPECT_EQ(countNot(image, kBackground), 0) << "palette " << p;
                continue;
            }
            const databuild::SpriteModule& m = bank.modules[size_t(fms[1].module)];
            // Module 1 is the glyph's picture, placed relative to the paint point: an x of 2 puts
            // its left edge at 20 + 2 = 22, and a width of 5 then makes columns 22 to 26 count as
            // inside.
            const int32_t left = kX + fms[1].x, top = kY + fms[1].y;
            int32_t inside = 0, outside = 0;
            for (int32_t y = 0; y < kSize; ++y) {
                for (int32_t x = 0; x < kSize; ++x) {
                    if (pixel(image, x, y) == kBackground) continue;
                    (x >= left && x < left + m.width && y >= top && y < top + m.height ? inside : outside)++;
                }
            }
            EXPECT_GT(inside, 0) << "palette " << p;
            EXPECT_EQ(outside, 0) << "palette " << p;
        }
    }
}

}  // namespace
