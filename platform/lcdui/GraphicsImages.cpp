// Graphics over images: drawing images, regions and ARGB arrays, and the
// images that are made by drawing (getGraphics, region copies, ARGB images).
#include <algorithm>

#include "platform/lcdui/Blit.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/Exceptions.h"

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

// ---- images made by drawing ----------------------------------------------------------------

Graphics* Image::getGraphics() {
    if (!m_mutable) reportRuntimeError("!mutable");
    return newObject<Graphics>(this);
}

// Transforms from 4 up swap the axes, so a 10 x 20 region with transform 5 needs an image 20 wide
// and 10 high. Drawing at 0, 0 with TOP and LEFT then fills it exactly. A source that is not live
// is reported by BlitRegion, and the image comes back without the region drawn.
Image* Image::createImage(Image* source, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t transform) {
    bool swapped = transform >= 4;
    Image* image = newObject<Image>(swapped ? height : width, swapped ? width : height,
                                    ImagePixelType::RGB565 | kImageMutableFlag, 0);
    if (image == nullptr) return nullptr;
    Graphics* g = newObject<Graphics>(image);
    if (g != nullptr) g->drawRegion(source, x, y, width, height, transform, 0, 0, Graphics::TOP | Graphics::LEFT);
    return image;
}

// The reports here do not end the call. Bad sizes, a short array or no array still yield an image,
// and drawRGBBlock copies only the elements that exist.
Image* Image::createRGBImage(IntArray* rgb, int32_t width, int32_t height, bool processAlpha) {
    const bool haveArray = isLive(rgb);
    if (!haveArray) reportRuntimeError("createRGBImage rgbData");
    if (width <= 0 || height <= 0) reportRuntimeError("createRGBImage width, height");
    if (haveArray && int64_t(rgb->m_length) < int64_t(width) * height)
        reportRuntimeError("createRGBImage length");

    bool partlyTransparent = false;
    if (processAlpha && haveArray && rgb->m_data != nullptr) {
        // Only the image's own pixels: a scratch array may hold more.
        const uint32_t* p = reinterpret_cast<const uint32_t*>(rgb->data());
        const int64_t n = std::min<int64_t>(rgb->m_length, int64_t(std::max(width, 0)) * std::max(height, 0));
        for (int64_t i = 0; i < n; ++i) {
            uint32_t a = p[i] >> 24;
            // Only an alpha of 1 to 254 calls for ARGB4444, and pixels coloured FF00FF do not
            // count. 0x80FF0000 (alpha 128) decides it; 0x80FF00FF, 0x00123456 and 0xFF123456 do
            // not.
            if (a != 0 && a != 255 && (p[i] & 0x00FFFFFFu) != 0x00FF00FFu) {
                partlyTransparent = true;
                break;
            }
        }
    }
    Image* image = newObject<Image>(width, height,
                                    partlyTransparent ? ImagePixelType::ARGB4444 : ImagePixelType::RGB565, 0);
    if (image == nullptr) return nullptr;
    Graphics* g = newObject<Graphics>(image);
    if (g == nullptr || !haveArray) return image;
    if (!processAlpha) {
        g->drawRGBBlock(rgb, 0, width, 0, 0, width, height, false, false);
    } else if (!partlyTransparent) {
        // The order matters. FF00FF is 0xF81F in 565, the colour key, so the fill must come first:
        // pixels the blend leaves alone keep the key. detectColourKey must run last, on the
        // finished pixels, to choose between RGB565_KEYED and RGB565.
        g->setColor(0xFF00FF);
        g->fillRect(0, 0, width, height);
        g->drawRGBBlock(rgb, 0, width, 0, 0, width, height, true, false);
        image->detectColourKey();
    } else {
        g->drawRGBBlock(rgb, 0, width, 0, 0, width, height, true, false);
    }
    return image;
}

// ---- drawing images -----------------------------------------------------------------------------

void Graphics::drawImage(Image* image, int32_t x, int32_t y, int32_t anchor) {
    // The size is read from the image below, so this check cannot be left to BlitRegion.
    if (!isLive(image)) {
        reportRuntimeError("drawRegion pSrc");
        return;
    }
    drawRegion(image, 0, 0, image->m_width, image->m_height, 0, x, y, anchor);
}

