// Converts between a song's ticks and its sample frames at one sample rate, and places the
// metronome clicks. Frame 0 is the song's tick 0.
#pragma once

#include <cstdint>
#include <vector>

#include "tempo/TempoMap.h"

namespace oravi {

struct Click {
    std::int64_t frame = 0;  // sample frame from the song's start
    bool accent = false;     // the first beat of a bar
    bool operator==(const Click&) const = default;
};

class SampleClock {
public:
    // `map` must be validated; a map without tempo events throws std::invalid_argument.
    SampleClock(TempoMap map, std::int64_t sampleRate);

    const TempoMap& map() const { return map_; }
    std::int64_t sampleRate() const { return sampleRate_; }
    // Per tempo event: microseconds from tick 0 to the event's tick, multiplied by the PPQ.
    const std::vector<double>& startTickMicros() const { return startTickMicros_; }

    // The frame of a tick, rounded to the nearest frame, halves away from zero.
    std::int64_t frameAt(std::int64_t tick) const;
    // The largest tick (0 to 268435454) whose frame lies before `frame`; 0 when none does.
    std::int64_t lastTickBefore(std::int64_t frame) const;
    // One click on every beat of the meter in force at ticks 0 to `through`, in time order.
    std::vector<Click> clickPositions(std::int64_t through) const;
    // The length clickPositions(through) would have, without building it.
    std::int64_t clickCount(std::int64_t through) const;

private:
    TempoMap map_;
    std::vector<double> startTickMicros_;
    std::int64_t sampleRate_;
};

}  // namespace oravi
