// The layer's own internals, shared between its files and used nowhere else:
// thread handles, the window's device state, the window and its view (each
// half calls the other), and the GDI's window device contexts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "wince/wince_window.h"

// ---- threads (wince_threads.cpp) --------------------------------------------------
// Whether a handle may name a thread (not an event), and closing a thread handle.
BOOL WinceIsThreadHandle(HANDLE handle);
BOOL WinceCloseThreadHandle(HANDLE handle);

// ---- the device screen and device state (wince_window.cpp) --------------------------
namespace wince_window_detail {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 640;
constexpr int kScreenPitch = kScreenWidth * 2;

// The device screen, RGB565 top-down with kScreenPitch; written under screenLock().
uint16_t* deviceScreen();
std::mutex& screenLock();
// Hands the device screen to the view; the caller holds screenLock().
void publishScreenLocked();
// Before the screen may change outside a hand-over: the view keeps its own
// copy of the frame last handed over. The caller holds screenLock().
void keepHandedOverFrameLocked();

// The view of a frame, 0x00RRGGBB words with rows outPitch words apart:
// turned back (view pixel (x, y) is device pixel (479 - y, x)), or as it is
// when portrait (wince_window_turn.cpp).
void turnFrame(const uint16_t* frame, bool portrait, uint32_t* out, ptrdiff_t outPitch);

bool ddrawAvailable();
// Changes whenever the device loses its surfaces (turned, powered on after a suspend).
uint32_t surfaceEpoch();

}  // namespace wince_window_detail

// ---- the window and its view --------------------------------------------------------
namespace wince_window_host {

// The window's half (wince_window.cpp).
bool windowExists();
void postMessage(UINT message, WPARAM wParam, LPARAM lParam, UINT realKey);
// A raise asked by another instance, taken once.
bool takeRaiseRequest();

// The view's half (wince_window_view.cpp).
void viewWindowCreated();
// Opens the SDL window unless headless; false (the reason kept for
// WinceHostViewError) when there is no display to open it on.
bool viewOpen();
void viewForegroundWanted(bool foreground);
void viewShutdown();

}  // namespace wince_window_host

// ---- window device contexts (wince_gdi.cpp) -----------------------------------------
// The pixels of the bitmap selected into a DC (for StretchBlt); FALSE for a bad DC.
struct WinceDcPixels {
    uint8_t* bits;
    int width;
    int height;
    int bitCount;  // 16 or 32
    int stride;
    bool bottomUp;
    uint32_t masks[3];  // red, green, blue
};
BOOL WinceGdiDcPixels(HDC hdc, WinceDcPixels* pixels);
// Window DCs: GetDC of a window answers a DC over the bitmap that
// windowBitmap gives for it (null: no DC; called under the GDI lock, so it
// must not call GDI); ReleaseDC of such a DC calls released afterwards.
// willDraw is called (under the GDI lock, likewise) before a drawing call
// writes into a window DC's bitmap.
using WinceWindowBitmapFn = HBITMAP (*)(HWND window);
using WinceWindowReleasedFn = void (*)(HWND window, HDC hdc);
using WinceWindowDrawFn = void (*)(HWND window);
void WinceGdiSetWindowHooks(WinceWindowBitmapFn windowBitmap, WinceWindowReleasedFn released,
                            WinceWindowDrawFn willDraw);
// The window of a window DC, null for any other DC.
HWND WinceGdiDcWindow(HDC hdc);

// ---- standard error around library calls (wince_stderr.cpp) --------------------------
// While one lives, what is written to the process's standard error (SDL's
// drivers and the system libraries under them report there) is held back;
// at its end each line goes to the log after `what`. One at a time across
// threads: lines that other threads write meanwhile go to the log as well.
class WinceQuietStderr {
public:
    explicit WinceQuietStderr(const char* what);
    ~WinceQuietStderr();
    WinceQuietStderr(const WinceQuietStderr&) = delete;
    WinceQuietStderr& operator=(const WinceQuietStderr&) = delete;

private:
    std::unique_lock<std::mutex> m_turn;
    const char* m_what;
    int m_capture = -1;  // where standard error goes meanwhile
    int m_saved = -1;    // standard error as it was
};
