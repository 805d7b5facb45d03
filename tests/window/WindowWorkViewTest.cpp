// The window while work runs and when it ends: the footer's progress and Cancel, which controls are
// disabled and why, the changed marker in the title, and the questions before closing.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include "WindowViewFixture.h"
#include "app/window/DesktopServices.h"

namespace oravi::test {
namespace {

// Each test below runs once per language; `GetParam()` is "zh" or "en", and `text()` picks the
// string the window should show in that run.
class WindowWork : public WindowView, public ::testing::WithParamInterface<const char*> {
protected:
    bool english() const { return std::string(GetParam()) == "en"; }
    QString text(const char* zh, const char* en) const { return QString::fromUtf8(english() ? en : zh); }
    // Starts a handoff whose fake job reports progress until it is cancelled.
    void startStoppableHandoff(ProgressStep step) {
        // The fake job keeps reporting `step` until it is asked to stop, so the handoff stays busy
        // until the test cancels it.
        services.duringJob = [step](ProgressObserver* progress) { reportUntilStopped(progress, step); };
        // Queues the answer to the save-location question the handoff asks, so no real dialog is
        // shown.
        services.saveAnswers.push_back(fs::path("/out/Handoff"));
        model.chooseHandoff(HandoffBridge::allTargets().front());
        ASSERT_TRUE(model.busy());
        QElapsedTimer clock;
        clock.start();
        // Waits up to 10 seconds for the first reported bytes; the footer has nothing to draw
        // before then. On timeout, only a missing `progress()` fails the next check.
        while (!(model.progress() && model.progress()->bytesDone > 0) && clock.elapsed() < 10000)
            QTest::qWait(5);
        ASSERT_TRUE(model.progress());
        // Processes queued events for a moment so the footer reflects the latest progress before
        // it is inspected.
        QTest::qWait(50);
    }
};

TEST_P(WindowWork, TheFooterShowsProgressAndCancelRemovesTheWork) {
    useLanguage(GetParam());
    loadDemo();
    startStoppableHandoff(ProgressStep::exporting);
    auto* bar = window.findChild<QProgressBar*>();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->maximum(), 100);
    const auto step = QString::fromStdString(progressStepLabel(ProgressStep::exporting));
    // `filter` keeps the texts that contain the step label; on failure every visible text is
    // printed, joined by "|".
    EXPECT_FALSE(visibleTexts(window).filter(step).isEmpty()) << visibleTexts(window).join("|").toStdString();
    // A fragment of the footer's progress line, in the run's language, must appear inside some
    // visible text.
    EXPECT_FALSE(visibleTexts(window).filter(text("，共4首", " of 4")).isEmpty());
    screenshot(window, std::string("export-in-progress-") + GetParam());

