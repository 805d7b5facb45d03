// The views under the offscreen platform: key texts in both languages, the language switch, the
// edit sheet's Apply button, and screenshots of the main states for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "WindowViewFixture.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

TEST_F(WindowView, HasTheTitleAndTheSizes) {
    EXPECT_EQ(window.windowTitle(), "ORAVI Velmora");
    EXPECT_EQ(window.size(), QSize(1050, 710));
    EXPECT_EQ(window.minimumSize(), QSize(880, 590));
}

struct EmptyTexts {
    const char* language;
    QStringList texts;
};

class EmptyState : public WindowView, public ::testing::WithParamInterface<EmptyTexts> {};

// Expected texts for each language are in the instantiation below, and the same test runs once per
// language.
TEST_P(EmptyState, ShowsTheInvitationAndTheIdleStatus) {
    useLanguage(GetParam().language);
    // Each text must appear somewhere in the window, and the streamed text names the one that was
    // missing.
    for (const auto& text : GetParam().texts) EXPECT_TRUE(showsText(window, text)) << text.toStdString();
    // Buttons are found by their visible label, so indices 5 and 6 must stay in step with the save
    // and export labels in both lists below.
    EXPECT_FALSE(buttonNamed(window, GetParam().texts[5])->isEnabled());  // save
    EXPECT_FALSE(buttonNamed(window, GetParam().texts[6])->isEnabled());  // export
    // The screenshot is named after the language, such as "empty-zh", so each state can be looked
    // at side by side.
    screenshot(window, std::string("empty-") + GetParam().language);
}

// The last argument names each instance by its language, so the runs read
// Languages/EmptyState.ShowsTheInvitationAndTheIdleStatus/zh and /en.
INSTANTIATE_TEST_SUITE_P(
    Languages, EmptyState,
    ::testing::Values(
        EmptyTexts{"zh",
                   {"準備一場Show", "載入工作單，核對分軌、起點、速度和輸出。", "載入三首歌示範",
                    "離線前製 · WAV/BWF、SMF、cue與輸出清單", "示範Show", "另存工作單…", "匯出…", "30首示範",
                    "開啟工作單…", "在DAW編輯", "送到其他DAW"}},
        EmptyTexts{"en",
                   {"Prepare a Show", "Load a worksheet to check stems, start points, tempo and outputs.",
                    "Load the Three-Song Demo", "Offline prep · WAV/BWF, SMF, cues and output list",
                    "Demo Show", "Save Worksheet As…", "Export…", "30-Song Demo", "Open Worksheet…",
                    "Edit in DAW", "Send to Another DAW"}}),
    [](const auto& info) { return std::string(info.param.language); });

// The first assertion relies on the window opening in Chinese; the switch must replace the text at
// once, with no reload.
TEST_F(WindowView, SwitchingTheLanguageRedrawsAtOnceAndIsRemembered) {
    ASSERT_TRUE(showsText(window, "準備一場Show"));
    useLanguage("en");
    EXPECT_TRUE(showsText(window, "Prepare a Show"));
    EXPECT_FALSE(showsText(window, "準備一場Show"));
    // A second model built on the same services reads the language the window just chose, so the
    // choice outlives the model that made it.
    ShowWindowModel again(services);
    EXPECT_EQ(again.language(), "en");  // the choice is in the shared store
    // Switching back shows that the switch works in both directions.
    useLanguage("zh");
    EXPECT_TRUE(showsText(window, "準備一場Show"));
}

// Each list holds the setlist heading with its count and the section titles of the selected song's
// detail.
struct LoadedTexts {
    const char* language;
    QStringList texts;
};

class LoadedDemo : public WindowView, public ::testing::WithParamInterface<LoadedTexts> {};

TEST_P(LoadedDemo, ShowsTheSetlistAndTheFirstSongsDetail) {
    useLanguage(GetParam().language);
    loadDemo();
    for (const auto& text : GetParam().texts) EXPECT_TRUE(showsText(window, text)) << text.toStdString();
    // The show and song titles come from the demo data and are the same in both languages, so they
    // are checked outside the lists.
    EXPECT_TRUE(showsText(window, "Velmora Demo Night"));
    EXPECT_TRUE(showsText(window, "Harbour Lights"));
    const auto* list = window.findChild<QListWidget*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 3);
    // After a load the first entry is the current row, and the detail shows that entry.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(window.centralWidget()->isEnabled());
    screenshot(window, std::string("demo-") + GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LoadedDemo,
    ::testing::Values(LoadedTexts{"zh", {"歌單 · 3", "分軌", "場館輸出", "歌曲版本", "調整"}},
                      LoadedTexts{"en",
                                  {"Setlist · 3", "Stems", "Venue Outputs", "Song revision", "Adjust"}}),
    [](const auto& info) { return std::string(info.param.language); });

TEST_F(WindowView, ClickingARowSelectsThatEntryAndTheMoveButtonsFollow) {
    loadDemo();
    auto* list = window.findChild<QListWidget*>();
    // The click point comes from the list's own layout, so it lands on the third row whatever
    // height the rows have.
    const auto rect = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // Events are processed so that the click reaches the model before the checks.
    QCoreApplication::processEvents();
    // Row 2 is the demo's entry "e03-close", whose song "Last Train Home" then fills the detail.
    EXPECT_EQ(model.selection(), "e03-close");
    EXPECT_TRUE(showsText(window, "Last Train Home"));
    EXPECT_EQ(list->currentRow(), 2);
}

