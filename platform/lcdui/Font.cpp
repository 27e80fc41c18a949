// Fonts, text metrics and text drawing through the GDI system font.
#include "platform/lcdui/Font.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/lcdui/Blit.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/java/Hashtable.h"
#include "runtime/java/Integer.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "wince/wince_gdi.h"

using Font = javax_microedition_lcdui_Font;
using Graphics = javax_microedition_lcdui_Graphics;

namespace {

// The Font class's statics: the default font and the cache of Fonts by the
// key face | style | size (the three values occupy separate bits).
struct FontStatics {
    // Stays null until getDefaultFont manages to make the font; a failed attempt is simply
    // repeated on a later call.
    Font* s_defaultFont;
    java_util_Hashtable* s_cache;
};
FontStatics s_fontStatics;
TV_STATIC_RUN(ClassId::javax_microedition_lcdui_Font, s_fontStatics, &FontStatics::s_defaultFont,
              &FontStatics::s_cache);

// A memory DC with the system font selected; null when either is missing.
HDC systemFontDc() {
    // The stock font belongs to the system and is never deleted here. The DC belongs to the
    // caller, who must end its use with DeleteDC.
    HGDIOBJ font = GetStockObject(SYSTEM_FONT);
    if (font == nullptr) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc != nullptr) SelectObject(dc, font);
    return dc;
}

// Pixel width of count characters. An empty range or a missing DC gives 0, which drawText takes as
// nothing to draw.
int32_t measure(const char16_t* text, int32_t count) {
    if (count <= 0) return 0;
    HDC dc = systemFontDc();
    if (dc == nullptr) return 0;
    SIZE size{0, 0};
    // The limit of 0 plays no part because no fit count is asked for; size receives the extent of
    // the whole text.
    GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, &size);
    DeleteDC(dc);
    return int32_t(size.cx);
}

// A copy of the range of managed characters cut to [0, available).
std::u16string copyRange(const char16_t* chars, int32_t available, int32_t offset, int32_t length) {
    // A bad range gives an empty string rather than an error, so the width methods answer 0 and
    // drawText returns at once.
    if (chars == nullptr || offset < 0 || offset >= available || length <= 0) return {};
    // The remainder is taken in 64 bits and the shorter count wins: available 10, offset 7 and
    // length 5 give min(5, 3) = 3 characters.
    int32_t n = int32_t(std::min<int64_t>(length, int64_t(available) - offset));
    return std::u16string(chars + offset, size_t(n));
}

int32_t clampInt(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// drawSubstring's steps from the measured text on: always the default font,
// rendered into a buffer, anchored, translated and copied without the key.
void drawText(Graphics* g, const std::u16string& text, int32_t x, int32_t y, int32_t anchor) {
    if (text.empty()) return;
    Font* font = Font::getDefaultFont();
    if (font == nullptr) return;
    const int32_t count = int32_t(text.size());
    const int32_t width = measure(text.data(), count);
    // The height comes from the font's stored metrics, not from this text. It is 0 when
    // initMetrics had no DC, and then nothing is drawn.
    const int32_t height = font->m_height;
    if (width <= 0 || height <= 0) return;
    // Four bytes per pixel. From here on every path must reach the free at the end, so the steps
    // below nest instead of returning.
    auto* buffer = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (buffer == nullptr) return;
    int32_t rowSize = 0;
    if (RenderTextToDIB(text.data(), count, buffer, width, height, &rowSize, g->m_colour)) {
        int32_t left, top;
        TextAnchorOffset(width, height, font->m_ascent, anchor, x, y, &left, &top);
        // The anchor is resolved in the caller's coordinates first and the translation added
        // after, in 64 bits so that the sum cannot wrap.
        int64_t dx = int64_t(left) + g->m_originX, dy = int64_t(top) + g->m_originY, w = width, h = height;
        int64_t cutLeft = 0, cutTop = 0;
        Pixels16 px;
        // The order matters: activeClip reads the view that targetPixels fills in, and the cuts
        // are only set when ClipRectangle succeeds.
        if (g->targetPixels(px) && ClipRectangle(g->activeClip(px), dx, dy, w, h, &cutLeft, &cutTop)) {
            BlitParams p;
            p.width = int32_t(w);
            p.height = int32_t(h);
            p.srcRowStep = rowSize;
            p.dstPixelStep = 2;
            // The stride counts 16-bit pixels while the blitter's steps are in bytes.
            p.dstRowStep = px.stride * 2;
            // Skips the part of the text cut off at the top and left. Text placed at column -5
            // with the clip starting at 0 has cutLeft 5, so reading starts 20 bytes into the row.
            const auto* from = reinterpret_cast<const uint8_t*>(buffer) + cutTop * rowSize + cutLeft * 4;
            BlitARGBTo565Key(px.data + dy * px.stride + dx, from, p);
        }
    }
    std::free(buffer);
}

}  // namespace

