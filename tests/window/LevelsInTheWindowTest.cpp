// Levels in the window: measured only on request, in the background with progress and cancel, shown
// in each stem's row of the table with its warnings and as its waveform, and kept per revision for as
// long as its stems are unchanged.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <functional>

#include "ModelFixture.h"
#include "WindowViewFixture.h"
#include "app/window/SetlistRow.h"
#include "app/window/StemTable.h"
#include "app/window/StemWaveforms.h"
#include "app/window/WindowColours.h"
#include "levels/LevelWarnings.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

// Linear search of the loaded show's setlist by entry id; `model.show()` must already be set. A
// missing id throws instead of returning a dangling reference, so a mistyped id fails the test
// outright.
const ShowProject::SetEntry& entryNamed(const ShowWindowModel& model, const std::string& id) {
    for (const auto& entry : model.show()->project.setlist)
        if (entry.id == id) return entry;
    throw std::runtime_error("no entry " + id);
}

// Each test here runs once per language code; `text` returns the English label only for "en" and
// the Chinese one for any other parameter, so buttons are found by their translated captions.
class WindowLevels : public WindowView, public ::testing::WithParamInterface<const char*> {
protected:
    QString text(const char* zh, const char* en) const {
        return QString::fromUtf8(std::string(GetParam()) == "en" ? en : zh);
    }
};

// The window's figures are compared against an independent measurement of the same scan, so each
// cell must match the library's result exactly, not just be non-empty.
TEST_P(WindowLevels, EachStemShowsItsLoudnessTruePeakAndWarningsOnceMeasured) {
    useLanguage(GetParam());
    loadDemo();
    const auto* scan = model.selectedScan();
    ASSERT_TRUE(scan);
    EXPECT_FALSE(model.levels(*scan)) << "loading a show measured levels nobody asked for";
    // Only one scan is passed, so `front()` holds its per-stem results, indexed like
    // `scan->stems`.
    const auto expected = Velmora::measureLevels({scan}).front();

    auto* measure = buttonNamed(window, text("量測音量", "Measure Levels"));
    ASSERT_TRUE(measure && measure->isEnabled());
    measure->click();
    // Runs like an export, but is stopped, not cancelled: nothing written needs removing.
    EXPECT_TRUE(model.busy());
    EXPECT_TRUE(buttonNamed(window, text("停止", "Stop")));
    EXPECT_FALSE(buttonNamed(window, text("取消", "Cancel")));
    // While the measurement runs, both Export and Measure Levels stay disabled until the model is
    // idle again.
    EXPECT_FALSE(buttonNamed(window, text("匯出…", "Export…"))->isEnabled());
    EXPECT_FALSE(buttonNamed(window, text("量測音量", "Measure Levels"))->isEnabled());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_FALSE(model.error()) << *model.error();

    // Every stem's numbers and warnings sit in its own row of the table, in the problems' orange.
    auto* table = window.findChild<StemTable*>();
    ASSERT_TRUE(table);
    const auto* stems = table->stems();
    // One table row per stem, in scan order, so row `s` is checked against stem `s`.
    ASSERT_EQ(stems->rowCount(), static_cast<int>(scan->stems.size()));
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return stems->index(row, column).data(role);
    };
    std::size_t warnings = 0;
    for (std::size_t s = 0; s < scan->stems.size(); ++s) {
        const auto& stem = scan->stems[s];
        const auto row = static_cast<int>(s);
        ASSERT_TRUE(expected[s]) << stem.sourceName;
        EXPECT_EQ(cell(row, StemTableModel::file).toString().toStdString(), stem.sourceName);
        EXPECT_EQ(cell(row, StemTableModel::loudness).toString().toStdString(),
                  decibelText(expected[s]->integratedLoudness));
        EXPECT_EQ(cell(row, StemTableModel::truePeak).toString().toStdString(),
                  decibelText(expected[s]->truePeak));
        const auto shown = cell(row, StemTableModel::warnings).toString();
        // An empty cell must count as no warnings: splitting an empty QString yields one empty
        // element, which would make the count one instead of zero.
        const auto lines = shown.isEmpty() ? QStringList{} : shown.split('\n');
        // The equal count together with the `contains` check below means the cell holds exactly
        // the warnings `levelWarnings` gives, no more and no fewer.
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), levelWarnings(*expected[s]).size())
            << stem.sourceName;
        for (const auto& warning : levelWarnings(*expected[s])) {
            EXPECT_TRUE(lines.contains(QString::fromStdString(warning)))
                << stem.sourceName << ": " << warning;
            ++warnings;
        }
        // The colour is checked only when a warning is shown, since a row without warnings has no
        // orange to test.
        if (!lines.isEmpty()) {
            EXPECT_EQ(cell(row, StemTableModel::warnings, Qt::ForegroundRole).value<QColor>(),
                      WindowColours::warning)
                << "not in the problems' orange";
        }
    }
    // And a waveform lane per stem, from the same measurement.
    auto* waves = window.findChild<StemWaveforms*>();
    ASSERT_TRUE(waves);
    ASSERT_EQ(waves->lanes().size(), scan->stems.size());
    for (std::size_t s = 0; s < scan->stems.size(); ++s) {
        ASSERT_TRUE(waves->lanes()[s].overview);
        // Comparing the lane's overview peak with the independent measurement shows the waveform
        // came from the same result, not from a separate pass.
        EXPECT_EQ(waves->lanes()[s].overview->high, expected[s]->overview.high);
    }
    EXPECT_GT(warnings, 0u) << "the demo's first song clips; its warnings must show";
    // On its setlist row too, which no longer reads as plainly passed.
    auto* row = window.findChild<QListWidget*>()->item(0);
    // The row's status, read through the custom role, must switch to the levels state once
    // warnings exist.
    EXPECT_EQ(static_cast<SetlistStatus>(row->data(setlistStatusRole).toInt()), SetlistStatus::levels);
    EXPECT_TRUE(row->toolTip().startsWith(text("音量警告", "Level warnings")));
    screenshot(window, std::string("levels-") + GetParam());
    // The whole detail, the table and the waveforms included, whatever the window's height.
    screenshot(*window.findChild<QScrollArea*>()->widget(), std::string("levels-detail-") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLevels, ::testing::Values("zh", "en"));

