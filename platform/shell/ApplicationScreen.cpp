/*
 * Wraps pixel memory owned by the caller in a managed RGB565 image without copying it, so that
 * memory must outlive the image's use.
 */
#include "platform/lcdui/ScreenImage.h"

bool ScreenImage::attach(int32_t width, int32_t height, void* pixels) {
    ScreenPixels* array = newObject<ScreenPixels>();
    if (array == nullptr) return false;
    // Rounds rows up to an even pixel count: widths 479 and 480 both give 480 elements, a pitch of
    // 960 bytes.
    const int32_t rowElements = (width + 1) & ~1;
    array->m_length = rowElements * height;
    array->m_data = pixels;
    m_pixels = array;
    m_width = width;
    m_height = height;
    m_pitch = rowElements * 2;
    m_mutable = 1;
    m_pixelType = ImagePixelType::RGB565;
    return true;
}
