// The header of a WAV file the program writes: integer PCM (format 1) or IEEE float (format 3,
// with its fact chunk), data chunk last, so the audio follows the header directly.
#pragma once

#include <cstdint>
#include <vector>

namespace oravi {

struct WaveLayout {
    std::uint64_t headerBytes = 0;  // 44, or 58 for float with its fact chunk
    std::uint64_t dataBytes = 0;
    std::uint64_t totalBytes = 0;  // header + data + pad byte
};

// The layout and header bytes of a WAV file; fails with "音軌超出RIFF容量。" past 4 GiB.
WaveLayout waveLayout(std::int64_t format, std::int64_t channels, std::int64_t depth, std::int64_t frames);
std::vector<std::uint8_t> waveHeader(std::int64_t format, std::int64_t channels, std::int64_t rate,
                                     std::int64_t depth, std::int64_t frames);

}  // namespace oravi
