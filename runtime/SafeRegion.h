// Safe regions: the blocking waits of registered threads, during which a
// collection may run.
//
// Entering a region spills the thread's registers, records its stack
// position and marks it parked, so a collection counts it as stopped and
// scans its stack and registers; leaving waits while another thread's stop
// is under way. Every blocking wait of a registered thread is one: sleeps,
// contended monitors and runtime locks, Object::wait, and the layer's
// blocking calls (through its blocking hooks). Regions nest; only the
// outermost parks. A thread the runtime does not know, the thread that
// stops the world and every thread on a Pocket PC pass through untouched.
//
// What a thread may do inside a region, and the lock order: runtime/Object.h.
#pragma once

#include <cstdint>

#include "wince/wince.h"

// Enters a region. Called directly from the frame that then blocks: the
// registers the callers hold are saved from here, and that frame and those
// above it are scanned while the region lasts. Also the layer's enter hook.
void safeRegionEnter();
// Leaves a region, after the end of a stop under way. The layer's leave hook.
void safeRegionLeave();
// Leaves a region at once, or answers false (staying inside) while another
// thread's stop is under way.
bool safeRegionTryLeave();
// Runs fn inside a region whose registers and stack position are taken
// above fn's frames (the exact form, for waits that return nothing).
void runInSafeRegion(void (*fn)(void*), void* context);
// Installs safeRegionEnter and safeRegionLeave as the layer's blocking hooks.
void installBlockingHooks();

// The calling thread's system id (asked of the system once per thread).
DWORD callerThreadId();

class SafeRegion {
public:
    // Inlined, so that the region starts in the frame that declares it.
    __attribute__((always_inline)) SafeRegion() { safeRegionEnter(); }
    ~SafeRegion() { safeRegionLeave(); }
    SafeRegion(const SafeRegion&) = delete;
    SafeRegion& operator=(const SafeRegion&) = delete;
};
