#include "app/window/ShowWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <QCoreApplication>

#include "model/GuardedFiles.h"
#include "model/Messages.h"

namespace oravi {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
QString ui(const char* zh, const char* en) { return q(uiText(zh, en)); }

const QColor orange(0xE6, 0x7E, 0x22);
const QColor green(0x2E, 0xA0, 0x43);

// A status symbol in the theme's style: the theme icon when it has one, else a drawn disc.
QIcon statusIcon(bool problems) {
    const auto themed = QIcon::fromTheme(problems ? "dialog-warning" : "emblem-ok-symbolic");
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(problems ? orange : green, 2));
    painter.drawEllipse(2, 2, 12, 12);
    if (!themed.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    }
    painter.setFont(QFont(painter.font().family(), 8, QFont::Bold));
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, problems ? "!" : "\u2713");
    return QIcon(pixmap);
}

QLabel* label(const QString& text, QWidget* parent, bool secondary = false, bool wrap = true) {
    auto* item = new QLabel(text, parent);
    item->setWordWrap(wrap);
    item->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (secondary) item->setStyleSheet("color: palette(placeholder-text);");
    return item;
}

// A titled block of lines, the way the detail shows facts.
QWidget* facts(const QString& title, const std::vector<std::string>& lines, QWidget* parent, const QString& colour = {},
               bool monospaced = false) {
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

}  // namespace

