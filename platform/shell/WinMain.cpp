// Start-up, the main window, the message pump and the shell's stop.
#include <cstdlib>
#include <new>
#include <string>

#include "platform/shell/Display.h"
#include "platform/net/HttpConnection.h"
#include "platform/shell/Shell.h"
#include "platform/shell/SystemMessages.h"
#include "log/DebugPrintf.h"
#include "platform/shell/Application.h"
#include "runtime/Exceptions.h"

WindowState g_windowState;

namespace {

constexpr const WCHAR* kWindowClass = u"TarnvaleClass";
constexpr const WCHAR* kWindowTitle = u"Tarnvale - Quillmoor";
constexpr DWORD kHideShell = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;

// Only the pointer is kept, so a string given to setDisplayType must live until WinMain has opened
// the display.
const WCHAR* g_displayType = u"GDI";
ProcessExitFn g_processExit = nullptr;
PumpHook g_pumpHook = nullptr;

// The window handle as the start-up steps pass it: its lowest bit set.
HWND withLowBit(HWND window) {
    return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) | uintptr_t(1));
}

// The wait indicator's current dots, handed to the view as an overlay: the
// start-up thread draws them, never the indicator's own thread.
void showWaitIndicator() {
    // The last frame handed over is remembered, so an unchanged indicator costs no new overlay on
    // each pump, and a vanished one is removed just once.
    static bool shown = false;
    static WaitIndicatorFrame last;
    WaitIndicatorFrame frame;
    if (!currentWaitIndicatorFrame(frame)) {
        if (shown) WinceHostSetOverlay(WINCE_OVERLAY_WAIT, nullptr);
        shown = false;
        return;
    }
    if (shown && frame.x == last.x && frame.y == last.y && frame.colour == last.colour &&
        std::u16string_view(frame.text) == std::u16string_view(last.text))
        return;
    // The frame holds its colour as 0xRRGGBB while a COLORREF has red lowest: 0xFF8000 gives red
    // 255, green 128, blue 0, stored as 0x0080FF.
    const COLORREF colour = RGB((frame.colour >> 16) & 0xFF, (frame.colour >> 8) & 0xFF, frame.colour & 0xFF);
    WinceHostSetTextOverlay(WINCE_OVERLAY_WAIT, frame.text, frame.x, frame.y, colour);
    last = frame;
    shown = true;
}

// Can return when a replacement is installed, so the caller must leave its own loop afterwards.
void endProcess(int code) {
    if (g_processExit != nullptr) {
        g_processExit(code);
        return;
    }
    std::fflush(stdout);
    std::exit(code);
}

}  // namespace

void setDisplayType(const WCHAR* type) { g_displayType = type; }
void setProcessExit(ProcessExitFn fn) { g_processExit = fn; }
void setPumpHook(PumpHook hook) { g_pumpHook = hook; }

// Keeps everything up to and including the last backslash: for "\Games\a.exe" cut becomes 7 and
// the folder is "\Games\". WinMain can therefore append a file name directly. If the path cannot
// be read, the folder is empty.
void GetAppDirectory(WCHAR* folder) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    int cut = 0;
    for (DWORD i = 0; i < length && i < DWORD(MAX_PATH); ++i)
        if (path[i] == u'\\') cut = int(i) + 1;
    for (int i = 0; i < cut; ++i) folder[i] = path[i];
    folder[cut] = 0;
}

// Redirects standard output into the file, emptying any earlier log. m_logStream is then that same
// stream, which is why it is flushed and forgotten here but not closed.
bool OpenLogFile(const WCHAR* path) {
    WindowState& w = g_windowState;
    if (w.m_logStream != nullptr) {
        std::fflush(w.m_logStream);
        w.m_logStream = nullptr;
    }
    w.m_logStream = _wfreopen(path, u"w+", stdout);
    return w.m_logStream != nullptr;
}

void CloseLogFile() {
    WindowState& w = g_windowState;
    if (w.m_logStream == nullptr) return;
    std::fflush(w.m_logStream);
    // Standard output itself stays open: later lines still have a stream.
    w.m_logStream = nullptr;
}

BOOL RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassW(&windowClass) != 0;
}

