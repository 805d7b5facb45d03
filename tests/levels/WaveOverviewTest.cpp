#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "levels/LevelMeter.h"
#include "levels/LevelStems.h"
#include "levels/WaveOverview.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi {
namespace {

// Two channels whose samples name their frame: frame f holds +f/100 on the left and −f/100 on the
// right, so each column's extremes tell which frames it covered.
std::vector<float> ramp(std::int64_t frames) {
    std::vector<float> samples;
    for (std::int64_t f = 0; f < frames; ++f) {
        samples.push_back(static_cast<float>(f) / 100);
        samples.push_back(-static_cast<float>(f) / 100);
    }
    return samples;
}

TEST(WaveOverview, EveryFrameFallsIntoExactlyOneColumnWhateverTheBlocks) {
    const auto samples = ramp(10);
    // Columns cover frames 0–1, 2–4, 5–6, 7–9.
    for (const std::size_t block : {1u, 3u, 10u}) {
        WaveOverviewBuilder builder(10, 2, 4);
        for (std::size_t f = 0; f < 10; f += block)
            builder.feed(samples.data() + 2 * f, std::min<std::size_t>(block, 10 - f));
        const auto overview = builder.finish();
        ASSERT_EQ(overview.columns(), 4u);
        EXPECT_EQ(overview.frames, 10);
        EXPECT_EQ(overview.high, (std::vector<float>{0.01f, 0.04f, 0.06f, 0.09f})) << "block " << block;
        EXPECT_EQ(overview.low, (std::vector<float>{-0.01f, -0.04f, -0.06f, -0.09f})) << "block " << block;
        EXPECT_EQ(overview.firstFrame(4), 10);
    }
}

TEST(WaveOverview, AStemShorterThanTheColumnsHasAColumnPerFrame) {
    const auto samples = ramp(3);
    WaveOverviewBuilder builder(3, 2);
    builder.feed(samples.data(), 3);
    const auto overview = builder.finish();
    EXPECT_EQ(overview.columns(), 3u);
    EXPECT_EQ(overview.high.back(), 0.02f);
}

TEST(WaveOverview, ComesFromTheMeasuringReadAndShowsWhereTheStemIsSilent) {
    test::TempDir dir;
    ProgressTracker tracker(nullptr);
    // Three seconds of silence, then three of a half-scale 1 kHz sine on the right channel only: more than
    // one 1 MiB block, so the columns run across block ends.
    const auto format = test::pcmFormat(2, 48000, 24);
    test::WAVBuilder()
        .fmt(format)
        .data(format, 48000 * 6,
              [](std::uint64_t f, std::uint16_t c) {
                  return f >= 48000 * 3 && c == 1 ? 0.5 * std::sin(2 * std::numbers::pi * 1000 * f / 48000.0)
                                                  : 0.0;
              })
        .write(dir / "late.wav");
    const auto levels = measureStem(test::stemOf(dir / "late.wav"), tracker);
    const auto& overview = levels.overview;
    ASSERT_EQ(overview.columns(), waveOverviewColumns);
    EXPECT_EQ(overview.frames, 48000 * 6);
    for (std::size_t column = 0; column < overview.columns(); ++column) {
        if (column < overview.columns() / 2) {
            EXPECT_EQ(overview.low[column], 0.0f) << column;
            EXPECT_EQ(overview.high[column], 0.0f) << column;
        } else {
            // Each column spans 288 frames, six periods of 1 kHz, whose crests fall on samples.
            EXPECT_NEAR(overview.high[column], 0.5, 0.001) << column;
            EXPECT_NEAR(overview.low[column], -0.5, 0.001) << column;
        }
    }
}

}  // namespace
}  // namespace oravi
