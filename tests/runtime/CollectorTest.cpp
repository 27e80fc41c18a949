// The collector: roots, reachability, the sweep, the collection rules and a
// stopped second thread.
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"

using namespace collector_test;

namespace {

// Static fields of a test class: one more run of the statics block.
struct CollectorTestStatics {
    // The usual root slot of these tests: whatever is stored here is held by a static field until
    // the slot is overwritten or cleared.
    Object* s_held;
    // A primitive between the two references. The registration below names the two reference
    // members and leaves this one out, so its value is not taken for an object.
    int32_t s_counter;
    // A second slot, for tests that need two independent static roots, such as the two outer
    // objects of makeBigRow or a chain beside a kept object.
    Object* s_other;
};
CollectorTestStatics g_statics;
TV_STATIC_RUN(ClassId::test(1), g_statics, &CollectorTestStatics::s_held,
              &CollectorTestStatics::s_other);

// An object with the Runnable interface word after its header.
class Runner : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::test(0);
    Runner() : Object(kClassId) {}
    ~Runner() override { destroyLog().record(this); }
    // The cast to the second base moves the address past the Object part, so the answer points
    // into the object and not at its start. makeInterfaceRoot relies on that shift.
    void* getInterface(int32_t id) override {
        return id == ClassId::java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
    }
    void run() override {}
    TV_NO_REFERENCE_FIELDS(Runner)
};

class CollectorTest : public RuntimeFixture {
protected:
    // The log is emptied before the runtime starts, so addresses recorded by an earlier test
    // cannot be mistaken for objects of this one.
    void SetUp() override {
        destroyLog().reset();
        RuntimeFixture::SetUp();
    }
    // A test that stops at a failed ASSERT can leave its exception in the thread's state. It is
    // cleared before the runtime that owns the object goes down.
    void TearDown() override {
        currentThreadState().pendingException = nullptr;
        RuntimeFixture::TearDown();
    }
};

RuntimeCore* theApp() { return currentRuntime(); }

// ---- root kinds ---------------------------------------------------------------

// One way of holding the only reference to a new object. make creates the
// object and answers the hidden root value (the object, or an address inside
// it or its data); hold and release put it into a stored root and take it
// out again; collect collects while the caller's frame holds the value (or
// does not, with hold false).
struct RootKind {
    const char* name;
    // Writes the hidden object address through its parameter and returns the hidden root value.
    // The two differ when the root is an interior or outside pointer.
    uintptr_t (*make)(uintptr_t* hiddenObject);
    // Null for the kinds whose root lives in the frame of collect or is chosen by a flag; the test
    // then skips both hold and release.
    void (*hold)(uintptr_t root);
    void (*release)();
    // Called twice per kind, first with hold true, then with hold false. Both calls must really
    // collect, or the test stops.
    bool (*collect)(ObjectManager* om, uintptr_t root, bool hold);
};

// The raw pointer exists in this frame alone. Both results are masked, so the caller can keep them
// on its stack without the stack scan taking them for references.
__attribute__((noinline)) uintptr_t makeProbeRoot(uintptr_t* object) {
    Probe* p = newObject<Probe>();
    *object = hide(p);
    return hide(p);
}

// A real throwable, because the pending-exception slot is typed java_lang_Throwable. Its
// destruction is not looked up in the destroy log afterwards.
__attribute__((noinline)) uintptr_t makeThrowableRoot(uintptr_t* object) {
    java_lang_Throwable* t = newThrowable(ClassId::java_lang_Exception);
    *object = hide(t);
    return hide(t);
}

// Here the two values differ: the object is reported by its start, the root by its interface
// address. The collector has to map the second back to the first.
__attribute__((noinline)) uintptr_t makeInterfaceRoot(uintptr_t* object) {
    Runner* r = newObject<Runner>();
    *object = hide(r);
    return hide(r->getInterface(ClassId::java_lang_Runnable));
}

// The root points two characters into the buffer that is part of the String itself, so it lies
// within the object's own block.
__attribute__((noinline)) uintptr_t makeInlineCharsRoot(uintptr_t* object) {
    String* s = newStringFromCString("short");
    *object = hide(s);
    return hide(s->m_inlineChars + 2);
}

// The text has 48 characters, so position 20 is well inside it. The address belongs to the
// character data and not to the String's block, yet it must keep the String alive.
__attribute__((noinline)) uintptr_t makeLongCharsRoot(uintptr_t* object) {
    String* s = newStringFromCString("a text longer than the inline buffer of a String");
    *object = hide(s);
    return hide(s->m_chars + 20);
}

// Element 7 of an int array lies 28 bytes into the data, so neither the array's own address nor
// the start of its data is on the stack.
__attribute__((noinline)) uintptr_t makeArrayDataRoot(uintptr_t* object) {
    IntArray* a = newIntArray(100);
    *object = hide(a);
    return hide(a->data() + 7);
}

