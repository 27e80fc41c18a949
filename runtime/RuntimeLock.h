// A recursive runtime lock over the host layer's critical section.
//
// Waiting for a lock another thread holds is a safe region (a collection may
// run meanwhile), and a thread never waits for a collection while it holds
// the lock: one that obtains the lock while another thread stops the world
// lets it go, waits for the restart and tries again.
#pragma once

#include "wince/wince.h"

class RuntimeLock {
public:
    RuntimeLock() { InitializeCriticalSection(&m_cs); }
    ~RuntimeLock() { DeleteCriticalSection(&m_cs); }
    void enter() {
        if (!tryEnter()) enterContended();
    }
    void leave() { LeaveCriticalSection(&m_cs); }
    bool tryEnter() { return TryEnterCriticalSection(&m_cs) != FALSE; }

    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

private:
    void enterContended();  // runtime/SafeRegion.cpp

    CRITICAL_SECTION m_cs;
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
