// Critical sections, events, the clock, thread ids and memory status.
#include "wince/wince.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <unordered_set>

#include <sys/sysinfo.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "wince/wince_internal.h"

// ---- critical sections -------------------------------------------------------

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    // Recursive, because the thread that owns a critical section may enter it again; it must then
    // leave as many times as it entered.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_destroy(&cs->mutex); }
void EnterCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_lock(&cs->mutex); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { pthread_mutex_unlock(&cs->mutex); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    // Never blocks, and succeeds for the thread that already owns the section.
    return pthread_mutex_trylock(&cs->mutex) == 0 ? TRUE : FALSE;
}

// ---- handles -------------------------------------------------------------------

namespace {

// The state behind an event handle. signalled and pulses change only under mutex, and waiters
// sleep on cond until one of them lets them go.
struct Event {
    std::mutex mutex;
    std::condition_variable cond;
    bool manualReset = false;
    bool signalled = false;
    uint64_t pulses = 0;  // a pulse releases the waiters present at that moment
};

// Live events: a handle is looked up here before it is used, so a closed or
// made-up handle is refused instead of being read.
std::mutex g_eventsLock;
std::unordered_set<Event*> g_events;

// The pointer is only compared with the set's entries, not followed, so any value may be passed
// in.
Event* asEvent(HANDLE h) {
    if (h == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_eventsLock);
    auto* e = static_cast<Event*>(h);
    return g_events.count(e) != 0 ? e : nullptr;
}

// ---- clock -----------------------------------------------------------------------

std::atomic<uint32_t> g_startTick{0};
std::atomic<unsigned> g_speed{1};
// Taken from the steady clock, so setting the system's wall clock does not disturb ticks.
const auto g_epoch = std::chrono::steady_clock::now();
std::atomic<int64_t> g_epochShiftMs{0};  // keeps the tick continuous when the clock is reset

int64_t realMsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 g_epoch)
        .count();
}

}  // namespace

// The attributes and the name are ignored, so two calls with the same name give two separate
// events. Returns null when memory runs out.
HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR) {
    auto* e = new (std::nothrow) Event;
    if (e == nullptr) return nullptr;
    e->manualReset = manualReset != FALSE;
    e->signalled = initialState != FALSE;
    // The event is registered only after its state is set, so no lookup can find it half prepared.
    std::lock_guard<std::mutex> lock(g_eventsLock);
    g_events.insert(e);
    return e;
}

