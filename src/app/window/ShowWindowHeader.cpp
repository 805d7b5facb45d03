// The header (title, language switch, the actions) and the menu bar.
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

#include "app/window/EditMenu.h"
#include "app/window/Mnemonics.h"
#include "app/window/ProblemsPanel.h"
#include "app/window/ProgressLine.h"
#include "app/window/RecentMenu.h"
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

// Builds the title column and two rows of controls. All button texts are empty here because
// refreshHeader sets them in the current language. arrangeHeader later moves the file and DAW
// buttons between the upper and lower rows.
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
    // The header font shrunk to 92 percent; the loop near the end of this method applies it to
    // every header button.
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
    // A stretch leads each row, so buttons added after it sit against the right edge. Buttons
    // moved by arrangeHeader are appended after it too.
    headerUpper_->addStretch();
    headerLower_->addStretch();
    lines->addLayout(headerUpper_);
    lines->addLayout(headerLower_);
    row->addLayout(lines);
    // Kept so arrangeHeader can read the header's margins when the window is resized.
    header_ = header;
    auto* upper = headerUpper_;
    // Pins the title at its natural width. arrangeHeader adds this same width when it estimates
    // the one-row layout.
    title_->setMinimumWidth(title_->sizeHint().width());
    // A long show title is cut short rather than pushing the buttons out of the window.
    subtitle_->setMaximumWidth(title_->sizeHint().width() + 40);

    auto* switcher = new QWidget(header);
    // arrangeHeader counts this fixed 150 when it adds up the one-row width, so the two numbers
    // must change together.
    switcher->setFixedWidth(150);
    auto* segments = new QHBoxLayout(switcher);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    chinese_ = new QPushButton("中文", switcher);
    english_ = new QPushButton("English", switcher);
    // Not an exclusive group: in one, the arrow keys would move the check along and so change (and
    // save) the language by accident. refreshHeader keeps exactly one of them checked.
    for (auto* segment : {chinese_, english_}) {
        segment->setCheckable(true);
        segments->addWidget(segment);
    }
    // A click toggles the segment's own check. refreshHeader then sets both checks from
    // model_.language(), which also undoes the toggle when the already-checked segment is clicked.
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
    connect(save_, &QPushButton::clicked, this, [this] { model_.saveWorksheetAs(); });
    connect(export_, &QPushButton::clicked, this, [this] { model_.chooseExport(); });
    // Push buttons with menus: they keep room for the arrow, so it never covers the label.
    editInDAW_ = new QPushButton(header);
    editInDAW_->setObjectName("menuButton");
    editMenu_ = new QMenu(this);
    editMenu_->setToolTipsVisible(true);
    // The two actions start untitled; refreshHeader gives them texts with access keys and their
    // availability.
    importShow_ = editMenu_->addAction(QString(), this, [this] { model_.exportAndImportShow(); });
    editSong_ = editMenu_->addAction(QString(), this, [this] { model_.exportAndEditSelectedSong(); });
    // editMenu_ and sendMenu_ are parented to the window rather than the header, and buildMenuBar
    // adds the same QMenu objects to the menu bar. One set of actions therefore serves both
    // places.
    editInDAW_->setMenu(editMenu_);
    sendToDAW_ = new QPushButton(header);
    sendToDAW_->setObjectName("menuButton");
    sendMenu_ = new QMenu(this);
    sendMenu_->setToolTipsVisible(true);
    // handoffItems_ and updateItems_ are filled in the order of allTargets(). refreshHeader
    // indexes both lists by the position in allTargets(), so the three must keep the same order.
    for (const auto target : HandoffBridge::allTargets())
        handoffItems_.push_back(
            sendMenu_->addAction(QString(), this, [this, target] { model_.chooseHandoff(target); }));
    sendMenu_->addSeparator();
    // The update submenu sends the same targets through chooseHandoffBaseline, which first asks
    // for the package delivered earlier.
    updateMenu_ = sendMenu_->addMenu(QString());
    updateMenu_->setToolTipsVisible(true);
    for (const auto target : HandoffBridge::allTargets())
        updateItems_.push_back(updateMenu_->addAction(
            QString(), this, [this, target] { model_.chooseHandoffBaseline(target); }));
    sendToDAW_->setMenu(sendMenu_);
    for (auto* button : {chinese_, english_, demo_, tour_, open_, save_, export_, editInDAW_, sendToDAW_})
        button->setFont(buttonFont);
    // Demo and tour always stay in the upper row. Only the five widgets added next are the ones
    // arrangeHeader moves.
    upper->addWidget(demo_);
    upper->addWidget(tour_);
    for (auto* widget : std::initializer_list<QWidget*>{open_, save_, export_, editInDAW_, sendToDAW_})
        upper->addWidget(widget);
}

