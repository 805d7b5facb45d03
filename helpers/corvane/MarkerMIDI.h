// A song's tempo file for other DAWs: its tempo and meter map with its cues as marker events.
#pragma once

#include <cstdint>
#include <vector>

#include "CueSheet.h"
#include "tempo/TempoMap.h"

namespace corvane {

// A Type 0 Standard MIDI File at the map's PPQ: at each tick the tempo change first, then the
// meter change, then the cues (meta event 6, "Marker") in the order given; the end of the track
// at `through` or at the last event, whichever is later. The map must be valid.
std::vector<std::uint8_t> markerMIDI(const oravi::TempoMap& map, const std::vector<Cue>& cues,
                                     std::int64_t through);

}  // namespace corvane
