#include "runtime/ObjectManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#include "runtime/Application.h"
#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/Object.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/Thread.h"

#include "platform/log/DebugPrintf.h"

namespace {

constexpr int32_t kFirstCapacity = 512;
constexpr DWORD kOrdinaryInterval = 2000;  // ms between ordinary collections
constexpr uint8_t kMarkBits = 0x0F;
// The mark a collection sets. The header initialiser's mark (1) counts as
// unmarked, so new objects need no clearing before marking; the sweep
// clears the mark bits of every object that stays.
constexpr uint8_t kMarked = 0x02;

// Set while this thread runs a collection: a request made from inside it
// (a destructor, a heap hook) answers at once instead of collecting again.
thread_local bool t_collecting = false;

struct ObjectSpan {
    uintptr_t start;
    uintptr_t end;
    Object* object;
};

struct BlockSpan {
    uintptr_t start;
    uintptr_t end;
    void** owner;
};

struct ExternalData {
    uintptr_t end;
    Object* owner;
};

// Keeps "ObjectManager::gc()" on the method-name stack for one collection.
class MethodNameScope {
public:
    explicit MethodNameScope(const char* name) { PushMethodName(name); }
    ~MethodNameScope() { PopMethodName(); }
    MethodNameScope(const MethodNameScope&) = delete;
    MethodNameScope& operator=(const MethodNameScope&) = delete;
};

DWORD loadTick(const DWORD& tick) { return __atomic_load_n(&tick, __ATOMIC_RELAXED); }
void storeTick(DWORD& tick, DWORD value) { __atomic_store_n(&tick, value, __ATOMIC_RELAXED); }

}  // namespace

struct ObjectManager::State {
    // Requested size of each table entry, kept parallel to m_objects.
    int32_t* sizes = nullptr;

    // The tracked objects and the used array-heap blocks, both sorted by
    // address, kept from one collection to the next: the objects of the
    // table entries below spannedCount (those present at the end of the
    // last collection), and the blocks as of the array heap's change count
    // blocksAt.
    std::vector<ObjectSpan> objects;
    int32_t spannedCount = 0;
    std::vector<BlockSpan> blocks;
    MemoryManager* blocksOf = nullptr;
    uint64_t blocksAt = 0;
    uintptr_t objectLo = 0, objectHi = 0;
    uintptr_t arrayLo = 0, arrayHi = 0;
    // Per collection: one bit per granule of the object heap where a freed
    // object starts (all clear between sweeps), the freed objects elsewhere,
    // and room for lists.
    std::vector<uint64_t> freedBits;
    std::vector<Object*> freedElsewhere;
    std::vector<void*> freed;
    std::vector<ObjectSpan> spanScratch;
    // Array-heap blocks that a conservative root points into (block starts).
    std::vector<uintptr_t> pins;
    // Objects outside the object heap reached by marking (their header
    // mark is not theirs to keep, so they are remembered here instead).
    std::vector<Object*> untracked;

    // System-allocated data of arrays and strings, by start address.
    std::map<uintptr_t, ExternalData> external;
};

ObjectManager::ObjectManager(Application* application)
    : m_application(application), m_state(new State) {}

ObjectManager::~ObjectManager() {
    std::free(m_objects);
    std::free(m_state->sizes);
    delete m_state;
}

void ObjectManager::addObject(Object* object, size_t size) {
    RuntimeLockGuard guard(m_tableLock);
    if (m_count == m_capacity) {
        int32_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity * 2;
        auto* objects = static_cast<Object**>(std::calloc(size_t(capacity), sizeof(Object*)));
        auto* sizes = static_cast<int32_t*>(std::calloc(size_t(capacity), sizeof(int32_t)));
        if (objects == nullptr || sizes == nullptr) {
            std::free(objects);
            std::free(sizes);
            DebugPrintf("ObjectManager::addObject: no room for %d entries", capacity);
            return;
        }
        if (m_count > 0) {
            std::memcpy(objects, m_objects, sizeof(Object*) * size_t(m_count));
            std::memcpy(sizes, m_state->sizes, sizeof(int32_t) * size_t(m_count));
        }
        std::free(m_objects);
        std::free(m_state->sizes);
        m_objects = objects;
        m_state->sizes = sizes;
        m_capacity = capacity;
    }
    m_objects[m_count] = object;
    m_state->sizes[m_count] = int32_t(size);
    ++m_count;
}

