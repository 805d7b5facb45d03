/*
 * Turns a tempo map's ticks into sample frames and lays out metronome clicks. The constructor
 * stores, for each tempo event, the running sum of microseconds-per-quarter times ticks up to that
 * event. frameAt finds the tempo in force and adds one more product to that sum. lastTickBefore
 * inverts frameAt with a binary search over ticks. clickPositions and clickCount share segmentEnd
 * and beatTicks, so they agree on every segment's bounds.
 */
#include "tempo/SampleClock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace oravi {

namespace {
// The end (exclusive) of meter i's ticks: the next meter, or one past `through`.
std::int64_t segmentEnd(const std::vector<MeterEvent>& meters, std::size_t i, std::int64_t through) {
    // Adding one to `through` makes `through` itself a click position when it falls on a beat.
    const std::int64_t afterThrough = through + 1;
    return i + 1 < meters.size() ? std::min(meters[i + 1].tick, afterThrough) : afterThrough;
}

// Ticks per beat: a quarter note is ppq ticks, so with ppq 480 a denominator of 8 gives 240;
// validate keeps this division exact.
std::int64_t beatTicks(std::int64_t ppq, const MeterEvent& meter) { return 4 * ppq / meter.denominator; }
}  // namespace

SampleClock TempoMap::clock(std::int64_t sampleRate) const { return SampleClock(*this, sampleRate); }

SampleClock::SampleClock(TempoMap map, std::int64_t sampleRate)
    : map_(std::move(map)), sampleRate_(sampleRate) {
    const auto& tempos = map_.tempos;
    if (tempos.empty()) throw std::invalid_argument("a sample clock needs at least one tempo event");
    // Every caller's frame of a tick goes through these sums, so they are accumulated once, in
    // double, in event order; cues, clicks and song ends computed from one tick therefore agree.
    startTickMicros_.reserve(tempos.size());
    startTickMicros_.push_back(static_cast<double>(tempos[0].microsecondsPerQuarter) *
                               static_cast<double>(tempos[0].tick));
    for (std::size_t i = 1; i < tempos.size(); ++i)
        startTickMicros_.push_back(startTickMicros_[i - 1] +
                                   static_cast<double>(tempos[i - 1].microsecondsPerQuarter) *
                                       static_cast<double>(tempos[i].tick - tempos[i - 1].tick));
}

std::int64_t SampleClock::frameAt(std::int64_t tick) const {
    const auto& tempos = map_.tempos;
    std::size_t lo = 0;
    std::size_t hi = tempos.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        // The search keeps tempos[lo].tick <= tick, so lo ends on the last tempo at or before the
        // tick; a tick before the first event uses tempo 0.
        if (tick < tempos[mid].tick)
            hi = mid;
        else
            lo = mid;
    }
    const double micros =
        static_cast<double>(tempos[lo].microsecondsPerQuarter) * static_cast<double>(tick - tempos[lo].tick) +
        startTickMicros_[lo];
    // The sums hold microseconds times ppq, so this divides by ppq and a million. For example,
    // 500000 per quarter at ppq 480, tick 480 and 48000 Hz gives 2.4e8 * 48000 / 4.8e8 = 24000.
    const double frame =
        micros * static_cast<double>(sampleRate_) / (static_cast<double>(map_.ppq) * 1'000'000.0);
    return static_cast<std::int64_t>(std::round(frame));
}

std::int64_t SampleClock::lastTickBefore(std::int64_t frame) const {
    std::int64_t lo = 0;
    std::int64_t hi = largestTick;
    while (hi - lo > 1) {
        const std::int64_t mid = (lo + hi) / 2;
        // This relies on frameAt never decreasing as ticks grow. lo's frame is always before
        // `frame`, or lo is 0, and hi is never returned, so the result stays below largestTick.
        if (frameAt(mid) < frame)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

std::vector<Click> SampleClock::clickPositions(std::int64_t through) const {
    const auto& meters = map_.meters;
    std::vector<Click> clicks;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const auto& meter = meters[i];
        const std::int64_t end = segmentEnd(meters, i, through);
        const std::int64_t step = beatTicks(map_.ppq, meter);
        // Bars count from the meter's own tick, so a meter change always starts on an accent.
        std::int64_t beat = 0;
        for (std::int64_t tick = meter.tick; tick < end; tick += step, ++beat)
            clicks.push_back({frameAt(tick), beat % meter.numerator == 0});
    }
    return clicks;
}

std::int64_t SampleClock::clickCount(std::int64_t through) const {
    const auto& meters = map_.meters;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const std::int64_t end = segmentEnd(meters, i, through);
        // This counts tick, tick + step and so on below end. With tick 0, end 961 and step 480
        // that is 960 / 480 + 1 = 3, matching clicks at 0, 480 and 960. A meter past `through`
        // adds nothing.
        if (meters[i].tick < end) count += (end - 1 - meters[i].tick) / beatTicks(map_.ppq, meters[i]) + 1;
    }
    return count;
}

}  // namespace oravi
