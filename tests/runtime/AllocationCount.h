// Counts the calling thread's operator new calls while counting is on
// (tests/runtime/AllocationCount.cpp replaces the global operators).
#pragma once

#include <cstdint>

void setAllocationCounting(bool on);
int64_t countedAllocations();