// ---- collection -------------------------------------------------------------

bool ObjectManager::gc(int flags) { return collect(flags, nullptr, 0); }

void ObjectManager::gcForAllocation(MemoryManager* heap, int32_t need) {
    MemoryManager* compact = (heap != nullptr && heap->relocatable()) ? heap : nullptr;
    collect(GcFlags::kForced | GcFlags::kKeepNewest, compact, need);
}

bool ObjectManager::collect(int flags, MemoryManager* compactHeap, int32_t need) {
    if (t_collecting) return false;
    MethodNameScope name("ObjectManager::gc()");
    ApplicationImpl* impl = ApplicationImpl::getInstance();

    if (flags == GcFlags::kOrdinary &&
        GetTickCount() - loadTick(impl->m_lastCollectionTick) < kOrdinaryInterval)
        return false;
    storeTick(impl->m_lastCollectionTick, GetTickCount());

    struct Request {
        ObjectManager* self;
        int flags;
        MemoryManager* compactHeap;
        int32_t need;
    } request{this, flags, compactHeap, need};
    // Everything the caller holds lies above this position.
    withRegistersSpilled(
        [](void* position, void* context) {
            auto* r = static_cast<Request*>(context);
            r->self->collectFrom(position, r->flags, r->compactHeap, r->need);
        },
        &request);
    return true;
}

void ObjectManager::collectFrom(const void* stackPosition, int flags, MemoryManager* compactHeap,
                                int32_t need) {
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    // While it waits for a running collection, this thread counts as parked
    // (registers spilled, stack position recorded) so that one can scan it.
    impl->runParked([](void* self) { static_cast<ObjectManager*>(self)->m_gcLock.enter(); }, this);
    t_collecting = true;
    m_collectorPosition = stackPosition;
    impl->suspendAllThreads();

    collectStopped(flags, compactHeap, need);

    ++m_collections;
    storeTick(impl->m_lastCollectionTick, GetTickCount());
    // The world restarts before the lock is released, so the next collector
    // never stops threads that this one is still restarting.
    impl->resumeAllThreads();
    m_collectorPosition = nullptr;
    t_collecting = false;
    m_gcLock.leave();
}

void ObjectManager::collectStopped(int flags, MemoryManager* compactHeap, int32_t need) {
    RuntimeLockGuard table(m_tableLock);
    State& st = *m_state;
    updateSnapshots();

    if (flags & GcFlags::kFreeAll) {
        for (int32_t i = 0; i < m_count; ++i) m_objects[i]->m_collectable = 1;
    } else {
        markRoots(flags);
    }
    sweep();

    if (compactHeap != nullptr) {
        std::sort(st.pins.begin(), st.pins.end());
        st.pins.erase(std::unique(st.pins.begin(), st.pins.end()), st.pins.end());
        auto isPinned = [](const char* blockStart, int32_t, void* context) {
            const auto& pins = *static_cast<const std::vector<uintptr_t>*>(context);
            return std::binary_search(pins.begin(), pins.end(), uintptr_t(blockStart));
        };
        RuntimeLockGuard heapLock(compactHeap->lock());
        compactHeap->Defragment(need, isPinned, &st.pins);
    }

    st.pins.clear();
    st.untracked.clear();
}

