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

#include "app/window/ProgressLine.h"
#include "app/window/SetlistRow.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "levels/LevelWarnings.h"
#include "model/ShowRules.h"

namespace oravi {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
QString ui(const char* zh, const char* en) { return q(uiText(zh, en)); }

const QColor orange(0xE6, 0x7E, 0x22);
const QColor green(0x2E, 0xA0, 0x43);

const QColor secondaryText(0x6E, 0x6E, 0x73);

// Disabled text is lighter than enabled text; the prominent button is the export.
const char* const headerStyle = R"(
QPushButton { padding: 3px 5px; border: 1px solid #b4b4b8; border-radius: 4px; background: #fbfbfb; color: #1d1d1f; }
QPushButton:hover { border-color: #86868b; background: #ffffff; }
QPushButton:focus { border-color: #2f7ed8; }
QPushButton:pressed { background: #d9d9de; }
QPushButton:checked { background: #6e6e73; border-color: #58585d; color: #ffffff; }
QPushButton:disabled { color: #a1a1a6; border-color: #d2d2d7; background: #f2f2f4; }
QPushButton#prominent { background: #2f7ed8; border-color: #2566b0; color: #ffffff; font-weight: bold; }
QPushButton#prominent:hover { background: #3b8ae4; }
QPushButton#prominent:pressed { background: #2566b0; }
QPushButton#prominent:disabled { background: #9cc1ec; border-color: #9cc1ec; color: #f2f6fb; }
QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 4px; }
QPushButton#menuButton { padding-right: 16px; }
)";

// Secondary text through the palette, not a style sheet: a style sheet would drop a font set later
// (the monospaced routes).
// Disabled, it turns lighter like every other text, never darker than the enabled lines around it.
void makeSecondary(QWidget* widget) {
    auto palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, secondaryText);
        palette.setColor(QPalette::Inactive, role, secondaryText);
        const auto disabled = palette.color(QPalette::Disabled, role);
        palette.setColor(
            QPalette::Disabled, role,
            disabled.lightness() > secondaryText.lightness() ? disabled : secondaryText.lighter(150));
    }
    widget->setPalette(palette);
}

// Enables a control when the action is available, and otherwise says why in its tooltip.
template <class Control>
void offer(Control* control, const std::optional<std::string>& unavailable, const QString& help = {}) {
    control->setEnabled(!unavailable);
    control->setToolTip(unavailable ? q(*unavailable) : help);
}

QLabel* label(const QString& text, QWidget* parent, bool secondary = false, bool wrap = true) {
    auto* item = new QLabel(text, parent);
    item->setWordWrap(wrap);
    item->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (secondary) makeSecondary(item);
    return item;
}

// A titled block of lines, the way the detail shows facts.
QWidget* facts(const QString& title, const std::vector<std::string>& lines, QWidget* parent,
               const QString& colour = {}, bool monospaced = false) {
    auto* box = new QFrame(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* heading = label(title, box);
    auto font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    if (!colour.isEmpty()) heading->setStyleSheet("color: " + colour + ";");
    layout->addWidget(heading);
    for (const auto& line : lines) {
        auto* text = label(q(line), box, colour.isEmpty() ? false : false);
        if (!colour.isEmpty()) text->setStyleSheet("color: " + colour + ";");
        if (monospaced) text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(text);
    }
    return box;
}

std::string joinPorts(const std::vector<std::int64_t>& ports) {
    std::string text;
    for (const auto port : ports) {
        if (!text.empty()) text += '/';
        text += std::to_string(port);
    }
    return text;
}

std::string fixed3(double value) { return QString::number(value, 'f', 3).toStdString(); }

// A stem's measured loudness and true peak, numbers as the level check prints them.
std::string levelsLine(const StemLevels& levels) {
    return decibelText(levels.integratedLoudness) + " LUFS · " + decibelText(levels.truePeak) + " dBTP";
}

}  // namespace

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
    emptyDemo_->setDefault(true);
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

    auto* split = new QSplitter(Qt::Horizontal, body_);
    auto* setlistColumn = new QWidget(split);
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
    split->setStretchFactor(1, 1);
    split->setSizes({317, 733});
    body_->addWidget(split);
    column->addWidget(body_, 1);

    auto* footer = new QWidget(content);
    buildFooter(footer);
    column->addWidget(footer);
    setCentralWidget(content);

    buildMenuBar();
    setAcceptDrops(true);
    connect(&model_, &ShowWindowModel::changed, this, &ShowWindow::refresh);
    connect(&model_, &ShowWindowModel::progressed, this, &ShowWindow::refreshProgress);
    refresh();
}

void ShowWindow::buildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);
    auto* titles = new QVBoxLayout;
    title_ = new QLabel("ORAVI Velmora", header);
    auto font = title_->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    title_->setFont(font);
    // Every control in one line at the default width, in both languages: the style's own buttons
    // pad too much for that, so the header draws its buttons itself, compact but plainly buttons.
    header->setStyleSheet(headerStyle);
    auto buttonFont = header->font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * 0.92);
    subtitle_ = new QLabel(header);
    makeSecondary(subtitle_);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch();
    row->setSpacing(2);
    // The controls sit in one row; a window narrower than the default puts the file and DAW
    // buttons in a second row rather than clipping them (see arrangeHeader).
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    headerUpper_ = new QHBoxLayout;
    headerLower_ = new QHBoxLayout;
    headerUpper_->setSpacing(2);
    headerLower_->setSpacing(2);
    headerUpper_->addStretch();
    headerLower_->addStretch();
    lines->addLayout(headerUpper_);
    lines->addLayout(headerLower_);
    row->addLayout(lines);
    header_ = header;
    auto* upper = headerUpper_;
    title_->setMinimumWidth(title_->sizeHint().width());
    // A long show title is cut short rather than pushing the buttons out of the window.
    subtitle_->setMaximumWidth(title_->sizeHint().width() + 40);

    auto* switcher = new QWidget(header);
    switcher->setFixedWidth(150);
    auto* segments = new QHBoxLayout(switcher);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    chinese_ = new QPushButton("中文", switcher);
    english_ = new QPushButton("English", switcher);
    languages_ = new QButtonGroup(switcher);
    for (auto* segment : {chinese_, english_}) {
        segment->setCheckable(true);
        languages_->addButton(segment);
        segments->addWidget(segment);
    }
    connect(chinese_, &QPushButton::clicked, this, [this] { model_.setLanguage("zh"); });
    connect(english_, &QPushButton::clicked, this, [this] { model_.setLanguage("en"); });
    upper->addWidget(switcher);

    demo_ = new QPushButton(header);
    tour_ = new QPushButton(header);
    open_ = new QPushButton(header);
    save_ = new QPushButton(header);
    export_ = new QPushButton(header);
    export_->setObjectName("prominent");
    connect(demo_, &QPushButton::clicked, this, [this] { model_.loadDemo(false); });
    connect(tour_, &QPushButton::clicked, this, [this] { model_.loadDemo(true); });
    connect(open_, &QPushButton::clicked, this, [this] { model_.chooseShow(); });
    connect(save_, &QPushButton::clicked, this, [this] { model_.saveWorksheet(); });
    connect(export_, &QPushButton::clicked, this, [this] { model_.chooseExport(); });
    // Push buttons with menus: they keep room for the arrow, so it never covers the label.
    editInDAW_ = new QPushButton(header);
    editInDAW_->setObjectName("menuButton");
    editMenu_ = new QMenu(this);
    editMenu_->setToolTipsVisible(true);
    importShow_ = editMenu_->addAction(QString(), this, [this] { model_.exportAndImportShow(); });
    editSong_ = editMenu_->addAction(QString(), this, [this] { model_.exportAndEditSelectedSong(); });
    editInDAW_->setMenu(editMenu_);
    sendToDAW_ = new QPushButton(header);
    sendToDAW_->setObjectName("menuButton");
    sendMenu_ = new QMenu(this);
    sendMenu_->setToolTipsVisible(true);
    for (const auto target : HandoffBridge::allTargets())
        handoffItems_.push_back(
            sendMenu_->addAction(QString(), this, [this, target] { model_.chooseHandoff(target); }));
    sendMenu_->addSeparator();
    updateMenu_ = sendMenu_->addMenu(QString());
    updateMenu_->setToolTipsVisible(true);
    for (const auto target : HandoffBridge::allTargets())
        updateItems_.push_back(updateMenu_->addAction(
            QString(), this, [this, target] { model_.chooseHandoffBaseline(target); }));
    sendToDAW_->setMenu(sendMenu_);
    for (auto* button : {chinese_, english_, demo_, tour_, open_, save_, export_, editInDAW_, sendToDAW_})
        button->setFont(buttonFont);
    upper->addWidget(demo_);
    upper->addWidget(tour_);
    for (auto* widget : std::initializer_list<QWidget*>{open_, save_, export_, editInDAW_, sendToDAW_})
        upper->addWidget(widget);
}

