#include "TempoPoints.h"

#include <limits>
#include <map>

#include "tempo/SampleClock.h"

namespace corvane {

double bpm(std::int64_t microsecondsPerQuarter) {
    return 60000000.0 / static_cast<double>(microsecondsPerQuarter);
}

std::vector<TempoPoint> tempoPoints(const ShowHandoff& handoff) {
    std::vector<TempoPoint> points;
    for (std::size_t i = 0; i < handoff.songs.size(); ++i) {
        const auto& song = handoff.songs[i];
        const auto& map = song.tempo;
        const oravi::SampleClock clock(map, handoff.sampleRate);
        const auto start = song.entry.startFrame;
        const auto stop = i + 1 < handoff.songs.size() ? handoff.songs[i + 1].entry.startFrame
                                                       : std::numeric_limits<std::int64_t>::max();
        std::map<std::int64_t, TempoPoint> byTick;
        const auto tempoAt = [&](std::int64_t tick) {
            auto in = map.tempos.front().microsecondsPerQuarter;
            for (const auto& tempo : map.tempos)
                if (tempo.tick <= tick) in = tempo.microsecondsPerQuarter;
            return bpm(in);
        };
        for (const auto& tempo : map.tempos)
            byTick[tempo.tick] = {0, bpm(tempo.microsecondsPerQuarter), std::nullopt};
        for (const auto& meter : map.meters) {
            auto [point, added] =
                byTick.try_emplace(meter.tick, TempoPoint{0, tempoAt(meter.tick), std::nullopt});
            point->second.meter = meter;
        }
        // A song that starts mid-way through the previous one states its meter at its start.
        if (!byTick.empty() && !byTick.begin()->second.meter && !map.meters.empty() &&
            byTick.begin()->first == 0)
            byTick.begin()->second.meter = map.meters.front();
        for (auto& [tick, point] : byTick) {
            point.frame = start + clock.frameAt(tick);
            if (point.frame < stop) points.push_back(point);
        }
    }
    return points;
}

}  // namespace corvane
