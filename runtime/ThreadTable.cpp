// The thread table: entries of the registered threads.
#include <cassert>

#include "runtime/ObjectManager.h"
#include "runtime/Thread.h"
#include "runtime/WorldStopState.h"

#include "log/DebugPrintf.h"

using namespace worldstop;

namespace {
java_lang_Thread* g_startupThread = nullptr;  // made with plain new, outside the heaps
}  // namespace

// The calling thread's table index, or -1. It lets isRegisteredThread answer without a lock;
// callerEntryLocked checks it against the table before using it.
thread_local int worldstop::t_entry = -1;

void RuntimeProcess::registerStartupThread() {
    installBlockingHooks();
    DWORD id = currentThreadId();
    // From here on the layer knows this thread, so its id works as a handle.
    int systemPriority = GetThreadPriority(GetCurrentThread());
    // Made before entry 0 is filled, so the constructor finds no current thread and keeps priority
    // 5. Later calls use the same object.
    if (g_startupThread == nullptr) g_startupThread = new java_lang_Thread();
    void* top = currentThreadStackTop();

    // The functions here that change entries take m_threadLock first, then the park mutex; mixing
    // the order could deadlock. Both are needed because look-ups hold only the first and parking
    // code reads entries under only the second.
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    ThreadEntry& e = m_threads[0];
    t_entry = 0;
    // A repeated call by the same thread keeps the entry and its parking state.
    if (e.m_thread != nullptr && e.m_threadId == id) return;
    // The reverse of systemPriorityFor: level 4 gives 5. A level outside the range leaves the
    // priority as it was.
    if (systemPriority >= THREAD_PRIORITY_TIME_CRITICAL && systemPriority <= THREAD_PRIORITY_IDLE)
        g_startupThread->priority = 9 - systemPriority;
    e = ThreadEntry{};
    e.m_thread = g_startupThread;
    // A handle equal to the id marks one that releaseThread must not close.
    e.m_handle = reinterpret_cast<HANDLE>(uintptr_t(id));
    e.m_threadId = id;
    e.m_stackTop = top;
    e.m_state = &currentThreadState();
}

int RuntimeProcess::addThread(java_lang_Thread* thread) {
    if (thread == nullptr) return -1;
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    for (int i = 0; i < kMaxThreads; ++i) {
        if (m_threads[i].m_thread == nullptr) {
            m_threads[i] = ThreadEntry{};
            // There is no stack top yet, so a stop does not wait for this entry, though isAlive
            // already answers true for the thread.
            m_threads[i].m_thread = thread;
            return i;
        }
    }
    return -1;
}

void RuntimeProcess::setThreadSystem(int index, HANDLE handle, DWORD threadId, void* stackTop) {
    if (index < 0 || index >= kMaxThreads) return;
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    ThreadEntry& e = m_threads[index];
    if (e.m_thread == nullptr) return;
    e.m_handle = handle;
    e.m_threadId = threadId;
    if (stackTop != nullptr) e.m_stackTop = stackTop;
}

void RuntimeProcess::attachCurrentThread(int index, void* stackTop) {
    if (index < 0 || index >= kMaxThreads) return;
    DWORD id = currentThreadId();
    GetCurrentThread();  // the layer knows this thread: its id works as a handle
    void* top = stackTop != nullptr ? stackTop : currentThreadStackTop();
    {
        // This block ends before parkForCollection, since parking locks the same mutex, which its
        // holder cannot lock twice.
        RuntimeLockGuard guard(m_threadLock);
        std::lock_guard<std::mutex> park(parkState().mutex);
        ThreadEntry& e = m_threads[index];
        if (e.m_thread == nullptr) return;
        e.m_threadId = id;
        // Keeps a handle that came from CreateThread, which releaseThread has to close.
        if (e.m_handle == nullptr) e.m_handle = reinterpret_cast<HANDLE>(uintptr_t(id));
        e.m_stackTop = top;
        e.m_state = &currentThreadState();
        e.m_parked = 0;
        e.m_leaving = 0;
        t_entry = index;
    }
    // A stop that began before this entry had a stack did not wait for it:
    // the thread parks here instead.
    parkForCollection();
}

void RuntimeProcess::releaseThread(int index) {
    if (index < 0 || index >= kMaxThreads) return;
    HANDLE handle = nullptr;
    {
        RuntimeLockGuard guard(m_threadLock);
        std::lock_guard<std::mutex> park(parkState().mutex);
        ThreadEntry& e = m_threads[index];
        // Done before the entry is cleared: the table stops keeping the object alive, so from here
        // it is left to the collector.
        if (e.m_thread != nullptr) e.m_thread->m_collectable = 1;
        if (uintptr_t(e.m_handle) != uintptr_t(e.m_threadId)) handle = e.m_handle;
        e = ThreadEntry{};
        if (t_entry == index) t_entry = -1;
        // A stopper may be waiting for just this thread; without the signal it would not wake.
        signalOthersParkedLocked();
    }
    if (handle != nullptr) CloseHandle(handle);
}

// Serves a start that failed, so there is no system handle to close.
void RuntimeProcess::discardThread(int index) {
    if (index < 0 || index >= kMaxThreads) return;
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    m_threads[index] = ThreadEntry{};
    signalOthersParkedLocked();
}

int RuntimeProcess::findThread(java_lang_Thread* thread) {
    if (thread == nullptr) return -1;
    RuntimeLockGuard guard(m_threadLock);
    for (int i = 0; i < kMaxThreads; ++i)
        if (m_threads[i].m_thread == thread) return i;
    return -1;
}

int RuntimeProcess::findThreadById(DWORD threadId) {
    RuntimeLockGuard guard(m_threadLock);
    for (int i = 0; i < kMaxThreads; ++i)
        if (m_threads[i].m_thread != nullptr && m_threads[i].m_threadId == threadId) return i;
    return -1;
}

int RuntimeProcess::currentEntry() { return findThreadById(currentThreadId()); }

int RuntimeProcess::activeCount() {
    RuntimeLockGuard guard(m_threadLock);
    int count = 0;
    // Counts a thread from addThread on, even before its system thread runs.
    for (const ThreadEntry& e : m_threads)
        if (e.m_thread != nullptr) ++count;
    return count;
}

bool RuntimeProcess::isRegisteredThread() { return t_entry >= 0; }

void assertRegisteredThread(const char* operation) {
#ifndef NDEBUG
    if (t_entry >= 0) return;
    DebugPrintf("%s: thread 0x%X is not registered with the runtime", operation,
                unsigned(currentThreadId()));
    // The negated literal is always false, so the assertion fires here and shows the text. With
    // NDEBUG the function does nothing.
    assert(!"a thread the runtime does not know touched the managed heaps");
#else
    (void)operation;
#endif
}
