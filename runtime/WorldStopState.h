// The world stop's shared state, for the thread table and the world stop
// (runtime/ThreadTable.cpp, runtime/WorldStop.cpp) only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/RuntimeProcess.h"
#include "runtime/SafeRegion.h"

namespace worldstop {

// The world stop. m_parked, m_leaving, m_savedSp and m_spill of the entries,
// the stopper and the generation change under mutex; entries are added and
// freed under the thread-table lock and this mutex both, so either one keeps
// the table still. The stopper waits for othersParked, parked threads wait
// on restarted for the end of the stop.
struct ParkState {
    std::mutex mutex;
    std::condition_variable restarted;
    // 1 once every thread the stopper waits for is parked: lowered by the
    // stopper as its stop begins, raised by the thread that completes the
    // set, both under mutex. The stopper polls it, then waits on it.
    std::atomic<int> othersParked{0};
    uint64_t generation = 0;  // stops ended so far
    DWORD stopper = 0;        // thread stopping the world, 0 for none; also read unlocked (atomics)

    // Owned by the stopper alone while it stops the world.
    int depth = 0;                      // its nested stops
    RuntimeLock* worldLock = nullptr;   // the collector's lock it took
    bool fromOutside = false;           // Pocket PC: threads suspended by the system
    int suspendedCount = 0;
    int suspendedIndex[RuntimeProcess::kMaxThreads] = {};
    HANDLE suspendedHandle[RuntimeProcess::kMaxThreads] = {};
    void* suspendedSp[RuntimeProcess::kMaxThreads] = {};
    void* suspendedTop[RuntimeProcess::kMaxThreads] = {};
    CONTEXT suspendedContext[RuntimeProcess::kMaxThreads] = {};
};

// Lives as long as the process: threads still parked at exit wait on it.
ParkState& parkState();

// The calling thread's entry index as last seen (checked against the table).
extern thread_local int t_entry;

inline DWORD currentThreadId() { return callerThreadId(); }

}  // namespace worldstop
