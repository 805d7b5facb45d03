// The rules of a show that several layers apply: the worksheet's validation, inspection, export
// and the package loader each call these, so a rule changes in one place.
#pragma once

#include <cstdint>
#include <string>

#include "model/ShowProject.h"

namespace oravi {

namespace ShowRules {

// The frames in 60 minutes at `sampleRate`: the longest song, and the longest stem or offset.
constexpr std::int64_t longestSongFrames(std::int64_t sampleRate) { return sampleRate * 3600; }

// The sample rates a show may use: 44.1, 48, 88.2 and 96 kHz.
bool isAllowedSampleRate(std::int64_t sampleRate);

// An output role plays through one port (mono) or two (stereo).
bool isMonoOrStereo(std::size_t portCount);

// Click and guide go only to in-ear monitors and LTC only to the control output, so none of them
// can reach the audience's speakers.
bool routesSafely(const std::string& role, ShowProject::Destination destination);

// The most bytes of a tempo file (a revision's MIDI file, a package's tempo.json) read into memory.
inline constexpr std::int64_t tempoFileBound = 8388608;

}  // namespace ShowRules

namespace Velmora {

struct FrameRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool contains(std::int64_t value) const { return value >= lower && value <= upper; }
};

// The sample offsets that fit in 60 minutes: 0 ... sampleRate × 3600.
FrameRange offsetRange(std::int64_t sampleRate);

}  // namespace Velmora

}  // namespace oravi
