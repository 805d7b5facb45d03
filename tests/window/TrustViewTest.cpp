// What the window shows must be what the next action does: scheduling problems on their rows and in
// the problems list, Export disabled with the reason, a Cancel that stays where it is, result buttons
// only for their own result, the file written named in the title, the language switch under the
// environment, and colours that can be read.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include "TwoSongShows.h"
#include "WindowViewFixture.h"
#include "app/window/SetlistRow.h"
#include "app/window/WindowColours.h"
#include "support/Environment.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

// Runs once for each language parameter; `text` picks the Chinese or the English wording, so each
// assertion reads the same in both runs.
class TrustView : public WindowView, public ::testing::WithParamInterface<const char*> {
protected:
    bool english() const { return std::string(GetParam()) == "en"; }
    QString text(const char* zh, const char* en) const { return QString::fromUtf8(english() ? en : zh); }
    // Loads the worksheet and waits for the model to go idle; when no show comes of the load, the
    // model's error is printed, or an empty string if it has none.
    void loadShow(const fs::path& worksheet) {
        model.load(worksheet);
        ASSERT_TRUE(waitUntilIdle(model));
        ASSERT_TRUE(model.show()) << model.error().value_or("");
    }
    QListWidget* setlist() { return window.findChild<QListWidget*>(); }
    // The dock is found by its object name "problems", not by its translated title.
    QDockWidget* problemsPanel() { return window.findChild<QDockWidget*>("problems"); }
};

// The second song starts at timecode frame 10 while the first runs 25 frames from 0, so entry 2
// collides. The same message must appear on its row's tooltip, on the disabled Export button and
// as the single item of the problems list.
TEST_P(TrustView, ASchedulingFaultIsOnItsRowInTheProblemsListAndDisablesExport) {
    useLanguage(GetParam());
    CollidingShow show;
    loadShow(show.worksheetPath());
    const auto problem = text("Song B的timecode區段重疊或超出24小時。",
                              "The timecode block of \"Song B\" overlaps another one or runs past 24 hours.");
    EXPECT_EQ(static_cast<SetlistStatus>(setlist()->item(0)->data(setlistStatusRole).toInt()),
              SetlistStatus::passed);
    EXPECT_EQ(static_cast<SetlistStatus>(setlist()->item(1)->data(setlistStatusRole).toInt()),
              SetlistStatus::toFix);
    EXPECT_TRUE(setlist()->item(1)->toolTip().contains(problem));

    auto* exportButton = buttonNamed(window, text("匯出…", "Export…"));
    ASSERT_TRUE(exportButton);
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(exportButton->toolTip().contains(problem)) << exportButton->toolTip().toStdString();

    auto* panel = problemsPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), text("待修正 · 1", "Problems · 1"));
    auto* list = panel->findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains(problem));
    // The list item names the entry by its position and title.
    EXPECT_TRUE(list->item(0)->text().contains("2 Song B"));

    // The selected song's detail lists it under To Fix; choosing the problem selects its song.
    model.select(std::string("e1"));
    const auto rect = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(model.selection(), "e2");
    EXPECT_EQ(setlist()->currentRow(), 1);
    // The detail pane inside the scroll area now shows the selected song's problem.
    EXPECT_TRUE(showsText(*window.findChild<QScrollArea*>()->widget(), problem));
    screenshot(window, std::string("problems-scheduling-") + GetParam());
}

// The demo show has nothing to fix: the panel keeps its title with a zero count and its list
// collapses to zero height. Loading the colliding show then grows both again. qWait lets the
// layout settle before heights are read.
TEST_P(TrustView, AProblemsPanelWithNothingToFixIsOnlyItsTitle) {
    useLanguage(GetParam());
    loadDemo();
    QTest::qWait(50);
    auto* panel = problemsPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), text("待修正 · 0", "Problems · 0"));
    EXPECT_EQ(panel->findChild<QListWidget*>()->height(), 0);
    EXPECT_LT(panel->height(), 45);

    CollidingShow show;
    loadShow(show.worksheetPath());
    QTest::qWait(50);
    EXPECT_GE(panel->findChild<QListWidget*>()->height(), 60);
    EXPECT_GE(panel->height(), 90);
}

