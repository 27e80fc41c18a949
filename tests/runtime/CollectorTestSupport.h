// Helpers for collector tests: objects that log their destruction, hidden
// addresses and stack scrubbing.
//
// The stack scan is conservative, so a test must never leave the address of
// an object it expects to be freed in a live frame. Tests therefore pass
// addresses around hidden (xor-masked), create garbage in noinline helpers
// and scrub the stack before collecting.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "runtime/Object.h"
#include "runtime/ObjectManager.h"

namespace collector_test {

constexpr uintptr_t kMask = 0x5A5A5A5A5A5A5A5Aull;

inline uintptr_t hide(const void* p) { return uintptr_t(p) ^ kMask; }
template <class T = Object>
T* reveal(uintptr_t hidden) {
    return reinterpret_cast<T*>(hidden ^ kMask);
}

// Hidden addresses of destroyed probes, written by their destructors without
// allocating.
struct DestroyLog {
    static constexpr int kCapacity = 1 << 16;
    std::atomic<int> count{0};
    uintptr_t hidden[kCapacity] = {};

    void record(const void* self) {
        int i = count.fetch_add(1);
        if (i < kCapacity) hidden[i] = hide(self);
    }
    bool contains(uintptr_t h) const {
        int n = count.load();
        for (int i = 0; i < n && i < kCapacity; ++i)
            if (hidden[i] == h) return true;
        return false;
    }
    void reset() { count = 0; }
};

inline DestroyLog& destroyLog() {
    static DestroyLog log;
    return log;
}

// An object without reference fields.
class Probe : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(1);
    Probe() : Object(kClassId) {}
    ~Probe() override { destroyLog().record(this); }
    TV_NO_REFERENCE_FIELDS(Probe)
    int64_t payload = 0;
};

// An object with two reference fields.
class Node : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(2);
    Node() : Object(kClassId) {}
    ~Node() override { destroyLog().record(this); }
    TV_REFERENCE_FIELDS(Node, a, b)
    Object* a = nullptr;
    Object* b = nullptr;
};

// Overwrites the dead part of the stack below the caller's frame. Not
// instrumented, so that the buffer starts right under the return address: a
// sanitizer's redzones would leave old words of earlier calls in place.
__attribute__((noinline, no_sanitize("address"))) inline void scrubStack() {
    uint64_t buffer[8 * 1024];
    for (size_t i = 0; i < sizeof(buffer) / sizeof(buffer[0]); ++i)
        static_cast<volatile uint64_t*>(buffer)[i] = 0;
    asm volatile("" : : "r"(buffer) : "memory");
}

__attribute__((noinline)) inline bool collectNow(ObjectManager* om, int flags = GcFlags::kForced) {
    bool ran = om->gc(flags);
    asm volatile("" ::: "memory");
    return ran;
}

__attribute__((noinline)) inline bool isTrackedHidden(ObjectManager* om, uintptr_t hidden) {
    return om->isTracked(reveal<void>(hidden));
}

__attribute__((noinline)) inline uint16_t classIdHidden(uintptr_t hidden) {
    return reveal(hidden)->m_classId;
}

// A new probe, hidden; no copy of its address stays in a live frame.
__attribute__((noinline)) inline uintptr_t makeProbe() { return hide(newObject<Probe>()); }

}  // namespace collector_test
