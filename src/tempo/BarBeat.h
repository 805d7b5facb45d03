// Musical positions as people count them: bar and beat, from 1, the way the meters of a tempo map
// lay them out.
#pragma once

#include <cstdint>
#include <string>

#include "tempo/SampleClock.h"

namespace oravi {

struct BarBeat {
    std::int64_t bar = 1;    // from 1
    std::int64_t beat = 1;   // from 1, in the beat unit of the meter in force
    std::int64_t ticks = 0;  // past that beat
    bool operator==(const BarBeat&) const = default;
};

// Where `tick` lies in `map` (validated). Bars are counted as the click track accents them: a
// meter change starts a new bar on its own tick, so the bar it cuts short still counts as one.
// A negative tick counts as tick 0.
BarBeat barBeatAt(const TempoMap& map, std::int64_t tick);

// The bar and beat of the last tick at or before `frame` on `clock`'s song.
BarBeat barBeatAtFrame(const SampleClock& clock, std::int64_t frame);

// "17.3" on a beat, "17.3.240" with the ticks past it.
std::string barBeatText(const BarBeat& position);

}  // namespace oravi
