/*
 * A ProgressTracker gathers byte and song counts in atomics that any thread may update. report()
 * limits observer calls to one per interval by letting a single thread win a compare-exchange on
 * the last report time. begin() resets the counts under the mutex and reports at once, and
 * finish() forces a final report. ProgressScope puts a tracker in a thread-local slot so deep
 * loops can advance it, restoring the previous one on exit.
 */
#include "base/Progress.h"

#include "base/Messages.h"

namespace oravi {

namespace {

// The tracker of this thread's innermost open ProgressScope; null outside any scope or for an
// inactive tracker.
thread_local ProgressTracker* scopedTracker = nullptr;

std::int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string progressStepLabel(ProgressStep step) {
    switch (step) {
        case ProgressStep::loading:
            return uiText("檢查中", "Inspecting");
        case ProgressStep::exporting:
            return uiText("匯出中", "Exporting");
        case ProgressStep::verifying:
            return uiText("驗證中", "Verifying");
        case ProgressStep::importing:
            return uiText("匯入DAW中", "Importing into the DAW");
        case ProgressStep::handingOff:
            return uiText("交接中", "Handing off");
        case ProgressStep::measuring:
            return uiText("量測音量中", "Measuring levels");
        case ProgressStep::conforming:
            return uiText("轉換中", "Conforming");
    }
    return {};
}

OperationCancelled::OperationCancelled()
    : std::runtime_error(uiText("已取消，沒有寫入任何檔案。", "Cancelled; nothing was written.")) {}

ProgressTracker::ProgressTracker(ProgressObserver* observer, std::chrono::milliseconds interval)
    : observer_(observer),
      intervalNanoseconds_(std::chrono::duration_cast<std::chrono::nanoseconds>(interval).count()) {}

void ProgressTracker::begin(ProgressStep step, std::int64_t bytesTotal, std::size_t songs) {
    if (!observer_) return;
    {
        // The mutex keeps a concurrent report from reading a step and totals that are only half
        // reset.
        const std::lock_guard lock(reportMutex_);
        step_ = step;
        bytesTotal_ = bytesTotal;
        songs_ = songs;
        bytesDone_ = 0;
        song_ = 0;
    }
    report(true);
}

void ProgressTracker::song(std::size_t index) {
    if (!observer_) return;
    // Songs run side by side; the status line shows the furthest one started.
    auto seen = song_.load(std::memory_order_relaxed);
    // compare_exchange_weak refreshes seen on failure, so the loop ends once song_ is at least
    // index; a smaller index never lowers it.
    while (index > seen && !song_.compare_exchange_weak(seen, index, std::memory_order_relaxed)) {
    }
}

void ProgressTracker::advance(std::int64_t bytes) {
    if (!observer_) return;
    bytesDone_.fetch_add(bytes, std::memory_order_relaxed);
    // Cancellation is checked on every advance, even when no report is due.
    checkCancelled();
    report(false);
}

void ProgressTracker::checkCancelled() const {
    if (observer_ && observer_->shouldStop()) throw OperationCancelled();
}

void ProgressTracker::finish() {
    if (observer_) report(true);
}

void ProgressTracker::report(bool force) {
    const auto now = monotonicNanoseconds();
    auto last = lastReport_.load(std::memory_order_relaxed);
    if (!force) {
        // One thread wins the right to report for this interval; the others go on at once.
        if (now - last < intervalNanoseconds_) return;
        if (!lastReport_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
    } else {
        // A forced report also restarts the interval, so the next unforced one waits a full
        // interval.
        lastReport_.store(now, std::memory_order_relaxed);
    }
    const std::lock_guard lock(reportMutex_);
    observer_->progress({step_, song_.load(std::memory_order_relaxed), songs_,
                         bytesDone_.load(std::memory_order_relaxed), bytesTotal_});
}

ProgressScope::ProgressScope(ProgressTracker* tracker) : previous_(scopedTracker) {
    // An inactive tracker is stored as null, so advance under it costs only the null test.
    scopedTracker = tracker && tracker->active() ? tracker : nullptr;
}

ProgressTracker* ProgressScope::current() { return scopedTracker; }

ProgressScope::~ProgressScope() { scopedTracker = previous_; }

void ProgressScope::advance(std::int64_t bytes) {
    if (scopedTracker) scopedTracker->advance(bytes);
}

}  // namespace oravi
