// Threads of the layer: creation suspended, suspension of another thread and
// of the calling one, register contexts, priorities, handles, the platform
// type and the blocking hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "wince/wince.h"

namespace {

// Polls the condition about once a millisecond and gives up after ten seconds, so a wait that
// never ends becomes a false return and not a hung run. The condition is tried before the clock,
// so one that already holds returns true at once.
template <class Pred>
bool eventually(Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Shared between a test and its thread. The block lives on the test's stack, so the thread bodies
// store done as their last access and the tests wait for it before they return.
struct Flags {
    std::atomic<bool> ran{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> turns{0};
    std::atomic<uintptr_t> local{0};
};

DWORD setRan(LPVOID p) {
    auto* f = static_cast<Flags*>(p);
    f->ran = true;
    f->done = true;
    return 0;
}

TEST(WinceThreadsTest, ACreatedSuspendedThreadRunsOnlyAfterResume) {
    Flags f;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, setRan, &f, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());

    // Not yet run: its context is its initial stack pointer.
    CONTEXT c{};
    c.ContextFlags = CONTEXT_CONTROL;
    EXPECT_TRUE(GetThreadContext(h, &c));
    EXPECT_NE(c.Rsp, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(f.ran.load());

    // ResumeThread returns the count from before the call: 1 for a thread created suspended, then
    // 0 below, where there is nothing left to resume.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_TRUE(eventually([&] { return f.done.load(); }));
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

DWORD spin(LPVOID p) {
    auto* f = static_cast<Flags*>(p);
    volatile int marker = 0;
    f->local = uintptr_t(&marker);
#if defined(__x86_64__) && !defined(TV_TSAN)
    // A known value in r12 while spinning, for the register context.
    register uint64_t value asm("r12") = 0x5EED5EED5EED5EEDull;
    // The empty asm claims to read and change r12, so the compiler has to keep the value in that
    // register on each turn and cannot fold it away as a constant.
    asm volatile("" : "+r"(value));
    while (!f->stop.load(std::memory_order_relaxed)) {
        f->turns.fetch_add(1, std::memory_order_relaxed);
        asm volatile("" : "+r"(value));
    }
#else
    while (!f->stop.load()) {
        f->turns.fetch_add(1);
        Sleep(1);
    }
#endif
    f->done = true;
    return 0;
}

TEST(WinceThreadsTest, SuspendingAnotherThreadStopsItAndShowsItsRegisters) {
    Flags f;
    HANDLE h = CreateThread(nullptr, 0, spin, &f, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // The thread stores the address of its local before the loop, so counted turns show that the
    // address is there to compare with.
    ASSERT_TRUE(eventually([&] { return f.turns.load() > 10; }));

    CONTEXT running{};
    running.ContextFlags = CONTEXT_FULL;
    EXPECT_FALSE(GetThreadContext(h, &running)) << "a running thread has no context";

    EXPECT_EQ(SuspendThread(h), 0u);
    // Read after SuspendThread has returned: an equal count 20 ms later means the thread had
    // already stopped by then, not some time afterwards.
    uint64_t stopped = f.turns.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(f.turns.load(), stopped);

    CONTEXT c{};
    c.ContextFlags = CONTEXT_FULL;
    ASSERT_TRUE(GetThreadContext(h, &c));
    // Stacks grow downwards, so the stack pointer should be at or below the local; 64 bytes of
    // slack let the local lie slightly beneath it. The next check bounds the distance to 1 MiB.
    EXPECT_LE(c.Rsp, f.local.load() + 64) << "the stack pointer lies in the thread's frames";
    EXPECT_GT(c.Rsp + (1 << 20), f.local.load());
    EXPECT_NE(c.Rip, 0u);
#if defined(__x86_64__) && !defined(TV_TSAN)
    EXPECT_EQ(c.R12, 0x5EED5EED5EED5EEDull);
#endif

    // Suspensions count; the thread runs again at 0.
    EXPECT_EQ(SuspendThread(h), 1u);
    // Two suspensions need two resumptions: this one takes the count from 2 to 1 and the thread
    // must stay still.
    EXPECT_EQ(ResumeThread(h), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(f.turns.load(), stopped);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_TRUE(eventually([&] { return f.turns.load() > stopped; }));

    // A second suspension right after the resumption.
    EXPECT_EQ(SuspendThread(h), 0u);
    EXPECT_EQ(ResumeThread(h), 1u);
    // Set after the count is back at 0, because a suspended thread could not see the flag and done
    // would never come.
    f.stop = true;
    EXPECT_TRUE(eventually([&] { return f.done.load(); }));
    CloseHandle(h);
}

DWORD suspendSelf(LPVOID p) {
    auto* f = static_cast<Flags*>(p);
    f->ran = true;
    SuspendThread(GetCurrentThread());
    f->done = true;
    return 0;
}

TEST(WinceThreadsTest, AThreadSuspendsItselfUntilAnotherResumesIt) {
    Flags f;
    HANDLE h = CreateThread(nullptr, 0, suspendSelf, &f, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(eventually([&] { return f.ran.load(); }));
    // The thread sets ran just before it suspends itself. A resume sent in that gap would find a
    // count of 0 and be lost, leaving the thread suspended for good, so the test first waits until
    // a context can be read.
    ASSERT_TRUE(eventually([&] {
        CONTEXT c{};
        c.ContextFlags = CONTEXT_CONTROL;
        return GetThreadContext(h, &c) == TRUE;
    })) << "suspended threads have a context";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(f.done.load());
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_TRUE(eventually([&] { return f.done.load(); }));
    CloseHandle(h);
}

TEST(WinceThreadsTest, PriorityLevelsZeroToSevenAreRecordedOthersRefused) {
    Flags f;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, setRan, &f, CREATE_SUSPENDED, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
    for (int level = 0; level <= 7; ++level) {
        EXPECT_TRUE(SetThreadPriority(h, level));
        EXPECT_EQ(GetThreadPriority(h), level);
    }
    for (int bad : {-1, 8, 100}) {
        EXPECT_FALSE(SetThreadPriority(h, bad)) << bad;
        // A refused level must leave the old one in place, which is 7 from the end of the loop
        // above.
        EXPECT_EQ(GetThreadPriority(h), 7) << bad;
    }
    // The id names the same thread; the pseudo-handle names the caller.
    HANDLE byId = reinterpret_cast<HANDLE>(uintptr_t(id));
    EXPECT_TRUE(SetThreadPriority(byId, 2));
    EXPECT_EQ(GetThreadPriority(h), 2);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), 5));
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId()))), 5);
    // The calling thread also runs the tests that follow, so its priority is put back.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

