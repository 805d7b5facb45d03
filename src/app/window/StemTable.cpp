#include "app/window/StemTable.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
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

const char* const none = "—";

// The bar's scale: quiet stems still show a sliver, and nothing but a true peak reaches the end.
constexpr double barFloor = -60.0;
double onBar(double level) { return std::clamp((level - barFloor) / -barFloor, 0.0, 1.0); }

std::string outputOf(const ShowProject& project, const std::string& role) {
    if (role.empty()) return none;
    for (const auto& patch : project.patch)
        if (patch.role == role) return label(patch.destination) + " " + joinPorts(patch.ports);
    return none;
}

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
    row.truePeakText = decibelText(levels->truePeak) + " dBTP";
    row.loudnessText = decibelText(levels->integratedLoudness) + " LUFS";
    if (hasLoudness(*levels)) row.loudness = levels->integratedLoudness;
}

// Draws a stem's loudness as a bar on a -60 to 0 scale, with its true peak as a line across it and
// the bar in the warning tone when the stem has warnings.
class LevelBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const override {
        QStyleOptionViewItem option = given;
        initStyleOption(&option, index);
        option.text.clear();
        const auto* style = option.widget ? option.widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
        const auto loudness = index.data(StemTableModel::sortRole);
        const auto peak = index.data(StemTableModel::peakRole);
        if (!peak.isValid()) return;
        const auto warned = index.siblingAtColumn(StemTableModel::warnings).data(StemTableModel::sortRole).toInt() > 0;
        const QRect bar = option.rect.adjusted(6, 0, -6, 0);
        const QRect track(bar.left(), option.rect.center().y() - 4, bar.width(), 9);
        painter->save();
        painter->fillRect(track, QColor(0xD8, 0xD8, 0xDD));
        if (loudness.isValid() && std::isfinite(loudness.toDouble())) {
            auto filled = track;
            filled.setWidth(static_cast<int>(std::lround(track.width() * onBar(loudness.toDouble()))));
            painter->fillRect(filled, warned ? WindowColours::warning : QColor(0x1F, 0x6B, 0xC0));
        }
        const int x = track.left() + static_cast<int>(std::lround((track.width() - 1) * onBar(peak.toDouble())));
        painter->fillRect(QRect(x - 1, track.top() - 3, 2, track.height() + 6), WindowColours::text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {84, QStyledItemDelegate::sizeHint(option, index).height()};
    }
};

bool isNumeric(int column) {
    return column == StemTableModel::length || column == StemTableModel::start ||
           column == StemTableModel::barBeat || column == StemTableModel::loudness ||
           column == StemTableModel::truePeak;
}

}  // namespace

std::vector<StemTableRow> stemTableRows(const LoadedShow& show, const RevisionScan& scan,
                                        const RevisionLevels* levels,
                                        const std::optional<std::string>& focusedStem) {
    const auto rate = show.project.sampleRate;
    std::optional<SampleClock> clock;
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
        row.start = stem.startFrame ? frameClockText(*stem.startFrame, rate) : uiText("未確認", "unconfirmed");
        if (clock && stem.startFrame) row.barBeat = barBeatText(barBeatAtFrame(*clock, *stem.startFrame));
        row.placement = ShowLabels::placement(stem.placement);
        row.focused = focusedStem == stem.sourceName;
        if (levels && i < levels->size()) addLevels(row, (*levels)[i]);
    }
    return rows;
}

StemTableModel::StemTableModel(std::vector<StemTableRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {}

int StemTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StemTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count; }

QVariant StemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = index.column();
    const auto lowest = -HUGE_VAL;
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case file: return q(row.focused ? "\u25B6 " + row.file : row.file);
                case Column::role: return q(row.role);
                case output: return q(row.output);
                case length: return q(row.length);
                case start: return q(row.start);
                case barBeat: return q(row.barBeat);
                case placement: return q(row.placement);
                case loudness: return q(row.loudnessText);
                case truePeak: return q(row.truePeakText);
                case warnings: {
                    std::string joined;
                    for (const auto& warning : row.warnings) joined += (joined.empty() ? "" : "\n") + warning;
                    return q(joined);
                }
                default: return {};
            }
        case sortRole:
            switch (column) {
                case file: return q(row.file);
                case Column::role: return q(row.role);
                case output: return q(row.output);
                case length: return qlonglong(row.frames);
                case start:
                case barBeat: return qlonglong(row.startFrame.value_or(-1));
                case placement: return q(row.placement);
                case loudness:
                case level:
                    if (column == level && !row.truePeak) return {};
                    return row.loudness.value_or(lowest);
                case truePeak: return row.truePeak.value_or(lowest);
                case warnings: return static_cast<int>(row.warnings.size());
                default: return {};
            }
        case peakRole:
            return column == level && row.truePeak ? QVariant(*row.truePeak) : QVariant();
        case Qt::ForegroundRole:
            if (column == warnings || (column == file && row.focused)) return WindowColours::warning;
            if (column == Column::role && row.role == none) return WindowColours::secondary;
            return {};
        case Qt::FontRole:
            if (isNumeric(column)) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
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
                return q(row.loudnessText + " · " + row.truePeakText);
            if (column == warnings || column == file) return data(index, Qt::DisplayRole);
            return {};
        default: return {};
    }
}

