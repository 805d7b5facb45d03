// The two demonstration shows inside the bundle: they must load without a single problem, schedule,
// and still show off what the program handles (every placement rule, both tempo sources, tempo and
// meter changes, overlaps, timecode starts and a revision worth comparing).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "export/Schedule.h"
#include "inspect/LoadedShow.h"
#include "inspect/ShowReading.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "tools/ToolPaths.h"

namespace oravi {
namespace {

using test::runProgram;
using test::velmoraProgram;

// The inspect flag to run and the number of report lines, one per setlist entry, that it must
// print.
struct DemoCase {
    std::string source;
    std::size_t entries;
};

class DemoInspect : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoInspect, ReportsEveryEntryWithoutAProblemInEitherLanguage) {
    test::TempDir config;
    // Both languages share one fresh temporary folder as XDG_CONFIG_HOME.
    for (const auto* language : {"zh", "en"}) {
        const auto result =
            runProgram(velmoraProgram(), {"--inspect", GetParam().source},
                       {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        std::istringstream lines(result.out);
        std::size_t count = 0;
        // Each line is counted as one entry. None may carry the problem marker of either language,
        // each must report its stems, and none may report a length of zero frames.
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_EQ(line.find("待修正"), std::string::npos) << line;
            EXPECT_EQ(line.find("To fix"), std::string::npos) << line;
            EXPECT_NE(line.find(" stems, "), std::string::npos) << line;
            EXPECT_EQ(line.find(", 0 frames"), std::string::npos) << line;
        }
        EXPECT_EQ(count, GetParam().entries) << result.out;
    }
}

// The leading "--" is stripped, so the cases are named demo and tour.
INSTANTIATE_TEST_SUITE_P(Sources, DemoInspect,
                         ::testing::Values(DemoCase{"--demo", 3}, DemoCase{"--tour", 30}),
                         [](const auto& info) { return info.param.source.substr(2); });

// Every scan of the show, flattened, for the coverage checks below.
std::vector<const RevisionScan*> allScans(const LoadedShow& show) {
    std::vector<const RevisionScan*> scans;
    // The pointers point into show.scans, so they are valid only while the show they came from is
    // alive.
    for (const auto& [song, list] : show.scans)
        for (const auto& scan : list) scans.push_back(&scan);
    return scans;
}

TEST(DemoShow, ExercisesEveryPlacementRuleAndBothTempoSources) {
    test::ScopedLanguage language("en");
    const auto show = Velmora::read(test::bundledDemo() / "Show.json");
    std::set<std::string> placements, tempoLabels;
    // Each flag starts false and is OR-ed over every scan, so a single scan with the feature is
    // enough to set it.
    bool stampedCommonStart = false, padded = false, tempoChange = false, meterChange = false;
    for (const auto* scan : allScans(show)) {
        EXPECT_EQ(scan->problems, std::vector<std::string>{}) << scan->revision.folder;
        tempoLabels.insert(scan->tempoLabel);
        // ASSERT ends the test here, because the lines below dereference tempo.
        ASSERT_TRUE(scan->tempo) << scan->revision.folder;
        tempoChange = tempoChange || scan->tempo->tempos.size() > 1;
        meterChange = meterChange || scan->tempo->meters.size() > 1;
        EXPECT_FALSE(scan->revision.cues.empty()) << scan->revision.folder;
        for (const auto& stem : scan->stems) {
            placements.insert(stem.placement);
            EXPECT_TRUE(stem.sha256) << stem.sourceName;
            stampedCommonStart =
                stampedCommonStart || (stem.placement == "已確認共同起點" && stem.sourceTimeReference);
            // A missing startFrame counts as 0, so only a stem that starts after frame zero sets
            // padded.
            padded = padded || stem.startFrame.value_or(0) > 0;
        }
    }
    // The sets must match exactly, so a placement or tempo label the demo no longer uses, or a new
    // one, fails the test.
    EXPECT_EQ(placements, (std::set<std::string>{"人工指定", "BWF時間戳", "已確認共同起點"}));
    EXPECT_EQ(tempoLabels, (std::set<std::string>{"工作單事件", "SMF · tempo.mid"}));
    EXPECT_TRUE(stampedCommonStart);
    EXPECT_TRUE(padded);
    EXPECT_TRUE(tempoChange);
    EXPECT_TRUE(meterChange);

    const auto scheduled = Velmora::schedule(show);
    // Three scheduled songs, matching the three entries that --demo must report.
    ASSERT_EQ(scheduled.size(), 3u);
    EXPECT_TRUE(std::any_of(scheduled.begin(), scheduled.end(),
                            [](const ScheduledSong& song) { return song.entry.overlapFrames > 0; }));
    EXPECT_TRUE(std::all_of(scheduled.begin(), scheduled.end(),
                            [](const ScheduledSong& song) { return song.entry.timecodeStartFrame > 0; }));
}

TEST(DemoShow, TheTwoRevisionsOfASongDifferInStemsTempoLengthAndCues) {
    test::ScopedLanguage language("en");
    const auto show = Velmora::read(test::bundledDemo() / "Show.json");
    const auto& revisions = show.scans.at("paper-moon");
    ASSERT_EQ(revisions.size(), 2u);
    // The later revision, index 1, is compared against index 0; each expected line below starts
    // with "+" or "~".
    const auto lines = revisions[1].differences(revisions[0]);
    for (const auto* expected : {"+ bgv", "~ lead", "~ tempo/meter", "~ song length", "~ Cue"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    // Nothing is left that cannot be compared: every stem is fingerprinted and placed.
    for (const auto& line : lines) EXPECT_NE(line.front(), '?') << line;
}

}  // namespace
}  // namespace oravi
