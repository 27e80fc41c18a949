// The main window, its message queue, the shell bits, the emulated device
// state (orientation, power), the language, the module name and the single
// instance lock.
#include "wince/wince_window.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wince/wince_files.h"
#include "wince/wince_text.h"
#include "wince/wince_internal.h"

namespace {

using namespace wince_window_detail;

// Emulates the one main window of a process, with its class table, message queue, focus,
// orientation, power queues and module loading. Host calls such as WinceHostInjectKey append to
// g_queue, PeekMessageW takes entries out, and DispatchMessageW hands them to the registered
// window procedure. Foreground changes arrive in onForeground, which calls the procedure directly
// on the window's thread and otherwise queues a change and waits for the pump. The procedure runs
// with g_lock released, because it may call functions that take this non-recursive mutex. A lock
// file and a raise file connect the window with a second process.
std::u16string wide(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Folds only A to Z, by adding 32, so 'A' (65) matches 'a' (97) while accented letters have to be
// identical.
bool equalsIgnoreCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string utf8(const std::u16string& text) { return WinceUtf8(text.data(), text.size()); }

// ---- window, classes, queue -------------------------------------------------------------

struct WindowClass {
    std::u16string name;
    WNDPROC proc;
};

// A queue entry: a posted message; a focus change the system announces
// (WM_ACTIVATE and WM_SETFOCUS or WM_KILLFOCUS once it is taken, unless the
// procedure already knows that focus); or a change of the window's state
// asked by another thread, which the window's thread carries out in turn,
// as a sent message.
struct Queued {
    enum class Kind { Message, Focus, Change };
    MSG msg;
    // The virtual key behind the message, kept apart from wParam because a key sent through an
    // input method carries VK_PROCESSKEY there.
    UINT realKey;
    Kind kind = Kind::Message;
    bool front = false;   // Focus: gained; Change: brought to the front
    uint64_t ticket = 0;  // Change: its number
};

std::mutex g_lock;  // classes, window, queue, device state
// Shared by all power queues, so each reader tests its own queue again after waking.
std::condition_variable g_powerSignal;
std::deque<WindowClass> g_classes;
bool g_windowExists = false;
std::u16string g_windowClass;
std::u16string g_windowTitle;
WNDPROC g_windowProc = nullptr;
RECT g_windowRect{};
std::deque<Queued> g_queue;
// Kept outside g_queue so that WM_QUIT comes out after the messages still waiting.
bool g_quitPosted = false;
int g_quitCode = 0;
// Belongs to the message PeekMessageW last returned; atomic because ImmGetVirtualKey reads it
// without g_lock.
std::atomic<UINT> g_currentRealKey{0};

// Focus as the window procedure was last told it, and the thread that runs
// the window (the one that created it). A window state change made on that
// thread sends the focus messages at once; one made on another thread waits
// until the window's thread has carried it out.
bool g_focusTold = false;
std::thread::id g_windowThread;
// A change is finished once g_changesDone has reached its ticket. WinceHostShutdown does not reset
// this counter, so a late waiter cannot confuse its ticket with a new one.
uint64_t g_changesQueued = 0;
uint64_t g_changesDone = 0;
std::condition_variable g_changeSignal;
// Set while this thread runs carryOut, so that onForeground tells the focus directly instead of
// queueing the change again and waiting for itself.
thread_local bool t_carryingOutChange = false;
constexpr auto kChangeWait = std::chrono::seconds(10);

WinceHostOptions g_options;
std::atomic<bool> g_ddrawAvailable{true};

// Shell state.
std::atomic<DWORD> g_fullScreenFlags{0};
std::atomic<bool> g_allKeys{false};
std::vector<WinceSentKey> g_sentKeys;  // under g_lock

// Device state (under g_lock).
DWORD g_orientation = DMDO_0;
// While set, ChangeDisplaySettingsEx refuses to turn the display; WinceHostInjectOrientation still
// can.
bool g_orientationHeld = false;
bool g_suspended = false;
// Advances when the orientation changes or power returns after a suspend. Shutdown does not set it
// back.
std::atomic<uint32_t> g_surfaceEpoch{0};

// Single instance.
int g_lockFd = -1;
bool g_otherInstance = false;  // FindWindowW found another process's window
std::atomic<unsigned> g_raiseCount{0};

HWND mainWindow() { return WinceMainWindow(); }

Queued messageEntry(UINT message, WPARAM wParam, LPARAM lParam, UINT realKey) {
    Queued q{};
    q.msg.hwnd = mainWindow();
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.msg.time = GetTickCount();
    q.realKey = realKey;
    return q;
}

// The caller holds g_lock and has checked that the window exists.
void postLocked(UINT message, WPARAM wParam, LPARAM lParam, UINT realKey) {
    g_queue.push_back(messageEntry(message, wParam, lParam, realKey));
}

void post(UINT message, WPARAM wParam, LPARAM lParam, UINT realKey = 0) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_windowExists) postLocked(message, wParam, lParam, realKey);
}