void ShowWindow::buildFooter(QWidget* footer) {
    auto* row = new QHBoxLayout(footer);
    progress_ = new QProgressBar(footer);
    progress_->setRange(0, 0);
    progress_->setMaximumHeight(10);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(120);
    status_ = new QLabel(footer);
    cancelWork_ = new QPushButton(footer);
    connect(cancelWork_, &QPushButton::clicked, this, [this] { model_.cancel(); });
    handoffCaption_ = new QLabel(footer);
    handoffCaption_->setStyleSheet(QString("color: %1;").arg(orange.name()));
    revealHandoff_ = new QPushButton(footer);
    revealPackage_ = new QPushButton(footer);
    openPlayer_ = new QPushButton(footer);
    connect(revealHandoff_, &QPushButton::clicked, this, [this] { model_.revealHandoff(); });
    connect(revealPackage_, &QPushButton::clicked, this, [this] { model_.revealPackage(); });
    connect(openPlayer_, &QPushButton::clicked, this, [this] { model_.openPlayer(); });
    row->addWidget(progress_);
    row->addWidget(status_, 1);
    row->addWidget(cancelWork_);
    row->addWidget(handoffCaption_);
    row->addWidget(revealHandoff_);
    row->addWidget(revealPackage_);
    row->addWidget(openPlayer_);
}

