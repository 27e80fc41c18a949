#include "runtime/ObjectManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/Object.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/Thread.h"

#include "log/DebugPrintf.h"

namespace {

constexpr int32_t kFirstCapacity = 512;
constexpr DWORD kOrdinaryInterval = 2000;  // ms between ordinary collections
constexpr uint8_t kMarkBits = 0x0F;
// The mark a collection sets. The header initialiser's mark (1) counts as
// unmarked, so new objects need no clearing before marking; the sweep
// clears the mark bits of every object that stays.
constexpr uint8_t kMarked = 0x02;
// Freed objects in the object heap are noted in a bitmap, one bit per
// granule, and handed to the heap in batches of this many.
constexpr uintptr_t kGranule = MemoryManager::kAlign;
constexpr size_t kFreeBatch = 512;
constexpr int32_t kSweepAhead = 8;
// Internal: a marking pass that records how each object was reached and
// frees nothing (explainAlive).
constexpr int kTrace = 0x100;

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
    bool pinned;  // a conservative root points into it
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
    // blocksAt. Pinned flags are cleared once a collection is done.
    std::vector<ObjectSpan> objects;
    int32_t spannedCount = 0;
    std::vector<ObjectSpan> added;  // room for the entries new since then
    std::vector<BlockSpan> blocks;
    const MemoryManager* blocksOf = nullptr;
    uint64_t blocksAt = 0;
    bool anyPinned = false;
    uintptr_t objectLo = 0, objectHi = 0;
    uintptr_t arrayLo = 0, arrayHi = 0;
    // One bit per granule of the object heap where an object freed by the
    // sweep starts; all clear between sweeps.
    std::vector<uint64_t> freedBits;
    // Objects outside the object heap reached by marking (their header
    // mark is not theirs to keep, so they are remembered here instead).
    std::vector<Object*> untracked;
    // How marking follows each class's objects, taken from the class
    // records when a collection starts: the reference fields' offsets and
    // count, kElements for the object array, 0 when there is nothing to follow.
    struct ClassTrace {
        const int32_t* offsets;
        int32_t count;
    };
    static constexpr int32_t kElements = -1;
    std::array<ClassTrace, ClassId::kCount> trace{};
    // Whether the class's objects have anything to follow, by class id.
    std::array<bool, ClassId::kCount> follows{};

    // System-allocated data of arrays and strings, by start address.
    std::map<uintptr_t, ExternalData> external;

    // Tracing (explainAlive): how each marked object was first reached.
    struct Edge {
        Object* from;        // null for a root
        int32_t position;    // field offset, or element index for arrays
        const char* origin;  // the root's origin
    };
    bool tracing = false;
    const char* origin = "";
    std::unordered_map<Object*, Edge> reachedFrom;
    Object* traceTarget = nullptr;
    std::string traceReport;
};

ObjectManager::ObjectManager(RuntimeCore* runtime)
    : m_runtime(runtime), m_state(new State) {}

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
    RuntimeProcess* impl = RuntimeProcess::getInstance();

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
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    // While it waits for a running collection, this thread counts as parked
    // (registers spilled, stack position recorded) so that one can scan it.
    impl->runParked([](void* self) { static_cast<ObjectManager*>(self)->m_gcLock.enter(); }, this);
    t_collecting = true;
    m_collectorPosition = stackPosition;
    // The working storage is made before the stop: nothing is allocated while
    // threads are suspended (one may hold the allocator's lock). Threads that
    // allocated in between make the stop start again with more room.
    for (;;) {
        reserveWorkingStorage();
        impl->suspendAllThreads();
        if (workingStorageFits()) break;
        impl->resumeAllThreads();
    }

    collectStopped(flags, compactHeap, need);

    if ((flags & kTrace) == 0) ++m_collections;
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

    if (s_checkReferences.load(std::memory_order_relaxed)) checkReferenceWords();

    if (flags & kTrace) {
        st.tracing = true;
        markRoots(GcFlags::kForced);
        st.traceReport = describeChain(st.traceTarget);
        st.tracing = false;
        st.reachedFrom.clear();
        for (int32_t i = 0; i < m_count; ++i) m_objects[i]->m_gcMark &= uint8_t(~kMarkBits);
    } else {
        if (flags & GcFlags::kFreeAll) {
            for (int32_t i = 0; i < m_count; ++i) m_objects[i]->m_collectable = 1;
        } else {
            markRoots(flags);
        }
        sweep();

        if (compactHeap != nullptr) {
            auto isPinned = [](const char* blockStart, int32_t, void* context) {
                const auto& blocks = *static_cast<const std::vector<BlockSpan>*>(context);
                auto it = std::lower_bound(blocks.begin(), blocks.end(), uintptr_t(blockStart),
                                           [](const BlockSpan& b, uintptr_t a) { return b.start < a; });
                return it != blocks.end() && it->start == uintptr_t(blockStart) && it->pinned;
            };
            RuntimeLockGuard heapLock(compactHeap->lock());
            compactHeap->Defragment(need, isPinned, &st.blocks);
        }
    }

    if (st.anyPinned) {
        for (BlockSpan& b : st.blocks) b.pinned = false;
        st.anyPinned = false;
    }
    st.untracked.clear();
}