// ---- fonts ------------------------------------------------------------------------------

Font::javax_microedition_lcdui_Font(int32_t face, int32_t style, int32_t size)
    : Object(kClassId), m_face(face), m_style(style), m_size(size) {
    initMetrics();
}

// Ascent and height keep their initial 0 when the DC or the metrics cannot be had.
void Font::initMetrics() {
    HDC dc = systemFontDc();
    if (dc == nullptr) return;
    TEXTMETRICW metrics;
    if (GetTextMetricsW(dc, &metrics)) {
        m_ascent = metrics.tmAscent;
        m_height = metrics.tmHeight;
    }
    DeleteDC(dc);
}

Font* Font::getDefaultFont() {
    if (s_fontStatics.s_defaultFont == nullptr)
        s_fontStatics.s_defaultFont = newObject<Font>(FACE_SYSTEM, STYLE_PLAIN, SIZE_MEDIUM);
    return s_fontStatics.s_defaultFont;
}

Font* Font::getFont(int32_t specifier) {
    if (specifier == FONT_STATIC_TEXT || specifier == FONT_INPUT_TEXT) return getDefaultFont();
    // The exception is only left pending, so control comes back here and the null return is still
    // needed.
    throwNew(ClassId::java_lang_IllegalArgumentException);
    return nullptr;
}

Font* Font::getFont(int32_t face, int32_t style, int32_t size) {
    if (s_fontStatics.s_cache == nullptr) s_fontStatics.s_cache = newObject<java_util_Hashtable>();
    java_util_Hashtable* cache = s_fontStatics.s_cache;
    // Styles use bits 1, 2 and 4, sizes 8 and 16, faces 32 and 64, so the sum of the parts is
    // unique: monospace, bold, large is 32 | 1 | 16 = 49. Values outside these constants could
    // share a key.
    java_lang_Integer* key = newObject<java_lang_Integer>(face | style | size);
    if (cache == nullptr || key == nullptr) return newObject<Font>(face, style, size);  // served, not cached
    // A new key object is made for each call, so a hit depends on Integer keys matching by value,
    // not by identity.
    if (Object* cached = cache->get(key)) return static_cast<Font*>(cached);
    Font* font = newObject<Font>(face, style, size);
    if (font != nullptr) cache->put(key, font);
    return font;
}

int32_t Font::stringWidth(String* text) {
    if (!nullCheck(text)) return 0;
    return substringWidth(text, 0, text->length());
}

int32_t Font::substringWidth(String* text, int32_t offset, int32_t length) {
    if (!nullCheck(text)) return 0;
    // The copy carries its own cut length, so measure never reads past the text whatever offset
    // and length were passed.
    std::u16string range = copyRange(text->m_chars, text->length(), offset, length);
    return measure(range.data(), int32_t(range.size()));
}

int32_t Font::charsWidth(CharArray* characters, int32_t offset, int32_t length) {
    if (!nullCheck(characters)) return 0;
    std::u16string range = copyRange(characters->data(), characters->m_length, offset, length);
    return measure(range.data(), int32_t(range.size()));
}

int32_t Font::charWidth(char16_t character) { return measure(&character, 1); }

// ---- rendering --------------------------------------------------------------------------