    ResumeThread(h);
    EXPECT_TRUE(eventually([&] { return f.done.load(); }));
    CloseHandle(h);
}

TEST(WinceThreadsTest, ThreadHandlesAndEventsAreToldApart) {
    Flags f;
    HANDLE thread = CreateThread(nullptr, 0, setRan, &f, CREATE_SUSPENDED, nullptr);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(thread, nullptr);
    // Thread handles cannot be waited on in this layer, which is why these tests poll a flag to
    // learn that a thread is done.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    EXPECT_FALSE(EventModify(thread, EVENT_SET));
    EXPECT_EQ(SuspendThread(event), SUSPEND_FAILED);
    EXPECT_EQ(ResumeThread(event), SUSPEND_FAILED);
    EXPECT_FALSE(SetThreadPriority(event, 3));
    EXPECT_EQ(GetThreadPriority(event), THREAD_PRIORITY_ERROR_RETURN);

    ResumeThread(thread);
    EXPECT_TRUE(eventually([&] { return f.done.load(); }));
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(event));
}

TEST(WinceThreadsTest, ThePlatformTypeIsNotAPocketPC) {
    WCHAR buffer[64] = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(buffer), buffer, 0));
    std::u16string type(buffer);
    EXPECT_FALSE(type.empty());
    EXPECT_NE(type, u"PocketPC");
    WCHAR tiny[2];
    // A buffer too small for the name makes the call fail; the name is not cut to fit.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(tiny), tiny, 0));
    EXPECT_FALSE(SystemParametersInfoW(0, sizeof(buffer), buffer, 0));
}

// ---- blocking hooks ---------------------------------------------------------------

std::atomic<int> g_enters{0};
std::atomic<int> g_leaves{0};
// While this is set, the enter hook signals it. It stays null during the counted cases, so that
// the timed wait really runs into its timeout.
HANDLE g_signalOnEnter = nullptr;

void countEnter() {
    g_enters.fetch_add(1);
    // The layer holds none of its locks here: setting the very event the
    // call is about to wait for must not deadlock.
    if (g_signalOnEnter != nullptr) SetEvent(g_signalOnEnter);
}
void countLeave() { g_leaves.fetch_add(1); }

TEST(WinceThreadsTest, BlockingCallsBracketTheirWaitWithTheHooks) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WinceSetBlockingHooks(countEnter, countLeave);
    const struct {
        const char* call;
        void (*run)(HANDLE);
        // Expected calls of both hooks. A zero timeout cannot block, so it must not reach them.
        int hooked;
    } cases[] = {
        {"Sleep (5)", [](HANDLE) { Sleep(5); }, 1},
        {"Sleep (0)", [](HANDLE) { Sleep(0); }, 0},
        {"WaitForSingleObject (0)", [](HANDLE e) { WaitForSingleObject(e, 0); }, 0},
        {"WaitForSingleObject (10)", [](HANDLE e) { WaitForSingleObject(e, 10); }, 1},
    };
    for (const auto& c : cases) {
        g_enters = 0;
        g_leaves = 0;
        c.run(e);
        EXPECT_EQ(g_enters.load(), c.hooked) << c.call;
        EXPECT_EQ(g_leaves.load(), c.hooked) << c.call;
    }
    g_signalOnEnter = e;
    // Nothing else sets the event, so this endless wait returns only if the enter hook runs before
    // the wait and its signal is kept.
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    g_signalOnEnter = nullptr;
    WinceSetBlockingHooks(nullptr, nullptr);
    CloseHandle(e);
}

}  // namespace