ShowWindow::ShowWindow(ShowWindowModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setWindowTitle("ORAVI Velmora");
    resize(1050, 710);
    setMinimumSize(880, 590);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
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
    symbol->setPixmap(QIcon::fromTheme("folder-music", QIcon::fromTheme("audio-x-generic")).pixmap(48, 48));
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
    connect(emptyDemo_, &QPushButton::clicked, this, [this] { model_.loadDemo(false); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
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

    connect(&model_, &ShowWindowModel::changed, this, &ShowWindow::refresh);
    refresh();
}

void ShowWindow::buildHeader(QWidget* header) {
    auto* row = new QHBoxLayout(header);
    auto* titles = new QVBoxLayout;
    title_ = new QLabel("ORAVI Velmora", header);
    auto font = title_->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title_->setFont(font);
    subtitle_ = new QLabel(header);
    subtitle_->setStyleSheet("color: palette(placeholder-text);");
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch();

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
    row->addWidget(switcher);

    demo_ = new QPushButton(header);
    tour_ = new QPushButton(header);
    open_ = new QPushButton(header);
    save_ = new QPushButton(header);
    export_ = new QPushButton(header);
    export_->setDefault(true);
    export_->setStyleSheet("font-weight: bold;");
    connect(demo_, &QPushButton::clicked, this, [this] { model_.loadDemo(false); });
    connect(tour_, &QPushButton::clicked, this, [this] { model_.loadDemo(true); });
    connect(open_, &QPushButton::clicked, this, [this] { model_.chooseShow(); });
    connect(save_, &QPushButton::clicked, this, [this] { model_.saveWorksheet(); });
    connect(export_, &QPushButton::clicked, this, [this] { model_.chooseExport(); });
    auto* openShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(openShortcut, &QShortcut::activated, this, [this] {
        if (!model_.busy()) model_.chooseShow();
    });
    auto* exportShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(exportShortcut, &QShortcut::activated, this, [this] {
        if (!model_.busy() && model_.show()) model_.chooseExport();
    });
    editInDAW_ = new QToolButton(header);
    editInDAW_->setPopupMode(QToolButton::InstantPopup);
    sendToDAW_ = new QToolButton(header);
    sendToDAW_->setPopupMode(QToolButton::InstantPopup);
    for (auto* widget : std::initializer_list<QWidget*>{demo_, tour_, open_, save_, export_, editInDAW_, sendToDAW_})
        row->addWidget(widget);
}

void ShowWindow::buildFooter(QWidget* footer) {
    auto* row = new QHBoxLayout(footer);
    progress_ = new QProgressBar(footer);
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(60);
    progress_->setMaximumHeight(10);
    progress_->setTextVisible(false);
    status_ = new QLabel(footer);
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
    row->addWidget(handoffCaption_);
    row->addWidget(revealHandoff_);
    row->addWidget(revealPackage_);
    row->addWidget(openPlayer_);
}

void ShowWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    model_.loadLaunchArguments(QCoreApplication::arguments());
}

void ShowWindow::refresh() {
    refreshing_ = true;
    refreshHeader();
    refreshSetlist();
    refreshDetail();
    refreshFooter();
    refreshing_ = false;
    refreshEditSheet();
    centralWidget()->setEnabled(!model_.busy());
    // The footer stays readable while the rest is disabled.
}

void ShowWindow::refreshHeader() {
    const bool loaded = model_.show().has_value();
    subtitle_->setVisible(loaded);
    if (loaded) subtitle_->setText(q(model_.show()->project.title));
    const bool english = model_.language() == "en";
    chinese_->setChecked(!english);
    english_->setChecked(english);
    demo_->setText(ui("示範Show", "Demo Show"));
    tour_->setText(ui("30首示範", "30-Song Demo"));
    open_->setText(ui("開啟工作單…", "Open Worksheet…"));
    save_->setText(ui("另存工作單…", "Save Worksheet As…"));
    save_->setEnabled(model_.canSaveWorksheet());
    export_->setText(ui("匯出…", "Export…"));
    export_->setEnabled(loaded);

    editInDAW_->setText(ui("在DAW編輯", "Edit in DAW"));
    editInDAW_->setEnabled(loaded);
    auto* editMenu = new QMenu(editInDAW_);
    editMenu->addAction(ui("匯出並匯入整場…", "Export and Import the Whole Show…"), this, [this] { model_.exportAndImportShow(); });
    auto* songItem = editMenu->addAction(ui("匯出並編輯選取歌曲…", "Export and Edit the Selected Song…"), this,
                                         [this] { model_.exportAndEditSelectedSong(); });
    songItem->setEnabled(loaded && model_.selection().has_value());
    delete editInDAW_->menu();
    editInDAW_->setMenu(editMenu);

    sendToDAW_->setText(ui("送到其他DAW", "Send to Another DAW"));
    sendToDAW_->setEnabled(loaded);
    auto* sendMenu = new QMenu(sendToDAW_);
    for (const auto target : HandoffBridge::allTargets())
        sendMenu->addAction(q(HandoffBridge::label(target) + "…"), this, [this, target] { model_.chooseHandoff(target); });
    sendMenu->addSeparator();
    auto* update = sendMenu->addMenu(ui("更新選取歌曲", "Update the Selected Song"));
    update->setEnabled(loaded && model_.selection().has_value());
    for (const auto target : HandoffBridge::allTargets())
        update->addAction(q(HandoffBridge::label(target) + "…"), this, [this, target] { model_.chooseHandoffBaseline(target); });
    delete sendToDAW_->menu();
    sendToDAW_->setMenu(sendMenu);
}

void ShowWindow::refreshSetlist() {
    const auto& show = model_.show();
    body_->setCurrentIndex(show ? 1 : 0);
    emptyTitle_->setText(ui("準備一場Show", "Prepare a Show"));
    emptyText_->setText(ui("載入工作單，核對分軌、起點、速度和輸出。", "Load a worksheet to check stems, start points, tempo and outputs."));
    emptyDemo_->setText(ui("載入三首歌示範", "Load the Three-Song Demo"));
    if (!show) return;
    const auto& setlist = show->project.setlist;
    setlistHeading_->setText(q(uiText("歌單 · ", "Setlist · ") + std::to_string(setlist.size())));
    moveUp_->setToolTip(ui("歌曲上移", "Move Song Up"));
    moveUp_->setAccessibleName(moveUp_->toolTip());
    moveDown_->setToolTip(ui("歌曲下移", "Move Song Down"));
    moveDown_->setAccessibleName(moveDown_->toolTip());
    moveUp_->setEnabled(model_.canMove(-1));
    moveDown_->setEnabled(model_.canMove(1));

    setlist_->clear();
    int selectedRow = -1;
    for (std::size_t i = 0; i < setlist.size(); ++i) {
        const auto& entry = setlist[i];
        const RevisionScan* scan = nullptr;
        try {
            scan = &show->scan(entry);
        } catch (const std::exception&) {
        }
        const auto revisionTitle = scan ? scan->revision.title : entry.revision;
        auto* item = new QListWidgetItem(q(std::to_string(i + 1) + "  " + show->title(entry.song) + "\n    " + revisionTitle), setlist_);
        if (scan) {
            item->setIcon(statusIcon(!scan->problems.empty()));
            item->setToolTip(scan->problems.empty() ? ui("已通過", "Passed") : ui("待修正", "To fix"));
        }
        if (model_.selection() && entry.id == *model_.selection()) selectedRow = static_cast<int>(i);
    }
    setlist_->setCurrentRow(selectedRow);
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
    delete detail_->takeWidget();
    detail_->setWidget(content);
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
        if (!refreshing_ && index >= 0) model_.updateRevision(entryID, picker->itemData(index).toString().toStdString());
    });
    revisionRow->addWidget(picker);
    auto* length = new QLabel(q(fixed3(static_cast<double>(scan.songFrames) / rate) + " s"), content);
    length->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    revisionRow->addWidget(length);
    revisionRow->addStretch();
    layout->addLayout(revisionRow);

    if (entry.overlapFrames >= 1) {
        const auto seconds = fixed3(static_cast<double>(entry.overlapFrames) / rate);
        layout->addWidget(label(q(uiText("與前一首尾音交疊" + seconds + "秒", "Overlaps the previous song's tail by " + seconds + " s")), content));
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
    if (!scan.problems.empty()) layout->addWidget(facts(ui("待修正", "To Fix"), scan.problems, content, orange.name()));
    if (!scan.notes.empty()) layout->addWidget(facts(ui("匯出調整", "Export Adjustments"), scan.notes, content, "palette(placeholder-text)"));

    auto* stemsHeading = label(ui("分軌", "Stems"), content);
    auto bold = stemsHeading->font();
    bold.setBold(true);
    stemsHeading->setFont(bold);
    layout->addWidget(stemsHeading);
    for (const auto& stem : scan.stems) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(label(q(stem.sourceName), content));
        auto line = stem.differenceLabel();
        if (stem.startFrame) line += uiText(" · 偏移" + std::to_string(*stem.startFrame), " · offset " + std::to_string(*stem.startFrame));
        texts->addWidget(label(q(line), content, true));
        for (const auto& patch : show.project.patch)
            if (patch.role == stem.role) {
                auto* route = label(q(label(patch.destination) + " " + joinPorts(patch.ports)), content, true);
                route->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
                texts->addWidget(route);
                break;
            }
        row->addLayout(texts, 1);
        auto* adjust = new QPushButton(ui("調整", "Adjust"), content);
        connect(adjust, &QPushButton::clicked, this, [this, stem] { model_.beginEdit(stem); });
        row->addWidget(adjust, 0, Qt::AlignTop);
        layout->addLayout(row);
    }
    if (scan.tempo) {
        std::vector<std::string> lines;
        for (const auto& tempo : scan.tempo->tempos)
            lines.push_back("tick " + std::to_string(tempo.tick) + " · " +
                            fixed3(60000000.0 / static_cast<double>(tempo.microsecondsPerQuarter)) + " BPM");
        for (const auto& meter : scan.tempo->meters)
            lines.push_back("tick " + std::to_string(meter.tick) + " · " + std::to_string(meter.numerator) + "/" +
                            std::to_string(meter.denominator));
        const auto source = ShowLabels::tempoSource(scan.tempoLabel);
        layout->addWidget(facts(q(uiText("Tempo／拍號 · ", "Tempo/Meter · ") + source), lines, content, {}, true));
    }
    if (!scan.revision.cues.empty()) {
        std::vector<std::string> lines;
        for (const auto& cue : scan.revision.cues) lines.push_back("tick " + std::to_string(cue.tick) + " · " + cue.name);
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
    progress_->setVisible(model_.busy());
    if (model_.error()) {
        status_->setText(q(*model_.error()));
        status_->setStyleSheet(QString("color: %1;").arg(orange.name()));
    } else if (model_.busy()) {
        status_->setText(ui("正在讀取或寫入音訊…", "Reading or writing audio…"));
        status_->setStyleSheet({});
    } else if (model_.exported()) {
        status_->setText(ui("已匯出演出包", "Show package exported"));
        status_->setStyleSheet({});
    } else {
        status_->setText(ui("離線前製 · WAV/BWF、SMF、cue與輸出清單", "Offline prep · WAV/BWF, SMF, cues and output list"));
        status_->setStyleSheet("color: palette(placeholder-text);");
    }
    const bool handedOff = model_.handoff().has_value();
    handoffCaption_->setVisible(handedOff && model_.handoffNote().has_value());
    handoffCaption_->setText(ui("AAF未建立，WAV／MIDI仍可匯入", "No AAF was made; WAV and MIDI can still be imported"));
    revealHandoff_->setVisible(handedOff);
    revealHandoff_->setText(ui("顯示DAW交付資料夾", "Show DAW Handoff Folder"));
    revealHandoff_->setToolTip(model_.handoffNote() ? q(*model_.handoffNote())
                                                    : ui("包含分軌、拍號與各DAW的匯入檔。", "Holds the stems, meter and the import files for each DAW."));
    const bool exported = model_.exported().has_value();
    revealPackage_->setVisible(exported);
    revealPackage_->setText(ui("在Finder顯示", "Show in Finder"));
    openPlayer_->setVisible(exported);
    openPlayer_->setText(ui("開啟現場播放器", "Open Live Player"));
}