    auto* cancel = buttonNamed(window, text("取消", "Cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    // The button is disabled at once, before the job has actually ended, so Cancel cannot be asked
    // twice.
    EXPECT_FALSE(cancel->isEnabled());  // asked once; the job is stopping
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_FALSE(bar->isVisible());
    // `buttonNamed` only returns visible buttons, so null here means the Cancel button was hidden
    // once work ended.
    EXPECT_FALSE(buttonNamed(window, text("取消", "Cancel")));
    EXPECT_TRUE(showsText(
        window, text("已取消交付，寫到一半的交付資料夾和演出包已移除。",
                     "Handoff cancelled; the partly written handoff folder and show package were removed.")));
    screenshot(window, std::string("cancelled-") + GetParam());
}

TEST_P(WindowWork, OnlyConflictingControlsAreDisabledAndTheySayWhy) {
    useLanguage(GetParam());
    loadDemo();
    startStoppableHandoff(ProgressStep::handingOff);
    // The central widget stays enabled: disabling happens control by control, not for the whole
    // window.
    EXPECT_TRUE(window.centralWidget()->isEnabled());
    const auto why = text("正在處理，完成或取消後才能使用。",
                          "Available when the running work has finished or is cancelled.");
    // The English names double as failure messages; in the zh run each is mapped to its Chinese
    // label.
    for (const auto* name : {"Export…", "Open Worksheet…", "Demo Show", "Send to Another DAW"}) {
        const auto label =
            english() ? QString::fromUtf8(name)
                      : QString::fromStdString(std::string(name) == "Export…"           ? "匯出…"
                                               : std::string(name) == "Open Worksheet…" ? "開啟工作單…"
                                               : std::string(name) == "Demo Show"       ? "示範Show"
                                                                                        : "送到其他DAW");
        auto* button = buttonNamed(window, label);
        ASSERT_TRUE(button) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_EQ(button->toolTip(), why) << name;
    }
    // What cannot conflict stays usable: the language, the setlist, the detail, Save As.
    EXPECT_TRUE(buttonNamed(window, "English")->isEnabled());
    EXPECT_TRUE(window.findChild<QListWidget*>()->isEnabled());
    EXPECT_TRUE(window.findChild<QScrollArea*>()->isEnabled());
    // The combo box inside the detail pane is the one control in that pane checked here, and it
    // must be disabled even though the pane itself stays enabled.
    auto* picker = window.findChild<QScrollArea*>()->widget()->findChild<QComboBox*>();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->isEnabled());
    // Cancels through the model rather than the button; once idle, the disabled buttons must be
    // usable again.
    model.cancel();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(buttonNamed(window, text("匯出…", "Export…"))->isEnabled());
}

// Runs every `WindowWork` test twice, and the screenshot names get the "-zh" or "-en" suffix.
INSTANTIATE_TEST_SUITE_P(Languages, WindowWork, ::testing::Values("zh", "en"));

TEST_F(WindowView, DisabledTextIsNeverDarkerThanEnabledText) {
    loadDemo();
    window.centralWidget()->setEnabled(false);
    for (const auto* label : window.findChildren<QLabel*>()) {
        // Labels with their own style sheet are skipped, since their colours are not the
        // palette's.
        if (!label->isVisibleTo(&window) || !label->styleSheet().isEmpty()) continue;
        const auto& palette = label->palette();
        // Compares lightness in the disabled and active colour groups; equal lightness passes.
        EXPECT_GE(palette.color(QPalette::Disabled, label->foregroundRole()).lightness(),
                  palette.color(QPalette::Active, label->foregroundRole()).lightness())
            << label->text().toStdString();
    }
    // Re-enables the window so the rest of the test and the fixture's teardown see it as it was.
    window.centralWidget()->setEnabled(true);
}

TEST_F(WindowView, TheTitleNamesTheWorksheetAndMarksChanges) {
    useLanguage("en");
    loadDemo();
    // `windowTitle()` returns the raw title, so Qt's "[*]" placeholder for the modified marker is
    // still in it.
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("ORAVI Velmora \u2014 Show.json[*]"));
    EXPECT_FALSE(window.isWindowModified());
    // Reordering the setlist counts as a change and must set the window's modified flag.
    model.move(1);
    EXPECT_TRUE(window.isWindowModified());
    screenshot(window, "changed-marker-en");

    // Closing asks; Stay keeps the window open.
    services.unsavedAnswers = {UnsavedChoice::stay};
    // The queued answer is consumed by this close, which is refused; exactly one question must
    // have been recorded.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(services.questions.size(), 1u);

    // Builds the real dialog from the recorded question text; `false` leaves out the save choice.
    const auto question = DesktopServices::unsavedChangesQuestion(&window, services.questions[0], false);
    question->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question.get()));
    EXPECT_FALSE(buttonNamed(*question, "Save Worksheet"));  // a demonstration cannot be saved
    EXPECT_TRUE(buttonNamed(*question, "Discard Changes"));
    EXPECT_TRUE(buttonNamed(*question, "Stay"));
    saveScreenshot(*question, "changed-marker-question-en");
}

TEST_F(WindowView, TheSaveQuestionOffersSaveForAnOwnWorksheetInChinese) {
    // Passing `true` offers saving, so all three choices must appear with Chinese labels.
    const auto question = DesktopServices::unsavedChangesQuestion(
        &window, "「show.json」有尚未儲存的調整。要先儲存工作單嗎？", true);
    question->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question.get()));
    for (const char* label : {"儲存工作單", "放棄調整", "留下"})
        EXPECT_TRUE(buttonNamed(*question, label)) << label;
    saveScreenshot(*question, "changed-marker-question-zh");
}

TEST_F(WindowView, ClosingDuringWorkAsksFirst) {
    loadDemo();
    services.duringJob = [](ProgressObserver* progress) { reportUntilStopped(progress); };
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    EXPECT_FALSE(window.close());  // the fake answers no
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(model.cancelling());
    // With a yes queued, the second close is accepted and starts the cancellation instead of
    // leaving the job running.
    services.confirmAnswers = {true};
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(model.cancelling());
    // Waits for the stopped job to finish before the fixture and its fake services are destroyed.
    ASSERT_TRUE(waitUntilIdle(model));
}

}  // namespace
}  // namespace oravi::test
