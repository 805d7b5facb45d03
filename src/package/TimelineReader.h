// Streams a checked show package as blocks of mixed float samples: every output port of the show,
// then a stereo front-of-house mix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "base/FileHandle.h"
#include "package/PlaybackTimeline.h"

namespace oravi {

class TimelineReader {
public:
    // Plays only the clips of the song that holds `startingAt` and later ones.
    TimelineReader(PlaybackTimeline timeline, std::int64_t startingAt);
    TimelineReader(const TimelineReader&) = delete;
    TimelineReader& operator=(const TimelineReader&) = delete;

    const PlaybackTimeline& timeline() const { return timeline_; }
    std::int64_t floor() const { return floor_; }
    std::size_t openFileCount() const { return openFiles_.size(); }

    // Frames start … start + count − 1, frame-interleaved, lanes() floats per frame. Fails with a
    // ShowError or the file system's error; the partly mixed block is never returned.
    std::vector<float> read(std::int64_t start, std::int64_t count);

    // The same into a caller's buffer of count × lanes floats (overwritten), for steady playback
    // without allocation.
    void read(std::int64_t start, std::int64_t count, float* block);

private:
    PlaybackTimeline timeline_;
    std::map<std::filesystem::path, FileHandle> openFiles_;
    std::int64_t floor_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::vector<const PlaybackTimeline::Clip*> active_;  // the clips of the block being read
};

// One stored sample as a float: integer PCM scaled to ±1, float with NaN/∞ as 0 and clamped to ±8.
float decodeSample(const std::uint8_t* bytes, int bitsPerSample, bool isFloat);
// `count` consecutive stored samples the same way, into `out`; the decoder is chosen once, so other
// readers of stem audio (the level meter) decode exactly as playback does at the same speed.
void decodeSamples(const std::uint8_t* bytes, std::size_t count, int bitsPerSample, bool isFloat, float* out);

}  // namespace oravi
