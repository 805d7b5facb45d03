/*
 * Draws and drives the show timeline. TimelineCanvas is a scroll area that paints a TimelinePlan's
 * song blocks in lanes under a ruler and cue row that stay fixed at the top. It converts between
 * viewport and content coordinates through the scroll bar values, and between frames and x through
 * geometry() at the current scale. ShowTimeline adds a heading, the show length and zoom buttons,
 * and rebuilds the plan from the model on every changed signal. Clicks and arrow keys go back to
 * the model as selections. The fitting_ flag keeps the whole show fitted across resizes until the
 * user zooms in.
 */
#include "app/window/ShowTimeline.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/window/TimelineColours.h"
#include "app/window/WindowWidgets.h"
#include "base/Messages.h"

namespace oravi {

using namespace WindowWidgets;

namespace {

QRectF toQt(const TimelineRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Frames are divided by the sample rate to get seconds: 66150 frames at 44100 give 1.5.
std::string seconds3(std::int64_t frames, std::int64_t sampleRate) {
    return fixed3(static_cast<double>(frames) / static_cast<double>(sampleRate));
}

// The same 85% reduction the setlist rows use for their revision line.
QFont smaller(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

}  // namespace

TimelineCanvas::TimelineCanvas(ShowWindowModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    // Strong focus lets the arrow, zoom and 0 keys reach keyPressEvent after a click or Tab.
    setFocusPolicy(Qt::StrongFocus);
    // The horizontal bar is always shown, so its height belongs in both size hints and the
    // viewport height does not jump.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the damaged area itself, so Qt's automatic background fill is not needed.
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(false);
    // Scrolling only repaints; paintEvent reads the scroll values directly to place everything.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

QSize TimelineCanvas::sizeHint() const {
    // Two lanes show the usual overlaps without scrolling; more lanes scroll.
    const auto lanes = static_cast<double>(std::min<std::size_t>(plan_.lanes, 2));
    const auto height =
        TimelineGeometry::lanesTop() + lanes * (TimelineGeometry::laneHeight + TimelineGeometry::laneGap);
    return {400, static_cast<int>(height) + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth()};
}

QSize TimelineCanvas::minimumSizeHint() const {
    // The minimum height is one lane, without its gap, under the ruler and cue row.
    const auto height = TimelineGeometry::lanesTop() + TimelineGeometry::laneHeight;
    return {200, static_cast<int>(height) + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth()};
}

void TimelineCanvas::setPlan(TimelinePlan plan, bool newShow) {
    // The lane count is compared before the move, while plan_ still holds the old plan.
    const auto lanesChanged = plan.lanes != plan_.lanes;
    plan_ = std::move(plan);
    // A new show always starts fitted; otherwise the user's zoom is kept, but lowered if it
    // exceeds the largest scale the new plan allows.
    if (newShow) fitting_ = true;
    if (fitting_) {
        pixelsPerSecond_ = TimelineGeometry::fitting(plan_, viewport()->width());
    } else {
        pixelsPerSecond_ = std::min(pixelsPerSecond_, TimelineGeometry::largest(plan_));
    }
    // Only the size hint depends on the lane count, so the layout is asked to recompute only when
    // that count changes.
    if (lanesChanged) updateGeometry();
    updateScrollBars();
    viewport()->update();
}

QPointF TimelineCanvas::toViewport(double x, double y) const {
    return {x - horizontalScrollBar()->value(), y - verticalScrollBar()->value()};
}

double TimelineCanvas::contentX(double viewportX) const { return viewportX + horizontalScrollBar()->value(); }

void TimelineCanvas::updateScrollBars() {
    // geometry() reflects the current pixelsPerSecond_, so callers update the scale before calling
    // this.
    const auto shape = geometry();
    const auto width = viewport()->width();
    const auto height = viewport()->height();
    // The range is the content width, rounded up, minus the viewport width: content 1000.2 in a
    // 400-pixel viewport gives 0 to 601, and content narrower than the view gives 0 to 0.
    horizontalScrollBar()->setRange(0,
                                    std::max(0, static_cast<int>(std::ceil(shape.contentWidth())) - width));
    horizontalScrollBar()->setPageStep(width);
    // One step is a twentieth of the width, at least 1: 20 pixels for a 400-pixel viewport.
    horizontalScrollBar()->setSingleStep(std::max(1, width / 20));
    verticalScrollBar()->setRange(0,
                                  std::max(0, static_cast<int>(std::ceil(shape.contentHeight())) - height));
    verticalScrollBar()->setPageStep(height);
    verticalScrollBar()->setSingleStep(static_cast<int>(TimelineGeometry::laneHeight));
}

void TimelineCanvas::setScale(double pixelsPerSecond, double anchor) {
    const auto before = geometry();
    // The frame under the anchor is taken at the old scale, before it changes.
    const auto frame = before.frameAt(contentX(anchor));
    const auto fit = TimelineGeometry::fitting(plan_, viewport()->width());
    // The scale is kept between the whole-show fit and the largest allowed. Zooming out to the fit
    // or below turns fitting_ back on, so later resizes refit.
    pixelsPerSecond_ = std::clamp(pixelsPerSecond, fit, TimelineGeometry::largest(plan_));
    fitting_ = pixelsPerSecond_ <= fit;
    updateScrollBars();
    // The scroll is set so the same frame lands under the anchor again; the range was updated just
    // before, so setValue clamps to it.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(geometry().x(frame) - anchor)));
    viewport()->update();
}

void TimelineCanvas::zoom(double factor) {
    // About the selected block when it is in view, so it stays there; otherwise about the middle.
    auto anchor = viewport()->width() / 2.0;
    const auto& selection = model_.selection();
    if (const auto* block = selection ? plan_.blockOf(*selection) : nullptr) {
        const auto rect = geometry().blockRect(*block);
        const auto centre = toViewport(rect.x + rect.width / 2, 0).x();
        // The anchor moves to the block's centre only when that centre lies inside the viewport.
        if (centre >= 0 && centre < viewport()->width()) anchor = centre;
    }
    setScale(pixelsPerSecond_ * factor, anchor);
}

void TimelineCanvas::fitWholeShow() {
    // The scroll value is not reset here; the narrower range clamps it.
    fitting_ = true;
    pixelsPerSecond_ = TimelineGeometry::fitting(plan_, viewport()->width());
    updateScrollBars();
    viewport()->update();
}

void TimelineCanvas::revealSelection() {
    const auto& selection = model_.selection();
    const auto* block = selection ? plan_.blockOf(*selection) : nullptr;
    if (!block) return;
    const auto rect = geometry().blockRect(*block);
    const auto left = horizontalScrollBar()->value();
    const auto width = viewport()->width();
    // A block already in view stays put; one out of view comes in a little from the left edge.
    const auto visible = rect.x >= left && rect.x + std::min(rect.width, width * 0.5) <= left + width;
    // Otherwise the block's left edge goes a sixth of the width in from the left: 100 pixels in a
    // 600-pixel view. QScrollBar clamps a negative value to 0.
    if (!visible) horizontalScrollBar()->setValue(static_cast<int>(rect.x - width / 6.0));
    // The lanes scroll under the ruler, which always covers the top of the view.
    const auto top = verticalScrollBar()->value();
    // The block's y is in content coordinates; it counts as hidden if it sits under the ruler or
    // below the viewport, and is then scrolled to just under the ruler.
    if (rect.y - top < TimelineGeometry::lanesTop() || rect.y + rect.height > top + viewport()->height())
        verticalScrollBar()->setValue(static_cast<int>(rect.y - TimelineGeometry::lanesTop()));
}

void TimelineCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The fit is recomputed after the base resize, so it uses the new viewport width.
    if (fitting_) pixelsPerSecond_ = TimelineGeometry::fitting(plan_, viewport()->width());
    updateScrollBars();
}

void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; other buttons go to the base class.
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const auto point = event->position();
    // Over the ruler nothing is chosen, not even a lane scrolled under it.
    if (point.y() < TimelineGeometry::lanesTop()) return event->accept();
    // Both axes are converted to content coordinates before hit-testing.
    const auto found = geometry().blockAt(contentX(point.x()), point.y() + verticalScrollBar()->value());
    // A click on empty lane space leaves the selection as it is.
    if (found) model_.select(plan_.blocks[*found].entryID);
    event->accept();
}

void TimelineCanvas::wheelEvent(QWheelEvent* event) {
    const auto delta = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta.y() != 0)
            setScale(pixelsPerSecond_ * std::pow(1.25, delta.y() / 120.0), event->position().x());
        event->accept();
        return;
    }
    // The show runs sideways: a plain wheel scrolls along it.
    const auto steps = delta.x() != 0 ? delta.x() : delta.y();
    // A 120-unit notch moves three single steps: with a step of 20 that is 60 pixels. A positive
    // delta scrolls towards the start.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                    steps * horizontalScrollBar()->singleStep() / 40);
    event->accept();
}

