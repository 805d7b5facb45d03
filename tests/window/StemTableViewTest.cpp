// The stems as a sortable table with times as people read them, and their waveforms on the song's
// time axis once measured.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>

#include "ModelFixture.h"
#include "WindowViewFixture.h"
#include "app/window/StemTable.h"
#include "app/window/StemWaveforms.h"
#include "levels/LevelWarnings.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

// A two-second song at 120 bpm in 4/4: drums run its whole length, bass comes in a second late,
// keys are silent and stop after half a second. A cue sits on the third beat.
void writeShow(ShowFixture& show) {
    show.worksheet["patch"].push_back({{"role", "keys"}, {"destination", "FOH"}, {"ports", {4}}});
    // 96000 frames at 48 kHz make the two-second song.
    show.revision()["lengthFrames"] = 96000;
    // The bass entry puts it 48000 frames (1 s) in, which the table shows as start 0:01.000, beat
    // 1.3.
    show.revision()["stems"] = {{"bass.wav", {{"frames", 48000}}}};
    // Tick 1920 is two quarters in, so the cue lands on beat 1.3 at 0:01.000.
    show.revision()["cues"] = {{{"tick", 1920}, {"name", "Chorus"}}};
    show.addStem("songs/a", "drums.wav", pcmFormat(2, 48000, 24), 96000, std::nullopt, 1);
    show.addStem("songs/a", "bass.wav", pcmFormat(1, 48000, 16), 48000, std::nullopt, 2);
    // Keys is written directly with every sample at 0.0: 24000 frames, half a second of silence.
    writeFile(show.path("songs/a/keys.wav"), wavFile(pcmFormat(1, 48000, 16), 24000, std::nullopt,
                                                     [](std::uint64_t, std::uint16_t) { return 0.0; }));
    show.save();
}

// Throwing on a missing file fails the test outright, so it never reads a row that does not exist.
const StemTableRow& rowOf(const std::vector<StemTableRow>& rows, const std::string& file) {
    for (const auto& row : rows)
        if (row.file == file) return row;
    throw std::runtime_error("no row " + file);
}

class StemTableRows : public ModelFixture {};

TEST_F(StemTableRows, TimesReadAsClockAndBarBeatAndLevelsJoinOnceMeasured) {
    ShowFixture show;
    writeShow(show);
    loadShow(show.worksheetPath());
    const auto& scan = *model.selectedScan();
    ASSERT_EQ(scan.stems.size(), 3u);

    // Rows built before measuring and with no focused stem carry no level texts or warnings.
    auto rows = stemTableRows(*model.show(), scan, model.levels(scan), std::nullopt);
    const auto& drums = rowOf(rows, "drums.wav");
    EXPECT_EQ(drums.role, "drums");
    EXPECT_EQ(drums.output, "FOH 1/2");
    EXPECT_EQ(drums.length, "0:02.000");
    EXPECT_EQ(drums.start, "0:00.000");
    // Start 0 is bar 1, beat 1. Bass at 1 s, which is two quarters at 120 bpm, reads 1.3.
    EXPECT_EQ(drums.barBeat, "1.1");
    const auto& bass = rowOf(rows, "bass.wav");
    EXPECT_EQ(bass.start, "0:01.000");
    EXPECT_EQ(bass.barBeat, "1.3");
    // 24000 frames at 48000 per second give 0:00.500.
    EXPECT_EQ(rowOf(rows, "keys.wav").length, "0:00.500");
    EXPECT_TRUE(bass.loudnessText.empty() && bass.warnings.empty()) << "levels before measuring";

    model.measureSelectedLevels();
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_FALSE(model.error()) << *model.error();
    // Passing "keys.wav" as the focus marks that row as focused.
    rows = stemTableRows(*model.show(), scan, model.levels(scan), std::string("keys.wav"));
    const auto& keys = rowOf(rows, "keys.wav");
    EXPECT_TRUE(keys.focused);
    EXPECT_EQ(keys.warnings, std::vector<std::string>{"silent"});
    EXPECT_FALSE(keys.loudness) << "a silent stem has no loudness to place on the bar";
    // Silence has no peak, so its true peak reads "-inf".
    EXPECT_EQ(keys.truePeakText, "-inf");
    const auto& measuredDrums = rowOf(rows, "drums.wav");
    ASSERT_TRUE(measuredDrums.loudness && measuredDrums.truePeak);
    // The loudness and peak texts are the measured values formatted by decibelText.
    EXPECT_EQ(measuredDrums.loudnessText, decibelText(*measuredDrums.loudness));
    EXPECT_EQ(measuredDrums.truePeakText, decibelText(*measuredDrums.truePeak));
}

