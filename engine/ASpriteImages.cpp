// Sprite banks: decoding module pixels per palette, building module images
// and the per-palette and global image caches.
#include <algorithm>
#include <cstring>

#include "engine/ASprite.h"
#include "platform/lcdui/Image.h"

namespace {

namespace sf = spriteformat;
using Image = javax_microedition_lcdui_Image;

// Turns a bank's packed module pixels into images and caches them. decodeModulePixels expands one
// module through the current palette into a shared RGB buffer, which the next decode overwrites,
// so createModuleImage has to use it first. Images are kept per sprite, in one row per palette.
// Beside them, cache slots hold rings recording which sprite owns which cached module, so a new
// entry in a full ring drops the oldest image from its owner's row. A slot limits nothing until
// initModuleCache has given it a size.
constexpr uint32_t kClear = sf::kTransparentARGB;

// Writes n pixels from the palette (256 entries, so any index byte is
// inside it) into out, reading in[0 .. len). Answers how many pixels the
// data reached; the caller makes the rest transparent.
int32_t decodeBits(const uint8_t* in, int32_t len, const uint32_t* pal, uint32_t* out, int32_t n, int32_t bits) {
    // Pixels lie from the high bits down. For 10 pixels of 2 bits, perByte is 4, two bytes are
    // expanded whole, and the third supplies the last 2 pixels from its top bits.
    const int32_t perByte = 8 / bits;
    const int32_t mask = (1 << bits) - 1;
    // Bounded by len as well, so short data ends the loop early and the returned count tells how
    // far it got.
    const int32_t whole = std::min(n / perByte, len);
    int32_t o = 0;
    for (int32_t i = 0; i < whole; ++i) {
        const int32_t b = in[i];
        for (int32_t shift = 8 - bits; shift >= 0; shift -= bits) out[o++] = pal[(b >> shift) & mask];
    }
    if (whole < len) {  // the last byte covers the rounded-up pixels: keep only n
        const int32_t b = in[whole];
        for (int32_t shift = 8 - bits; shift >= 0 && o < n; shift -= bits) out[o++] = pal[(b >> shift) & mask];
    }
    return o;
}

int32_t decodeRuns(int32_t format, const uint8_t* in, int32_t len, const uint32_t* pal, uint32_t* out, int32_t n,
                   int32_t mask, int32_t bits) {
    int32_t o = 0;
    int32_t i = 0;
    auto run = [&](uint32_t c, int32_t count) {
        // Clipped to the room left, so a run that overshoots the module cannot write past n.
        count = std::min(count, n - o);
        for (int32_t k = 0; k < count; ++k) out[o + k] = c;
        o += count;
    };
    auto literals = [&](int32_t count) {
        // Literals also consume input, so the count is bounded by the bytes left as well as by the
        // pixels left.
        count = std::min({count, n - o, len - i});
        for (int32_t k = 0; k < count; ++k) out[o + k] = pal[in[i + k]];
        o += count;
        i += count;
    };
    switch (format) {
        case sf::kPixelsPackedRuns:
            while (o < n && i < len) {
                const int32_t b = in[i++];
                // The low bits give the colour and the high bits the length less one. With 3 bits
                // and mask 7, byte 43 is colour 3, repeated 5 + 1 = 6 times.
                run(pal[b & mask], (b >> bits) + 1);
            }
            break;
        case sf::kPixelsRle127:
            while (o < n && i < len) {
                const int32_t b = in[i++];
                if (b < 128) {
                    // A byte below 128 is one pixel of that colour. From 128 up it is a run length
                    // plus 128, with the colour in the next byte: 133 repeats it 5 times.
                    out[o++] = pal[b];
                } else if (i < len) {
                    run(pal[in[i++]], b - 128);
                } else {
                    break;
                }
            }
            break;
        case sf::kPixelsRleSigned:
            while (o < n && i < len) {
                const int32_t c = int8_t(in[i++]);
                if (c >= 0) {
                    if (i >= len) break;
                    // A length of 0 still writes one pixel.
                    run(pal[in[i++]], c == 0 ? 1 : c);
                } else {
                    // Negative counts introduce literals: -125 copies -125 + 128 = 3 colours. -128
                    // would come to 0 and is taken as one.
                    literals(c == -128 ? 1 : c + 128);
                }
            }
            break;
    }
    return o;
}

// Colour pass, then alpha pass over the same pixels.
int32_t decodeAlphaRle(const uint8_t* in, int32_t len, const uint32_t* pal, uint32_t* out, int32_t n) {
    int32_t o = 0;
    int32_t i = 0;
    while (o < n && i < len) {
        const int32_t b = in[i++];
        // Above 127 come b - 128 literal colours; otherwise the next byte is a colour repeated b
        // times, so a zero uses up two bytes and writes nothing.
        if (b > 127) {
            const int32_t count = std::min({b - 128, n - o, len - i});
            for (int32_t k = 0; k < count; ++k) out[o + k] = pal[in[i + k]];
            o += count;
            i += count;
        } else {
            if (i >= len) break;
            const uint32_t c = pal[in[i++]];
            const int32_t count = std::min(b, n - o);
            for (int32_t k = 0; k < count; ++k) out[o + k] = c;
            o += count;
        }
    }
    // The alpha bytes follow directly after the colour bytes in the same input. This pass stops at
    // the pixels the colours reached, leaving the rest to the caller.
    const int32_t coloured = o;
    int32_t a = 0;
    while (a < coloured && i < len) {
        int32_t b = in[i++];
        int32_t count = 1;
        if (b == sf::kAlphaRunMarker) {
            // A marker needs a count and an alpha byte after it. If they are cut off, the
            // remaining pixels keep the alpha of their palette colours.
            if (i + 2 > len) break;
            count = std::min<int32_t>(in[i], coloured - a);
            b = in[i + 1];
            i += 2;
        }
        // The decoded alpha replaces the palette's top byte and is not blended with it.
        for (int32_t k = 0; k < count; ++k) out[a + k] = (out[a + k] & 0x00FFFFFFu) | uint32_t(b) << 24;
        a += count;
    }
    return coloured;
}

}  // namespace

