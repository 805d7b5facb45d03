// The text of the progress line a command keeps on a terminal: step, song, bytes, rate, time left.
#pragma once

#include <cstddef>
#include <string>

#include "base/Progress.h"

namespace oravi::commands {

// "Exporting · song 2 of 3 · 120.0 MB of 800.0 MB · 310.5 MB/s · 0:03 left", in the current
// language, cut to `columns` display columns. Rate and time left appear once `seconds` (since
// the step began) is long enough to say something.
std::string statusText(const ProgressReport& report, double seconds, std::size_t columns);

}  // namespace oravi::commands
