/*
 * Draws each stem of a revision as a lane on a shared time axis, below a seconds ruler.
 * waveformLanes pairs each scanned stem with its measured overview, if any, in scan order. The
 * axis spans the longer of the song and the furthest stem end. The song's end is drawn as a dashed
 * line, with the area past it shaded. All drawing and the tooltips share the geometry of axisLeft,
 * xOf, laneRect and stemRect.
 */
#include "app/window/StemWaveforms.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "app/window/WindowColours.h"
#include "app/window/WindowWidgets.h"
#include "base/ClockText.h"
#include "base/Messages.h"
#include "levels/LevelWarnings.h"

namespace oravi {

using namespace WindowWidgets;

namespace {

// Layout in pixels, shared by painting, tooltip hit testing and sizeHint.
constexpr int rulerHeight = 20;
constexpr int laneHeight = 34;
constexpr int laneGap = 4;
constexpr int margin = 8;

const QColor laneBackground(0xFF, 0xFF, 0xFF);
const QColor stemBackground(0xE4, 0xEC, 0xF6);
const QColor stemOutline(0x8A, 0x9B, 0xB0);
const QColor wave(0x1F, 0x5F, 0xAA);
const QColor pastTheEnd(0xF6, 0xE3, 0xD2);

// Levels on a decibel scale, so a quiet pad reads as quiet, not as silence: -60 dBFS is the centre
// line, full scale the lane's edge.
double onScale(float sample) {
    // Converts a sample to decibels and maps -60..0 dBFS onto 0..1. For example, 0.1 is -20 dB,
    // giving 40 / 60 ≈ 0.67, and 0.001 gives 0. Zero or NaN fails the > 0 test and gives 0.
    const auto magnitude = std::abs(static_cast<double>(sample));
    if (!(magnitude > 0)) return 0;
    return std::clamp((20.0 * std::log10(magnitude) + 60.0) / 60.0, 0.0, 1.0);
}

// Ruler steps in seconds, the first that leaves room for its labels is used.
constexpr std::int64_t rulerSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 1800};

}  // namespace

// A stem with an unknown start is placed at frame 0 with startKnown false, which makes paintLane
// draw its outline dashed. A stem with no levels entry keeps no overview and is labelled as
// unmeasured.
std::vector<WaveformLane> waveformLanes(const RevisionScan& scan, const RevisionLevels& levels) {
    std::vector<WaveformLane> lanes;
    for (std::size_t i = 0; i < scan.stems.size(); ++i) {
        const auto& stem = scan.stems[i];
        auto& lane = lanes.emplace_back();
        lane.name = stem.sourceName;
        lane.start = stem.startFrame.value_or(0);
        lane.startKnown = stem.startFrame.has_value();
        lane.frames = stem.frames;
        if (i < levels.size() && levels[i]) {
            lane.overview = levels[i]->overview;
            lane.silent = isSilent(*levels[i]);
        }
    }
    return lanes;
}

StemWaveforms::StemWaveforms(std::vector<WaveformLane> lanes, std::int64_t songFrames,
                             std::int64_t sampleRate, QWidget* parent)
    : QWidget(parent), lanes_(std::move(lanes)), songFrames_(songFrames), sampleRate_(sampleRate) {
    setObjectName("stemWaveforms");
    // The span is at least 1, so xOf never divides by zero. It also grows to cover any stem that
    // ends past the song.
    span_ = std::max<std::int64_t>(songFrames_, 1);
    for (const auto& lane : lanes_) span_ = std::max(span_, lane.start + lane.frames);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

QSize StemWaveforms::sizeHint() const {
    return {560, rulerHeight + static_cast<int>(lanes_.size()) * (laneHeight + laneGap) + laneGap};
}

QSize StemWaveforms::minimumSizeHint() const { return {320, sizeHint().height()}; }

// The name column is a quarter of the width, capped at 170, plus the margin. For example, a 400 px
// widget gives 108 and a 1000 px widget gives 178.
int StemWaveforms::axisLeft() const { return std::min(170, width() / 4) + margin; }
int StemWaveforms::axisRight() const { return width() - margin; }

int StemWaveforms::xOf(std::int64_t frame) const {
    const auto fraction = static_cast<double>(frame) / static_cast<double>(span_);
    // A frame's share of the span, times the axis width. For example, with the axis running
    // 100..900 and a span of 480000, frame 240000 lands at x 500.
    return axisLeft() + static_cast<int>(std::lround(fraction * (axisRight() - axisLeft())));
}

QRect StemWaveforms::laneRect(std::size_t lane) const {
    const int top = rulerHeight + laneGap + static_cast<int>(lane) * (laneHeight + laneGap);
    return {axisLeft(), top, axisRight() - axisLeft(), laneHeight};
}

QRect StemWaveforms::stemRect(std::size_t lane) const {
    const auto& item = lanes_.at(lane);
    const auto row = laneRect(lane);
    const int left = xOf(item.start);
    // A stem is always at least 1 px wide, however short it is.
    const int right = std::max(left + 1, xOf(item.start + item.frames));
    return {left, row.top(), right - left, row.height()};
}

void StemWaveforms::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRuler(painter);
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) paintLane(painter, lane);
    // The song's end across every lane: audio to its right is not exported.
    if (songFrames_ > 0) {
        const int x = xOf(songFrames_);
        painter.setPen(QPen(WindowColours::text, 1, Qt::DashLine));
        painter.drawLine(x, rulerHeight, x, height());
    }
}

