// java_lang_Thread: priorities, start, sleep, join, the thread table and the
// end of a thread.
#include <atomic>
#include <string>
#include <thread>

#include "runtime/Exceptions.h"
#include "runtime/SafeRegion.h"
#include "runtime/String.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/ThreadTestSupport.h"

using namespace collector_test;
using namespace thread_test;

namespace {

// Runs real threads through java_lang_Thread and checks what callers, the thread table, the log
// and the collector see of them. A started thread's body gets a context pointer to data in the
// test's own frame, writes its findings there, and the test reads them back. Where a test needs a
// thread still running, it waits for a flag the body sets, looks, then opens the gate. The release
// has to come before the join, or the join never returns, and the join before the frame ends,
// since the body still uses the context.
class ThreadTest : public RuntimeFixture {
protected:
    void TearDown() override {
        // Runs also after a failed ASSERT, so a Throwable that a test had no chance to clear is
        // gone before the base fixture tears down.
        clearPendingException();
        RuntimeFixture::TearDown();
    }
};

// Narrows each unit to a char, so the result is exact for ASCII only. A null String gives the
// empty string, the same as an empty one.
std::string text(String* s) {
    std::string out;
    if (s != nullptr)
        for (int32_t i = 0; i < s->length(); ++i) out.push_back(char(s->m_chars[i]));
    return out;
}

// A thread that runs until released.
struct Gate {
    std::atomic<bool> running{false};
    // Nothing closes the gate again: a second start of the same thread finds it open and its body
    // ends without waiting.
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
};

void gateBody(TestThread* self) {
    Gate* g = self->as<Gate>();
    // Counted before running is set, so a test that has seen running also sees this run in runs.
    g->runs.fetch_add(1);
    g->running = true;
    while (!g->release.load()) java_lang_Thread::sleep(1);
}

// The entry is the thread's only while it is registered, so the caller keeps t behind its gate
// while it uses the handle. A thread not in the table gives null.
HANDLE handleOf(RuntimeProcess* impl, java_lang_Thread* t) {
    int index = impl->findThread(t);
    return index >= 0 ? impl->m_threads[index].m_handle : nullptr;
}

TEST_F(ThreadTest, PrioritiesMapToTheSystemsEightLevels) {
    Gate gate;
    auto* t = newObject<TestThread>(gateBody, &gate);
    ASSERT_GE(t->start(), 1);
    ASSERT_TRUE(waitFor([&] { return gate.running.load(); }));
    HANDLE h = handleOf(impl, t);

    // The rows fit level = 9 - priority, cut off at 7: 3 gives 6, 5 gives 4, 9 gives 0, and 1
    // would give 8 but is expected at 7.
    const struct {
        int32_t priority;
        int level;
    } cases[] = {{1, 7}, {2, 7}, {5, 4}, {9, 0}, {3, 6}};
    for (const auto& c : cases) {
        t->setPriority(c.priority);
        EXPECT_EQ(t->getPriority(), c.priority);
        EXPECT_EQ(GetThreadPriority(h), c.level) << "priority " << c.priority;
    }
    // 10 maps to -1, which the system refuses: the level stays.
    t->setPriority(9);
    t->setPriority(10);
    // Object and system part ways here: the object answers 10 while the level is still the 0 that
    // came from priority 9 just before.
    EXPECT_EQ(t->getPriority(), 10);
    EXPECT_EQ(GetThreadPriority(h), 0);
    // Unlike a value outside 1 to 10, a level the system refuses raises no exception.
    EXPECT_EQ(getPendingException(), nullptr);

    // The start-up thread's handle is its id.
    java_lang_Thread* self = java_lang_Thread::currentThread();
    ASSERT_NE(self, nullptr);
    int32_t before = self->getPriority();
    self->setPriority(2);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), 7);
    // Put back because this is the test program's own thread, which goes on to run other tests.
    self->setPriority(before);

    gate.release = true;
    t->join();
}

TEST_F(ThreadTest, PrioritiesOutsideOneToTenAreRefused) {
    auto* t = newObject<java_lang_Thread>();
    // A known value to start from, so that a refused call can be told from one that stores or
    // clamps its argument.
    t->setPriority(7);
    for (int32_t bad : {0, 11, -1}) {
        t->setPriority(bad);
        EXPECT_EQ(t->getPriority(), 7) << bad;
        java_lang_Throwable* e = getPendingException();
        // Stops the test here on null, as the next line reads through the pointer.
        ASSERT_NE(e, nullptr) << bad;
        EXPECT_EQ(e->m_classId, ClassId::java_lang_IllegalArgumentException);
        // Cleared in each round, so that the next round's exception can only come from the next
        // value.
        clearPendingException();
    }
}

