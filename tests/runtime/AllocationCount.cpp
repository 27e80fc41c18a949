/*
 * Replaces the global operator new and delete with malloc and free, and adds to a counter while
 * the calling thread has counting on. The switch belongs to each thread, but the total is shared
 * and never set back, so compare countedAllocations before and after the code in question.
 */
#include "tests/runtime/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
std::atomic<int64_t> g_count{0};

void* allocate(std::size_t size) {
    if (t_counting) g_count.fetch_add(1);
    // malloc(0) may return null, which would look like a failure here, so size 0 asks for 1 byte.
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void setAllocationCounting(bool on) { t_counting = on; }
int64_t countedAllocations() { return g_count.load(); }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_counting) g_count.fetch_add(1);
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (t_counting) g_count.fetch_add(1);
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
