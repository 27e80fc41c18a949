// The window and its message queue, the display and the device state, on SDL2.
//
// One main window per process: CreateWindowW answers WinceMainWindow() (the
// handle the shell calls of wince_shell.h know: ShowWindow, SetForegroundWindow,
// GetForegroundWindow, IsIconic). The device screen is 480 x 640 RGB565 and
// does not change with the emulated orientation. Its window DC (GetDC of the
// main window) draws into that screen; StretchBlt onto it, a blit onto the
// DirectDraw primary surface, a window DC's ReleaseDC and WincePresentFrame
// hand the screen to the host view (WinceFlipFrame hands over a frame in
// place, without the screen), which the start-up thread shows in
// WinceHostPump. The view shows the device turned back by 90 degrees (a
// 640 x 480 picture: device pixel (479 - y, x) is view pixel (x, y)), or as it
// is when configured portrait. Pen positions go the other way.
//
// SDL video, events and rendering happen only on the start-up thread:
// CreateWindowW opens the SDL window (and fails without a display to open it
// on), WinceHostPump and WinceHostShutdown do the rest. Headless: no SDL at
// all; the window counts as active and in front, frames are kept for
// screenshots, input comes from the WinceHostInject* calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wince/wince.h"
#include "wince/wince_gdi.h"
#include "wince/wince_net.h"  // SetLastError, GetLastError, ERROR_*
#include "wince/wince_shell.h"

// ---- types -----------------------------------------------------------------------------
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = WORD;
using LANGID = WORD;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
using FARPROC = void (*)();  // cast to the function's own type before calling

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_TIMEOUT = 1460;

// ---- constants -------------------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_VISIBLE = 0x10000000;

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE's wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;
// Mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int SW_SHOW = 5;  // with SW_HIDE, SW_SHOWNORMAL, SW_MINIMIZE, SW_RESTORE of wince_shell.h

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// SHFullScreen.
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// Virtual keys.
constexpr int VK_BACK = 0x08;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // to VK_F12 = 0x7B
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_PROCESSKEY = 0xE5;  // 229, the input method's placeholder

// Stretch modes and raster operations.
constexpr int COLORONCOLOR = 3;
constexpr int BILINEAR = 5;
constexpr DWORD SRCCOPY = 0x00CC0020;

