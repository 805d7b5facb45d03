/*
 * Builds the main window's widgets once and redraws them from the model whenever the model reports
 * a change. The constructor lays out a header, a stacked body and a footer, then docks the
 * problems panel and connects the model's changed and progressed signals. The body's page 0 is the
 * empty-state page and page 1 is the timeline above a splitter holding the setlist and the detail.
 * refresh sets refreshing_ for most of the redraw, and handlers that would turn a widget change
 * into a model action, such as the setlist's row change, check that flag and do nothing. Drags of
 * a single local .json worksheet go to the model. The splitter layout is restored at construction
 * and remembered only when a close is accepted.
 */
#include "app/window/ShowWindow.h"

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
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/window/EnterPresses.h"
#include "app/window/ProblemsPanel.h"
#include "app/window/ProgressLine.h"
#include "app/window/SetlistRow.h"
#include "app/window/ShowTimeline.h"
#include "app/window/WindowColours.h"
#include "app/window/WindowLayout.h"
#include "app/window/WindowWidgets.h"
#include "base/GuardedFiles.h"
#include "base/LanguageHold.h"
#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "levels/LevelWarnings.h"
#include "model/ShowRules.h"

namespace oravi {

using namespace WindowWidgets;

ShowWindow::ShowWindow(ShowWindowModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setWindowTitle("ORAVI Velmora");
    resize(1050, 710);
    setMinimumSize(880, 590);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    auto* header = new QWidget(content);
    buildHeader(header);
    column->addWidget(header);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    // Page order matters: refreshSetlist shows index 0 when no show is loaded and index 1 when one
    // is, so the empty page must be added first.
    body_ = new QStackedWidget(content);
    auto* empty = new QWidget(body_);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    auto* symbol = new QLabel(empty);
    // Without an icon theme (a bare X server) the style's list icon stands in.
    symbol->setPixmap(QIcon::fromTheme("folder-music",
                                       QIcon::fromTheme("audio-x-generic",
                                                        style()->standardIcon(QStyle::SP_FileDialogListView)))
                          .pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(symbol);
    emptyTitle_ = new QLabel(empty);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    auto titleFont = emptyTitle_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    emptyTitle_->setFont(titleFont);
    emptyLayout->addWidget(emptyTitle_);
    emptyText_ = new QLabel(empty);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText_);
    emptyDemo_ = new QPushButton(empty);
    emptyDemo_->setStyleSheet("font-weight: bold;");
    connect(emptyDemo_, &QPushButton::clicked, this, [this] { model_.loadDemo(false); });
    emptyOpen_ = new QPushButton(empty);
    connect(emptyOpen_, &QPushButton::clicked, this, [this] { model_.chooseShow(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(emptyOpen_);
    buttonRow->addWidget(emptyDemo_);
    buttonRow->addStretch();
    emptyLayout->addLayout(buttonRow);
    emptyLayout->addStretch();
    body_->addWidget(empty);

    auto* split = split_ = new QSplitter(Qt::Horizontal, body_);
    split->setObjectName("setlistSplit");
    auto* setlistColumn = new QWidget(split);
    // The setlist column stays between 285 and 365 pixels wide; the detail takes the rest and may
    // not shrink below 520.
    setlistColumn->setMinimumWidth(285);
    setlistColumn->setMaximumWidth(365);
    auto* setlistLayout = new QVBoxLayout(setlistColumn);
    auto* headingRow = new QHBoxLayout;
    setlistHeading_ = new QLabel(setlistColumn);
    headingRow->addWidget(setlistHeading_);
    headingRow->addStretch();
    moveUp_ = new QToolButton(setlistColumn);
    moveUp_->setIcon(QIcon::fromTheme("go-up"));
    moveUp_->setArrowType(Qt::UpArrow);
    moveDown_ = new QToolButton(setlistColumn);
    moveDown_->setIcon(QIcon::fromTheme("go-down"));
    moveDown_->setArrowType(Qt::DownArrow);
    connect(moveUp_, &QToolButton::clicked, this, [this] { model_.move(-1); });
    connect(moveDown_, &QToolButton::clicked, this, [this] { model_.move(1); });
    headingRow->addWidget(moveUp_);
    headingRow->addWidget(moveDown_);
    setlistLayout->addLayout(headingRow);
    setlist_ = new QListWidget(setlistColumn);
    setlist_->setItemDelegate(new SetlistRowDelegate(setlist_));
    setlist_->setUniformItemSizes(true);
    WindowColours::useLightSelection(setlist_);
    // While refreshSetlist sets the current row itself, refreshing_ is true and this does nothing,
    // so a redraw never selects back into the model. Row -1 (no current row) and rows past the
    // setlist's end are also ignored.
    connect(setlist_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_ || !model_.show() || row < 0) return;
        const auto& entries = model_.show()->project.setlist;
        if (row < static_cast<int>(entries.size())) model_.select(entries[static_cast<std::size_t>(row)].id);
    });
    setlistLayout->addWidget(setlist_);
    detail_ = new QScrollArea(split);
    detail_->setWidgetResizable(true);
    detail_->setMinimumWidth(520);
    split->addWidget(setlistColumn);
    split->addWidget(detail_);
    // Stretch factor 1 on the detail (index 1) gives it any extra width, so the setlist column
    // keeps its size when the window grows.
    split->setStretchFactor(1, 1);
    // Starting widths of 317 + 733 add up to 1050, the window width set above.
    split->setSizes({317, 733});
    // The whole show above the setlist and the detail; the split below keeps what is left.
    auto* showAndSong = timelineSplit_ = new QSplitter(Qt::Vertical, body_);
    showAndSong->setObjectName("timelineSplit");
    showAndSong->addWidget(new ShowTimeline(model_, showAndSong));
    showAndSong->addWidget(split);
    // The lower splitter (index 1) takes the extra height, so the timeline keeps its size. Because
    // children cannot collapse, neither pane can be dragged down to nothing.
    showAndSong->setStretchFactor(1, 1);
    showAndSong->setChildrenCollapsible(false);
    body_->addWidget(showAndSong);
    column->addWidget(body_, 1);

    auto* footer = new QWidget(content);
    buildFooter(footer);
    column->addWidget(footer);
    setCentralWidget(content);

    problems_ = new ProblemsPanel(model_, this);
    addDockWidget(Qt::BottomDockWidgetArea, problems_);
    // A few lines high: the setlist and the detail stay the main part of the window.
    resizeDocks({problems_}, {ProblemsPanel::listedHeight}, Qt::Vertical);
    buildMenuBar();
    setAcceptDrops(true);
    pressableWithEnter(*this);
    // Restoring runs after both splitters exist and have their default sizes, so anything it
    // applies comes after those defaults.
    WindowLayout::restore(*this, *split_, *timelineSplit_);
    connect(&model_, &ShowWindowModel::changed, this, &ShowWindow::refresh);
    connect(&model_, &ShowWindowModel::progressed, this, &ShowWindow::refreshProgress);
    // The first refresh draws the model's current state before the window is shown.
    refresh();
}

void ShowWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The first thing a new user does is open a worksheet; the language switch can wait.
    if (!model_.show() && emptyOpen_->isVisible()) emptyOpen_->setFocus(Qt::OtherFocusReason);
    // The launch arguments are handed to the model after the base show event and the focus step.
    model_.loadLaunchArguments(QCoreApplication::arguments());
}

void ShowWindow::closeEvent(QCloseEvent* event) {
    // If the model refuses, the close is ignored and the window stays open. The layout is saved
    // only on an accepted close.
    if (model_.mayClose()) {
        WindowLayout::remember(*this, *split_, *timelineSplit_);
        event->accept();
    } else {
        event->ignore();
    }
}

namespace {

// The one worksheet a drag carries, when it carries exactly one local .json file.
std::optional<std::filesystem::path> droppedWorksheet(const QMimeData* data) {
    // A missing mime object, a drag without URLs and a drag of two or more URLs are all rejected.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const auto url = data->urls().front();
    // Remote URLs are rejected. The extension test ignores case, so "Show.JSON" passes.
    if (!url.isLocalFile() || !url.toLocalFile().endsWith(".json", Qt::CaseInsensitive)) return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdString());
}

}  // namespace

