/*
 * Builds per-column low and high sample values from interleaved float samples that are fed in file
 * order. The constructor sizes the columns and finds where the first one ends. Each feed call
 * splits its block at column boundaries and widens the current column's range, moving on when a
 * boundary is reached. finish hands the result over. Every column starts at 0, so its range always
 * includes the centre line.
 */
#include "levels/WaveOverview.h"

#include <algorithm>
#include <utility>

namespace oravi {

// With 2500 frames over 1000 columns, the columns start at 0, 2, 5, 7 and so on, so they alternate
// between 2 and 3 frames.
std::int64_t WaveOverview::firstFrame(std::size_t column) const {
    // Integer bounds, so every frame belongs to exactly one column; 60 minutes at any rate times
    // the column count fits in 64 bits.
    return frames * static_cast<std::int64_t>(column) / static_cast<std::int64_t>(columns());
}

WaveOverviewBuilder::WaveOverviewBuilder(std::int64_t frames, std::size_t channels, std::size_t columns)
    : channels_(channels) {
    overview_.frames = std::max<std::int64_t>(frames, 0);
    // A stem shorter than the requested column count gets one column per frame, so no column is
    // empty. Zero frames gives no columns, and every feed then does nothing.
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(overview_.frames, static_cast<std::int64_t>(columns)));
    overview_.low.assign(count, 0.0f);
    overview_.high.assign(count, 0.0f);
    columnEnd_ = count > 0 ? overview_.firstFrame(1) : 0;
}

void WaveOverviewBuilder::feed(const float* samples, std::size_t frames) {
    const auto count = overview_.columns();
    std::size_t done = 0;
    while (done < frames && column_ < count) {
        // The frames of this block that fall into the current column.
        const auto take = static_cast<std::size_t>(
            std::min<std::int64_t>(columnEnd_ - next_, static_cast<std::int64_t>(frames - done)));
        auto low = overview_.low[column_];
        auto high = overview_.high[column_];
        for (const float *sample = samples + done * channels_, *end = sample + take * channels_; sample < end;
             ++sample) {
            low = std::min(low, *sample);
            high = std::max(high, *sample);
        }
        overview_.low[column_] = low;
        overview_.high[column_] = high;
        done += take;
        next_ += static_cast<std::int64_t>(take);
        // After the last column fills, column_ equals count and the loop ends, so frames fed
        // beyond the stated length are not counted.
        if (next_ == columnEnd_ && ++column_ < count) columnEnd_ = overview_.firstFrame(column_ + 1);
    }
}

WaveOverview WaveOverviewBuilder::finish() { return std::move(overview_); }

}  // namespace oravi