// ---- window class, window, messages -------------------------------------------------------
// Classes are told apart by name; registering a name twice fails (0).
ATOM RegisterClassW(const WNDCLASSW* windowClass);
// The main window of a registered class: sends WM_CREATE before returning
// (a result of -1 fails the creation), and with WS_VISIBLE then
// WM_ACTIVATE (WA_ACTIVE) and WM_SETFOCUS, as the system activates a new
// visible window. Position and size are recorded; the device screen stays
// 480 x 640. Null for an unknown class or when the window exists already.
HWND CreateWindowW(LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Any thread. FALSE for a window other than the main window (or null).
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posted messages in order; WM_QUIT (after PostQuitMessage) once the queue
// holds nothing else, whatever the window filter. The filter range is
// ignored. The start-up thread's call.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Nothing to translate: key messages stay as they are (TRUE for them).
BOOL TranslateMessage(const MSG* msg);
// Calls the window's procedure; 0 for a message of no window.
LRESULT DispatchMessageW(const MSG* msg);
// WM_CLOSE destroys the window (sends WM_DESTROY); every other message: 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The main window, when its class and title (either may be null: any)
// match; a window of another process that holds the single-instance lock
// with that class and title; the input panel ("SipWndClass") and its button
// ("MS_SIPBUTTON") while it is open (wince_shell.h); else null (also for
// "HHTaskBar", which this device lacks).
// SetForegroundWindow on the other process's window asks it to come to the
// front (it does so in its next WinceHostPump).
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
// Records the position; the device screen keeps its size. TRUE for the main window.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// TRUE; a null window means all windows. Nothing is erased: the host view
// shows the device screen as it was last handed over.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
// 480 and 640; 0 for other indices.
int GetSystemMetrics(int index);

// ---- shell and keys ----------------------------------------------------------------------
// Records the flags (WinceHostFullScreenFlags); TRUE for the main window.
BOOL SHFullScreen(HWND window, DWORD state);
// Records whether the window claims every hardware key; TRUE.
BOOL AllKeys(BOOL all);
// A key sent to the system: recorded for WinceHostTakeSentKeys, not queued
// to the window (the program minimises itself before sending).
void keybd_event(BYTE virtualKey, BYTE scan, DWORD flags, DWORD extraInfo);
// The real virtual key of the key message last taken from the queue (the
// key behind a VK_PROCESSKEY message); 0 after any other message.
UINT ImmGetVirtualKey(HWND window);

// ---- GDI onto the window -----------------------------------------------------------------
// GetDC of the main window answers a DC over the device screen (any number
// at a time); its ReleaseDC hands the screen to the host view. GetDC and
// ReleaseDC themselves are declared in wince_gdi.h.
// Previous mode (COLORONCOLOR for a new DC), 0 for a bad DC or mode.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
// Copies (SRCCOPY only) with nearest-pixel scaling (COLORONCOLOR) or
// bilinear filtering (BILINEAR) between 16-bit RGB565 and 32-bit sections;
// negative sizes are refused. Onto the window DC it hands the screen to the view.
BOOL StretchBlt(HDC dest, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);

// ---- display orientation -----------------------------------------------------------------
constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
constexpr DWORD DM_DISPLAYQUERYORIENTATION = 0x01000000;
constexpr DWORD DMDO_0 = 0;
constexpr DWORD DMDO_90 = 1;
constexpr DWORD DMDO_180 = 2;
constexpr DWORD DMDO_270 = 4;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr DWORD CDS_RESET = 0x40000000;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_BADPARAM = -5;

struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    WCHAR dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmDisplayOrientation;
};
static_assert(sizeof(DEVMODEW) == 192, "DEVMODEW is 192 bytes");

// Only the display orientation (dmFields DM_DISPLAYORIENTATION, device null,
// dmSize 192): with CDS_TEST it fills in the current orientation; with
// CDS_RESET (or no flag) it turns the display, which posts WM_SETTINGCHANGE
// to the main window when the value changes. DISP_CHANGE_FAILED while the
// host holds the orientation (WinceHostInjectOrientation), BADMODE for a
// value other than DMDO_*, BADPARAM for anything else asked.
LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags, LPVOID param);

// ---- power notifications -----------------------------------------------------------------
constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x00000001;
constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x00000002;
struct MSGQUEUEOPTIONS {
    DWORD dwSize;  // 20
    DWORD dwFlags;
    DWORD dwMaxMessages;
    DWORD cbMaxMessage;
    BOOL bReadAccess;
};
static_assert(sizeof(MSGQUEUEOPTIONS) == 20, "MSGQUEUEOPTIONS is 20 bytes");

constexpr DWORD PBT_TRANSITION = 0x00000001;
constexpr DWORD PBT_RESUME = 0x00000002;
constexpr DWORD POWER_NOTIFY_ALL = 0xFFFFFFFF;
constexpr DWORD POWER_STATE_ON = 0x00010000;
constexpr DWORD POWER_STATE_OFF = 0x00020000;
constexpr DWORD POWER_STATE_CRITICAL = 0x00040000;
constexpr DWORD POWER_STATE_BOOT = 0x00080000;
constexpr DWORD POWER_STATE_IDLE = 0x00100000;
constexpr DWORD POWER_STATE_SUSPEND = 0x00200000;
constexpr DWORD POWER_STATE_UNATTENDED = 0x00400000;
constexpr DWORD POWER_STATE_RESET = 0x00800000;
constexpr DWORD POWER_STATE_USERIDLE = 0x01000000;

