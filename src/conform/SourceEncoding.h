// How a stem's audio is laid out, read from its header closely enough to decode it: the fmt chunk
// with its extensible sub-format and valid bits, the bext chunk whole, and where the audio lies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace oravi {

struct SourceEncoding {
    std::uint16_t formatTag = 0;  // 1 integer PCM or 3 IEEE float, after looking through an extensible header
    bool extensible = false;      // the fmt chunk carries tag 0xFFFE
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t containerBits = 0;  // bits each sample occupies in the file
    std::uint16_t validBits = 0;      // bits that carry the signal (an extensible header may say fewer)
    std::uint64_t dataOffset = 0;     // first byte of the audio
    std::uint64_t dataBytes = 0;      // bytes of audio, a whole number of frames
    std::int64_t frames = 0;
    std::optional<std::vector<std::uint8_t>> bext;  // the bext chunk's body, as found

    std::uint32_t frameBytes() const { return channels * (containerBits / 8u); }
};

// Reads the header window of `url` (a regular file, opened read-only without following a final
// link) and decodes what conversion needs. Fails with a ShowError naming `name` when the file is
// not audio this program can convert: an unknown format tag or sub-format, more than two channels,
// or sample sizes other than 8, 16, 24 or 32 bits of integer or 32 or 64 bits of float.
SourceEncoding readSourceEncoding(const std::filesystem::path& url, const std::string& name);

}  // namespace oravi
