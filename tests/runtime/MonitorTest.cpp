// Monitors: entering, leaving, waiting and notifying; records that go with
// their objects.
#include <atomic>
#include <string>
#include <vector>

#include "runtime/Array.h"
#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/String.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/ThreadTestSupport.h"

using namespace collector_test;
using namespace thread_test;

namespace {

class MonitorTest : public RuntimeFixture {
protected:
    // Some tests here end with the exception they provoked still pending, so it is dropped before
    // the base fixture takes the runtime down.
    void TearDown() override {
        clearPendingException();
        RuntimeFixture::TearDown();
    }
    // The size is read under the monitor lock because other threads may be adding records at the
    // same time.
    int32_t records() {
        RuntimeLockGuard guard(impl->m_monitorLock);
        return impl->m_monitors.size();
    }
};

// State shared by a test and its worker threads. It lives on the test's stack, so a worker must
// have ended before the test returns; hence the joins.
struct Shared {
    Object* lock = nullptr;
    std::atomic<int> stage{0};
    std::atomic<int> woken{0};
    // -1 can't be an entry count, so it means that the waiter has not yet come back from its wait.
    std::atomic<int32_t> heldAfter{-1};
};

TEST_F(MonitorTest, EnteringTwiceAndLeavingTwiceFreesTheLock) {
    Shared s;
    s.lock = newObjectOfClass<PlainObject>(ClassId::Object);
    monitorEnter(s.lock);
    monitorEnter(s.lock);
    EXPECT_EQ(monitorEntryCount(s.lock), 2);

    auto* other = newObject<TestThread>(
        [](TestThread* self) {
            Shared* s = self->as<Shared>();
            // Set before the blocking call: 1 means about to enter, and 2 can follow only once the
            // monitor was obtained.
            s->stage = 1;
            monitorEnter(s->lock);
            s->stage = 2;
            monitorExit(s->lock);
        },
        &s);
    other->start();
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 1; }));
    monitorExit(s.lock);
    // Gives the worker time to slip in if the first exit had already freed the monitor. Two
    // entries less one leaves one, so stage has to stay at 1.
    java_lang_Thread::sleep(30);
    EXPECT_EQ(s.stage.load(), 1) << "one entry is still held";
    EXPECT_EQ(monitorEntryCount(s.lock), 1);
    monitorExit(s.lock);
    other->join();
    EXPECT_EQ(s.stage.load(), 2);
    EXPECT_EQ(monitorEntryCount(s.lock), 0);
}

TEST_F(MonitorTest, AWaitWithATimeOutReturnsAfterItHoldingTheMonitor) {
    Object* lock = newObjectOfClass<PlainObject>(ClassId::Object);
    monitorEnter(lock);
    int64_t start = nowMs();
    Object::wait(lock, 50);
    int64_t took = nowMs() - start;
    // The lower bound leaves a millisecond of slack under the 50 asked for; the upper one only
    // rules out a wait that runs on far past its timeout.
    EXPECT_GE(took, 49);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(monitorEntryCount(lock), 1);
    monitorExit(lock);
}

// The waiter holds the monitor twice; its wait lets another thread enter and
// notify, and it returns holding both entries again.
TEST_F(MonitorTest, AWaitReleasesEveryEntryAndTakesThemBack) {
    Shared s;
    s.lock = newObjectOfClass<PlainObject>(ClassId::Object);
    auto* waiter = newObject<TestThread>(
        [](TestThread* self) {
            Shared* s = self->as<Shared>();
            monitorEnter(s->lock);
            monitorEnter(s->lock);
            s->stage = 1;
            // A timeout of 0 sets no limit, so the waiter depends on the notification from the
            // test thread.
            Object::wait(s->lock, 0);
            s->heldAfter = monitorEntryCount(s->lock);
            monitorExit(s->lock);
            monitorExit(s->lock);
        },
        &s);
    waiter->start();
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 1; }));
    // Stage 1 was set with both entries held, so the enter below gets through only if the wait
    // gave up both. Had it released just one, this thread would block for good, which is what the
    // watchdog is for.
    Watchdog dog("entering a monitor whose holder waits", std::chrono::seconds(30));
    monitorEnter(s.lock);
    EXPECT_EQ(monitorEntryCount(s.lock), 1);
    Object::notify(s.lock, 1);
    // The waiter has been notified, but this thread still holds the monitor, so heldAfter must not
    // change during the pause.
    java_lang_Thread::sleep(20);
    EXPECT_EQ(s.heldAfter.load(), -1) << "the woken waiter needs the monitor first";
    monitorExit(s.lock);
    waiter->join();
    EXPECT_EQ(s.heldAfter.load(), 2);
}

void waitOnce(TestThread* self) {
    Shared* s = self->as<Shared>();
    monitorEnter(s->lock);
    // Counted while holding the monitor. A test that sees the full count and then gets the monitor
    // itself knows that the last waiter has let go of it inside its wait.
    s->stage.fetch_add(1);
    Object::wait(s->lock, 0);
    s->woken.fetch_add(1);
    monitorExit(s->lock);
}

