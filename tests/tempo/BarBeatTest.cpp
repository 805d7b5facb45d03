/*
 * Checks the bar.beat.tick text for tick and frame positions on TempoMaps with 480 ticks per
 * quarter and one 120 BPM tempo, counted from bar 1, beat 1.
 */
#include <gtest/gtest.h>

#include "tempo/BarBeat.h"

namespace oravi {
namespace {

TempoMap mapWith(std::vector<MeterEvent> meters) { return TempoMap{480, {{0, 500000}}, std::move(meters)}; }

struct Position {
    std::int64_t tick;
    const char* text;
};

TEST(BarBeat, CountsBarsAndBeatsFromOneInFourFour) {
    const auto map = mapWith({{0, 4, 4}});
    // A 4/4 bar is 4 * 480 = 1920 ticks, so tick 2040 is bar 2 plus 120 ticks; the tick part
    // appears only when nonzero, and a negative tick reads as 1.1.
    for (const auto& [tick, text] : std::vector<Position>{{0, "1.1"},
                                                          {480, "1.2"},
                                                          {1440, "1.4"},
                                                          {1920, "2.1"},
                                                          {7680, "5.1"},
                                                          {2040, "2.1.120"},
                                                          {-5, "1.1"}})
        EXPECT_EQ(barBeatText(barBeatAt(map, tick)), text) << tick;
}

TEST(BarBeat, AMeterChangeStartsANewBarAndItsOwnBeatUnit) {
    // 4/4, then 6/8 from bar 3, then 3/4 at tick 4560, which cuts a 6/8 bar short after three beats.
    const auto map = mapWith({{0, 4, 4}, {3840, 6, 8}, {4560, 3, 4}});
    // A 6/8 beat is an eighth, 240 ticks, so 3840 + 3 * 240 = 4560 is where 3/4 starts bar 4; a
    // 3/4 bar is 1440 ticks, putting bar 5 at 6000.
    for (const auto& [tick, text] : std::vector<Position>{{3839, "2.4.479"},
                                                          {3840, "3.1"},
                                                          {4080, "3.2"},
                                                          {4320, "3.3"},
                                                          {4560, "4.1"},
                                                          {4560 + 1440, "5.1"}})
        EXPECT_EQ(barBeatText(barBeatAt(map, tick)), text) << tick;
}

TEST(BarBeat, AFrameIsPlacedOnTheLastTickAtOrBeforeIt) {
    // 120 BPM at 48 kHz: a beat is 24,000 frames, a tick 50.
    const auto clock = mapWith({{0, 4, 4}}).clock(48000);
    EXPECT_EQ(barBeatText(barBeatAtFrame(clock, 0)), "1.1");
    EXPECT_EQ(barBeatText(barBeatAtFrame(clock, 96000)), "2.1");
    // 95999 frames is tick 1919 and a fraction, which falls back to tick 1919, the last tick of
    // beat 4.
    EXPECT_EQ(barBeatText(barBeatAtFrame(clock, 95999)), "1.4.479");
    // 24049 frames is 480 ticks plus 49 frames, which falls back to tick 480, beat 2.
    EXPECT_EQ(barBeatText(barBeatAtFrame(clock, 24049)), "1.2");
}

}  // namespace
}  // namespace oravi
