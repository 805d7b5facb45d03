// The rules of a show that several layers apply: the worksheet's validation, inspection, export
// and the package loader each call these, so a rule changes in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/ShowProject.h"

namespace oravi {

namespace ShowRules {

// The longest song, and the longest stem or offset: 60 minutes, in frames at `sampleRate`.
inline constexpr std::int64_t longestSongMinutes = 60;
constexpr std::int64_t longestSongFrames(std::int64_t sampleRate) {
    return sampleRate * longestSongMinutes * 60;
}

// The sample rates a show may use: 44.1, 48, 88.2 and 96 kHz.
inline constexpr std::array<std::int64_t, 4> allowedSampleRates{44100, 48000, 88200, 96000};
bool isAllowedSampleRate(std::int64_t sampleRate);
// Those rates as a message names them, in the current language: "44.1、48、88.2或96 kHz" or
// "44.1, 48, 88.2 or 96 kHz".
std::string allowedSampleRatesText();

// The most songs, and the most setlist entries, of one show.
inline constexpr std::size_t mostSongs = 500;

// An output role plays through one port (mono) or two (stereo).
bool isMonoOrStereo(std::size_t portCount);

// The roles the program makes itself, which no stem may carry: the click (from the tempo map, on
// its own in-ear output) and the timecode (on the control output).
inline constexpr std::string_view clickRole = "click";
inline constexpr std::string_view ltcRole = "ltc";
// Guide, like the click, is for the performers' ears only.
inline constexpr std::string_view guideRole = "guide";
bool isReservedRole(std::string_view role);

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
