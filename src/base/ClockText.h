// Durations as people read them on a clock.
#pragma once

#include <cstdint>
#include <string>

namespace oravi {

// "4:05" under an hour, "1:02:03" from an hour on; whole seconds, negative counted as 0. The caller
// decides how a fraction rounds.
std::string clockText(std::int64_t seconds);

}  // namespace oravi
