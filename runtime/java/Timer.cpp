/*
 * Runs tasks at set times on a timer's background thread. The schedule forms check their arguments
 * and hand sched a due time and a signed period; sched marks the task and puts it in a heap. The
 * thread's mainLoop takes the earliest task, sleeps until it is due and runs it outside the
 * monitors. The queue's monitor guards the heap and the thread's flags, a task's lock guards its
 * state, and code that needs both takes the queue's monitor first. A task's cancel takes just its
 * own lock, so the loop drops the task from the heap later.
 */
#include "runtime/java/Timer.h"

#include "runtime/RuntimeProcess.h"
#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Calendar.h"
#include "runtime/java/System.h"
#include "wince/wince.h"

#include "log/DebugPrintf.h"

namespace {

void raise(uint16_t classId, int32_t poolEntry) { throwNew(classId, getStringConstant(poolEntry)); }

// Wrapping addition, as the 64-bit arithmetic of translated code.
int64_t addMs(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

// The timer's clock: the tick count of currentTimeMillis, counted on past
// its 32-bit wrap so that tasks go on after it.
int64_t timerNow() { return int64_t(GetTickCount64()); }

}  // namespace

// ---- java_util_TimerTask ---------------------------------------------------------

java_util_TimerTask::java_util_TimerTask(uint16_t classId)
    : Object(classId), lock(nullptr), state(kVirgin), nextExecutionTime(0), period(0) {
    lock = newObjectOfClass<PlainObject>(ClassId::Object);
}

void* java_util_TimerTask::getInterface(int32_t interfaceId) {
    // Runnable is the second base, so its address differs from the object's; the cast must come
    // before the pointer becomes a void*.
    if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return nullptr;
}

bool java_util_TimerTask::cancel() {
    SynchronizedScope sync(lock);
    // True for a queued one-shot or a repeating task. A virgin task answers false but is cancelled
    // all the same, and sched will then refuse it.
    bool wasScheduled = state == kScheduled;
    state = kCancelled;
    return wasScheduled;
}

int64_t java_util_TimerTask::scheduledExecutionTime() {
    SynchronizedScope sync(lock);
    // Both branches step back by one period: a fixed rate of 1000 with next time 6000 gives 5000,
    // a fixed delay of -1000 with next time 6300 gives 5300.
    return period < 0 ? addMs(nextExecutionTime, period) : addMs(nextExecutionTime, -period);
}

// ---- java_util_TaskQueue ---------------------------------------------------------

java_util_TaskQueue::java_util_TaskQueue() : Object(kClassId), queue(nullptr), count(0) {
    queue = newObjectArray(4);
}

bool java_util_TaskQueue::isEmpty() { return count == 0; }

void java_util_TaskQueue::clear() {
    if (isLive(queue) && queue->data() != nullptr)
        for (int32_t i = 1; i <= count && i < queue->m_length; ++i) queue->data()[i] = nullptr;
    count = 0;
}

java_util_TimerTask* java_util_TaskQueue::get(int32_t i) {
    if (i < 1 || i > count) return nullptr;
    return static_cast<java_util_TimerTask*>(queue->data()[i]);
}

java_util_TimerTask* java_util_TaskQueue::getMin() { return get(1); }

bool java_util_TaskQueue::add(java_util_TimerTask* task) {
    int32_t length = isLive(queue) && queue->data() != nullptr ? queue->m_length : 0;
    // Element 0 is unused, so an array of 4 holds 3 tasks: the fourth comes with count 3, 3 + 1 >=
    // 4, and the array grows to 8. The caller must hold the queue's monitor.
    if (count + 1 >= length) {
        ObjectArray* grown = newObjectArray(length < 2 ? 4 : 2 * length);
        if (grown == nullptr || grown->data() == nullptr) {
            DebugPrintf("TaskQueue.add: no room for %d tasks", count + 1);
            return false;
        }
        if (count > 0) java_lang_System::arraycopy(queue, 0, grown, 0, count + 1);
        queue = grown;
    }
    queue->data()[++count] = task;
    fixUp(count);
    return true;
}

void java_util_TaskQueue::removeMin() {
    if (count < 1) return;
    // The last task fills the gap and then sinks. A sole task is copied onto itself, the next line
    // clears it, and fixDown finds no child.
    queue->data()[1] = queue->data()[count];
    queue->data()[count--] = nullptr;
    fixDown(1);
}

void java_util_TaskQueue::rescheduleMin(int64_t newTime) {
    if (count < 1) return;
    getMin()->nextExecutionTime = newTime;
    fixDown(1);
}

void java_util_TaskQueue::swap(int32_t a, int32_t b) {
    Object** tasks = queue->data();
    Object* t = tasks[a];
    tasks[a] = tasks[b];
    tasks[b] = t;
}

void java_util_TaskQueue::fixUp(int32_t k) {
    while (k > 1) {
        int32_t parent = k / 2;
        if (get(parent)->nextExecutionTime <= get(k)->nextExecutionTime) break;
        swap(parent, k);
        k = parent;
    }
}

void java_util_TaskQueue::fixDown(int32_t k) {
    for (int32_t child; (child = 2 * k) <= count && child > 0; k = child) {
        // The earlier child must move up: for a parent of 50 with children 30 and 20, the 20 takes
        // the parent's place.
        if (child < count && get(child)->nextExecutionTime > get(child + 1)->nextExecutionTime)
            ++child;
        if (get(k)->nextExecutionTime <= get(child)->nextExecutionTime) break;
        swap(child, k);
    }
}

// ---- java_util_TimerThread -------------------------------------------------------

void java_util_TimerThread::run() { mainLoop(); }

void java_util_TimerThread::mainLoop() {
    if (!nullCheck(queue)) return;
    for (;;) {
        // Where a collection finds this thread when tasks follow each other
        // without a wait.
        parkForCollection();
        java_util_TimerTask* task = nullptr;
        bool fired = false;
        {
            SynchronizedScope syncQueue(queue);
            // After a cancel there is no wait at all. Otherwise the wait ends by timeout or by a
            // notify, and a queue still empty then ends the thread.
            if (queue->isEmpty() && newTasksMayBeScheduled) Object::wait(queue, kIdleWaitMs);
            if (queue->isEmpty()) {
                // Set before the monitor is released, so that the next sched sees it and starts a
                // new thread.
                loopEnded = 1;
                return;
            }
            task = queue->getMin();
            int64_t currentTime = 0;
            int64_t executionTime = 0;
            {
                SynchronizedScope syncTask(task->lock);
                // A cancelled task leaves the heap here, once it has come to the front, due or
                // not.
                if (task->state == java_util_TimerTask::kCancelled) {
                    queue->removeMin();
                    continue;
                }
                currentTime = timerNow();
                executionTime = task->nextExecutionTime;
                fired = executionTime <= currentTime;
                if (fired) {
                    if (task->period == 0) {
                        queue->removeMin();
                        task->state = java_util_TimerTask::kExecuted;
                    } else {
                        // The new time is set before the run, so the length of the run does not
                        // shift it. A task due at 5000 and taken at 5300 comes next at 6300 with
                        // period -1000, but at 6000 with period 1000.
                        queue->rescheduleMin(task->period < 0 ? addMs(currentTime, -task->period)
                                                              : addMs(executionTime, task->period));
                    }
                }
            }
            // At least 1 ms, as a task not fired is due after currentTime: due 5000 at clock 4200
            // waits 800. Whatever ends the wait, the loop looks at the front task afresh.
            if (!fired) Object::wait(queue, executionTime - currentTime);
        }
        if (fired) {
            // Both monitors are free here, so other threads can schedule during a long run. A
            // cancel from now on no longer stops this run.
            task->run();
            // An exception out of a task ends the thread (it stays pending
            // for the thread's end, which logs it).
            if (getPendingException() != nullptr) {
                // The tasks left in the queue stay there for the thread that the next sched
                // starts.
                SynchronizedScope syncQueue(queue);
                loopEnded = 1;
                return;
            }
        }
    }
}

// ---- java_util_Timer -------------------------------------------------------------

java_util_Timer::java_util_Timer() : Object(kClassId), queue(nullptr), thread(nullptr) {
    queue = newObject<java_util_TaskQueue>();
    if (queue == nullptr) return;
    thread = newObject<java_util_TimerThread>(queue);
    if (thread != nullptr) thread->start();
}

void java_util_Timer::schedule(java_util_TimerTask* task, int64_t delay) {
    if (delay < 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 261);
        return;
    }
    sched(task, addMs(timerNow(), delay), 0);
}

