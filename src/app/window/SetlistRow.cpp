/*
 * Draws each setlist row by hand: the style's item panel first, then a right-aligned position
 * number, the elided title, a smaller revision line under it, and a status symbol at the right
 * edge. layout() turns the option's rectangle and font into the four part rectangles. paint() and
 * sizeHint() build their fonts with the same three helpers as layout(), so the heights they
 * measure match what is drawn. The secondary colour and the symbol pixmap are free functions that
 * depend only on their arguments.
 */
#include "app/window/SetlistRow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

#include "app/window/WindowColours.h"

namespace oravi {

namespace {

// Inset on the left and right of a row and the gap between its columns; half of it is used at the
// top and bottom.
constexpr int padding = 6;
constexpr int symbolSize = 16;

QFont positionFont(const QFont& base) {
    // The system fixed-width font at the base point size gives every digit the same advance, so
    // the right-aligned numbers line up.
    auto font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

QFont titleFont(const QFont& base) {
    auto font = base;
    font.setWeight(QFont::Medium);
    return font;
}

QFont revisionFont(const QFont& base) {
    auto font = base;
    // The revision line is drawn at 85% of the base size.
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

}  // namespace

// Secondary text: the text colour mixed a quarter of the way towards the background, which keeps
// 4.5:1 or more on any row, selected or not (halfway gave 2:1 on a selected row).
QColor setlistSecondary(const QColor& text, const QColor& background) {
    // Integer mix weighted 3:1 towards the text, per channel: text 0 on background 255 gives (0 +
    // 255) / 4 = 63.
    const auto mix = [](int a, int b) { return (3 * a + b) / 4; };
    return QColor(mix(text.red(), background.red()), mix(text.green(), background.green()),
                  mix(text.blue(), background.blue()));
}

QPixmap statusSymbol(SetlistStatus status, int size) {
    const auto ratio = qApp->devicePixelRatio();
    // The size is in logical pixels: at a ratio of 2, a size of 16 gives a 32×32 backing pixmap
    // drawn as 16×16.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // A row with no status gets a fully transparent pixmap; paint() does not draw one at all.
    if (status == SetlistStatus::none) return pixmap;
    // Any status other than passed (toFix or levels) uses the warning colour.
    const QColor colour = status == SetlistStatus::passed ? WindowColours::passed : WindowColours::warning;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white disc under the ring keeps the symbol readable on a selected row's highlight.
    painter.setBrush(Qt::white);
    painter.setPen(QPen(colour, 2));
    // The 1.5 inset keeps the 2-pixel pen inside the pixmap: at size 16 the ring runs from 1.5 to
    // 14.5, and its stroke spans 0.5 to 15.5.
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    QFont font;
    font.setBold(true);
    // The glyph is five eighths of the symbol size, so 10 pixels at 16.
    font.setPixelSize(size * 5 / 8);
    painter.setFont(font);
    // Passed shows a check mark, levels a tilde, and toFix an exclamation mark.
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter,
                     status == SetlistStatus::passed   ? QStringLiteral("\u2713")
                     : status == SetlistStatus::levels ? QStringLiteral("~")
                                                       : QStringLiteral("!"));
    return pixmap;
}

SetlistRowDelegate::Layout SetlistRowDelegate::layout(const QStyleOptionViewItem& option,
                                                      const QModelIndex&) {
    // With padding 6, the content area is 6 pixels in from each side and 3 from the top and
    // bottom.
    const auto rect = option.rect.adjusted(padding, padding / 2, -padding, -padding / 2);
    // Room for two digits at least: positions 1 to 30 (and beyond) keep their titles in line.
    const QFontMetrics digits(positionFont(option.font));
    const int positionWidth = std::max(24, digits.horizontalAdvance(QStringLiteral("00")));
    const QFontMetrics title(titleFont(option.font));
    const QFontMetrics revision(revisionFont(option.font));
    Layout parts;
    parts.position = QRect(rect.left(), rect.top(), positionWidth, title.height());
    // QRect::right() is inclusive, so the text starts one pixel past it and then one padding
    // further.
    const int textLeft = parts.position.right() + 1 + padding;
    // This leaves room at the right for the symbol and the padding before it.
    const int textRight = rect.right() - symbolSize - padding;
    parts.title = QRect(textLeft, rect.top(), textRight - textLeft, title.height());
    parts.revision = QRect(textLeft, parts.title.bottom() + 1, textRight - textLeft, revision.height());
    // The symbol is centred vertically on the whole row rather than aligned with the title.
    parts.status = QRect(textRight + padding, rect.center().y() - symbolSize / 2, symbolSize, symbolSize);
    return parts;
}

void SetlistRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given,
                               const QModelIndex& index) const {
    // A copy is filled from the model, then its text and icon are cleared, so the style draws only
    // the background and selection panel and the delegate draws the rest.
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    option.text.clear();
    option.icon = QIcon();
    const auto* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    // A disabled row takes its colours from the Disabled palette group.
    const auto group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const auto text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // The background is used only to mix the secondary colour: the highlight on a selected row,
    // the base colour otherwise.
    const auto background = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    const auto parts = layout(option, index);

    // The pen and font changes below are undone by the restore() at the end, so the painter is
    // handed back as it was received.
    painter->save();
    painter->setPen(setlistSecondary(text, background));
    painter->setFont(positionFont(option.font));
    painter->drawText(parts.position, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(setlistPositionRole).toString());
    painter->setPen(text);
    painter->setFont(titleFont(option.font));
    const QFontMetrics titleMetrics(painter->font());
    painter->drawText(
        parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, parts.title.width()));
    painter->setPen(setlistSecondary(text, background));
    painter->setFont(revisionFont(option.font));
    const QFontMetrics revisionMetrics(painter->font());
    painter->drawText(parts.revision, Qt::AlignLeft | Qt::AlignVCenter,
                      revisionMetrics.elidedText(index.data(setlistRevisionRole).toString(), Qt::ElideRight,
                                                 parts.revision.width()));
    // A row with no status data converts to 0, which is none, so nothing is drawn.
    const auto status = static_cast<SetlistStatus>(index.data(setlistStatusRole).toInt());
    if (status != SetlistStatus::none) painter->drawPixmap(parts.status, statusSymbol(status, symbolSize));
    painter->restore();
}

// The height hint is the title line plus the revision line plus the padding/2 margins at the top
// and bottom, plus 2 spare pixels.
QSize SetlistRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics title(titleFont(option.font));
    const QFontMetrics revision(revisionFont(option.font));
    return {200, title.height() + revision.height() + padding + 2};
}

}  // namespace oravi
