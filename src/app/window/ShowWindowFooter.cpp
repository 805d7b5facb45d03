// The footer: the progress of running work, its Cancel, the status line and the result buttons.
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/window/ProblemsPanel.h"
#include "app/window/ProgressLine.h"
#include "app/window/SetlistRow.h"
#include "app/window/ShowWindow.h"
#include "app/window/WindowColours.h"
#include "app/window/WindowWidgets.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "levels/LevelWarnings.h"
#include "model/ShowRules.h"

namespace oravi {

using namespace WindowWidgets;

// Builds the footer row once, with empty texts and default visibility; refreshFooter and
// refreshProgress set both later. A range of 0 to 0 makes Qt draw a busy indicator with no
// percentage until a measured report arrives.
void ShowWindow::buildFooter(QWidget* footer) {
    auto* row = new QHBoxLayout(footer);
    progress_ = new QProgressBar(footer);
    progress_->setRange(0, 0);
    progress_->setMaximumHeight(10);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(120);
    status_ = new QLabel(footer);
    cancelWork_ = new QPushButton(footer);
    // model_.cancel() returns at once unless canCancel() holds, so this button and the Escape
    // shortcut below can both call it at any time.
    connect(cancelWork_, &QPushButton::clicked, this, [this] { model_.cancel(); });
    // Escape stops the running work from anywhere in the window, as the button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { model_.cancel(); });
    handoffCaption_ = new QLabel(footer);
    // The handoff caption is always orange, separate from the status line, whose colour
    // refreshProgress chooses.
    handoffCaption_->setStyleSheet(QString("color: %1;").arg(orange.name()));
    revealHandoff_ = new QPushButton(footer);
    revealPackage_ = new QPushButton(footer);
    openPlayer_ = new QPushButton(footer);
    connect(revealHandoff_, &QPushButton::clicked, this, [this] { model_.revealHandoff(); });
    connect(revealPackage_, &QPushButton::clicked, this, [this] { model_.revealPackage(); });
    connect(openPlayer_, &QPushButton::clicked, this, [this] { model_.openPlayer(); });
    row->addWidget(progress_);
    row->addWidget(status_, 1);
    row->addWidget(handoffCaption_);
    row->addWidget(revealHandoff_);
    row->addWidget(revealPackage_);
    row->addWidget(openPlayer_);
    // Last, and alone at the right while work runs (the result buttons are hidden then): it never
    // moves under the pointer.
    row->addWidget(cancelWork_);
}

// Calls refreshProgress first, then shows each result button only when no work is running and the
// model holds the matching result.
void ShowWindow::refreshFooter() {
    refreshProgress();
    // A result's buttons belong to a finished result: while work runs they are hidden.
    const bool idle = !model_.busy();
    const bool handedOff = idle && model_.handoff().has_value();
    // The caption appears only with a handoff note. chooseHandoff takes that note from the handoff
    // result, and the same note replaces the button's default tooltip.
    handoffCaption_->setVisible(handedOff && model_.handoffNote().has_value());
    handoffCaption_->setText(
        ui("AAF未建立，WAV／MIDI仍可匯入", "No AAF was made; WAV and MIDI can still be imported"));
    revealHandoff_->setVisible(handedOff);
    revealHandoff_->setText(ui("顯示DAW交付資料夾", "Show DAW Handoff Folder"));
    revealHandoff_->setToolTip(model_.handoffNote()
                                   ? q(*model_.handoffNote())
                                   : ui("包含分軌、拍號與各DAW的匯入檔。",
                                        "Holds the stems, meter and the import files for each DAW."));
    const bool exported = idle && model_.exported().has_value();
    revealPackage_->setVisible(exported);
#ifdef __APPLE__
    revealPackage_->setText(ui("在Finder顯示", "Show in Finder"));
#else
    revealPackage_->setText(ui("在資料夾中顯示", "Show in Folder"));
#endif
    // canOpenPlayer depends on the model, which records whether playback is installed at the
    // moment keepExported stores a package.
    openPlayer_->setVisible(exported && model_.canOpenPlayer());
    openPlayer_->setText(ui("開啟現場播放器", "Open Live Player"));
}

// Switches the bar between a percentage and an indeterminate sweep, sets up the cancel button, and
// picks a single status text.
void ShowWindow::refreshProgress() {
    const bool busy = model_.busy();
    progress_->setVisible(busy);
    const auto& report = model_.progress();
    // Without a report there is no percentage. progressPercent may also return none for a report
    // it cannot measure, and both cases fall back to the sweep.
    const auto percent = report ? progressPercent(*report) : std::nullopt;
    if (percent) {
        progress_->setRange(0, 100);
        progress_->setValue(*percent);
    } else {
        progress_->setRange(0, 0);  // moving without a measure
    }
    // A measurement writes nothing that would need removing: it is stopped, as the footer says.
    cancelWork_->setText(model_.measuring() ? ui("停止", "Stop") : ui("取消", "Cancel"));
    // Visible for cancellable work and, after a press, while the stop is still running. Enabled
    // only while canCancel() holds. Work started with startWork(false), such as rescanning an
    // edited stem, never shows it.
    cancelWork_->setVisible(busy && (model_.canCancel() || model_.cancelling()));
    cancelWork_->setEnabled(model_.canCancel());
    QString text;
    QString colour;
    // Priority runs error, cancelling, busy, notice, exported, then the idle tagline, so an error
    // hides everything after it. Only the error (orange) and the idle line (secondary) get a
    // colour.
    if (model_.error()) {
        text = q(*model_.error());
        colour = orange.name();
    } else if (model_.cancelling()) {
        text = model_.measuring()
                   ? ui("正在停止量測…", "Stopping the measurement…")
                   : ui("正在取消，移除寫到一半的檔案…", "Cancelling and removing what was half-written…");
    } else if (busy) {
        // progressLine combines the report with the elapsed milliseconds. Before the first report,
        // a generic line stands in.
        text = report ? q(progressLine(*report, model_.progressMilliseconds()))
                      : ui("正在讀取或寫入音訊…", "Reading or writing audio…");
    } else if (model_.notice()) {
        text = q(*model_.notice());
    } else if (model_.exported()) {
        text = ui("已匯出演出包", "Show package exported");
    } else {
        text =
            ui("離線前製 · WAV/BWF、SMF、cue與輸出清單", "Offline prep · WAV/BWF, SMF, cues and output list");
        colour = secondaryText.name();
    }
    status_->setText(text);
    // An empty colour clears the style sheet, so the label returns to the palette's normal text
    // colour.
    status_->setStyleSheet(colour.isEmpty() ? QString() : QString("color: %1;").arg(colour));
}

}  // namespace oravi