void ShowWindow::dragEnterEvent(QDragEnterEvent* event) {
    // If loading is unavailable or the data is not a single worksheet, the event is left
    // unaccepted and no drop is offered.
    if (!model_.unavailable(WindowAction::loadShow) && droppedWorksheet(event->mimeData()))
        event->acceptProposedAction();
}

void ShowWindow::dropEvent(QDropEvent* event) {
    const auto worksheet = droppedWorksheet(event->mimeData());
    // Both conditions are checked again here, because loading may have become unavailable between
    // the drag entering and the drop.
    if (!worksheet || model_.unavailable(WindowAction::loadShow)) return;
    event->acceptProposedAction();
    model_.openDropped(*worksheet);
}

void ShowWindow::refresh() {
    // Set before any widget is touched, so signals fired by setting widget values are ignored by
    // the handlers that check this flag.
    refreshing_ = true;
    const ShowLanguage::Hold language;  // thousands of texts, one language
    refreshHeader();
    refreshMenuBar();
    refreshSetlist();
    refreshDetail();
    refreshFooter();
    problems_->refresh();
    // The problems dock appears only while a show is loaded.
    problems_->setVisible(model_.show().has_value());
    refreshing_ = false;
    // This runs after refreshing_ is cleared, so it is outside the guard that the setlist and
    // revision handlers check.
    refreshEditSheet();
}

