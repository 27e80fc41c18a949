/*
 * Turns PNG bytes from a ByteArray into an Image in two passes. DecodeImageHeader walks the chunks
 * for the size and colour type, from which createImage checks the limits, picks the pixel type and
 * allocates the Image. DecodePNG then runs libpng over the same bytes and converts the rows into
 * that Image's 16-bit pixels. A failed decode is not reported: the caller still receives the
 * Image, its pixels not written by the decoder.
 */
#include "platform/lcdui/PngDecoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/lcdui/Blit.h"
#include "platform/lcdui/Image.h"
#include "log/DebugPrintf.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"

namespace {

// Packs a name as u32 reads it, first letter highest, so that chunk types compare as numbers:
// "IHDR" gives 0x49484452.
constexpr uint32_t chunkType(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
           uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

// Big-endian reads that fail at the end of the data, as a data stream would.
struct ChunkReader {
    const uint8_t* data;
    // Never passes end, so the unsigned end - position in the checks below cannot wrap around.
    size_t position;
    size_t end;

    bool u8(uint32_t& v) {
        if (end - position < 1) return false;
        v = data[position++];
        return true;
    }
    bool u32(uint32_t& v) {
        if (end - position < 4) return false;
        v = uint32_t(data[position]) << 24 | uint32_t(data[position + 1]) << 16 |
            uint32_t(data[position + 2]) << 8 | data[position + 3];
        position += 4;
        return true;
    }
    bool skip(size_t n) {
        if (end - position < n) {
            // Moves to the end on failure, so that any later read fails too.
            position = end;
            return false;
        }
        position += n;
        return true;
    }
};

png_voidp PngMalloc(png_structp, png_alloc_size_t size) { return std::malloc(size); }
void PngFree(png_structp, png_voidp p) { std::free(p); }

void PngReadCallback(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return; it jumps to the setjmp in readImage, so the copy runs only when
    // count bytes are left.
    if (count > source->size - source->position) png_error(png, "read past the end of the data");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// What the read leaves for the conversion. It lives in the caller's frame,
// so its values survive libpng's jump back.
struct DecodeState {
    PngSource source;
    int32_t imageWidth = 0;  // the image the rows are for
    int32_t imageHeight = 0;
    png_bytep* rows = nullptr;
    // One allocation for all the pixels, with rows pointing into it. DecodePNG frees both, because
    // a libpng error can leave readImage at almost any call.
    png_bytep block = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    int bitDepth = 0;
    bool transparency = false;
};

// Reads the whole image into rows; false after a libpng error.
bool readImage(png_structp png, png_infop info, DecodeState* s) {
    // Returns 0 on the way in. An error in a libpng call below makes it return again with another
    // value, which needs this function's frame to be still active, so the reading stays in here.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &s->source, PngReadCallback);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    s->width = png_get_image_width(png, info);
    s->height = png_get_image_height(png, info);
    // Rows are allocated only for the image they are converted into.
    if (int64_t(s->width) != s->imageWidth || int64_t(s->height) != s->imageHeight) return false;
    // Kept for the conversion: after expansion a tRNS chunk and a real alpha channel both give
    // four channels, yet they are converted differently.
    s->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const int colourType = png_get_color_type(png, info);
    // Together with png_set_expand in DecodePNG, this and the next step bring palette, grey and
    // 16-bit files to 8-bit RGB or RGBA, the only layouts that are converted.
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    // Lets png_read_image make all the passes of an interlaced file by itself.
    png_set_interlace_handling(png);
    // Must follow the transformations above, so that the row size, channels and depth read next
    // describe the converted rows. The block is allocated from them.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    s->channels = png_get_channels(png, info);
    s->bitDepth = png_get_bit_depth(png, info);
    if (s->height == 0 || rowBytes == 0) return false;
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * s->height));
    // With both sides at most 4096 and at most 4 bytes a pixel, this stays within 64 MiB.
    s->block = static_cast<png_bytep>(std::malloc(rowBytes * s->height));
    if (s->rows == nullptr || s->block == nullptr) return false;
    for (png_uint_32 y = 0; y < s->height; ++y) s->rows[y] = s->block + rowBytes * y;
    png_read_image(png, s->rows);
    return true;
}

// Whether an image of width x height may be decoded: within the side limit,
// its 16-bit pixels no larger than the array heap.
bool sizeAllowed(int64_t width, int64_t height) {
    // A header side of 0x80000000 or more arrives here as a negative number.
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    const RuntimeCore* app = currentRuntime();
    const int64_t heap = app != nullptr ? app->arrayHeapSize() : kArrayHeapSize;
    // Rows hold an even number of pixels, so an odd width is rounded up: 5 x 3 counts as 6 * 3 * 2
    // = 36 bytes.
    return (width + 1) / 2 * 2 * height * 2 <= heap;
}

inline uint16_t rgb565(const uint8_t* p) {
    // Keeps the top 5, 6 and 5 bits: FF 80 40 gives F800 | 0400 | 0008 = FC08.
    return uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
}

}  // namespace

