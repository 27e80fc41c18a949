// The message box, the main window's foreground state, the input panel and
// the browser start.
#include "wince/wince_shell.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wince/wince_files.h"
#include "wince/wince_net.h"

// Answers shell calls from process-wide state instead of a real desktop. Window handles are
// addresses of static objects, compared but never read through, and their state sits in flags
// under one mutex. A change to the main window is made under that mutex and passed to the listener
// after it is released. A browser request is checked as a link first, then either appended to a
// file or handed to a spawned opener, depending on the headless flag. The host controls may be
// called at any time, since what they set is atomic or locked.
extern char** environ;

// ---- message box --------------------------------------------------------------------------

namespace {

std::atomic<WinceMessageBoxPresenter> g_presenter{nullptr};
std::atomic<int> g_answer{IDNO};

// For the log only: anything outside printable ASCII becomes '?', line breaks included, so a
// message stays on one line. A character stored as a surrogate pair gives two marks.
std::string narrow(LPCWSTR text) {
    std::string out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) out += (*text >= 0x20 && *text < 0x7F) ? char(*text) : '?';
    return out;
}

}  // namespace

void WinceSetMessageBoxPresenter(WinceMessageBoxPresenter presenter) { g_presenter = presenter; }
void WinceSetMessageBoxAnswer(int answer) { g_answer = answer; }

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    static const char16_t kEmpty[] = u"";
    if (text == nullptr) text = kEmpty;
    if (caption == nullptr) caption = kEmpty;
    // Loaded once into a local, so that clearing the presenter from another thread between the
    // test and the call cannot leave a null pointer to call.
    if (WinceMessageBoxPresenter presenter = g_presenter.load()) {
        WinceBlockingEnter();
        int answer = presenter(owner, text, caption, type);
        WinceBlockingLeave();
        if (answer != 0) return answer;
    }
    // The low four bits hold the button set; icon and foreground bits lie above them. MB_YESNO |
    // MB_ICONQUESTION is 0x24, which masks to 4 and takes the preset answer; MB_ICONERROR alone is
    // 0x10, which masks to 0 and gives IDOK.
    UINT buttons = type & 0xF;
    int answer = (buttons == MB_YESNO || buttons == MB_OKCANCEL) ? g_answer.load() : IDOK;
    std::fprintf(stderr, "MessageBoxW: \"%s\" \"%s\" answered %d\n", narrow(caption).c_str(),
                 narrow(text).c_str(), answer);
    return answer;
}

// ---- the main window --------------------------------------------------------------------------

struct HWND__ {
    int unused;
};

namespace {

HWND__ g_mainWindow{};
std::mutex g_windowLock;
// Under g_windowLock, and always the opposite of g_iconic: both functions that change one set the
// other in the same locked section.
bool g_foreground = true;
bool g_iconic = false;
std::atomic<WinceWindowListener> g_windowListener{nullptr};

// The input panel and its button (under g_windowLock).
HWND__ g_inputPanel{};
HWND__ g_inputPanelButton{};
bool g_inputPanelOpen = false;
bool g_inputPanelShown = false;
bool g_inputPanelButtonShown = false;

// Folds ASCII letters only. The final comparison is true only when both strings ended together, so
// a mere prefix does not match.
bool equalsIgnoreCase(LPCWSTR a, const char16_t* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// Must be called without g_windowLock: the mutex is not recursive, and a listener that asks for
// the window state, as through GetForegroundWindow, would otherwise deadlock.
void notifyWindow(bool foreground) {
    if (WinceWindowListener listener = g_windowListener.load()) listener(foreground);
}

}  // namespace

HWND WinceMainWindow() { return &g_mainWindow; }
void WinceSetWindowListener(WinceWindowListener listener) { g_windowListener = listener; }

HWND GetForegroundWindow() {
    std::lock_guard<std::mutex> lock(g_windowLock);
    return g_foreground ? &g_mainWindow : nullptr;
}

BOOL ShowWindow(HWND window, int command) {
    bool front = !(command == SW_MINIMIZE || command == SW_HIDE);
    if (window == &g_inputPanel || window == &g_inputPanelButton) {
        std::lock_guard<std::mutex> lock(g_windowLock);
        // A closed panel refuses the command and leaves its flags alone, so neither part can be
        // marked shown while the panel is closed.
        if (!g_inputPanelOpen) return FALSE;
        bool& shown = window == &g_inputPanel ? g_inputPanelShown : g_inputPanelButtonShown;
        const bool wasVisible = shown;
        shown = front;
        return wasVisible ? TRUE : FALSE;
    }
    if (window != &g_mainWindow) return FALSE;
    bool wasVisible;
    {
        std::lock_guard<std::mutex> lock(g_windowLock);
        // Taken before the flags change, because the result reports the earlier visibility, not
        // whether the call succeeded.
        wasVisible = !g_iconic;
        g_foreground = front;
        g_iconic = !front;
    }
    notifyWindow(front);
    return wasVisible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
    // HWND__ holds an int, so its address is even and clearing bit 0 loses nothing of a real
    // handle.
    window = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~uintptr_t(1));
    if (window != &g_mainWindow) return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_windowLock);
        g_foreground = true;
        g_iconic = false;
    }
    notifyWindow(true);
    return TRUE;
}

