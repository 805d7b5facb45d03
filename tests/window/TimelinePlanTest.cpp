// The timeline's plan and geometry, without widgets: blocks where the export puts the songs, and
// where it would refuse, where the worksheet says; lanes for overlaps; cues on the show clock; the
// ruler's labels; and the look-ups that let a long show draw only what is visible.
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "ModelFixture.h"
#include "app/window/TimelineGeometry.h"
#include "app/window/TimelinePlan.h"
#include "export/Schedule.h"

namespace oravi::test {
namespace {

// A show in memory: one song per entry with the given length, its revision "v", and a worksheet
// tempo of 120 bpm at 960 ticks a quarter.
struct PlannedEntry {
    std::int64_t frames;
    std::int64_t overlap = 0;
    std::int64_t timecodeStart = 0;
};

LoadedShow memoryShow(const std::vector<PlannedEntry>& entries) {
    LoadedShow show;
    show.project.sampleRate = 48000;
    show.project.timecodeFPS = 25;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto id = "s" + std::to_string(i + 1);
        ShowProject::Revision revision;
        revision.id = "v";
        revision.title = "Take " + std::to_string(i + 1);
        show.project.songs.push_back({id, "Song " + std::to_string(i + 1), {revision}});
        show.project.setlist.push_back(
            {"e" + std::to_string(i + 1), id, "v", entries[i].overlap, entries[i].timecodeStart});
        RevisionScan scan;
        scan.revision = revision;
        scan.songFrames = entries[i].frames;
        TempoMap tempo;
        tempo.ppq = 960;
        tempo.tempos.push_back({0, 500000});
        tempo.meters.push_back({0, 4, 4});
        scan.tempo = tempo;
        show.scans[id].push_back(scan);
    }
    return show;
}

using TimelineOfLoadedShow = ModelFixture;

// Where the export places the songs of a show it accepts, the timeline draws them.
TEST_F(TimelineOfLoadedShow, BlocksLieWhereTheExportPlacesTheSongs) {
    for (const auto* name : {"Show.json", "Tour30.json"}) {
        loadShow(demoWorksheet(name));
        ASSERT_TRUE(model.problems().empty()) << name;
        const auto plan = planTimeline(*model.show(), model.problems());
        const auto scheduled = Velmora::schedule(*model.show());
        ASSERT_EQ(plan.blocks.size(), scheduled.size()) << name;
        for (std::size_t i = 0; i < scheduled.size(); ++i) {
            EXPECT_EQ(plan.blocks[i].entryID, scheduled[i].entry.id);
            EXPECT_EQ(plan.blocks[i].title, scheduled[i].title);
            EXPECT_EQ(plan.blocks[i].revisionTitle, scheduled[i].revisionTitle);
            EXPECT_EQ(plan.blocks[i].startFrame, scheduled[i].startFrame) << name << " " << i;
            EXPECT_EQ(plan.blocks[i].endFrame, scheduled[i].endFrame) << name << " " << i;
            EXPECT_FALSE(plan.blocks[i].hasProblems);
        }
        EXPECT_EQ(plan.firstFrame, 0);
        EXPECT_EQ(plan.lastFrame, scheduled.back().endFrame);
    }
}

TEST(TimelinePlan, OverlappingSongsGetTheirOwnLanesAndTheShowEndsWithItsLastSong) {
    // The second overlaps the first by 0.5 s; the third starts cleanly after the second.
    const auto show = memoryShow({{48000}, {96000, 24000, 100}, {48000, 0, 300}});
    const auto plan = planTimeline(show, {});
    ASSERT_EQ(plan.blocks.size(), 3u);
    EXPECT_EQ(plan.blocks[1].startFrame, 24000);
    EXPECT_EQ(plan.blocks[1].endFrame, 120000);
    EXPECT_EQ(plan.blocks[2].startFrame, 120000);
    EXPECT_EQ(plan.blocks[0].lane, 0u);
    EXPECT_EQ(plan.blocks[1].lane, 1u);
    EXPECT_EQ(plan.blocks[2].lane, 0u);
    EXPECT_EQ(plan.lanes, 2u);
    EXPECT_EQ(plan.lastFrame, 168000);
    // Timecode blocks: 2 s of song claims 50 frames at 25 fps.
    EXPECT_EQ(plan.blocks[1].timecodeStart, 100);
    EXPECT_EQ(plan.blocks[1].timecodeEnd, 150);
}

// The export refuses these shows; the timeline still shows where the worksheet puts each song, and
// marks the entries the problems name.
TEST(TimelinePlan, AShowTheExportRefusesIsStillDrawnWithItsOverlapsAndProblems) {
    // The second overlap is longer than the song before it; the third's timecode collides.
    const auto show = memoryShow({{48000}, {96000, 60000, 10}, {48000, 0, 20}});
    ShowProblem overlapTooLong{"e2", std::nullopt, true, "too long"};
    ShowProblem collision{"e3", std::nullopt, true, "collides"};
    ShowProblem showWide{std::nullopt, std::nullopt, false, "whole show"};
    const auto plan = planTimeline(show, {overlapTooLong, collision, showWide});
    EXPECT_EQ(plan.blocks[1].startFrame, -12000);
    EXPECT_EQ(plan.firstFrame, -12000);
    EXPECT_EQ(plan.blocks[1].lane, 1u);
    EXPECT_FALSE(plan.blocks[0].hasProblems);
    EXPECT_TRUE(plan.blocks[1].hasProblems);
    EXPECT_TRUE(plan.blocks[2].hasProblems);
    EXPECT_EQ(plan.blocks[2].startFrame, 84000);
}

TEST(TimelinePlan, AnEntryWithoutItsScanIsAMarkedBlockOfNoLength) {
    auto show = memoryShow({{48000}, {48000}});
    show.project.setlist[1].revision = "missing";
    const auto plan = planTimeline(show, {});
    EXPECT_TRUE(plan.blocks[1].hasProblems);
    EXPECT_EQ(plan.blocks[1].revisionTitle, "missing");
    EXPECT_EQ(plan.blocks[1].startFrame, 48000);
    EXPECT_EQ(plan.blocks[1].endFrame, 48000);
}

TEST(TimelinePlan, CuesLieOnTheShowClockAndCarryTheirSongsTimecode) {
    auto show = memoryShow({{96000}, {96000, 24000, 90000}});
    // At 120 bpm a quarter (960 ticks) is 0.5 s, 24000 frames. Given out of order on purpose.
    show.scans["s2"][0].revision.cues = {{1920, "Chorus"}, {960, "Verse"}};
    show.scans["s1"][0].revision.cues = {{0, "Intro"}};
    const auto plan = planTimeline(show, {});
    ASSERT_EQ(plan.cues.size(), 3u);
    EXPECT_EQ(plan.cues[0].name, "Intro");
    EXPECT_EQ(plan.cues[0].frame, 0);
    EXPECT_EQ(plan.cues[1].name, "Verse");
    EXPECT_EQ(plan.cues[1].frame, 72000 + 24000);
    EXPECT_EQ(plan.cues[1].timecodeFrame, 90000 + 12);
    EXPECT_EQ(plan.cues[1].block, 1u);
    EXPECT_EQ(plan.cues[2].frame, 72000 + 48000);
    EXPECT_EQ(plan.cuesBetween(1, 96000), (std::pair<std::size_t, std::size_t>{1, 2}));
    // Without a tempo map a cue has no frame: it is left out, and the rest stay.
    show.scans["s1"][0].tempo.reset();
    EXPECT_EQ(planTimeline(show, {}).cues.size(), 2u);
}

// The quick look-up of visible blocks finds exactly what looking at every block finds.
TEST(TimelinePlan, VisibleBlocksAreExactlyThoseThatShareFramesWithTheView) {
    const auto show =
        memoryShow({{48000}, {96000, 60000}, {10}, {0}, {48000}, {200000, 40000}, {48000, 47000}, {48000}});
    const auto plan = planTimeline(show, {});
    for (std::int64_t from = plan.firstFrame - 1000; from < plan.lastFrame + 1000; from += 3333) {
        for (const std::int64_t span : {1, 500, 24000, 400000}) {
            std::vector<std::size_t> expected;
            for (const auto& block : plan.blocks)
                if ((block.endFrame > from || block.startFrame >= from) && block.startFrame < from + span)
                    expected.push_back(block.index);
            EXPECT_EQ(plan.blocksBetween(from, from + span), expected) << from << " + " << span;
        }
    }
}

TEST(TimelineGeometry, TheRulerNamesEachTickInClockTimeAndTimecode) {
    struct Case {
        std::int64_t fps;
        double pixelsPerSecond;
        std::int64_t step;
        std::int64_t second;  // a tick to find
        std::string time;
        std::string timecode;
    };
    for (const auto& c : std::vector<Case>{{25, 100, 1, 65, "1:05", "00:01:05:00"},
                                           {30, 2, 60, 3600, "1:00:00", "01:00:00:00"},
                                           {24, 10, 10, 730, "12:10", "00:12:10:00"}}) {
        auto show = memoryShow({{48000LL * 4000}});
        show.project.timecodeFPS = c.fps;
        const auto plan = planTimeline(show, {});
        const TimelineGeometry geometry(plan, c.pixelsPerSecond);
        EXPECT_EQ(geometry.tickStep(), c.step);
        const auto x = geometry.x(c.second * 48000);
        const auto ticks = geometry.ticks(x - 1, x + 1);
        ASSERT_EQ(ticks.size(), 1u) << c.second;
        EXPECT_EQ(ticks[0].time, c.time);
        EXPECT_EQ(ticks[0].timecode, c.timecode);
        EXPECT_DOUBLE_EQ(ticks[0].x, x);
    }
    EXPECT_EQ(timecodeText(-26, 25), "-00:00:01:01");
    EXPECT_EQ(showClockText(-1, 48000), "-0:01");
}

TEST(TimelineGeometry, TheWholeShowFitsAndAPointFindsTheBlockDrawnThere) {
    const auto show = memoryShow({{480000}, {480000, 48000}, {0}, {480000}});
    const auto plan = planTimeline(show, {});
    const auto fit = TimelineGeometry::fitting(plan, 816);
    const TimelineGeometry geometry(plan, fit);
    EXPECT_DOUBLE_EQ(geometry.contentWidth(), 816);
    const auto second = geometry.blockRect(plan.blocks[1]);
    EXPECT_EQ(geometry.blockAt(second.x + 1, second.y + 1), 1u);
    // The overlap: the first song in lane 0, the second in lane 1 at the same x.
    const auto first = geometry.blockRect(plan.blocks[0]);
    EXPECT_EQ(geometry.blockAt(second.x + 1, first.y + 1), 0u);
    EXPECT_FALSE(geometry.blockAt(second.x + 1, second.y + second.height + 1));
    EXPECT_FALSE(geometry.blockAt(second.x + 1, TimelineGeometry::rulerHeight - 1));
    // A song of no known length is still a few pixels wide, and can be clicked.
    const auto empty = geometry.blockRect(plan.blocks[2]);
    EXPECT_DOUBLE_EQ(empty.width, TimelineGeometry::minBlockWidth);
    EXPECT_EQ(geometry.blockAt(empty.x + 2, empty.y + 1), 2u);
    EXPECT_TRUE(geometry.overlapRect(plan.blocks[1]));
    EXPECT_FALSE(geometry.overlapRect(plan.blocks[3]));
}

}  // namespace
}  // namespace oravi::test
