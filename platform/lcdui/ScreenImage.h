// The screen image: a mutable RGB565 Image over the display back end's
// pixel buffer, which it neither copies nor owns.
#pragma once

#include <cstdint>

#include "platform/lcdui/Image.h"
#include "runtime/Array.h"

// A ShortArray whose data is the display buffer; its destructor only lets
// go of the pointer.
class ScreenPixels : public ShortArray {
public:
    ScreenPixels() : ShortArray(0) {}
    ~ScreenPixels() override { m_data = nullptr; }
    TV_NO_REFERENCE_FIELDS(ScreenPixels)
};

class ScreenImage : public javax_microedition_lcdui_Image {
public:
    ScreenImage() = default;
    TV_REFERENCE_FIELDS(ScreenImage, m_pixels)

    // Slot 9: wraps the buffer (width rounded up to even per row). False
    // when the pixel array cannot be allocated.
    virtual bool attach(int32_t width, int32_t height, void* pixels);
};
