// ASprite: the class statics, construction, palettes and module-mapping sets.
#include "engine/ASprite.h"

#include "runtime/StaticClass.h"
#include "runtime/java/System.h"

ASpriteStatics ASprite_statics;
// Every reference field of the run, so the collector roots it.
TV_STATIC_RUN(ClassId::ASprite, ASprite_statics, &ASpriteStatics::s_rectScratch,
              &ASpriteStatics::s_cacheKeys, &ASpriteStatics::s_cacheImages, &ASpriteStatics::s_cacheNext,
              &ASpriteStatics::s_cacheSize, &ASpriteStatics::s_rgbBuffer, &ASpriteStatics::s_transformBuffer);

void ASprite::clinit() {
    s_gcOnLoad = 1;
    s_rectScratch = newIntArray(4);
    s_measureOnly = 0;
    initTextStatics();
}
namespace {
void ASprite_clinit() { ASprite::clinit(); }
}  // namespace
TV_CLASS_INITIALISER(ClassId::ASprite, ASprite_clinit);

ASprite::ASprite() : Object(kClassId) {}

void ASprite::requestGc() {
    if (s_gcOnLoad) java_lang_System::gc();
}

IntArray* ASprite::rgbBuffer() {
    // Made once and then shared by every bank, so a caller must use the pixels before anything
    // else writes to the buffer.
    if (s_rgbBuffer == nullptr) s_rgbBuffer = newIntArray(kBufferSize);
    return s_rgbBuffer;
}

void ASprite::setCurrentPalette(int32_t n) {
    // An index out of range keeps the current palette; a bank without palettes ignores every call.
    if (n >= 0 && n < paletteCount) currentPalette = n;
}

void ASprite::setModuleMapping(int32_t set, ByteArray* data) {
    if (moduleMappings == nullptr || set < 0 || set >= moduleMappings->m_length || moduleCount < 1) return;
    auto* map = static_cast<ShortArray*>(moduleMappings->data()[set]);
    if (map == nullptr) {
        map = newShortArray(moduleCount);
        if (map == nullptr || map->m_data == nullptr) return;
        // The identity is filled in only when the set is created. Modules without a record keep
        // drawing themselves, and a second call for the same set adds to the earlier replacements.
        for (int32_t i = 0; i < moduleCount; ++i) map->data()[i] = int16_t(i);
        moduleMappings->data()[set] = map;
    }
    if (data == nullptr) return;
    const auto* p = reinterpret_cast<const uint8_t*>(data->data());
    // A tail shorter than four bytes is ignored: 10 bytes hold two records.
    for (int32_t i = 0; i + 4 <= data->m_length; i += 4) {
        // Little-endian, the module unsigned and the replacement signed: bytes 05 00 FF FF map
        // module 5 to -1, which mapModule then refuses, so the module is not drawn.
        const int32_t module = p[i] | p[i + 1] << 8;
        const int16_t replacement = int16_t(p[i + 2] | p[i + 3] << 8);
        if (module < moduleCount) map->data()[module] = replacement;
    }
}

int32_t ASprite::mapModule(int32_t m) const {
    // Only a negative moduleMap skips the mapping; a selected set that is missing refuses every
    // module.
    if (moduleMap >= 0) {
        if (moduleMappings == nullptr || moduleMap >= moduleMappings->m_length) return -1;
        auto* map = static_cast<ShortArray*>(moduleMappings->data()[moduleMap]);
        if (map == nullptr || m < 0 || m >= map->m_length) return -1;
        m = map->data()[m];
    }
    // Tests the index after replacement, since setModuleMapping stores replacements unchecked. The
    // lookup is a single step: a replacement is not mapped again.
    if (m < 0 || m >= moduleCount || moduleWidths == nullptr || moduleTypes == nullptr) return -1;
    return m;
}

bool ASprite::frameModules(int32_t frame, int32_t& first, int32_t& count) const {
    if (frameModuleCounts == nullptr || frameFirstModule == nullptr || frame < 0 ||
        frame >= frameModuleCounts->m_length || frame >= frameFirstModule->m_length)
        return false;
    first = frameFirstModule->data()[frame];
    // The count is stored in a signed byte and read unsigned, so -56 means 200. When the answer is
    // false, first and count are left as they were.
    count = uint8_t(frameModuleCounts->data()[frame]);
    return true;
}

int32_t ASprite::aframeIndex(int32_t anim, int32_t aframe) const {
    if (animFirstFrame == nullptr || aframeFrames == nullptr || anim < 0 || anim >= animFirstFrame->m_length)
        return -1;
    const int32_t k = animFirstFrame->data()[anim] + aframe;
    // A negative aframe needs its own test: with a first frame of 10, -2 would give 8, a valid
    // entry outside this animation. The upper bound is the bank's whole table, not the animation's
    // own length.
    if (aframe < 0 || k < 0 || k >= aframeFrames->m_length) return -1;
    return k;
}