void StemWaveforms::paintRuler(QPainter& painter) const {
    painter.setPen(WindowColours::secondary);
    auto font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const auto rate = std::max<std::int64_t>(sampleRate_, 1);
    // Chooses the first step whose spacing leaves room for a label plus 16 px, falling back to the
    // largest step if none does. For example, a 600 px axis over a 240 s span gives 2.5 px per
    // second; if a label needs 40 px plus 16, steps up to 15 s give at most 37.5 px, so 30 s (75
    // px) is chosen.
    const double pixelsPerSecond = static_cast<double>(axisRight() - axisLeft()) * static_cast<double>(rate) /
                                   static_cast<double>(span_);
    std::int64_t step = rulerSteps[std::size(rulerSteps) - 1];
    for (const auto candidate : rulerSteps)
        if (candidate * pixelsPerSecond >= metrics.horizontalAdvance("00:00") + 16) {
            step = candidate;
            break;
        }
    for (std::int64_t second = 0; second * rate <= span_; second += step) {
        const int x = xOf(second * rate);
        painter.drawLine(x, rulerHeight - 5, x, rulerHeight - 1);
        const auto text = q(clockText(second));
        const int advance = metrics.horizontalAdvance(text);
        // Pulls the label left so the last one does not run off the right edge.
        painter.drawText(std::min(x + 2, width() - advance - 1), rulerHeight - 6, text);
    }
}

void StemWaveforms::paintLane(QPainter& painter, std::size_t index) const {
    const auto& lane = lanes_[index];
    const auto row = laneRect(index);
    painter.fillRect(row, laneBackground);
    // Beyond the song's end: what is there is cut off on export.
    if (songFrames_ > 0 && xOf(songFrames_) < row.right())
        painter.fillRect(QRect(QPoint(xOf(songFrames_), row.top()), row.bottomRight()), pastTheEnd);

    painter.setPen(WindowColours::text);
    const QRect nameRect(margin, row.top(), axisLeft() - 2 * margin, row.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(q(lane.name), Qt::ElideMiddle, nameRect.width()));

    const auto box = stemRect(index);
    painter.fillRect(box, stemBackground);
    // A dashed outline marks a start that is not confirmed.
    painter.setPen(QPen(stemOutline, 1, lane.startKnown ? Qt::SolidLine : Qt::DashLine));
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    const auto centre = box.center().y();
    const auto half = box.height() / 2 - 2;
    if (lane.overview && lane.overview->columns() > 0) {
        const auto& overview = *lane.overview;
        const auto columns = static_cast<double>(overview.columns());
        for (int x = box.left(); x <= box.right(); ++x) {
            // The columns under this pixel.
            const auto from = static_cast<std::size_t>((x - box.left()) * columns / box.width());
            const auto to =
                std::max(from + 1, static_cast<std::size_t>((x + 1 - box.left()) * columns / box.width()));
            // Starting at 0 keeps the centre line inside every stroke.
            float low = 0;
            float high = 0;
            for (auto column = from; column < std::min(to, overview.columns()); ++column) {
                low = std::min(low, overview.low[column]);
                high = std::max(high, overview.high[column]);
            }
            const int top = centre - static_cast<int>(std::lround(onScale(high) * half));
            const int bottom = centre + static_cast<int>(std::lround(onScale(low) * half));
            // Samples at or near full scale are drawn in the warning colour.
            const bool clipped = high >= 0.999f || low <= -0.999f;
            painter.setPen(clipped ? WindowColours::warning : wave);
            painter.drawLine(x, top, x, std::max(top, bottom));
        }
    }
    // On a plate of the lane's background, so the centre line does not run through the words.
    const auto say = [&](const std::string& text, const QColor& colour) {
        const auto shown = painter.fontMetrics().elidedText(q(text), Qt::ElideRight,
                                                            std::max(0, row.right() - box.left() - 10));
        auto plate = painter.fontMetrics().boundingRect(shown).adjusted(-3, 0, 3, 0);
        plate.moveCenter(QPoint(box.left() + 6 + plate.width() / 2, centre));
        painter.fillRect(plate, laneBackground);
        painter.setPen(colour);
        painter.drawText(plate, Qt::AlignCenter, shown);
    };
    // Only an unmeasured or a silent lane gets a label; a measured lane with sound has none.
    if (!lane.overview)
        say(unmeasuredWarning(), WindowColours::secondary);
    else if (lane.silent)
        say(uiText("無聲", "silent"), WindowColours::warning);
}

bool StemWaveforms::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // Only the vertical position picks the lane, so the name column also shows its tooltip.
    for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        const auto row = laneRect(lane);
        if (help->pos().y() < row.top() || help->pos().y() > row.bottom()) continue;
        const auto& item = lanes_[lane];
        const auto start =
            item.startKnown ? frameClockText(item.start, sampleRate_) : uiText("未確認", "unconfirmed");
        QToolTip::showText(help->globalPos(),
                           q(item.name + "\n" + uiText("起點 ", "Start ") + start + "\n" +
                             uiText("長度 ", "Length ") + frameClockText(item.frames, sampleRate_) + "\n" +
                             uiText("結束 ", "End ") + frameClockText(item.start + item.frames, sampleRate_)),
                           this);
        return true;
    }
    // Outside every lane, any showing tooltip is hidden.
    QToolTip::hideText();
    event->ignore();
    return true;
}

}  // namespace oravi
