/*
 * Walks the bars from tick 0, takes the meter in force at each bar's first tick, and records one
 * Beat per beat of that meter with its tick, frame and lengths read from the SampleClock; barTick
 * then searches that list.
 */
#include "demo/BeatGrid.h"

#include <stdexcept>

namespace oravi::tools {

BeatGrid::BeatGrid(const SampleClock& clock, int bars) : clock_(clock) {
    const auto& map = clock.map();
    std::int64_t tick = 0;
    for (int bar = 0; bar < bars; ++bar) {
        // The meter in force at the bar's first tick.
        const MeterEvent* meter = &map.meters.front();
        for (const auto& event : map.meters)
            if (event.tick <= tick) meter = &event;
        // A beat is a quarter note scaled by the denominator: with ppq 960, 4/4 gives 960 ticks
        // and 6/8 gives 480.
        const auto beatTicks = 4 * map.ppq / meter->denominator;
        for (int index = 0; index < meter->numerator; ++index) {
            Beat beat;
            beat.tick = tick;
            beat.frame = clock.frameAt(tick);
            beat.ticks = beatTicks;
            // Measured as a difference of two clock positions, so a tempo change inside the beat
            // is reflected in its length in frames.
            beat.frames = clock.frameAt(tick + beatTicks) - beat.frame;
            beat.bar = bar;
            beat.index = index;
            beat.beatsInBar = static_cast<int>(meter->numerator);
            beat.denominator = static_cast<int>(meter->denominator);
            beats_.push_back(beat);
            tick += beatTicks;
        }
    }
    endTick_ = tick;
}

std::int64_t BeatGrid::barTick(int bar) const {
    for (const auto& beat : beats_)
        if (beat.bar == bar) return beat.tick;
    // The bar just past the last one maps to endTick_, so a caller can ask where the song ends.
    if (!beats_.empty() && bar == beats_.back().bar + 1) return endTick_;
    throw std::out_of_range("no such bar");
}

}  // namespace oravi::tools
