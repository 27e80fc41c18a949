// Graphics state, clip and translation, and the primitives: rectangles,
// lines, arcs, triangles and rounded rectangles.
#include "platform/lcdui/Graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/lcdui/Blit.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "wince/wince_pixels.h"

namespace {

using u32a = uint32_t __attribute__((may_alias, aligned(2)));

int32_t clampInt(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Holds a 128-bit value within 2 to the power 62 either way, so it fits 64 bits and a 32-bit
// offset can still be added to it.
int64_t clampWide(__int128 v) {
    constexpr int64_t kLimit = int64_t(1) << 62;
    return v < -kLimit ? -kLimit : v > kLimit ? kLimit : int64_t(v);
}

// Arcs and rounded corners walk their radius point by point; beyond this no
// part of them can meet an image and the walk would take too long.
constexpr int64_t kMaxRadius = 32767;

}  // namespace

javax_microedition_lcdui_Graphics::javax_microedition_lcdui_Graphics(javax_microedition_lcdui_Image* target)
    : Object(kClassId), m_target(target) {
    // The clip starts as the whole image. Its right and bottom are exclusive throughout the
    // drawing code.
    if (nullCheck(target)) {
        m_clipRight = target->m_width;
        m_clipBottom = target->m_height;
    }
}

// ---- state ----------------------------------------------------------------------------

void javax_microedition_lcdui_Graphics::setColor(int32_t rgb) {
    // The top byte of rgb is dropped and alpha forced to 255, so 0x00123456 becomes 0xFF123456 and
    // takes the opaque paths.
    m_colour = (uint32_t(rgb) & 0x00FFFFFFu) | 0xFF000000u;
}

void javax_microedition_lcdui_Graphics::setColor(int32_t red, int32_t green, int32_t blue) {
    if (red < 0 || red > 255) reportRuntimeError("setColor r");
    if (green < 0 || green > 255) reportRuntimeError("setColor g");
    if (blue < 0 || blue > 255) reportRuntimeError("setColor b");
    m_colour = 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

// Replaces the clip instead of narrowing it. The rectangle is moved by the translation and stored
// in image coordinates, so a later translate does not move the clip.
void javax_microedition_lcdui_Graphics::setClip(int32_t x, int32_t y, int32_t width, int32_t height) {
    int64_t left = int64_t(x) + m_originX;
    int64_t top = int64_t(y) + m_originY;
    // The far edges come from the uncut near edges: x -5 with width 20 and no translation gives
    // right 15, and only then is left raised to 0.
    int64_t right = left + width;
    int64_t bottom = top + height;
    int32_t targetWidth = isLive(m_target) ? m_target->m_width : 0;
    int32_t targetHeight = isLive(m_target) ? m_target->m_height : 0;
    m_clipLeft = clampInt(std::max<int64_t>(left, 0));
    m_clipTop = clampInt(std::max<int64_t>(top, 0));
    // A rectangle off the image leaves right at or below left. That is a valid empty clip, which
    // ClipRectangle and ClipLine turn down.
    m_clipRight = clampInt(std::min<int64_t>(right, targetWidth));
    m_clipBottom = clampInt(std::min<int64_t>(bottom, targetHeight));
}

void javax_microedition_lcdui_Graphics::clipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    int64_t left = int64_t(x) + m_originX;
    int64_t top = int64_t(y) + m_originY;
    // The far edges have to be worked out before left and top are replaced by the old clip's
    // values below, or the rectangle would grow to the right and down.
    int64_t right = std::min<int64_t>(m_clipRight, left + width);
    int64_t bottom = std::min<int64_t>(m_clipBottom, top + height);
    left = std::max<int64_t>(m_clipLeft, left);
    top = std::max<int64_t>(m_clipTop, top);
    int32_t targetWidth = isLive(m_target) ? m_target->m_width : 0;
    int32_t targetHeight = isLive(m_target) ? m_target->m_height : 0;
    m_clipLeft = clampInt(std::max<int64_t>(left, 0));
    m_clipTop = clampInt(std::max<int64_t>(top, 0));
    m_clipRight = clampInt(std::min<int64_t>(right, targetWidth));
    m_clipBottom = clampInt(std::min<int64_t>(bottom, targetHeight));
}

void javax_microedition_lcdui_Graphics::translate(int32_t dx, int32_t dy) {
    // Added as unsigned so that overflow wraps, as Java int arithmetic does, instead of being
    // undefined.
    m_originX = int32_t(uint32_t(m_originX) + uint32_t(dx));
    m_originY = int32_t(uint32_t(m_originY) + uint32_t(dy));
}

// The view is only to be used when this answers true; the drawing methods here return without
// touching pixels otherwise.
bool javax_microedition_lcdui_Graphics::targetPixels(Pixels16& view) const {
    if (!nullCheck(m_target)) return false;
    return m_target->pixels16(view);
}

// The clip is cut once more to the view actually being written, since the pixel loops behind it do
// no bounds checks of their own.
ClipBox javax_microedition_lcdui_Graphics::activeClip(const Pixels16& view) const {
    return {std::max(m_clipLeft, 0), std::max(m_clipTop, 0), std::min(m_clipRight, view.width),
            std::min(m_clipBottom, view.height)};
}

// Cuts the rectangle in place. On false the four values may already be partly changed and the cuts
// are not written, so the caller must drop them all.
bool ClipRectangle(const ClipBox& clip, int64_t& x, int64_t& y, int64_t& width, int64_t& height,
                   int64_t* cutLeft, int64_t* cutTop) {
    int64_t left = 0, top = 0;
    if (x < clip.left) {
        if (x + width <= clip.left) return false;
        // The part lost on the left is kept for callers that must skip source pixels: x -5, width
        // 20 and a clip from 0 give left 5, width 15, x 0.
        left = clip.left - x;
        width -= left;
        x = clip.left;
    }
    // A rectangle wholly to the right gets a width of 0 or less here and is rejected by the test
    // at the end, as is one passed in with no size.
    if (x + width > clip.right) width = clip.right - x;
    if (y < clip.top) {
        if (y + height <= clip.top) return false;
        top = clip.top - y;
        height -= top;
        y = clip.top;
    }
    if (y + height > clip.bottom) height = clip.bottom - y;
    if (width < 1 || height < 1) return false;
    if (cutLeft != nullptr) *cutLeft = left;
    if (cutTop != nullptr) *cutTop = top;
    return true;
}

// ---- rectangles -----------------------------------------------------------------------

WINCE_PIXEL_LOOP void FillRect16(void* first, int32_t width, int32_t height, int32_t pitch, uint16_t colour) {
    // Pitch is in bytes, width in pixels. The rectangle must already be clipped.
    if (height < 1) {
        reportRuntimeError("FillRect16 h > 0");
        return;
    }
    auto* base = static_cast<uint8_t*>(first);
    // Two pixels are written at a time only if the first address is a multiple of four and no odd
    // pixel is left at the row's end.
    if ((reinterpret_cast<uintptr_t>(first) & 3) == 0 && (width & 1) == 0) {
        const uint32_t two = uint32_t(colour) | (uint32_t(colour) << 16);
        for (int32_t y = 0; y < height; ++y) {
            // Only the first row is known to be aligned to four: a pitch of 202 bytes puts the
            // second row on a multiple of two. The u32a type allows that, and also allows 16-bit
            // pixels to be written as 32-bit words.
            auto* p = reinterpret_cast<u32a*>(base + ptrdiff_t(y) * pitch);
            int32_t words = width >> 1;
            // Four words are eight pixels: a width of 22 is 11 words, done as two rounds of four
            // and three single words.
            for (; words >= 4; words -= 4, p += 4) {
                p[0] = two;
                p[1] = two;
                p[2] = two;
                p[3] = two;
            }
            while (words-- > 0) *p++ = two;
        }
    } else {
        for (int32_t y = 0; y < height; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(base + ptrdiff_t(y) * pitch);
            for (int32_t x = 0; x < width; ++x) p[x] = colour;
        }
    }
}

WINCE_PIXEL_LOOP void FillRect16Alpha(void* first, int32_t width, int32_t height, int32_t pitch, uint32_t argb) {
    const uint32_t a = argb >> 24;
    // Every product fits 16 bits (a field times 256 at most) and no field
    // passes its width, so the row loop works on 16-bit lanes.
    const uint16_t keep = uint16_t(256 - a);
    // The source is multiplied by alpha and cut to its field width once, outside the loop. Red 255
    // at alpha 128 gives 32640 >> 11 = 15.
    const uint16_t red = uint16_t((((argb >> 16) & 0xFF) * a) >> 11);
    const uint16_t green = uint16_t((((argb >> 8) & 0xFF) * a) >> 10);
    const uint16_t blue = uint16_t(((argb & 0xFF) * a) >> 11);
    auto* base = static_cast<uint8_t*>(first);
    for (int32_t y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(base + ptrdiff_t(y) * pitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t d = p[x];
            // The destination keeps (256 - a) / 256 of itself, so alpha 0 leaves it as it was. A
            // red of 31 at alpha 128 keeps 3968 >> 8 = 15, and the 15 of a full red source makes
            // it 30.
            const uint16_t r = uint16_t(uint16_t(uint16_t(d >> 11) * keep) >> 8) + red;
            const uint16_t g = uint16_t(uint16_t(uint16_t((d >> 5) & 63) * keep) >> 8) + green;
            const uint16_t b = uint16_t(uint16_t(uint16_t(d & 31) * keep) >> 8) + blue;
            p[x] = uint16_t((r << 11) | (g << 5) | b);
        }
    }
}

WINCE_PIXEL_LOOP void FillRect16Blend(void* first, int32_t width, int32_t height, int32_t pitch, uint32_t argb) {
    // |s - d| is at most 63 and a at most 254: every product fits a signed
    // 16-bit lane, and its shift rounds toward minus infinity as in the blitter.
    const int16_t a = int16_t(argb >> 24);
    // Each shift drops the channel's low bits along with its position: red moves 16 + 3, green 8 +
    // 2 and blue 3.
    const int16_t red = int16_t((argb >> 19) & 31), green = int16_t((argb >> 10) & 63), blue = int16_t((argb >> 3) & 31);
    auto* base = static_cast<uint8_t*>(first);
    for (int32_t y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(base + ptrdiff_t(y) * pitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t d = p[x];
            const int16_t dr = int16_t(d >> 11), dg = int16_t((d >> 5) & 63), db = int16_t(d & 31);
            // Moves the pixel part of the way to the source, so equal colours stay exactly equal.
            // From 0 to 31 at alpha 128 the step is 3968 >> 8 = 15; from 31 to 0 it is -3968 >> 8
            // = -16.
            const int16_t r = int16_t(dr + (int16_t((red - dr) * a) >> 8));
            const int16_t g = int16_t(dg + (int16_t((green - dg) * a) >> 8));
            const int16_t b = int16_t(db + (int16_t((blue - db) * a) >> 8));
            p[x] = uint16_t((r << 11) | (g << 5) | b);
        }
    }
}

void javax_microedition_lcdui_Graphics::fillLikeRGB(int32_t x, int32_t y, int32_t width, int32_t height,
                                                    uint32_t argb) {
    Pixels16 px;
    if (!targetPixels(px)) return;
    int64_t dx = int64_t(x) + m_originX, dy = int64_t(y) + m_originY, w = width, h = height;
    if (!ClipRectangle(activeClip(px), dx, dy, w, h)) return;
    // Taken only after clipping, when dx and dy are known to lie inside the view.
    uint16_t* first = px.data + dy * px.stride + dx;
    const int32_t pitch = px.stride * 2;
    const uint32_t alpha = argb >> 24;
    if (m_target->m_pixelType == ImagePixelType::ARGB4444) {
        // This format has its own alpha bits, so the pixel is replaced, not blended, even at alpha
        // 0. The top four bits of each channel are kept: 0x80FF4020 becomes 0x8F42.
        const uint16_t c = uint16_t(((argb >> 16) & 0xF000u) | ((argb >> 12) & 0x0F00u) | ((argb >> 8) & 0x00F0u) |
                                    ((argb >> 4) & 0x000Fu));
        FillRect16(first, int32_t(w), int32_t(h), pitch, c);
    } else if (alpha == 255) {
        FillRect16(first, int32_t(w), int32_t(h), pitch, RGB888ToRGB565(argb));
    } else if (alpha != 0) {
        FillRect16Blend(first, int32_t(w), int32_t(h), pitch, argb);
    }
}

// Takes image coordinates with the translation already added. Arcs, triangles and round corners
// send their single pixels and spans through here, so each piece is clipped on its own and the
// callers need no bounds checks.
void javax_microedition_lcdui_Graphics::fillTarget(int64_t x, int64_t y, int64_t width, int64_t height) {
    Pixels16 px;
    if (!targetPixels(px)) return;
    if (!ClipRectangle(activeClip(px), x, y, width, height)) return;
    uint16_t* first = px.data + y * px.stride + x;
    if ((m_colour >> 24) == 0xFF)
        FillRect16(first, int32_t(width), int32_t(height), px.stride * 2, RGB888ToRGB565(m_colour));
    else
        FillRect16Alpha(first, int32_t(width), int32_t(height), px.stride * 2, m_colour);
}

void javax_microedition_lcdui_Graphics::fillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    fillTarget(int64_t(x) + m_originX, int64_t(y) + m_originY, width, height);
}

