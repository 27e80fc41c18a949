// The screen image: a mutable RGB565 Image over the display back end's
// pixel buffer, which it neither copies nor owns.
#pragma once

#include <cstdint>
#include <cstring>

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

    // Double buffering (a display back end that flips): the front buffer
    // holds the frame handed over last, the image's pixels are the buffer
    // drawn into. After a flip that buffer is stale (it holds an older
    // frame) until the front is copied into it, or a frame is drawn whole.
    // Drawing into the buffer: the pixels are re-pointed, the front set.
    void useBuffers(void* drawing, void* front, bool stale) {
        if (m_pixels != nullptr) m_pixels->m_data = drawing;
        m_front = front;
        m_stale = stale && front != nullptr;
        m_drawnWhole = false;
    }
    bool doubleBuffered() const { return m_front != nullptr; }
    // Copies the front into the buffer drawn into when it is stale.
    void refresh() {
        if (!m_stale || m_pixels == nullptr || m_pixels->m_data == nullptr) return;
        std::memcpy(m_pixels->m_data, m_front, size_t(m_pitch) * size_t(m_height));
        m_stale = false;
    }
    // Every pixel of the screen has been drawn in this frame, over the
    // stale picture or not.
    void markDrawnWhole() { m_drawnWhole = true; }
    bool takeDrawnWhole() {
        const bool whole = m_drawnWhole;
        m_drawnWhole = false;
        if (whole) m_stale = false;
        return whole;
    }
    // The current displayable drew its last frame whole: it draws each frame
    // whole or not at all. Cleared when another displayable becomes current.
    bool m_wholeFrames = false;

private:
    void* m_front = nullptr;
    bool m_stale = false;
    bool m_drawnWhole = false;
};