// Queues the bare change instead of two messages, because whether the procedure needs telling is
// decided only when PeekMessageW reaches the entry.
void postFocusLocked(bool gained) {
    Queued q{};
    q.kind = Queued::Kind::Focus;
    q.front = gained;
    g_queue.push_back(q);
}

// On the window's thread: tells the procedure of a focus it does not know yet.
void tellFocus(bool gained) {
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_windowExists || g_focusTold == gained) return;
        // Recorded before the calls below, so a nested request for the same focus returns at once
        // instead of telling the procedure twice.
        g_focusTold = gained;
        // Copied out so that the calls can run without g_lock.
        proc = g_windowProc;
    }
    HWND window = WinceMainWindow();
    proc(window, WM_ACTIVATE, gained ? WA_ACTIVE : WA_INACTIVE, 0);
    proc(window, gained ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

// Another thread's change of the window's state: queued for the window's
// thread; the caller waits (in a blocking region) until it is carried out.
void changeOnWindowThread(bool front) {
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_windowExists) return;
        Queued q{};
        q.kind = Queued::Kind::Change;
        q.front = front;
        // The number is given and the entry pushed under one lock, so ticket order and queue order
        // agree.
        q.ticket = ticket = ++g_changesQueued;
        g_queue.push_back(q);
    }
    WinceBlockingEnter();
    {
        std::unique_lock<std::mutex> lock(g_lock);
        // Ends when the ticket is reached or the window is gone. After ten seconds it only
        // reports: the entry stays queued and the pump can still carry it out, so returning does
        // not prove that the change was made.
        if (!g_changeSignal.wait_for(lock, kChangeWait, [&] { return g_changesDone >= ticket || !g_windowExists; }))
            std::fprintf(stderr, "ShowWindow: the window's thread has not taken the change yet\n");
    }
    WinceBlockingLeave();
}

// Carries out a queued change on the window's thread.
void carryOut(const Queued& change) {
    t_carryingOutChange = true;
    if (change.front)
        SetForegroundWindow(WinceMainWindow());
    else
        ShowWindow(WinceMainWindow(), SW_MINIMIZE);
    t_carryingOutChange = false;
    // Locked only after the shell calls, since they come back through onForeground, which takes
    // g_lock itself.
    std::lock_guard<std::mutex> lock(g_lock);
    // Shutdown may already have raised the count to g_changesQueued; it must only move upward.
    if (g_changesDone < change.ticket) g_changesDone = change.ticket;
    g_changeSignal.notify_all();
}

// Packs y into the upper and x into the lower 16 bits: (10, 20) gives 0x0014000A. The uint16_t
// casts keep a negative x from spilling over y: x = -1 with y = 2 gives 0x0002FFFF.
LPARAM penParam(int x, int y) { return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

// ---- single instance ---------------------------------------------------------------------

std::string instancePath(const char* name) {
    // Without a device root the path is empty, which the callers take to mean that there are no
    // instance files.
    std::string root = WinceDeviceRoot();
    return root.empty() ? std::string() : root + "/" + name;
}

// Runs under g_lock. If the file cannot be opened or locked, g_lockFd stays -1: the window is
// still created, but takeRaiseRequest then ignores raise requests.
void takeInstanceLock(const std::u16string& cls, const std::u16string& title) {
    std::string path = instancePath("window.lock");
    if (path.empty()) return;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "CreateWindowW: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    // LOCK_NB makes a second instance fail at once instead of hanging here with g_lock held. The
    // kernel drops the lock when its process ends, so a leftover file does not block a later
    // start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "CreateWindowW: another instance holds %s\n", path.c_str());
        ::close(fd);
        return;
    }
    // Class and title, each closed by a newline, which is how otherInstanceHolds splits them.
    std::string text = utf8(cls) + "\n" + utf8(title) + "\n";
    // Truncated first, or the tail of a longer earlier text would survive behind the new one.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        std::fprintf(stderr, "CreateWindowW: cannot write %s\n", path.c_str());
    // The descriptor stays open for the window's life, because closing it would give up the lock.
    g_lockFd = fd;
}

