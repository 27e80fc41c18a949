/*
 * Keeps the frame in an off-screen DirectDraw surface and shows it by blitting that surface onto
 * the primary one. open builds a chain in which each link needs the one before: library,
 * DirectDraw object, primary surface, buffer. A failure at any link goes through close, which
 * releases what exists so far. Sizes, pitches and the pixel address are learned by locking a
 * surface briefly, then cached, and they are read again when the surface turns out to be lost.
 */
#include "platform/shell/Display.h"

DisplayDDRAW::DisplayDDRAW(int screenWidth, int screenHeight, int logicalWidth, int logicalHeight)
    : DisplayBase(screenWidth, screenHeight, logicalWidth, logicalHeight) {}

DisplayDDRAW::~DisplayDDRAW() { close(); }

int DisplayDDRAW::open(HWND window) {
    m_window = window;
    // Loaded at run time, so a device without the library only makes open return 0, and
    // openDisplay(AUTO) can fall back to GDI.
    m_library = LoadLibraryW(u"ddraw.dll");
    if (m_library == nullptr) {
        close();
        return 0;
    }
    m_create = reinterpret_cast<void*>(GetProcAddressW(m_library, u"DirectDrawCreate"));
    auto create = reinterpret_cast<DirectDrawCreateFn>(m_create);
    if (create == nullptr || create(nullptr, &m_directDraw, nullptr) != DD_OK || m_directDraw == nullptr) {
        close();
        return 0;
    }
    // DirectDraw wants a cooperative level set before it creates surfaces.
    if (setWindowed() == 0) {
        close();
        return 0;
    }

    m_primaryDesc = DDSURFACEDESC{};
    m_primaryDesc.dwSize = sizeof(DDSURFACEDESC);
    // Only the capability is given for the primary surface: its size and format are those of the
    // screen, and restorePrimary reads them back.
    m_primaryDesc.dwFlags = DDSD_CAPS;
    m_primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (m_directDraw->CreateSurface(&m_primaryDesc, &m_primary, nullptr) != DD_OK || m_primary == nullptr ||
        restorePrimary() == 0) {
        close();
        return 0;
    }

    m_bufferDesc = DDSURFACEDESC{};
    m_bufferDesc.dwSize = sizeof(DDSURFACEDESC);
    m_bufferDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    m_bufferDesc.dwHeight = DWORD(m_logicalHeight);
    m_bufferDesc.dwWidth = DWORD(m_logicalWidth);
    // Takes the format that restorePrimary has just read, so the primary must be made first. With
    // equal formats the blit has no pixels to convert.
    m_bufferDesc.ddpfPixelFormat = m_primaryDesc.ddpfPixelFormat;
    m_bufferDesc.ddsCaps.dwCaps = 0;
    if (m_directDraw->CreateSurface(&m_bufferDesc, &m_buffer, nullptr) != DD_OK || m_buffer == nullptr ||
        restoreBuffer() == 0) {
        close();
        return 0;
    }

    m_bltFx = DDBLTFX{};
    m_bltFx.dwSize = sizeof(DDBLTFX);
    m_bltFx.dwROP = m_rop;
    m_bltFlags = DDBLT_ROP;
    return 1;
}

// Releases in the reverse order of open. The library goes last because the code behind each
// Release lives in it. Every pointer is nulled, so the destructor can call this again after an
// explicit close.
void DisplayDDRAW::close() {
    if (m_buffer != nullptr) {
        m_buffer->Release();
        m_buffer = nullptr;
    }
    if (m_primary != nullptr) {
        m_primary->Release();
        m_primary = nullptr;
    }
    if (m_directDraw != nullptr) {
        m_directDraw->Release();
        m_directDraw = nullptr;
    }
    if (m_library != nullptr) {
        FreeLibrary(m_library);
        m_library = nullptr;
    }
    m_create = nullptr;
    m_pixels = nullptr;
}

int DisplayDDRAW::setWindowed() {
    // Before open, or after close, there is no DirectDraw object and the call answers 0.
    if (m_directDraw == nullptr) return 0;
    return m_directDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL) == DD_OK ? 1 : 0;
}

