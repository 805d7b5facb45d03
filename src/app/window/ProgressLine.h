// The footer's one line about running work: the step, the song, how much is done and, once the
// step has run long enough to judge, roughly how long it still takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Progress.h"

namespace oravi {

// `elapsedMilliseconds` is how long the report's step has been running.
std::string progressLine(const ProgressReport& report, std::int64_t elapsedMilliseconds);

// Whole percent done, when the total is known.
std::optional<int> progressPercent(const ProgressReport& report);

}  // namespace oravi