void releaseInstanceLock() {
    if (g_lockFd < 0) return;
    std::string path = instancePath("window.lock");
    // Emptied while the lock is still held; after the close another instance may already have
    // written its own names.
    if (!path.empty()) ::ftruncate(g_lockFd, 0);
    ::close(g_lockFd);  // drops the lock
    g_lockFd = -1;
}

// Whether another process holds the lock for this class and title.
bool otherInstanceHolds(LPCWSTR cls, LPCWSTR title) {
    std::string path = instancePath("window.lock");
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool held = false;
    // A shared lock cannot be had while a window's exclusive lock stands. Only EWOULDBLOCK counts
    // as held; any other error means no instance was found.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
    } else {
        ::flock(fd, LOCK_UN);
    }
    bool match = false;
    if (held) {
        char buffer[1024];
        ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        std::string text(buffer, size_t(n > 0 ? n : 0));
        size_t first = text.find('\n');
        // After a failed search first + 1 would wrap from npos to 0 and search from the start
        // again, so the failure is passed on.
        size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        if (second != std::string::npos) {
            // A null class or title matches any. For the text "A\nB\n" first is 1 and second is 3,
            // so the title is the 1 character from position 2, "B".
            bool classOk = cls == nullptr || text.substr(0, first) == utf8(cls);
            bool titleOk = title == nullptr || text.substr(first + 1, second - first - 1) == utf8(title);
            match = classOk && titleOk;
        }
    }
    ::close(fd);
    return match;
}

// The existence of the file is the whole request and nothing is written to it. The other process
// consumes it by unlinking it in takeRaiseRequest, so several requests before that count as one.
void askOtherInstanceToRaise() {
    std::string path = instancePath("window.raise");
    if (path.empty()) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "SetForegroundWindow: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    ::close(fd);
}

// The shell's window calls report foreground changes here. Minimising the
// window takes its focus and bringing it to the front gives it back, in
// headless and windowed mode alike.
void onForeground(bool foreground) {
    bool forward, exists, own;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // With no window here but one found elsewhere by FindWindowW, the handle stands for the
        // other process's window. Only a raise is passed on; minimising is dropped.
        forward = !g_windowExists && g_otherInstance;
        exists = g_windowExists;
        own = t_carryingOutChange || g_windowThread == std::this_thread::get_id();
    }
    if (forward) {
        if (foreground) askOtherInstanceToRaise();
        return;
    }
    // The view hears of the change even when no window exists; only the focus messages need one.
    wince_window_host::viewForegroundWanted(foreground);
    if (!exists) return;
    if (own)
        tellFocus(foreground);
    else
        changeOnWindowThread(foreground);
}

// ---- power queues --------------------------------------------------------------------------

struct PowerQueue {
    MSGQUEUEOPTIONS options;
    std::deque<std::vector<uint8_t>> messages;
    // Union of the flags of the registrations on this queue; 0 means that it receives nothing.
    DWORD notifyFlags = 0;  // while registered
};

// One registration. If its queue is closed first, the pointer becomes null and the registration
// lives on until it is stopped or the host shuts down.
struct PowerNotification {
    PowerQueue* queue;
};

// Handles are plain addresses, so a handle is looked up in these sets before it is dereferenced.
std::unordered_set<PowerQueue*> g_queues;                // under g_lock
std::unordered_set<PowerNotification*> g_notifications;  // under g_lock

// The first match wins, so several bits yield the name that stands highest here: on together with
// idle gives "on". Without a match the name is empty.
const char16_t* powerStateName(DWORD flags) {
    if (flags & POWER_STATE_ON) return u"on";
    if (flags & POWER_STATE_SUSPEND) return u"suspend";
    if (flags & POWER_STATE_UNATTENDED) return u"unattended";
    if (flags & POWER_STATE_USERIDLE) return u"useridle";
    if (flags & POWER_STATE_IDLE) return u"systemidle";
    if (flags & POWER_STATE_OFF) return u"off";
    if (flags & POWER_STATE_RESET) return u"reset";
    return u"";
}

}  // namespace

