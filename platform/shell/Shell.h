// The shell: start-up, the main window and its procedure, the platform
// loop's message pump, power and orientation, and the stop sequence.
// Everything here runs on the start-up thread unless said otherwise.
#pragma once

#include <cstdint>
#include <cstdio>

#include "wince/wince_window.h"

class Application;
class javax_microedition_midlet_MIDlet;

// Build switches.
constexpr bool SystemKeyGuard = true;
constexpr bool OrientationCheck = true;
// Whether a held-back system key is handed to the device's shell (the window
// minimised, the key sent on). This host has no such shell: the desktop takes
// its own keys, so the guard only keeps them from the game.
constexpr bool SystemKeyHandOver = false;

// The process-wide state of the main window.
struct WindowState {
    WCHAR m_programFolder[MAX_PATH] = {};
    int m_wantedOrientation = 0;
    uint8_t m_smoothStretch = 0;
    // Armed by a pen press that began while the focus was lost: that press,
    // its moves and its release stay from the game.
    uint8_t m_swallowPen = 0;
    uint8_t m_logging = 0;
    uint8_t m_activated = 0;
    Application* m_application = nullptr;
    HINSTANCE m_instance = nullptr;
    HWND m_window = nullptr;
    HDC m_windowDC = nullptr;
    int m_savedOrientation = 0;
    uint8_t m_exited = 0;
    uint8_t m_orientationForced = 0;
    HANDLE m_powerQueue = nullptr;
    HANDLE m_powerNotification = nullptr;
    int m_lastVirtualKey = 0;
    FILE* m_logStream = nullptr;
    float m_pointerScaleX = 1.0f;
    float m_pointerScaleY = 1.0f;

    // Between a focus loss and the next focus gain.
    uint8_t m_focusLost = 0;
    // A press reached the game and its release has not yet.
    uint8_t m_penDown = 0;
    // Who paused the Application: a power pause is ended only by power on,
    // an orientation pause only by the orientation coming right.
    uint8_t m_powerPaused = 0;
    uint8_t m_orientationPaused = 0;
};
extern WindowState g_windowState;

// The MIDlet class of the program: Application::startApp creates it.
using MidletFactory = javax_microedition_midlet_MIDlet* (*)();
void setMidletFactory(MidletFactory factory);

// ---- start-up and stop (WinMain.cpp) ----
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
void GetAppDirectory(WCHAR* folder);
BOOL InitInstance(HINSTANCE instance, int showCommand);
BOOL RegisterWindowClass(HINSTANCE instance);
void PumpMessages();
void ExitInstance();
bool OpenLogFile(const WCHAR* path);
void CloseLogFile();
// The display type WinMain opens ("GDI" unless a test program says otherwise).
void setDisplayType(const WCHAR* type);
// How the process ends on a quit message (exit unless a test replaces it).
using ProcessExitFn = void (*)(int code);
void setProcessExit(ProcessExitFn fn);
// Called once per pump on the start-up thread before the queue is drained
// (the host script), or null.
using PumpHook = void (*)();
void setPumpHook(PumpHook hook);

// ---- window procedure and input (WndProc.cpp) ----
LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int MapKeyCode(int virtualKey);
bool IsGuardedSystemKey(int virtualKey);
void ScalePointer(int& x, int& y);
bool IsAppForeground();
void HideSIP();

// ---- power and orientation (PowerOrientation.cpp) ----
void GetDisplayOrientation(int& orientation);
void SetDisplayOrientation(int orientation);
void StartPowerWatch();
void StopPowerWatch();
void ProcessPowerNotifications();
int CheckOrientation();
void DrawRotateMessage();
bool IsPocketPC();

