/*
 * Builds the status line from one report, appending each part only when its counts are known.
 * Songs appear when both counts are nonzero, and bytes as done of total or as done alone. Rate and
 * time left appear only after a second has passed with some bytes done.
 */
#include "base/ProgressText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ClockText.h"
#include "base/Messages.h"

namespace oravi {

namespace {

// A guess from the first second is mostly noise (cold caches, the first file's open).
constexpr double secondsBeforeEstimate = 1.0;

std::string megabytes(double bytes) {
    char text[32];
    // Decimal megabytes with one digit: 120500000 bytes gives "120.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

}  // namespace

std::string progressText(const ProgressReport& report, double elapsedSeconds) {
    std::string text = progressStepLabel(report.step);
    if (report.songs > 0 && report.song > 0) {
        const auto song = std::to_string(report.song);
        const auto songs = std::to_string(report.songs);
        text += uiText(" · 第" + song + "首，共" + songs + "首", " · song " + song + " of " + songs);
    }
    const auto done = static_cast<double>(report.bytesDone);
    const auto total = static_cast<double>(report.bytesTotal);
    if (report.bytesTotal > 0) {
        text += uiText(" · " + megabytes(done) + "／" + megabytes(total),
                       " · " + megabytes(done) + " of " + megabytes(total));
    } else if (report.bytesDone > 0) {
        text += " · " + megabytes(done);
    }
    if (elapsedSeconds >= secondsBeforeEstimate && report.bytesDone > 0) {
        const double rate = done / elapsedSeconds;
        text += " · " + megabytes(rate) + "/s";
        if (report.bytesTotal > report.bytesDone) {
            // Time left is the remaining bytes over the average rate so far: 900 MB left at 90
            // MB/s rounds to 10 seconds for clockText.
            const auto left = clockText(std::llround((total - done) / rate));
            text += uiText(" · 約剩" + left, " · about " + left + " left");
        }
    }
    return text;
}

std::optional<int> progressPercent(const ProgressReport& report) {
    if (report.bytesTotal <= 0) return std::nullopt;
    const auto done = std::clamp<std::int64_t>(report.bytesDone, 0, report.bytesTotal);
    // Done is clamped to [0, total], so the result stays within 0 to 100; 512 of 1024 bytes gives
    // 50, truncated toward zero.
    return static_cast<int>(done * 100 / report.bytesTotal);
}

}  // namespace oravi
