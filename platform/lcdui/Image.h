// javax_microedition_lcdui_Image: pixels in a 16-bit or paletted format, the
// image creation operations and reading pixels back as ARGB. Graphics is
// built on it; the operations that draw into an image are in
// GraphicsImages.cpp.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class javax_microedition_lcdui_Graphics;

namespace ImagePixelType {
constexpr int32_t RGB565 = 0;
constexpr int32_t RGB565_KEYED = 1;  // 0xF81F is transparent
constexpr int32_t ARGB4444 = 2;      // blended
constexpr int32_t PALETTE8 = 3;      // not drawable
constexpr int32_t PALETTE4 = 4;      // and above; not drawable
}  // namespace ImagePixelType

// initPixels: the type argument carries the mutable flag in bit 24.
constexpr int32_t kImageMutableFlag = 1 << 24;

// A transient view of 16-bit pixels: element (x, y) is data[x + y * stride].
// width and height are cut to what the pixel array really holds.
struct Pixels16 {
    uint16_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // elements per row
};

class javax_microedition_lcdui_Image : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Image;

    // Image(int,int,int,int): w x h pixels of the type (with the mutable
    // flag), palette bytes ahead of paletted pixels.
    javax_microedition_lcdui_Image(int32_t width, int32_t height, int32_t typeAndFlags,
                                   int32_t paletteBytes);
    // initEmpty: no pixels yet.
    javax_microedition_lcdui_Image() : Object(kClassId) { initEmpty(); }
    TV_REFERENCE_FIELDS(javax_microedition_lcdui_Image, m_pixels)

    // Slot 6: a new Graphics on the image; an immutable image is reported
    // ("!mutable") and still gets one.
    virtual javax_microedition_lcdui_Graphics* getGraphics();
    // Slots 7 and 8.
    virtual int32_t getWidth() { return m_width; }
    virtual int32_t getHeight() { return m_height; }
    bool isMutable() const { return m_mutable != 0; }

    // createImage(int,int): mutable RGB565, black.
    static javax_microedition_lcdui_Image* createImage(int32_t width, int32_t height);
    // createImage(Image,int,int,int,int,int): the region drawn with the
    // transform into a new mutable image.
    static javax_microedition_lcdui_Image* createImage(javax_microedition_lcdui_Image* source,
                                                       int32_t x, int32_t y, int32_t width,
                                                       int32_t height, int32_t transform);
    // createImage(byte[],int,int): a decoded PNG (PngDecoder.cpp). Null for a
    // null array or when no image can be allocated; sizes beyond the limit
    // give an empty image.
    static javax_microedition_lcdui_Image* createImage(ByteArray* data, int32_t offset, int32_t length);
    static javax_microedition_lcdui_Image* createRGBImage(IntArray* rgb, int32_t width, int32_t height,
                                                          bool processAlpha);

    // The w x h block at (x, y) as ARGB into rgb from offset, rows scanLength apart.
    void getRGB(IntArray* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                int32_t width, int32_t height);

    void initEmpty();
    void initPixels(int32_t width, int32_t height, int32_t typeAndFlags, int32_t paletteBytes);
    // The pixel array as its class; any other array is reported (an empty
    // line) and answers null.
    ShortArray* getShortPixels();
    ByteArray* getBytePixels();
    // A 16-bit image becomes RGB565_KEYED when any pixel is 0xF81F, else RGB565.
    void detectColourKey();
    // The 16-bit pixels, cut to the array; false (after getShortPixels'
    // report) when there are none.
    bool pixels16(Pixels16& view);

    Array* m_pixels = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pitch = 0;  // bytes per row
    uint8_t m_mutable = 0;
    int32_t m_pixelType = ImagePixelType::RGB565;
};
