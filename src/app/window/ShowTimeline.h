// The whole show on one strip: every setlist entry as a block on the show clock, as long as the
// song, lanes where songs overlap, a ruler in clock time and timecode, the cues as marks, entries
// with problems in the warning colour and the show's length above it. Clicking a block selects its
// entry; the selected entry is the highlighted block. Only what is visible is drawn, so a show of
// 500 songs draws as fast as one of three.
#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/window/ShowWindowModel.h"
#include "app/window/TimelineGeometry.h"
#include "app/window/TimelinePlan.h"

namespace oravi {

// The drawing surface, scrolled sideways over the show.
class TimelineCanvas : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TimelineCanvas(ShowWindowModel& model, QWidget* parent = nullptr);

    // A new plan; `newShow` goes back to showing the whole show.
    void setPlan(TimelinePlan plan, bool newShow);
    const TimelinePlan& plan() const { return plan_; }
    TimelineGeometry geometry() const { return {plan_, pixelsPerSecond_}; }
    // The viewport position of a content position, and back.
    QPointF toViewport(double x, double y) const;
    double contentX(double viewportX) const;

    void zoom(double factor);
    void fitWholeShow();
    bool fitsWholeShow() const { return fitting_; }
    // Scrolls so the selected entry's block is in view, when it is not.
    void revealSelection();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollBars();
    // Changes the scale keeping the show frame under viewport x `anchor` where it is.
    void setScale(double pixelsPerSecond, double anchor);
    void selectNeighbour(int step);
    QString tooltipAt(const QPoint& point) const;
    void paintRuler(QPainter& painter, double fromX, double toX) const;
    std::vector<std::size_t> visibleBlocks(double fromX, double toX) const;
    bool isSelected(const TimelineBlock& block) const;
    void paintBlockFills(QPainter& painter, const std::vector<std::size_t>& visible) const;
    void paintBlockLabels(QPainter& painter, const std::vector<std::size_t>& visible) const;
    void paintCues(QPainter& painter, double fromX, double toX, bool heads) const;

    ShowWindowModel& model_;
    TimelinePlan plan_;
    double pixelsPerSecond_ = 1;
    bool fitting_ = true;
};

class ShowTimeline : public QWidget {
    Q_OBJECT

public:
    explicit ShowTimeline(ShowWindowModel& model, QWidget* parent = nullptr);

    // Draws the model's show and selection again; called on every change of the model.
    void refresh();
    TimelineCanvas* canvas() const { return canvas_; }

private:
    ShowWindowModel& model_;
    QLabel* heading_ = nullptr;
    QLabel* length_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* fit_ = nullptr;
    TimelineCanvas* canvas_ = nullptr;
    std::optional<std::filesystem::path> source_;  // the show drawn: a new one starts whole
    std::optional<std::string> selection_;         // the selection drawn: a new one is scrolled to
};

}  // namespace oravi