// Brings the snapshots up to date: the objects added since the last
// collection join the sorted spans, and the array heap's blocks are walked
// again only when the heap changed.
void ObjectManager::updateSnapshots() {
    State& st = *m_state;
    MemoryManager* objectHeap = m_application->m_objectHeap;
    MemoryManager* arrayHeap = m_application->m_arrayHeap;

    if (st.spannedCount > m_count) st.spannedCount = 0;  // entries removed outside a sweep: start over
    if (st.spannedCount == 0) st.objects.clear();
    if (st.spannedCount < m_count) {
        auto byStart = [](const ObjectSpan& a, const ObjectSpan& b) { return a.start < b.start; };
        auto& added = st.spanScratch;
        added.clear();
        for (int32_t i = st.spannedCount; i < m_count; ++i) {
            Object* o = m_objects[i];
            added.push_back(ObjectSpan{uintptr_t(o), uintptr_t(o) + uintptr_t(st.sizes[i]), o});
        }
        if (!std::is_sorted(added.begin(), added.end(), byStart))
            std::sort(added.begin(), added.end(), byStart);
        size_t old = st.objects.size();
        st.objects.insert(st.objects.end(), added.begin(), added.end());
        if (old != 0 && st.objects[old].start < st.objects[old - 1].start)
            std::inplace_merge(st.objects.begin(), st.objects.begin() + long(old), st.objects.end(), byStart);
        st.spannedCount = m_count;
    }

    st.objectLo = st.objectHi = st.arrayLo = st.arrayHi = 0;
    if (objectHeap != nullptr && objectHeap->base() != nullptr) {
        st.objectLo = uintptr_t(objectHeap->base());
        st.objectHi = st.objectLo + uintptr_t(objectHeap->heapSize());
    }
    if (arrayHeap != nullptr && arrayHeap->base() != nullptr) {
        st.arrayLo = uintptr_t(arrayHeap->base());
        st.arrayHi = st.arrayLo + uintptr_t(arrayHeap->heapSize());
        RuntimeLockGuard heapLock(arrayHeap->lock());
        if (st.blocksOf != arrayHeap || st.blocksAt != arrayHeap->changes()) {
            st.blocks.clear();
            arrayHeap->ForEachBlock([&st](const MemoryManager::Block& b) {
                if (b.used)
                    st.blocks.push_back(
                        BlockSpan{uintptr_t(b.start), uintptr_t(b.start) + uintptr_t(b.size), b.owner});
            });
            st.blocksOf = arrayHeap;
            st.blocksAt = arrayHeap->changes();
        }
    } else {
        st.blocks.clear();
        st.blocksOf = nullptr;
    }
    st.pins.clear();
    st.untracked.clear();
}

void ObjectManager::markRoots(int flags) {
    if (StaticClass* statics = m_application->m_staticClass) {
        for (Object** root : statics->m_referenceRoots) mark(*root);
        mark(statics->m_stringPool);
    }
    mark(m_application->m_midlet);
    mark(m_application->m_displayable);
    mark(m_application->m_screenImage);
    mark(m_application->m_screenGraphics);
    mark(m_application->m_scratchBuffer);

    // Each registered thread's pending exception, thread object and target.
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    {
        RuntimeLockGuard guard(impl->m_threadLock);
        for (ThreadEntry& e : impl->m_threads) {
            if (e.m_thread == nullptr) continue;
            mark(e.m_thread);
            mark(e.m_thread->target);
            if (e.m_state != nullptr) mark(e.m_state->pendingException);
        }
    }
    mark(currentThreadState().pendingException);

    impl->scanThreadStacks(this);

    if ((flags & GcFlags::kKeepNewest) && m_count > 0) mark(m_objects[m_count - 1]);
}

