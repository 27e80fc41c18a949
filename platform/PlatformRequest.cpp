// platformRequest: the question before a link is opened, and the browser start.
#include "platform/PlatformRequest.h"

#include <string>

#include "platform/Connector.h"
#include "platform/SystemMessages.h"
#include "platform/log/DebugPrintf.h"
#include "wince/wince_net.h"
#include "wince/wince_shell.h"

namespace {

// The browser "iexplore" with the URL as its command line.
bool callBrowser(std::u16string& commandLine) {
    // CreateProcessW may write into its command-line buffer, hence the non-const string and
    // data().
    PROCESS_INFORMATION info{};
    return CreateProcessW(u"iexplore", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, nullptr, &info) != FALSE;
}

}  // namespace

const char16_t* linkQuestionText() {
    const char16_t* text = SystemMessages::get(SystemMessages::kConnectQuestion);
    // The unfilled entry is the four-letter text NULL, so the characters are compared, not the
    // pointer.
    if (std::u16string_view(text) == u"NULL") return u"Do you want to connect to the Internet?";
    return text;
}

bool javax_microedition_midlet_MIDlet_platformRequest(javax_microedition_midlet_MIDlet*, String* url) {
    std::u16string link = unitsOf(url);  // whole, whatever its length

    // Taken before minimising, which hands the foreground to another window; it can be null, hence
    // the fallback on refusal.
    HWND window = GetForegroundWindow();
    ShowWindow(window, SW_MINIMIZE);
    int answer = MessageBoxW(window, linkQuestionText(), u"Quillmoor", MB_YESNO | MB_ICONQUESTION);
    // A failed message box returns 0, which also counts as a no.
    if (answer != IDYES) {
        SetForegroundWindow(window != nullptr ? window : WinceMainWindow());
        return false;
    }
    if (!callBrowser(link)) {
        // GetLastError is evaluated before DebugPrintf runs, so logging can't overwrite the code.
        DebugPrintf("\njavax_microedition_midlet_MIDlet::platformRequest: g_CallBrowser() Error: %d",
                    int(GetLastError()));
    }
    // In MIDP, true would mean the MIDlet must exit before the link opens.
    return false;
}