void TimelineCanvas::selectNeighbour(int step) {
    if (plan_.blocks.empty()) return;
    const auto& selection = model_.selection();
    const auto* block = selection ? plan_.blockOf(*selection) : nullptr;
    // With no selected block, Right starts at the first block and Left at the last; the clamp
    // keeps repeated presses at either end.
    auto index = block ? static_cast<long>(block->index) + step
                       : (step > 0 ? 0L : static_cast<long>(plan_.blocks.size()) - 1);
    index = std::clamp(index, 0L, static_cast<long>(plan_.blocks.size()) - 1);
    model_.select(plan_.blocks[static_cast<std::size_t>(index)].entryID);
}

void TimelineCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            selectNeighbour(-1);
            break;
        case Qt::Key_Right:
            selectNeighbour(1);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoom(2);
            break;
        case Qt::Key_Minus:
            zoom(0.5);
            break;
        case Qt::Key_0:
            fitWholeShow();
            break;
        // Unhandled keys go to the base class, which scrolls.
        default:
            return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

bool TimelineCanvas::viewportEvent(QEvent* event) {
    // Tooltips are built per position here; an empty text hides any shown tooltip, and the event
    // is always consumed.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto text = tooltipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QString TimelineCanvas::tooltipAt(const QPoint& point) const {
    const auto shape = geometry();
    const auto x = contentX(point.x());
    const auto y = point.y() + verticalScrollBar()->value();
    const auto rate = plan_.sampleRate;
    const auto fps = plan_.timecodeFPS;
    // The ruler and the cue row stay at the top while the lanes scroll.
    if (point.y() < TimelineGeometry::rulerHeight) return {};
    if (point.y() < TimelineGeometry::lanesTop()) {
        // Cues within 4 pixels of the pointer count: at 48000 Hz and 100 pixels per second that is
        // 1920 frames each side.
        const auto slack = static_cast<std::int64_t>(4 * static_cast<double>(rate) / shape.pixelsPerSecond());
        const auto frame = shape.frameAt(x);
        const auto [first, last] = plan_.cuesBetween(frame - slack, frame + slack);
        QStringList lines;
        // The list stops at 8 cues so a crowded spot cannot produce a huge tooltip.
        for (auto i = first; i < last && lines.size() < 8; ++i) {
            const auto& cue = plan_.cues[i];
            lines << q("Cue · " + cue.name + " · " + plan_.blocks[cue.block].title + " · " +
                       showClockText(cue.frame, rate) + " · " + timecodeText(cue.timecodeFrame, fps));
        }
        return lines.join('\n');
    }
    const auto found = shape.blockAt(x, y);
    if (!found) return {};
    const auto& block = plan_.blocks[*found];
    // The Chinese text uses a full-width slash between the song and the revision.
    std::string text = std::to_string(block.index + 1) + ". " + block.title + uiText("／", " / ") +
                       block.revisionTitle + "\n" + showClockText(block.startFrame, rate) + " – " +
                       showClockText(block.endFrame, rate) + " · " +
                       seconds3(block.endFrame - block.startFrame, rate) + " s\ntimecode " +
                       timecodeText(block.timecodeStart, fps) + " – " + timecodeText(block.timecodeEnd, fps);
    // The overlap line appears only when the block actually overlaps the previous one.
    if (block.overlapFrames > 0)
        text.append(1, '\n').append(
            uiText("與前一首尾音交疊" + seconds3(block.overlapFrames, rate) + "秒",
                   "Overlaps the previous song's tail by " + seconds3(block.overlapFrames, rate) + " s"));
    // Each of the entry's problems goes on its own line at the end.
    for (const auto* problem : model_.problemsOf(block.entryID)) text.append(1, '\n').append(problem->text);
    return q(text);
}

void TimelineCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const auto area = event->rect();
    painter.fillRect(area, TimelineColours::background);
    // Content coordinates from here on; only what lies in the damaged area is drawn.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const double fromX = contentX(area.left());
    // QRect::right() is inclusive, so one is added to cover the last damaged pixel column.
    const double toX = contentX(area.right() + 1);
    // Fills go first, then the cue lines over them, then the labels over the lines, and finally
    // the ruler over everything.
    const auto blocks = visibleBlocks(fromX, toX);
    paintBlockFills(painter, blocks);
    paintCues(painter, fromX, toX, false);
    paintBlockLabels(painter, blocks);
    // The ruler stays on top while the lanes scroll up and down under it.
    painter.resetTransform();
    // The ruler follows the horizontal scroll only.
    painter.translate(-horizontalScrollBar()->value(), 0);
    paintRuler(painter, fromX, toX);
}

void TimelineCanvas::paintRuler(QPainter& painter, double fromX, double toX) const {
    const auto shape = geometry();
    // The ruler and the cue row under it are painted opaque, hiding any lane scrolled beneath
    // them.
    painter.fillRect(QRectF(fromX, 0, toX - fromX, TimelineGeometry::rulerHeight), TimelineColours::ruler);
    painter.fillRect(
        QRectF(fromX, TimelineGeometry::rulerHeight, toX - fromX, TimelineGeometry::cueRowHeight),
        TimelineColours::background);
    painter.setPen(TimelineColours::border);
    painter.drawLine(QPointF(fromX, TimelineGeometry::rulerHeight - 0.5),
                     QPointF(toX, TimelineGeometry::rulerHeight - 0.5));
    const auto font = smaller(this->font());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const auto line = metrics.height();
    // Labels start right of their tick, so the ticks left of the area may reach into it.
    for (const auto& tick : shape.ticks(fromX - TimelineGeometry::minTickSpacing, toX)) {
        painter.setPen(TimelineColours::border);
        painter.drawLine(QPointF(tick.x, TimelineGeometry::rulerHeight - 8),
                         QPointF(tick.x, TimelineGeometry::rulerHeight));
        painter.setPen(TimelineColours::text);
        painter.drawText(QPointF(tick.x + 3, 2 + metrics.ascent()), QString::fromStdString(tick.time));
        painter.setPen(TimelineColours::secondary);
        painter.drawText(QPointF(tick.x + 3, 2 + line + metrics.ascent()),
                         QString::fromStdString(tick.timecode));
    }
    // The cues' lines run down the lanes; their heads and names stay in the row under the ruler.
    paintCues(painter, fromX, toX, true);
}

