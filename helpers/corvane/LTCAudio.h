// Linear timecode for a song: the show's timecode from the entry's start, as audio a DAW plays out
// of the ltc row's port to whatever chases it.
#pragma once

#include <cstdint>
#include <filesystem>

namespace corvane {

// The level of the written timecode, in dBFS: the line-up level of a digital console's inputs, so a
// timecode reader gets a firm signal and neighbouring channels little crosstalk.
inline constexpr double ltcLevelDBFS = -18.0;

// Fails unless `fps` is a rate LTC carries here: 24, 25 or 30 non-drop.
void requireLTCRate(std::int64_t fps);

// Writes a new mono 24-bit WAV of `frames` samples at `sampleRate` holding LTC at `fps` (24, 25 or 30,
// non-drop) that starts at timecode frame `startFrame` on its first sample, user bits zero. The
// encoding is libltc's. Fails without leaving the file behind.
void writeLTC(const std::filesystem::path& path, std::int64_t sampleRate, std::int64_t fps,
              std::int64_t startFrame, std::int64_t frames);

}  // namespace corvane