// Data outside both heaps (as when the array heap is full), registered for
// its owner.
char g_externalData[256];
__attribute__((noinline)) uintptr_t makeExternalDataRoot(uintptr_t* object) {
    Probe* p = newObject<Probe>();
    // Ties the 256 bytes to the probe. The root returned below is 100 bytes into that range, so
    // the probe can be found through this registration alone.
    theApp()->m_objectManager->noteExternalData(p, g_externalData, sizeof(g_externalData));
    *object = hide(p);
    return hide(g_externalData + 100);
}

// Stored roots.
Object* g_savedPoolEntry = nullptr;
// The pool index that holdPool borrows and releasePool restores; both must use the same one.
constexpr int kPoolSlot = 7;

__attribute__((noinline)) void holdStatic(uintptr_t r) { g_statics.s_held = reveal(r); }
__attribute__((noinline)) void releaseStatic() { g_statics.s_held = nullptr; }
// The String that was in the slot is saved first, so releasePool can put it back and the pool is
// unchanged for the following cases.
__attribute__((noinline)) void holdPool(uintptr_t r) {
    Object** pool = theApp()->m_staticClass->m_stringPool->data();
    g_savedPoolEntry = pool[kPoolSlot];
    pool[kPoolSlot] = reveal(r);
}
__attribute__((noinline)) void releasePool() {
    theApp()->m_staticClass->m_stringPool->data()[kPoolSlot] = g_savedPoolEntry;
}
// A word registered with the runtime's roots (as the platform's root words are).
Object* g_rootWord = nullptr;
// The address of the word is registered, not its value, so the object may be stored after the
// registration and is still seen by the collection.
__attribute__((noinline)) void holdRootWord(uintptr_t r) {
    theApp()->m_roots.add(&g_rootWord, "test root word");
    g_rootWord = reveal(r);
}
// Takes the same address that was added, and empties the word first so no stale reference stays
// behind in the global.
__attribute__((noinline)) void releaseRootWord() {
    g_rootWord = nullptr;
    theApp()->m_roots.remove(&g_rootWord);
}
// A scoped handle of native code.
RootHandle<Object>* g_handle = nullptr;
// The handle is created with new so that it outlives this function; deleting it in releaseHandle
// ends the hold.
__attribute__((noinline)) void holdHandle(uintptr_t r) { g_handle = new RootHandle<Object>(reveal(r), "test handle"); }
__attribute__((noinline)) void releaseHandle() {
    delete g_handle;
    g_handle = nullptr;
}
// The object is really a Probe under a StringBuffer pointer. That works for marking, but nothing
// may use the buffer as a StringBuffer while it is held.
__attribute__((noinline)) void holdScratch(uintptr_t r) {
    theApp()->m_scratchBuffer = reveal<StringBuffer>(r);
}
__attribute__((noinline)) void releaseScratch() { theApp()->m_scratchBuffer = nullptr; }
// The slot belongs to the calling thread's state, so hold, collect and release must run on the
// same thread.
__attribute__((noinline)) void holdPending(uintptr_t r) {
    currentThreadState().pendingException = reveal<java_lang_Throwable>(r);
}
__attribute__((noinline)) void releasePending() { currentThreadState().pendingException = nullptr; }

// Frame-held roots.
__attribute__((noinline)) bool collectPlain(ObjectManager* om, uintptr_t, bool) {
    // Ignores both the root and the hold flag: the stored root decides the outcome, and this frame
    // holds no unmasked address.
    return collectNow(om);
}

// The volatile slot forces the raw address into this frame's memory during the collection. With
// hold false the slot stays null and the same code path runs with nothing to find.
__attribute__((noinline)) bool collectWithStackSlot(ObjectManager* om, uintptr_t r, bool hold) {
    void* volatile slot = nullptr;
    if (hold) {
        // Unmasked on this path only: a compiler may not work the address
        // out ahead of the test and leave it in a register.
        uintptr_t hidden = r;
        // An empty asm that claims to change the value, so the compiler must treat it as unknown
        // here and do the unmasking after this point.
        asm volatile("" : "+r"(hidden));
        slot = reveal<void>(hidden);
    }
    bool ran = collectNow(om);
    // Counts as a read of the slot after the call, so the slot must still hold its value while the
    // collection runs.
    asm volatile("" : : "m"(slot));
    return ran;
}

// The newest object is a root only with flag 8.
__attribute__((noinline)) bool collectKeepingNewest(ObjectManager* om, uintptr_t, bool hold) {
    // Works because the object under test is the last one made: an allocation between make and
    // this call would shift the protection to another object.
    return collectNow(om, hold ? (GcFlags::kForced | GcFlags::kKeepNewest) : GcFlags::kForced);
}

