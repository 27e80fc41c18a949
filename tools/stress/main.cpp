// The threads stress program: six registered threads allocate, synchronise,
// wait, sleep and collect at once for a while (--seconds, 60 by default),
// checking as they go that nothing they hold was freed or changed and that
// every monitor kept its counts. Exit status 0 when every check held.
//
//   tarnvale-stress [--seconds N] [--log]
//
// The runtime's log goes to /dev/null unless --log is given; the summary and
// any failure go to standard error. A watchdog aborts the program when the
// threads stop making progress for 30 seconds.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/Monitor.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/Thread.h"

namespace {

// Six StressThread objects run the same loop until g_stop is set. In each round a thread builds a
// list, an array and a string held only in its own frames, does the one job its index selects,
// bumps a shared counter and then verifies what it held. The Shared object hangs off the static
// root in g_statics, while the atomics tally the same events outside any monitor. main starts the
// threads, lets a watchdog follow g_turns, stops and joins the threads, and only then compares the
// tallies with the monitor-guarded counts.
constexpr int kThreads = 6;
constexpr int kQueueSize = 8;
constexpr const char* kText = "a text that is longer than fourteen units";

// A list cell carrying a value derived from its owner and position.
class Cell : public Object {
public:
    // checkList and consume compare a cell's m_classId with this id, so memory that now holds an
    // object of another class is noticed as well as a changed value.
    static constexpr uint16_t kClassId = ClassId::TNLibPlayer;
    Cell(int64_t value, Cell* next) : Object(kClassId), next(next), value(value) {}
    TV_REFERENCE_FIELDS(Cell, next)
    Cell* next;
    int64_t value;
};

// Shared state reachable from a static root: the queue and the counter.
class Shared : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::cObject;
    Shared() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(Shared, queue, counterLock)
    ObjectArray* queue = nullptr;  // kQueueSize cells, guarded by this object's monitor
    // A different object from Shared, so counting and queueing contend on two separate monitors.
    Object* counterLock = nullptr;
    // The queue is a ring: the oldest cell is at head and the next free slot is (head + count) %
    // kQueueSize. With head 6 and count 3 the cells sit in slots 6, 7 and 0, and the next goes to
    // 1.
    int32_t head = 0;
    int32_t count = 0;
    int64_t counter = 0;  // guarded by counterLock's monitor
};

struct StressStatics {
    // Must be set before the threads start, because run() reads it once at its beginning, and is
    // cleared only after they are joined.
    Shared* s_shared;
};
StressStatics g_statics;
TV_STATIC_RUN(ClassId::cObject, g_statics, &StressStatics::s_shared);

std::atomic<bool> g_stop{false};
std::atomic<int64_t> g_failures{0};
std::atomic<int64_t> g_produced{0};
std::atomic<int64_t> g_consumed{0};
// Counted atomically beside the monitor-guarded counter, so an update lost under the monitor shows
// as a difference between the two.
std::atomic<int64_t> g_increments{0};
std::atomic<int64_t> g_turns{0};
std::atomic<int64_t> g_outOfMemory{0};
RuntimeLock* g_sideLock = nullptr;

void fail(const char* what, int64_t detail) {
    g_failures.fetch_add(1);
    std::fprintf(stderr, "stress: %s (%lld)\n", what, static_cast<long long>(detail));
}

// Packs the position into the low 20 bits, the round above it and the thread from bit 48. Thread
// 1, round 2, position 7 gives 2^48 + 2 * 2^20 + 7. Positions must stay below 2^20; lists here
// have at most 449 cells.
int64_t cellValue(int thread, int64_t round, int i) { return (int64_t(thread) << 48) ^ (round << 20) ^ i; }

// A private list of n cells, held only by this thread's frames.
__attribute__((noinline)) Cell* buildList(int thread, int64_t round, int n) {
    Cell* head = nullptr;
    for (int i = 0; i < n; ++i) {
        Cell* c = newObject<Cell>(cellValue(thread, round, i), head);
        if (c == nullptr) {
            // A refused allocation is tallied but is no failure. The shorter list is still well
            // formed and checkList accepts it.
            g_outOfMemory.fetch_add(1);
            break;
        }
        head = c;
    }
    return head;
}

// Counts the cells first, then expects positions count-1 down to 0: three cells must carry 2, 1,
// 0. Counting instead of taking n lets a list cut short by a refused allocation pass. It stops at
// the first mismatch, so one damaged list adds one failure.
__attribute__((noinline)) void checkList(const Cell* head, int thread, int64_t round) {
    int i = 0;
    for (const Cell* c = head; c != nullptr; c = c->next) ++i;
    // The list holds cells n-1 .. 0 from the head.
    for (const Cell* c = head; c != nullptr; c = c->next) {
        --i;
        if (c->m_classId != Cell::kClassId || c->value != cellValue(thread, round, i)) {
            fail("a cell held by its thread changed or was freed", thread);
            return;
        }
    }
}

