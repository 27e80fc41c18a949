#include "runtime/Application.h"

#include <cassert>
#include <condition_variable>
#include <mutex>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/ObjectManager.h"
#include "runtime/SafeRegion.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"

#include "log/DebugPrintf.h"

namespace {

// The red zone below a stack pointer that leaf code may use without moving it.
constexpr uintptr_t kRedZone = 128;

// The world stop. m_parked, m_leaving, m_savedSp and m_spill of the entries,
// the stopper and the generation change under mutex; entries are added and
// freed under the thread-table lock and this mutex both, so either one keeps
// the table still. The stopper waits on parked for the others, parked
// threads wait on restarted for the end of the stop.
struct ParkState {
    std::mutex mutex;
    std::condition_variable parked;
    std::condition_variable restarted;
    uint64_t generation = 0;  // stops ended so far
    DWORD stopper = 0;        // thread stopping the world, 0 for none; also read unlocked (atomics)

    // Owned by the stopper alone while it stops the world.
    int depth = 0;                      // its nested stops
    RuntimeLock* worldLock = nullptr;   // the collector's lock it took
    bool fromOutside = false;           // Pocket PC: threads suspended by the system
    int suspendedCount = 0;
    int suspendedIndex[ApplicationImpl::kMaxThreads] = {};
    HANDLE suspendedHandle[ApplicationImpl::kMaxThreads] = {};
    void* suspendedSp[ApplicationImpl::kMaxThreads] = {};
    void* suspendedTop[ApplicationImpl::kMaxThreads] = {};
    CONTEXT suspendedContext[ApplicationImpl::kMaxThreads] = {};
};

// Lives as long as the process: threads still parked at exit wait on it.
ParkState& parkState() {
    static ParkState* state = new ParkState;
    return *state;
}

// The calling thread's entry index as last seen (checked against the table).
thread_local int t_entry = -1;

DWORD currentThreadId() { return callerThreadId(); }

void setPending(ApplicationImpl* impl, uint8_t value) {
    __atomic_store_n(&impl->m_gcPending, value, __ATOMIC_SEQ_CST);
}

java_lang_Thread* g_startupThread = nullptr;  // made with plain new, outside the heaps

}  // namespace

ThreadState& currentThreadState() {
    thread_local ThreadState state;
    return state;
}

// ---- Application -------------------------------------------------------------

void Application::initRuntime(int32_t objectHeapSize, int32_t arrayHeapSize) {
    if (m_objectManager != nullptr) {
        DebugPrintf("Application::init: runtime already initialised");
        return;
    }
    DebugPrintf("new MemoryManagers");
    m_objectHeap = new MemoryManager(objectHeapSize, false);
    m_arrayHeap = new MemoryManager(arrayHeapSize, true);

    DebugPrintf("new ObjectManager");
    m_objectManager = new ObjectManager(this);
    auto exhausted = [](MemoryManager* heap, int32_t need, void* context) {
        static_cast<ObjectManager*>(context)->gcForAllocation(heap, need);
    };
    m_objectHeap->setExhaustedHook(exhausted, m_objectManager);
    m_arrayHeap->setExhaustedHook(exhausted, m_objectManager);

    DebugPrintf("new StaticClass");
    m_staticClass = new StaticClass();
    m_staticClass->initBlock();

    ThreadState& state = currentThreadState();
    state.methodDepth = 0;
    state.pendingException = nullptr;
    state.exceptionSite = 0;
    m_gcRequested = 0;
    m_paused = 0;
    m_scratchBuffer = nullptr;
    reserveExceptions(this);
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    __atomic_store_n(&impl->m_lastCollectionTick, GetTickCount(), __ATOMIC_RELAXED);
}

