/*
 * Formats durations as clock text: clockText from whole seconds, and frameClockText from sample
 * frames rounded to milliseconds in integer arithmetic only.
 */
#include "base/ClockText.h"

#include <cstdio>

namespace oravi {

std::string clockText(std::int64_t seconds) {
    const auto whole = static_cast<long long>(seconds < 0 ? 0 : seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

std::string frameClockText(std::int64_t frames, std::int64_t sampleRate) {
    if (sampleRate <= 0) return "-:--.---";
    // Whole milliseconds, halves away from zero, in integers: a 60-minute song at any rate fits.
    const auto magnitude = static_cast<long long>(frames < 0 ? -frames : frames);
    const auto rate = static_cast<long long>(sampleRate);
    // Rounds half up on the magnitude. At 44100 Hz, 22050 frames gives (22050000 + 22050) / 44100
    // = 500 ms, shown as "0:00.500".
    const auto millis = (magnitude * 1000 + rate / 2) / rate;
    const auto seconds = millis / 1000;
    char text[48];
    // The sign is dropped when the value rounds to 0 ms. At 44100 Hz, -1 frame gives (1000 +
    // 22050) / 44100 = 0, so it prints "0:00.000" rather than "-0:00.000".
    const char* sign = frames < 0 && millis > 0 ? "-" : "";
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", sign, seconds / 3600,
                      seconds / 60 % 60, seconds % 60, millis % 1000);
    } else {
        std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", sign, seconds / 60, seconds % 60,
                      millis % 1000);
    }
    return text;
}

}  // namespace oravi