void ShowWindow::buildMenuBar() {
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->setToolTipsVisible(true);
    openItem_ = fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                                     [this] { model_.chooseShow(); });
    saveItem_ = fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                                     [this] { model_.saveWorksheet(); });
    exportItem_ = fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                                       [this] { model_.chooseExport(); });
    fileMenu_->addSeparator();
    quitItem_ =
        fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
    quitItem_->setMenuRole(QAction::QuitRole);
    menuBar()->addMenu(editMenu_);
    menuBar()->addMenu(sendMenu_);
    viewMenu_ = menuBar()->addMenu(QString());
    languageMenu_ = viewMenu_->addMenu(QString());
    auto* languages = new QActionGroup(this);
    chineseItem_ = languageMenu_->addAction("中文", this, [this] { model_.setLanguage("zh"); });
    englishItem_ = languageMenu_->addAction("English", this, [this] { model_.setLanguage("en"); });
    for (auto* item : {chineseItem_, englishItem_}) {
        item->setCheckable(true);
        languages->addAction(item);
    }
    helpMenu_ = menuBar()->addMenu(QString());
    manualItem_ =
        helpMenu_->addAction(QString(), QKeySequence::HelpContents, this, [this] { model_.showManual(); });
    aboutItem_ = helpMenu_->addAction(QString(), this, [this] {
        QMessageBox::about(
            this, aboutItem_->text(),
            "<h3>ORAVI Velmora</h3><p>" +
                ui("離線準備現場演出的播放：檢查分軌、速度和輸出，匯出演出包。",
                   "Prepares the playback of a live show offline: checks stems, tempo and outputs, and "
                   "exports the show package.") +
                "</p>");
    });
    aboutItem_->setMenuRole(QAction::AboutRole);
}

void ShowWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The first thing a new user does is open a worksheet; the language switch can wait.
    if (!model_.show() && emptyOpen_->isVisible()) emptyOpen_->setFocus(Qt::OtherFocusReason);
    model_.loadLaunchArguments(QCoreApplication::arguments());
}

void ShowWindow::closeEvent(QCloseEvent* event) {
    if (model_.mayClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

namespace {

// The one worksheet a drag carries, when it carries exactly one local .json file.
std::optional<std::filesystem::path> droppedWorksheet(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const auto url = data->urls().front();
    if (!url.isLocalFile() || !url.toLocalFile().endsWith(".json", Qt::CaseInsensitive)) return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdString());
}

}  // namespace

void ShowWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!model_.unavailable(WindowAction::loadShow) && droppedWorksheet(event->mimeData()))
        event->acceptProposedAction();
}

