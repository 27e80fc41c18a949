/*
 * Keeps the registered ranges of root words, under one lock, and the list of scoped handles that
 * hangs off each thread's state. Handles take no lock here.
 */
#include "runtime/Roots.h"

#include <algorithm>

#include "runtime/RuntimeCore.h"

void RootSet::addWords(Object* const* first, int32_t count, const char* origin) {
    // Only the address is stored, so the words must stay valid until remove() is called with the
    // same start.
    if (first == nullptr || count <= 0) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.push_back(Entry{first, count, origin});
}

void RootSet::remove(const void* first) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Drops every entry with this start, duplicates included; an unknown address changes nothing.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [first](const Entry& e) { return e.words == first; }),
                    m_entries.end());
}

void RootSet::clearAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Nulls the words but leaves the ranges registered.
    for (const Entry& e : m_entries)
        for (int32_t i = 0; i < e.count; ++i) const_cast<Object**>(e.words)[i] = nullptr;
}

// Handles link into their thread's list; they are made and dropped in scope
// order, but either end may go first.
RootHandleBase::RootHandleBase(Object* object, const char* origin) : m_object(object), m_origin(origin) {
    ThreadState& state = currentThreadState();
    m_next = state.handles;
    if (m_next != nullptr) m_next->m_prev = this;
    state.handles = this;
}

RootHandleBase::~RootHandleBase() {
    ThreadState& state = currentThreadState();
    // A handle in the middle joins its neighbours; the newest one, with no m_prev, moves the list
    // head instead.
    if (m_prev != nullptr)
        m_prev->m_next = m_next;
    else if (state.handles == this)
        state.handles = m_next;
    if (m_next != nullptr) m_next->m_prev = m_prev;
}