namespace {
size_t withSlack(size_t n) { return n + n / 4 + 256; }
}  // namespace

// The used array-heap blocks, from the heap's own counts.
size_t ObjectManager::usedArrayBlocks() {
    MemoryManager* arrayHeap = m_runtime->m_arrayHeap;
    if (arrayHeap == nullptr || arrayHeap->base() == nullptr) return 0;
    RuntimeLockGuard heapLock(arrayHeap->lock());
    return size_t(arrayHeap->blockCount() - arrayHeap->freeCount());
}

// Entries the next collection adds to the spans.
size_t ObjectManager::unspannedEntries() const {
    const int32_t spanned = m_state->spannedCount <= m_count ? m_state->spannedCount : 0;
    return size_t(m_count - spanned);
}

void ObjectManager::reserveWorkingStorage() {
    State& st = *m_state;
    size_t objects, added;
    {
        RuntimeLockGuard table(m_tableLock);
        objects = withSlack(size_t(m_count));
        added = withSlack(unspannedEntries());
    }
    st.objects.reserve(objects);
    st.added.reserve(added);
    // Each marked object is pushed once: the tracked ones and the threads'.
    if (m_markStack.size() < objects + RuntimeProcess::kMaxThreads)
        m_markStack.resize(objects + RuntimeProcess::kMaxThreads);
    st.blocks.reserve(withSlack(usedArrayBlocks()));
    st.untracked.reserve(RuntimeProcess::kMaxThreads);
    if (MemoryManager* objectHeap = m_runtime->m_objectHeap)
        st.freedBits.resize(size_t(objectHeap->heapSize()) / kGranule / 64 + 1);
}

bool ObjectManager::workingStorageFits() {
    const State& st = *m_state;
    RuntimeLockGuard table(m_tableLock);
    const size_t objects = size_t(m_count);
    return objects <= st.objects.capacity() && unspannedEntries() <= st.added.capacity() &&
           objects + RuntimeProcess::kMaxThreads <= m_markStack.size() &&
           usedArrayBlocks() <= st.blocks.capacity();
}

// Brings the snapshots up to date: the entries added since the last
// collection join the sorted spans. The array heap's blocks wait for a word
// that points into that heap (snapshotArrayBlocks). Allocates nothing: the
// room was reserved before the stop.
void ObjectManager::updateSnapshots() {
    State& st = *m_state;
    MemoryManager* objectHeap = m_runtime->m_objectHeap;
    MemoryManager* arrayHeap = m_runtime->m_arrayHeap;

    if (st.spannedCount > m_count) st.spannedCount = 0;  // entries removed outside a sweep: start over
    if (st.spannedCount == 0) st.objects.clear();
    if (st.spannedCount < m_count) {
        // Appended in one pass; new objects usually lie above every older one.
        const size_t old = st.objects.size();
        uintptr_t previous = old != 0 ? st.objects.back().start : 0;
        bool inOrder = true;
        for (int32_t i = st.spannedCount; i < m_count; ++i) {
            Object* o = m_objects[i];
            const uintptr_t start = uintptr_t(o);
            inOrder &= start > previous;
            previous = start;
            st.objects.push_back(ObjectSpan{start, start + uintptr_t(st.sizes[i]), o});
        }
        if (!inOrder) {
            // Otherwise the new spans are sorted aside and merged from the back, in place.
            auto byStart = [](const ObjectSpan& a, const ObjectSpan& b) { return a.start < b.start; };
            auto& added = st.added;
            added.assign(st.objects.begin() + std::ptrdiff_t(old), st.objects.end());
            std::sort(added.begin(), added.end(), byStart);
            ObjectSpan* out = st.objects.data() + st.objects.size();
            const ObjectSpan* a = st.objects.data() + old;
            const ObjectSpan* b = added.data() + added.size();
            while (b != added.data()) {
                if (a != st.objects.data() && a[-1].start > b[-1].start) *--out = *--a;
                else *--out = *--b;
            }
        }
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
    } else {
        st.blocks.clear();
        st.blocksOf = nullptr;
    }
    st.untracked.clear();

    // How this collection follows each class: from the records as they are now.
    const StaticClass* statics = m_runtime->m_staticClass;
    for (int32_t id = 0; id < ClassId::kCount; ++id) {
        State::ClassTrace t{nullptr, 0};
        if (id == ClassId::ObjectArray) {
            t.count = State::kElements;
        } else if (statics != nullptr) {
            const Class& record = statics->m_classRecords[id];
            if (record.m_refFieldOffsets != nullptr && record.m_refFieldCount > 0)
                t = State::ClassTrace{record.m_refFieldOffsets, record.m_refFieldCount};
        }
        st.trace[size_t(id)] = t;
        st.follows[size_t(id)] = t.count != 0;
    }
}

