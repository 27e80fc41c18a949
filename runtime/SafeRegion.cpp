#include "runtime/SafeRegion.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "runtime/RuntimeProcess.h"
#include "runtime/ObjectManager.h"
#include "runtime/StackPointer.h"
#include "runtime/RuntimeLock.h"

namespace {

// Per thread: how deep in regions, and whether the outermost one parked.
thread_local int t_depth = 0;
thread_local bool t_parked = false;
// The words of the frames between the region's frame and the spill.
thread_local uintptr_t t_spill[ThreadEntry::kSpillWords];

// Copies the top-most words of [from, to) of this thread's stack.
__attribute__((noinline, no_sanitize("address"), no_sanitize("thread")))
int copyStackWords(const void* from, const void* to, uintptr_t* out, int capacity) {
    constexpr uintptr_t kWord = sizeof(uintptr_t);
    uintptr_t lo = (uintptr_t(from) + kWord - 1) & ~(kWord - 1);
    uintptr_t hi = uintptr_t(to) & ~(kWord - 1);
    if (hi < lo) return 0;
    uintptr_t count = (hi - lo) / kWord;
    if (count > uintptr_t(capacity)) {
        lo = hi - uintptr_t(capacity) * kWord;
        count = uintptr_t(capacity);
    }
    const auto* words = reinterpret_cast<const volatile uintptr_t*>(lo);
    for (uintptr_t i = 0; i < count; ++i) out[i] = words[i];
    return int(count);
}

// callerSp: the stack pointer of the frame that entered the region. Every
// callee-saved register the callers held lies in the spill between this
// frame and callerSp; that range is copied, as it is reused once the
// region's entry returns.
__attribute__((noinline)) void parkFrom(void* callerSp) {
    void* position = readStackPointer();
    int count = copyStackWords(position, callerSp, t_spill, ThreadEntry::kSpillWords);
    t_parked = RuntimeProcess::getInstance()->parkCurrent(callerSp, t_spill, count);
    // No stale copy stays behind to keep objects alive.
    for (int i = 0; i < count; ++i) t_spill[i] = 0;
    asm volatile("" ::: "memory");
}

}  // namespace

DWORD callerThreadId() {
    thread_local DWORD id = GetCurrentThreadId();
    return id;
}

// __builtin_unwind_init saves every callee-saved register in this frame on
// entry, before anything can change them.
__attribute__((noinline)) void safeRegionEnter() {
    __builtin_unwind_init();
    if (t_depth++ == 0 && RuntimeProcess::getInstance()->isRegisteredThread())
        parkFrom(__builtin_dwarf_cfa());
    asm volatile("" ::: "memory");
}

void safeRegionLeave() {
    if (t_depth <= 0) return;
    if (t_depth == 1) {
        if (t_parked) RuntimeProcess::getInstance()->unparkCurrent();
        t_parked = false;
    } else if (t_parked) {
        RuntimeProcess::getInstance()->waitForRestart();
    }
    --t_depth;
}

bool safeRegionTryLeave() {
    if (t_depth <= 0) return true;
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    if (t_depth == 1) {
        if (t_parked && !impl->unparkCurrentNow()) return false;
        t_parked = false;
    } else if (t_parked && impl->stopUnderWay()) {
        return false;
    }
    --t_depth;
    return true;
}

namespace {

struct RegionCall {
    void (*fn)(void*);
    void* context;
};

void regionCallAt(void* position, void* context) {
    auto* call = static_cast<RegionCall*>(context);
    t_depth = 1;
    t_parked = RuntimeProcess::getInstance()->parkCurrent(position, nullptr, 0);
    call->fn(call->context);
    safeRegionLeave();
}

}  // namespace

void runInSafeRegion(void (*fn)(void*), void* context) {
    if (t_depth > 0) {
        ++t_depth;
        fn(context);
        safeRegionLeave();
        return;
    }
    RegionCall call{fn, context};
    withRegistersSpilled(regionCallAt, &call);
}

void installBlockingHooks() { WinceSetBlockingHooks(&safeRegionEnter, &safeRegionLeave); }

// ---- runtime locks ------------------------------------------------------------------

// The lock word is waited on with the system's own word wait where there is
// one: it sleeps at once (the library's wait spins and yields first).
void RuntimeLock::enterBlocking() {
    int state = m_state.exchange(kWaited, std::memory_order_acquire);
    while (state != kFree) {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAIT_PRIVATE, int(kWaited), nullptr,
                nullptr, 0);
#else
        m_state.wait(kWaited, std::memory_order_relaxed);
#endif
        state = m_state.exchange(kWaited, std::memory_order_acquire);
    }
    m_owner.store(&t_self, std::memory_order_relaxed);
    m_depth = 1;
    ++t_held;
}

void RuntimeLock::wake() {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
    m_state.notify_one();
#endif
}

void RuntimeLock::enterContended() {
    for (;;) {
        safeRegionEnter();
        enterBlocking();
        if (safeRegionTryLeave()) return;
        // A stop began meanwhile; its collector may need this very lock.
        leave();
        safeRegionLeave();
        if (tryEnter()) return;
    }
}
