/*
 * Builds the stem table from a revision's scan. stemTableRows turns each scanned stem, the show's
 * patch and any measured levels into a row that holds both its display texts and the raw values it
 * sorts by. StemTableModel serves those rows through its display, sort, peak, colour, font,
 * alignment and tooltip roles. StemTable shows the model through a QSortFilterProxyModel that
 * sorts on sortRole, so every view index must be mapped back to the source before it can read
 * rows(). The view keeps its height fitted to its rows, and restore and state carry the sort and
 * the selected file across rebuilds.
 */
#include "app/window/StemTable.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "app/window/WindowColours.h"
#include "app/window/WindowWidgets.h"
#include "base/ClockText.h"
#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "levels/LevelWarnings.h"
#include "tempo/BarBeat.h"

namespace oravi {

using namespace WindowWidgets;

namespace {

// Placeholder for a missing role, output or level. data() compares row.role against this same
// constant to grey the role, so every placeholder must use it.
const char* const none = "—";

// The bar's scale: where stems' loudness lies, from a quiet pad to a limited master; a true peak at
// full scale reaches the end.
constexpr double barFloor = -40.0;
// Maps a level linearly from barFloor..0 onto 0..1. For example, -18 gives (-18 + 40) / 40 = 0.55,
// -50 clamps to 0 and +1 clamps to 1.
double onBar(double level) { return std::clamp((level - barFloor) / -barFloor, 0.0, 1.0); }

// The first patch entry whose role matches wins. An empty role, or a role with no patch entry,
// gives the placeholder.
std::string outputOf(const ShowProject& project, const std::string& role) {
    if (role.empty()) return none;
    for (const auto& patch : project.patch)
        if (patch.role == role) return label(patch.destination) + " " + joinPorts(patch.ports);
    return none;
}

// Has three outcomes. With no measurement, both texts are placeholders and the only warning is the
// unmeasured one. With a measurement but no reading, the texts are placeholders and the level
// warnings are kept, while both numbers stay empty. With a reading, the true peak and both texts
// are set, but the loudness number is set only when hasLoudness holds.
void addLevels(StemTableRow& row, const std::optional<StemLevels>& levels) {
    if (!levels) {
        row.loudnessText = row.truePeakText = none;
        row.warnings = {unmeasuredWarning()};
        return;
    }
    row.warnings = levelWarnings(*levels);
    if (!hasReading(*levels)) {
        row.loudnessText = row.truePeakText = none;
        return;
    }
    row.truePeak = levels->truePeak;
    row.truePeakText = decibelText(levels->truePeak);
    row.loudnessText = decibelText(levels->integratedLoudness);
    if (hasLoudness(*levels)) row.loudness = levels->integratedLoudness;
}

// Keeps a cell's own text colour (the warnings' orange) on the selected row, which the light
// selection leaves readable; the style would otherwise draw every selected text alike.
class OwnColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Copies the model's ForegroundRole colour into HighlightedText for both the active and the
    // inactive palette groups, so the colour also survives when the view loses focus. Cells with
    // no foreground keep the style's usual highlighted text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto colour = index.data(Qt::ForegroundRole);
        if (colour.canConvert<QColor>())
            for (const auto group : {QPalette::Active, QPalette::Inactive})
                option->palette.setColor(group, QPalette::HighlightedText, colour.value<QColor>());
    }
};

// Draws a stem's loudness as a bar on a -40 to 0 scale, with its true peak as a line across it and
// the bar in the warning tone when the stem has warnings.
class LevelBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the standard item background and selection with the text cleared, then the bar on top
    // of it. A cell without a peakRole value has no true peak, so it stays blank.
    void paint(QPainter* painter, const QStyleOptionViewItem& given,
               const QModelIndex& index) const override {
        QStyleOptionViewItem option = given;
        initStyleOption(&option, index);
        option.text.clear();
        const auto* style = option.widget ? option.widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
        const auto loudness = index.data(StemTableModel::sortRole);
        const auto peak = index.data(StemTableModel::peakRole);
        if (!peak.isValid()) return;
        const auto warned =
            index.siblingAtColumn(StemTableModel::warnings).data(StemTableModel::sortRole).toInt() > 0;
        const QRect bar = option.rect.adjusted(6, 0, -6, 0);
        // The track is a 9 px strip centred vertically, inset 6 px on each side.
        const QRect track(bar.left(), option.rect.center().y() - 4, bar.width(), 9);
        painter->save();
        painter->fillRect(track, QColor(0xD8, 0xD8, 0xDD));
        // For a row without a loudness, data() returns negative infinity, which fails isfinite, so
        // only the peak line is drawn.
        if (loudness.isValid() && std::isfinite(loudness.toDouble())) {
            auto filled = track;
            filled.setWidth(static_cast<int>(std::lround(track.width() * onBar(loudness.toDouble()))));
            painter->fillRect(filled, warned ? WindowColours::warning : QColor(0x1F, 0x6B, 0xC0));
        }
        // No signal has no peak to mark.
        if (std::isfinite(peak.toDouble())) {
            // Uses width - 1 so that full scale lands on the last pixel. For example, a track 101
            // px wide with a -10 dBTP peak gives onBar 0.75, 100 × 0.75 = 75, so x = left + 75.
            // The 2 px line extends 3 px above and below the track.
            const int x =
                track.left() + static_cast<int>(std::lround((track.width() - 1) * onBar(peak.toDouble())));
            painter->fillRect(QRect(x - 1, track.top() - 3, 2, track.height() + 6), WindowColours::text);
        }
        painter->restore();
    }

    // The bar asks for a fixed 64 px width, which the ResizeToContents header uses; the height
    // follows the base delegate.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {64, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

