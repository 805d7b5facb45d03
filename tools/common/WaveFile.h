// Writes integer-PCM RIFF/WAVE files, optionally as BWF with a bext time reference, for the tools
// that make demonstration and benchmark shows. The program's own package writer lives elsewhere;
// this one only needs to be small, correct and fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace oravi::tools {

struct WaveFormat {
    int channels = 2;
    int sampleRate = 48000;
    int bitsPerSample = 24;  // 16, 24 or 32, integer PCM
    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
};

// The RIFF header, fmt chunk, an optional bext chunk and the data chunk's header for `frames` frames
// of audio: everything that precedes the sample bytes. `timeReference` (samples since midnight)
// makes the file a BWF; it lands at bytes 338..345 of the bext body.
std::vector<std::uint8_t> waveHeader(const WaveFormat& format, std::uint64_t frames,
                                     std::optional<std::uint64_t> timeReference = std::nullopt);

// A new file written front to back: the header first, then exactly the announced sample bytes.
// Writes go straight to the descriptor; callers hand over large blocks. finish() pads the data
// chunk to an even size and fails when fewer or more bytes arrived than the header announced.
class WaveFile {
public:
    WaveFile(const std::filesystem::path& path, const WaveFormat& format, std::uint64_t frames,
             std::optional<std::uint64_t> timeReference = std::nullopt);
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    void append(const std::uint8_t* bytes, std::size_t size);
    // Interleaved samples in -1…1, clipped, converted to the file's bit depth.
    void appendSamples(const float* interleaved, std::size_t samples);
    void finish();

private:
    void writeAll(const std::uint8_t* bytes, std::size_t size);

    std::filesystem::path path_;
    WaveFormat format_;
    int fd_ = -1;
    std::uint64_t expected_ = 0;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> scratch_;
};

// Convenience for short files: one call from float channels (one vector per channel, equal sizes).
void writeWave(const std::filesystem::path& path, int bitsPerSample,
               const std::vector<std::vector<float>>& channels, int sampleRate,
               std::optional<std::uint64_t> timeReference = std::nullopt);

}  // namespace oravi::tools
