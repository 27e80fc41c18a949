// Sprite banks: frame and animation geometry.
#include "engine/ASprite.h"

#include <algorithm>
#include <climits>
#include <vector>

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
// The frame-module count with nested frames expanded. A frame's count
// depends only on the depth it is met at, so each frame is counted once
// per depth: frames of 255 nested entries naming one another cost depth x
// entries, not entries to the depth. Counts stop at the largest int.
class ModuleCounter {
public:
    explicit ModuleCounter(const ASprite* s)
        : m_s(s), m_memo(size_t(s->getFrameCount()) * ASprite::kMaxNesting, -1) {}

    int32_t count(int32_t frame, int32_t depth) {
        int32_t first, n;
        if (!m_s->frameModules(frame, first, n)) return 0;
        if (depth >= ASprite::kMaxNesting || m_s->fmFlags == nullptr || m_s->fmModules == nullptr) return n;
        int64_t& known = m_memo[size_t(frame) * ASprite::kMaxNesting + size_t(depth)];
        if (known >= 0) return int32_t(known);
        int64_t total = n;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t k = first + i;
            if (k < 0 || k >= m_s->fmFlags->m_length || k >= m_s->fmModules->m_length) break;
            if (!(m_s->fmFlags->data()[k] & sf::kFrameModuleNested)) continue;
            // The nested frame is the entry's byte read signed.
            const int32_t nested = m_s->fmModules->data()[k];
            if (nested >= 0 && nested < m_s->getFrameCount()) total += int64_t(count(nested, depth + 1)) - 1;
            total = std::min<int64_t>(total, INT32_MAX);
        }
        known = total;
        return int32_t(total);
    }

private:
    const ASprite* m_s;
    std::vector<int64_t> m_memo;  // by frame and depth; -1 not counted yet
};
}  // namespace

int32_t ASprite::getFrameModuleCount(int32_t frame) const { return ModuleCounter(this).count(frame, 1); }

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