TEST_F(ThreadTest, ANewThreadTakesTheCurrentThreadsPriority) {
    java_lang_Thread* self = java_lang_Thread::currentThread();
    ASSERT_NE(self, nullptr);
    int32_t before = self->getPriority();
    self->setPriority(8);
    EXPECT_EQ(newObject<java_lang_Thread>()->getPriority(), 8);
    self->setPriority(before);

    // Inside a started thread: that thread's priority.
    Gate gate;
    auto* t = newObject<TestThread>(
        [](TestThread* self) {
            // The temporary Thread is built on the started thread, so the current thread its
            // constructor sees is t. The gate's run counter merely serves as a slot for the
            // answer.
            self->as<Gate>()->runs = java_lang_Thread(nullptr).getPriority();
        },
        &gate);
    t->setPriority(3);
    t->start();
    t->join();
    EXPECT_EQ(gate.runs.load(), 3) << "a thread started with priority 3 makes Threads of 3";
}

TEST_F(ThreadTest, StartingTwiceStartsOneSystemThreadAndAnEndedThreadRunsAgain) {
    Gate gate;
    auto* t = newObject<TestThread>(gateBody, &gate);
    EXPECT_FALSE(java_lang_Thread::isAlive(t));
    int first = t->start();
    ASSERT_GE(first, 1);
    // The gate is still closed, so the first run cannot have ended: the second call finds the
    // thread registered and answers the same entry. The run count of 1 after the join confirms
    // that the body was not entered twice.
    EXPECT_EQ(t->start(), first);
    ASSERT_TRUE(waitFor([&] { return gate.running.load(); }));
    EXPECT_TRUE(java_lang_Thread::isAlive(t));
    gate.release = true;
    t->join();
    EXPECT_FALSE(java_lang_Thread::isAlive(t));
    EXPECT_EQ(gate.runs.load(), 1);

    // The object became collectable at the end; a new start registers it again.
    EXPECT_EQ(t->m_collectable, 1);
    // The gate is still open from the first run, so this run needs no release and only raises the
    // count from 1 to 2.
    EXPECT_GE(t->start(), 1);
    t->join();
    EXPECT_EQ(gate.runs.load(), 2);
}

// The thread parks for a stop it finds under way when it calls sleep; the
// stop lasts `parked` ms. Parked longer than it asked: it returns at once;
// else it sleeps the time it asked after the restart.
TEST_F(ThreadTest, SleepAfterAParkLongerThanAskedReturnsAtOnce) {
    struct Case {
        int64_t ask;
        int64_t parked;
        bool atOnce;
    } cases[] = {{100, 400, true}, {400, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ask);
        struct Shared {
            int64_t ask;
            std::atomic<bool> ready{false};
            std::atomic<int64_t> returned{0};
        } s;
        s.ask = c.ask;
        auto* t = newObject<TestThread>(
            [](TestThread* self) {
                Shared* s = self->as<Shared>();
                RuntimeProcess* impl = RuntimeProcess::getInstance();
                s->ready = true;
                // Spins without a park point, so the sleep below is the first call that can meet
                // the stop. The stopper waits for this thread, hence suspendAllThreads returns
                // only once it has parked in there.
                while (!impl->collectionPending()) {
                }
                java_lang_Thread::sleep(s->ask);
                s->returned = nowMs();
            },
            &s);
        t->start();
        ASSERT_TRUE(waitFor([&] { return s.ready.load(); }));
        testing::internal::CaptureStdout();
        impl->suspendAllThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.parked));
        // Taken before the restart, so the measured time can include the restart's own cost but
        // never misses part of the sleep.
        int64_t restart = nowMs();
        impl->resumeAllThreads();
        t->join();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("java_lang_Thread::sleep(): thread 0x"), std::string::npos);
        EXPECT_NE(log.find(" suspending..."), std::string::npos);
        EXPECT_NE(log.find(" is awake"), std::string::npos);
        int64_t after = s.returned.load() - restart;
        // Asked 100 and parked 400, a fresh sleep would take about 100 ms and break the limit of
        // 60. Asked 400 and parked 100, the thread must still sleep at least 395 ms; taking the
        // parked time off would leave about 300. The 5 ms allow for nowMs cutting to whole
        // milliseconds.
        if (c.atOnce)
            EXPECT_LT(after, 60);
        else
            EXPECT_GE(after, c.ask - 5);
    }
}

