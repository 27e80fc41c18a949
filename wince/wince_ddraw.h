// The DirectDraw stand-in of the built-in "ddraw.dll": surfaces in memory.
//
// The primary surface is the device screen (480 x 640 RGB565); a blit onto
// it hands the screen to the host view. Off-screen surfaces have the size
// and pixel format asked for (16-bit RGB565 only). Surfaces are lost when
// the host turns the device or powers it on after a suspend; then Lock and
// Blt answer DDERR_SURFACELOST until Restore (which keeps the pixels).
// Descriptions carry dwSize = sizeof(DDSURFACEDESC) (108 is also accepted:
// the size on the device).
#pragma once

#include "wince/wince.h"
#include "wince/wince_gdi.h"
#include "wince/wince_net.h"  // HRESULT, GUID

using ULONG = uint32_t;

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = HRESULT(0x80004005);
constexpr HRESULT DDERR_INVALIDPARAMS = HRESULT(0x80070057);
constexpr HRESULT DDERR_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT DDERR_UNSUPPORTED = HRESULT(0x80004001);
constexpr HRESULT DDERR_SURFACELOST = HRESULT(0x887601C2);
constexpr HRESULT DDERR_SURFACEBUSY = HRESULT(0x887601AE);
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x887602A8);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = HRESULT(0x887600D4);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = HRESULT(0x88760234);

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

// Surface description fields.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_XPITCH = 0x00000010;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;

constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;

constexpr DWORD DDPF_RGB = 0x00000040;

constexpr DWORD DDLOCK_WAITNOTBUSY = 0x00000008;
constexpr DWORD DDBLT_ROP = 0x00020000;
constexpr DWORD DDBLT_WAITNOTBUSY = 0x01000000;

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
    DWORD dwSize;  // 32
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;   // bytes per row
    LONG lXPitch;  // bytes per pixel
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
    DWORD dwSurfaceSize;
};

// 28 bytes: its size, the raster operation, the rest unused here.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwROP;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
static_assert(sizeof(DDBLTFX) == 28, "DDBLTFX is 28 bytes");

struct IUnknown;

// COM-style objects as C++ classes; Release deletes at a count of 0.
class IDirectDrawSurface {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The whole surface (rect must be null) with DDSD_* fields filled:
    // size, pitches, pixel format, caps and lpSurface. One lock at a time.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    // Copies src (rects null: the whole surfaces, stretched nearest-pixel)
    // with DDBLT_ROP and fx->dwROP SRCCOPY. Onto the primary it hands the
    // screen to the host view.
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface* src, RECT* srcRect, DWORD flags,
                        DDBLTFX* fx) = 0;
    // DD_OK or DDERR_SURFACELOST.
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;

protected:
    virtual ~IDirectDrawSurface() = default;
};

class IDirectDraw {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // DDSCL_NORMAL, or DDSCL_FULLSCREEN with DDSCL_EXCLUSIVE; the window
    // must be the main window.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // DDSCAPS_PRIMARYSURFACE (one at a time; needs a cooperative level), or
    // an off-screen surface with DDSD_WIDTH, DDSD_HEIGHT and an optional
    // DDSD_PIXELFORMAT of 16-bit RGB565.
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                                  IUnknown* outer) = 0;

protected:
    virtual ~IDirectDraw() = default;
};

using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;

// The export of "ddraw.dll" (driver must be null: the default driver).
using DirectDrawCreateFn = HRESULT (*)(GUID* driverGuid, IDirectDraw** directDraw, IUnknown* outer);
HRESULT DirectDrawCreate(GUID* driverGuid, IDirectDraw** directDraw, IUnknown* outer);
