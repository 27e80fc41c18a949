// Monitors: the re-entrant lock and the wait set of an object.
//
// Objects carry no lock of their own. The first monitorEnter on an object
// takes a Monitor record for it from the table kept by RuntimeProcess
// (keyed by the object's address); the object's destructor releases it.
// Waiting to enter and waiting in Object::wait are safe regions: a
// collection may run meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "runtime/Object.h"
#include "wince/wince.h"

// Set in Object::m_gcMark, above the mark bits, while the object has a
// record; written under RuntimeProcess::m_monitorLock.
constexpr uint8_t kHasMonitor = 0x80;

// A thread in Object::wait, listed on the record in arrival order.
struct MonitorWaiter {
    DWORD m_threadId = 0;
    bool m_notified = false;  // un-listed by a notify
    MonitorWaiter* m_next = nullptr;
    MonitorWaiter* m_previous = nullptr;
};

struct Monitor {
    Object* m_object = nullptr;  // null marks a free record
    // The fields below change under m_mutex, which no thread holds while it waits.
    std::mutex m_mutex;
    DWORD m_owner = 0;             // thread id of the holder, 0 when free
    int32_t m_entryCount = 0;      // entries the holder has made
    int32_t m_entrants = 0;        // threads waiting to take the lock
    std::condition_variable m_released;  // the lock became free
    std::condition_variable m_notified;  // waiters were un-listed
    MonitorWaiter* m_firstWaiter = nullptr;
    MonitorWaiter* m_lastWaiter = nullptr;
    Monitor* m_nextFree = nullptr;
};

// The records by object address: open addressing with linear probing, grown
// (or rebuilt) when used and deleted slots pass three quarters. Released
// records are kept for reuse. Every member runs under
// RuntimeProcess::m_monitorLock.
class MonitorTable {
public:
    MonitorTable() = default;
    ~MonitorTable();
    Monitor* find(const Object* object) const;
    // The object's record, taken when missing; null only when no memory is
    // left (logged; nothing changes).
    Monitor* findOrCreate(Object* object);
    // Frees the object's record: no allocation, no wait.
    void release(const Object* object);
    int32_t size() const { return m_used; }

    MonitorTable(const MonitorTable&) = delete;
    MonitorTable& operator=(const MonitorTable&) = delete;

private:
    int32_t slotOf(const Object* object) const;
    bool rebuild(int32_t capacity);

    Monitor** m_slots = nullptr;
    int32_t m_capacity = 0;
    int32_t m_used = 0;
    int32_t m_deleted = 0;
    Monitor* m_free = nullptr;
};

// Enters the object's monitor, waiting while another thread holds it; a
// thread may enter again what it holds.
void monitorEnter(Object* object);
// Leaves one entry; the last one frees the lock.
void monitorExit(Object* object);
// Entries the calling thread holds on the object's monitor.
int32_t monitorEntryCount(Object* object);
// Object::~Object: drops the record of an object that has one.
void releaseMonitor(Object* object);

// A synchronized block of native code: enters the monitor and leaves it on
// every way out, a pending exception included.
class SynchronizedScope {
public:
    explicit SynchronizedScope(Object* object);
    ~SynchronizedScope();
    SynchronizedScope(const SynchronizedScope&) = delete;
    SynchronizedScope& operator=(const SynchronizedScope&) = delete;

private:
    Object* volatile m_object;  // kept in memory: the collector sees it
};