#if defined(__x86_64__)
// The address lives only in one callee-saved register across the collection:
// it is unmasked inside that register, and the register is an operand on
// both sides of the call, so the compiler keeps it there.
#define TV_COLLECT_WITH_REGISTER(reg)                                                   \
    __attribute__((noinline)) bool collectWithRegister_##reg(ObjectManager* om,         \
                                                               uintptr_t r, bool hold) { \
        register uintptr_t value asm(#reg) = r;                                         \
        if (hold) asm volatile("xorq %1, %0" : "+r"(value) : "r"(kMask));                 \
        else asm volatile("" : "+r"(value));                                             \
        bool ran = collectNow(om);                                                       \
        asm volatile("" : : "r"(value));                                                 \
        return ran;                                                                      \
    }
// These registers must be preserved by a called function, so the value is either still in the
// register or saved in some callee's frame when the collector scans. With hold false the register
// carries the masked value, which names no object.
TV_COLLECT_WITH_REGISTER(rbx)
TV_COLLECT_WITH_REGISTER(r12)
TV_COLLECT_WITH_REGISTER(r13)
TV_COLLECT_WITH_REGISTER(r14)
TV_COLLECT_WITH_REGISTER(r15)
#undef TV_COLLECT_WITH_REGISTER
#endif

const RootKind kRootKinds[] = {
    {"static root", makeProbeRoot, holdStatic, releaseStatic, collectPlain},
    {"string-pool entry", makeProbeRoot, holdPool, releasePool, collectPlain},
    {"registered root word", makeProbeRoot, holdRootWord, releaseRootWord, collectPlain},
    {"scoped root handle", makeProbeRoot, holdHandle, releaseHandle, collectPlain},
    {"Application::m_scratchBuffer", makeProbeRoot, holdScratch, releaseScratch, collectPlain},
    {"pending exception", makeThrowableRoot, holdPending, releasePending, collectPlain},
    {"local on the stack", makeProbeRoot, nullptr, nullptr, collectWithStackSlot},
    {"interface sub-object pointer", makeInterfaceRoot, nullptr, nullptr, collectWithStackSlot},
    {"pointer into a String's inline characters", makeInlineCharsRoot, nullptr, nullptr,
     collectWithStackSlot},
    {"pointer into a String's array-heap characters", makeLongCharsRoot, nullptr, nullptr,
     collectWithStackSlot},
    {"pointer into an array's element data", makeArrayDataRoot, nullptr, nullptr,
     collectWithStackSlot},
    {"pointer into registered outside data", makeExternalDataRoot, nullptr, nullptr,
     collectWithStackSlot},
    {"newest object with flag 8", makeProbeRoot, nullptr, nullptr, collectKeepingNewest},
#if defined(__x86_64__)
    {"callee-saved register rbx", makeProbeRoot, nullptr, nullptr, collectWithRegister_rbx},
    {"callee-saved register r12", makeProbeRoot, nullptr, nullptr, collectWithRegister_r12},
    {"callee-saved register r13", makeProbeRoot, nullptr, nullptr, collectWithRegister_r13},
    {"callee-saved register r14", makeProbeRoot, nullptr, nullptr, collectWithRegister_r14},
    {"callee-saved register r15", makeProbeRoot, nullptr, nullptr, collectWithRegister_r15},
#endif
};

// Runs one cycle per table row: make, hold, collect and expect survival, release, collect and
// expect destruction. The second half matters as much as the first, since a collector that freed
// nothing would pass the first.
TEST_F(CollectorTest, EachRootKindKeepsItsObjectAndOnlyWhileItHoldsIt) {
    for (const RootKind& kind : kRootKinds) {
        SCOPED_TRACE(kind.name);
        destroyLog().reset();  // freed addresses are reused by the next case
        uintptr_t object = 0;
        uintptr_t root = kind.make(&object);
        ASSERT_TRUE(isTrackedHidden(om(), object));

        // Skipped for frame-held kinds, whose collect function creates the root itself.
        if (kind.hold != nullptr) kind.hold(root);
        // Overwrites what the finished make and hold calls left on the stack. A stale raw address
        // there would act as a root and hide a missing one.
        scrubStack();
        ASSERT_TRUE(kind.collect(om(), root, true));
        EXPECT_TRUE(isTrackedHidden(om(), object));
        EXPECT_FALSE(destroyLog().contains(object));
        EXPECT_NE(classIdHidden(object), ClassId::kFreed);

        if (kind.release != nullptr) kind.release();
        // Needed again, because the first collect call had the raw address in its own frame or
        // registers.
        scrubStack();
        ASSERT_TRUE(kind.collect(om(), root, false));
        EXPECT_FALSE(isTrackedHidden(om(), object));
        // These makers create a Probe or a Runner, whose destructors write to the log. Throwables,
        // Strings and arrays are checked through the object table alone.
        if (kind.make == makeProbeRoot || kind.make == makeInterfaceRoot ||
            kind.make == makeExternalDataRoot) {
            EXPECT_TRUE(destroyLog().contains(object));  // its destructor ran
        }
    }
    // The static buffer outlives the test, so its registration is removed by hand once the loop is
    // done.
    om()->forgetExternalData(g_externalData);
}

// ---- reachability -------------------------------------------------------------

struct Graph {
    // Objects whose destructors are logged. The arrays are kept in separate fields because the log
    // cannot tell whether they were destroyed.
    std::vector<uintptr_t> live;
    std::vector<uintptr_t> dead;
    uintptr_t liveArray = 0;
    uintptr_t deadArray = 0;
};

// Live: root -> A <-> B (a cycle), B -> C, A -> [X, null, Y] (an array).
// Dead: D <-> E (a cycle) with E -> A, F alone, G -> [H, D].
__attribute__((noinline)) void buildGraph(Graph* g) {
    Node* a = newObject<Node>();
    Node* b = newObject<Node>();
    Probe* c = newObject<Probe>();
    Probe* x = newObject<Probe>();
    Probe* y = newObject<Probe>();
    ObjectArray* liveArray = newObjectArray(3);
    a->a = b;
    b->a = a;
    b->b = c;
    a->b = liveArray;
    liveArray->data()[0] = x;
    // Element 1 is left null, so marking has to step over a gap and still reach Y.
    liveArray->data()[2] = y;
    // The single root of the graph: B, C, the array, X and Y are alive only through A.
    g_statics.s_held = a;

    Node* d = newObject<Node>();
    Node* e = newObject<Node>();
    Probe* f = newObject<Probe>();
    Node* gNode = newObject<Node>();
    Probe* h = newObject<Probe>();
    ObjectArray* deadArray = newObjectArray(2);
    d->a = e;
    e->a = d;
    // A dead object pointing at a live one: the reference must neither save E nor disturb A.
    e->b = a;
    gNode->a = deadArray;
    deadArray->data()[0] = h;
    // D is now named by E and by this array, yet both are unreachable, so having referrers must
    // not save it.
    deadArray->data()[1] = d;

    // The lists are masked because the test keeps them in memory it still uses during the
    // collection.
    g->live = {hide(a), hide(b), hide(c), hide(x), hide(y)};
    g->dead = {hide(d), hide(e), hide(f), hide(gNode), hide(h)};
    g->liveArray = hide(liveArray);
    g->deadArray = hide(deadArray);
}

TEST_F(CollectorTest, ExactlyTheUnreachableObjectsAreDestroyed) {
    Graph g;
    buildGraph(&g);
    int32_t before = om()->count();
    scrubStack();
    ASSERT_TRUE(collectNow(om()));

    // Five logged objects die: D, E, F, G and H. A higher number would mean a live object was
    // destroyed.
    EXPECT_EQ(destroyLog().count.load(), int(g.dead.size()));
    for (uintptr_t h : g.dead) {
        EXPECT_TRUE(destroyLog().contains(h));
        EXPECT_FALSE(isTrackedHidden(om(), h));
    }
    for (uintptr_t h : g.live) {
        EXPECT_FALSE(destroyLog().contains(h));
        EXPECT_TRUE(isTrackedHidden(om(), h));
        EXPECT_NE(classIdHidden(h), ClassId::kFreed);
    }
    EXPECT_TRUE(isTrackedHidden(om(), g.liveArray));
    EXPECT_FALSE(isTrackedHidden(om(), g.deadArray));
    // The table loses those five and the dead array, which leaves no log entry, so the count drops
    // by 6.
    EXPECT_EQ(om()->count(), before - int32_t(g.dead.size()) - 1);

    // A second collection finds nothing more to free.
    ASSERT_TRUE(collectNow(om()));
    EXPECT_EQ(destroyLog().count.load(), int(g.dead.size()));
}

// Long enough to matter for the marking method: one nested call per node would go 10000 deep.
constexpr int kChainLength = 10000;

// The head is rooted before the next node is made, and each new node is linked at once, so a
// collection in the middle of building would still find the whole chain.
__attribute__((noinline)) void buildChain() {
    Node* head = newObject<Node>();
    g_statics.s_held = head;
    Node* tail = head;
    for (int i = 1; i < kChainLength; ++i) {
        Node* n = newObject<Node>();
        tail->a = n;
        tail = n;
    }
}

TEST_F(CollectorTest, ALongChainIsMarkedToItsEnd) {
    buildChain();
    int32_t count = om()->count();
    scrubStack();
    ASSERT_TRUE(collectNow(om()));
    EXPECT_EQ(destroyLog().count.load(), 0);
    EXPECT_EQ(om()->count(), count);

    // One cleared slot makes the whole chain unreachable, so the next collection must free 10000
    // objects and lower the table's count by the same number.
    g_statics.s_held = nullptr;
    scrubStack();
    ASSERT_TRUE(collectNow(om()));
    EXPECT_EQ(destroyLog().count.load(), kChainLength);
    EXPECT_EQ(om()->count(), count - kChainLength);
}

// Objects of 400 and 192 bytes, no references.
class Big : public Object {
public:
    // 400 bytes are 16 of header and 48 times 8 of payload; a Half is 16 plus 22 times 8. Two
    // Halves take 384 bytes, which is why they can follow each other in the place of one Big.
    static constexpr uint16_t kClassId = ClassId::cObject;
    Big() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(Big)
    int64_t payload[48] = {};
};
class Half : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::cObject;
    Half() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(Half)
    int64_t payload[22] = {};
};

