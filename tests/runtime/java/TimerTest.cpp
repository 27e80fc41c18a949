// The timer: scripted scenarios against the JDK's java.util.Timer
// (tools/golden/GoldenTimer.java), the 30-second idle exit and restart on
// the host's fast clock, the exception texts and the task queue's heap.
#include <atomic>
#include <mutex>

#include "runtime/Monitor.h"
#include "runtime/java/Calendar.h"
#include "runtime/java/System.h"
#include "runtime/java/Timer.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/StringTestSupport.h"
#include "tests/runtime/ThreadTestSupport.h"
#include "tests/runtime/java/LibraryTestSupport.h"
#include "wince/wince.h"

using namespace library_test;
using namespace text_test;
using thread_test::waitFor;

namespace {

// The device's clock, which WinceSetClock moves and speeds up. Scheduled times are compared with
// this clock, not with the host's time.
int64_t now() { return java_lang_System::currentTimeMillis(); }

// Notes the scheduled time of each run, and the clock when it ran.
class RecordingTask : public java_util_TimerTask {
public:
    // Limits the two arrays below. Later runs are still counted in runs but their times are not
    // kept, so tests may read only the first 16.
    static constexpr int kKept = 16;
    explicit RecordingTask(char name = '?') : name(name) {}
    // Runs on the timer's thread while a test polls runs. The times and the log entry are written
    // before the counter goes up, so a test that has seen runs reach n may read times[n - 1] and
    // the log. The cancel and the exception come after it, so their effects can lag behind the
    // count.
    void run() override {
        int n = runs.load();
        if (n < kKept) {
            times[n] = scheduledExecutionTime();
            ranAt[n] = now();
        }
        if (log != nullptr) {
            std::lock_guard<std::mutex> guard(*logMutex);
            log->push_back(name);
        }
        int done = ++runs;
        // The count starts at 1, so the default of -1 matches no run. With cancelOnRun = 3 the
        // third run cancels its own task.
        if (done == cancelOnRun) cancelResult = cancel();
        if (done == raiseOnRun) throwNew(ClassId::java_lang_RuntimeException);
    }
    TV_REFERENCE_FIELDS(RecordingTask, lock)

    char name;
    std::atomic<int> runs{0};
    int64_t times[kKept] = {};
    int64_t ranAt[kKept] = {};
    // Borrowed from the test, which must set both together, because run() locks logMutex whenever
    // log is set, and must keep them alive until the timer's thread has ended.
    std::string* log = nullptr;
    std::mutex* logMutex = nullptr;
    int cancelOnRun = -1;
    int raiseOnRun = -1;
    std::atomic<bool> cancelResult{false};
};

// Cancels the timer and waits for its thread to end.
void finish(java_util_Timer* timer) {
    // Cancelling first lets the thread end even with tasks still waiting. Without the wait, the
    // thread could outlive the scenario and be counted in TearDown.
    timer->cancel();
    EXPECT_TRUE(waitFor([timer] { return !java_lang_Thread::isAlive(timer->thread); }));
}

class TimerTest : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        // A fixed start, far from the 32-bit wrap and high enough that scenarios can schedule a
        // first time 50 ms in the past without going below zero.
        WinceSetClock(0x10000000, 1);
    }
    void TearDown() override {
        // Goes back to rate 1 first, since a test may have left the clock running 1000 times as
        // fast. Then one active thread, the test's own, must remain before the base fixture is
        // torn down.
        WinceSetClock(GetTickCount(), 1);
        EXPECT_TRUE(waitFor([] { return java_lang_Thread::activeCount() == 1; }))
            << "a timer thread is still running";
        LibraryFixture::TearDown();
    }
};

java_util_Date* date(int64_t ms) { return newObject<java_util_Date>(ms); }

std::string b(bool v) { return v ? "1" : "0"; }

