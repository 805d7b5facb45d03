// The show's tempo map as the handoff's projects carry it: every song's tempo and meter changes
// at their show frames, one list for the whole show.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ShowHandoff.h"
#include "tempo/TempoMap.h"

namespace corvane {

struct TempoPoint {
    std::int64_t frame;                      // show frame
    double bpm;                              // the tempo from here on
    std::optional<oravi::MeterEvent> meter;  // a meter change at this point
};

double bpm(std::int64_t microsecondsPerQuarter);

// Each song's changes at its show times, in show order; a song's points stop where the next song
// starts, as the next song's tempo takes over there.
std::vector<TempoPoint> tempoPoints(const ShowHandoff& handoff);

}  // namespace corvane
