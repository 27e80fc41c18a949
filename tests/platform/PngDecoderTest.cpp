// PNG decoding: fixtures written here with libpng's own writer, the header
// scan, each colour layout, interlacing, damaged data and sizes beyond the
// limit.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/lcdui/PngDecoder.h"
#include "runtime/MemoryManager.h"
#include "tests/platform/PixelsFixture.h"

namespace {

// The defaults describe a 1 x 1 truecolour image of 8 bits per channel, without its data. rows
// needs one entry for each of the height lines, because writePng hands libpng a bare array of row
// pointers.
struct PngFixture {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette image
    bool greyKey = false;                // tRNS of a grey image
    png_uint_16 greyKeyValue = 0;
    std::vector<std::vector<uint8_t>> rows;  // packed as the format stores them
};

// The write callback of libpng. The vector comes back through the io pointer that writePng
// registered, and each call adds its bytes at the end.
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Encodes the fixture into memory. An empty vector together with a test failure means that libpng
// raised an error.
std::vector<uint8_t> writePng(const PngFixture& f) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then answers a nonzero
    // value. The jump target has to be set before the calls below that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
    // The alpha list may be shorter than the palette; PNG treats the entries after its end as
    // opaque.
    if (!f.paletteAlpha.empty())
        png_set_tRNS(png, info, f.paletteAlpha.data(), int(f.paletteAlpha.size()), nullptr);
    if (f.greyKey) {
        png_color_16 key{};
        key.gray = f.greyKeyValue;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // The pointers refer to the fixture's own rows and copy nothing, so f has to stay alive until
    // the image is written. The cast is needed because libpng takes rows that are not const.
    for (const auto& r : f.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    // png_write_image goes through the Adam7 passes itself, so an interlaced fixture supplies the
    // same full rows as a plain one.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class PngDecoderTest : public PixelsFixture {
protected:
    // Copies the data into a runtime array after lead zero-offset places, which lets a test start
    // decoding at an offset other than 0. The copy is skipped for empty data, whose pointer may be
    // null.
    ByteArray* bytes(const std::vector<uint8_t>& data, size_t lead = 0) {
        ByteArray* a = newByteArray(int32_t(data.size() + lead));
        if (!data.empty()) std::memcpy(a->data() + lead, data.data(), data.size());
        return a;
    }
    Image* decode(const std::vector<uint8_t>& data) {
        return Image::createImage(bytes(data), 0, int32_t(data.size()));
    }
    // Lists the visible pixels row by row from the top left, leaving out any padding at the row
    // ends.
    static std::vector<uint16_t> pixels(Image* image) {
        std::vector<uint16_t> out;
        for (int y = 0; y < image->m_height; ++y)
            for (int x = 0; x < image->m_width; ++x) out.push_back(pixel(image, x, y));
        return out;
    }
};

// A 3 x 2 palette image: index 0 fully transparent, index 1 half transparent.
PngFixture paletteWithAlpha() {
    PngFixture s;
    s.width = 3;
    s.height = 2;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 20, 30}, {200, 100, 50}, {255, 255, 255}};
    // Two alpha values for three colours: index 2 has none and is therefore opaque.
    s.paletteAlpha = {0, 128};
    s.rows = {{0, 1, 2}, {2, 1, 0}};
    return s;
}

TEST_F(PngDecoderTest, HeaderScanReadsTheChunks) {
    std::vector<uint8_t> png = writePng(paletteWithAlpha());
    ImageHeader h;
    EXPECT_EQ(DecodeImageHeader(bytes(png), 0, int32_t(png.size()), &h), 1);
    EXPECT_EQ(h.width, 3);
    EXPECT_EQ(h.height, 2);
    EXPECT_EQ(h.bitDepth, 8);
    EXPECT_EQ(h.colourType, 3);
    EXPECT_EQ(h.paletteEntries, 3);
    EXPECT_EQ(h.transparency, 1);

    // Cut inside the header chunk: only what was read is set.
    DecodeImageHeader(bytes(png), 0, 20, &h);
    // The 20 bytes are 8 of signature, 4 of chunk length, 4 of chunk type and 4 of width, so the
    // height is already cut off. h still held the values of the full scan, so the zeros show that
    // a scan clears what it does not read.
    EXPECT_EQ(h.width, 3);
    EXPECT_EQ(h.height, 0);
    EXPECT_EQ(h.colourType, 0);
    // A null array also clears the result: the width was 3 before this call.
    DecodeImageHeader(nullptr, 0, 10, &h);
    EXPECT_EQ(h.width, 0);
}

