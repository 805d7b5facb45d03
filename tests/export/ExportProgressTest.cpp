// Long work watched from outside: the export and the read report rising progress through their
// observer and stop when it asks, leaving nothing behind.
#include <gtest/gtest.h>

#include "base/Progress.h"
#include "export/PackageWriter.h"
#include "inspect/ShowReading.h"
#include "support/Environment.h"
#include "support/RecordingObserver.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::RecordingObserver;

// Two songs of two stems each, so the export has several files to count and to stop between.
struct ObservedExport : ::testing::Test {
    test::ScopedLanguage language{"en"};
    test::ShowFixture show;
    test::TempDir out;

    void SetUp() override {
        show.addDefaultStems("songs/a");
        show.worksheet["songs"].push_back(
            {{"id", "b"}, {"title", "Song B"}, {"revisions", {test::defaultRevision("w1", "songs/b")}}});
        show.addStem("songs/b", "drums.wav", test::pcmFormat(2, 48000, 24), 48000, std::nullopt, 5);
        show.addStem("songs/b", "bass.wav", test::pcmFormat(1, 48000, 16), 48000, std::nullopt, 7);
        show.worksheet["setlist"].push_back({{"id", "e2"},
                                             {"song", "b"},
                                             {"revision", "w1"},
                                             {"overlapFrames", 0},
                                             {"timecodeStartFrame", 1000}});
    }

    bool outIsEmpty() const { return fs::is_empty(out.path()); }
};

TEST_F(ObservedExport, ReportsRiseToTheTotalOfEveryFileWritten) {
    const auto loaded = show.load();
    RecordingObserver observer;
    Velmora::exportShow(loaded, out / "pkg", &observer);

    const auto reports = observer.reports(ProgressStep::exporting);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().bytesDone, 0);
    EXPECT_EQ(reports.front().songs, 2u);
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].bytesDone, reports[i - 1].bytesDone);
    // Six audio files of one second: 2 × (stereo 24-bit + mono 16-bit + mono 16-bit click) + headers.
    const std::int64_t audio = 2 * (48000 * 6 + 48000 * 2 + 48000 * 2 + 3 * 44);
    EXPECT_EQ(reports.back().bytesTotal, audio);
    EXPECT_EQ(reports.back().bytesDone, audio);
}

TEST_F(ObservedExport, StopsWhenAskedAtAnyMomentAndLeavesNothing) {
    const auto loaded = show.load();
    RecordingObserver counting;
    Velmora::exportShow(loaded, out / "counted", &counting);
    fs::remove_all(out / "counted");
    ASSERT_GE(counting.questions(), 3u);

    for (std::size_t question = 1; question <= counting.questions(); ++question) {
        SCOPED_TRACE("stopped at question " + std::to_string(question));
        RecordingObserver observer(question);
        EXPECT_THROW(Velmora::exportShow(loaded, out / "pkg", &observer), OperationCancelled);
        EXPECT_TRUE(outIsEmpty());
    }
}

TEST_F(ObservedExport, ReadingReportsTheStemBytesAndAStopIsNotTakenForAProblem) {
    RecordingObserver watching;
    show.save();
    Velmora::read(show.worksheetPath(), &watching);
    const auto reports = watching.reports(ProgressStep::loading);
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.back().bytesTotal, 0);
    EXPECT_EQ(reports.back().bytesDone, reports.back().bytesTotal);

    // Inspection turns failures into problems; a stop must still end the read.
    RecordingObserver stopping(1);
    EXPECT_THROW(Velmora::read(show.worksheetPath(), &stopping), OperationCancelled);
}

}  // namespace
}  // namespace oravi