void Application::closeRuntime() {
    m_midlet = nullptr;
    m_displayable = nullptr;
    m_screenImage = nullptr;
    m_screenGraphics = nullptr;
    m_scratchBuffer = nullptr;
    for (java_lang_Throwable*& reserved : m_reservedExceptions) reserved = nullptr;

    if (m_staticClass != nullptr) {
        m_staticClass->m_stringPool = nullptr;
        m_staticClass->freeClassTables();
        delete m_staticClass;
        m_staticClass = nullptr;
    }

    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (m_objectManager != nullptr) {
        RuntimeLock* heldWorldLock = nullptr;
        m_objectManager->gc(GcFlags::kFreeAll);
        // Nothing managed is left: no pending exception and no thread object
        // of the closed heaps may stay reachable from the thread table.
        {
            RuntimeLockGuard guard(impl->m_threadLock);
            std::lock_guard<std::mutex> park(parkState().mutex);
            for (ThreadEntry& e : impl->m_threads) {
                if (e.m_state != nullptr) e.m_state->pendingException = nullptr;
                if (e.m_thread != nullptr && m_objectHeap != nullptr && m_objectHeap->Contains(e.m_thread))
                    e = ThreadEntry{};
            }
            // A stop still in force (the shut-down's) outlives the collector's
            // lock it holds: the lock is released before it goes, and the
            // threads stay parked.
            if (parkState().stopper == currentThreadId()) {
                heldWorldLock = parkState().worldLock;
                parkState().worldLock = nullptr;
            }
        }
        currentThreadState().pendingException = nullptr;
        if (heldWorldLock != nullptr) heldWorldLock->leave();
        delete m_objectManager;
        m_objectManager = nullptr;
    }

    if (m_objectHeap != nullptr) {
        m_objectHeap->setExhaustedHook(nullptr, nullptr);
        delete m_objectHeap;
        m_objectHeap = nullptr;
    }
    if (m_arrayHeap != nullptr) {
        m_arrayHeap->setExhaustedHook(nullptr, nullptr);
        delete m_arrayHeap;
        m_arrayHeap = nullptr;
    }
}

// ---- ApplicationImpl: the thread table -----------------------------------------------

ApplicationImpl::ApplicationImpl() = default;

ApplicationImpl::~ApplicationImpl() = default;

ApplicationImpl* ApplicationImpl::getInstance() {
    // Never destroyed: threads still running at exit keep using its locks.
    static ApplicationImpl* instance = new ApplicationImpl;
    return instance;
}

void ApplicationImpl::registerStartupThread() {
    installBlockingHooks();
    DWORD id = currentThreadId();
    // From here on the layer knows this thread, so its id works as a handle.
    int systemPriority = GetThreadPriority(GetCurrentThread());
    if (g_startupThread == nullptr) g_startupThread = new java_lang_Thread();
    void* top = currentThreadStackTop();

    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    ThreadEntry& e = m_threads[0];
    t_entry = 0;
    if (e.m_thread != nullptr && e.m_threadId == id) return;
    if (systemPriority >= THREAD_PRIORITY_TIME_CRITICAL && systemPriority <= THREAD_PRIORITY_IDLE)
        g_startupThread->priority = 9 - systemPriority;
    e = ThreadEntry{};
    e.m_thread = g_startupThread;
    e.m_handle = reinterpret_cast<HANDLE>(uintptr_t(id));
    e.m_threadId = id;
    e.m_stackTop = top;
    e.m_state = &currentThreadState();
}

int ApplicationImpl::addThread(java_lang_Thread* thread) {
    if (thread == nullptr) return -1;
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    for (int i = 0; i < kMaxThreads; ++i) {
        if (m_threads[i].m_thread == nullptr) {
            m_threads[i] = ThreadEntry{};
            m_threads[i].m_thread = thread;
            return i;
        }
    }
    return -1;
}

void ApplicationImpl::setThreadSystem(int index, HANDLE handle, DWORD threadId, void* stackTop) {
    if (index < 0 || index >= kMaxThreads) return;
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    ThreadEntry& e = m_threads[index];
    if (e.m_thread == nullptr) return;
    e.m_handle = handle;
    e.m_threadId = threadId;
    if (stackTop != nullptr) e.m_stackTop = stackTop;
}

