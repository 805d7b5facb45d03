#include "app/window/ProgressLine.h"

#include <algorithm>
#include <optional>

#include "base/Messages.h"

namespace oravi {

namespace {

// A guess from the first second is mostly noise (cold caches, the first file's open).
constexpr std::int64_t minimumElapsedForEstimate = 1000;

std::string minutesAndSeconds(std::int64_t seconds) {
    const auto rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

}  // namespace

std::optional<int> progressPercent(const ProgressReport& report) {
    if (report.bytesTotal <= 0) return std::nullopt;
    const auto done = std::clamp<std::int64_t>(report.bytesDone, 0, report.bytesTotal);
    return static_cast<int>(done * 100 / report.bytesTotal);
}

std::string progressLine(const ProgressReport& report, std::int64_t elapsedMilliseconds) {
    std::string line = progressStepLabel(report.step);
    if (report.songs > 0 && report.song > 0) {
        const auto song = std::to_string(report.song);
        const auto songs = std::to_string(report.songs);
        line += uiText(" · 第" + song + "首，共" + songs + "首", " · song " + song + " of " + songs);
    }
    const auto percent = progressPercent(report);
    if (!percent) return line;
    line += " · " + std::to_string(*percent) + "%";
    if (elapsedMilliseconds >= minimumElapsedForEstimate && report.bytesDone > 0 &&
        report.bytesDone < report.bytesTotal) {
        const auto left = static_cast<double>(elapsedMilliseconds) *
                          static_cast<double>(report.bytesTotal - report.bytesDone) /
                          static_cast<double>(report.bytesDone) / 1000.0;
        const auto time = minutesAndSeconds(static_cast<std::int64_t>(left + 0.5));
        line += uiText(" · 約剩" + time, " · about " + time + " left");
    }
    return line;
}

}  // namespace oravi
