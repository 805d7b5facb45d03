// What desktop users expect of the window's keyboard and memory: undo and redo, moving songs from
// the keyboard, access keys on every menu, Enter on the focused button, Escape and a Cancel that
// stays put, File › Open Recent, the size and the split kept between runs, the manual inside the
// application and the version in About.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>

#include "TwoSongShows.h"
#include "WindowViewFixture.h"
#include "app/window/DesktopServices.h"
#include "app/window/ManualPage.h"
#include "app/window/ManualWindow.h"
#include "app/window/Mnemonics.h"
#include "app/window/RecentWorksheets.h"
#include "base/UserDefaults.h"

namespace oravi::test {
namespace {

// Returns the top-level menu whose title, without access-key markers, matches; nullptr if there is
// none.
QMenu* topMenu(QMenuBar& bar, const QString& title) {
    for (auto* top : bar.actions())
        if (withoutMnemonic(top->text()) == title && top->menu()) return top->menu();
    return nullptr;
}

QAction* menuItem(QMenu* menu, const QString& item) {
    // A null menu gives nullptr, so this can be chained after topMenu and the caller asserts once
    // on the result.
    if (!menu) return nullptr;
    for (auto* action : menu->actions())
        if (withoutMnemonic(action->text()) == item) return action;
    return nullptr;
}

// The setlist ids in order, so a whole order can be compared in one expectation.
QStringList setlistIDs(const ShowWindowModel& model) {
    QStringList ids;
    for (const auto& entry : model.show()->project.setlist) ids << QString::fromStdString(entry.id);
    return ids;
}

// The list gets focus so that key clicks reach it. Alt+Down moves the first song down and the
// selection moves with it, the window is marked modified, and the Edit menu's first item names the
// move as the step to undo.
TEST_F(WindowView, SongsMoveFromTheKeyboardAndCtrlZTakesItBack) {
    useLanguage("en");
    EditableShow show;
    model.load(show.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(model));
    auto* list = window.findChild<QListWidget*>();
    list->setFocus();
    ASSERT_EQ(list->currentRow(), 0);

    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(setlistIDs(model), QStringList({"e2", "e1"}));
    EXPECT_EQ(list->currentRow(), 1) << "the selection moves with the song";
    EXPECT_TRUE(window.isWindowModified());
    auto* edit = topMenu(*window.menuBar(), "Edit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(withoutMnemonic(edit->actions().front()->text()), "Undo Move Song");

    // Ctrl+Z restores the order. It also clears the modified flag, because the undo leads back to
    // the file as loaded. The title keeps Qt's [*] placeholder, where the modified mark is shown.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(setlistIDs(model), QStringList({"e1", "e2"}));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(window.isWindowModified()) << "undone back to the file as loaded";
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("ORAVI Velmora \u2014 show.json[*]"));

    // Ctrl+Shift+Z redoes the move, and the window is modified again.
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(setlistIDs(model), QStringList({"e2", "e1"}));
    EXPECT_TRUE(window.isWindowModified());

    // Alt+Up on the first song has nowhere to go.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    // The first Alt+Up brings e1 back to the top. This second one finds e1 already first and
    // changes nothing, and Move Song Up is disabled with a tooltip giving the reason.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(setlistIDs(model), QStringList({"e1", "e2"}));
    EXPECT_FALSE(menuItem(edit, "Move Song Up")->isEnabled());
    EXPECT_EQ(menuItem(edit, "Move Song Up")->toolTip(), "This is already the first song.");
}

// Runs once with "zh" and once with "en".
class MenuKeys : public WindowView, public ::testing::WithParamInterface<const char*> {};

TEST_P(MenuKeys, EveryMenuAndItemHasItsOwnAccessKey) {
    useLanguage(GetParam());
    loadDemo();
    const bool english = std::string(GetParam()) == "en";
    // Takes the character after the first & that is followed by something other than &,
    // upper-cased. Without such a marker it returns a null QChar, which the asserts reject.
    const auto keyOf = [](const QString& text) {
        const auto at = text.indexOf(QRegularExpression("&[^&]"));
        return at < 0 ? QChar() : text[at + 1].toUpper();
    };
    // Access keys must be unique among the top-level menus, and within each menu among its
    // non-separator items.
    QSet<QChar> barKeys;
    for (auto* top : window.menuBar()->actions()) {
        const auto key = keyOf(top->text());
        ASSERT_FALSE(key.isNull()) << top->text().toStdString();
        EXPECT_FALSE(barKeys.contains(key)) << top->text().toStdString();
        barKeys.insert(key);
        QSet<QChar> itemKeys;
        for (auto* item : top->menu()->actions()) {
            if (item->isSeparator()) continue;
            // Only the handoff targets are named by their makers; their menu takes them as they are.
            if (withoutMnemonic(top->text()) == (english ? "Send to Another DAW" : "送到其他DAW")) break;
            const auto itemKey = keyOf(item->text());
            ASSERT_FALSE(itemKey.isNull()) << item->text().toStdString();
            EXPECT_FALSE(itemKeys.contains(itemKey)) << item->text().toStdString();
            itemKeys.insert(itemKey);
        }
    }
    // The texts are in the window's language, the key after the Chinese text as desktops show it.
    EXPECT_EQ(window.menuBar()->actions().front()->text(), english ? "&File" : "檔案(&F)");
    EXPECT_TRUE(menuItem(topMenu(*window.menuBar(), english ? "Edit" : "編輯"), english ? "Undo" : "復原"));
    EXPECT_TRUE(menuItem(topMenu(*window.menuBar(), english ? "File" : "檔案"),
                         english ? "Save Worksheet As…" : "另存工作單…"));
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuKeys, ::testing::Values("zh", "en"));

// In the Chinese empty state the focused Open button is the default, so Return presses it and an
// open panel is shown (then cancelled). When focus moves to the demo button, that button becomes
// the only default, and keypad Enter clicks it exactly once.
TEST_F(WindowView, EnterPressesTheFocusedButtonAndOnlyItLooksLikeTheDefault) {
    window.activateWindow();
    QTest::qWait(20);
    auto* empty = window.centralWidget()->findChild<QStackedWidget*>()->currentWidget();
    auto* open = static_cast<QPushButton*>(buttonNamed(*empty, "開啟工作單…"));
    auto* demo = static_cast<QPushButton*>(buttonNamed(*empty, "載入三首歌示範"));
    ASSERT_TRUE(open && demo);
    ASSERT_TRUE(open->hasFocus());
    EXPECT_TRUE(open->isDefault());
    EXPECT_FALSE(demo->isDefault());
    services.openAnswers.push_back(std::nullopt);
    QTest::keyClick(open, Qt::Key_Return);
    EXPECT_EQ(services.opens.size(), 1u);

    demo->setFocus();
    EXPECT_TRUE(demo->isDefault());
    EXPECT_FALSE(open->isDefault());
    QSignalSpy pressed(demo, &QPushButton::clicked);
    QTest::keyClick(demo, Qt::Key_Enter);
    EXPECT_EQ(pressed.count(), 1);
}

// The first handoff to /out/First finishes and shows the folder button. For the second, duringJob
// keeps reporting progress until stopped, so the job stays busy while the Cancel button is
// watched.
TEST_F(WindowView, EscapeCancelsAndCancelStaysPutDuringASecondExport) {
    useLanguage("en");
    loadDemo();
    services.saveAnswers.push_back(fs::path("/out/First"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(buttonNamed(window, "Show DAW Handoff Folder"));

    services.duringJob = [](ProgressObserver* progress) { reportUntilStopped(progress); };
    services.saveAnswers.push_back(fs::path("/out/Second"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(model.busy());
    auto* cancel = buttonNamed(window, "Cancel");
    ASSERT_TRUE(cancel);
    std::optional<QPoint> place;
    // Six looks 40 ms apart: the Cancel button's position in the window must match the first look
    // and stay visible while the footer text changes.
    for (int look = 0; look < 6; ++look) {
        QTest::qWait(40);  // progress arrives and the footer's text changes meanwhile
        const auto now = cancel->mapTo(&window, QPoint(0, 0));
        if (!place) place = now;
        EXPECT_EQ(now, *place) << "look " << look;
        EXPECT_TRUE(cancel->isVisible());
    }
    // Escape on the window starts cancelling. After the job ends, the notice says the partly
    // written outputs were removed.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(model.cancelling());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.notice(),
              "Handoff cancelled; the partly written handoff folder and show package were removed.");
}

// Open Recent is disabled at first and stays so after the demonstration is loaded, since
// demonstrations are not listed.
TEST_F(WindowView, OpenRecentListsWhatWasOpenedAndOpensIt) {
    useLanguage("en");
    auto* recent = menuItem(topMenu(*window.menuBar(), "File"), "Open Recent");
    ASSERT_TRUE(recent && recent->menu());
    EXPECT_FALSE(recent->isEnabled()) << "nothing opened yet";
    loadDemo();
    EXPECT_FALSE(recent->isEnabled()) << "the demonstrations are a button away and are not listed";

    EditableShow first, second;
    model.load(first.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(model));
    model.load(second.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(recent->isEnabled());
    // The submenu is filled when it is about to show; the signal is emitted by hand because the
    // menu is never popped up.
    emit recent->menu()->aboutToShow();
    const auto items = recent->menu()->actions();
    ASSERT_GE(items.size(), 2);
    // The newest worksheet comes first. Tooltips hold canonical paths, and the texts start with a
    // numbered access key and two spaces before the file name.
    EXPECT_EQ(items[0]->toolTip().toStdString(), fs::canonical(second.worksheetPath()).string());
    EXPECT_EQ(items[1]->toolTip().toStdString(), fs::canonical(first.worksheetPath()).string());
    EXPECT_TRUE(items[0]->text().startsWith("&1  show.json"));

    // Triggering the second entry reopens the older worksheet. Clear Menu then disables the
    // submenu and empties the stored list.
    items[1]->trigger();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.show()->source, fs::canonical(first.worksheetPath()));

    menuItem(recent->menu(), "Clear Menu")->trigger();
    EXPECT_FALSE(recent->isEnabled());
    EXPECT_TRUE(RecentWorksheets::list().empty());
}

// The sizes are read back after processEvents, so the values compared later are the ones the
// splitters actually applied. Closing the window must succeed, and a new window sharing the same
// services then comes up at 1200×800. Its splitters match only once a show is loaded.
TEST_F(WindowView, SizePositionAndSplitComeBackNextTime) {
    loadDemo();
    window.resize(1200, 800);
    auto* split = window.findChild<QSplitter*>("setlistSplit");
    auto* timelineSplit = window.findChild<QSplitter*>("timelineSplit");
    ASSERT_TRUE(split && timelineSplit);
    split->setSizes({350, 800});
    timelineSplit->setSizes({250, 450});
    QCoreApplication::processEvents();
    const auto sizes = split->sizes();
    const auto timelineSizes = timelineSplit->sizes();
    ASSERT_TRUE(window.close());

    ShowWindowModel nextModel(services);
    ShowWindow next(nextModel);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_EQ(next.size(), QSize(1200, 800));
    nextModel.load(demoWorksheet());
    ASSERT_TRUE(waitUntilIdle(nextModel));
    EXPECT_EQ(next.findChild<QSplitter*>("setlistSplit")->sizes().front(), sizes.front());
    EXPECT_EQ(next.findChild<QSplitter*>("timelineSplit")->sizes().front(), timelineSizes.front());
}

// A stored geometry that is not valid base64 and a stored split value that does not hold a usable
// layout are ignored, so the new window keeps the default size of 1050×710.
TEST_F(WindowView, UnreadableRememberedLayoutLeavesTheDefaults) {
    UserDefaults::setString("windowGeometry", "not base64 at all \x01");
    UserDefaults::setString("setlistSplit", "AAAA");
    ShowWindowModel nextModel(services);
    ShowWindow next(nextModel);
    EXPECT_EQ(next.size(), QSize(1050, 710));
}

// The manual built into the app must equal the roff page in docs. Rendered to plain text, it must
// show every .SH heading with quotes removed and every command option. No backslash and no line
// starting with a one- or two-letter roff request may remain, and the manifest line checks that
// no-fill blocks keep their spacing.
TEST(Manual, TheWindowShowsEveryPartOfTheInstalledManualPage) {
    QFile page(VELMORA_SOURCE_DIR "/docs/velmora.1");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const auto source = QString::fromUtf8(page.readAll());
    EXPECT_EQ(manualSource(), source) << "the built-in page is the one installed";

    QTextDocument document;
    document.setHtml(manualHTML(source));
    const auto text = document.toPlainText();
    for (const auto& line : source.split('\n'))
        if (line.startsWith(".SH ")) {
            auto heading = line.mid(4);
            heading.remove('"');
            EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
        }
    // Every command is named, and nothing of roff shows through.
    for (const char* command : {"--inspect", "--export", "--levels", "--verify", "--to-daw", "--handoff"})
        EXPECT_TRUE(text.contains(command)) << command;
    EXPECT_FALSE(text.contains('\\')) << text.toStdString();
    EXPECT_FALSE(QRegularExpression(R"((^|\n)\.[A-Za-z]{1,2}\b)").match(text).hasMatch());
    EXPECT_TRUE(text.contains(QString("package/show.json          the manifest")))
        << "no-fill blocks keep their columns";
}

TEST(Manual, FontsTermsAndEscapes) {
    // A small page covering each construct once: a heading, .TP terms with .BR and .B, the
    // \fB/\fI/\fR/\fP font switches, the characters < > & that must be escaped in HTML, the \(em
    // \(bu \(-> symbols, and an indented .nf block.
    const auto html = manualHTML(
        ".SH NAME\n.TP\n.BR \\-\\-inspect \" \\fIsource\\fP\"\nChecks \\fBall\\fR <stems> & more.\n"
        ".TP\n.B 0\nDone \\(em fine \\(bu ok \\(-> on.\n.PP\n.RS\n.nf\na  b\n.fi\n.RE\n");
    EXPECT_TRUE(html.contains("<h2>NAME</h2>"));
    EXPECT_TRUE(html.contains("<dt><b>--inspect</b> <i>source</i></dt>")) << html.toStdString();
    EXPECT_TRUE(html.contains("Checks <b>all</b> &lt;stems&gt; &amp; more."));
    EXPECT_TRUE(html.contains("<dt><b>0</b></dt>"));
    EXPECT_TRUE(html.contains(QString::fromUtf8("Done \u2014 fine \u2022 ok \u2192 on.")));
    // The no-fill block keeps its double space and ends in a newline inside pre, nested in the
    // blockquote that .RS opens.
    EXPECT_TRUE(html.contains("<blockquote><pre>a  b\n</pre></blockquote>")) << html.toStdString();
}

TEST_F(WindowView, HelpManualOpensTheManualInsideTheApplication) {
    // The real DesktopServices is used here, with the window as parent, so the manual opens as a
    // child window that can be found.
    DesktopServices desktop;
    desktop.setParentWidget(&window);
    desktop.showManual();
    ManualWindow* manual = nullptr;
    for (auto* candidate : window.findChildren<ManualWindow*>())
        if (candidate->isVisible()) manual = candidate;
    ASSERT_TRUE(manual);
    // The window is in Chinese: the title is Chinese, the page text stays English, and a note says
    // the manual is only in English.
    EXPECT_EQ(manual->windowTitle(), "Velmora使用手冊");
    EXPECT_TRUE(manual->browser()->toPlainText().contains("EXIT STATUS"));
    EXPECT_TRUE(showsText(*manual, "手冊目前只有英文版。"));
    screenshot(*manual, "manual-zh");
    // Asked again, one manual window stays.
    desktop.showManual();
    // Deferred deletes are processed before counting, so a window scheduled for deletion is gone
    // and exactly one visible manual window remains.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int visible = 0;
    for (auto* candidate : window.findChildren<ManualWindow*>()) visible += candidate->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
}

TEST_F(WindowView, AboutShowsTheVersion) {
    useLanguage("en");
    QString shown;
    // The About box keeps trigger() from returning while it is open. This zero-delay timer runs
    // inside its event loop, records the text of the visible message box and accepts it, so
    // trigger() can return.
    QTimer::singleShot(0, [&] {
        for (auto* box : QApplication::topLevelWidgets())
            if (auto* message = qobject_cast<QMessageBox*>(box); message && message->isVisible()) {
                shown = message->text();
                message->accept();
            }
    });
    menuItem(topMenu(*window.menuBar(), "Help"), "About ORAVI Velmora")->trigger();
    EXPECT_TRUE(shown.contains("Version " VELMORA_VERSION)) << shown.toStdString();
}

}  // namespace
}  // namespace oravi::test
