// A progress observer for tests: keeps every report and stops the work when told to.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "base/Progress.h"

namespace oravi::test {

class RecordingObserver : public ProgressObserver {
public:
    // Answers "stop" from the `stopAtQuestion`-th time it is asked on (1-based); 0 never stops.
    explicit RecordingObserver(std::size_t stopAtQuestion = 0) : stopAt_(stopAtQuestion) {}

    void progress(const ProgressReport& report) override {
        const std::lock_guard lock(mutex_);
        reports_.push_back(report);
    }
    bool shouldStop() override {
        const auto asked = ++questions_;
        return stopAt_ != 0 && asked >= stopAt_;
    }

    std::vector<ProgressReport> reports(ProgressStep step) const {
        const std::lock_guard lock(mutex_);
        std::vector<ProgressReport> matching;
        for (const auto& report : reports_)
            if (report.step == step) matching.push_back(report);
        return matching;
    }
    std::size_t questions() const { return questions_; }

private:
    std::size_t stopAt_;
    std::atomic<std::size_t> questions_{0};
    mutable std::mutex mutex_;
    std::vector<ProgressReport> reports_;
};

}  // namespace oravi::test