// Three in a row, the outer two held by static roots; answers the middle one.
__attribute__((noinline)) uintptr_t makeBigRow() {
    // The outer two stay allocated on both sides, so the gap left by the middle one cannot merge
    // with free space next to it.
    g_statics.s_held = newObject<Big>();
    uintptr_t middle = hide(newObject<Big>());
    g_statics.s_other = newObject<Big>();
    return middle;
}

__attribute__((noinline)) uintptr_t makeHalf() { return hide(newObject<Half>()); }

// Whether the halves fill the freed place, the second from inside its old extent.
__attribute__((noinline)) bool fillsThePlace(uintptr_t big, uintptr_t first, uintptr_t second) {
    // The first Half must start exactly where the Big did, the second one heap block later, an
    // address that used to be the inside of the Big.
    return reveal<char>(first) == reveal<char>(big) &&
           reveal<char>(second) == reveal<char>(big) + theApp()->m_objectHeap->blockSizeFor(sizeof(Half));
}

// Does the arithmetic on the raw address in a frame of its own and returns the result masked.
__attribute__((noinline)) uintptr_t insideHidden(uintptr_t hidden, size_t offset) {
    return hide(reveal<char>(hidden) + offset);
}

// The collector keeps its address table of the objects between collections:
// objects made where a freed one lay are found by their interior pointers.
TEST_F(CollectorTest, ObjectsMadeInAFreedObjectsPlaceAreFoundByInteriorPointers) {
    // The first collection removes the Big. The Halves made afterwards must then be found by
    // address although a different object covered those addresses when the table was last used.
    uintptr_t big = makeBigRow();
    scrubStack();
    ASSERT_TRUE(collectNow(om()));
    ASSERT_FALSE(isTrackedHidden(om(), big));

    uintptr_t first = makeHalf();
    uintptr_t second = makeHalf();
    // A precondition, not the result under test: if the heap placed the Halves elsewhere, the rest
    // would prove nothing.
    ASSERT_TRUE(fillsThePlace(big, first, second));

    scrubStack();
    // Offset 100 is inside the 192 bytes of the second Half, and this pointer is its only root.
    ASSERT_TRUE(collectWithStackSlot(om(), insideHidden(second, 100), true));
    EXPECT_TRUE(isTrackedHidden(om(), second));
    // The first Half has no root. Its survival would mean the pointer was resolved to the wrong
    // object.
    EXPECT_FALSE(isTrackedHidden(om(), first));
    g_statics.s_held = g_statics.s_other = nullptr;
}