void javax_microedition_lcdui_Graphics::drawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Zero is allowed: both end points of a line are drawn, so the outline covers width + 1 by
    // height + 1 pixels. x 10 with width 5 reaches columns 10 to 15.
    if (width < 0 || height < 0) return;
    int32_t right = clampInt(int64_t(x) + width);
    int32_t bottom = clampInt(int64_t(y) + height);
    drawLine(x, y, right, y);
    drawLine(x, y, x, bottom);
    drawLine(right, y, right, bottom);
    drawLine(x, bottom, right, bottom);
}

// ---- lines -------------------------------------------------------------------------------

namespace {

// The Bresenham walk shared by the opaque and blended lines.
template <class Plot>
void walkLine(void* first, int32_t dx, int32_t dy, int32_t pitch, Plot plot) {
    // Walks from the first pixel without any bounds check, so both ends must already lie inside
    // the image.
    auto* p = static_cast<uint16_t*>(first);
    const ptrdiff_t stepX = dx < 0 ? -1 : 1;
    const ptrdiff_t stepY = (dy < 0 ? -1 : 1) * ptrdiff_t(pitch / 2);
    const int64_t adx = std::llabs(int64_t(dx));
    const int64_t ady = std::llabs(int64_t(dy));
    // One step is taken along the longer axis for each point, and the error term decides when the
    // shorter axis moves too.
    const bool xMajor = adx >= ady;
    const int64_t major = xMajor ? adx : ady;
    const int64_t minor = xMajor ? ady : adx;
    const ptrdiff_t majorStep = xMajor ? stepX : stepY;
    const ptrdiff_t minorStep = xMajor ? stepY : stepX;
    // For dx 5 and dy 2 the error starts at -1 and the points are (0,0), (1,0), (2,1), (3,1),
    // (4,2), (5,2).
    int64_t error = 2 * minor - major;
    for (int64_t i = 0;; ++i) {
        plot(*p);
        // Leaves after plotting but before stepping, so major + 1 points are drawn, a line of no
        // length still gives one, and the pointer never moves past the last pixel.
        if (i == major) break;
        if (error >= 0) {
            p += minorStep;
            error -= 2 * major;
        }
        error += 2 * minor;
        p += majorStep;
    }
}

}  // namespace

