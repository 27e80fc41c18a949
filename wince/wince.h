// The Windows CE calls the program makes, offered on Linux.
//
// Declared here from what the program expects of each call; implemented on
// POSIX threads and (in later parts of this layer) SDL2, sockets and libcurl.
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

// The allocation-failure hook: called when the language's allocation
// operator finds no memory; answering 0 makes the operator fail.
using _PNH = int (*)(size_t);
_PNH _set_new_handler(_PNH handler);

// ---- host controls (not Windows CE calls) ------------------------------------
// The clock: GetTickCount starts at startTick and runs speed times faster;
// Sleep sleeps speed times shorter. For tests of the wrap and of long waits.
void WinceSetClock(DWORD startTick, unsigned speed);
unsigned WinceClockSpeed();