// One backward pass over the table: a marked entry has its mark cleared for
// the next collection; an unmarked collectable one is taken out (the last
// entry moves into its place) and destroyed. The destroyed objects then leave
// the address table, and their blocks are freed in address order, runs of
// neighbours at once.
void ObjectManager::sweep() {
    State& st = *m_state;
    MemoryManager* objectHeap = m_application->m_objectHeap;
    MemoryManager* arrayHeap = m_application->m_arrayHeap;

    std::unordered_set<Object*> externalOwners;
    for (const auto& [start, data] : st.external) externalOwners.insert(data.owner);

    const uintptr_t lo = st.objectLo, hi = st.objectHi;
    st.freedBits.resize((hi - lo) / 8 / 64 + 1);
    uint64_t* bits = st.freedBits.data();
    int32_t freedInHeap = 0;
    st.freedElsewhere.clear();
    for (int32_t i = m_count - 1; i >= 0; --i) {
        Object* o = m_objects[i];
        uint8_t mark = o->m_gcMark;
        if ((mark & kMarked) != 0) {
            o->m_gcMark = uint8_t(mark & ~kMarkBits);
            continue;
        }
        if (o->m_collectable == 0) continue;
        int32_t last = m_count - 1;
        m_objects[i] = m_objects[last];
        st.sizes[i] = st.sizes[last];
        m_objects[last] = nullptr;
        m_count = last;

        if (!externalOwners.empty() && externalOwners.count(o) != 0) {
            for (auto it = st.external.begin(); it != st.external.end();)
                it = it->second.owner == o ? st.external.erase(it) : std::next(it);
        }
        o->~Object();
        // The object's lifetime has ended: the freed mark is written as bytes.
        const uint16_t freedId = ClassId::kFreed;
        std::memcpy(reinterpret_cast<char*>(o) + offsetof(Object, m_classId), &freedId, sizeof(freedId));
        uintptr_t g = (uintptr_t(o) - lo) / 8;
        if (uintptr_t(o) - lo < hi - lo) {
            bits[g / 64] |= uint64_t(1) << (g % 64);
            ++freedInHeap;
        } else {
            st.freedElsewhere.push_back(o);
        }
    }
    st.spannedCount = m_count;

    // Freed objects leave the address table.
    auto& elsewhere = st.freedElsewhere;
    if (freedInHeap != 0 || !elsewhere.empty()) {
        std::sort(elsewhere.begin(), elsewhere.end());
        auto kept = st.objects.begin();
        for (const ObjectSpan& span : st.objects) {
            uintptr_t g = (span.start - lo) / 8;
            bool gone = span.start - lo < hi - lo
                            ? (bits[g / 64] >> (g % 64) & 1) != 0
                            : std::binary_search(elsewhere.begin(), elsewhere.end(), span.object);
            if (!gone) *kept++ = span;
        }
        st.objects.erase(kept, st.objects.end());
    }

    // Their blocks: the object heap's in address order, the bits cleared as
    // they are read; anything else to the array heap, else the system.
    if (freedInHeap != 0) {
        auto& freed = st.freed;
        freed.clear();
        for (size_t w = 0; w < st.freedBits.size(); ++w) {
            for (uint64_t b = bits[w]; b != 0; b &= b - 1)
                freed.push_back(reinterpret_cast<void*>(lo + (w * 64 + size_t(__builtin_ctzll(b))) * 8));
            bits[w] = 0;
        }
        objectHeap->FreeSorted(freed.data(), freed.size());
    }
    for (Object* o : elsewhere) {
        if (arrayHeap != nullptr && arrayHeap->Free(o)) continue;
        std::free(o);
    }
}

// ---- marking ------------------------------------------------------------------

namespace {
bool isRegisteredThreadObject(const Object* o) {
    const ApplicationImpl* impl = ApplicationImpl::getInstance();
    for (const ThreadEntry& e : impl->m_threads)
        if (static_cast<const Object*>(e.m_thread) == o) return true;
    return false;
}
}  // namespace