void java_util_Timer::schedule(java_util_TimerTask* task, java_util_Date* time) {
    if (!nullCheck(time)) return;
    sched(task, time->getTime(), 0);
}

void java_util_Timer::schedule(java_util_TimerTask* task, int64_t delay, int64_t period) {
    if (delay < 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 261);
        return;
    }
    if (period <= 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 262);
        return;
    }
    // The sign tells mainLoop the kind of repetition: negated, the period counts from the actual
    // start of a run; scheduleAtFixedRate passes it positive.
    sched(task, addMs(timerNow(), delay), -period);
}

void java_util_Timer::schedule(java_util_TimerTask* task, java_util_Date* firstTime, int64_t period) {
    if (period <= 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 262);
        return;
    }
    if (!nullCheck(firstTime)) return;
    sched(task, firstTime->getTime(), -period);
}

void java_util_Timer::scheduleAtFixedRate(java_util_TimerTask* task, int64_t delay, int64_t period) {
    if (delay < 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 261);
        return;
    }
    if (period <= 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 262);
        return;
    }
    sched(task, addMs(timerNow(), delay), period);
}

void java_util_Timer::scheduleAtFixedRate(java_util_TimerTask* task, java_util_Date* firstTime,
                                          int64_t period) {
    if (period <= 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 262);
        return;
    }
    if (!nullCheck(firstTime)) return;
    sched(task, firstTime->getTime(), period);
}

