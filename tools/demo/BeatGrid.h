// Where the bars and beats of a tempo map fall, in ticks and in sample frames: the score the
// demonstration instruments play from, so every stem follows its song's tempo and meter changes.
#pragma once

#include <cstdint>
#include <vector>

#include "tempo/SampleClock.h"

namespace oravi::tools {

struct Beat {
    std::int64_t tick = 0;
    std::int64_t frame = 0;
    std::int64_t ticks = 0;   // length of the beat in ticks
    std::int64_t frames = 0;  // length of the beat in frames at the beat's own tempo
    int bar = 0;              // counted from 0 over the whole song
    int index = 0;            // beat within the bar, from 0
    int beatsInBar = 0;
    int denominator = 4;
};

class BeatGrid {
public:
    // The beats of the first `bars` bars. A meter change starts a new bar.
    BeatGrid(const SampleClock& clock, int bars);

    const std::vector<Beat>& beats() const { return beats_; }
    // Tick and frame just after the last bar.
    std::int64_t endTick() const { return endTick_; }
    std::int64_t endFrame() const { return clock_.frameAt(endTick_); }
    // Tick of the first beat of a bar; endTick() for the bar after the last.
    std::int64_t barTick(int bar) const;
    std::int64_t frameAt(std::int64_t tick) const { return clock_.frameAt(tick); }

private:
    const SampleClock& clock_;
    std::vector<Beat> beats_;
    std::int64_t endTick_ = 0;
};

}  // namespace oravi::tools
