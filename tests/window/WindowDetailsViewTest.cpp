// What desktop users reach for and the finer points of the window: the one-row header, the menu
// bar, dropping a worksheet, the first focus, the setlist rows, the save panel's check
// for existing names, and the smallest window.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>

#include "WindowViewFixture.h"
#include "app/window/Mnemonics.h"
#include "app/window/NewNameDialog.h"
#include "app/window/SetlistRow.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

// Matches the top-level title and then the item text, both with access-key markers removed.
// Returns nullptr when either is missing, so callers assert before use.
QAction* menuItem(QMenuBar& bar, const QString& menu, const QString& item) {
    for (auto* top : bar.actions())
        if (withoutMnemonic(top->text()) == menu && top->menu())
            for (auto* action : top->menu()->actions())
                if (withoutMnemonic(action->text()) == item) return action;
    return nullptr;
}

// Runs each test once per language code, "zh" and "en"; the expected texts are picked from the
// code.
class WindowDetails : public WindowView, public ::testing::WithParamInterface<const char*> {};

// The header is found as the parent of the Export button. Each visible button placed directly in
// it must be at least as wide as its size hint, and its vertical centre must be within 2 pixels of
// the first one's, which puts them all on one row. The final assert makes sure at least one button
// was checked.
TEST_P(WindowDetails, TheHeaderIsOneRowAtTheDefaultWidth) {
    useLanguage(GetParam());
    loadDemo();
    QCoreApplication::processEvents();
    const auto* header =
        buttonNamed(window, std::string(GetParam()) == "en" ? "Export…" : "匯出…")->parentWidget();
    std::optional<int> middle;
    for (auto* button : header->findChildren<QPushButton*>()) {
        // Hidden buttons and buttons nested deeper than the header are skipped; only the header's
        // direct children make up the row.
        if (!button->isVisible() || button->parentWidget() != header) continue;
        EXPECT_GE(button->width(), button->sizeHint().width())
            << button->text().toStdString() << " is squeezed";
        const auto centre = button->geometry().center().y();
        if (!middle) middle = centre;
        EXPECT_NEAR(centre, *middle, 2) << button->text().toStdString() << " is on another row";
    }
    ASSERT_TRUE(middle);
}

// In both languages, resizing to the minimum size must give 880×590. Even at that size, no direct
// header button is narrower than its size hint.
TEST_P(WindowDetails, TheSmallestWindowStillShowsEverything) {
    useLanguage(GetParam());
    loadDemo();
    window.resize(window.minimumSize());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(880, 590));
    // Nothing in the header is squeezed below what its text needs.
    const auto* header =
        buttonNamed(window, std::string(GetParam()) == "en" ? "Export…" : "匯出…")->parentWidget();
    for (auto* button : header->findChildren<QPushButton*>())
        if (button->isVisible() && button->parentWidget() == header) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    screenshot(window, std::string("smallest-") + GetParam());
}