TEST_F(StemTableRows, AStemWithoutARoleOrAStartSaysSo) {
    ShowFixture show;
    show.addDefaultStems("songs/a");
    // An empty role leaves the bass with no role and no output, both shown as a dash.
    show.revision()["stems"] = {{"bass.wav", {{"role", ""}}}};
    // Without a common start the stem's start is "unconfirmed", and its bar.beat stays empty.
    show.revision()["commonStart"] = false;
    show.save();
    loadShow(show.worksheetPath());
    // Passing nullptr as the levels means no levels have been measured.
    const auto rows = stemTableRows(*model.show(), *model.selectedScan(), nullptr, std::nullopt);
    const auto& bass = rowOf(rows, "bass.wav");
    EXPECT_EQ(bass.role, "—");
    EXPECT_EQ(bass.output, "—");
    EXPECT_EQ(bass.start, "unconfirmed");
    EXPECT_EQ(bass.barBeat, "");
}

class StemsView : public WindowView, public ::testing::WithParamInterface<const char*> {
protected:
    ShowFixture show;

    void SetUp() override {
        WindowView::SetUp();
        // The language is chosen before the show loads, so the first drawing is already in that
        // language.
        useLanguage(GetParam());
        writeShow(show);
        model.load(show.worksheetPath());
        ASSERT_TRUE(waitUntilIdle(model));
        ASSERT_TRUE(model.show()) << model.error().value_or("");
    }
    bool english() const { return std::string(GetParam()) == "en"; }
    StemTable* table() { return window.findChild<StemTable*>(); }
    // Cells are read through the view's own model, so they come in the order the rows are
    // displayed after sorting.
    QStringList column(int column) {
        QStringList texts;
        auto* view = table();
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }
    // A click in the middle of a header section, in viewport coordinates, is what sorts the table.
    void clickHeading(int column) {
        auto* header = table()->horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
    }
};

TEST_P(StemsView, SortsByColumnAndAdjustsTheSelectedRow) {
    ASSERT_TRUE(table());
    // Unsorted, the rows follow the folder's order.
    EXPECT_EQ(column(StemTableModel::file), (QStringList{"bass.wav", "drums.wav", "keys.wav"}));
    EXPECT_TRUE(table()->isColumnHidden(StemTableModel::loudness)) << "levels shown before measuring";
    // The start column joins clock time and bar.beat, with a "·" between them.
    EXPECT_EQ(column(StemTableModel::start),
              (QStringList{"0:01.000 · 1.3", "0:00.000 · 1.1", "0:00.000 · 1.1"}));
    EXPECT_EQ(table()->model()->headerData(StemTableModel::length, Qt::Horizontal).toString(),
              english() ? "Length" : "長度");
    // The whole table is in view: the detail scrolls, the table does not.
    EXPECT_GE(table()->height(), table()->rowViewportPosition(2) + table()->rowHeight(2));

    // The first click sorts by length, shortest first (keys 0.5 s, bass 1 s, drums 2 s), and the
    // second click reverses that order.
    clickHeading(StemTableModel::length);
    EXPECT_EQ(column(StemTableModel::file), (QStringList{"keys.wav", "bass.wav", "drums.wav"}));
    clickHeading(StemTableModel::length);
    EXPECT_EQ(column(StemTableModel::file), (QStringList{"drums.wav", "bass.wav", "keys.wav"}));

    // Adjust acts on the selected row, wherever the sort put it.
    table()->selectRow(1);
    // After the two clicks, row 1 is bass.
    auto* adjust = buttonNamed(window, english() ? "Adjust" : "調整");
    ASSERT_TRUE(adjust && adjust->isEnabled());
    adjust->click();
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->sourceName, "bass.wav");
    // Cancelling redraws the table.
    model.cancelEdit();
    // The table was drawn anew meanwhile, with the same sort and selection.
    EXPECT_EQ(column(StemTableModel::file), (QStringList{"drums.wav", "bass.wav", "keys.wav"}));
    // selectedStem gives the stem's index in the scan, 0 for bass, not the view row 1 it sits in.
    EXPECT_EQ(table()->selectedStem(), 0u) << "bass.wav, the scan's first stem";
    // Return on the table opens the same edit as the Adjust button.
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->sourceName, "bass.wav");
    model.cancelEdit();

    clickHeading(StemTableModel::length);  // a third click goes back to the folder's order
    // -1 means no column carries a sort indicator.
    EXPECT_EQ(table()->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(column(StemTableModel::file), (QStringList{"bass.wav", "drums.wav", "keys.wav"}));
}

