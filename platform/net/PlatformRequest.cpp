// platformRequest: the question before a link is opened, and the browser start.
#include "platform/net/PlatformRequest.h"

#include <string>

#include "platform/net/Connector.h"
#include "platform/shell/MIDlet.h"
#include "platform/shell/Shell.h"
#include "platform/shell/SystemMessages.h"
#include "log/DebugPrintf.h"
#include "wince/wince_net.h"
#include "wince/wince_shell.h"

const char16_t* linkQuestionText() {
    const char16_t* text = SystemMessages::get(SystemMessages::kConnectQuestion);
    if (std::u16string_view(text) == u"NULL") return u"Do you want to connect to the Internet?";
    return text;
}

bool javax_microedition_midlet_MIDlet::platformRequest(String* url) {
    const std::u16string link = unitsOf(url);  // whole, whatever its length

    HWND window = GetForegroundWindow();
    ShowWindow(window, SW_MINIMIZE);
    const int answer = MessageBoxW(window, linkQuestionText(), u"Quillmoor", MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        SetForegroundWindow(window != nullptr ? window : WinceMainWindow());
        HideSIP();
        return false;
    }
    if (!g_CallBrowser(link.c_str())) {
        DebugPrintf("\njavax_microedition_midlet_MIDlet::platformRequest: g_CallBrowser() Error: %d",
                    int(GetLastError()));
    }
    return false;
}
