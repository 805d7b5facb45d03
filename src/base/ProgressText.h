// The one line that says how far long work got, shared by the terminal's status line and the
// window's footer: the step, the song, the bytes, the rate and the time left.
#pragma once

#include <optional>
#include <string>

#include "base/Progress.h"

namespace oravi {

// "匯出 · 第3首，共10首 · 120.5 MB／1024.0 MB · 85.2 MB/s · 約剩0:11" in the current language. The rate
// and the time left appear once a second has passed: before that they are mostly start-up noise.
std::string progressText(const ProgressReport& report, double elapsedSeconds);

// Whole percent done, when the total is known.
std::optional<int> progressPercent(const ProgressReport& report);

}  // namespace oravi