// The used array-heap blocks, walked again only when the heap changed since
// the last walk. Only a scanned word that points into the array heap needs
// them, and marking runs before the sweep frees any block, so a walk here
// sees what one at the start of the collection would. A collection without
// such a word pins nothing and walks nothing: its compaction finds every
// block of the kept list unpinned. Allocates nothing: the room was reserved
// before the stop.
void ObjectManager::snapshotArrayBlocks() {
    State& st = *m_state;
    MemoryManager* arrayHeap = m_runtime->m_arrayHeap;
    if (arrayHeap == nullptr || arrayHeap->base() == nullptr) return;
    RuntimeLockGuard heapLock(arrayHeap->lock());
    if (st.blocksOf == arrayHeap && st.blocksAt == arrayHeap->changes()) return;
    st.blocks.clear();
    arrayHeap->ForEachBlock([&st](const MemoryManager::Block& b) {
        if (b.used)
            st.blocks.push_back(
                BlockSpan{uintptr_t(b.start), uintptr_t(b.start) + uintptr_t(b.size), b.owner, false});
    });
    st.blocksOf = arrayHeap;
    st.blocksAt = arrayHeap->changes();
}

void ObjectManager::markRoots(int flags) {
    if (StaticClass* statics = m_runtime->m_staticClass) {
        setRootOrigin("static field");
        for (Object** root : statics->m_referenceRoots) mark(*root);
        setRootOrigin("StaticClass::m_stringPool");
        mark(statics->m_stringPool);
    }
    m_runtime->m_roots.forEach([this](const RootSet::Entry& e) {
        setRootOrigin(e.origin);
        for (int32_t i = 0; i < e.count; ++i) mark(e.words[i]);
    });

    // Each registered thread's pending exception, thread object, target and
    // scoped handles.
    auto markHandles = [this](const ThreadState* state) {
        for (const RootHandleBase* h = state->handles; h != nullptr; h = h->next()) {
            setRootOrigin(h->origin());
            mark(h->object());
        }
    };
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    const ThreadState* own = &currentThreadState();
    {
        RuntimeLockGuard guard(impl->m_threadLock);
        for (ThreadEntry& e : impl->m_threads) {
            if (e.m_thread == nullptr) continue;
            setRootOrigin("registered thread object");
            mark(e.m_thread);
            mark(e.m_thread->target);
            if (e.m_state != nullptr) {
                setRootOrigin("pending exception of a thread");
                mark(e.m_state->pendingException);
                if (e.m_state != own) markHandles(e.m_state);
            }
        }
    }
    setRootOrigin("pending exception of a thread");
    mark(own->pendingException);
    markHandles(own);

    setRootOrigin("thread stack or registers");
    impl->scanThreadStacks(this);

    setRootOrigin("newest object");
    if ((flags & GcFlags::kKeepNewest) && m_count > 0) mark(m_objects[m_count - 1]);
}

void ObjectManager::setRootOrigin(const char* origin) { m_state->origin = origin; }

