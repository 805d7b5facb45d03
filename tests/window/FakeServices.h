// A scripted stand-in for the panels and the outside programs: it answers each panel with a prepared
// path (or a cancel), records every call, and fails on request, so the model's actions run without a
// dialog and without starting anything.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/window/ShowWindowModel.h"
#include "app/window/WindowServices.h"
#include "support/Environment.h"
#include "support/TempDir.h"

namespace oravi::test {

struct PanelCall {
    QString message;
    std::filesystem::path startFolder;
    QString proposedName;  // save panels only
    bool folders = false;
    QString clash;  // save panels only
};

struct ImportCall {
    std::filesystem::path package;
    std::optional<std::string> song;
    std::filesystem::path destination;
};

struct HandoffCall {
    std::filesystem::path output;
    HandoffBridge::Target target;
    std::optional<std::filesystem::path> baseline;
    std::optional<std::string> entry;
    std::size_t setlistSize = 0;
};

class FakeServices : public WindowServices {
public:
    // Answers, in the order the panels are shown; an empty answer is a cancel.
    std::vector<std::optional<std::filesystem::path>> openAnswers;
    std::vector<std::optional<std::filesystem::path>> saveAnswers;
    std::filesystem::path documents = "/nonexistent/Documents";
    std::filesystem::path home = "/nonexistent/home";
    // Answers to the questions, in order; when they run out: stay, and no.
    std::vector<UnsavedChoice> unsavedAnswers;
    std::vector<bool> confirmAnswers;
    // Runs inside importPackage and handoff on the job thread, with their observer (to hold a job
    // open, report progress or wait for a cancel).
    std::function<void(ProgressObserver*)> duringJob;
    // Failures to throw (empty: succeed).
    std::string importFailure, handoffFailure, openDocumentFailure, openPlaybackFailure;
    HandoffBridge::Result handoffResult{"/handoff/out", 1, std::nullopt};
    std::filesystem::path handoffPackage = "/handoff/package";
    bool playerInstalled = true;

    // What was asked.
    std::vector<PanelCall> opens, saves;
    std::vector<std::filesystem::path> revealed, documentsOpened, playbacksOpened;
    std::vector<ImportCall> imports;
    std::vector<HandoffCall> handoffs;
    std::vector<QString> questions;
    int manualsShown = 0;

    std::optional<std::filesystem::path> chooseOpen(const QString& message,
                                                    const std::filesystem::path& startFolder,
                                                    bool folders) override {
        opens.push_back({message, startFolder, {}, folders, {}});
        return next(openAnswers);
    }
    std::optional<std::filesystem::path> chooseSave(const QString& message,
                                                    const std::filesystem::path& startFolder,
                                                    const QString& proposedName, bool folders,
                                                    const QString& clash) override {
        saves.push_back({message, startFolder, proposedName, folders, clash});
        return next(saveAnswers);
    }
    std::filesystem::path documentsFolder() override { return documents; }
    std::filesystem::path homeFolder() override { return home; }
    void reveal(const std::filesystem::path& item) override { revealed.push_back(item); }
    UnsavedChoice askAboutUnsavedChanges(const QString& question, bool canSave) override {
        questions.push_back(question);
        lastQuestionCouldSave = canSave;
        if (unsavedAnswers.empty()) return UnsavedChoice::stay;
        const auto answer = unsavedAnswers.front();
        unsavedAnswers.erase(unsavedAnswers.begin());
        return answer;
    }
    bool confirm(const QString& question, const QString&) override {
        questions.push_back(question);
        if (confirmAnswers.empty()) return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.erase(confirmAnswers.begin());
        return answer;
    }
    void showManual() override { ++manualsShown; }
    bool lastQuestionCouldSave = false;

    std::filesystem::path importPackage(const std::filesystem::path& package,
                                        const DAWBridge::ImportMode& mode,
                                        const std::filesystem::path& destination,
                                        ProgressObserver* progress) override {
        {
            std::lock_guard lock(mutex_);
            imports.push_back({package, mode.song, destination});
        }
        if (duringJob) duringJob(progress);
        if (!importFailure.empty()) throw std::runtime_error(importFailure);
        return destination / "Show.qloom";
    }
    std::pair<HandoffBridge::Result, std::filesystem::path> handoff(
        const LoadedShow& show, const std::filesystem::path& output, HandoffBridge::Target target,
        const std::optional<std::filesystem::path>& baseline, const std::optional<std::string>& entry,
        ProgressObserver* progress) override {
        {
            std::lock_guard lock(mutex_);
            handoffs.push_back({output, target, baseline, entry, show.project.setlist.size()});
        }
        if (duringJob) duringJob(progress);
        if (!handoffFailure.empty()) throw std::runtime_error(handoffFailure);
        return {handoffResult, handoffPackage};
    }
    void openDocument(const std::filesystem::path& document) override {
        documentsOpened.push_back(document);
        if (!openDocumentFailure.empty()) throw std::runtime_error(openDocumentFailure);
    }
    bool playbackInstalled() override { return playerInstalled; }
    void openPlayback(const std::filesystem::path& package) override {
        playbacksOpened.push_back(package);
        if (!openPlaybackFailure.empty()) throw std::runtime_error(openPlaybackFailure);
    }

private:
    static std::optional<std::filesystem::path> next(
        std::vector<std::optional<std::filesystem::path>>& answers) {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::mutex mutex_;
};

// A fake job: reports progress of `step` until asked to stop, then ends as a cancelled operation
// does (the tracker throws OperationCancelled).
inline void reportUntilStopped(ProgressObserver* progress, ProgressStep step = ProgressStep::handingOff) {
    ProgressTracker tracker(progress, std::chrono::milliseconds(0));
    tracker.begin(step, 100000, 4);
    tracker.song(2);
    tracker.advance(37000);  // well under way, so a screenshot shows a bar that means something
    for (int done = 1; done < 60000; ++done) {
        tracker.advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    throw std::runtime_error("the job was never asked to stop");
}

// Lets queued results arrive until the model is idle; false after the time limit.
inline bool waitUntilIdle(const ShowWindowModel& model, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (model.busy()) {
        if (clock.elapsed() > milliseconds) return false;
        QTest::qWait(10);
    }
    QCoreApplication::processEvents();
    return true;
}

// The built demonstration worksheets (the test program is not inside the bundle).
inline std::filesystem::path demoWorksheet(const char* name = "Show.json") {
    return std::filesystem::path(VELMORA_BUNDLE_DIR) / "Contents" / "Resources" / "Demo" / name;
}

// A private settings store with no language variable, so the window's language switch decides.
class PrivateSettings {
public:
    explicit PrivateSettings(const std::string& language = "en");

private:
    TempDir config_;
    ScopedEnv xdg_;
    ScopedEnv lang_;
};

}  // namespace oravi::test
