// The DirectDraw stand-in: a primary surface over the device screen and
// off-screen surfaces in memory.
#include "wince/wince_ddraw.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "wince/wince_window.h"
#include "wince/wince_internal.h"

using namespace wince_window_detail;

namespace {

constexpr DWORD kDeviceDescSize = 108;  // the description's size on the device

// Run this before describe(), which clears as many bytes as dwSize says: an unchecked size would
// let it write past the caller's record.
bool validDescSize(DWORD size) { return size == sizeof(DDSURFACEDESC) || size == kDeviceDescSize; }

// The values fill DDPIXELFORMAT by position: 16 is the bit count, followed by the red, green and
// blue masks. Together the masks cover 0xFFFF, so no bit is left for alpha.
DDPIXELFORMAT rgb565Format() {
    return DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
}

class DirectDraw;

// One class serves both kinds of surface. A primary owns no pixels and works on the device screen,
// while an off-screen surface owns m_pixels. Loss is found by comparing epochs, so a lost surface
// keeps its memory.
class Surface final : public IDirectDrawSurface {
public:
    Surface(bool primary, int width, int height)
        : m_primary(primary), m_width(width), m_height(height), m_epoch(surfaceEpoch()) {
        if (!primary) m_pixels.assign(size_t(width) * size_t(height), 0);
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override {
        // Only whole-surface locks are taken, so a rectangle is refused rather than ignored.
        if (desc == nullptr || rect != nullptr || !validDescSize(desc->dwSize)) return DDERR_INVALIDPARAMS;
        // m_lock is taken before the screen lock; keep that order in new code, or two threads
        // could block each other.
        std::lock_guard<std::mutex> lock(m_lock);
        if (lost()) return DDERR_SURFACELOST;
        // A second Lock answers busy at once whatever the flags say; nothing here waits.
        if (m_locked) return DDERR_SURFACEBUSY;
        if (m_primary) {
            // The locker may write into the screen directly.
            std::lock_guard<std::mutex> screen(screenLock());
            keepHandedOverFrameLocked();
        }
        // Both mutexes are let go on return. Between Lock and Unlock only this flag marks the
        // surface as taken.
        m_locked = true;
        describe(desc);
        return DD_OK;
    }

    HRESULT Unlock(RECT* rect) override {
        // Loss is not checked here, so a surface lost while locked can still be unlocked and then
        // restored.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_locked) return DDERR_NOTLOCKED;
        m_locked = false;
        return DD_OK;
    }

    HRESULT Blt(RECT* destRect, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) override {
        // The cast is unchecked, so src must be a surface made by this implementation.
        auto* from = static_cast<Surface*>(src);
        if (from == nullptr || destRect != nullptr || srcRect != nullptr) return DDERR_INVALIDPARAMS;
        // fx is read only when DDBLT_ROP is set; without the flag the blit is a plain copy.
        if ((flags & DDBLT_ROP) && (fx == nullptr || fx->dwROP != SRCCOPY)) return DDERR_UNSUPPORTED;
        if (lost() || from->lost()) return DDERR_SURFACELOST;
        if (from == this) return DDERR_INVALIDPARAMS;
        // The primary's pixels are guarded by the screen lock, the others by nothing
        // but their one writer, as on the device.
        std::unique_lock<std::mutex> screen;
        // The lock lives until the function returns, so the copy and the publishing below happen
        // under one hold of the screen lock.
        if (m_primary || from->m_primary) screen = std::unique_lock<std::mutex>(screenLock());
        const uint16_t* s = from->pixels();
        uint16_t* d = pixels();
        if (s == nullptr || d == nullptr) return DDERR_GENERIC;
        if (from->m_width == m_width && from->m_height == m_height) {
            std::memcpy(d, s, size_t(m_width) * size_t(m_height) * 2);
        } else {
            for (int y = 0; y < m_height; ++y) {
                // Each target row picks the source row at the same proportion, rounded down. From
                // 320 rows to 640, y = 639 gives 639 * 320 / 640 = 319, the last source row. As y
                // stays below m_height, the index stays inside the source; columns work the same
                // way.
                const uint16_t* row = s + size_t(int64_t(y) * from->m_height / m_height) * size_t(from->m_width);
                for (int x = 0; x < m_width; ++x) d[size_t(y) * size_t(m_width) + size_t(x)] =
                    row[size_t(int64_t(x) * from->m_width / m_width)];
            }
        }
        if (m_primary) publishScreenLocked();
        return DD_OK;
    }

    HRESULT IsLost() override { return lost() ? DDERR_SURFACELOST : DD_OK; }

    HRESULT Restore() override {
        // Taking over the current epoch is the whole repair, since the pixels were not released.
        m_epoch = surfaceEpoch();
        return DD_OK;
    }

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
        if (desc == nullptr || !validDescSize(desc->dwSize)) return DDERR_INVALIDPARAMS;
        describe(desc);
        // describe() may have filled in the pixel pointer. It is removed with its flag, so that
        // only Lock hands it out.
        desc->lpSurface = nullptr;
        desc->dwFlags &= ~DDSD_LPSURFACE;
        return DD_OK;
    }

    bool primary() const { return m_primary; }
    // Set by CreateSurface, which also takes a reference on the owner; Release gives it back
    // through surfaceGone.
    DirectDraw* m_owner = nullptr;

private:
    ~Surface() override = default;

