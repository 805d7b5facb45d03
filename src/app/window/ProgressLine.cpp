/*
 * Converts elapsed milliseconds to seconds and formats them through progressText.
 */
#include "app/window/ProgressLine.h"

namespace oravi {

std::string progressLine(const ProgressReport& report, std::int64_t elapsedMilliseconds) {
    return progressText(report, static_cast<double>(elapsedMilliseconds) / 1000.0);
}

}  // namespace oravi