void DrawLine16(void* first, int32_t dx, int32_t dy, int32_t pitch, uint16_t colour) {
    walkLine(first, dx, dy, pitch, [colour](uint16_t& d) { d = colour; });
}

void DrawLine16Alpha(void* first, int32_t dx, int32_t dy, int32_t pitch, uint16_t colour, int32_t alpha) {
    const int32_t sr = colour >> 11, sg = (colour >> 5) & 63, sb = colour & 31;
    walkLine(first, dx, dy, pitch, [=](uint16_t& d) {
        int32_t r = d >> 11, g = (d >> 5) & 63, b = d & 31;
        // A negative difference is shifted with rounding downward, as in FillRect16Blend; alpha 0
        // leaves the pixel unchanged.
        r += ((sr - r) * alpha) >> 8;
        g += ((sg - g) * alpha) >> 8;
        b += ((sb - b) * alpha) >> 8;
        d = uint16_t((r << 11) | (g << 5) | b);
    });
}

// One bit for each side the point lies beyond: 1 above, 2 below, 4 right, 8 left. Zero means
// inside, and a corner sets two bits, as (-1, -1) gives 9.
int32_t ComputeOutCode(int64_t x, int64_t y, int64_t width, int64_t height) {
    int32_t code = 0;
    if (y < 0) code |= 1;
    if (y >= height) code |= 2;
    if (x >= width) code |= 4;
    if (x < 0) code |= 8;
    return code;
}

