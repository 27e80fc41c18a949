/*
 * Collects one CPU time per frame into lists keyed by frame kind and turns them into a text table
 * on demand. The lists share one mutex, while the switch and the two hooks are atomics that can be
 * read without it. Nothing is summarised while recording, so memory grows with the frame count
 * until clear.
 */
#include "platform/shell/FrameStats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include <time.h>

namespace frame_stats {
namespace {

struct Store {
    std::mutex lock;
    std::map<int32_t, std::vector<float>> frames;  // by kind, under lock
};
// Never destroyed: the table is printed from an exit handler.
Store& store() {
    static Store* s = new Store();
    return *s;
}

std::atomic<bool> g_enabled{false};
std::atomic<KindFn> g_kind{nullptr};
std::atomic<NameFn> g_name{nullptr};

// The nearest-rank percentile of sorted values.
float percentile(const std::vector<float>& sorted, double p) {
    // With 10 values, p = 50 gives rank 5 and index 4, and p = 99 gives ceil(9.9) = 10 and index
    // 9. The list must not be empty; table meets this because record creates a list only to add to
    // it.
    const size_t rank = size_t(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::max<size_t>(rank, 1) - 1];
}

}  // namespace

void setKinds(KindFn kind, NameFn name) {
    g_kind = kind;
    g_name = name;
}

void enable(bool on) { g_enabled = on; }
// Relaxed order is enough: the flag guards no other data.
bool enabled() { return g_enabled.load(std::memory_order_relaxed); }

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void record(double cpuMs) {
    const KindFn kind = g_kind.load();
    // The hook is asked before the lock is taken, so its run time does not hold up other users of
    // the store.
    const int32_t k = kind != nullptr ? kind() : 0;
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.frames[k].push_back(float(cpuMs));
}

void clear() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.frames.clear();
}

std::string table() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.frames.empty()) return {};
    const NameFn name = g_name.load();
    std::string out =
        "Frame statistics: the game thread's CPU time per frame in ms, by top screen\n"
        "  top screen                     frames    median       p99       max\n";
    char line[160];
    for (auto& [kind, values] : s.frames) {
        // Sorts a copy, which leaves the recorded lists in frame order.
        std::vector<float> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::string label =
            (name != nullptr ? name(kind) : std::string("frames")) + " (" + std::to_string(kind) + ")";
        std::snprintf(line, sizeof line, "  %-28s %8zu %9.3f %9.3f %9.3f\n", label.c_str(), sorted.size(),
                      double(percentile(sorted, 50)), double(percentile(sorted, 99)), double(sorted.back()));
        out += line;
    }
    return out;
}

}  // namespace frame_stats
