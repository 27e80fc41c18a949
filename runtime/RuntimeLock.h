// A recursive runtime lock over the host layer's critical section.
#pragma once

#include "wince/wince.h"

class RuntimeLock {
public:
    RuntimeLock() { InitializeCriticalSection(&m_cs); }
    ~RuntimeLock() { DeleteCriticalSection(&m_cs); }
    void enter() { EnterCriticalSection(&m_cs); }
    void leave() { LeaveCriticalSection(&m_cs); }
    bool tryEnter() { return TryEnterCriticalSection(&m_cs) != FALSE; }

    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

private:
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