TEST_F(PngDecoderTest, PaletteWithTransparencyKeysTheClearIndexAndDropsPartialAlpha) {
    Image* image = decode(writePng(paletteWithAlpha()));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isMutable());
    EXPECT_EQ(image->m_pixelType, ImagePixelType::RGB565_KEYED);
    // Index 0 becomes the key colour 0xF81F. Index 1 is 200, 100, 50, which packs as 25 << 11 | 25
    // << 5 | 6 = 0xCB26; its alpha of 128 leaves no trace.
    EXPECT_EQ(pixels(image), (std::vector<uint16_t>{0xF81F, 0xCB26, 0xFFFF, 0xFFFF, 0xCB26, 0xF81F}));
    EXPECT_EQ(row(image, 0)[3], 0) << "the pad pixel of the odd width stays 0";
    EXPECT_EQ(row(image, 1)[3], 0);

    // The half-transparent pixel is drawn opaque.
    Image* target = mutableImage(3, 2);
    // A background that occurs nowhere in the image makes it visible which pixels drawImage
    // skipped.
    fill(target, 0x1234);
    graphicsOn(target)->drawImage(image, 0, 0, 0);
    EXPECT_EQ(pixels(target), (std::vector<uint16_t>{0x1234, 0xCB26, 0xFFFF, 0xFFFF, 0xCB26, 0x1234}));
}

PngFixture fixture(int width, int colourType, int bitDepth, std::vector<std::vector<uint8_t>> rows) {
    PngFixture s;
    s.width = width;
    // The height is taken from the rows before they are moved away below.
    s.height = int(rows.size());
    s.colourType = colourType;
    s.bitDepth = bitDepth;
    s.rows = std::move(rows);
    return s;
}

TEST_F(PngDecoderTest, EveryColourLayoutBecomesItsPixelType) {
    struct Case {
        const char* what;
        PngFixture fixture;
        // In the table 0 is plain RGB565, 1 is RGB565 with magenta as the key, and 2 is ARGB4444.
        int32_t type;
        std::vector<uint16_t> pixels;
    };
    // The same grey values also appear in the table without a key. There 128 packs to 0x8410,
    // while here it has to turn into the key colour 0xF81F.
    PngFixture greyKey = fixture(3, PNG_COLOR_TYPE_GRAY, 8, {{0, 128, 255}});
    greyKey.greyKey = true;
    greyKey.greyKeyValue = 128;
    // Channels lose their low bits when packed. In RGB565 250, 3, 249 gives 31, 0, 31 and so
    // equals magenta, but 255, 4, 255 keeps one bit of green and gives 0xF83F. In ARGB4444 each
    // channel keeps its top four bits, so alpha 128 over pure green is 0x80F0. The 16-bit pixel
    // with high bytes 0xAB, 0x12, 0xFF gives 0xA89F. One-bit grey is read from the highest bit
    // down, so the ninth pixel comes from the top bit of 0x80.
    const Case cases[] = {
        {"magenta and its near neighbour are keyed",
         fixture(2, PNG_COLOR_TYPE_RGB, 8, {{255, 0, 255, 250, 3, 249}, {0, 0, 0, 1, 2, 3}}), 1,
         {0xF81F, 0xF81F, 0x0000, 0x0000}},
        {"truecolour without magenta", fixture(2, PNG_COLOR_TYPE_RGB, 8, {{255, 4, 255, 12, 34, 56}}), 0,
         {0xF83F, 0x0907}},
        {"RGBA keeps its alpha as ARGB4444", fixture(2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{255, 0, 0, 255, 0, 255, 0, 128}}),
         2, {0xFF00, 0x80F0}},
        {"RGBA stays ARGB4444 when every alpha is 255",
         fixture(2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{255, 0, 0, 255, 0, 0, 255, 255}}), 2, {0xFF00, 0xF00F}},
        {"grey becomes RGB", fixture(3, PNG_COLOR_TYPE_GRAY, 8, {{0, 128, 255}}), 0, {0x0000, 0x8410, 0xFFFF}},
        {"one-bit grey expands", fixture(9, PNG_COLOR_TYPE_GRAY, 1, {{0xA5, 0x80}}), 0,
         {0xFFFF, 0, 0xFFFF, 0, 0, 0xFFFF, 0, 0xFFFF, 0xFFFF}},
        {"grey with a transparent value", greyKey, 1, {0x0000, 0xF81F, 0xFFFF}},
        {"grey with alpha keeps its alpha", fixture(2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{200, 0x40, 17, 0xFF}}), 2,
         {0x4CCC, 0xF111}},
        {"16-bit channels keep their high bytes",
         fixture(2, PNG_COLOR_TYPE_RGB, 16, {{0xAB, 0xCD, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0x00}}),
         1, {0xA89F, 0xF81F}},
        {"16-bit RGBA", fixture(1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x78, 0x00}}), 2,
         {0x7135}},
    };
    for (const Case& c : cases) {
        Image* image = decode(writePng(c.fixture));
        // The pointer is used right below, so a null image ends the whole test; the text names the
        // case that failed.
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->m_pixelType, c.type) << c.what;
        EXPECT_EQ(pixels(image), c.pixels) << c.what;
    }
}