bool ClipLine(int32_t left, int32_t top, int32_t width, int32_t height, int64_t& x0, int64_t& y0,
              int64_t& x1, int64_t& y1) {
    // An empty clip box arrives here as a width or height of 0 or less.
    if (width <= 0 || height <= 0) return false;
    // Relative to the clip's corner; products are taken in 128 bits.
    __int128 ax = x0 - left, ay = y0 - top, bx = x1 - left, by = y1 - top;
    int32_t codeA = ComputeOutCode(int64_t(ax), int64_t(ay), width, height);
    int32_t codeB = ComputeOutCode(int64_t(bx), int64_t(by), width, height);
    // Each pass puts one end point on an edge; a few passes always settle it.
    for (int pass = 0; pass < 16; ++pass) {
        // The caller's end points are written back only on success, moved from the clip's corner
        // to image coordinates again.
        if ((codeA | codeB) == 0) {
            x0 = int64_t(ax) + left;
            y0 = int64_t(ay) + top;
            x1 = int64_t(bx) + left;
            y1 = int64_t(by) + top;
            return true;
        }
        // Both ends lie beyond the same side, so no part of the line can be inside.
        if ((codeA & codeB) != 0) return false;
        const int32_t code = codeA != 0 ? codeA : codeB;
        __int128 x, y;
        if (code & 1) {
            // The divisor cannot be 0: the other end is not above the box too, or the test before
            // would have ended the call. The formula starts from point a even when b is being
            // moved, since both lie on the same line.
            x = ax - (bx - ax) * ay / (by - ay);
            y = 0;
        } else if (code & 2) {
            x = ax + (bx - ax) * (height - ay) / (by - ay);
            // The crossing is worked out at the exclusive edge, but the point is put on the last
            // row inside; on the edge itself its bit would stay set. With height 10, the line
            // (0,0) to (20,20) gives (10,9).
            y = height - 1;
        } else if (code & 4) {
            y = ay + (by - ay) * (width - ax) / (bx - ax);
            x = width - 1;
        } else {
            y = ay - (by - ay) * ax / (bx - ax);
            x = 0;
        }
        x = clampWide(x);
        y = clampWide(y);
        // This tells the two ends apart reliably: code is never 0, and two equal nonzero codes
        // were already rejected by the shared-side test.
        if (code == codeA) {
            ax = x;
            ay = y;
            // Moving to one edge can leave the point beyond another, so its code is taken afresh
            // and the next pass may move it again.
            codeA = ComputeOutCode(int64_t(ax), int64_t(ay), width, height);
        } else {
            bx = x;
            by = y;
            codeB = ComputeOutCode(int64_t(bx), int64_t(by), width, height);
        }
    }
    return false;
}

