/*
 * Exercises the Windows CE style calls behind wince.h: the tick clock, events, critical sections,
 * thread ids, memory status, random bytes and the new handler. The clock and the new handler are
 * process-wide state, so the tests that change them put them back before they end. Blocking
 * behaviour is checked with real std::thread workers, which are joined before their results are
 * read or the objects they use are released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "wince/wince.h"

namespace {

struct ClockGuard {
    // Returns to real speed from the current tick, so the count does not jump when a test ends,
    // even through a failed assertion.
    ~ClockGuard() { WinceSetClock(GetTickCount(), 1); }
};

TEST(WinceClock, TickWrapsAt32Bits) {
    ClockGuard guard;
    // Starts 16 ticks below the 32-bit limit, so a 100 ms wait has to cross it. From 0xFFFFFFF0,
    // 100 ticks later reads 84, and 84 - 0xFFFFFFF0 is still 100 in unsigned arithmetic.
    WinceSetClock(0xFFFFFFF0u, 1000);
    DWORD before = GetTickCount();
    Sleep(100);  // 100 ms of device time, 0.1 ms here
    while (GetTickCount() - before < 100) Sleep(1);
    DWORD after = GetTickCount();
    EXPECT_LT(after, before) << "the counter wrapped";
    EXPECT_GE(DWORD(after - before), 100u) << "unsigned differences survive the wrap";
    // The ull operand makes the sum 64 bits wide, giving 4294967380 instead of a wrapped 84.
    EXPECT_GE(GetTickCount64(), 0xFFFFFFF0u + 100ull) << "the 64-bit count goes on";
}

TEST(WinceClock, FastClockShortensSleepsAndWaits) {
    ClockGuard guard;
    WinceSetClock(5000, 100);
    DWORD start = GetTickCount();
    EXPECT_GE(start, 5000u);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 2000), WAIT_TIMEOUT);  // 20 ms of real time
    EXPECT_GE(GetTickCount() - start, 2000u);
    CloseHandle(e);
}

TEST(WinceEvent, AutoResetReleasesOneWaitAndResets) {
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "auto-reset after one wait";
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(e));
}

TEST(WinceEvent, ManualResetStaysSignalled) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(WinceEvent, SetFromAnotherThreadWakesAnInfiniteWait) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
        woke = true;
    });
    // Gives the waiter time to block. If it starts late the test still holds, since an auto-reset
    // event stays signalled until a wait consumes it.
    Sleep(20);
    EXPECT_FALSE(woke.load());
    SetEvent(e);
    waiter.join();
    EXPECT_TRUE(woke.load());
    CloseHandle(e);
}

TEST(WinceEvent, BadHandlesFail) {
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(EventModify(nullptr, EVENT_SET));
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_FALSE(EventModify(e, 99));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_TRUE(CloseHandle(e));
    // No handle is created between the two closes, so the old value cannot have been reissued.
    EXPECT_FALSE(CloseHandle(e)) << "a closed handle is refused";
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST(WinceCriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "re-entry by the owner";
    // The attempt needs its own thread, because the owner would simply re-enter.
    std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
    other.join();
    // One leave for each successful entry; after a single one the section would still be owned and
    // the next thread's try would fail.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread after([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    });
    after.join();
    DeleteCriticalSection(&cs);
}

TEST(WinceThreads, ThreadIdsDiffer) {
    DWORD mine = GetCurrentThreadId();
    DWORD theirs = 0;
    std::thread t([&] { theirs = GetCurrentThreadId(); });
    t.join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, GetCurrentThreadId());
}

TEST(WinceMemory, StatusReportsSomething) {
    MEMORYSTATUS s{};
    GlobalMemoryStatus(&s);
    EXPECT_EQ(s.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_GT(s.dwTotalPhys, 0u);
    EXPECT_LE(s.dwAvailPhys, s.dwTotalPhys);
}

// Two draws of 64 bytes differ, and a draw covers every byte it is asked for
// (a run of zeros where the buffer's end was left unfilled would show).
TEST(WinceRandom, FillsTheWholeBufferWithFreshBytes) {
    uint8_t a[64] = {}, b[64] = {};
    ASSERT_TRUE(CeGenRandom(sizeof a, a));
    ASSERT_TRUE(CeGenRandom(sizeof b, b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    int zerosAtEnd = 0;
    // Counts back from the last byte to the first nonzero one. Random data may end in a few zeros,
    // so up to seven are accepted.
    for (int i = 63; i >= 0 && a[i] == 0; --i) ++zerosAtEnd;
    EXPECT_LT(zerosAtEnd, 8);
    EXPECT_TRUE(CeGenRandom(0, nullptr));
    EXPECT_FALSE(CeGenRandom(4, nullptr));
}

int g_handlerCalls = 0;
// Returning 0 tells operator new to give up and throw; a nonzero result would make it retry the
// allocation.
int refuse(size_t) {
    ++g_handlerCalls;
    return 0;
}

TEST(WinceMemory, NewHandlerRunsOnAllocationFailure) {
#if defined(TV_ASAN) || defined(TV_TSAN)
    GTEST_SKIP() << "the sanitizer's allocator does not call the new handler";
#endif
    _PNH old = _set_new_handler(&refuse);
    bool threw = false;
    try {
        // The volatile size and pointer keep the compiler from removing the new/delete pair, which
        // would leave the handler uncalled.
        volatile size_t huge = size_t(1) << 62;
        void* volatile p = ::operator new(huge);
        ::operator delete(p);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    _set_new_handler(old);
    EXPECT_TRUE(threw);
    EXPECT_EQ(g_handlerCalls, 1);
}

}  // namespace