// ---- collection rules ----------------------------------------------------------

TEST_F(CollectorTest, OrdinaryCollectionsComeAtMostEvery2000Ms) {
    struct Case {
        DWORD elapsed;
        int flags;
        bool runs;
    };
    // The limit is inclusive: an ordinary request after 1990 ms is refused and one after 2000 ms
    // runs. Forced and requested collections run after 10 ms.
    const Case cases[] = {
        {0, GcFlags::kOrdinary, false},
        {1000, GcFlags::kOrdinary, false},
        {1990, GcFlags::kOrdinary, false},
        {2000, GcFlags::kOrdinary, true},
        {60000, GcFlags::kOrdinary, true},
        {10, GcFlags::kForced, true},
        {10, GcFlags::kRequested, true},
        {10, GcFlags::kForced | GcFlags::kKeepNewest, true},
    };
    const DWORD base = 0x7FFF0000u;  // also crosses the sign bit of the tick count
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "elapsed " << c.elapsed << " flags " << c.flags);
        // The last collection is placed at a known tick and the clock set from it, so the elapsed
        // time is the one in the table and not that of the real clock.
        impl->m_lastCollectionTick = base;
        WinceSetClock(base + c.elapsed, 1);
        uint64_t before = om()->collections();
        EXPECT_EQ(om()->gc(c.flags), c.runs);
        EXPECT_EQ(om()->collections(), before + (c.runs ? 1 : 0));
        if (c.runs) {
            // Unsigned subtraction gives the distance from base. The collection must have moved
            // its tick forward to at least the set time; it may be later if the clock has
            // advanced.
            EXPECT_GE(impl->m_lastCollectionTick - base, c.elapsed);
        }
    }
}