void ShowWindow::refreshSetlist() {
    const auto& show = model_.show();
    // Page 1 when a show is loaded, page 0 otherwise.
    body_->setCurrentIndex(show ? 1 : 0);
    // The empty page's texts are set on every refresh, even when it is hidden, so they follow the
    // current language.
    emptyTitle_->setText(ui("準備一場Show", "Prepare a Show"));
    emptyText_->setText(ui("載入工作單，核對分軌、起點、速度和輸出。",
                           "Load a worksheet to check stems, start points, tempo and outputs."));
    emptyDemo_->setText(ui("載入三首歌示範", "Load the Three-Song Demo"));
    emptyOpen_->setText(ui("開啟工作單…", "Open Worksheet…"));
    // Both empty-page buttons depend on the same loadShow availability as drag and drop.
    offer(emptyDemo_, model_.unavailable(WindowAction::loadShow));
    offer(emptyOpen_, model_.unavailable(WindowAction::loadShow));
    if (!show) return;
    const auto& setlist = show->project.setlist;
    // For a setlist of 12 entries this reads "Setlist · 12" in English.
    setlistHeading_->setText(q(uiText("歌單 · ", "Setlist · ") + std::to_string(setlist.size())));
    moveUp_->setAccessibleName(ui("歌曲上移", "Move Song Up"));
    offer(moveUp_, model_.unavailable(WindowAction::moveUp), moveUp_->accessibleName());
    moveDown_->setAccessibleName(ui("歌曲下移", "Move Song Down"));
    offer(moveDown_, model_.unavailable(WindowAction::moveDown), moveDown_->accessibleName());

    // Rows are updated in place: the list may be emitting its own selection signal right now, and
    // a long setlist keeps its scroll position.
    while (setlist_->count() > static_cast<int>(setlist.size()))
        delete setlist_->takeItem(setlist_->count() - 1);
    while (setlist_->count() < static_cast<int>(setlist.size())) new QListWidgetItem(setlist_);
    // If the selection is not in the setlist, this stays -1 and the current row is cleared at the
    // end.
    int selectedRow = -1;
    for (std::size_t i = 0; i < setlist.size(); ++i) {
        const auto& entry = setlist[i];
        const RevisionScan* scan = nullptr;
        // If the scan throws, scan stays null and the row falls back to the entry's own revision
        // value for its subtitle.
        try {
            scan = &show->scan(entry);
        } catch (const std::exception&) {
        }
        const auto revisionTitle = scan ? scan->revision.title : entry.revision;
        auto* item = setlist_->item(static_cast<int>(i));
        item->setText(q(show->title(entry.song)));
        // Positions are 1-based: the first row shows 1.
        item->setData(setlistPositionRole, static_cast<int>(i + 1));
        item->setData(setlistRevisionRole, q(revisionTitle));
        // Scheduling problems too: a row is green only when the export would take it.
        const auto problems = model_.problemsOf(entry.id);
        // After measuring, level warnings show on the row too.
        const auto levelWarnings = model_.levelWarningsOf(entry);
        // Precedence is problems, then no scan, then level warnings, then passed. For example, an
        // entry with a problem and no scan shows toFix, not none.
        auto status = SetlistStatus::passed;
        if (!problems.empty()) {
            status = SetlistStatus::toFix;
        } else if (!scan) {
            status = SetlistStatus::none;
        } else if (!levelWarnings.empty()) {
            status = SetlistStatus::levels;
        }
        item->setData(setlistStatusRole, static_cast<int>(status));
        // An entry with status none gets no status word. Its tooltip holds only what is appended
        // below.
        QString label;
        if (status == SetlistStatus::passed) label = ui("已通過", "Passed");
        if (status == SetlistStatus::toFix) label = ui("待修正", "To fix");
        if (status == SetlistStatus::levels) label = ui("音量警告", "Level warnings");
        // Only the first problem's text is shown, while every level warning is appended, even on a
        // toFix row.
        if (!problems.empty()) label += "\n" + q(problems.front()->text);
        for (const auto& warning : levelWarnings) label += "\n" + q(warning);
        item->setToolTip(label);
        item->setData(Qt::AccessibleDescriptionRole, label);
        if (model_.selection() && entry.id == *model_.selection()) selectedRow = static_cast<int>(i);
    }
    // Changing the row emits currentRowChanged, but refreshing_ is still true, so the handler does
    // not select anything back in the model.
    if (setlist_->currentRow() != selectedRow) setlist_->setCurrentRow(selectedRow);
}

}  // namespace oravi