HWND WinceInputPanelWindow(LPCWSTR className, LPCWSTR title) {
    if (className == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_windowLock);
    if (!g_inputPanelOpen) return nullptr;
    // A null title matches like an empty one; the button below is found by class alone, whatever
    // the title.
    if (equalsIgnoreCase(className, u"SipWndClass") && (title == nullptr || title[0] == 0)) return &g_inputPanel;
    if (equalsIgnoreCase(className, u"MS_SIPBUTTON")) return &g_inputPanelButton;
    return nullptr;
}

void WinceHostSetInputPanel(bool open) {
    std::lock_guard<std::mutex> lock(g_windowLock);
    g_inputPanelOpen = open;
    g_inputPanelShown = open;
    g_inputPanelButtonShown = open;
}

bool WinceHostInputPanelShown() {
    std::lock_guard<std::mutex> lock(g_windowLock);
    // Needs no test of g_inputPanelOpen, since closing the panel clears both flags.
    return g_inputPanelShown || g_inputPanelButtonShown;
}

BOOL IsIconic(HWND window) {
    if (window != &g_mainWindow) return FALSE;
    std::lock_guard<std::mutex> lock(g_windowLock);
    return g_iconic ? TRUE : FALSE;
}

// ---- processes ------------------------------------------------------------------------------

namespace {

std::atomic<bool> g_headless{true};
std::mutex g_browserLock;
std::string g_browser = "xdg-open";

// Only text is folded, so name must be given in lower case. Text shorter than name stops at its
// terminating 0, which differs from the expected letter, so nothing past it is read.
bool equalsAscii(LPCWSTR text, const char* name) {
    if (text == nullptr) return false;
    for (; *name != 0; ++text, ++name) {
        char16_t c = *text;
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != char16_t(*name)) return false;
    }
    return *text == 0;
}

// The URL as 8-bit text, or false when it is not a link the browser may get.
bool acceptableLink(LPCWSTR url, std::string& out) {
    if (url == nullptr) return false;
    out.clear();
    for (LPCWSTR p = url; *p != 0; ++p) {
        if (*p <= 0x20 || *p >= 0x7F) return false;
        out += char(*p);
    }
    std::string lower;
    for (char c : out.substr(0, 8)) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return (lower.rfind("http://", 0) == 0 && out.size() > 7) ||
           (lower.rfind("https://", 0) == 0 && out.size() > 8);
}

bool appendLink(const std::string& url) {
    std::string root = WinceDeviceRoot();
    if (root.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string path = root + "/opened-links.txt";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string line = url + "\n";
    // Link and newline go out in a single write on an O_APPEND descriptor, so they land together
    // at the end of the file; a short write counts as failure.
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // close stands first in the condition so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ok;
}

bool spawnBrowser(const std::string& url, pid_t& pid) {
    std::string program;
    {
        std::lock_guard<std::mutex> lock(g_browserLock);
        // Copied so that the lock is not held during the spawn and a change of the command cannot
        // alter the string in use.
        program = g_browser;
    }
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    // Returns the error number itself rather than setting errno, hence the test of rc.
    int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Reap the opener when it ends.
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

void WinceSetShellHeadless(bool headless) { g_headless = headless; }

void WinceSetBrowserCommand(const char* path) {
    std::lock_guard<std::mutex> lock(g_browserLock);
    g_browser = path != nullptr && path[0] != 0 ? path : "xdg-open";
}

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, void*, void*, BOOL, DWORD, void*,
                    LPCWSTR, void*, PROCESS_INFORMATION* info) {
    // Cleared before any check, so a failed call leaves zeros; so does a headless success, which
    // starts no process and has no id to report.
    if (info != nullptr) *info = PROCESS_INFORMATION{};
    if (application != nullptr && !equalsAscii(application, "iexplore") &&
        !equalsAscii(application, "iexplore.exe")) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string url;
    // A null command line is refused here too, even when the application name is right.
    if (!acceptableLink(commandLine, url)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (g_headless) return appendLink(url) ? TRUE : FALSE;
    pid_t pid = 0;
    if (!spawnBrowser(url, pid)) return FALSE;
    if (info != nullptr) info->dwProcessId = DWORD(pid);
    return TRUE;
}
