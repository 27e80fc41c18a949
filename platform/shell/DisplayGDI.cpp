#include "platform/shell/Display.h"

namespace {

// A BITMAPINFO with room for the three RGB565 masks after the header.
struct Rgb565Info {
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
    info.header.biHeight = -m_logicalHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.header.biSizeImage = DWORD(m_logicalWidth * m_logicalHeight * 2);
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* bits = nullptr;
    m_section = m_windowDC != nullptr
                    ? CreateDIBSection(m_windowDC, reinterpret_cast<const BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0)
                    : nullptr;
    m_window = window;
    m_bitsPerPixel = 16;
    m_pixelPitch = 2;
    m_screenPitch = 2 * m_screenWidth;
    m_bufferPitch = 2 * m_logicalWidth;
    m_bits = m_section != nullptr ? bits : nullptr;
    m_memoryDC = m_windowDC != nullptr ? CreateCompatibleDC(m_windowDC) : nullptr;
    if (m_section == nullptr || m_memoryDC == nullptr) {
        close();
        return 0;
    }
    return 1;
}

void DisplayGDI::close() {
    if (m_windowDC != nullptr) {
        ReleaseDC(m_window, m_windowDC);
        m_windowDC = nullptr;
    }
    m_window = nullptr;
    if (m_memoryDC != nullptr) {
        DeleteDC(m_memoryDC);
        m_memoryDC = nullptr;
    }
    if (m_section != nullptr) {
        DeleteObject(m_section);
        m_section = nullptr;
    }
    m_bits = nullptr;
}

int DisplayGDI::present() {
    if (m_window == nullptr || m_windowDC == nullptr) return 0;
    SelectObject(m_memoryDC, m_section);
    SetStretchBltMode(m_windowDC, m_stretchMode);
    return StretchBlt(m_windowDC, 0, 0, m_screenWidth, m_screenHeight, m_memoryDC, 0, 0,
                      m_logicalWidth, m_logicalHeight, SRCCOPY) != FALSE
               ? 1
               : 0;
}
