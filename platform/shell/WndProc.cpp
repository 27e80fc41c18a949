// The main window's procedure: keys, pen, focus, activation, settings
// changes and close requests become the MIDlet's and the Displayable's
// events; system keys are held back from the game and the volume keys
// handled here.
#include <cmath>
#include <string>

#include "platform/lcdui/Lcdui.h"
#include "platform/shell/MIDlet.h"
#include "platform/shell/Shell.h"
#include "platform/shell/Application.h"
#include "runtime/SafeRegion.h"

namespace {

// The code an input method puts in place of the real key, VK_PROCESSKEY.
constexpr int kProcessKey = 229;
constexpr int kVolumeUpKey = 117;    // F6
constexpr int kVolumeDownKey = 118;  // F7

// Gives null before the Application exists and when the object is no longer live, so callers need
// only one test.
javax_microedition_lcdui_Displayable* currentDisplayable(Application* app) {
    if (app == nullptr || !isLive(app->m_displayable)) return nullptr;
    return static_cast<javax_microedition_lcdui_Displayable*>(app->m_displayable);
}
javax_microedition_midlet_MIDlet* currentMidlet(Application* app) {
    if (app == nullptr || !isLive(app->m_midlet)) return nullptr;
    return static_cast<javax_microedition_midlet_MIDlet*>(app->m_midlet);
}

void fullScreen(HWND window) {
    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
}

// The virtual key of a key message: the real key behind the input method's
// placeholder, else wParam's low byte.
int virtualKeyOf(WPARAM wParam) {
    if (wParam == WPARAM(kProcessKey)) return g_windowState.m_lastVirtualKey;
    return int(wParam & 0xFF);
}

// Readies the screen and keys first, then wakes the MIDlet, and opens the pen and the power watch
// last. focusLost undoes these steps.
void focusGained(HWND window) {
    WindowState& w = g_windowState;
    SetForegroundWindow(window);
    fullScreen(window);
    ShowWindow(window, SW_SHOW);
    // Asks the system to deliver the hardware keys to this program; focusLost gives them back, or
    // other programs would miss them.
    if (SystemKeyGuard) AllKeys(TRUE);
    int orientation = w.m_wantedOrientation;
    GetDisplayOrientation(orientation);
    if (orientation != w.m_wantedOrientation) SetDisplayOrientation(w.m_wantedOrientation);
    Application* app = w.m_application;
    javax_microedition_midlet_MIDlet* midlet = currentMidlet(app);
    javax_microedition_lcdui_Displayable* displayable = currentDisplayable(app);
    if (midlet != nullptr && displayable != nullptr) {
        midlet->startApp();
        displayable->showNotify();
    }
    // Maps screen positions onto a 480 by 640 area. A 240 by 320 screen gives 2.0 for both, so a
    // tap at (100, 50) reaches the game as (200, 100). On a 480 by 640 screen both are 1.0 and pen
    // skips the scaling.
    w.m_pointerScaleX = 480.0f / float(GetSystemMetrics(SM_CXSCREEN));
    w.m_pointerScaleY = 640.0f / float(GetSystemMetrics(SM_CYSCREEN));
    w.m_focusLost = 0;
    StartPowerWatch();
}

// The power watch stops first, so the power queue cannot pause or resume an Application that is in
// the background.
void focusLost(HWND window) {
    WindowState& w = g_windowState;
    StopPowerWatch();
    Application* app = w.m_application;
    javax_microedition_midlet_MIDlet* midlet = currentMidlet(app);
    javax_microedition_lcdui_Displayable* displayable = currentDisplayable(app);
    if (midlet != nullptr && displayable != nullptr) {
        midlet->pauseApp();
        displayable->hideNotify();
    }
    if (SystemKeyGuard) AllKeys(FALSE);
    w.m_focusLost = 1;
    SetDisplayOrientation(w.m_savedOrientation);
    SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
    ShowWindow(window, SW_MINIMIZE);
}

void settingsChanged() {
    WindowState& w = g_windowState;
    // Without this test, the saved orientation that focusLost restores could be turned back to the
    // wanted one while another program is in front.
    if (w.m_activated == 0) return;
    int orientation = w.m_wantedOrientation;
    GetDisplayOrientation(orientation);
    if (w.m_orientationForced != 0) {
        w.m_orientationForced = 0;
        w.m_savedOrientation = orientation;
    }
    if (orientation != w.m_wantedOrientation) {
        SetDisplayOrientation(w.m_wantedOrientation);
        w.m_orientationForced = 1;
    }
}

// The guard and the volume test see the mapped code. That works because MapKeyCode returns the
// guarded keys and both volume keys unchanged.
void keyDown(WPARAM wParam) {
    const int key = MapKeyCode(virtualKeyOf(wParam));
    if (SystemKeyGuard && IsGuardedSystemKey(key)) return;
    // The volume changes on release, in keyUp, so a held key that repeats its press does not step
    // it again.
    if (key == kVolumeUpKey || key == kVolumeDownKey) return;
    if (Application* app = g_windowState.m_application) app->keyPressed(key);
}

// The guard's hand-over of a held-back system key: the window steps aside
// and the system receives the key. The sleep is a safe region, so a
// collection never waits for it.
void passSystemKey(HWND window, int key) {
    ShowWindow(window, SW_MINIMIZE);
    Sleep(200);
    if (key == 114) keybd_event(BYTE(114), 0, 0, 0);
    keybd_event(BYTE(key & 0xFF), 0, KEYEVENTF_KEYUP, 0);
}

void keyUp(HWND window, WPARAM wParam) {
    const int key = MapKeyCode(virtualKeyOf(wParam));
    const int real = g_windowState.m_lastVirtualKey;
    if (SystemKeyGuard && IsGuardedSystemKey(key)) {
        if (SystemKeyHandOver) passSystemKey(window, key);
        return;
    }
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    // The input method's key is compared as well, so a volume key is recognised even when wParam
    // carries a different code. The release then stays from the game, like the press.
    if (key == kVolumeUpKey || real == kVolumeUpKey) {
        impl->volumeUp();
        return;
    }
    if (key == kVolumeDownKey || real == kVolumeDownKey) {
        impl->volumeDown();
        return;
    }
    if (Application* app = g_windowState.m_application) app->keyReleased(key);
}

enum class Pen { Press, Drag, Release };

void pen(Pen kind, LPARAM lParam) {
    WindowState& w = g_windowState;
    // The halves are signed: a position left of or above the window arrives as 0xFFFF and must
    // become -1, not 65535.
    int x = int(int16_t(lParam & 0xFFFF));
    int y = int(int16_t((lParam >> 16) & 0xFFFF));
    // A press while the focus is lost (the tap that brings the window back)
    // stays from the game with its moves and release.
    switch (kind) {
        case Pen::Press:
            if (w.m_focusLost != 0) {
                w.m_swallowPen = 1;
                return;
            }
            break;
        case Pen::Drag:
            // Moves also arrive with no button held, so only those that follow a delivered press
            // become drags.
            if (w.m_swallowPen != 0 || w.m_penDown == 0) return;
            break;
        case Pen::Release:
            if (w.m_swallowPen != 0) {
                // Disarmed by the release and not by the focus gain, because the focus usually
                // returns while that first tap is still down.
                w.m_swallowPen = 0;
                return;
            }
            break;
    }
    javax_microedition_lcdui_Displayable* displayable = currentDisplayable(w.m_application);
    // Leaves before m_penDown is set, so a press that found no Displayable does not start a drag.
    if (displayable == nullptr) return;
    if (w.m_pointerScaleX != 1.0f || w.m_pointerScaleY != 1.0f) ScalePointer(x, y);
    switch (kind) {
        case Pen::Press:
            w.m_penDown = 1;
            displayable->pointerPressed(x, y);
            break;
        case Pen::Drag:
            displayable->pointerDragged(x, y);
            break;
        case Pen::Release:
            w.m_penDown = 0;
            displayable->pointerReleased(x, y);
            break;
    }
}

}  // namespace