TEST_F(PngDecoderTest, InterlacedDecodesLikeProgressive) {
    PngFixture s;
    // 13 x 11 is larger than the 8 x 8 tile of Adam7 and no multiple of it, so tiles cut off at
    // the right and bottom edges are covered too.
    s.width = 13;
    s.height = 11;
    for (int y = 0; y < s.height; ++y) {
        std::vector<uint8_t> r;
        for (int x = 0; x < s.width; ++x) {
            r.push_back(uint8_t(x * 19));
            r.push_back(uint8_t(y * 23));
            // The product can pass 255 and wraps: at x = 12, y = 10 it is 840, which is stored as
            // 72.
            r.push_back(uint8_t(x * y * 7));
        }
        s.rows.push_back(r);
    }
    Image* progressive = decode(writePng(s));
    s.interlaced = true;
    std::vector<uint8_t> interlacedPng = writePng(s);
    // The interlace method is the last of the 13 header bytes. They start at 16, after the
    // signature, chunk length and chunk type, which puts it at 28.
    ASSERT_EQ(interlacedPng[28], 1) << "the fixture is interlaced";
    Image* interlaced = decode(interlacedPng);
    ASSERT_NE(progressive, nullptr);
    ASSERT_NE(interlaced, nullptr);
    EXPECT_EQ(pixels(interlaced), pixels(progressive));
    // Compares one pixel with a value worked out from the fixture, since two images that were
    // wrong in the same way would still equal each other.
    EXPECT_EQ(pixel(interlaced, 12, 10), uint16_t((228 >> 3) << 11 | (230 >> 2) << 5 | ((12 * 10 * 7) & 255) >> 3));
}

