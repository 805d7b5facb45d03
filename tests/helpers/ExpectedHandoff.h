// What a handoff's projects must hold for a package, worked out from the manifest and the songs'
// tempo files alone: the clips of every role and the tempo and meter points of the show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "package/ShowManifest.h"

namespace oravi::test {

// role, handoff file, show frame where it starts, frames it plays
using ExpectedClip = std::tuple<std::string, std::string, std::int64_t, std::int64_t>;

// Every stem, the click and (with an ltc row) the timecode of every song. In-ear roles and the
// timecode stop where the next song starts, the others play the song to its end.
std::set<ExpectedClip> expectedClips(const ShowManifest& manifest);

struct ExpectedTempo {
    std::set<std::pair<std::int64_t, double>> tempos;  // show frame, bpm in force from there
    std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>>
        meters;  // show frame, numerator, denominator
};

// Each song's tempo.json at its show start, up to its last bar line before the next song starts
// (the bar from there bridges to the next song, at a tempo of its own). A meter change is also a
// tempo point (carrying the tempo in force).
ExpectedTempo expectedTempo(const ShowManifest& manifest, const std::filesystem::path& package);

}  // namespace oravi::test