// Columns that hold times or levels, which are right-aligned.
bool isNumeric(int column) {
    return column == StemTableModel::length || column == StemTableModel::start ||
           column == StemTableModel::loudness || column == StemTableModel::truePeak;
}

}  // namespace

// Produces one row per scanned stem, in scan order. row.stem keeps the stem's index, so a sorted
// view can still name the stem. The levels are indexed in parallel with the stems. With a null
// levels pointer, or for stems past its end, a row keeps empty level texts and no warnings.
std::vector<StemTableRow> stemTableRows(const LoadedShow& show, const RevisionScan& scan,
                                        const RevisionLevels* levels,
                                        const std::optional<std::string>& focusedStem) {
    const auto rate = show.project.sampleRate;
    std::optional<SampleClock> clock;
    // A tempo map needs at least one tempo and one meter before bar.beat can be computed; without
    // a clock, barBeat stays empty.
    if (scan.tempo && !scan.tempo->tempos.empty() && !scan.tempo->meters.empty())
        clock.emplace(scan.tempo->clock(rate));
    std::vector<StemTableRow> rows;
    for (std::size_t i = 0; i < scan.stems.size(); ++i) {
        const auto& stem = scan.stems[i];
        auto& row = rows.emplace_back();
        row.stem = i;
        row.file = stem.sourceName;
        row.role = stem.role.empty() ? none : stem.role;
        row.output = outputOf(show.project, stem.role);
        row.frames = stem.frames;
        row.length = frameClockText(stem.frames, rate);
        row.startFrame = stem.startFrame;
        row.start =
            stem.startFrame ? frameClockText(*stem.startFrame, rate) : uiText("未確認", "unconfirmed");
        if (clock && stem.startFrame) row.barBeat = barBeatText(barBeatAtFrame(*clock, *stem.startFrame));
        row.placement = ShowLabels::placement(stem.placement);
        // With no focused stem, the comparison against an empty optional is always false.
        row.focused = focusedStem == stem.sourceName;
        if (levels && i < levels->size()) addLevels(row, (*levels)[i]);
    }
    return rows;
}

StemTableModel::StemTableModel(std::vector<StemTableRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {}

// The model is a flat table, so any valid parent has no rows and no columns.
int StemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StemTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count; }

