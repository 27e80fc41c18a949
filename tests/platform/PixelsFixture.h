// A runtime with helpers for images: pixel access, fills and log capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "tests/runtime/RuntimeFixture.h"

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;

class PixelsFixture : public RuntimeFixture {
public:
    // m_pitch counts bytes, so half of it is the step in 16-bit pixels. A row can be longer than
    // the image is wide, and neither y here nor x in the callers is checked against the sizes.
    static uint16_t* row(Image* image, int32_t y) {
        auto* pixels = static_cast<ShortArray*>(image->m_pixels);
        return reinterpret_cast<uint16_t*>(pixels->data()) + y * (image->m_pitch / 2);
    }
    static uint16_t pixel(Image* image, int32_t x, int32_t y) { return row(image, y)[x]; }
    static void setPixel(Image* image, int32_t x, int32_t y, uint16_t v) { row(image, y)[x] = v; }
    static void fill(Image* image, uint16_t v) {
        for (int32_t y = 0; y < image->m_height; ++y)
            for (int32_t x = 0; x < image->m_width; ++x) setPixel(image, x, y, v);
    }
    // How many pixels differ from the background.
    static int32_t countNot(Image* image, uint16_t background) {
        int32_t n = 0;
        for (int32_t y = 0; y < image->m_height; ++y)
            for (int32_t x = 0; x < image->m_width; ++x) n += pixel(image, x, y) != background;
        return n;
    }

protected:
    Image* mutableImage(int32_t w, int32_t h) {
        Image* image = Image::createImage(w, h);
        // An ASSERT cannot be used in a function that returns a value, so a null image is reported
        // as a failure and still handed to the caller.
        EXPECT_NE(image, nullptr);
        return image;
    }
    Graphics* graphicsOn(Image* image) { return newObject<Graphics>(image); }

    // Runs fn with standard output captured; answers the log.
    template <class Fn>
    static std::string logOf(Fn fn) {
        // Google Test allows one capture of standard output at a time, so fn must not call logOf
        // itself.
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
    // The added line break ties the match to the end of a logged line. The start is not tied, so a
    // line that merely ends with this text also matches.
    static bool logged(const std::string& log, const std::string& line) {
        return log.find(line + "\n") != std::string::npos;
    }
};
