// The header of a WAV file the program writes: integer PCM (format 1) or IEEE float (format 3,
// with its fact chunk), then any further chunks the caller brings (a bext, say), data chunk last, so
// the audio follows the header directly. Every writer of WAV files uses this one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace oravi {

struct WaveLayout {
    std::uint64_t headerBytes = 0;  // 44, or 58 for float with its fact chunk, plus the extra chunks
    std::uint64_t dataBytes = 0;
    std::uint64_t totalBytes = 0;  // header + data + pad byte
};

// The layout and header bytes of a WAV file; fails with a ShowError past 4 GiB. `extraChunks` are
// whole chunks (id, size, body and pad byte), written between the format chunks and the data chunk.
// The data chunk is padded to an even size: whoever writes the audio writes the pad byte too
// (`totalBytes` counts it).
WaveLayout waveLayout(std::int64_t format, std::int64_t channels, std::int64_t depth, std::int64_t frames,
                      std::uint64_t extraChunkBytes = 0);
std::vector<std::uint8_t> waveHeader(std::int64_t format, std::int64_t channels, std::int64_t rate,
                                     std::int64_t depth, std::int64_t frames,
                                     std::span<const std::uint8_t> extraChunks = {});

}  // namespace oravi