BOOL EventModify(HANDLE h, DWORD func) {
    Event* e = asEvent(h);
    if (e == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(e->mutex);
    switch (func) {
    case EVENT_SET:
        e->signalled = true;
        // A manual-reset event stays set and frees all waiters. An auto-reset event wakes one; if
        // none is waiting, the signal stays for the next wait to take.
        if (e->manualReset) e->cond.notify_all(); else e->cond.notify_one();
        return TRUE;
    case EVENT_RESET:
        e->signalled = false;
        return TRUE;
    case EVENT_PULSE:
        // Waiters compare this count with the one they saw on arrival, so they are released
        // although signalled is left false; a wait that starts later still blocks.
        e->pulses++;
        e->signalled = false;
        if (e->manualReset) e->cond.notify_all(); else e->cond.notify_one();
        return TRUE;
    default:
        return FALSE;
    }
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
    Event* e = asEvent(h);
    if (e == nullptr) return WAIT_FAILED;
    // A wait of 0 ms is only a poll, so it skips this call and its counterpart below; the two must
    // stay paired.
    if (ms != 0) WinceBlockingEnter();
    DWORD result = WAIT_OBJECT_0;
    {
        std::unique_lock<std::mutex> lock(e->mutex);
        // Read under the event's mutex, so a pulse given before this wait began does not release
        // it.
        const uint64_t pulsesAtStart = e->pulses;
        auto ready = [&] { return e->signalled || e->pulses != pulsesAtStart; };
        if (ms == INFINITE) {
            e->cond.wait(lock, ready);
        } else {
            unsigned speed = WinceClockSpeed();
            // Timeouts are in emulated milliseconds: 1000 ms at speed 4 waits 250000 real
            // microseconds. The product is 64-bit because a long timeout times 1000 would overflow
            // a DWORD.
            auto real = std::chrono::microseconds(uint64_t(ms) * 1000 / speed);
            if (!e->cond.wait_for(lock, real, ready)) result = WAIT_TIMEOUT;
        }
        // The waiter that gets through uses up an auto-reset signal while still holding the mutex,
        // so no second waiter can take the same one.
        if (result == WAIT_OBJECT_0 && e->signalled && !e->manualReset) e->signalled = false;
    }
    if (ms != 0) WinceBlockingLeave();
    return result;
}

BOOL CloseHandle(HANDLE h) {
    if (WinceCloseThreadHandle(h)) return TRUE;
    if (h == nullptr) return FALSE;
    auto* e = static_cast<Event*>(h);
    {
        std::lock_guard<std::mutex> lock(g_eventsLock);
        // Whoever erases the entry does the delete, so closing the same event again returns FALSE
        // instead of freeing it twice.
        if (g_events.erase(e) == 0) return FALSE;
    }
    delete e;
    return TRUE;
}

// ---- time ------------------------------------------------------------------------

void WinceSetClock(DWORD startTick, unsigned speed) {
    // The speed is a divisor in Sleep and in timed waits, so it must not be 0.
    if (speed == 0) speed = 1;
    g_speed = speed;
    g_startTick = startTick;
    // Elapsed time counts from this moment, so the tick starts at startTick.
    g_epochShiftMs = realMsSinceEpoch();
}

unsigned WinceClockSpeed() { return g_speed.load(); }

uint64_t GetTickCount64() {
    // Real time is scaled by the speed: from a start tick of 1000, 250 real ms at speed 4 give
    // 2000.
    int64_t elapsed = (realMsSinceEpoch() - g_epochShiftMs.load()) * int64_t(g_speed.load());
    return uint64_t(g_startTick.load()) + uint64_t(elapsed);
}

// Keeps the low 32 bits, so the tick wraps to 0 after 2^32 ms; unsigned differences stay right
// across the wrap.
DWORD GetTickCount() { return DWORD(GetTickCount64()); }

void Sleep(DWORD ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    uint64_t us = uint64_t(ms) * 1000 / WinceClockSpeed();
    // Split because tv_nsec must stay below one second: 1500 ms at speed 1 becomes 1 s and
    // 500000000 ns.
    timespec ts{time_t(us / 1000000), long((us % 1000000) * 1000)};
    WinceBlockingEnter();
    // nanosleep writes the time left back into ts, so a sleep broken by a signal goes on for the
    // remainder only.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    WinceBlockingLeave();
}

DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }

// ---- random numbers -------------------------------------------------------------

BOOL CeGenRandom(DWORD length, uint8_t* buffer) {
    if (buffer == nullptr && length > 0) return FALSE;
    // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped. On
    // failure the buffer may be partly filled.
    for (DWORD done = 0; done < length;) {
        const ssize_t n = getrandom(buffer + done, length - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FALSE;
        }
        done += DWORD(n);
    }
    return TRUE;
}

// ---- memory ---------------------------------------------------------------------

void GlobalMemoryStatus(MEMORYSTATUS* s) {
    if (s == nullptr) return;
    struct sysinfo si {};
    sysinfo(&si);
    // The fields are 32-bit, so 8 GB is reported as 0xFFFFFFFF rather than wrapping to 0.
    auto clamp = [](uint64_t v) { return DWORD(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v); };
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    uint64_t total = uint64_t(si.totalram) * unit;
    uint64_t avail = uint64_t(si.freeram + si.bufferram) * unit;
    s->dwLength = sizeof(MEMORYSTATUS);
    // Percent in use: 250 available of 1000 gives 75. If sysinfo fails, the zeroed structure
    // leaves total at 0 and the load is 0.
    s->dwMemoryLoad = total ? DWORD(100 - avail * 100 / total) : 0;
    s->dwTotalPhys = clamp(total);
    s->dwAvailPhys = clamp(avail);
    s->dwTotalPageFile = clamp(uint64_t(si.totalswap) * unit);
    s->dwAvailPageFile = clamp(uint64_t(si.freeswap) * unit);
    s->dwTotalVirtual = 0x7FFFFFFF;
    s->dwAvailVirtual = 0x7FFFFFFF;
}

// ---- allocation failure ------------------------------------------------------------

namespace {
std::atomic<_PNH> g_newHandler{nullptr};

// Adapts the handler to the standard one, which takes and returns nothing. A nonzero result
// returns to operator new, which tries again; zero ends in bad_alloc. The size passed is always 0.
void callNewHandler() {
    _PNH h = g_newHandler.load();
    if (h == nullptr || h(0) == 0) throw std::bad_alloc();
}
}  // namespace

_PNH _set_new_handler(_PNH handler) {
    _PNH old = g_newHandler.exchange(handler);
    // A null handler removes the adapter too, so a failed allocation throws at once.
    std::set_new_handler(handler ? &callNewHandler : nullptr);
    return old;
}