// An object outside the object heap: only a registered thread's (the
// start-up thread's is made outside the heaps) is one of ours; anything
// else is never read. Visited once per collection; its header stays.
bool ObjectManager::tryMarkUntracked(Object* o) {
    if (!isRegisteredThreadObject(o) || o->m_classId >= ClassId::kCount) return false;
    auto& seen = m_state->untracked;
    if (std::find(seen.begin(), seen.end(), o) != seen.end()) return false;
    seen.push_back(o);
    return true;
}

// Marks the object and everything reachable from it. Every object on the
// stack is marked and has references to follow.
void ObjectManager::mark(Object* object) {
    if (object == nullptr) return;
    const uintptr_t lo = m_state->objectLo;
    const uintptr_t hi = m_state->objectHi;
    StaticClass* statics = m_application->m_staticClass;
    const Class* records = statics != nullptr ? statics->m_classRecords : nullptr;
    auto& stack = m_markStack;

    // Marks o; answers whether its references are to be followed.
    auto visit = [&](Object* o) -> bool {
        if (uintptr_t(o) - lo < hi - lo) {
            uint16_t id = o->m_classId;
            if (id >= ClassId::kCount) return false;  // a freed object
            uint8_t mark = o->m_gcMark;
            if ((mark & kMarked) != 0) return false;
            o->m_gcMark = uint8_t(mark | kMarked);
        } else if (!tryMarkUntracked(o)) {
            return false;
        }
        if (o->m_classId == ClassId::ObjectArray) return true;
        if (records == nullptr || o->m_classId >= ClassId::kCount) return false;
        const Class& record = records[o->m_classId];
        return record.m_refFieldOffsets != nullptr && record.m_refFieldCount > 0;
    };

    if (!visit(object)) return;
    stack.push_back(object);
    while (!stack.empty()) {
        Object* current = stack.back();
        stack.pop_back();
        if (current->m_classId == ClassId::ObjectArray) {
            auto* array = static_cast<ObjectArray*>(current);
            Object** elements = array->data();
            int32_t length = elements != nullptr ? array->m_length : 0;
            for (int32_t i = 0; i < length; ++i) {
                Object* child = elements[i];
                if (child != nullptr && visit(child)) stack.push_back(child);
            }
        } else {
            const Class& record = records[current->m_classId];
            const int32_t* offsets = record.m_refFieldOffsets;
            const char* base = reinterpret_cast<const char*>(current);
            for (int32_t i = 0, n = record.m_refFieldCount; i < n; ++i) {
                Object* child = *reinterpret_cast<Object* const*>(base + offsets[i]);
                if (child != nullptr && visit(child)) stack.push_back(child);
            }
        }
    }
}

// ---- conservative roots ---------------------------------------------------------

Object* ObjectManager::trackedObjectAt(uintptr_t address) const {
    const auto& objects = m_state->objects;
    auto it = std::upper_bound(objects.begin(), objects.end(), address,
                               [](uintptr_t a, const ObjectSpan& s) { return a < s.start; });
    if (it == objects.begin()) return nullptr;
    --it;
    return address < it->end ? it->object : nullptr;
}

void ObjectManager::scanWord(uintptr_t value) {
    State& st = *m_state;
    if (value >= st.objectLo && value < st.objectHi) {
        if (Object* o = trackedObjectAt(value)) mark(o);
        return;
    }
    if (value >= st.arrayLo && value < st.arrayHi) {
        auto it = std::upper_bound(st.blocks.begin(), st.blocks.end(), value,
                                   [](uintptr_t a, const BlockSpan& b) { return a < b.start; });
        if (it == st.blocks.begin()) return;
        --it;
        if (value >= it->end) return;
        st.pins.push_back(it->start);
        if (it->owner != nullptr) {
            if (Object* o = trackedObjectAt(uintptr_t(it->owner))) mark(o);
        }
        return;
    }
    if (!st.external.empty()) {
        auto it = st.external.upper_bound(value);
        if (it == st.external.begin()) return;
        --it;
        if (value < it->second.end) mark(it->second.owner);
    }
}