void ShowWindow::dropEvent(QDropEvent* event) {
    const auto worksheet = droppedWorksheet(event->mimeData());
    if (!worksheet || model_.unavailable(WindowAction::loadShow)) return;
    event->acceptProposedAction();
    model_.openDropped(*worksheet);
}

void ShowWindow::refresh() {
    refreshing_ = true;
    refreshHeader();
    refreshMenuBar();
    refreshSetlist();
    refreshDetail();
    refreshFooter();
    refreshing_ = false;
    refreshEditSheet();
}

void ShowWindow::refreshHeader() {
    const bool loaded = model_.show().has_value();
    subtitle_->setVisible(loaded);
    if (loaded) {
        const auto& title = model_.show()->project.title;
        subtitle_->setText(
            subtitle_->fontMetrics().elidedText(q(title), Qt::ElideRight, subtitle_->maximumWidth()));
        subtitle_->setToolTip(q(title));
        // The worksheet's file name, and the platform's changed marker while edits are unsaved.
        setWindowTitle("ORAVI Velmora \u2014 " + q(model_.show()->source.filename().string()) + "[*]");
    } else {
        setWindowTitle("ORAVI Velmora");
    }
    setWindowModified(loaded && model_.unsaved());
    const bool english = model_.language() == "en";
    chinese_->setChecked(!english);
    english_->setChecked(english);
    demo_->setText(ui("示範Show", "Demo Show"));
    tour_->setText(ui("30首示範", "30-Song Demo"));
    open_->setText(ui("開啟工作單…", "Open Worksheet…"));
    save_->setText(ui("另存工作單…", "Save Worksheet As…"));
    export_->setText(ui("匯出…", "Export…"));
    const auto loading = model_.unavailable(WindowAction::loadShow);
    for (auto* button : {demo_, tour_, open_}) offer(button, loading);
    offer(save_, model_.unavailable(WindowAction::save));
    offer(export_, model_.unavailable(WindowAction::exportShow));

    editInDAW_->setText(ui("在DAW編輯", "Edit in DAW"));
    editMenu_->setTitle(editInDAW_->text());
    offer(editInDAW_, model_.unavailable(WindowAction::importShow));
    importShow_->setText(ui("匯出並匯入整場…", "Export and Import the Whole Show…"));
    offer(importShow_, model_.unavailable(WindowAction::importShow));
    editSong_->setText(ui("匯出並編輯選取歌曲…", "Export and Edit the Selected Song…"));
    offer(editSong_, model_.unavailable(WindowAction::editSong));

    sendToDAW_->setText(ui("送到其他DAW", "Send to Another DAW"));
    sendMenu_->setTitle(sendToDAW_->text());
    offer(sendToDAW_, model_.unavailable(WindowAction::handoff));
    const auto& targets = HandoffBridge::allTargets();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        handoffItems_[i]->setText(q(HandoffBridge::label(targets[i]) + "…"));
        offer(handoffItems_[i], model_.unavailable(WindowAction::handoff));
        updateItems_[i]->setText(handoffItems_[i]->text());
    }
    updateMenu_->setTitle(ui("更新選取歌曲", "Update the Selected Song"));
    const auto updating = model_.unavailable(WindowAction::handoffUpdate);
    updateMenu_->setEnabled(!updating);
    updateMenu_->menuAction()->setToolTip(updating ? q(*updating) : QString());
    arrangeHeader();  // the texts of the other language may need another arrangement
}

void ShowWindow::arrangeHeader() {
    const std::initializer_list<QWidget*> movable{open_, save_, export_, editInDAW_, sendToDAW_};
    const auto margins = header_->layout()->contentsMargins();
    // The spacing of the rows and the stretch between title and buttons, with a little room to spare.
    int oneRow = margins.left() + margins.right() + title_->sizeHint().width() + 150 + 8;
    for (auto* widget : {static_cast<QWidget*>(demo_), static_cast<QWidget*>(tour_)})
        oneRow += widget->sizeHint().width() + 2;
    for (auto* widget : movable) oneRow += widget->sizeHint().width() + 2;
    // The window's width, less the content margins: the header itself is laid out only later.
    const auto content = centralWidget()->layout()->contentsMargins();
    const bool split = oneRow > width() - content.left() - content.right();
    if (split == (headerLower_->indexOf(open_) >= 0)) return;
    for (auto* widget : movable) {
        (split ? headerUpper_ : headerLower_)->removeWidget(widget);
        (split ? headerLower_ : headerUpper_)->addWidget(widget);
    }
}

void ShowWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    arrangeHeader();
}

void ShowWindow::refreshMenuBar() {
    fileMenu_->setTitle(ui("檔案", "File"));
    openItem_->setText(open_->text());
    offer(openItem_, model_.unavailable(WindowAction::loadShow));
    saveItem_->setText(save_->text());
    offer(saveItem_, model_.unavailable(WindowAction::save));
    exportItem_->setText(export_->text());
    offer(exportItem_, model_.unavailable(WindowAction::exportShow));
    quitItem_->setText(ui("結束", "Quit"));
    viewMenu_->setTitle(ui("顯示", "View"));
    languageMenu_->setTitle(ui("語言", "Language"));
    chineseItem_->setChecked(model_.language() == "zh");
    englishItem_->setChecked(model_.language() == "en");
    helpMenu_->setTitle(ui("說明", "Help"));
    manualItem_->setText(ui("Velmora使用手冊", "Velmora Manual"));
    aboutItem_->setText(ui("關於ORAVI Velmora", "About ORAVI Velmora"));
}

void ShowWindow::refreshSetlist() {
    const auto& show = model_.show();
    body_->setCurrentIndex(show ? 1 : 0);
    emptyTitle_->setText(ui("準備一場Show", "Prepare a Show"));
    emptyText_->setText(ui("載入工作單，核對分軌、起點、速度和輸出。",
                           "Load a worksheet to check stems, start points, tempo and outputs."));
    emptyDemo_->setText(ui("載入三首歌示範", "Load the Three-Song Demo"));
    emptyOpen_->setText(ui("開啟工作單…", "Open Worksheet…"));
    offer(emptyDemo_, model_.unavailable(WindowAction::loadShow));
    offer(emptyOpen_, model_.unavailable(WindowAction::loadShow));
    if (!show) return;
    const auto& setlist = show->project.setlist;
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
    int selectedRow = -1;
    for (std::size_t i = 0; i < setlist.size(); ++i) {
        const auto& entry = setlist[i];
        const RevisionScan* scan = nullptr;
        try {
            scan = &show->scan(entry);
        } catch (const std::exception&) {
        }
        const auto revisionTitle = scan ? scan->revision.title : entry.revision;
        auto* item = setlist_->item(static_cast<int>(i));
        item->setText(q(show->title(entry.song)));
        item->setData(setlistPositionRole, static_cast<int>(i + 1));
        item->setData(setlistRevisionRole, q(revisionTitle));
        const auto status = !scan                    ? SetlistStatus::none
                            : scan->problems.empty() ? SetlistStatus::passed
                                                     : SetlistStatus::toFix;
        item->setData(setlistStatusRole, static_cast<int>(status));
        const auto label = status == SetlistStatus::none     ? QString()
                           : status == SetlistStatus::passed ? ui("已通過", "Passed")
                                                             : ui("待修正", "To fix");
        item->setToolTip(label);
        item->setData(Qt::AccessibleDescriptionRole, label);
        if (model_.selection() && entry.id == *model_.selection()) selectedRow = static_cast<int>(i);
    }
    if (setlist_->currentRow() != selectedRow) setlist_->setCurrentRow(selectedRow);
}

void ShowWindow::refreshDetail() {
    const auto* entry = model_.selectedEntry();
    const auto* scan = model_.selectedScan();
    QWidget* content;
    if (!entry || !scan) {
        content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addStretch();
        auto* text = new QLabel(ui("選取一首歌", "Select a Song"), content);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        layout->addStretch();
    } else {
        content = detailFor(*entry, *scan);
    }
    // The old content may hold the control whose signal led here (the revision picker, "Adjust"):
    // it goes once that signal has returned. The same entry keeps its scroll position.
    const auto sameEntry = entry && detailEntry_ == entry->id;
    const auto scrolled = detail_->verticalScrollBar()->value();
    if (auto* old = detail_->takeWidget()) old->deleteLater();
    detail_->setWidget(content);
    detailEntry_ = entry ? std::optional<std::string>(entry->id) : std::nullopt;
    if (sameEntry) {
        content->adjustSize();
        detail_->verticalScrollBar()->setValue(scrolled);
    }
}