void javax_microedition_lcdui_Graphics::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t ax = int64_t(x1) + m_originX, ay = int64_t(y1) + m_originY;
    int64_t bx = int64_t(x2) + m_originX, by = int64_t(y2) + m_originY;
    Pixels16 px;
    if (!targetPixels(px)) return;
    ClipBox clip = activeClip(px);
    // After this both ends are inside the view, which makes the address valid and lets the
    // differences fit 32 bits.
    if (!ClipLine(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, ax, ay, bx, by))
        return;
    uint16_t* first = px.data + ay * px.stride + ax;
    uint16_t colour = RGB888ToRGB565(m_colour);
    int32_t alpha = int32_t(m_colour >> 24);
    if (alpha == 0xFF)
        DrawLine16(first, int32_t(bx - ax), int32_t(by - ay), px.stride * 2, colour);
    else
        DrawLine16Alpha(first, int32_t(bx - ax), int32_t(by - ay), px.stride * 2, colour, alpha);
}

// ---- arcs ----------------------------------------------------------------------------------

void ArcQuadrantMask(javax_microedition_lcdui_Graphics* g, int64_t cx, int64_t cy, int64_t dx, int64_t dy,
                     int32_t mask, int32_t mode) {
    // The mask bits run counterclockwise from the upper right quadrant: 1 upper right, 2 upper
    // left, 4 lower left, 8 lower right. dx and dy are distances from the centre.
    if (mode == 0) {
        if (mask & 1) g->fillTarget(cx + dx, cy - dy, 1, 1);
        if (mask & 2) g->fillTarget(cx - dx, cy - dy, 1, 1);
        if (mask & 4) g->fillTarget(cx - dx, cy + dy, 1, 1);
        if (mask & 8) g->fillTarget(cx + dx, cy + dy, 1, 1);
    } else {
        // The filled form draws a row from the centre column out to the edge, both included: dx 3
        // is a span of 4 pixels.
        if (mask & 1) g->fillTarget(cx, cy - dy, dx + 1, 1);
        if (mask & 2) g->fillTarget(cx - dx, cy - dy, dx + 1, 1);
        if (mask & 4) g->fillTarget(cx - dx, cy + dy, dx + 1, 1);
        if (mask & 8) g->fillTarget(cx, cy + dy, dx + 1, 1);
    }
}

