// What a RIFF/WAVE header says about a stem, found without reading its audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oravi {

// The fields of a fmt chunk that the program uses; the extension fields after them are ignored.
struct WAVFormat {
    std::uint16_t audioFormat = 0;    // format tag: 1 integer PCM, 3 IEEE float; others kept as found
    std::uint16_t channels = 0;       // interleaved channels
    std::uint32_t sampleRate = 0;     // sample frames per second
    std::uint32_t byteRate = 0;       // as stored; never checked
    std::uint16_t blockAlign = 0;     // bytes per sample frame, all channels together
    std::uint16_t bitsPerSample = 0;  // bits per sample

    bool operator==(const WAVFormat&) const = default;
};

// Whether the program reads and plays audio in this encoding: integer PCM of 16, 24 or 32 bits or
// 32-bit float, with frames of exactly one sample per channel. The channel count is the caller's.
bool isSupportedEncoding(const WAVFormat& format);

// The part of a BWF bext chunk the program uses.
struct BWFExtension {
    std::uint64_t timeReference = 0;  // first sample, in sample frames since midnight

    bool operator==(const BWFExtension&) const = default;
};

// The outcome of one walk over a file's chunk list. Offsets count from the file's first byte.
// The fields are declared in the order the walk's callers build them, so aggregate initialisation
// reads the same everywhere; walkIncomplete comes last because it is false unless a window is cut.
struct WAVParseResult {
    std::optional<WAVFormat> format;           // last usable fmt chunk; absent if none
    std::uint64_t dataSize = 0;                // declared size of the last data chunk; 0 if none
    std::optional<std::uint64_t> sampleCount;  // dataSize / blockAlign when that is exact
    bool dataIsAligned = false;                // the data size is a whole number of blocks
    std::optional<BWFExtension> bext;          // last usable bext chunk
    std::vector<std::string> otherChunkIDs;    // every other chunk's ID, in file order, repeats kept
    bool truncated = false;                    // the file itself ends inside a chunk or chunk header
    std::string formType;                      // the form type at offset 8: "WAVE" in every result
    std::optional<std::uint64_t> dataOffset;   // first byte of the data chunk's body
    bool walkIncomplete = false;               // the buffer ended before the file, cutting the walk short

    bool operator==(const WAVParseResult&) const = default;
};

}  // namespace oravi

// Hashing over every field, so results can key sets and maps (for example to group identical stems).
template <>
struct std::hash<oravi::WAVFormat> {
    std::size_t operator()(const oravi::WAVFormat& format) const noexcept;
};
template <>
struct std::hash<oravi::BWFExtension> {
    std::size_t operator()(const oravi::BWFExtension& bext) const noexcept;
};
template <>
struct std::hash<oravi::WAVParseResult> {
    std::size_t operator()(const oravi::WAVParseResult& result) const noexcept;
};