TEST_F(ThreadTest, JoinOnTheCallingThreadReturnsAtOnce) {
    java_lang_Thread::currentThread()->join();  // the start-up thread

    std::atomic<bool> joined{false};
    auto* t = newObject<TestThread>(
        [](TestThread* self) {
            // Self is the thread running this body, so a join that really waited would never come
            // back and the flag would stay false.
            self->join();
            *self->as<std::atomic<bool>>() = true;
        },
        &joined);
    t->start();
    t->join();  // waits for the other thread's end
    EXPECT_TRUE(joined.load());
}

TEST_F(ThreadTest, TheTableAnswersCurrentThreadIsAliveAndActiveCount) {
    struct Seen {
        // Plain fields are enough here, as the test reads them only after the join.
        java_lang_Thread* current = nullptr;
        bool alive = false;
        int32_t count = 0;
    } seen;
    EXPECT_EQ(java_lang_Thread::activeCount(), 1);
    auto* t = newObject<TestThread>(
        [](TestThread* self) {
            Seen* s = self->as<Seen>();
            s->current = java_lang_Thread::currentThread();
            s->alive = java_lang_Thread::isAlive(self);
            s->count = java_lang_Thread::activeCount();
        },
        &seen);
    t->start();
    t->join();
    EXPECT_EQ(seen.current, t);
    EXPECT_TRUE(seen.alive);
    // The start-up thread and t itself.
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(java_lang_Thread::activeCount(), 1);

    // Preset to a non-null pointer, so the null checked below must come from the unknown thread's
    // call.
    java_lang_Thread* foreign = t;
    std::thread unknown([&] { foreign = java_lang_Thread::currentThread(); });
    unknown.join();
    EXPECT_EQ(foreign, nullptr);
}

class FlagTarget : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::test(0);
    FlagTarget() : Object(kClassId) {}
    // The cast matters: Runnable is the second base, so its part of the object lies at another
    // address than the Object part. Returning this unconverted would make the caller use the wrong
    // virtual table.
    void* getInterface(int32_t id) override {
        return id == ClassId::java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
    }
    void run() override { ran = true; }
    TV_NO_REFERENCE_FIELDS(FlagTarget)
    bool ran = false;
};

TEST_F(ThreadTest, TheRunMethodIsTheTargetsWhenOneIsSet) {
    auto* target = newObject<FlagTarget>();
    std::atomic<bool> ownRun{false};
    auto* t = newObject<TestThread>(
        [](TestThread* self) { *self->as<std::atomic<bool>>() = true; }, &ownRun);
    // Set by hand, since TestThread's constructor passes a null target on. The body given above
    // must then stay unused.
    t->target = target;
    t->start();
    t->join();
    EXPECT_TRUE(target->ran);
    EXPECT_FALSE(ownRun.load());

    // A plain Thread with a target runs it through its own run method.
    target->ran = false;
    auto* plain = newObject<java_lang_Thread>(target);
    plain->start();
    plain->join();
    EXPECT_TRUE(target->ran);
}

TEST_F(ThreadTest, TheNinthStartIsRefusedAndRunsNothing) {
    // Element 0 stays unused, so that i equals the entry start returns: 1 to 7 with 8 entries, as
    // the start-up thread already takes one.
    Gate gates[RuntimeProcess::kMaxThreads];
    TestThread* threads[RuntimeProcess::kMaxThreads] = {};
    for (int i = 1; i < RuntimeProcess::kMaxThreads; ++i) {
        threads[i] = newObject<TestThread>(gateBody, &gates[i]);
        ASSERT_EQ(threads[i]->start(), i);
    }
    EXPECT_EQ(java_lang_Thread::activeCount(), RuntimeProcess::kMaxThreads);

    Gate extra;
    auto* ninth = newObject<TestThread>(gateBody, &extra);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ninth->start(), -1);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("java_lang_Thread::start: all 8 thread entries are in use"), std::string::npos);
    EXPECT_FALSE(java_lang_Thread::isAlive(ninth));
    EXPECT_EQ(java_lang_Thread::activeCount(), RuntimeProcess::kMaxThreads);
    EXPECT_EQ(ninth->m_collectable, 0) << "the refused thread keeps its flag";

    for (int i = 1; i < RuntimeProcess::kMaxThreads; ++i) gates[i].release = true;
    for (int i = 1; i < RuntimeProcess::kMaxThreads; ++i) threads[i]->join();
    // Gives a thread started by mistake time to enter its body before the run count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(extra.runs.load(), 0);
    EXPECT_EQ(java_lang_Thread::activeCount(), 1);
}

