// The process-wide runtime object: the thread table, parking and the world
// stop, the monitor table. It names nothing of the platform; the platform's
// ApplicationImpl derives from it and adds the display, the loop and the
// volume keys. Lock order and safe-region rules: runtime/Object.h.
#pragma once

#include <cstdint>

#include "runtime/Monitor.h"
#include "runtime/RuntimeCore.h"
#include "runtime/RuntimeLock.h"
#include "wince/wince.h"

class ObjectManager;
class java_lang_Thread;

// One registered thread.
struct ThreadEntry {
    // Room for the words of a parking thread's spilled registers.
    static constexpr int kSpillWords = 192;

    java_lang_Thread* m_thread = nullptr;  // null marks a free entry
    HANDLE m_handle = nullptr;
    DWORD m_threadId = 0;
    void* m_stackTop = nullptr;      // highest address of the thread's stack
    void* m_savedSp = nullptr;       // lowest stack address to scan while parked
    // 1 while the thread is parked in a safe region (m_savedSp and m_spill
    // valid). Changed under the park lock only.
    uint8_t m_parked = 0;
    // Set by a parked thread whose wait has ended while a stop is under way:
    // the restart clears m_parked for it, so the next stop waits for it anew.
    uint8_t m_leaving = 0;
    ThreadState* m_state = nullptr;  // pending exception and handles of the thread (roots)
    int32_t m_spillCount = 0;
    uintptr_t m_spill[kSpillWords] = {};  // register words saved when it parked
};

class RuntimeProcess {
public:
    static constexpr int kMaxThreads = 8;

    RuntimeProcess();
    virtual ~RuntimeProcess();
    // The one instance; it lives until the process ends. The first call makes
    // it with the installed maker (the platform's), else as a plain runtime.
    static RuntimeProcess* getInstance();
    using Maker = RuntimeProcess* (*)();
    // Installs the maker; false (and logged) once the instance exists.
    static bool setMaker(Maker maker);

    RuntimeCore* getRuntime() { return m_runtime; }
    virtual void setRuntime(RuntimeCore* runtime) { m_runtime = runtime; }
    // A new runtime root of the kind this process runs (not yet set).
    virtual RuntimeCore* newRuntime() { return new RuntimeCore(); }

    // ---- the thread table (runtime/ThreadTable.cpp) ----
    // Registers the calling thread as entry 0 (the start-up thread) and
    // installs the layer's blocking hooks.
    void registerStartupThread();
    // The first free entry receives the thread: its index, or -1 when all
    // eight are used.
    int addThread(java_lang_Thread* thread);
    // The system thread of an entry, stored by java_lang_Thread::start before
    // the thread runs (on a Pocket PC also its stack top).
    void setThreadSystem(int index, HANDLE handle, DWORD threadId, void* stackTop);
    // Called by a thread on its own entry when it starts: records its id, its
    // stack top (the given address, above every frame that holds managed
    // references; by default the top of its system stack) and its
    // ThreadState; parks if a stop is under way.
    void attachCurrentThread(int index, void* stackTop = nullptr);
    // Frees an entry when its thread ends; the thread object becomes collectable.
    void releaseThread(int index);
    // Frees an entry whose thread never ran (the object's flag is kept).
    void discardThread(int index);
    int findThread(java_lang_Thread* thread);
    int findThreadById(DWORD threadId);
    // Entry index of the calling thread, or -1.
    int currentEntry();
    int activeCount();
    // Whether the calling thread has an entry (cheap: a cached index).
    bool isRegisteredThread();

    // ---- the world stop (runtime/WorldStop.cpp) ----
    // Stop every other registered thread and restart them; scan their stacks.
    // A stop takes the collector's lock (so stops never overlap), and a stop
    // made by the thread that already stops the world nests: only the
    // outermost restart lets the threads run again.
    void suspendAllThreads();
    void resumeAllThreads();
    void scanThreadStacks(ObjectManager* objectManager);
    // Runs a call that may block (a lock wait) with the calling thread parked:
    // its registers spilled, its stack position recorded. On the way out it
    // waits for a stop under way to end.
    void runParked(void (*blockingCall)(void*), void* context);
    bool collectionPending() const { return __atomic_load_n(&m_gcPending, __ATOMIC_SEQ_CST) != 0; }

    // Parking, for safe regions (runtime/SafeRegion.h). parkCurrent marks the
    // calling thread parked with its stack scanned from stackPosition up and
    // the given words as its registers; false when there is nothing to do
    // (an unregistered thread, the stopping thread itself, a Pocket PC).
    bool parkCurrent(void* stackPosition, const uintptr_t* words, int count);
    // Unparks at once, or answers false while another thread's stop is under way.
    bool unparkCurrentNow();
    // Waits for the end of another thread's stop under way, then unparks.
    void unparkCurrent();
    // Waits for the end of another thread's stop under way, staying parked.
    void waitForRestart();
    // Whether another thread is stopping the world.
    bool stopUnderWay();

    // Pocket PC: called by the stopping thread once every other thread is
    // suspended (true) and just before they are resumed (false).
    using SuspendObserver = void (*)(bool suspended);
    void setSuspendObserver(SuspendObserver observer) { m_suspendObserver = observer; }

    // The object's monitor record under m_monitorLock, taken when missing
    // and create is set; null otherwise (runtime/Monitor.cpp).
    Monitor* getMonitor(Object* object, bool create);

    uint8_t m_isPocketPC = 0;
    ThreadEntry m_threads[kMaxThreads];
    RuntimeLock m_threadLock;
    // Guards the monitor table; never deleted (destructors of the final
    // collection still release monitors).
    RuntimeLock m_monitorLock;
    volatile uint8_t m_gcPending = 0;
    MonitorTable m_monitors;
    DWORD m_lastCollectionTick = 0;

    RuntimeProcess(const RuntimeProcess&) = delete;
    RuntimeProcess& operator=(const RuntimeProcess&) = delete;

protected:
    RuntimeCore* m_runtime = nullptr;

private:
    int callerEntryLocked(DWORD threadId);
    bool othersParkedLocked(DWORD self);
    void signalOthersParkedLocked();
    void suspendFromOutside(DWORD self);
    void resumeFromOutside();

    SuspendObserver m_suspendObserver = nullptr;
};

// Parks the calling registered thread while a stop is under way and returns
// when it ends (true); returns at once otherwise (false). Threads that run
// managed code call it (or java_lang_Thread::sleep) regularly.
bool parkForCollection();
// A park point: allocation and monitor entry. Parks while a stop is under
// way, unless the caller holds a runtime lock (the collector may need it;
// such a thread parks at its next blocking wait or park point instead).
inline void parkPoint() {
    if (__atomic_load_n(&RuntimeProcess::getInstance()->m_gcPending, __ATOMIC_RELAXED) != 0 &&
        RuntimeLock::heldByCaller() == 0)
        parkForCollection();
}

// Debug and test builds stop a thread the runtime does not know that is
// about to touch the managed heaps (operation names the call).
void assertRegisteredThread(const char* operation);

// The runtime root of the process.
inline RuntimeCore* currentRuntime() { return RuntimeProcess::getInstance()->getRuntime(); }
