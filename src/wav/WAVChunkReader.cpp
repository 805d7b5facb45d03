#include "wav/WAVChunkReader.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/LossyUTF8.h"

namespace oravi {

namespace {

constexpr std::uint64_t riffHeaderBytes = 12;
constexpr std::uint64_t chunkHeaderBytes = 8;
constexpr std::uint32_t fmtFieldBytes = 16;      // tag, channels, rate, byte rate, block align, bits
constexpr std::uint32_t bextMinimumBytes = 346;  // the fixed fields up to and including the time reference
constexpr std::uint64_t bextTimeReferenceOffset = 338;

// Bounds-checked little-endian reads. Out of range gives the empty string or 0, so a read can never
// leave the buffer even if the walk's own checks were wrong.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint64_t count() const { return data_.size(); }

    // Chunk IDs and form types as text; bytes that are not UTF-8 become U+FFFD, so an odd ID still
    // reads in a message.
    std::string readText(std::uint64_t offset, std::uint64_t length) const {
        if (!fits(offset, length)) return {};
        return decodeUTF8Lossy(data_.subspan(offset, length));
    }

    template <class Integer>
    Integer readLE(std::uint64_t offset) const {
        if (!fits(offset, sizeof(Integer))) return 0;
        Integer value = 0;
        for (std::size_t index = sizeof(Integer); index-- > 0;) {
            value = static_cast<Integer>((value << 8) | data_[offset + index]);
        }
        return value;
    }

private:
    bool fits(std::uint64_t offset, std::uint64_t length) const {
        return offset <= count() && length <= count() - offset;
    }

    std::span<const std::uint8_t> data_;
};

WAVFormat readFormat(const Bytes& bytes, std::uint64_t body) {
    return WAVFormat{
        .audioFormat = bytes.readLE<std::uint16_t>(body),
        .channels = bytes.readLE<std::uint16_t>(body + 2),
        .sampleRate = bytes.readLE<std::uint32_t>(body + 4),
        .byteRate = bytes.readLE<std::uint32_t>(body + 8),
        .blockAlign = bytes.readLE<std::uint16_t>(body + 12),
        .bitsPerSample = bytes.readLE<std::uint16_t>(body + 14),
    };
}

}  // namespace

WAVParseResult WAVChunkReader::parse(std::span<const std::uint8_t> data,
                                     std::optional<std::uint64_t> totalByteCount) {
    const Bytes bytes(data);
    const std::uint64_t count = bytes.count();
    const std::uint64_t total = totalByteCount.value_or(count);

    if (count < riffHeaderBytes) throw WAVParseError::tooShort();
    if (bytes.readText(0, 4) != "RIFF") throw WAVParseError::notRIFF();
    WAVParseResult result;
    result.formType = bytes.readText(8, 4);
    if (result.formType != "WAVE") throw WAVParseError::notWAVE();

    // The RIFF size field is not trusted: writers that stream leave it wrong. The walk is bounded by
    // the buffer and by the real file size instead. All arithmetic is 64-bit and chunk sizes are
    // 32-bit, so no chunk end can overflow.
    std::uint64_t position = riffHeaderBytes;
    for (;;) {
        if (position + chunkHeaderBytes > count) {
            // The next header does not fit in the buffer. Bytes left over mean either the window
            // cut the file or the file ends in a scrap that cannot be a chunk. Landing exactly on
            // the buffer's end of a longer file also counts as incomplete: more chunks may follow.
            const bool windowCut = count < total;
            result.walkIncomplete = windowCut;
            result.truncated = position < count && !windowCut;
            break;
        }
        std::string id = bytes.readText(position, 4);
        const auto size = bytes.readLE<std::uint32_t>(position + 4);
        const std::uint64_t body = position + chunkHeaderBytes;
        const std::uint64_t end = body + size;

        if (end > total) {
            // The chunk claims bytes the file does not have (a streaming writer's 0xFFFFFFFF, or a
            // cut file). Recording it would hand callers a body that is not there.
            result.truncated = true;
            result.walkIncomplete = false;
            break;
        }

        if (id == "fmt ") {
            if (end <= count) {
                result.format =
                    size < fmtFieldBytes ? std::nullopt : std::optional<WAVFormat>(readFormat(bytes, body));
            }
        } else if (id == "data") {
            // Only the header is needed: the body may lie far outside the window.
            result.dataOffset = body;
            result.dataSize = size;
            if (result.format && result.format->blockAlign != 0) {
                const std::uint64_t blockAlign = result.format->blockAlign;
                result.dataIsAligned = size % blockAlign == 0;
                result.sampleCount = result.dataIsAligned ? std::optional(size / blockAlign) : std::nullopt;
            } else {
                // No usable format: a count left from an earlier data chunk would describe bytes
                // that are no longer the recorded ones.
                result.dataIsAligned = false;
                result.sampleCount = std::nullopt;
            }
        } else if (id == "bext") {
            if (end <= count) {
                result.bext = size < bextMinimumBytes
                                  ? std::nullopt
                                  : std::optional(BWFExtension{
                                        bytes.readLE<std::uint64_t>(body + bextTimeReferenceOffset)});
            }
        } else {
            result.otherChunkIDs.push_back(std::move(id));
        }

        position = end + (size & 1U);  // odd bodies are followed by one pad byte
        if (position > count) {
            // The next chunk would start past the buffer: with the whole file in hand that is a
            // missing pad byte; with a window it is simply where the window stops.
            result.walkIncomplete = count < total;
            result.truncated = count >= total;
            break;
        }
    }
    return result;
}

}  // namespace oravi