// Each field is stored as soon as it is read, so data cut short leaves the later ones 0. The
// result is 1 either way, and a caller can judge only by the values.
int32_t DecodeImageHeader(ByteArray* bytes, int32_t offset, int32_t length, ImageHeader* header) {
    if (header == nullptr) return 1;
    *header = ImageHeader{};
    if (!isLive(bytes) || bytes->m_data == nullptr) return 1;
    const int64_t begin = std::clamp<int64_t>(offset, 0, bytes->m_length);
    // Added in 64 bits so that offset + length cannot overflow; a negative length counts as 0.
    // With 100 bytes, offset 90 and length 50, the window is 90 to 100.
    const int64_t end = std::clamp<int64_t>(int64_t(offset) + std::max(length, 0), begin, bytes->m_length);
    ChunkReader r{reinterpret_cast<const uint8_t*>(bytes->data()), size_t(begin), size_t(end)};
    if (!r.skip(8)) return 1;
    for (;;) {
        uint32_t chunkLength, type;
        if (!r.u32(chunkLength) || !r.u32(type) || type == chunkType("IEND")) break;
        if (type == chunkType("IHDR")) {
            uint32_t width, height, depth, colourType;
            if (!r.u32(width)) break;
            header->width = int32_t(width);
            if (!r.u32(height)) break;
            header->height = int32_t(height);
            if (!r.u8(depth)) break;
            header->bitDepth = int32_t(depth);
            if (!r.u8(colourType)) break;
            header->colourType = int32_t(colourType);
            // Ten bytes of the chunk have been read by now (4 + 4 + 1 + 1), so the usual length of
            // 13 leaves 3 to skip.
            if (chunkLength > 10 && !r.skip(chunkLength - 10)) break;
        } else {
            // An entry takes three bytes, so a chunk of 48 bytes has 16.
            if (type == chunkType("PLTE")) header->paletteEntries = int32_t(chunkLength / 3);
            if (type == chunkType("tRNS")) header->transparency = 1;
            if (!r.skip(chunkLength)) break;
        }
        if (!r.skip(4)) break;  // CRC, not checked
    }
    return 1;
}

void DecodePNG(javax_microedition_lcdui_Image* image, const uint8_t* png, size_t size, uint16_t* dest) {
    if (dest == nullptr || !isLive(image) || png == nullptr) return;
    png_structp read = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr,
                                                PngMalloc, PngFree);
    if (read == nullptr) return;
    png_set_expand(read);
    png_infop info = png_create_info_struct(read);
    if (info == nullptr) {
        png_destroy_read_struct(&read, nullptr, nullptr);
        return;
    }
    DecodeState s;
    s.source.data = png;
    s.source.size = size;
    s.imageWidth = image->m_width;
    s.imageHeight = image->m_height;
    const bool readOk = readImage(read, info, &s);

    // Only rows of 8-bit RGB or RGBA that match the image are converted.
    Pixels16 px;
    // pixels16 must succeed before px is read. dest has to be the start of the image's own pixels
    // and the sizes must agree, which keeps the loops below inside its rows.
    const bool fits = readOk && s.bitDepth == 8 && (s.channels == 3 || s.channels == 4) && image->pixels16(px) &&
                      px.data == dest && px.width == image->m_width && px.height == image->m_height;
    if (fits) {
        const bool blended = image->m_pixelType == ImagePixelType::ARGB4444;
        for (png_uint_32 y = 0; y < s.height; ++y) {
            const uint8_t* p = s.rows[y];
            // The stride counts 16-bit pixels, not bytes, and can be one more than an odd width.
            uint16_t* out = dest + size_t(y) * size_t(px.stride);
            if (s.channels == 3) {
                for (png_uint_32 x = 0; x < s.width; ++x, p += 3) out[x] = rgb565(p);
            } else if (blended && !s.transparency) {
                // Keeps the top four bits of each channel: alpha 80, red FF, green 40, blue 20
                // give 8F42.
                for (png_uint_32 x = 0; x < s.width; ++x, p += 4)
                    out[x] = uint16_t((p[3] & 0xF0) << 8 | (p[0] & 0xF0) << 4 | (p[1] & 0xF0) | p[2] >> 4);
            } else {
                // Transparency chunk: alpha 0 is the key, any other alpha is dropped.
                for (png_uint_32 x = 0; x < s.width; ++x, p += 4) out[x] = p[3] == 0 ? kColourKey565 : rgb565(p);
            }
        }
    }
    // Both are still null when the read failed before its allocations, and free accepts that.
    std::free(s.block);
    std::free(s.rows);
    png_destroy_read_struct(&read, &info, nullptr);
}

javax_microedition_lcdui_Image* javax_microedition_lcdui_Image::createImage(ByteArray* data, int32_t offset,
                                                                            int32_t length) {
    if (!nullCheck(data)) return nullptr;
    ImageHeader header;
    DecodeImageHeader(data, offset, length, &header);
    if (!sizeAllowed(header.width, header.height)) {
        // Refused before anything is allocated: an empty image, as for data that is no PNG.
        DebugPrintf("createImage: %d x %d pixels are beyond the image limit", int(header.width), int(header.height));
        header.width = header.height = 0;
    }
    // Truecolour with alpha keeps its alpha as ARGB4444; so does grey with alpha.
    const bool alpha = header.colourType == PNG_COLOR_TYPE_RGB_ALPHA || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    auto* image = newObject<javax_microedition_lcdui_Image>(
        header.width, header.height, alpha ? ImagePixelType::ARGB4444 : ImagePixelType::RGB565, 0);
    if (image == nullptr) return nullptr;
    // The bytes are read only now: making the image may have moved them.
    Pixels16 px;
    if (data->m_data != nullptr && image->pixels16(px)) {
        // The same window as in DecodeImageHeader, so libpng reads the bytes the size was taken
        // from.
        const int64_t begin = std::clamp<int64_t>(offset, 0, data->m_length);
        const int64_t end = std::clamp<int64_t>(int64_t(offset) + std::max(length, 0), begin, data->m_length);
        DecodePNG(image, reinterpret_cast<const uint8_t*>(data->data()) + begin, size_t(end - begin), px.data);
    }
    // Has to follow the decode, which is what writes the key colour into the pixels.
    if (image->m_pixelType == ImagePixelType::RGB565) image->detectColourKey();
    return image;
}
