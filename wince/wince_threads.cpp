// Threads: creation (optionally suspended), suspension of the calling thread
// or of another one, register contexts and priorities; the platform type; the
// blocking-call hooks.
//
// Another thread is suspended with a signal: its handler saves the
// interrupted registers, reports the stop and waits (on a futex word) until
// ResumeThread brings the suspend count back to 0.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "wince/wince.h"
#include "wince/wince_internal.h"

namespace wince_detail {
WinceBlockingHook g_blockingEnter = nullptr;
WinceBlockingHook g_blockingLeave = nullptr;
}  // namespace wince_detail

void WinceSetBlockingHooks(WinceBlockingHook enter, WinceBlockingHook leave) {
    __atomic_store_n(&wince_detail::g_blockingEnter, enter, __ATOMIC_RELEASE);
    __atomic_store_n(&wince_detail::g_blockingLeave, leave, __ATOMIC_RELEASE);
}

namespace {

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));
// Linux thread ids stay below 2^22 (PID_MAX_LIMIT); no object lies that low.
constexpr uintptr_t kThreadIdLimit = uintptr_t(1) << 22;

struct ThreadRecord {
    std::mutex mutex;
    std::condition_variable cond;  // the first start and self-suspension wait here
    DWORD tid = 0;
    void* stackTop = nullptr;   // initial stack pointer of a created thread
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    int priority = THREAD_PRIORITY_NORMAL;
    bool started = false;        // the start routine has been entered (or a foreign thread)
    bool exited = false;
    bool selfSuspended = false;  // waiting in SuspendThread of itself
    std::atomic<int32_t> suspendCount{0};
    std::atomic<int32_t> stopped{0};       // futex word: the signal handler has saved the registers
    std::atomic<int32_t> resumes{0};       // futex word: counts the resumptions to 0
    CONTEXT saved{};                       // registers while stopped or self-suspended
};

// Every thread known to the layer, by handle and by id. Records of threads
// that the layer did not create are made when they first ask for themselves.
std::mutex g_registryMutex;
std::unordered_map<HANDLE, std::shared_ptr<ThreadRecord>> g_byHandle;
std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> g_byId;

// Read by the signal handler: a plain pointer, no dynamic initialisation.
thread_local ThreadRecord* t_self = nullptr;

void forgetThread(const std::shared_ptr<ThreadRecord>& record) {
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->exited = true;
    }
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_byId.find(record->tid);
    if (it != g_byId.end() && it->second == record) g_byId.erase(it);
}

// Keeps the calling thread's record; a thread that ends drops it from the ids.
struct SelfHolder {
    std::shared_ptr<ThreadRecord> record;
    ~SelfHolder() {
        if (record) forgetThread(record);
        t_self = nullptr;
    }
};
thread_local SelfHolder t_holder;

DWORD systemThreadId() { return DWORD(syscall(SYS_gettid)); }

std::shared_ptr<ThreadRecord> currentRecord() {
    if (t_holder.record) return t_holder.record;
    auto record = std::make_shared<ThreadRecord>();
    record->tid = systemThreadId();
    record->started = true;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_byId[record->tid] = record;
    }
    t_holder.record = record;
    t_self = record.get();
    return record;
}

// The record a handle names: the pseudo-handle, a handle from CreateThread,
// or the id of a live thread.
std::shared_ptr<ThreadRecord> resolve(HANDLE handle) {
    if (handle == kCurrentThread) return currentRecord();
    if (handle == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto h = g_byHandle.find(handle);
    if (h != g_byHandle.end()) return h->second;
    auto value = uintptr_t(handle);
    if (value <= 0xFFFFFFFFu) {
        auto i = g_byId.find(DWORD(value));
        if (i != g_byId.end()) return i->second;
    }
    return nullptr;
}

long futexWait(std::atomic<int32_t>* word, int32_t expected) {
    return syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr,
                   nullptr, 0);
}

