// Helpers for thread, monitor and world-stop tests: a Thread whose run calls
// a test function, a watchdog, and waits that keep the test thread parkable.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "runtime/RuntimeProcess.h"
#include "runtime/Thread.h"

namespace thread_test {

// A Thread (class id 51 unless given) whose run method calls body.
class TestThread : public java_lang_Thread {
public:
    using Body = void (*)(TestThread* self);
    TestThread(Body body, void* context) : TestThread(kClassId, body, context) {}
    TestThread(uint16_t classId, Body body, void* context)
        : java_lang_Thread(classId, nullptr), body(body), context(context) {}
    void run() override { body(this); }
    TV_REFERENCE_FIELDS(TestThread, target)

    template <class T>
    T* as() const {
        return static_cast<T*>(context);
    }

    Body body;
    void* context;
};

// Aborts the test program when a step takes longer than its limit (a hung
// collection or wait), naming the step. Touches no managed object.
class Watchdog {
public:
    Watchdog(const char* what, std::chrono::seconds limit) : m_what(what) {
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_cond.wait_for(lock, limit, [this] { return m_done; })) {
                std::fprintf(stderr, "watchdog: %s did not finish\n", m_what);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }

private:
    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    std::thread m_thread;
};

// Waits (sleeping through java_lang_Thread::sleep, so collections of other
// threads never wait for the caller) until pred holds or the limit passes.
template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        java_lang_Thread::sleep(1);
    }
    return true;
}

inline int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace thread_test
