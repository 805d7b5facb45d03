// Writing the audio files of a show package: every file exactly the song's length, stems copied
// byte for byte into place, clicks synthesised. Each writer returns the new file's fingerprint,
// computed from the bytes as they are laid out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "inspect/Stem.h"
#include "io/BlockOutput.h"
#include "tempo/SampleClock.h"
#include "wav/WaveHeader.h"

namespace oravi {

// Creates a new, silent WAV file of its full size, never replacing anything, and returns it
// positioned at the first audio byte: the header is already given (and fingerprinted), and the
// caller gives the rest of the file, front to back.
std::unique_ptr<BlockOutput> openWave(const std::filesystem::path& url, std::int64_t format,
                                      std::int64_t channels, std::int64_t rate, std::int64_t depth,
                                      std::int64_t frames, WaveLayout& layout,
                                      FileFlush flush = FileFlush::eachFile);

// A stem's new file, `totalFrames` long, given everything before the stem's audio: the header and
// the silence before the stem's start. The caller gives the audio next.
struct StemOutput {
    std::unique_ptr<BlockOutput> file;
    WaveLayout layout;
    std::uint64_t lead = 0;  // bytes of silence before the audio
};
StemOutput openStemOutput(const Stem& stem, const std::filesystem::path& url, std::int64_t totalFrames,
                          FileFlush flush);
// Gives the silence after the stem's audio, all of which has been given, and finishes the file;
// returns its fingerprint.
std::string finishStemOutput(StemOutput& opened, const Stem& stem);

// Copies the stem's audio into a new file of `totalFrames` frames at the stem's start, checking the
// source's fingerprint before the copy and over the bytes copied.
std::string writeStem(const Stem& stem, const std::filesystem::path& url, std::int64_t totalFrames,
                      FileFlush flush = FileFlush::eachFile);

// The two click sounds as 16-bit samples: accented 1600 Hz and normal 1000 Hz, rate / 80 long.
struct ClickSounds {
    std::vector<std::int16_t> normal;
    std::vector<std::int16_t> accented;
};
ClickSounds clickSounds(std::int64_t rate);

// Writes a mono 16-bit click track of `frames` frames; each click is cut where the next begins.
std::string writeClick(const std::filesystem::path& url, std::int64_t frames, std::int64_t rate,
                       const std::vector<Click>& positions, FileFlush flush = FileFlush::eachFile);

}  // namespace oravi