void ApplicationImpl::attachCurrentThread(int index, void* stackTop) {
    if (index < 0 || index >= kMaxThreads) return;
    DWORD id = currentThreadId();
    GetCurrentThread();  // the layer knows this thread: its id works as a handle
    void* top = stackTop != nullptr ? stackTop : currentThreadStackTop();
    {
        RuntimeLockGuard guard(m_threadLock);
        std::lock_guard<std::mutex> park(parkState().mutex);
        ThreadEntry& e = m_threads[index];
        if (e.m_thread == nullptr) return;
        e.m_threadId = id;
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

void ApplicationImpl::releaseThread(int index) {
    if (index < 0 || index >= kMaxThreads) return;
    HANDLE handle = nullptr;
    {
        RuntimeLockGuard guard(m_threadLock);
        std::lock_guard<std::mutex> park(parkState().mutex);
        ThreadEntry& e = m_threads[index];
        if (e.m_thread != nullptr) e.m_thread->m_collectable = 1;
        if (uintptr_t(e.m_handle) != uintptr_t(e.m_threadId)) handle = e.m_handle;
        e = ThreadEntry{};
        if (t_entry == index) t_entry = -1;
        parkState().parked.notify_all();
    }
    if (handle != nullptr) CloseHandle(handle);
}

void ApplicationImpl::discardThread(int index) {
    if (index < 0 || index >= kMaxThreads) return;
    RuntimeLockGuard guard(m_threadLock);
    std::lock_guard<std::mutex> park(parkState().mutex);
    m_threads[index] = ThreadEntry{};
    parkState().parked.notify_all();
}

int ApplicationImpl::findThread(java_lang_Thread* thread) {
    if (thread == nullptr) return -1;
    RuntimeLockGuard guard(m_threadLock);
    for (int i = 0; i < kMaxThreads; ++i)
        if (m_threads[i].m_thread == thread) return i;
    return -1;
}

int ApplicationImpl::findThreadById(DWORD threadId) {
    RuntimeLockGuard guard(m_threadLock);
    for (int i = 0; i < kMaxThreads; ++i)
        if (m_threads[i].m_thread != nullptr && m_threads[i].m_threadId == threadId) return i;
    return -1;
}

int ApplicationImpl::currentEntry() { return findThreadById(currentThreadId()); }

int ApplicationImpl::activeCount() {
    RuntimeLockGuard guard(m_threadLock);
    int count = 0;
    for (const ThreadEntry& e : m_threads)
        if (e.m_thread != nullptr) ++count;
    return count;
}

bool ApplicationImpl::isRegisteredThread() { return t_entry >= 0; }

void assertRegisteredThread(const char* operation) {
#ifndef NDEBUG
    if (t_entry >= 0) return;
    DebugPrintf("%s: thread 0x%X is not registered with the runtime", operation,
                unsigned(currentThreadId()));
    assert(!"a thread the runtime does not know touched the managed heaps");
#else
    (void)operation;
#endif
}

// ---- ApplicationImpl: parking ------------------------------------------------------------

// The calling thread's entry, when it has one with a stack (park lock held).
int ApplicationImpl::callerEntryLocked(DWORD threadId) {
    auto mine = [&](int i) {
        const ThreadEntry& e = m_threads[i];
        return e.m_thread != nullptr && e.m_threadId == threadId && e.m_stackTop != nullptr;
    };
    if (t_entry >= 0 && t_entry < kMaxThreads && mine(t_entry)) return t_entry;
    for (int i = 0; i < kMaxThreads; ++i) {
        if (mine(i)) {
            t_entry = i;
            return i;
        }
    }
    return -1;
}

bool ApplicationImpl::parkCurrent(void* stackPosition, const uintptr_t* words, int count) {
    if (t_entry < 0 || m_isPocketPC != 0) return false;
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.stopper == self) return false;
    int index = callerEntryLocked(self);
    if (index < 0) return false;
    ThreadEntry& e = m_threads[index];
    if (count > ThreadEntry::kSpillWords) count = ThreadEntry::kSpillWords;
    if (words == nullptr || count < 0) count = 0;
    for (int i = 0; i < count; ++i) e.m_spill[i] = words[i];
    e.m_spillCount = count;
    e.m_savedSp = stackPosition;
    e.m_parked = 1;
    e.m_leaving = 0;
    // The stopper wakes for the last thread it waits for.
    if (p.stopper != 0 && othersParkedLocked(p.stopper)) p.parked.notify_all();
    return true;
}

bool ApplicationImpl::unparkCurrentNow() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::lock_guard<std::mutex> lock(p.mutex);
    int index = callerEntryLocked(self);
    if (index < 0) return true;
    if (p.stopper != 0 && p.stopper != self) return false;
    m_threads[index].m_parked = 0;
    m_threads[index].m_leaving = 0;
    return true;
}