QVariant StemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
            case file: return ui("檔案", "File");
            case Column::role: return ui("角色", "Role");
            case output: return ui("輸出", "Output");
            case length: return ui("長度", "Length");
            case start: return ui("起點", "Start");
            case barBeat: return ui("小節.拍", "Bar.beat");
            case placement: return ui("起點來源", "Placement");
            case loudness: return ui("響度", "Loudness");
            case truePeak: return ui("真峰值", "True peak");
            case level: return ui("音量", "Level");
            case warnings: return ui("警告", "Warnings");
            default: return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
            case length:
            case start: return ui("分：秒.毫秒", "minutes:seconds.milliseconds");
            case barBeat: return ui("起點在速度圖上的小節與拍（第三段為拍後的tick）",
                                    "Where the start lies in the tempo map: bar and beat (then ticks past the beat)");
            case loudness: return ui("整合響度（EBU R128）", "Integrated loudness (EBU R128)");
            case truePeak: return ui("真峰值，超過-1 dBTP會警告", "True peak; above -1 dBTP is a warning");
            case level: return ui("響度條：-60至0 LUFS；直線為真峰值", "Loudness from -60 to 0 LUFS; the line is the true peak");
            default: return {};
        }
    }
    return {};
}

StemTable::StemTable(std::vector<StemTableRow> rows, bool hasTempo, bool measured,
                     std::function<void(std::size_t)> adjust,
                     const std::optional<std::string>& adjustUnavailable, QWidget* parent)
    : QTableView(parent), model_(new StemTableModel(std::move(rows), this)), proxy_(new QSortFilterProxyModel(this)) {
    setObjectName("stemTable");
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(StemTableModel::sortRole);
    proxy_->setSortLocaleAware(true);
    setModel(proxy_);
    setItemDelegateForColumn(StemTableModel::level, new LevelBarDelegate(this));
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(true);
    WindowColours::useLightSelection(this);

    auto* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(StemTableModel::warnings, QHeaderView::Stretch);
    header->setMinimumSectionSize(40);
    header->setHighlightSections(false);
    setColumnHidden(StemTableModel::barBeat, !hasTempo);
    for (const auto column : {StemTableModel::loudness, StemTableModel::truePeak, StemTableModel::level,
                              StemTableModel::warnings})
        setColumnHidden(column, !measured);
    // The scan's own order until a heading is clicked; a third click goes back to it.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    setSortingEnabled(true);

    for (int row = 0; row < model_->rowCount(); ++row) {
        auto* button = new QPushButton(ui("調整", "Adjust"));
        offer(button, adjustUnavailable);
        const auto stem = model_->rows()[static_cast<std::size_t>(row)].stem;
        connect(button, &QPushButton::clicked, this, [adjust, stem] { adjust(stem); });
        setIndexWidget(proxy_->mapFromSource(model_->index(row, StemTableModel::adjust)), button);
        if (model_->rows()[static_cast<std::size_t>(row)].focused) selectRow(proxy_->mapFromSource(model_->index(row, 0)).row());
    }
    connect(this, &QTableView::doubleClicked, this, [this, adjust, adjustUnavailable](const QModelIndex& index) {
        if (adjustUnavailable || !index.isValid()) return;
        adjust(model_->rows()[static_cast<std::size_t>(proxy_->mapToSource(index).row())].stem);
    });
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { fitHeight(); });
    fitHeight();
}

void StemTable::fitHeight() {
    resizeRowsToContents();
    int height = horizontalHeader()->sizeHint().height() + 2 * frameWidth();
    for (int row = 0; row < proxy_->rowCount(); ++row) height += rowHeight(row);
    if (horizontalScrollBar()->isVisible()) height += horizontalScrollBar()->sizeHint().height();
    setFixedHeight(height);
}

void StemTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) fitHeight();
}

}  // namespace oravi
