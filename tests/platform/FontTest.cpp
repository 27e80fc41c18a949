// Fonts and text: the anchor rule, the font cache, metrics and widths, and
// text drawn into images through the system font.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "platform/lcdui/Font.h"
#include "runtime/Exceptions.h"
#include "runtime/ObjectManager.h"
#include "tests/platform/PixelsFixture.h"
#include "wince/wince_gdi.h"

namespace {

using Font = javax_microedition_lcdui_Font;

class FontTest : public PixelsFixture {
protected:
    String* str(const char* text) { return newStringFromCString(text); }

    // The extents start inverted, so the first changed pixel sets all four. With no changed pixel
    // they stay meaningless, so check count before using them.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
        int count = 0;
    };
    static Box changed(Image* image, uint16_t background) {
        Box b;
        for (int y = 0; y < image->m_height; ++y)
            for (int x = 0; x < image->m_width; ++x)
                if (pixel(image, x, y) != background) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                    ++b.count;
                }
        return b;
    }
};

// The bits are weighed in a fixed order on each axis and the last one set wins: LEFT, RIGHT,
// HCENTER across, and TOP, BOTTOM, BASELINE down. VCENTER moves nothing, and 0 means top left.
TEST(TextAnchor, EachBitOverridesTheEarlierOnItsAxis) {
    struct Case {
        int anchor, left, top;
    };
    const int H = Graphics::HCENTER, V = Graphics::VCENTER, L = Graphics::LEFT, R = Graphics::RIGHT,
              T = Graphics::TOP, B = Graphics::BOTTOM, BL = Graphics::BASELINE;
    // Text 41 x 19 with ascent 15, anchored at (100, 50).
    const Case cases[] = {
        {0, 100, 50},      {T | L, 100, 50},  {B | H, 80, 31},  {R | BL, 59, 35},
        {V | L, 100, 50},  {R | H, 80, 50},   {B | BL, 100, 35}, {T | B, 100, 31},
        {L | R, 59, 50},   {V, 100, 50},      {H | V | BL, 80, 35},
    };
    // RIGHT gives 100 - 41 = 59 and HCENTER 100 - 41 / 2 = 80 with integer division; BOTTOM gives
    // 50 - 19 = 31 and BASELINE 50 - 15 = 35. R | H therefore lands on 80, and B | BL on 35.
    for (const Case& c : cases) {
        int left = 0, top = 0;
        TextAnchorOffset(41, 19, 15, c.anchor, 100, 50, &left, &top);
        EXPECT_EQ(left, c.left) << "anchor " << c.anchor;
        EXPECT_EQ(top, c.top) << "anchor " << c.anchor;
    }
}

TEST_F(FontTest, GetFontCachesByKeyAndRejectsBadSpecifiers) {
    Font* a = Font::getFont(Font::FACE_SYSTEM, Font::STYLE_PLAIN, Font::SIZE_MEDIUM);
    ASSERT_NE(a, nullptr);
    // The named constants and these plain numbers form the same key of face, style and size, so
    // the same object must come back.
    EXPECT_EQ(Font::getFont(0, 0, 0), a);
    Font* bold = Font::getFont(Font::FACE_PROPORTIONAL, Font::STYLE_BOLD, Font::SIZE_LARGE);
    EXPECT_NE(bold, a);
    EXPECT_EQ(Font::getFont(64, 1, 16), bold);
    EXPECT_NE(Font::getDefaultFont(), a) << "the default font is kept apart from the cache";
    EXPECT_EQ(Font::getDefaultFont(), Font::getDefaultFont());

    // More keys than the first table holds, and a collection in between.
    std::vector<Font*> fonts;
    // Three faces with eight styles make 24 keys at one size.
    for (int face : {0, 32, 64})
        for (int style = 0; style < 8; ++style) fonts.push_back(Font::getFont(face, style, 8));
    // The cache has to answer with the same live objects after a forced collection. The address
    // check and isLive together catch an entry that was lost, made anew or left pointing at a
    // freed font.
    om()->gc(GcFlags::kForced);
    size_t i = 0;
    for (int face : {0, 32, 64})
        for (int style = 0; style < 8; ++style, ++i) {
            Font* f = Font::getFont(face, style, 8);
            EXPECT_EQ(f, fonts[i]) << face << " " << style;
            EXPECT_TRUE(isLive(f));
            EXPECT_EQ(f->getFace(), face);
            EXPECT_EQ(f->getStyle(), style);
            EXPECT_EQ(f->getSize(), 8);
        }
    EXPECT_EQ(Font::getFont(0, 0, 0), a);

    EXPECT_EQ(Font::getFont(Font::FONT_STATIC_TEXT), Font::getDefaultFont());
    EXPECT_EQ(Font::getFont(Font::FONT_INPUT_TEXT), Font::getDefaultFont());
    // This check must come before the bad specifier, to show that the two valid ones raise
    // nothing.
    EXPECT_EQ(getPendingException(), nullptr);
    // A bad specifier is reported in two ways at once: the answer is null and an exception is left
    // pending. The test clears it afterwards so that it does not outlive the check.
    EXPECT_EQ(Font::getFont(2), nullptr);
    java_lang_Throwable* pending = getPendingException();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->m_classId, ClassId::java_lang_IllegalArgumentException);
    clearPendingException();
}