// The first export ends with reveal and player buttons, and the reveal label is the generic one,
// not the Finder one. A second export, whose job keeps reporting until stopped, shows only Cancel
// near the window's right edge; cancelling it leaves no result buttons.
TEST_P(TrustView, CancelStaysInOnePlaceAndResultButtonsBelongToTheirResult) {
    useLanguage(GetParam());
    loadDemo();
    // The fake services answer save dialogs from this list in order, one path per export.
    services.saveAnswers.push_back(fs::path("/out/First"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    const auto reveal = text("在資料夾中顯示", "Show in Folder");
    ASSERT_TRUE(buttonNamed(window, reveal));
    EXPECT_FALSE(buttonNamed(window, text("在Finder顯示", "Show in Finder")));
    EXPECT_TRUE(buttonNamed(window, text("開啟現場播放器", "Open Live Player")));

    // A second export: only Cancel, at the right end of the footer, where it is on every run.
    services.duringJob = [](ProgressObserver* progress) { reportUntilStopped(progress); };
    services.saveAnswers.push_back(fs::path("/out/Second"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    QTest::qWait(50);
    auto* cancel = buttonNamed(window, text("取消", "Cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(buttonNamed(window, reveal));
    EXPECT_FALSE(buttonNamed(window, text("開啟現場播放器", "Open Live Player")));
    EXPECT_FALSE(buttonNamed(window, text("顯示DAW交付資料夾", "Show DAW Handoff Folder")));
    // The Cancel button's right edge in window coordinates, which must lie within 40 pixels of the
    // window's width.
    const auto right = cancel->mapTo(&window, cancel->rect().topRight()).x();
    EXPECT_GE(right, window.width() - 40);
    screenshot(window, std::string("second-export-footer-") + GetParam());
    model.cancel();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_FALSE(buttonNamed(window, reveal));  // the cancelled export left no result
}

// With no player installed, the reveal button is still there but Open Live Player is not offered.
TEST_P(TrustView, TheLivePlayerIsOfferedOnlyWhenItIsInstalled) {
    useLanguage(GetParam());
    services.playerInstalled = false;
    loadDemo();
    services.saveAnswers.push_back(fs::path("/out/First"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(buttonNamed(window, text("在資料夾中顯示", "Show in Folder")));
    EXPECT_FALSE(buttonNamed(window, text("開啟現場播放器", "Open Live Player")));
}

// Each TEST_P above runs twice, with the parameter "zh" and then "en".
INSTANTIATE_TEST_SUITE_P(Languages, TrustView, ::testing::Values("zh", "en"));

// A move marks the window modified; Save As to a new name puts that name in the title with Qt's
// [*] placeholder and clears the marker.
TEST_F(WindowView, TheTitleNamesTheFileSaveAsWrote) {
    useLanguage("en");
    CollidingShow show;
    model.load(show.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(model));
    model.move(1);
    EXPECT_TRUE(window.isWindowModified());
    services.saveAnswers.push_back(show.path("Show - Draft.json"));
    model.saveWorksheetAs();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("ORAVI Velmora \u2014 Show - Draft.json[*]"));
    EXPECT_FALSE(window.isWindowModified());
}

// Each key goes to whichever widget has focus at that moment, since focus may move along the
// segments; the language must stay Chinese and the check state must not change.
TEST_F(WindowView, ArrowKeysOnTheLanguageSwitchDoNotChangeTheLanguage) {
    useLanguage("zh");
    auto* chinese = buttonNamed(window, "中文");
    chinese->setFocus();
    for (const auto key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(model.language(), "zh");
    }
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(buttonNamed(window, "English")->isChecked());
}

// With ORAVI_SHOW_LANG set to "en", the model's choice of "zh" is overridden. The switch shows
// English, both segments are disabled with a tooltip naming the variable, and clicking Chinese
// changes nothing.
TEST_F(WindowView, UnderTheEnvironmentsLanguageTheSwitchShowsItAndIsDisabled) {
    const ScopedEnv language("ORAVI_SHOW_LANG", "en");
    model.setLanguage("zh");  // a refresh
    window.refresh();
    auto* english = buttonNamed(window, "English");
    auto* chinese = buttonNamed(window, "中文");
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(chinese->isChecked());
    for (auto* segment : {english, chinese}) {
        EXPECT_FALSE(segment->isEnabled());
        EXPECT_TRUE(segment->toolTip().contains("ORAVI_SHOW_LANG")) << segment->toolTip().toStdString();
    }
    chinese->click();
    EXPECT_EQ(model.language(), "en");
}

// Each text colour must reach a 4.5:1 contrast on white, on a window grey and on the selected
// background.
TEST_F(WindowView, WarningsSecondaryTextAndSelectedRowsCanBeRead) {
    const QColor windowGrey(0xEF, 0xEF, 0xEF);
    for (const auto& background : {QColor(Qt::white), windowGrey, WindowColours::selectedBackground}) {
        EXPECT_GE(WindowColours::contrast(WindowColours::warning, background), 4.5)
            << background.name().toStdString();
        EXPECT_GE(WindowColours::contrast(WindowColours::secondary, background), 4.5)
            << background.name().toStdString();
        EXPECT_GE(WindowColours::contrast(WindowColours::text, background), 4.5);
    }
    // The setlist's selected row: title, number and subtitle on the highlight.
    loadDemo();
    const auto palette = window.findChild<QListWidget*>()->palette();
    const auto highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const auto onIt = palette.color(QPalette::Active, QPalette::HighlightedText);
    EXPECT_GE(WindowColours::contrast(onIt, highlight), 4.5);
    // setlistSecondary derives the subtitle colour from a text colour and its background; it is
    // checked on the highlight and on the plain base.
    EXPECT_GE(WindowColours::contrast(setlistSecondary(onIt, highlight), highlight), 4.5);
    const auto text = palette.color(QPalette::Active, QPalette::Text);
    const auto base = palette.color(QPalette::Active, QPalette::Base);
    EXPECT_GE(WindowColours::contrast(setlistSecondary(text, base), base), 4.5);
}

}  // namespace
}  // namespace oravi::test