__attribute__((noinline)) void checkArray(IntArray* a, int32_t seed) {
    if (a == nullptr) return;
    for (int32_t i = 0; i < a->m_length; ++i)
        if (a->data()[i] != seed + i) {
            fail("an array held by its thread changed", seed);
            return;
        }
}

void increment(Shared* shared) {
    monitorEnter(shared->counterLock);
    monitorEnter(shared->counterLock);  // re-entry
    // A plain read and write, not atomic: if two threads were ever inside the monitor together, an
    // increment could vanish and main would see it.
    shared->counter = shared->counter + 1;
    // Leaves the inner entry only; the monitor must still be owned until the second exit.
    monitorExit(shared->counterLock);
    monitorExit(shared->counterLock);
    g_increments.fetch_add(1);
}

void produce(Shared* shared, int thread, int64_t round) {
    // Allocated before the queue's monitor is taken, so the queue is not held during the
    // allocation. Position 7 is the mark that consume looks for.
    Cell* c = newObject<Cell>(cellValue(thread, round, 7), nullptr);
    if (c == nullptr) {
        g_outOfMemory.fetch_add(1);
        return;
    }
    SynchronizedScope sync(shared);
    while (shared->count == kQueueSize && !g_stop.load()) Object::wait(shared, 20);
    // Still full here means the wait ended because of g_stop. The cell is dropped without being
    // counted, which keeps the final balance right.
    if (shared->count == kQueueSize) return;
    shared->queue->data()[(shared->head + shared->count) % kQueueSize] = c;
    ++shared->count;
    g_produced.fetch_add(1);
    Object::notifyAll(shared);
}

void consume(Shared* shared) {
    SynchronizedScope sync(shared);
    while (shared->count == 0 && !g_stop.load()) Object::wait(shared, 20);
    if (shared->count == 0) return;
    auto* c = static_cast<Cell*>(shared->queue->data()[shared->head]);
    // Clears the slot so that the queue no longer keeps the cell reachable; from here only this
    // frame holds it.
    shared->queue->data()[shared->head] = nullptr;
    shared->head = (shared->head + 1) % kQueueSize;
    --shared->count;
    // The mask keeps the low 20 bits, where cellValue leaves the position untouched by round and
    // thread.
    if (c == nullptr || c->m_classId != Cell::kClassId || (c->value & 0xFFFFF) != 7)
        fail("a queued cell changed or was freed", c != nullptr ? c->value : -1);
    g_consumed.fetch_add(1);
    // Producers and consumers wait on the same monitor, so this may wake another consumer; the
    // time-out in both wait loops makes the others look again by themselves.
    Object::notify(shared, 1);
}

class StressThread : public java_lang_Thread {
public:
    explicit StressThread(int index) : java_lang_Thread(kClassId, nullptr), index(index) {}
    TV_REFERENCE_FIELDS(StressThread, target)

    void run() override {
        Shared* shared = g_statics.s_shared;
        ObjectManager* om = currentRuntime()->getObjectManager();
        uint32_t random = uint32_t(index) * 2654435761u + 1;
        // A linear congruential generator private to the thread. Dropping the low 8 bits discards
        // its least random ones and leaves values below 2^24.
        auto next = [&random] {
            random = random * 1664525u + 1013904223u;
            return random >> 8;
        };
        for (int64_t round = 0; !g_stop.load(); ++round) {
            // From 50 to 449 cells. Thread 0 starts from random = 1, draws 3967065 first and so
            // builds 315 cells.
            int n = 50 + int(next() % 400);
            Cell* list = buildList(index, round, n);
            IntArray* numbers = newIntArray(int32_t(16 + next() % 2000));
            int32_t seed = int32_t(next());
            if (numbers != nullptr)
                for (int32_t i = 0; i < numbers->m_length; ++i) numbers->data()[i] = seed + i;
            else
                g_outOfMemory.fetch_add(1);
            String* text = newStringFromCString(kText);

            switch (index) {
            case 0:
            case 1:
                produce(shared, index, round);
                break;
            case 2:
            case 3:
                consume(shared);
                break;
            case 4:
                om->gc(next() % 4 == 0 ? GcFlags::kForced : GcFlags::kOrdinary);
                break;
            default:
                java_lang_Thread::sleep(int64_t(next() % 4));
                break;
            }
            increment(shared);
            // A RuntimeLock rather than an object monitor, taken by every thread in each round
            // when it holds no monitor from this code.
            g_sideLock->enter();
            g_sideLock->leave();
            if (next() % 16 == 0) java_lang_Thread::sleep(1);
            if (next() % 64 == 0) om->gc(GcFlags::kForced);
            java_lang_Thread::yield();

            // Checked last, so the objects have been held across the round's waits, sleeps and
            // collections.
            checkList(list, index, round);
            checkArray(numbers, seed);
            if (text == nullptr || text->length() != int32_t(std::strlen(kText))) fail("a String changed", index);
            g_turns.fetch_add(1);
        }
    }

