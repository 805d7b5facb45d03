/*
 * Reads the opening window of a WAV stem and works out its sample encoding, refusing anything the
 * conversion cannot handle. WAVChunkReader::parse supplies the format, data position and frame
 * count, and chunkBodies walks the same window again to keep the raw fmt and bext bodies, which
 * extensible files need for their valid bits and sub-format tag. Every check goes through require
 * with a message that names the stem.
 */
#include "conform/SourceEncoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "wav/WAVChunkReader.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {

namespace {

// The format tag that moves the real sample type into the sub-format GUID near the end of the fmt
// body.
constexpr std::uint16_t extensibleTag = 0xFFFE;
// The 14 bytes that follow the format tag in the sub-format GUID of every standard extensible
// format (KSDATAFORMAT_SUBTYPE_PCM, _IEEE_FLOAT).
constexpr std::array<std::uint8_t, 14> standardGUIDTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian reads: bytes FE FF give 0xFFFE.
std::uint16_t le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
std::uint32_t le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

struct ChunkBodies {
    std::vector<std::uint8_t> fmt;
    // Empty when the window holds no bext chunk before the audio, which is distinct from a bext
    // chunk with no body.
    std::optional<std::vector<std::uint8_t>> bext;
};

// The last fmt and bext bodies before the audio, as the chunk walk takes the last of each.
ChunkBodies chunkBodies(const std::vector<std::uint8_t>& window, std::uint64_t dataOffset) {
    ChunkBodies bodies;
    // Chunks start after the 12-byte RIFF header; each has a 4-byte ID and a 4-byte little-endian
    // size, and an odd size is padded to even, so a 21-byte chunk at 12 puts the next one at 12 +
    // 8 + 22 = 42.
    std::uint64_t position = 12;
    while (position + 8 <= window.size() && position + 8 <= dataOffset) {
        const auto* header = window.data() + position;
        const std::string id(reinterpret_cast<const char*>(header), 4);
        const std::uint64_t size = le32(header + 4);
        const auto body = position + 8;
        if (body >= dataOffset) break;
        // A body running past the window is kept only as far as the window reaches; a later chunk
        // of the same ID overwrites an earlier one.
        const auto available = std::min<std::uint64_t>(size, window.size() - body);
        const auto* start = window.data() + body;
        if (id == "fmt ") bodies.fmt.assign(start, start + available);
        if (id == "bext") bodies.bext.emplace(start, start + available);
        position = body + size + (size & 1);
    }
    return bodies;
}

}  // namespace

SourceEncoding readSourceEncoding(const std::filesystem::path& url, const std::string& name) {
    const auto file = openRegular(url);
    std::vector<std::uint8_t> window(static_cast<std::size_t>(WAVFileHeaderReader::defaultWindowBytes));
    // The window shrinks to the bytes actually read, so a file shorter than the window is parsed
    // without trailing zeros.
    window.resize(readFully(file.get(), window.data(), window.size(), 0, url));
    const auto total = [&] {
        struct stat status {};
        // A failing fstat passes a total of 0 to the parser.
        return ::fstat(file.get(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }();
    const auto walk = WAVChunkReader::parse(window, total);
    const auto unusable = [&] {
        return uiText("「" + name + "」的WAV資料不完整，無法轉換。",
                      "The WAV data of \"" + name + "\" is incomplete and cannot be converted.");
    };
    require(walk.format && walk.sampleCount && walk.dataOffset && walk.dataIsAligned && !walk.truncated &&
                *walk.sampleCount > 0,
            unusable);

    SourceEncoding encoding;
    const auto& format = *walk.format;
    encoding.formatTag = format.audioFormat;
    encoding.channels = format.channels;
    encoding.sampleRate = format.sampleRate;
    encoding.containerBits = format.bitsPerSample;
    encoding.validBits = format.bitsPerSample;
    encoding.dataOffset = *walk.dataOffset;
    encoding.dataBytes = walk.dataSize;
    encoding.frames = static_cast<std::int64_t>(*walk.sampleCount);
    const auto bodies = chunkBodies(window, encoding.dataOffset);
    encoding.bext = bodies.bext;

    const auto unsupported = [&] {
        return uiText(
            "「" + name + "」的音訊格式無法轉換（只轉換mono／stereo的8/16/24/32-bit PCM及32/64-bit float）。",
            "The audio format of \"" + name +
                "\" cannot be converted (only mono or stereo 8/16/24/32-bit PCM and 32/64-bit "
                "float are).");
    };
    if (format.audioFormat == extensibleTag) {
        // cbSize (22), valid bits, channel mask, then the sub-format GUID.
        const auto& fmt = bodies.fmt;
        // The body needs 40 bytes: cbSize at 16 of at least 22, valid bits at 18, the channel mask
        // at 20 and the 16-byte GUID at 24, whose first two bytes are the sub-format tag later
        // required to be 1 or 3.
        require(fmt.size() >= 40 && le16(fmt.data() + 16) >= 22, unsupported);
        encoding.extensible = true;
        encoding.validBits = le16(fmt.data() + 18);
        encoding.formatTag = le16(fmt.data() + 24);
        require(std::equal(standardGUIDTail.begin(), standardGUIDTail.end(), fmt.data() + 26), unsupported);
        // A valid-bits field of 0 is taken as all container bits.
        if (encoding.validBits == 0) encoding.validBits = encoding.containerBits;
    }
    require(encoding.channels == 1 || encoding.channels == 2, [&] {
        return uiText(
            "「" + name + "」有" + std::to_string(encoding.channels) + "個聲道；只能轉換mono或stereo。",
            "\"" + name + "\" has " + std::to_string(encoding.channels) +
                " channels; only mono or stereo can be converted.");
    });
    const auto bits = encoding.containerBits;
    const bool integer = encoding.formatTag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = encoding.formatTag == 3 && (bits == 32 || bits == 64);
    // Valid bits must fit in the container, and the block alignment the file states must match the
    // frame size these channels and bits give.
    require((integer || floating) && encoding.validBits <= bits && encoding.validBits > 0 &&
                format.blockAlign == encoding.frameBytes() && encoding.sampleRate > 0,
            unsupported);
    return encoding;
}

}  // namespace oravi
