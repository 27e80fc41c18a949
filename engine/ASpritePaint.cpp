// Sprite banks: the paint walk (animation frame -> frame -> frame-module ->
// module), which also measures frames when run without a Graphics.
#include <algorithm>
#include <utility>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "platform/lcdui/Graphics.h"

namespace {
namespace sf = spriteformat;
using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// The values of an arc or triangle module, or null.
const int16_t* moduleValues(const ASprite* s, int32_t m, int32_t n) {
    if (s->moduleParamIndex == nullptr || s->moduleParams == nullptr) return nullptr;
    const int16_t* index = s->moduleParamIndex->data();
    // The index holds pairs, as loadModules wrote them. With 3, 0, 7, 2 and m = 7 the values start
    // at position 2, and n = 4 then needs at least six values in moduleParams.
    for (int32_t i = 0; i + 1 < s->moduleParamIndex->m_length; i += 2) {
        if (index[i] != m) continue;
        const int32_t first = index[i + 1];
        return first >= 0 && first + n <= s->moduleParams->m_length ? s->moduleParams->data() + first : nullptr;
    }
    return nullptr;
}

void drawShape(const ASprite* s, Graphics* g, int32_t type, int32_t m, int32_t x, int32_t y, int32_t w, int32_t h,
               int32_t flags) {
    // The box arrives already placed and turned, so rectangles ignore the flags; arcs and
    // triangles still have to apply them to their own values.
    const int32_t colour = s->moduleColors->data()[m];
    g->setColor(colour);
    switch (type) {
        // drawRect covers one pixel more than the width and height it is given, hence the - 1.
        case sf::kModuleRect: g->drawRect(x, y, w - 1, h - 1); break;
        case sf::kModuleFillRect: {
            const uint32_t alpha = uint32_t(colour) >> 24;
            // Alpha 0 counts as opaque here, like 255: a colour given without an alpha byte still
            // fills. The values between go through the tile, which must be made first because the
            // fill call takes no colour.
            if (alpha != 0 && alpha != 255) {
                cGameEngine::makeTranslucentTile(colour);
                cGameEngine::fillTranslucentRect(g, x, y, w, h);
            } else {
                g->fillRect(x, y, w, h);
            }
            break;
        }
        case sf::kModuleArc:
        case sf::kModuleFillArc: {
            const int16_t* v = moduleValues(s, m, 2);
            if (v == nullptr) return;
            // Angles grow counter-clockwise from three o'clock. For start 0 and sweep 90, a
            // horizontal flip gives 180 - 0 - 90 = 90 with sweep 90; a vertical flip gives sweep
            // -90, which the steps below turn into start 270 with sweep 90.
            int32_t start = v[0], arc = v[1];
            // Mirrored about the vertical axis, then the horizontal, then turned.
            if (flags & sf::kFlipX) start = 180 - start - arc;
            if (flags & sf::kFlipY) {
                start = -start;
                arc = -arc;
            }
            if (flags & sf::kRotate90) start -= 90;
            // Graphics sweeps counter-clockwise inside 0 .. 360: a negative
            // sweep starts from its other end, one past 360 goes in two parts.
            if (arc < 0) {
                start += arc;
                arc = -arc;
            }
            arc = std::min(arc, 360);
            // The remainder of a negative number is negative in C++, so 360 is added before the
            // second one: -90 becomes 270.
            start = (start % 360 + 360) % 360;
            // The part beyond 360 is drawn separately from 0. Start 300 with sweep 100 gives
            // wrapped = 40, so the parts are 300 to 360 and 0 to 40. When wrapped is zero or less,
            // the second part is skipped.
            const int32_t wrapped = start + arc - 360;
            if (wrapped > 0) arc -= wrapped;
            for (const auto& [from, sweep] : {std::pair{start, arc}, std::pair{0, wrapped}}) {
                if (sweep <= 0) continue;
                if (type == sf::kModuleArc) g->drawArc(x, y, w, h, from, sweep);
                else g->fillArc(x, y, w, h, from, sweep);
            }
            break;
        }
        case sf::kModuleTriangle:
        case sf::kModuleFillTriangle: {
            // The values are two corners relative to the third, which lies at x, y.
            const int16_t* v = moduleValues(s, m, 4);
            if (v == nullptr) return;
            int32_t c[4] = {v[0], v[1], v[2], v[3]};
            for (int32_t i = 0; i < 4; i += 2) {
                if (flags & sf::kFlipX) c[i] = -c[i];
                if (flags & sf::kFlipY) c[i + 1] = -c[i + 1];
                if (flags & sf::kRotate90) {
                    const int32_t cx = c[i];
                    // A clockwise quarter turn with y pointing down: the corner 10, 0 moves to 0,
                    // 10. cx keeps the old x, which is overwritten before it is used.
                    c[i] = -c[i + 1];
                    c[i + 1] = cx;
                }
            }
            if (type == sf::kModuleTriangle) {
                g->drawLine(x, y, x + c[0], y + c[1]);
                g->drawLine(x + c[0], y + c[1], x + c[2], y + c[3]);
                g->drawLine(x, y, x + c[2], y + c[3]);
            } else {
                g->fillTriangle(x, y, x + c[0], y + c[1], x + c[2], y + c[3]);
            }
            break;
        }
        default: break;
    }
}

void drawImage(Graphics* g, Image* image, int32_t x, int32_t y, int32_t flags) {
    // The low three flag bits choose one of eight orientations. An entry of 0 means no transform
    // and takes the plain draw call.
    const int32_t t = ASprite::s_toMidpTransform[flags & 7];
    if (t != 0) g->drawRegion(image, 0, 0, image->getWidth(), image->getHeight(), t, x, y, 0);
    else g->drawImage(image, x, y, 0);
}
}  // namespace

