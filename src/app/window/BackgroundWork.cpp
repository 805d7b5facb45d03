#include "app/window/BackgroundWork.h"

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