void ApplicationImpl::unparkCurrent() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::unique_lock<std::mutex> lock(p.mutex);
    int index = callerEntryLocked(self);
    if (index < 0) return;
    if (p.stopper != 0 && p.stopper != self) {
        // The restart clears m_parked of a leaving thread: a stop that
        // follows at once waits for this thread instead of scanning it.
        m_threads[index].m_leaving = 1;
        uint64_t generation = p.generation;
        p.restarted.wait(lock, [&] { return p.generation != generation; });
        index = callerEntryLocked(self);
        if (index < 0) return;
    }
    m_threads[index].m_parked = 0;
    m_threads[index].m_leaving = 0;
}

void ApplicationImpl::waitForRestart() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (p.stopper == 0 || p.stopper == self) return;
    uint64_t generation = p.generation;
    p.restarted.wait(lock, [&] { return p.generation != generation; });
}

bool ApplicationImpl::stopUnderWay() {
    DWORD stopper = __atomic_load_n(&parkState().stopper, __ATOMIC_SEQ_CST);
    return stopper != 0 && stopper != currentThreadId();
}

void ApplicationImpl::runParked(void (*blockingCall)(void*), void* context) {
    runInSafeRegion(blockingCall, context);
}

bool parkForCollection() {
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (!impl->collectionPending() || !impl->isRegisteredThread() || !impl->stopUnderWay()) return false;
    runInSafeRegion([](void*) {}, nullptr);
    return true;
}

// ---- ApplicationImpl: stopping the world ------------------------------------------------

// Every other registered thread that has a stack is parked (park lock held).
// A thread not yet started parks when it attaches.
bool ApplicationImpl::othersParkedLocked(DWORD self) {
    for (const ThreadEntry& e : m_threads) {
        if (e.m_thread == nullptr || e.m_stackTop == nullptr || e.m_threadId == self) continue;
        if (e.m_parked == 0) return false;
    }
    return true;
}

void ApplicationImpl::suspendAllThreads() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    if (__atomic_load_n(&p.stopper, __ATOMIC_SEQ_CST) == self) {
        ++p.depth;
        return;
    }
    // Stops never overlap: each one holds the collector's lock (a collection
    // already holds it; the shut-down takes it here).
    RuntimeLock* worldLock = nullptr;
    if (m_application != nullptr && m_application->m_objectManager != nullptr) {
        worldLock = &m_application->m_objectManager->gcLock();
        worldLock->enter();
    }
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        p.restarted.wait(lock, [&] { return p.stopper == 0; });  // only without a runtime
        __atomic_store_n(&p.stopper, self, __ATOMIC_SEQ_CST);
        p.depth = 1;
        p.worldLock = worldLock;
        p.fromOutside = m_isPocketPC != 0;
        setPending(this, 1);
        if (!p.fromOutside) {
            p.parked.wait(lock, [&] { return othersParkedLocked(self); });
            return;
        }
    }
    suspendFromOutside(self);
}