// The record a power queue delivers: the system power state's name
// (Length bytes, NUL-terminated) follows the three fields.
struct POWER_BROADCAST {
    DWORD Message;
    DWORD Flags;
    DWORD Length;
    WCHAR SystemPowerState[1];
};

// A read-access queue (named queues are not offered: name must be null);
// null for bad options. Messages beyond dwMaxMessages are dropped.
HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options);
// Takes the oldest message, waiting up to timeout ms (only 0 and INFINITE
// are meant; others poll until then). FALSE with ERROR_TIMEOUT when none
// came, ERROR_INSUFFICIENT_BUFFER when it does not fit (it is dropped).
BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, DWORD* bytesRead, DWORD timeout,
                  DWORD* flags);
BOOL CloseMsgQueue(HANDLE queue);
// Power transitions injected by the host reach the queue while registered.
HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
DWORD StopPowerNotifications(HANDLE notification);  // non-zero on success

// ---- language and module ------------------------------------------------------------------
// From LC_ALL, LC_MESSAGES or LANG (the first set): de 0x0407, es 0x0C0A,
// fr 0x040C, pt 0x0816 (pt_BR 0x0416), cs 0x0405, anything else 0x0409.
LANGID GetUserDefaultUILanguage();
// "\Program Files\Tarnvale\Quillmoor\tarnvale.exe" for any module; copies
// at most size - 1 units and a NUL. Answers the length copied (size when cut).
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// ---- modules: the built-in "ddraw.dll" ----------------------------------------------------
// "ddraw.dll" (any case, any folder) while available (WinceHostSetDdrawAvailable);
// any other name fails with ERROR_MOD_NOT_FOUND.
HMODULE LoadLibraryW(LPCWSTR fileName);
// "DirectDrawCreate" of ddraw.dll (cast it to DirectDrawCreateFn); else null.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
BOOL FreeLibrary(HMODULE module);

#include "wince/wince_ddraw.h"

// ---- host controls (not Windows CE calls) -------------------------------------------------
struct WinceHostOptions {
    bool headless = false;
    bool portrait = false;    // show the device screen as it is (480 x 640)
    int scale = 1;            // window pixels per view pixel, 1 to 8
    bool fullscreen = false;  // the SDL window full-screen (desktop)
};
// Before CreateWindowW. FALSE for a scale outside 1 to 8.
BOOL WinceHostConfigure(const WinceHostOptions& options);
WinceHostOptions WinceHostCurrentOptions();
// Whether LoadLibraryW finds "ddraw.dll" (default true).
void WinceHostSetDdrawAvailable(bool available);

// Hands a frame of the device screen (RGB565, pitch in bytes) to the view:
// copied under a lock, any thread. w and h must be 480 and 640.
BOOL WincePresentFrame(const uint16_t* rgb565, int w, int h, int pitch);
// Hands a whole 480 x 640 RGB565 frame (rows 960 bytes apart) to the view in
// place, as a flip: nothing is copied, and the view reads those pixels until
// another frame is handed over. The caller changes them no more until then,
// or until WinceReleaseFrame has been called for them. Any thread.
BOOL WinceFlipFrame(const uint16_t* rgb565);
// Before pixels handed over in place change or go away: the view keeps its
// own copy of the frame if it is still the one handed over.
void WinceReleaseFrame(const uint16_t* rgb565);
// How many frames have been handed over since start.
uint64_t WinceHostPresentCount();

// The start-up thread's turn: SDL events become queued messages (keys,
// pen, focus, close), a raise asked by another instance is carried out,
// the latest frame and the overlays are shown. Headless: only the raise.
// Answers FALSE when the window cannot be shown (SDL failed; logged once).
BOOL WinceHostPump();
// Why CreateWindowW could not open the SDL window (no display, or SDL's
// reason); empty when it could, and when headless.
std::string WinceHostViewError();