int32_t ASprite::getModuleDataOffset(int32_t module) const {
    if (moduleDataOffsets == nullptr || module < 0 || module >= moduleDataOffsets->m_length) return 0;
    return moduleDataOffsets->data()[module];
}

bool ASprite::decodeModulePixels(int32_t module, int32_t width, int32_t height) {
    if (palettes == nullptr || currentPalette < 0 || currentPalette >= palettes->m_length) return false;
    auto* palette = static_cast<IntArray*>(palettes->data()[currentPalette]);
    if (palette == nullptr || imageData == nullptr || moduleDataOffsets == nullptr) return false;
    // The product is taken in 64 bits, so large sizes cannot wrap round to a small number and pass
    // the test. Below the limit, n fits the buffer.
    if (width < 0 || height < 0 || int64_t(width) * height > kBufferSize) return false;
    const int32_t n = width * height;
    IntArray* buffer = rgbBuffer();
    if (buffer == nullptr || buffer->m_data == nullptr) return false;
    // The module's bytes end where the next module's begin.
    const int32_t start = getModuleDataOffset(module);
    // With offsets 0, 40 and 95, module 1 has 55 bytes, and module 2 runs to the end of imageData.
    // Offsets must therefore rise; a falling pair is refused below.
    const int32_t end = module + 1 < moduleDataOffsets->m_length ? moduleDataOffsets->data()[module + 1]
                                                                 : imageData->m_length;
    if (start < 0 || end < start || end > imageData->m_length) return false;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(imageData->data()) + start;
    const int32_t len = end - start;
    // A full 256-entry palette: indexes beyond the bank's colours are clear.
    uint32_t pal[sf::kMaxColors];
    // Colours past 256 are ignored, as a byte index cannot reach them.
    const int32_t colors = std::min(palette->m_length, sf::kMaxColors);
    std::memcpy(pal, palette->data(), size_t(colors) * 4);
    std::fill(pal + colors, pal + sf::kMaxColors, kClear);
    uint32_t* out = reinterpret_cast<uint32_t*>(buffer->data());
    int32_t written;
    switch (uint16_t(pixelFormat)) {
        case sf::kPixels1Bit: written = decodeBits(in, len, pal, out, n, 1); break;
        case sf::kPixels2Bit: written = decodeBits(in, len, pal, out, n, 2); break;
        case sf::kPixels4Bit: written = decodeBits(in, len, pal, out, n, 4); break;
        case sf::kPixels8Bit:
            written = std::min(n, len);
            for (int32_t i = 0; i < written; ++i) out[i] = pal[in[i]];
            break;
        case sf::kPixelsPackedRuns:
        case sf::kPixelsRle127:
        case sf::kPixelsRleSigned:
            written = decodeRuns(uint16_t(pixelFormat), in, len, pal, out, n, pixelMask, pixelBits);
            break;
        case sf::kPixelsAlphaRle: written = decodeAlphaRle(in, len, pal, out, n); break;
        // An unknown format fails before anything is written to the buffer.
        default: return false;
    }
    // Clears what short data did not reach; without it, pixels of the module decoded before would
    // show through.
    std::fill(out + written, out + n, kClear);
    return true;
}