// Pocket PC: each thread is suspended by the system wherever it is, and its
// stack pointer and registers are read. A thread that holds a lock the
// collector takes would stop the collector too; no park lock is taken
// while threads are suspended.
void ApplicationImpl::suspendFromOutside(DWORD self) {
    ParkState& p = parkState();
    struct Target {
        int index;
        HANDLE handle;
        DWORD id;
        void* stackTop;
    } targets[kMaxThreads];
    int count = 0;
    {
        RuntimeLockGuard guard(m_threadLock);
        for (int i = 0; i < kMaxThreads; ++i) {
            const ThreadEntry& e = m_threads[i];
            if (e.m_thread == nullptr || e.m_handle == nullptr || e.m_threadId == self) continue;
            targets[count++] = Target{i, e.m_handle, e.m_threadId, e.m_stackTop};
        }
    }
    p.suspendedCount = 0;
    for (int t = 0; t < count; ++t) {
        DWORD previous = SUSPEND_FAILED;
        // The system refuses a thread that has ended (or is ending) for good.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            previous = SuspendThread(targets[t].handle);
            if (previous != SUSPEND_FAILED) break;
            Sleep(0);
        }
        if (previous == SUSPEND_FAILED) {
            DebugPrintf("ApplicationImpl::suspendAllThreads: thread 0x%X not suspended",
                        unsigned(targets[t].id));
            continue;
        }
        int k = p.suspendedCount++;
        CONTEXT& context = p.suspendedContext[k];
        context = CONTEXT{};
        context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
        void* sp = nullptr;
        if (GetThreadContext(targets[t].handle, &context) && context.Rsp != 0)
            sp = reinterpret_cast<void*>(uintptr_t(context.Rsp) - kRedZone);
        p.suspendedIndex[k] = targets[t].index;
        p.suspendedHandle[k] = targets[t].handle;
        p.suspendedSp[k] = sp;
        p.suspendedTop[k] = targets[t].stackTop;
    }
}

void ApplicationImpl::resumeFromOutside() {
    ParkState& p = parkState();
    for (int k = 0; k < p.suspendedCount; ++k) ResumeThread(p.suspendedHandle[k]);
    p.suspendedCount = 0;
}

void ApplicationImpl::resumeAllThreads() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    if (__atomic_load_n(&p.stopper, __ATOMIC_SEQ_CST) != self) {
        DebugPrintf("ApplicationImpl::resumeAllThreads: the world is not stopped by this thread");
        return;
    }
    // An inner stop (the shut-down's collection) leaves the threads parked.
    if (--p.depth > 0) return;
    if (p.fromOutside) resumeFromOutside();
    RuntimeLock* worldLock = p.worldLock;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        for (ThreadEntry& e : m_threads) {
            if (e.m_leaving != 0) {
                e.m_parked = 0;
                e.m_leaving = 0;
            }
        }
        p.worldLock = nullptr;
        p.fromOutside = false;
        ++p.generation;
        __atomic_store_n(&p.stopper, DWORD(0), __ATOMIC_SEQ_CST);
        setPending(this, 0);
        p.restarted.notify_all();
    }
    if (worldLock != nullptr) worldLock->leave();
}

void ApplicationImpl::scanThreadStacks(ObjectManager* objectManager) {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    if (p.fromOutside && __atomic_load_n(&p.stopper, __ATOMIC_SEQ_CST) == self) {
        for (int k = 0; k < p.suspendedCount; ++k) {
            if (p.suspendedSp[k] != nullptr && p.suspendedTop[k] != nullptr)
                objectManager->scanStackRange(p.suspendedSp[k], p.suspendedTop[k]);
            const CONTEXT& c = p.suspendedContext[k];
            const uint64_t registers[] = {c.Rax, c.Rcx, c.Rdx, c.Rbx, c.Rbp, c.Rsi, c.Rdi, c.R8,
                                          c.R9,  c.R10, c.R11, c.R12, c.R13, c.R14, c.R15};
            for (uint64_t r : registers) objectManager->scanWord(uintptr_t(r));
        }
    } else {
        std::lock_guard<std::mutex> lock(p.mutex);
        for (const ThreadEntry& e : m_threads) {
            if (e.m_thread == nullptr || e.m_threadId == self || e.m_parked == 0) continue;
            if (e.m_savedSp == nullptr || e.m_stackTop == nullptr) continue;
            objectManager->scanStackRange(e.m_savedSp, e.m_stackTop);
            for (int i = 0; i < e.m_spillCount; ++i) objectManager->scanWord(e.m_spill[i]);
        }
    }
    if (const void* position = objectManager->collectorStackPosition()) {
        objectManager->scanStackRange(position, currentThreadStackTop());
        return;
    }
    withRegistersSpilled(
        [](void* position, void* context) {
            static_cast<ObjectManager*>(context)->scanStackRange(position, currentThreadStackTop());
        },
        objectManager);
}
