/*
 * Checks Velmora::measureLevels over several revision scans. The result keeps one entry per
 * revision and per stem, and a file shared between revisions is measured once. A stop request ends
 * the run with OperationCancelled, and a broken stem's own error wins over the stops it causes in
 * stems measured beside it. The stems are real WAV files written into a temporary folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "levels/LevelStems.h"
#include "levels/RevisionLevels.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi {
namespace {

// Stops once `stopAfter` reports have arrived; keeps the last report.
class RecordingObserver final : public ProgressObserver {
public:
    explicit RecordingObserver(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
    // The lock guards last and reports, because progress and shouldStop may be called at the same
    // time from different threads.
    void progress(const ProgressReport& report) override {
        const std::lock_guard lock(mutex_);
        last = report;
        ++reports;
    }
    // Asks to stop once stopAfter reports have arrived; the default of SIZE_MAX does not stop in
    // practice.
    bool shouldStop() override {
        const std::lock_guard lock(mutex_);
        return reports >= stopAfter_;
    }
    ProgressReport last;
    std::size_t reports = 0;

private:
    std::size_t stopAfter_;
    std::mutex mutex_;
};

class RevisionLevelsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedLanguage english{"en"};

    // Writes a mono 48 kHz 16-bit file whose samples switch between +amplitude and -amplitude
    // every 50 frames, so its sample peak equals the amplitude. It then describes the file as
    // inspection would.
    Stem stem(const std::string& name, double amplitude, std::uint64_t frames = 48000) {
        const auto format = test::pcmFormat(1, 48000, 16);
        test::WAVBuilder()
            .fmt(format)
            .data(format, frames,
                  [=](std::uint64_t f, std::uint16_t) { return f % 100 < 50 ? amplitude : -amplitude; })
            .write(dir / name);
        return test::stemOf(dir / name);
    }

    static RevisionScan scanOf(std::vector<Stem> stems) {
        RevisionScan scan;
        scan.stems = std::move(stems);
        return scan;
    }
};

TEST_F(RevisionLevelsTest, KeepsTheRevisionsShapeAndReadsASharedFileOnce) {
    auto unreadable = stem("broken.wav", 0.5);
    unreadable.frames = 0;  // what inspection records for a file it could not use
    const auto first = scanOf({stem("loud.wav", 0.5), unreadable});
    const auto second = scanOf({stem("quiet.wav", 0.05), first.stems[0]});
    RecordingObserver observer;

    const auto levels = Velmora::measureLevels({&first, &second}, &observer);

    ASSERT_EQ(levels.size(), 2u);
    ASSERT_EQ(levels[0].size(), 2u);
    ASSERT_EQ(levels[1].size(), 2u);
    ASSERT_TRUE(levels[0][0] && levels[1][0] && levels[1][1]);
    EXPECT_FALSE(levels[0][1]);
    // A square wave at 0.5 peaks at 20·log10(0.5) ≈ -6.02 dBFS.
    EXPECT_NEAR(levels[0][0]->samplePeak, 20 * std::log10(0.5), 0.01);
    EXPECT_NEAR(levels[1][0]->samplePeak, 20 * std::log10(0.05), 0.01);
    // The shared stem in the second revision carries the level measured for the first revision.
    EXPECT_EQ(levels[1][1]->integratedLoudness, levels[0][0]->integratedLoudness);
    // loud.wav counted once: two files of 48000 16-bit samples.
    EXPECT_EQ(observer.last.step, ProgressStep::measuring);
    // The stem with 0 frames adds no bytes to the total.
    EXPECT_EQ(observer.last.bytesTotal, 2 * 96000);
    EXPECT_EQ(observer.last.songs, 2u);
}

TEST_F(RevisionLevelsTest, StopsWhenAskedAndSaysSo) {
    const auto scan = scanOf({stem("a.wav", 0.5, 48000 * 2), stem("b.wav", 0.5, 48000 * 2)});
    RecordingObserver observer(1);  // stop right after the opening report
    // The cancellation comes out of measureLevels itself as an OperationCancelled exception.
    EXPECT_THROW(Velmora::measureLevels({&scan}, &observer), OperationCancelled);
}

TEST_F(RevisionLevelsTest, ReportsTheFailureNotTheStopItCausedInOtherStems) {
    // Several long stems ahead of a broken one: whichever runs beside it is stopped early, and what
    // reaches the user is still the broken file's own failure.
    std::vector<Stem> stems;
    for (int i = 0; i < 3; ++i) stems.push_back(stem("long" + std::to_string(i) + ".wav", 0.5, 48000 * 10));
    auto broken = stem("short.wav", 0.5);
    // Keeps the header but cuts the data to 10 bytes, which is five 16-bit frames against the
    // 48000 the header announces.
    std::filesystem::resize_file(broken.source, broken.dataOffset + 10);
    // Placed second, so long stems come both before and after it.
    stems.insert(stems.begin() + 1, broken);
    const auto scan = scanOf(stems);
    try {
        Velmora::measureLevels({&scan});
        FAIL() << "a truncated stem was measured";
    } catch (const OperationCancelled&) {
        // Reaching this branch would mean that a stem stopped because of the failure was reported
        // in place of the failure itself.
        FAIL() << "the stop hid the failure";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "short.wav ended early.");
    }
}

}  // namespace
}  // namespace oravi