void ASprite::paintAFrame(Graphics* g, int32_t anim, int32_t aframe, int32_t x, int32_t y, int32_t flags, int32_t hx,
                          int32_t hy) {
    const int32_t k = aframeIndex(anim, aframe);
    if (k < 0 || aframeFlags == nullptr || aframeX == nullptr || aframeY == nullptr) return;
    const int32_t frame = getAnimFrame(anim, aframe);
    int32_t ox = aframeX->data()[k], oy = aframeY->data()[k];
    int32_t f = aframeFlags->data()[k] & 15;
    // Offset and flags are changed together in the order flip X, flip Y, turn. The offset is a
    // point, so mirroring just negates it: 5, 2 turned becomes -2, 5.
    if (flags & sf::kFlipX) {
        f = compose(s_composeFlipX, f);
        ox = -ox;
    }
    if (flags & sf::kFlipY) {
        f = compose(s_composeFlipY, f);
        oy = -oy;
    }
    if (flags & sf::kRotate90) {
        f = compose(s_composeRotate, f);
        const int32_t t = ox;
        ox = -oy;
        oy = t;
    }
    paintFrame(g, frame, x + ox, y + oy, f, hx, hy);
}

void ASprite::paintFrame(Graphics* g, int32_t frame, int32_t x, int32_t y, int32_t flags, int32_t, int32_t) {
    int32_t first, count;
    if (!frameModules(frame, first, count)) return;
    for (int32_t i = 0; i < count; ++i) paintFModule(g, frame, i, x, y, flags);
}

void ASprite::paintFModule(Graphics* g, int32_t frame, int32_t index, int32_t x, int32_t y, int32_t flags) {
    int32_t first, count;
    if (!frameModules(frame, first, count) || fmModules == nullptr || fmFlags == nullptr) return;
    const int32_t k = first + index;
    if (k < 0 || k >= fmModules->m_length) return;
    int32_t f = uint8_t(fmFlags->data()[k]);
    const int32_t m = uint8_t(fmModules->data()[k]);
    // The mapped number is used for the size alone. paintModule maps for itself, so it gets the
    // unmapped m; passing sized would apply the mapping twice.
    const int32_t sized = mapModule(m);
    if (sized < 0) return;
    int32_t w = moduleWidth(sized), h = moduleHeight(sized);
    // From here w and h are the size as placed in the unturned frame, which the mirroring below
    // needs.
    if (f & sf::kRotate90) std::swap(w, h);
    int32_t ox = fmX->data()[k], oy = fmY->data()[k];
    if (flags & sf::kFlipX) {
        f = compose(s_composeFlipX, f);
        // A box has to mirror by its far edge: offset 3 and width 10 span 3 to 13, which becomes
        // -13 to -3, so the new left edge is -13.
        ox = -(w + ox);
    }
    if (flags & sf::kFlipY) {
        f = compose(s_composeFlipY, f);
        oy = -(h + oy);
    }
    if (flags & sf::kRotate90) {
        f = compose(s_composeRotate, f);
        const int32_t t = ox;
        // The bottom edge becomes the left one: offset 3, 4 with height 6 turns into -10, 3. w and
        // h need no swap afterwards, because paintModule derives the final size from the combined
        // flags.
        ox = -(h + oy);
        oy = t;
    }
    paintModule(g, m, x + ox, y + oy, f & 15);
}

void ASprite::paintModule(Graphics* g, int32_t module, int32_t x, int32_t y, int32_t flags) {
    const int32_t m = mapModule(module);
    if (m < 0) return;
    const int32_t w0 = moduleWidth(m), h0 = moduleHeight(m);
    const int32_t w = (flags & sf::kRotate90) ? h0 : w0, h = (flags & sf::kRotate90) ? w0 : h0;
    const int32_t type = moduleTypes->data()[m];
    // Without a Graphics, shapes fall through to the measuring step, so they count towards the
    // bounds like images.
    if (type != sf::kModuleImage && g != nullptr) {
        if (moduleColors != nullptr) drawShape(this, g, type, m, x, y, w, h, flags);
        return;
    }
    // The bounds can only grow here, so they must be reset before a new frame is measured.
    if (s_measureOnly == 1) {
        if (x < s_boundsMinX) s_boundsMinX = x;
        if (y < s_boundsMinY) s_boundsMinY = y;
        if (x + w > s_boundsMaxX) s_boundsMaxX = x + w;
        if (y + h > s_boundsMaxY) s_boundsMaxY = y + h;
        return;
    }
    if (g == nullptr || w < 1 || h < 1) return;
    // Modules outside the clip are dropped before the cache lookup and the decoding, which are the
    // costly steps.
    const int32_t cx = g->getClipX(), cy = g->getClipY();
    if (x + w < cx || y + h < cy || x >= cx + g->getClipWidth() || y >= cy + g->getClipHeight()) return;
    if (!hasImages()) return;
    if (Image* image = cachedImage(m)) {
        drawImage(g, image, x, y, flags);
        return;
    }
    IntArray* pixels = decodeModuleRGB(m);
    if (pixels == nullptr) return;
    if (cacheSlot >= 0 && ringKeysFit()) {
        // The cached image is built unturned, with w0 and h0, so one entry serves all orientations
        // and drawImage applies the flags at each draw.
        ensurePaletteCache(currentPalette);
        Image* image = Image::createRGBImage(pixels, w0, h0, hasTransparency != 0);
        if (image == nullptr) return;
        cacheModuleImage(m, image);
        drawImage(g, image, x, y, flags);
        return;
    }
    cGameEngine::drawTransformedRGB(g, pixels, 0, w0, x, y, w0, h0, hasTransparency != 0, 0, flags);
}