// Drives the model directly, without a window. `measureAndWait` first asserts the action is
// offered and that a job really started, so a silent refusal fails here rather than as missing
// values later.
class WindowModelLevels : public ModelFixture {
protected:
    void measureAndWait() {
        ASSERT_FALSE(model.unavailable(WindowAction::measureLevels));
        model.measureSelectedLevels();
        ASSERT_TRUE(model.busy());
        ASSERT_TRUE(waitUntilIdle(model));
    }
};

// The measurement starts on the first entry; selecting "e02" during the run must not move the
// results to it.
TEST_F(WindowModelLevels, ValuesBelongToTheMeasuredRevisionWhateverIsSelectedMeanwhile) {
    loadShow(demoWorksheet());
    model.measureSelectedLevels();
    model.select("e02");  // the setlist stays usable while the measurement runs
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_FALSE(model.error()) << *model.error();
    const auto& first = model.show()->scan(entryNamed(model, "e01-open"));
    ASSERT_TRUE(model.levels(first));
    EXPECT_EQ(model.levels(first)->size(), first.stems.size());
    EXPECT_FALSE(model.levels(model.show()->scan(entryNamed(model, "e02"))));

    // Selecting the measured entry again starts no new job (not busy) and still finds its values,
    // so they are kept per revision, not per selection.
    model.select("e01-open");
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(model.levels(*model.selectedScan()));
}

// Cancelling must leave no values, report it as a notice rather than an error, and leave export
// available again afterwards.
TEST_F(WindowModelLevels, ACancelKeepsNoValuesAndSaysSo) {
    loadShow(demoWorksheet());
    model.measureSelectedLevels();
    ASSERT_TRUE(model.canCancel());
    model.cancel();
    EXPECT_TRUE(model.cancelling());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_FALSE(model.error()) << *model.error();
    EXPECT_EQ(model.notice(), "Level measurement cancelled; no partial values were kept.");
    EXPECT_FALSE(model.levels(*model.selectedScan()));
    EXPECT_FALSE(model.unavailable(WindowAction::exportShow));
}

