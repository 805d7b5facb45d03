// The window's long work: one job at a time on a thread this object owns, with progress and a stop
// request. Results come back as queued calls on the owner's thread, and the destructor asks the
// job to stop and waits for it, so no job ever outlives the state it reports to.
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/Fingerprint.h"
#include "base/Progress.h"

namespace oravi {

class BackgroundWork : public QObject, private ProgressObserver {
    Q_OBJECT

public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    // Runs `work` on the job thread with this object as its observer, then `done` with the result
    // or `failed` with the exception, on this object's thread. A new job clears the stop request.
    template <class Result>
    void run(std::function<Result(ProgressObserver*)> work, std::function<void(Result)> done,
             std::function<void(std::exception_ptr)> failed);

    // Asks the running job to stop; it ends at its next check with OperationCancelled.
    void stop() { stop_.store(true); }
    bool stopping() const { return stop_.load(); }
    // Stops and waits until no job runs (used when the window goes).
    void stopAndWait();

    // The last report of the running job, and how long its step has been running.
    const std::optional<ProgressReport>& report() const { return report_; }
    qint64 stepMilliseconds() const { return report_ ? stepClock_.elapsed() : 0; }

signals:
    // A new progress report arrived (on this object's thread).
    void reported();

private:
    void progress(const ProgressReport& report) override;
    bool shouldStop() override;
    void received(const ProgressReport& report);

    QThreadPool pool_;
    std::atomic<bool> stop_{false};
    std::optional<ProgressReport> report_;
    QElapsedTimer stepClock_;
};

template <class Result>
void BackgroundWork::run(std::function<Result(ProgressObserver*)> work, std::function<void(Result)> done,
                         std::function<void(std::exception_ptr)> failed) {
    stop_.store(false);
    report_.reset();
    pool_.start([this, work = std::move(work), done = std::move(done), failed = std::move(failed)] {
        auto value = std::make_shared<std::optional<Result>>();
        std::exception_ptr failure;
        try {
            value->emplace(work(this));
        } catch (...) {
            failure = std::current_exception();
        }
        // The pool's thread outlives the job, and when it does end it is not waited for to the
        // last step: its hashing state goes now, not at an exit nobody waits for.
        releaseThreadHashState();
        // Queued to this object: if it is being destroyed the call is dropped with it, and the
        // destructor has waited for this thread before that.
        QMetaObject::invokeMethod(
            this,
            [this, value, failure, done, failed] {
                report_.reset();
                if (failure) {
                    failed(failure);
                } else {
                    done(std::move(**value));
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace oravi