// The steps of GoldenTimer.java, in its order: each line is the scenario,
// the step and its outcome (the pending exception's name when it raised).
class Script {
public:
    // Runs f before looking for an exception, which is left pending rather than thrown: f still
    // returns "ok" after a refused call. The exception's name then replaces that result, and
    // taking it here keeps it out of the next step.
    template <class F>
    void step(const char* scenario, const char* what, F f) {
        std::string result = f();
        std::string pending = takePending();
        lines.push_back(std::string(scenario) + " " + what + " " + (pending.empty() ? result : pending));
    }
    std::vector<std::string> lines;
};

// The lines are compared with the golden file by position, so adding, removing or moving a step
// here needs the same change there. Each block uses timers of its own and finishes them before the
// next begins.
void runScenarios(Script& s) {
    // 100 seconds, so that tasks scheduled with it stay waiting for the whole scenario and their
    // state can be examined without a run in between.
    const int64_t far = 100000;
    const auto ok = [] { return std::string("ok"); };
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        s.step("twice", "scheduledExecutionTimeVirgin", [&] { return std::to_string(t->scheduledExecutionTime()); });
        s.step("twice", "schedule", [&] { timer->schedule(t, far); return ok(); });
        // The task already belongs to the timer, so the JDK refuses this call and the next one.
        // The refusals leave the first scheduling in place, and the first cancel below still finds
        // a waiting task.
        s.step("twice", "scheduleAgain", [&] { timer->schedule(t, far); return ok(); });
        s.step("twice", "scheduleAtFixedRateAgain", [&] { timer->scheduleAtFixedRate(t, far, 5); return ok(); });
        s.step("twice", "cancel", [&] { return b(t->cancel()); });
        s.step("twice", "cancelAgain", [&] { return b(t->cancel()); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        // All these calls share one task. A refused call must not mark it as scheduled, or the
        // stillVirgin step at the end would fail.
        const char* a = "arguments";
        s.step(a, "negativeDelay", [&] { timer->schedule(t, -1); return ok(); });
        s.step(a, "negativeDelayPeriodic", [&] { timer->schedule(t, -1, 10); return ok(); });
        s.step(a, "negativeDelayFixedRate", [&] { timer->scheduleAtFixedRate(t, -1, 10); return ok(); });
        // The cast on the delay is needed: a plain 0 converts equally well to a number and to a
        // null Date pointer, which makes the overload ambiguous.
        s.step(a, "zeroPeriod", [&] { timer->schedule(t, int64_t(0), int64_t(0)); return ok(); });
        s.step(a, "negativePeriod", [&] { timer->schedule(t, int64_t(0), -1); return ok(); });
        s.step(a, "zeroPeriodFixedRate", [&] { timer->scheduleAtFixedRate(t, int64_t(0), int64_t(0)); return ok(); });
        s.step(a, "zeroPeriodDate", [&] { timer->schedule(t, date(far), 0); return ok(); });
        s.step(a, "negativePeriodDateFixedRate", [&] { timer->scheduleAtFixedRate(t, date(far), -5); return ok(); });
        s.step(a, "negativeTime", [&] { timer->schedule(t, date(-1)); return ok(); });
        s.step(a, "negativeTimePeriodic", [&] { timer->schedule(t, date(-1), 10); return ok(); });
        s.step(a, "negativeTimeFixedRate", [&] { timer->scheduleAtFixedRate(t, date(-5), 10); return ok(); });
        s.step(a, "stillVirgin", [&] { timer->schedule(t, far); return ok(); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        // Cancelling a task that was not yet scheduled answers false in the JDK but still uses the
        // task up, so the schedule call after it is refused.
        s.step("cancelVirgin", "cancel", [&] { return b(t->cancel()); });
        s.step("cancelVirgin", "schedule", [&] { timer->schedule(t, int64_t(0)); return ok(); });
        s.step("cancelVirgin", "cancelAgain", [&] { return b(t->cancel()); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        s.step("oneShot", "schedule", [&] { timer->schedule(t, int64_t(0)); return ok(); });
        EXPECT_TRUE(waitFor([t] { return t->runs == 1; }));
        // Leaves time for a wrong second run to show up before the count is noted.
        java_lang_Thread::sleep(50);
        s.step("oneShot", "runs", [&] { return std::to_string(t->runs.load()); });
        s.step("oneShot", "cancelAfterRun", [&] { return b(t->cancel()); });
        s.step("oneShot", "scheduleAgain", [&] { timer->schedule(t, int64_t(0)); return ok(); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        s.step("periodicCancel", "schedule", [&] { timer->schedule(t, int64_t(0), 5); return ok(); });
        EXPECT_TRUE(waitFor([t] { return t->runs >= 2; }));
        s.step("periodicCancel", "cancel", [&] { return b(t->cancel()); });
        java_lang_Thread::sleep(20);  // a run under way when cancel came ends
        // Counted after the pause, so that a last run in progress is included. The next 50 ms
        // cover ten periods of 5 ms, enough for a task that was not stopped to change the count.
        int runs = t->runs;
        java_lang_Thread::sleep(50);
        s.step("periodicCancel", "stopped", [&] { return b(t->runs == runs); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        t->cancelOnRun = 3;
        s.step("cancelInRun", "schedule", [&] { timer->scheduleAtFixedRate(t, int64_t(0), 5); return ok(); });
        EXPECT_TRUE(waitFor([t] { return t->runs >= 3; }));
        // Needed for two reasons: a fourth run would show within ten periods, and cancelResult is
        // set after the counter that the wait above looks at.
        java_lang_Thread::sleep(50);
        s.step("cancelInRun", "runs", [&] { return std::to_string(t->runs.load()); });
        s.step("cancelInRun", "cancelResult", [&] { return b(t->cancelResult); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        // The first time lies 50 ms in the past. At a fixed rate the missed runs are made up, and
        // each keeps its planned time, so run k is noted as 10 * k: 0, 10, 20 and so on up to 50.
        int64_t first = now() - 50;
        s.step("fixedRate", "schedule", [&] { timer->scheduleAtFixedRate(t, date(first), 10); return ok(); });
        EXPECT_TRUE(waitFor([t] { return t->runs >= 6; }));
        t->cancel();
        const char* names[] = {"run0", "run1", "run2", "run3", "run4", "run5"};
        for (int k = 0; k < 6; ++k)
            s.step("fixedRate", names[k], [&] { return std::to_string(t->times[k] - first); });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t = newObject<RecordingTask>();
        // The same late start with a fixed delay makes up nothing: the first run counts from when
        // it really happens, at least 50 ms after first, and later ones follow from there. Exact
        // times vary between machines, so the steps note comparisons instead of numbers.
        int64_t first = now() - 50;
        s.step("fixedDelay", "schedule", [&] { timer->schedule(t, date(first), 10); return ok(); });
        EXPECT_TRUE(waitFor([t] { return t->runs >= 4; }));
        t->cancel();
        s.step("fixedDelay", "run0NotBeforeScheduling", [&] { return b(t->times[0] - first >= 50); });
        s.step("fixedDelay", "gapsAtLeastPeriod", [&] {
            bool all = true;
            for (int i = 1; i < 4; ++i) all = all && t->times[i] - t->times[i - 1] >= 10;
            return b(all);
        });
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        std::string log;
        std::mutex logMutex;
        RecordingTask* tasks[3];
        for (int i = 0; i < 3; ++i) {
            tasks[i] = newObject<RecordingTask>(char('a' + i));
            tasks[i]->log = &log;
            tasks[i]->logMutex = &logMutex;
        }
        s.step("order", "schedule", [&] {
            // Holding the queue's monitor: no task starts before all are in.
            SynchronizedScope hold(timer->queue);
            // The delays differ from the order of scheduling: a waits 300 ms, b 100 and c 200, so
            // the log reads bca.
            timer->schedule(tasks[0], 300);
            timer->schedule(tasks[1], 100);
            timer->schedule(tasks[2], 200);
            return ok();
        });
        // A task adds its letter before it raises its count, so a sum of 3 means that the log is
        // complete.
        EXPECT_TRUE(waitFor([&] { return tasks[0]->runs + tasks[1]->runs + tasks[2]->runs == 3; }));
        s.step("order", "ran", [&] {
            std::lock_guard<std::mutex> guard(logMutex);
            return log;
        });
        // The log and its mutex are local to this block, so the timer's thread has to end before
        // they go out of scope.
        finish(timer);
    }
    {
        auto* timer = newObject<java_util_Timer>();
        auto* t1 = newObject<RecordingTask>();
        auto* t2 = newObject<RecordingTask>();
        auto* t3 = newObject<RecordingTask>();
        const char* c = "timerCancel";
        s.step(c, "schedule", [&] { timer->schedule(t1, far); return ok(); });
        s.step(c, "schedulePeriodic", [&] { timer->schedule(t2, far, 10); return ok(); });
        // In the JDK, cancelling a timer empties its queue but leaves the state of its tasks
        // alone. So t1 still answers true to cancel afterwards, and t2 still counts as scheduled
        // and is refused by the second timer.
        s.step(c, "cancelTimer", [&] { timer->cancel(); return ok(); });
        s.step(c, "cancelTimerAgain", [&] { timer->cancel(); return ok(); });
        s.step(c, "scheduleOnCancelled", [&] { timer->schedule(t3, int64_t(0)); return ok(); });
        s.step(c, "taskStillScheduled", [&] { return b(t1->cancel()); });
        auto* second = newObject<java_util_Timer>();
        s.step(c, "reuseScheduledTask", [&] { second->schedule(t2, int64_t(0)); return ok(); });
        s.step(c, "reuseCancelledTask", [&] { second->schedule(t1, int64_t(0)); return ok(); });
        // The cancelled timer refused t3 before changing its state, so another timer can still
        // take it and run it.
        s.step(c, "scheduleRefusedTask", [&] { second->schedule(t3, int64_t(0)); return ok(); });
        EXPECT_TRUE(waitFor([t3] { return t3->runs == 1; }));
        s.step(c, "refusedTaskRan", [&] { return std::to_string(t3->runs.load()); });
        finish(timer);
        finish(second);
    }
}

TEST_F(TimerTest, ScenariosAgreeWithTheJdk) {
    std::vector<golden::Line> golden = golden::read("timer.txt");
    ASSERT_GT(golden.size(), 40u) << "golden file missing";
    Script script;
    runScenarios(script);
    // Stops on a difference in length, since the loop below uses one index for both lists.
    ASSERT_EQ(script.lines.size(), golden.size());
    for (size_t i = 0; i < golden.size(); ++i) {
        const golden::Line& g = golden[i];
        EXPECT_EQ(script.lines[i], g[0] + " " + g[1] + " " + g[2]) << g.where();
    }
}

TEST_F(TimerTest, IdleThreadEndsAfterThirtySecondsAndSchedStartsAnother) {
    WinceSetClock(0x10000000, 1000);  // 30 s of the device take 30 ms
    // Read before the timer is made, so the idle time measured below cannot come out shorter than
    // the thread's own wait.
    int64_t created = now();
    auto* timer = newObject<java_util_Timer>();
    java_util_TimerThread* first = timer->thread;
    ASSERT_TRUE(java_lang_Thread::isAlive(first));
    // 20 seconds of the device's clock, about 20 ms for the host, and still 10 seconds short of
    // the idle limit.
    java_lang_Thread::sleep(20000);
    EXPECT_TRUE(java_lang_Thread::isAlive(first)) << "ended before its 30 s";
    ASSERT_TRUE(waitFor([first] { return !java_lang_Thread::isAlive(first); }));
    EXPECT_GE(now() - created, 30000);
    EXPECT_TRUE(first->newTasksMayBeScheduled) << "an idle end does not cancel the timer";

    auto* task = newObject<RecordingTask>();
    int64_t scheduled = now();
    // The first thread has ended, so scheduling has to start another. It takes over the old queue
    // object, so the timer keeps one queue across threads.
    timer->schedule(task, 5000);
    EXPECT_EQ(takePending(), "");
    EXPECT_NE(timer->thread, first);
    EXPECT_TRUE(java_lang_Thread::isAlive(timer->thread));
    EXPECT_EQ(timer->thread->queue, first->queue) << "the same queue";
    ASSERT_TRUE(waitFor([task] { return task->runs == 1; }));
    // scheduled was read before the call, so the planned time can be later than scheduled + 5000
    // but not earlier.
    EXPECT_GE(task->times[0], scheduled + 5000);
    EXPECT_LE(task->times[0], now());
    EXPECT_GE(task->ranAt[0], task->times[0]) << "not before its time";
    finish(timer);
}

// With the tick count 300 ms before its 32-bit wrap, every kind of task
// goes on running after the wrap.
TEST_F(TimerTest, TasksGoOnAfterTheTickCountWraps) {
    // 300 ms are left: 0xFFFFFFFF - 299 + 300 is 2^32, where the count starts again at 0.
    WinceSetClock(0xFFFFFFFFu - 299, 1);
    auto* timer = newObject<java_util_Timer>();
    struct Case {
        const char* what;
        void (*schedule)(java_util_Timer*, java_util_TimerTask*);
        // The one-shot task is due at 500 ms. The periodic ones start at once and repeat after 100
        // ms, so their eighth run is due at about 700 ms; all of this is past the wrap at 300 ms.
        // The numbers must stay within kKept, since ranAt is read for the last run.
        int runs;  // the last of them falls after the wrap
    };
    const Case cases[] = {
        {"one-shot", [](java_util_Timer* t, java_util_TimerTask* task) { t->schedule(task, int64_t(500)); }, 1},
        {"fixed delay",
         [](java_util_Timer* t, java_util_TimerTask* task) { t->schedule(task, int64_t(0), int64_t(100)); }, 8},
        {"fixed rate",
         [](java_util_Timer* t, java_util_TimerTask* task) {
             t->scheduleAtFixedRate(task, int64_t(0), int64_t(100));
         },
         8},
    };
    RecordingTask* tasks[3];
    for (int i = 0; i < 3; ++i) {
        tasks[i] = newObject<RecordingTask>();
        cases[i].schedule(timer, tasks[i]);
        EXPECT_EQ(takePending(), "") << cases[i].what;
    }
    for (int i = 0; i < 3; ++i) {
        RecordingTask* task = tasks[i];
        const int runs = cases[i].runs;
        EXPECT_TRUE(waitFor([task, runs] { return task->runs >= runs; })) << cases[i].what;
        // Before the wrap the clock reads close to 0xFFFFFFFF, so a reading in the lower half can
        // only come from after it.
        EXPECT_LT(task->ranAt[runs - 1], 0x80000000) << cases[i].what << " ran after the wrap";
    }
    finish(timer);
}

TEST_F(TimerTest, TaskExceptionEndsTheThreadAndTheTimerGoesOn) {
    auto* timer = newObject<java_util_Timer>();
    auto* failing = newObject<RecordingTask>();
    failing->raiseOnRun = 1;
    // Capturing starts before the task is scheduled, because the timer's thread may print its
    // report at any time afterwards.
    testing::internal::CaptureStdout();
    timer->schedule(failing, int64_t(0));
    java_util_TimerThread* first = timer->thread;
    // The report is read after the thread has ended, so that it has been written by then.
    EXPECT_TRUE(waitFor([first] { return !java_lang_Thread::isAlive(first); }));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("uncaught java_lang_RuntimeException"), std::string::npos) << log;

    auto* next = newObject<RecordingTask>();
    // Here the timer starts a new thread and accepts the task. The JDK's timer would count as
    // cancelled after such an exception and refuse it.
    timer->schedule(next, int64_t(0));
    EXPECT_EQ(takePending(), "");
    EXPECT_TRUE(waitFor([next] { return next->runs == 1; }));
    finish(timer);
}

TEST_F(TimerTest, ExceptionTextsComeFromThePool) {
    struct Case {
        const char* what;
        void (*act)(java_util_Timer* timer, java_util_TimerTask* task);
        uint16_t classId;
        // Index of the expected text in the string constant pool.
        int32_t entry;
    };
    // The negative time goes to sched directly, because a delay of -1 given to schedule stops at
    // the delay check with entry 261. The last two rows first cancel the timer or the task, and
    // then schedule 100 seconds ahead, so a call accepted by mistake would not run during the
    // test.
    const Case cases[] = {
        {"negative delay", [](java_util_Timer* t, java_util_TimerTask* k) { t->schedule(k, -1); },
         ClassId::java_lang_IllegalArgumentException, 261},
        {"period 0", [](java_util_Timer* t, java_util_TimerTask* k) { t->scheduleAtFixedRate(k, int64_t(0), int64_t(0)); },
         ClassId::java_lang_IllegalArgumentException, 262},
        {"negative time", [](java_util_Timer* t, java_util_TimerTask* k) { t->sched(k, -1, int64_t(0)); },
         ClassId::java_lang_IllegalArgumentException, 263},
        {"cancelled timer",
         [](java_util_Timer* t, java_util_TimerTask* k) {
             t->cancel();
             t->schedule(k, 100000);
         },
         ClassId::java_lang_IllegalStateException, 264},
        {"task not virgin",
         [](java_util_Timer* t, java_util_TimerTask* k) {
             k->cancel();
             t->schedule(k, 100000);
         },
         ClassId::java_lang_IllegalStateException, 265},
    };
    for (const Case& c : cases) {
        auto* timer = newObject<java_util_Timer>();
        auto* task = newObject<RecordingTask>();
        c.act(timer, task);
        java_lang_Throwable* pending = getPendingException();
        ASSERT_NE(pending, nullptr) << c.what;
        EXPECT_EQ(pending->m_classId, c.classId) << c.what;
        // Compares references: the message has to be the pool's own string object, not a copy of
        // its text.
        EXPECT_EQ(pending->message, getStringConstant(c.entry)) << c.what;
        // Reading the pending exception does not remove it, so it is cleared before finish and the
        // next case.
        clearPendingException();
        finish(timer);
    }
}

TEST_F(TimerTest, TaskQueueKeepsTheEarliestTaskFirst) {
    auto* queue = newObject<java_util_TaskQueue>();
    // Element 0 is not used and the heap's root is element 1, so an array of 4 has room for 3
    // tasks.
    ASSERT_EQ(queue->queue->m_length, 4);
    EXPECT_TRUE(queue->isEmpty());
    // Out of order on purpose: 10 and later 5 must move to the front when they are added.
    const int64_t times[] = {50, 10, 40, 30, 20, 60, 5, 45, 15};
    std::vector<int32_t> lengths;
    for (int64_t t : times) {
        auto* task = newObject<RecordingTask>();
        task->nextExecutionTime = t;
        ASSERT_TRUE(queue->add(task));
        lengths.push_back(queue->queue->m_length);
    }
    // The fourth task no longer fits in 4 elements and doubles the array to 8, which holds 7; the
    // eighth doubles it to 16.
    EXPECT_EQ(lengths, (std::vector<int32_t>{4, 4, 4, 8, 8, 8, 8, 16, 16})) << "room for 3, then doubling";
    EXPECT_EQ(queue->size(), 9);
    EXPECT_EQ(queue->queue->data()[0], nullptr) << "element 0 stays empty";

    // Gives the first task, the one due at 5, the new time 55 and puts it in its new place. The
    // heap must then deliver it between 50 and 60.
    queue->rescheduleMin(55);  // 5 moves behind 50
    std::vector<int64_t> order;
    while (!queue->isEmpty()) {
        order.push_back(queue->getMin()->nextExecutionTime);
        queue->removeMin();
    }
    EXPECT_EQ(order, (std::vector<int64_t>{10, 15, 20, 30, 40, 45, 50, 55, 60}));

    for (int64_t t : {3, 2, 1}) {
        auto* task = newObject<RecordingTask>();
        task->nextExecutionTime = t;
        queue->add(task);
    }
    queue->clear();
    EXPECT_TRUE(queue->isEmpty());
    // Clearing has to empty the elements as well as the count, since a task left in the array
    // would still be referenced by the queue.
    for (int32_t i = 0; i < queue->queue->m_length; ++i) EXPECT_EQ(queue->queue->data()[i], nullptr) << i;
}

}  // namespace
