// Sprite banks: frame and animation geometry.
#include "engine/ASprite.h"

namespace {
namespace sf = spriteformat;

// Value i of the frame rectangles: signed for x and y, unsigned sizes.
int32_t rectValue(const Array* rects, int32_t i, bool isSize) {
    if (rects == nullptr || i < 0 || i >= rects->m_length) return 0;
    if (rects->m_classId == ClassId::ShortArray) {
        const int16_t v = static_cast<const ShortArray*>(rects)->data()[i];
        return isSize ? uint16_t(v) : v;
    }
    const int8_t v = static_cast<const ByteArray*>(rects)->data()[i];
    return isSize ? uint8_t(v) : v;
}
}  // namespace

int32_t ASprite::getFrameX(int32_t frame) const { return rectValue(frameRects, 4 * frame, false); }
int32_t ASprite::getFrameY(int32_t frame) const { return rectValue(frameRects, 4 * frame + 1, false); }
int32_t ASprite::getFrameWidth(int32_t frame) const { return rectValue(frameRects, 4 * frame + 2, true); }
int32_t ASprite::getFrameHeight(int32_t frame) const { return rectValue(frameRects, 4 * frame + 3, true); }

int32_t ASprite::getFModuleX(int32_t frame, int32_t i) const {
    int32_t first, count;
    if (!frameModules(frame, first, count) || fmX == nullptr) return 0;
    const int32_t k = first + i;
    return k >= 0 && k < fmX->m_length ? fmX->data()[k] : 0;
}

int32_t ASprite::getFModuleY(int32_t frame, int32_t i) const {
    int32_t first, count;
    if (!frameModules(frame, first, count) || fmY == nullptr) return 0;
    const int32_t k = first + i;
    return k >= 0 && k < fmY->m_length ? fmY->data()[k] : 0;
}

int32_t ASprite::getFrameCount() const { return frameModuleCounts == nullptr ? 0 : frameModuleCounts->m_length; }

namespace {
int32_t countModules(const ASprite* s, int32_t frame, int32_t depth) {
    int32_t first, count;
    if (!s->frameModules(frame, first, count)) return 0;
    int32_t total = count;
    if (depth >= ASprite::kMaxNesting || s->fmFlags == nullptr || s->fmModules == nullptr) return total;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = first + i;
        if (k < 0 || k >= s->fmFlags->m_length) break;
        if (!(s->fmFlags->data()[k] & sf::kFrameModuleNested)) continue;
        const int32_t nested = uint8_t(s->fmModules->data()[k]);
        if (nested < s->getFrameCount()) total += countModules(s, nested, depth + 1) - 1;
    }
    return total;
}
}  // namespace

int32_t ASprite::getFrameModuleCount(int32_t frame) const { return countModules(this, frame, 1); }

int32_t ASprite::getAFrames(int32_t anim) const {
    if (animFrameCounts == nullptr || anim < 0 || anim >= animFrameCounts->m_length) return 0;
    return uint8_t(animFrameCounts->data()[anim]);
}

int32_t ASprite::getAnimFrame(int32_t anim, int32_t aframe) const {
    const int32_t k = aframeIndex(anim, aframe);
    if (k < 0 || aframeFlags == nullptr) return 0;
    return uint8_t(aframeFrames->data()[k]) | (aframeFlags->data()[k] & sf::kAFrameIndexHighMask) << 2;
}

int32_t ASprite::getAFrameTime(int32_t anim, int32_t aframe) const {
    const int32_t k = aframeIndex(anim, aframe);
    return k < 0 || aframeTimes == nullptr ? 0 : uint8_t(aframeTimes->data()[k]);
}

void ASprite::computeFrameRect(IntArray* rect, int32_t frame, int32_t x, int32_t y, int32_t flags) {
    s_measureOnly = 1;
    s_boundsMinX = s_boundsMinY = 0x7FFFFFFF;
    s_boundsMaxX = s_boundsMaxY = int32_t(0x80000000u);
    paintFrame(nullptr, frame, x, y, flags, 0, 0);
    s_measureOnly = 0;
    if (rect == nullptr || rect->m_length < 4) return;
    rect->data()[0] = s_boundsMinX;
    rect->data()[1] = s_boundsMinY;
    rect->data()[2] = s_boundsMaxX;
    rect->data()[3] = s_boundsMaxY;
}
