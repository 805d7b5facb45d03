// The selected song's detail: revision, what to fix, stems, tempo, cues and outputs.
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

#include "app/window/ProblemsPanel.h"
#include "app/window/ProgressLine.h"
#include "app/window/SetlistRow.h"
#include "app/window/ShowWindow.h"
#include "app/window/StemTable.h"
#include "app/window/StemWaveforms.h"
#include "app/window/WindowColours.h"
#include "app/window/WindowWidgets.h"
#include "base/ClockText.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "levels/LevelWarnings.h"
#include "model/ShowRules.h"
#include "tempo/BarBeat.h"

namespace oravi {

using namespace WindowWidgets;

// The detail is rebuilt on every refresh. It shows a placeholder when nothing is selected or when
// the selected entry has no scan.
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
    // The scroll value is read before the old widget is taken out, because after takeWidget the
    // scroll bar no longer reflects it.
    const auto scrolled = detail_->verticalScrollBar()->value();
    if (auto* old = detail_->takeWidget()) old->deleteLater();
    detail_->setWidget(content);
    // Cleared when nothing is selected, so the next selection starts at the top.
    detailEntry_ = entry ? std::optional<std::string>(entry->id) : std::nullopt;
    if (sameEntry) {
        // Sizing the new content first gives the scroll bar a range large enough to hold the old
        // value; otherwise it could be clamped toward zero.
        content->adjustSize();
        detail_->verticalScrollBar()->setValue(scrolled);
    }
}

// Adds, from top to bottom: the heading, the problems to fix (in orange), any export adjustments,
// the stems, then tempo, cues and outputs. The final stretch keeps them at the top.
QWidget* ShowWindow::detailFor(const ShowProject::SetEntry& entry, const RevisionScan& scan) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    addSongHeading(layout, content, entry, scan);
    std::vector<std::string> toFix;
    for (const auto* problem : model_.problemsOf(entry.id)) toFix.push_back(problem->text);
    if (!toFix.empty()) layout->addWidget(facts(ui("待修正", "To Fix"), toFix, content, orange.name()));
    if (!scan.notes.empty()) {
        std::vector<std::string> notes;
        for (const auto& note : scan.notes) notes.push_back(ShowLabels::shown(note));
        layout->addWidget(facts(ui("匯出調整", "Export Adjustments"), notes, content, secondaryText.name()));
    }
    addStems(layout, content, scan);
    addTempoCuesAndOutputs(layout, content, scan);
    layout->addStretch();
    return content;
}

// A linear search of the show's songs that returns null when no song has the entry's id. A show
// must be loaded, since model_.show() is dereferenced.
const ShowProject::Song* ShowWindow::songOf(const ShowProject::SetEntry& entry) const {
    for (const auto& candidate : model_.show()->project.songs)
        if (candidate.id == entry.song) return &candidate;
    return nullptr;
}

void ShowWindow::addSongHeading(QVBoxLayout* layout, QWidget* content, const ShowProject::SetEntry& entry,
                                const RevisionScan& scan) {
    const auto& show = *model_.show();
    auto* title = label(q(show.title(entry.song)), content);
    auto font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.8);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    auto* revisionRow = new QHBoxLayout;
    revisionRow->addWidget(new QLabel(ui("歌曲版本", "Song revision"), content));
    auto* picker = new QComboBox(content);
    // With no matching song the picker stays empty.
    const auto* song = songOf(entry);
    if (song) {
        for (const auto& revision : song->revisions) picker->addItem(q(revision.title), q(revision.id));
        // findData gives -1 when the entry's revision is not among the song's revisions, which
        // leaves the picker with no current item.
        picker->setCurrentIndex(picker->findData(q(entry.revision)));
    }
    // The id is copied into the lambda, so the handler does not depend on the entry reference
    // after this call returns.
    const auto entryID = entry.id;
    connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, entryID](int index) {
        // The first addItem into an empty combo box makes index 0 current and emits this signal.
        // Because refresh runs with refreshing_ set, that and setCurrentIndex do not call
        // updateRevision.
        if (!refreshing_ && index >= 0)
            model_.updateRevision(entryID, picker->itemData(index).toString().toStdString());
    });
    offer(picker, model_.unavailable(WindowAction::changeSong));
    revisionRow->addWidget(picker);
    auto* length = new QLabel(q(frameClockText(scan.songFrames, show.project.sampleRate)), content);
    length->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    revisionRow->addWidget(length);
    revisionRow->addStretch();
    layout->addLayout(revisionRow);

    // The overlap line appears only when the overlap is at least one frame.
    if (entry.overlapFrames >= 1) {
        const auto overlap = frameClockText(entry.overlapFrames, show.project.sampleRate);
        layout->addWidget(
            label(q(uiText("與前一首尾音交疊" + overlap, "Overlaps the previous song's tail by " + overlap)),
                  content));
    }
    if (const auto comparison = comparedWithFirstRevision(song, scan))
        layout->addWidget(label(q(*comparison), content, true));
}

std::optional<std::string> ShowWindow::comparedWithFirstRevision(const ShowProject::Song* song,
                                                                 const RevisionScan& scan) const {
    // Nothing is shown without a song, without revisions, or when the selected revision is itself
    // the first.
    if (!song || song->revisions.empty() || song->revisions.front().id == scan.revision.id)
        return std::nullopt;
    // at() throws if the show has no scans stored under the song's id.
    const auto& scans = model_.show()->scans.at(song->id);
    if (scans.empty()) return std::nullopt;
    const auto& firstTitle = song->revisions.front().title;
    const auto lines = scan.differences(scans.front());
    // If there are no differences, it says the content matches, e.g. "Same content as <first
    // title>".
    if (lines.empty()) return uiText("與" + firstTitle + "內容相同", "Same content as " + firstTitle);
    std::string joined;
    for (const auto& line : lines) {
        // Differences are joined with two spaces, with none before the first.
        if (!joined.empty()) joined += "  ";
        joined += line;
    }
    return uiText("對照" + firstTitle + " · ", "Against " + firstTitle + " · ") + joined;
}

