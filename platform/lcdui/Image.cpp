// Images: construction, pixel arrays, the colour key and getRGB.
#include "platform/lcdui/Image.h"

#include <algorithm>

#include "platform/lcdui/Blit.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"

using Image = javax_microedition_lcdui_Image;

// ---- construction and pixel arrays -----------------------------------------------------

Image::javax_microedition_lcdui_Image(int32_t width, int32_t height, int32_t typeAndFlags,
                                      int32_t paletteBytes)
    : Object(kClassId) {
    initEmpty();
    initPixels(width, height, typeAndFlags, paletteBytes);
}

void Image::initEmpty() {
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
    m_pitch = 0;
    m_mutable = 0;
    m_pixelType = ImagePixelType::RGB565;
}

void Image::initPixels(int32_t width, int32_t height, int32_t typeAndFlags, int32_t paletteBytes) {
    const int32_t type = typeAndFlags & 0x00FFFFFF;
    const bool isMutable = (typeAndFlags & kImageMutableFlag) != 0;
    // Only reported: the image is still built with the requested type and marked mutable.
    if (isMutable && type != ImagePixelType::RGB565) reportRuntimeError("imagetype");
    // A negative size is an empty image.
    width = std::max(width, 0);
    height = std::max(height, 0);
    paletteBytes = std::max(paletteBytes, 0);

    int64_t pitch, elements;
    bool sixteenBit = type >= ImagePixelType::RGB565 && type <= ImagePixelType::ARGB4444;
    if (sixteenBit) {
        // Rows are padded to an even pixel count: width 5 gives 6 pixels, a pitch of 12 bytes.
        // Every row then starts at the same 4-byte alignment, which FillRect16 relies on for its
        // 32-bit stores. Elements are shorts here, bytes in the paletted branches.
        pitch = (int64_t(width) + 1) / 2 * 2 * 2;
        elements = pitch / 2 * height;
    } else if (type == ImagePixelType::PALETTE8) {
        pitch = width;
        elements = paletteBytes + pitch * height + 1;
    } else {
        // Two pixels share a byte, rounded up, so width 5 takes 3 bytes a row.
        pitch = (int64_t(width) + 1) / 2;
        elements = paletteBytes + pitch * height + 1;
    }
    // The sizes were computed in 64 bits so that this test sees the true count. An image too large
    // becomes an empty one, and its pitch of 0 makes pixels16 answer false.
    if (elements > INT32_MAX || pitch > INT32_MAX) {
        DebugPrintf("initPixels: %d x %d pixels do not fit an array", width, height);
        width = height = 0;
        pitch = 0;
        elements = sixteenBit ? 0 : paletteBytes + 1;
    }
    m_width = width;
    m_height = height;
    m_pitch = int32_t(pitch);
    m_pixelType = type;
    // The flag is set but not cleared here; initEmpty has to run first if an earlier mutable mark
    // must go.
    if (isMutable) m_mutable = 1;
    Array* pixels = sixteenBit ? static_cast<Array*>(newShortArray(int32_t(elements)))
                               : static_cast<Array*>(newByteArray(int32_t(elements)));
    m_pixels = pixels;
    // The image keeps its width and height when the memory is missing, so users must go through
    // pixels16, which then answers false.
    if (pixels != nullptr && pixels->m_length > 0 && pixels->m_data == nullptr)
        DebugPrintf("initPixels: no memory for %d x %d pixels", width, height);
}

ShortArray* Image::getShortPixels() {
    if (isLive(m_pixels) && m_pixels->m_classId == ClassId::ShortArray) return static_cast<ShortArray*>(m_pixels);
    reportRuntimeError("");
    return nullptr;
}

ByteArray* Image::getBytePixels() {
    if (isLive(m_pixels) && m_pixels->m_classId == ClassId::ByteArray) return static_cast<ByteArray*>(m_pixels);
    reportRuntimeError("");
    return nullptr;
}

bool Image::pixels16(Pixels16& view) {
    ShortArray* pixels = getShortPixels();
    // A pitch below 2 would make the stride 0, and the height limit below divides by it.
    if (pixels == nullptr || pixels->m_data == nullptr || m_pitch < 2) return false;
    view.data = reinterpret_cast<uint16_t*>(pixels->data());
    view.stride = m_pitch / 2;
    view.width = std::clamp(m_width, 0, view.stride);
    // The rows are limited to those the array holds in full: 60 elements at stride 6 allow at most
    // 10, whatever m_height says.
    view.height = std::clamp(m_height, 0, pixels->m_length / view.stride);
    return true;
}