TEST_F(FontTest, EveryFontHasTheSystemFontsMetrics) {
    // The expected numbers are read from GDI at run time, so the test holds for whatever system
    // font is present. The metrics belong to the font selected in the context, so they are read
    // before DeleteDC.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    DeleteDC(dc);
    ASSERT_GT(tm.tmHeight, 0);
    // Face, style and size differ here, yet the height and the ascent must not.
    for (Font* f : {Font::getDefaultFont(), Font::getFont(32, 2, 8), Font::getFont(64, 5, 16)}) {
        EXPECT_EQ(f->getHeight(), tm.tmHeight);
        EXPECT_EQ(f->getBaselinePosition(), tm.tmAscent);
    }
    Font* f = Font::getFont(0, Font::STYLE_BOLD | Font::STYLE_UNDERLINED, 0);
    EXPECT_FALSE(f->isPlain());
    EXPECT_TRUE(f->isBold());
    EXPECT_FALSE(f->isItalic());
    EXPECT_TRUE(f->isUnderlined());
    EXPECT_TRUE(Font::getDefaultFont()->isPlain());
}

TEST_F(FontTest, WidthsCoverTheirRangeCutToTheText) {
    Font* f = Font::getDefaultFont();
    String* hello = str("Hello");
    const int32_t whole = f->stringWidth(hello);
    EXPECT_GT(whole, 0);
    EXPECT_EQ(f->substringWidth(hello, 1, 3), f->stringWidth(str("ell")));
    // A count past the end is cut to what is left, here lo. A start at the length or beyond it, 5
    // or 9 for five letters, measures 0 instead of failing.
    EXPECT_EQ(f->substringWidth(hello, 3, 100), f->stringWidth(str("lo")));
    EXPECT_EQ(f->substringWidth(hello, 5, 1), 0);
    EXPECT_EQ(f->substringWidth(hello, 9, 1), 0);
    EXPECT_EQ(f->stringWidth(str("")), 0);
    EXPECT_EQ(f->charWidth(u'W'), f->stringWidth(str("W")));
    EXPECT_GT(f->charWidth(u'W'), f->charWidth(u'i'));
    CharArray* chars = newCharArray(5);
    const std::u16string_view letters = u"Hello";
    std::copy(letters.begin(), letters.end(), chars->data());
    EXPECT_EQ(f->charsWidth(chars, 0, 5), whole);
    EXPECT_EQ(f->charsWidth(chars, 1, 3), f->stringWidth(str("ell")));
    EXPECT_EQ(f->charsWidth(chars, 7, 3), 0);
}

TEST_F(FontTest, RenderingGivesOnlyTheTextColourAndTheKey) {
    Font* f = Font::getDefaultFont();
    const std::u16string text = u"Wg@";
    const int32_t w = f->stringWidth(str("Wg@")), h = f->getHeight();
    // The filler is neither the text colour nor the key, so a pixel the renderer leaves untouched
    // would show up as a third value in the set.
    std::vector<uint32_t> buffer(size_t(w * h), 0x12345678);
    int32_t rowSize = 0;
    ASSERT_TRUE(RenderTextToDIB(text.data(), 3, buffer.data(), w, h, &rowSize, 0xFFFFFFFF));
    EXPECT_EQ(rowSize, w * 4);
    std::set<uint32_t> values(buffer.begin(), buffer.end());
    // The renderer writes the whole buffer: the background becomes the key 0x0000F81F and the
    // glyphs the text colour with its top byte cleared. A smoothed edge would add further values.
    EXPECT_EQ(values, (std::set<uint32_t>{0x00FFFFFF, 0x0000F81F})) << "white text is drawn, without smoothing";

    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_TRUE(RenderTextToDIB(text.data(), 3, buffer.data(), w, h, &rowSize, 0xFF204080));
    values = std::set<uint32_t>(buffer.begin(), buffer.end());
    EXPECT_EQ(values, (std::set<uint32_t>{0x00204080, 0x0000F81F}));
}