// ---- window class, window, messages -------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    std::u16string name = windowClass->lpszClassName;
    for (const WindowClass& c : g_classes)
        if (equalsIgnoreCase(c.name, name)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    g_classes.push_back(WindowClass{name, windowClass->lpfnWndProc});
    // The class just added is already counted, so the first one gets 0xC001; 0 remains the sign of
    // failure.
    return ATOM(0xC000 + g_classes.size());
}

// Needs a class from RegisterClassW and no existing window. The state is set and the instance lock
// tried under g_lock; then the view opens, WM_CREATE is sent and a visible window comes to the
// front. If the view or WM_CREATE fails, g_windowExists and the instance lock are withdrawn.
HWND CreateWindowW(LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    HWND window = mainWindow();
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        std::u16string name = wide(className);
        // RegisterClassW keeps the names unique, so running on after a match cannot find another.
        for (const WindowClass& c : g_classes)
            if (equalsIgnoreCase(c.name, name)) proc = c.proc;
        if (proc == nullptr) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (g_windowExists) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        g_windowExists = true;
        g_windowClass = name;
        g_windowTitle = wide(title);
        g_windowProc = proc;
        g_windowRect = RECT{x, y, x + width, y + height};
        g_queue.clear();
        g_quitPosted = false;
        g_focusTold = false;
        g_windowThread = std::this_thread::get_id();
        takeInstanceLock(g_windowClass, g_windowTitle);
    }
    // Installed once g_windowExists and g_windowThread are set and g_lock is free, since
    // onForeground reads both under that lock.
    WinceSetWindowListener(onForeground);
    wince_window_host::viewWindowCreated();
    if (!wince_window_host::viewOpen()) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_windowExists = false;
        releaseInstanceLock();
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    // Called directly, not queued, because the result decides whether creation succeeds.
    if (proc(window, WM_CREATE, 0, 0) == -1) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_windowExists = false;
        releaseInstanceLock();
        return nullptr;
    }
    // Activation and focus come with the window's first time in front.
    if (style & WS_VISIBLE) SetForegroundWindow(window);
    return window;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (window != mainWindow() || !g_windowExists) return FALSE;
    // Takes the key from the low byte of wParam, so ImmGetVirtualKey later gives back the key that
    // was posted.
    UINT realKey = (message == WM_KEYDOWN || message == WM_KEYUP) ? UINT(wParam & 0xFF) : 0;
    postLocked(message, wParam, lParam, realKey);
    return TRUE;
}

// Works through the front of the queue until it meets a message for the program. Change and Focus
// entries are consumed even without PM_REMOVE, since they are work for the pump and not messages.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) return FALSE;
    std::unique_lock<std::mutex> lock(g_lock);
    while (!g_queue.empty()) {
        Queued q = g_queue.front();
        if (q.kind == Queued::Kind::Change) {
            g_queue.pop_front();
            // carryOut reaches onForeground, which takes g_lock. The queue may change in the
            // meantime, so the loop looks at its front afresh afterwards.
            lock.unlock();
            carryOut(q);
            lock.lock();
            continue;
        }
        if (q.kind == Queued::Kind::Focus) {
            g_queue.pop_front();
            // The procedure already knows this focus, for instance from tellFocus, so the entry
            // vanishes without messages.
            if (q.front == g_focusTold) continue;
            g_focusTold = q.front;
            // Pushed in reverse: WM_ACTIVATE comes out first, then the focus message, both ahead
            // of whatever was waiting.
            g_queue.push_front(messageEntry(q.front ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, 0));
            g_queue.push_front(messageEntry(WM_ACTIVATE, q.front ? WA_ACTIVE : WA_INACTIVE, 0, 0));
            continue;
        }
        if (removeFlags & PM_REMOVE) g_queue.pop_front();
        *msg = q.msg;
        g_currentRealKey = q.realKey;
        return TRUE;
    }
    // The queue is empty here. Without PM_REMOVE the flag stays set and the next call reports
    // WM_QUIT again.
    if (g_quitPosted) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(intptr_t(g_quitCode));
        msg->time = GetTickCount();
        if (removeFlags & PM_REMOVE) g_quitPosted = false;
        g_currentRealKey = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    // Only tells whether the message is a key; no character message is produced.
    return msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A message taken out before the window went away is dropped here.
        if (msg->hwnd != mainWindow() || !g_windowExists) return 0;
        proc = g_windowProc;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_DESTROY is sent at once, nested in the current call, so the caller must not hold g_lock.
    if (message == WM_CLOSE && window == mainWindow()) {
        WNDPROC proc;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (!g_windowExists) return 0;
            proc = g_windowProc;
        }
        proc(window, WM_DESTROY, 0, 0);
    }
    return 0;
}