QWidget* ShowWindow::detailFor(const ShowProject::SetEntry& entry, const RevisionScan& scan) {
    const auto& show = *model_.show();
    const auto rate = static_cast<double>(show.project.sampleRate);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);

    auto* title = label(q(show.title(entry.song)), content);
    auto font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    auto* revisionRow = new QHBoxLayout;
    revisionRow->addWidget(new QLabel(ui("歌曲版本", "Song revision"), content));
    auto* picker = new QComboBox(content);
    const ShowProject::Song* song = nullptr;
    for (const auto& candidate : show.project.songs)
        if (candidate.id == entry.song) song = &candidate;
    if (song) {
        for (const auto& revision : song->revisions) picker->addItem(q(revision.title), q(revision.id));
        picker->setCurrentIndex(picker->findData(q(entry.revision)));
    }
    const auto entryID = entry.id;
    connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, entryID](int index) {
        if (!refreshing_ && index >= 0)
            model_.updateRevision(entryID, picker->itemData(index).toString().toStdString());
    });
    const auto changing = model_.unavailable(WindowAction::changeSong);
    offer(picker, changing);
    revisionRow->addWidget(picker);
    auto* length = new QLabel(q(fixed3(static_cast<double>(scan.songFrames) / rate) + " s"), content);
    length->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    revisionRow->addWidget(length);
    revisionRow->addStretch();
    layout->addLayout(revisionRow);

    if (entry.overlapFrames >= 1) {
        const auto seconds = fixed3(static_cast<double>(entry.overlapFrames) / rate);
        layout->addWidget(label(q(uiText("與前一首尾音交疊" + seconds + "秒",
                                         "Overlaps the previous song's tail by " + seconds + " s")),
                                content));
    }
    if (song && !song->revisions.empty() && song->revisions.front().id != scan.revision.id) {
        const auto& scans = show.scans.at(song->id);
        const auto& firstTitle = song->revisions.front().title;
        if (!scans.empty()) {
            const auto lines = scan.differences(scans.front());
            std::string text;
            if (lines.empty()) {
                text = uiText("與" + firstTitle + "內容相同", "Same content as " + firstTitle);
            } else {
                std::string joined;
                for (const auto& line : lines) {
                    if (!joined.empty()) joined += "  ";
                    joined += line;
                }
                text = uiText("對照" + firstTitle + " · ", "Against " + firstTitle + " · ") + joined;
            }
            layout->addWidget(label(q(text), content, true));
        }
    }
    if (!scan.problems.empty())
        layout->addWidget(facts(ui("待修正", "To Fix"), scan.problems, content, orange.name()));
    if (!scan.notes.empty())
        layout->addWidget(
            facts(ui("匯出調整", "Export Adjustments"), scan.notes, content, secondaryText.name()));

    auto* stemsRow = new QHBoxLayout;
    auto* stemsHeading = label(ui("分軌", "Stems"), content);
    auto bold = stemsHeading->font();
    bold.setBold(true);
    stemsHeading->setFont(bold);
    stemsRow->addWidget(stemsHeading, 1);
    auto* measure = new QPushButton(ui("量測音量", "Measure Levels"), content);
    connect(measure, &QPushButton::clicked, this, [this] { model_.measureSelectedLevels(); });
    offer(measure, model_.unavailable(WindowAction::measureLevels),
          ui("讀取這個版本的每個分軌，量測響度（LUFS）與真峰值（dBTP）。",
             "Reads every stem of this revision and measures its loudness (LUFS) and true peak (dBTP)."));
    stemsRow->addWidget(measure);
    layout->addLayout(stemsRow);
    const auto* measured = model_.levels(scan);
    for (std::size_t index = 0; index < scan.stems.size(); ++index) {
        const auto& stem = scan.stems[index];
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(label(q(stem.sourceName), content));
        auto line = stem.differenceLabel();
        // Without a role the label would open with its separator.
        if (stem.role.empty() && line.starts_with(" · ")) line.erase(0, std::string(" · ").size());
        if (stem.startFrame)
            line += uiText(" · 偏移" + std::to_string(*stem.startFrame),
                           " · offset " + std::to_string(*stem.startFrame));
        texts->addWidget(label(q(line), content, true));
        for (const auto& patch : show.project.patch)
            if (patch.role == stem.role) {
                auto* route =
                    label(q(label(patch.destination) + " " + joinPorts(patch.ports)), content, true);
                route->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                texts->addWidget(route);
                break;
            }
        if (measured) {
            const auto& levels = (*measured)[index];
            if (levels && hasReading(*levels)) {
                auto* numbers = label(q(levelsLine(*levels)), content);
                numbers->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                texts->addWidget(numbers);
            }
            for (const auto& warning : levels ? levelWarnings(*levels) : std::vector{unmeasuredWarning()}) {
                auto* text = label(q(warning), content);
                text->setStyleSheet("color: " + orange.name() + ";");
                texts->addWidget(text);
            }
        }
        row->addLayout(texts, 1);
        auto* adjust = new QPushButton(ui("調整", "Adjust"), content);
        connect(adjust, &QPushButton::clicked, this, [this, stem] { model_.beginEdit(stem); });
        offer(adjust, changing);
        row->addWidget(adjust, 0, Qt::AlignTop);
        layout->addLayout(row);
    }
    if (scan.tempo) {
        std::vector<std::string> lines;
        for (const auto& tempo : scan.tempo->tempos)
            lines.push_back("tick " + std::to_string(tempo.tick) + " · " +
                            fixed3(60000000.0 / static_cast<double>(tempo.microsecondsPerQuarter)) + " BPM");
        for (const auto& meter : scan.tempo->meters)
            lines.push_back("tick " + std::to_string(meter.tick) + " · " + std::to_string(meter.numerator) +
                            "/" + std::to_string(meter.denominator));
        const auto source = ShowLabels::tempoSource(scan.tempoLabel);
        layout->addWidget(
            facts(q(uiText("Tempo／拍號 · ", "Tempo/Meter · ") + source), lines, content, {}, true));
    }
    if (!scan.revision.cues.empty()) {
        std::vector<std::string> lines;
        for (const auto& cue : scan.revision.cues)
            lines.push_back("tick " + std::to_string(cue.tick) + " · " + cue.name);
        layout->addWidget(facts("Cue", lines, content));
    }
    std::vector<std::string> outputs;
    for (const auto& patch : show.project.patch)
        outputs.push_back(patch.role + " · " + label(patch.destination) + " " + joinPorts(patch.ports));
    layout->addWidget(facts(ui("場館輸出", "Venue Outputs"), outputs, content));
    layout->addStretch();
    return content;
}