bool RenderTextToDIB(const char16_t* text, int32_t count, uint32_t* buffer, int32_t width, int32_t height,
                     int32_t* rowSize, uint32_t argb) {
    if (buffer == nullptr || width <= 0 || height <= 0) return false;
    // Done before anything can fail in GDI, so pixels the text does not reach hold the key and are
    // skipped by the later copy.
    std::fill(buffer, buffer + size_t(width) * size_t(height), uint32_t(kColourKey565));
    if (rowSize != nullptr) *rowSize = width * 4;
    HDC dc = systemFontDc();
    if (dc == nullptr) return false;
    SIZE extent{0, 0};
    // The bitmap is sized by the text's own extent, which may differ from the caller's width and
    // height; the copy below takes the smaller of the two.
    GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, &extent);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = extent.cx;
    // A negative height makes the DIB top-down, so row 0 in memory is the top row, as in the
    // caller's buffer.
    info.bmiHeader.biHeight = -extent.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DWORD(extent.cx) * DWORD(extent.cy) * 4;
    void* bits = nullptr;
    HBITMAP dib = extent.cx > 0 && extent.cy > 0 ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                                                 : nullptr;
    if (dib == nullptr) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ previous = SelectObject(dc, dib);
    // A COLORREF keeps red in its low byte, the reverse of ARGB, so the channels are taken apart
    // and passed singly.
    SetTextColor(dc, RGB(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)));
    // In a 32-bit DIB pixel this colour reads 0x0000F81F, the same key the buffer was filled with.
    // Both must change together.
    SetBkColor(dc, RGB(0, 0xF8, 0x1F));
    SetBkMode(dc, OPAQUE);
    RECT rect{0, 0, extent.cx, extent.cy};
    DrawTextW(dc, text, count, &rect, DT_LEFT | DT_TOP);
    // Rows are padded to whole 32-bit units; at 32 bits per pixel this is cx * 4, for example 5
    // pixels: 191 / 8 = 23, rounded down to 20.
    const int32_t dibRowSize = int32_t(((extent.cx * 32 + 31) / 8) & ~3);
    const int32_t columns = std::min<int32_t>(width, extent.cx);
    const int32_t rows = std::min<int32_t>(height, extent.cy);
    for (int32_t y = 0; y < rows; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bits) + y * dibRowSize);
        std::copy(from, from + columns, buffer + size_t(y) * size_t(width));
    }
    // The old bitmap goes back first because GDI does not delete a bitmap that is still selected
    // into a DC. The pixels go away with the bitmap, so the copy has to be finished by now.
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
    return true;
}

void TextAnchorOffset(int32_t width, int32_t height, int32_t ascent, int32_t anchor, int32_t x, int32_t y,
                      int32_t* left, int32_t* top) {
    if (anchor == 0) anchor = Graphics::TOP | Graphics::LEFT;
    int64_t l = x, t = y;
    if (anchor & Graphics::LEFT) l = x;
    if (anchor & Graphics::TOP) t = y;
    if (anchor & Graphics::RIGHT) l = int64_t(x) - width;
    if (anchor & Graphics::BOTTOM) t = int64_t(y) - height;
    // Half the width is truncated: width 41 at x 100 puts the left edge at 100 - 20 = 80.
    if (anchor & Graphics::HCENTER) l = int64_t(x) - width / 2;
    // Puts the baseline, not the top, on y: ascent 13 at y 50 gives top 37.
    if (anchor & Graphics::BASELINE) t = int64_t(y) - ascent;
    *left = clampInt(l);
    *top = clampInt(t);
}

// ---- Graphics text operations ---------------------------------------------------------------

void Graphics::drawString(String* text, int32_t x, int32_t y, int32_t anchor) {
    if (!isLive(text)) return;
    drawSubstring(text, 0, text->length(), x, y, anchor);
}

void Graphics::drawSubstring(String* text, int32_t offset, int32_t length, int32_t x, int32_t y, int32_t anchor) {
    if (!isLive(text) || text->length() == 0) return;
    // Unlike substringWidth, which cuts the range, a range that leaves the text draws nothing at
    // all. The 64-bit sum keeps a huge length from wrapping past the test.
    if (offset < 0 || length < 0 || int64_t(offset) + length > text->length()) return;
    drawText(this, copyRange(text->m_chars, text->length(), offset, length), x, y, anchor);
}

void Graphics::drawChar(char16_t character, int32_t x, int32_t y, int32_t anchor) {
    drawText(this, std::u16string(1, character), x, y, anchor);
}

void Graphics::drawChars(CharArray* characters, int32_t offset, int32_t length, int32_t x, int32_t y,
                         int32_t anchor) {
    if (!nullCheck(characters)) return;
    // The same whole-range rule as drawSubstring, tested against the array's length.
    if (offset < 0 || length < 0 || int64_t(offset) + length > characters->m_length) return;
    drawText(this, copyRange(characters->data(), characters->m_length, offset, length), x, y, anchor);
}
