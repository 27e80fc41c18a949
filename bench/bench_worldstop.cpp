// Stop-the-world latency: from the request (suspendAllThreads) until every
// other registered thread is parked, with six other threads, and a pause
// between stops. Busy threads allocate a small object after each slice of
// arithmetic (allocation is a park point) and yield every 64 slices;
// sleeping threads wait in java_lang_Thread::sleep, a safe region.
//
// Reference, measured in the same benchmark for as many stops: a plain
// mutex/condition-variable handshake with six threads doing the same slices
// (malloc/free in place of the allocation) and checking a flag after each.
//
// Counters: p50_us, p99_us and max_us of the runtime's stops, the
// handshake's p99 as plain_p99_us, and x_plain = plain p99 / p99 (goal for
// the busy threads: at least 1, with a p99 under 1 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/RuntimeProcess.h"
#include "runtime/ObjectManager.h"
#include "runtime/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 6;
constexpr int kYieldEvery = 64;  // slices between yields
constexpr int kPauseMs = 1;      // between stops

// What an allocating thread makes after each slice.
class BenchBox : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(0);
    BenchBox() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(BenchBox)
    int64_t value = 0;
};

struct Load {
    int64_t slice = 0;  // iterations between allocations; 0: the thread sleeps
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
};

uint64_t spin(int64_t iterations, uint64_t x) {
    for (int64_t i = 0; i < iterations; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

class LoadThread : public java_lang_Thread {
public:
    explicit LoadThread(Load* load) : java_lang_Thread(kClassId, nullptr), load(load) {}
    void run() override {
        load->running.fetch_add(1);
        uint64_t x = 1;
        for (int turn = 1; !load->stop.load(std::memory_order_relaxed); ++turn) {
            if (load->slice == 0) {
                java_lang_Thread::sleep(5);
                continue;
            }
            x = spin(load->slice, x);
            benchmark::DoNotOptimize(newObject<BenchBox>());
            if (turn % kYieldEvery == 0) java_lang_Thread::yield();
        }
        benchmark::DoNotOptimize(x);
    }
    TV_REFERENCE_FIELDS(LoadThread, target)
    Load* load;
};

// The reference: a flag checked after each slice, a count of parked
// threads and a generation that the restart moves on.
class PlainHandshake {
public:
    explicit PlainHandshake(int64_t slice) : m_slice(slice) {
        for (auto& t : m_threads) t = std::thread([this] { work(); });
    }
    ~PlainHandshake() {
        m_stop = true;
        for (auto& t : m_threads) t.join();
    }
    // Answers the time until every thread is parked, in microseconds.
    double stop() {
        auto start = Clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pending.store(true);
        m_allParked.wait(lock, [this] { return m_parked == kThreads; });
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        m_pending.store(false);
        ++m_generation;
        m_restarted.notify_all();
        return us;
    }

private:
    void work() {
        uint64_t x = 1;
        for (int turn = 1; !m_stop.load(std::memory_order_relaxed); ++turn) {
            if (m_slice == 0) {
                sleepParked();
                continue;
            }
            x = spin(m_slice, x);
            void* block = std::malloc(sizeof(BenchBox));
            benchmark::DoNotOptimize(block);
            std::free(block);
            if (m_pending.load(std::memory_order_relaxed)) park();
            if (turn % kYieldEvery == 0) std::this_thread::yield();
        }
        benchmark::DoNotOptimize(x);
    }
    // A sleep counts as parked, as a safe region does; the sleeper waits
    // for a stop under way to end before it goes on.
    void sleepParked() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (++m_parked == kThreads) m_allParked.notify_one();
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.lock();
        m_restarted.wait(lock, [&] { return !m_pending.load() || m_stop.load(); });
        --m_parked;
    }
    void park() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_pending.load()) return;
        uint64_t generation = m_generation;
        if (++m_parked == kThreads) m_allParked.notify_one();
        m_restarted.wait(lock, [&] { return m_generation != generation || m_stop.load(); });
        --m_parked;
    }

    int64_t m_slice;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pending{false};
    std::mutex m_mutex;
    std::condition_variable m_allParked;
    std::condition_variable m_restarted;
    int m_parked = 0;
    uint64_t m_generation = 0;
    std::thread m_threads[kThreads];
};

double percentile(std::vector<double>& samples, int pct) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() * size_t(pct) / 100];
}

void BM_StopTheWorldLatency(benchmark::State& state) {
    RuntimeProcess* impl = RuntimeProcess::getInstance();
    auto* app = RuntimeProcess::getInstance()->newRuntime();
    impl->setRuntime(app);
    impl->registerStartupThread();
    app->initRuntime();

    Load load;
    load.slice = state.range(0);
    LoadThread* threads[kThreads];
    for (auto*& t : threads) {
        t = newObject<LoadThread>(&load);
        t->start();
    }
    while (load.running.load() < kThreads) java_lang_Thread::sleep(1);

    std::vector<double> samples;
    for (auto _ : state) {
        java_lang_Thread::sleep(kPauseMs);
        auto start = Clock::now();
        impl->suspendAllThreads();
        auto parked = Clock::now();
        impl->resumeAllThreads();
        double seconds = std::chrono::duration<double>(parked - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    load.stop = true;
    for (auto* t : threads) t->join();
    app->closeRuntime();
    impl->setRuntime(nullptr);
    delete app;

    std::vector<double> plain;
    {
        PlainHandshake handshake(state.range(0));
        for (size_t i = 0; i < samples.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
            plain.push_back(handshake.stop());
        }
    }

    const double p99 = percentile(samples, 99);
    const double plainP99 = percentile(plain, 99);
    state.counters["p50_us"] = percentile(samples, 50);
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = samples.empty() ? 0 : samples.back();
    state.counters["plain_p99_us"] = plainP99;
    if (p99 > 0) state.counters["x_plain"] = plainP99 / p99;
    if (state.range(0) != 0) state.SetLabel("goal 1 max p99_us 1000");
}
// 0: six sleeping threads; else six busy threads with that many iterations
// (about a nanosecond each) between allocations.
BENCHMARK(BM_StopTheWorldLatency)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
