// Shell calls: the message box, the main window's foreground state, the
// input panel and starting the browser.
//
// MessageBoxW hands the question to a presenter that the program's shell
// installs (it shows an SDL message box on the start-up thread while the
// asking thread waits in a blocking region). Without a presenter the
// question is logged and answered from the host control below.
//
// CreateProcessW knows one program, the browser "iexplore", and starts it
// only for an http or https URL made of visible ASCII characters (no
// spaces, no control characters). The host's browser opener ("xdg-open"
// unless set otherwise) gets the URL as its one argument, through
// posix_spawn with no shell. In headless mode the URL is instead appended,
// one per line, to "opened-links.txt" in the device root.
#pragma once

#include "wince/wince.h"

struct HWND__;
using HWND = HWND__*;

// ---- message box -------------------------------------------------------------------
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The button pressed. Null text or caption count as empty.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- the main window (its state as the shell last set it) -----------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
// The main window while it is in front, else null.
HWND GetForegroundWindow();
// SW_MINIMIZE and SW_HIDE put the main window in the background; the
// others restore it. FALSE for any other window. Once the window exists
// (wince_window.h), leaving or regaining the front takes or gives back its
// focus: WM_ACTIVATE and WM_KILLFOCUS or WM_SETFOCUS go to its procedure,
// at once on the window's thread; a call from another thread returns once
// the window's thread has carried it out, as for a sent message.
BOOL ShowWindow(HWND window, int command);
// Brings the main window back to the front (restored); FALSE for others.
// The handle's lowest bit is ignored (the start-up steps set it).
BOOL SetForegroundWindow(HWND window);
BOOL IsIconic(HWND window);

// ---- processes -------------------------------------------------------------------
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
// The browser: application "iexplore" (or null with the URL alone as the
// command line). Fails with ERROR_FILE_NOT_FOUND for any other program and
// ERROR_INVALID_PARAMETER for a refused URL. The handles returned are null;
// the started process is reaped by the layer.
BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCWSTR currentDirectory, void* startupInfo,
                    PROCESS_INFORMATION* processInformation);

// ---- host controls (not Windows CE calls) --------------------------------------------
// The shell's message box: called on the asking thread, inside a blocking
// region, answering the button pressed, or 0 when it could not show the box
// (the question is then logged and answered as without a presenter). Null
// removes it.
using WinceMessageBoxPresenter = int (*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
void WinceSetMessageBoxPresenter(WinceMessageBoxPresenter presenter);
// The answer without a presenter to a box that asks (MB_YESNO, MB_OKCANCEL):
// default IDNO. A box with an OK button alone answers IDOK.
void WinceSetMessageBoxAnswer(int answer);
// The main window's handle (never null) and its state, for the shell.
HWND WinceMainWindow();
// Called after every change of the main window's state, with whether it is
// in front now (so the shell can minimise or raise its real window).
using WinceWindowListener = void (*)(bool foreground);
void WinceSetWindowListener(WinceWindowListener listener);
// The input panel (class "SipWndClass", empty title) and its button (class
// "MS_SIPBUTTON") exist while the user has the panel open: the host opens
// (both shown) or closes it. FindWindowW then finds them (through
// WinceInputPanelWindow: null while closed) and ShowWindow shows or hides
// each.
void WinceHostSetInputPanel(bool open);
// Whether the panel or its button is shown.
bool WinceHostInputPanelShown();
HWND WinceInputPanelWindow(LPCWSTR className, LPCWSTR title);
// Headless: links go to the device root's "opened-links.txt" (default true
// until the shell says otherwise).
void WinceSetShellHeadless(bool headless);
// The program started with the URL as its one argument (default "xdg-open",
// looked up in PATH); null restores the default.
void WinceSetBrowserCommand(const char* path);