// One backward pass over the table: a marked entry has its mark cleared for
// the next collection; an unmarked collectable one is taken out (the last
// entry moves into its place) and destroyed. The destroyed objects then
// leave the address table, and their blocks are freed in address order,
// runs of neighbours at once.
void ObjectManager::sweep() {
    State& st = *m_state;
    MemoryManager* objectHeap = m_runtime->m_objectHeap;
    MemoryManager* arrayHeap = m_runtime->m_arrayHeap;

    // Outside data of the objects about to be freed is forgotten first.
    for (auto it = st.external.begin(); it != st.external.end();) {
        const Object* owner = it->second.owner;
        it = (owner->m_gcMark & kMarked) == 0 && owner->m_collectable != 0 ? st.external.erase(it)
                                                                            : std::next(it);
    }

    const uintptr_t lo = st.objectLo, hi = st.objectHi;
    uint64_t* bits = st.freedBits.data();
    bool freedInHeap = false, freedElsewhere = false;
    // The table and its sizes stay where they are during the sweep.
    Object** const table = m_objects;
    int32_t* const sizes = st.sizes;
    for (int32_t i = m_count - 1; i >= 0; --i) {
        // The headers are read far apart: the one a few entries ahead is fetched now.
        if (i >= kSweepAhead) __builtin_prefetch(table[i - kSweepAhead], 1);
        Object* o = table[i];
        const uint8_t mark = o->m_gcMark;
        if ((mark & kMarked) != 0) {
            o->m_gcMark = uint8_t(mark & ~kMarkBits);
            continue;
        }
        if (o->m_collectable == 0) continue;
        const int32_t last = m_count - 1;
        table[i] = table[last];
        sizes[i] = sizes[last];
        table[last] = nullptr;
        m_count = last;

        o->~Object();
        // The object's lifetime has ended: the freed mark is written as bytes.
        const uint16_t freedId = ClassId::kFreed;
        std::memcpy(reinterpret_cast<char*>(o) + offsetof(Object, m_classId), &freedId, sizeof(freedId));
        const uintptr_t offset = uintptr_t(o) - lo;
        if (offset < hi - lo) {
            const uintptr_t g = offset / kGranule;
            bits[g / 64] |= uint64_t(1) << (g % 64);
            freedInHeap = true;
            continue;
        }
        // Not in the object heap: its span is dropped now, its block freed.
        auto span = std::lower_bound(st.objects.begin(), st.objects.end(), uintptr_t(o),
                                     [](const ObjectSpan& s, uintptr_t a) { return s.start < a; });
        if (span != st.objects.end() && span->object == o) {
            span->object = nullptr;
            freedElsewhere = true;
        }
        if (arrayHeap != nullptr && arrayHeap->Free(o)) continue;
        std::free(o);
    }
    st.spannedCount = m_count;
    if (!freedInHeap && !freedElsewhere) return;

    // The freed objects leave the address table.
    auto kept = st.objects.begin();
    for (const ObjectSpan& span : st.objects) {
        const uintptr_t offset = span.start - lo;
        const uintptr_t g = offset / kGranule;
        const bool gone = offset < hi - lo ? (bits[g / 64] >> (g % 64) & 1) != 0 : span.object == nullptr;
        if (!gone) *kept++ = span;
    }
    st.objects.erase(kept, st.objects.end());

    // Their blocks, in address order; the bits are cleared as they are read.
    if (!freedInHeap) return;
    void* batch[kFreeBatch];
    size_t n = 0;
    for (size_t w = 0, words = st.freedBits.size(); w < words; ++w) {
        for (uint64_t b = bits[w]; b != 0; b &= b - 1) {
            batch[n++] = reinterpret_cast<void*>(lo + (w * 64 + size_t(__builtin_ctzll(b))) * kGranule);
            if (n == kFreeBatch) {
                objectHeap->FreeSorted(batch, n);
                n = 0;
            }
        }
        bits[w] = 0;
    }
    if (n != 0) objectHeap->FreeSorted(batch, n);
}

// ---- marking ------------------------------------------------------------------

