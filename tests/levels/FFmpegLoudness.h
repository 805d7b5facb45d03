// The independent measurement the level meter is checked against: FFmpeg's ebur128 filter with
// true peak, run as a program on a WAV file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace oravi::test {

struct FFmpegLoudness {
    double integrated = 0;  // LUFS; the filter prints -70.0 when every block is gated
    double truePeak = 0;    // dBTP; -inf for silence
};

// The ffmpeg program on PATH, if there is one.
std::optional<std::string> ffmpegProgram();

// Runs `ffmpeg -nostats -i file -af ebur128=peak=true -f null -` and reads the summary it prints.
// Fails the calling test (and returns nullopt) when ffmpeg fails or prints no summary.
std::optional<FFmpegLoudness> ffmpegLoudness(const std::string& ffmpeg, const std::filesystem::path& file);

}  // namespace oravi::test