// Builds the menus with empty titles for refreshMenuBar to fill. Most items call the same model
// methods as the header buttons; Save, unlike the header's Save As button, replaces the current
// worksheet.
void ShowWindow::buildMenuBar() {
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->setToolTipsVisible(true);
    openItem_ = fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                                     [this] { model_.chooseShow(); });
    // QKeySequence::Save uses the platform's standard key. The other shortcuts spell out Ctrl,
    // which Qt maps to Command on macOS.
    saveItem_ = fileMenu_->addAction(QString(), QKeySequence::Save, this, [this] { model_.saveWorksheet(); });
    saveAsItem_ = fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                                       [this] { model_.saveWorksheetAs(); });
    exportItem_ = fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                                       [this] { model_.chooseExport(); });
    fileMenu_->addSeparator();
    quitItem_ =
        fileMenu_->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
    // The Quit role, like the About role below, lets Qt move the item into the application menu on
    // macOS.
    quitItem_->setMenuRole(QAction::QuitRole);
    new RecentMenu(model_, fileMenu_, saveItem_);
    new EditMenu(model_, menuBar(), nullptr);
    // Adding the header's own DAW menus here gives the menu bar the same actions, with the enabled
    // states and tooltips that refreshHeader sets.
    menuBar()->addMenu(editMenu_);
    menuBar()->addMenu(sendMenu_);
    viewMenu_ = menuBar()->addMenu(QString());
    languageMenu_ = viewMenu_->addMenu(QString());
    // An exclusive group, unlike the header's segments. refreshMenuBar still sets both checks
    // explicitly from the model.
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
        // withoutMnemonic removes the access-key marker that refreshMenuBar put into the item's
        // text, so the dialog title reads cleanly.
        QMessageBox::about(
            this, withoutMnemonic(aboutItem_->text()),
            "<h3>ORAVI Velmora</h3><p>" + ui("版本 ", "Version ") + VELMORA_VERSION + "</p><p>" +
                ui("離線準備現場演出的播放：檢查分軌、速度和輸出，匯出演出包。",
                   "Prepares the playback of a live show offline: checks stems, tempo and outputs, and "
                   "exports the show package.") +
                "</p>");
    });
    aboutItem_->setMenuRole(QAction::AboutRole);
}

// Rewrites the subtitle, window title, language checks, every button text and every availability
// from the model, then rechecks the one- or two-row arrangement, because button widths change with
// the texts.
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
    // Qt shows the changed marker only where the title holds the [*] placeholder, which exists
    // only while a show is loaded.
    setWindowModified(loaded && model_.unsaved());
    const bool english = model_.language() == "en";
    chinese_->setChecked(!english);
    english_->setChecked(english);
    // Carries the reason while ORAVI_SHOW_LANG is set, and none otherwise. Both segments get the
    // same value.
    const auto fixedLanguage = languageLock();
    for (auto* segment : {chinese_, english_}) offer(segment, fixedLanguage);
    demo_->setText(ui("示範Show", "Demo Show"));
    tour_->setText(ui("30首示範", "30-Song Demo"));
    open_->setText(ui("開啟工作單…", "Open Worksheet…"));
    save_->setText(ui("另存工作單…", "Save Worksheet As…"));
    export_->setText(ui("匯出…", "Export…"));
    // unavailable() returns either a reason text or none. Demo, tour and open share the load
    // reason.
    const auto loading = model_.unavailable(WindowAction::loadShow);
    for (auto* button : {demo_, tour_, open_}) offer(button, loading);
    offer(save_, model_.unavailable(WindowAction::save));
    offer(export_, model_.unavailable(WindowAction::exportShow));

    editInDAW_->setText(ui("在DAW編輯", "Edit in DAW"));
    offer(editInDAW_, model_.unavailable(WindowAction::importShow));
    importShow_->setText(withMnemonic(ui("匯出並匯入整場…", "Export and Import the Whole Show…"), 'I'));
    offer(importShow_, model_.unavailable(WindowAction::importShow));
    editSong_->setText(withMnemonic(ui("匯出並編輯選取歌曲…", "Export and Edit the Selected Song…"), 'S'));
    offer(editSong_, model_.unavailable(WindowAction::editSong));

    sendToDAW_->setText(ui("送到其他DAW", "Send to Another DAW"));
    offer(sendToDAW_, model_.unavailable(WindowAction::handoff));
    // Relies on handoffItems_ and updateItems_ having been built in this same order, one per
    // target.
    const auto& targets = HandoffBridge::allTargets();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        handoffItems_[i]->setText(q(HandoffBridge::label(targets[i]) + "…"));
        offer(handoffItems_[i], model_.unavailable(WindowAction::handoff));
        // Each update item takes its DAW label from the matching send item, which was set one line
        // earlier.
        updateItems_[i]->setText(handoffItems_[i]->text());
    }
    updateMenu_->setTitle(ui("更新選取歌曲", "Update the Selected Song"));
    const auto updating = model_.unavailable(WindowAction::handoffUpdate);
    // The submenu is enabled directly, with the reason shown as a tooltip on its menu action.
    updateMenu_->setEnabled(!updating);
    updateMenu_->menuAction()->setToolTip(updating ? q(*updating) : QString());
    arrangeHeader();  // the texts of the other language may need another arrangement
}

