/*
 * Builds and tears down the runtime root, and makes the single process object. The constructor
 * only registers root words; initRuntime then creates the heaps, the object manager that serves
 * their exhausted hooks, the statics block and the reserved exceptions, in that order.
 * closeRuntime undoes this and nulls each pointer, so initRuntime can run again. Both reach the
 * thread table through RuntimeProcess::getInstance, whose maker has to be installed before the
 * first call.
 */
#include "runtime/RuntimeCore.h"

#include <cassert>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"
#include "runtime/WorldStopState.h"

#include "log/DebugPrintf.h"

using namespace worldstop;

namespace {
// Both start from constants, so setMaker also works during another file's static initialisation.
RuntimeProcess::Maker g_maker = nullptr;
bool g_instanceMade = false;
}  // namespace

// The state dies with its thread, so a pointer to it, such as ThreadEntry::m_state, must not be
// used after that.
ThreadState& currentThreadState() {
    thread_local ThreadState state;
    return state;
}

// ---- the runtime root ----------------------------------------------------------

RuntimeCore::RuntimeCore() {
    // The set keeps the addresses of these fields, not their values, so later assignments are seen
    // without registering again.
    m_roots.add(&m_midlet, "Application::m_midlet");
    m_roots.add(&m_displayable, "Application::m_displayable");
    m_roots.add(&m_screenImage, "Application::m_screenImage");
    m_roots.add(&m_screenGraphics, "Application::m_screenGraphics");
    m_roots.add(&m_scratchBuffer, "RuntimeCore::m_scratchBuffer");
    m_roots.add(m_reservedExceptions, "RuntimeCore::m_reservedExceptions", ClassId::kCount);
}

// A second call while an object manager exists changes nothing, whatever sizes it passes.
void RuntimeCore::initRuntime(int32_t objectHeapSize, int32_t arrayHeapSize) {
    if (m_objectManager != nullptr) {
        DebugPrintf("Application::init: runtime already initialised");
        return;
    }
    DebugPrintf("new MemoryManagers");
    m_objectHeap = new MemoryManager(objectHeapSize, false);
    m_arrayHeap = new MemoryManager(arrayHeapSize, true);

    DebugPrintf("new ObjectManager");
    m_objectManager = new ObjectManager(this);
    // The lambda captures nothing; the object manager reaches it as the hook's context.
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
    m_scratchBuffer = nullptr;
    reserveExceptions(this);
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    __atomic_store_n(&impl->m_lastCollectionTick, GetTickCount(), __ATOMIC_RELAXED);
}

// Before initRuntime and after closeRuntime the answer is the default, 2 * 7340032 = 14680064
// bytes.
int32_t RuntimeCore::arrayHeapSize() const {
    return m_arrayHeap != nullptr ? m_arrayHeap->heapSize() : kArrayHeapSize;
}

// The statics block goes before the final collection, so a destructor run by it that calls
// getStringConstantIfLoaded for this runtime gets null.
void RuntimeCore::closeRuntime() {
    m_roots.clearAll();

    if (m_staticClass != nullptr) {
        m_staticClass->m_stringPool = nullptr;
        m_staticClass->freeClassTables();
        delete m_staticClass;
        m_staticClass = nullptr;
    }

    RuntimeProcess* impl = RuntimeProcess::getInstance();
    if (m_objectManager != nullptr) {
        RuntimeLock* heldWorldLock = nullptr;
        m_objectManager->gc(GcFlags::kFreeAll);
        // Nothing managed is left: no pending exception and no thread object
        // of the closed heaps may stay reachable from the thread table.
        {
            RuntimeLockGuard guard(impl->m_threadLock);
            std::lock_guard<std::mutex> park(parkState().mutex);
            for (ThreadEntry& e : impl->m_threads) {
                // This comes before the entry is reset, because the reset also drops m_state.
                if (e.m_state != nullptr) e.m_state->pendingException = nullptr;
                if (e.m_thread != nullptr && m_objectHeap != nullptr && m_objectHeap->Contains(e.m_thread))
                    e = ThreadEntry{};
            }
            // A stop still in force (the shut-down's) outlives the collector's
            // lock it holds: the lock is released before it goes, and the
            // threads stay parked.
            if (parkState().stopper == currentThreadId()) {
                // Only taken out here; leave() follows once both guards above are released.
                heldWorldLock = parkState().worldLock;
                parkState().worldLock = nullptr;
            }
        }
        // The caller may have no entry in the thread table, so its own state is cleared
        // separately.
        currentThreadState().pendingException = nullptr;
        if (heldWorldLock != nullptr) heldWorldLock->leave();
        delete m_objectManager;
        m_objectManager = nullptr;
    }

    if (m_objectHeap != nullptr) {
        // The hook's context is the object manager deleted above, so it is detached before the
        // heap goes.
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

// ---- the process ---------------------------------------------------------------

RuntimeProcess::RuntimeProcess() = default;

RuntimeProcess::~RuntimeProcess() = default;

RuntimeProcess* RuntimeProcess::getInstance() {
    // Never destroyed: threads still running at exit keep using its locks.
    static RuntimeProcess* instance = [] {
        // Set before the maker runs, so a setMaker call from inside the maker is refused. The
        // maker must not call getInstance, as this static is still being initialised.
        g_instanceMade = true;
        return g_maker != nullptr ? g_maker() : new RuntimeProcess;
    }();
    return instance;
}

bool RuntimeProcess::setMaker(Maker maker) {
    if (g_instanceMade) {
        DebugPrintf("RuntimeProcess::setMaker: the process object exists already");
        return false;
    }
    g_maker = maker;
    return true;
}
