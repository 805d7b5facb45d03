/*
 * Checks that the offset range at 48 kHz runs from 0 to sixty minutes of frames, 60 × 60 × 48000 =
 * 172800000, with both ends included.
 */
#include <gtest/gtest.h>

#include "model/ShowRules.h"

namespace oravi {
namespace {

TEST(OffsetRange, SixtyMinutesAtTheShowRate) {
    const auto range = Velmora::offsetRange(48000);
    EXPECT_EQ(range.lower, 0);
    EXPECT_EQ(range.upper, 172800000);
    EXPECT_TRUE(range.contains(172800000));
    EXPECT_FALSE(range.contains(172800001));
    EXPECT_FALSE(range.contains(-1));
}

}  // namespace
}  // namespace oravi