void ShowWindow::refreshFooter() {
    refreshProgress();
    const bool handedOff = model_.handoff().has_value();
    handoffCaption_->setVisible(handedOff && model_.handoffNote().has_value());
    handoffCaption_->setText(
        ui("AAF未建立，WAV／MIDI仍可匯入", "No AAF was made; WAV and MIDI can still be imported"));
    revealHandoff_->setVisible(handedOff);
    revealHandoff_->setText(ui("顯示DAW交付資料夾", "Show DAW Handoff Folder"));
    revealHandoff_->setToolTip(model_.handoffNote()
                                   ? q(*model_.handoffNote())
                                   : ui("包含分軌、拍號與各DAW的匯入檔。",
                                        "Holds the stems, meter and the import files for each DAW."));
    const bool exported = model_.exported().has_value();
    revealPackage_->setVisible(exported);
    revealPackage_->setText(ui("在Finder顯示", "Show in Finder"));
    openPlayer_->setVisible(exported);
    openPlayer_->setText(ui("開啟現場播放器", "Open Live Player"));
}

void ShowWindow::refreshProgress() {
    const bool busy = model_.busy();
    progress_->setVisible(busy);
    const auto& report = model_.progress();
    const auto percent = report ? progressPercent(*report) : std::nullopt;
    if (percent) {
        progress_->setRange(0, 100);
        progress_->setValue(*percent);
    } else {
        progress_->setRange(0, 0);  // moving without a measure
    }
    cancelWork_->setText(ui("取消", "Cancel"));
    cancelWork_->setVisible(busy && (model_.canCancel() || model_.cancelling()));
    cancelWork_->setEnabled(model_.canCancel());
    QString text;
    QString colour;
    if (model_.error()) {
        text = q(*model_.error());
        colour = orange.name();
    } else if (model_.cancelling()) {
        text = ui("正在取消，移除寫到一半的檔案…", "Cancelling and removing what was half-written…");
    } else if (busy) {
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
    status_->setStyleSheet(colour.isEmpty() ? QString() : QString("color: %1;").arg(colour));
}

void ShowWindow::buildEditSheet() {
    editSheet_ = new QDialog(this);
    editSheet_->setWindowModality(Qt::WindowModal);
    editSheet_->setFixedWidth(400);
    auto* layout = new QVBoxLayout(editSheet_);
    layout->setContentsMargins(20, 20, 20, 20);
    sheetTitle_ = label({}, editSheet_);
    auto font = sheetTitle_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    sheetTitle_->setFont(font);
    layout->addWidget(sheetTitle_);
    roleLabel_ = new QLabel(editSheet_);
    layout->addWidget(roleLabel_);
    roles_ = new QComboBox(editSheet_);
    connect(roles_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) model_.setRole(roles_->itemData(index).toString().toStdString());
    });
    layout->addWidget(roles_);
    offsetLabel_ = new QLabel(editSheet_);
    layout->addWidget(offsetLabel_);
    offsetField_ = new QLineEdit(editSheet_);
    connect(offsetField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setOffset(text.toStdString()); });
    layout->addWidget(offsetField_);
    offsetHelp_ = label({}, editSheet_, true);
    layout->addWidget(offsetHelp_);
    offsetRange_ = label({}, editSheet_, true);
    layout->addWidget(offsetRange_);
    auto* buttons = new QDialogButtonBox(editSheet_);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    apply_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    apply_->setDefault(true);
    apply_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancelEdit(); });
    connect(apply_, &QPushButton::clicked, this, [this] { model_.apply(); });
    layout->addWidget(buttons);
    // Escape, the window's close button.
    connect(editSheet_, &QDialog::rejected, this, [this] {
        if (editSheet_) model_.cancelEdit();
    });
}

