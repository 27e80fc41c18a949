// The display back ends: the 480 x 640 RGB565 buffer the screen image
// wraps, and how it is shown on the main window. DisplayGDI shows a DIB
// section with StretchBlt, or flips between two; DisplayDDRAW blits an
// off-screen DirectDraw surface onto the primary one. Neither rotates.
#pragma once

#include <cstdint>

#include "wince/wince_window.h"

class DisplayBase {
public:
    virtual ~DisplayBase() = default;
    // 1 on success, 0 on failure (what was made is released again).
    virtual int open(HWND window) = 0;
    virtual void close() = 0;
    virtual int setWindowed() = 0;
    virtual int setFullScreen() = 0;
    virtual void setStretchFast() = 0;
    virtual void setStretchSmooth() = 0;
    virtual int getScreenWidth() = 0;
    virtual int getScreenHeight() = 0;
    virtual int getBitsPerPixel() = 0;
    virtual int getPixelPitch() = 0;
    virtual int getScreenPitch() = 0;
    virtual int getBufferPitch() = 0;
    virtual int lock() = 0;
    virtual int unlock() = 0;
    virtual int getWidth() { return m_logicalWidth; }
    virtual int getHeight() { return m_logicalHeight; }
    virtual void* getPixels() = 0;
    virtual int present() = 0;
    // Double buffering, where a back end has it: flip hands the buffer drawn
    // into over to the window in place, without a copy, and makes the other
    // buffer the one getPixels answers; the flipped buffer is not written
    // until the next flip. presentFront hands the frame flipped last over
    // again. Without double buffering getFrontPixels answers null, and flip
    // and presentFront present.
    virtual void* getFrontPixels() { return nullptr; }
    virtual int flip() { return present(); }
    virtual int presentFront() { return present(); }

protected:
    DisplayBase(int screenWidth, int screenHeight, int logicalWidth, int logicalHeight)
        : m_screenWidth(screenWidth),
          m_screenHeight(screenHeight),
          m_logicalWidth(logicalWidth),
          m_logicalHeight(logicalHeight) {}

    HWND m_window = nullptr;
    int32_t m_bitsPerPixel = 0;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    int32_t m_pixelPitch = 0;
    int32_t m_screenPitch = 0;
    int32_t m_bufferPitch = 0;
    int32_t m_logicalWidth;
    int32_t m_logicalHeight;
};

class DisplayGDI : public DisplayBase {
public:
    static constexpr int kStretchFast = COLORONCOLOR;
    static constexpr int kStretchSmooth = 5;  // bilinear

    DisplayGDI(int screenWidth, int screenHeight, int logicalWidth, int logicalHeight);
    ~DisplayGDI() override;
    int open(HWND window) override;
    void close() override;
    int setWindowed() override { return 1; }
    int setFullScreen() override { return 1; }
    void setStretchFast() override { m_stretchMode = kStretchFast; }
    void setStretchSmooth() override { m_stretchMode = kStretchSmooth; }
    int getScreenWidth() override { return m_screenWidth; }
    int getScreenHeight() override { return m_screenHeight; }
    int getBitsPerPixel() override { return m_bitsPerPixel; }
    int getPixelPitch() override { return m_pixelPitch; }
    int getScreenPitch() override { return m_screenPitch; }
    int getBufferPitch() override { return m_bufferPitch; }
    int lock() override { return 1; }
    int unlock() override { return 1; }
    void* getPixels() override { return m_bits[m_drawing]; }
    int present() override;
    // Two DIB sections; flipping needs the screen at the logical size.
    void* getFrontPixels() override { return m_bits[1 - m_drawing]; }
    int flip() override;
    int presentFront() override;
    int stretchMode() const { return m_stretchMode; }

private:
    bool canFlip() const;

    int32_t m_stretchMode = kStretchFast;
    HBITMAP m_sections[2] = {};
    void* m_bits[2] = {};
    int m_drawing = 0;  // the section drawn into
    HDC m_windowDC = nullptr;
    HDC m_memoryDC = nullptr;
};

class DisplayDDRAW : public DisplayBase {
public:
    DisplayDDRAW(int screenWidth, int screenHeight, int logicalWidth, int logicalHeight);
    ~DisplayDDRAW() override;
    int open(HWND window) override;
    void close() override;
    int setWindowed() override;
    int setFullScreen() override;
    void setStretchFast() override { m_rop = SRCCOPY; }
    void setStretchSmooth() override { m_rop = SRCCOPY; }
    int getScreenWidth() override;
    int getScreenHeight() override;
    int getBitsPerPixel() override;
    int getPixelPitch() override;
    int getScreenPitch() override;
    int getBufferPitch() override;
    int lock() override;
    int unlock() override;
    void* getPixels() override;
    int present() override;
    int restorePrimary();
    int restoreBuffer();

private:
    void restoreLostPrimary();
    void restoreLostBuffer();

    DWORD m_rop = SRCCOPY;
    HMODULE m_library = nullptr;
    void* m_create = nullptr;  // "DirectDrawCreate"
    IDirectDraw* m_directDraw = nullptr;
    DDSURFACEDESC m_primaryDesc{};
    IDirectDrawSurface* m_primary = nullptr;
    DDSURFACEDESC m_bufferDesc{};
    IDirectDrawSurface* m_buffer = nullptr;
    DDBLTFX m_bltFx{};
    DWORD m_bltFlags = DDBLT_ROP;
    void* m_pixels = nullptr;
};