// notify (1) wakes exactly one of several waiters; the others stay listed
// and wake at later notifications.
TEST_F(MonitorTest, NotifyWakesOneWaiterAndNotifyAllTheRest) {
    Shared s;
    s.lock = newObjectOfClass<PlainObject>(ClassId::Object);
    TestThread* waiters[4];
    for (auto*& w : waiters) {
        w = newObject<TestThread>(waitOnce, &s);
        w->start();
    }
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 4; }));
    // Every waiter is inside its wait once it has let the monitor go.
    monitorEnter(s.lock);
    monitorExit(s.lock);
    java_lang_Thread::sleep(20);

    const struct {
        int32_t count;
        // The woken totals run 1, 1, 2, 4: a count of 0 wakes nobody, and -1 wakes the two that
        // are left.
        int wokenAfter;
    } steps[] = {{1, 1}, {0, 1}, {1, 2}, {-1, 4}};
    for (const auto& step : steps) {
        monitorEnter(s.lock);
        Object::notify(s.lock, step.count);
        monitorExit(s.lock);
        // Waiting for at least the expected number comes first; the pause then lets a waiter woken
        // by mistake show up, and the equality catches it. For the step with count 0 the condition
        // holds at once, so only the pause tests it.
        EXPECT_TRUE(waitFor([&] { return s.woken.load() >= step.wokenAfter; })) << step.count;
        java_lang_Thread::sleep(30);
        EXPECT_EQ(s.woken.load(), step.wokenAfter) << "after notify (" << step.count << ")";
    }
    for (auto* w : waiters) w->join();
}

TEST_F(MonitorTest, NotifyAllWakesThreeWaiters) {
    Shared s;
    s.lock = newObjectOfClass<PlainObject>(ClassId::Object);
    TestThread* waiters[3];
    for (auto*& w : waiters) {
        w = newObject<TestThread>(waitOnce, &s);
        w->start();
    }
    ASSERT_TRUE(waitFor([&] { return s.stage.load() == 3; }));
    monitorEnter(s.lock);
    monitorExit(s.lock);
    java_lang_Thread::sleep(20);
    monitorEnter(s.lock);
    Object::notifyAll(s.lock);
    monitorExit(s.lock);
    for (auto* w : waiters) w->join();
    EXPECT_EQ(s.woken.load(), 3);
}

int32_t leaveEarly(Object* lock) {
    SynchronizedScope sync(lock);
    throwNew(ClassId::java_io_IOException);
    // throwNew only leaves the exception pending and control goes on, so the function has to check
    // and return by itself. The scope's destructor then leaves the monitor.
    if (checkPendingException(3)) return -1;
    return 0;
}

TEST_F(MonitorTest, ASynchronizedScopeLeavesTheMonitorOnAnExceptionalWayOut) {
    Object* lock = newObjectOfClass<PlainObject>(ClassId::Object);
    EXPECT_EQ(leaveEarly(lock), -1);
    EXPECT_EQ(monitorEntryCount(lock), 0);
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->m_classId, ClassId::java_io_IOException);
}

// Objects of every kind that were synchronised on, held only in a hidden
// array; freed together with their records.
__attribute__((noinline)) uintptr_t lockManyObjects(int count) {
    ObjectArray* all = newObjectArray(count);
    for (int i = 0; i < count; ++i) {
        Object* o;
        switch (i % 4) {
        case 0: o = newObjectOfClass<PlainObject>(ClassId::Object); break;
        case 1: o = newStringFromCString("a text longer than fourteen units"); break;
        case 2: o = newIntArray(8); break;
        default: o = newObjectArray(2); break;
        }
        all->data()[i] = o;
        monitorEnter(o);
    }
    // Entering, checking and leaving are separate loops so that all the monitors are held at the
    // same moment.
    for (int i = 0; i < count; ++i) EXPECT_EQ(monitorEntryCount(all->data()[i]), 1);
    for (int i = 0; i < count; ++i) monitorExit(all->data()[i]);
    // The caller gets a disguised address, with which it can ask about the array without itself
    // keeping it reachable.
    return hide(all);
}

TEST_F(MonitorTest, RecordsGrowWithoutLimitAndGoWithTheirObjects) {
    int32_t before = records();
    uintptr_t all = lockManyObjects(1000);
    // Every monitor has been left by now, yet the records are still there: a record lasts as long
    // as its object, not as long as the entry.
    EXPECT_EQ(records(), before + 1000) << "far more than 128 objects hold records at once";
    scrubStack();
    collectNow(om());
    EXPECT_FALSE(isTrackedHidden(om(), all));
    EXPECT_EQ(records(), before);

    // A new object at a reused address starts without a record.
    Object* fresh = newObjectOfClass<PlainObject>(ClassId::Object);
    EXPECT_EQ(monitorEntryCount(fresh), 0);
    // Checked after the count was asked for, so the query must not create a record either.
    EXPECT_EQ(fresh->m_gcMark & kHasMonitor, 0);
}

TEST_F(MonitorTest, MisuseIsReportedAndChangesNothing) {
    Object* lock = newObjectOfClass<PlainObject>(ClassId::Object);
    testing::internal::CaptureStdout();
    monitorExit(lock);
    Object::wait(lock, 10);
    Object::notify(lock, 1);
    monitorEnter(nullptr);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("monitorExit: monitor not held"), std::string::npos);
    EXPECT_NE(log.find("Object::wait: monitor not held"), std::string::npos);
    EXPECT_NE(log.find("NullPointer"), std::string::npos);
    EXPECT_EQ(monitorEntryCount(lock), 0);

    monitorEnter(lock);
    // The monitor is held this time, so it is the negative timeout that raises the exception. The
    // entry must survive, or the exit below would have nothing to match.
    Object::wait(lock, -1);
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(getPendingException()->m_classId, ClassId::java_lang_IllegalArgumentException);
    EXPECT_EQ(monitorEntryCount(lock), 1);
    monitorExit(lock);
}

}  // namespace