void Image::detectColourKey() {
    Pixels16 px;
    // The type is tested before pixels16, so a paletted image returns without the report its byte
    // array would cause.
    if (m_pixelType > ImagePixelType::ARGB4444 || m_pixelType < 0 || !pixels16(px)) return;
    bool keyed = false;
    for (int32_t y = 0; y < px.height && !keyed; ++y) {
        const uint16_t* row = px.data + ptrdiff_t(y) * px.stride;
        for (int32_t x = 0; x < px.width; ++x)
            if (row[x] == kColourKey565) {
                keyed = true;
                break;
            }
    }
    // Only the type changes, not the pixels, so a later call after more drawing can switch it
    // either way.
    m_pixelType = keyed ? ImagePixelType::RGB565_KEYED : ImagePixelType::RGB565;
}

// ---- creation ----------------------------------------------------------------------------

Image* Image::createImage(int32_t width, int32_t height) {
    return newObject<Image>(width, height, ImagePixelType::RGB565 | kImageMutableFlag, 0);
}

// ---- reading pixels back ----------------------------------------------------------------------

void Image::getRGB(IntArray* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t width,
                   int32_t height) {
    if (!isLive(rgb)) {
        reportRuntimeError("getRGB argb null");
        return;
    }
    // The range reports here and below do not stop the read; the row and column bounds decide what
    // is copied. Only an array that is not live, an undrawable type or missing pixels end it
    // early.
    if (int64_t(rgb->m_length) < int64_t(offset) + int64_t(width) * height) reportRuntimeError("getRGB length");
    if (x < 0 || y < 0) reportRuntimeError("getRGB x,y outside");
    if (int64_t(x) + width > m_width || int64_t(y) + height > m_height)
        reportRuntimeError("getRGB width,height outside");
    if (m_pixelType < 0 || m_pixelType > ImagePixelType::ARGB4444) {
        reportRuntimeError("m_pixelType");
        return;
    }
    Pixels16 px;
    if (!pixels16(px) || rgb->m_data == nullptr) return;

    // Only what lies on the image and in the array is read and written.
    const int64_t rowFirst = std::max<int64_t>(0, -int64_t(y));
    const int64_t rowEnd = std::min<int64_t>(height, int64_t(px.height) - y);
    const int64_t columnFirst = std::max<int64_t>(0, -int64_t(x));
    const int64_t columnEnd = std::min<int64_t>(width, int64_t(px.width) - x);
    uint32_t* out = reinterpret_cast<uint32_t*>(rgb->data());
    const bool keyed = m_pixelType == ImagePixelType::RGB565_KEYED;
    for (int64_t r = rowFirst; r < rowEnd; ++r) {
        const int64_t base = int64_t(offset) + r * scanLength;
        // Narrows the columns again to the array: a base of -4 starts no earlier than column 4.
        // When nothing is left c0 reaches c1 and the row is skipped.
        const int64_t c0 = std::max(columnFirst, -base);
        const int64_t c1 = std::min(columnEnd, int64_t(rgb->m_length) - base);
        const uint16_t* row = px.data + (y + r) * px.stride;
        for (int64_t c = c0; c < c1; ++c) {
            const uint16_t v = row[x + c];
            uint32_t argb;
            if (m_pixelType == ImagePixelType::ARGB4444) {
                // Multiplying by 17 spreads 4 bits over the full byte range: 0 stays 0, 8 becomes
                // 136, 15 becomes 255.
                argb = uint32_t(v >> 12) * 17u << 24 | uint32_t((v >> 8) & 15) * 17u << 16 |
                       uint32_t((v >> 4) & 15) * 17u << 8 | uint32_t(v & 15) * 17u;
            } else if (keyed && v == kColourKey565) {
                // The key reads back as zero alpha and zero colour. In a plain RGB565 image the
                // same value is an ordinary opaque pixel.
                argb = 0;
            } else {
                argb = 0xFF000000u | uint32_t(kExpand5[v >> 11]) << 16 | uint32_t(kExpand6[(v >> 5) & 63]) << 8 |
                       kExpand5[v & 31];
            }
            out[base + c] = argb;
        }
    }
}
