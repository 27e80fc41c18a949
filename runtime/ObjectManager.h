// The table of every managed object and the stop-the-world collector.
//
// Roots: the static reference fields, the string pool, every word registered
// with the runtime's RootSet (runtime/Roots.h), each registered thread's
// pending exception, thread object, scoped root handles and stack (scanned
// conservatively with its registers spilled onto it), and with flag 8 the
// newest object. The stack
// scan treats a word that points anywhere inside an object's block as a
// reference to that object, and a word that points anywhere inside a used
// array-heap block (or outside-heap data of an array or string) as a
// reference to the block's owner.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/RuntimeLock.h"

class RuntimeCore;
class MemoryManager;
class Object;

namespace GcFlags {
constexpr int kOrdinary = 0;   // skipped within 2000 ms of the last collection
constexpr int kForced = 1;     // any non-zero value forces
constexpr int kFreeAll = 2;    // no marking: everything is made collectable and freed
constexpr int kRequested = 4;  // forced, from Application::paint
constexpr int kKeepNewest = 8; // the newest table entry is a root too
}  // namespace GcFlags

class ObjectManager {
public:
    explicit ObjectManager(RuntimeCore* runtime);
    ~ObjectManager();

    void addObject(Object* object, size_t size);
    // One collection. Answers whether it ran (false when an ordinary request
    // came within 2000 ms of the last one).
    bool gc(int flags);
    // A forced collection that also compacts heap for a request of need bytes,
    // with the world stopped and every block a conservative root points into
    // pinned. Called by a heap whose request found no block.
    void gcForAllocation(MemoryManager* heap, int32_t need);

    void mark(Object* object);
    // The origin of the roots marked next (static text), for reports.
    void setRootOrigin(const char* origin);

    // Debug report: why the object is alive. Runs a marking pass with the
    // world stopped that frees nothing, and answers (and logs) the chain from
    // a root's origin through class names and field offsets or element
    // indexes to the object, or that no root reaches it.
    std::string explainAlive(Object* object);

    // In debug and sanitizer builds every collection checks each tracked
    // object's words: one that holds the exact start of another tracked
    // object but is no registered reference field of its class is reported
    // (logged and passed to the handler). The default handler ends the
    // process; tests install their own. Answers the previous handler.
    using UnregisteredReferenceHandler = void (*)(const Object* holder, int32_t offset,
                                                  const Object* target);
    static UnregisteredReferenceHandler setUnregisteredReferenceHandler(
        UnregisteredReferenceHandler handler);
    // On by default in those builds; tests turn it on in any build.
    static void setReferenceCheck(bool on);
    static bool referenceCheck();
    // Conservative scan of the pointer-sized words between two addresses
    // (either order). Only valid during a collection.
    void scanStackRange(const void* from, const void* to);
    // Treats one word as a conservative root (a register value, a stack word).
    void scanWord(uintptr_t value);
    // During a collection: the collecting thread's stack position at the
    // start of the collection, registers spilled above it. Its stack is
    // scanned from here to its top (the collector's own frames lie below).
    const void* collectorStackPosition() const { return m_collectorPosition; }

    // Out-of-heap data of an array, String or StringBuffer (system allocator
    // fallback): interior pointers into it keep the owner alive.
    void noteExternalData(Object* owner, const void* data, size_t size);
    void forgetExternalData(const void* data);

    bool isTracked(const void* address) const;
    int32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    Object* objectAt(int32_t i) const { return m_objects[i]; }
    uint64_t collections() const { return m_collections; }

    // Debug reports.
    void printMemoryUsage();
    int64_t countBytes();

    RuntimeLock& tableLock() { return m_tableLock; }
    RuntimeLock& gcLock() { return m_gcLock; }

    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

private:
    struct State;
    bool collect(int flags, MemoryManager* compactHeap, int32_t need);
    void collectFrom(const void* stackPosition, int flags, MemoryManager* compactHeap, int32_t need);
    void collectStopped(int flags, MemoryManager* compactHeap, int32_t need);
    void reserveWorkingStorage();
    bool workingStorageFits();
    size_t usedArrayBlocks();
    size_t unspannedEntries() const;
    void updateSnapshots();
    void snapshotArrayBlocks();
    void markRoots(int flags);
    void sweep();
    void checkReferenceWords();
    std::string describeChain(Object* object);
    template <bool kTracing>
    void markFrom(Object* object);
    bool tryMarkUntracked(Object* object);
    Object* trackedObjectAt(uintptr_t address) const;

    Object** m_objects = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    RuntimeCore* m_runtime;
    std::vector<Object*> m_markStack;  // the marking work stack: room for every object
    RuntimeLock m_tableLock;
    RuntimeLock m_gcLock;
    uint64_t m_collections = 0;
    State* m_state = nullptr;  // collector working state (sizes, snapshots, pins, external data)
    const void* m_collectorPosition = nullptr;
    static std::atomic<bool> s_checkReferences;
};

// The calling thread's stack bounds and spill: spills callee-saved registers
// onto the stack and calls fn with the current stack position from a deeper
// frame, so every register value of the callers lies between that position
// and the stack top.
using StackPositionFn = void (*)(void* stackPosition, void* context);
void withRegistersSpilled(StackPositionFn fn, void* context);
// The highest address of the calling thread's stack.
void* currentThreadStackTop();
