// Parking and the world stop.
#include <chrono>
#include <thread>

#include "runtime/ObjectManager.h"
#include "runtime/WorldStopState.h"

#include "log/DebugPrintf.h"

using namespace worldstop;

namespace {

// The red zone below a stack pointer that leaf code may use without moving it.
constexpr uintptr_t kRedZone = 128;

// How long a stopper polls for the others to park before it sleeps. Most
// stops end within it, and then without the delay of waking the stopper
// (tens of microseconds, or a whole time slice when its processor is busy).
constexpr std::chrono::microseconds kStopPoll{1000};

// Returns once the stopper's others are parked. It polls for a while first,
// yielding its processor at each turn: a thread it waits for may be queued
// behind it.
void waitForOthersParked(ParkState& p) {
    const auto until = std::chrono::steady_clock::now() + kStopPoll;
    while (p.othersParked.load(std::memory_order_acquire) == 0) {
        if (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        else
            p.othersParked.wait(0, std::memory_order_acquire);
    }
}

void setPending(RuntimeProcess* process, uint8_t value) {
    __atomic_store_n(&process->m_gcPending, value, __ATOMIC_SEQ_CST);
}

}  // namespace

ParkState& worldstop::parkState() {
    static ParkState* state = new ParkState;
    return *state;
}

// ---- parking ------------------------------------------------------------

// The calling thread's entry, when it has one with a stack (park lock held).
int RuntimeProcess::callerEntryLocked(DWORD threadId) {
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

bool RuntimeProcess::parkCurrent(void* stackPosition, const uintptr_t* words, int count) {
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
    signalOthersParkedLocked();
    return true;
}

bool RuntimeProcess::unparkCurrentNow() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.stopper != 0 && p.stopper != self) return false;
    int index = callerEntryLocked(self);
    if (index < 0) return true;
    m_threads[index].m_parked = 0;
    m_threads[index].m_leaving = 0;
    return true;
}

void RuntimeProcess::unparkCurrent() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::unique_lock<std::mutex> lock(p.mutex);
    int index = callerEntryLocked(self);
    if (p.stopper != 0 && p.stopper != self) {
        // The restart clears m_parked of a leaving thread: a stop that
        // follows at once waits for this thread instead of scanning it.
        // A thread whose entry the shut-down has already cleared waits too:
        // that stop never ends, and its objects are gone.
        if (index >= 0) m_threads[index].m_leaving = 1;
        uint64_t generation = p.generation;
        p.restarted.wait(lock, [&] { return p.generation != generation; });
        index = callerEntryLocked(self);
    }
    if (index < 0) return;
    m_threads[index].m_parked = 0;
    m_threads[index].m_leaving = 0;
}

void RuntimeProcess::waitForRestart() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (p.stopper == 0 || p.stopper == self) return;
    uint64_t generation = p.generation;
    p.restarted.wait(lock, [&] { return p.generation != generation; });
}

bool RuntimeProcess::stopUnderWay() {
    DWORD stopper = __atomic_load_n(&parkState().stopper, __ATOMIC_SEQ_CST);
    return stopper != 0 && stopper != currentThreadId();
}

void RuntimeProcess::runParked(void (*blockingCall)(void*), void* context) {
    runInSafeRegion(blockingCall, context);
}

bool parkForCollection() {
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    if (!impl->collectionPending() || !impl->isRegisteredThread() || !impl->stopUnderWay()) return false;
    runInSafeRegion([](void*) {}, nullptr);
    return true;
}

// ---- stopping the world ------------------------------------------------

// Every other registered thread that has a stack is parked (park lock held).
// A thread not yet started parks when it attaches.
bool RuntimeProcess::othersParkedLocked(DWORD self) {
    for (const ThreadEntry& e : m_threads) {
        if (e.m_thread == nullptr || e.m_stackTop == nullptr || e.m_threadId == self) continue;
        if (e.m_parked == 0) return false;
    }
    return true;
}

// The stopper goes on once the last thread it waits for is parked (park
// lock held).
void RuntimeProcess::signalOthersParkedLocked() {
    ParkState& p = parkState();
    if (p.stopper == 0 || !othersParkedLocked(p.stopper)) return;
    p.othersParked.store(1, std::memory_order_release);
    p.othersParked.notify_all();
}

void RuntimeProcess::suspendAllThreads() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    if (__atomic_load_n(&p.stopper, __ATOMIC_SEQ_CST) == self) {
        ++p.depth;
        return;
    }
    // Stops never overlap: each one holds the collector's lock (a collection
    // already holds it; the shut-down takes it here).
    RuntimeLock* worldLock = nullptr;
    if (m_runtime != nullptr && m_runtime->m_objectManager != nullptr) {
        worldLock = &m_runtime->m_objectManager->gcLock();
        worldLock->enter();
    }
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        p.restarted.wait(lock, [&] { return p.stopper == 0; });  // only without a runtime
        __atomic_store_n(&p.stopper, self, __ATOMIC_SEQ_CST);
        p.depth = 1;
        p.worldLock = worldLock;
        p.fromOutside = m_isPocketPC != 0;
        p.othersParked.store(othersParkedLocked(self) ? 1 : 0, std::memory_order_relaxed);
        setPending(this, 1);
    }
    if (!p.fromOutside) {
        waitForOthersParked(p);
        return;
    }
    suspendFromOutside(self);
    if (m_suspendObserver != nullptr) m_suspendObserver(true);
}

// Pocket PC: each thread is suspended by the system wherever it is, and its
// stack pointer and registers are read. A thread that holds a lock the
// collector takes would stop the collector too; no park lock is taken
// while threads are suspended.
void RuntimeProcess::suspendFromOutside(DWORD self) {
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

void RuntimeProcess::resumeFromOutside() {
    ParkState& p = parkState();
    for (int k = 0; k < p.suspendedCount; ++k) ResumeThread(p.suspendedHandle[k]);
    p.suspendedCount = 0;
}

void RuntimeProcess::resumeAllThreads() {
    ParkState& p = parkState();
    DWORD self = currentThreadId();
    if (__atomic_load_n(&p.stopper, __ATOMIC_SEQ_CST) != self) {
        DebugPrintf("ApplicationImpl::resumeAllThreads: the world is not stopped by this thread");
        return;
    }
    // An inner stop (the shut-down's collection) leaves the threads parked.
    if (--p.depth > 0) return;
    if (p.fromOutside) {
        if (m_suspendObserver != nullptr) m_suspendObserver(false);
        resumeFromOutside();
    }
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

void RuntimeProcess::scanThreadStacks(ObjectManager* objectManager) {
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

