/*
 * Helper threads and the caller take indexes from one shared atomic counter, each carrying the
 * caller's progress tracker.
 */
#include "base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/Progress.h"

namespace oravi {

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const auto workers = std::min<std::size_t>(threads, count);
    // A count of 0 or 1, or a single thread, runs in order on the caller.
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    // The helpers count their bytes on the tracker of the thread that started them.
    auto* const tracker = ProgressScope::current();
    const auto drain = [&] {
        const ProgressScope scope(tracker);
        for (auto i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(drain);
    // The caller drains too; leaving scope destroys the jthreads, which joins them, so the call
    // returns only after every index is done.
    drain();
}

}  // namespace oravi