TEST_P(StemsView, CuesAndTempoShowBarBeatAndSongTime) {
    // The texts come from the detail inside the scroll area.
    const auto texts = visibleTexts(*window.findChild<QScrollArea*>()->widget());
    EXPECT_TRUE(texts.contains("1.3 · 0:01.000 · Chorus")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("1.1 · 0:00.000 · 120.000 BPM"));
    EXPECT_TRUE(texts.contains("1.1 · 0:00.000 · 4/4"));
    EXPECT_TRUE(texts.contains("0:02.000")) << "the song's length";
    // Cues and tempo are shown as bar.beat and time, never as raw ticks.
    EXPECT_TRUE(texts.filter("tick ").isEmpty()) << texts.filter("tick ").join("|").toStdString();
}

TEST_P(StemsView, MeasuringDrawsEachStemWhereItPlays) {
    EXPECT_FALSE(window.findChild<StemWaveforms*>()) << "waveforms before measuring";
    model.measureSelectedLevels();
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_FALSE(model.error()) << *model.error();
    QCoreApplication::processEvents();
    EXPECT_FALSE(table()->isColumnHidden(StemTableModel::loudness));
    // Only keys, the third row in folder order, gets the silence warning, worded in the chosen
    // language.
    EXPECT_EQ(column(StemTableModel::warnings), (QStringList{"", "", english() ? "silent" : "無聲"}));

    auto* waves = window.findChild<StemWaveforms*>();
    ASSERT_TRUE(waves);
    ASSERT_EQ(waves->lanes().size(), 3u);
    // The span is the song's length in frames, so xOf maps frame 0 to frame 96000 across the
    // lanes.
    EXPECT_EQ(waves->span(), 96000);
    // bass (lane 0) from the middle to the end, drums (1) the whole song, keys (2) its first quarter.
    const auto bass = waves->stemRect(0);
    const auto drums = waves->stemRect(1);
    const auto keys = waves->stemRect(2);
    EXPECT_NEAR(bass.left(), waves->xOf(48000), 1);
    EXPECT_NEAR(bass.right(), drums.right(), 1);
    EXPECT_EQ(drums.left(), waves->xOf(0));
    // Keys' 24000 frames are a quarter of the 96000 that drums covers, so its width is checked to
    // within 2 pixels.
    EXPECT_NEAR(keys.width(), drums.width() / 4.0, 2);

    // Drawn: the bass lane holds waveform ink only right of its start; the silent keys none at all.
    const auto image = waves->grab().toImage();
    // Counts the pixels of exactly the waveform colour in the area, with both edges included.
    const auto inked = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) == QColor(0x1F, 0x5F, 0xAA)) ++count;
        return count;
    };
    const QRect bassLane(drums.left(), bass.top(), drums.width(), bass.height());
    // The area ends two pixels before the bass starts. With bass.left() at 400, for example, it
    // stops at x 398.
    EXPECT_EQ(inked(bassLane.adjusted(0, 0, -(drums.right() - bass.left()) - 2, 0)), 0);
    // On average, more than four pixels in each column of the bass rectangle are inked.
    EXPECT_GT(inked(bass), bass.width() * 4);
    // A silent stem is a flat line: ink on its centre row only.
    EXPECT_EQ(inked(keys.adjusted(0, 0, 0, -(keys.bottom() - keys.center().y() + 1))), 0);
    EXPECT_EQ(inked(keys.adjusted(0, keys.center().y() - keys.top() + 1, 0, 0)), 0);
    screenshot(window, std::string("stems-waveforms-") + GetParam());
}

// These instances are named by index, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, StemsView, ::testing::Values("zh", "en"));

}  // namespace
}  // namespace oravi::test
