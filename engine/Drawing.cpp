// Drawing routines of cGame: colour interpolation, the overlay and
// translucent tiles, gradients, scaling and clipped or transformed drawing.
#include <algorithm>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "platform/lcdui/Graphics.h"

namespace {
using E = cGameEngine;
using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// A pixel rectangle in the coordinates of the Graphics clip. The draw methods keep one as the
// saved clip and a second as the part they may paint.
struct Clip {
    int32_t x, y, w, h;
};
Clip clipOf(Graphics* g) { return {g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()}; }
// The rectangle cut to the clip (width or height below 1 when they miss).
Clip intersect(const Clip& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The left and top edges move inward to the later start, then the sizes are measured from
    // there to the earlier end. Clip 0, 0, 100, 100 with x 90, y 10, w 30, h 20 gives 90, 10, 10,
    // 20.
    const int32_t left = std::max(x, c.x), top = std::max(y, c.y);
    return {left, top, std::min(x + w, c.x + c.w) - left, std::min(y + h, c.y + c.h) - top};
}

// The mask drops the sign bits that the right shift copies down, so an alpha of 0xFF comes out as
// 255, not -1.
int32_t channel(int32_t c, int32_t shift) { return (c >> shift) & 0xFF; }

// Whether the overlay tile is whole and of one colour.
bool overlayTileIsOneColour() {
    IntArray* tile = E::s_overlayTile;
    constexpr int32_t n = E::kOverlayTileSize * E::kOverlayTileSize;
    // The class and length are tested before any element is read, because the scan below reads all
    // 256 of them.
    if (!isLive(tile) || tile->m_classId != ClassId::IntArray || tile->m_data == nullptr || tile->m_length < n)
        return false;
    const int32_t* p = tile->data();
    return std::all_of(p, p + n, [first = p[0]](int32_t v) { return v == first; });
}
}  // namespace

// Each channel is mixed separately, so no carry crosses into its neighbour. From 200 to 0 at t = 1
// of 3 a channel gives 200 + (-200 / 3) = 134, as the division truncates toward zero. The product
// is a 32-bit int, which bounds tMax to about 8.4 million.
int32_t cGameEngine::lerpColor(int32_t c0, int32_t c1, int32_t t, int32_t tMax, bool withAlpha) {
    if (tMax < 1) return c1;
    t = std::clamp(t, 0, tMax);
    auto mix = [&](int32_t shift) {
        const int32_t a = channel(c0, shift), b = channel(c1, shift);
        return a + (b - a) * t / tMax;
    };
    const int32_t alpha = withAlpha ? mix(24) : 0xFF;
    return int32_t(uint32_t(alpha) << 24 | uint32_t(mix(16)) << 16 | uint32_t(mix(8)) << 8 | uint32_t(mix(0)));
}

void cGameEngine::setOverlayColor(int32_t colour) {
    if (s_overlayTile == nullptr) {
        s_overlayTile = newIntArray(kOverlayTileSize * kOverlayTileSize);
        if (s_overlayTile == nullptr || s_overlayTile->m_data == nullptr) {
            // An array without storage is dropped, so drawOverlay sees no tile and the next call
            // tries the allocation again.
            s_overlayTile = nullptr;
            return;
        }
    } else if (s_overlayTile->data()[0] == colour) {
        // The fill below writes the whole tile, so its first element stands for all of them. A
        // tile made just now skips this test and is filled even for colour 0.
        return;
    }
    std::fill(s_overlayTile->data(), s_overlayTile->data() + s_overlayTile->m_length, colour);
}

