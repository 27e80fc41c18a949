/*
 * Gives objects a re-entrant lock and a wait set, held in records that a hash table finds by
 * object address. Locking has two levels: the process-wide table lock covers finding and creating
 * a record, then the record's own m_mutex covers its owner, counts and waiter list. A thread holds
 * the monitor by having its id in m_owner, not by keeping m_mutex. Blocked threads sleep on
 * m_released for the lock or on m_notified for a notify; a thread in wait goes through m_notified
 * first and then has to win the lock back.
 */
#include "runtime/Monitor.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "runtime/RuntimeProcess.h"
#include "runtime/Exceptions.h"
#include "runtime/SafeRegion.h"

#include "log/DebugPrintf.h"

namespace {

// Marks a slot whose record was released. A null there would end the probe in slotOf too early and
// hide records placed further along. No real Monitor can sit at address 1, since the type is
// aligned.
Monitor* const kDeleted = reinterpret_cast<Monitor*>(uintptr_t(1));
constexpr int32_t kFirstCapacity = 64;

// Takes no lock itself: the caller must hold tableLock().
MonitorTable& table() { return RuntimeProcess::getInstance()->m_monitors; }
RuntimeLock& tableLock() { return RuntimeProcess::getInstance()->m_monitorLock; }

Monitor* findMonitor(Object* object) { return RuntimeProcess::getInstance()->getMonitor(object, false); }

// A wait of ms milliseconds of the layer's clock, as a real-time deadline.
std::chrono::steady_clock::time_point deadlineAfter(int64_t ms) {
    constexpr int64_t kLongest = int64_t(1) << 40;  // some 35 years
    // The cap keeps the product near 1.1e15, well inside int64_t. At a clock speed of 2, a wait of
    // 500 ms becomes 500 * 1000 / 2 = 250000 real microseconds.
    int64_t real = std::min(ms, kLongest) * 1000 / int64_t(WinceClockSpeed());
    return std::chrono::steady_clock::now() + std::chrono::microseconds(real);
}

void addWaiter(Monitor* m, MonitorWaiter* w) {
    w->m_previous = m->m_lastWaiter;
    w->m_next = nullptr;
    if (m->m_lastWaiter != nullptr) m->m_lastWaiter->m_next = w; else m->m_firstWaiter = w;
    m->m_lastWaiter = w;
}

// Needs m_mutex and a waiter that is still listed. One already removed has two null links, so a
// second call would clear both ends of the list and lose the other waiters.
void unlistWaiter(Monitor* m, MonitorWaiter* w) {
    if (w->m_previous != nullptr) w->m_previous->m_next = w->m_next; else m->m_firstWaiter = w->m_next;
    if (w->m_next != nullptr) w->m_next->m_previous = w->m_previous; else m->m_lastWaiter = w->m_previous;
    w->m_next = w->m_previous = nullptr;
}

// The lock is free and this thread takes it (m_mutex held).
void take(Monitor* m, DWORD self, int32_t entries) {
    m->m_owner = self;
    m->m_entryCount = entries;
}

// Runs with m_mutex held. Waking one thread is enough, as only one can take the lock. If a new
// arrival gets in first, the woken thread sees m_owner set and sleeps again, still counted in
// m_entrants for the next release.
void freeLock(Monitor* m) {
    m->m_owner = 0;
    m->m_entryCount = 0;
    if (m->m_entrants > 0) m->m_released.notify_one();
}

}  // namespace

// ---- the table ---------------------------------------------------------------------

MonitorTable::~MonitorTable() {
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_slots[i] != nullptr && m_slots[i] != kDeleted) delete m_slots[i];
    delete[] m_slots;
    while (m_free != nullptr) {
        Monitor* next = m_free->m_nextFree;
        delete m_free;
        m_free = next;
    }
}