TEST_F(FontTest, BottomCentreAnchorPutsTheTextAboveAndAroundThePoint) {
    Image* image = mutableImage(120, 50);
    Graphics* g = graphicsOn(image);
    g->setColor(0xFFFFFF);
    g->drawString(str("Hello"), 60, 40, Graphics::BOTTOM | Graphics::HCENTER);
    Font* f = Font::getDefaultFont();
    const int w = f->stringWidth(str("Hello")), h = f->getHeight();
    Box b = changed(image, 0);
    ASSERT_GT(b.count, 10);
    // The text box runs from 60 - w / 2 for w columns and from 40 - h for h rows. Row 40 itself
    // stays free, because the bottom anchor is an exclusive edge.
    EXPECT_GE(b.left, 60 - w / 2);
    EXPECT_LT(b.right, 60 - w / 2 + w);
    EXPECT_GE(b.top, 40 - h);
    EXPECT_LT(b.bottom, 40);
    // The sum of both extents is twice the centre, so 120 stands for x = 60 and a difference of 4
    // allows the ink to be 2 pixels off. Glyphs need not fill their advance width evenly.
    EXPECT_LE(std::abs((b.left + b.right) - 120), 4) << "centred on x";
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x) {
            uint16_t p = pixel(image, x, y);
            ASSERT_TRUE(p == 0 || p == 0xFFFF) << "only the text colour is written";
        }

    // The same text translated lands shifted by the origin.
    Image* moved = mutableImage(120, 50);
    Graphics* m = graphicsOn(moved);
    m->setColor(0xFFFFFF);
    m->translate(3, -4);
    m->drawString(str("Hello"), 60, 40, Graphics::BOTTOM | Graphics::HCENTER);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x) {
            // A translation by (3, -4) means that the pixel at (x, y) comes from (x - 3, y + 4).
            // Where that source would lie outside the first image, the background is expected.
            uint16_t want = (x >= 3 && y + 4 < 50) ? pixel(image, x - 3, y + 4) : 0;
            ASSERT_EQ(pixel(moved, x, y), want) << x << "," << y;
        }
}

TEST_F(FontTest, TextIsCutAtTheClipAndTheImageEdge) {
    Image* image = mutableImage(60, 30);
    Graphics* g = graphicsOn(image);
    g->setColor(0x00FF00);
    // The clip covers columns 10 to 29 and rows 5 to 14. The text starts left of it and above it,
    // so it has to be cut on those sides as well.
    g->setClip(10, 5, 20, 10);
    g->drawString(str("WWWWWWWWWW"), 0, 0, 0);
    Box b = changed(image, 0);
    ASSERT_GT(b.count, 0);
    EXPECT_GE(b.left, 10);
    EXPECT_LE(b.right, 29);
    EXPECT_GE(b.top, 5);
    EXPECT_LE(b.bottom, 14);

    fill(image, 0);
    g->setClip(0, 0, 60, 30);
    // These calls start beyond the left and top edges and run over the right and bottom ones. The
    // check after them only asks that something was drawn.
    g->drawString(str("WWWWWWWWWWWWWWWW"), -7, -9, 0);
    g->drawString(str("WWWWWWWWWWWWWWWW"), 50, 25, 0);
    g->drawString(str("MMM"), 30, 15, Graphics::BOTTOM | Graphics::RIGHT);
    EXPECT_GT(countNot(image, 0), 0);
}

TEST_F(FontTest, SubstringsCharsAndInvisibleText) {
    Image* whole = mutableImage(100, 30);
    Graphics* g = graphicsOn(whole);
    g->setColor(0xFFFFFF);
    g->drawString(str("Hello"), 5, 5, 0);
    ASSERT_GT(countNot(whole, 0), 0);

    Image* part = mutableImage(100, 30);
    Graphics* p = graphicsOn(part);
    p->setColor(0xFFFFFF);
    // Offset 1 and length 5 pick Hello out of its frame. Comparing pixel by pixel with the whole
    // string shows that neither x nor y leaks in and that the position is that of the first letter
    // picked.
    p->drawSubstring(str("xHelloy"), 1, 5, 5, 5, 0);
    Image* chars = mutableImage(100, 30);
    Graphics* c = graphicsOn(chars);
    c->setColor(0xFFFFFF);
    CharArray* array = newCharArray(7);
    const std::u16string_view framed = u"xHelloy";
    std::copy(framed.begin(), framed.end(), array->data());
    c->drawChars(array, 1, 5, 5, 5, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(pixel(part, x, y), pixel(whole, x, y)) << x << "," << y;
            ASSERT_EQ(pixel(chars, x, y), pixel(whole, x, y)) << x << "," << y;
        }

    Image* single = mutableImage(30, 30);
    Graphics* s = graphicsOn(single);
    s->setColor(0xFFFFFF);
    s->drawChar(u'H', 5, 5, 0);
    EXPECT_GT(countNot(single, 0), 0);

    Image* none = mutableImage(60, 30);
    Graphics* n = graphicsOn(none);
    n->setColor(0xFFFFFF);
    std::string log = logOf([&] {
        n->drawString(nullptr, 0, 0, 0);
        n->drawString(str(""), 0, 0, 0);
        // Offset 3 with length 3 overruns five letters, and 5 + 3 overruns the seven chars further
        // down. Drawing skips such a range altogether, whereas substringWidth cuts it to the text.
        n->drawSubstring(str("Hello"), 3, 3, 0, 0, 0);
        n->drawSubstring(str("Hello"), -1, 2, 0, 0, 0);
        n->drawChars(array, 5, 3, 0, 0, 0);
        // Rendered text in this colour has the same value as the background key, so no glyph pixel
        // can be told from the background and nothing reaches the image.
        n->setColor(0x00F81F);  // the key colour itself
        n->drawString(str("Hello"), 5, 5, 0);
    });
    EXPECT_EQ(countNot(none, 0), 0);
    EXPECT_EQ(log, "") << "nothing to draw is not an error";
}

}  // namespace