void PostQuitMessage(int exitCode) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_quitPosted = true;
    g_quitCode = exitCode;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
    // The input panel is asked first, then this process's window, then the lock file of another
    // process.
    if (HWND panel = WinceInputPanelWindow(className, title)) return panel;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_windowExists && (className == nullptr || equalsIgnoreCase(g_windowClass, className)) &&
            (title == nullptr || g_windowTitle == title))
            return mainWindow();
        // With a window of its own this process may hold the lock itself, and flock on a second
        // descriptor would report it as taken, so the search ends here.
        if (g_windowExists) return nullptr;
    }
    // Two null names would match any holder of the lock.
    if (className == nullptr && title == nullptr) return nullptr;
    if (!otherInstanceHolds(className, title)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // While no window exists here, onForeground now forwards raises of the returned handle,
        // which has the same value as that of an own window.
        g_otherInstance = true;
    }
    WinceSetWindowListener(onForeground);
    return mainWindow();
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (window != mainWindow() || !g_windowExists) return FALSE;
    g_windowRect = RECT{x, y, x + width, y + height};
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) { return TRUE; }

BOOL UpdateWindow(HWND window) { return window == mainWindow() ? TRUE : FALSE; }

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return kScreenWidth;
        case SM_CYSCREEN: return kScreenHeight;
        default: return 0;
    }
}

// ---- shell and keys ----------------------------------------------------------------------

BOOL SHFullScreen(HWND window, DWORD state) {
    if (window != mainWindow()) return FALSE;
    // Replaces the stored flags as a whole; they are not combined with earlier ones.
    g_fullScreenFlags = state;
    return TRUE;
}

BOOL AllKeys(BOOL all) {
    g_allKeys = all != FALSE;
    return TRUE;
}

// Only records the key for WinceHostTakeSentKeys; nothing enters g_queue, so the program's own
// pump does not see it.
void keybd_event(BYTE virtualKey, BYTE scan, DWORD flags, DWORD extraInfo) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_sentKeys.push_back(WinceSentKey{virtualKey, (flags & KEYEVENTF_KEYUP) != 0});
}

UINT ImmGetVirtualKey(HWND window) { return g_currentRealKey.load(); }

// ---- display orientation -----------------------------------------------------------------

LONG ChangeDisplaySettingsEx(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags, LPVOID param) {
    // dmFields has to be exactly this one flag; a request that sets further fields is refused too.
    if (device != nullptr || mode == nullptr || mode->dmFields != DM_DISPLAYORIENTATION)
        return DISP_CHANGE_BADPARAM;
    std::lock_guard<std::mutex> lock(g_lock);
    // With CDS_TEST the call is a query: mode receives the present orientation and nothing turns.
    if (flags & CDS_TEST) {
        mode->dmDisplayOrientation = g_orientation;
        return DISP_CHANGE_SUCCESSFUL;
    }
    DWORD wanted = mode->dmDisplayOrientation;
    if (wanted != DMDO_0 && wanted != DMDO_90 && wanted != DMDO_180 && wanted != DMDO_270)
        return DISP_CHANGE_BADMODE;
    // Tested before the hold, so asking for the present orientation succeeds even while it is
    // held.
    if (wanted == g_orientation) return DISP_CHANGE_SUCCESSFUL;
    if (g_orientationHeld) return DISP_CHANGE_FAILED;
    g_orientation = wanted;
    g_surfaceEpoch++;
    if (g_windowExists) postLocked(WM_SETTINGCHANGE, 0, 0, 0);
    return DISP_CHANGE_SUCCESSFUL;
}

// ---- power notifications -----------------------------------------------------------------

HANDLE CreateMsgQueue(LPCWSTR name, MSGQUEUEOPTIONS* options) {
    if (name != nullptr || options == nullptr || options->dwSize != sizeof(MSGQUEUEOPTIONS) ||
        options->cbMaxMessage == 0 || !options->bReadAccess) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* q = new PowerQueue();
    q->options = *options;
    std::lock_guard<std::mutex> lock(g_lock);
    g_queues.insert(q);
    return q;
}

BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, DWORD* bytesRead, DWORD timeout,
                  DWORD* flags) {
    auto* q = static_cast<PowerQueue*>(queue);
    std::unique_lock<std::mutex> lock(g_lock);
    if (g_queues.count(q) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (q->messages.empty() && timeout != 0) {
        // Membership is tested first, because the queue may be deleted during the wait and q must
        // not be read then.
        auto ready = [&] { return g_queues.count(q) == 0 || !q->messages.empty(); };
        // The blocking calls are made without g_lock. The queue can fill or disappear in these
        // gaps, which is why the predicate and the test after the wait look again.
        lock.unlock();
        WinceBlockingEnter();
        lock.lock();
        if (timeout == INFINITE)
            g_powerSignal.wait(lock, ready);
        else
            g_powerSignal.wait_for(lock, std::chrono::milliseconds(timeout), ready);
        lock.unlock();
        WinceBlockingLeave();
        lock.lock();
        if (g_queues.count(q) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (q->messages.empty()) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    std::vector<uint8_t> message = std::move(q->messages.front());
    // Removed before the size test, so a message too large for the buffer is gone and the next
    // call gets the one after it.
    q->messages.pop_front();
    if (message.size() > bufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, message.data(), message.size());
    if (bytesRead != nullptr) *bytesRead = DWORD(message.size());
    if (flags != nullptr) *flags = 0;
    return TRUE;
}

BOOL CloseMsgQueue(HANDLE queue) {
    auto* q = static_cast<PowerQueue*>(queue);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_queues.erase(q) == 0) return FALSE;
    // Registrations outlive the queue; StopPowerNotifications would otherwise follow a pointer to
    // deleted memory.
    for (PowerNotification* n : g_notifications)
        if (n->queue == q) n->queue = nullptr;
    delete q;
    // Wakes readers of this queue, which find it gone and fail with ERROR_INVALID_HANDLE.
    g_powerSignal.notify_all();
    return TRUE;
}

HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags) {
    auto* q = static_cast<PowerQueue*>(queue);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_queues.count(q) == 0 || flags == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    q->notifyFlags |= flags;
    auto* n = new PowerNotification{q};
    g_notifications.insert(n);
    return n;
}

DWORD StopPowerNotifications(HANDLE notification) {
    auto* n = static_cast<PowerNotification*>(notification);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_notifications.erase(n) == 0) return FALSE;
    if (n->queue != nullptr) {
        bool other = false;
        // The flags go only with the queue's last registration; while another remains, the union
        // stays as it is.
        for (PowerNotification* m : g_notifications) other = other || m->queue == n->queue;
        if (!other) n->queue->notifyFlags = 0;
    }
    delete n;
    return TRUE;
}

// ---- language and module ------------------------------------------------------------------

LANGID GetUserDefaultUILanguage() {
    const char* locale = nullptr;
    // The first variable that is set and not empty decides, so LC_ALL overrides LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != 0) {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) return 0x0409;
    std::string l(locale);
    auto is = [&](const char* prefix) {
        size_t n = std::strlen(prefix);
        // The prefix must be followed by a separator or the end: "de_DE.UTF-8" matches "de", "den"
        // does not. l[n] is read only when l is longer than the prefix.
        return l.compare(0, n, prefix) == 0 && (l.size() == n || l[n] == '_' || l[n] == '.' || l[n] == '@');
    };
    if (is("de")) return 0x0407;
    if (is("es")) return 0x0C0A;
    if (is("fr")) return 0x040C;
    if (is("pt")) return l.compare(0, 5, "pt_BR") == 0 ? 0x0416 : 0x0816;
    if (is("cs")) return 0x0405;
    return 0x0409;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    static const char16_t kPath[] = u"\\Program Files\\Tarnvale\\Quillmoor\\tarnvale.exe";
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD length = DWORD(std::char_traits<char16_t>::length(kPath));
    // Leaves room for the terminator: with size 5, four characters and a 0 are written, and 5 is
    // returned with the error set.
    DWORD n = length < size ? length : size - 1;
    std::memcpy(fileName, kPath, n * sizeof(char16_t));
    fileName[n] = 0;
    if (n < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return n;
}

// ---- modules -------------------------------------------------------------------------------

namespace {
// Needed only for its address, which serves as the module handle.
struct Module {
    int unused;
};
Module g_ddrawModule{};
std::atomic<int> g_ddrawLoads{0};

// The name without its folder, compared without case.
bool isDdraw(LPCWSTR fileName) {
    std::u16string name = wide(fileName);
    // Both separators count, so "\Windows\DDRAW.DLL" is cut to "DDRAW.DLL" and matches.
    size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) name = name.substr(slash + 1);
    return equalsIgnoreCase(name, u"ddraw.dll") || equalsIgnoreCase(name, u"ddraw");
}
}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (fileName == nullptr || !isDdraw(fileName) || !g_ddrawAvailable.load()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    g_ddrawLoads++;
    return reinterpret_cast<HMODULE>(&g_ddrawModule);
}

