#include "app/window/BackgroundWork.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace oravi {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {
    // Chained work (an export, then its DAW import) starts the next job from the first one's
    // result; a second thread lets it start while the first thread is still winding down.
    pool_.setMaxThreadCount(2);
}

BackgroundWork::~BackgroundWork() { stopAndWait(); }

void BackgroundWork::stopAndWait() {
    stop();
    pool_.waitForDone();
}

// VELMORA_SLOW_WORK_MS makes every check of a running job wait that long first (at most a second).
// It exists for the test that drives the window on a real display with real key presses: a show
// small enough to make quickly is exported faster than a key can be sent, and the test must catch
// the export while it runs. Without the variable nothing waits.
bool BackgroundWork::shouldStop() {
    static const int slow = [] {
        const char* value = std::getenv("VELMORA_SLOW_WORK_MS");
        return value ? std::clamp(std::atoi(value), 0, 1000) : 0;
    }();
    if (slow > 0 && !stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(slow));
    return stop_.load();
}

void BackgroundWork::progress(const ProgressReport& report) {
    QMetaObject::invokeMethod(
        this, [this, report] { received(report); }, Qt::QueuedConnection);
}

void BackgroundWork::received(const ProgressReport& report) {
    if (!report_ || report_->step != report.step) stepClock_.restart();
    report_ = report;
    emit reported();
}

}  // namespace oravi