QVariant StemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = index.column();
    // Rows without a level sort as negative infinity, so in ascending order they come below every
    // real reading.
    const auto lowest = -HUGE_VAL;
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case file:
                    // The marker is added to the display text only; sortRole uses the plain file
                    // name, so focusing a stem does not change its place in the order.
                    return q(row.focused ? "\u25B6 " + row.file : row.file);
                case Column::role:
                    return q(row.role);
                case output:
                    return q(row.output);
                case length:
                    return q(row.length);
                case start:
                    return q(row.barBeat.empty() ? row.start : row.start + " · " + row.barBeat);
                case placement:
                    return q(row.placement);
                case loudness:
                    return q(row.loudnessText);
                case truePeak:
                    return q(row.truePeakText);
                case warnings: {
                    std::string joined;
                    // Each warning goes on its own line, and since the view wraps words, the row
                    // grows taller.
                    for (const auto& warning : row.warnings) joined += (joined.empty() ? "" : "\n") + warning;
                    return q(joined);
                }
                default:
                    return {};
            }
        case sortRole:
            switch (column) {
                case file:
                    return q(row.file);
                case Column::role:
                    return q(row.role);
                case output:
                    return q(row.output);
                case length:
                    return qlonglong(row.frames);
                case start:
                    // An unconfirmed start sorts as -1, which puts it before a stem starting at
                    // frame 0.
                    return qlonglong(row.startFrame.value_or(-1));
                case placement:
                    return q(row.placement);
                case loudness:
                case level:
                    // The level column sorts by loudness, but it gives nothing for a row without a
                    // true peak; the bar delegate reads this same role for its fill.
                    if (column == level && !row.truePeak) return {};
                    return row.loudness.value_or(lowest);
                case truePeak:
                    return row.truePeak.value_or(lowest);
                case warnings:
                    return static_cast<int>(row.warnings.size());
                default:
                    return {};
            }
        case peakRole:
            // Only the level column carries the peak, as a double, and LevelBarDelegate stops
            // drawing when it is absent.
            return column == level && row.truePeak ? QVariant(*row.truePeak) : QVariant();
        case Qt::ForegroundRole:
            // The warnings column is always in the warning colour, and so is the focused file.
            // OwnColourDelegate keeps both colours on the selected row.
            if (column == warnings || (column == file && row.focused)) return WindowColours::warning;
            if (column == Column::role && row.role == none) return WindowColours::secondary;
            return {};
        case Qt::FontRole:
            if (column == file && row.focused) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::TextAlignmentRole:
            return isNumeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            if (column == level && row.truePeak)
                return q(row.loudnessText + " LUFS · " + row.truePeakText + " dBTP");
            // The file and the warnings repeat their display text as a tooltip, so text that is
            // shortened in the middle can still be read in full.
            if (column == warnings || column == file) return data(index, Qt::DisplayRole);
            return {};
        default:
            return {};
    }
}

// Only horizontal headers have text, since the view hides its vertical header.
QVariant StemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case file:
                return ui("檔案", "File");
            case Column::role:
                return ui("角色", "Role");
            case output:
                return ui("輸出", "Output");
            case length:
                return ui("長度", "Length");
            case start:
                return ui("起點", "Start");
            case placement:
                return ui("起點來源", "Placement");
            case loudness:
                return QStringLiteral("LUFS");
            case truePeak:
                return QStringLiteral("dBTP");
            case level:
                return ui("音量", "Level");
            case warnings:
                return ui("警告", "Warnings");
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
            case length:
                return ui("分：秒.毫秒", "minutes:seconds.milliseconds");
            case start:
                return ui("分：秒.毫秒；有速度圖時再加小節.拍（第三段為拍後的tick）",
                          "minutes:seconds.milliseconds, then bar.beat where a tempo map exists (a third "
                          "part counts ticks past the beat)");
            case loudness:
                return ui("整合響度（EBU R128）", "Integrated loudness (EBU R128)");
            case truePeak:
                return ui("真峰值，超過-1 dBTP會警告", "True peak; above -1 dBTP is a warning");
            case level:
                return ui("響度條：-40至0 LUFS；直線為真峰值",
                          "Loudness from -40 to 0 LUFS; the line is the true peak");
            default:
                return {};
        }
    }
    return {};
}

StemTable::StemTable(std::vector<StemTableRow> rows, bool measured, std::function<void(std::size_t)> adjust,
                     const std::optional<std::string>& adjustUnavailable, QWidget* parent)
    : QTableView(parent),
      model_(new StemTableModel(std::move(rows), this)),
      proxy_(new QSortFilterProxyModel(this)),
      adjust_(std::move(adjust)),
      canAdjust_(!adjustUnavailable) {
    setObjectName("stemTable");
    // The proxy gets its source before it becomes the view's model, so the view sees rows from the
    // start.
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(StemTableModel::sortRole);
    proxy_->setSortLocaleAware(true);
    setModel(proxy_);
    setItemDelegate(new OwnColourDelegate(this));
    setItemDelegateForColumn(StemTableModel::level, new LevelBarDelegate(this));
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The vertical scroll bar stays off because fitHeight makes the table tall enough for all of
    // its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(true);
    setTextElideMode(Qt::ElideMiddle);
    WindowColours::useLightSelection(this);

    auto* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A long name shortens in its middle rather than push the levels out of view.
    for (const auto column : {StemTableModel::file, StemTableModel::warnings})
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    resizeColumnToContents(StemTableModel::file);
    // The file column is sized to its contents and then capped at 160 px. It stays Interactive, so
    // the user can still widen it.
    header->resizeSection(StemTableModel::file, std::min(header->sectionSize(StemTableModel::file), 160));
    header->setMinimumSectionSize(36);
    header->setHighlightSections(false);
    for (const auto column : {StemTableModel::loudness, StemTableModel::truePeak, StemTableModel::level,
                              StemTableModel::warnings})
        setColumnHidden(column, !measured);
    // The scan's own order until a heading is clicked; a third click goes back to it.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    setSortingEnabled(true);

    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double-clicked proxy index is mapped to its source row, and then to that row's
        // position in the scan.
        if (canAdjust_ && index.isValid())
            adjust_(model_->rows()[static_cast<std::size_t>(proxy_->mapToSource(index).row())].stem);
    });
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section) {
        // A cleared sort goes back to the scan's order, which the proxy only rebuilds when asked.
        if (section < 0) proxy_->invalidate();
        // After a sort the row heights are recomputed and the fixed height is refitted before the
        // change is announced.
        fitHeight();
        emit stateChanged();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit stateChanged(); });
    fitHeight();
}