namespace {

int32_t clampInt(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// How the axes of a transform meet: the destination's x runs along source
// axis (0 columns, 1 rows) srcAxisOfX, backwards when reversedX; the same
// for y.
struct Orientation {
    int srcAxisOfX, srcAxisOfY;
    bool reversedX, reversedY;
};

// With the axes swapped, the destination's x runs along the source rows, and the sense of bit 1
// turns round: it is backwards when the bit is clear. Transform 5 has flags 4, giving x backwards
// and y forwards; transform 4 has flags 6, giving both forwards. This must agree with the start
// pixels and steps in BlitRegion's switch.
Orientation orientationOf(int32_t flags) {
    if (flags & 4) return {1, 0, (flags & 2) == 0, (flags & 1) != 0};
    return {0, 1, (flags & 1) != 0, (flags & 2) != 0};
}

// Cuts a destination axis [start, start + size) to [low, high); the source
// axis loses as much, and its start moves by a cut at the end that shows the
// source start (the low end unless the axis runs backwards).
bool cutAxis(int64_t& start, int64_t& size, int64_t low, int64_t high, int64_t& srcStart, bool reversed) {
    // Start -3, size 10, range 0 to 5: the low cut of 3 leaves start 0 and size 7, the high cut of
    // 2 leaves size 5. The source start moves by 3 when forwards, by 2 when reversed.
    if (start < low) {
        int64_t cut = low - start;
        start = low;
        size -= cut;
        if (!reversed) srcStart += cut;
    }
    if (start + size > high) {
        int64_t cut = start + size - high;
        size -= cut;
        if (reversed) srcStart += cut;
    }
    // A block wholly outside the range ends with a size of zero or less, as does one that was
    // empty or negative from the start.
    return size >= 1;
}

}  // namespace

void Graphics::drawRegion(Image* source, int32_t xSrc, int32_t ySrc, int32_t width, int32_t height,
                          int32_t transform, int32_t xDest, int32_t yDest, int32_t anchor) {
    const bool swapped = transform >= 4;
    int64_t w = swapped ? height : width;
    int64_t h = swapped ? width : height;
    int64_t x = xDest, y = yDest;
    // The anchor shifts use the full destination size, so they must precede clipping. Halves round
    // down: a width of 5 centres with a shift of 2. LEFT, TOP and BASELINE shift nothing.
    if (anchor & HCENTER) x -= w >> 1;
    if (anchor & RIGHT) x -= w;
    if (anchor & VCENTER) y -= h >> 1;
    if (anchor & BOTTOM) y -= h;
    x += m_originX;
    y += m_originY;

    Pixels16 px;
    if (!targetPixels(px)) return;
    const ClipBox clip = activeClip(px);
    // An out-of-range transform must not index the table. It gets flags 0 here, and BlitRegion
    // reports it and draws nothing if the block survives the clip.
    const Orientation o = orientationOf(transform >= 0 && transform <= 7 ? kTransformFlags[transform] : 0);
    // Indexed by source axis, so with swapped axes a cut at the destination's left edge moves the
    // source row, not the column.
    int64_t srcStart[2] = {xSrc, ySrc};
    if (!cutAxis(x, w, clip.left, clip.right, srcStart[o.srcAxisOfX], o.reversedX)) return;
    if (!cutAxis(y, h, clip.top, clip.bottom, srcStart[o.srcAxisOfY], o.reversedY)) return;
    // Turns the clipped destination size back into source columns and rows, the order BlitRegion
    // expects.
    const int64_t srcSize[2] = {o.srcAxisOfX == 0 ? w : h, o.srcAxisOfX == 0 ? h : w};
    BlitRegion(this, source, clampInt(srcStart[0]), clampInt(srcStart[1]), int32_t(srcSize[0]),
               int32_t(srcSize[1]), transform, int32_t(x), int32_t(y));
}

void BlitRegion(Graphics* g, Image* source, int32_t xSrc, int32_t ySrc, int32_t width, int32_t height,
                int32_t transform, int32_t x, int32_t y) {
    // The source is first checked here, after clipping, so a drawRegion call that falls wholly
    // outside the clip returns without a report.
    if (!isLive(source)) {
        reportRuntimeError("drawRegion pSrc");
        return;
    }
    // These reports do not stop the draw; the loop below cuts the region instead. drawRegion
    // passes the region already clipped, so an overhang that the clip removed is not reported.
    if (xSrc < 0 || int64_t(xSrc) + width > source->m_width) reportRuntimeError("drawRegion x_src");
    if (ySrc < 0 || int64_t(ySrc) + height > source->m_height) reportRuntimeError("drawRegion y_src");
    if (transform < 0 || transform > 7) {
        reportRuntimeError("drawRegion transform");
        return;
    }
    const int32_t type = source->m_pixelType;
    if (type < ImagePixelType::RGB565 || type > ImagePixelType::ARGB4444) {
        reportRuntimeError("m_pixelType");
        return;
    }
    Pixels16 src, dst;
    if (!source->pixels16(src) || !g->targetPixels(dst)) return;

    // The region is cut to the source; the destination keeps the pixels the
    // remaining source pixels map to.
    const Orientation o = orientationOf(kTransformFlags[transform]);
    int64_t start[2] = {xSrc, ySrc}, size[2] = {width, height};
    const int64_t limit[2] = {src.width, src.height};
    int64_t dest[2] = {x, y};
    // Walks the source axes and finds the destination axis each one feeds. A source 8 wide with
    // xSrc 5 and width 6 loses 3 columns; under transform 2 the lost ones would be leftmost, so
    // the destination moves right by 3. Cuts only shrink the destination, so it stays inside the
    // clip.
    for (int axis = 0; axis < 2; ++axis) {
        const int destAxis = o.srcAxisOfX == axis ? 0 : 1;
        const bool reversed = destAxis == 0 ? o.reversedX : o.reversedY;
        if (start[axis] < 0) {
            int64_t cut = -start[axis];
            start[axis] = 0;
            size[axis] -= cut;
            if (!reversed) dest[destAxis] += cut;
        }
        if (start[axis] + size[axis] > limit[axis]) {
            int64_t cut = start[axis] + size[axis] - limit[axis];
            size[axis] -= cut;
            if (reversed) dest[destAxis] += cut;
        }
        if (size[axis] < 1) return;
    }
    const int64_t w = size[0], h = size[1], dx = dest[0], dy = dest[1];
    const int32_t pitch = dst.stride * 2;

    int64_t firstX, firstY;
    BlitParams p;
    p.width = int32_t(w);
    p.height = int32_t(h);
    p.srcRowStep = src.stride * 2;
    // w and h count source columns and rows, so for transforms 4 to 7 the destination is h wide
    // and w high. Steps are in bytes: dstPixelStep follows one source pixel, dstRowStep one source
    // row. Transform 5 with w 4 and h 3 starts at dx + 2, dy, goes down a line per source pixel
    // and left a column per source row.
    switch (transform) {
        case 0: firstX = dx;         firstY = dy;         p.dstPixelStep = 2;      p.dstRowStep = pitch;  break;
        case 1: firstX = dx;         firstY = dy + h - 1; p.dstPixelStep = 2;      p.dstRowStep = -pitch; break;
        case 2: firstX = dx + w - 1; firstY = dy;         p.dstPixelStep = -2;     p.dstRowStep = pitch;  break;
        case 3: firstX = dx + w - 1; firstY = dy + h - 1; p.dstPixelStep = -2;     p.dstRowStep = -pitch; break;
        case 4: firstX = dx;         firstY = dy;         p.dstPixelStep = pitch;  p.dstRowStep = 2;      break;
        case 5: firstX = dx + h - 1; firstY = dy;         p.dstPixelStep = pitch;  p.dstRowStep = -2;     break;
        case 6: firstX = dx;         firstY = dy + w - 1; p.dstPixelStep = -pitch; p.dstRowStep = 2;      break;
        default: firstX = dx + h - 1; firstY = dy + w - 1; p.dstPixelStep = -pitch; p.dstRowStep = -2;    break;
    }
    uint16_t* first = dst.data + firstY * dst.stride + firstX;
    const uint16_t* from = src.data + start[1] * src.stride + start[0];
    switch (type) {
        case ImagePixelType::RGB565: Blit16(first, from, p); break;
        case ImagePixelType::RGB565_KEYED: Blit16Key(first, from, p); break;
        // Only ARGB4444 gets here, because the type check above returned for the rest.
        default: Blit4444Blend(first, from, p); break;
    }
}

// ---- drawing ARGB arrays ---------------------------------------------------------------------------

void Graphics::drawRGB(IntArray* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t width,
                       int32_t height, bool processAlpha) {
    drawRGBBlock(rgb, offset, scanLength, x, y, width, height, processAlpha, true);
}

void Graphics::drawRGBBlock(IntArray* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                            int32_t width, int32_t height, bool processAlpha, bool reportRange) {
    // The elements are read as 32-bit values below, so an array of another class must be turned
    // away.
    if (!isLive(rgb) || rgb->m_classId != ClassId::IntArray) {
        reportRuntimeError("drawRGB rgbData");
        return;
    }
    Pixels16 px;
    if (!targetPixels(px)) return;
    // Sums are taken in 64 bits, so a far translation cannot wrap round and land inside the clip.
    int64_t dx = int64_t(x) + m_originX, dy = int64_t(y) + m_originY, w = width, h = height;
    int64_t cutLeft = 0, cutTop = 0;
    if (!ClipRectangle(activeClip(px), dx, dy, w, h, &cutLeft, &cutTop)) return;

    // An ARGB4444 target takes the same blitter whatever processAlpha says; the flag only chooses
    // between blending and plain conversion for other targets.
    void (*blit)(void*, const void*, const BlitParams&) =
        m_target->m_pixelType == ImagePixelType::ARGB4444 ? BlitARGBTo4444
        : processAlpha                                    ? BlitARGBTo565Blend
                                                          : BlitARGBTo565;
    const int64_t length = rgb->m_length;
    // Skips the source pixels the clip removed. Offset 10, scanLength 20, cutTop 2 and cutLeft 3
    // give 10 + 40 + 3 = 53, and with 4 rows left lastRow is 113.
    const int64_t start = int64_t(offset) + cutTop * scanLength + cutLeft;
    const int64_t lastRow = start + (h - 1) * scanLength;
    const uint32_t* data = reinterpret_cast<const uint32_t*>(rgb->data());
    uint16_t* first = px.data + dy * px.stride + dx;
    BlitParams p;
    p.dstPixelStep = 2;
    p.dstRowStep = px.stride * 2;

    const int64_t rowStep = int64_t(scanLength) * 4;
    // scanLength may be negative, which puts the last row lowest, so both ends are tested through
    // min and max. The rows between lie between them. The byte step must also fit the 32-bit
    // srcRowStep.
    if (std::min(start, lastRow) >= 0 && std::max(start, lastRow) + w <= length && data != nullptr &&
        rowStep >= INT32_MIN && rowStep <= INT32_MAX) {
        p.width = int32_t(w);
        p.height = int32_t(h);
        p.srcRowStep = int32_t(rowStep);
        blit(first, data + start, p);
        return;
    }
    // The block passes the array: only the part of each row inside it is drawn.
    if (reportRange && (std::min(start, lastRow) < 0 || std::max(start, lastRow) + w > length))
        reportRuntimeError("drawRGB length");
    if (data == nullptr) return;
    // Rows go out one at a time from 64-bit positions, so this path also serves a row step too
    // large for srcRowStep, without a report if the range is sound.
    p.height = 1;
    for (int64_t r = 0; r < h; ++r) {
        const int64_t base = start + r * scanLength;
        // c0 and c1 bound the columns inside the array. With length 100 and w 10, a row at base 95
        // draws columns 0 to 4, and one at base -3 draws 3 to 9. Source and destination both
        // advance by c0, so the pixels keep their places.
        const int64_t c0 = std::max<int64_t>(0, -base);
        const int64_t c1 = std::min<int64_t>(w, length - base);
        if (c1 <= c0) continue;
        p.width = int32_t(c1 - c0);
        blit(first + r * px.stride + c0, data + base + c0, p);
    }
}