int DisplayDDRAW::setFullScreen() {
    if (m_directDraw == nullptr) return 0;
    return m_directDraw->SetCooperativeLevel(m_window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) == DD_OK ? 1 : 0;
}

int DisplayDDRAW::restorePrimary() {
    if (m_primary == nullptr) return 0;
    // The result is not looked at: if the surface is still unusable, the Lock below fails and
    // decides the outcome.
    m_primary->Restore();
    // DirectDraw checks the structure's size on each call, so it is filled in before the Lock.
    m_primaryDesc.dwSize = sizeof(DDSURFACEDESC);
    if (m_primary->Lock(nullptr, &m_primaryDesc, DDLOCK_WAITNOTBUSY, nullptr) != DD_OK) return 0;
    // Replaces the screen size given to the constructor with what the surface itself reports.
    m_screenWidth = int32_t(m_primaryDesc.dwWidth);
    m_screenHeight = int32_t(m_primaryDesc.dwHeight);
    m_bitsPerPixel = int32_t(m_primaryDesc.ddpfPixelFormat.dwRGBBitCount);
    m_pixelPitch = m_primaryDesc.lXPitch;
    m_screenPitch = m_primaryDesc.lPitch;
    m_primary->Unlock(nullptr);
    return 1;
}

int DisplayDDRAW::restoreBuffer() {
    if (m_buffer == nullptr) return 0;
    m_buffer->Restore();
    m_bufferDesc.dwSize = sizeof(DDSURFACEDESC);
    if (m_buffer->Lock(nullptr, &m_bufferDesc, DDLOCK_WAITNOTBUSY, nullptr) != DD_OK) return 0;
    m_bufferPitch = m_bufferDesc.lPitch;
    // A restored surface can lie at another address, so the pointer is renewed along with the
    // pitch.
    m_pixels = m_bufferDesc.lpSurface;
    m_buffer->Unlock(nullptr);
    return 1;
}

void DisplayDDRAW::restoreLostPrimary() {
    // The primary is locked and reread only after a loss; otherwise the cached figures stand.
    if (m_primary != nullptr && m_primary->IsLost() != DD_OK) restorePrimary();
}

void DisplayDDRAW::restoreLostBuffer() {
    if (m_buffer != nullptr && m_buffer->IsLost() != DD_OK) restoreBuffer();
}

// This getter and those after it may restore a surface before they answer, so they are more than
// plain field reads.
int DisplayDDRAW::getScreenWidth() {
    restoreLostPrimary();
    return m_screenWidth;
}
int DisplayDDRAW::getScreenHeight() {
    restoreLostPrimary();
    return m_screenHeight;
}
int DisplayDDRAW::getBitsPerPixel() {
    restoreLostPrimary();
    return m_bitsPerPixel;
}
int DisplayDDRAW::getPixelPitch() {
    restoreLostPrimary();
    return m_pixelPitch;
}
int DisplayDDRAW::getScreenPitch() {
    restoreLostPrimary();
    return m_screenPitch;
}
int DisplayDDRAW::getBufferPitch() {
    restoreLostBuffer();
    return m_bufferPitch;
}
void* DisplayDDRAW::getPixels() {
    restoreLostBuffer();
    return m_pixels;
}

int DisplayDDRAW::lock() {
    if (m_buffer == nullptr) return 0;
    m_bufferDesc.dwSize = sizeof(DDSURFACEDESC);
    return m_buffer->Lock(nullptr, &m_bufferDesc, DDLOCK_WAITNOTBUSY, nullptr) == DD_OK ? 1 : 0;
}

int DisplayDDRAW::unlock() {
    if (m_buffer == nullptr) return 0;
    return m_buffer->Unlock(nullptr) == DD_OK ? 1 : 0;
}

int DisplayDDRAW::present() {
    if (m_primary == nullptr || m_buffer == nullptr) return 0;
    restoreLostPrimary();
    restoreLostBuffer();
    m_bltFx.dwROP = m_rop;
    // Null rectangles mean the whole buffer onto the whole primary surface, stretched when their
    // sizes differ.
    m_primary->Blt(nullptr, m_buffer, nullptr, m_bltFlags, &m_bltFx);
    return 0;
}
