#include "TempoPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "tempo/SampleClock.h"

namespace corvane {

double bpm(std::int64_t microsecondsPerQuarter) {
    return 60000000.0 / static_cast<double>(microsecondsPerQuarter);
}

namespace {

// One song's tempo map with exact times: the sample clock's sums, not rounded to frames.
struct SongTime {
    const oravi::TempoMap& map;
    oravi::SampleClock clock;

    double secondsAt(std::int64_t tick) const {
        const auto& tempos = map.tempos;
        std::size_t event = 0;
        while (event + 1 < tempos.size() && tempos[event + 1].tick <= tick) ++event;
        const double micros = static_cast<double>(tempos[event].microsecondsPerQuarter) *
                                  static_cast<double>(tick - tempos[event].tick) +
                              clock.startTickMicros()[event];
        return micros / (static_cast<double>(map.ppq) * 1'000'000.0);
    }
    double bpmAt(std::int64_t tick) const {
        auto in = map.tempos.front().microsecondsPerQuarter;
        for (const auto& tempo : map.tempos)
            if (tempo.tick <= tick) in = tempo.microsecondsPerQuarter;
        return bpm(in);
    }
    oravi::MeterEvent meterAt(std::int64_t tick) const {
        oravi::MeterEvent in{0, 4, 4};
        for (const auto& meter : map.meters)
            if (meter.tick <= tick) in = meter;
        return in;
    }
    // The bar lines that start before `seconds`, counted from each meter change as the click counts
    // them; the song's start is always one.
    std::vector<std::int64_t> barLinesBefore(double seconds) const {
        std::vector<std::int64_t> lines;
        auto meters = map.meters;
        if (meters.empty() || meters.front().tick != 0) meters.insert(meters.begin(), {0, 4, 4});
        for (std::size_t i = 0; i < meters.size(); ++i) {
            const auto bar = 4 * map.ppq * meters[i].numerator / meters[i].denominator;
            const auto end = i + 1 < meters.size() ? meters[i + 1].tick : oravi::largestTick + 1;
            for (auto tick = meters[i].tick; tick < end; tick += bar) {
                if (secondsAt(tick) >= seconds) return lines;
                lines.push_back(tick);
            }
        }
        return lines;
    }
};

struct Bridge {
    std::int64_t fromTick;
    oravi::MeterEvent meter;
    double bpm;
};

// How far `bpm` strays from its neighbours, as the larger of the two ratios' octaves.
double strain(double bpm, double before, double after) {
    return std::max(std::abs(std::log2(bpm / before)), std::abs(std::log2(bpm / after)));
}

// The bar that leads from the song's last bar line into the next song, `gap` seconds after the
// song's start, where that song's tempo is `nextBPM`.
Bridge bridge(const SongTime& song, const std::vector<std::int64_t>& lines, double gap, double nextBPM) {
    std::vector<Bridge> candidates;
    const auto fill = [&](std::int64_t from, oravi::MeterEvent meter) {
        const auto quarters =
            4.0 * static_cast<double>(meter.numerator) / static_cast<double>(meter.denominator);
        candidates.push_back({from, meter, quarters * 60.0 / (gap - song.secondsAt(from))});
    };
    const auto last = lines.back();
    const auto meter = song.meterAt(last);
    const auto remaining = gap - song.secondsAt(last);
    const auto strainOf = [&](const Bridge& b) { return strain(b.bpm, song.bpmAt(b.fromTick), nextBPM); };
    const auto within = [&](const Bridge& b) { return strainOf(b) <= 1.0 + 1e-12; };
    // The bar keeps its meter when that fits.
    fill(last, meter);
    if (within(candidates.back())) return candidates.back();
    // Else a bar of fewer or more beats, or of shorter ones, that the remainder fills.
    auto beats = remaining * song.bpmAt(last) / 60.0 * static_cast<double>(meter.denominator) / 4.0;
    for (std::int64_t denominator = meter.denominator; denominator <= 16; denominator *= 2, beats *= 2)
        for (const auto count : {std::floor(beats + 1e-9), std::ceil(beats - 1e-9)})
            if (count >= 1) fill(last, {last, static_cast<std::int64_t>(count), denominator});
    const auto best = [&](auto from, auto to) {
        return std::min_element(from, to,
                                [&](const Bridge& a, const Bridge& b) { return strainOf(a) < strainOf(b); });
    };
    const auto atLastLine = best(candidates.begin(), candidates.end());
    if (within(*atLastLine)) return *atLastLine;
    // Where no bar from the last bar line can, the song's last whole bar takes the remainder in.
    if (lines.size() > 1) fill(lines[lines.size() - 2], song.meterAt(lines[lines.size() - 2]));
    return *best(candidates.begin(), candidates.end());
}

}  // namespace

std::vector<TempoPoint> tempoPoints(const ShowHandoff& handoff) {
    std::vector<TempoPoint> points;
    const auto rate = static_cast<double>(handoff.sampleRate);
    double songBeat = 0;
    for (std::size_t i = 0; i < handoff.songs.size(); ++i) {
        const auto& song = handoff.songs[i];
        const SongTime time{song.tempo, oravi::SampleClock(song.tempo, handoff.sampleRate)};
        const auto ppq = static_cast<double>(song.tempo.ppq);
        const auto start = static_cast<double>(song.entry.startFrame) / rate;

        std::map<std::int64_t, TempoPoint> byTick;
        const auto at = [&](std::int64_t tick) -> TempoPoint& {
            auto [point, added] =
                byTick.try_emplace(tick, TempoPoint{0, 0, 0, time.bpmAt(tick), std::nullopt});
            return point->second;
        };
        for (const auto& tempo : song.tempo.tempos) at(tempo.tick).bpm = bpm(tempo.microsecondsPerQuarter);
        for (const auto& meter : song.tempo.meters) at(meter.tick).meter = meter;
        // Every song states its meter at its start, as it may start mid-way through the previous one.
        if (!at(0).meter) at(0).meter = time.meterAt(0);

        // Up to the next song's start: the song's own grid, then the bridging bar.
        auto end = std::numeric_limits<std::int64_t>::max();
        double nextBeat = 0;
        if (i + 1 < handoff.songs.size()) {
            const auto& next = handoff.songs[i + 1];
            const auto gap = static_cast<double>(next.entry.startFrame - song.entry.startFrame) / rate;
            const auto lines = time.barLinesBefore(gap);
            const auto toNext =
                bridge(time, lines, gap, bpm(next.tempo.tempos.front().microsecondsPerQuarter));
            end = toNext.fromTick;
            // The next song starting right on a bar line of this one needs no bridge.
            const bool onBarLine =
                toNext.meter == time.meterAt(toNext.fromTick) &&
                std::abs(toNext.bpm / time.bpmAt(toNext.fromTick) - 1) < 1e-9 &&
                std::none_of(song.tempo.tempos.begin(), song.tempo.tempos.end(),
                             [&](const auto& tempo) { return tempo.tick > toNext.fromTick; });
            if (!onBarLine) {
                auto& point = at(toNext.fromTick);
                point.bpm = toNext.bpm;
                point.bridge = true;
                if (toNext.meter != time.meterAt(toNext.fromTick) || point.meter) point.meter = toNext.meter;
            }
            nextBeat = songBeat + static_cast<double>(toNext.fromTick) / ppq +
                       4.0 * static_cast<double>(toNext.meter.numerator) /
                           static_cast<double>(toNext.meter.denominator);
        }
        for (auto& [tick, point] : byTick) {
            if (tick > end) break;
            point.seconds = start + time.secondsAt(tick);
            point.beat = songBeat + static_cast<double>(tick) / ppq;
            point.frame = static_cast<std::int64_t>(std::llround(point.seconds * rate));
            points.push_back(point);
        }
        songBeat = nextBeat;
    }
    return points;
}

}  // namespace corvane