void DrawEllipseArc(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t width,
                    int32_t height, int32_t startAngle, int32_t arcAngle, int32_t mode) {
    if (width < 0 || height < 0) return;
    // The outline spans 2 * rx + 1 columns, so widths 6 and 7 both give rx 3 and seven columns.
    const int64_t rx = width >> 1, ry = height >> 1;
    // The limit also keeps the products of rx² and ry² below within 64 bits.
    if (rx > kMaxRadius || ry > kMaxRadius) return;
    const int64_t cx = int64_t(x) + rx + g->m_originX;
    const int64_t cy = int64_t(y) + ry + g->m_originY;

    int64_t start = startAngle;
    // Folds into 1 to 360 rather than 0 to 359, so that an end of 360 or 720 stays 360 and can
    // close the last quadrant.
    if (start > 360) start = (start - 1) % 360 + 1;
    int64_t end = start + arcAngle;
    if (end > 360) end = (end - 1) % 360 + 1;
    int32_t mask = 0;
    // Quadrant k is marked only if the range from start to end covers all of its 90 degrees: start
    // 90 with arc 180 ends at 270 and gives mask 2 | 4 = 6.
    for (int k = 0; k < 4; ++k)
        if (start <= 90 * k && end >= 90 * (k + 1)) mask |= 1 << k;
    if (mask == 0) return;

    // Midpoint ellipse over the first quadrant, from (0, ry).
    const int64_t rx2 = rx * rx, ry2 = ry * ry;
    int64_t px = 0, py = ry;
    int64_t stepX = 0, stepY = 2 * rx2 * py;  // 2 ry² x and 2 rx² y, the region-one test
    ArcQuadrantMask(g, cx, cy, px, py, mask, mode);
    // The sign of d1 tells whether the next point stays on its row. For rx 4 and ry 2 it starts at
    // 4 - 32 + 4 = -24, and the points are (0,2), (1,2), (2,2), (3,1), (4,0).
    int64_t d1 = ry2 - rx2 * ry + (rx2 + 2) / 4;
    // The first region moves one column each pass, while the curve is flatter than 45 degrees.
    while (stepX < stepY) {
        ++px;
        stepX += 2 * ry2;
        if (d1 < 0) {
            d1 += ry2 + stepX;
        } else {
            --py;
            stepY -= 2 * rx2;
            d1 += ry2 + stepX - stepY;
        }
        ArcQuadrantMask(g, cx, cy, px, py, mask, mode);
    }
    // Restarts the decision value for the steep part. ry²(px + ½)² is written out as ry²(px² + px)
    // + ry²/4 to stay in integers.
    int64_t d2 = ry2 * (px * px + px) + (ry2 + 2) / 4 + rx2 * (py - 1) * (py - 1) - rx2 * ry2;
    // Here each pass goes down one row, and px grows only when d2 is 0 or less. It ends with row
    // 0, the ellipse's widest.
    while (py > 0) {
        --py;
        stepY -= 2 * rx2;
        if (d2 > 0) {
            d2 += rx2 - stepY;
        } else {
            ++px;
            stepX += 2 * ry2;
            d2 += rx2 - stepY + stepX;
        }
        ArcQuadrantMask(g, cx, cy, px, py, mask, mode);
    }
}