// The slot holding the object's record, or -1.
int32_t MonitorTable::slotOf(const Object* object) const {
    if (m_capacity == 0) return -1;
    auto mask = uint32_t(m_capacity - 1);
    // The shift drops the zero bits of an 8-byte aligned address, and the slot comes from the
    // upper half of the product. The mask works as a modulus only because capacities are powers of
    // two. rebuild and findOrCreate must use the same formula.
    uint32_t i = uint32_t((uintptr_t(object) >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    for (int32_t probes = 0; probes < m_capacity; ++probes, i = (i + 1) & mask) {
        Monitor* m = m_slots[i];
        if (m == nullptr) return -1;
        if (m != kDeleted && m->m_object == object) return int32_t(i);
    }
    return -1;
}

Monitor* MonitorTable::find(const Object* object) const {
    int32_t slot = slotOf(object);
    return slot >= 0 ? m_slots[slot] : nullptr;
}

// Re-inserts the live records and leaves the deleted marks behind, so m_used stays as it is. Only
// the slots move, not the records, so pointers handed out by getMonitor remain valid. A failed
// allocation leaves the old table untouched.
bool MonitorTable::rebuild(int32_t capacity) {
    auto* slots = new (std::nothrow) Monitor*[size_t(capacity)]();
    if (slots == nullptr) return false;
    auto mask = uint32_t(capacity - 1);
    for (int32_t s = 0; s < m_capacity; ++s) {
        Monitor* m = m_slots[s];
        if (m == nullptr || m == kDeleted) continue;
        uint32_t i = uint32_t((uintptr_t(m->m_object) >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (slots[i] != nullptr) i = (i + 1) & mask;
        slots[i] = m;
    }
    delete[] m_slots;
    m_slots = slots;
    m_capacity = capacity;
    m_deleted = 0;
    return true;
}

Monitor* MonitorTable::findOrCreate(Object* object) {
    if (Monitor* m = find(object)) return m;
    // Deleted slots count too, since they lengthen probes like used ones. With 64 slots and 48
    // used, 49 * 2 = 98 exceeds 64 and the table doubles to 128; with 20 used and 28 deleted, 42
    // fits and it is rebuilt at 64.
    if ((m_used + m_deleted + 1) * 4 > m_capacity * 3) {
        int32_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity;
        while ((m_used + 1) * 2 > capacity) capacity *= 2;
        if (!rebuild(capacity)) {
            DebugPrintf("monitorEnter: no room for %d monitors", m_used + 1);
            return nullptr;
        }
    }
    Monitor* m = m_free;
    if (m != nullptr) {
        m_free = m->m_nextFree;
    } else if ((m = new (std::nothrow) Monitor) == nullptr) {
        DebugPrintf("monitorEnter: no room for a monitor");
        return nullptr;
    }
    m->m_nextFree = nullptr;
    m->m_owner = 0;
    m->m_entryCount = 0;
    m->m_entrants = 0;
    m->m_firstWaiter = m->m_lastWaiter = nullptr;
    m->m_object = object;

    auto mask = uint32_t(m_capacity - 1);
    // The lookup above has failed, so reusing the first deleted slot cannot create a second entry
    // for the object. The load limit guarantees a null slot, which ends the loop.
    uint32_t i = uint32_t((uintptr_t(object) >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    while (m_slots[i] != nullptr && m_slots[i] != kDeleted) i = (i + 1) & mask;
    if (m_slots[i] == kDeleted) --m_deleted;
    m_slots[i] = m;
    ++m_used;
    // The destructor of Object tests this bit, so an object without a record never touches the
    // table.
    object->m_gcMark = uint8_t(object->m_gcMark | kHasMonitor);
    return m;
}

void MonitorTable::release(const Object* object) {
    int32_t slot = slotOf(object);
    if (slot < 0) return;
    Monitor* m = m_slots[slot];
    m_slots[slot] = kDeleted;
    --m_used;
    ++m_deleted;
    m->m_object = nullptr;
    m->m_nextFree = m_free;
    m_free = m;
}

// The table lock is dropped on return. The record is released only with its object, so the caller
// must keep the object alive while using the pointer.
Monitor* RuntimeProcess::getMonitor(Object* object, bool create) {
    RuntimeLockGuard guard(m_monitorLock);
    return create ? m_monitors.findOrCreate(object) : m_monitors.find(object);
}

void releaseMonitor(Object* object) {
    // Run by the collector with the world stopped: no parked thread holds
    // the table lock, and nobody holds the record of an unreachable object.
    RuntimeLockGuard guard(tableLock());
    table().release(object);
}

// ---- entering and leaving ---------------------------------------------------------

void monitorEnter(Object* object) {
    if (!nullCheck(object)) return;
    parkPoint();
    Monitor* m = RuntimeProcess::getInstance()->getMonitor(object, true);
    if (m == nullptr) return;
    DWORD self = callerThreadId();
    std::unique_lock<std::mutex> lock(m->m_mutex);
    if (m->m_owner == self) {
        ++m->m_entryCount;
        return;
    }
    if (m->m_owner == 0) {
        take(m, self, 1);
        return;
    }
    // Counted before m_mutex is given up, so a holder leaving in the gap knows to notify. The wait
    // tests m_owner before sleeping, so that release is not missed.
    ++m->m_entrants;
    lock.unlock();
    Object* volatile keep = object;  // the record lives as long as its object
    {
        SafeRegion region;
        lock.lock();
        m->m_released.wait(lock, [m] { return m->m_owner == 0; });
        --m->m_entrants;
        take(m, self, 1);
        // lock outlives the block, so without this m_mutex would still be held while region is
        // destroyed.
        lock.unlock();
    }
    (void)keep;
}

void monitorExit(Object* object) {
    if (!nullCheck(object)) return;
    Monitor* m = findMonitor(object);
    DWORD self = callerThreadId();
    if (m == nullptr) {
        DebugPrintf("monitorExit: monitor not held");
        return;
    }
    std::lock_guard<std::mutex> lock(m->m_mutex);
    if (m->m_owner != self || m->m_entryCount <= 0) {
        DebugPrintf("monitorExit: monitor not held");
        return;
    }
    // After two enters the first exit leaves a count of 1 and the lock stays held; the second
    // frees it.
    if (--m->m_entryCount == 0) freeLock(m);
}

int32_t monitorEntryCount(Object* object) {
    if (object == nullptr) return 0;
    Monitor* m = findMonitor(object);
    if (m == nullptr) return 0;
    std::lock_guard<std::mutex> lock(m->m_mutex);
    return m->m_owner == callerThreadId() ? m->m_entryCount : 0;
}

SynchronizedScope::SynchronizedScope(Object* object) : m_object(object) { monitorEnter(object); }

SynchronizedScope::~SynchronizedScope() {
    // A null object was already reported by monitorEnter; the test avoids a second report.
    if (isLive(m_object)) monitorExit(m_object);
}

// ---- wait and notify ----------------------------------------------------------------

// Releases every entry the caller holds, waits until a notify un-lists it or
// the time-out passes, and takes the monitor back with as many entries.
void Object::wait(Object* object, int64_t timeout) {
    if (!nullCheck(object)) return;
    if (timeout < 0) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    Monitor* m = findMonitor(object);
    DWORD self = callerThreadId();
    std::unique_lock<std::mutex> lock;
    // Without a record nobody has entered the object; lock then stays empty and the next test
    // rejects the call.
    if (m != nullptr) lock = std::unique_lock<std::mutex>(m->m_mutex);
    if (m == nullptr || m->m_owner != self) {
        DebugPrintf("Object::wait: monitor not held");
        return;
    }
    // Lives on this thread's stack, so it must be off the list before wait returns. It is listed
    // before the lock is freed, and notify requires ownership, so no notify can slip in between.
    MonitorWaiter waiter;
    waiter.m_threadId = self;
    addWaiter(m, &waiter);
    // A thread that entered three times gives up all three entries here and gets a count of 3 back
    // from take.
    int32_t held = m->m_entryCount;
    freeLock(m);
    lock.unlock();

    Object* volatile keep = object;
    {
        SafeRegion region;
        lock.lock();
        auto notified = [&waiter] { return waiter.m_notified; };
        if (timeout == 0)
            m->m_notified.wait(lock, notified);
        else
            m->m_notified.wait_until(lock, deadlineAfter(timeout), notified);
        // The flag is read under m_mutex, so a notify that arrives just as the time runs out still
        // counts and the waiter is not removed twice.
        if (!waiter.m_notified) unlistWaiter(m, &waiter);
        // Being notified does not give the lock: the notifier keeps it until its last exit, so
        // this thread now queues like one in monitorEnter.
        ++m->m_entrants;
        m->m_released.wait(lock, [m] { return m->m_owner == 0; });
        --m->m_entrants;
        take(m, self, held);
        lock.unlock();
    }
    (void)keep;
}

// Wakes count waiters in the order they began to wait (-1: all); the others
// stay listed.
void Object::notify(Object* object, int32_t count) {
    if (!nullCheck(object)) return;
    Monitor* m = findMonitor(object);
    if (m == nullptr) return;  // never entered: nobody waits
    std::lock_guard<std::mutex> lock(m->m_mutex);
    if (m->m_owner != callerThreadId()) {
        DebugPrintf("Object::notify: monitor not held");
        return;
    }
    int32_t woken = 0;
    while (m->m_firstWaiter != nullptr && (count == -1 || woken < count)) {
        MonitorWaiter* w = m->m_firstWaiter;
        unlistWaiter(m, w);
        w->m_notified = true;
        ++woken;
    }
    // All waiters share one condition variable, so notify_one could wake a thread whose flag is
    // still false. With three waiting and a count of 2, the third wakes, finds its flag unset and
    // sleeps on.
    if (woken > 0) m->m_notified.notify_all();
}

void Object::notifyAll(Object* object) { notify(object, -1); }
