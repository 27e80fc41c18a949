// The Windows CE calls the program makes, offered on Linux.
//
// Declared here from what the program expects of each call; implemented on
// POSIX threads, SDL2, sockets and libcurl. The layer's own internals are in
// wince_internal.h.
// Wide text is UTF-16 (WCHAR is char16_t, as on the device).
#pragma once

#include <cstddef>
#include <cstdint>

#include <pthread.h>

// ---- basic types ----------------------------------------------------------
using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = unsigned int;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPVOID = void*;
using HANDLE = void*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// ---- critical sections (recursive) -----------------------------------------
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

// ---- events ----------------------------------------------------------------
constexpr DWORD EVENT_PULSE = 1;
constexpr DWORD EVENT_RESET = 2;
constexpr DWORD EVENT_SET = 3;
HANDLE CreateEventW(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL EventModify(HANDLE event, DWORD func);
inline BOOL SetEvent(HANDLE h) { return EventModify(h, EVENT_SET); }
inline BOOL ResetEvent(HANDLE h) { return EventModify(h, EVENT_RESET); }
inline BOOL PulseEvent(HANDLE h) { return EventModify(h, EVENT_PULSE); }
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// ---- time ------------------------------------------------------------------
// Milliseconds since the layer started, 32 bits, wrapping.
DWORD GetTickCount();
// The same count in 64 bits, never wrapping (its low 32 bits are GetTickCount's).
uint64_t GetTickCount64();
void Sleep(DWORD milliseconds);

// ---- threads (the calling thread) -------------------------------------------
DWORD GetCurrentThreadId();

// ---- memory ----------------------------------------------------------------
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);

// ---- random numbers -----------------------------------------------------------
// Fills the buffer from the system's random source (getrandom); FALSE when
// the source cannot give them.
BOOL CeGenRandom(DWORD length, uint8_t* buffer);

// The allocation-failure hook: called when the language's allocation
// operator finds no memory; answering 0 makes the operator fail.
using _PNH = int (*)(size_t);
_PNH _set_new_handler(_PNH handler);

// ---- host controls (not Windows CE calls) ------------------------------------
// The clock: GetTickCount starts at startTick and runs speed times faster;
// Sleep sleeps speed times shorter. For tests of the wrap and of long waits.
void WinceSetClock(DWORD startTick, unsigned speed);
unsigned WinceClockSpeed();

// ---- threads (creation, suspension, context, priority) -------------------------
// A thread's id is also a handle to it, as on Windows CE; CreateThread's
// handle is another. GetCurrentThread answers a pseudo-handle that means
// the calling thread wherever it is used. Thread handles and events are
// told apart by the layer, so CloseHandle takes both.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD SUSPEND_FAILED = 0xFFFFFFFFu;

// The eight levels, 0 highest; a new thread has THREAD_PRIORITY_NORMAL.
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// With CREATE_SUSPENDED the start routine runs only after ResumeThread.
HANDLE CreateThread(void* attributes, DWORD stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, DWORD* threadId);
// Both answer the previous suspend count, or SUSPEND_FAILED. Suspending
// another thread returns once that thread has stopped; suspending the
// calling thread returns when another thread resumes it.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);
HANDLE GetCurrentThread();
// Levels 0 to 7 are recorded; any other value is refused.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Registers of this host's processor (x86-64).
constexpr DWORD CONTEXT_CONTROL = 0x1;  // Rsp, Rip
constexpr DWORD CONTEXT_INTEGER = 0x2;  // the general registers
constexpr DWORD CONTEXT_FULL = CONTEXT_CONTROL | CONTEXT_INTEGER;
struct CONTEXT {
    DWORD ContextFlags;
    uint64_t Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    uint64_t R8, R9, R10, R11, R12, R13, R14, R15;
    uint64_t Rip;
};
// The registers of a suspended thread (of a thread created suspended and
// not yet started: its initial stack pointer, the top of its stack), or of
// the calling thread. FALSE for a thread that is running.
BOOL GetThreadContext(HANDLE thread, CONTEXT* context);

// ---- system parameters ------------------------------------------------------------
constexpr UINT SPI_GETPLATFORMTYPE = 257;
// SPI_GETPLATFORMTYPE writes the platform type (this host is not a
// "PocketPC") into a buffer of param bytes.
BOOL SystemParametersInfoW(UINT action, UINT param, void* buffer, UINT winIni);

// ---- blocking calls (host control) -------------------------------------------------
// The layer brackets the blocking part of its calls (Sleep of more than 0 ms,
// WaitForSingleObject with a time-out, and the network and message-box calls)
// with these hooks, holding none of its own locks meanwhile. The runtime
// installs them to count a waiting thread as stopped for its collector.
using WinceBlockingHook = void (*)();
void WinceSetBlockingHooks(WinceBlockingHook enter, WinceBlockingHook leave);
namespace wince_detail {
extern WinceBlockingHook g_blockingEnter;
extern WinceBlockingHook g_blockingLeave;
}  // namespace wince_detail
// Inlined into the blocking call, so the hook sees that call's own frame.
__attribute__((always_inline)) inline void WinceBlockingEnter() {
    if (WinceBlockingHook hook = __atomic_load_n(&wince_detail::g_blockingEnter, __ATOMIC_ACQUIRE))
        hook();
}
__attribute__((always_inline)) inline void WinceBlockingLeave() {
    if (WinceBlockingHook hook = __atomic_load_n(&wince_detail::g_blockingLeave, __ATOMIC_ACQUIRE))
        hook();
}

// ---- wave-out audio ------------------------------------------------------------
#include "wince/wince_audio.h"

// ---- files ----------------------------------------------------------------------
#include "wince/wince_files.h"
