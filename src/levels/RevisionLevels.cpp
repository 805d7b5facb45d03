#include "levels/RevisionLevels.h"

#include <atomic>
#include <exception>
#include <map>

#include "base/Parallel.h"
#include "levels/LevelMeter.h"

namespace oravi::Velmora {

namespace {

struct Job {
    const Stem* stem = nullptr;
    std::size_t revision = 0;  // index into the revisions, for the progress report
    std::optional<StemLevels> levels;
    std::exception_ptr failure;
};

// Passes reports on to the caller's observer, and stops the remaining work once one stem failed:
// nothing after a failure is used, so there is no point in reading on.
class StopAfterFailure final : public ProgressObserver {
public:
    explicit StopAfterFailure(ProgressObserver* outer) : outer_(outer) {}
    void progress(const ProgressReport& report) override {
        if (outer_) outer_->progress(report);
    }
    bool shouldStop() override { return failed_.load(std::memory_order_relaxed) || callerStopped(); }
    bool callerStopped() const { return outer_ && outer_->shouldStop(); }
    void failed() { failed_.store(true, std::memory_order_relaxed); }

private:
    ProgressObserver* outer_;
    std::atomic<bool> failed_{false};
};

}  // namespace

std::vector<RevisionLevels> measureLevels(const std::vector<const RevisionScan*>& revisions,
                                          ProgressObserver* progress) {
    std::vector<Job> jobs;
    std::map<std::filesystem::path, std::size_t> jobBySource;
    std::vector<std::vector<std::optional<std::size_t>>> jobOfStem(revisions.size());
    std::int64_t totalBytes = 0;
    for (std::size_t r = 0; r < revisions.size(); ++r)
        for (const auto& stem : revisions[r]->stems) {
            auto& slot = jobOfStem[r].emplace_back();
            if (!isMeasurable(stem)) continue;
            const auto [found, isNew] = jobBySource.try_emplace(stem.source, jobs.size());
            if (isNew) {
                jobs.push_back({&stem, r, std::nullopt, nullptr});
                totalBytes += static_cast<std::int64_t>(stem.payloadBytes);
            }
            slot = found->second;
        }

    StopAfterFailure observer(progress);
    ProgressTracker tracker(&observer);
    tracker.begin(ProgressStep::measuring, totalBytes, revisions.size());
    parallelFor(jobs.size(), [&](std::size_t i) {
        auto& job = jobs[i];
        try {
            tracker.checkCancelled();
            tracker.song(job.revision + 1);
            job.levels = measureStem(*job.stem, tracker);
        } catch (...) {
            job.failure = std::current_exception();
            observer.failed();
        }
    });

    if (observer.callerStopped()) throw OperationCancelled();
    // A stem stopped only because another one failed carries OperationCancelled; the real failure
    // is the one to report.
    for (const auto& job : jobs) {
        if (!job.failure) continue;
        try {
            std::rethrow_exception(job.failure);
        } catch (const OperationCancelled&) {
        }
    }
    for (const auto& job : jobs)
        if (job.failure) throw OperationCancelled();

    std::vector<RevisionLevels> result(revisions.size());
    for (std::size_t r = 0; r < revisions.size(); ++r)
        for (const auto& job : jobOfStem[r]) result[r].push_back(job ? jobs[*job].levels : std::nullopt);
    return result;
}

}  // namespace oravi::Velmora
