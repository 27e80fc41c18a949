/*
 * Keeps two RGB565 DIB sections, one drawn into and one holding the frame flipped last, with
 * m_drawing telling which is which. When the screen has exactly the logical size, flip hands over
 * the finished section without a copy and swaps the roles. At any other size flip and presentFront
 * fall back to present, which stretches the section being drawn and leaves m_drawing alone.
 */
#include "platform/shell/Display.h"

namespace {

// A BITMAPINFO with room for the three RGB565 masks after the header.
struct Rgb565Info {
    // BITMAPINFO itself has room for a single colour entry, while BI_BITFIELDS needs three masks
    // directly after the header.
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

}  // namespace

DisplayGDI::DisplayGDI(int screenWidth, int screenHeight, int logicalWidth, int logicalHeight)
    : DisplayBase(screenWidth, screenHeight, logicalWidth, logicalHeight) {}

DisplayGDI::~DisplayGDI() { close(); }

int DisplayGDI::open(HWND window) {
    m_windowDC = GetDC(window);
    Rgb565Info info{};
    info.header.biSize = 40;
    info.header.biWidth = m_logicalWidth;
    // A negative height makes the bitmap top-down, so the first row in memory is the top row of
    // the screen.
    info.header.biHeight = -m_logicalHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.header.biSizeImage = DWORD(m_logicalWidth * m_logicalHeight * 2);
    // Five bits of red, six of green and five of blue, from the high bits down.
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    for (int i = 0; i < 2; ++i) {
        void* bits = nullptr;
        m_sections[i] = m_windowDC != nullptr
                            ? CreateDIBSection(m_windowDC, reinterpret_cast<const BITMAPINFO*>(&info),
                                               DIB_RGB_COLORS, &bits, nullptr, 0)
                            : nullptr;
        m_bits[i] = m_sections[i] != nullptr ? bits : nullptr;
    }
    m_drawing = 0;
    // Stored before the failure test below, because close needs the window to release its DC.
    m_window = window;
    m_bitsPerPixel = 16;
    m_pixelPitch = 2;
    m_screenPitch = 2 * m_screenWidth;
    m_bufferPitch = 2 * m_logicalWidth;
    m_memoryDC = m_windowDC != nullptr ? CreateCompatibleDC(m_windowDC) : nullptr;
    // Both sections are required, even on a screen where flipping is not possible.
    if (m_sections[0] == nullptr || m_sections[1] == nullptr || m_memoryDC == nullptr) {
        close();
        return 0;
    }
    return 1;
}

void DisplayGDI::close() {
    if (m_windowDC != nullptr) {
        // Must come before m_window is cleared, since ReleaseDC takes the window as well.
        ReleaseDC(m_window, m_windowDC);
        m_windowDC = nullptr;
    }
    m_window = nullptr;
    if (m_memoryDC != nullptr) {
        DeleteDC(m_memoryDC);
        m_memoryDC = nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        if (m_sections[i] == nullptr) continue;
        // The frame is given up while its pixels still exist; DeleteObject then frees them.
        WinceReleaseFrame(static_cast<const uint16_t*>(m_bits[i]));
        DeleteObject(m_sections[i]);
        m_sections[i] = nullptr;
        m_bits[i] = nullptr;
    }
    m_drawing = 0;
}

int DisplayGDI::present() {
    if (m_window == nullptr || m_windowDC == nullptr) return 0;
    SelectObject(m_memoryDC, m_sections[m_drawing]);
    SetStretchBltMode(m_windowDC, m_stretchMode);
    return StretchBlt(m_windowDC, 0, 0, m_screenWidth, m_screenHeight, m_memoryDC, 0, 0,
                      m_logicalWidth, m_logicalHeight, SRCCOPY) != FALSE
               ? 1
               : 0;
}

// Flipping hands over the pixels as they are, with no stretching, so both dimensions must match.
bool DisplayGDI::canFlip() const {
    return m_window != nullptr && m_windowDC != nullptr && m_screenWidth == m_logicalWidth &&
           m_screenHeight == m_logicalHeight;
}

int DisplayGDI::flip() {
    if (!canFlip()) return present();
    const int shown = WinceFlipFrame(static_cast<const uint16_t*>(m_bits[m_drawing])) ? 1 : 0;
    // The roles swap even when the hand-over reports failure: after section 0 is flipped, drawing
    // goes to section 1 and 0 becomes the front.
    m_drawing = 1 - m_drawing;
    return shown;
}

int DisplayGDI::presentFront() {
    if (!canFlip()) return present();
    // The front is the section not being drawn, and no roles change, so the call can be repeated.
    return WinceFlipFrame(static_cast<const uint16_t*>(m_bits[1 - m_drawing])) ? 1 : 0;
}