// The procedure name is compared with case. Availability is not asked again, so a module loaded
// earlier keeps its entry point after the host switches DirectDraw off.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
    if (module != reinterpret_cast<HMODULE>(&g_ddrawModule) || procName == nullptr ||
        wide(procName) != u"DirectDrawCreate") {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(&DirectDrawCreate);
}

BOOL FreeLibrary(HMODULE module) {
    if (module != reinterpret_cast<HMODULE>(&g_ddrawModule)) return FALSE;
    int loads = g_ddrawLoads.load();
    // A failed exchange reloads the count, and a successful one leaves the value from before it.
    // Going from 1 to 0 thus returns TRUE, while at 0 nothing is subtracted and the result is
    // FALSE.
    while (loads > 0 && !g_ddrawLoads.compare_exchange_weak(loads, loads - 1)) {
    }
    return loads > 0 ? TRUE : FALSE;
}

// ---- host controls ---------------------------------------------------------------------------

BOOL WinceHostConfigure(const WinceHostOptions& options) {
    // A refused scale leaves the previous options untouched.
    if (options.scale < 1 || options.scale > 8) return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    g_options = options;
    return TRUE;
}

WinceHostOptions WinceHostCurrentOptions() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_options;
}

void WinceHostSetDdrawAvailable(bool available) { g_ddrawAvailable = available; }

void WinceHostInjectKey(int virtualKey, bool down, bool viaInputMethod) {
    UINT vk = UINT(virtualKey & 0xFF);
    // A release gives 0xC0000001: repeat count 1, bit 30 for a key that was down and bit 31 for
    // its release.
    LPARAM lParam = down ? 1 : LPARAM(1 | (1u << 30) | (1u << 31));
    post(down ? WM_KEYDOWN : WM_KEYUP, viaInputMethod ? WPARAM(VK_PROCESSKEY) : WPARAM(vk), lParam, vk);
}

void WinceHostInjectPenDown(int x, int y) { post(WM_LBUTTONDOWN, MK_LBUTTON, penParam(x, y)); }
void WinceHostInjectPenMove(int x, int y) { post(WM_MOUSEMOVE, MK_LBUTTON, penParam(x, y)); }
void WinceHostInjectPenUp(int x, int y) { post(WM_LBUTTONUP, 0, penParam(x, y)); }

void WinceHostInjectTap(int x, int y) {
    WinceHostInjectPenDown(x, y);
    WinceHostInjectPenUp(x, y);
}

void WinceHostInjectDrag(int x0, int y0, int x1, int y1, int steps) {
    // Keeps the divisor below from being 0.
    if (steps < 1) steps = 1;
    WinceHostInjectPenDown(x0, y0);
    // Multiplying before dividing makes the last move land exactly on the end: x from 0 to 10 in 3
    // steps gives 3, 6, 10.
    for (int i = 1; i <= steps; ++i)
        WinceHostInjectPenMove(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    WinceHostInjectPenUp(x1, y1);
}

void WinceHostInjectFocus(bool gained) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_windowExists) postFocusLocked(gained);
}

