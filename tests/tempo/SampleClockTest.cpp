/*
 * Tests SampleClock, built from a TempoMap and a sample rate, which turns ticks into audio frames
 * and back and lists metronome clicks. frameAt rounds to the nearest frame, with halves rounded
 * away from zero. lastTickBefore gives the last tick that starts strictly before a frame.
 * clickPositions and clickCount list and count clicks up to an inclusive end tick, with an accent
 * on the first beat of each bar.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tempo/SampleClock.h"

namespace oravi {
namespace {

const TempoMap at120 = {480, {{0, 500000}}, {{0, 4, 4}}};     // 50 frames a tick at 48 kHz
// 44100 Hz × 5000 µs / (441 ticks × 1,000,000 µs) gives the half frame per tick.
const TempoMap halfFrames = {441, {{0, 5000}}, {{0, 4, 4}}};  // 0.5 frames a tick at 44.1 kHz
const TempoMap doubleTime = {480, {{0, 500000}, {960, 250000}}, {{0, 4, 4}}};  // 50, then 25 frames a tick

// One row of the frameAt table; name labels the generated test, and map points at one of the
// file's constant maps.
struct FrameCase {
    const char* name;
    const TempoMap* map;
    std::int64_t sampleRate;
    std::int64_t tick;
    std::int64_t frame;
};

// Lets gtest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const FrameCase& c) { return out << c.name; }

class FrameAt : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameAt, RoundsToTheNearestFrameHalvesAwayFromZero) {
    const auto& c = GetParam();
    EXPECT_EQ(c.map->clock(c.sampleRate).frameAt(c.tick), c.frame);
}

// Worked cases: on halfFrames, tick 5 is 2.5 frames and rounds up to 3, tick -5 rounds to -3, and
// tick 4 is exactly 2. On doubleTime, tick 1440 is 48000 + 480 × 25 = 60000.
INSTANTIATE_TEST_SUITE_P(SampleClock, FrameAt,
                         ::testing::Values(FrameCase{"tick0", &at120, 48000, 0, 0},
                                           FrameCase{"tick1", &at120, 48000, 1, 50},
                                           FrameCase{"oneQuarter", &at120, 48000, 480, 24000},
                                           FrameCase{"halfFrameUp", &halfFrames, 44100, 1, 1},
                                           FrameCase{"twoAndAHalfUp", &halfFrames, 44100, 5, 3},
                                           FrameCase{"belowHalfDown", &halfFrames, 44100, 4, 2},
                                           FrameCase{"negativeHalfAwayFromZero", &halfFrames, 44100, -5, -3},
                                           FrameCase{"atTempoChange", &doubleTime, 48000, 960, 48000},
                                           FrameCase{"afterTempoChange", &doubleTime, 48000, 1440, 60000},
                                           FrameCase{"beforeTempoChange", &doubleTime, 48000, 959, 47950},
                                           FrameCase{"lastTick", &doubleTime, 48000, 0x0FFFFFFF,
                                                     48000 + (0x0FFFFFFFll - 960) * 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleClock, AccumulatesTempoStartsInMicrosecondsTimesPPQ) {
    // The second tempo starts 960 ticks in at 500000 µs a quarter, so 960 × 500000 = 480,000,000,
    // which is one second times ppq 480.
    EXPECT_EQ(doubleTime.clock(48000).startTickMicros(), (std::vector<double>{0, 480'000'000}));
}

TEST(SampleClock, LastTickBeforeAFrame) {
    const auto clock = at120.clock(48000);
    // Tick 960 falls exactly on frame 48000, so the last tick strictly before that frame is 959.
    EXPECT_EQ(clock.lastTickBefore(48000), 959);
    EXPECT_EQ(clock.lastTickBefore(48001), 960);
    EXPECT_EQ(clock.lastTickBefore(0), 0);
    // Frames at or before 0 clamp to tick 0.
    EXPECT_EQ(clock.lastTickBefore(-100), 0);
    // A frame far past the tick range gives 0x0FFFFFFE, never a tick beyond the largest.
    EXPECT_EQ(clock.lastTickBefore(std::int64_t{1} << 50), 0x0FFFFFFE);
}

TEST(SampleClock, TickToFrameToTickAcrossATempoChange) {
    const auto clock = doubleTime.clock(48000);
    for (const std::int64_t tick : {1, 479, 959, 960, 961, 1440, 100000}) {
        const auto frame = clock.frameAt(tick);
        // A tick's own frame still belongs to the tick before it, and one frame later belongs to
        // the tick itself, on both sides of the tempo change at 960.
        EXPECT_EQ(clock.lastTickBefore(frame), tick - 1) << tick;
        EXPECT_EQ(clock.lastTickBefore(frame + 1), tick) << tick;
    }
}

TEST(SampleClock, ClockNeedsATempo) {
    // A clock cannot be built from a map with no tempo at all.
    EXPECT_THROW(SampleClock(TempoMap{480, {}, {{0, 4, 4}}}, 48000), std::invalid_argument);
}

// Clicks as ticks: every map here runs at 50 frames a tick.
std::vector<std::pair<std::int64_t, bool>> clickTicks(const TempoMap& map, std::int64_t through) {
    std::vector<std::pair<std::int64_t, bool>> ticks;
    for (const auto& click : map.clock(48000).clickPositions(through)) {
        // A frame that is not a multiple of 50 would mean the click fell between ticks.
        EXPECT_EQ(click.frame % 50, 0);
        ticks.emplace_back(click.frame / 50, click.accent);
    }
    return ticks;
}

using Ticks = std::vector<std::pair<std::int64_t, bool>>;

TEST(ClickPositions, FourFourThroughTheNextDownbeat) {
    // The end tick is inclusive: 1920 adds the next downbeat, and 1919 leaves it out.
    EXPECT_EQ(clickTicks(at120, 1920),
              (Ticks{{0, true}, {480, false}, {960, false}, {1440, false}, {1920, true}}));
    EXPECT_EQ(clickTicks(at120, 1919), (Ticks{{0, true}, {480, false}, {960, false}, {1440, false}}));
}

TEST(ClickPositions, SixEightClicksEveryEighth) {
    const TempoMap map{480, {{0, 500000}}, {{0, 6, 8}}};
    // In 6/8 at ppq 480 a click falls on every eighth, 240 ticks apart; through 2880 that gives
    // clicks 0 to 12, with an accent on every sixth.
    const auto ticks = clickTicks(map, 2880);
    ASSERT_EQ(ticks.size(), 13u);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        EXPECT_EQ(ticks[k].first, static_cast<std::int64_t>(k) * 240);
        EXPECT_EQ(ticks[k].second, k % 6 == 0) << k;
    }
}

TEST(ClickPositions, MeterChangeOffTheBeatRestartsTheBar) {
    const TempoMap map{480, {{0, 500000}}, {{0, 4, 4}, {1000, 3, 4}}};
    // The 3/4 bar starts at 1000, between beats, and its clicks follow every 480 ticks from there;
    // the 4/4 bar is cut off after its click at 960.
    EXPECT_EQ(clickTicks(map, 2440), (Ticks{{0, true},
                                            {480, false},
                                            {960, false},
                                            {1000, true},
                                            {1480, false},
                                            {1960, false},
                                            {2440, true}}));
}

TEST(ClickPositions, FramesFollowTheTempo) {
    // Ticks 0, 480, 960 at 50 frames a tick, then 1440 and 1920 at 25.
    EXPECT_EQ(doubleTime.clock(48000).clickPositions(1920),
              (std::vector<Click>{{0, true}, {24000, false}, {48000, false}, {60000, false}, {72000, true}}));
}

TEST(ClickPositions, MeterAfterTheEndContributesNothing) {
    const TempoMap map{480, {{0, 500000}}, {{0, 4, 4}, {5000, 7, 8}}};
    // The clicks are at 0, 480, 960, 1440 and 1920; the 7/8 meter at 5000 lies past the end.
    EXPECT_EQ(clickTicks(map, 2000).size(), 5u);
}

class ClickCount : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(ClickCount, EqualsTheNumberOfPositions) {
    // Edges: meters at 1000 and 1001 are one tick apart, and the first 6/8 eighth after 1001 ends
    // at 1241. The 5/16 sixteenths of 120 ticks from 3000 reach 3120. The tempo change at 700 and
    // the 44100 rate keep frames from landing on whole ticks.
    const TempoMap map{
        480, {{0, 500000}, {700, 400000}}, {{0, 4, 4}, {1000, 3, 4}, {1001, 6, 8}, {3000, 5, 16}}};
    const auto clock = map.clock(44100);
    EXPECT_EQ(clock.clickCount(GetParam()),
              static_cast<std::int64_t>(clock.clickPositions(GetParam()).size()));
}

// An end of -1 should give no clicks, and the other values sit on either side of each meter
// boundary.
INSTANTIATE_TEST_SUITE_P(SampleClock, ClickCount,
                         ::testing::Values(-1, 0, 1, 479, 480, 999, 1000, 1001, 1240, 1241, 2999, 3000, 3119,
                                           3120, 100000));

}  // namespace
}  // namespace oravi