TEST_F(PngDecoderTest, DamagedDataLeavesABlackImageOfTheSizesSeen) {
    std::vector<uint8_t> png = writePng(paletteWithAlpha());

    // The width and height lie in bytes 16 to 23, well inside the first half, so the sizes survive
    // the cut.
    std::vector<uint8_t> truncated(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
    Image* image = decode(truncated);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_width, 3);
    EXPECT_EQ(image->m_height, 2);
    // The intact image is keyed; when decoding fails, the type is plain RGB565 instead.
    EXPECT_EQ(image->m_pixelType, ImagePixelType::RGB565);
    EXPECT_EQ(pixels(image), std::vector<uint16_t>(6, 0));

    std::vector<uint8_t> corrupt = png;
    for (size_t i = 0; i + 4 < corrupt.size(); ++i)
        if (std::memcmp(&corrupt[i], "IDAT", 4) == 0) {
            // Flips bits in the first bytes of compressed data, right after the chunk type. The
            // chunk length stays as it was, so the damage is in the data and not in the chunk
            // layout.
            for (size_t j = i + 4; j < i + 12 && j < corrupt.size(); ++j) corrupt[j] ^= 0x5A;
            break;
        }
    image = decode(corrupt);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixels(image), std::vector<uint16_t>(6, 0));

    std::vector<uint8_t> headerOnly(png.begin(), png.begin() + 20);
    image = decode(headerOnly);
    ASSERT_NE(image, nullptr);
    // As in the header scan, 20 bytes hold the width but not the height, which gives an image of 3
    // x 0.
    EXPECT_EQ(image->m_width, 3);
    EXPECT_EQ(image->m_height, 0);

    image = decode({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!', 0, 0, 0, 0});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_width, 0);

    // A null array is the one input here that yields no image at all; damaged data still yields an
    // object.
    std::string log = logOf([&] { EXPECT_EQ(Image::createImage(nullptr, 0, 10), nullptr); });
    EXPECT_TRUE(logged(log, "NullPointer"));
}

// The PNG with other sizes in its header, whose checksum is made right again.
std::vector<uint8_t> claimingSizes(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    // The signature takes 8 bytes and the chunk length 4, so the type is at 12 and the data at 16.
    // The data is 13 bytes long, which puts the checksum at 29.
    constexpr size_t kType = 12, kData = 16, kCrc = 29;  // of the header chunk, after the signature
    const auto put = [&](size_t at, uint32_t v) {
        // PNG stores integers with the highest byte first: the shifts are 24, 16, 8 and 0.
        for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    put(kData, width);
    put(kData + 4, height);
    // The checksum covers the chunk type and the data, 17 bytes, but not the length. It has to be
    // computed after both sizes are in place.
    put(kCrc, uint32_t(crc32(0, png.data() + kType, kCrc - kType)));
    return png;
}

TEST_F(PngDecoderTest, SizesBeyondTheLimitAreRefusedBeforeAnythingIsAllocated) {
    const std::vector<uint8_t> tiny = writePng(fixture(1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}}));
    // A pixel takes two bytes, so this many rows of 1024 pixels fill the array heap. The table
    // tries exactly this number and one row more.
    const uint32_t heapRows = uint32_t(app->m_arrayHeap->heapSize() / 2 / 1024);  // of 1024 pixels
    // Each side is tried at the limit and just past it. 46340 x 46340 is 2147395600 pixels, which
    // still fits a signed 32-bit integer while twice that, the size in bytes, does not. 0x80000000
    // has the sign bit set and turns negative as a signed width.
    const struct {
        uint32_t width, height;
        bool decoded;
    } cases[] = {
        {kMaxImageSide, 1, true},        {kMaxImageSide + 1, 1, false}, {1, kMaxImageSide + 1, false},
        {1024, heapRows, true},          {1024, heapRows + 1, false},   {46340, 46340, false},
        {0x80000000u, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<uint8_t> png = claimingSizes(tiny, c.width, c.height);
        ImageHeader h;
        DecodeImageHeader(bytes(png), 0, int32_t(png.size()), &h);
        ASSERT_EQ(uint32_t(h.width), c.width) << "the checksum is right";
        Image* image = nullptr;
        const std::string log = logOf([&] { image = decode(png); });
        ASSERT_NE(image, nullptr);
        // The message must appear for exactly the refused cases, so its absence is checked for the
        // accepted ones as well.
        EXPECT_EQ(logged(log, "createImage: " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                                  " pixels are beyond the image limit"),
                  !c.decoded);
        if (c.decoded) {
            EXPECT_EQ(image->m_width, int32_t(c.width));
            EXPECT_EQ(image->m_height, int32_t(c.height));
            // The file still carries the data of a single pixel. Its colour 1, 2, 3 packs to 0 as
            // well, so a decoded first pixel would also count as black.
            EXPECT_EQ(countNot(image, 0), 0) << "data that ends early leaves the image black";
        } else {
            EXPECT_EQ(image->m_width, 0);
            EXPECT_EQ(image->m_height, 0);
        }
    }
}

TEST_F(PngDecoderTest, DataIsReadFromItsOffsetAndLengthWithinTheArray) {
    std::vector<uint8_t> png = writePng(paletteWithAlpha());
    // Seven bytes in front of the signature make the decoder fail unless it honours the offset.
    ByteArray* padded = bytes(png, 7);
    Image* image = Image::createImage(padded, 7, int32_t(png.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_pixelType, ImagePixelType::RGB565_KEYED);
    EXPECT_EQ(pixel(image, 1, 0), 0xCB26);
    // A length past the array is cut to it.
    image = Image::createImage(padded, 7, int32_t(png.size()) + 1000);
    EXPECT_EQ(pixel(image, 1, 0), 0xCB26);
}

}  // namespace
