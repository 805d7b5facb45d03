// A stem's waveform in a few hundred columns, gathered while its levels are measured so the picture
// costs no second read of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace oravi {

// At most this many columns per stem whatever its length: two floats each, 8 KiB a stem, so a whole
// show's overviews stay small. More than a detail view is wide on most screens.
constexpr std::size_t waveOverviewColumns = 1000;

struct WaveOverview {
    std::int64_t frames = 0;  // the stem's frames the columns cover, in order and evenly
    // Per column, the lowest and the highest decoded sample of any channel, full scale ±1, each
    // taken together with 0 (the centre line): a silent column has both at 0.
    std::vector<float> low;
    std::vector<float> high;

    std::size_t columns() const { return low.size(); }
    // The first frame of `column`; firstFrame(columns()) is `frames`.
    std::int64_t firstFrame(std::size_t column) const;
};

// Builds an overview from interleaved samples fed block by block in file order.
class WaveOverviewBuilder {
public:
    // `frames` (at least 1) is the stem's whole length; columns are min(frames, columns).
    WaveOverviewBuilder(std::int64_t frames, std::size_t channels, std::size_t columns = waveOverviewColumns);
    // The next `frames` frames of `channels` interleaved samples.
    void feed(const float* samples, std::size_t frames);
    // What was fed; the builder is spent.
    WaveOverview finish();

private:
    WaveOverview overview_;
    std::size_t channels_;
    std::int64_t next_ = 0;       // frame the next feed starts at
    std::size_t column_ = 0;      // column that frame lies in
    std::int64_t columnEnd_ = 0;  // first frame of the column after it
};

}  // namespace oravi