// The clock is put 5000 ms past the last collection, so the first request runs. The third comes
// right after two collections and is refused, which leaves a total of 2.
TEST_F(CollectorTest, TwoOrdinaryRequestsCollectOnceAndAForcedOneBetweenStillRuns) {
    WinceSetClock(impl->m_lastCollectionTick + 5000, 1);
    uint64_t before = om()->collections();
    EXPECT_TRUE(om()->gc(GcFlags::kOrdinary));
    EXPECT_TRUE(om()->gc(GcFlags::kForced | GcFlags::kKeepNewest));
    EXPECT_FALSE(om()->gc(GcFlags::kOrdinary));
    EXPECT_EQ(om()->collections(), before + 2);
}

// Makes five probes of which the first is rooted, and a thread object held by a root word, so both
// garbage and held objects are present.
__attribute__((noinline)) void makeEverythingKind(std::vector<uintptr_t>* probes) {
    for (int i = 0; i < 5; ++i) probes->push_back(makeProbe());
    g_statics.s_held = reveal(probes->front());
    theApp()->m_roots.add(&g_rootWord, "test root word");
    g_rootWord = newObject<java_lang_Thread>();  // never collectable while it lives
}

TEST_F(CollectorTest, FreeAllCollectsEverythingAndRunsEveryDestructor) {
    std::vector<uintptr_t> probes;
    makeEverythingKind(&probes);
    ASSERT_GT(om()->count(), 300);  // the pool's Strings are not collectable either

    // With this flag roots do not protect: the held probe, the thread object and the pool's
    // Strings go as well, and the table ends empty.
    ASSERT_TRUE(om()->gc(GcFlags::kFreeAll));
    EXPECT_EQ(om()->count(), 0);
    EXPECT_EQ(destroyLog().count.load(), int(probes.size()));
    for (uintptr_t h : probes) EXPECT_TRUE(destroyLog().contains(h));

    // Everything the roots named is gone.
    g_statics.s_held = nullptr;
    // The word still holds the address of a destroyed object, so it is emptied and unregistered
    // before anything can mark from it.
    g_rootWord = nullptr;
    app->m_roots.remove(&g_rootWord);
    // The pool array was destroyed with the rest, so the static class must not go on pointing at
    // it.
    app->m_staticClass->m_stringPool = nullptr;
}

// The holder is rooted before the first probe is made and takes each probe at once, so growth of
// the table can be checked without losing entries.
__attribute__((noinline)) void fillTable(int n, std::vector<uintptr_t>* made) {
    ObjectArray* holder = newObjectArray(n);
    g_statics.s_held = holder;
    for (int i = 0; i < n; ++i) {
        Probe* p = newObject<Probe>();
        holder->data()[i] = p;
        made->push_back(hide(p));
    }
}

TEST_F(CollectorTest, ObjectTableStartsAt512AndDoubles) {
    EXPECT_EQ(om()->capacity(), 512);
    int32_t start = om()->count();
    std::vector<uintptr_t> made;
    fillTable(1200, &made);
    // 1200 probes and their holder make 1201 new entries. That alone exceeds 1024, so the capacity
    // doubles twice, from 512 through 1024 to 2048.
    EXPECT_EQ(om()->count(), start + 1201);
    EXPECT_EQ(om()->capacity(), 2048);
    for (uintptr_t h : made) ASSERT_TRUE(isTrackedHidden(om(), h));

    scrubStack();
    ASSERT_TRUE(collectNow(om()));
    // The holder keeps the probes alive, so a collection over the grown table must leave the count
    // as it was.
    EXPECT_EQ(om()->count(), start + 1201);
    EXPECT_EQ(destroyLog().count.load(), 0);
}

// ---- allocation failure --------------------------------------------------------

// Fills the object heap with a chain held by a static root, until a request
// fails after its collection found nothing to free.
__attribute__((noinline)) int fillObjectHeapWithLiveChain() {
    Node* tail = newObject<Node>();
    g_statics.s_other = tail;
    int n = 1;
    // The loop ends when newObject answers null. Each node is reachable from the static slot
    // before the next request, so the collections made on the way free none of the chain.
    while (Node* next = newObject<Node>()) {
        tail->a = next;
        tail = next;
        ++n;
    }
    return n;
}

__attribute__((noinline)) void dropChain() { g_statics.s_other = nullptr; }

