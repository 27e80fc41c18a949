// Sprite banks: frames rendered to ARGB arrays and the eight transforms of
// ARGB blocks.
#include <cstring>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "platform/lcdui/Graphics.h"

namespace {
namespace sf = spriteformat;
using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;
}  // namespace

// Paints the frame onto a magenta off-screen image, reads it back and makes the magenta
// transparent. The result may be a new array when out is null or too short, so callers must use
// the returned pointer.
IntArray* ASprite::renderFrameRGB(int32_t frame, IntArray* out, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return out;
    // The later products are computed as int, so a size that would overflow them is turned away
    // first.
    if (int64_t(width) * height > 0x7FFFFFFF) return out;
    if (out == nullptr || out->m_length < width * height) {
        out = newIntArray(width * height);
        if (out == nullptr || out->m_data == nullptr) return nullptr;
    }
    Image* image = Image::createImage(width, height);
    if (image == nullptr) return out;
    Graphics* g = image->getGraphics();
    if (g == nullptr) return out;
    g->setColor(int32_t(0xFFFF00FFu));
    g->fillRect(0, 0, width, height);
    // Subtracting the frame's own position puts its top-left corner at 0, 0 of the image.
    paintFrame(g, frame, -getFrameX(frame), -getFrameY(frame), 0, 0, 0);
    image->getRGB(out, 0, width, 0, 0, width, height);
    Graphics* screen = cGameEngine::s_graphics;
    // The background is compared in the form the display gives magenta, which may differ from
    // 0xFF00FF. Pixels of the frame that have this same colour become transparent too.
    const uint32_t key =
        uint32_t(isLive(screen) ? screen->getDisplayColor(0xFF00FF) : 0xFF00FF) & 0x00FFFFFFu;
    uint32_t* p = reinterpret_cast<uint32_t*>(out->data());
    for (int32_t i = 0, n = width * height; i < n; ++i)
        if ((p[i] & 0x00FFFFFFu) == key) p[i] = sf::kTransparentARGB;
    return out;
}

IntArray* ASprite::getRGBBuffer(IntArray* current) {
    // Hands out a buffer other than current, so a transform can read one while it writes the
    // other. Chained transforms alternate between the two, each overwriting an earlier result.
    if (current == s_rgbBuffer && current != nullptr) {
        if (s_transformBuffer == nullptr) s_transformBuffer = newIntArray(kBufferSize);
        return s_transformBuffer;
    }
    return rgbBuffer();
}

// w and h are the size of the result, and t = 0 returns src itself without a copy.
IntArray* ASprite::transformRGB(IntArray* src, int32_t w, int32_t h, int32_t t) {
    t &= 7;
    if (t == 0) return src;
    if (src == nullptr || w < 0 || h < 0 || int64_t(w) * h > kBufferSize || src->m_length < w * h) return nullptr;
    IntArray* dst = getRGBBuffer(src);
    if (dst == nullptr || dst->m_data == nullptr || dst == src) return nullptr;
    const int32_t* s = src->data();
    int32_t* d = dst->data();
    // Source block: W x H for flips, H x W for quarter turns (rows of ws).
    switch (t) {
        case 1:
            for (int32_t y = 0; y < h; ++y) {
                const int32_t* row = s + y * w + w - 1;
                for (int32_t x = 0; x < w; ++x) *d++ = row[-x];
            }
            break;
        case 2:
            for (int32_t y = 0; y < h; ++y) std::memcpy(d + y * w, s + (h - 1 - y) * w, size_t(w) * 4);
            break;
        case 3:
            for (int32_t i = 0, n = w * h; i < n; ++i) d[i] = s[n - 1 - i];
            break;
        default: {
            // Result row y walks a source column: start index and step.
            const int32_t ws = h;  // the source's row length
            const bool fromBottom = t == 4 || t == 5;
            const int32_t step = fromBottom ? -ws : ws;
            for (int32_t y = 0; y < h; ++y) {
                // For t = 4, w = 2 and h = 3, the source rows a b c and d e f give d a, e b and f
                // c, a clockwise turn. For t = 7 they give c f, b e and a d.
                const int32_t column = (t == 4 || t == 6) ? y : h - 1 - y;
                const int32_t* p = s + (fromBottom ? (w - 1) * ws : 0) + column;
                for (int32_t x = 0; x < w; ++x, p += step) *d++ = *p;
            }
            break;
        }
    }
    return dst;
}