// Reads every word of a stack, redzones included.
__attribute__((no_sanitize("address"), no_sanitize("thread")))
void ObjectManager::scanStackRange(const void* from, const void* to) {
    auto lo = uintptr_t(from);
    auto hi = uintptr_t(to);
    if (lo > hi) std::swap(lo, hi);
    constexpr uintptr_t kWord = sizeof(uintptr_t);
    lo = (lo + kWord - 1) & ~(kWord - 1);
    for (uintptr_t p = lo; p + kWord <= hi; p += kWord) {
        uintptr_t value;
        std::memcpy(&value, reinterpret_cast<const void*>(p), kWord);
        scanWord(value);
    }
}

void ObjectManager::noteExternalData(Object* owner, const void* data, size_t size) {
    if (owner == nullptr || data == nullptr || size == 0) return;
    RuntimeLockGuard guard(m_tableLock);
    m_state->external[uintptr_t(data)] = ExternalData{uintptr_t(data) + size, owner};
}

void ObjectManager::forgetExternalData(const void* data) {
    RuntimeLockGuard guard(m_tableLock);
    m_state->external.erase(uintptr_t(data));
}

// ---- reports --------------------------------------------------------------------

bool ObjectManager::isTracked(const void* address) const {
    RuntimeLockGuard guard(const_cast<RuntimeLock&>(m_tableLock));
    for (int32_t i = 0; i < m_count; ++i)
        if (m_objects[i] == address) return true;
    return false;
}

namespace {

// An object's bytes for the reports: its block, plus its text or elements.
int64_t reportedBytes(const Object* o, const MemoryManager* objectHeap) {
    int64_t bytes = 0;
    if (objectHeap != nullptr) bytes = objectHeap->GetSize(o) + objectHeap->headerSize();
    switch (o->m_classId) {
    case ClassId::String:
        bytes += static_cast<const String*>(o)->m_count;
        break;
    case ClassId::StringBuffer:
        bytes += static_cast<const StringBuffer*>(o)->m_capacity;
        break;
    default:
        if (o->m_classId >= ClassId::ObjectArray && o->m_classId <= ClassId::Long64Array) {
            const auto* a = static_cast<const Array*>(o);
            if (a->m_length > 0) bytes += int64_t(a->m_length) * a->elementSize();
        }
        break;
    }
    return bytes;
}

int64_t staticsBytes() {
    int64_t bytes = int64_t(sizeof(StaticClass));
    for (const StaticRun& run : staticRuns()) bytes += int64_t(run.size);
    return bytes;
}

}  // namespace

void ObjectManager::printMemoryUsage() {
    RuntimeLockGuard guard(m_tableLock);
    std::vector<int64_t> bytes(ClassId::kCount, 0);
    std::vector<int32_t> instances(ClassId::kCount, 0);
    int64_t total = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        const Object* o = m_objects[i];
        if (o->m_classId >= ClassId::kCount) continue;
        int64_t b = reportedBytes(o, m_application->m_objectHeap);
        bytes[o->m_classId] += b;
        instances[o->m_classId] += 1;
        total += b;
    }
    DebugPrintf("Memory allocation:");
    for (int32_t id = 0; id < ClassId::kCount; ++id) {
        if (instances[id] == 0) continue;
        DebugPrintf("\t%s: %d (%d)", classRegistryName(id), int(bytes[id]), instances[id]);
    }
    int64_t statics = staticsBytes();
    DebugPrintf("\tStaticClass: %d", int(statics));
    DebugPrintf("\tTOTAL: %d (%d)", int(total + statics), m_count);
}

int64_t ObjectManager::countBytes() {
    RuntimeLockGuard guard(m_tableLock);
    int64_t total = 0;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_objects[i]->m_classId < ClassId::kCount)
            total += reportedBytes(m_objects[i], m_application->m_objectHeap);
    return total;
}
