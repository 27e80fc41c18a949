// platformRequest: the question before a link is opened, and the browser start.
#include "platform/net/PlatformRequest.h"

#include "log/DebugPrintf.h"
#include "wince/wince_net.h"
#include "wince/wince_shell.h"
#include "wince/wince_window.h"

// Puts a yes/no question to the user and, on yes, hands the link to g_CallBrowser, which starts
// the iexplore process. The result tells what the user chose, not whether the browser came up.
bool openLinkAfterQuestion(const std::u16string& link, const char16_t* question) {
    HWND window = GetForegroundWindow();
    ShowWindow(window, SW_MINIMIZE);
    const int answer = MessageBoxW(window, question, u"Quillmoor", MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        SetForegroundWindow(window != nullptr ? window : WinceMainWindow());
        return false;
    }
    if (!g_CallBrowser(link.c_str())) {
        DebugPrintf("\njavax_microedition_midlet_MIDlet::platformRequest: g_CallBrowser() Error: %d",
                    int(GetLastError()));
    }
    return true;
}

bool g_CallBrowser(const char16_t* url) {
    if (url == nullptr) return false;
    // CreateProcessW takes its command line through a writable pointer, so the URL is copied into
    // a local string first.
    std::u16string commandLine(url);
    PROCESS_INFORMATION info{};
    return CreateProcessW(u"iexplore", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, nullptr, &info) != FALSE;
}