TEST_F(ThreadTest, AnExceptionLeftByADyingThreadIsLoggedAndSeenByNoOtherThread) {
    auto* thrower = newObject<TestThread>(
        [](TestThread*) { throwNew(ClassId::java_io_IOException); }, nullptr);
    testing::internal::CaptureStdout();
    thrower->start();
    thrower->join();
    // Read after the join, so the line written at the thread's end is already in the log.
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("java_lang_Thread::threadProc: uncaught java_io_IOException"), std::string::npos);
    EXPECT_EQ(getPendingException(), nullptr);

    // The next thread takes the same entry and starts clean.
    std::atomic<int> pendingSeen{-1};
    auto* next = newObject<TestThread>(
        [](TestThread* self) {
            *self->as<std::atomic<int>>() = getPendingException() != nullptr ? 1 : 0;
        },
        &pendingSeen);
    next->start();
    next->join();
    // 1 would mean the earlier exception was seen, and -1 that the body never ran.
    EXPECT_EQ(pendingSeen.load(), 0);
}

TEST_F(ThreadTest, ToStringJoinsPoolTextsHashCodeAndPriority) {
    auto* t = newObject<java_lang_Thread>();
    t->setPriority(7);
    // The pool texts are expected as the literal words pool293, pool294 and pool125, so a wrong
    // entry or a wrong order shows in the comparison.
    std::string expected =
        "pool293" + std::to_string(t->hashCode()) + "pool294" + "7" + "pool125";
    EXPECT_EQ(text(t->toString()), expected);
}

// ---- thread objects as roots ------------------------------------------------------

struct Held {
    // Both addresses are kept masked. Held lies in the test's frame, and a plain pointer there
    // could be found by the stack scan and keep the object alive.
    std::atomic<uintptr_t> thread{0};
    std::atomic<uintptr_t> target{0};
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
};

// A target that runs until released and logs its destruction.
class LoopTarget : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::test(0);
    explicit LoopTarget(Held* held) : Object(kClassId), held(held) {}
    ~LoopTarget() override { destroyLog().record(this); }
    void* getInterface(int32_t id) override {
        return id == ClassId::java_lang_Runnable ? static_cast<java_lang_Runnable*>(this) : nullptr;
    }
    // Sleeping through the runtime gives the loop a park point, so collections can complete while
    // the target still runs.
    void run() override {
        held->running = true;
        while (!held->release.load()) java_lang_Thread::sleep(1);
    }
    TV_NO_REFERENCE_FIELDS(LoopTarget)
    Held* held;
};

// Starts a thread whose object and target nothing but the thread holds.
__attribute__((noinline)) void startUnreferencedThread(Held* held, uint16_t classId) {
    // The plain pointers exist only in this frame, which noinline keeps apart from the test's. The
    // thread's own body is empty: with the target set, the target's run is called instead, and
    // that keeps the thread going.
    auto* t = newObjectOfClass<TestThread>(classId, [](TestThread*) {}, nullptr);
    auto* target = newObject<LoopTarget>(held);
    t->target = target;
    held->thread = hide(t);
    held->target = hide(target);
    t->start();
}

// Unmasks the address in a frame of its own, so that the test's frame does not come to hold the
// plain pointer.
__attribute__((noinline)) bool isAliveHidden(uintptr_t hidden) {
    return java_lang_Thread::isAlive(reveal<java_lang_Thread>(hidden));
}

// The thread object of a registered thread and its target are roots, also
// for subclasses, which are collectable from construction; the object is
// freed once its thread has ended.
TEST_F(ThreadTest, ARunningThreadsObjectAndTargetAreRoots) {
    for (uint16_t classId : {ClassId::java_lang_Thread, ClassId::java_util_TimerThread}) {
        SCOPED_TRACE(classId);
        // The second round may get addresses freed in the first, and an old record would then be
        // taken for the new object's.
        destroyLog().reset();
        Held held;
        startUnreferencedThread(&held, classId);
        ASSERT_TRUE(waitFor([&] { return held.running.load(); }));
        scrubStack();
        for (int i = 0; i < 3; ++i) collectNow(om());
        EXPECT_TRUE(isTrackedHidden(om(), held.thread.load()));
        EXPECT_TRUE(isTrackedHidden(om(), held.target.load()));
        EXPECT_FALSE(destroyLog().contains(held.target.load()));

        held.release = true;
        // Polls through the masked address, as a join would need the plain pointer in this frame.
        // The wait has to come before the collection, since a registered thread's object is still
        // a root.
        ASSERT_TRUE(waitFor([&] { return !isAliveHidden(held.thread.load()); }));
        scrubStack();
        collectNow(om());
        EXPECT_FALSE(isTrackedHidden(om(), held.thread.load()));
        // Only the thread object referred to the target, so one collection is expected to free
        // both.
        EXPECT_TRUE(destroyLog().contains(held.target.load()));
    }
}

}  // namespace
