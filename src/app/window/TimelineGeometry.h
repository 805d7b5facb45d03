// Where the timeline draws what: the ruler on top, a row of cue marks, then one lane per row of
// blocks, all in content pixels at one scale (pixels per second of show). Apart from any widget, so
// the layout, the ruler's steps and the hit test can be checked on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/window/TimelinePlan.h"

namespace oravi {

struct TimelineRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct RulerTick {
    std::int64_t frame = 0;
    double x = 0;
    std::string time;      // "1:05", "1:02:03"
    std::string timecode;  // "00:01:05:00" at the show's timecode rate
};

class TimelineGeometry {
public:
    static constexpr double margin = 8;         // before the show's first frame and after its last
    static constexpr double rulerHeight = 36;   // two lines: time above, timecode below
    static constexpr double cueRowHeight = 16;  // the cue marks' heads and names
    static constexpr double laneHeight = 36;    // a block: two lines of text
    static constexpr double laneGap = 4;
    static constexpr double minBlockWidth = 3;    // a song of no known length still shows
    static constexpr double minTickSpacing = 96;  // room for a timecode label
    static constexpr double maxPixelsPerSecond = 400;

    TimelineGeometry(const TimelinePlan& plan, double pixelsPerSecond);

    // The scale at which the whole show fits `width` pixels, and the bounds a zoom stays within.
    static double fitting(const TimelinePlan& plan, double width);
    static double largest(const TimelinePlan& plan);

    double pixelsPerSecond() const { return pixelsPerSecond_; }
    double x(std::int64_t frame) const;
    std::int64_t frameAt(double x) const;
    double contentWidth() const;
    double contentHeight() const;
    static constexpr double lanesTop() { return rulerHeight + cueRowHeight; }

    TimelineRect blockRect(const TimelineBlock& block) const;
    // The part of a block shared with the songs before it (its tail overlap), when it has one.
    std::optional<TimelineRect> overlapRect(const TimelineBlock& block) const;
    // The block under a point; where blocks meet, the one drawn on top: the later one, and a song of
    // no known length before any other.
    std::optional<std::size_t> blockAt(double x, double y) const;
    // The ruler's ticks between two content x positions, on whole steps of seconds chosen so the
    // labels do not touch.
    std::vector<RulerTick> ticks(double fromX, double toX) const;
    // The seconds between two ticks at this scale.
    std::int64_t tickStep() const;

private:
    const TimelinePlan& plan_;
    double pixelsPerSecond_;
};

// "HH:MM:SS:FF" of a count of timecode frames, with a minus sign before a negative one.
std::string timecodeText(std::int64_t timecodeFrame, std::int64_t timecodeFPS);
// A show frame as a clock time ("m:ss" or "h:mm:ss", whole seconds rounded down), signed.
std::string showClockText(std::int64_t frame, std::int64_t sampleRate);

}  // namespace oravi