void cGameEngine::drawOverlay(int32_t x, int32_t y, int32_t w, int32_t h) {
    Graphics* g = s_graphics;
    if (!isLive(g) || s_overlayTile == nullptr) return;
    const Clip old = clipOf(g);
    const Clip c = intersect(old, x, y, w, h);
    // The sizes are held at 0 because intersect answers negative ones when the rectangle misses
    // the clip.
    g->setClip(c.x, c.y, std::max(c.w, 0), std::max(c.h, 0));
    if (c.w > 0 && c.h > 0) {
        if (overlayTileIsOneColour()) {
            // The tiles laid from (x, y) cover the rectangle, and the clip
            // lies inside it: one fill of the clip draws the same pixels.
            g->fillLikeRGB(c.x, c.y, c.w, c.h, uint32_t(s_overlayTile->data()[0]));
        } else {
            // Tiles are laid from the rectangle's corner, not the clip's, so the pattern keeps its
            // place when the clip changes. A width of 40 takes tiles at 0, 16 and 32, and the clip
            // cuts the last one's 8 extra columns.
            for (int32_t tx = x; tx < x + w; tx += kOverlayTileSize)
                for (int32_t ty = y; ty < y + h; ty += kOverlayTileSize)
                    g->drawRGB(s_overlayTile, 0, kOverlayTileSize, tx, ty, kOverlayTileSize, kOverlayTileSize, true);
        }
    }
    g->setClip(old.x, old.y, old.w, old.h);
}

void cGameEngine::makeTranslucentTile(int32_t colour) {
    // The image is tested too: s_tileColor starts at 0, so a first request for colour 0 would
    // otherwise match with no image made.
    if (colour == s_tileColor && s_tileImage != nullptr) return;
    constexpr int32_t n = kTranslucentTileSize * kTranslucentTileSize;
    // The sprite code's pixel buffer is reused when there is one, so s_tileBuffer may name a
    // shared array and not one of its own.
    IntArray* pixels = ASprite::s_rgbBuffer != nullptr ? ASprite::s_rgbBuffer : newIntArray(n);
    if (pixels == nullptr || pixels->m_data == nullptr) return;
    // The colour is recorded only once a buffer is at hand; an earlier return leaves the old
    // colour and image as a matching pair.
    s_tileColor = colour;
    s_tileBuffer = pixels;
    std::fill(pixels->data(), pixels->data() + n, colour);
    s_tileImage = Image::createRGBImage(pixels, kTranslucentTileSize, kTranslucentTileSize, true);
}

void cGameEngine::fillTranslucentRect(Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!isLive(g) || s_tileImage == nullptr) return;
    const Clip old = clipOf(g);
    const Clip c = intersect(old, x, y, w, h);
    if (c.w < 1 || c.h < 1) return;
    g->setClip(c.x, c.y, c.w, c.h);
    // Tiling can start at the clipped corner because the tile is one colour. The steps equal the
    // tile size, so tiles do not overlap and no pixel is blended twice.
    for (int32_t tx = c.x; tx < c.x + c.w; tx += kTranslucentTileSize)
        for (int32_t ty = c.y; ty < c.y + c.h; ty += kTranslucentTileSize)
            g->drawImage(s_tileImage, tx, ty, Graphics::TOP | Graphics::LEFT);
    g->setClip(old.x, old.y, old.w, old.h);
}

void cGameEngine::fillGradient(int32_t, int32_t y, int32_t, int32_t h, int32_t c0, int32_t c1) {
    Graphics* g = s_graphics;
    if (!isLive(g) || h < 1) return;
    const int32_t band = h / kGradientBands;
    const int32_t bands = band < 1 ? 1 : kGradientBands;
    for (int32_t i = 0; i < bands; ++i) {
        const int32_t top = y + i * band;
        // The last band takes what the division left over: h = 45 gives nine bands of 4 and a last
        // one of 9.
        const int32_t height = i == bands - 1 ? y + h - top : band;
        // A single band would pass a tMax of 0, for which lerpColor answers c1, so c0 is taken
        // directly.
        g->setColor(bands == 1 ? c0 : lerpColor(c0, c1, i, bands - 1, false));
        g->fillRect(0, top, s_screenWidth, height);
    }
}

