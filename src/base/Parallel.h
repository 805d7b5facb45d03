// Running independent pieces of work on every core while keeping results in their given order.
#pragma once

#include <cstddef>
#include <functional>

namespace oravi {

// Calls work(i) for every i in [0, count) on up to `threads` threads (0: one per core) and returns
// when all are done. The work must not throw; each call writes only its own result slot.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads = 0);

}  // namespace oravi
