// java_util_Timer and its family: java_util_TimerTask, java_util_TaskQueue
// and java_util_TimerThread.
//
// One background thread per timer runs its tasks in the order of their next
// execution time: milliseconds of the tick count that
// java_lang_System::currentTimeMillis reads, in 64 bits that go on past its
// 32-bit wrap (the same values until the wrap).
// A period of 0 is a one-shot task, a positive period a fixed rate, a
// negative one a fixed delay. A thread whose queue stays empty for 30 s
// ends; the next sched starts a new one on the same queue. Errors are
// pending exceptions.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"
#include "runtime/Thread.h"

class java_util_Date;

class java_util_TimerTask : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_TimerTask;
    static constexpr int32_t kVirgin = 0;
    static constexpr int32_t kScheduled = 1;
    static constexpr int32_t kExecuted = 2;
    static constexpr int32_t kCancelled = 3;

    // A new Object as the lock, state virgin, both times 0. Subclasses carry
    // their own class id.
    explicit java_util_TimerTask(uint16_t classId = kClassId);
    // Slot 5: the Runnable word for id 46, else null.
    void* getInterface(int32_t interfaceId) override;
    // The task's work (Runnable slot 0), run on the timer's thread.
    void run() override = 0;
    // Slot 6: answers whether the task was scheduled; it is cancelled after.
    virtual bool cancel();
    // Slot 7: the time of the most recent execution (next time less the
    // period of a fixed-rate task, plus it for a fixed delay).
    virtual int64_t scheduledExecutionTime();

    TV_REFERENCE_FIELDS(java_util_TimerTask, lock)

    Object* lock;
    int32_t state;
    int64_t nextExecutionTime;
    int64_t period;
};

// The tasks as a priority heap from element 1 (element 0 stays empty),
// earliest next execution time first.
class java_util_TaskQueue : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_TaskQueue;

    // Room for 3 tasks (an array of 4).
    java_util_TaskQueue();
    // Slots 6 and 7.
    virtual bool isEmpty();
    virtual void clear();

    int32_t size() const { return count; }
    java_util_TimerTask* get(int32_t i);
    java_util_TimerTask* getMin();
    // Doubles the array when it is full; false (logged, nothing added) when
    // the array heap has no room.
    bool add(java_util_TimerTask* task);
    void removeMin();
    // The first task gets the new time and sinks to its place.
    void rescheduleMin(int64_t newTime);

    TV_REFERENCE_FIELDS(java_util_TaskQueue, queue)

    ObjectArray* queue;
    int32_t count;

private:
    void fixUp(int32_t k);
    void fixDown(int32_t k);
    void swap(int32_t a, int32_t b);
};

class java_util_TimerThread : public java_lang_Thread {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_TimerThread;
    // How long an idle thread waits for a task before it ends.
    static constexpr int64_t kIdleWaitMs = 30000;

    explicit java_util_TimerThread(java_util_TaskQueue* queue)
        : java_lang_Thread(kClassId, nullptr), queue(queue) {}
    // Runnable slot 0: the main loop.
    void run() override;
    void mainLoop();

    TV_REFERENCE_FIELDS(java_util_TimerThread, queue, target)

    uint8_t newTasksMayBeScheduled = 1;
    // Set under the queue's monitor when the loop has ended: the thread
    // takes no more tasks, although it stays registered a moment longer.
    uint8_t loopEnded = 0;
    java_util_TaskQueue* queue;
};

class java_util_Timer : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Timer;

    // The queue and a started thread on it.
    java_util_Timer();

    // Negative delay: java_lang_IllegalArgumentException (pool entry 261);
    // period of 0 or less: the same with entry 262.
    void schedule(java_util_TimerTask* task, int64_t delay);
    void schedule(java_util_TimerTask* task, java_util_Date* time);
    void schedule(java_util_TimerTask* task, int64_t delay, int64_t period);
    void schedule(java_util_TimerTask* task, java_util_Date* firstTime, int64_t period);
    void scheduleAtFixedRate(java_util_TimerTask* task, int64_t delay, int64_t period);
    void scheduleAtFixedRate(java_util_TimerTask* task, java_util_Date* firstTime, int64_t period);
    // No more tasks: the queue is cleared and its thread woken to end.
    void cancel();

    // Negative time: IllegalArgumentException (263). A cancelled timer:
    // IllegalStateException (264). A task that is not virgin:
    // IllegalStateException (265). A timer whose thread has ended gets a
    // new one on the same queue.
    void sched(java_util_TimerTask* task, int64_t time, int64_t period);

    TV_REFERENCE_FIELDS(java_util_Timer, queue, thread)

    java_util_TaskQueue* queue;
    java_util_TimerThread* thread;
};