void StemTable::restore(const StemTableState& state) {
    // Blocks only this table's own signals. The header's sortIndicatorChanged still reaches the
    // handler, so invalidate and fitHeight still run, but stateChanged is not emitted.
    const QSignalBlocker quiet(this);
    horizontalHeader()->setSortIndicator(state.sortColumn, state.sortOrder);
    std::optional<int> chosen;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const auto& stem = model_->rows()[static_cast<std::size_t>(row)];
        // A focused row overrides any earlier choice; otherwise the first row whose file matches
        // the saved name is chosen. With neither, row 0 is used, and an empty table yields an
        // invalid index, so nothing gets selected.
        if (stem.focused || (!chosen && state.selected == stem.file)) chosen = row;
    }
    // The chosen source row is mapped through the proxy, because the sort restored just above may
    // have moved it.
    const auto index = proxy_->mapFromSource(model_->index(chosen.value_or(0), 0));
    if (index.isValid()) selectRow(index.row());
}

// The selection is saved as a file name, not a row or stem index, because the table is rebuilt and
// stems may change position.
StemTableState StemTable::state() const {
    StemTableState state;
    state.sortColumn = horizontalHeader()->sortIndicatorSection();
    state.sortOrder = horizontalHeader()->sortIndicatorOrder();
    if (const auto stem = selectedStem()) {
        for (const auto& row : model_->rows())
            if (row.stem == *stem) state.selected = row.file;
    }
    return state;
}

std::optional<std::size_t> StemTable::selectedStem() const {
    const auto rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // Single selection means the front is the only selected row; it is mapped to the source and
    // then to the scan position.
    return model_->rows()[static_cast<std::size_t>(proxy_->mapToSource(rows.front()).row())].stem;
}

void StemTable::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return or Enter adjusts the selected stem. Otherwise, including when adjusting is
    // unavailable, the key goes to QTableView.
    if (enter && canAdjust_ && selectedStem()) {
        adjust_(*selectedStem());
        return;
    }
    QTableView::keyPressEvent(event);
}

void StemTable::fitHeight() {
    resizeRowsToContents();
    // The height is the header, the frame on both sides and every row's height, so nothing is left
    // to scroll vertically.
    int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    for (int row = 0; row < proxy_->rowCount(); ++row) height += rowHeight(row);
    // The sideways scroll bar, when the columns are wider than the view, takes room from the rows.
    if (horizontalHeader()->length() > viewport()->width())
        height += horizontalScrollBar()->sizeHint().height();
    setFixedHeight(height);
    // Resets any vertical scroll left over from before the height was fixed.
    verticalScrollBar()->setValue(0);
}

void StemTable::fitWarnings() {
    if (isColumnHidden(StemTableModel::warnings)) return;
    auto* header = horizontalHeader();
    int others = 0;
    for (int column = 0; column < StemTableModel::count; ++column)
        if (column != StemTableModel::warnings && !isColumnHidden(column))
            others += header->sectionSize(column);
    // The warnings column gets whatever width the other visible columns leave, but at least 150
    // px. For example, a 900 px viewport with 700 px of other columns gives 200 px, while 800 px
    // of others gives 150 px. The header is then wider than the viewport, so fitHeight adds the
    // scroll bar's height.
    header->resizeSection(StemTableModel::warnings, std::max(viewport()->width() - others, 150));
}

void StemTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Only a change of width matters. Skipping height changes also keeps fitHeight's own
    // setFixedHeight from refitting again.
    if (event->size().width() == event->oldSize().width()) return;
    // Warnings are fitted first, because their new width changes how they wrap and so the row
    // heights that fitHeight measures.
    fitWarnings();
    fitHeight();
}

}  // namespace oravi
