// Progress and cancel for long work. An operation that reads or writes audio takes an optional
// observer; it tells the observer how far it got, at a bounded rate, and asks it whether to stop.
// The command line draws the reports on a terminal and turns signals into a stop; the window shows
// them with a Cancel button. A stopped operation cleans up exactly as a failed one does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace oravi {

enum class ProgressStep : std::uint8_t {
    loading,
    exporting,
    verifying,
    importing,
    handingOff,
    measuring,
    conforming
};

// The step's name in the current language, for a status line.
std::string progressStepLabel(ProgressStep step);

struct ProgressReport {
    ProgressStep step = ProgressStep::loading;
    std::size_t song = 0;   // 1-based song (or file group) being worked on; 0 when not per song
    std::size_t songs = 0;  // how many there are; 0 when not per song
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;  // 0 when unknown
};

// Implemented by whoever watches the work. Both calls may come from any thread; `progress` calls
// are serialised and come at most a few times a second, `shouldStop` is asked often and must be
// cheap (an atomic flag).
class ProgressObserver {
public:
    virtual ~ProgressObserver() = default;
    virtual void progress(const ProgressReport& report) = 0;
    virtual bool shouldStop() = 0;
};

// What an operation throws when its observer asked it to stop.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled();
};

// What an operation holds: counts bytes from any thread and reports them to the observer no more
// often than `interval`. Without an observer every call is a no-op and nothing ever stops.
class ProgressTracker {
public:
    explicit ProgressTracker(ProgressObserver* observer,
                             std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ProgressTracker(const ProgressTracker&) = delete;
    ProgressTracker& operator=(const ProgressTracker&) = delete;

    // Starts a step: resets the counts and reports at once.
    void begin(ProgressStep step, std::int64_t bytesTotal, std::size_t songs = 0);
    // The song (1-based) now being worked on; reported with the next report.
    void song(std::size_t index);
    // Adds finished bytes; reports when the interval has passed. Throws OperationCancelled when
    // the observer asks to stop.
    void advance(std::int64_t bytes);
    // Throws OperationCancelled when the observer asks to stop.
    void checkCancelled() const;
    // Reports the step's final counts at once, so a watcher sees where it ended.
    void finish();
    bool active() const { return observer_ != nullptr; }

private:
    void report(bool force);

    ProgressObserver* observer_;
    std::int64_t intervalNanoseconds_;
    std::atomic<std::int64_t> bytesDone_{0};
    std::atomic<std::size_t> song_{0};
    std::atomic<std::int64_t> lastReport_{0};
    std::mutex reportMutex_;
    ProgressStep step_ = ProgressStep::loading;
    std::int64_t bytesTotal_ = 0;
    std::size_t songs_ = 0;
};

// The tracker of the work running on this thread, for the byte loops deep below an operation
// (hashing a file) that should not all carry it as a parameter. The operation opens a scope on
// each of its worker threads; the loops call `advance`, a no-op outside any scope.
class ProgressScope {
public:
    explicit ProgressScope(ProgressTracker* tracker);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    // Counts `bytes` on the thread's tracker, if any; throws OperationCancelled when asked to stop.
    static void advance(std::int64_t bytes);
    // The thread's tracker, for handing it on to helper threads (parallelFor does).
    static ProgressTracker* current();

private:
    ProgressTracker* previous_;
};

}  // namespace oravi