void javax_microedition_lcdui_Graphics::drawArc(int32_t x, int32_t y, int32_t width, int32_t height,
                                                int32_t startAngle, int32_t arcAngle) {
    DrawEllipseArc(this, x, y, width, height, startAngle, arcAngle, 0);
}

void javax_microedition_lcdui_Graphics::fillArc(int32_t x, int32_t y, int32_t width, int32_t height,
                                                int32_t startAngle, int32_t arcAngle) {
    DrawEllipseArc(this, x, y, width, height, startAngle, arcAngle, 1);
}

// ---- triangles -----------------------------------------------------------------------------

void javax_microedition_lcdui_Graphics::fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                     int32_t x3, int32_t y3) {
    struct Point {
        int64_t x, y;
    };
    Point p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    // Sorted by y; points on one row keep their order.
    if (p[1].y < p[0].y) std::swap(p[0], p[1]);
    if (p[2].y < p[1].y) std::swap(p[1], p[2]);
    if (p[1].y < p[0].y) std::swap(p[0], p[1]);
    const Point& top = p[0];
    const Point& mid = p[1];
    const Point& bottom = p[2];

    // Inverse slopes in 8.8 fixed point, truncated; 0 on one row.
    auto slope = [](const Point& a, const Point& b) -> int64_t {
        // The points are sorted, so the divisor is positive: 3 columns over 2 rows is 768 / 2 =
        // 384, or 1.5 pixels per row.
        return a.y == b.y ? 0 : ((b.x - a.x) * 256) / (b.y - a.y);
    };
    const int64_t topMid = slope(top, mid), topBottom = slope(top, bottom), midBottom = slope(mid, bottom);
    __int128 left = top.x * 256, right = top.x * 256;
    // With a flat top the edges start from two different corners, and the upper part below has no
    // rows to draw or advance over.
    if (top.y == mid.y) {
        left = std::min(top.x, mid.x) * 256;
        right = std::max(top.x, mid.x) * 256;
    }

    Pixels16 px;
    if (!targetPixels(px)) return;
    const ClipBox clip = activeClip(px);
    // Rows outside the clip draw nothing: they are skipped by advancing the
    // edges by whole rows at once.
    const int64_t firstRow = int64_t(clip.top) - m_originY;
    const int64_t lastRow = int64_t(clip.bottom) - 1 - m_originY;
    auto spans = [&](int64_t from, int64_t to, int64_t leftSlope, int64_t rightSlope) {
        // Rows from..to inclusive; the edges leave advanced past row to.
        if (to < from) return;
        int64_t begin = std::max(from, firstRow), finish = std::min(to, lastRow);
        if (begin <= finish) {
            // Jumps straight to the first visible row, so a tall triangle costs only the rows it
            // shows. 128 bits hold the product of slope and row count.
            __int128 l = left + __int128(begin - from) * leftSlope;
            __int128 r = right + __int128(begin - from) * rightSlope;
            for (int64_t row = begin; row <= finish; ++row, l += leftSlope, r += rightSlope) {
                __int128 spanLeft = l >> 8;
                // The right edge is exclusive: edges at -10 and 5 give 15 pixels, and a tip where
                // both meet gives none.
                fillTarget(clampWide(spanLeft + m_originX), row + m_originY, clampWide((r >> 8) - spanLeft), 1);
            }
        }
        // Advances over the whole range, clipped or not, because the lower part must start from
        // where the edges stand at the middle corner.
        left += __int128(to - from + 1) * leftSlope;
        right += __int128(to - from + 1) * rightSlope;
    };
    // Above the middle corner both edges leave one point, so the smaller slope is the left edge.
    spans(top.y, mid.y - 1, std::min(topMid, topBottom), std::max(topMid, topBottom));
    // Below it the edges run together, so the larger slope is the left one. For (0,0), (-10,10),
    // (10,20) the edges stand at -10 and 5 on row 10, and slopes 512 and 128 bring both to 10 on
    // row 20.
    spans(mid.y, bottom.y, std::max(topBottom, midBottom), std::min(topBottom, midBottom));
}