// The returned array is the shared buffer, valid until the next decode. Null means that the module
// cannot be decoded.
IntArray* ASprite::decodeModuleRGB(int32_t module) {
    if (moduleDataOffsets == nullptr || imageData == nullptr || moduleWidths == nullptr || module < 0 ||
        module >= moduleCount)
        return nullptr;
    return decodeModulePixels(module, moduleWidth(module), moduleHeight(module)) ? s_rgbBuffer : nullptr;
}

// The slot is recorded even when the cache exists already, so a later call can move the sprite to
// another ring. Rows for all palettes are made here, while ensurePaletteCache adds a single one.
void ASprite::allocImageCache(int32_t slot) {
    cacheSlot = slot;
    if (imageCache != nullptr) return;
    imageCache = newObjectArray(std::max(paletteCount, 0));
    if (imageCache == nullptr) return;
    for (int32_t p = 0; p < imageCache->m_length; ++p) imageCache->data()[p] = newObjectArray(moduleCount);
}

void ASprite::ensurePaletteCache(int32_t palette) {
    if (imageCache == nullptr) imageCache = newObjectArray(std::max(paletteCount, 0));
    if (imageCache == nullptr || palette < 0 || palette >= imageCache->m_length) return;
    if (imageCache->data()[palette] == nullptr) imageCache->data()[palette] = newObjectArray(moduleCount);
}

void ASprite::createModuleImage(IntArray* pixels, int32_t width, int32_t height, int32_t palette, int32_t module) {
    bool alpha = false;
    const uint32_t* p = reinterpret_cast<const uint32_t*>(pixels->data());
    // Stops at the first pixel that is not fully opaque, since one is enough to make the image
    // need alpha.
    for (int32_t i = 0; i < width * height && !alpha; ++i) alpha = (p[i] >> 24) != 255;
    Image* image = Image::createRGBImage(pixels, width, height, alpha);
    if (imageCache == nullptr || palette < 0 || palette >= imageCache->m_length) return;
    auto* row = static_cast<ObjectArray*>(imageCache->data()[palette]);
    if (row != nullptr && module >= 0 && module < row->m_length) row->data()[module] = image;
}

// Fills one palette's row for modules first to last, where -1 means up to the last module. A
// negative source decodes the pixels; any other source shares the images already held in that
// palette's row.
void ASprite::buildModuleImage(int32_t palette, int32_t first, int32_t last, int32_t source) {
    ensurePaletteCache(palette);
    if (moduleCount < 1 || moduleTypes == nullptr) return;
    if (last == -1) last = moduleCount - 1;
    first = std::max(first, 0);
    last = std::min(last, moduleCount - 1);
    if (hasImages() && imageCache != nullptr && palette >= 0 && palette < imageCache->m_length) {
        auto* row = static_cast<ObjectArray*>(imageCache->data()[palette]);
        if (source < 0) {
            // Decoding reads currentPalette, so it is switched for the loop and put back
            // afterwards.
            const int32_t saved = currentPalette;
            currentPalette = palette;
            requestGc();
            for (int32_t m = first; m <= last; ++m) {
                const int32_t w = moduleWidth(m), h = moduleHeight(m);
                if (moduleTypes->data()[m] != sf::kModuleImage || w < 1 || h < 1) continue;
                if (IntArray* pixels = decodeModuleRGB(m)) createModuleImage(pixels, w, h, palette, m);
            }
            requestGc();
            currentPalette = saved;
        } else if (source < imageCache->m_length && row != nullptr) {
            auto* from = static_cast<ObjectArray*>(imageCache->data()[source]);
            // Only references are copied: both rows then point to the same images, and modules
            // missing from the source row become null here.
            for (int32_t m = first; m <= last && from != nullptr; ++m) row->data()[m] = from->data()[m];
        }
    }
    requestGc();
}

Image* ASprite::cachedImage(int32_t module) const {
    if (imageCache == nullptr || currentPalette >= imageCache->m_length) return nullptr;
    auto* row = static_cast<ObjectArray*>(imageCache->data()[currentPalette]);
    if (row == nullptr || module >= row->m_length) return nullptr;
    return static_cast<Image*>(row->data()[module]);
}

// The slot tables are created on the first call and kept. Calling again for a slot installs an
// empty ring, so entries of the old one are no longer tracked, though their images stay in the
// rows of their owners.
void ASprite::initModuleCache(int32_t slot, int32_t size) {
    if (s_cacheKeys == nullptr) {
        s_cacheKeys = newObjectArray(kCacheSlots);
        s_cacheImages = newObjectArray(kCacheSlots);
        s_cacheNext = newIntArray(kCacheSlots);
        s_cacheSize = newIntArray(kCacheSlots);
    }
    if (slot < 0 || slot >= kCacheSlots || size < 1 || s_cacheSize == nullptr) return;
    ShortArray* keys = newShortArray(size);
    ObjectArray* owners = newObjectArray(size);
    if (keys == nullptr || owners == nullptr) return;
    // -1 marks an entry as unused, so the first round of insertions evicts nothing.
    std::fill(keys->data(), keys->data() + size, int16_t(-1));
    s_cacheKeys->data()[slot] = keys;
    s_cacheImages->data()[slot] = owners;
    s_cacheNext->data()[slot] = 0;
    s_cacheSize->data()[slot] = size;
}