void ShowWindow::addStems(QVBoxLayout* layout, QWidget* content, const RevisionScan& scan) {
    auto* stemsRow = new QHBoxLayout;
    auto* stemsHeading = label(ui("分軌", "Stems"), content);
    auto bold = stemsHeading->font();
    bold.setBold(true);
    stemsHeading->setFont(bold);
    stemsRow->addWidget(stemsHeading, 1);
    auto* adjust = new QPushButton(ui("調整", "Adjust"), content);
    stemsRow->addWidget(adjust);
    auto* measure = new QPushButton(ui("量測音量", "Measure Levels"), content);
    connect(measure, &QPushButton::clicked, this, [this] { model_.measureSelectedLevels(); });
    offer(measure, model_.unavailable(WindowAction::measureLevels),
          ui("讀取這個版本的每個分軌，量測響度（LUFS）與真峰值（dBTP），並畫出波形。",
             "Reads every stem of this revision, measures its loudness (LUFS) and true peak (dBTP) and "
             "draws its waveform."));
    stemsRow->addWidget(measure);
    layout->addLayout(stemsRow);

    const auto* measured = model_.levels(scan);
    // The init capture gives the lambda its own copy of the stems. at() throws on a stem index
    // past the end.
    const auto beginEdit = [this, stems = scan.stems](std::size_t stem) { model_.beginEdit(stems.at(stem)); };
    auto* table = new StemTable(stemTableRows(*model_.show(), scan, measured, model_.focusedStem()), measured,
                                beginEdit, model_.unavailable(WindowAction::changeSong), content);
    // The new table takes back the previous sort and selection. stateChanged stores each later
    // change, so the state survives the next rebuild.
    table->restore(stemTable_);
    connect(table, &StemTable::stateChanged, this, [this, table] { stemTable_ = table->state(); });
    layout->addWidget(table);
    offer(adjust, model_.unavailable(WindowAction::changeSong),
          ui("調整選取分軌的輸出角色與偏移；在該列按兩下或按Return也可以。",
             "Adjusts the selected stem's output role and offset; double-clicking its row or pressing "
             "Return does the same."));
    // This comes after offer, so a revision without stems keeps Adjust disabled whatever offer
    // set.
    if (scan.stems.empty()) adjust->setEnabled(false);
    connect(adjust, &QPushButton::clicked, this, [table, beginEdit] {
        // Does nothing when no stem is selected in the table.
        if (const auto stem = table->selectedStem()) beginEdit(*stem);
    });
    // Waveforms appear only once levels have been measured for this scan.
    if (measured) {
        auto* heading = label(ui("波形", "Waveforms"), content);
        heading->setFont(bold);
        layout->addWidget(heading);
        layout->addWidget(new StemWaveforms(waveformLanes(scan, *measured), scan.songFrames,
                                            model_.show()->project.sampleRate, content));
    }
}

void ShowWindow::addTempoCuesAndOutputs(QVBoxLayout* layout, QWidget* content, const RevisionScan& scan) {
    const auto& show = *model_.show();
    // Musical positions as bar.beat and as song time; the ticks stay in the tooltip.
    std::optional<SampleClock> clock;
    // A clock is built only when the tempo data has at least one tempo and at least one meter.
    if (scan.tempo && !scan.tempo->tempos.empty() && !scan.tempo->meters.empty())
        clock.emplace(scan.tempo->clock(show.project.sampleRate));
    // This dereferences clock, so it is called only where clock is set.
    const auto position = [&](std::int64_t tick) {
        return barBeatText(barBeatAt(clock->map(), tick)) + " · " +
               frameClockText(clock->frameAt(tick), show.project.sampleRate);
    };
    if (clock) {
        std::vector<std::string> lines;
        for (const auto& tempo : scan.tempo->tempos)
            lines.push_back(position(tempo.tick) + " · " +
                            fixed3(60000000.0 / static_cast<double>(tempo.microsecondsPerQuarter)) + " BPM");
        // Meter lines follow all the tempo lines rather than being merged with them by tick.
        for (const auto& meter : scan.tempo->meters)
            lines.push_back(position(meter.tick) + " · " + std::to_string(meter.numerator) + "/" +
                            std::to_string(meter.denominator));
        const auto source = ShowLabels::tempoSource(scan.tempoLabel);
        layout->addWidget(
            facts(q(uiText("Tempo／拍號 · ", "Tempo/Meter · ") + source), lines, content, {}, true));
    }
    if (!scan.revision.cues.empty()) {
        std::vector<std::string> lines;
        // Without a tempo map a cue has no place in time; its tick is all there is to show.
        for (const auto& cue : scan.revision.cues)
            lines.push_back((clock ? position(cue.tick) : "tick " + std::to_string(cue.tick)) + " · " +
                            cue.name);
        layout->addWidget(facts("Cue", lines, content, {}, true));
    }
    std::vector<std::string> outputs;
    // One line per patch entry: its role, its destination label, then its ports.
    for (const auto& patch : show.project.patch)
        outputs.push_back(patch.role + " · " + label(patch.destination) + " " + joinPorts(patch.ports));
    layout->addWidget(facts(ui("場館輸出", "Venue Outputs"), outputs, content));
}

}  // namespace oravi