class FooterError : public WindowView, public ::testing::WithParamInterface<const char*> {};

TEST_P(FooterError, ShowsTheFailureAndKeepsTheShow) {
    useLanguage(GetParam());
    loadDemo();
    // A path that does not exist makes this load fail, and the test waits until the model is idle
    // before reading its error.
    model.load("/nonexistent/Show.json");
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.error());
    // The footer shows the model's own error text, whatever its wording, while the show loaded
    // earlier stays on screen.
    EXPECT_TRUE(showsText(window, QString::fromStdString(*model.error())));
    EXPECT_TRUE(showsText(window, "Harbour Lights"));
    screenshot(window, std::string("error-") + GetParam());
}

// With no name generator, gtest names these two instances by index, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, FooterError, ::testing::Values("zh", "en"));

TEST_F(WindowView, ExportAndHandoffShowTheFooterButtons) {
    useLanguage("en");
    loadDemo();
    // The fake services are primed with the handoff result (a folder, a count and a note), and the
    // next save prompt is answered with that folder.
    services.handoffResult = {"/out/Handoff", 3, "AAF skipped"};
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    // Only the first target in allTargets is tried.
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    for (const char* text : {"Show package exported", "No AAF was made; WAV and MIDI can still be imported",
                             "Show DAW Handoff Folder", "Show in Folder", "Open Live Player"})
        EXPECT_TRUE(showsText(window, text)) << text;
    // The note from the handoff result becomes the tooltip of the handoff folder button.
    EXPECT_EQ(buttonNamed(window, "Show DAW Handoff Folder")->toolTip(), "AAF skipped");
    buttonNamed(window, "Show in Folder")->click();
    // The fake records each revealed path, and this button reveals the package path held in the
    // services.
    EXPECT_EQ(services.revealed, (std::vector<fs::path>{services.handoffPackage}));
    screenshot(window, "handoff-en");
}

class EditSheet : public WindowView, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditSheet, OpensFromAdjustAndDisablesApplyForAnInvalidOffset) {
    // The parameter picks both the language and the labels the test looks for.
    const bool english = std::string(GetParam()) == "en";
    useLanguage(GetParam());
    loadDemo();
    auto* adjust = buttonNamed(window, english ? "Adjust" : "調整");
    ASSERT_TRUE(adjust);
    adjust->click();
    QCoreApplication::processEvents();
    auto* sheet = editSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(model.editing());
    EXPECT_TRUE(showsText(*sheet, QString::fromStdString(model.editing()->sourceName)));
    // A label passes either as visible text or as the combo box's current choice, which is where
    // the expected "Automatic" or "自動辨識" appears.
    for (const char* text :
         english ? std::vector<const char*>{"Output role", "Offset (samples)", "Cancel", "Automatic"}
                 : std::vector<const char*>{"輸出角色", "偏移（samples）", "取消", "自動辨識"})
        EXPECT_TRUE(showsText(*sheet, text) || sheet->findChild<QComboBox*>()->currentText() == text) << text;
    EXPECT_EQ(sheet->width(), 400);

    auto* field = sheet->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    auto* apply = buttonNamed(*sheet, english ? "Apply" : "套用");
    ASSERT_TRUE(apply);
    // Apply is enabled before anything is typed.
    EXPECT_TRUE(apply->isEnabled());
    // The text "12a" is not a number. The field hands it to the model unchanged, and Apply turns
    // off.
    QTest::keyClicks(field, "12a");
    QCoreApplication::processEvents();
    EXPECT_EQ(model.offset(), "12a");
    // The button is found again after the edit, as the field is below, so the check reads
    // whichever button the sheet shows now.
    apply = buttonNamed(*sheet, english ? "Apply" : "套用");
    EXPECT_FALSE(apply->isEnabled());
    screenshot(*sheet, std::string("edit-sheet-") + GetParam());
    screenshot(window, std::string("edit-window-") + GetParam());

    field = sheet->findChild<QLineEdit*>();
    field->clear();
    // An offset with a leading plus sign counts as valid and turns Apply back on.
    QTest::keyClicks(field, "+5");
    QCoreApplication::processEvents();
    EXPECT_EQ(model.offset(), "+5");
    EXPECT_TRUE(buttonNamed(*sheet, english ? "Apply" : "套用")->isEnabled());

    // Escape cancels the edit: the model stops editing and the sheet is gone.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.editing());
    EXPECT_FALSE(editSheet());
}

INSTANTIATE_TEST_SUITE_P(Languages, EditSheet, ::testing::Values("zh", "en"));

TEST_F(WindowView, ChoosingARevisionInThePickerSwitchesTheEntry) {
    loadDemo();
    // The second entry, "e02", is selected, and its song has two revisions to choose from.
    model.select(std::string("e02"));
    // The picker is the first combo box inside the scroll area's content, which is the detail.
    auto* picker = window.findChild<QScrollArea*>()->widget()->findChild<QComboBox*>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->count(), 2);
    picker->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // Choosing index 1 sets the entry's revision to the id "live", which the picker shows as "Live
    // edit".
    EXPECT_EQ(model.show()->project.setlist[1].revision, "live");
    // The picker is fetched again because the detail is rebuilt after the change.
    picker = window.findChild<QScrollArea*>()->widget()->findChild<QComboBox*>();
    EXPECT_EQ(picker->currentText(), "Live edit");
    // The detail now compares against the song's first revision.
    EXPECT_FALSE(visibleTexts(window).filter("Album version").isEmpty());
}

}  // namespace
}  // namespace oravi::test
