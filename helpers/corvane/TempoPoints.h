// The show's tempo map as the handoff's projects carry it: one list for the whole show, in which
// every song starts on a bar line. Inside a song the grid is exactly the song's own tempo map up
// to its last bar line before the next song starts; the rest of that bar, cut short by the next
// song, is played as one whole bar at a bridging tempo, so the next song's first beat is bar 1
// beat 1 and no audio moves. A DAW that keeps its meter changes on bar lines then has nothing to
// shift, and bar numbers, click grid and snapping stay right in every song.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ShowHandoff.h"
#include "tempo/TempoMap.h"

namespace corvane {

struct TempoPoint {
    double seconds;                          // exact show time
    double beat;                             // quarter notes from the show's start
    std::int64_t frame;                      // show frame: `seconds` rounded
    double bpm;                              // the tempo from here on
    std::optional<oravi::MeterEvent> meter;  // a meter from here on (its tick is the song's)
    bool bridge = false;                     // the bridging bar before the next song
};

double bpm(std::int64_t microsecondsPerQuarter);

// Each song's changes at its show times, in show order, with a bridging bar where a song's last
// bar is cut short. The bridging bar keeps the meter when its tempo stays within half to twice
// the tempos around it; otherwise it is a shorter bar (fewer or shorter beats) from the same bar
// line, or, where even that cannot be, the song's last whole bar and its remainder together.
std::vector<TempoPoint> tempoPoints(const ShowHandoff& handoff);

}  // namespace corvane
