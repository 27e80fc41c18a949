#include "runtime/Application.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"

#include "platform/log/DebugPrintf.h"

namespace {

// The system priority of a normal thread (levels 0 highest to 7 lowest).
constexpr int32_t kNormalSystemPriority = 3;

constexpr uint8_t kParkedForCollection = 1;
constexpr uint8_t kParkedInWait = 2;

// Parking: m_parked, m_savedSp and the restart generation change under this
// mutex; the condition wakes the stopper and the parked threads. Taken before
// the thread-table lock when both are needed.
std::mutex g_parkMutex;
std::condition_variable g_parkCond;
uint64_t g_generation = 0;
DWORD g_stopper = 0;  // thread id of the thread that stopped the world

// Thread ids are asked of the system once per thread.
DWORD currentThreadId() {
    thread_local DWORD id = GetCurrentThreadId();
    return id;
}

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
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    __atomic_store_n(&impl->m_lastCollectionTick, GetTickCount(), __ATOMIC_RELAXED);
}

void Application::closeRuntime() {
    m_midlet = nullptr;
    m_displayable = nullptr;
    m_screenImage = nullptr;
    m_screenGraphics = nullptr;
    m_scratchBuffer = nullptr;

    if (m_staticClass != nullptr) {
        m_staticClass->m_stringPool = nullptr;
        m_staticClass->freeClassTables();
        delete m_staticClass;
        m_staticClass = nullptr;
    }

    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (m_objectManager != nullptr) {
        m_objectManager->gc(GcFlags::kFreeAll);
        // Nothing managed is left: no pending exception and no thread object
        // of the closed heaps may stay reachable from the thread table.
        {
            RuntimeLockGuard guard(impl->m_threadLock);
            for (ThreadEntry& e : impl->m_threads) {
                if (e.m_state != nullptr) e.m_state->pendingException = nullptr;
                if (e.m_thread != nullptr && m_objectHeap != nullptr && m_objectHeap->Contains(e.m_thread))
                    e = ThreadEntry{};
            }
        }
        currentThreadState().pendingException = nullptr;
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

// ---- ApplicationImpl -------------------------------------------------------------

ApplicationImpl::ApplicationImpl() = default;

// The start-up thread's object lives as long as the process.
ApplicationImpl::~ApplicationImpl() = default;

ApplicationImpl* ApplicationImpl::getInstance() {
    static ApplicationImpl instance;
    return &instance;
}

void ApplicationImpl::registerStartupThread() {
    DWORD id = currentThreadId();
    RuntimeLockGuard guard(m_threadLock);
    ThreadEntry& e = m_threads[0];
    if (e.m_thread != nullptr && e.m_threadId == id) return;
    if (g_startupThread == nullptr) {
        g_startupThread = new java_lang_Thread();
        g_startupThread->priority = 9 - kNormalSystemPriority;
    }
    e = ThreadEntry{};
    e.m_thread = g_startupThread;
    e.m_handle = reinterpret_cast<HANDLE>(uintptr_t(id));
    e.m_threadId = id;
    e.m_stackTop = currentThreadStackTop();
    e.m_state = &currentThreadState();
}

int ApplicationImpl::addThread(java_lang_Thread* thread) {
    RuntimeLockGuard guard(m_threadLock);
    for (int i = 0; i < kMaxThreads; ++i) {
        if (m_threads[i].m_thread == nullptr) {
            m_threads[i] = ThreadEntry{};
            m_threads[i].m_thread = thread;
            return i;
        }
    }
    return -1;
}

void ApplicationImpl::attachCurrentThread(int index) {
    if (index < 0 || index >= kMaxThreads) return;
    {
        RuntimeLockGuard guard(m_threadLock);
        ThreadEntry& e = m_threads[index];
        if (e.m_thread == nullptr) return;
        e.m_threadId = currentThreadId();
        if (e.m_handle == nullptr) e.m_handle = reinterpret_cast<HANDLE>(uintptr_t(e.m_threadId));
        e.m_stackTop = currentThreadStackTop();
        e.m_state = &currentThreadState();
    }
    // A collector that looked before this entry had a stack waits for nothing
    // from it: the thread parks here instead.
    parkForCollection();
}

void ApplicationImpl::releaseThread(int index) {
    if (index < 0 || index >= kMaxThreads) return;
    std::lock_guard<std::mutex> park(g_parkMutex);
    {
        RuntimeLockGuard guard(m_threadLock);
        ThreadEntry& e = m_threads[index];
        if (e.m_thread != nullptr) e.m_thread->m_collectable = 1;
        e = ThreadEntry{};
    }
    g_parkCond.notify_all();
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

// Threads are not suspended from outside: each one parks itself (here, in
// parkForCollection, or in a blocking wait through runParked).
void ApplicationImpl::suspendAllThreads() {
    std::unique_lock<std::mutex> lock(g_parkMutex);
    setPending(this, 1);
    g_stopper = currentThreadId();
    int self = currentEntry();
    auto allParked = [this, self] {
        RuntimeLockGuard guard(m_threadLock);
        for (int i = 0; i < kMaxThreads; ++i) {
            const ThreadEntry& e = m_threads[i];
            // An entry whose thread has not attached yet parks when it does.
            if (i == self || e.m_thread == nullptr || e.m_stackTop == nullptr) continue;
            if (e.m_parked == 0) return false;
        }
        return true;
    };
    // The time-out only re-checks the table (entries freed without a wake-up).
    while (!allParked()) g_parkCond.wait_for(lock, std::chrono::milliseconds(50));
}

void ApplicationImpl::resumeAllThreads() {
    std::lock_guard<std::mutex> lock(g_parkMutex);
    setPending(this, 0);
    g_stopper = 0;
    ++g_generation;
    {
        RuntimeLockGuard guard(m_threadLock);
        for (ThreadEntry& e : m_threads)
            if (e.m_parked == kParkedForCollection) e.m_parked = 0;
    }
    g_parkCond.notify_all();
}

void ApplicationImpl::scanThreadStacks(ObjectManager* objectManager) {
    int self = currentEntry();
    {
        RuntimeLockGuard guard(m_threadLock);
        for (int i = 0; i < kMaxThreads; ++i) {
            const ThreadEntry& e = m_threads[i];
            if (i == self || e.m_thread == nullptr || e.m_parked == 0) continue;
            if (e.m_savedSp == nullptr || e.m_stackTop == nullptr) continue;
            // The thread spilled its registers onto the stack before parking.
            objectManager->scanStackRange(e.m_savedSp, e.m_stackTop);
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

namespace {

struct ParkedCall {
    ApplicationImpl* impl;
    void (*call)(void*);
    void* context;
};

void parkedCallAt(void* position, void* context) {
    auto* pc = static_cast<ParkedCall*>(context);
    ApplicationImpl* impl = pc->impl;
    int index = impl->currentEntry();
    if (index < 0) {
        pc->call(pc->context);
        return;
    }
    ThreadEntry& e = impl->m_threads[index];
    {
        std::lock_guard<std::mutex> lock(g_parkMutex);
        e.m_savedSp = position;
        e.m_parked = kParkedInWait;
        g_parkCond.notify_all();
    }
    pc->call(pc->context);
    std::unique_lock<std::mutex> lock(g_parkMutex);
    // A collection that counted this thread as parked may still be scanning it.
    g_parkCond.wait(lock, [impl] { return !impl->collectionPending() || g_stopper == currentThreadId(); });
    e.m_parked = 0;
}

void parkAt(void* position, void* context) {
    auto* impl = static_cast<ApplicationImpl*>(context);
    std::unique_lock<std::mutex> lock(g_parkMutex);
    if (!impl->collectionPending() || g_stopper == currentThreadId()) return;
    int index = impl->currentEntry();
    if (index < 0) return;
    ThreadEntry& e = impl->m_threads[index];
    e.m_savedSp = position;
    e.m_parked = kParkedForCollection;
    uint64_t generation = g_generation;
    g_parkCond.notify_all();
    // The restart clears m_parked; a new collection may already be pending
    // by the time this thread runs again, and waits for it to park anew.
    g_parkCond.wait(lock, [generation] { return g_generation != generation; });
}

}  // namespace

void ApplicationImpl::runParked(void (*blockingCall)(void*), void* context) {
    ParkedCall pc{this, blockingCall, context};
    withRegistersSpilled(parkedCallAt, &pc);
}

void parkForCollection() {
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (!impl->collectionPending()) return;
    withRegistersSpilled(parkAt, impl);
}
