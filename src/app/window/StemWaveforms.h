// Each stem's waveform overview on the song's time axis, one lane per stem, drawn from its start:
// a stem placed late, cut short, running past the song's end or silent shows at a glance. Drawn
// from the overviews the level measurement gathered; nothing here reads audio.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspect/RevisionScan.h"
#include "levels/RevisionLevels.h"

namespace oravi {

struct WaveformLane {
    std::string name;
    std::int64_t start = 0;   // frames from the song's start
    bool startKnown = false;  // an unconfirmed start is drawn at 0, outlined dashed
    std::int64_t frames = 0;
    std::optional<WaveOverview> overview;  // absent for a stem that could not be measured
    bool silent = false;
};

// The lanes of `scan`'s stems in its order, with the overviews of `levels` (same order).
std::vector<WaveformLane> waveformLanes(const RevisionScan& scan, const RevisionLevels& levels);

class StemWaveforms : public QWidget {
    Q_OBJECT

public:
    StemWaveforms(std::vector<WaveformLane> lanes, std::int64_t songFrames, std::int64_t sampleRate,
                  QWidget* parent = nullptr);

    const std::vector<WaveformLane>& lanes() const { return lanes_; }
    // The frames the axis spans: the song, or further when a stem runs past its end.
    std::int64_t span() const { return span_; }
    // Where a lane's stem is drawn, for tests and tooltips.
    QRect stemRect(std::size_t lane) const;
    // The x of a frame on the axis.
    int xOf(std::int64_t frame) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect laneRect(std::size_t lane) const;
    int axisLeft() const;
    int axisRight() const;
    void paintRuler(QPainter& painter) const;
    void paintLane(QPainter& painter, std::size_t lane) const;

    std::vector<WaveformLane> lanes_;
    std::int64_t songFrames_;
    std::int64_t sampleRate_;
    std::int64_t span_;
};

}  // namespace oravi
