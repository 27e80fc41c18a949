// Stop-the-world latency: from the request (suspendAllThreads) until every
// other registered thread is parked, with six other threads. Busy threads do
// a slice of arithmetic between safe points (parkForCollection, what
// java_lang_Thread::sleep does when a collection is pending, without its log
// lines); sleeping threads wait in java_lang_Thread::sleep, a safe region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "runtime/RuntimeProcess.h"
#include "runtime/ObjectManager.h"
#include "runtime/Thread.h"

namespace {

constexpr int kThreads = 6;

struct Load {
    int64_t slice = 0;  // iterations between safe points; 0: the thread sleeps
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
};

class LoadThread : public java_lang_Thread {
public:
    explicit LoadThread(Load* load) : java_lang_Thread(kClassId, nullptr), load(load) {}
    void run() override {
        load->running.fetch_add(1);
        volatile uint64_t x = 1;
        while (!load->stop.load(std::memory_order_relaxed)) {
            if (load->slice == 0) {
                java_lang_Thread::sleep(5);
                continue;
            }
            for (int64_t i = 0; i < load->slice; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
            parkForCollection();
        }
    }
    TV_REFERENCE_FIELDS(LoadThread, target)
    Load* load;
};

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
        auto start = std::chrono::steady_clock::now();
        impl->suspendAllThreads();
        auto parked = std::chrono::steady_clock::now();
        impl->resumeAllThreads();
        double seconds = std::chrono::duration<double>(parked - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["p50_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[samples.size() * 99 / 100];
        state.counters["max_us"] = samples.back();
    }

    load.stop = true;
    for (auto* t : threads) t->join();
    app->closeRuntime();
    impl->setRuntime(nullptr);
    delete app;
}
// 0: six sleeping threads; else six busy threads with that many iterations
// (about a nanosecond each) between safe points.
BENCHMARK(BM_StopTheWorldLatency)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
