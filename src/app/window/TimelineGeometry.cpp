/*
 * Converts a TimelinePlan's show frames to content pixels and back at one scale, and derives the
 * block rectangles, overlap strips, hit test and ruler ticks from that mapping. The geometry keeps
 * only a reference to the plan, so the plan must outlive it. The scale is clamped when the
 * geometry is built, which keeps every division by it away from zero.
 */
#include "app/window/TimelineGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/ClockText.h"
#include "package/PackageTables.h"

namespace oravi {

namespace {

// At least one second: an empty show still has a scale.
double showSeconds(const TimelinePlan& plan) {
    // Example: frames 0 to 96000 at 48000 Hz give 2 s; an empty show gives max(1, 0) = 1 s.
    const auto frames = plan.lastFrame - plan.firstFrame;
    return std::max(1.0, static_cast<double>(frames) / static_cast<double>(plan.sampleRate));
}

// C++ division truncates toward zero, so this steps one lower when the remainder is nonzero and
// the signs differ. For example, floorDivide(-1, 48000) gives -1, not 0. `by` must not be zero.
std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
    const auto quotient = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

// Content wider than this would overflow a scroll bar's range long before anyone could use it.
constexpr double widestContent = 1.0e9;

}  // namespace

// Only the magnitude goes to smpteNonDrop, and the minus sign is put in front here.
std::string timecodeText(std::int64_t timecodeFrame, std::int64_t timecodeFPS) {
    std::string text = timecodeFrame < 0 ? "-" : "";
    return text.append(smpteNonDrop(timecodeFrame < 0 ? -timecodeFrame : timecodeFrame, timecodeFPS));
}

// Seconds are floored before the sign is split off, so frame -1 at 48000 Hz reads as minus one
// second, not as zero.
std::string showClockText(std::int64_t frame, std::int64_t sampleRate) {
    const auto seconds = floorDivide(frame, sampleRate);
    std::string text = seconds < 0 ? "-" : "";
    return text.append(clockText(seconds < 0 ? -seconds : seconds));
}

TimelineGeometry::TimelineGeometry(const TimelinePlan& plan, double pixelsPerSecond)
    : plan_(plan), pixelsPerSecond_(std::clamp(pixelsPerSecond, 1.0e-6, largest(plan))) {}

// Example: a width of 1016 and a 100 s show give (1016 - 16) / 100 = 10 px/s. A width narrower
// than both margins clamps to 1e-6.
double TimelineGeometry::fitting(const TimelinePlan& plan, double width) {
    return std::clamp((width - 2 * margin) / showSeconds(plan), 1.0e-6, largest(plan));
}

// Example: a show of 10^7 s caps the scale at 1e9 / 1e7 = 100 px/s; shorter shows stop at 400.
double TimelineGeometry::largest(const TimelinePlan& plan) {
    return std::min(maxPixelsPerSecond, widestContent / showSeconds(plan));
}

double TimelineGeometry::x(std::int64_t frame) const {
    return margin + static_cast<double>(frame - plan_.firstFrame) * pixelsPerSecond_ /
                        static_cast<double>(plan_.sampleRate);
}

// The inverse of x(). Flooring gives the frame the pixel lies in, also to the left of the margin.
std::int64_t TimelineGeometry::frameAt(double x) const {
    return plan_.firstFrame + static_cast<std::int64_t>(std::floor(
                                  (x - margin) * static_cast<double>(plan_.sampleRate) / pixelsPerSecond_));
}

double TimelineGeometry::contentWidth() const { return x(plan_.lastFrame) + margin; }

double TimelineGeometry::contentHeight() const {
    // Each lane counts its gap, the last one included.
    return lanesTop() + static_cast<double>(plan_.lanes) * (laneHeight + laneGap);
}

TimelineRect TimelineGeometry::blockRect(const TimelineBlock& block) const {
    const auto left = x(block.startFrame);
    // An empty block still gets a rectangle 3 px wide.
    const auto width = std::max(minBlockWidth, x(block.endFrame) - left);
    return {left, lanesTop() + static_cast<double>(block.lane) * (laneHeight + laneGap), width, laneHeight};
}

std::optional<TimelineRect> TimelineGeometry::overlapRect(const TimelineBlock& block) const {
    // The strip runs from this block's start to the earlier of its own end and the previous
    // entry's end. It relies on block.index being the block's position in plan_.blocks.
    if (block.overlapFrames <= 0 || block.index == 0) return std::nullopt;
    const auto shared = std::min(block.endFrame, plan_.blocks[block.index - 1].endFrame);
    if (shared <= block.startFrame) return std::nullopt;
    auto rect = blockRect(block);
    rect.width = std::max(1.0, x(shared) - rect.x);
    return rect;
}

// Example for the reach: at 10 px/s and 48000 Hz, ceil(3 * 48000 / 10) = 14400 frames. Candidates
// come in setlist order with the empty blocks moved last, so the backward scan tests empty blocks
// first, then later entries before earlier ones.
std::optional<std::size_t> TimelineGeometry::blockAt(double px, double py) const {
    // A block drawn narrower than its frames could be found a little to its right.
    const auto reach = static_cast<std::int64_t>(
        std::ceil(minBlockWidth * static_cast<double>(plan_.sampleRate) / pixelsPerSecond_));
    const auto frame = frameAt(px);
    auto candidates = plan_.blocksBetween(frame - reach, frame + 1);
    // Songs of no known length are drawn over the song that starts where they stand.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [&](std::size_t index) { return !plan_.blocks[index].empty(); });
    for (auto found = candidates.rbegin(); found != candidates.rend(); ++found)
        if (blockRect(plan_.blocks[*found]).contains(px, py)) return *found;
    return std::nullopt;
}

// The first step whose spacing reaches 96 px wins. At 10 px/s, 5 s gives 50 px and 10 s gives 100
// px, so the step is 10. Below that, 86400 is returned even when its ticks are closer together.
std::int64_t TimelineGeometry::tickStep() const {
    static constexpr std::array<std::int64_t, 17> steps{1,   2,   5,    10,   15,   30,    60,    120,  300,
                                                        600, 900, 1800, 3600, 7200, 14400, 28800, 86400};
    for (const auto step : steps)
        if (static_cast<double>(step) * pixelsPerSecond_ >= minTickSpacing) return step;
    return steps.back();
}

std::vector<RulerTick> TimelineGeometry::ticks(double fromX, double toX) const {
    std::vector<RulerTick> found;
    const auto step = tickStep();
    const auto rate = plan_.sampleRate;
    // Starts on the multiple of the step at or before fromX's second; floor division rounds
    // negative frames down.
    auto second = floorDivide(floorDivide(frameAt(fromX), rate), step) * step;
    // The 10000 cap bounds the loop at any scale.
    for (; found.size() < 10000; second += step) {
        const auto frame = second * rate;
        const auto at = x(frame);
        if (at > toX) break;
        // `continue`, not `break`: ticks before fromX or before firstFrame can be followed by ones
        // inside.
        if (at < fromX || frame < plan_.firstFrame || frame > plan_.lastFrame) continue;
        // Whole seconds times the frame rate gives the tick's timecode frame count.
        found.push_back({frame, at, showClockText(frame, rate),
                         timecodeText(second * plan_.timecodeFPS, plan_.timecodeFPS)});
    }
    return found;
}

}  // namespace oravi