// Letters keep their codes, and the number pad becomes the ordinary digits: 101 minus 48 is 53,
// the character 5. F8 and F9 become the star and the hash. Enter and the arrows share -999, so the
// game cannot tell them apart by this code.
int MapKeyCode(int virtualKey) {
    if (virtualKey >= 65 && virtualKey <= 90) return virtualKey;
    if (virtualKey >= 96 && virtualKey <= 105) return virtualKey - 48;
    switch (virtualKey) {
        case 112: return -6;
        case 113: return -7;
        case 119: return 42;
        case 120: return 35;
        case 13:
        case 37:
        case 38:
        case 39:
        case 40: return -999;
        default: return virtualKey;
    }
}

// The two Windows keys, F4, Escape, Home and F3, in the order of the test.
bool IsGuardedSystemKey(int key) {
    return key == 91 || key == 92 || key == 115 || key == 27 || key == 36 || key == 114;
}

// Rounds to the nearest unit, using floor so that negative positions round the same way. With a
// factor of 0.6, 101 becomes 60.6, then 61.1 after adding a half, and ends as 61.
void ScalePointer(int& x, int& y) {
    const WindowState& w = g_windowState;
    if (w.m_pointerScaleX != 1.0f) x = int(std::floor(float(x) * w.m_pointerScaleX + 0.5f));
    if (w.m_pointerScaleY != 1.0f) y = int(std::floor(float(y) * w.m_pointerScaleY + 0.5f));
}

bool IsAppForeground() {
    HWND window = g_windowState.m_window;
    return window != nullptr && GetForegroundWindow() == window;
}

// Hides the input panel and its button, each only if its window exists. CheckOrientation calls
// this before it resumes the Application.
void HideSIP() {
    if (HWND sip = FindWindowW(u"SipWndClass", u"")) ShowWindow(sip, SW_HIDE);
    if (HWND button = FindWindowW(u"MS_SIPBUTTON", nullptr)) ShowWindow(button, SW_HIDE);
}

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowState& w = g_windowState;
    switch (message) {
        case WM_CREATE:
            w.m_windowDC = GetDC(window);
            // Read before the program changes the display. If the query fails, the saved
            // orientation stays at its initial 0.
            GetDisplayOrientation(w.m_savedOrientation);
            return 0;
        // A close request only posts the quit message. The window is still there when PumpMessages
        // shuts the program down, and ExitInstance needs it to release the device context.
        case WM_CLOSE:
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_ACTIVATE: {
            const uint8_t active = wParam != 0 ? 1 : 0;
            w.m_activated = active;
            ApplicationImpl::getInstance()->m_active.store(active);
            return 0;
        }
        case WM_SETFOCUS:
            focusGained(window);
            return 0;
        case WM_KILLFOCUS:
            focusLost(window);
            return 0;
        case WM_SETTINGCHANGE:
            settingsChanged();
            return 0;
        case WM_KEYDOWN:
            keyDown(wParam);
            return 0;
        case WM_KEYUP:
            keyUp(window, wParam);
            return 0;
        case WM_LBUTTONDOWN:
            pen(Pen::Press, lParam);
            return 0;
        case WM_MOUSEMOVE:
            pen(Pen::Drag, lParam);
            return 0;
        case WM_LBUTTONUP:
            pen(Pen::Release, lParam);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