std::vector<std::size_t> TimelineCanvas::visibleBlocks(double fromX, double toX) const {
    const auto shape = geometry();
    // The start is widened by minBlockWidth pixels converted to frames, so a block that starts
    // that far left of the area still counts.
    const auto reach = static_cast<std::int64_t>(std::ceil(
        TimelineGeometry::minBlockWidth * static_cast<double>(plan_.sampleRate) / shape.pixelsPerSecond()));
    auto visible = plan_.blocksBetween(shape.frameAt(fromX) - reach, shape.frameAt(toX) + 1);
    // A song of no known length goes on top of the song that starts where it stands.
    std::stable_partition(visible.begin(), visible.end(),
                          [&](std::size_t index) { return !plan_.blocks[index].empty(); });
    return visible;
}

bool TimelineCanvas::isSelected(const TimelineBlock& block) const {
    const auto& selection = model_.selection();
    return selection && *selection == block.entryID;
}

void TimelineCanvas::paintBlockFills(QPainter& painter, const std::vector<std::size_t>& visible) const {
    const auto shape = geometry();
    for (const auto index : visible) {
        const auto& block = plan_.blocks[index];
        // A block with problems keeps the problem fill even when selected; the accent border in
        // paintBlockLabels still marks the selection.
        auto fill = block.hasProblems ? TimelineColours::problemFill : TimelineColours::blockFill;
        if (isSelected(block) && !block.hasProblems) fill = TimelineColours::selectedFill;
        painter.fillRect(toQt(shape.blockRect(block)), fill);
    }
    // A second pass hatches every overlap after all the fills are drawn, so no fill covers the
    // hatching.
    for (const auto index : visible) {
        const auto& block = plan_.blocks[index];
        const auto shared = shape.overlapRect(block);
        if (!shared) continue;
        // Both songs sound here: hatched across the lanes of the two of them.
        const auto previous = shape.blockRect(plan_.blocks[block.index - 1]);
        auto band = toQt(*shared);
        // The band is stretched to cover the lanes of both this block and the block before it in
        // the setlist.
        band.setTop(std::min(band.top(), previous.y));
        band.setBottom(std::max(band.bottom(), previous.y + previous.height));
        painter.fillRect(band, QBrush(TimelineColours::overlap, Qt::BDiagPattern));
    }
}

