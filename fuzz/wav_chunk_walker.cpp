// Arbitrary bytes through the chunk walker, as a whole file and through windows of it, checking what
// must hold for every input: only the three header errors are thrown, no two end flags are set at
// once, recorded data lies inside the file, and a window never sees more than the whole file does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "base/LossyUTF8.h"
#include "wav/WAVChunkReader.h"

namespace {

using oravi::WAVParseError;
using oravi::WAVParseResult;

std::optional<WAVParseError> expectedHeaderError(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12) return WAVParseError::tooShort();
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0) return WAVParseError::notRIFF();
    if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) return WAVParseError::notWAVE();
    return std::nullopt;
}

// The walk over `bytes` of a file of `total` bytes, or the reason it went wrong.
std::string walk(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> total,
                 WAVParseResult& result) {
    const std::optional<WAVParseError> refused = expectedHeaderError(bytes);
    try {
        result = oravi::WAVChunkReader::parse(bytes, total);
    } catch (const WAVParseError& error) {
        return refused && *refused == error ? "refused" : std::string("wrong header error: ") + error.what();
    } catch (const std::exception& error) {
        return std::string("unexpected exception: ") + error.what();
    }
    if (refused) return "accepted a buffer it must refuse";

    const std::uint64_t fileSize = total.value_or(bytes.size());
    if (result.formType != "WAVE") return "form type is not WAVE";
    if (result.truncated && result.walkIncomplete) return "truncated and incomplete at once";
    if (fileSize > bytes.size() && !result.truncated && !result.walkIncomplete) {
        return "a window shorter than the file ended cleanly";
    }
    if (result.dataOffset) {
        if (*result.dataOffset < 20 || *result.dataOffset > bytes.size())
            return "data offset outside the buffer";
        if (*result.dataOffset + result.dataSize > fileSize) return "data body runs past the file";
    } else if (result.dataSize != 0 || result.sampleCount) {
        return "data size or count without a data chunk";
    }
    if (result.sampleCount && (!result.dataIsAligned || *result.sampleCount > result.dataSize)) {
        return "sample count does not fit the data chunk";
    }
    for (const std::string& id : result.otherChunkIDs) {
        const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
        if (oravi::decodeUTF8Lossy(text) != id) return "chunk ID is not valid UTF-8";
    }
    return {};
}

}  // namespace

namespace oravi::fuzz {

// Empty when every property holds for `bytes`; otherwise what broke. Shared with the test that
// replays the kept inputs.
std::string checkChunkWalk(std::span<const std::uint8_t> bytes) {
    WAVParseResult whole;
    if (std::string failure = walk(bytes, std::nullopt, whole); !failure.empty()) {
        return failure == "refused" ? std::string() : "whole file: " + failure;
    }
    if (whole.walkIncomplete) return "whole file: walk incomplete";
    WAVParseResult same;
    if (walk(bytes, bytes.size(), same).size() != 0 || same != whole) return "explicit size changes the walk";

    // Windows of the file, as the header reader passes them: the file's real size with a prefix.
    for (const std::size_t length : {bytes.size() / 2, bytes.size() - 1, std::size_t{12}}) {
        if (length >= bytes.size() || length < 12) continue;
        WAVParseResult windowed;
        if (std::string failure = walk(bytes.first(length), bytes.size(), windowed); !failure.empty()) {
            return "window of " + std::to_string(length) + ": " + failure;
        }
        if (windowed.truncated && !whole.truncated)
            return "a window found a cut the whole file does not have";
        const auto& ids = windowed.otherChunkIDs;
        if (ids.size() > whole.otherChunkIDs.size() ||
            !std::equal(ids.begin(), ids.end(), whole.otherChunkIDs.begin())) {
            return "a window listed chunks the whole file does not";
        }
    }

    // A file said to be longer than the buffer by the last four bytes' value.
    if (bytes.size() >= 16) {
        std::uint32_t extra = 0;
        std::memcpy(&extra, bytes.data() + bytes.size() - 4, 4);
        WAVParseResult longer;
        if (std::string failure = walk(bytes, bytes.size() + std::uint64_t{extra} + 1, longer);
            !failure.empty()) {
            return "longer file: " + failure;
        }
    }
    return {};
}

}  // namespace oravi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = oravi::fuzz::checkChunkWalk(std::span(data, size));
    if (!failure.empty()) {
        std::fprintf(stderr, "wav_chunk_walker: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
