// Sprite banks: reading the sections and the image data block.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ASprite.h"
#include "engine/EngineSupport.h"
#include "log/DebugPrintf.h"

namespace {

namespace sf = spriteformat;
using engine_support::usable;

// A bounded little-endian reader: a read past the end (or a table that
// cannot be allocated) sets failed and answers 0.
struct Reader {
    const uint8_t* p;
    int32_t pos;
    int32_t end;
    // Sticky: once set, has() refuses every later read, so the loaders can test it at loop heads
    // and between steps instead of after each value.
    bool failed = false;

    bool has(int32_t n) {
        // The limit is written as end - n because pos + n could overflow for a large n. With pos
        // 10 and end 12, n = 2 gives 10 > 10 and passes, while n = 3 gives 10 > 9 and fails. A
        // negative n fails too, so skip() cannot move backwards.
        if (failed || n < 0 || pos > end - n) {
            failed = true;
            return false;
        }
        return true;
    }
    int32_t u8() { return has(1) ? p[pos++] : 0; }
    // The cast brings back the sign: the byte 0xFE is read as 254 and becomes -2.
    int32_t s8() { return int8_t(u8()); }
    int32_t u16() {
        if (!has(2)) return 0;
        const int32_t v = p[pos] | p[pos + 1] << 8;
        pos += 2;
        return v;
    }
    int32_t s16() { return int16_t(u16()); }
    uint32_t u32() {
        if (!has(4)) return 0;
        // The top byte is widened to unsigned before its shift; as a plain int, a byte of 0x80 or
        // more shifted by 24 would run into the sign bit.
        const uint32_t v = p[pos] | p[pos + 1] << 8 | p[pos + 2] << 16 | uint32_t(p[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    void skip(int32_t n) {
        if (has(n)) pos += n;
    }
    // An s16 or a widened s8.
    int32_t value(bool wide) { return wide ? s16() : s8(); }
    template <class A>
    A* table(A* a) {
        // A good array also comes back as null when an earlier step has failed, so test failed
        // before touching a table obtained here.
        if (!usable(a)) failed = true;
        return failed ? nullptr : a;
    }
};

// The bits needed to hold the largest index: 15 takes 4 bits, 16 takes 5 and 0 takes none.
int32_t bitsFor(int32_t maxIndex) {
    int32_t bits = 0;
    while (maxIndex > 0) {
        ++bits;
        maxIndex >>= 1;
    }
    return bits;
}

bool wantsParams(int32_t type) {
    return type == sf::kModuleArc || type == sf::kModuleFillArc || type == sf::kModuleTriangle ||
           type == sf::kModuleFillTriangle;
}

// Maps the type byte of the data to the type kept in moduleTypes. An answer of -1 has to end the
// load: a record's length depends on its type, so the start of the next record would be unknown.
int32_t moduleTypeOf(int32_t typeByte) {
    switch (typeByte) {
        case sf::kTypeImage: return sf::kModuleImage;
        case sf::kTypeRect: return sf::kModuleRect;
        case sf::kTypeFillRect: return sf::kModuleFillRect;
        case sf::kTypeEmptyBox: return sf::kModuleEmptyBox;
        case sf::kTypeArc: return sf::kModuleArc;
        case sf::kTypeFillArc: return sf::kModuleFillArc;
        case sf::kTypeTriangle: return sf::kModuleTriangle;
        case sf::kTypeFillTriangle: return sf::kModuleFillTriangle;
        default: return -1;
    }
}

void loadModules(ASprite* s, Reader& r) {
    const int32_t count = r.s16();
    // A count below 1 means an empty section, not an error: failed stays clear and load() goes on
    // to the next section. The other section loaders follow the same rule.
    if (count < 1 || r.failed) return;
    const uint32_t flags = uint32_t(s->formatFlags);
    const bool wideSize = flags & sf::kFlagModuleSize16;
    s->moduleWidths = r.table(newShortArray(count));
    s->moduleHeights = r.table(newShortArray(count));
    s->moduleTypes = r.table(newByteArray(count));
    s->moduleColors = r.table(newIntArray(count));
    if (r.failed) return;
    // Extra values (arc: 2, triangle: 4) are kept on the side until the end.
    std::vector<int16_t> params;
    std::vector<int16_t> index;
    for (int32_t m = 0; m < count && !r.failed; ++m) {
        const int32_t typeByte = r.u8();
        const int32_t type = moduleTypeOf(typeByte);
        if (type < 0) {
            DebugPrintf("ASprite.load: module %d has the unknown type %d", int(m), int(typeByte));
            r.failed = true;
            return;
        }
        s->moduleTypes->data()[m] = int8_t(type);
        // Image and empty-box records carry no colour, so nothing may be read for them here or the
        // rest of the section would shift by four bytes.
        if (type != sf::kModuleImage && type != sf::kModuleEmptyBox) s->moduleColors->data()[m] = int32_t(r.u32());
        // The source position is not kept, but its four bytes must still be stepped over to reach
        // the size.
        if (type == sf::kModuleImage && (flags & sf::kFlagModuleSourceXY)) r.skip(4);
        // Triangle records hold no size; their shape comes from the four extra values read below.
        if (type != sf::kModuleTriangle && type != sf::kModuleFillTriangle) {
            s->moduleWidths->data()[m] = int16_t(wideSize ? r.u16() : r.u8());
            s->moduleHeights->data()[m] = int16_t(wideSize ? r.u16() : r.u8());
        }
        if (wantsParams(type)) {
            // Pairs of module number and position of its first value. An arc as module 3 followed
            // by a triangle as module 7 gives 3, 0, 7, 2, with six values in params.
            index.push_back(int16_t(m));
            index.push_back(int16_t(params.size()));
            const int32_t n = (type == sf::kModuleArc || type == sf::kModuleFillArc) ? 2 : 4;
            for (int32_t i = 0; i < n; ++i) params.push_back(int16_t(r.s16()));
        }
    }
    s->moduleCount = count;
    if (params.empty() || r.failed) return;
    // Positions are stored as 16-bit values, so a longer list is rejected as a whole. The index
    // needs no check of its own: each pair stands for at least two values, so it is no longer than
    // params.
    if (params.size() > 32767) {
        r.failed = true;
        return;
    }
    s->moduleParams = r.table(newShortArray(int32_t(params.size())));
    s->moduleParamIndex = r.table(newShortArray(int32_t(index.size())));
    if (r.failed) return;
    std::memcpy(s->moduleParams->data(), params.data(), params.size() * 2);
    std::memcpy(s->moduleParamIndex->data(), index.data(), index.size() * 2);
}

void loadFModules(ASprite* s, Reader& r) {
    const int32_t count = r.s16();
    if (count < 1 || r.failed) return;
    const bool wide = uint32_t(s->formatFlags) & sf::kFlagOffsets16;
    s->fmModules = r.table(newByteArray(count));
    s->fmX = r.table(newShortArray(count));
    s->fmY = r.table(newShortArray(count));
    s->fmFlags = r.table(newByteArray(count));
    // Testing failed before the first round keeps the loop away from null tables after a failed
    // allocation.
    for (int32_t i = 0; i < count && !r.failed; ++i) {
        // The byte is unsigned but the table is signed, so readers must cast back: module 200 is
        // stored as -56, and paintFModule recovers 200 through uint8_t.
        s->fmModules->data()[i] = int8_t(r.u8());
        s->fmX->data()[i] = int16_t(r.value(wide));
        s->fmY->data()[i] = int16_t(r.value(wide));
        s->fmFlags->data()[i] = int8_t(r.u8());
    }
}

void loadFrames(ASprite* s, Reader& r) {
    const uint32_t flags = uint32_t(s->formatFlags);
    const bool wide = flags & sf::kFlagOffsets16;
    if (flags & sf::kFlagExtraRects) {
        const int32_t extra = r.s16();
        // Four values per rectangle, of two bytes or one. They are skipped, as is the extra byte
        // that the same flag adds to each frame record below.
        if (extra > 0) r.skip(extra * (wide ? 8 : 4));
    }
    const int32_t count = r.s16();
    if (count < 1 || r.failed) return;
    s->frameModuleCounts = r.table(newByteArray(count));
    s->frameFirstModule = r.table(newShortArray(count));
    for (int32_t f = 0; f < count && !r.failed; ++f) {
        s->frameModuleCounts->data()[f] = int8_t(r.u8());
        s->frameFirstModule->data()[f] = int16_t(r.s16());
        if (flags & sf::kFlagExtraRects) r.skip(1);
    }
    // Without stored rectangles frameRects is left for load() to compute, which it can do once the
    // modules and frames are in place.
    if (r.failed || (flags & sf::kFlagNoFrameRects)) return;
    if (wide) {
        // The array's class depends on the offset flag, so code using frameRects must test the
        // same flag before casting it.
        ShortArray* rects = r.table(newShortArray(4 * count));
        for (int32_t i = 0; i < 4 * count && !r.failed; ++i) rects->data()[i] = int16_t(r.s16());
        s->frameRects = rects;
    } else {
        ByteArray* rects = r.table(newByteArray(4 * count));
        // has() also refuses when table() has just failed, so the copy is not reached with a null
        // array.
        if (r.has(4 * count)) {
            std::memcpy(rects->data(), r.p + r.pos, size_t(4 * count));
            r.pos += 4 * count;
        }
        s->frameRects = rects;
    }
}

void loadAFrames(ASprite* s, Reader& r) {
    const int32_t count = r.s16();
    if (count < 1 || r.failed) return;
    // These offsets have a width flag of their own, independent of the one for frame-modules and
    // frame rectangles.
    const bool wide = uint32_t(s->formatFlags) & sf::kFlagAFrameOffsets16;
    s->aframeFrames = r.table(newByteArray(count));
    s->aframeTimes = r.table(newByteArray(count));
    s->aframeX = r.table(newShortArray(count));
    s->aframeY = r.table(newShortArray(count));
    s->aframeFlags = r.table(newByteArray(count));
    for (int32_t i = 0; i < count && !r.failed; ++i) {
        s->aframeFrames->data()[i] = int8_t(r.u8());
        s->aframeTimes->data()[i] = int8_t(r.u8());
        s->aframeX->data()[i] = int16_t(r.value(wide));
        s->aframeY->data()[i] = int16_t(r.value(wide));
        s->aframeFlags->data()[i] = int8_t(r.u8());
    }
}

void loadAnims(ASprite* s, Reader& r) {
    const int32_t count = r.s16();
    if (count < 1 || r.failed) return;
    s->animFrameCounts = r.table(newByteArray(count));
    s->animFirstFrame = r.table(newShortArray(count));
    for (int32_t i = 0; i < count && !r.failed; ++i) {
        s->animFrameCounts->data()[i] = int8_t(r.u8());
        s->animFirstFrame->data()[i] = int16_t(r.s16());
    }
}

// Turns a 16-bit palette entry into ARGB and reports whether its alpha is below full. decodeImages
// calls it with the three 16-bit tags and reads the 8888 entries itself.
uint32_t colourOf(int32_t tag, int32_t v, bool& translucent) {
    uint32_t c = 0;
    switch (tag) {
        case sf::kPalette4444: {
            const uint32_t a = (v >> 12) & 15, red = (v >> 8) & 15, green = (v >> 4) & 15, blue = v & 15;
            translucent = a != 15;
            // Multiplying by 17 spreads four bits over the whole byte: 0 stays 0, 8 becomes 136
            // and 15 becomes 255.
            return (a * 17) << 24 | (red * 17) << 16 | (green * 17) << 8 | blue * 17;
        }
        case sf::kPalette5515:
            translucent = !(v & 0x8000);
            // Five-bit channels move to the top of their byte with zeros below, so 31 becomes 248,
            // not 255. The shift of 19 is 16 for the red byte plus those 3 bits.
            c = ((v & 0x8000) ? 0xFF000000u : 0u) | uint32_t((v >> 10) & 31) << 19 |
                uint32_t((v >> 5) & 31) << 11 | uint32_t(v & 31) << 3;
            break;
        case sf::kPalette6505:
            translucent = v == sf::kTransparent565;
            c = (v == sf::kTransparent565 ? 0u : 0xFF000000u) | uint32_t((v >> 11) & 31) << 19 |
                uint32_t((v >> 5) & 63) << 10 | uint32_t(v & 31) << 3;
            break;
    }
    // Magenta with zero alpha is replaced by the common transparent value. The 5515 entry 0x7C1F
    // has its top bit clear and red and blue at 31, so it expands to 0x00F800F8 and is exchanged
    // here.
    return c == 0x00F800F8u ? sf::kTransparentARGB : c;
}

void decodeImages(ASprite* s, Reader& r) {
    const int32_t tag = r.u16();
    const int32_t paletteCount = r.u8();
    int32_t colors = r.u8();
    // A zero count byte stands for the full sf::kMaxColors.
    if (colors == 0) colors = sf::kMaxColors;
    if (r.failed) return;
    if (paletteCount > sf::kMaxPalettes) {
        DebugPrintf("ASprite.load: %d palettes (at most %d)", int(paletteCount), int(sf::kMaxPalettes));
        r.failed = true;
        return;
    }
    s->paletteCount = paletteCount;
    s->colorCount = colors;
    if (s->palettes == nullptr) s->palettes = r.table(newObjectArray(sf::kMaxPalettes));
    for (int32_t p = 0; p < paletteCount && !r.failed; ++p) {
        IntArray* pal = r.table(newIntArray(colors));
        if (pal == nullptr) return;
        s->palettes->data()[p] = pal;
        if (tag != sf::kPalette8888 && tag != sf::kPalette4444 && tag != sf::kPalette5515 && tag != sf::kPalette6505)
            continue;
        for (int32_t i = 0; i < colors && !r.failed; ++i) {
            bool translucent = false;
            uint32_t c;
            if (tag == sf::kPalette8888) {
                c = r.u32();
                translucent = (c >> 24) != 255;
            } else {
                c = colourOf(tag, r.u16(), translucent);
            }
            pal->data()[i] = int32_t(c);
            // One translucent entry in any palette marks the whole bank, and painting then asks
            // for alpha on each of its images.
            if (translucent) s->hasTransparency = 1;
        }
    }
    s->pixelFormat = int16_t(r.u16());
    const int32_t format = uint16_t(s->pixelFormat);
    if (format == sf::kPixelsAlphaRle) s->hasTransparency = 1;
    if (format == sf::kPixelsPackedRuns || format == sf::kPixelsA640) {
        // With 16 colours the largest index is 15, giving 4 bits and the mask 15; with 17 colours
        // it is 5 bits and 31.
        s->pixelBits = bitsFor(colors - 1);
        s->pixelMask = (1 << s->pixelBits) - 1;
    }
    // Offsets first, then one copy per module.
    const bool wideSize = uint32_t(s->formatFlags) & sf::kFlagDataSize32;
    s->moduleDataOffsets = r.table(newIntArray(s->moduleCount));
    if (r.failed) return;
    // The first pass checks sizes and adds them up, and the second copies. Sizes 10, 0 and 6 give
    // offsets 0, 10 and 10 and a block of 16 bytes, without the size fields that separate them in
    // the data.
    const int32_t start = r.pos;
    int64_t total = 0;
    for (int32_t m = 0; m < s->moduleCount && !r.failed; ++m) {
        // Kept in 64 bits so that an unsigned size of 2^31 or more stays positive; the clamp below
        // then makes has() refuse it. A negative 16-bit size is refused directly.
        const int64_t size = wideSize ? int64_t(r.u32()) : int64_t(r.s16());
        if (size < 0 || !r.has(int32_t(std::min<int64_t>(size, 0x7FFFFFFF)))) {
            r.failed = true;
            return;
        }
        s->moduleDataOffsets->data()[m] = int32_t(total);
        r.pos += int32_t(size);
        total += size;
    }
    if (r.failed) return;
    s->imageData = r.table(newByteArray(int32_t(total)));
    if (r.failed) return;
    // The second pass rereads the same fields without has() checks of its own; it relies on the
    // first pass having gone through the whole stretch.
    r.pos = start;
    for (int32_t m = 0; m < s->moduleCount; ++m) {
        const int32_t size = wideSize ? int32_t(r.u32()) : r.s16();
        // Modules without data bytes leave an empty block without storage.
        if (size > 0)
            std::memcpy(s->imageData->data() + s->moduleDataOffsets->data()[m], r.p + r.pos, size_t(size));
        r.pos += size;
    }
}

}  // namespace

void ASprite::load(ByteArray* data, int32_t offset, int32_t, bool) {
    if (data == nullptr) return;
    requestGc();
    Reader r{reinterpret_cast<const uint8_t*>(data->data()), offset, data->m_length};
    if (offset < 0 || offset > data->m_length) r.failed = true;
    r.skip(sf::kFlagsOffset);
    formatFlags = int32_t(r.u32());
    // The sections carry no tags or lengths: each begins where the previous one ended, so these
    // calls must stay in this order. formatFlags must be set first because the loaders take field
    // widths from it.
    loadModules(this, r);
    loadFModules(this, r);
    loadFrames(this, r);
    loadAFrames(this, r);
    loadAnims(this, r);
    if (!r.failed && moduleCount >= 1) {
        // A bank that sets the image flag but ends here is accepted and simply gets no image data.
        if ((uint32_t(formatFlags) & sf::kFlagImageData) && r.pos < r.end) decodeImages(this, r);
        moduleMappings = r.table(newObjectArray(sf::kMaxModuleMappings));
        moduleMap = -1;
        const int32_t frames = getFrameCount();
        if (!r.failed && (uint32_t(formatFlags) & sf::kFlagNoFrameRects) && frames > 0) {
            const bool wide = uint32_t(formatFlags) & sf::kFlagOffsets16;
            Array* rects = wide ? static_cast<Array*>(newShortArray(4 * frames))
                                : static_cast<Array*>(newByteArray(4 * frames));
            frameRects = r.table(rects);
            if (s_rectScratch == nullptr) s_rectScratch = r.table(newIntArray(4));
            for (int32_t f = 0; f < frames && !r.failed; ++f) {
                computeFrameRect(s_rectScratch, f, 0, 0, 0);
                // The rectangle arrives as two corners and is stored as position and size: 2, 3,
                // 10, 9 becomes 2, 3, 8, 6. The subtraction is unsigned because the corners of an
                // empty frame would overflow a signed one.
                const int32_t* b = s_rectScratch->data();
                // An empty frame wraps to -1, -1, 1, 1.
                const int32_t v[4] = {b[0], b[1], int32_t(uint32_t(b[2]) - uint32_t(b[0])),
                                      int32_t(uint32_t(b[3]) - uint32_t(b[1]))};
                for (int32_t i = 0; i < 4; ++i) {
                    if (wide) static_cast<ShortArray*>(rects)->data()[4 * f + i] = int16_t(v[i]);
                    else static_cast<ByteArray*>(rects)->data()[4 * f + i] = int8_t(v[i]);
                }
            }
        }
    }
    // A failure in any section ends here, so a partly read bank is left with no modules and
    // without the tables cleared below.
    if (r.failed) {
        DebugPrintf("ASprite.load: the bank data at %d is malformed or ends early (at %d of %d)", int(offset),
                    int(r.pos), int(r.end));
        freeImages();
        moduleCount = 0;
        moduleTypes = nullptr;
        moduleColors = nullptr;
        moduleParams = nullptr;
        moduleParamIndex = nullptr;
        fmFlags = nullptr;
        fmX = fmY = nullptr;
        aframeX = aframeY = nullptr;
        aframeTimes = aframeFlags = nullptr;
        imageData = nullptr;
        moduleDataOffsets = nullptr;
        paletteCount = 0;
    }
    requestGc();
}