void TimelineCanvas::paintBlockLabels(QPainter& painter, const std::vector<std::size_t>& visible) const {
    const auto shape = geometry();
    const auto font = this->font();
    const auto small = smaller(font);
    const QFontMetricsF metrics(font);
    const QFontMetricsF smallMetrics(small);
    const auto rate = plan_.sampleRate;
    const auto viewLeft = contentX(0);
    for (const auto index : visible) {
        const auto& block = plan_.blocks[index];
        const auto rect = toQt(shape.blockRect(block));
        const auto selected = isSelected(block);
        painter.setPen(QPen(selected
                                ? TimelineColours::accent
                                : (block.hasProblems ? TimelineColours::warning : TimelineColours::border),
                            selected ? 2.0 : 1.0));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts a 1-pixel line on whole pixels inside the block.
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        // The text keeps clear of the hatched overlap, and in view while the block runs off the left.
        auto left = std::max(rect.left(), viewLeft);
        if (const auto shared = shape.overlapRect(block);
            shared && rect.right() - (shared->x + shared->width) >= 80)
            left = std::max(left, shared->x + shared->width);
        // The 8 pixels are a 4-pixel margin on each side; less than 8 pixels of room means no text
        // at all.
        const auto textWidth = rect.right() - left - 8;
        if (textWidth < 8) continue;
        painter.setPen(block.hasProblems ? TimelineColours::warning : TimelineColours::text);
        painter.setFont(font);
        const auto number = QString::number(block.index + 1);
        const auto name = number + "  " + q(block.title);
        // Too narrow for a readable part of the title: the position alone says which song it is.
        if (metrics.horizontalAdvance(name) > textWidth && textWidth < 64) {
            if (metrics.horizontalAdvance(number) <= textWidth)
                painter.drawText(QPointF(left + 4, rect.top() + 3 + metrics.ascent()), number);
            continue;
        }
        painter.drawText(QPointF(left + 4, rect.top() + 3 + metrics.ascent()),
                         metrics.elidedText(name, Qt::ElideRight, textWidth));
        painter.setFont(small);
        painter.setPen(block.hasProblems ? TimelineColours::warning : TimelineColours::secondary);
        // A second, smaller line shows the start timecode and the length in seconds.
        const auto detail = q(timecodeText(block.timecodeStart, plan_.timecodeFPS) + " · " +
                              seconds3(block.endFrame - block.startFrame, rate) + " s");
        painter.drawText(QPointF(left + 4, rect.top() + 3 + metrics.height() + smallMetrics.ascent()),
                         smallMetrics.elidedText(detail, Qt::ElideRight, textWidth));
    }
}

