// Stopping the world: collections with threads in every state, back-to-back
// collections, nested stops, the stopper's wait, runtime locks taken during a
// stop, the Pocket PC branch, and threads the runtime does not know.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/SafeRegion.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/AllocationCount.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/ThreadTestSupport.h"

using namespace collector_test;
using namespace thread_test;

namespace {

class WorldStopTest : public RuntimeFixture {
protected:
    void SetUp() override {
        destroyLog().reset();
        RuntimeFixture::SetUp();
    }
};

// Sends the log (standard output) to /dev/null while it lives.
class QuietLog {
public:
    QuietLog() {
        std::fflush(stdout);
        m_saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietLog() {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }

private:
    int m_saved;
};

// ---- threads in every state ------------------------------------------------------

struct World {
    Object* monitor = nullptr;       // held by the collector throughout
    Object* waitObject = nullptr;    // waited on without a time-out
    Object* timedObject = nullptr;   // waited on with one
    RuntimeLock lock;                // held by the collector throughout
    HANDLE event = nullptr;          // never signalled until the end
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
};

struct Worker {
    World* world = nullptr;
    void (*step)(Worker*) = nullptr;  // one turn of the thread's wait
    bool inRegister = false;
    std::atomic<uintptr_t> kept{0};
    std::atomic<uintptr_t> garbage{0};
    std::atomic<bool> intact{false};
};

void sleepStep(Worker* w) { java_lang_Thread::sleep(20); }

void busyStep(Worker* w) {
    volatile uint64_t x = 1;
    for (int i = 0; i < 20000; ++i) x = x * 6364136223846793005ull + 1;
    java_lang_Thread::sleep(0);
}

void monitorStep(Worker* w) {
    monitorEnter(w->world->monitor);
    monitorExit(w->world->monitor);
    java_lang_Thread::sleep(1);
}

void lockStep(Worker* w) {
    w->world->lock.enter();
    w->world->lock.leave();
    java_lang_Thread::sleep(1);
}

void waitStep(Worker* w) {
    monitorEnter(w->world->waitObject);
    if (!w->world->stop.load()) Object::wait(w->world->waitObject, 0);
    monitorExit(w->world->waitObject);
}

void timedWaitStep(Worker* w) {
    monitorEnter(w->world->timedObject);
    Object::wait(w->world->timedObject, 10);
    monitorExit(w->world->timedObject);
}

// A blocking call of the layer (the network and message-box calls bracket
// their waits the same way).
void blockingCallStep(Worker* w) { WaitForSingleObject(w->world->event, INFINITE); }

__attribute__((noinline)) void makeObjects(Worker* w) {
    w->garbage = makeProbe();
    Probe* kept = newObject<Probe>();
    kept->payload = 777;
    w->kept = hide(kept);
}

__attribute__((noinline)) void loopWithStackSlot(Worker* w, uintptr_t hidden) {
    void* volatile slot = reveal<void>(hidden);
    w->world->ready.fetch_add(1);
    while (!w->world->stop.load()) w->step(w);
    asm volatile("" : : "m"(slot));
}

#if defined(__x86_64__)
__attribute__((noinline)) void loopWithRegister(Worker* w, uintptr_t hidden) {
    register uintptr_t value asm("r13") = hidden;
    asm volatile("xorq %1, %0" : "+r"(value) : "r"(kMask));
    w->world->ready.fetch_add(1);
    while (!w->world->stop.load()) w->step(w);
    asm volatile("" : : "r"(value));
}
#endif

__attribute__((noinline)) void checkKept(Worker* w) {
    auto* kept = reveal<Probe>(w->kept.load());
    w->intact = kept->m_classId == Probe::kClassId && kept->payload == 777 &&
                !destroyLog().contains(w->kept.load());
}

void workerBody(TestThread* self) {
    Worker* w = self->as<Worker>();
    makeObjects(w);
    scrubStack();
#if defined(__x86_64__)
    if (w->inRegister)
        loopWithRegister(w, w->kept.load());
    else
#endif
        loopWithStackSlot(w, w->kept.load());
    checkKept(w);
}

TEST_F(WorldStopTest, CollectionsCompleteWithThreadsInEveryStateAndTheirObjectsSurvive) {
    World world;
    world.monitor = newObjectOfClass<PlainObject>(ClassId::Object);
    world.waitObject = newObjectOfClass<PlainObject>(ClassId::Object);
    world.timedObject = newObjectOfClass<PlainObject>(ClassId::Object);
    world.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    monitorEnter(world.monitor);
    world.lock.enter();

    const struct {
        const char* name;
        void (*step)(Worker*);
        bool inRegister;
    } states[] = {
        {"sleeping", sleepStep, false},
        {"busy with regular sleeps", busyStep, true},
        {"contending on a monitor the collector holds", monitorStep, true},
        {"contending on a runtime lock the collector holds", lockStep, false},
        {"waiting without a time-out", waitStep, false},
        {"waiting with a time-out", timedWaitStep, true},
        {"inside a blocking call", blockingCallStep, true},
    };
    constexpr int kStates = int(sizeof(states) / sizeof(states[0]));
    Worker workers[kStates];
    TestThread* threads[kStates];
    for (int i = 0; i < kStates; ++i) {
        workers[i].world = &world;
        workers[i].step = states[i].step;
        workers[i].inRegister = states[i].inRegister;
        threads[i] = newObject<TestThread>(workerBody, &workers[i]);
        ASSERT_GE(threads[i]->start(), 1) << states[i].name;
    }
    ASSERT_TRUE(waitFor([&] { return world.ready.load() == kStates; }));
    java_lang_Thread::sleep(30);  // every thread is inside its wait

    scrubStack();
    for (int round = 0; round < 20; ++round) {
        Watchdog dog("a collection with threads in every state", std::chrono::seconds(30));
        ASSERT_TRUE(collectNow(om()));
    }
    for (int i = 0; i < kStates; ++i) {
        SCOPED_TRACE(states[i].name);
        EXPECT_TRUE(destroyLog().contains(workers[i].garbage.load()));
        EXPECT_TRUE(isTrackedHidden(om(), workers[i].kept.load()));
    }

    Watchdog dog("the threads' ends", std::chrono::seconds(30));
    world.stop = true;
    world.lock.leave();
    monitorExit(world.monitor);
    SetEvent(world.event);
    monitorEnter(world.waitObject);
    Object::notifyAll(world.waitObject);
    monitorExit(world.waitObject);
    for (int i = 0; i < kStates; ++i) {
        threads[i]->join();
        EXPECT_TRUE(workers[i].intact.load()) << states[i].name;
    }
    CloseHandle(world.event);
}

// ---- back-to-back collections -------------------------------------------------------

TEST_F(WorldStopTest, BackToBackCollectionsLeaveNoThreadParked) {
    constexpr int kCollections = 100000;
    constexpr int kThreads = 6;
    struct Spinner {
        std::atomic<bool>* stop;
        std::atomic<int64_t> turns{0};
    } spinners[kThreads];
    std::atomic<bool> stop{false};
    TestThread* threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        spinners[i].stop = &stop;
        threads[i] = newObject<TestThread>(
            [](TestThread* self) {
                Spinner* s = self->as<Spinner>();
                while (!s->stop->load()) {
                    java_lang_Thread::sleep(0);
                    s->turns.fetch_add(1);
                }
            },
            &spinners[i]);
        threads[i]->start();
    }
    uint64_t before = om()->collections();
    {
        QuietLog quiet;  // every park logs two lines
        Watchdog dog("back-to-back collections", std::chrono::seconds(500));
        for (int i = 0; i < kCollections; ++i) om()->gc(GcFlags::kForced);
    }
    EXPECT_EQ(om()->collections() - before, uint64_t(kCollections));