// Overlays drawn by the view over the device screen, in device coordinates.
enum WinceOverlayId { WINCE_OVERLAY_ROTATE = 0, WINCE_OVERLAY_WAIT = 1, WINCE_OVERLAY_COUNT = 2 };
// ROTATE: the whole screen black with text in red, centred from half the
// screen height (the orientation message). WAIT: text (such as animated
// dots) at its place in its colour, over the frame with a transparent
// background. Null text removes it.
void WinceHostSetOverlay(WinceOverlayId id, LPCWSTR text);
// The same with the WAIT overlay's place (device pixels) and colour.
void WinceHostSetTextOverlay(WinceOverlayId id, LPCWSTR text, int x, int y, COLORREF colour);
bool WinceHostOverlayShown(WinceOverlayId id);

// The shell's message-box presenter (WinceSetMessageBoxPresenter) for a
// window: the asking thread queues the question and waits; the start-up
// thread shows it as an SDL message box in its next WinceHostPump. On the
// start-up thread itself it is shown at once. 0 (not shown) when headless,
// when the box cannot be shown or when no window is pumped any more.
int WinceHostMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The view as the window shows it (turned unless portrait, overlays on,
// unscaled): 640 x 480 or 480 x 640 pixels, 0x00RRGGBB.
void WinceHostViewPixels(std::vector<uint32_t>& pixels, int& width, int& height);
// The view as a PNG file (host path). FALSE (logged) when it cannot be written.
BOOL WinceHostScreenshot(const char* path);
// The device screen's last handed-over frame (480 x 640 RGB565).
void WinceHostDeviceFrame(std::vector<uint16_t>& pixels);

// Scripted input; each posts the messages the device would send.
// Key down/up of a virtual key; viaInputMethod posts VK_PROCESSKEY (229)
// with the key as the real key behind it.
void WinceHostInjectKey(int virtualKey, bool down, bool viaInputMethod = false);
// Pen at device coordinates: down, moves, up.
void WinceHostInjectPenDown(int x, int y);
void WinceHostInjectPenMove(int x, int y);
void WinceHostInjectPenUp(int x, int y);
// A tap (down and up at one point) and a drag (down, steps moves, up).
void WinceHostInjectTap(int x, int y);
void WinceHostInjectDrag(int x0, int y0, int x1, int y1, int steps);
// Focus: lost posts WM_ACTIVATE (WA_INACTIVE) and WM_KILLFOCUS; gained posts
// WM_ACTIVATE (WA_ACTIVE) and WM_SETFOCUS; both are left out when, once
// taken from the queue, the procedure already has that focus.
void WinceHostInjectFocus(bool gained);
// A power transition (POWER_STATE_* flags) to every registered queue;
// POWER_STATE_ON after a suspend also marks DirectDraw surfaces lost.
void WinceHostInjectPower(DWORD flags);
// The user turns the device: the orientation becomes the value and
// WM_SETTINGCHANGE is posted; while held, the program cannot turn it back
// (ChangeDisplaySettingsEx fails) until the host injects again.
// DirectDraw surfaces are lost.
void WinceHostInjectOrientation(DWORD orientation, bool held);
DWORD WinceHostOrientation();
// The user closes the window: WM_CLOSE is posted.
void WinceHostInjectClose();

// The host's key and pen mappings: the virtual key of an SDL key code (0:
// not a device key), and the device position of a view position.
int WinceHostMapSdlKey(int sdlKeycode);
void WinceHostViewToDevice(int viewX, int viewY, int& x, int& y);

// Observation for tests and scripts.
DWORD WinceHostFullScreenFlags();        // the last SHFullScreen state
bool WinceHostAllKeys();                 // the last AllKeys value
struct WinceSentKey {
    BYTE virtualKey;
    bool up;
};
std::vector<WinceSentKey> WinceHostTakeSentKeys();  // keybd_event calls, oldest first
// Raise requests received from another instance.
unsigned WinceHostRaiseCount();

// Closes the SDL window, releases the single-instance lock, forgets the
// window, its class registrations, the queue, the power queues and the
// device state (back to portrait, power on), so a test can start again.
void WinceHostShutdown();
