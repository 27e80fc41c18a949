// Roots: references held outside the managed heaps. The collector marks
// what is registered here (and what the conservative stack scan finds),
// never a field by name; each root carries an origin name that the
// "why alive" report shows.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class Object;

// Words that hold references, registered for as long as they exist (the
// platform's root words, the runtime's scratch buffer). Each word holds null
// or an object's start.
class RootSet {
public:
    struct Entry {
        Object* const* words;
        int32_t count;
        const char* origin;  // static text
    };

    // Registers count consecutive words starting at first.
    template <class T>
    void add(T* const* first, const char* origin, int32_t count = 1) {
        addWords(reinterpret_cast<Object* const*>(first), count, origin);
    }
    // Unregisters the words registered from first.
    void remove(const void* first);
    // Sets every registered word to null.
    void clearAll();
    // The entries at this moment.
    template <class Fn>
    void forEach(Fn&& fn) const {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Entry& e : m_entries) fn(e);
    }

private:
    void addWords(Object* const* first, int32_t count, const char* origin);

    mutable std::mutex m_lock;  // held briefly, never across a wait
    std::vector<Entry> m_entries;
};

// A managed object held by native code for one scope, on a registered
// thread: marked by every collection while the handle lives, and named by
// its origin in reports.
class RootHandleBase {
public:
    RootHandleBase(Object* object, const char* origin);
    ~RootHandleBase();
    Object* object() const { return m_object; }
    const char* origin() const { return m_origin; }
    RootHandleBase* next() const { return m_next; }

    RootHandleBase(const RootHandleBase&) = delete;
    RootHandleBase& operator=(const RootHandleBase&) = delete;

protected:
    Object* m_object;

private:
    const char* m_origin;
    RootHandleBase* m_prev = nullptr;
    RootHandleBase* m_next = nullptr;
};

template <class T>
class RootHandle : public RootHandleBase {
public:
    RootHandle(T* object, const char* origin)
        : RootHandleBase(reinterpret_cast<Object*>(object), origin) {}
    T* get() const { return reinterpret_cast<T*>(m_object); }
    T* operator->() const { return get(); }
    void reset(T* object) { m_object = reinterpret_cast<Object*>(object); }
};
