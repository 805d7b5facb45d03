// Durations as people read them on a clock.
#pragma once

#include <cstdint>
#include <string>

namespace oravi {

// "4:05" under an hour, "1:02:03" from an hour on; whole seconds, negative counted as 0. The caller
// decides how a fraction rounds.
std::string clockText(std::int64_t seconds);

// A position or length in sample frames as people read it: "m:ss.mmm" under an hour,
// "h:mm:ss.mmm" from an hour on, rounded to the nearest millisecond; a negative value keeps its
// sign. Every stem length, offset, song length and show total in the window uses it, so they read
// alike and add up by eye.
std::string frameClockText(std::int64_t frames, std::int64_t sampleRate);

}  // namespace oravi
