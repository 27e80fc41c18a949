// A recursive runtime lock: one atomic word taken without a system call
// when it is free, and a wait on that word when it is not.
//
// Waiting for a lock another thread holds is a safe region (a collection may
// run meanwhile), and a thread never waits for a collection while it holds
// the lock: one that obtains the lock while another thread stops the world
// lets it go, waits for the restart and tries again.
#pragma once

#include <atomic>

#include "wince/wince.h"

class RuntimeLock {
public:
    RuntimeLock() = default;
    void enter() {
        if (!tryEnter()) enterContended();
    }
    void leave() {
        if (--m_depth > 0) return;
        --t_held;
        m_owner.store(nullptr, std::memory_order_relaxed);
        if (m_state.exchange(kFree, std::memory_order_release) == kWaited) wake();
    }
    bool tryEnter() {
        const void* self = &t_self;
        // Only the owner ever finds itself here.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        int expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        ++t_held;
        return true;
    }
    // How many runtime locks the calling thread holds.
    static int heldByCaller() { return t_held; }

    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

private:
    enum : int { kFree, kHeld, kWaited };  // kWaited: held, and someone may wait
    inline static thread_local char t_self;  // its address names the thread
    inline static thread_local int t_held = 0;

    void enterContended();  // runtime/SafeRegion.cpp
    // Waits until the lock is free and takes it.
    void enterBlocking();
    void wake();  // one waiter, if any

    std::atomic<int> m_state{kFree};  // waited on as a plain int
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    std::atomic<const void*> m_owner{nullptr};
    int m_depth = 0;  // the owner's count of entries
};

class RuntimeLockGuard {
public:
    explicit RuntimeLockGuard(RuntimeLock& lock) : m_lock(lock) { m_lock.enter(); }
    ~RuntimeLockGuard() { m_lock.leave(); }
    RuntimeLockGuard(const RuntimeLockGuard&) = delete;
    RuntimeLockGuard& operator=(const RuntimeLockGuard&) = delete;

private:
    RuntimeLock& m_lock;
};