// ---- rounded rectangles ---------------------------------------------------------------------

namespace {

// The midpoint circle of radius r over one octant; visit(a, b) for every
// point, b from r down.
template <class Visit>
void circleOctant(int64_t r, Visit visit) {
    // dE and dSE are the amounts added to d for a step along the row and for a diagonal one;
    // keeping them up to date avoids multiplying. Radius 3 visits (0,3), (1,3), (2,2), and radius
    // 0 only (0,0).
    int64_t a = 0, b = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
    visit(a, b);
    while (b > a) {
        if (d < 0) {
            d += dE;
            dE += 2;
            dSE += 2;
        } else {
            d += dSE;
            dE += 2;
            dSE += 4;
            --b;
        }
        ++a;
        visit(a, b);
    }
}

}  // namespace

void javax_microedition_lcdui_Graphics::drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                                      int32_t cornerSize) {
    if (width < 0 || height < 0) return;
    // Corner size 12 gives radius 5; sizes up to 3 give 0 and so square corners.
    const int64_t r = std::max<int64_t>(int64_t(cornerSize) - 2, 0) / 2;
    if (r > kMaxRadius) return;
    const int64_t left = int64_t(x) + m_originX, top = int64_t(y) + m_originY;
    const int64_t right = left + width, bottom = top + height;
    auto line = [this](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        // drawLine adds the translation itself, so it is taken off again here, while fillTarget
        // below gets image coordinates directly.
        drawLine(clampInt(ax - m_originX), clampInt(ay - m_originY), clampInt(bx - m_originX),
                 clampInt(by - m_originY));
    };
    line(left + r, top, right - r, top);
    line(left + r, bottom, right - r, bottom);
    line(left, top + r, left, bottom - r);
    line(right, top + r, right, bottom - r);
    auto corners = [&](int64_t a, int64_t b) {
        // Each point is mirrored around the four corner centres, which lie r inside the
        // rectangle's edges.
        fillTarget(left + r - a, top + r - b, 1, 1);
        fillTarget(right - r + a, top + r - b, 1, 1);
        fillTarget(left + r - a, bottom - r + b, 1, 1);
        fillTarget(right - r + a, bottom - r + b, 1, 1);
    };
    circleOctant(r, [&](int64_t a, int64_t b) {
        corners(a, b);
        // Swapping the two distances gives the other half of each quarter circle.
        corners(b, a);
    });
}

void javax_microedition_lcdui_Graphics::fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                                      int32_t cornerSize) {
    if (width < 0 || height < 0) return;
    const int64_t r = std::max<int64_t>(int64_t(cornerSize) - 2, 0) / 2;
    if (r > kMaxRadius) return;
    const int64_t left = int64_t(x) + m_originX, top = int64_t(y) + m_originY;
    const int64_t right = left + width, bottom = top + height;
    // Nested outlines through the corner points, then the centre.
    auto outline = [&](int64_t a, int64_t b) {
        // The point (0, r) gives the box from top to bottom edge between the corners, and swapped
        // to (r, 0) the one over the full width.
        int64_t l = left + r - a, t = top + r - b, rr = right - r + a, bb = bottom - r + b;
        // Both edge columns belong to the outline, hence the extra 1 in each length.
        fillTarget(l, t, rr - l + 1, 1);
        fillTarget(l, bb, rr - l + 1, 1);
        fillTarget(l, t, 1, bb - t + 1);
        fillTarget(rr, t, 1, bb - t + 1);
    };
    circleOctant(r, [&](int64_t a, int64_t b) {
        outline(a, b);
        outline(b, a);
    });
    // When the corners take up the whole width or height, the remaining size is 0 or less and
    // ClipRectangle rejects it.
    fillTarget(left + r, top + r, width - 2 * r, height - 2 * r);
}