TEST_F(CollectorTest, ExhaustedObjectHeapCollectsAndTheAllocationSucceeds) {
    stopRuntime();
    // Small heaps of 256 KB let the chain fill the object heap quickly.
    startRuntime(256 * 1024, 256 * 1024);
    uintptr_t kept = makeProbe();
    // Uses the other static slot, because s_other belongs to the chain and is cleared later.
    holdStatic(kept);
    int chained = fillObjectHeapWithLiveChain();
    ASSERT_GT(chained, 1000);
    // The failed request has collected by now, and still nothing may be lost, since both the chain
    // and the kept probe are rooted.
    EXPECT_EQ(destroyLog().count.load(), 0);

    dropChain();
    scrubStack();
    uint64_t before = om()->collections();
    uintptr_t fresh = makeProbe();
    // makeProbe answers a masked address, so a failed allocation would show as the masked form of
    // null.
    EXPECT_NE(fresh, hide(nullptr));
    // One collection must be enough: the request fails, collects once, and then succeeds in the
    // space of the dropped chain.
    EXPECT_EQ(om()->collections(), before + 1);
    // The request's collection (flag 9) keeps the newest entry: the chain's last node.
    EXPECT_EQ(destroyLog().count.load(), chained - 1);
    EXPECT_TRUE(isTrackedHidden(om(), kept));
    EXPECT_TRUE(isTrackedHidden(om(), fresh));
    EXPECT_TRUE(app->m_objectHeap->Check());
}

// An array whose element data does not fit the array heap collects while its
// constructor runs: the array, already on the stack, is marked as the array
// it is at that moment.
TEST_F(CollectorTest, ACollectionInsideAnArrayConstructorMarksTheArray) {
    uint64_t before = om()->collections();
    ObjectArray* big = newObjectArray(400000);  // 3.2 MB of references, more than the array heap
    ASSERT_NE(big, nullptr);
    EXPECT_GT(om()->collections(), before);
    EXPECT_EQ(big->m_length, 400000);
    // Writes the last element to use the data's full extent, and points the array at itself, so
    // marking must cope with a cycle of one object.
    big->data()[399999] = big;
    EXPECT_TRUE(collectNow(om()));
    // The local variable, still used here, is what keeps the array alive through the collection.
    EXPECT_TRUE(om()->isTracked(big));
}

// ---- debug reports -------------------------------------------------------------

TEST_F(CollectorTest, MemoryReportCountsBlocksAndData) {
    ASSERT_TRUE(om()->gc(GcFlags::kFreeAll));  // an empty table to start from
    // The pool array went with the collection above, and later marking must not follow the old
    // pointer.
    app->m_staticClass->m_stringPool = nullptr;

    Probe* p1 = newObject<Probe>();
    Probe* p2 = newObject<Probe>();
    IntArray* ints = newIntArray(10);
    int64_t probeBytes = app->m_objectHeap->GetSize(p1) + app->m_objectHeap->headerSize();
    // The array counts its own block, the block's header, and 40 bytes of element data, 10 ints of
    // 4 bytes.
    int64_t arrayBytes = app->m_objectHeap->GetSize(ints) + app->m_objectHeap->headerSize() + 40;
    EXPECT_EQ(om()->countBytes(), 2 * probeBytes + arrayBytes);

    testing::internal::CaptureStdout();
    om()->printMemoryUsage();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Memory allocation:\n"), std::string::npos);
    // The line for a class sums its objects: two probes share one line with their combined bytes
    // and the count 2.
    EXPECT_NE(out.find("\tTestProbe1: " + std::to_string(2 * probeBytes) + " (2)\n"), std::string::npos);
    EXPECT_NE(out.find("\tIntArray: " + std::to_string(arrayBytes) + " (1)\n"), std::string::npos);
    EXPECT_NE(out.find("\tStaticClass: "), std::string::npos);
    EXPECT_NE(out.find(" (3)\n"), std::string::npos);  // the TOTAL line's object count
    EXPECT_TRUE(om()->isTracked(p2));
    // isTracked accepts the start of an object and refuses an address inside it, although such an
    // address does count as a root on the stack.
    EXPECT_FALSE(om()->isTracked(reinterpret_cast<char*>(p2) + 8));
}

// ---- a second registered thread ------------------------------------------------

struct WorkerShared {
    // Set by the test before the thread starts, so it needs no atomic.
    int index = -1;
    // Set by the worker once its object is held; the test must not collect earlier.
    std::atomic<bool> ready{false};
    std::atomic<bool> stop{false};
    // This and the next two hold masked addresses, because the structure lies on the test thread's
    // stack, which is scanned too.
    std::atomic<uintptr_t> kept{0};
    std::atomic<uintptr_t> pending{0};
    std::atomic<uintptr_t> garbage{0};
    // The worker's own verdict. It starts false, so a worker that never reaches its check counts
    // as failed.
    std::atomic<bool> keptIntact{false};
};

// How the worker holds its object while it parks again and again.
using ParkLoop = void (*)(WorkerShared* s, uintptr_t hidden);

// The worker offers to stop again and again, so several collections in a row can each find it
// parked, until the test asks it to end.
__attribute__((noinline)) void parkUntilStopped(WorkerShared* s) {
    while (!s->stop.load()) {
        parkForCollection();
        std::this_thread::yield();
    }
}