    // With an epoch of 3 stored at creation, a global value of 4 makes the surface lost until
    // Restore stores 4.
    bool lost() const { return m_epoch.load() != surfaceEpoch(); }

    uint16_t* pixels() { return m_primary ? deviceScreen() : m_pixels.data(); }

    void describe(DDSURFACEDESC* desc) {
        // The size is saved first because the memset wipes it, and the caller's record must keep
        // its own size.
        DWORD size = desc->dwSize;
        std::memset(desc, 0, size);
        desc->dwSize = size;
        desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_XPITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = DWORD(m_width);
        desc->dwHeight = DWORD(m_height);
        desc->lXPitch = 2;
        // Rows are packed without padding: a width of 480 gives a pitch of 960 bytes. Blt relies
        // on the same layout.
        desc->lPitch = m_width * 2;
        desc->ddpfPixelFormat = rgb565Format();
        desc->ddsCaps.dwCaps = m_primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
        // The device's smaller record ends before the pointer's 64-bit tail.
        if (size == sizeof(DDSURFACEDESC)) {
            desc->lpSurface = pixels();
            desc->dwFlags |= DDSD_LPSURFACE;
            desc->dwSurfaceSize = DWORD(m_width * m_height * 2);
        }
    }

    bool m_primary;
    int m_width;
    int m_height;
    std::atomic<uint32_t> m_epoch;
    // The count starts at 1 for the creator, who must not call AddRef for that first reference.
    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    bool m_locked = false;
    std::vector<uint16_t> m_pixels;
};

class DirectDraw final : public IDirectDraw {
public:
    ULONG AddRef() override { return ++m_refs; }

    ULONG Release() override {
        // The result is kept in a local because the object may be gone by the return.
        ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (window != WinceMainWindow()) return DDERR_INVALIDPARAMS;
        bool normal = flags == DDSCL_NORMAL;
        // Fullscreen needs both bits, 0x01 and 0x10, so 0x11 passes; 0x19 also holds DDSCL_NORMAL
        // and is refused.
        bool full = (flags & DDSCL_FULLSCREEN) && (flags & DDSCL_EXCLUSIVE) && !(flags & DDSCL_NORMAL);
        if (!normal && !full) return DDERR_INVALIDPARAMS;
        m_level = flags;
        return DD_OK;
    }

    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) override {
        if (surface == nullptr) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (desc == nullptr || !validDescSize(desc->dwSize) || outer != nullptr) return DDERR_INVALIDPARAMS;
        bool primary = (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
        if (primary) {
            // Accepted levels are nonzero, so 0 means that none was set. Off-screen surfaces skip
            // this test.
            if (m_level == 0) return DDERR_NOCOOPERATIVELEVELSET;
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_primaries > 0) return DDERR_PRIMARYSURFACEALREADYEXISTS;
            // Tested before the count goes up, so that a missing screen does not leave the primary
            // slot taken.
            if (deviceScreen() == nullptr) return DDERR_GENERIC;
            m_primaries++;
            auto* s = new Surface(true, kScreenWidth, kScreenHeight);
            s->m_owner = this;
            AddRef();
            *surface = s;
            return DD_OK;
        }
        // Both size flags must be present. The 4096 limit keeps the later int arithmetic in range:
        // 4096 * 4096 * 2 is 33554432 bytes.
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->dwWidth == 0 ||
            desc->dwHeight == 0 || desc->dwWidth > 4096 || desc->dwHeight > 4096)
            return DDERR_INVALIDPARAMS;
        if (desc->dwFlags & DDSD_PIXELFORMAT) {
            const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
            if (f.dwRGBBitCount != 16 || f.dwRBitMask != 0xF800 || f.dwGBitMask != 0x07E0 || f.dwBBitMask != 0x001F)
                return DDERR_UNSUPPORTED;
        }
        auto* s = new Surface(false, int(desc->dwWidth), int(desc->dwHeight));
        s->m_owner = this;
        AddRef();
        *surface = s;
        return DD_OK;
    }

    void surfaceGone(bool primary) {
        if (primary) {
            // The lock ends with this block, before Release, which may delete this object and the
            // mutex with it.
            std::lock_guard<std::mutex> lock(m_lock);
            m_primaries--;
        }
        Release();
    }

private:
    ~DirectDraw() override = default;

    std::atomic<ULONG> m_refs{1};
    std::atomic<DWORD> m_level{0};
    std::mutex m_lock;
    int m_primaries = 0;
};

// Defined down here because it calls into DirectDraw, which must be a complete type by then.
ULONG Surface::Release() {
    ULONG refs = --m_refs;
    if (refs == 0) {
        // Owner and kind are copied out first, as the members are gone after delete. The owner is
        // told last, and that call may delete it too.
        DirectDraw* owner = m_owner;
        bool wasPrimary = m_primary;
        delete this;
        if (owner != nullptr) owner->surfaceGone(wasPrimary);
    }
    return refs;
}

}  // namespace

HRESULT DirectDrawCreate(GUID* driverGuid, IDirectDraw** directDraw, IUnknown* outer) {
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    // The out pointer is already null here, so a caller that ignores the error code does not use a
    // stale object.
    if (driverGuid != nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    if (!ddrawAvailable()) return DDERR_GENERIC;
    *directDraw = new DirectDraw();
    return DD_OK;
}
