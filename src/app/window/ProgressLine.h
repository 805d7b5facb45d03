// The footer's one line about running work: the same text as the terminal's status line.
#pragma once

#include <cstdint>
#include <string>

#include "base/ProgressText.h"

namespace oravi {

// `elapsedMilliseconds` is how long the report's step has been running.
std::string progressLine(const ProgressReport& report, std::int64_t elapsedMilliseconds);

}  // namespace oravi