__attribute__((noinline)) void parkWithStackSlot(WorkerShared* s, uintptr_t hidden) {
    void* volatile slot = reveal<void>(hidden);
    // Signalled after the slot is filled, so the first collection already finds the reference.
    s->ready = true;
    parkUntilStopped(s);
    asm volatile("" : : "m"(slot));
}

#if defined(__x86_64__)
// Like the collecting variant, but the value is unmasked without a condition, since the worker
// holds its object until it is told to stop.
#define TV_PARK_WITH_REGISTER(reg)                                                  \
    __attribute__((noinline)) void parkWithRegister_##reg(WorkerShared* s, uintptr_t hidden) { \
        register uintptr_t value asm(#reg) = hidden;                                \
        asm volatile("xorq %1, %0" : "+r"(value) : "r"(kMask));                      \
        s->ready = true;                                                             \
        parkUntilStopped(s);                                                         \
        asm volatile("" : : "r"(value));                                             \
    }
TV_PARK_WITH_REGISTER(rbx)
TV_PARK_WITH_REGISTER(r12)
TV_PARK_WITH_REGISTER(r13)
TV_PARK_WITH_REGISTER(r14)
TV_PARK_WITH_REGISTER(r15)
#undef TV_PARK_WITH_REGISTER
#endif

__attribute__((noinline)) void makeWorkerObjects(WorkerShared* s) {
    // makeProbe returns a masked address and nothing else refers to the probe, so the first
    // collection should destroy it.
    s->garbage = makeProbe();
    Probe* kept = newObject<Probe>();
    // A recognisable value that checkKept reads back, to show the object's contents were left
    // alone.
    kept->payload = 4242;
    s->kept = hide(kept);
    // This thread's own pending exception is a root too.
    currentThreadState().pendingException = newThrowable(ClassId::java_io_IOException);
    s->pending = hide(currentThreadState().pendingException);
}

__attribute__((noinline)) void checkKept(WorkerShared* s) {
    Probe* kept = reveal<Probe>(s->kept.load());
    // Checks three things: the class id is still that of a live Probe, the payload is unchanged,
    // and the destructor has not run.
    s->keptIntact = kept->m_classId == Probe::kClassId && kept->payload == 4242 &&
                    !destroyLog().contains(s->kept.load());
}

// The order matters: attach first, so the thread is known to the runtime before it allocates, then
// scrub, so the holder in loop is the one place with the raw address of the kept probe.
void workerBody(WorkerShared* s, ParkLoop loop) {
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    impl->attachCurrentThread(s->index);
    makeWorkerObjects(s);
    scrubStack();
    loop(s, s->kept.load());
    // The holder's frame is gone here, but the test thread is waiting in join and starts no
    // collection, so the object can still be read.
    checkKept(s);
    // Cleared before the thread gives up its slot, so its state does not keep pointing at an
    // object of this runtime.
    currentThreadState().pendingException = nullptr;
    impl->releaseThread(s->index);
}

// Keeps the raw address of the thread object out of the test's own frame and answers the slot
// index the worker attaches to.
__attribute__((noinline)) int addWorkerThread(RuntimeProcess* impl) {
    return impl->addThread(newObject<java_lang_Thread>());
}

TEST_F(CollectorTest, ACollectionStopsARegisteredThreadAndScansItsStackAndRegisters) {
    const std::pair<const char*, ParkLoop> holders[] = {
        {"stack slot", parkWithStackSlot},
#if defined(__x86_64__)
        {"rbx", parkWithRegister_rbx}, {"r12", parkWithRegister_r12},
        {"r13", parkWithRegister_r13}, {"r14", parkWithRegister_r14},
        {"r15", parkWithRegister_r15},
#endif
    };
    for (const auto& [name, loop] : holders) {
        SCOPED_TRACE(name);
        // Freed addresses can come back in the next round, and an old record would then look like
        // the death of a new object.
        destroyLog().reset();
        WorkerShared s;
        s.index = addWorkerThread(impl);
        ASSERT_GT(s.index, 0);
        std::thread worker(workerBody, &s, loop);
        while (!s.ready.load()) std::this_thread::yield();

        scrubStack();
        // Three rounds make sure the worker runs on after a collection and can be stopped and
        // scanned again.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(collectNow(om()));
        EXPECT_TRUE(destroyLog().contains(s.garbage.load()));
        EXPECT_TRUE(isTrackedHidden(om(), s.kept.load()));
        EXPECT_TRUE(isTrackedHidden(om(), s.pending.load()));

        s.stop = true;
        // Joining comes before the last checks: keptIntact is final and the slot released only
        // when the worker has ended.
        worker.join();
        EXPECT_TRUE(s.keptIntact.load());
        EXPECT_EQ(impl->m_threads[s.index].m_thread, nullptr);
    }
}

}  // namespace