void java_util_Timer::sched(java_util_TimerTask* task, int64_t time, int64_t period) {
    // Also catches a delay so large that the sum wrapped: clock 5000 plus INT64_MAX is negative.
    if (time < 0) {
        raise(ClassId::java_lang_IllegalArgumentException, 263);
        return;
    }
    if (!nullCheck(task) || !nullCheck(queue)) return;
    SynchronizedScope syncQueue(queue);
    // Must come before the thread is replaced: a fresh thread starts with the flag at 1, which
    // would bring a cancelled timer back to life.
    if (thread != nullptr && !thread->newTasksMayBeScheduled) {
        raise(ClassId::java_lang_IllegalStateException, 264);
        return;
    }
    if (thread == nullptr || thread->loopEnded || !java_lang_Thread::isAlive(thread)) {
        java_util_TimerThread* fresh = newObject<java_util_TimerThread>(queue);
        if (fresh != nullptr) {
            thread = fresh;
            if (thread->start() < 0) DebugPrintf("Timer.sched: no thread for the timer");
        }
    }
    {
        SynchronizedScope syncTask(task->lock);
        if (task->state != java_util_TimerTask::kVirgin) {
            raise(ClassId::java_lang_IllegalStateException, 265);
            return;
        }
        task->nextExecutionTime = time;
        task->period = period;
        task->state = java_util_TimerTask::kScheduled;
    }
    if (!queue->add(task)) {
        // The task did not get into the heap; back to virgin, it can be scheduled again.
        SynchronizedScope syncTask(task->lock);
        task->state = java_util_TimerTask::kVirgin;
        return;
    }
    // The loop sleeps until the former front task is due, or in the idle wait; a task behind the
    // front does not shorten that sleep.
    if (queue->getMin() == task) Object::notify(queue, 1);
}

void java_util_Timer::cancel() {
    if (!nullCheck(queue)) return;
    SynchronizedScope syncQueue(queue);
    // Cleared before the notify: the woken loop finds an empty queue and ends without another idle
    // wait. A run in progress finishes first.
    if (thread != nullptr) thread->newTasksMayBeScheduled = 0;
    queue->clear();
    Object::notify(queue, 1);
}