// Truncating the file to 1000 bytes after loading leaves a header that promises more audio than
// the file holds.
TEST_F(WindowModelLevels, AStemChangedAfterLoadingEndsWithOneMessage) {
    ShowFixture show;
    show.addDefaultStems("songs/a");
    show.save();
    loadShow(show.worksheetPath());
    // Cut short after loading: its header still promises a second of audio.
    fs::resize_file(show.path("songs/a/drums.wav"), 1000);
    measureAndWait();
    // The failure is a single error naming the file, with no notice alongside it and no partial
    // values kept.
    EXPECT_EQ(model.error(), "\"drums.wav\" changed after loading. Reload the worksheet.");
    EXPECT_FALSE(model.notice());
    EXPECT_FALSE(model.levels(*model.selectedScan()));
}

// With no stems, the action is unavailable with a reason, and calling it anyway starts nothing.
TEST_F(WindowModelLevels, ARevisionWithoutAudioOffersNoMeasurement) {
    ShowFixture show;  // the revision folder holds no stems
    show.save();
    loadShow(show.worksheetPath());
    EXPECT_EQ(model.unavailable(WindowAction::measureLevels),
              "This revision has no stem that can be measured.");
    model.measureSelectedLevels();
    EXPECT_FALSE(model.busy());
}

// What happens to measured values when the show's files are read again.
struct Reread {
    const char* name;
    // When set, the case adds a guitar stem that loads without a fingerprint.
    bool withUnfingerprintedStem;  // a stem with a problem, so without a fingerprint
    std::function<void(ShowFixture&, ShowWindowModel&)> change;
    // Whether values measured before `change` must still be there after it.
    bool kept;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const Reread& reread, std::ostream* out) { *out << reread.name; }

class LevelsAfterRereading : public WindowModelLevels, public ::testing::WithParamInterface<Reread> {};

// Measures once, applies the case's change, waits for any reload, then requires values to be
// present exactly when `kept` is true.
TEST_P(LevelsAfterRereading, KeepOnlyWhatTheStemsStillVouchFor) {
    ShowFixture show;
    show.addDefaultStems("songs/a");
    if (GetParam().withUnfingerprintedStem)
        show.addStem("songs/a", "guitar.wav", pcmFormat(1, 48000, 16), 48000);
    show.save();
    loadShow(show.worksheetPath());
    measureAndWait();
    ASSERT_FALSE(model.error()) << *model.error();
    ASSERT_TRUE(model.levels(*model.selectedScan()));
    const auto before = *model.levels(*model.selectedScan());

    GetParam().change(show, model);
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_FALSE(model.error()) << *model.error();
    const auto* after = model.levels(*model.selectedScan());
    EXPECT_EQ(after != nullptr, GetParam().kept);
    // For kept values, each stem's integrated loudness must equal the earlier figure, showing the
    // old measurement was reused.
    if (after && GetParam().kept) {
        ASSERT_EQ(after->size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after->at(i)->integratedLoudness, before[i]->integratedLoudness);
    }
}

// Rereads the worksheet through the model; the caller waits for the load to finish.
void reload(ShowFixture& show, ShowWindowModel& model) { model.load(show.worksheetPath()); }

INSTANTIATE_TEST_SUITE_P(Cases, LevelsAfterRereading,
                         ::testing::Values(Reread{"ReloadedUnchanged", false, reload, true},
                                           Reread{"ReloadedWithAStemRewritten", false,
                                                  [](ShowFixture& show, ShowWindowModel& model) {
                                                      // Rewrites bass.wav with a different last argument,
                                                      // so its contents no longer match what was measured
                                                      // and the values must be dropped.
                                                      show.addStem("songs/a", "bass.wav",
                                                                   pcmFormat(1, 48000, 16), 48000,
                                                                   std::nullopt, 7);
                                                      reload(show, model);
                                                  },
                                                  false},
                                           Reread{"ReloadedWithAStemWithoutFingerprint", true, reload, false},
                                           Reread{"StemPlacedInTheWindow", false,
                                                  [](ShowFixture&, ShowWindowModel& model) {
                                                      // Changing only a stem's offset through the edit
                                                      // flow leaves the audio untouched, so the values
                                                      // stay.
                                                      model.beginEdit(model.selectedScan()->stems.front());
                                                      model.setOffset("0");
                                                      model.apply();
                                                  },
                                                  true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oravi::test