namespace {
bool isRegisteredThreadObject(const Object* o) {
    const RuntimeProcess* impl = RuntimeProcess::getInstance();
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

void ObjectManager::mark(Object* object) {
    if (object == nullptr) return;
    if (m_state->tracing) markFrom<true>(object);
    else markFrom<false>(object);
}

// Marks the object and everything reachable from it, from a work stack (a
// plain array). Every object on the stack is marked and has references to
// follow: whether a newly marked object has any is one byte of the follows
// table by its class id; its class's fields are looked up once, when it is
// popped.
template <bool kTracing>
void ObjectManager::markFrom(Object* object) {
    State& st = *m_state;
    const uintptr_t lo = st.objectLo;
    const uintptr_t extent = st.objectHi - lo;
    const State::ClassTrace* const trace = st.trace.data();
    const bool* const follows = st.follows.data();
    // Each object is pushed once, when it is marked: the stack has room for
    // every tracked object and the threads' (made before the stop).
    Object** const bottom = m_markStack.data();
    Object** top = bottom;

    // Marks o unless it is null, marked already or freed; a newly marked
    // object with references to follow goes on the stack. (Null lies below
    // the heap: the range test sends it the slow way.)
    auto visit = [&](Object* o, Object* from, int32_t position) {
        uint16_t id;
        if (uintptr_t(o) - lo < extent) [[likely]] {
            id = o->m_classId;
            const uint8_t mark = o->m_gcMark;
            if (id >= ClassId::kCount || (mark & kMarked) != 0) return;  // freed, or seen
            o->m_gcMark = uint8_t(mark | kMarked);
        } else {
            if (o == nullptr || !tryMarkUntracked(o)) return;
            id = o->m_classId;
        }
        if constexpr (kTracing) st.reachedFrom.emplace(o, State::Edge{from, position, st.origin});
        if (follows[id]) *top++ = o;
    };
    auto field = [](const Object* o, int32_t offset) {
        return *reinterpret_cast<Object* const*>(reinterpret_cast<const char*>(o) + offset);
    };

    visit(object, nullptr, 0);
    while (top != bottom) {
        Object* current = *--top;
        const State::ClassTrace t = trace[current->m_classId];
        const int32_t* offsets = t.offsets;
        // Up to three fields without a loop; every pushed object has one.
        switch (t.count) {
            case 1:
                visit(field(current, offsets[0]), current, offsets[0]);
                break;
            case 2:
                visit(field(current, offsets[0]), current, offsets[0]);
                visit(field(current, offsets[1]), current, offsets[1]);
                break;
            case 3:
                visit(field(current, offsets[0]), current, offsets[0]);
                visit(field(current, offsets[1]), current, offsets[1]);
                visit(field(current, offsets[2]), current, offsets[2]);
                break;
            case State::kElements: {
                // Through the Array base: an array whose constructor is still
                // taking its element data (and collecting for it) has none yet.
                auto* array = static_cast<Array*>(current);
                Object* const* elements = static_cast<Object* const*>(array->m_data);
                const int32_t length = elements != nullptr ? array->m_length : 0;
                for (int32_t i = 0; i < length; ++i) visit(elements[i], current, i);
                break;
            }
            default:
                for (int32_t i = 0; i < t.count; ++i) visit(field(current, offsets[i]), current, offsets[i]);
                break;
        }
    }
}

// ---- reports on references ----------------------------------------------------------

namespace {

const char* classNameOf(const Object* o) {
    const char* name = o->m_classId < ClassId::kCount ? classRegistryName(o->m_classId) : nullptr;
    return name != nullptr ? name : "?";
}

void reportUnregisteredReference(const Object* holder, int32_t offset, const Object* target) {
    objectModelFault("ObjectManager: %s 0x%llx holds %s 0x%llx at +%d, which is no registered "
                     "reference field of its class",
                     classNameOf(holder), (unsigned long long)uintptr_t(holder), classNameOf(target),
                     (unsigned long long)uintptr_t(target), int(offset));
}

std::atomic<ObjectManager::UnregisteredReferenceHandler> g_unregisteredHandler{
    &reportUnregisteredReference};

}  // namespace

#if defined(TV_CHECK_REFERENCES)
std::atomic<bool> ObjectManager::s_checkReferences{true};
#else
std::atomic<bool> ObjectManager::s_checkReferences{false};
#endif

void ObjectManager::setReferenceCheck(bool on) { s_checkReferences.store(on); }
bool ObjectManager::referenceCheck() { return s_checkReferences.load(); }

ObjectManager::UnregisteredReferenceHandler ObjectManager::setUnregisteredReferenceHandler(
    UnregisteredReferenceHandler handler) {
    return g_unregisteredHandler.exchange(handler != nullptr ? handler : &reportUnregisteredReference);
}

// Every word-aligned word of a tracked object (after its table pointer) that
// holds the exact start of another tracked object must be one of its class's
// reference fields. A String's inline units are text, and array elements
// live outside the object.
void ObjectManager::checkReferenceWords() {
    const State& st = *m_state;
    StaticClass* statics = m_runtime->m_staticClass;
    if (statics == nullptr || st.objects.empty()) return;
    constexpr size_t kWord = sizeof(uintptr_t);
    const size_t inlineFrom = offsetof(String, m_inlineChars);
    const size_t inlineTo = inlineFrom + sizeof(String::m_inlineChars);
    for (const ObjectSpan& span : st.objects) {
        const Object* holder = span.object;
        const uint16_t id = holder->m_classId;
        if (id >= ClassId::kCount || (id >= ClassId::ObjectArray && id <= ClassId::DoubleArray)) continue;
        const Class& record = statics->m_classRecords[id];
        const int32_t* offsets = record.m_refFieldOffsets;
        const int32_t count = offsets != nullptr ? record.m_refFieldCount : 0;
        for (size_t offset = kWord; offset + kWord <= span.end - span.start; offset += kWord) {
            if (id == ClassId::String && offset >= inlineFrom && offset < inlineTo) continue;
            uintptr_t value;
            std::memcpy(&value, reinterpret_cast<const char*>(holder) + offset, kWord);
            if (value < st.objectLo || value >= st.objectHi || value == span.start) continue;
            auto it = std::lower_bound(st.objects.begin(), st.objects.end(), value,
                                       [](const ObjectSpan& o, uintptr_t a) { return o.start < a; });
            if (it == st.objects.end() || it->start != value) continue;
            if (std::find(offsets, offsets + count, int32_t(offset)) != offsets + count) continue;
            g_unregisteredHandler.load()(holder, int32_t(offset), it->object);
        }
    }
}

std::string ObjectManager::explainAlive(Object* object) {
    m_state->traceTarget = object;
    std::string report;
    if (collect(kTrace | GcFlags::kForced, nullptr, 0)) report.swap(m_state->traceReport);
    m_state->traceTarget = nullptr;
    DebugPrintf("%s", report.c_str());
    return report;
}

// Runs while tracing, once marking is done.
std::string ObjectManager::describeChain(Object* object) {
    char line[160];
    if (object == nullptr) return "why alive: null";
    auto found = m_state->reachedFrom.find(object);
    if (found == m_state->reachedFrom.end()) {
        std::snprintf(line, sizeof(line), "why alive: %s 0x%llx is reached from no root",
                      classNameOf(object), (unsigned long long)uintptr_t(object));
        return line;
    }
    // From the object back to its root, then printed root first.
    std::vector<std::pair<Object*, const State::Edge*>> path;
    for (Object* o = object;;) {
        const State::Edge& edge = m_state->reachedFrom.at(o);
        path.emplace_back(o, &edge);
        if (edge.from == nullptr || path.size() > size_t(m_count) + 1) break;
        o = edge.from;
    }
    std::snprintf(line, sizeof(line), "why alive: %s 0x%llx\n  root: %s\n", classNameOf(object),
                  (unsigned long long)uintptr_t(object), path.back().second->origin);
    std::string report = line;
    for (size_t i = path.size(); i-- > 1;) {
        const Object* o = path[i].first;
        const State::Edge* next = path[i - 1].second;  // how the next object was reached from o
        if (o->m_classId == ClassId::ObjectArray)
            std::snprintf(line, sizeof(line), "  %s 0x%llx [%d]\n", classNameOf(o),
                          (unsigned long long)uintptr_t(o), int(next->position));
        else
            std::snprintf(line, sizeof(line), "  %s 0x%llx +%d\n", classNameOf(o),
                          (unsigned long long)uintptr_t(o), int(next->position));
        report += line;
    }
    std::snprintf(line, sizeof(line), "  %s 0x%llx", classNameOf(object), (unsigned long long)uintptr_t(object));
    report += line;
    return report;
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
        snapshotArrayBlocks();
        auto it = std::upper_bound(st.blocks.begin(), st.blocks.end(), value,
                                   [](uintptr_t a, const BlockSpan& b) { return a < b.start; });
        if (it == st.blocks.begin()) return;
        --it;
        if (value >= it->end) return;
        it->pinned = true;
        st.anyPinned = true;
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
        int64_t b = reportedBytes(o, m_runtime->m_objectHeap);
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
            total += reportedBytes(m_objects[i], m_runtime->m_objectHeap);
    return total;
}