// Only the presence of ORAVI_SHOW_LANG is checked, so the environment locks the language even when
// the variable is set to an empty value.
std::optional<std::string> ShowWindow::languageLock() const {
    if (!model_.languageFromEnvironment()) return std::nullopt;
    return uiText("語言由環境變數ORAVI_SHOW_LANG決定；取消設定後才能在這裡切換。",
                  "The ORAVI_SHOW_LANG environment variable decides the language; unset it to choose "
                  "here.");
}

// Estimates the width one row would need from size hints and moves the five movable widgets to the
// lower row when the window is narrower. Example: margins 8 and 8, title 120, switcher 150, slack
// 8 makes 294; demo 90 and tour 100 add 196; five buttons of 90 add 460; the total 950 exceeds a
// 900-pixel content width, so the header splits.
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
    // open_ sitting in the lower row means the header is already split. When that matches the
    // wanted state nothing moves, so repeated resize events cost only the sum.
    if (split == (headerLower_->indexOf(open_) >= 0)) return;
    for (auto* widget : movable) {
        (split ? headerUpper_ : headerLower_)->removeWidget(widget);
        (split ? headerLower_ : headerUpper_)->addWidget(widget);
    }
}

void ShowWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Recomputed after the base class has taken the new size, because arrangeHeader reads width().
    arrangeHeader();
}

// Sets menu titles, item texts with access keys, and availabilities. The Open, Save As and Export
// items copy their texts from the header buttons, so this must run after refreshHeader, or the
// menus keep the previous language.
void ShowWindow::refreshMenuBar() {
    fileMenu_->setTitle(withMnemonic(ui("檔案", "File"), 'F'));
    openItem_->setText(withMnemonic(open_->text(), 'O'));
    offer(openItem_, model_.unavailable(WindowAction::loadShow));
    saveItem_->setText(withMnemonic(ui("儲存工作單", "Save Worksheet"), 'S'));
    offer(saveItem_, model_.unavailable(WindowAction::save));
    saveAsItem_->setText(withMnemonic(save_->text(), 'A'));
    offer(saveAsItem_, model_.unavailable(WindowAction::save));
    exportItem_->setText(withMnemonic(export_->text(), 'E'));
    offer(exportItem_, model_.unavailable(WindowAction::exportShow));
    quitItem_->setText(withMnemonic(ui("結束", "Quit"), 'Q'));
    viewMenu_->setTitle(withMnemonic(ui("顯示", "View"), 'V'));
    languageMenu_->setTitle(withMnemonic(ui("語言", "Language"), 'L'));
    chineseItem_->setChecked(model_.language() == "zh");
    englishItem_->setChecked(model_.language() == "en");
    // Both language items carry the same lock, and the tooltips turned on next make its reason
    // visible.
    for (auto* item : {chineseItem_, englishItem_}) offer(item, languageLock());
    languageMenu_->setToolTipsVisible(true);
    helpMenu_->setTitle(withMnemonic(ui("說明", "Help"), 'H'));
    manualItem_->setText(withMnemonic(ui("Velmora使用手冊", "Velmora Manual"), 'M'));
    aboutItem_->setText(withMnemonic(ui("關於ORAVI Velmora", "About ORAVI Velmora"), 'A'));
    // The DAW menus share their titles with the header's buttons, which need no access key.
    editMenu_->setTitle(withMnemonic(editInDAW_->text(), 'D'));
    sendMenu_->setTitle(withMnemonic(sendToDAW_->text(), 'N'));
}

}  // namespace oravi
