/*
 * Checks which warnings levelWarnings raises for a stem's measured levels and how they read. Each
 * case starts from levels that raise nothing, changes some fields, and compares the whole list of
 * texts, so both the thresholds and the order of the warnings are fixed. Another test checks the
 * Chinese texts, and a third checks the decibel formatting helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "levels/LevelWarnings.h"
#include "support/Environment.h"

namespace oravi {
namespace {

// Baseline that raises no warning: loudness above the -70 gate, a true peak under -1 dBTP, and
// zero DC on both of two channels.
StemLevels quietAndClean() {
    StemLevels levels;
    levels.integratedLoudness = -23.0;
    levels.truePeak = -6.0;
    levels.samplePeak = -6.5;
    levels.dcOffset = {0.0, 0.0};
    return levels;
}

// One boundary case: a name that also names the test, an edit applied to the baseline, and the
// exact warnings expected, in order.
struct BoundCase {
    std::string name;
    std::function<void(StemLevels&)> change;
    std::vector<std::string> warnings;
};

class WarningBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(WarningBounds, FireOnlyBeyondTheirBound) {
    // Pins English so that the expected texts match.
    test::ScopedLanguage english("en");
    auto levels = quietAndClean();
    GetParam().change(levels);
    EXPECT_EQ(levelWarnings(levels), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, WarningBounds,
    ::testing::Values(
        BoundCase{"clean", [](StemLevels&) {}, {}},
        BoundCase{"truePeakAtTheCeiling", [](StemLevels& l) { l.truePeak = -1.0; }, {}},
        BoundCase{"truePeakAboveTheCeiling",
                  [](StemLevels& l) { l.truePeak = -0.95; },
                  {"true peak above -1 dBTP"}},
        BoundCase{"loudnessAtTheGate", [](StemLevels& l) { l.integratedLoudness = -70.0; }, {}},
        BoundCase{"loudnessBelowTheGate", [](StemLevels& l) { l.integratedLoudness = -70.05; }, {"silent"}},
        BoundCase{"everyBlockGated", [](StemLevels& l) { l.integratedLoudness = -HUGE_VAL; }, {"silent"}},
        BoundCase{"allZero",
                  [](StemLevels& l) {
                      l.allZero = true;
                      // A stem of all zeros, with peaks at minus infinity, still gives only the
                      // single silent warning.
                      l.truePeak = l.samplePeak = -HUGE_VAL;
                  },
                  {"silent"}},
        BoundCase{"dcAtTheBound",
                  [](StemLevels& l) {
                      // A DC of exactly 0.001 in magnitude on either channel is still within
                      // bound.
                      l.dcOffset = {0.001, -0.001};
                  },
                  {}},
        BoundCase{"dcBeyondTheBoundOnBothChannels",
                  [](StemLevels& l) {
                      // Channels are counted from 1. A DC of -0.0011 gives 20·log10(0.0011) ≈
                      // -59.17, shown as -59.2, and 0.5 gives ≈ -6.02, shown as -6.0.
                      l.dcOffset = {-0.0011, 0.5};
                  },
                  {"DC offset of -59.2 dBFS on channel 1", "DC offset of -6.0 dBFS on channel 2"}},
        BoundCase{"everythingAtOnceInOrder",
                  [](StemLevels& l) {
                      // Fixes the order as clipping, true peak, silent, then DC. A time of 12.3456
                      // s is shown with three decimals as 12.346, and a DC of 0.02 as
                      // 20·log10(0.02) ≈ -33.98, or -34.0 dBFS.
                      l.clippedSamples = 2;
                      l.firstClipSeconds = 12.3456;
                      l.truePeak = 0.4;
                      l.integratedLoudness = -75;
                      l.dcOffset = {0.02};
                  },
                  {"clipping: 2 samples, the first at 12.346 s", "true peak above -1 dBTP", "silent",
                   "DC offset of -34.0 dBFS on channel 1"}}),
    [](const auto& info) { return info.param.name; });

// The same four warnings in Chinese: 1.5 s prints as 1.500, and a DC of 0.01 on the second channel
// gives -40.0 dBFS.
TEST(LevelWarnings, ChineseTexts) {
    test::ScopedLanguage chinese("zh");
    StemLevels levels = quietAndClean();
    levels.clippedSamples = 7;
    levels.firstClipSeconds = 1.5;
    levels.truePeak = 0.1;
    levels.allZero = false;
    levels.integratedLoudness = -80;
    levels.dcOffset = {0.0, 0.01};
    EXPECT_EQ(levelWarnings(levels),
              (std::vector<std::string>{"削波7個樣本，第一段在1.500秒", "真峰值高於-1 dBTP", "無聲",
                                        "第2聲道直流偏移-40.0 dBFS"}));
}

TEST(LevelWarnings, DecibelTextHasOneDecimalAndNoNegativeZero) {
    EXPECT_EQ(decibelText(-23.04), "-23.0");
    // -0.04 rounds to zero and prints without a minus sign, while minus infinity prints as -inf.
    EXPECT_EQ(decibelText(-0.04), "0.0");
    EXPECT_EQ(decibelText(6.06), "6.1");
    EXPECT_EQ(decibelText(-HUGE_VAL), "-inf");
}

}  // namespace
}  // namespace oravi
