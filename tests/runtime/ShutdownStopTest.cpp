// The shut-down stops every other thread for good: a thread whose sleep ends
// after the runtime has closed stays stopped instead of running on over the
// freed heaps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>

#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/ThreadTestSupport.h"

namespace {

std::atomic<int> g_started{0};
std::atomic<int> g_wakes{0};

void sleepInALoop(thread_test::TestThread*) {
    g_started = 1;
    for (;;) {
        // Busy between sleeps, so the stop often begins while it runs and
        // its next sleep parks for the collection.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
        java_lang_Thread::sleep(1);
        ++g_wakes;
    }
}

class ShutdownStopTest : public RuntimeFixture {};

TEST_F(ShutdownStopTest, ASleeperWakingAfterTheCloseStaysStopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            newObject<thread_test::TestThread>(sleepInALoop, nullptr)->start();
            while (g_started == 0) java_lang_Thread::sleep(1);
            impl->suspendAllThreads();
            app->closeRuntime();
            const int wakes = g_wakes;
            // Several sleeps end while the stop is in force.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::_Exit(g_wakes == wakes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