void ShowWindow::refreshEditSheet() {
    const auto& editing = model_.editing();
    if (!editing) {
        if (editSheet_) {
            auto* sheet = editSheet_;
            editSheet_ = nullptr;
            sheet->hide();
            sheet->deleteLater();
        }
        return;
    }
    const bool opening = !editSheet_;
    if (opening) buildEditSheet();
    const auto& show = *model_.show();
    const auto range = Velmora::offsetRange(show.project.sampleRate);
    editSheet_->setWindowTitle(q(editing->sourceName));
    sheetTitle_->setText(q(editing->sourceName));
    roleLabel_->setText(ui("輸出角色", "Output role"));
    {
        const QSignalBlocker quiet(roles_);
        roles_->clear();
        roles_->addItem(ui("自動辨識", "Automatic"), QString());
        bool known = model_.role().empty();
        for (const auto& patch : show.project.patch) {
            roles_->addItem(q(patch.role), q(patch.role));
            known = known || patch.role == model_.role();
        }
        if (!known)
            roles_->addItem(q(uiText(model_.role() + " · 工作單原值（無法使用）",
                                     model_.role() + " · worksheet value (not usable)")),
                            q(model_.role()));
        roles_->setCurrentIndex(roles_->findData(q(model_.role())));
    }
    offsetLabel_->setText(ui("偏移（samples）", "Offset (samples)"));
    if (offsetField_->text() != q(model_.offset())) offsetField_->setText(q(model_.offset()));
    offsetHelp_->setText(ui("留白時使用工作單已確認的起點或BWF時間戳。",
                            "Leave empty to use the confirmed start in the worksheet or the BWF timestamp."));
    const auto lower = std::to_string(range.lower);
    const auto upper = std::to_string(range.upper);
    offsetRange_->setText(
        q(uiText("可填" + lower + "至" + upper + "的整數samples（60分鐘）；偏移加分軌長度也不得超過上限。",
                 "A whole number of samples from " + lower + " to " + upper +
                     " (60 minutes); offset plus stem length must stay within that too.")));
    cancel_->setText(ui("取消", "Cancel"));
    apply_->setText(ui("套用", "Apply"));
    apply_->setEnabled(model_.offsetIsValid());
    if (opening) {
        editSheet_->show();
        offsetField_->setFocus();
        offsetField_->end(false);
    }
}

}  // namespace oravi
