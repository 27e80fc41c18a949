// The GDI layer: DIB sections and their layouts, stock objects and
// selection, fills, and system-font text without smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "wince/wince_gdi.h"

namespace {

// A BITMAPINFO with room for the three bit-field masks.
struct DibInfo {
    // The masks must follow the header directly, because a BITMAPINFO has its colour table there
    // and makeDib passes this struct as one.
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

// A positive height asks for a bottom-up section and a negative one for top-down. The default
// masks are 5-6-5; they are filled in for BI_RGB too. The caller owns the returned bitmap and must
// select it out of its DC before deleting it.
HBITMAP makeDib(int width, int height, int bits, DWORD compression, void** pixels,
                DWORD r = 0xF800, DWORD g = 0x07E0, DWORD b = 0x001F) {
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bits);
    info.header.biCompression = compression;
    info.masks[0] = r;
    info.masks[1] = g;
    info.masks[2] = b;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels, nullptr, 0);
}

// A memory DC with a top-down 32-bit section selected.
struct Canvas {
    // The handles are released by the destructor, and pixels points into the section's own memory,
    // so it is valid as long as the bitmap is.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* pixels = nullptr;
    int width, height;

    Canvas(int w, int h) : width(w), height(h) {
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        // The height is negated so that row 0 comes first in memory, which at() depends on.
        bitmap = makeDib(w, -h, 32, BI_RGB, &bits);
        pixels = static_cast<uint32_t*>(bits);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        // The section has to leave the DC first, since DeleteObject refuses a bitmap that is still
        // selected.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Rows of 32-bit pixels need no padding, so the width is also the row stride. Coordinates are
    // not checked.
    uint32_t at(int x, int y) const { return pixels[y * width + x]; }
    void clear(uint32_t v) { std::fill(pixels, pixels + width * height, v); }
    // The distinct pixel values on the whole canvas, which lets a test state exactly which colours
    // may appear.
    std::set<uint32_t> values() const { return std::set<uint32_t>(pixels, pixels + width * height); }
};

// Passes no fit counter, so the limit of 0 does not shorten the measured size. A failed call is
// reported and yields a zero size.
SIZE extentOf(HDC dc, const std::u16string& text) {
    SIZE s{0, 0};
    EXPECT_TRUE(GetTextExtentExPointW(dc, text.data(), int(text.size()), 0, nullptr, nullptr, &s));
    return s;
}

TEST(GdiDib, LayoutsByFormatAndDirection) {
    void* bits = nullptr;
    // 16-bit 5-6-5, bottom-up, width 3: rows padded to 8 bytes, row 0 last.
    HBITMAP b16 = makeDib(3, 2, 16, BI_BITFIELDS, &bits);
    ASSERT_NE(b16, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* p16 = static_cast<uint16_t*>(bits);
    // Three 2-byte pixels take 6 bytes, padded to 8, so a row is four elements and two rows are
    // eight.
    EXPECT_EQ(std::vector<uint16_t>(p16, p16 + 8), std::vector<uint16_t>(8, 0)) << "zeroed";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b16);
    ASSERT_NE(old, nullptr);
    // Right and bottom are exclusive, so this is row 0, which a bottom-up section stores last, in
    // elements 4 to 6.
    RECT top{0, 0, 3, 1};
    EXPECT_TRUE(FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    // One pixel at x 1, y 1. Row 1 is stored first, so it lands in element 1. Grey 128 packs to
    // 16, 32 and 16 in 5-6-5, which is 0x8410.
    RECT grey{1, 1, 2, 2};
    EXPECT_TRUE(FillRect(dc, &grey, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))));
    EXPECT_EQ(std::vector<uint16_t>(p16, p16 + 8),
              (std::vector<uint16_t>{0, 0x8410, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0}));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(b16));

    // 32-bit top-down: 0x00RRGGBB, row 0 first.
    HBITMAP b32 = makeDib(2, -2, 32, BI_RGB, &bits);
    ASSERT_NE(b32, nullptr);
    old = SelectObject(dc, b32);
    RECT second{0, 1, 2, 2};
    FillRect(dc, &second, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    // The null brush paints nothing, so the light grey from the line before must survive.
    FillRect(dc, &second, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    auto* p32 = static_cast<uint32_t*>(bits);
    EXPECT_EQ(std::vector<uint32_t>(p32, p32 + 4), (std::vector<uint32_t>{0, 0, 0x00C0C0C0, 0x00C0C0C0}));
    SelectObject(dc, old);
    DeleteObject(b32);
    DeleteDC(dc);

    // Formats this layer does not make.
    EXPECT_EQ(makeDib(2, 2, 24, BI_RGB, &bits), nullptr);
    // The pointer still held the previous section's address, so null shows that a failed call
    // clears it.
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(makeDib(2, 2, 8, BI_RGB, &bits), nullptr);
    // The green mask 0x0F0F has its bits in two separate runs.
    EXPECT_EQ(makeDib(2, 2, 16, BI_BITFIELDS, &bits, 0xF000, 0x0F0F, 0x000F), nullptr) << "split mask";
    EXPECT_EQ(makeDib(0, 2, 32, BI_RGB, &bits), nullptr);
}

TEST(GdiObjects, SelectionAndDeletionRules) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(a);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = makeDib(4, 4, 32, BI_RGB, &bits);
    HGDIOBJ original = SelectObject(a, bitmap);
    ASSERT_NE(original, nullptr) << "the DC's own default bitmap";
    EXPECT_EQ(SelectObject(b, bitmap), nullptr) << "a section is in one DC at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // Selecting the default bitmap back returns the section and frees it for deletion.
    EXPECT_EQ(SelectObject(a, original), static_cast<HGDIOBJ>(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "already gone";
    // The stale handle must be recognised and refused, not followed.
    EXPECT_EQ(SelectObject(a, bitmap), nullptr);

    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), font);
    EXPECT_EQ(SelectObject(a, font), font) << "the system font is every DC's font";
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetStockObject(99), nullptr);

    // Each setter returns the value it replaces, so the first call shows the default and the
    // second shows what the first one stored.
    EXPECT_EQ(SetTextColor(a, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(a, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(a, RGB(7, 8, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(a, TRANSPARENT), OPAQUE);
    // An unknown mode is answered with 0.
    EXPECT_EQ(SetBkMode(a, 7), 0);
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_EQ(SetTextColor(a, 0), CLR_INVALID) << "a deleted DC is refused";
    EXPECT_FALSE(DeleteDC(a));
    EXPECT_EQ(CreateCompatibleDC(a), nullptr);

    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(screen, &tm));
    EXPECT_FALSE(DeleteDC(screen)) << "released, not deleted";
    // The first release succeeds and the second finds nothing left to release.
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
}

TEST(GdiText, MetricsAndExtentsAgree) {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_GT(tm.tmHeight, 8);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

    const std::u16string text = u"Tarnvale";
    SIZE size{};
    int fit = -1;
    std::vector<int> extents(text.size());
    // The limit is far wider than the text, so all eight characters fit. Each extent is the
    // running width up to and including that character.
    ASSERT_TRUE(GetTextExtentExPointW(dc, text.data(), int(text.size()), 1 << 20, &fit, extents.data(), &size));
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_EQ(extents.back(), size.cx);
    EXPECT_EQ(fit, int(text.size()));
    for (size_t i = 1; i < extents.size(); ++i) EXPECT_GT(extents[i], extents[i - 1]);
    EXPECT_EQ(extents[2], extentOf(dc, u"Tar").cx);
    // The limit equals the width of "Tar" exactly, and three characters fit, so the limit is
    // inclusive.
    ASSERT_TRUE(GetTextExtentExPointW(dc, text.data(), int(text.size()), extents[2], &fit, nullptr, &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(extentOf(dc, u"").cx, 0);
    // Empty text has no width but still the height of a line.
    EXPECT_EQ(extentOf(dc, u"").cy, tm.tmHeight);
    EXPECT_FALSE(GetTextExtentExPointW(dc, text.data(), -1, 0, nullptr, nullptr, &size));
    DeleteDC(dc);
}

TEST(GdiText, OpaqueTextIsExactlyTextAndBackgroundColours) {
    HDC probe = CreateCompatibleDC(nullptr);
    // Measured on a separate DC first, because the canvas is made exactly as large as the text.
    SIZE size = extentOf(probe, u"Quillmoor 42");
    DeleteDC(probe);
    Canvas c(size.cx, size.cy);
    // A value that is neither of the two colours, so a pixel left unpainted would show up as a
    // third one.
    c.clear(0x01010101);
    SetTextColor(c.dc, RGB(10, 200, 30));
    SetBkColor(c.dc, RGB(0, 0xF8, 0x1F));
    RECT rect{0, 0, size.cx, size.cy};
    EXPECT_EQ(DrawTextW(c.dc, u"Quillmoor 42", -1, &rect, DT_LEFT | DT_TOP), size.cy);
    // RGB keeps red in the low byte while the pixel has it high, so (10, 200, 30) is stored as
    // 0x000AC81E. A smoothed edge would add blended values to the set.
    EXPECT_EQ(c.values(), (std::set<uint32_t>{0x000AC81E, 0x0000F81F}));
}

TEST(GdiText, TransparentTextLeavesTheBackgroundAnd16BitPacks) {
    Canvas c(80, 30);
    c.clear(0x00123456);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 0));
    RECT rect{2, 2, 80, 30};
    DrawTextW(c.dc, u"Hello", 5, &rect, 0);
    // The default white background must not appear, as it would if the transparent mode were
    // ignored.
    EXPECT_EQ(c.values(), (std::set<uint32_t>{0x00123456, 0x00FFFF00}));

    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP b16 = makeDib(40, -30, 16, BI_BITFIELDS, &bits);
    HGDIOBJ old = SelectObject(dc, b16);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    RECT all{0, 0, 40, 30};
    DrawTextW(dc, u"Ab", -1, &all, 0);
    auto* p = static_cast<uint16_t*>(bits);
    // A row is 40 times 2 bytes, already a multiple of 4, so the pixels can be read as one run
    // without padding.
    std::set<uint16_t> values(p, p + 40 * 30);
    EXPECT_TRUE(values.count(0xF800) && values.count(0x001F));
    SelectObject(dc, old);
    DeleteObject(b16);
    DeleteDC(dc);
}

TEST(GdiText, DrawTextAlignsLinesAndClipsToItsRectangle) {
    Canvas c(200, 100);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    const int lineWidth = extentOf(c.dc, u"wide line").cx;

    // Starts as one pixel at (10, 20). Measuring must move the right edge to the widest line and
    // the bottom edge down by two line heights.
    RECT calc{10, 20, 11, 21};
    EXPECT_EQ(DrawTextW(c.dc, u"ab\nwide line", -1, &calc, DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(calc.right, 10 + lineWidth);
    EXPECT_EQ(calc.bottom, 20 + 2 * tm.tmHeight);
    EXPECT_EQ(c.values(), (std::set<uint32_t>{0})) << "measuring draws nothing";

    // Centred both ways on one line: the text cell sits in the middle.
    SetBkColor(c.dc, RGB(0, 0, 255));
    SetTextColor(c.dc, RGB(255, 255, 255));
    RECT box{0, 0, 200, 100};
    DrawTextW(c.dc, u"wide line", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const int left = (200 - lineWidth) / 2, top = (100 - tm.tmHeight) / 2;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            bool inCell = x >= left && x < left + lineWidth && y >= top && y < top + tm.tmHeight;
            // Both the text and its background are non-zero, so the whole cell differs from the
            // empty canvas and not just the glyphs.
            ASSERT_EQ(c.at(x, y) != 0, inCell) << x << "," << y;
        }

    // A rectangle smaller than the text cuts it.
    c.clear(0);
    // Twenty pixels wide and seven high, too small for the text in both directions.
    RECT small{5, 5, 25, 12};
    DrawTextW(c.dc, u"WWWWWWWW", -1, &small, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (c.at(x, y) != 0) {
                ASSERT_TRUE(x >= 5 && x < 25 && y >= 5 && y < 12) << x << "," << y;
            }
    // Makes sure that something was drawn, since an empty canvas would pass the loop above.
    EXPECT_NE(c.at(5, 5), 0u);
}

TEST(GdiText, ExtTextOutFillsAndClipsByItsOptions) {
    Canvas c(100, 40);
    SetBkColor(c.dc, RGB(0, 255, 0));
    // With a transparent mode the green can come from ETO_OPAQUE alone.
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 255));
    RECT rect{10, 10, 30, 20};
    // The text starts at (0, 0), outside the rectangle, so clipping has to cut it on the left and
    // top as well.
    EXPECT_TRUE(ExtTextOutW(c.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rect, u"WWWWWW", 6, nullptr));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            bool inRect = x >= 10 && x < 30 && y >= 10 && y < 20;
            uint32_t v = c.at(x, y);
            if (!inRect) {
                ASSERT_EQ(v, 0u) << x << "," << y;
            } else {
                ASSERT_TRUE(v == 0x0000FF00 || v == 0x00FFFFFF) << x << "," << y;
            }
        }
    EXPECT_TRUE(c.values().count(0x00FFFFFF));

    const int advances[2] = {5, 5};
    // Caller-supplied advances are refused, and so is ETO_OPAQUE without a rectangle to fill.
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, 0, nullptr, u"ab", 2, advances));
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, ETO_OPAQUE, nullptr, u"ab", 2, nullptr));
}

}  // namespace
