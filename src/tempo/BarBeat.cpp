#include "tempo/BarBeat.h"

#include <algorithm>

namespace oravi {

BarBeat barBeatAt(const TempoMap& map, std::int64_t tick) {
    tick = std::max<std::int64_t>(tick, 0);
    std::int64_t barsBefore = 0;
    const auto& meters = map.meters;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const auto& meter = meters[i];
        const auto beat = 4 * map.ppq / meter.denominator;
        const auto bar = beat * meter.numerator;
        const bool last = i + 1 == meters.size() || tick < meters[i + 1].tick;
        if (last) {
            const auto into = tick - meter.tick;
            return {barsBefore + into / bar + 1, into % bar / beat + 1, into % beat};
        }
        // Whole bars of this meter, and the one the next meter cuts short.
        barsBefore += (meters[i + 1].tick - meter.tick + bar - 1) / bar;
    }
    return {};  // a map without meters has no bars to count
}

BarBeat barBeatAtFrame(const SampleClock& clock, std::int64_t frame) {
    // The last tick whose frame lies at or before `frame`.
    return barBeatAt(clock.map(), clock.lastTickBefore(frame + 1));
}

std::string barBeatText(const BarBeat& position) {
    auto text = std::to_string(position.bar) + "." + std::to_string(position.beat);
    if (position.ticks != 0) text += "." + std::to_string(position.ticks);
    return text;
}

}  // namespace oravi
