// How a setlist row is drawn: the position in a fixed-width column (so titles line up from 1 to 30),
// the song title above the revision title, and the status symbol after them. The symbol is drawn
// the same on a selected row, where a list's own icon handling would wash it out.
#pragma once

#include <QStyledItemDelegate>

namespace oravi {

enum SetlistRowRole {
    setlistPositionRole = Qt::UserRole + 1,  // int, 1-based
    setlistRevisionRole,                     // QString
    setlistStatusRole,                       // SetlistStatus as int
};

// `levels`: exports, but its measured stems carry level warnings.
enum class SetlistStatus { none = 0, passed = 1, toFix = 2, levels = 3 };

class SetlistRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the parts of a row lie, for drawing and for tests.
    struct Layout {
        QRect position, title, revision, status;
    };
    static Layout layout(const QStyleOptionViewItem& option, const QModelIndex& index);
};

// The colour of a row's number and revision title, from the row's text and background colours.
QColor setlistSecondary(const QColor& text, const QColor& background);

// The status symbol: a ring with an exclamation mark (orange) or a check mark (green).
QPixmap statusSymbol(SetlistStatus status, int size);

}  // namespace oravi