void WinceHostInjectPower(DWORD flags) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (flags & (POWER_STATE_SUSPEND | POWER_STATE_OFF)) g_suspended = true;
    // Only a return from suspend or off advances the epoch; a repeated "on" does not.
    if ((flags & POWER_STATE_ON) && g_suspended) {
        g_suspended = false;
        g_surfaceEpoch++;
    }
    std::u16string name = powerStateName(flags);
    // Counted in bytes with the terminator: "suspend" has 7 characters, so (7 + 1) * 2 = 16.
    DWORD length = DWORD((name.size() + 1) * sizeof(char16_t));
    std::vector<uint8_t> record(offsetof(POWER_BROADCAST, SystemPowerState) + length, 0);
    POWER_BROADCAST head{PBT_TRANSITION, flags, length, {0}};
    // Copies only the fixed head; the text starts at the offset of SystemPowerState, and the
    // vector, not the struct, provides its room.
    std::memcpy(record.data(), &head, offsetof(POWER_BROADCAST, SystemPowerState));
    std::memcpy(record.data() + offsetof(POWER_BROADCAST, SystemPowerState), name.c_str(), length);
    for (PowerQueue* q : g_queues) {
        // A queue without transition notices, with too small a message limit or already full
        // misses this message; it is not kept for later. A dwMaxMessages of 0 means no limit.
        if ((q->notifyFlags & PBT_TRANSITION) == 0) continue;
        if (record.size() > q->options.cbMaxMessage) continue;
        if (q->options.dwMaxMessages != 0 && q->messages.size() >= q->options.dwMaxMessages) continue;
        q->messages.push_back(record);
    }
    g_powerSignal.notify_all();
}

void WinceHostInjectOrientation(DWORD orientation, bool held) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Stored before the comparison, so a call with the present orientation can still set or lift
    // the hold.
    g_orientationHeld = held;
    if (orientation == g_orientation) return;
    g_orientation = orientation;
    g_surfaceEpoch++;
    if (g_windowExists) postLocked(WM_SETTINGCHANGE, 0, 0, 0);
}

DWORD WinceHostOrientation() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_orientation;
}

void WinceHostInjectClose() { post(WM_CLOSE, 0, 0); }

DWORD WinceHostFullScreenFlags() { return g_fullScreenFlags.load(); }
bool WinceHostAllKeys() { return g_allKeys.load(); }

std::vector<WinceSentKey> WinceHostTakeSentKeys() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<WinceSentKey> keys;
    // The swap empties the list, so each recorded key is handed out once.
    keys.swap(g_sentKeys);
    return keys;
}

unsigned WinceHostRaiseCount() { return g_raiseCount.load(); }

void WinceHostShutdown() {
    wince_window_host::viewShutdown();
    // onForeground takes g_lock, which is held from the next line through the SetForegroundWindow
    // call at the end, so the listener has to go first.
    WinceSetWindowListener(nullptr);
    std::lock_guard<std::mutex> lock(g_lock);
    releaseInstanceLock();
    g_windowExists = false;
    g_otherInstance = false;
    g_classes.clear();
    g_queue.clear();
    g_focusTold = false;
    g_windowThread = std::thread::id();
    // Counts the dropped changes as done, so threads waiting in changeOnWindowThread return
    // instead of sitting out kChangeWait.
    g_changesDone = g_changesQueued;
    g_changeSignal.notify_all();
    g_quitPosted = false;
    g_currentRealKey = 0;
    g_sentKeys.clear();
    g_fullScreenFlags = 0;
    g_allKeys = false;
    g_orientation = DMDO_0;
    g_orientationHeld = false;
    g_suspended = false;
    for (PowerNotification* n : g_notifications) delete n;
    g_notifications.clear();
    // Deleted and removed from g_queues under one lock, so a waiting reader finds its queue
    // missing and does not touch it.
    for (PowerQueue* q : g_queues) delete q;
    g_queues.clear();
    g_powerSignal.notify_all();
    g_raiseCount = 0;
    WinceHostSetInputPanel(false);
    g_options = WinceHostOptions{};
    g_ddrawAvailable = true;
    SetForegroundWindow(mainWindow());  // the shell's state: in front again
}

// ---- for the view and the DirectDraw stand-in ------------------------------------------------

namespace wince_window_detail {
bool ddrawAvailable() { return g_ddrawAvailable.load(); }
uint32_t surfaceEpoch() { return g_surfaceEpoch.load(); }
}  // namespace wince_window_detail

namespace wince_window_host {

bool windowExists() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_windowExists;
}

void postMessage(UINT message, WPARAM wParam, LPARAM lParam, UINT realKey) {
    post(message, wParam, lParam, realKey);
}

// A raise asked by another instance: answered in the pump.
bool takeRaiseRequest() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Only the process that holds the instance lock may consume a request; another would
        // swallow it.
        if (g_lockFd < 0) return false;
    }
    path = instancePath("window.raise");
    // unlink tests for the request and consumes it in one step, so each is counted once.
    if (path.empty() || ::unlink(path.c_str()) != 0) return false;
    g_raiseCount++;
    return true;
}

}  // namespace wince_window_host
