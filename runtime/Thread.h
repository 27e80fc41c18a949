// java_lang_Thread and the java_lang_Runnable interface.
//
// Every thread that runs managed code is registered in RuntimeProcess's
// table of eight entries, from java_lang_Thread::start until its run method
// returns; the collector stops and scans the registered threads.
#pragma once

#include <cstdint>

#include "runtime/Object.h"
#include "wince/wince.h"

// The interface: one table word, no data.
class java_lang_Runnable {
public:
    virtual void run() = 0;

protected:
    ~java_lang_Runnable() = default;
};

// Fields after the header: the Runnable word, priority, target (the only
// reference field). Not collectable while its thread is registered (class id
// exactly 51; the subclasses are collectable from construction, and the
// table keeps every registered thread object and its target alive).
class java_lang_Thread : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Thread;
    static constexpr int32_t kMinPriority = 1;
    static constexpr int32_t kNormPriority = 5;
    static constexpr int32_t kMaxPriority = 10;

    // Thread() and Thread(Runnable): priority 5, then the current thread's
    // priority applied with setPriority.
    explicit java_lang_Thread(Object* target = nullptr) : java_lang_Thread(kClassId, target) {}
    // For the thread subclasses, which carry their own class id.
    java_lang_Thread(uint16_t classId, Object* target);

    // Slot 3: pool entry 293, the hash code, entry 294, the priority, entry 125.
    String* toString() override;
    // Slot 5 (getRunnableInterface): the Runnable word for id 46, else null.
    void* getInterface(int32_t interfaceId) override;
    // Slot 6: registers the thread in the first free entry and starts a
    // system thread on threadProc; answers the entry index. A thread that
    // already has an entry answers it and starts nothing; with all entries
    // in use the start is refused (logged) and -1 answered.
    virtual int32_t start();
    // Slot 7.
    virtual int32_t getPriority();
    // Runnable slot 0: the target's run method when a target is set.
    void run() override;

    // Outside 1 to 10: java_lang_IllegalArgumentException pending, nothing
    // changed. Else stored and applied to the system thread.
    void setPriority(int32_t newPriority);
    // Returns at once on the calling thread's own Thread; else yields until
    // this thread has ended.
    void join();

    // System level = min(9 - priority, 7), applied to the registered thread
    // (the system refuses -1: priority 10 leaves the level unchanged).
    static void setPriority(java_lang_Thread* thread, int32_t priority);
    static int32_t systemPriorityFor(int32_t priority);
    // The system thread's body.
    static DWORD threadProc(LPVOID thread);
    // The Thread of the calling thread's entry, or null.
    static java_lang_Thread* currentThread();
    // Sleeps ms milliseconds of the layer's clock, parking first for a stop
    // under way (a thread parked longer than ms returns at once).
    static void sleep(int64_t ms);
    static void yield();
    static bool isAlive(java_lang_Thread* thread);
    static int32_t activeCount();

    TV_REFERENCE_FIELDS(java_lang_Thread, target)

    int32_t priority;
    Object* target;
};

// The Runnable word of an object, or null (getInterface (46)).
java_lang_Runnable* runnableOf(Object* object);
