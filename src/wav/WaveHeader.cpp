/*
 * Computes the byte layout of a RIFF/WAVE file and writes its header: RIFF, fmt, a fact chunk for
 * float, the caller's extra chunks, then the data chunk header. waveHeader takes its sizes from
 * waveLayout, so the sizes it writes are the ones that were checked.
 */
#include "wav/WaveHeader.h"

#include <algorithm>

#include "base/Messages.h"

namespace oravi {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint64_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

void putID(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

}  // namespace

WaveLayout waveLayout(std::int64_t format, std::int64_t channels, std::int64_t depth, std::int64_t frames,
                      std::uint64_t extraChunkBytes) {
    WaveLayout layout;
    const auto blockAlign = channels * depth / 8;
    // 44 is 12 RIFF bytes, 24 for fmt and 8 for the data header. Float adds a two-byte extension
    // size and a 12-byte fact chunk, giving 58.
    layout.headerBytes = (format == 3 ? 58 : 44) + extraChunkBytes;
    // Past 2^32 the RIFF size cannot be written; checked before multiplying far enough to overflow.
    require(
        frames >= 0 && blockAlign >= 0 &&
            (blockAlign == 0 || frames <= (std::int64_t{1} << 34) / std::max<std::int64_t>(blockAlign, 1)),
        "音軌超出RIFF容量。", "The track is too large for a RIFF WAV file.");
    layout.dataBytes = static_cast<std::uint64_t>(frames * blockAlign);
    // An odd data size is followed by one pad byte, which is counted in the total.
    layout.totalBytes = layout.headerBytes + layout.dataBytes + layout.dataBytes % 2;
    // The RIFF size field is the total minus its own 8 header bytes and must fit in 32 bits.
    require(layout.totalBytes - 8 < (std::uint64_t{1} << 32), "音軌超出RIFF容量。",
            "The track is too large for a RIFF WAV file.");
    return layout;
}

std::vector<std::uint8_t> waveHeader(std::int64_t format, std::int64_t channels, std::int64_t rate,
                                     std::int64_t depth, std::int64_t frames,
                                     std::span<const std::uint8_t> extraChunks) {
    const auto layout = waveLayout(format, channels, depth, frames, extraChunks.size());
    const auto blockAlign = static_cast<std::uint64_t>(channels * depth / 8);
    std::vector<std::uint8_t> header;
    header.reserve(layout.headerBytes);
    putID(header, "RIFF");
    put32(header, layout.totalBytes - 8);
    putID(header, "WAVE");
    putID(header, "fmt ");
    put32(header, format == 3 ? 18 : 16);
    put16(header, static_cast<std::uint64_t>(format));
    put16(header, static_cast<std::uint64_t>(channels));
    put32(header, static_cast<std::uint64_t>(rate));
    put32(header, static_cast<std::uint64_t>(rate) * blockAlign);
    put16(header, blockAlign);
    put16(header, static_cast<std::uint64_t>(depth));
    if (format == 3) {
        // The 18-byte float fmt chunk ends with an extension size of 0.
        put16(header, 0);
        putID(header, "fact");
        put32(header, 4);
        put32(header, static_cast<std::uint64_t>(frames));
    }
    header.insert(header.end(), extraChunks.begin(), extraChunks.end());
    putID(header, "data");
    put32(header, layout.dataBytes);
    return header;
}

}  // namespace oravi
