/*
 * Checks that frameClockText writes frames at a sample rate as m:ss.mmm, or h:mm:ss.mmm from an
 * hour on, rounded to the nearest millisecond and signed when negative, with placeholders for a
 * zero rate.
 */
#include <gtest/gtest.h>

#include "base/ClockText.h"

namespace oravi {
namespace {

struct Case {
    std::int64_t frames;
    std::int64_t rate;
    const char* text;
};

TEST(FrameClockText, ReadsAsMinutesSecondsAndMilliseconds) {
    // For example, 48000 * 65 + 24 frames is 65 s and 0.5 ms, which rounds up to 1:05.001, while
    // -10 frames round to zero and are shown unsigned.
    for (const auto& [frames, rate, text] :
         std::vector<Case>{{0, 48000, "0:00.000"},
                           {48000 * 65 + 24, 48000, "1:05.001"},  // half a millisecond rounds up
                           {23, 48000, "0:00.000"},               // under half
                           {48000 * 60 - 1, 48000, "1:00.000"},   // rounding carries into the minute
                           {44100 * 3600 + 44100 * 62, 44100, "1:01:02.000"},
                           {-48000, 48000, "-0:01.000"},
                           {-10, 48000, "0:00.000"},  // no "-0:00.000"
                           {1000, 0, "-:--.---"}})
        EXPECT_EQ(frameClockText(frames, rate), text) << frames << " at " << rate;
}

}  // namespace
}  // namespace oravi