void futexWake(std::atomic<int32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

// ---- suspension of another thread ----------------------------------------------

int suspendSignal() { return SIGRTMIN + 4; }

void copyRegisters(const ucontext_t* uc, CONTEXT* c) {
    const greg_t* g = uc->uc_mcontext.gregs;
    c->Rax = uint64_t(g[REG_RAX]);
    c->Rcx = uint64_t(g[REG_RCX]);
    c->Rdx = uint64_t(g[REG_RDX]);
    c->Rbx = uint64_t(g[REG_RBX]);
    c->Rsp = uint64_t(g[REG_RSP]);
    c->Rbp = uint64_t(g[REG_RBP]);
    c->Rsi = uint64_t(g[REG_RSI]);
    c->Rdi = uint64_t(g[REG_RDI]);
    c->R8 = uint64_t(g[REG_R8]);
    c->R9 = uint64_t(g[REG_R9]);
    c->R10 = uint64_t(g[REG_R10]);
    c->R11 = uint64_t(g[REG_R11]);
    c->R12 = uint64_t(g[REG_R12]);
    c->R13 = uint64_t(g[REG_R13]);
    c->R14 = uint64_t(g[REG_R14]);
    c->R15 = uint64_t(g[REG_R15]);
    c->Rip = uint64_t(g[REG_RIP]);
}

// Only async-signal-safe work: register copy, atomics and futex calls.
void onSuspendSignal(int, siginfo_t*, void* uc) {
    int savedErrno = errno;
    ThreadRecord* record = t_self;
    if (record != nullptr) {
        // A resumption counted before the next suspension ends this wait even
        // when that suspension comes first: its own signal then stops the thread again.
        int32_t resumes = record->resumes.load();
        copyRegisters(static_cast<const ucontext_t*>(uc), &record->saved);
        record->stopped.store(1);
        futexWake(&record->stopped);
        while (record->resumes.load() == resumes) futexWait(&record->resumes, resumes);
    }
    errno = savedErrno;
}

void installSuspendHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onSuspendSignal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&sa.sa_mask);
        sigaction(suspendSignal(), &sa, nullptr);
    });
}

void fillFromSaved(const CONTEXT& saved, CONTEXT* out) {
    DWORD flags = out->ContextFlags;
    if (flags & CONTEXT_CONTROL) {
        out->Rsp = saved.Rsp;
        out->Rip = saved.Rip;
    }
    if (flags & CONTEXT_INTEGER) {
        out->Rax = saved.Rax;
        out->Rcx = saved.Rcx;
        out->Rdx = saved.Rdx;
        out->Rbx = saved.Rbx;
        out->Rbp = saved.Rbp;
        out->Rsi = saved.Rsi;
        out->Rdi = saved.Rdi;
        out->R8 = saved.R8;
        out->R9 = saved.R9;
        out->R10 = saved.R10;
        out->R11 = saved.R11;
        out->R12 = saved.R12;
        out->R13 = saved.R13;
        out->R14 = saved.R14;
        out->R15 = saved.R15;
    }
}

// ---- creation --------------------------------------------------------------------

void* threadMain(void* arg) {
    std::shared_ptr<ThreadRecord> record = std::move(*static_cast<std::shared_ptr<ThreadRecord>*>(arg));
    delete static_cast<std::shared_ptr<ThreadRecord>*>(arg);
    t_holder.record = record;
    t_self = record.get();
    DWORD tid = systemThreadId();
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_byId[tid] = record;
    }
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        // The initial stack pointer: only the system's start frames lie above.
        record->stackTop = __builtin_frame_address(0);
        record->tid = tid;
        record->cond.notify_all();
        record->cond.wait(lock, [&] { return record->suspendCount.load() == 0; });
        record->started = true;
    }
    record->start(record->parameter);
    return nullptr;
}

}  // namespace

HANDLE CreateThread(void*, DWORD stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, DWORD* threadId) {
    if (start == nullptr) return nullptr;
    auto record = std::make_shared<ThreadRecord>();
    record->start = start;
    record->parameter = parameter;
    record->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) pthread_attr_setstacksize(&attr, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
    auto* arg = new std::shared_ptr<ThreadRecord>(record);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, threadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        return nullptr;
    }
    // The id and the stack are known once the thread has begun.
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->cond.wait(lock, [&] { return record->tid != 0; });
    }
    HANDLE handle = record.get();
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_byHandle[handle] = record;
    }
    if (threadId != nullptr) *threadId = record->tid;
    return handle;
}