void ASprite::cacheModuleImage(int32_t module, Image* image) {
    if (cacheSlot < 0 || !ringKeysFit() || imageCache == nullptr || currentPalette >= imageCache->m_length) return;
    auto* row = static_cast<ObjectArray*>(imageCache->data()[currentPalette]);
    // A module that already has an image is left alone, so it does not take up a second ring
    // entry.
    if (row == nullptr || module < 0 || module >= row->m_length || row->data()[module] != nullptr) return;
    const int32_t s = cacheSlot;
    if (s_cacheSize == nullptr || s >= s_cacheSize->m_length || s_cacheSize->data()[s] < 1) {
        row->data()[module] = image;  // no ring: kept until freeImages
        return;
    }
    auto* keys = static_cast<ShortArray*>(s_cacheKeys->data()[s]);
    auto* owners = static_cast<ObjectArray*>(s_cacheImages->data()[s]);
    const int32_t e = s_cacheNext->data()[s];
    const int32_t key = keys->data()[e];
    auto* owner = static_cast<ASprite*>(owners->data()[e]);
    // s_cacheNext points at the oldest entry once the ring is full. Its image is removed from the
    // row of the sprite that owns it, which may be a different sprite sharing the slot.
    if (key != -1 && owner != nullptr && owner->imageCache != nullptr) {
        const int32_t p = key >> sf::kCacheKeyPaletteShift, m = key & sf::kCacheKeyModuleMask;
        if (p < owner->imageCache->m_length) {
            auto* ownerRow = static_cast<ObjectArray*>(owner->imageCache->data()[p]);
            if (ownerRow != nullptr && m < ownerRow->m_length) ownerRow->data()[m] = nullptr;
        }
    }
    // Palette and module are packed into one short, the form the eviction above takes apart again.
    // ringKeysFit is asked first because a value too wide would come back as another module.
    keys->data()[e] = int16_t((module & sf::kCacheKeyModuleMask) + (currentPalette << sf::kCacheKeyPaletteShift));
    owners->data()[e] = this;
    // Wraps at the ring's size: with 4 entries, 3 is followed by 0.
    s_cacheNext->data()[s] = (e + 1) % s_cacheSize->data()[s];
    row->data()[module] = image;
}

// Withdraws this sprite from its ring, so that later evictions do not reach into a sprite that has
// dropped its images. The freed entries keep their place and s_cacheNext does not move.
void ASprite::releaseCacheEntries() {
    if (cacheSlot < 0 || s_cacheImages == nullptr || cacheSlot >= s_cacheImages->m_length) return;
    auto* owners = static_cast<ObjectArray*>(s_cacheImages->data()[cacheSlot]);
    auto* keys = static_cast<ShortArray*>(s_cacheKeys->data()[cacheSlot]);
    if (owners == nullptr || keys == nullptr) return;
    for (int32_t e = 0; e < owners->m_length; ++e) {
        if (owners->data()[e] != this) continue;
        owners->data()[e] = nullptr;
        keys->data()[e] = -1;
    }
}

void ASprite::clearImageCache() {
    if (imageCache != nullptr)
        for (int32_t p = 0; p < imageCache->m_length; ++p) imageCache->data()[p] = nullptr;
    // The next ensurePaletteCache or allocImageCache call builds a new table.
    imageCache = nullptr;
}

void ASprite::freeImages() {
    releaseCacheEntries();
    moduleWidths = moduleHeights = nullptr;
    // With this gone getFrameCount answers 0, so glyphFrame rejects all frames and text measured
    // with this sprite has no glyph widths.
    frameModuleCounts = nullptr;
    frameFirstModule = nullptr;
    frameRects = nullptr;
    fmModules = nullptr;
    animFrameCounts = nullptr;
    animFirstFrame = nullptr;
    aframeFrames = nullptr;
    if (moduleMappings != nullptr)
        for (int32_t i = 0; i < moduleMappings->m_length; ++i) moduleMappings->data()[i] = nullptr;
    moduleMappings = nullptr;
    if (palettes != nullptr)
        for (int32_t i = 0; i < palettes->m_length; ++i) palettes->data()[i] = nullptr;
    palettes = nullptr;
    clearImageCache();
}
