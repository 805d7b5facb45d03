// Builds RIFF/WAVE and BWF files byte by byte for tests: ordinary stems in one call, and malformed
// ones (odd sizes, missing pad bytes, sizes that lie, chunks out of order, stray bytes) with full
// control over every chunk header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wav/WAVParseResult.h"

namespace oravi::test {

using Bytes = std::vector<std::uint8_t>;

// Formats with consistent block align and byte rate.
WAVFormat pcmFormat(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample);
WAVFormat floatFormat(std::uint16_t channels, std::uint32_t sampleRate);  // 32-bit IEEE float

// Chunk bodies.
Bytes fmtBody(const WAVFormat& format);  // the 16 bytes every fmt chunk has
// 40 bytes, format tag 0xFFFE, with `subFormatTag` (1 PCM, 3 float) in the sub-format GUID.
Bytes extensibleFmtBody(const WAVFormat& format, std::uint16_t subFormatTag = 1);
// A bext body of `bodySize` bytes with `timeReference` at offset 338, as far as the body reaches:
// 602 is the version 1 layout with an empty coding history; below 346 the time reference is cut off.
Bytes bextBody(std::uint64_t timeReference, std::size_t bodySize = 602);

// One sample value in [-1, 1] for a frame and channel.
using SampleFunction = std::function<double(std::uint64_t frame, std::uint16_t channel)>;
// Interleaved sample data in `format` (integer PCM of 8 to 32 bits, or 32/64-bit float), blockAlign
// bytes per frame. Without a function, every frame and channel gets a different, repeatable value.
Bytes sampleBytes(const WAVFormat& format, std::uint64_t frames, const SampleFunction& sample = {});

void appendLE16(Bytes& bytes, std::uint16_t value);
void appendLE32(Bytes& bytes, std::uint32_t value);
void appendLE64(Bytes& bytes, std::uint64_t value);

// How a chunk header may lie about its body.
struct ChunkLayout {
    std::optional<std::uint32_t> declaredSize;  // size written in the header; default: the body's
    bool padOddBody = true;                     // write the pad byte after an odd-sized body
};

class WAVBuilder {
public:
    // The 12-byte RIFF header. The size defaults to the finished file's length minus 8.
    WAVBuilder& riffID(std::string_view id);      // default "RIFF"
    WAVBuilder& formType(std::string_view form);  // default "WAVE"
    WAVBuilder& riffSize(std::uint32_t size);

    // A chunk: the ID's bytes as given (four bytes keep the layout; any bytes are allowed), the size
    // and the body, then a pad byte after an odd body unless the layout says otherwise.
    WAVBuilder& chunk(std::string_view id, std::span<const std::uint8_t> body, ChunkLayout layout = {});
    // A chunk header alone, claiming `declaredSize` bytes that are not written (a streamed or cut file).
    WAVBuilder& chunkHeader(std::string_view id, std::uint32_t declaredSize);

    WAVBuilder& fmt(const WAVFormat& format);
    WAVBuilder& bext(std::uint64_t timeReference, std::size_t bodySize = 602);
    WAVBuilder& data(std::span<const std::uint8_t> body);
    WAVBuilder& data(const WAVFormat& format, std::uint64_t frames, const SampleFunction& sample = {});

    // Bytes appended as they are, for stray bytes after the last chunk or hand-made headers.
    WAVBuilder& raw(std::span<const std::uint8_t> bytes);

    // Where the next chunk's header will start, counted from the file's first byte.
    std::uint64_t size() const { return 12 + chunks_.size(); }

    Bytes build() const;
    // Writes a new file; fails if it exists.
    void write(const std::filesystem::path& path) const;

private:
    std::string riffID_ = "RIFF";
    std::string formType_ = "WAVE";
    std::optional<std::uint32_t> riffSize_;
    Bytes chunks_;
};

// An ordinary stem: fmt, then bext when a time reference is given, then the data of `frames` frames.
Bytes wavFile(const WAVFormat& format, std::uint64_t frames,
              std::optional<std::uint64_t> timeReference = std::nullopt, const SampleFunction& sample = {});

}  // namespace oravi::test