    // Every thread runs on: none stayed parked after the last restart.
    int64_t turns[kThreads];
    for (int i = 0; i < kThreads; ++i) turns[i] = spinners[i].turns.load();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_TRUE(waitFor([&] { return spinners[i].turns.load() > turns[i] + 100; })) << i;
    stop = true;
    for (auto* t : threads) t->join();
}

// ---- nested stops ---------------------------------------------------------------------

// A collection run while its thread already stops the world (the
// shut-down's) restarts nothing; the outer restart does.
TEST_F(WorldStopTest, ACollectionInsideAStopRestartsNoThread) {
    struct Counter {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> turns{0};
    } counter;
    auto* t = newObject<TestThread>(
        [](TestThread* self) {
            Counter* c = self->as<Counter>();
            while (!c->stop.load()) {
                java_lang_Thread::sleep(1);
                c->turns.fetch_add(1);
            }
        },
        &counter);
    t->start();
    ASSERT_TRUE(waitFor([&] { return counter.turns.load() > 5; }));

    impl->suspendAllThreads();
    int64_t stopped = counter.turns.load();
    EXPECT_TRUE(collectNow(om()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(counter.turns.load(), stopped) << "the thread ran after the inner collection";
    EXPECT_TRUE(impl->collectionPending());
    impl->resumeAllThreads();
    EXPECT_FALSE(impl->collectionPending());
    EXPECT_TRUE(waitFor([&] { return counter.turns.load() > stopped; }));
    counter.stop = true;
    t->join();
}

// ---- park points ----------------------------------------------------------------------

// A thread that only allocates, or only re-enters an uncontended monitor,
// never sleeps: it parks at those points while a stop is under way, so
// collections go on while it loops.
TEST_F(WorldStopTest, AllocationAndMonitorEntryAreParkPoints) {
    struct Loop {
        void (*turn)(Object* monitor);
        Object* monitor;
        std::atomic<bool> stop{false};
        std::atomic<int64_t> turns{0};
    };
    const struct {
        const char* name;
        void (*turn)(Object* monitor);
    } cases[] = {
        {"allocating", [](Object*) { newObject<Probe>(); }},
        {"entering an uncontended monitor",
         [](Object* monitor) {
             monitorEnter(monitor);
             monitorExit(monitor);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        loop.turn = c.turn;
        loop.monitor = newObject<Probe>();  // kept by this frame
        auto* t = newObject<TestThread>(
            [](TestThread* self) {
                Loop* l = self->as<Loop>();
                while (!l->stop.load()) {
                    l->turn(l->monitor);
                    l->turns.fetch_add(1);
                }
            },
            &loop);
        t->start();
        ASSERT_TRUE(waitFor([&] { return loop.turns.load() > 100; }));
        uint64_t before = om()->collections();
        {
            Watchdog dog(c.name, std::chrono::seconds(60));
            for (int i = 0; i < 100; ++i) om()->gc(GcFlags::kForced);
        }
        // The allocating thread may run a collection of its own when its
        // heap fills; every forced one still completes.
        EXPECT_GE(om()->collections() - before, 100u);
        int64_t turns = loop.turns.load();
        EXPECT_TRUE(waitFor([&] { return loop.turns.load() > turns; }));
        loop.stop = true;
        t->join();
    }
}

// ---- the stopper's wait ---------------------------------------------------------------

// A registered thread that marks itself running between its park points
// (allocations). Between them it spins for a slice, or, when gated, until
// its gate is opened.
struct Runner {
    std::atomic<bool>* stop = nullptr;
    int64_t slice = 0;
    std::atomic<bool>* gate = nullptr;
    std::atomic<int> running{0};
    std::atomic<int64_t> turns{0};
};

void runnerBody(TestThread* self) {
    Runner* r = self->as<Runner>();
    while (!r->stop->load()) {
        r->running.store(1);
        if (r->gate != nullptr) {
            while (!r->gate->exchange(false) && !r->stop->load()) {
            }
        } else {
            volatile uint64_t x = 1;
            for (int64_t i = 0; i < r->slice; ++i) x = x * 6364136223846793005ull + 1;
        }
        r->running.store(0);
        newObject<Probe>();
        r->turns.fetch_add(1);
    }
}

// Stops the world and answers whether every runner was parked, and stayed
// so, until the restart.
bool stopFindsEveryRunnerParked(RuntimeProcess* impl, Runner* runners, int count) {
    impl->suspendAllThreads();
    bool parked = true;
    int64_t turns[8] = {};
    for (int i = 0; i < count; ++i) {
        parked = parked && runners[i].running.load() == 0;
        turns[i] = runners[i].turns.load();
    }
    for (int i = 0; i < count; ++i) parked = parked && runners[i].turns.load() == turns[i];
    impl->resumeAllThreads();
    return parked;
}

// The stopper polls for the others for a while, then sleeps until the last
// one parks; either way it goes on only once every thread is parked.
TEST_F(WorldStopTest, AStopGoesOnOnlyOnceEveryThreadIsParked) {
    const struct {
        const char* name;
        int64_t slices[3];  // one runner each; -1: gated
        int stops;
    } cases[] = {
        {"threads that park while the stopper polls", {200, 5000, 50000}, 2000},
        {"a thread that parks after the stopper has gone to sleep", {5000, 50000, -1}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        std::atomic<bool> gate{false};
        Runner runners[3];
        TestThread* threads[3];
        for (int i = 0; i < 3; ++i) {
            runners[i].stop = &stop;
            runners[i].slice = c.slices[i];
            if (c.slices[i] < 0) runners[i].gate = &gate;
            threads[i] = newObject<TestThread>(runnerBody, &runners[i]);
            ASSERT_GE(threads[i]->start(), 1);
        }
        // Opens the gate well after a stop began: past the stopper's poll.
        std::thread opener([&] {
            while (!stop.load()) {
                if (!impl->collectionPending() || gate.load()) {
                    std::this_thread::yield();
                    continue;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                gate = true;
            }
        });
        int notParked = 0;
        {
            Watchdog dog(c.name, std::chrono::seconds(120));
            for (int s = 0; s < c.stops; ++s)
                if (!stopFindsEveryRunnerParked(impl, runners, 3)) ++notParked;
        }
        EXPECT_EQ(notParked, 0);
        stop = true;
        for (auto* t : threads) t->join();
        opener.join();
    }
}

// A thread that ends while the world is being stopped does not let the
// stopper go on while other threads still run.
TEST_F(WorldStopTest, AThreadEndingDuringAStopDoesNotEndItEarly) {
    std::atomic<bool> stop{false};
    std::atomic<bool> gate{false};
    Runner held;
    held.stop = &stop;
    held.gate = &gate;
    auto* heldThread = newObject<TestThread>(runnerBody, &held);
    ASSERT_GE(heldThread->start(), 1);
    ASSERT_TRUE(waitFor([&] { return held.running.load() == 1; }));

    struct Ender {
        RuntimeProcess* impl;
        std::atomic<bool> started{false};
        std::atomic<bool> ending{false};
    };
    Watchdog dog("stops with a thread ending in each", std::chrono::seconds(120));
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Ender ender{impl};
        auto* ending = newObject<TestThread>(
            [](TestThread* self) {
                Ender* e = self->as<Ender>();
                e->started = true;
                while (!e->impl->collectionPending()) {
                }
                e->ending = true;
            },
            &ender);
        ASSERT_GE(ending->start(), 1);
        ASSERT_TRUE(waitFor([&] { return ender.started.load(); }));
        // The held thread parks well after the ending one has gone (the
        // opener takes no runtime lock: the ending thread's last one would
        // wait for the restart).
        std::thread opener([&] {
            while (!ender.ending.load()) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            gate = true;
        });
        EXPECT_TRUE(stopFindsEveryRunnerParked(impl, &held, 1));
        opener.join();
        ending->join();
    }
    stop = true;
    heldThread->join();
}

// ---- runtime locks during a stop ------------------------------------------------------

// A thread that obtains a runtime lock while the world is being stopped
// lets it go again, so the stopper can take it; it has it after the restart.
TEST_F(WorldStopTest, ALockObtainedDuringAStopIsLetGo) {
    struct LockUser {
        RuntimeLock lock;
        std::atomic<int> stage{0};
    } user;
    user.lock.enter();
    auto* t = newObject<TestThread>(
        [](TestThread* self) {
            LockUser* u = self->as<LockUser>();
            u->stage = 1;
            u->lock.enter();
            u->stage = 2;
            u->lock.leave();
        },
        &user);
    t->start();
    ASSERT_TRUE(waitFor([&] { return user.stage.load() == 1; }));
    java_lang_Thread::sleep(20);  // waiting for the lock, parked

    Watchdog dog("a lock taken back during a stop", std::chrono::seconds(30));
    impl->suspendAllThreads();
    user.lock.leave();
    bool retaken = false;
    for (int i = 0; i < 1000 && !retaken; ++i) {
        retaken = user.lock.tryEnter();
        if (!retaken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(retaken);
    EXPECT_EQ(user.stage.load(), 1);
    if (retaken) user.lock.leave();
    impl->resumeAllThreads();
    t->join();
    EXPECT_EQ(user.stage.load(), 2);
}

// ---- the Pocket PC branch ---------------------------------------------------------------

struct Suspendable {
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    bool sleeps = false;  // calls Sleep (1) in its loop; else spins without calls
    std::atomic<uintptr_t> kept{0};
    std::atomic<uintptr_t> garbage{0};
    std::atomic<bool> intact{false};
};

#if defined(__x86_64__)
__attribute__((noinline)) void spinWithRegister(Suspendable* s, uintptr_t hidden) {
    register uintptr_t value asm("r14") = hidden;
    asm volatile("xorq %1, %0" : "+r"(value) : "r"(kMask));
    s->ready.fetch_add(1);
    if (s->sleeps) {
        while (!s->stop.load()) Sleep(1);
    } else {
        while (!s->stop.load(std::memory_order_relaxed)) asm volatile("pause");
    }
    asm volatile("" : : "r"(value));
}
#endif

__attribute__((noinline)) void spinWithStackSlot(Suspendable* s, uintptr_t hidden) {
    void* volatile slot = reveal<void>(hidden);
    s->ready.fetch_add(1);
    if (s->sleeps) {
        while (!s->stop.load()) Sleep(1);
    } else {
        while (!s->stop.load(std::memory_order_relaxed)) asm volatile("" ::: "memory");
    }
    asm volatile("" : : "m"(slot));
}

void suspendableBody(TestThread* self) {
    Suspendable* s = self->as<Suspendable>();
    s->garbage = makeProbe();
    Probe* kept = newObject<Probe>();
    kept->payload = 31;
    s->kept = hide(kept);
    kept = nullptr;
    scrubStack();
#if defined(__x86_64__)
    spinWithRegister(s, s->kept.load());
#else
    spinWithStackSlot(s, s->kept.load());
#endif
    Probe* p = reveal<Probe>(s->kept.load());
    s->intact = p->payload == 31 && !destroyLog().contains(s->kept.load());
}

void suspendableSlotBody(TestThread* self) {
    Suspendable* s = self->as<Suspendable>();
    s->garbage = makeProbe();
    Probe* kept = newObject<Probe>();
    kept->payload = 31;
    s->kept = hide(kept);
    kept = nullptr;
    scrubStack();
    spinWithStackSlot(s, s->kept.load());
    Probe* p = reveal<Probe>(s->kept.load());
    s->intact = p->payload == 31 && !destroyLog().contains(s->kept.load());
}

// The Pocket PC way, forced: threads holding no runtime lock are suspended
// through the layer wherever they are, and their stacks and registers are
// scanned.
TEST_F(WorldStopTest, ThePocketPCBranchSuspendsThreadsThroughTheLayer) {
    struct PocketPC {
        explicit PocketPC(RuntimeProcess* impl) : impl(impl) { impl->m_isPocketPC = 1; }
        ~PocketPC() { impl->m_isPocketPC = 0; }
        RuntimeProcess* impl;
    } pocketPC(impl);
    struct Kind {
        const char* name;
        void (*body)(TestThread*);
        bool sleeps;
    } kinds[] = {
        {"register, in Sleep", suspendableBody, true},
        {"stack slot, in Sleep", suspendableSlotBody, true},
#if !defined(TV_TSAN)  // the sanitizer delays signals to threads that make no calls
        {"register, spinning", suspendableBody, false},
        {"stack slot, spinning", suspendableSlotBody, false},
#endif
    };
    constexpr int kKinds = int(sizeof(kinds) / sizeof(kinds[0]));
    Suspendable shared[kKinds];
    TestThread* threads[kKinds];
    for (int i = 0; i < kKinds; ++i) {
        shared[i].sleeps = kinds[i].sleeps;
        threads[i] = newObject<TestThread>(kinds[i].body, &shared[i]);
        ASSERT_GE(threads[i]->start(), 1);
    }
    for (int i = 0; i < kKinds; ++i) ASSERT_TRUE(waitFor([&] { return shared[i].ready.load() == 1; }));

    scrubStack();
    for (int round = 0; round < 10; ++round) {
        Watchdog dog("a collection of the Pocket PC branch", std::chrono::seconds(30));
        ASSERT_TRUE(collectNow(om()));
    }
    for (int i = 0; i < kKinds; ++i) {
        SCOPED_TRACE(kinds[i].name);
        EXPECT_TRUE(destroyLog().contains(shared[i].garbage.load()));
        EXPECT_TRUE(isTrackedHidden(om(), shared[i].kept.load()));
    }
    for (auto& s : shared) s.stop = true;
    for (int i = 0; i < kKinds; ++i) {
        threads[i]->join();
        EXPECT_TRUE(shared[i].intact.load()) << kinds[i].name;
    }
}

namespace {
__attribute__((noinline)) void makeGarbage(int n) {
    for (int i = 0; i < n; ++i) {
        newObject<Probe>();
        newIntArray(4);
    }
}
}  // namespace

// Nothing is allocated while threads are suspended (one may hold the
// allocator's lock), even when the heap has grown since the last collection.
TEST_F(WorldStopTest, ThePocketPCBranchAllocatesNothingWhileThreadsAreSuspended) {
    struct PocketPC {
        explicit PocketPC(RuntimeProcess* impl) : impl(impl) {
            impl->m_isPocketPC = 1;
            impl->setSuspendObserver([](bool suspended) { setAllocationCounting(suspended); });
        }
        ~PocketPC() {
            impl->setSuspendObserver(nullptr);
            impl->m_isPocketPC = 0;
        }
        RuntimeProcess* impl;
    } pocketPC(impl);
    Suspendable shared;
    shared.sleeps = true;
    TestThread* thread = newObject<TestThread>(suspendableBody, &shared);
    ASSERT_GE(thread->start(), 1);
    ASSERT_TRUE(waitFor([&] { return shared.ready.load() == 1; }));

    const int64_t before = countedAllocations();
    for (int round = 1; round <= 3; ++round) {
        makeGarbage(round * 3000);  // more objects and blocks than the last collection saw
        Watchdog dog("a collection of the Pocket PC branch", std::chrono::seconds(30));
        ASSERT_TRUE(collectNow(om()));
    }
    EXPECT_EQ(countedAllocations(), before);
    shared.stop = true;
    thread->join();
}

// ---- threads the runtime does not know ---------------------------------------------------

TEST_F(WorldStopTest, AThreadTheRuntimeDoesNotKnowMayNotAllocate) {
#if defined(NDEBUG)
    GTEST_SKIP() << "checked in debug and test builds";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread unknown([] { allocObject(32, 0); });
            unknown.join();
        },
        "a thread the runtime does not know touched the managed heaps");
}

TEST_F(WorldStopTest, AThreadTheRuntimeDoesNotKnowPassesThroughSafeRegionsAndLocks) {
    RuntimeLock lock;
    lock.enter();
    std::atomic<int> stage{0};
    std::thread unknown([&] {
        { SafeRegion region; }
        EXPECT_TRUE(safeRegionTryLeave());
        stage = 1;
        lock.enter();
        stage = 2;
        lock.leave();
    });
    ASSERT_TRUE(waitFor([&] { return stage.load() == 1; }));
    // The stop does not wait for it.
    Watchdog dog("a stop beside an unknown thread", std::chrono::seconds(30));
    impl->suspendAllThreads();
    impl->resumeAllThreads();
    lock.leave();
    unknown.join();
    EXPECT_EQ(stage.load(), 2);
}

}  // namespace
