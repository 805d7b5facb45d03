// The text of the progress line a command keeps on a terminal: step, song, bytes, rate, time left.
#pragma once

#include <cstddef>
#include <string>

#include "base/Progress.h"

namespace oravi::commands {

// The shared progress text (base/ProgressText), cut to `columns` display columns.
std::string statusText(const ProgressReport& report, double seconds, std::size_t columns);

}  // namespace oravi::commands