void TimelineCanvas::paintCues(QPainter& painter, double fromX, double toX, bool heads) const {
    const auto shape = geometry();
    const auto rate = static_cast<double>(plan_.sampleRate);
    // Names reach up to 200 pixels right of their cue.
    const auto slack = static_cast<std::int64_t>(200 * rate / shape.pixelsPerSecond());
    const auto [first, last] = plan_.cuesBetween(shape.frameAt(fromX) - slack, shape.frameAt(toX) + 1);
    const auto top = TimelineGeometry::rulerHeight;
    const auto font = smaller(this->font());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const auto lanesBottom = shape.contentHeight();
    for (auto i = first; i < last; ++i) {
        const auto& cue = plan_.cues[i];
        const auto x = shape.x(cue.frame);
        // There are two passes: the lane pass draws only the lines, from under the cue row to the
        // content bottom, and the ruler pass draws the heads and names.
        if (!heads) {
            painter.setPen(QPen(TimelineColours::cueLine, 1.0));
            painter.drawLine(QPointF(x, TimelineGeometry::lanesTop()), QPointF(x, lanesBottom));
            continue;
        }
        QPainterPath head;
        // The head is a downward triangle 8 pixels wide and 6 tall, with its tip on the cue's x.
        head.moveTo(x - 4, top + 2);
        head.lineTo(x + 4, top + 2);
        head.lineTo(x, top + 8);
        head.closeSubpath();
        painter.fillPath(head, TimelineColours::cue);
        // The name, as far as the next cue leaves room for it.
        const auto room =
            (i + 1 < plan_.cues.size() ? shape.x(plan_.cues[i + 1].frame) : shape.contentWidth()) - x - 10;
        if (room < 24) continue;
        painter.setPen(TimelineColours::secondary);
        painter.drawText(QPointF(x + 6, top + metrics.ascent()),
                         metrics.elidedText(q(cue.name), Qt::ElideRight, room));
    }
}

ShowTimeline::ShowTimeline(ShowWindowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    heading_ = new QLabel(this);
    auto font = heading_->font();
    font.setBold(true);
    heading_->setFont(font);
    row->addWidget(heading_);
    length_ = label({}, this, true, false);
    row->addWidget(length_);
    row->addStretch();
    zoomOut_ = new QToolButton(this);
    zoomOut_->setText("−");
    zoomIn_ = new QToolButton(this);
    zoomIn_->setText("+");
    fit_ = new QToolButton(this);
    // These lambdas use canvas_, which is created below but before any click can arrive.
    connect(zoomOut_, &QToolButton::clicked, this, [this] { canvas_->zoom(0.5); });
    connect(zoomIn_, &QToolButton::clicked, this, [this] { canvas_->zoom(2); });
    connect(fit_, &QToolButton::clicked, this, [this] { canvas_->fitWholeShow(); });
    row->addWidget(zoomOut_);
    row->addWidget(zoomIn_);
    row->addWidget(fit_);
    column->addLayout(row);
    canvas_ = new TimelineCanvas(model_, this);
    column->addWidget(canvas_, 1);
    // Every model change refreshes the timeline; the direct call fills it in for the first time.
    connect(&model_, &ShowWindowModel::changed, this, &ShowTimeline::refresh);
    refresh();
}

void ShowTimeline::refresh() {
    // The texts are set on each refresh, so they follow ui()'s current language after any change.
    heading_->setText(ui("演出時間軸", "Show Timeline"));
    zoomOut_->setToolTip(ui("縮小", "Zoom Out"));
    zoomOut_->setAccessibleName(zoomOut_->toolTip());
    zoomIn_->setToolTip(ui("放大", "Zoom In"));
    zoomIn_->setAccessibleName(zoomIn_->toolTip());
    fit_->setText(ui("顯示全場", "Whole Show"));
    canvas_->setAccessibleName(heading_->text());
    const auto& show = model_.show();
    // With no show, the source and selection are forgotten, so the next show counts as new and its
    // selection is revealed; the canvas keeps its last plan.
    if (!show) {
        source_.reset();
        selection_.reset();
        return;
    }
    // The plan is refitted only when the show's source changes, not on every edit.
    const auto newShow = source_ != show->source;
    source_ = show->source;
    canvas_->setPlan(planTimeline(*show, model_.problems()), newShow);
    const auto& plan = canvas_->plan();
    // The length runs from the plan's first frame to its last.
    const auto frames = plan.lastFrame - plan.firstFrame;
    const auto timecodeFrames = timecodeLength(frames, plan.sampleRate, plan.timecodeFPS);
    length_->setText(q(uiText("全場長度", "Show length ") + showClockText(frames, plan.sampleRate) + " · " +
                       timecodeText(timecodeFrames, plan.timecodeFPS) + " @ " +
                       std::to_string(plan.timecodeFPS) + " fps · " + std::to_string(plan.blocks.size()) +
                       uiText("首", " songs")));
    // The canvas scrolls only when the selection changed, so other edits leave the view where it
    // is.
    if (model_.selection() != selection_) {
        selection_ = model_.selection();
        canvas_->revealSelection();
    }
}

}  // namespace oravi