// Nearest-pixel scaling: each target position maps to a source index rounded down. Widening 4
// pixels to 6 reads columns 0, 0, 1, 2, 2, 3. With an unusable source the new array is returned
// without being written here.
IntArray* cGameEngine::scalePixels(IntArray* src, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH) {
    // The product is formed in 64 bits so that an oversized target is refused before it can wrap
    // into a small length.
    if (dstW < 0 || dstH < 0 || int64_t(dstW) * dstH > 0x7FFFFFFF) return nullptr;
    IntArray* out = newIntArray(dstW * dstH);
    if (out == nullptr || out->m_data == nullptr || dstH < 1 || dstW < 1) return out;
    if (src == nullptr || srcW < 1 || srcH < 1 || src->m_length < srcW * srcH) return out;
    const int32_t* s = src->data();
    int32_t* d = out->data();
    for (int32_t dy = 0; dy < dstH; ++dy) {
        const int32_t* row = s + int32_t(int64_t(dy) * srcH / dstH) * srcW;
        for (int32_t dx = 0; dx < dstW; ++dx) *d++ = row[int64_t(dx) * srcW / dstW];
    }
    return out;
}

// Reads the pixels out, scales them and builds a new image. An unchanged size or a failed step
// before that answers img itself, so the caller must not assume it holds a separate image.
Image* cGameEngine::scaleImage(Image* img, int32_t w, int32_t h, int32_t newW, int32_t newH) {
    newW = std::max(newW, 1);
    newH = std::max(newH, 1);
    if (w == newW && h == newH) return img;
    if (!isLive(img) || w < 1 || h < 1) return img;
    IntArray* pixels = newIntArray(w * h);
    if (pixels == nullptr || pixels->m_data == nullptr) return img;
    img->getRGB(pixels, 0, w, 0, 0, w, h);
    IntArray* scaled = scalePixels(pixels, w, h, newW, newH);
    if (scaled == nullptr || scaled->m_data == nullptr) return img;
    return Image::createRGBImage(scaled, newW, newH, true);
}

void cGameEngine::drawImageRegion(Image* img, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t transform,
                                  int32_t x, int32_t y, int32_t anchor) {
    if (!isLive(img) || !isLive(s_graphics)) return;
    // A negative start is taken off the size before it is zeroed: sx = -5 with w = 20 becomes sx =
    // 0 with w = 15.
    if (sx < 0) {
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        sy = 0;
    }
    if (sx + w >= img->getWidth()) w = img->getWidth() - sx;
    if (sy + h >= img->getHeight()) h = img->getHeight() - sy;
    // A region wholly beyond an edge has been cut to a size below 1 by now and is not drawn.
    if (w >= 1 && h >= 1) s_graphics->drawRegion(img, sx, sy, w, h, transform, x, y, anchor);
}

void cGameEngine::drawTransformedRGB(Graphics* g, IntArray* rgb, int32_t offset, int32_t scan, int32_t x, int32_t y,
                                     int32_t w, int32_t h, bool processAlpha, int32_t, int32_t transform) {
    if (!isLive(g) || rgb == nullptr) return;
    transform &= 7;
    if (transform == 0) {
        g->drawRGB(rgb, offset, scan, x, y, w, h, processAlpha);
        return;
    }
    // The transformed block starts at 0 of its buffer.
    const bool turn = transform & spriteformat::kRotate90;
    // A quarter turn swaps the sides, so a 10 x 4 block is drawn 4 wide and 10 high, and its row
    // length becomes 4.
    const int32_t dw = turn ? h : w, dh = turn ? w : h;
    IntArray* result = ASprite::transformRGB(rgb, dw, dh, transform);
    if (result != nullptr) g->drawRGB(result, 0, dw, x, y, dw, dh, processAlpha);
}

int32_t cGameEngine::prepareTransformBuffer(Graphics*, IntArray* rgb) {
    ASprite::getRGBBuffer(rgb);
    return 0;
}

void cGameEngine::getImageRGB(Image* img, IntArray* rgb, int32_t offset, int32_t scan, int32_t x, int32_t y,
                              int32_t w, int32_t h) {
    // When the image is not live, rgb keeps its earlier contents, and the caller gets no sign of
    // it.
    if (isLive(img)) img->getRGB(rgb, offset, scan, x, y, w, h);
}

void cGameEngine::setClip(Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The clip stays in force after the call; the old one is not saved as drawOverlay does.
    if (isLive(g)) g->setClip(x, y, w, h);
}

void cGameEngine::fillRect(Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (isLive(g)) g->fillRect(x, y, w, h);
}

void cGameEngine::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (isLive(s_graphics)) s_graphics->drawRect(x, y, w, h);
}
