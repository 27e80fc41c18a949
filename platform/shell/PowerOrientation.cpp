// Power transitions and the display orientation: power pauses and resumes
// the Application, a wrong orientation pauses it behind the wait message
// until it is right again. A pause is ended only by what began it.
#include <cstdlib>
#include <string_view>

#include "platform/shell/Shell.h"
#include "platform/shell/SystemMessages.h"
#include "platform/shell/Application.h"

namespace {

// Both the queue's largest message and the read buffer take this size, so a message that the queue
// accepts also fits the buffer. Change them together.
constexpr DWORD kPowerMessageBytes = 536;

// Clears the caller's mode first, so whatever it reads back afterwards was put there by the call.
// With CDS_TEST nothing on the screen changes.
LONG changeOrientation(DEVMODEW& mode, DWORD flags) {
    mode = DEVMODEW{};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_DISPLAYORIENTATION;
    return ChangeDisplaySettingsEx(nullptr, &mode, nullptr, flags, nullptr);
}

}  // namespace

// On failure the argument keeps its old value. CheckOrientation, focusGained and settingsChanged
// preload it with the wanted orientation, so a failed query counts as right and forces nothing.
void GetDisplayOrientation(int& orientation) {
    DEVMODEW mode;
    if (changeOrientation(mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL)
        orientation = int(mode.dmDisplayOrientation);
}

void SetDisplayOrientation(int orientation) {
    DEVMODEW mode{};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = DWORD(orientation);
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

// Leaves either both handles set or both null. A repeated focus gain finds both set and keeps the
// queue; a half-open pair is closed before a new one is made.
void StartPowerWatch() {
    WindowState& w = g_windowState;
    if (w.m_powerNotification != nullptr && w.m_powerQueue != nullptr) return;
    StopPowerWatch();
    MSGQUEUEOPTIONS options{};
    options.dwSize = sizeof(MSGQUEUEOPTIONS);
    options.dwFlags = MSGQUEUE_NOPRECOMMIT;
    options.dwMaxMessages = 4;
    options.cbMaxMessage = kPowerMessageBytes;
    options.bReadAccess = TRUE;
    w.m_powerQueue = CreateMsgQueue(nullptr, &options);
    if (w.m_powerQueue == nullptr) return;
    w.m_powerNotification = RequestPowerNotifications(w.m_powerQueue, PBT_TRANSITION);
    // A queue without a registration would stay empty, so it is closed again and the next start
    // can try afresh.
    if (w.m_powerNotification == nullptr) {
        CloseMsgQueue(w.m_powerQueue);
        w.m_powerQueue = nullptr;
    }
}

void StopPowerWatch() {
    WindowState& w = g_windowState;
    // The notifications end before the queue closes, so nothing is still being sent to a closed
    // handle.
    if (w.m_powerNotification != nullptr) StopPowerNotifications(w.m_powerNotification);
    if (w.m_powerQueue != nullptr) CloseMsgQueue(w.m_powerQueue);
    w.m_powerNotification = nullptr;
    w.m_powerQueue = nullptr;
}

void ProcessPowerNotifications() {
    WindowState& w = g_windowState;
    if (w.m_powerQueue == nullptr) return;
    void* buffer = std::malloc(kPowerMessageBytes);
    if (buffer == nullptr) return;
    DWORD bytes = 0;
    DWORD flags = 0;
    // The timeout of 0 makes the read return at once on an empty queue, so the loop drains what is
    // waiting and never blocks the caller.
    while (ReadMsgQueue(w.m_powerQueue, buffer, kPowerMessageBytes, &bytes, 0, &flags)) {
        const auto* record = static_cast<const POWER_BROADCAST*>(buffer);
        // Message and Flags are the first two DWORDs, 8 bytes together; in a shorter message they
        // could be leftovers of the one before.
        if (bytes < 8 || record->Message != PBT_TRANSITION) continue;
        Application* app = w.m_application;
        if (record->Flags & POWER_STATE_ON) {
            // Cleared even while the orientation still holds the pause: CheckOrientation then
            // finds no power pause and resumes the Application itself.
            w.m_powerPaused = 0;
            if (app != nullptr && app->m_paused != 0 && w.m_orientationPaused == 0) app->resumeApp();
        } else if (record->Flags & (POWER_STATE_IDLE | POWER_STATE_SUSPEND | POWER_STATE_UNATTENDED)) {
            if (app == nullptr) continue;
            if (app->m_paused == 0) app->pauseApp();
            // Also set when the orientation had already paused the Application, so both reasons
            // must go before it resumes.
            if (app->m_paused != 0) w.m_powerPaused = 1;
        }
    }
    std::free(buffer);
}

// Returns 1 when the orientation is right, or could not be read, and 0 when it is wrong. A change
// requested here is confirmed only by a later call, which then ends the pause.
int CheckOrientation() {
    WindowState& w = g_windowState;
    Application* app = w.m_application;
    int orientation = w.m_wantedOrientation;
    GetDisplayOrientation(orientation);
    if (orientation == w.m_wantedOrientation) {
        if (w.m_orientationPaused != 0) {
            w.m_orientationPaused = 0;
            if (app != nullptr && app->m_paused != 0 && w.m_powerPaused == 0) {
                HideSIP();
                app->resumeApp();
            }
        }
        return 1;
    }
    if (app != nullptr) {
        if (app->m_paused == 0) app->pauseApp();
        if (app->m_paused != 0) w.m_orientationPaused = 1;
    }
    ApplicationImpl::getInstance()->m_noPaint.store(1);
    DrawRotateMessage();
    SetDisplayOrientation(w.m_wantedOrientation);
    return 0;
}

void DrawRotateMessage() {
    WindowState& w = g_windowState;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The size is read anew because a turned screen swaps width and height. No repaint is
    // requested, since the fill below covers the whole window.
    MoveWindow(w.m_window, 0, 0, width, height, FALSE);
    HDC dc = GetDC(w.m_window);
    if (dc == nullptr) return;
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    // A COLORREF keeps red in its lowest byte, so this is red, not blue.
    SetTextColor(dc, 0x0000FF);
    SetBkMode(dc, TRANSPARENT);
    RECT text{0, height / 2, width, height};
    DrawTextW(dc, SystemMessages::get(SystemMessages::kWaitMessage), -1, &text, DT_CENTER);
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    ReleaseDC(w.m_window, dc);
}

bool IsPocketPC() {
    WCHAR type[40] = {};
    if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(type), type, 0)) return false;
    return std::u16string_view(type) == u"PocketPC";
}