HANDLE GetCurrentThread() {
    currentRecord();
    return kCurrentThread;
}

DWORD SuspendThread(HANDLE thread) {
    std::shared_ptr<ThreadRecord> record = resolve(thread);
    if (!record) return SUSPEND_FAILED;
    std::unique_lock<std::mutex> lock(record->mutex);
    if (record->exited) return SUSPEND_FAILED;
    if (record.get() == t_self) {
        DWORD previous = DWORD(record->suspendCount.fetch_add(1));
        ucontext_t uc;
        if (getcontext(&uc) == 0) copyRegisters(&uc, &record->saved);
        record->selfSuspended = true;
        record->cond.wait(lock, [&] { return record->suspendCount.load() == 0; });
        record->selfSuspended = false;
        return previous;
    }
    int32_t previous = record->suspendCount.fetch_add(1);
    if (previous == 0 && record->started && !record->selfSuspended) {
        installSuspendHandler();
        record->stopped.store(0);
        if (syscall(SYS_tgkill, getpid(), pid_t(record->tid), suspendSignal()) != 0) {
            record->suspendCount.fetch_sub(1);
            return SUSPEND_FAILED;
        }
        while (record->stopped.load() == 0) futexWait(&record->stopped, 0);
    }
    return DWORD(previous);
}

DWORD ResumeThread(HANDLE thread) {
    std::shared_ptr<ThreadRecord> record = resolve(thread);
    if (!record) return SUSPEND_FAILED;
    std::lock_guard<std::mutex> lock(record->mutex);
    int32_t previous = record->suspendCount.load();
    if (previous > 0) {
        record->suspendCount.store(previous - 1);
        if (previous == 1) {
            record->resumes.fetch_add(1);
            record->cond.notify_all();
            futexWake(&record->resumes);
        }
    }
    return DWORD(previous);
}

BOOL GetThreadContext(HANDLE thread, CONTEXT* context) {
    if (context == nullptr) return FALSE;
    std::shared_ptr<ThreadRecord> record = resolve(thread);
    if (!record) return FALSE;
    if (record.get() == t_self) {
        ucontext_t uc;
        if (getcontext(&uc) != 0) return FALSE;
        CONTEXT now{};
        copyRegisters(&uc, &now);
        fillFromSaved(now, context);
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    if (record->suspendCount.load() == 0 || record->exited) return FALSE;
    if (!record->started) {
        // Not yet run: the whole stack is still unused.
        CONTEXT initial{};
        initial.Rsp = uint64_t(uintptr_t(record->stackTop));
        fillFromSaved(initial, context);
        return TRUE;
    }
    if (record->selfSuspended || record->stopped.load() != 0) {
        fillFromSaved(record->saved, context);
        return TRUE;
    }
    return FALSE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) return FALSE;
    std::shared_ptr<ThreadRecord> record = resolve(thread);
    if (!record) return FALSE;
    std::lock_guard<std::mutex> lock(record->mutex);
    record->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    std::shared_ptr<ThreadRecord> record = resolve(thread);
    if (!record) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> lock(record->mutex);
    return record->priority;
}

// The pseudo-handle, an id, or a live record of this layer; a closed or
// unknown handle is looked up, never read.
BOOL WinceIsThreadHandle(HANDLE handle) {
    if (handle == kCurrentThread) return TRUE;
    if (handle == nullptr) return FALSE;
    if (uintptr_t(handle) < kThreadIdLimit) return TRUE;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return g_byHandle.count(handle) != 0 ? TRUE : FALSE;
}

BOOL WinceCloseThreadHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return g_byHandle.erase(handle) != 0 ? TRUE : FALSE;
}

// ---- system parameters ------------------------------------------------------------

BOOL SystemParametersInfoW(UINT action, UINT param, void* buffer, UINT) {
    if (action != SPI_GETPLATFORMTYPE || buffer == nullptr) return FALSE;
    static const WCHAR kPlatform[] = u"Linux";
    if (param < sizeof(kPlatform)) return FALSE;
    std::memcpy(buffer, kPlatform, sizeof(kPlatform));
    return TRUE;
}