void ShowWindow::refreshEditSheet() {
    const auto& editing = model_.editing();
    if (!editing) {
        if (editSheet_) {
            auto* sheet = editSheet_;
            editSheet_ = nullptr;
            sheet->close();
            sheet->deleteLater();
        }
        return;
    }
    const auto& show = *model_.show();
    const auto range = Velmora::offsetRange(show.project.sampleRate);
    if (!editSheet_) {
        editSheet_ = new QDialog(this);
        editSheet_->setWindowModality(Qt::WindowModal);
        editSheet_->setFixedWidth(400);
        connect(editSheet_, &QDialog::rejected, this, [this] {
            if (editSheet_) model_.cancelEdit();
        });
    }
    // Rebuilt on every change so texts follow the language and the Apply button the offset text.
    delete editSheet_->layout();
    for (auto* child : editSheet_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
    auto* layout = new QVBoxLayout(editSheet_);
    editSheet_->setWindowTitle(q(editing->sourceName));
    auto* heading = label(q(editing->sourceName), editSheet_);
    auto font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(ui("輸出角色", "Output role"), editSheet_));
    auto* roles = new QComboBox(editSheet_);
    roles->addItem(ui("自動辨識", "Automatic"), QString());
    bool known = model_.role().empty();
    for (const auto& patch : show.project.patch) {
        roles->addItem(q(patch.role), q(patch.role));
        known = known || patch.role == model_.role();
    }
    if (!known)
        roles->addItem(q(uiText(model_.role() + " · 工作單原值（無法使用）", model_.role() + " · worksheet value (not usable)")),
                       q(model_.role()));
    roles->setCurrentIndex(roles->findData(q(model_.role())));
    connect(roles, &QComboBox::currentIndexChanged, this, [this, roles](int index) {
        if (index >= 0) model_.setRole(roles->itemData(index).toString().toStdString());
    });
    layout->addWidget(roles);
    layout->addWidget(new QLabel(ui("偏移（samples）", "Offset (samples)"), editSheet_));
    auto* offset = new QLineEdit(q(model_.offset()), editSheet_);
    connect(offset, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setOffset(text.toStdString()); });
    layout->addWidget(offset);
    layout->addWidget(label(ui("留白時使用工作單已確認的起點或BWF時間戳。", "Leave empty to use the confirmed start in the worksheet or the BWF timestamp."), editSheet_, true));
    const auto lower = std::to_string(range.lower);
    const auto upper = std::to_string(range.upper);
    layout->addWidget(label(q(uiText("可填" + lower + "至" + upper + "的整數samples（60分鐘）；偏移加分軌長度也不得超過上限。",
                                     "A whole number of samples from " + lower + " to " + upper +
                                         " (60 minutes); offset plus stem length must stay within that too.")),
                            editSheet_, true));
    auto* buttons = new QDialogButtonBox(editSheet_);
    auto* cancel = buttons->addButton(ui("取消", "Cancel"), QDialogButtonBox::RejectRole);
    auto* apply = buttons->addButton(ui("套用", "Apply"), QDialogButtonBox::AcceptRole);
    apply->setDefault(true);
    apply->setEnabled(model_.offsetIsValid());
    connect(cancel, &QPushButton::clicked, this, [this] { model_.cancelEdit(); });
    connect(apply, &QPushButton::clicked, this, [this] { model_.apply(); });
    layout->addWidget(buttons);
    if (!editSheet_->isVisible()) editSheet_->show();
    offset->setFocus();
    offset->setCursorPosition(static_cast<int>(model_.offset().size()));
}

}  // namespace oravi