    int index;
};

bool parseArgs(int argc, char** argv, int* seconds, bool* log) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            // Refuses text without digits, trailing characters such as "10x", and values outside 1
            // to 86400. A final --seconds with no value falls through to the last branch and is
            // refused too.
            if (end == argv[i] || *end != '\0' || v <= 0 || v > 86400) return false;
            *seconds = int(v);
        } else if (std::strcmp(argv[i], "--log") == 0) {
            *log = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    bool log = false;
    if (!parseArgs(argc, argv, &seconds, &log)) {
        std::fprintf(stderr, "usage: %s [--seconds N] [--log]\n", argv[0]);
        return 2;
    }
    if (!log) {
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // Only descriptor 1 is redirected, so the summary on standard error stays visible. If
            // /dev/null cannot be opened, the log simply remains.
            dup2(null, 1);
            close(null);
        }
    }

    RuntimeProcess* impl = RuntimeProcess::getInstance();
    auto* app = RuntimeProcess::getInstance()->newRuntime();
    impl->setRuntime(app);
    impl->registerStartupThread();
    // Small heaps: exhausted heaps collect and compact too.
    app->initRuntime(1 << 20, 2 << 20);
    g_sideLock = new RuntimeLock();

    Shared* shared = newObject<Shared>();
    shared->queue = newObjectArray(kQueueSize);
    shared->counterLock = newObjectOfClass<PlainObject>(ClassId::Object);
    g_statics.s_shared = shared;
    // From here the static field keeps the object, not this frame; main reads it back after the
    // joins.
    shared = nullptr;

    StressThread* threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        threads[i] = newObject<StressThread>(i);
        if (threads[i] == nullptr || threads[i]->start() < 0) {
            std::fprintf(stderr, "stress: thread %d did not start\n", i);
            return 1;
        }
    }

    // The watchdog touches no managed object.
    std::atomic<bool> finished{false};
    std::thread watchdog([&finished] {
        // No turn count equals -1, so the first poll records a change and starts the 30 seconds
        // afresh.
        int64_t last = -1;
        auto lastChange = std::chrono::steady_clock::now();
        while (!finished.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            int64_t turns = g_turns.load();
            auto now = std::chrono::steady_clock::now();
            if (turns != last) {
                last = turns;
                lastChange = now;
            } else if (now - lastChange > std::chrono::seconds(30)) {
                std::fprintf(stderr, "stress: no progress for 30 s (turns %lld)\n", static_cast<long long>(turns));
                std::abort();
            }
        }
    });

    ObjectManager* om = app->getObjectManager();
    uint64_t collectionsBefore = om->collections();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) java_lang_Thread::sleep(50);
    // Nothing notifies the queue's waiters; they see the flag when their wait times out.
    g_stop = true;
    for (auto* t : threads) t->join();
    // Set only after the joins, so the watchdog also catches a thread that hangs while stopping.
    finished = true;
    watchdog.join();

    Shared* s = g_statics.s_shared;
    int64_t collections = int64_t(om->collections() - collectionsBefore);
    if (s->counter != g_increments.load()) fail("the monitor lost increments", s->counter - g_increments.load());
    // Cells left in the queue are accounted for: 1000 produced and 995 consumed requires count to
    // be 5. With all threads joined the fields can be read without the monitor.
    if (g_produced.load() != g_consumed.load() + s->count)
        fail("the queue lost cells", g_produced.load() - g_consumed.load() - s->count);
    // Without a collection the checks on held objects would have shown nothing, so such a run
    // fails.
    if (collections == 0) fail("no collection ran", 0);

    std::fprintf(stderr,
                 "stress: %d s, %lld turns, %lld collections, %lld increments, %lld cells through the "
                 "queue, %lld allocations refused, %lld failures\n",
                 seconds, static_cast<long long>(g_turns.load()), static_cast<long long>(collections),
                 static_cast<long long>(g_increments.load()), static_cast<long long>(g_consumed.load()),
                 static_cast<long long>(g_outOfMemory.load()), static_cast<long long>(g_failures.load()));

    g_statics.s_shared = nullptr;
    app->closeRuntime();
    impl->setRuntime(nullptr);
    delete app;
    delete g_sideLock;
    return g_failures.load() == 0 ? 0 : 1;
}