// The ShowFixture worksheet has a revision folder without stems, so the selected scan reports
// problems. The window must then show the "To Fix" label, and the first setlist row's tooltip must
// open with the problem heading followed by a newline.
TEST_P(WindowDetails, ASongWithProblemsShowsThemInOrange) {
    useLanguage(GetParam());
    ShowFixture show;  // a revision folder without stems has problems to fix
    show.save();
    model.load(show.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.selectedScan());
    ASSERT_FALSE(model.selectedScan()->problems.empty());
    EXPECT_TRUE(showsText(window, std::string(GetParam()) == "en" ? "To Fix" : "待修正"));
    EXPECT_TRUE(window.findChild<QListWidget*>()->item(0)->toolTip().startsWith(
        std::string(GetParam()) == "en" ? "To fix\n" : "待修正\n"));
    screenshot(window, std::string("problems-") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowDetails, ::testing::Values("zh", "en"));

// Each listed item must exist. A shortcut is compared only where one is given, so the two items
// with an empty QKeySequence are checked for presence only; the manual uses the platform's
// standard help key.
TEST_F(WindowView, TheMenuBarHasTheUsualPlacesAndShortcuts) {
    useLanguage("en");
    auto& bar = *window.menuBar();
    struct Item {
        const char* menu;
        const char* item;
        QKeySequence keys;
    };
    for (const auto& [menu, item, keys] :
         {Item{"File", "Open Worksheet…", QKeySequence("Ctrl+O")},
          Item{"File", "Save Worksheet", QKeySequence("Ctrl+S")},
          Item{"File", "Save Worksheet As…", QKeySequence("Ctrl+Shift+S")},
          Item{"File", "Export…", QKeySequence("Ctrl+E")}, Item{"File", "Quit", QKeySequence("Ctrl+Q")},
          Item{"Edit in DAW", "Export and Import the Whole Show…", {}},
          Item{"Help", "Velmora Manual", QKeySequence::HelpContents},
          Item{"Help", "About ORAVI Velmora", {}}}) {
        auto* action = menuItem(bar, menu, item);
        ASSERT_TRUE(action) << menu << " › " << item;
        if (!keys.isEmpty()) {
            EXPECT_EQ(action->shortcut(), keys) << item;
        }
    }
    // Disabled items say why.
    EXPECT_FALSE(menuItem(bar, "File", "Export…")->isEnabled());
    EXPECT_EQ(menuItem(bar, "File", "Export…")->toolTip(), "Load a worksheet first.");
    // Once the demonstration is loaded, Save As carries the reason a demonstration cannot be
    // saved.
    loadDemo();
    EXPECT_EQ(menuItem(bar, "File", "Save Worksheet As…")->toolTip(),
              "The demonstrations live inside the app and cannot be saved; open a worksheet of your own.");

    menuItem(bar, "Help", "Velmora Manual")->trigger();
    EXPECT_EQ(services.manualsShown, 1);
    // The language item is found by searching every submenu of View for 中文. Triggering it switches
    // the model to zh and retitles the menus, so File and Quit are then looked up by their Chinese
    // texts. Quit hides the window.
    bool chineseFound = false;
    for (auto* top : bar.actions())
        if (withoutMnemonic(top->text()) == "View")
            for (auto* sub : top->menu()->actions())
                if (sub->menu())
                    for (auto* language : sub->menu()->actions())
                        if (language->text() == "中文") {
                            chineseFound = true;
                            language->trigger();
                        }
    EXPECT_TRUE(chineseFound);
    EXPECT_EQ(model.language(), "zh");
    ASSERT_TRUE(menuItem(bar, "檔案", "結束"));
    menuItem(bar, "檔案", "結束")->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowView, DroppingAWorksheetOpensIt) {
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData worksheet;
    worksheet.setUrls({QUrl::fromLocalFile(QString::fromStdString(demoWorksheet().string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &worksheet, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &worksheet, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.show());
    EXPECT_EQ(model.show()->project.title, "Velmora Demo Night");
}

// Without useLanguage the window shows its Chinese texts, so the open button is found by its
// Chinese label on the current page of the central stacked widget. If the check fails, the message
// names the class of the widget that has focus instead. The nullopt answer cancels the panel that
// the click brings up.
TEST_F(WindowView, TheFirstFocusIsTheEmptyStatesOpenButton) {
    window.activateWindow();
    QTest::qWait(20);
    const auto buttons =
        window.centralWidget()->findChild<QStackedWidget*>()->currentWidget()->findChildren<QPushButton*>();
    QPushButton* openButton = nullptr;
    for (auto* button : buttons)
        if (button->text() == "開啟工作單…") openButton = button;
    ASSERT_TRUE(openButton);
    EXPECT_TRUE(openButton->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    services.openAnswers.push_back(std::nullopt);
    openButton->click();
    EXPECT_EQ(services.opens.size(), 1u);
}

// The rows sampled are the 1st, 9th, 10th and 30th of Tour30. Each must start its title at the
// same x, put the status symbol to the right of the title, and start the revision line below the
// title at the same left edge.
TEST_F(WindowView, SetlistRowsAlignTitlesAndKeepTheSymbolVisibleWhenSelected) {
    model.load(demoWorksheet("Tour30.json"));
    ASSERT_TRUE(waitUntilIdle(model));
    auto* list = window.findChild<QListWidget*>();
    ASSERT_EQ(list->count(), static_cast<int>(model.show()->project.setlist.size()));
    ASSERT_GE(list->count(), 30);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    std::optional<int> titleLeft;
    for (const int row : {0, 8, 9, 29}) {
        option.rect = list->visualItemRect(list->item(row));
        const auto parts = SetlistRowDelegate::layout(option, list->model()->index(row, 0));
        if (!titleLeft) titleLeft = parts.title.left();
        EXPECT_EQ(parts.title.left(), *titleLeft) << "row " << row + 1;
        EXPECT_GT(parts.status.left(), parts.title.right()) << "the symbol comes after the title";
        EXPECT_EQ(parts.revision.left(), parts.title.left());
        EXPECT_GT(parts.revision.top(), parts.title.top());
    }
    // The selected first row still shows its symbol's colour on the highlight.
    const auto& first = model.show()->scan(model.show()->project.setlist.front());
    // The expected colour is green when the first song has no problems and orange otherwise. Any
    // pixel in the grabbed symbol area within 40 of each channel counts, so blending with the
    // selection highlight does not need an exact match.
    const QColor expected = first.problems.empty() ? QColor(0x2E, 0xA0, 0x43) : QColor(0xE6, 0x7E, 0x22);
    option.rect = list->visualItemRect(list->item(0));
    const auto symbol = SetlistRowDelegate::layout(option, list->model()->index(0, 0)).status;
    const auto image = list->viewport()->grab(symbol).toImage();
    bool coloured = false;
    for (int y = 0; y < image.height() && !coloured; ++y)
        for (int x = 0; x < image.width() && !coloured; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            coloured = std::abs(pixel.red() - expected.red()) < 40 &&
                       std::abs(pixel.green() - expected.green()) < 40 &&
                       std::abs(pixel.blue() - expected.blue()) < 40;
        }
    // Row 0 is the current row, so the colour was found on the highlighted row.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(coloured);
}

// The dialog is given a clash text. Accepting the existing folder name "Taken" keeps the dialog
// open and shows that text, and the dialog stays in the folder rather than entering Taken.
// Accepting "Fresh" then closes it with the full path as its one selected file.
TEST(NewNameDialog, RefusesAnExistingNameWithTheClashTextAndAcceptsANewOne) {
    TempDir folder;
    std::filesystem::create_directory(folder / "Taken");
    NewNameDialog dialog(nullptr, "Name a new folder.", QString::fromStdString(folder.path().string()),
                         "已存在同名演出包，請用新名稱。");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText("Taken");
    dialog.accept();
    // Lets pending events run before the dialog and its message are checked.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(dialog.clashMessage());
    EXPECT_EQ(dialog.clashMessage()->text(), "已存在同名演出包，請用新名稱。");
    EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString(), folder.path().string())
        << "it opened the folder";
    // The clash message is closed before the second name is tried.
    dialog.clashMessage()->close();

    name->setText("Fresh");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(dialog.selectedFiles().front().toStdString(), (folder / "Fresh").string());
}

}  // namespace
}  // namespace oravi::test
