// The selected revision's stems as a table: what each file is, where it plays and, once measured,
// how loud it is and what to watch. Sortable by any column; the rows keep the scan's order until a
// heading is clicked.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "inspect/LoadedShow.h"
#include "levels/RevisionLevels.h"

class QSortFilterProxyModel;

namespace oravi {

// One stem as the table shows it: the texts in the current language and the values they sort by.
struct StemTableRow {
    std::size_t stem = 0;  // position in the scan's stems
    std::string file;
    std::string role;       // "—" when undecided
    std::string output;     // the role's patch row, "FOH 1/2"; "—" without one
    std::string length;     // m:ss.mmm
    std::string start;      // m:ss.mmm, or that it is not confirmed
    std::string barBeat;    // where the start lies in the tempo map; empty without one
    std::string placement;  // how the start was decided
    std::int64_t frames = 0;
    std::optional<std::int64_t> startFrame;
    bool focused = false;  // the stem a chosen problem concerns
    // Filled once the revision's levels are measured.
    std::optional<double> loudness;  // LUFS, for a stem with a reading above the gate
    std::optional<double> truePeak;  // dBTP, for a stem with a reading
    std::string loudnessText;        // "-18.2", the unit is in the heading
    std::string truePeakText;        // "-0.3"
    std::vector<std::string> warnings;
};

// The rows of `scan` in its stem order; `levels` when measured (in the same order).
std::vector<StemTableRow> stemTableRows(const LoadedShow& show, const RevisionScan& scan,
                                        const RevisionLevels* levels,
                                        const std::optional<std::string>& focusedStem);

// The data behind the table. Qt::DisplayRole is the text, sortRole the value it sorts by.
class StemTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Once measured, the levels come right after the times, so at the window's usual width they are
    // in view and the routing (also listed under Venue Outputs) is what scrolls sideways.
    enum Column { file, role, length, start, loudness, truePeak, level, warnings, output, placement, count };
    static constexpr int sortRole = Qt::UserRole + 1;
    static constexpr int peakRole = Qt::UserRole + 2;  // the level bar's true peak (double), if any

    StemTableModel(std::vector<StemTableRow> rows, QObject* parent = nullptr);
    const std::vector<StemTableRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<StemTableRow> rows_;
};

// What the user chose in the table, kept by the window while the table is built anew on every
// change of the show: the sort (column -1 is the scan's order) and the selected stem.
struct StemTableState {
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    std::optional<std::string> selected;  // file name
};

// The view: as tall as its rows (the detail scrolls, not the table), the level columns shown once
// measured, the start with its bar.beat when there is a tempo map. One row is always selected;
// double-clicking a row or pressing Return adjusts its stem.
class StemTable : public QTableView {
    Q_OBJECT

public:
    // `adjust` gets a stem's position in the scan; it is not called while `adjustUnavailable`.
    StemTable(std::vector<StemTableRow> rows, bool measured, std::function<void(std::size_t)> adjust,
              const std::optional<std::string>& adjustUnavailable, QWidget* parent = nullptr);

    StemTableModel* stems() const { return model_; }
    QSortFilterProxyModel* sorted() const { return proxy_; }
    // Sorts and selects as before; the stem a chosen problem concerns wins the selection, and
    // without either the first row is selected.
    void restore(const StemTableState& state);
    StemTableState state() const;
    // The selected row's position in the scan's stems.
    std::optional<std::size_t> selectedStem() const;
    // Fits the height to the rows, after a sort or a change of width that wraps the warnings anew.
    void fitHeight();

signals:
    // The sort or the selection changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The warnings take the width the other columns leave, but never so little that they wrap
    // into a tall row; then the table scrolls sideways instead.
    void fitWarnings();

    void keyPressEvent(QKeyEvent* event) override;

    StemTableModel* model_;
    QSortFilterProxyModel* proxy_;
    std::function<void(std::size_t)> adjust_;
    bool canAdjust_;
};

}  // namespace oravi
