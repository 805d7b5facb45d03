// Plain decimal text for times and tempos in the handoff's files (never exponent notation,
// which not every DAW reads).
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// `value` with up to `digits` decimals, trailing zeros and a trailing point removed.
std::string decimal(double value, int digits = 10);

// Frames at `rate` as seconds.
std::string seconds(std::int64_t frames, std::int64_t rate);

}  // namespace corvane