BOOL InitInstance(HINSTANCE instance, int showCommand) {
    WindowState& w = g_windowState;
    w.m_instance = instance;
    w.m_window = WinceMainWindow();  // the procedure runs inside the creation
    HWND window = CreateWindowW(kWindowClass, kWindowTitle, WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    // WM_CREATE has already been handled by now, so m_windowDC and m_savedOrientation are set. A
    // failed creation leaves m_window null.
    w.m_window = window;
    if (window == nullptr) return FALSE;
    SetForegroundWindow(withLowBit(window));
    const BOOL hidden = SHFullScreen(window, kHideShell);
    DebugPrintf("\nInitInstance: SHFullscreen returned %d.", hidden != FALSE ? 1 : 0);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return TRUE;
}

// One turn of the message loop. The indicator, the hook and the host run before the queue is
// drained, so messages they post are handled in the same turn.
void PumpMessages() {
    WindowState& w = g_windowState;
    showWaitIndicator();
    if (g_pumpHook != nullptr) g_pumpHook();
    WinceHostPump();
    MSG msg;
    while (PeekMessageW(&msg, w.m_window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ApplicationImpl* impl = ApplicationImpl::getInstance();
            // ExitInstance calls shutdown again on this path, so shutdown has to bear a second
            // call.
            impl->m_running = 0;
            impl->shutdown();
            ExitInstance();
            endProcess(int(msg.wParam));
            return;
        }
        // Must be read before TranslateMessage, after which the input method no longer reports the
        // real key. virtualKeyOf and keyUp use it while the message is dispatched; other messages
        // reset it to 0.
        w.m_lastVirtualKey =
            (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) ? int(ImmGetVirtualKey(w.m_window)) : 0;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    SHFullScreen(w.m_window, kHideShell);
}

// Runs its work once. After a quit message with a replaced process exit, WinMain comes here a
// second time and finds m_exited set.
void ExitInstance() {
    WindowState& w = g_windowState;
    if (w.m_exited != 0) return;
    StopPowerWatch();
    ApplicationImpl::getInstance()->shutdown();
    // Gives back the orientation that WM_CREATE read before the program changed it.
    SetDisplayOrientation(w.m_savedOrientation);
    // Closed after the shutdown, so that lines printed by it are still flushed.
    CloseLogFile();
    if (w.m_windowDC != nullptr) {
        ReleaseDC(w.m_window, w.m_windowDC);
        w.m_windowDC = nullptr;
    }
    if (HWND taskBar = FindWindowW(u"HHTaskBar", nullptr)) {
        ShowWindow(taskBar, SW_HIDE);
        ShowWindow(taskBar, SW_SHOWNORMAL);
    }
    // A null window invalidates all windows, so the desktop repaints what the game had covered.
    InvalidateRect(nullptr, nullptr, TRUE);
    w.m_exited = 1;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    WindowState& w = g_windowState;
    GetAppDirectory(w.m_programFolder);

    // The running instance's log stays as it is: a second instance only
    // raises it.
    if (HWND other = FindWindowW(kWindowClass, kWindowTitle)) {
        SetForegroundWindow(other);
        return 0;
    }

    if (w.m_logging != 0) {
        std::u16string path(w.m_programFolder);
        path += u"log.txt";
        OpenLogFile(path.c_str());
    }

    // Installed ahead of the window and the display, so their allocations are covered too.
    std::set_new_handler(outOfStoreHandler);
    RegisterWindowClass(instance);

    if (!InitInstance(instance, showCommand)) {
        CloseLogFile();
        return -1;
    }

    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (impl->openDisplay(g_displayType) == 0) {
        ExitInstance();
        return -1;
    }
    if (w.m_smoothStretch != 0) impl->m_display->setStretchSmooth();

    // The mask drops the sublanguage: 0x0407 and 0x0C07 both become 7, German. The slots are
    // filled before init, so its code can already use the texts.
    SystemMessages::init(GetUserDefaultUILanguage() & 0x3FF);

    if (impl->init() == 0) {
        ExitInstance();
        return -1;
    }
    // Set only after a successful init. Until then it is null, and the window procedure drops keys
    // and pen events.
    w.m_application = impl->getApplication();

    MSG msg;
    while (PeekMessageW(&msg, w.m_window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Kept for the pump, which stops the program with its code.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    SetForegroundWindow(withLowBit(w.m_window));
    SHFullScreen(w.m_window, kHideShell);

    impl->run();
    ExitInstance();
    return 0;
}
