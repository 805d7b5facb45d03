/*
 * Checks Velmora::schedule, which turns a LoadedShow into one scheduled song per setlist entry,
 * with its index, audio frame range, titles, tempo source, stems and "Songs/<entry id>" folder.
 * The show helper builds a project and matching scans from a list of entries, and failure turns a
 * thrown error into its message. The tests fix the order of the checks: problems of a scheduled
 * revision come before the overlap rule, and the overlap rule comes before the timecode rule.
 * Validation and lookup errors come through unchanged. Messages follow ScopedLanguage; tests that
 * set none expect the Chinese text.
 */
#include <gtest/gtest.h>

#include "export/Schedule.h"
#include "support/Environment.h"

namespace oravi {
namespace {

using Destination = ShowProject::Destination;

// songFrames and overlap are in audio frames at 48 kHz; timecodeStart is in timecode frames at the
// show's fps.
struct Entry {
    std::int64_t songFrames;
    std::int64_t overlap = 0;
    std::int64_t timecodeStart = 0;
};

// One song per entry ("s1", "s2", … titled "Song 1", …), each with one clean revision "v1".
LoadedShow show(const std::vector<Entry>& entries, std::int64_t fps = 25) {
    LoadedShow loaded;
    auto& project = loaded.project;
    project.title = "Show";
    project.sampleRate = 48000;
    project.timecodeFPS = fps;
    project.patch = {{"bass", Destination::foh, {1}}, {"click", Destination::iem, {9}}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto n = std::to_string(i + 1);
        ShowProject::Revision revision;
        revision.id = "v1";
        revision.title = "Take " + n;
        revision.folder = "songs/" + n;
        project.songs.push_back({"s" + n, "Song " + n, {revision}});
        // The entry names revision "v1", which must match the scan's revision id. Its entry id
        // "eN" becomes the folder "Songs/eN".
        project.setlist.push_back({"e" + n, "s" + n, "v1", entries[i].overlap, entries[i].timecodeStart});
        RevisionScan scan;
        scan.revision = revision;
        scan.songFrames = entries[i].songFrames;
        scan.tempoLabel = "工作單事件";
        Stem stem;
        stem.sourceName = "bass" + n + ".wav";
        stem.role = "bass";
        scan.stems = {stem};
        // Scans are keyed by song id. Clearing them makes the lookup fail with "s1 has no revision
        // v1.".
        loaded.scans["s" + n] = {scan};
    }
    return loaded;
}

// An empty result means schedule succeeded, so the parameterised tests compare against "" for
// passing cases.
std::string failure(const LoadedShow& loaded) {
    try {
        Velmora::schedule(loaded);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(Schedule, OneSongStartsAtZero) {
    const auto songs = Velmora::schedule(show({{480000}}));
    ASSERT_EQ(songs.size(), 1u);
    const auto& song = songs[0];
    EXPECT_EQ(song.index, 1);
    EXPECT_EQ(song.entry.id, "e1");
    EXPECT_EQ(song.title, "Song 1");
    EXPECT_EQ(song.revisionTitle, "Take 1");
    EXPECT_EQ(song.startFrame, 0);
    EXPECT_EQ(song.endFrame, 480000);
    EXPECT_EQ(song.tempoSource, "工作單事件");
    EXPECT_EQ(song.folder, "Songs/e1");
    ASSERT_EQ(song.stems.size(), 1u);
    EXPECT_EQ(song.stems[0].sourceName, "bass1.wav");
}

// Each start is the previous end minus this entry's overlap. Entry 2 starts at 480000 − 48000 =
// 432000 and ends 480000 later, at 912000. Entry 3 has no overlap, so it starts at 912000 and runs
// 100 frames.
TEST(Schedule, EachSongStartsItsOverlapBeforeThePreviousEnd) {
    const auto songs = Velmora::schedule(show({{480000}, {480000, 48000, 1000000}, {100, 0, 500000}}));
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs[1].index, 2);
    EXPECT_EQ(songs[1].startFrame, 432000);
    EXPECT_EQ(songs[1].endFrame, 912000);
    EXPECT_EQ(songs[2].startFrame, 912000);
    EXPECT_EQ(songs[2].endFrame, 912100);
    EXPECT_EQ(songs[2].folder, "Songs/e3");
}

struct OverlapCase {
    std::string label;
    std::vector<Entry> entries;
    bool passes;
};

// gtest prints this label instead of the raw bytes of the parameter.
void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.label; }

class Overlap : public ::testing::TestWithParam<OverlapCase> {};

// The overlap must be strictly shorter than both the previous song and its own song. The first
// entry fails with any overlap at all. Only the last entry's title appears in the expected
// message.
TEST_P(Overlap, ShorterThanBothNeighbours) {
    test::ScopedLanguage en("en");
    const auto loaded = show(GetParam().entries, 25);
    const auto last = "Song " + std::to_string(GetParam().entries.size());
    EXPECT_EQ(failure(loaded),
              GetParam().passes
                  ? ""
                  : "The overlap of \"" + last + "\" must be shorter than the songs before and after it.");
}

// Timecode starts far apart so that only the overlap rule is under test.
INSTANTIATE_TEST_SUITE_P(
    Cases, Overlap,
    ::testing::Values(OverlapCase{"FirstEntry", {{480000, 1}}, false},
                      OverlapCase{"EqualToPrevious", {{48000}, {96000, 48000, 100000}}, false},
                      OverlapCase{"OneLessThanPrevious", {{48000}, {96000, 47999, 100000}}, true},
                      OverlapCase{"EqualToOwn", {{96000}, {48000, 48000, 100000}}, false},
                      OverlapCase{"OneLessThanOwn", {{96000}, {48000, 47999, 100000}}, true},
                      OverlapCase{
                          "ThirdAgainstSecond", {{96000}, {1000, 0, 100000}, {96000, 1000, 200000}}, false}),
    [](const auto& info) { return info.param.label; });

struct TimecodeCase {
    std::string label;
    std::vector<Entry> entries;
    std::int64_t fps;
    bool passes;
};

void PrintTo(const TimecodeCase& c, std::ostream* out) { *out << c.label; }

class Timecode : public ::testing::TestWithParam<TimecodeCase> {};

TEST_P(Timecode, BlocksNeitherCollideNorPassTwentyFourHours) {
    const auto last = "Song " + std::to_string(GetParam().entries.size());
    EXPECT_EQ(failure(show(GetParam().entries, GetParam().fps)),
              GetParam().passes ? "" : last + "的timecode區段重疊或超出24小時。");
}

// 60 s at 48 kHz; its timecode block is ceil(songFrames × fps / sampleRate) frames long.
constexpr std::int64_t minute = 2880000;  // 1500 timecode frames at 25 fps

// A day at 25 fps is 86400 × 25 = 2160000 frames. A start of 2160000 − 1500 plus 1500 frames ends
// exactly at the day's end and passes; one frame later fails. At 30 fps, 48000 audio frames fill
// 30 timecode frames, while 48001 need 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timecode,
    ::testing::Values(
        TimecodeCase{"Collide", {{minute, 0, 0}, {minute, 0, 1000}}, 25, false},
        TimecodeCase{"Adjacent", {{minute, 0, 0}, {minute, 0, 1500}}, 25, true},
        TimecodeCase{"OneMinuteIs1500", {{minute, 0, 1500}, {minute, 0, 1}}, 25, false},
        TimecodeCase{"EarlierBlockNotInSetlistOrder", {{minute, 0, 1500}, {minute, 0, 0}}, 25, true},
        // A frame of audio still claims a whole timecode frame, and only one.
        TimecodeCase{"OneFrameClaimsOne", {{1, 0, 0}, {1, 0, 1}}, 25, true},
        TimecodeCase{"OneFrameCollides", {{1, 0, 0}, {1, 0, 0}}, 25, false},
        // 1921 frames at 48 kHz and 25 fps are just over one timecode frame (1920): two.
        TimecodeCase{"RoundsUp", {{1921, 0, 0}, {1, 0, 1}}, 25, false},
        TimecodeCase{"ExactlyOne", {{1920, 0, 0}, {1, 0, 1}}, 25, true},
        TimecodeCase{
            "CollidesWithAnyEarlier", {{minute, 0, 0}, {minute, 0, 5000}, {minute, 0, 1400}}, 25, false},
        TimecodeCase{"EndsAtTwentyFourHours", {{minute, 0, 2160000 - 1500}}, 25, true},
        TimecodeCase{"EndsOneFrameLater", {{minute, 0, 2160000 - 1499}}, 25, false},
        TimecodeCase{"ThirtyFPSDay", {{48000, 0, 30 * 86400 - 30}}, 30, true},
        TimecodeCase{"ThirtyFPSDayPlusOne", {{48001, 0, 30 * 86400 - 30}}, 30, false}),
    [](const auto& info) { return info.param.label; });

// Only the first problem is reported. The song and revision titles are joined with a full-width
// slash in zh and with " / " in en.
TEST(Schedule, TheFirstProblemOfAScheduledRevisionStopsEverything) {
    auto loaded = show({{48000}, {48000, 0, 100}, {48000, 0, 200}});
    loaded.scans["s2"][0].problems = {"first problem", "second problem"};
    {
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(failure(loaded), "Song 2／Take 2 · first problem");
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(failure(loaded), "Song 2 / Take 2 · first problem");
}

// The overlap of 5 on the first entry would break the overlap rule, yet the problem is reported.
// In the second show both entries start at timecode 0 and collide, but the overlap message comes
// first.
TEST(Schedule, ProblemsComeBeforeOverlapAndTimecodeChecks) {
    auto loaded = show({{48000, 5, 0}});
    loaded.scans["s1"][0].problems = {"p"};
    EXPECT_EQ(failure(loaded), "Song 1／Take 1 · p");
    auto overlapFirst = show({{48000}, {48000, 48000, 0}});
    EXPECT_EQ(failure(overlapFirst), "Song 2的尾音交疊須短於前後兩首。");
}

// Only revisions named by setlist entries are checked.
TEST(Schedule, ProblemsOfARevisionTheSetlistDoesNotUseDoNotMatter) {
    auto loaded = show({{48000}});
    RevisionScan unused;
    unused.revision.id = "v2";
    unused.revision.title = "Unused";
    unused.problems = {"broken"};
    loaded.project.songs[0].revisions.push_back(unused.revision);
    loaded.scans["s1"].push_back(unused);
    EXPECT_EQ(failure(loaded), "");
}

// The encore starts where the first play ends, at 48000, because its overlap is 0. Its folder
// comes from the entry id, so the two plays do not share a folder.
TEST(Schedule, TheSameRevisionTwiceIsScheduledTwice) {
    auto loaded = show({{48000}});
    loaded.project.setlist.push_back({"encore", "s1", "v1", 0, 1000});
    const auto songs = Velmora::schedule(loaded);
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0].folder, "Songs/e1");
    EXPECT_EQ(songs[1].folder, "Songs/encore");
    EXPECT_EQ(songs[1].index, 2);
    EXPECT_EQ(songs[1].startFrame, 48000);
    EXPECT_EQ(songs[1].endFrame, 96000);
    EXPECT_EQ(songs[1].title, "Song 1");
}

TEST(Schedule, ValidationAndLookupFailuresPassThrough) {
    test::ScopedLanguage en("en");
    auto invalid = show({{48000}});
    invalid.project.timecodeFPS = 29;
    EXPECT_EQ(failure(invalid), "This version supports 24, 25 and 30 fps non-drop references.");
    auto unscanned = show({{48000}});
    unscanned.scans.clear();
    EXPECT_EQ(failure(unscanned), "s1 has no revision v1.");
}

}  // namespace
}  // namespace oravi
